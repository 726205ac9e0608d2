// The planning map's host for its benchmark and fuzzer: a data folder of
// its own, the framework started over a 1024x768 desktop with the program's
// calls set by `hook` (between the framework and the window), the host
// window over it, and the theatre map's plain scale of 100 world units a pixel.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/display.h"
#include "platform/user.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace planscene {

inline int ToMap(int x, int y, int* px, int* py) { return *px = x / 100, *py = y / 100, 1; }
inline int ToWorld(int px, int py, int* x, int* y) { return *x = px * 100, *y = py * 100, 1; }

inline LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (UIMaster* master = UIMaster::Instance(); master && master->UIWndProcScreen())
        return master->UIWndProcScreen()(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// `name` names the folder (under /tmp) and the window class.
template <class Hook>
HWND OpenHost(const std::string& name, Hook hook) {
    std::string dir = "/tmp/" + name + "XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    setenv("VEXDATA", dir.c_str(), 1);
    SettingsInit((dir + "/vexsettings.ini").c_str());
    platform::SetDesktopMode({1024, 768, 16});
    PanelwndInit();
    PanelgfxInit();
    PanelsvcInit();
    G_fpMiscellaneous.ComputeMapLocation = ToMap;
    G_fpMiscellaneous.ComputeWorldLocation = ToWorld;
    hook();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HostProc;
    windowClass.lpszClassName = name.c_str();
    RegisterClassA(&windowClass);
    HWND w = CreateWindowExA(0, name.c_str(), "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr, nullptr,
                             nullptr);
    UIMaster::Instance()->SethWnd(w);
    UIResources::Instance()->Load(w, nullptr);
    UIGraphicsInit(w, 1024, 768, 8, true, false);
    return w;
}

}  // namespace planscene
