// Screen 1, the menu: campaign and missions, training, multiplayer and the
// pilot roster (each opened on top of the menu), instant action, options and
// exit. A screen whose module is not installed is refused with a message.
#include <unistd.h>

#include <string>

#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/module.h"
#include "platform/user.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

constexpr int kCaption = 8192;
constexpr int kNotInstalled = 1050;
// Labels.
constexpr int kTitle = 1061, kCampaign = 1062, kTraining = 1063, kMultiplayer = 1064, kRoster = 1065,
              kInstantAction = 1066, kOptions = 1067, kExit = 1068;

// Button ids: the screen a button opens is its id less 1100.
constexpr int kIdCampaign = 1105, kIdTraining = 1103, kIdMultiplayer = 1104, kIdRoster = 1110, kIdInstant = 1120;
// The generation type passed to the campaign system before the flight.
constexpr int kInstantActionType = 3;
constexpr int kFly = 1;

constexpr DWORD kStyle = WS_CHILD;
// Buttons differ only in label, height on the screen and id. At x 387 and 250 wide they centre on
// 512, as the title does with 312 and a width of 400.
#define VEX_BUTTON(text, y, id)                                                                                    \
    {kUIControlCheck, UI_TYPE_BUTTON, UI_APPEARANCE_PUSHBUTTON, 0, "BUTTON", text, kStyle, 387, y, 250, 44, id,    \
     0x5000, 0, 0, 0, 0, 0, -1, -1, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0}

_UI_CONTROL g_screen[] = {
    {kUIControlCheck, UI_TYPE_TEXTSTATIC, UI_APPEARANCE_PUSHBUTTON, 0, "STATIC", kTitle, kStyle | SS_CENTER, 312, 120,
     400, 40, 1101, 0x5000, 0, 0, 0, 0, 0, -1, -1, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    VEX_BUTTON(kCampaign, 200, kIdCampaign),
    VEX_BUTTON(kTraining, 260, kIdTraining),
    VEX_BUTTON(kMultiplayer, 320, kIdMultiplayer),
    VEX_BUTTON(kRoster, 380, kIdRoster),
    VEX_BUTTON(kInstantAction, 440, kIdInstant),
    VEX_BUTTON(kOptions, 540, kUIIdOptions),
    VEX_BUTTON(kExit, 600, kUIIdExit),
    {},
};
#undef VEX_BUTTON

// A screen without a file name counts as not installed, and the test order keeps a null name away
// from ModulePath(). The file is checked at each click, so nothing is remembered between them.
bool Installed(int screen) {
    const char* module = UIScreenFileName(screen);
    return module && access(platform::ModulePath(module).c_str(), R_OK) == 0;
}

// Checks first, so a missing module leaves the player on the menu with a message. The true passed
// to UILoadScreen keeps the menu underneath for the new screen to return to.
void Open(HWND window, int screen) {
    if (!Installed(screen)) {
        debug("STATUS: page01: screen %d is not installed\n", screen);
        UIMessageBox(window, kCaption, kNotInstalled, 0);
        return;
    }
    UILoadScreen(window, screen, true, 0);
}

// Loads no screen: it picks the generation type and closes the window with the code for flying. If
// the campaign system lacks the function or refuses the type, the menu stays up and only the log
// tells why.
void InstantAction(HWND window) {
    if (!G_fpCampaignSystem.SelectGenerationType || !G_fpCampaignSystem.SelectGenerationType(kInstantActionType)) {
        debug("WARNING: page01: instant action is not on offer\n");
        return;
    }
    debug("STATUS: page01: instant action\n");
    // Set before the close is posted, so the code is already in place when WM_CLOSE is handled.
    UIMaster::Instance()->SetExitCode(kFly);
    PostMessageA(window, WM_CLOSE, 0, 0);
}

}  // namespace

extern "C" {

int32_t Page01Reference = 0;

_UI_CONTROL* UIGetScreen_() { return g_screen; }

LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only clicks count. Every other message, including the start and end of the screen, is
    // answered with 0 and changes nothing here.
    if (message != UM_NOTIFY || lParam != UM_NOTIFY_CLICKED) return 0;
    switch (static_cast<int>(wParam)) {
        case kIdCampaign:
        case kIdTraining:
        case kIdMultiplayer:
        // 1105 gives screen 5 and 1110 gives screen 10. Instant action needs its own case below,
        // because 1120 would come out as screen 20.
        case kIdRoster: Open(window, static_cast<int>(wParam) - 1100); break;
        case kIdInstant: InstantAction(window); break;
        case kUIIdOptions: UIDefaultOptionsButtonHandler(window); break;
        case kUIIdExit: UIDefaultExitButtonHandler(window); break;
    }
    return 0;
}

}  // extern "C"
