// The five page templates. Every item has no place, size or text: the
// page's procedure places and labels it when the page is made.
#include "ui/paneltab/tabs.h"

namespace {

// WS_VISIBLE shows the controls together with their page, so the page procedure has to place them
// while it handles WM_INITDIALOG.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
// WS_GROUP opens a group that runs up to the next control with WS_GROUP. Checking one automatic
// radio button clears the others in its group, so each set must begin with this style and go on
// with kRadio.
constexpr DWORD kFirstRadio = kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
// TBS_AUTOTICKS draws a tick for each step once the page sets the range.
constexpr DWORD kTrack = kChild | TBS_AUTOTICKS | WS_GROUP | WS_TABSTOP;
// Without CBS_SORT the entries keep the order in which they were added. The system page relies on
// that when it selects a language by its index.
constexpr DWORD kDropList = kChild | CBS_DROPDOWNLIST | CBS_NOINTEGRALHEIGHT | WS_GROUP | WS_TABSTOP;
// SS_NOPREFIX shows an ampersand as it stands, which matters for labels that carry a folder or
// file path.
constexpr DWORD kLabel = kChild | SS_LEFT | SS_NOPREFIX | WS_GROUP;

platform::DialogItem Item(const char* className, DWORD style, int id) { return {className, style, id, 0, 0, 0, 0, ""}; }

platform::DialogTemplate Page(const char* name) {
    platform::DialogTemplate page;
    page.name = name;
    // WS_CHILD lets the page sit inside another window, and DS_SETFONT is what makes the face and
    // point size below count.
    page.style = WS_CHILD | WS_VISIBLE | DS_SETFONT;
    page.face = "Arial";
    page.points = 8;
    page.x = page.y = page.cx = page.cy = 0;
    return page;
}

// Group boxes with a pair of radio buttons each, ids from first.
void Pairs(platform::DialogTemplate& page, int first, int count) {
    // Three ids per pair: first 51005 and count 5 take 51005 to 51019, so the next free id is
    // 51020. Page code finds the buttons by adding 1 or 2 to the box id.
    for (int i = 0; i < count; ++i) {
        page.items.push_back(Item("BUTTON", kGroupBox, first + 3 * i));
        page.items.push_back(Item("BUTTON", kFirstRadio, first + 3 * i + 1));
        page.items.push_back(Item("BUTTON", kRadio, first + 3 * i + 2));
    }
}

platform::DialogTemplate SystemSettingsPage() {
    platform::DialogTemplate page = Page("SystemSettings");
    // Assigning the list replaces what was there, so it has to come before Pairs and the push_back
    // calls. Item order is also the tab order and decides which radio buttons share a group.
    page.items = {Item("BUTTON", kGroupBox, 51001), Item("msctls_trackbar32", kTrack, 51002),
                  Item("BUTTON", kGroupBox, 51003), Item("msctls_trackbar32", kTrack, 51004)};
    Pairs(page, 51005, 5);
    page.items.push_back(Item("BUTTON", kGroupBox, 51020));
    page.items.push_back(Item("COMBOBOX", kDropList, 51021));
    return page;
}

platform::DialogTemplate GraphicsSettingsPage() {
    platform::DialogTemplate page = Page("GraphicsSettings");
    page.items = {Item("BUTTON", kGroupBox, 52001),
                  Item("BUTTON", kFirstRadio, 52002),
                  Item("BUTTON", kRadio, 52003),
                  Item("BUTTON", kRadio, 52004),
                  Item("BUTTON", kGroupBox, 52005),
                  Item("COMBOBOX", kDropList, 52006),
                  Item("BUTTON", kGroupBox, 52007),
                  Item("BUTTON", kFirstRadio, 52008),
                  Item("BUTTON", kRadio, 52009),
                  Item("BUTTON", kGroupBox, 52010),
                  Item("EDIT", kChild | ES_AUTOHSCROLL | WS_GROUP | WS_TABSTOP, 52011)};
    // Takes 52012 to 52026; the next box follows at 52027.
    Pairs(page, 52012, 5);
    page.items.push_back(Item("BUTTON", kGroupBox, 52027));
    // Ten buttons, 52028 to 52037, in a single group: only the first has WS_GROUP, so one choice
    // is held among all ten.
    for (int i = 0; i < 10; ++i) page.items.push_back(Item("BUTTON", i == 0 ? kFirstRadio : kRadio, 52028 + i));
    page.items.push_back(Item("BUTTON", kGroupBox, 52038));
    page.items.push_back(Item("msctls_trackbar32", kChild | TBS_AUTOTICKS | WS_GROUP | WS_TABSTOP, 52039));
    page.items.push_back(Item("STATIC", kLabel, 52040));
    page.items.push_back(Item("STATIC", kChild | SS_RIGHT | SS_NOPREFIX | WS_GROUP, 52041));
    return page;
}

platform::DialogTemplate PlayerPreferencesPage() {
    platform::DialogTemplate page = Page("PlayerPreferences");
    // Box and list alternate: 53001 with 53002, up to 53013 with 53014. The pairs after the loop
    // take 53015 to 53029.
    for (int i = 0; i < 7; ++i) {
        page.items.push_back(Item("BUTTON", kGroupBox, 53001 + 2 * i));
        page.items.push_back(Item("COMBOBOX", kDropList, 53002 + 2 * i));
    }
    Pairs(page, 53015, 5);
    page.items.push_back(Item("BUTTON", kGroupBox, 53030));
    page.items.push_back(Item("COMBOBOX", kDropList, 53031));
    page.items.push_back(Item("BUTTON", kGroupBox, 53032));
    page.items.push_back(Item("STATIC", kChild | SS_CENTER | SS_NOPREFIX | WS_GROUP, 53033));
    return page;
}

platform::DialogTemplate KeyboardRemapPage() {
    platform::DialogTemplate page = Page("KeyboardRemap");
    page.items.push_back(Item("BUTTON", kGroupBox, 54001));
    // Fifteen buttons, 54002 to 54016, form one group.
    for (int i = 0; i < 15; ++i) page.items.push_back(Item("BUTTON", i == 0 ? kFirstRadio : kRadio, 54002 + i));
    // LBS_SORT puts a new string at its sorted place, so item data must be attached at the index
    // LB_ADDSTRING returns, not at a running count.
    constexpr DWORD kKeys = kChild | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL | WS_GROUP |
                            WS_TABSTOP;
    page.items.push_back(Item("BUTTON", kGroupBox, 54017));
    // LVS_SHOWSELALWAYS keeps the chosen row marked while the focus is on another control.
    page.items.push_back(Item(WC_LISTVIEWA,
                              kChild | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_VSCROLL |
                                  WS_GROUP | WS_TABSTOP,
                              54018));
    page.items.push_back(Item("BUTTON", kGroupBox, 54019));
    page.items.push_back(Item("LISTBOX", kKeys, 54020));
    page.items.push_back(Item("BUTTON", kGroupBox, 54021));
    page.items.push_back(Item("LISTBOX", kKeys, 54022));
    page.items.push_back(Item("STATIC", kLabel, 54023));
    page.items.push_back(Item("BUTTON", kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 54024));
    // Without WS_GROUP these three stay in the group of button 54024, so the arrow keys move among
    // the four.
    for (int id = 54025; id <= 54027; ++id) page.items.push_back(Item("BUTTON", kChild | BS_PUSHBUTTON, id));
    return page;
}

platform::DialogTemplate TheaterSetupPage() {
    platform::DialogTemplate page = Page("TheaterSetup");
    // LBS_NOTIFY makes a list report a new selection as a command, which is how the theatre page
    // gets to check the disk space. There is no LBS_SORT, so entries stay in the order they were
    // added.
    constexpr DWORD kList =
        kChild | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_GROUP | WS_TABSTOP;
    page.items = {Item("STATIC", kLabel, 55001),       Item("STATIC", kLabel, 55002),
                  Item("STATIC", kLabel, 55003),       Item("STATIC", kLabel, 55004),
                  Item("BUTTON", kGroupBox, 55005),    Item("LISTBOX", kList, 55006),
                  Item("BUTTON", kGroupBox, 55007),    Item("LISTBOX", kList, 55008),
                  Item("BUTTON", kChild | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 55009),
                  Item("BUTTON", kChild | BS_PUSHBUTTON, 55010),
                  Item("BUTTON", kChild | BS_PUSHBUTTON, 55011),
                  Item("STATIC", kLabel, 55012)};
    return page;
}

}  // namespace

// Each template is built afresh and registered under the given module. Control ids are repeated as
// plain numbers in the page procedures, so a change to one here must be made there too.
void PaneltabRegisterTemplates(HINSTANCE module) {
    platform::RegisterDialogTemplate(module, SystemSettingsPage());
    platform::RegisterDialogTemplate(module, GraphicsSettingsPage());
    platform::RegisterDialogTemplate(module, PlayerPreferencesPage());
    platform::RegisterDialogTemplate(module, KeyboardRemapPage());
    platform::RegisterDialogTemplate(module, TheaterSetupPage());
}
