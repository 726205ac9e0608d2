/*
 * Switches the front end between screens, each a module that supplies an array of control records
 * and a window procedure, and holds the shared cancel, options, exit and save handlers.
 * UILoadScreen tears down the present controls, loads the module and passes its array to
 * UICreateControls, which builds a linked list of Panelwnd objects, initialises the screen and
 * shows them. Three rings hold the shared state: return screens, their data, and the control
 * arrays now up, a dialog's above its screen's. PanelsvcInit must run before anything is pushed,
 * and dialogs must close in the reverse order of opening.
 */
#include "ui/panelsvc/panelsvc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "input/joystick.h"
#include "input/player.h"
#include "campaign/theatdesc.h"
#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "platform/module.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelwnd/panelwnd.h"
#include "ui/paneltab/paneltab.h"
#include "uidata/uidata.h"

char G_aszCallsigns[kUICallsigns][255];

namespace {

constexpr int kExitCaption = 8192;
constexpr int kExitQuestion = 8193;
constexpr int kSkipFirstPaintDevice = 293;
constexpr UINT_PTR kJoystickPanelTimer = 1020;

// Palette 10001 everywhere, no background image, menu or music.
constexpr UIScreenRow kScreens[] = {
    {"PAGE00.DLL", 10001, -1, nullptr, 0},     {"PAGE01.DLL", 10001, -1, nullptr, 20041},
    {"PAGE02.DLL", 10001, -1, nullptr, 20013}, {"PAGE03.DLL", 10001, -1, nullptr, 20105},
    {"PAGE04.DLL", 10001, -1, nullptr, 20069}, {"PAGE05.DLL", 10001, -1, nullptr, 20077},
    {"PAGE06.DLL", 10001, -1, nullptr, -1},    {"PAGE07.DLL", 10001, -1, nullptr, -1},
    {"PAGE08.DLL", 10001, -1, nullptr, -1},    {"PAGE09.DLL", 10001, -1, nullptr, -1},
    {"PAGE10.DLL", 10001, -1, nullptr, -1},    {"PAGE11.DLL", 10001, -1, nullptr, -1},
    {"PAGE12.DLL", 10001, -1, nullptr, -1},    {"PAGE13.DLL", 10001, -1, nullptr, 20095},
    {"PAGE14.DLL", 10001, -1, nullptr, -1},    {"PAGE15.DLL", 10001, -1, nullptr, -1},
    {"PAGE16.DLL", 10001, -1, nullptr, 0},     {"PAGE17.DLL", 10001, -1, nullptr, 20035},
    {"PAGE18.DLL", 10001, -1, nullptr, -1},    {"PAGE19.DLL", 10001, -1, nullptr, -1},
    {"PAGE20.DLL", 10001, -1, "vexsimWAIT.AVI", -1},
};
// UIScreenTableRow indexes the table by screen number, so a row's place is its number and a new
// screen needs its row at exactly that place.
static_assert(sizeof kScreens / sizeof kScreens[0] == UI_SCREEN_LAST + 1);

// A stack on a circle of kUIRingSize entries: one push too many overwrites the oldest entry
// instead of failing. While entries is null, before Allocate and after Free, pushes are dropped
// and reads give the value of empty.
template <class T>
struct Ring {
    T* entries = nullptr;
    int top = 0;
    T empty{};

    void Allocate(T fill) {
        empty = fill;
        entries = new (std::nothrow) T[kUIRingSize];
        QX_MemAssert(entries != nullptr, 0, entries);
        Clear();
    }
    void Clear() {
        if (entries)
            for (int i = 0; i < kUIRingSize; ++i) entries[i] = empty;
        top = 0;
    }
    void Free() {
        delete[] entries;
        entries = nullptr;
        top = 0;
    }
    void Push(T value) {
        if (!entries) return;
        // Moves before writing, so after Clear the first value lands in slot 1 and slot 0 keeps
        // the fill value, which is what a pop finds at the bottom.
        top = (top + 1) % kUIRingSize;
        entries[top] = value;
    }
    // Takes the top entry and moves down, also past an empty one.
    T Take() {
        if (!entries) return empty;
        T value = entries[top];
        entries[top] = empty;
        // Adding kUIRingSize - 1 steps back by one without a negative remainder: from 3 to 2, and
        // from 0 to the last slot.
        top = (top + kUIRingSize - 1) % kUIRingSize;
        return value;
    }
    T Current() const { return entries ? entries[top] : empty; }
};

Ring<int> g_screens, g_data;
Ring<const _UI_CONTROL*> g_controls;
Palette* g_palette = nullptr;

UIMaster* Master() { return UIMaster::Instance(); }

void SetUICursor(int cursor) {
    if (UIResources* resources = UIResources::Instance()) SetCursor(resources->Cursor(cursor));
}

// The control-array ring's pop: an empty top stays where it is.
const _UI_CONTROL* PopControls() {
    if (!g_controls.entries || g_controls.Current() == nullptr) return nullptr;
    return g_controls.Take();
}

// Discards key and mouse messages that queued up during a screen change or a dialog and would
// otherwise reach the controls now shown. The null window takes in all windows of this thread. The
// mouse range ends at 0x209, so wheel messages (0x20A) stay queued.
void DropInput() {
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYFIRST + 8, PM_REMOVE)) {
    }
    while (PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSEFIRST + 9, PM_REMOVE)) {
    }
}

Panelwnd* LastControl() {
    Panelwnd* last = Master() ? Master()->Window() : nullptr;
    while (last && last->Next()) last = last->Next();
    return last;
}

// A null array matches every control, which is how callers act on the whole screen, dialogs
// included.
bool InArray(const Panelwnd* control, const _UI_CONTROL* first) { return !first || control->Control() == first; }

// Makes the objects of an array's records, linked after `after`; true when
// the object of the last record was made.
bool CreateObjects(HWND window, const _UI_CONTROL* first, Panelwnd* after) {
    bool last = false;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    for (const _UI_CONTROL* record = first; record && record->className; ++record) {
        auto* control = new (std::nothrow) Panelwnd(record);
        QX_MemAssert(control != nullptr, 0, control);
        last = control != nullptr;
        // A failed allocation is passed over: after still names the last object made, so the links
        // close over the gap.
        if (!control) continue;
        // The array's address is the tag InArray compares, so a dialog's controls can later be
        // picked out from the screen's.
        control->SetControl(first);
        if (after) {
            after->SetNext(control);
            control->SetPrev(after);
        }
        after = control;
        control->SethWndParent(window);
        control->SethInstance(instance);
        if (control->Type() != UI_TYPE_NONE) control->CreatePanelwnd(UIControlProcedure(control->Type()));
    }
    return last;
}

void DeleteObjects(const _UI_CONTROL* first, bool hide) {
    Panelwnd* control = Master() ? Master()->Window() : nullptr;
    while (control) {
        // Read now, because control may be deleted below.
        Panelwnd* next = control->Next();
        if (InArray(control, first)) {
            if (hide) control->ShowPanelwnd(SW_HIDE);
            control->DestroyPanelwnd();
            delete control;
        }
        control = next;
    }
}

// Next is read after f returns, so f must not delete the control; DeleteObjects has its own loop
// for that.
template <class F>
void ForEach(const _UI_CONTROL* first, F&& f) {
    for (Panelwnd* control = Master() ? Master()->Window() : nullptr; control; control = control->Next()) {
        if (InArray(control, first)) f(control);
    }
}

}  // namespace

// The fill values matter: table row 0 is a real screen, so -1 marks an empty return stack, while 0
// is the data a pop gives when nothing was stored. Callsigns come from consecutive string ids, and
// each is emptied first so that a load that writes nothing leaves no old text.
void PanelsvcInit() {
    g_palette = nullptr;
    g_screens.Allocate(-1);
    g_data.Allocate(0);
    g_controls.Allocate(nullptr);
    for (int i = 0; i < kUICallsigns; ++i) {
        G_aszCallsigns[i][0] = '\0';
        SystemSettings::WindowsLoadString(kUIFirstCallsignString + i, G_aszCallsigns[i], 255);
    }
}

void PanelsvcTerm() {
    g_screens.Free();
    g_data.Free();
    g_controls.Free();
}

const int* UIScreenRing() { return g_screens.entries; }
const int* UIDataRing() { return g_data.entries; }
const _UI_CONTROL* const* UIControlRing() { return g_controls.entries; }
const _UI_CONTROL* UICurrentControls() { return g_controls.Current(); }

const char* UICallsign(int index) { return index >= 0 && index < kUICallsigns ? G_aszCallsigns[index] : ""; }

const UIScreenRow* UIScreenTableRow(int screen) {
    return screen >= UI_SCREEN_FIRST && screen <= UI_SCREEN_LAST ? &kScreens[screen] : nullptr;
}

const char* UIScreenFileName(int screen) {
    const UIScreenRow* row = UIScreenTableRow(screen);
    return row ? row->module : nullptr;
}

// ---- switching ----------------------------------------------------------------------

void UILoadScreen(HWND window, int screen, bool push, int data) {
    // The master must exist. The old screen is torn down before the new module is tried, so a
    // failed load leaves no screen up and both entry points null. With push, the screen being left
    // goes on the return stack with its own data, provided it had a module.
    UIMaster* master = Master();
    SetUICursor(UI_CURSOR_WAITING);
    if (G_fpMiscellaneous.ResAddUIArt) G_fpMiscellaneous.ResAddUIArt(window);
    const int previousScreen = master->Screen();
    const int previousData = master->Data();
    HMODULE previous = master->zUIScreen();
    const UIScreenRow* before = UIScreenTableRow(previousScreen);
    const int previousBackground = before ? before->background : 0;

    // The old entry points are still set while UIDestroyControls sends UM_TERMSCREEN; they are
    // exchanged only further down.
    if (previous) UIDestroyControls(window, nullptr);
    // These handles may name controls that were just destroyed, so none is carried into the next
    // screen.
    master->SethWndFocus(nullptr);
    master->SethWndCursor(nullptr);
    master->SethWndAnimate(nullptr);
    master->SethWndRepeatable(nullptr);
    master->SethWndRightClick(nullptr);
    master->SethWndControlPanel(nullptr);

    const UIScreenRow* row = UIScreenTableRow(screen);
    HMODULE module = row ? LoadLibraryExA(row->module, nullptr, 0) : nullptr;
    auto getScreen =
        module ? reinterpret_cast<UIMaster::GetScreenEntry>(platform::FindExport(module, "UIGetScreen_")) : nullptr;
    auto procedure = module ? reinterpret_cast<UIMaster::ScreenProcedure>(platform::FindExport(module, "UIWndProcScreen_"))
                            : nullptr;
    if (module && (!getScreen || !procedure)) {
        // Calling a missing entry would be a crash; such a module counts as
        // one that did not load.
        debug("ERROR: panelsvc: screen module \"%s\" lacks UIGetScreen_ or UIWndProcScreen_; not loaded\n",
              row->module);
        FreeLibrary(module);
        module = nullptr;
    }
    master->SethUIScreen(module);
    if (module) {
        master->SetUIGetScreen(getScreen);
        master->SetUIWndProcScreen(procedure);
        if (row->palette != 0) {
            UIGraphicsFreePalette(g_palette);
            g_palette = UIGraphicsLoadPalette(row->palette);
            UIGraphicsSetPalette(g_palette);
        }
        // A negative background means no image, but still clears the screen when the last row had
        // another value. Coming from no screen, previousBackground is 0, so -1 clears; from one -1
        // row to the next nothing is cleared here.
        if (row->background != 0) {
            if (row->background != previousBackground) UIGraphicsClearScreen();
            if (row->background > 0) {
                RECT all{0, 0, SystemSettings::PSRx(), SystemSettings::PSRy()};
                UIGraphicsBlitRESFile(nullptr, row->background, all, UI_BUFFER_BACKGROUND, false);
            }
        }
        // The new procedure has to be set by now, as UICreateControls sends UM_INITSCREEN.
        // SetScreen and SetData follow it, so during that message the master still gives the
        // previous screen and data; the new data is in the message itself.
        UICreateControls(window, getScreen(), row->animation, data);
        master->SetScreen(screen);
        master->SetData(data);
        SetUICursor(UI_CURSOR_NORMAL);
        if (G_fpMiscellaneous.MusicStop) G_fpMiscellaneous.MusicStop();
        // Zero silences the sounds, a positive id replaces them and -1 leaves them playing: screen
        // 1 starts 20041, and going on to screen 6 lets it run.
        if (row->sound == 0) {
            master->StopSounds();
        } else if (row->sound > 0) {
            master->StopSounds();
            if (SystemSettings::PlayUISounds()) master->PlaySoundByID(row->sound);
        }
    } else {
        master->SetUIGetScreen(nullptr);
        master->SetUIWndProcScreen(nullptr);
        if (row) debug("WARNING: panelsvc: screen %d (\"%s\") did not load\n", screen, row->module);
    }
    if (previous) {
        if (push) UIPushScreen(previousScreen, previousData);
        // Posted, not sent: the caller may be a button handler inside the old module, which has to
        // stay loaded until that call has returned.
        PostMessageA(master->hWnd(), UM_FREESCREEN, 0, reinterpret_cast<LPARAM>(previous));
    }
    master->SetFlashControls(true);
    DropInput();
    // What a script or a test driving the mouse waits for.
    if (module) debug("STATUS: panelsvc: screen %d shown (data %d)\n", screen, data);
}

// Closes the screen with none to follow. The controls go before FreeLibrary because their records
// came from the module's UIGetScreen_. Unlike in UILoadScreen the module is freed at once, so none
// of its code may be on the call stack.
void UIFreeScreen() {
    UIMaster* master = Master();
    if (!master || !master->zUIScreen()) return;
    UIDestroyControls(master->hWnd(), nullptr);
    FreeLibrary(master->zUIScreen());
    master->SethUIScreen(nullptr);
    master->SetUIGetScreen(nullptr);
    master->SetUIWndProcScreen(nullptr);
    UIGraphicsFreePalette(g_palette);
    g_palette = nullptr;
    if (G_fpMiscellaneous.ResRemoveUIArt) G_fpMiscellaneous.ResRemoveUIArt();
}

// The controls are made and sized before UM_INITSCREEN, so the screen can fill them in its
// handler, and shown only afterwards, so they do not appear half set up.
bool UICreateControls(HWND window, const _UI_CONTROL* first, const char* animation, int data) {
    g_controls.Push(first);
    HWND waiting = nullptr;
    if (animation) {
        UIGraphicsClearScreen();
        waiting = UIAnimateCreate(animation, 320, 240);
    }
    const bool last = CreateObjects(window, first, nullptr);
    if (g_palette) UIGraphicsSetPalette(g_palette);
    UISizeControls(window, first);
    SendMessageA(window, UM_INITSCREEN, 0, data);
    if (waiting) UIAnimateDestroy(waiting);
    UIShowControls(window, first, SW_SHOW);
    char skip[256] = {};
    SystemSettings::WindowsLoadString(kSkipFirstPaintDevice, skip, sizeof skip);
    const char* device = SystemSettings::Direct3DDevice();
    // The first paint is left out only when the loaded string is not empty and equals the device's
    // name, case aside; if either name is missing the controls are painted.
    if (!skip[0] || !device || strcasecmp(device, skip) != 0) UIPaintControls(window, first);
    return last;
}

// Puts a further array above the screen's: its objects go to the end of the list and it becomes
// the current array. The show call passes null, so the controls already there are shown again too.
bool UIAddControls(HWND window, const _UI_CONTROL* first) {
    g_controls.Push(first);
    const bool last = CreateObjects(window, first, LastControl());
    UISizeControls(window, first);
    UIShowControls(window, nullptr, SW_SHOW);
    return last;
}

// Pops the current array without comparing it with first, so arrays have to be removed in the
// reverse order of being added.
void UIDelControls(HWND, const _UI_CONTROL* first) {
    PopControls();
    DeleteObjects(first, true);
}

void UIDestroyControls(HWND window, const _UI_CONTROL* first) {
    PopControls();
    // Leaving with a dialog open would leave its array in the ring.
    if (!first) g_controls.Clear();
    UIShowControls(window, first, SW_HIDE);
    // Sent, not posted, so the screen can still read its controls, by now hidden, before they are
    // destroyed.
    SendMessageA(window, UM_TERMSCREEN, 0, 0);
    UIGraphicsBlitBackgroundBuffer();
    UIGraphicsForceGDI(false);
    UIGraphicsClearOverlaysBuffer();
    // All windows go before the first object is deleted. DeleteObjects then calls DestroyPanelwnd
    // on each control again, so that method has to bear a second call.
    ForEach(nullptr, [](Panelwnd* control) { control->DestroyPanelwnd(); });
    DeleteObjects(nullptr, false);
}

void UISizeControls(HWND, const _UI_CONTROL* first) {
    ForEach(first, [](Panelwnd* control) { control->SizePanelwnd(); });
}

// Pictures follow once every matching control has been shown. The notices are posted, so the
// window handles them only when its queue is next read; after a hide in UIDestroyControls the
// objects may be gone by then. With no controls at all, nothing is posted.
void UIShowControls(HWND window, const _UI_CONTROL* first, int command) {
    ForEach(first, [command](Panelwnd* control) { control->ShowPanelwnd(command); });
    if (!Master() || !Master()->Window()) return;
    if (command == SW_SHOW) {
        ForEach(first, [](Panelwnd* control) { control->ShowPicture(); });
        PostMessageA(window, UM_CONTROLSSHOWN, 0, 0);
        PostMessageA(window, UM_SHOWNDONE, 0, 0);
    } else {
        PostMessageA(window, UM_CONTROLSHIDDEN, 0, 0);
    }
}

void UIEnableControls(HWND, const _UI_CONTROL* first, bool enable) {
    ForEach(first, [enable](Panelwnd* control) { control->EnablePanelwnd(enable); });
}

// Repaints the whole screen whichever array is passed: background, overlays, then every control.
// It does nothing while the master's PaintControls is off.
void UIPaintControls(HWND, const _UI_CONTROL*) {
    UIMaster* master = Master();
    if (!master || !master->PaintControls() || !master->Window()) return;
    // The screen is shown once, with the controls on it.
    UIGraphicsHoldScreen(true);
    UIGraphicsForceGDI(false);
    UIGraphicsBlitBackgroundBuffer();
    UIGraphicsBlitOverlaysBuffer();
    if (std::getenv("VEXPANELWND")) UIGraphicsFlipPrimaryBuffer();
    else UIGraphicsForceGDI(true);
    InvalidateRect(master->hWnd(), nullptr, FALSE);
    ForEach(nullptr, [](Panelwnd* control) { control->PaintPanelwnd(); });
    UIGraphicsHoldScreen(false);
    // Takes back the InvalidateRect above, so this pass is not followed by a WM_PAINT for the same
    // area.
    ValidateRect(master->hWnd(), nullptr);
}

// The array to disable is read before UIAddControls pushes the dialog's own: with A current, A is
// disabled and B goes on top. UIDestroyDialog pops B first, so A is current again when it enables
// the controls.
bool UICreateDialog(HWND window, const _UI_CONTROL* first, bool disable) {
    SystemSettings::SetPauseUIAnimations(true);
    if (disable) UIEnableControls(window, g_controls.Current(), false);
    UIAddControls(window, first);
    return true;
}

void UIDestroyDialog(HWND window, const _UI_CONTROL* first, bool enable) {
    UIDelControls(window, first);
    if (enable) UIEnableControls(window, g_controls.Current(), true);
    SystemSettings::SetPauseUIAnimations(false);
    DropInput();
}

// ---- the return stack and the default buttons ---------------------------------------

void UIPushScreen(int screen, int data) {
    // UI_SCREEN_NONE is not stored but empties both rings, so the next cancel leads to the menu.
    if (screen == UI_SCREEN_NONE) {
        g_screens.Clear();
        g_data.Clear();
        return;
    }
    g_screens.Push(screen);
    g_data.Push(data);
}

int UIPopScreen() {
    if (g_screens.Current() == -1) return UI_SCREEN_MENU;
    return g_screens.Take();
}

int UIPopData() { return g_data.Take(); }

// Undoes one UILoadScreen that had push set: if screen 4 was left with data 2, both are popped and
// screen 4 is loaded with 2. Here push is false, so the cancelled screen is not itself returned
// to. With nothing stored, the menu is loaded with data 0.
void UIDefaultCancelButtonHandler(HWND window) {
    const int data = UIPopData();
    const int screen = UIPopScreen();
    UILoadScreen(window, screen, false, data);
}

void UIDefaultAcceptButtonHandler(HWND window) { UIDefaultCancelButtonHandler(window); }

void UIDefaultOptionsButtonHandler(HWND window) {
    UIMaster* master = Master();
    SystemSettings::SetPauseUIAnimations(true);
    master->PauseSounds(true);
    const int result = Paneltab(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)), window, 0);
    // Its second button asks for the game-controller panel.
    if (Joystick* joystick = result == 1 && Player::s_instance ? Player::s_instance->GetJoystick(0) : nullptr) {
        joystick->RunControlPanel();
        SetTimer(window, kJoystickPanelTimer, 5000, nullptr);
    }
    // The dialog may have changed the settings, so the volume is set before the sounds resume, and
    // sounds that are now switched off are stopped.
    master->SetSoundVolume();
    master->PauseSounds(false);
    SystemSettings::SetPauseUIAnimations(false);
    if (!SystemSettings::PlayUISounds()) master->StopSounds();
    master->ActivateToolTip(SystemSettings::DisplayHelp() != 0);
}

// Any answer but Yes counts as No, a dialog that returns -1 included. When connected, chat and
// game are reset while the session is still open; then the session and after it the service are
// closed. WM_CLOSE is posted, so the caller gets its result before the window closes.
int UIDefaultExitButtonHandler(HWND window) {
    const int answer = UIMessageBox(window, kExitCaption, kExitQuestion, 4);
    if (answer != IDYES) return IDNO;
    if (G_fpNetConnection.Connected && G_fpNetConnection.Connected()) {
        if (NetChat* chat = NetChat::Instance()) chat->Reset();
        if (NetGame* game = NetGame::Instance()) game->Reset();
        if (G_fpNetConnection.CloseSession) G_fpNetConnection.CloseSession();
        if (G_fpNetConnection.CloseService) G_fpNetConnection.CloseService();
    }
    Master()->SetExitCode(0);
    PostMessageA(window, WM_CLOSE, 0, 0);
    return IDYES;
}

namespace {
// Indexed by saved-game location, the number the save handler passes to SetSaveGameLocation.
// Reordering the entries would give a location already saved another screen.
constexpr int kScreenOfLocation[] = {5, 13, 14, 15, 17};
}

int UIScreenFromSaveGameLocation(int location) {
    return location >= 0 && location < 5 ? kScreenOfLocation[location] : UI_SCREEN_MENU;
}

// The reverse lookup: screen 14 gives location 2, and screen 6, which is not in the table, gives
// -1.
int UISaveGameLocationOfScreen(int screen) {
    for (int location = 0; location < 5; ++location)
        if (kScreenOfLocation[location] == screen) return location;
    return -1;
}

namespace {

constexpr int kSaveSlotTitle = 1665, kSaveDescriptionTitle = 2327, kNewMissionSave = 4355, kNewCampaignSave = 4356;
constexpr int kSaved = 8200, kNotSaved = 8197;
constexpr int kMissionScreen = 5;
constexpr UINT kSavedLineTime = 10000;

// A text of the string table with its "%s" and "%d" filled in order and
// nothing else taken as an insert: the table is data, not a format.
void FillSaveText(int id, const char* name, int number, char* out, size_t size) {
    char format[256] = {};
    SystemSettings::WindowsLoadString(static_cast<UINT>(id), format, sizeof format);
    std::string text;
    bool nameUsed = false, numberUsed = false;
    // With "%s, day %d, 50%%", the name North and the number 3, the result is "North, day 3, 50%".
    // Each insert is filled once, so a second %s stays as plain text. The extra ++p steps over the
    // second character of a pair.
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && !nameUsed) {
            text += name ? name : "";
            nameUsed = true, ++p;
        } else if (p[0] == '%' && p[1] == 'd' && !numberUsed) {
            text += std::to_string(number);
            numberUsed = true, ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            text += '%', ++p;
        } else {
            text += *p;
        }
    }
    std::snprintf(out, size, "%s", text.c_str());
}

}  // namespace

// Asks for a slot and then a description; cancelling either returns before any setting is changed.
// The chosen row's data is used as an AirWingSettings pointer to save over, and 0 means a new save
// under a free number.
void UIDefaultSaveButtonHandler(HWND window) {
    intptr_t chosen = 0;
    if (UIDialogList(window, kSaveSlotTitle, 10, &chosen, nullptr, 0) != 1) return;
    auto* entry = reinterpret_cast<AirWingSettings*>(chosen);
    const int screen = Master() ? Master()->Screen() : -1;
    char fallback[256] = {};
    if (entry) {
        std::snprintf(fallback, sizeof fallback, "%s", entry->SaveGameDescription() ? entry->SaveGameDescription() : "");
    } else if (screen == kMissionScreen) {
        SystemSettings::WindowsLoadString(kNewMissionSave, fallback, sizeof fallback);
    } else {
        const TheatreDesc* theatre =
            G_fpCampaignSystem.CurrentTheatreDesc ? G_fpCampaignSystem.CurrentTheatreDesc() : nullptr;
        const UICommonData* common = UICommonData::Instance();
        FillSaveText(kNewCampaignSave, theatre ? theatre->Name() : "", common ? common->Cycle() : 0, fallback,
                     sizeof fallback);
    }
    char description[256];
    std::snprintf(description, sizeof description, "%s", fallback);
    if (UIDialogEdit(window, kSaveDescriptionTitle, description, 255) != 1) return;
    // A description left empty falls back to the text first proposed.
    if (!description[0]) std::snprintf(description, sizeof description, "%s", fallback);

    SetUICursor(UI_CURSOR_WAITING);
    // Nothing is said saved that was not: a screen without a place to resume
    // at, no free number or a failed write gives the failure's text.
    const int location = UISaveGameLocationOfScreen(screen);
    char airWing[81] = {}, campaign[81] = {};
    bool saved = false;
    if (location < 0) {
        MessageBeep(MB_ICONASTERISK);
        debug("WARNING: Save: screen %d has no saved-game location: nothing saved\n", screen);
    } else if (entry) {
        // Saving over an entry reuses its two file names. They are copied, so entry is no longer
        // needed when CreateFileList runs below.
        std::snprintf(airWing, sizeof airWing, "%s", entry->CurrentFileName());
        std::snprintf(campaign, sizeof campaign, "%s", entry->CampaignSystemFieldbook());
    } else if (const int n = UINewSaveGameNumber(); n >= 0) {
        std::snprintf(airWing, sizeof airWing, "AirWingSettings_%.4d.Tag", n);
        std::snprintf(campaign, sizeof campaign, "TESSELSettings_%.4d.Tag", n);
    } else {
        debug("WARNING: Save: every saved-game number is taken: nothing saved\n");
    }
    AirWingSettings* player = PlayerAirWingSettings();
    // An empty airWing means that no file was chosen, whichever branch above was the cause; the
    // failure text is then shown.
    if (airWing[0] && player) {
        player->SetSaveGameDescription(description);
        player->SetSaveGameLocation(location);
        player->SetCampaignSystemFieldbook(campaign);
        // Location 0 is screen 5, the mission screen, for which no campaign is written.
        if (location > 0) player->SaveCampaign(nullptr, true);
        saved = player->Save(airWing);
    }
    // Run after the write, so that FileList can look up the file just saved.
    AirWingSettings::CreateFileList("UserData\\AirWingSettings_*.Tag", true);
    if (saved) {
        if (AirWingSettings* current = AirWingSettings::FileList(airWing)) {
            AirWingSettings::SetInstance(current);
            current->SetSaved(true);
        }
        debug("STATUS: Save: \"%s\" as %s\n", description, airWing);
    }
    UIMessageLine(window, saved ? kSaved : kNotSaved, kSavedLineTime);
    SetUICursor(UI_CURSOR_NORMAL);
}

// Gives the lowest number for which neither file exists, so the number of a deleted save is used
// again, or -1 when all are taken. Both are tested because the pair shares one number, padded to
// four digits: 7 gives AirWingSettings_0007.Tag. The name patterns must stay the same as in
// UIDefaultSaveButtonHandler.
int UINewSaveGameNumber() {
    for (int n = kUIFirstSaveNumber; n <= kUILastSaveNumber; ++n) {
        char airWing[81], campaign[81];
        std::snprintf(airWing, sizeof airWing, "AirWingSettings_%.4d.Tag", n);
        std::snprintf(campaign, sizeof campaign, "TESSELSettings_%.4d.Tag", n);
        if (!FileSettings::Find(airWing, false) && !FileSettings::Find(campaign, false)) return n;
    }
    return -1;
}
