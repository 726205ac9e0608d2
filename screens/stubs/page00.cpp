// Screen 0, the title the first front end starts at: it goes on to the menu
// (screen 1) as soon as it is up, on a click it posts itself, so that the
// switch never runs inside its own start.
#include "platform/user.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/uicontrol.h"

namespace {

constexpr int kTitle = 1060;
constexpr int kTitleId = 100;
constexpr WPARAM kGoOn = 1;

_UI_CONTROL g_screen[] = {
    {kUIControlCheck, UI_TYPE_TEXTSTATIC, UI_APPEARANCE_PUSHBUTTON, 0, "STATIC", kTitle, WS_CHILD | SS_CENTER, 312,
     200, 400, 40, kTitleId, 0x5000, 0, 0, 0, 0, 0, -1, -1, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {},
};

}  // namespace

extern "C" {

int32_t Page00Reference = 0;

_UI_CONTROL* UIGetScreen_() { return g_screen; }

LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case UM_INITSCREEN: PostMessageA(window, UM_NOTIFY, kGoOn, UM_NOTIFY_CLICKED); return 0;
        case UM_NOTIFY:
            if (wParam == kGoOn && lParam == UM_NOTIFY_CLICKED) UILoadScreen(window, UI_SCREEN_MENU, false, 0);
            return 0;
    }
    return 0;
}

}  // extern "C"
