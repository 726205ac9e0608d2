// Screen 5, campaign and mission selection: the theatre selector, a new
// campaign or single mission generated behind a progress dialog, the saved
// campaigns of the player's air wing (load and delete) and the list of a
// single mission's generated missions.
#include <fnmatch.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "campaign/theatdesc.h"
#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/files.h"
#include "platform/user.h"
#include "screens/controls.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/details.h"
#include "uidata/uidata.h"

namespace {

// A missing main-program export answers as if it did nothing.
#define PAGE05_CALL(member, ...) \
    (G_fpCampaignSystem.member ? G_fpCampaignSystem.member(__VA_ARGS__) : decltype(G_fpCampaignSystem.member(__VA_ARGS__))())

constexpr int kCaption = 8192;
constexpr int kNotInstalled = 1050, kNotPlayable = 8242, kSaveNotPlayable = 8214, kAskDelete = 8210,
              kAskAbandon = 8240;
constexpr int kCampaignText = 1666, kSingleMissionText = 1667;
constexpr int kMainPicture = 10529, kStripPicture = 10215, kDialogPicture = 10527;
constexpr WPARAM kFirstShow = 6, kAgain = 10;  // image request flags
constexpr UINT_PTR kProgressTimer = 1024;
constexpr UINT kProgressTick = 500;
// Three lines for each of the ten triples in ProgressTable, whose loop must change along with this
// number.
constexpr int kProgressLines = 30;
constexpr int kLastTheatre = 10;
constexpr int32_t kMostImageId = 1 << 30, kMostFrames = 1024;  // as the description's writer allows
// Handed to SetGenerationType and read back from GenerationType, so the records of saved campaigns
// are compared with these values too.
constexpr int kCampaign = 1, kSingleMission = 2;
constexpr int kBriefingScreen = 13, kLinkScreen = 12, kForwardScreen = 16;

// Clicked tests kSavedTop to kSavedBottom and kAbandonTop to kAbandonBottom as ranges. The four
// border strips of each dialog must therefore keep consecutive ids, with no other control's id
// among them.
enum : int {
    kBackground = 1000, kStrip = 1001,
    kSelector = 15003, kNewCampaign = 15004, kNewMission = 15005, kToScreen12 = 15006, kSavedGames = 15007,
    kBack = 15008,
    kSavedTop = 15009, kSavedBottom = 15012, kSavedList = 15014, kLoad = 15015, kDelete = 15016,
    kAbandonTop = 15017, kAbandonBottom = 15020, kMissionList = 15022, kFly = 15023, kRegenerate = 15024,
    kProgressPicture = 15025, kProgressList = 15026,
};

constexpr int kNone = kUINoText1024;

// Builds one table row and fills in the fields that this screen does not vary. The values reach
// _UI_CONTROL by position, so a change in the order of its fields has to be followed here.
constexpr _UI_CONTROL Row(int type, int look, const char* cls, int text, DWORD style, int x, int y, int cx, int cy,
                          int id, DWORD flags, int help = kNone, int layout = 0, int image = 0, int count = 0,
                          int loops = 0, int delay = 0, int hot = 0, int cold = 0, int textColour = -1) {
    return _UI_CONTROL{kUIControlCheck, type, look, 0, cls, text, style, x, y, cx, cy, id, flags, layout, 0, 0, 0,
                       0, textColour, -1, nullptr, 0, help, image, count, loops, delay, hot, cold, 0};
}

constexpr int kImage = UI_APPEARANCE_IMAGE, kPush = UI_APPEARANCE_PUSHBUTTON;
constexpr DWORD kPictureStyle = 0x4002020e, kButtonStyle = 0x40020f00, kScreenButton = 0x40030f00,
                kTitleStyle = 0x40020281, kListStyle = 0x40a30041;

// The host receives only a pointer to the table, with no count, so the empty last row has to stay
// as its end mark.
_UI_CONTROL g_main[] = {
    Row(UI_TYPE_BITMAP, kPush, "STATIC", kNone, kPictureStyle, 0, 0, 1024, 768, kBackground, 0x15000),
    Row(UI_TYPE_BITMAP, kPush, "STATIC", kNone, kPictureStyle, 0, 724, 1024, 44, kStrip, 0x15000),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kButtonStyle, 8, 730, 32, 32, kUIIdExit, 0x15000, 1218),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kButtonStyle, 45, 730, 32, 32, 1003, 0x15000, 1217),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kButtonStyle, 82, 730, 32, 32, kUIIdOptions, 0x15000, 1216),
    Row(UI_TYPE_OVERLAYTEXT, kPush, "STATIC", kNone, 0x40020380, 119, 736, 728, 20, kUIIdMessageLine, 0x5000, kNone,
        0, 0, 0, 0, 0, 0, 0, 0),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kButtonStyle, 863, 730, 32, 32, 1015, 0x5000),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kButtonStyle, 903, 730, 32, 32, 1016, 0x5000),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kButtonStyle, 943, 730, 32, 32, 1017, 0x5000),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kButtonStyle, 983, 730, 32, 32, 1018, 0x5000),
    Row(UI_TYPE_IMAGESTATIC, kPush, "STATIC", kNone, kPictureStyle, 339, 143, 63, 53, 15001, 0x5000, kNone, 0, 12767,
        56, 1, 29),
    Row(UI_TYPE_IMAGESTATIC, kPush, "STATIC", kNone, kPictureStyle, 227, 251, 797, 70, 15002, 0x5000, kNone, 0,
        12111, 37, 1, 29, 20083, 0),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, 104, 147, 154, 324, kSelector, 0x5000, 1728, 0, 0, 0,
        1, 0),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, 513, 319, 59, 34, kNewCampaign, 0x5000, 1729, 0,
        12517, 28, 1, 0, 20079, 0),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, 640, 319, 65, 38, kNewMission, 0x5000, 1730, 0, 12575,
        30, 1, 0, 20079, 0),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, 849, 336, 56, 50, kToScreen12, 0x5000, 1731, 0,
        12637, 45, 1, 0, 20079, 0),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, 919, 384, 83, 71, kSavedGames, 0x5000, 1732, 0, 12727,
        20, 1, 0, 20079, 0),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, 0, 176, 122, 548, kBack, 0x5800, 1733, 0, 12505, 6, 0,
        0, 20075, 20073),
    {},
};

// The dialog's picture shares the id kBackground with the main screen, which is why closing the
// dialog is followed by MainPictures. The four strips around the edge all close it. kDelete has no
// place or size of its own; its layout argument names kLoad.
_UI_CONTROL g_saved[] = {
    Row(UI_TYPE_BITMAP, kPush, "STATIC", kNone, kPictureStyle, 0, 0, 1024, 768, kBackground, 0x15000),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, 0, 0, 1024, 50, 15009, 0x5800, 1734),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, 0, 0, 50, 768, 15010, 0x5000, 1734),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, 973, 0, 50, 768, 15011, 0x5000, 1734),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, 0, 713, 1024, 50, 15012, 0x5000, 1734),
    Row(UI_TYPE_TEXTSTATIC, kPush, "STATIC", 1665, kTitleStyle, 119, 103, 786, 20, 15013, 0x5000),
    Row(UI_TYPE_LISTBOX, kPush, "LISTBOX", kNone, kListStyle, 119, 135, 786, 400, kSavedList, 0x5000),
    Row(UI_TYPE_BUTTON, kPush, "BUTTON", 1668, kScreenButton, 244, 551, 256, 28, kLoad, 0x5000),
    Row(UI_TYPE_BUTTON, kPush, "BUTTON", 1669, kScreenButton, 0, 0, 0, 0, kDelete, 0x502d, kNone, kLoad),
    {},
};

// Built like the saved-games dialog, but a click on its border strips asks whether to abandon the
// generated missions. kRegenerate is laid out by naming kFly.
_UI_CONTROL g_missions[] = {
    Row(UI_TYPE_BITMAP, kPush, "STATIC", kNone, kPictureStyle, 0, 0, 1024, 768, kBackground, 0x15000),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, 0, 0, 1024, 50, 15017, 0x5800, 1734),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, 0, 0, 50, 768, 15018, 0x5000, 1734),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, 973, 0, 50, 768, 15019, 0x5000, 1734),
    Row(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, 0, 713, 1024, 50, 15020, 0x5000, 1734),
    Row(UI_TYPE_TEXTSTATIC, kPush, "STATIC", 1670, kTitleStyle, 119, 103, 786, 20, 15021, 0x5000),
    Row(UI_TYPE_LISTBOX, kPush, "LISTBOX", kNone, kListStyle, 119, 135, 786, 400, kMissionList, 0x5000),
    Row(UI_TYPE_BUTTON, kPush, "BUTTON", 1671, kScreenButton, 119, 545, 386, 28, kFly, 0x5000),
    Row(UI_TYPE_BUTTON, kPush, "BUTTON", 1672, kScreenButton, 512, 545, 0, 0, kRegenerate, 0x500c, kNone, kFly),
    {},
};

// There is no button here, so the player cannot dismiss the dialog; CloseProgress takes it down
// when the work is done.
_UI_CONTROL g_progress[] = {
    Row(UI_TYPE_BITMAP, kPush, "STATIC", kNone, kPictureStyle, 0, 0, 1024, 768, kBackground, 0x15000),
    Row(UI_TYPE_BITMAP, kPush, "STATIC", kNone, kPictureStyle, 0, 0, 1024, 768, kProgressPicture, 0x15000),
    Row(UI_TYPE_LISTBOX, kPush, "LISTBOX", kNone, kListStyle, 312, 103, 400, 550, kProgressList, 0x5000),
    {},
};

// theatre is the selector's choice, which may differ from the mission settings until a button uses
// it. lines is the index of the next progress line, and timer is nonzero while the progress timer
// runs.
struct ScreenState {
    int theatre = 0;
    int lines = 0;
    UINT_PTR timer = 0;
};
ScreenState g_state;

// The progress lines: ten triples (39501 + 2i, 39500, 39502 + 2i).
struct ProgressTable {
    int ids[kProgressLines];
    constexpr ProgressTable() : ids() {
        // The first triple is 39501, 39500, 39502, the second 39503, 39500, 39504 and the last
        // 39519, 39500, 39520; the middle line is the same throughout.
        for (int i = 0; i < 10; ++i) {
            ids[3 * i] = 39501 + 2 * i;
            ids[3 * i + 1] = 39500;
            ids[3 * i + 2] = 39502 + 2 * i;
        }
    }
};
constexpr ProgressTable kProgress;

using screens::Ask;
using screens::Control;
using screens::Find;

void SetImage(int id, int image, WPARAM flags) { Ask(id, UM_SETIMAGE, flags, image); }

void Cursor(int cursor) {
    if (UIResources* resources = UIResources::Instance()) SetCursor(resources->Cursor(cursor));
}

std::string Text(int id) {
    // Zeroed and one byte longer than the limit passed on, so the text stays terminated even when
    // nothing is loaded.
    char text[256] = {};
    SystemSettings::WindowsLoadString(static_cast<UINT>(id), text, 255);
    return text;
}

// The theatre's picture on the selector, with its animation; a theatre
// without a description leaves the selector as it is.
void ShowTheatre(int theatre, WPARAM flags) {
    const TheatreDesc* desc = PAGE05_CALL(TheatreDesc, theatre);
    if (!desc) {
        debug("WARNING: page05: theatre %d has no description; the selector shows no picture\n", theatre);
        return;
    }
    // The words come from the theatre's data file: an animation that runs
    // off the resource ids is not shown.
    const int32_t image = desc->SelectorImage(), frames = desc->SelectorFrames();
    if (image < 0 || image > kMostImageId || frames < 0 || frames > kMostFrames) {
        debug("ERROR: page05: theatre %d's selector picture (image %d, %d frames) is out of range; not shown\n",
              theatre, image, frames);
        return;
    }
    // Reached only after both checks, so a refused theatre leaves the old picture and its
    // animation untouched together.
    SetImage(kSelector, image, flags);
    if (Panelwnd* selector = Find(kSelector)) {
        selector->SetAnimateStart(image);
        selector->SetAnimateCount(frames);
    }
}

// Used with kFirstShow when the screen opens and with kAgain when a dialog has closed over it.
void MainPictures(WPARAM flags) {
    SetImage(kBackground, kMainPicture, flags);
    SetImage(kStrip, kStripPicture, flags);
}

void Open() {
    // Drops what an earlier visit to the screen left behind, including its selected theatre.
    g_state = ScreenState{};
    MainPictures(kFirstShow);
    const int theatre = PlayerMissionSettings()->Theater();
    ShowTheatre(theatre, kFirstShow);
    g_state.theatre = theatre;
}

// The next valid theatre after the selected one, wrapping past 10; after
// one full round without one the selector keeps its theatre.
void StepTheatre() {
    int next = g_state.theatre;
    // Makes eleven steps, one for each id from 0 to 10, so the last one comes back to the starting
    // theatre. From 9 it tries 10, then 0, and so on up to 9; a theatre that is the only valid one
    // finds itself again.
    for (int tried = 0; tried <= kLastTheatre; ++tried) {
        if (++next > kLastTheatre) next = 0;
        if (TheaterSettings::IsValidTheater(next)) {
            g_state.theatre = next;
            ShowTheatre(next, kAgain);
            return;
        }
    }
    debug("WARNING: page05: no theatre from 0 to %d is valid; the selector keeps theatre %d\n", kLastTheatre,
          g_state.theatre);
}

// A screen counts as installed when its module's file can be found; a screen without a file name
// does not.
bool ModuleInstalled(int screen) {
    const char* module = UIScreenFileName(screen);
    return module && FileSettings::Find(module, false);
}

// Shows its own message box on failure, so the caller just stops.
bool StartChecks(HWND window, int button) {
    // kToScreen12 leads to the link screen; the other three buttons that come here are checked
    // against the briefing screen's module.
    if (!ModuleInstalled(button == kToScreen12 ? kLinkScreen : kBriefingScreen)) {
        UIMessageBox(window, kCaption, kNotInstalled, 0);
        return false;
    }
    // Saved games skip this test because each record brings its own theatre, which LoadSaved
    // checks instead of the selector's.
    if (button != kSavedGames && !TheaterSettings::Playable(g_state.theatre, false)) {
        UIMessageBox(window, kCaption, kNotPlayable, 0);
        return false;
    }
    return true;
}

// Sets several stage flags of a record in one call. For example, (record, -1, 1, 0, 0, 0) marks
// the theatre as selected, clears the later stages and leaves the saved flag alone.
void SetFlags(AirWingSettings* record, int saved, int selected, int generated, int missions, int stepped) {
    // -1 leaves a flag as it is.
    if (saved >= 0) record->SetSaved(saved != 0);
    if (selected >= 0) record->SetTheaterSelected(selected != 0);
    if (generated >= 0) record->SetTheaterGenerated(generated != 0);
    if (missions >= 0) record->SetMissionGenerated(missions != 0);
    if (stepped >= 0) record->SetCampaignStepped(stepped != 0);
}

// Called once when the dialog opens and then on each timer tick. The first line appears at once
// and the other 29 take at least 14.5 seconds at 500 ms each; further ticks do nothing, so longer
// work leaves the full list standing.
void ProgressLine() {
    if (g_state.lines >= kProgressLines) return;
    Cursor(UI_CURSOR_WAITING);
    const std::string line = Text(kProgress.ids[g_state.lines++]);
    Ask(kProgressList, UM_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

// Must be paired with CloseProgress, which resumes the animations paused here and stops the timer.
void OpenProgress(HWND window) {
    SystemSettings::SetPauseUIAnimations(true);
    // Reset before the first ProgressLine, since a second generation on the same visit would
    // otherwise continue where the last one stopped.
    g_state.lines = 0;
    UICreateDialog(window, g_progress, true);
    SetImage(kProgressPicture, kDialogPicture, kFirstShow);
    // With no callback given, the ticks arrive as WM_TIMER in the window procedure, which passes
    // them to ProgressLine.
    g_state.timer = SetTimer(window, kProgressTimer, kProgressTick, nullptr);
    ProgressLine();
}

void CloseProgress(HWND window) {
    // The timer stops before the list that its ticks write to is destroyed.
    if (g_state.timer) KillTimer(window, kProgressTimer);
    g_state.timer = 0;
    UIDestroyDialog(window, g_progress, true);
    SystemSettings::SetPauseUIAnimations(false);
}

// Works through three stages: select the theatre, generate it, generate the missions. Each stage
// runs only while its flag is clear, then sets that flag and clears the later ones, because their
// results rest on it. NewGame clears all the flags first, so from there every stage runs.
void Generate(HWND window) {
    OpenProgress(window);
    MissionSettings* mission = PlayerMissionSettings();
    if (!PlayerAirWingSettings()->TheaterSelected()) {
        PAGE05_CALL(SelectTheatre, mission->Theater());
        PAGE05_CALL(SetNumberOfPlayers, 1);
        PAGE05_CALL(SetServerStatus, 1);
        PAGE05_CALL(SetPlayerNumber, 0);
        PAGE05_CALL(SetPlayerSide, 2);
        SetFlags(PlayerAirWingSettings(), -1, 1, 0, 0, 0);
    }
    if (!PlayerAirWingSettings()->TheaterGenerated()) {
        PAGE05_CALL(GenerateTheatre);
        SetFlags(PlayerAirWingSettings(), -1, -1, 1, 0, 0);
    }
    if (!PlayerAirWingSettings()->MissionGenerated()) {
        // Cleared directly, as the SetFlags call at the end of this stage leaves the saved flag
        // alone.
        PlayerAirWingSettings()->SetSaved(false);
        PAGE05_CALL(GenerateMission);
        // A campaign takes mission 0 and gets its pilots at once. A single mission skips both
        // steps here, because FlyMission does them once the player has picked a row.
        if (PlayerMissionSettings()->GenerationType() == kCampaign) {
            if (SquadronSettings* squadron = PlayerSquadronSettings())
                squadron->VerifyNumberOfPilots(UICommonData::Instance()->NumPlayerSquadronAircraft());
            PAGE05_CALL(SelectPlayerMission, 0, PAGE05_CALL(PlayerNumber));
            UIAssignPilotsToAircraft(true, 0);
        }
        SetFlags(PlayerAirWingSettings(), -1, -1, -1, 1, 0);
    }
    // Drops the mission index of an earlier game; LoadSaved is where a real index is set.
    PlayerPlanningSettings()->SetMission(-1);
    CloseProgress(window);
}

// Makes new missions without touching the stage flags or the theatre; GenerateAgain uses it when
// its environment variable is set.
void Regenerate(HWND window) {
    OpenProgress(window);
    PAGE05_CALL(RegenerateMissions);
    CloseProgress(window);
}

// Lists the generated missions by name, with the mission type as each row's item data for
// FlyMission to read back. Without briefing data the list stays empty.
void FillMissions() {
    Ask(kMissionList, UM_RESETCONTENT);
    UIBriefingData* briefing = UIBriefingData::Instance();
    const int count = briefing ? briefing->NumMissionSummaries() : 0;
    for (int i = 0; i < count; ++i) {
        const UIMissionSummary* summary = briefing->MissionSummary(i);
        const char* name = summary ? summary->LongMissionName() : nullptr;
        // A negative answer means the name is not listed yet. Of several missions with one name
        // only the first gets a row, so its type is the one that counts.
        if (!name || Ask(kMissionList, UM_FINDSTRING, 0, reinterpret_cast<LPARAM>(name)) >= 0) continue;
        Ask(kMissionList, UM_ADDSTRING, summary->MissionType(), reinterpret_cast<LPARAM>(name));
    }
    Ask(kMissionList, UM_SETVALUE, 0, 0);
}

void OpenMissions(HWND window) {
    UICreateDialog(window, g_missions, true);
    SetImage(kBackground, kDialogPicture, kAgain);
    FillMissions();
}

// Starts a campaign or a single mission in the selected theatre. Generate finishes before the next
// step, so the screen or mission list that follows finds its data ready.
void NewGame(HWND window, int type) {
    Cursor(UI_CURSOR_WAITING);
    // Clears every stage flag so that Generate skips nothing left over from the previous game.
    SetFlags(PlayerAirWingSettings(), 0, 0, 0, 0, 0);
    MissionSettings* mission = PlayerMissionSettings();
    if (type == kCampaign) mission->CreateCampaignMission(g_state.theatre);
    else mission->CreateSingleMission(g_state.theatre);
    mission->SetGenerationType(type);
    PAGE05_CALL(SelectGenerationType, type);
    Generate(window);
    if (type == kCampaign) UILoadScreen(window, kForwardScreen, true, kBriefingScreen);
    else OpenMissions(window);
}

// ---- saved campaigns ---------------------------------------------------------------

constexpr const char* kSavedPattern = "UserData\\AirWingSettings_*.Tag";

// A new record of the player's air wing made current through the rebuilt
// file list.
AirWingSettings* NewCurrentRecord(int number) {
    // A failed allocation gives null here instead of throwing, so it can be reported and passed
    // back to the caller.
    auto* record = new (std::nothrow) AirWingSettings(number, nullptr);
    QX_MemAssert(record != nullptr, 0, record);
    if (!record) return nullptr;
    // The name is copied out before the list is rebuilt, because it is the key by which the record
    // is then found. From there on the listed object is used and not the one created above.
    char name[256] = {};
    std::strncpy(name, record->CurrentFileName(), 255);
    AirWingSettings::CreateFileList(kSavedPattern, true);
    AirWingSettings* listed = AirWingSettings::FileList(name);
    AirWingSettings::SetInstance(listed);
    return listed;
}

// Joins location, description, kind of game and file name with " - ". The kind is left out when
// the generation type is neither a campaign nor a single mission.
std::string SavedRow(AirWingSettings* record) {
    char location[256] = {};
    record->ConstructSaveGameLocation(location, 255);
    // Joined as plain text: the description is the player's own.
    std::string row = std::string(location) + " - " + (record->SaveGameDescription() ? record->SaveGameDescription() : "");
    // Location 5 has no kind in its row, and the record's mission profile is not asked for.
    if (record->SaveGameLocation() != 5) {
        const int type = record->MissionProfile()->GenerationType();
        if (type == kCampaign) row += " - " + Text(kCampaignText);
        else if (type == kSingleMission) row += " - " + Text(kSingleMissionText);
    }
    row += " - ";
    row += record->CurrentFileName();
    return row;
}

// Fills the list with the records of the player's own air wing and selects the current one. The
// list must be refilled whenever a record goes away, since its rows point to the records.
void RefreshSaved() {
    const int player = SystemSettings::PlayerAirWingNumber();
    int count = 0;
    for (int i = 0; AirWingSettings* record = AirWingSettings::FileList(i, -1); ++i)
        if (record->AirWingNumber() == player) ++count;
    // An air wing without any record gets a new one, so that there is something to list and to be
    // current.
    if (count == 0) NewCurrentRecord(player);
    Ask(kSavedList, UM_RESETCONTENT);
    AirWingSettings* current = PlayerAirWingSettings();
    int rows = 0, selected = 0;
    for (int i = 0; AirWingSettings* record = AirWingSettings::FileList(i, -1); ++i) {
        if (record->AirWingNumber() != player) continue;
        const std::string row = SavedRow(record);
        // The item data is the record's address, which SelectedSaved turns back into a pointer.
        Ask(kSavedList, UM_ADDSTRING, reinterpret_cast<WPARAM>(record), reinterpret_cast<LPARAM>(row.c_str()));
        // Counted in rows, not in i: records of other air wings are skipped, so the two can
        // differ.
        if (record == current) selected = rows;
        ++rows;
    }
    Ask(kSavedList, UM_SETVALUE, 0, selected);
}

AirWingSettings* SelectedSaved() {
    const LRESULT row = Ask(kSavedList, UM_GETVALUE);
    // A negative row means that nothing is selected; both callers handle the null.
    if (row < 0) return nullptr;
    return reinterpret_cast<AirWingSettings*>(Ask(kSavedList, UM_GETITEMDATA, static_cast<WPARAM>(row)));
}

void CloseSaved(HWND window) {
    UIDestroyDialog(window, g_saved, true);
    MainPictures(kAgain);
}

// Resumes the selected record. Locations 1 to 4 have campaign data to load first, 0 goes straight
// to its screen, and any other value is logged and leaves the dialog open.
void LoadSaved(HWND window) {
    AirWingSettings* record = SelectedSaved();
    if (!record) return;
    const int location = record->SaveGameLocation();
    if (location >= 1 && location <= 4) {
        // Tested before anything is loaded or changed, so a refusal leaves the dialog and the
        // current record as they were.
        if (!TheaterSettings::Playable(record->MissionProfile()->Theater(), true)) {
            UIMessageBox(window, kCaption, kSaveNotPlayable, 0);
            Cursor(UI_CURSOR_NORMAL);
            return;
        }
        Cursor(UI_CURSOR_WAITING);
        // Both buttons go dead during the load, so the record cannot be loaded twice or deleted
        // meanwhile.
        EnableWindow(Control(kLoad), FALSE);
        EnableWindow(Control(kDelete), FALSE);
        record->LoadCampaign(nullptr);
        // Location 4 resumes after a campaign step with its missions still to be generated; for 1
        // to 3 they count as generated already.
        if (location == 4) SetFlags(record, 1, 1, 1, 0, 1);
        else SetFlags(record, 1, 1, 1, 1, 0);
        // Puts the screens that lead to the resumed one on the stack, outermost first: location 1
        // pushes 5, location 2 pushes 5 and 13, location 3 pushes 5, 13 and 14, and location 4
        // none.
        if (location <= 3) UIPushScreen(5, 0);
        if (location == 2 || location == 3) UIPushScreen(kBriefingScreen, 0);
        if (location == 3) UIPushScreen(14, 0);
        if (location == 2 || location == 3) {
            // Read after LoadCampaign, so that the index is the loaded campaign's.
            const int mission = UICommonData::Instance()->PlayerMissionIndex();
            // The loaded record's own planning settings: it is current below.
            record->PlanningProfile()->SetMission(mission);
            PAGE05_CALL(SetMissionBriefingData, mission);
            PAGE05_CALL(SetMissionPlanningData);
        }
    }
    // Nothing has been loaded for such a record, and the one that was current stays so.
    if (location < 0 || location > 4) {
        debug("WARNING: page05: saved game %s has location %d; no screen resumes it\n", record->CurrentFileName(),
              location);
        return;
    }
    // Made current before the last call, which asks PlayerAirWingSettings for the location to
    // resume.
    AirWingSettings::SetInstance(record);
    UIDestroyDialog(window, g_saved, true);
    UILoadScreen(window, UIScreenFromSaveGameLocation(PlayerAirWingSettings()->SaveGameLocation()), false, 0);
}

// The campaign data of a saved game, only where the game writes it: a
// "TESSELSettings_*.Tag" file of the saved-games folder. The name comes from
// a file the player can edit.
void DeleteCampaignData(const char* name) {
    if (!name || strcasecmp(name, "???") == 0) return;
    // Separators are ruled out first because "*" in fnmatch also matches a slash when FNM_PATHNAME
    // is not given; "TESSELSettings_/../x.Tag" would fit the pattern.
    if (std::strpbrk(name, "\\/:") || fnmatch("TESSELSettings_*.Tag", name, FNM_CASEFOLD) != 0) {
        debug("WARNING: page05: campaign data \"%s\" is not a saved game's; not deleted\n", name);
        return;
    }
    const char* found = FileSettings::Find(name, true);
    const char* folder = FileSettings::Find("UserData", true);
    if (!found || !folder) return;
    const std::string path = found;
    const size_t slash = path.find_last_of('/');
    // The path up to its last slash must equal the folder exactly. With the folder "a/UserData",
    // "a/UserData/x.Tag" passes, while "a/UserData/old/x.Tag" does not.
    if (slash == std::string::npos || path.compare(0, slash, folder) != 0 || std::strlen(folder) != slash) {
        debug("WARNING: page05: campaign data %s lies outside the saved games; not deleted\n", found);
        return;
    }
    if (!DeleteFileA(found)) debug("ERROR: page05: cannot delete the campaign data %s\n", found);
}

// Deletes the selected record together with its campaign data, after a yes/no question. With
// nothing selected it only refills the list.
void DeleteSaved(HWND window) {
    if (UIMessageBox(window, kCaption, kAskDelete, 4) != IDYES) return;
    AirWingSettings* record = SelectedSaved();
    if (!record) {
        RefreshSaved();
        return;
    }
    // A row holds a description of up to 255 characters besides its other
    // parts.
    char row[1024] = {};
    Ask(kSavedList, UM_GETTEXT, sizeof row, reinterpret_cast<LPARAM>(row));
    // The row is named by its text and not by its index, so the buffer above has to hold it whole.
    Ask(kSavedList, UM_DELETESTRING, 0, reinterpret_cast<LPARAM>(row));
    Ask(kSavedList, UM_SETVALUE, 0, 0);
    if (record == PlayerAirWingSettings()) {
        // Another record of the air wing becomes current first (a new one
        // when it was the last), so that the current one never dangles.
        AirWingSettings* other = nullptr;
        // Any other record of the same air wing will do; the first one found is taken.
        for (int i = 0; AirWingSettings* r = AirWingSettings::FileList(i, -1); ++i)
            if (r != record && r->AirWingNumber() == record->AirWingNumber()) {
                other = r;
                break;
            }
        if (other) AirWingSettings::SetInstance(other);
        else NewCurrentRecord(record->AirWingNumber());
    }
    // The file name comes from the record, so this has to happen before the record is deleted.
    DeleteCampaignData(record->CampaignSystemFieldbook());
    record->Delete();
    delete record;
    // Refills the rows from the file list, so that none still points to the deleted record.
    RefreshSaved();
}

void OpenSaved(HWND window) {
    UICreateDialog(window, g_saved, true);
    SetImage(kBackground, kDialogPicture, kAgain);
    RefreshSaved();
}

// ---- the mission list --------------------------------------------------------------

void FlyMission(HWND window) {
    const LRESULT row = Ask(kMissionList, UM_GETVALUE);
    // The item data is the mission type that FillMissions stored; with no row selected the type is
    // -1.
    const int type = row < 0 ? -1 : static_cast<int>(Ask(kMissionList, UM_GETITEMDATA, static_cast<WPARAM>(row)));
    // Turns the type into the mission index that the next two calls share, the same two steps that
    // Generate takes for a campaign with mission 0.
    const int mission = UITransferAircraftToMissions(type);
    PAGE05_CALL(SelectPlayerMission, mission, PAGE05_CALL(PlayerNumber));
    UIAssignPilotsToAircraft(true, mission);
    UIDestroyDialog(window, g_missions, true);
    UILoadScreen(window, kBriefingScreen, true, 0);
}

// Normally ends the sequence and presses New Mission again, which repeats the checks and generates
// everything anew for the selected theatre. With the environment variable set, only the missions
// are made again and the list reopens.
void GenerateAgain(HWND window) {
    UIDestroyDialog(window, g_missions, true);
    if (std::getenv("VEXREGENERATEMISSIONS")) {
        Regenerate(window);
        OpenMissions(window);
        return;
    }
    PAGE05_CALL(EndSequence, true);
    // Posted, so the new generation starts from the message queue once this click has been
    // handled.
    PostMessageA(window, UM_NOTIFY, kNewMission, UM_NOTIFY_CLICKED);
}

void Abandon(HWND window) {
    if (UIMessageBox(window, kCaption, kAskAbandon, 4) != IDYES) return;
    UIDestroyDialog(window, g_missions, true);
    // Ends the running sequence as well as closing the list; the main pictures then replace the
    // dialog's.
    PAGE05_CALL(EndSequence, true);
    MainPictures(kAgain);
}

// Serves the main screen and its dialogs alike, as their clicks all arrive here. Each case
// returns, so the range tests at the end see only ids without a case of their own.
void Clicked(HWND window, int id) {
    switch (id) {
        case kSelector: StepTheatre(); return;
        case kNewCampaign:
            if (StartChecks(window, id)) NewGame(window, kCampaign);
            return;
        case kNewMission:
            if (StartChecks(window, id)) NewGame(window, kSingleMission);
            return;
        case kToScreen12:
            if (!StartChecks(window, id)) return;
            // StepTheatre changes only g_state, so the choice is stored in the mission settings
            // before the link screen opens.
            if (PlayerMissionSettings()->Theater() != g_state.theatre) PlayerMissionSettings()->SetTheater(g_state.theatre);
            UILoadScreen(window, kLinkScreen, true, 0);
            return;
        case kSavedGames:
            if (StartChecks(window, id)) OpenSaved(window);
            return;
        case kBack: UIDefaultCancelButtonHandler(window); return;
        case kUIIdExit: UIDefaultExitButtonHandler(window); return;
        case 1003: UIDefaultSaveButtonHandler(window); return;
        case kUIIdOptions: UIDefaultOptionsButtonHandler(window); return;
        case kLoad: LoadSaved(window); return;
        case kDelete: DeleteSaved(window); return;
        case kFly: FlyMission(window); return;
        case kRegenerate: GenerateAgain(window); return;
    }
    // The border strips around a dialog act as its way out: those of the saved games just close
    // it, those of the mission list ask first.
    if (id >= kSavedTop && id <= kSavedBottom) CloseSaved(window);
    else if (id >= kAbandonTop && id <= kAbandonBottom) Abandon(window);
}

}  // namespace

extern "C" {

int32_t Page05Reference = 0;

_UI_CONTROL* UIGetScreen() { return g_main; }
// A second exported name for the same table, as UIWndProcScreen_ is for the window procedure; a
// change to one must hold for both.
_UI_CONTROL* UIGetScreen_() { return g_main; }

// Entry point for the screen's messages. It returns 0 for each of them, handled or not.
LRESULT UIWndProcScreen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case UM_INITSCREEN: Open(); break;
        case UM_NOTIFY:
            // wParam is the control's id; notifications other than a click are passed over.
            if (lParam == UM_NOTIFY_CLICKED) Clicked(window, static_cast<int>(wParam));
            break;
        case WM_TIMER:
            // Ticks of any other timer on this window are ignored.
            if (wParam == kProgressTimer) ProgressLine();
            break;
    }
    return 0;
}

LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return UIWndProcScreen(window, message, wParam, lParam);
}

}  // extern "C"
