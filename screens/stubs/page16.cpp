// Screen 16 forwards: it loads the screen named in its data (13 after a new
// campaign, 17 or 1 after a campaign flight) in its place, with data 0 and
// nothing pushed, so the screen under it on the return stack stays. The
// switch runs on a click it posts itself, never inside its own start. No
// pilot scoring is shown.
#include "outside/corekit/corekit.h"
#include "platform/user.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

constexpr WPARAM kGoOn = 1;

_UI_CONTROL g_screen[] = {{}};

}  // namespace

extern "C" {

int32_t Page16Reference = 0;

_UI_CONTROL* UIGetScreen() { return g_screen; }
_UI_CONTROL* UIGetScreen_() { return g_screen; }

LRESULT UIWndProcScreen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case UM_INITSCREEN: PostMessageA(window, UM_NOTIFY, kGoOn, UM_NOTIFY_CLICKED); return 0;
        case UM_NOTIFY:
            if (wParam == kGoOn && lParam == UM_NOTIFY_CLICKED) {
                const int screen = UIMaster::Instance()->Data();
                debug("STATUS: page16: on to screen %d\n", screen);
                UILoadScreen(window, screen, false, 0);
            }
            return 0;
    }
    return 0;
}

LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return UIWndProcScreen(window, message, wParam, lParam);
}

}  // extern "C"
