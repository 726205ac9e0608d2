// Screen 15, the loadout screen, is not built: it goes back at once to the
// screen below it on the return stack (the planning map, or the screen a
// saved game resumes under), on a click it posts itself so that the switch
// never runs inside its own start.
#include "platform/user.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/uicontrol.h"

namespace {

constexpr WPARAM kGoBack = 1;

_UI_CONTROL g_screen[] = {{}};

}  // namespace

extern "C" {

int32_t Page15Reference = 0;

_UI_CONTROL* UIGetScreen() { return g_screen; }
_UI_CONTROL* UIGetScreen_() { return g_screen; }

LRESULT UIWndProcScreen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case UM_INITSCREEN: PostMessageA(window, UM_NOTIFY, kGoBack, UM_NOTIFY_CLICKED); return 0;
        case UM_NOTIFY:
            if (wParam == kGoBack && lParam == UM_NOTIFY_CLICKED) UIDefaultCancelButtonHandler(window);
            return 0;
    }
    return 0;
}

LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return UIWndProcScreen(window, message, wParam, lParam);
}

}  // extern "C"
