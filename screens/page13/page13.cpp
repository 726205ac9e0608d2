// Screen 13, the briefing: the squadron's ready room, from which every
// campaign flight starts. Boards for the pilots' seats, landing grades and
// records, the mission briefing page, the planning map (screen 14), two
// reference books (8 and 9), and the take-off, which auto-saves the
// campaign and ends the front end with exit code 1.
#include "screens/page13/page13.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/uidata.h"

namespace page13 {

namespace {

constexpr int kBackgroundImage = 10551, kStripImage = 10215, kShadowImage = 10565;
constexpr UINT_PTR kAmbientTimer = 1021;
constexpr int kAmbientOdd = 20099, kAmbientEven = 20093;
constexpr int kTakeOffOdd = 20081, kTakeOffEven = 20097;
constexpr int kNotInstalled = 1050, kSaveFirst = 8216, kNoJoystick = 8235, kNotSaved = 8197;
constexpr int kAutoSaveDescription = 4357;
constexpr int kBriefingLocation = 1;
constexpr char kAutoAirWing[] = "AirWingSettings_Auto.Tag";
constexpr char kAutoCampaign[] = "TESSELSettings_Auto.Tag";
constexpr int kGenerationCampaign = 1;
constexpr DWORD kTakeOffSoundWait = 5000;

// The screen's one state object, which S() hands to the other parts. Open replaces it whole, Close
// releases its timer and text buffer, and dialog only points at a control array that it does not
// own.
State g_state;

// Builds the main screen's table back to front, from the background and strip to the buttons.
// MainArray runs it once and keeps the result, so a change made here shows in that one shared
// table.
std::vector<_UI_CONTROL> BuildMain() {
    std::vector<_UI_CONTROL> a;
    a.push_back(Record(UI_TYPE_BITMAP, UI_APPEARANCE_PUSHBUTTON, "STATIC", kBitmapStyle, 0, 0, 1024, 768, kBackground,
                       kWithoutBrush));
    a.push_back(
        Record(UI_TYPE_BITMAP, UI_APPEARANCE_PUSHBUTTON, "STATIC", kBitmapStyle, 0, 724, 1024, 44, kStrip, kWithoutBrush));
    const struct {
        int id, x, help;
    } strip[] = {{kUIIdExit, 8, 1218}, {1003, 45, 1217}, {kUIIdOptions, 82, 1216}};
    for (const auto& b : strip) {
        _UI_CONTROL r = Record(UI_TYPE_BUTTON, UI_APPEARANCE_IMAGE, "BUTTON", 0x40020f00, b.x, 730, 32, 32, b.id,
                               kWithoutBrush);
        r.idWindowHelp = b.help;
        a.push_back(r);
    }
    _UI_CONTROL line = Record(UI_TYPE_OVERLAYTEXT, UI_APPEARANCE_PUSHBUTTON, "STATIC", 0x40020380, 119, 736, 728, 20,
                              kUIIdMessageLine, kPlain);
    line.textColor = 0;
    a.push_back(line);
    // The seat buttons stand 40 pixels apart, at x 863, 903, 943 and 983, with consecutive ids
    // from kUIIdSeat0.
    for (int i = 0; i < 4; ++i)
        a.push_back(Record(UI_TYPE_BUTTON, UI_APPEARANCE_IMAGE, "BUTTON", 0x40020f00, 863 + 40 * i, 730, 32, 32,
                           kUIIdSeat0 + i, kPlain));
    _UI_CONTROL deco = Record(UI_TYPE_IMAGESTATIC, UI_APPEARANCE_PUSHBUTTON, "STATIC", kBitmapStyle, 179, 144, 58, 46,
                              23001, kPlain);
    deco.animateStart = 12927, deco.animateCount = 56, deco.animateLoops = 1, deco.animateDelay = 9;
    a.push_back(deco);
    const struct {
        int id, x, y, cx, cy, help, image, count, hot, cold, activate;
        DWORD flags;
    } buttons[] = {
        {23002, 467, 355, 60, 70, 2242, 12879, 6, 0, 0, 20007, kPlain},
        {23003, 527, 355, 75, 70, 2243, 12891, 6, 0, 0, 20007, kPlain},
        {kReadyRoomButton, 245, 140, 235, 192, 1472, 13043, 2, 0, 0, 0, kPlain},
        {kLandingButton, 515, 145, 202, 173, 1473, 13047, 2, 0, 0, 0, kPlain},
        {kRecordButton, 720, 125, 152, 182, 1474, 13051, 2, 0, 0, 0, kPlain},
        {kPlanning, 232, 332, 216, 101, 1475, 12903, 6, 0, 0, 0, kPlain},
        {kTakeOff, 0, 200, 232, 281, 1476, 12099, 6, 20089, 20085, 0, kPlain},
        {kBack, 875, 190, 101, 189, 1487, 12915, 6, 20091, 20087, 0, kFocus},
    };
    // Record leaves the animation and sound fields at zero, so each row's values are filled in
    // afterwards. A zero in the table therefore leaves the field as Record made it.
    for (const auto& b : buttons) {
        _UI_CONTROL r =
            Record(UI_TYPE_BUTTON, UI_APPEARANCE_IMAGE, "BUTTON", kButtonStyle, b.x, b.y, b.cx, b.cy, b.id, b.flags);
        r.idWindowHelp = b.help;
        r.animateStart = b.image, r.animateCount = b.count;
        r.hotSound = b.hot, r.coldSound = b.cold, r.activateSound = b.activate;
        a.push_back(r);
    }
    // The zeroed record ends the array. MainArray passes on a bare pointer without a length, so
    // this must stay the last entry.
    a.push_back(_UI_CONTROL{});
    return a;
}

// Starts one random wait of 10 to 29 whole seconds: a Random() result of 37 gives 37 % 20 + 10 =
// 27, hence 27000 ms. The stored result is zero if SetTimer fails, which tells Close that there is
// nothing to kill.
void StartAmbientTimer(HWND window) {
    const UINT interval = static_cast<UINT>((platform::Random() % 20 + 10) * 1000);
    g_state.ambientTimer = SetTimer(window, kAmbientTimer, interval, nullptr);
}

// The window itself: the framework's enable memory belongs to its dialogs,
// which give a control back the state they found.
void EnableControl(HWND window, int id, bool enable) {
    if (HWND control = Control(window, MainArray(), id)) EnableWindow(control, enable ? TRUE : FALSE);
}

// Backdrop gives the dialogs a full-screen bitmap with the same id, kBackground. Passing
// MainArray() makes the lookup find the main screen's own control rather than a dialog's.
void ShowScreenImages(HWND window) {
    SetImage(Control(window, MainArray(), kBackground), kBackgroundImage);
    SetImage(Control(window, MainArray(), kStrip), kStripImage);
}

// Sets the screen up when UM_INITSCREEN arrives. The old state is overwritten without freeing its
// text buffer, so Close has to run between two calls.
void Open(HWND window) {
    State fresh;
    g_state = fresh;
    // calloc zeroes the 0x3000 (12288) bytes, so the text reads as an empty string until something
    // is written to it.
    g_state.text = static_cast<char*>(std::calloc(kBriefingTextSize, 1));
    QX_MemAssert(g_state.text != nullptr, 0, g_state.text);
    // This has to follow the state reset above, which would wipe any seats already entered in
    // g_state.
    BuildSeats();
    ShowScreenImages(window);
    UIGraphicsLoadShadowMap(kShadowImage);
    // The landing board can be opened only in a campaign of generation type 1; for other types its
    // button is disabled here.
    if (PlayerMissionSettings()->GenerationType() != kGenerationCampaign) EnableControl(window, kLandingButton, false);
    StartAmbientTimer(window);
}

// Undoes Open on UM_TERMSCREEN. Clearing the timer id and the text pointer after their release
// means that a second call neither kills the timer nor frees the buffer again.
void Close(HWND window) {
    if (g_state.ambientTimer) KillTimer(window, kAmbientTimer);
    g_state.ambientTimer = 0;
    UIGraphicsFreeShadowMap();
    std::free(g_state.text);
    g_state.text = nullptr;
}

// SetTimer repeats at a fixed interval, so the timer is killed and started again after each sound
// to draw a new random wait. An odd random number picks one sound, an even one the other.
void Ambient(HWND window) {
    KillTimer(window, kAmbientTimer);
    UIMaster::Instance()->PlaySoundByID(platform::Random() % 2 ? kAmbientOdd : kAmbientEven);
    StartAmbientTimer(window);
}

// Looks for the screen's module file before loading it. If the screen has no file name or the file
// is not found, the player gets a message and stays on this screen.
void ReferenceBook(HWND window, int screen) {
    const char* module = UIScreenFileName(screen);
    if (module && FileSettings::Find(module, false)) {
        UILoadScreen(window, screen, true, 0);
        return;
    }
    debug("STATUS: page13: screen %d is not installed\n", screen);
    UIMessageBox(window, kCaption, kNotInstalled, 0);
}

// The common end of Exit and Back. The campaign system is reached through function pointers that
// may be null, so each one is tested before its call.
void EndSequence() {
    UIGraphicsFreeTheaterMap();
    if (G_fpCampaignSystem.EndSequence) G_fpCampaignSystem.EndSequence(true);
}

// Answering no to the save question does not stop the exit; it only skips the save. The campaign
// sequence ends only when the exit handler returns IDYES, so a player who changes their mind still
// has it running.
void Exit(HWND window) {
    if (!PlayerAirWingSettings()->Saved() && UIMessageBox(window, kCaption, kSaveFirst, 4) == IDYES)
        UIDefaultSaveButtonHandler(window);
    if (UIDefaultExitButtonHandler(window) == IDYES) EndSequence();
}

// Unlike Exit, a refused save here reloads the air wing from its current file, which drops the
// unsaved changes before the screen is left.
void Back(HWND window) {
    AirWingSettings* airWing = PlayerAirWingSettings();
    if (!airWing->Saved()) {
        if (UIMessageBox(window, kCaption, kSaveFirst, 4) == IDYES) {
            UIDefaultSaveButtonHandler(window);
        } else {
            // A local copy keeps the name valid even if Reload replaces the object that the string
            // belongs to.
            char name[256] = {};
            std::snprintf(name, sizeof name, "%s", airWing->CurrentFileName());
            AirWingSettings::Reload(name);
        }
    }
    EndSequence();
    UIDefaultCancelButtonHandler(window);
}

// The chosen mission is handed to the planning settings and the campaign system before screen 14
// is loaded. Without a UICommonData instance, mission 0 is used.
void Planning(HWND window) {
    const int mission = UICommonData::Instance() ? UICommonData::Instance()->PlayerMissionIndex() : 0;
    PlayerPlanningSettings()->SetMission(mission);
    if (G_fpCampaignSystem.SetMissionBriefingData) G_fpCampaignSystem.SetMissionBriefingData(mission);
    if (G_fpCampaignSystem.SetMissionPlanningData) G_fpCampaignSystem.SetMissionPlanningData();
    UILoadScreen(window, 14, true, 0);
}

// The take-off's auto-save; false, with the air wing's save description,
// location and campaign file as they were, when either file is not written.
bool AutoSave() {
    AirWingSettings* airWing = PlayerAirWingSettings();
    char description[256] = {}, fieldbook[256] = {}, text[256] = {};
    // The setters below overwrite these values, so they are copied first; the failure branch puts
    // them back from the copies.
    std::snprintf(description, sizeof description, "%s", airWing->SaveGameDescription());
    std::snprintf(fieldbook, sizeof fieldbook, "%s", airWing->CampaignSystemFieldbook());
    const int location = airWing->SaveGameLocation();
    airWing->SetSaveGameDescription(String(kAutoSaveDescription, text));
    airWing->SetSaveGameLocation(kBriefingLocation);
    // Set ahead of both saves, so that the air wing file written below refers to the auto-saved
    // campaign.
    airWing->SetCampaignSystemFieldbook(kAutoCampaign);
    // No air wing file is written that names a campaign file not written.
    bool saved = airWing->SaveCampaign(nullptr, true);
    if (!saved) debug("WARNING: page13: the campaign's auto-save %s is not written\n", kAutoCampaign);
    // The && skips the air wing save when the campaign save has failed. Otherwise the assignment
    // inside the condition carries this save's result on to the branch below and to the return
    // value.
    if (saved && !(saved = airWing->Save(kAutoAirWing)))
        debug("WARNING: page13: the air wing's auto-save %s is not written\n", kAutoAirWing);
    if (saved) {
        // The file list is rebuilt first, so that the lookup on the next line can find an
        // auto-save file that has only just been written.
        AirWingSettings::CreateFileList("UserData\\AirWingSettings_*.Tag", true);
        AirWingSettings::SetInstance(AirWingSettings::FileList(kAutoAirWing));
    } else {
        airWing->SetSaveGameDescription(description);
        airWing->SetSaveGameLocation(location);
        airWing->SetCampaignSystemFieldbook(fieldbook);
    }
    // Fetched anew instead of through airWing, because SetInstance may have changed the current
    // object. The flag is cleared on success and failure alike, so an auto-save does not silence
    // the save question in Exit and Back.
    PlayerAirWingSettings()->SetSaved(false);
    return saved;
}

// Runs the take-off from the joystick check to the closing of the window. The button is disabled
// at once against a second click, and only the missing-joystick path enables it again.
void TakeOff(HWND window) {
    SetCursorOf(UI_CURSOR_WAITING);
    EnableControl(window, kTakeOff, false);
    // Setting the environment variable VEXJOYSTICK, to whatever value, lets the take-off go ahead
    // without a joystick.
    if (!SystemSettings::JoystickAvailable() && !std::getenv("VEXJOYSTICK")) {
        UIMessageBox(window, kCaption, kNoJoystick, 0);
        SetCursorOf(UI_CURSOR_NORMAL);
        EnableControl(window, kTakeOff, true);
        return;
    }
    UIMaster* master = UIMaster::Instance();
    master->PlaySoundByID(platform::Random() % 2 ? kTakeOffOdd : kTakeOffEven);
    // A failed auto-save is only reported; the flight starts all the same.
    if (!AutoSave()) UIMessageBox(window, kCaption, kNotSaved, 0);
    if (UICampaignBriefingData* d = UICampaignBriefingData::Instance()) d->ResetMission();
    if (UIMissionPlanningData* d = UIMissionPlanningData::Instance()) d->ResetMission();
    if (UIBriefingData* d = UIBriefingData::Instance()) d->ResetMission();
    UIGraphicsFreeTheaterMap();
    if (G_fpCampaignSystem.Takeoff) G_fpCampaignSystem.Takeoff();
    debug("STATUS: page13: take-off\n");
    master->SetExitCode(1);
    // The message is posted, not sent, so the window closes only after this handler has returned.
    // The exit code is already set by then.
    PostMessageA(window, WM_CLOSE, 0, 0);
    // Holds the window's thread for five seconds so that the take-off sound can play before the
    // posted WM_CLOSE is handled. With the volume at 0 there is no wait.
    if (SystemSettings::SoundVolume() != 0) Sleep(kTakeOffSoundWait);
}

// Closes a board and then sets the main screen's two images again. The wait cursor covers the time
// in between.
void CloseBoard(HWND window, const _UI_CONTROL* array) {
    SetCursorOf(UI_CURSOR_WAITING);
    CloseDialog(window, array);
    ShowScreenImages(window);
    SetCursorOf(UI_CURSOR_NORMAL);
}

// Main screen ids are settled in the switch, which returns in each case. Other ids fall through to
// the range tests below, which also require the matching dialog to be open.
void Clicked(HWND window, int id) {
    switch (id) {
        case kUIIdExit: Exit(window); return;
        case 1003: UIDefaultSaveButtonHandler(window); return;
        case kUIIdOptions: UIDefaultOptionsButtonHandler(window); return;
        case 23002: ReferenceBook(window, 8); return;
        case 23003: ReferenceBook(window, 9); return;
        case kReadyRoomButton: OpenReadyRoom(window); return;
        case kLandingButton: OpenLandingBoard(window); return;
        case kRecordButton: OpenRecordBoard(window); return;
        case kPlanning: Planning(window); return;
        case kTakeOff: TakeOff(window); return;
        case kBack: Back(window); return;
    }
    // A dialog's controls act only while it is open.
    const _UI_CONTROL* open = g_state.dialog;
    if (id >= kReadyRoomEdge && id < kReadyRoomEdge + 4 && open == ReadyRoomArray())
        return CloseBoard(window, ReadyRoomArray());
    if (id >= kLandingEdge && id < kLandingEdge + 4 && open == LandingArray()) return CloseBoard(window, LandingArray());
    if (id >= kRecordEdge && id < kRecordEdge + 4 && open == RecordArray()) return CloseBoard(window, RecordArray());
    // The briefing page is reached from the ready room, so closing it opens that board again
    // instead of baring the main screen.
    if (id >= kPageEdge && id < kPageEdge + 4 && open == PageArray()) {
        CloseBriefingPage(window);
        OpenReadyRoom(window);
        return;
    }
    // Type controls lie kRowStep ids apart, and the remainder test rejects the row's other
    // controls. Id 23038 is 12 past kRowType, so it gives k = 2, while 23027 leaves a remainder of
    // 1 and is ignored. The upper bound keeps k below kSeats.
    if (id >= kRowType && id < kRowType + kRowStep * kSeats && (id - kRowType) % kRowStep == 0 &&
        open == ReadyRoomArray()) {
        const int k = (id - kRowType) / kRowStep;
        CloseDialog(window, ReadyRoomArray());
        OpenBriefingPage(window, g_state.seatMission[k], g_state.seatAircraft[k]);
    }
}

}  // namespace

State& S() { return g_state; }

// The static vector is built on the first call and not resized later, so the pointer stays the
// same. Control relies on this, since it compares arrays by address.
const _UI_CONTROL* MainArray() {
    static const std::vector<_UI_CONTROL> array = BuildMain();
    return array.data();
}

// Starts from a zeroed record, so whatever is not set here, such as help, sounds, animation and
// layout, stays zero until the caller fills it in. Both colours start at -1.
_UI_CONTROL Record(int type, int appearance, const char* className, DWORD style, int x, int y, int cx, int cy, int id,
                   DWORD flags) {
    _UI_CONTROL r{};
    r.check = kUIControlCheck;
    r.type = type;
    r.appearance = appearance;
    r.className = className;
    r.idWindowName = kUINoText1024;
    r.style = style;
    r.x = x, r.y = y, r.cx = cx, r.cy = cy;
    r.id = id;
    r.userFlags = flags;
    r.textColor = r.backColor = -1;
    return r;
}

_UI_CONTROL Text(int id, int text, DWORD style, int x, int y, int cx, int cy, int help) {
    _UI_CONTROL r = Record(UI_TYPE_OVERLAYTEXT, UI_APPEARANCE_PUSHBUTTON, "STATIC", style, x, y, cx, cy, id, kPlain);
    r.idWindowName = text;
    r.textColor = kBoardText;
    r.idWindowHelp = help;
    return r;
}

// Works on its own copy, so the caller's record is unchanged. The flags given to Record are
// replaced by kBelow, not combined with it.
_UI_CONTROL Placed(_UI_CONTROL record, int layout, int dx, int dy) {
    record.x = dx, record.y = dy, record.cx = 0, record.cy = 0;
    record.idLayout = layout;
    record.userFlags = kBelow;
    return record;
}

// Appends five records but no end record, which is left to the caller. The edges take the ids
// firstEdge to firstEdge + 3 in the order top, left, right, bottom, and Clicked tests for exactly
// that range of four.
void Backdrop(std::vector<_UI_CONTROL>& array, int firstEdge, int help) {
    array.push_back(Record(UI_TYPE_BITMAP, UI_APPEARANCE_PUSHBUTTON, "STATIC", kBitmapStyle, 0, 0, 1024, 768,
                           kBackground, kWithoutBrush));
    const struct {
        int x, y, cx, cy;
        DWORD flags;
    } edges[] = {{0, 0, 1024, 50, kFocus}, {0, 0, 50, 768, kPlain}, {973, 0, 50, 768, kPlain}, {0, 713, 1024, 50, kPlain}};
    for (int i = 0; i < 4; ++i) {
        _UI_CONTROL r = Record(UI_TYPE_BUTTON, UI_APPEARANCE_IMAGE, "BUTTON", kButtonStyle, edges[i].x, edges[i].y,
                               edges[i].cx, edges[i].cy, firstEdge + i, edges[i].flags);
        r.idWindowHelp = help;
        array.push_back(r);
    }
}

void OpenDialog(HWND window, const _UI_CONTROL* array) {
    // At most one dialog is open at a time. Opening the one already shown closes it and creates it
    // afresh.
    if (g_state.dialog) CloseDialog(window, g_state.dialog);
    UICreateDialog(window, array, true);
    g_state.dialog = array;
}

void CloseDialog(HWND window, const _UI_CONTROL* array) {
    // A request for an array that is not the open one is ignored, so callers need not check first,
    // and g_state.dialog keeps matching what is on the screen.
    if (g_state.dialog != array) return;
    UIDestroyDialog(window, array, true);
    g_state.dialog = nullptr;
}

HWND Control(HWND window, const _UI_CONTROL* array, int id) {
    UIMaster* master = UIMaster::Instance();
    if (!master) return nullptr;
    HWND found = nullptr;
    // The search goes on after a match, so the last matching entry in the list wins. Entries
    // without a window are passed over.
    for (Panelwnd* c = master->Window(); c; c = c->Next())
        if (c->Id() == id && (!array || c->Control() == array) && c->hWnd()) found = c->hWnd();
    (void)window;
    return found;
}

void SetText(HWND control, const char* text) {
    if (control) SendMessageA(control, UM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

void SetImage(HWND control, int image) {
    if (control) SendMessageA(control, UM_SETIMAGE, 6, image);
}

void SetCursorOf(int cursor) {
    if (UIResources* resources = UIResources::Instance()) SetCursor(resources->Cursor(cursor));
}

// The buffer must hold at least 256 bytes. It is emptied first, so a load that writes nothing
// yields an empty string, and it is returned so that the call can stand directly as an argument.
const char* String(int id, char* buffer) {
    buffer[0] = '\0';
    SystemSettings::WindowsLoadString(static_cast<UINT>(id), buffer, 255);
    return buffer;
}

// Pilots are matched by number, not by address. The name "Ace" becomes "Ace *" for the player's
// own pilot and stays "Ace" for others. A 255-character name with its mark needs 258 bytes; a
// smaller buffer cuts the end off.
void PilotLabel(const PilotSettings& pilot, const char* name, char* out, size_t size) {
    const PilotSettings* player = PlayerPilotSettings();
    const bool mine = player && player->PilotNumber() == pilot.PilotNumber();
    std::snprintf(out, size, "%.255s%s", name ? name : "", mine ? " *" : "");
}

}  // namespace page13

using namespace page13;

extern "C" {

int32_t Page13Reference = 0;

// The cast only fits the interface's type. The caller receives the shared table itself, not a
// copy, so a write through this pointer would change what MainArray returns.
_UI_CONTROL* UIGetScreen_() { return const_cast<_UI_CONTROL*>(MainArray()); }

// Entry point for the screen's messages. Open comes with UM_INITSCREEN and Close with
// UM_TERMSCREEN; between them, notifications carry the control id in wParam and the event in
// lParam. The result is 0 for every message.
LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case UM_INITSCREEN: Open(window); break;
        case UM_TERMSCREEN: Close(window); break;
        case UM_NOTIFY: {
            const int id = static_cast<int>(wParam);
            if (lParam == UM_NOTIFY_CLICKED) Clicked(window, id);
            else if (lParam == UM_NOTIFY_LBUTTONDOWN || lParam == UM_NOTIFY_RBUTTONDOWN) PickUp(id);
            else if (lParam == UM_NOTIFY_LBUTTONUP || lParam == UM_NOTIFY_RBUTTONUP) Drop(window, id);
            break;
        }
        case WM_TIMER:
            if (wParam == kAmbientTimer) Ambient(window);
            break;
    }
    return 0;
}

}  // extern "C"
