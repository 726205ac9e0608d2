// What every screen asks of the framework's controls by id.
#pragma once

#include "platform/user.h"
#include "ui/panelwnd/panelwnd.h"

namespace screens {

// The newest control of that id: a dialog's or a page's own background
// before the screen's.
inline Panelwnd* Find(int id) {
    Panelwnd* found = nullptr;
    UIMaster* master = UIMaster::Instance();
    for (Panelwnd* c = master ? master->Window() : nullptr; c; c = c->Next())
        if (c->Id() == id) found = c;
    return found;
}

inline HWND Control(int id) {
    Panelwnd* c = Find(id);
    return c ? c->hWnd() : nullptr;
}

// The control's answer, -1 when there is no such control.
inline LRESULT Ask(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    HWND control = Control(id);
    return control ? SendMessageA(control, message, wParam, lParam) : -1;
}

}  // namespace screens
