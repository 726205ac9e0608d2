// Screen 17, the debriefing: it steps the campaign once when it opens after
// a flight, plays the mission's result, and from it the player reads the
// campaign summary and the mission debriefing, flies the mission again from
// the take-off auto-save, goes on to the next mission or back to the
// campaign selection.
#include <cstring>

#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/user.h"
#include "screens/page17/debrief.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/uidata.h"

namespace {

using namespace page17;

// Runs the debriefing screen as a window procedure over static control tables. UIWndProcScreen_
// passes the framework's messages on: initialisation to Open, termination to Close, clicks to
// Click, and timer ticks to PlayResult or AddProgressLine. Open resets the shared globals and
// enables the buttons that suit the kind of game. The text buttons show a dialog through OpenText,
// which CloseText removes, while the other buttons save, open the options or leave through Exit,
// FlyAgain, Continue or Back. GenerateNextMission does its work behind a progress dialog before
// the briefing loads.
constexpr int kCaption = 8192, kNotSaved = 8216;
constexpr int kBackgroundImage = 10241, kStripImage = 10215, kProgressImage = 10527;
constexpr UINT_PTR kSoundTimer = 1021, kProgressTimer = 1024;
constexpr UINT kTimerDelay = 500;
constexpr int kSoundLow = 20039, kSoundMiddle = 20037, kSoundHigh = 20033;
// The value of the Windows answer IDYES, which is compared with the results of the message box and
// of the exit handler.
constexpr int kYes = 6;
constexpr int kProgressLines = 30;
constexpr int kCampaignGame = 1, kSingleMission = 2, kInstantAction = 3;
constexpr int kStalemated = 2, kRunning = 3;
constexpr int kSelectionScreen = 5, kMenuScreen = 1, kBriefingScreen = 13, kMultiplayerScreen = 4;
constexpr const char* kAutoSave = "AirWingSettings_Auto.Tag";
// The auto-save's name matches this pattern, so FlyAgain can find it in the list built from these
// files.
constexpr const char* kSavedGames = "UserData\\AirWingSettings_*.Tag";

constexpr DWORD kButtonStyle = 0x40030f00, kSmallButtonStyle = 0x40020f00, kBitmapStyle = 0x4002020e;

// The values are positional and must follow the member order of _UI_CONTROL. The macros below pass
// through here, so a change in that structure needs changes here and in the records written out in
// full.
#define P17_RECORD(type, look, cls, style, x, y, cx, cy, id, flags, help, first, count, hot, cold)                  \
    {kUIControlCheck, type, look, 0, cls, kUINoText1024, style, x, y, cx, cy, id, flags, 0, 0, 0, 0, 0, -1, -1, \
     nullptr, 0, help, first, count, 0, 0, hot, cold, 0}
#define P17_BITMAP(id, x, y, cx, cy) \
    P17_RECORD(UI_TYPE_BITMAP, UI_APPEARANCE_PUSHBUTTON, "STATIC", kBitmapStyle, x, y, cx, cy, id, 0x15000, 0, 0, 0, 0, 0)
#define P17_BUTTON(style, x, y, cx, cy, id, flags, help, first, count, hot, cold)                                \
    P17_RECORD(UI_TYPE_BUTTON, UI_APPEARANCE_IMAGE, "BUTTON", style, x, y, cx, cy, id, flags, help, first, count, \
               hot, cold)
// Four strips around the pages that close the dialog when clicked. Their ids must stay consecutive
// from first, because Click tests for a range of four.
#define P17_EDGES(first, help)                                                  \
    P17_BUTTON(kButtonStyle, 0, 0, 1024, 50, first, 0x5800, help, 0, 0, 0, 0),  \
    P17_BUTTON(kButtonStyle, 0, 0, 50, 768, first + 1, 0x5000, help, 0, 0, 0, 0), \
    P17_BUTTON(kButtonStyle, 973, 0, 50, 768, first + 2, 0x5000, help, 0, 0, 0, 0), \
    P17_BUTTON(kButtonStyle, 0, 713, 1024, 50, first + 3, 0x5000, help, 0, 0, 0, 0)
// A page of text between the edge strips: it spans y 55 to 707, above the bottom strip at 713. At
// x 62 it ends at 491, and at x 532 it ends at 961, short of the right strip at 973.
#define P17_PAGE(id, x) \
    {kUIControlCheck, UI_TYPE_OVERLAYTEXT, UI_APPEARANCE_PUSHBUTTON, 0, "STATIC", kUINoText1024, 0x40020280, x, 55, \
     429, 652, id, 0x5000, 0, 0, 0, 0, 0, 0, 0xffffff, nullptr, 2, 0, 0, 0, 0, 0, 0, 0, 0}

// The framework gets this array without a length, so the empty record must stay last. The ids also
// appear in the Enable calls of Open and in the switch of Click.
_UI_CONTROL g_screen[] = {
    P17_BITMAP(1000, 0, 0, 1024, 768),
    P17_BITMAP(1001, 0, 724, 1024, 44),
    P17_BUTTON(kSmallButtonStyle, 8, 730, 32, 32, kUIIdExit, 0x15000, 1218, 0, 0, 0, 0),
    P17_BUTTON(kSmallButtonStyle, 45, 730, 32, 32, 1003, 0x15000, 1217, 0, 0, 0, 0),
    P17_BUTTON(kSmallButtonStyle, 82, 730, 32, 32, kUIIdOptions, 0x15000, 1216, 0, 0, 0, 0),
    {kUIControlCheck, UI_TYPE_OVERLAYTEXT, UI_APPEARANCE_PUSHBUTTON, 0, "STATIC", kUINoText1024, 0x40020380, 119, 736,
     728, 20, kUIIdMessageLine, 0x5000, 0, 0, 0, 0, 0, 0, -1, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    P17_BUTTON(kSmallButtonStyle, 863, 730, 32, 32, 1015, 0x5000, 0, 0, 0, 0, 0),
    P17_BUTTON(kSmallButtonStyle, 903, 730, 32, 32, 1016, 0x5000, 0, 0, 0, 0, 0),
    P17_BUTTON(kSmallButtonStyle, 943, 730, 32, 32, 1017, 0x5000, 0, 0, 0, 0, 0),
    P17_BUTTON(kSmallButtonStyle, 983, 730, 32, 32, 1018, 0x5000, 0, 0, 0, 0, 0),
    P17_BUTTON(kButtonStyle, 397, 84, 170, 314, kTheatrePicture, 0x5000, 3520, 0, 0, 0, 0),
    P17_BUTTON(kButtonStyle, 354, 550, 267, 174, kSummaryButton, 0x5000, 3521, 12043, 6, 0, 0),
    P17_BUTTON(kButtonStyle, 643, 556, 264, 168, kDebriefingButton, 0x5000, 3522, 12315, 6, 0, 0),
    P17_BUTTON(kButtonStyle, 715, 220, 52, 52, kFlyAgainButton, 0x5000, 3523, 12087, 6, 0, 0),
    P17_BUTTON(kButtonStyle, 0, 72, 330, 606, kContinueButton, 0x5000, 3524, 13039, 2, 0, 0),
    P17_BUTTON(kButtonStyle, 851, 164, 162, 268, kBackButton, 0x5800, 3525, 12075, 6, 20031, 20029),
    {},
};

// Reuses id 1000 for its own background. While the dialog is open ControlById finds this control
// rather than the screen's, so SetImage on 1000 changes the dialog.
_UI_CONTROL g_summary[] = {
    P17_BITMAP(1000, 0, 0, 1024, 768),
    P17_EDGES(kSummaryEdge, 3526),
    P17_PAGE(kSummaryLeft, 62),
    P17_PAGE(kSummaryRight, 532),
    {},
};

_UI_CONTROL g_debriefing[] = {
    P17_BITMAP(1000, 0, 0, 1024, 768),
    P17_EDGES(kDebriefingEdge, 3527),
    P17_PAGE(kDebriefingLeft, 62),
    P17_PAGE(kDebriefingRight, 532),
    {},
};

// Shown only by GenerateNextMission. It has no edge strips, so no click closes it; the function
// that opens it also removes it.
_UI_CONTROL g_progress[] = {
    P17_BITMAP(1000, 0, 0, 1024, 768),
    P17_BITMAP(kProgressPicture, 0, 0, 1024, 768),
    {kUIControlCheck, UI_TYPE_LISTBOX, UI_APPEARANCE_PUSHBUTTON, 0, "LISTBOX", kUINoText1024, 0x40a30041, 312, 103,
     400, 550, kProgressList, 0x5000, 0, 0, 0, 0, 0, -1, -1, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {},
};

#undef P17_PAGE
#undef P17_EDGES
#undef P17_BUTTON
#undef P17_BITMAP
#undef P17_RECORD

// The module's state, reset when the screen opens.
char* g_text = nullptr;
// Index of the next progress line, from 0 up to 30, where AddProgressLine stops.
int g_progressCount = 0;
// Nonzero only while the progress timer is wanted; the window procedure checks it before it adds a
// line.
UINT_PTR g_progressTimer = 0;
UINT_PTR g_soundTimer = 0;
// The kind of game as Open found it. Exit uses this copy, while Continue asks the campaign system
// again.
int g_generation = 0;
// The array of the text dialog now open, or null. CloseText needs the same array to destroy it.
// The progress dialog is not recorded here.
const _UI_CONTROL* g_openDialog = nullptr;

void Cursor(int cursor) {
    if (UIResources* resources = UIResources::Instance()) SetCursor(resources->Cursor(cursor));
}

void Enable(int id, bool on) {
    if (Panelwnd* control = ControlById(id)) EnableWindow(control->hWnd(), on);
}

void StopResultSounds() {
    // Which sound was started is not remembered, so all three are stopped.
    if (UIMaster* master = UIMaster::Instance())
        for (int id : {kSoundLow, kSoundMiddle, kSoundHigh}) master->StopSoundByID(id);
}

// The campaign system's entries are function pointers that may be null. The fallback 0 matches no
// kind of game, so Open treats it like instant action and Continue does nothing with it.
int GenerationType() { return G_fpCampaignSystem.GenerationType ? G_fpCampaignSystem.GenerationType() : 0; }
// The fallback -1 lies outside the states 0 to 3 that Continue tests for, so a missing entry loads
// no screen.
int CampaignState() { return G_fpCampaignSystem.CampaignState ? G_fpCampaignSystem.CampaignState() : -1; }
void EndSequence() {
    if (G_fpCampaignSystem.EndSequence) G_fpCampaignSystem.EndSequence(true);
}

// The theatre's debriefing picture and its animation on 27001.
void ShowTheatrePicture(HWND window, bool announce) {
    const TheatreDesc* theatre = G_fpCampaignSystem.CurrentTheatreDesc ? G_fpCampaignSystem.CurrentTheatreDesc() : nullptr;
    if (!theatre) {
        // Open asks for the warning and CloseText does not, so closing a text does not log it
        // again.
        if (announce) debug("WARNING: page17: no theatre description; the theatre's picture stays empty");
        return;
    }
    SetImage(window, kTheatrePicture, DebriefingImage(theatre));
    if (Panelwnd* control = ControlById(kTheatrePicture)) {
        // The animation starts at the same image that was set as the still picture, with the
        // theatre's own number of frames.
        control->SetAnimateStart(DebriefingImage(theatre));
        control->SetAnimateCount(DebriefingImages(theatre));
    }
}

// With data 0 the screen follows a flight: it may step the campaign, and it starts the timer for
// the result sound. Any other value only shows the debriefing again, without stepping, sound or
// flying again.
void Open(HWND window, int data) {
    SystemSettings::SetFlow(1);
    // Frees a buffer left from an earlier opening; deleting null does nothing.
    delete[] g_text;
    // The nothrow form gives null instead of an exception, and OpenText returns early in that
    // case.
    g_text = new (std::nothrow) char[kUITextLimit]();
    QX_MemAssert(g_text != nullptr, 0, g_text);
    g_progressCount = 0;
    g_progressTimer = 0;
    g_soundTimer = 0;
    g_openDialog = nullptr;
    SetImage(window, 1000, kBackgroundImage);
    SetImage(window, 1001, kStripImage);
    ShowTheatrePicture(window, true);
    g_generation = GenerationType();
    AirWingSettings* airWing = PlayerAirWingSettings();
    if (data == 0) {
        if (g_generation == kCampaignGame) {
            const int state = CampaignState();
            // CampaignStepped keeps one flight from moving the campaign on twice. It is set right
            // after the step and cleared by GenerateNextMission and FlyAgain. States other than
            // stalemated and running are not stepped.
            if ((state == kStalemated || state == kRunning) && !airWing->CampaignStepped()) {
                if (G_fpCampaignSystem.StepCampaign) G_fpCampaignSystem.StepCampaign();
                airWing->SetCampaignStepped(true);
                // One new pilot for each replacement entry of the day.
                const UICampaignBriefingData* report = UICampaignBriefingData::Instance();
                // Read after the step, so the count includes what the step itself brought. Without
                // a report no pilots are added.
                const int replacements = report ? report->NumAircraftReplacementsToday() : 0;
                SquadronSettings* squadron = PlayerSquadronSettings();
                // With a count of 3 the squadron is asked for three pilots; a null answer is
                // passed over and the loop goes on. The nugget flag makes AwardsText name each new
                // pilot.
                for (int i = 0; i < replacements && squadron; ++i)
                    if (PilotSettings* pilot = squadron->AddPilot(false)) pilot->SetNugget(true);
            }
            Enable(kSummaryButton, true);
            Enable(kFlyAgainButton, true);
            Enable(kContinueButton, true);
        } else if (g_generation == kSingleMission) {
            // A single mission has no campaign to sum up or continue, but it can be flown again.
            Enable(kSummaryButton, false);
            Enable(kContinueButton, false);
            Enable(kFlyAgainButton, true);
        } else {
            Enable(kSummaryButton, false);
            Enable(kFlyAgainButton, false);
            Enable(kContinueButton, false);
        }
        // The mission just flown is used up, whatever the kind of game.
        airWing->SetMissionGenerated(false);
        // The result sound waits half a second, so it starts after the opening has finished.
        g_soundTimer = SetTimer(window, kSoundTimer, kTimerDelay, nullptr);
    } else {
        const bool campaign = g_generation == kCampaignGame;
        Enable(kSummaryButton, campaign);
        Enable(kContinueButton, campaign);
        Enable(kFlyAgainButton, false);
    }
    // The picture is a button only to show an image and its animation; Click has no case for it.
    Enable(kTheatrePicture, false);
}

void Close(HWND window) {
    // The globals say which timers are still running; a timer that has already ended its work left
    // 0 here.
    if (g_soundTimer) KillTimer(window, kSoundTimer);
    g_soundTimer = 0;
    if (g_progressTimer) KillTimer(window, kProgressTimer);
    g_progressTimer = 0;
    StopResultSounds();
    // The new pilots have been announced, so their flags are cleared for the whole squadron.
    // Otherwise the next debriefing would present them as new again.
    if (SquadronSettings* squadron = PlayerSquadronSettings())
        for (int i = 0; i < squadron->NumberOfPilots(); ++i)
            if (PilotSettings* pilot = squadron->PilotProfile(i); pilot && pilot->Nugget()) pilot->SetNugget(false);
    delete[] g_text;
    g_text = nullptr;
    g_openDialog = nullptr;
}

void PlayResult(HWND window) {
    // A Windows timer repeats until it is killed, so it is stopped first to play the sound once.
    KillTimer(window, kSoundTimer);
    g_soundTimer = 0;
    const UIDebriefingData* debriefing = UIDebriefingData::Instance();
    const int sound = ResultSound(debriefing ? debriefing->PlayerMissionResult() : -1);
    if (sound && UIMaster::Instance()) UIMaster::Instance()->PlaySoundByID(sound);
}

void OpenText(HWND window, const _UI_CONTROL* array, bool summary) {
    // Without a buffer the dialog is not opened at all.
    if (!g_text) return;
    Cursor(UI_CURSOR_WAITING);
    // The dialog must exist before the images and texts are set, since ControlById would otherwise
    // find the screen's background 1000 and no pages.
    UICreateDialog(window, array, true);
    g_openDialog = array;
    SetImage(window, 1000, kTextBackgroundImage);
    if (summary) {
        // Kept in a named variable so that the table behind Arguments() lives through the load.
        const Inserts inserts = SummaryInserts();
        UILoadText(SystemSettings::WindowsStringTable(), kSummaryText, g_text, kUITextLimit, inserts.Arguments());
        SetText(kSummaryLeft, g_text);
    } else {
        // One table serves both texts, so their insert numbers share one sequence and the awards
        // are built once.
        const Inserts inserts = DebriefingInserts();
        UILoadText(SystemSettings::WindowsStringTable(), kDebriefingText, g_text, kUITextLimit, inserts.Arguments());
        SetText(kDebriefingLeft, g_text);
        // The same buffer is loaded again for the right page, which is why the left page is sent
        // first; SendMessageA returns only after the control has handled the message.
        UILoadText(SystemSettings::WindowsStringTable(), kDebriefingText2, g_text, kUITextLimit, inserts.Arguments());
        SetText(kDebriefingRight, g_text);
    }
    Cursor(UI_CURSOR_NORMAL);
}

void CloseText(HWND window) {
    // Clicks on an edge strip arrive here without a check, so a call with nothing open has to be
    // harmless.
    if (!g_openDialog) return;
    UIDestroyDialog(window, g_openDialog, true);
    g_openDialog = nullptr;
    // With the dialog gone, id 1000 means the screen's own background again, so these calls must
    // come after the destruction.
    SetImage(window, 1000, kBackgroundImage);
    SetImage(window, 1001, kStripImage);
    ShowTheatrePicture(window, false);
}

// Asks to save an air wing with changes; yes saves it. The answer.
int AskToSave(HWND window) {
    // The answer is returned so that Back can tell a refusal from a save; Exit has no use for it.
    const int answer = UIMessageBox(window, kCaption, kNotSaved, MB_YESNO);
    if (answer == kYes) UIDefaultSaveButtonHandler(window);
    return answer;
}

void Exit(HWND window) {
    // Only campaign and single mission games are offered a save, and only with unsaved changes.
    // Refusing does not stop the exit.
    if ((g_generation == kCampaignGame || g_generation == kSingleMission) && !PlayerAirWingSettings()->Saved())
        AskToSave(window);
    // The running sequence is ended only once the exit is confirmed, so a player who stays keeps
    // it.
    if (UIDefaultExitButtonHandler(window) == kYes) EndSequence();
}

// The mission again from the take-off auto-save. The auto-save is looked
// up before anything is ended, so that without it nothing changes.
void FlyAgain(HWND window) {
    Cursor(UI_CURSOR_WAITING);
    // FileList looks names up in the list built here, so the list has to come first.
    AirWingSettings::CreateFileList(kSavedGames, true);
    AirWingSettings* autoSave = AirWingSettings::FileList(kAutoSave);
    if (!autoSave) {
        debug("WARNING: page17: no take-off auto-save %s; the mission cannot be flown again", kAutoSave);
        Cursor(UI_CURSOR_NORMAL);
        UIMessageBox(window, kCaption, kNoAutoSaveText, MB_OK);
        return;
    }
    EndSequence();
    // The auto-save becomes the current air wing before its campaign is loaded. A failed load is
    // only logged and the restart goes on.
    AirWingSettings::SetInstance(autoSave);
    if (!autoSave->LoadCampaign(nullptr))
        debug("WARNING: page17: the campaign of the auto-save did not load; the mission flies from the campaign as it is");
    // These flags describe a game just before take-off: nothing to save, theatre and mission
    // ready, campaign not yet stepped. The last one lets the next debriefing step the campaign for
    // the new flight.
    autoSave->SetSaved(true);
    autoSave->SetTheaterSelected(true);
    autoSave->SetTheaterGenerated(true);
    autoSave->SetMissionGenerated(true);
    autoSave->SetCampaignStepped(false);
    // The menu is pushed before the selection, so the selection is the more recent of the two.
    UIPushScreen(kMenuScreen, 0);
    UIPushScreen(kSelectionScreen, 0);
    AirWingSettings::SetInstance(autoSave);
    UILoadScreen(window, UIScreenFromSaveGameLocation(PlayerAirWingSettings()->SaveGameLocation()), false, 0);
}

void AddProgressLine() {
    // The timer may tick more often than there are lines; after 30 the ticks do nothing.
    if (g_progressCount >= kProgressLines) return;
    Cursor(UI_CURSOR_WAITING);
    char line[256] = {};
    // The buffer is zeroed and one byte longer than the limit, so the line is always terminated.
    SystemSettings::WindowsLoadString(ProgressString(g_progressCount), line, 255);
    ++g_progressCount;
    if (Panelwnd* list = ControlById(kProgressList))
        SendMessageA(list->hWnd(), UM_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
}

void GenerateNextMission(HWND window) {
    // Must be paired with the call at the end of this function, or the interface animations would
    // stay paused.
    SystemSettings::SetPauseUIAnimations(true);
    g_progressCount = 0;
    UICreateDialog(window, g_progress, true);
    SetImage(window, kProgressPicture, kProgressImage);
    g_progressTimer = SetTimer(window, kProgressTimer, kTimerDelay, nullptr);
    // The timer's first tick is half a second away, so the first line is added directly and the
    // list does not start empty.
    AddProgressLine();
    // Blocks until the mission is generated. Further lines appear only if messages are dispatched
    // during the call, since the timer reaches AddProgressLine through the window procedure.
    if (G_fpCampaignSystem.GenerateMission) G_fpCampaignSystem.GenerateMission();
    // A new mission is ahead, so the next debriefing may step the campaign again.
    PlayerAirWingSettings()->SetCampaignStepped(false);
    const UICommonData* common = UICommonData::Instance();
    // The squadron is checked against the aircraft count after generation and before pilots are
    // assigned below. Without common data the count passed is 0.
    if (SquadronSettings* squadron = PlayerSquadronSettings())
        squadron->VerifyNumberOfPilots(common ? common->NumPlayerSquadronAircraft() : 0);
    if (G_fpCampaignSystem.SelectPlayerMission)
        G_fpCampaignSystem.SelectPlayerMission(0, G_fpCampaignSystem.PlayerNumber ? G_fpCampaignSystem.PlayerNumber() : 0);
    if (PilotSettings* pilot = PlayerPilotSettings()) pilot->CycleEndCleanup();
    UIAssignPilotsToAircraft(true, 0);
    KillTimer(window, kProgressTimer);
    // KillTimer does not remove a WM_TIMER already in the queue. With this at 0 the window
    // procedure ignores such a late tick.
    g_progressTimer = 0;
    UIDestroyDialog(window, g_progress, true);
    SystemSettings::SetPauseUIAnimations(false);
}

void Continue(HWND window) {
    Cursor(UI_CURSOR_WAITING);
    SystemSettings::SetFlow(0);
    // The old mission's data is cleared before a new one is generated, so inserts read from it
    // must not be needed after this point.
    if (UIDebriefingData* debriefing = UIDebriefingData::Instance()) debriefing->ResetMission();
    if (UICommonData* common = UICommonData::Instance()) common->ResetMission();
    bool next = false;
    switch (GenerationType()) {
        case kCampaignGame: {
            // Running, or stalemated with the stalemate ignored, leads to the next mission. The
            // other states from 0 to 3 go back to the menu, and -1 loads nothing.
            const int state = CampaignState();
            if (state == kRunning || (state == kStalemated && PlayerAirWingSettings()->StalemateIgnored()))
                next = true;
            else if (state >= 0 && state <= kRunning)
                UILoadScreen(window, kMenuScreen, false, 0);
            break;
        }
        case kSingleMission: next = true; break;
        case kInstantAction: UILoadScreen(window, kMenuScreen, false, 0); break;
        // These three kinds of game return to the multiplayer screen without generating a mission.
        case 4:
        case 5:
        case 6: UILoadScreen(window, kMultiplayerScreen, false, 0); break;
        default: break;
    }
    if (!next) return;
    // Generation finishes before the briefing is loaded, so that screen opens on the new mission.
    // The selection is pushed first as the screen behind it.
    GenerateNextMission(window);
    UIPushScreen(kSelectionScreen, 0);
    UILoadScreen(window, kBriefingScreen, false, 0);
}

void Back(HWND window) {
    AirWingSettings* airWing = PlayerAirWingSettings();
    // Saving keeps the changes; any other answer drops them by loading the air wing's file again.
    if (!airWing->Saved() && AskToSave(window) != kYes) {
        char name[256] = {};
        // The name is copied so that Reload does not work from a string belonging to the air wing
        // it replaces. The limit of 255 leaves the last zero in place.
        std::strncpy(name, airWing->CurrentFileName(), 255);
        AirWingSettings::Reload(name);
    }
    EndSequence();
    UILoadScreen(window, kSelectionScreen, false, 0);
}

void Click(HWND window, int id) {
    switch (id) {
        case kUIIdExit: Exit(window); break;
        case 1003: UIDefaultSaveButtonHandler(window); break;
        case kUIIdOptions:
            // The result sound is silenced before the options open.
            StopResultSounds();
            UIDefaultOptionsButtonHandler(window);
            break;
        case kSummaryButton: OpenText(window, g_summary, true); break;
        case kDebriefingButton: OpenText(window, g_debriefing, false); break;
        case kFlyAgainButton: FlyAgain(window); break;
        case kContinueButton: Continue(window); break;
        case kBackButton: Back(window); break;
        default:
            // Accepts 27007 to 27010 and 27013 to 27016, the four strips of each dialog. Other
            // unknown ids, such as those of the pages, do nothing.
            if ((id >= kSummaryEdge && id < kSummaryEdge + 4) || (id >= kDebriefingEdge && id < kDebriefingEdge + 4))
                CloseText(window);
            break;
    }
}

}  // namespace

extern "C" {

int32_t Page17Reference = 0;

_UI_CONTROL* UIGetScreen_() { return g_screen; }

LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case UM_INITSCREEN: Open(window, static_cast<int>(lParam)); break;
        case UM_TERMSCREEN: Close(window); break;
        case UM_NOTIFY:
            // For a click, wParam carries the control's id and lParam the kind of notification;
            // other notifications are ignored.
            if (lParam == UM_NOTIFY_CLICKED) Click(window, static_cast<int>(wParam));
            break;
        case WM_TIMER:
            // The two timers are told apart by their ids. The extra test of g_progressTimer drops
            // ticks that arrive after generation has ended.
            if (wParam == kSoundTimer) PlayResult(window);
            else if (wParam == kProgressTimer && g_progressTimer) AddProgressLine();
            break;
    }
    return 0;
}

}  // extern "C"
