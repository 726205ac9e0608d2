// Screen 20 stands in for the waiting screen of a network launch: it
// generates the game's missions, then takes a co-operative game (type 6)
// to the briefing with the session screen under it, and starts the flight
// of a head-to-head or flag game (types 4 and 5) at once. The framework
// shows the waiting animation while it starts. The work runs on a click it
// posts itself, never inside its own start.
#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "platform/user.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

constexpr WPARAM kGoOn = 1;
constexpr int kSessionScreen = 4, kBriefingScreen = 13;

_UI_CONTROL g_screen[] = {{}};

void GoOn(HWND window) {
    _FP_CAMPAIGNSYSTEM& c = G_fpCampaignSystem;
    if (c.GenerateMission) c.GenerateMission();
    const int type = c.GenerationType ? c.GenerationType() : 0;
    debug("STATUS: page20: missions generated for game type %d\n", type);
    if (type == 6) {
        UIPushScreen(kSessionScreen, 0);
        UILoadScreen(window, kBriefingScreen, false, 0);
    } else if (type == 4 || type == 5) {
        if (c.SelectPlayerMission) c.SelectPlayerMission(-1, -1);
        if (c.Takeoff) c.Takeoff();
        UIMaster::Instance()->SetExitCode(1);
        PostMessageA(window, WM_CLOSE, 0, 0);
    } else {
        debug("WARNING: page20: game type %d is not a network game; back to the session screen\n", type);
        UILoadScreen(window, kSessionScreen, false, 0);
    }
}

}  // namespace

extern "C" {

int32_t Page20Reference = 0;

_UI_CONTROL* UIGetScreen() { return g_screen; }
_UI_CONTROL* UIGetScreen_() { return g_screen; }

LRESULT UIWndProcScreen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case UM_INITSCREEN: PostMessageA(window, UM_NOTIFY, kGoOn, UM_NOTIFY_CLICKED); return 0;
        case UM_NOTIFY:
            if (wParam == kGoOn && lParam == UM_NOTIFY_CLICKED) GoOn(window);
            return 0;
    }
    return 0;
}

LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return UIWndProcScreen(window, message, wParam, lParam);
}

}  // extern "C"
