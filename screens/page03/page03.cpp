// Screen 3, training: a list of eight training missions, each with its
// description, two times of day and a launch that has the settings make the
// mission and the main program generate it before the front end closes for
// the flight. Opened with screen data other than 0 it first shows the stored
// mission's follow-up text. The choice is kept in the player's pilot record.
#include "screens/page03/page03.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/controls.h"
#include "platform/random.h"
#include "platform/user.h"
#include "screens/controls.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

using namespace page03;

constexpr int kCaption = 8192;
constexpr int kNotInstalled = 1050, kNoJoystick = 8235, kNotPlayable = 8214;
constexpr int kListTitle = 4865, kFirstName = 4866, kFirstTimeLabel = 1545, kSecondTimeLabel = 1546;
constexpr int kNoText = kUINoText1024;
constexpr int kBackgroundImage = 10889, kStripImage = 10215, kDialogImage = 10869;
constexpr int kSelectedRowImage = 10875, kChosenTimeImage = 10873, kOtherTimeImage = 10871;
constexpr int kWelcomeFirst = 20113, kWelcomeAgain = 20115, kLaunchOdd = 20109, kLaunchEven = 20111;
// Open sets the background and the strip with kFirstShow; the row and time button pictures and all
// later changes go with kAgain.
constexpr WPARAM kFirstShow = 6, kAgain = 10;  // image request flags
constexpr UINT_PTR kWelcomeTimer = 1021;
constexpr UINT kWelcomeDelay = 500;
constexpr int kScreen = 3, kAircraftBook = 8, kWeaponsBook = 9;
constexpr int kConfiguredMission = 8;  // CAMPAIGN_GENERATION
constexpr int kFly = 1;

// The eight mission rows, 13006 to 13013, fill the gap between kTitle and kFirstTime and are
// counted from kFirstRow. Each edge name is the first of four consecutive ids, 13018 to 13021 and
// 13023 to 13026. Clicked tests these blocks as ranges, so no other control may take an id inside
// them.
enum : int {
    kBackground = 1000, kStrip = 1001, kSave = 1003,
    kBook8 = 13001, kBook9 = 13002, kLaunch = 13003, kBack = 13004, kTitle = 13005,
    kFirstTime = 13014, kFirstTimeText = 13015, kSecondTime = 13016, kSecondTimeText = 13017,
    kDescriptionEdge = 13018, kDescriptionText = 13022, kFollowUpEdge = 13023, kFollowUpText = 13027,
    kFollowUpTrigger = 13028,
};

// Fills the framework's record by position, so the values must keep the order of _UI_CONTROL. The
// defaulted tail lets plain entries stop after the flags; an entry that needs a late field, such
// as the font, has to spell out everything before it.
constexpr _UI_CONTROL Row(int type, int look, const char* cls, int text, DWORD style, int x, int y, int cx, int cy,
                          int id, DWORD flags, int help = kNoText, int layout = 0, int image = 0, int count = 0,
                          int hot = 0, int cold = 0, int activate = 0, int textColour = -1, int font = 0) {
    return _UI_CONTROL{kUIControlCheck, type, look, 0, cls, text, style, x, y, cx, cy, id, flags, layout, 0, 0, 0,
                       0, textColour, -1, nullptr, font, help, image, count, 0, 0, hot, cold, activate};
}

constexpr int kImage = UI_APPEARANCE_IMAGE, kPush = UI_APPEARANCE_PUSHBUTTON, kOverlay = UI_APPEARANCE_OVERLAYTEXT;
constexpr DWORD kPictureStyle = 0x4002020e, kButtonStyle = 0x40020f00, kScreenButton = 0x40030f00,
                kLabelStyle = 0x40020281, kRowStyle = 0x40030f01;
constexpr int kRed = 0xff0000, kFont = 6;

// Rows 1 to 7 give no size and name the row above as their layout control, 36 below it. With the
// first row at y 292 the last lands at 292 + 7 * 36 = 544 and, 32 high, ends at 576, just above
// the time buttons at 580. Row 0 would hang from kTitle, so g_main writes that one out with its
// own place and size.
#define P03_ROW(k)                                                                                                  \
    Row(UI_TYPE_BUTTON, kOverlay, "BUTTON", kNoText, kRowStyle, 0, 36, 0, 0, kFirstRow + (k), 0x503c, kNoText,      \
        kFirstRow + (k) - 1, 0, 0, 0, 0, 0, kRed, kFont)

// UIGetScreen hands this table out as a bare pointer without a count, so the empty record must
// stay last.
_UI_CONTROL g_main[] = {
    Row(UI_TYPE_BITMAP, kPush, "STATIC", kNoText, kPictureStyle, 0, 0, 1024, 768, kBackground, 0x15000),
    Row(UI_TYPE_BITMAP, kPush, "STATIC", kNoText, kPictureStyle, 0, 724, 1024, 44, kStrip, 0x15000),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kButtonStyle, 8, 730, 32, 32, kUIIdExit, 0x15000, 1218),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kButtonStyle, 45, 730, 32, 32, kSave, 0x15000, 1217),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kButtonStyle, 82, 730, 32, 32, kUIIdOptions, 0x15000, 1216),
    Row(UI_TYPE_OVERLAYTEXT, kPush, "STATIC", kNoText, 0x40020380, 119, 736, 728, 20, kUIIdMessageLine, 0x5000,
        kNoText, 0, 0, 0, 0, 0, 0, 0),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kButtonStyle, 863, 730, 32, 32, 1015, 0x5000),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kButtonStyle, 903, 730, 32, 32, 1016, 0x5000),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kButtonStyle, 943, 730, 32, 32, 1017, 0x5000),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kButtonStyle, 983, 730, 32, 32, 1018, 0x5000),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kScreenButton, 780, 582, 84, 85, kBook8, 0x5000, 2242, 0, 13055,
        7, 0, 0, 20007),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kScreenButton, 878, 600, 81, 82, kBook9, 0x5000, 2243, 0, 13069,
        7, 0, 0, 20007),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kScreenButton, 470, 0, 462, 463, kLaunch, 0x5000, 4927, 0, 13097,
        8, 20107),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kScreenButton, 900, 310, 124, 127, kBack, 0x5800, 4928, 0, 13083,
        7, 20103, 20101),
    Row(UI_TYPE_OVERLAYTEXT, kPush, "STATIC", kListTitle, kLabelStyle, 32, 252, 480, 32, kTitle, 0x5000, kNoText, 0,
        0, 0, 0, 0, 0, kRed, kFont),
    Row(UI_TYPE_BUTTON, kOverlay, "BUTTON", kNoText, kRowStyle, 32, 292, 480, 32, kFirstRow, 0x5000, kNoText, 0, 0,
        0, 0, 0, 0, kRed, kFont),
    P03_ROW(1), P03_ROW(2), P03_ROW(3), P03_ROW(4), P03_ROW(5), P03_ROW(6), P03_ROW(7),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kScreenButton, 134, 580, 32, 32, kFirstTime, 0x5000),
    Row(UI_TYPE_OVERLAYTEXT, kPush, "STATIC", kNoText, kLabelStyle, 170, 580, 96, 32, kFirstTimeText, 0x5000,
        kNoText, 0, 0, 0, 0, 0, 0, kRed, kFont),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kScreenButton, 302, 580, 32, 32, kSecondTime, 0x5000),
    Row(UI_TYPE_OVERLAYTEXT, kPush, "STATIC", kNoText, kLabelStyle, 338, 580, 96, 32, kSecondTimeText, 0x5000,
        kNoText, 0, 0, 0, 0, 0, 0, kRed, kFont),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kScreenButton, 0, 0, 1, 1, kFollowUpTrigger, 0x5000),
    {},
};
#undef P03_ROW

// A text dialog: the background, four edges that close it and the text.
#define P03_DIALOG(edge, text, help)                                                                                \
    {                                                                                                               \
        Row(UI_TYPE_BITMAP, kPush, "STATIC", kNoText, kPictureStyle, 0, 0, 1024, 768, kBackground, 0x15000),        \
        Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kScreenButton, 0, 0, 1024, 50, edge, 0x5800, help),          \
        Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kScreenButton, 0, 0, 50, 768, edge + 1, 0x5000, help),       \
        Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kScreenButton, 973, 0, 50, 768, edge + 2, 0x5000, help),     \
        Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNoText, kScreenButton, 0, 713, 1024, 50, edge + 3, 0x5000, help),    \
        Row(UI_TYPE_OVERLAYTEXT, kPush, "STATIC", kNoText, 0x40020280, 66, 150, 879, 500, text, 0x5000, kNoText, 0, \
            0, 0, 0, 0, 0, kRed, kFont),                                                                            \
        {},                                                                                                         \
    }

// Both dialogs carry a kBackground of their own under the same id as the screen's. As Find returns
// the newest control of an id, a picture set for kBackground reaches the dialog while it is up and
// the screen once it is destroyed.
_UI_CONTROL g_description[] = P03_DIALOG(kDescriptionEdge, kDescriptionText, 4929);
_UI_CONTROL g_followUp[] = P03_DIALOG(kFollowUpEdge, kFollowUpText, 4930);
#undef P03_DIALOG

struct ScreenState {
    // Index of the chosen mission, 0 to 7. It is added to row, name and text ids, so a value
    // outside that range would reach unrelated controls and strings.
    int selected = 0;
    // One of the two time bits, never both, ready to be ORed onto the index.
    int time = kFirstTimeBit;
    // Owned buffer of kUITextLimit bytes: allocated by Open, reused by each OpenText, freed by
    // Close.
    char* text = nullptr;
    // What SetTimer returned; 0 means that no greeting is pending and Close has no timer to kill.
    UINT_PTR welcome = 0;
};
ScreenState g_state;

UIMaster* Master() { return UIMaster::Instance(); }

using screens::Ask;
using screens::Control;
using screens::Find;

// The flags travel in wParam and the image in lParam, the reverse of the argument order here. A
// missing control is passed over, since Ask's -1 is dropped.
void SetImage(int id, int image, WPARAM flags) { Ask(id, UM_SETIMAGE, flags, image); }

void SetText(int id, const char* text) { Ask(id, UM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }

void SetString(int id, int string) {
    // Zeroed and one byte longer than the length passed on, so the text ends in a null even when
    // it fills the limit. Ask sends rather than posts, which keeps this local buffer alive while
    // the control handles the message.
    char text[256] = {};
    SystemSettings::WindowsLoadString(static_cast<UINT>(string), text, 255);
    SetText(id, text);
}

void Enable(int id, bool enable) {
    if (HWND control = Control(id)) EnableWindow(control, enable ? TRUE : FALSE);
}

void Cursor(int cursor) {
    if (UIResources* resources = UIResources::Instance()) SetCursor(resources->Cursor(cursor));
}

// Stops both greetings, because nothing records which one Welcome played.
void StopWelcome() {
    if (UIMaster* master = Master()) {
        master->StopSoundByID(kWelcomeFirst);
        master->StopSoundByID(kWelcomeAgain);
    }
}

// Redraws the list from g_state. The time buttons are not drawn here: the posted BM_CLICK returns
// through UM_NOTIFY as a click on the chosen button, and Clicked then calls ChooseTime after the
// current handler has finished.
void ShowTrainingList() {
    // No previous selection is kept, so every row gets the background and its name again, the one
    // highlighted before included. Row 2, for example, is control 13008 and shows string 4868.
    for (int k = 0; k < kMissions; ++k) {
        if (HWND row = Control(kFirstRow + k)) UIGraphicsBlitHwndBackground(row, 0, true);
        SetString(kFirstRow + k, kFirstName + k);
    }
    // The highlight has to come after the loop, which would otherwise paint the background over
    // it.
    if (HWND row = Control(kFirstRow + g_state.selected)) UIInvalidateControl(row);
    SetImage(kFirstRow + g_state.selected, kSelectedRowImage, kAgain);
    SetString(kFirstTimeText, kFirstTimeLabel);
    SetString(kSecondTimeText, kSecondTimeLabel);
    // The time buttons show the choice through their own click.
    if (HWND button = Control(g_state.time == kFirstTimeBit ? kFirstTime : kSecondTime))
        PostMessageA(button, BM_CLICK, 0, 0);
}

// Repaints both buttons together so that exactly one shows the chosen picture. It only sets state
// and pictures and never clicks a button, so the click posted by ShowTrainingList cannot loop.
void ChooseTime(int bit) {
    g_state.time = bit;
    for (int id : {kFirstTime, kSecondTime})
        if (HWND button = Control(id)) UIGraphicsBlitHwndBackground(button, 0, true);
    SetImage(kFirstTime, bit == kFirstTimeBit ? kChosenTimeImage : kOtherTimeImage, kAgain);
    SetImage(kSecondTime, bit == kFirstTimeBit ? kOtherTimeImage : kChosenTimeImage, kAgain);
}

// Shows a text for the selected mission. The argument first is the string id for mission 0: for
// mission 3 the description is 10496 + 3 = 10499 and the follow-up 10504 + 3 = 10507. The buffer
// from Open must exist.
void OpenText(HWND window, const _UI_CONTROL* dialog, int textId, int first) {
    Cursor(UI_CURSOR_WAITING);
    // The names and labels belong to the screen's controls, not to the dialog. ShowTrainingList
    // puts them back when a description closes; a follow-up reloads the page instead.
    for (int k = 0; k < kMissions; ++k) SetString(kFirstRow + k, kNoText);
    SetString(kFirstTimeText, kNoText);
    SetString(kSecondTimeText, kNoText);
    UICreateDialog(window, dialog, true);
    // Has to follow UICreateDialog: earlier, Find would still return the screen's background and
    // give that the dialog's picture.
    SetImage(kBackground, kDialogImage, kAgain);
    const int id = first + g_state.selected;
    const char* const noInserts[] = {nullptr};
    UILoadText(SystemSettings::WindowsStringTable(), static_cast<UINT>(id), g_state.text, kUITextLimit, noInserts);
    SetText(textId, g_state.text);
    Cursor(UI_CURSOR_NORMAL);
}

void Open(HWND window, int data) {
    CreateTemporaryAirWingSettings();
    // Releases a buffer left by an earlier opening; this must precede the reset, which clears the
    // pointer. Freeing null does nothing.
    std::free(g_state.text);
    g_state = ScreenState{};
    g_state.text = static_cast<char*>(std::calloc(kUITextLimit, 1));
    QX_MemAssert(g_state.text != nullptr, 0, g_state.text);
    const PilotSettings* pilot = PlayerPilotSettings();
    // Without a pilot 0 is read: it lacks bit 16, so the result is mission 0 at the second time. A
    // stored 19, which is 16 + 3, gives mission 3 at the first time.
    const StoredChoice choice = ReadStoredChoice(pilot ? pilot->TrainingMission() : 0);
    g_state.selected = choice.mission;
    g_state.time = choice.time;
    SetImage(kBackground, kBackgroundImage, kFirstShow);
    SetImage(kStrip, kStripImage, kFirstShow);
    UIGraphicsLoadShadowMap(kBackgroundImage);
    // With data set the list stays unfilled, and the posted trigger click opens the follow-up
    // instead. Closing that loads this screen again with data 0, which takes the other branch.
    if (data != 0) {
        // The follow-up comes up once the screen runs.
        PostMessageA(window, UM_NOTIFY, kFollowUpTrigger, UM_NOTIFY_CLICKED);
    } else {
        ShowTrainingList();
        // The trigger is a real button of one pixel in the top left corner; disabled, it cannot
        // bring up a follow-up on an ordinary visit.
        Enable(kFollowUpTrigger, false);
    }
    Enable(kSave, false);
    // With no callback given, the timer arrives as WM_TIMER in UIWndProcScreen, about half a
    // second later.
    g_state.welcome = SetTimer(window, kWelcomeTimer, kWelcomeDelay, nullptr);
}

void Close(HWND window) {
    if (g_state.welcome) KillTimer(window, kWelcomeTimer);
    g_state.welcome = 0;
    StopWelcome();
    UIGraphicsFreeShadowMap();
    std::free(g_state.text);
    g_state.text = nullptr;
    // The index stays below 8 and the time bits are 16 and 32, so the OR loses nothing: mission 5
    // at the second time is 5 | 32 = 37, which ReadStoredChoice splits again. Without a pilot the
    // choice is dropped.
    if (PilotSettings* pilot = PlayerPilotSettings()) pilot->SetTrainingMission(g_state.selected | g_state.time);
}

void Welcome(HWND window) {
    // A Windows timer repeats until it is killed; without this the greeting would be started again
    // every half second.
    KillTimer(window, kWelcomeTimer);
    g_state.welcome = 0;
    UIMaster* master = Master();
    if (SystemSettings::Welcome(kScreen)) {
        if (master) master->PlaySoundByID(kWelcomeAgain);
        return;
    }
    // Marked and saved before the sound, on the first visit only. A failed save is just logged,
    // and the first greeting still plays.
    SystemSettings::SetWelcome(kScreen, true);
    if (!SystemSettings::Save()) debug("WARNING: page03: the system settings are not saved\n");
    if (master) master->PlaySoundByID(kWelcomeFirst);
}

// Loads a book's screen only when its module file is found. A missing book is an expected case:
// the player gets a box and stays on this page.
void ReferenceBook(HWND window, int screen) {
    const char* module = UIScreenFileName(screen);
    if (module && FileSettings::Find(module, false)) {
        UILoadScreen(window, screen, true, 0);
        return;
    }
    debug("STATUS: page03: screen %d is not installed\n", screen);
    UIMessageBox(window, kCaption, kNotInstalled, 0);
}

// Stays on the screen: the normal cursor and the launch button back.
void LaunchRefused() {
    Cursor(UI_CURSOR_NORMAL);
    Enable(kLaunch, true);
}

// The launch button is disabled before anything else, so a second click cannot start another
// launch. Every early return goes through LaunchRefused to enable it again; on success it stays
// disabled while the window closes.
void Launch(HWND window) {
    Cursor(UI_CURSOR_WAITING);
    Enable(kLaunch, false);
    // VEXJOYSTICK in the environment, whatever its value, lets the launch go on when no joystick
    // is available.
    if (!SystemSettings::JoystickAvailable() && !std::getenv("VEXJOYSTICK")) {
        UIMessageBox(window, kCaption, kNoJoystick, 0);
        LaunchRefused();
        return;
    }
    UIMaster* master = Master();
    if (master) master->PlaySoundByID(platform::Random() % 2 ? kLaunchOdd : kLaunchEven);
    MissionSettings* mission = PlayerMissionSettings();
    // Comes first because the file name and the theater used below are read from the mission after
    // this call.
    mission->CreateTrainingMission(g_state.selected);
    ConfigurableMissionSettings::CreateInstance(mission->MissionFileName());
    mission->SetGenerationType(kConfiguredMission);
    if (!TheaterSettings::Playable(mission->Theater(), true)) {
        UIMessageBox(window, kCaption, kNotPlayable, 0);
        LaunchRefused();
        return;
    }
    ConfigurableMissionSettings* configurable = ConfigurableMissionSettings::Instance();
    if (!configurable) {
        // Nothing to generate: say so and let the player try again.
        debug("ERROR: page03: training mission %d (%s) has no configurable mission\n", g_state.selected,
              mission->MissionFileName());
        UIMessageBox(window, kCaption, kNoMission, 0);
        LaunchRefused();
        return;
    }
    // Turns the bits 16 and 32 into 0 and 1. It must precede the generation call, which takes no
    // arguments and so cannot be told the time of day.
    configurable->SetTimeOfDay(g_state.time == kFirstTimeBit ? 0 : 1);
    // The host's entry may be null; the call is then skipped and the launch carries on.
    if (G_fpCampaignSystem.GenerateConfigurableMission) G_fpCampaignSystem.GenerateConfigurableMission();
    debug("STATUS: page03: training mission %d launched (%s, time of day %d)\n", g_state.selected,
          mission->MissionFileName(), configurable->TimeOfDay());
    // The exit code is set before the close is requested, and posting WM_CLOSE lets this click
    // handler return before the window handles it.
    if (master) master->SetExitCode(kFly);
    PostMessageA(window, WM_CLOSE, 0, 0);
}

void Clicked(HWND window, int id) {
    if (id >= kFirstRow && id < kFirstRow + kMissions) {
        const int k = id - kFirstRow;
        // The first click on a row selects it; a click on the row already selected opens its
        // description.
        if (k == g_state.selected) {
            OpenText(window, g_description, kDescriptionText, kFirstDescription);
        } else {
            g_state.selected = k;
            ShowTrainingList();
        }
        return;
    }
    if (id >= kDescriptionEdge && id < kDescriptionEdge + 4) {
        // Destroying the dialog first makes the screen's own kBackground the newest again, so the
        // picture below goes to the right control.
        UIDestroyDialog(window, g_description, true);
        SetImage(kBackground, kBackgroundImage, kAgain);
        SetImage(kStrip, kStripImage, kAgain);
        ShowTrainingList();
        return;
    }
    if (id >= kFollowUpEdge && id < kFollowUpEdge + 4) {
        UIDestroyDialog(window, g_followUp, true);
        // Loads the page afresh rather than redrawing it, since Open skipped the list when it came
        // with a follow-up.
        UILoadScreen(window, kScreen, false, 0);
        return;
    }
    switch (id) {
        case kUIIdExit: UIDefaultExitButtonHandler(window); return;
        case kUIIdOptions:
            StopWelcome();
            UIDefaultOptionsButtonHandler(window);
            return;
        case kBook8: ReferenceBook(window, kAircraftBook); return;
        case kBook9: ReferenceBook(window, kWeaponsBook); return;
        case kLaunch: Launch(window); return;
        case kBack:
            // Drops the temporary settings that Open created. Launch does not do this.
            DestroyTemporaryAirWingSettings();
            UIDefaultCancelButtonHandler(window);
            return;
        case kFirstTime: ChooseTime(kFirstTimeBit); return;
        case kSecondTime: ChooseTime(kSecondTimeBit); return;
        case kFollowUpTrigger: OpenText(window, g_followUp, kFollowUpText, kFirstFollowUp); return;
    }
}

}  // namespace

extern "C" {

int32_t Page03Reference = 0;

_UI_CONTROL* UIGetScreen() { return g_main; }
_UI_CONTROL* UIGetScreen_() { return g_main; }

// The screen data tested by Open arrives in the lParam of UM_INITSCREEN; with UM_NOTIFY, wParam is
// the control's id and lParam the event. The result is 0 for every message, handled or not, and
// none is passed to a default procedure.
LRESULT UIWndProcScreen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case UM_INITSCREEN: Open(window, static_cast<int>(lParam)); break;
        case UM_TERMSCREEN: Close(window); break;
        case UM_NOTIFY:
            if (lParam == UM_NOTIFY_CLICKED) Clicked(window, static_cast<int>(wParam));
            break;
        case WM_TIMER:
            if (wParam == kWelcomeTimer) Welcome(window);
            break;
    }
    return 0;
}

LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return UIWndProcScreen(window, message, wParam, lParam);
}

}  // extern "C"
