// Screen 10, the pilot roster: the module frame, the page switching, the
// air-wing page (new, make current, delete) and the squadron page (the
// player moved to another squadron). Changes are saved when their page is
// left.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "platform/files.h"
#include "platform/user.h"
#include "screens/page10/page10.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace page10 {

namespace {

constexpr int kCaption = 8192, kAskDelete = 8209;
constexpr int kOpeningPicture = 10165, kPagePicture = 10175;
// ShowPage pairs entry i of both tables with the tab whose id is kAirWingPage + i, so the order
// has to be air wing, squadron, pilot.
constexpr int kTabPictures[] = {10177, 10179, 10181}, kTabTexts[] = {2305, 2306, 2307};
constexpr int kPageSound = 20071;
constexpr UINT_PTR kOpenTimer = 1027;
constexpr UINT kOpenDelay = 500;
constexpr WPARAM kFirstShow = 6;
constexpr const char* kAirWingPattern = "UserData\\AirWingSettings_*.Tag";
// Put after the name of the player's own air wing, squadron or pilot in the lists. It is display
// text only: the code finds a selection by the row's data, not by its words.
constexpr const char* kMark = " *";

// The four edges have to stay in a run from kEdgeTop to kEdgeBottom, because Edge uses the id as
// an index and Notified tests it as a range.
enum : int {
    kBackground = 1000, kOpen = 20001, kEdgeTop = 20002, kEdgeBottom = 20005,
    // The air-wing page.
    kAirWings = 20010, kAirWingPatch = 20012, kAirWingName = 20014, kAirWingSquadron = 20016,
    kAirWingPilot = 20018, kNewAirWing = 20019, kMakeCurrent = 20020, kDeleteAirWing = 20021,
    kAirWingSquadrons = 20023,
    // The squadron page.
    kSquadrons = 20026, kSquadronPatch = 20027, kSquadronName = 20029, kHomeBase = 20031, kCurrentBase = 20033,
    kMove = 20034, kPilots = 20036,
};

constexpr int kNone = kUINoText1024;
constexpr DWORD kPictureStyle = 0x4002020e, kScreenButton = 0x40030f00, kTabStyle = 0x40030f01,
                kLabelStyle = 0x40020280, kHeadingStyle = 0x40020281, kListStyle = 0x40a30041;
constexpr DWORD kFlags = 0x5000, kFocus = 0x5800;
constexpr int kHeadingFont = 5, kValueFont = 4;
constexpr int kListBack = 0xc4dcdc;

// Starts from zeroes and sets what every control needs. The colours begin at -1 and the window
// help at kNone; the functions built on this overwrite them where a control wants its own.
_UI_CONTROL Record(int type, int look, const char* cls, int text, DWORD style, int x, int y, int cx, int cy, int id,
                   DWORD flags, int layout = 0) {
    _UI_CONTROL r{};
    r.check = kUIControlCheck;
    r.type = type;
    r.appearance = look;
    r.className = cls;
    r.idWindowName = text;
    r.style = style;
    r.x = x, r.y = y, r.cx = cx, r.cy = cy;
    r.id = id;
    r.userFlags = flags;
    r.idLayout = layout;
    r.textColor = r.backColor = -1;
    r.idWindowHelp = kNone;
    return r;
}

}  // namespace

// The pieces every page array is made of (the pilot page's too).
_UI_CONTROL PageBackground() {
    return Record(UI_TYPE_BITMAP, UI_APPEARANCE_PUSHBUTTON, "STATIC", kNone, kPictureStyle, 0, 0, 1024, 768,
                  kBackground, 0x15000);
}

_UI_CONTROL Edge(int id) {
    constexpr struct { int x, y, cx, cy; } kEdges[] = {{0, 0, 1024, 16}, {0, 0, 16, 768}, {1007, 0, 16, 768},
                                                      {0, 751, 1024, 16}};
    // 20002 is the strip along the top, 20003 the left side, 20004 the right side and 20005 the
    // bottom. Another id would read outside the table.
    const auto& e = kEdges[id - kEdgeTop];
    _UI_CONTROL r = Record(UI_TYPE_BUTTON, UI_APPEARANCE_IMAGE, "BUTTON", kNone, kScreenButton, e.x, e.y, e.cx, e.cy,
                           id, kFlags);
    r.idWindowHelp = 1223;
    r.activateSound = 20001;
    return r;
}

_UI_CONTROL Tab(int id) {
    constexpr struct { int x, y, cx, cy; } kTabs[] = {{90, 683, 124, 28}, {229, 682, 124, 30}, {367, 682, 124, 30}};
    // Takes the ids 20006 to 20008 as index 0 to 2. The entry has no text of its own; ShowPage
    // gives the tab its picture and words once the dialog exists.
    const auto& t = kTabs[id - kAirWingPage];
    _UI_CONTROL r = Record(UI_TYPE_BUTTON, UI_APPEARANCE_OVERLAYTEXT, "BUTTON", kNone, kTabStyle, t.x, t.y, t.cx, t.cy,
                           id, kFlags);
    r.font = kValueFont;
    r.textColor = 0;
    return r;
}

_UI_CONTROL Words(int id, int text, bool heading, int x, int y, int cx, int cy, DWORD flags, int layout) {
    _UI_CONTROL r = Record(UI_TYPE_OVERLAYTEXT, UI_APPEARANCE_PUSHBUTTON, "STATIC", text,
                           heading ? kHeadingStyle : kLabelStyle, x, y, cx, cy, id, flags, layout);
    r.font = heading ? kHeadingFont : kValueFont;
    r.textColor = 0;
    return r;
}

// A field label: a heading-font label (font 5) with the plain style.
_UI_CONTROL Label(int id, int text, int x, int y, int cx, int cy, DWORD flags, int layout) {
    _UI_CONTROL r = Words(id, text, false, x, y, cx, cy, flags, layout);
    r.font = kHeadingFont;
    return r;
}

// Has no text and no position of its own. The second argument is the id of the label it is placed
// by, not a text number as in Label, and that label has to be in the same page array.
_UI_CONTROL Value(int id, int label, int cx, int cy, DWORD flags) {
    return Words(id, kNone, false, 0, 0, cx, cy, flags, label);
}

_UI_CONTROL List(int id, int x, int y, int cx, int cy, DWORD flags = kFlags) {
    _UI_CONTROL r = Record(UI_TYPE_LISTBOX, UI_APPEARANCE_PUSHBUTTON, "LISTBOX", kNone, kListStyle, x, y, cx, cy, id,
                           flags);
    r.font = kValueFont;
    r.textColor = 0;
    r.backColor = kListBack;
    return r;
}

_UI_CONTROL Picture(int id, int x, int y, int cx, int cy) {
    return Record(UI_TYPE_IMAGESTATIC, UI_APPEARANCE_PUSHBUTTON, "STATIC", kNone, kPictureStyle, x, y, cx, cy, id,
                  kFlags);
}

_UI_CONTROL TextButton(int id, int text, int x, int y, int cx, int cy) {
    _UI_CONTROL r = Record(UI_TYPE_BUTTON, UI_APPEARANCE_OVERLAYTEXT, "BUTTON", text, kScreenButton, x, y, cx, cy, id,
                           kFlags);
    r.font = kValueFont;
    r.textColor = 0;
    return r;
}

_UI_CONTROL ImageButton(int id, int x, int y, int cx, int cy, DWORD flags, int layout) {
    return Record(UI_TYPE_BUTTON, UI_APPEARANCE_IMAGE, "BUTTON", kNone, kScreenButton, x, y, cx, cy, id, flags,
                  layout);
}

namespace {

// Covers the whole 1024 by 768 screen, so a click anywhere on the opening picture enters the
// roster without waiting for the timer.
_UI_CONTROL MainOpen() {
    _UI_CONTROL r = ImageButton(kOpen, 0, 0, 1024, 768, 0x5800);
    r.activateSound = 20005;
    return r;
}

_UI_CONTROL g_main[] = {PageBackground(), MainOpen(), {}};

// The edges, the tabs and control 20024 have the same ids on more than one page. Two pages must
// therefore not be open at once, as a look-up by id could find the wrong control.
_UI_CONTROL g_airWingPage[] = {
    PageBackground(), Edge(20002), Edge(20003), Edge(20004), Edge(20005),
    Words(20009, 2308, true, 85, 125, 206, 20),
    List(kAirWings, 85, 157, 206, 200, kFocus),
    Words(20011, 2313, false, 85, 365, 206, 20),
    Picture(kAirWingPatch, 307, 125, 150, 177),
    Label(20013, 2309, 85, 400, 128, 20), Value(kAirWingName, 20013, 248, 20),
    Label(20015, 2310, 0, 32, 128, 20, kBelow, 20013), Value(kAirWingSquadron, 20015, 248, 20),
    Label(20017, 2311, 0, 32, 128, 20, kBelow, 20015), Value(kAirWingPilot, 20017, 248, 20),
    TextButton(kNewAirWing, 2314, 85, 574, 400, 28),
    TextButton(kMakeCurrent, 2315, 85, 614, 400, 28),
    TextButton(kDeleteAirWing, 2316, 85, 654, 400, 28),
    Words(20022, 2317, true, 541, 125, 400, 20),
    List(kAirWingSquadrons, 541, 157, 400, 433),
    Words(20024, 2318, false, 541, 594, 400, 20),
    Tab(20006), Tab(20007), Tab(20008), {},
};

_UI_CONTROL g_squadronPage[] = {
    PageBackground(), Edge(20002), Edge(20003), Edge(20004), Edge(20005),
    Words(20025, 2319, true, 85, 125, 206, 20),
    List(kSquadrons, 85, 157, 206, 200, kFocus),
    Words(20024, 2318, false, 85, 365, 206, 20),
    Picture(kSquadronPatch, 307, 125, 150, 177),
    Label(20028, 2320, 85, 400, 128, 20), Value(kSquadronName, 20028, 248, 20),
    Label(20030, 2321, 0, 32, 128, 20, kBelow, 20028), Value(kHomeBase, 20030, 248, 20),
    Label(20032, 2322, 0, 32, 128, 20, kBelow, 20030), Value(kCurrentBase, 20032, 248, 20),
    TextButton(kMove, 2324, 85, 654, 400, 28),
    Words(20035, 2325, true, 541, 125, 400, 20),
    List(kPilots, 541, 157, 400, 433),
    Words(20037, 2326, false, 541, 594, 400, 20),
    Tab(20006), Tab(20007), Tab(20008), {},
};

Roster g_roster;

// Gives null for kPageNone. LeavePage walks the array without testing it, so it returns before
// this call when no page is open.
const _UI_CONTROL* PageArray(int page) {
    switch (page) {
        case kAirWingPage: return g_airWingPage;
        case kSquadronPage: return g_squadronPage;
        case kPilotPage: return g_pilotPage;
        default: return nullptr;
    }
}

// A list without a selection answers with a negative row, and a failed data request with -1; both
// become null. The type is not checked, so the caller has to name the one that AddRow was given
// for this list.
template <class T>
T* SelectedData(int list) {
    const LRESULT row = Ask(list, UM_GETVALUE);
    if (row < 0) return nullptr;
    const LRESULT data = Ask(list, UM_GETITEMDATA, static_cast<WPARAM>(row));
    return data == -1 ? nullptr : reinterpret_cast<T*>(data);
}

// The row holds a bare pointer to a settings object that the list does not own, so a list has to
// be filled again or destroyed once such an object is deleted.
void AddRow(int list, const std::string& text, const void* data) {
    Ask(list, UM_ADDSTRING, reinterpret_cast<WPARAM>(data), reinterpret_cast<LPARAM>(text.c_str()));
}

void ShowValue(int id, const char* text) {
    Repaint(id);
    SetText(id, text ? text : "");
}

// ---- leaving a page ------------------------------------------------------------------

void LeavePage(HWND window) {
    Roster& r = g_roster;
    // On the opening picture no page is open yet, so Tabbed can call this every time.
    if (r.page == kPageNone) return;
    const int page = r.page;
    // What the page drew goes with it: the next page draws on the paper.
    for (const _UI_CONTROL* c = PageArray(page); c->className; ++c)
        if (c->id != kBackground) Repaint(c->id);
    // Comes after the loop, because Repaint looks the controls up by id and needs them to exist
    // still.
    UIDestroyDialog(window, PageArray(page), true);
    r.page = kPageNone;
    // The air-wing choice is kept in the system settings, the squadron choice in the player's air
    // wing. After a failed save the flag stays up, so the save is tried again the next time that
    // page is left. SavePilot handles its own flag and message.
    if (page == kAirWingPage && r.airWingChanged) {
        if (SystemSettings::Save()) r.airWingChanged = false;
        else ShowMessage(window, kSaveFailed);
    } else if (page == kSquadronPage && r.squadronChanged) {
        if (PlayerAirWingSettings()->Save(nullptr)) r.squadronChanged = false;
        else ShowMessage(window, kSaveFailed);
    } else if (page == kPilotPage && r.modified) {
        SavePilot(window);
    }
}

// ---- the air-wing page -----------------------------------------------------------------

void SelectAirWing() {
    AirWingSettings* wing = SelectedData<AirWingSettings>(kAirWings);
    if (!wing) return;
    SquadronSettings* squadron = wing->FindPlayerSquadron();
    // Without a player squadron or pilot the names are set to blanks, so those of the wing
    // selected before do not stay on the page.
    PilotSettings* pilot = squadron ? squadron->FindPlayerPilot() : nullptr;
    Repaint(kAirWingPatch);
    SetImage(kAirWingPatch, wing->AirWingPatch(), kAgain);
    ShowValue(kAirWingName, wing->AirWingName());
    ShowValue(kAirWingSquadron, squadron ? squadron->SquadronName() : "");
    char name[256] = "";
    if (pilot) pilot->ConstructFullPilotName(name, 255, true);
    ShowValue(kAirWingPilot, name);
    Ask(kAirWingSquadrons, UM_RESETCONTENT);
    // Null profiles get no row, so the row number is counted apart from i. If the player's
    // squadron is not found, marked stays 0 and the first row is selected.
    int rows = 0, marked = 0;
    for (int i = 0; i < wing->NumberOfSquadrons(); ++i) {
        SquadronSettings* s = wing->SquadronProfile(i);
        if (!s) continue;
        const bool player = s->SquadronNumber() == wing->PlayerSquadronNumber();
        AddRow(kAirWingSquadrons, std::string(s->SquadronName()) + (player ? kMark : ""), s);
        if (player) marked = rows;
        ++rows;
    }
    if (rows) Ask(kAirWingSquadrons, UM_SETVALUE, 0, marked);
    // The air wing in use can be neither made current again nor deleted; both handlers count on
    // their buttons being off here.
    const bool current = wing->AirWingNumber() == PlayerAirWingSettings()->AirWingNumber();
    Enable(kMakeCurrent, !current);
    Enable(kDeleteAirWing, !current);
    // The squadron and pilot pages show the player's air wing whatever row is picked, so their
    // tabs are open only while that wing is the selected one.
    const bool players = wing->AirWingNumber() == SystemSettings::PlayerAirWingNumber();
    Enable(kSquadronPage, players);
    Enable(kPilotPage, players);
}

void ShowAirWingPage(HWND window) {
    // The distinct air-wing numbers in order of first appearance.
    const int count = AirWingSettings::NodeCount();
    // Several records may carry the same number, but the list gets one row for each number: 3, 1,
    // 3 gives a row for 3 and then one for 1.
    std::vector<int> numbers;
    // A negative count turned into size_t would be a huge size and make reserve throw, hence the
    // lower limit of 0.
    numbers.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        AirWingSettings* record = AirWingSettings::FileList(i, -1);
        if (record && std::find(numbers.begin(), numbers.end(), record->AirWingNumber()) == numbers.end())
            numbers.push_back(record->AirWingNumber());
    }
    ShowPage(window, kAirWingPage, g_airWingPage);
    Ask(kAirWings, UM_RESETCONTENT);
    const int player = SystemSettings::PlayerAirWingNumber();
    int rows = 0, selected = 0;
    for (int number : numbers) {
        // Here -1 stands in the place of the position and the record is found by number; the loop
        // above does the reverse and walks by position.
        AirWingSettings* record = AirWingSettings::FileList(-1, number);
        if (!record) continue;
        AddRow(kAirWings, std::string(record->AirWingName()) + (number == player ? kMark : ""), record);
        if (number == player) selected = rows;
        ++rows;
    }
    // Set before SelectAirWing, which closes the squadron and pilot tabs again when the selected
    // wing is not the player's. The other way round, this would open them for a wing they do not
    // show.
    Enable(kAirWingPage, false);
    Enable(kSquadronPage, true);
    Enable(kPilotPage, true);
    if (rows) {
        Ask(kAirWings, UM_SETVALUE, 0, selected);
        SelectAirWing();
    }
}

// Builds the page anew to show a changed list. It does not go through LeavePage, so airWingChanged
// stays up and the save waits until the player leaves the page.
void AgainAirWingPage(HWND window) {
    Cursor(UI_CURSOR_NORMAL);
    UIDestroyDialog(window, g_airWingPage, true);
    g_roster.page = kPageNone;
    ShowAirWingPage(window);
}

void NewAirWing(HWND window) {
    Cursor(UI_CURSOR_WAITING);
    Enable(kNewAirWing, false);
    auto* record = new (std::nothrow) AirWingSettings(AirWingSettings::CreateNewAirWingNumber(), nullptr);
    QX_MemAssert(record != nullptr, 0, record);
    if (record) {
        // The file name is held in a local buffer, so the look-up below does not depend on the
        // record while the list is made again.
        char name[256] = "";
        CopyField(name, sizeof name, record->CurrentFileName());
        AirWingSettings::CreateFileList(kAirWingPattern, true);
        // The record found in the new list becomes the current one, not the object made above. If
        // the name is not listed, the current air wing stays as it was.
        if (AirWingSettings* listed = AirWingSettings::FileList(name)) AirWingSettings::SetInstance(listed);
        g_roster.airWingChanged = true;
    }
    AgainAirWingPage(window);
}

void MakeCurrent(HWND window) {
    Cursor(UI_CURSOR_WAITING);
    Enable(kMakeCurrent, false);
    if (AirWingSettings* record = SelectedData<AirWingSettings>(kAirWings)) AirWingSettings::SetInstance(record);
    g_roster.airWingChanged = true;
    AgainAirWingPage(window);
}

// The campaign data of a record, only where the game writes it: its name
// comes from a file the player can edit.
void DeleteCampaignData(const char* name) {
    if (!name || strcasecmp(name, "???") == 0) return;
    // Tested before the look-up, so a name with a folder or drive in it never reaches
    // FileSettings::Find.
    if (!SavedCampaignDataName(name)) {
        debug("WARNING: page10: campaign data \"%s\" is not a saved game's; not deleted\n", name);
        return;
    }
    const char* found = FileSettings::Find(name, true);
    const char* folder = FileSettings::Find("UserData", true);
    if (!found || !folder) return;
    const std::string path = found, saved = folder;
    // The file has to lie directly in the folder. With "/g/UserData" as the folder,
    // "/g/UserData/TESSELSettings_3.Tag" has its last slash at 11, the folder's length, and
    // passes; a file one folder deeper does not.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || path.compare(0, slash, saved) != 0 || saved.size() != slash) {
        debug("WARNING: page10: campaign data %s lies outside the saved games; not deleted\n", found);
        return;
    }
    if (!DeleteFileA(found)) debug("ERROR: page10: cannot delete the campaign data %s\n", found);
}

void DeleteAirWing(HWND window) {
    // The 4 asks for Yes and No buttons; any answer but Yes leaves the air wing alone.
    if (UIMessageBox(window, kCaption, kAskDelete, 4) != IDYES) return;
    Cursor(UI_CURSOR_WAITING);
    Enable(kDeleteAirWing, false);
    AirWingSettings* selected = SelectedData<AirWingSettings>(kAirWings);
    if (selected) {
        // Read before the loop, because the selected record is itself among those deleted and
        // can't be asked afterwards.
        const int number = selected->AirWingNumber();
        // Every record of the number, scanned again from the first after
        // each; a pass that takes none out of the list ends it.
        for (;;) {
            AirWingSettings* record = nullptr;
            for (int i = 0; (record = AirWingSettings::FileList(i, -1)) != nullptr; ++i)
                if (record->AirWingNumber() == number) break;
            if (!record) break;
            const int before = AirWingSettings::NodeCount();
            // The campaign data's name comes out of the record, so this has to run before the
            // record is gone.
            DeleteCampaignData(record->CampaignSystemFieldbook());
            record->Delete();
            delete record;
            // If the count has not gone down, the next scan could come upon the deleted record
            // again and the loop might not end.
            if (AirWingSettings::NodeCount() >= before) {
                debug("WARNING: page10: air wing %d stays listed after its deletion; the rest are kept\n", number);
                break;
            }
        }
        g_roster.airWingChanged = true;
    }
    // Until the page is built again its rows still point at the deleted records, so the selection
    // must not be read between the loop and this call.
    AgainAirWingPage(window);
}

// ---- the squadron page -----------------------------------------------------------------

void SelectSquadron() {
    SquadronSettings* squadron = SelectedData<SquadronSettings>(kSquadrons);
    if (!squadron) return;
    Repaint(kSquadronPatch);
    SetImage(kSquadronPatch, squadron->SquadronPatch(), kAgain);
    Ask(kPilots, UM_RESETCONTENT);
    // Unlike the squadron list of the air-wing page, this one selects no row when the player's
    // pilot is not in it; PilotForTab then falls back on the player's pilot.
    int rows = 0, marked = -1;
    for (int i = 0; i < squadron->NumberOfPilots(); ++i) {
        PilotSettings* pilot = squadron->PilotProfile(i);
        if (!pilot) continue;
        char name[256] = "";
        pilot->ConstructFullPilotName(name, 255, false);
        std::string row = name;
        // Status 0 and 1 are the killed and the captured pilots, as on the pilot page; other
        // pilots are listed by name alone.
        if (pilot->Status() == 0) row += " (" + Text(1938) + ")";
        else if (pilot->Status() == 1) row += " (" + Text(1939) + ")";
        const bool player = pilot->PilotNumber() == squadron->PlayerPilotNumber();
        if (player) row += kMark, marked = rows;
        AddRow(kPilots, row, pilot);
        ++rows;
    }
    if (marked >= 0) Ask(kPilots, UM_SETVALUE, 0, marked);
    ShowValue(kSquadronName, squadron->SquadronName());
    ShowValue(kHomeBase, squadron->HomeBase());
    ShowValue(kCurrentBase, squadron->CurrentBase());
    Enable(kMove, squadron != PlayerSquadronSettings());
    // While another squadron is being looked at, both other tabs are closed; the way on is to pick
    // the player's squadron again or to move there.
    const bool players = squadron->SquadronNumber() == PlayerAirWingSettings()->PlayerSquadronNumber();
    Enable(kAirWingPage, players);
    Enable(kPilotPage, players);
}

void ShowSquadronPage(HWND window, SquadronSettings* marked) {
    ShowPage(window, kSquadronPage, g_squadronPage);
    Ask(kSquadrons, UM_RESETCONTENT);
    AirWingSettings* wing = PlayerAirWingSettings();
    int rows = 0, selected = -1;
    for (int i = 0; i < wing->NumberOfSquadrons(); ++i) {
        SquadronSettings* s = wing->SquadronProfile(i);
        if (!s) continue;
        const bool mark = marked && s->SquadronNumber() == marked->SquadronNumber();
        AddRow(kSquadrons, std::string(s->SquadronName()) + (mark ? kMark : ""), s);
        if (mark) selected = rows;
        ++rows;
    }
    // Has to precede SelectSquadron, which sets the two other tabs by the selected squadron.
    Enable(kAirWingPage, true);
    Enable(kPilotPage, true);
    Enable(kSquadronPage, false);
    // With no squadron to mark, nothing is selected and the details on the page stay blank.
    if (selected >= 0) {
        Ask(kSquadrons, UM_SETVALUE, 0, selected);
        SelectSquadron();
    }
}

void Move(HWND window) {
    Cursor(UI_CURSOR_WAITING);
    Enable(kMove, false);
    if (SquadronSettings* squadron = SelectedData<SquadronSettings>(kSquadrons)) {
        // PlayerSquadronSettings has to give the squadron being left here, so the transfer comes
        // before the player's squadron number is changed.
        SquadronSettings::TransferPlayer(PlayerSquadronSettings(), squadron);
        PlayerAirWingSettings()->SetPlayerSquadronNumber(squadron->SquadronNumber());
        g_roster.squadronChanged = true;
    }
    Cursor(UI_CURSOR_NORMAL);
    // As on the air-wing page, the dialog is opened again without a save; squadronChanged keeps
    // the change until LeavePage. The page then marks the squadron the player has moved to.
    UIDestroyDialog(window, g_squadronPage, true);
    g_roster.page = kPageNone;
    ShowSquadronPage(window, PlayerSquadronSettings());
}

// ---- the frame -------------------------------------------------------------------------

// The pilot the pilot tab shows: the one picked on the squadron page in
// the player's own squadron, else the player's.
PilotSettings* PilotForTab() {
    if (g_roster.page == kSquadronPage) {
        SquadronSettings* squadron = SelectedData<SquadronSettings>(kSquadrons);
        // The squadrons are compared by address. A pilot picked in another squadron is not used,
        // and without a picked row the player's own pilot is shown.
        if (squadron && squadron == PlayerSquadronSettings())
            if (PilotSettings* pilot = SelectedData<PilotSettings>(kPilots)) return pilot;
    }
    return PlayerPilotSettings();
}

void Tabbed(HWND window, int tab) {
    if (tab == kAirWingPage) {
        LeavePage(window);
        ShowAirWingPage(window);
    } else if (tab == kSquadronPage) {
        LeavePage(window);
        ShowSquadronPage(window, PlayerSquadronSettings());
    } else {
        // The choice is read from the lists of the squadron page, so it has to be made before
        // LeavePage destroys them and clears the page number.
        PilotSettings* pilot = PilotForTab();
        LeavePage(window);
        ShowPilotPage(window, pilot);
    }
}

void OpenScreen(HWND window) {
    DestroyTemporaryAirWingSettings();
    // On a first start this makes the player's air wing (and lists the
    // data set's own beside it).
    PlayerAirWingSettings();
    // Clears the page, the flags and the timer id of an earlier visit, so it must come before the
    // timer is set and the portraits are gathered.
    g_roster = Roster{};
    ResetPilotPage();
    g_roster.portraits.names = GatherPortraits();
    SetImage(kBackground, kOpeningPicture, kFirstShow);
    UIGraphicsLoadShadowMap(kPagePicture);
    g_roster.timer = SetTimer(window, kOpenTimer, kOpenDelay, nullptr);
}

void CloseScreen(HWND window) {
    if (g_roster.timer) KillTimer(window, kOpenTimer);
    g_roster.timer = 0;
    UIGraphicsFreeShadowMap();
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
    std::vector<std::string>().swap(g_roster.portraits.names);
}

void Exit(HWND window) {
    // On leaving through the exit button a changed pilot is saved only if the player says yes;
    // LeavePage, used by the tabs and edges, saves without asking.
    if (g_roster.page == kPilotPage && g_roster.modified) {
        if (UIMessageBox(window, kCaption, 8194, 4) == IDYES) SavePilot(window);
    }
    UIDefaultExitButtonHandler(window);
}

void Notified(HWND window, int id, LPARAM code) {
    Roster& r = g_roster;
    // Clicks on the frame are handled first, whichever page is open; what is left goes to the open
    // page by its number.
    if (code == UM_NOTIFY_CLICKED) {
        if (id == kOpen) return Tabbed(window, kAirWingPage);
        if (id >= kAirWingPage && id <= kPilotPage) return Tabbed(window, id);
        if (id >= kEdgeTop && id <= kEdgeBottom) {
            // A click on an edge of the screen cancels it, and the open page is left first so that
            // its changes are saved.
            LeavePage(window);
            UIDefaultCancelButtonHandler(window);
            return;
        }
        if (id == kUIIdExit) return Exit(window);
        if (id == kUIIdOptions) return UIDefaultOptionsButtonHandler(window);
    }
    if (r.page == kAirWingPage) {
        // Taking the changed code as well as the click keeps the details in step when the
        // selection moves without a click.
        if (id == kAirWings && (code == UM_NOTIFY_CLICKED || code == UM_NOTIFY_CHANGED)) return SelectAirWing();
        if (code != UM_NOTIFY_CLICKED) return;
        if (id == kNewAirWing) return NewAirWing(window);
        if (id == kMakeCurrent) return MakeCurrent(window);
        if (id == kDeleteAirWing) return DeleteAirWing(window);
    } else if (r.page == kSquadronPage) {
        if (id == kSquadrons && (code == UM_NOTIFY_CLICKED || code == UM_NOTIFY_CHANGED)) return SelectSquadron();
        if (id == kPilots && code == 0x101A) return Tabbed(window, kPilotPage);
        if (id == kMove && code == UM_NOTIFY_CLICKED) return Move(window);
    } else if (r.page == kPilotPage) {
        PilotNotify(window, id, code);
        // Worked out afresh after each notification, so an edit that is typed back to the old
        // value no longer counts, and neither does one that was just saved or reverted.
        r.modified = !SameFile(r.working, r.copy);
    }
}

}  // namespace

Roster& State() { return g_roster; }

void Enable(int id, bool on) {
    // An id without a control is passed over, so callers need not test for one; Repaint does the
    // same.
    if (HWND control = Control(id)) EnableWindow(control, on ? TRUE : FALSE);
}

void Repaint(int id) {
    // Restores the background where the control stands, so it belongs before new words or a new
    // picture, not after them.
    if (HWND control = Control(id)) UIGraphicsBlitHwndBackground(control, 0, false);
}

void SetImage(int id, int image, WPARAM flags) { Ask(id, UM_SETIMAGE, flags, image); }

void SetText(int id, const char* text) { Ask(id, UM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")); }

void SetNumber(int id, int value) { Ask(id, UM_SETINT, 0, value); }

std::string Text(int id) {
    // The buffer is zeroed and one longer than the limit passed on, so the text stays terminated
    // at full length.
    char text[256] = {};
    SystemSettings::WindowsLoadString(static_cast<UINT>(id), text, 255);
    return text;
}

void Cursor(int cursor) {
    if (UIResources* resources = UIResources::Instance()) SetCursor(resources->Cursor(cursor));
}

bool ShowMessage(HWND window, int text) { return UIMessageBox(window, kCaption, text, 0) != 0; }

// Expects the page before it to be destroyed already. The pictures and words are set after
// UICreateDialog, since they are sent to the new controls. Which tabs can be clicked is left to
// the caller.
void ShowPage(HWND window, int page, const _UI_CONTROL* array) {
    g_roster.page = page;
    if (UIMaster* master = UIMaster::Instance()) master->PlaySoundByID(kPageSound);
    UICreateDialog(window, array, true);
    SetImage(kBackground, kPagePicture, kFirstShow);
    for (int i = 0; i < 3; ++i) {
        SetImage(kAirWingPage + i, kTabPictures[i], kFirstShow);
        const std::string text = Text(kTabTexts[i]);
        SetText(kAirWingPage + i, text.c_str());
    }
}

}  // namespace page10

extern "C" {

int32_t Page10Reference = 0;

// The screen itself consists of the opening picture and its button; the three pages are created
// over it later by ShowPage.
_UI_CONTROL* UIGetScreen() { return page10::g_main; }
_UI_CONTROL* UIGetScreen_() { return page10::g_main; }

LRESULT UIWndProcScreen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case UM_INITSCREEN: page10::OpenScreen(window); break;
        case UM_TERMSCREEN: page10::CloseScreen(window); break;
        case UM_NOTIFY: page10::Notified(window, static_cast<int>(wParam), lParam); break;
        case WM_TIMER:
            // A timer set with SetTimer repeats, so the first tick kills it. The cleared id makes
            // a tick that was already queued do nothing.
            if (wParam == page10::kOpenTimer && page10::g_roster.timer) {
                KillTimer(window, page10::kOpenTimer);
                page10::g_roster.timer = 0;
                // Posted as if the opening button had been clicked, so waiting and clicking take
                // the same way into the air-wing page through Notified.
                PostMessageA(window, UM_NOTIFY, page10::kOpen, UM_NOTIFY_CLICKED);
            }
            break;
        default: break;
    }
    return 0;
}

LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return UIWndProcScreen(window, message, wParam, lParam);
}

}  // extern "C"
