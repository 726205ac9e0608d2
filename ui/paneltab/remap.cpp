// Tab 3: the requests the player may bind, by group or by whether they are
// bound, with their keyboard and joystick bindings; a key (alone or with
// one modifier) or a joystick control is bound to the chosen request at
// once, in the live devices and the player's binding file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/player.h"
#include "input/request.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "platform/kernel.h"
#include "ui/paneltab/tabs.h"

namespace {

// A state is a combination of the modifier bits 1, 2 and 4, hence 8 states from 0 to 7. Joystick
// codes end at 91, although the joystick table has 256 rows like the keyboard's.
constexpr int kCodes = 256, kStates = 8, kJoystickCodes = 92;
// The filter buttons have consecutive ids: 54002 to 54014 stand for groups 1 to 13, then come the
// bound and the unbound view. Filter and the dialog procedure rely on these ranges.
constexpr int kFirstFilter = 54002, kBoundFilter = 54015, kUnboundFilter = 54016;
constexpr int kActions = 54018, kKeyList = 54020, kJoystickList = 54022;
constexpr int kAssignKey = 54024, kAssignJoystick = 54025, kClear = 54026, kRestore = 54027;
// A name's text id is the base plus the code, state position or group. Key names run from 640 to
// 895, directly below the first joystick name.
constexpr int kFirstKeyName = 640, kFirstJoystickName = 896, kFirstModifierName = 544, kFirstGroupName = 512;
constexpr int kConflictQuestion = 8234, kRestoreQuestion = 8241;
constexpr int kTextSize = 256;  // 255 characters and the terminator

// Owns the request templates: FreeCopies deletes them. The binding tables refer to them by index,
// so the tables must be rebuilt when the copies are taken again.
std::vector<PlayerRequestTemplate*> s_templates;
int s_numTemplates = 0;
// Indexed by code, then state. An entry is an index into s_templates, or -1 where no known request
// is bound.
int s_keyboardBindings[kCodes][kStates];
int s_joystickBindings[kCodes][kStates];
int s_filterId = 0;
// Kept globally because the sort callback Compare receives no window handle.
HWND s_actionList = nullptr;

Keyboard* TheKeyboard() { return Player::s_instance ? Player::s_instance->GetKeyboard(0) : nullptr; }
Joystick* TheJoystick() { return Player::s_instance ? Player::s_instance->GetJoystick(0) : nullptr; }

// Limits a text to 255 characters, so that it fits a kTextSize buffer with its terminator; a text
// of 300 loses its last 45.
std::string Cut(std::string text) {
    if (text.size() > kTextSize - 1) text.resize(kTextSize - 1);
    return text;
}

// An index out of range gives an empty name, so a table entry of -1 can be passed in directly.
std::string NameOf(int index) {
    if (index < 0 || index >= s_numTemplates || !s_templates[index]) return "";
    return PaneltabText(s_templates[index]->GetNameId()).c_str();
}

// The modifier's name of a single state bit 1, 2 or 4.
std::string ModifierName(int bit) { return PaneltabText(kFirstModifierName + (bit == 1 ? 0 : bit == 2 ? 1 : 2)).c_str(); }

// Matches by request code, not by pointer, to turn a device's template into an index in this
// page's own list.
int IndexOfCode(int code) {
    for (int i = 0; i < s_numTemplates; ++i)
        if (s_templates[i] && s_templates[i]->GetCode() == code) return i;
    return -1;
}

// The first action whose name text is this one, ignoring case.
int FindAction(const char* name) {
    for (int i = 0; i < s_numTemplates; ++i)
        if (s_templates[i] && lstrcmpiA(NameOf(i).c_str(), name) == 0) return i;
    return -1;
}

template <class Device>
void BuildTable(int (&table)[kCodes][kStates], Device* device, int codes) {
    // The whole table is reset first, so a missing device, or codes beyond the device's count,
    // read as unbound.
    for (auto& row : table)
        for (int& entry : row) entry = -1;
    if (!device) return;
    for (int k = 0; k < codes; ++k) {
        for (int s = 0; s < kStates; ++s) {
            const PlayerRequestTemplate* t = device->GetAssignedRequestTemplate(k, static_cast<Player::State>(s));
            // A bound template whose code is not in s_templates also leaves -1 here, so the device
            // can hold a binding that the table does not show.
            if (t) table[k][s] = IndexOfCode(t->GetCode());
        }
    }
}

void BuildKeyboardTable() { BuildTable(s_keyboardBindings, TheKeyboard(), kCodes); }
void BuildJoystickTable() { BuildTable(s_joystickBindings, TheJoystick(), kJoystickCodes); }

// Leaves the vector at its size with null entries, ready for TakeCopies to fill.
void FreeCopies() {
    for (auto*& copy : s_templates) {
        delete copy;
        copy = nullptr;
    }
}

// The vector must already have s_numTemplates slots. Their pointers are replaced, so earlier
// copies have to be freed beforehand.
void TakeCopies() {
    if (s_numTemplates > 0) PlayerRequestTemplate::GetTable(s_templates.data(), s_numTemplates);
}

// The first binding of the action in the table and, when text is given,
// the binding's words ("Shift+Ctrl+" and the key's name).
bool FindBinding(const int (&table)[kCodes][kStates], int firstName, const char* action, std::string* text,
                 int* state, int* code) {
    const int index = FindAction(action);
    if (index < 0) return false;
    // The lowest code wins, then the lowest state: an action bound to code 30 in state 2 and to
    // code 40 in state 0 is reported as code 30, state 2.
    for (int k = 0; k < kCodes; ++k) {
        for (int s = 0; s < kStates; ++s) {
            if (table[k][s] != index) continue;
            if (text) {
                std::string words;
                for (int bit : {1, 2, 4})
                    if (s & bit) words += ModifierName(bit) + "+";
                words += PaneltabText(firstName + k).c_str();
                *text = Cut(words);
            }
            if (state) *state = s;
            if (code) *code = k;
            return true;
        }
    }
    return false;
}

// Any of the three output pointers may be null. When nothing is found they are left untouched.
bool FindKeyboardBinding(const char* action, std::string* text, int* state, int* code) {
    return FindBinding(s_keyboardBindings, kFirstKeyName, action, text, state, code);
}
bool FindJoystickBinding(const char* action, std::string* text, int* state, int* code) {
    return FindBinding(s_joystickBindings, kFirstJoystickName, action, text, state, code);
}

template <class Device>
bool Assign(int (&table)[kCodes][kStates], Device* device, int codes, int firstName, const char* action, int state,
            int code) {
    // Actions are identified by their displayed name, so an unknown name ends the call here with
    // nothing changed or saved.
    const int index = FindAction(action);
    if (index < 0) return false;
    int oldState = -1, oldCode = -1;
    // The action's first binding is released before the new one is set, in the device and the
    // table together, so that both keep saying the same.
    if (FindBinding(table, firstName, action, nullptr, &oldState, &oldCode) && device) {
        device->AssignRequestTemplate(oldCode, static_cast<Player::State>(oldState), nullptr);
        table[oldCode][oldState] = -1;
    }
    // Passing -1 for state and code skips this step, which turns the call into a plain unbind. The
    // upper limits keep the table index in range.
    if (state > -1 && code > -1 && state < kStates && code < codes && device) {
        device->AssignRequestTemplate(code, static_cast<Player::State>(state), s_templates[index]);
        // Replaces whatever entry was there, so a previous holder of this code and state loses it.
        // AssignSelected asks the player before it comes to that.
        table[code][state] = index;
    }
    // Saves at once, after an unbind as well; the page has no separate apply step.
    if (Player::s_instance) Player::s_instance->SaveConfig();
    return true;
}

bool AssignKeyboard(const char* action, int state, int code) {
    return Assign(s_keyboardBindings, TheKeyboard(), kCodes, kFirstKeyName, action, state, code);
}
bool AssignJoystick(const char* action, int state, int code) {
    return Assign(s_joystickBindings, TheJoystick(), kJoystickCodes, kFirstJoystickName, action, state, code);
}

bool LoadDefaults(const char* file) {
    const char* path = FileSettings::Find(file, true);
    if (!path) {
        debug("WARNING: paneltab: no default binding file \"%s\"; the bindings stay\n", file);
        return false;
    }
    if (Player::s_instance) Player::s_instance->UpdateConfig(path);
    // The order matters: free the old copies, take new ones, then rebuild the tables, whose
    // indices are looked up in the new copies. Nothing is written to the player's file here;
    // Restore does that.
    FreeCopies();
    TakeCopies();
    BuildKeyboardTable();
    BuildJoystickTable();
    return true;
}

std::string RowText(HWND list, int row, int column) {
    char text[kTextSize] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    // One less than the zeroed buffer, so the text keeps its terminator. If the list writes
    // nothing, the result is an empty string.
    item.cchTextMax = kTextSize - 1;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

// The list hands over the items' lParam values, which are template indices and not rows. The row
// is therefore searched for by lParam, then the cell texts of the chosen column are compared,
// ignoring case.
int Compare(LPARAM first, LPARAM second, LPARAM column) {
    auto text = [column](LPARAM data) {
        LVFINDINFOA find{};
        find.flags = LVFI_PARAM;
        find.lParam = data;
        const int row = static_cast<int>(SendMessageA(s_actionList, LVM_FINDITEMA, static_cast<WPARAM>(-1),
                                                      reinterpret_cast<LPARAM>(&find)));
        return RowText(s_actionList, row, static_cast<int>(column));
    };
    return lstrcmpiA(text(first).c_str(), text(second).c_str());
}

void SetCell(HWND list, int row, int column, const std::string& text) {
    // The list view structure needs a writable char pointer, which this local copy provides.
    std::string cut = Cut(text);
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = cut.data();
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Rebuilds the action list for one filter button. Bindings are looked up in the tables, so these
// must be up to date before the call.
void Filter(HWND page, int id) {
    HWND list = GetDlgItem(page, kActions);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < s_numTemplates; ++i) {
        const PlayerRequestTemplate* t = s_templates[i];
        if (!t) continue;
        const int group = t->GetGroupId();
        const std::string name = NameOf(i);
        std::string keyText, joystickText;
        const bool keyBound = FindKeyboardBinding(name.c_str(), &keyText, nullptr, nullptr);
        const bool joystickBound = FindJoystickBinding(name.c_str(), &joystickText, nullptr, nullptr);
        bool listed = false;
        // The button id gives the group: 54005 - 54002 + 1 = 4.
        if (id >= kFirstFilter && id < kBoundFilter) listed = group == id - kFirstFilter + 1;
        // Requests with a group of 0 or less appear in neither of these two views, nor under a
        // group button, since those start at 1.
        if (id == kBoundFilter) listed = group > 0 && (keyBound || joystickBound);
        if (id == kUnboundFilter) listed = group > 0 && !keyBound && !joystickBound;
        if (!listed) continue;
        std::string cut = Cut(name);
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        item.pszText = cut.data();
        // The template index is the key by which Compare finds the row again.
        item.lParam = i;
        const int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        // Uses the row returned by the insertion, which need not be the requested one if the list
        // places items itself.
        SetCell(list, row, 1, keyText);
        SetCell(list, row, 2, joystickText);
        SetCell(list, row, 3, PaneltabText(kFirstGroupName + group).c_str());
        SetCell(list, row, 4, PaneltabText(t->GetDescriptionId()).c_str());
    }
    // Sorts by column 0, the name. It has to follow the filling, because Compare reads the texts
    // out of the list.
    SendMessageA(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(Compare));
    s_filterId = id;
}

// Clicks the last used filter button again, which leads back through the dialog procedure to
// Filter, so the button state and the list stay matched. With s_filterId at 0 there is nothing to
// repeat.
void Refresh(HWND page) {
    if (s_filterId) SendDlgItemMessageA(page, s_filterId, BM_CLICK, 0, 0);
}

void FillKeys(HWND page, int id, int firstName, int codes) {
    HWND list = GetDlgItem(page, id);
    for (int k = 0; k < codes; ++k) {
        const PaneltabText name(firstName + k);
        // Codes without a name are left out, so they cannot be chosen on this page.
        if (!name.text[0]) continue;
        LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), k);
        for (int bit : {1, 2, 4}) {
            // A list text is cut to the list's longest.
            std::string entry = std::string(name.c_str()) + ", " + ModifierName(bit);
            entry.resize(std::min(entry.size(), size_t(kTextSize - 1)));
            at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
            // The code sits in the low 16 bits and the modifier bit above them: code 30 with bit 2
            // is stored as 30 + 131072 = 131102, which AssignSelected splits back into 30 and 2. A
            // key thus gets four entries, for states 0, 1, 2 and 4.
            SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), k + bit * 65536);
        }
    }
}

// Returns the name in column 0 of the first selected row, or an empty string when none is
// selected. The name is what FindAction later searches for.
std::string SelectedAction(HWND page) {
    HWND list = GetDlgItem(page, kActions);
    const int row = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    return row < 0 ? std::string() : RowText(list, row, 0);
}

// The question's four texts go in as texts, whatever the format holds.
std::string ConflictQuestion(const std::string& prefix, const std::string& key, const std::string& holder,
                             const std::string& action) {
    const std::string format = PaneltabText(kConflictQuestion).c_str();
    const std::string parts[4] = {prefix, key, holder, action};
    std::string out;
    int next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // Replaces up to four "%s" in order and copies the rest unchanged. Inserted texts are not
        // scanned again, so a percent sign in a key's name stays an ordinary character.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next < 4) {
            out += parts[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return Cut(out);
}

void AssignSelected(HWND page, bool joystick) {
    const std::string action = SelectedAction(page);
    const int keyList = joystick ? kJoystickList : kKeyList;
    const LRESULT at = SendDlgItemMessageA(page, keyList, LB_GETCURSEL, 0, 0);
    if (action.empty() || at == LB_ERR) return;
    const auto data = static_cast<uint32_t>(SendDlgItemMessageA(page, keyList, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    const int code = static_cast<int>(data & 0xFFFF), state = static_cast<int>(data >> 16);
    const int codes = joystick ? kJoystickCodes : kCodes;
    // Also catches a failed data query: LB_ERR becomes 0xFFFFFFFF, whose low half, 65535, is
    // beyond either code limit.
    if (code >= codes || state >= kStates) return;
    // ModifierName expects a single bit, which holds because FillKeys stores no combined states.
    const std::string prefix = state == 0 ? "" : ModifierName(state) + "+";
    // Asks the live device and not the table, which has -1 for a template missing from
    // s_templates. In that case the question shows an empty holder name.
    const bool taken = joystick ? TheJoystick() && TheJoystick()->GetAssignedRequestTemplate(code, static_cast<Player::State>(state))
                                : TheKeyboard() && TheKeyboard()->GetAssignedRequestTemplate(code, static_cast<Player::State>(state));
    if (taken) {
        const int holder = (joystick ? s_joystickBindings : s_keyboardBindings)[code][state];
        const std::string question =
            ConflictQuestion(prefix, PaneltabText((joystick ? kFirstJoystickName : kFirstKeyName) + code).c_str(),
                             NameOf(holder), action);
        if (MessageBoxA(page, question.c_str(), SystemSettings::WindowsDisplayString(kPaneltabSaveCaption),
                        MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    const bool done = joystick ? AssignJoystick(action.c_str(), state, code) : AssignKeyboard(action.c_str(), state, code);
    if (done) Refresh(page);
}

void Restore(HWND page) {
    if (MessageBoxA(page, PaneltabText(kRestoreQuestion).c_str(), SystemSettings::WindowsDisplayString(kPaneltabSaveCaption),
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    char file[kTextSize];
    // The debug bindings need both the environment variable and the file; otherwise the default
    // file for the current language is used.
    if (std::getenv("VEXCHEATS") && FileSettings::Find("dbgdef.ini", false)) {
        std::snprintf(file, sizeof file, "dbgdef.ini");
    } else {
        const char* type = LanguageSettings::LanguageType(LanguageSettings::LanguageIndex(SystemSettings::Language()));
        // Without a language type the name becomes plain "default.ini".
        std::snprintf(file, sizeof file, "default%s.ini", type ? type : "");
    }
    // Leaving here when the defaults cannot be found keeps the player's binding file from being
    // rewritten.
    if (!LoadDefaults(file)) return;
    if (Player::s_instance) Player::s_instance->SaveConfig();
    Refresh(page);
}

void Initialise(HWND page) {
    PaneltabPlace(page, 54001, 12, 8, 768, 102, 512);
    const int xs[5] = {28, 184, 340, 496, 652}, ys[3] = {24, 49, 75};
    // Fills a grid of five columns and three rows: i = 7 goes to column 2, row 1, at (340, 49),
    // with id 54009. For the group buttons, text 513 + i equals kFirstGroupName plus the group
    // number i + 1.
    for (int i = 0; i < 15; ++i) PaneltabPlace(page, kFirstFilter + i, xs[i % 5], ys[i / 5], 124, 32, 513 + i);
    PaneltabPlace(page, 54017, 12, 120, 612, 352, 528);
    PaneltabPlace(page, kActions, 28, 136, 580, 320);
    PaneltabPlace(page, 54019, 636, 120, 144, 176, 285);
    PaneltabPlace(page, kKeyList, 652, 136, 112, 144);
    PaneltabPlace(page, 54021, 636, 296, 144, 176, 282);
    PaneltabPlace(page, kJoystickList, 652, 312, 112, 144);
    PaneltabPlace(page, 54023, 12, 476, 416, 16);
    PaneltabPlace(page, kAssignKey, 12, 496, 128, 32, 536);
    PaneltabPlace(page, kAssignJoystick, 152, 496, 128, 32, 537);
    PaneltabPlace(page, kClear, 292, 496, 128, 32, 538);
    PaneltabPlace(page, kRestore, 432, 496, 128, 32, 542);
    HWND list = GetDlgItem(page, kActions);
    const int widths[5] = {150, 125, 125, 100, 100};
    for (int c = 0; c < 5; ++c) {
        // Headings 531 to 535 must match the cell order in Filter: name, key, joystick, group,
        // description.
        PaneltabText heading(531 + c);
        LVCOLUMNA column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        column.fmt = LVCFMT_LEFT;
        column.cx = widths[c];
        column.pszText = heading.text;
        column.iSubItem = c;
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
    FillKeys(page, kKeyList, kFirstKeyName, kCodes);
    FillKeys(page, kJoystickList, kFirstJoystickName, kJoystickCodes);
    // Must be set before the click below, because that click runs Filter, whose sort calls
    // Compare, which reads this handle.
    s_actionList = list;
    SendDlgItemMessageA(page, kFirstFilter, BM_CLICK, 0, 0);
}

}  // namespace

// Has to run before the page is created. The vector is refilled without deleting old entries, so
// PaneltabKeyboardRemapTerm must come between two calls.
void PaneltabKeyboardRemapInit() {
    s_filterId = 0;
    s_actionList = nullptr;
    s_numTemplates = PlayerRequestTemplate::GetNumTableEntries();
    s_templates.assign(static_cast<size_t>(std::max(0, s_numTemplates)), nullptr);
    // Takes the count back from the vector, so that a negative table size becomes 0 and the two
    // stay equal.
    s_numTemplates = static_cast<int>(s_templates.size());
    TakeCopies();
    BuildKeyboardTable();
    BuildJoystickTable();
}

void PaneltabKeyboardRemapTerm() {
    FreeCopies();
    s_templates.clear();
    // With the count at 0, name lookups find nothing, and indices still in the binding tables are
    // rejected by NameOf.
    s_numTemplates = 0;
    s_actionList = nullptr;
}

INT_PTR PaneltabKeyboardRemapDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        Initialise(page);
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->code == LVN_COLUMNCLICK) {
            const auto* note = reinterpret_cast<const NMLISTVIEW*>(lParam);
            // The clicked column becomes the third argument of Compare. The order is ascending on
            // every click.
            SendMessageA(header->hwndFrom, LVM_SORTITEMS, static_cast<WPARAM>(note->iSubItem),
                         reinterpret_cast<LPARAM>(Compare));
        }
        return FALSE;
    }
    if (message != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    if (id >= kFirstFilter && id <= kUnboundFilter) Filter(page, id);
    else if (id == kAssignKey) AssignSelected(page, false);
    else if (id == kAssignJoystick) AssignSelected(page, true);
    else if (id == kClear) {
        const std::string action = SelectedAction(page);
        if (action.empty()) return FALSE;
        // The -1 pair makes Assign release the binding without setting a new one, for the keyboard
        // and then the joystick.
        AssignKeyboard(action.c_str(), -1, -1);
        AssignJoystick(action.c_str(), -1, -1);
        Refresh(page);
    } else if (id == kRestore) {
        Restore(page);
    }
    return FALSE;
}

// For the tab's own tests.
bool PaneltabKeyboardRemapFindKeyboardBinding(const char* action, char* text, int* state, int* code) {
    std::string words;
    const bool found = FindKeyboardBinding(action, text ? &words : nullptr, state, code);
    // The caller's buffer must hold kTextSize (256) bytes; it is written only when a binding was
    // found.
    if (found && text) std::snprintf(text, kTextSize, "%s", words.c_str());
    return found;
}
bool PaneltabKeyboardRemapLoadDefaults(const char* file) { return LoadDefaults(file); }
