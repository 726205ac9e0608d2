// A stand-in briefing (screen 13) for the campaign screen's road through
// vexsim: it says which mission it was given and goes back on its one
// button, so a road can go on past the campaign screen before the real
// briefing is there.
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "platform/user.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/uicontrol.h"
#include "uidata/uidata.h"

namespace {

constexpr int kBack = 13001;

_UI_CONTROL g_screen[] = {
    {kUIControlCheck, UI_TYPE_BUTTON, UI_APPEARANCE_PUSHBUTTON, 0, "BUTTON", 1733, WS_CHILD, 412, 360, 200, 44, kBack,
     0x5000, 0, 0, 0, 0, 0, -1, -1, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {},
};

}  // namespace

extern "C" {

int32_t Page13Reference = 0;

_UI_CONTROL* UIGetScreen_() { return g_screen; }

LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_INITSCREEN) {
        const MissionSettings* mission = PlayerMissionSettings();
        const UICommonData* common = UICommonData::Instance();
        debug("STATUS: briefing stand-in: screen 13 (data %d), game type %d in theatre %d, mission %d\n",
              static_cast<int>(lParam), mission->GenerationType(), mission->Theater(),
              common ? common->PlayerMissionIndex() : -1);
    } else if (message == UM_NOTIFY && wParam == kBack && lParam == UM_NOTIFY_CLICKED) {
        UIDefaultCancelButtonHandler(window);
    }
    return 0;
}

}  // extern "C"
