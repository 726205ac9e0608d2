// The pilot page of the roster: a pilot's personnel file with its
// portrait, insignia, personal data and record; the personal data of a
// pilot on duty can be edited, saved into the current air wing or put back.
#include <cstring>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "platform/kernel.h"
#include "platform/path.h"
#include "platform/user.h"
#include "screens/page10/page10.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace page10 {

namespace {

// With this flag UM_SETIMAGE gets the address of a portrait name in its last argument, where
// SetImage passes a picture number, so the two kinds of request must not be mixed.
constexpr WPARAM kPortraitRequest = 9;
constexpr int kKilledPicture = 10171, kCapturedPicture = 10173, kEditPicture = 10899;
// Indexed by the pilot's rank, 0 to 6, so it needs one entry for each rank that ShowPilotPage's
// check lets through. Rank 2, for instance, shows picture 10511 on both sides.
constexpr int kInsignia[] = {10507, 10509, 10511, 10513, 10515, 10517, 10519};
constexpr const char* kPortraitPattern = "DATA\\PPVEXSIM??.TGA";
constexpr int kCdRom = 5;

// From callsign to home town a row takes three ids in a run: the edit button, its label and its
// value, such as 20044, 20045 and 20046. VEX_FILE_ROW counts on this, so one id of a row can't be
// changed alone.
enum : int {
    kPortrait = 20038, kPatch = 20027, kInsigniaLeft = 20039, kInsigniaRight = 20040,
    kEditName = 20041, kName = 20043, kEditCallsign = 20044, kCallsign = 20046, kEditGender = 20047,
    kGender = 20049, kEditService = 20050, kService = 20052, kEditAge = 20053, kAge = 20055, kEditWeight = 20056,
    kWeight = 20058, kEditHeight = 20059, kHeight = 20061, kEditHomeTown = 20062, kHomeTown = 20064,
    kSave = 1003, kRevert = 1006,
};
// ShowPilotPage switches these together by the pilot's status; an edit button missing here would
// not be switched off for a killed or captured pilot.
constexpr int kEditButtons[] = {kEditName, kEditCallsign, kEditGender, kEditService,
                                kEditAge,  kEditWeight,   kEditHeight, kEditHomeTown};

// Value's default flags spelled out, because FocusValue has to add the focus flag to them and not
// replace them.
constexpr DWORD kRightOf = 0x5021;

_UI_CONTROL PortraitButton() {
    _UI_CONTROL r = ImageButton(kPortrait, 85, 125, 192, 270);
    r.idWindowHelp = 2368;
    return r;
}

_UI_CONTROL FocusValue(int id, int label) { return Value(id, label, 248, 20, kRightOf | UI_FLAG_DEFAULTFOCUS); }

// One row of the file: the edit button and the label 32 below the row
// above, the value right of its label.
#define VEX_FILE_ROW(button, text, above, height) \
    ImageButton(button, 0, 32, 20, 20, kBelow, (above)), Label((button) + 1, text, 0, 32, 128, 20, kBelow, (above) + 1), \
        Value((button) + 2, (button) + 1, 248, height)

// A record pair: the label 248 by 20 placed below the one above, the value
// right of it.
#define VEX_RECORD(label, text, gap) \
    Label(label, text, 0, gap, 248, 20, kBelow, (label) - 2), Value((label) + 1, label, 128, 20)

}  // namespace

// The empty entry has no class name, which is what LeavePage's loop stops on, so it has to stay
// last. Most rows are placed from the row above: the name row and label 20065 have fixed
// positions, and moving them moves the columns below.
_UI_CONTROL g_pilotPage[] = {
    PageBackground(), Edge(20002), Edge(20003), Edge(20004), Edge(20005),
    PortraitButton(),
    Picture(kPatch, 327, 125, 150, 177),
    Picture(kInsigniaLeft, 350, 310, 40, 40),
    Picture(kInsigniaRight, 413, 310, 40, 40),
    ImageButton(kEditName, 85, 400, 20, 20),
    Label(20042, 2327, 109, 400, 128, 20),
    FocusValue(kName, 20042),
    VEX_FILE_ROW(kEditCallsign, 2328, kEditName, 128),
    VEX_FILE_ROW(kEditGender, 2330, kEditCallsign, 128),
    VEX_FILE_ROW(kEditService, 2331, kEditGender, 128),
    VEX_FILE_ROW(kEditAge, 2334, kEditService, 20),
    VEX_FILE_ROW(kEditWeight, 2335, kEditAge, 20),
    VEX_FILE_ROW(kEditHeight, 2336, kEditWeight, 20),
    VEX_FILE_ROW(kEditHomeTown, 2337, kEditHeight, 20),
    TextButton(kSave, 1026, 85, 654, 200, 28),
    TextButton(kRevert, 1029, 289, 654, 200, 28),
    Label(20065, 2354, 541, 125, 248, 20), Value(20066, 20065, 128, 20),
    VEX_RECORD(20067, 2355, 32),
    VEX_RECORD(20069, 2356, 64),
    VEX_RECORD(20071, 2357, 32),
    VEX_RECORD(20073, 3587, 64),
    VEX_RECORD(20075, 3588, 32),
    VEX_RECORD(20077, 3589, 32),
    VEX_RECORD(20079, 3590, 32),
    VEX_RECORD(20081, 3591, 32),
    VEX_RECORD(20083, 3592, 32),
    VEX_RECORD(20085, 2359, 64),
    VEX_RECORD(20087, 2360, 32),
    VEX_RECORD(20089, 2361, 32),
    VEX_RECORD(20091, 2362, 32),
    Tab(20006), Tab(20007), Tab(20008), {},
};

#undef VEX_FILE_ROW
#undef VEX_RECORD

namespace {

// The background goes back under the control before the new text is set, so a shorter text does
// not leave the end of a longer one showing.
void ShowText(int id, const char* text) {
    Repaint(id);
    SetText(id, text);
}

void ShowNumber(int id, int value) {
    Repaint(id);
    SetNumber(id, value);
}

// A gender other than 1 is shown with text 2338, so an odd value read from the pilot looks like 0
// but stays in the record as it is. ShowService treats the service the same way.
void ShowGender() { ShowText(kGender, Text(State().working.gender == 1 ? 2339 : 2338).c_str()); }
void ShowService() { ShowText(kService, Text(State().working.service == 1 ? 2341 : 2340).c_str()); }
void ShowHeight() { ShowText(kHeight, HeightText(State().working.height).c_str()); }

// The portrait of a bare file name; a name with a folder or drive is not
// a portrait's and is not read.
bool ShowPortrait(const char* name) {
    // Comes before the checks, so a missing or refused name leaves bare background and not the
    // portrait shown before.
    Repaint(kPortrait);
    if (!name || !*name) return false;  // a pilot without a portrait
    if (!BarePortraitName(name)) {
        debug("WARNING: page10: portrait \"%s\" is not a bare file name; not shown\n", name ? name : "");
        return false;
    }
    return Ask(kPortrait, UM_SETIMAGE, kPortraitRequest, reinterpret_cast<LPARAM>(name)) == TRUE;
}

// Loads the working record from the pilot, cutting texts to the field sizes, and shows the record
// and not the pilot, so the page displays what a save would write. The portrait is loaded by
// ShowPilotPage, and callsignSound is left alone until SavePilot makes it.
void FillRecord(PilotSettings* p) {
    PilotFile& w = State().working;
    CopyField(w.name, sizeof w.name, p->PilotName());
    CopyField(w.callsign, sizeof w.callsign, p->Callsign());
    w.gender = p->Gender();
    w.service = p->Service();
    w.age = p->Age();
    w.weight = p->Weight();
    w.height = p->Height();
    CopyField(w.homeTown, sizeof w.homeTown, p->HomeTown());
    ShowText(kName, w.name);
    ShowText(kCallsign, w.callsign);
    ShowGender();
    ShowService();
    ShowNumber(kAge, w.age);
    ShowNumber(kWeight, w.weight);
    ShowHeight();
    ShowText(kHomeTown, w.homeTown);
}

void ShowRecordNumbers(PilotSettings* p) {
    ShowNumber(20066, p->FlightSorties());
    ShowNumber(20068, static_cast<int>(p->FlightHours()));
    ShowNumber(20070, p->CombatSorties());
    ShowNumber(20072, static_cast<int>(p->CombatHours()));
    // The value ids lie two apart, with the labels between them: medals 1 to 6 go to 20074 to
    // 20084, and kinds 1 to 4 go to 20086 to 20092. The VEX_RECORD rows must keep this spacing.
    for (int medal = 1; medal <= 6; ++medal) ShowNumber(20072 + 2 * medal, p->MedalAwarded(medal));
    for (int kind = 1; kind <= 4; ++kind) ShowNumber(20084 + 2 * kind, p->KillCredited(kind));
}

// An edit dialog over the text; true on OK with something typed.
bool AskText(HWND window, int title, char* text) {
    // With a limit of 255 the caller's buffer has to hold 256 characters. An emptied text counts
    // as a cancel, so a field can't be cleared this way.
    return UIDialogEdit(window, title, text, 255) == 1 && text[0] != '\0';
}

// Works on a copy, so a cancel leaves the field as it was. The result is cut to the field: 50
// typed characters keep their first 40 in the 41-byte name, and the page shows the cut text.
void EditText(HWND window, int title, char* field, size_t size, int shown) {
    char text[256] = "";
    CopyField(text, sizeof text, field);
    if (!AskText(window, title, text)) return;
    CopyField(field, size, text);
    ShowText(shown, field);
}

void EditNumber(HWND window, int title, int& field, int shown) {
    char text[256];
    std::snprintf(text, sizeof text, "%d", field);
    if (!AskText(window, title, text)) return;
    const int value = ParseNumber(text);
    // ParseNumber gives 0 for text that does not start with a number, so "abc", "0" and "-5" all
    // keep the old value, while "30 x" is taken as 30.
    if (value <= 0) return;
    field = value;
    ShowNumber(shown, field);
}

// The dialog works on a copy of the field, and the kind also decides what is redrawn: 2 is the
// gender, anything else the service.
void EditChoice(HWND window, int title, int kind, int& field) {
    intptr_t value = field;
    if (UIDialogList(window, title, kind, &value, nullptr, 0) != 1) return;
    if (value != 0 && value != 1) {
        debug("WARNING: page10: choice %ld of list %d is neither 0 nor 1; kept\n", static_cast<long>(value), kind);
        return;
    }
    field = static_cast<int>(value);
    if (kind == 2) ShowGender();
    else ShowService();
}

// The index may stand one past the end when the pilot's portrait is not in the list. With 5
// portraits and index 5, a step forward gives 6 and wraps to 0; a step back gives 4, the last one.
void StepPortrait(int step) {
    Portraits& list = State().portraits;
    const int count = static_cast<int>(list.names.size());
    if (count == 0) return;  // no portrait to step to
    list.index += step;
    if (list.index >= count) list.index = 0;
    if (list.index < 0) list.index = count - 1;
    const std::string& name = list.names[static_cast<size_t>(list.index)];
    ShowPortrait(name.c_str());
    CopyField(State().working.portrait, sizeof State().working.portrait, name.c_str());
}

}  // namespace

std::vector<std::string> GatherPortraits() {
    std::vector<std::string> names;
    // The first CD-ROM drive holding portraits, else the data set's.
    std::string pattern;
    // One match is enough to choose the drive, so the probe's handle is closed at once and the
    // listing below starts anew from the same pattern. Drive 3 is tried as "D:\"; a drive without
    // a match is passed over.
    for (int drive = 0; drive < 26 && pattern.empty(); ++drive) {
        if (FileSettings::DriveType(drive) != kCdRom) continue;
        std::string onDrive = std::string(1, static_cast<char>('A' + drive)) + ":\\" + kPortraitPattern;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(onDrive.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        FindClose(search);
        pattern = onDrive;
    }
    auto add = [&](const char* file) {
        std::string name = file;
        // Cut at the first dot, because the pilot record and the index search in ShowPilotPage use
        // names without extension.
        name = name.substr(0, name.find('.'));
        if (!name.empty()) names.push_back(name);
    };
    if (!pattern.empty()) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(pattern.c_str(), &found);
        for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found))
            add(found.cFileName);
        if (search != INVALID_HANDLE_VALUE) FindClose(search);
    } else {
        const int count = FileSettings::CreateFileList(kPortraitPattern);
        for (int i = 0; i < count; ++i) {
            const char* path = FileSettings::SelectFile(i);
            if (!path) continue;
            const char* slash = std::strrchr(path, '/');
            add(slash ? slash + 1 : path);
        }
        FileSettings::DestroyFileList();
    }
    return names;
}

// The portrait list goes too, so OpenScreen has to call this before it gathers the portraits.
void ResetPilotPage() {
    Roster& r = State();
    r.working = PilotFile{};
    r.copy = PilotFile{};
    r.pilot = nullptr;
    r.modified = false;
    r.portraits = Portraits{};
}

void ShowPilotPage(HWND window, PilotSettings* p) {
    Roster& r = State();
    ShowPage(window, kPilotPage, g_pilotPage);
    if (p) {
        r.pilot = p;
        CopyField(r.working.portrait, sizeof r.working.portrait, p->PilotPictureFileName());
        if (ShowPortrait(r.working.portrait)) {
            Portraits& list = r.portraits;
            // Stays one past the end when no name matches, so that StepPortrait begins at the
            // first or the last portrait.
            list.index = static_cast<int>(list.names.size());
            for (size_t i = 0; i < list.names.size(); ++i)
                if (platform::SameNameIgnoringCase(list.names[i], r.working.portrait)) {
                    list.index = static_cast<int>(i);
                    break;
                }
        }
        SquadronSettings* squadron = p->zSquadronSettings;
        Repaint(kPatch);
        if (squadron) SetImage(kPatch, squadron->SquadronPatch(), kAgain);
        // Keeps the index inside kInsignia; a pilot with a rank outside 0 to 6 gets no insignia.
        if (p->Rank() >= 0 && p->Rank() <= 6) {
            for (int id : {kInsigniaLeft, kInsigniaRight}) {
                Repaint(id);
                SetImage(id, kInsignia[p->Rank()], kAgain);
            }
        }
        FillRecord(p);
        ShowRecordNumbers(p);
        // Taken once the portrait and the data are both loaded. From here on a difference between
        // working and copy means an edit; an earlier copy would make an untouched page look
        // changed.
        r.copy = r.working;
        r.modified = false;
        const int status = p->Status();
        const bool editable = status != 0 && status != 1;
        // Replaces the portrait drawn above, so it has to come after ShowPortrait.
        if (!editable) SetImage(kPortrait, status == 0 ? kKilledPicture : kCapturedPicture, kAgain);
        Enable(kPortrait, editable);
        for (int id : kEditButtons) {
            Enable(id, editable);
            if (editable) SetImage(id, kEditPicture, kAgain);
        }
    }
    Enable(kAirWingPage, true);
    Enable(kSquadronPage, true);
    Enable(kPilotPage, false);
}

// Writes the working record into the pilot, then has the player's air wing save itself. The copy
// and the flag are brought up to date only after that worked, so a failed save still counts as a
// change.
bool SavePilot(HWND window) {
    Roster& r = State();
    PilotSettings* p = r.pilot;
    if (!p) return false;
    PilotFile& w = r.working;
    p->SetPilotName(w.name);
    p->SetPilotPictureFileName(w.portrait);
    p->SetCallsign(w.callsign);
    CopyField(w.callsignSound, sizeof w.callsignSound, CallsignSoundName(w.callsign).c_str());
    p->SetCallsignSoundFileName(w.callsignSound);
    p->SetGender(w.gender);
    p->SetService(w.service);
    p->SetAge(w.age);
    p->SetWeight(w.weight);
    p->SetHeight(w.height);
    p->SetHomeTown(w.homeTown);
    if (!PlayerAirWingSettings()->Save(nullptr)) {
        ShowMessage(window, kSaveFailed);
        return false;
    }
    r.modified = false;
    r.copy = w;
    return true;
}

bool PilotNotify(HWND window, int id, LPARAM code) {
    Roster& r = State();
    PilotFile& w = r.working;
    if (id == kPortrait) {
        // A left click steps forward and a right click back; other codes from the portrait are
        // taken without effect.
        if (code == UM_NOTIFY_CLICKED) StepPortrait(1);
        else if (code == UM_NOTIFY_RIGHTCLICK || code == UM_NOTIFY_RIGHTDBLCLK) StepPortrait(-1);
        return true;
    }
    if (code != UM_NOTIFY_CLICKED) return false;
    switch (id) {
        case kEditName: EditText(window, 2327, w.name, sizeof w.name, kName); return true;
        case kEditHomeTown: EditText(window, 2337, w.homeTown, sizeof w.homeTown, kHomeTown); return true;
        case kEditCallsign: {
            char text[256] = "";
            CopyField(text, sizeof text, w.callsign);
            if (UIDialogList(window, 2328, 1, nullptr, text, 255) == 1 && text[0]) {
                CopyField(w.callsign, sizeof w.callsign, text);
                ShowText(kCallsign, w.callsign);
            }
            return true;
        }
        case kEditGender: EditChoice(window, 2330, 2, w.gender); return true;
        case kEditService: EditChoice(window, 2331, 3, w.service); return true;
        case kEditAge: EditNumber(window, 2334, w.age, kAge); return true;
        case kEditWeight: EditNumber(window, 2335, w.weight, kWeight); return true;
        case kEditHeight: {
            char text[256] = "";
            // The dialog opens with the height as the page writes it, and ParseHeight reads that
            // form back, so confirming 6' 2" unedited gives 74 again.
            CopyField(text, sizeof text, HeightText(w.height).c_str());
            if (!AskText(window, 2336, text)) return true;
            const int height = ParseHeight(text);
            if (height > 0) {
                w.height = height;
                ShowHeight();
            }
            return true;
        }
        case kSave:
            if (!SameFile(w, r.copy)) SavePilot(window);
            return true;
        // Takes the dialog down without LeavePage, which would save the page. Edits stay in the
        // working record until SavePilot, so loading the pilot again drops them.
        case kRevert: {
            if (!SameFile(w, r.copy)) w = r.copy;
            r.modified = false;
            PilotSettings* p = r.pilot;
            UIDestroyDialog(window, g_pilotPage, true);
            r.page = kPageNone;
            ShowPilotPage(window, p);
            return true;
        }
        default: return false;
    }
}

}  // namespace page10
