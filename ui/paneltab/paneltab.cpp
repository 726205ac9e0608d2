/*
 * Runs the options window as a modal loop and returns which button closed it. Paneltab starts all
 * tabs, creates the window and pumps messages until WM_QUIT; OptionsProc builds the tab control
 * and swaps pages, and just the selected tab has a dialog at a time. Leaving a tab, or pressing
 * either button, first calls that tab's apply function from kTabRows. WM_DESTROY then removes the
 * page, ends all tabs and posts the result. The window's state is in file-level variables, so a
 * second call must not start while one is running.
 */
#include "ui/paneltab/paneltab.h"

#include <cstdio>
#include <cstring>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "ui/paneltab/tabs.h"

int32_t PaneltabReference = 0;

namespace {

// What the frame needs to know of a tab. start and end run once per options window for every tab,
// shown or not, while the dialog procedure serves a page that may be created several times in
// between.
struct TabRow {
    const char* dialogTemplate;
    DLGPROC procedure;
    void (*start)();
    void (*end)();
    void (*apply)(HWND owner);  // null: nothing to apply
};

// The row number is the tab's index in the control and also the offset of its label from
// kPaneltabFirstLabel, so rows and label texts must keep the same order.
const TabRow kTabRows[kPaneltabTabs] = {
    {"SystemSettings", PaneltabSystemSettingsDlgProc, PaneltabSystemSettingsInit, PaneltabSystemSettingsTerm,
     PaneltabSystemSettingsApply},
    {"GraphicsSettings", PaneltabGraphicsSettingsDlgProc, PaneltabGraphicsSettingsInit, PaneltabGraphicsSettingsTerm,
     PaneltabGraphicsSettingsApply},
    {"PlayerPreferences", PaneltabPlayerPreferencesDlgProc, PaneltabPlayerPreferencesInit,
     PaneltabPlayerPreferencesTerm, PaneltabPlayerPreferencesApply},
    {"KeyboardRemap", PaneltabKeyboardRemapDlgProc, PaneltabKeyboardRemapInit, PaneltabKeyboardRemapTerm, nullptr},
    {"TheaterSetup", PaneltabTheaterSetupDlgProc, PaneltabTheaterSetupInit, PaneltabTheaterSetupTerm, nullptr},
};

// One options window at a time; nothing of it outlives a call.
int g_result = 0;
HWND g_tabControl = nullptr;
// The dialog of the selected tab, or null between two pages and when it could not be made.
HWND g_page = nullptr;
HMODULE g_module = nullptr;
HCURSOR g_cursor = nullptr;
// Unlike the window's state, these two counts are not reset by Paneltab and run on from one call
// to the next.
int g_starts[kPaneltabTabs] = {};
int g_ends[kPaneltabTabs] = {};

// Gives -1 without a tab control; the control itself answers -1 when no tab is selected. Callers
// check the range before using it as a row number.
int CurrentTab() {
    return g_tabControl ? static_cast<int>(SendMessageA(g_tabControl, TCM_GETCURSEL, 0, 0)) : -1;
}

void ApplyCurrent(HWND window) {
    const int tab = CurrentTab();
    if (tab >= 0 && tab < kPaneltabTabs && kTabRows[tab].apply) kTabRows[tab].apply(window);
}

void PlacePage(HWND window) {
    if (!g_page || !g_tabControl) return;
    RECT area{};
    GetClientRect(window, &area);
    // With FALSE the control turns the rectangle into the area left for a page below the tabs.
    // Another 40 pixels are taken off the height.
    SendMessageA(g_tabControl, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    // In the tab control's client area, which clips the page to itself.
    MoveWindow(g_page, area.left, area.top, area.right - area.left, area.bottom - area.top - 40, TRUE);
}

void DestroyPage() {
    if (!g_page) return;
    HWND page = g_page;
    // Cleared before the window goes, so that nothing called during its destruction finds a handle
    // to a dying page.
    g_page = nullptr;
    DestroyWindow(page);
}

// Replaces the page by a new one for the selected tab. It does not apply the old page's values;
// that has to happen before, while the old tab is still selected.
void ShowTab() {
    DestroyPage();
    const int tab = CurrentTab();
    if (tab < 0 || tab >= kPaneltabTabs) return;
    g_page = CreateDialogParamA(g_module, kTabRows[tab].dialogTemplate, g_tabControl, kTabRows[tab].procedure, 0);
    if (!g_page) debug("WARNING: paneltab: the page of tab %d (\"%s\") could not be made\n", tab, kTabRows[tab].dialogTemplate);
    if (g_page) PlacePage(GetParent(g_tabControl));
}

// The pages' font, Arial at 8 points, for the frame's own controls too.
HFONT g_font = nullptr;

HWND MakeControl(HWND window, const char* className, const char* text, DWORD style, int x, int y, int cx, int cy,
                 int id) {
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWL_HINSTANCE));
    // For a child window the menu argument carries the control id, which later comes back in
    // WM_COMMAND and WM_NOTIFY.
    HWND control = CreateWindowExA(0, className, text, style, x, y, cx, cy, window,
                                   reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), instance, nullptr);
    if (!control) return nullptr;
    platform::ApplyLook(control);
    // Created with the first control and shared by all later ones, also in later calls of
    // Paneltab.
    if (!g_font) {
        LOGFONTA face{};
        // 8 points at 96 dots per inch are 10.67 pixels, which MulDiv rounds to 11. The minus sign
        // asks for character height instead of cell height.
        face.lfHeight = -MulDiv(8, 96, 72);
        face.lfWeight = FW_NORMAL;
        std::snprintf(face.lfFaceName, sizeof face.lfFaceName, "Arial");
        g_font = CreateFontIndirectA(&face);
    }
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), FALSE);
    return control;
}

void BuildContents(HWND window, int initialTab) {
    g_tabControl = MakeControl(window, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_GROUP | WS_TABSTOP,
                               112, 84, 800, 560, kPaneltabTabControl);
    if (!g_tabControl) {
        debug("WARNING: paneltab: the tab control could not be made; the options window stays empty\n");
        return;
    }
    for (int i = 0; i < kPaneltabTabs; ++i) {
        // The label lives only for one round of the loop, which is enough because the tab control
        // copies the text on insertion.
        PaneltabText label(kPaneltabFirstLabel + i);
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.iImage = -1;
        item.pszText = label.text;
        SendMessageA(g_tabControl, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    MakeControl(window, "BUTTON", PaneltabText(kPaneltabOkLabel).c_str(),
                WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON | BS_CENTER | BS_VCENTER, 312, 652,
                192, 32, kPaneltabOk);
    MakeControl(window, "BUTTON", PaneltabText(kPaneltabJoystickLabel).c_str(),
                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER, 512, 652, 192, 32,
                kPaneltabJoystick);
    SendMessageA(g_tabControl, TCM_SETCURSEL, static_cast<WPARAM>(initialTab), 0);
    // TCM_SETCURSEL does not send TCN_SELCHANGE, so the notice is sent by hand; without it the
    // window would open with no page.
    NMHDR header{g_tabControl, kPaneltabTabControl, TCN_SELCHANGE};
    SendMessageA(window, WM_NOTIFY, kPaneltabTabControl, reinterpret_cast<LPARAM>(&header));
}

LRESULT CALLBACK OptionsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            BuildContents(window, create ? static_cast<int>(reinterpret_cast<intptr_t>(create->lpCreateParams)) : 0);
            return 0;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (!header) return 0;
            // TCN_SELCHANGING arrives while the old tab is still selected, so ApplyCurrent reaches
            // the tab being left; TCN_SELCHANGE follows with the new one. Returning 0 allows the
            // change.
            if (header->code == TCN_SELCHANGING) ApplyCurrent(window);
            else if (header->code == TCN_SELCHANGE) ShowTab();
            return 0;
        }
        case WM_SIZE:
            PlacePage(window);
            return 0;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id != kPaneltabOk && id != kPaneltabJoystick) return 0;
            ApplyCurrent(window);
            // Set before DestroyWindow, because WM_DESTROY runs inside that call and posts this
            // value: 0 for OK, 1 for the joystick button.
            g_result = id == kPaneltabOk ? 0 : 1;
            DestroyWindow(window);
            return 0;
        }
        case WM_DESTROY:
            // The page goes first, so that no dialog procedure is running when the tabs' end
            // functions are called. Child windows would otherwise be destroyed only after this
            // message.
            DestroyPage();
            PostQuitMessage(g_result);
            for (int i = 0; i < kPaneltabTabs; ++i) {
                kTabRows[i].end();
                ++g_ends[i];
            }
            g_tabControl = nullptr;
            return 0;
        case WM_SETCURSOR:
            SetCursor(g_cursor);
            // TRUE ends the handling here, so the arrow of the window class does not replace this
            // cursor.
            return TRUE;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            // The class brush; nothing on this platform erases for us.
            RECT all{};
            GetClientRect(window, &all);
            FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetClassLongPtrA(window, GCLP_HBRBACKGROUND)));
            EndPaint(window, &paint);
            return 0;
        }
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of the command itself, so they are masked off before
            // comparing. The menu key, the screen saver and monitor power-down are swallowed while
            // the options are open; other commands get the default handling.
            switch (wParam & 0xFFF0) {
                case SC_KEYMENU:
                case SC_SCREENSAVE:
                case SC_MONITORPOWER: return 0;
            }
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

// Loads a string into the object's own 256-byte buffer, empty at first and terminated at the end
// whatever the load does. A temporary made inside a call, as in PaneltabPlace, lives until that
// whole statement is done.
PaneltabText::PaneltabText(int id) {
    text[0] = '\0';
    SystemSettings::WindowsLoadString(static_cast<UINT>(id), text, 255);
    text[255] = '\0';
}

// A control that the template lacks is passed over. With label 0 the item keeps its text. Nothing
// is redrawn by the move itself.
void PaneltabPlace(HWND page, int id, int x, int y, int cx, int cy, int label) {
    HWND item = GetDlgItem(page, id);
    if (!item) return;
    MoveWindow(item, x, y, cx, cy, FALSE);
    if (label) SetWindowTextA(item, PaneltabText(label).c_str());
}

void PaneltabSaveFailed(HWND owner) {
    MessageBoxA(owner, PaneltabText(kPaneltabSaveFailed).c_str(), PaneltabText(kPaneltabSaveCaption).c_str(),
                MB_OK | MB_ICONHAND);
}

int PaneltabStartSteps(int tab) { return tab >= 0 && tab < kPaneltabTabs ? g_starts[tab] : 0; }
int PaneltabEndSteps(int tab) { return tab >= 0 && tab < kPaneltabTabs ? g_ends[tab] : 0; }
HWND PaneltabPage() { return g_page; }
HWND PaneltabTabControl() { return g_tabControl; }

int Paneltab(HINSTANCE instance, HWND owner, int initialTab) {
    g_result = 0;
    g_tabControl = nullptr;
    g_page = nullptr;
    g_module = GetModuleHandleA("PANELTAB.DLL");
    g_cursor = LoadCursorA(g_module, "Normal");
    // The templates must be registered before the window exists, as WM_CREATE already makes the
    // first page from one. For the same reason all start functions run before it.
    PaneltabRegisterTemplates(g_module);
    for (int i = 0; i < kPaneltabTabs; ++i) {
        kTabRows[i].start();
        ++g_starts[i];
    }

    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = OptionsProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kPaneltabClass;
    if (!RegisterClassA(&windowClass)) {
        debug("WARNING: paneltab: \"%s\" could not be registered (error %lu); no options window\n", kPaneltabClass,
              static_cast<unsigned long>(GetLastError()));
        // The same 0 as for the OK button, so the caller cannot tell a window that failed to open
        // from one closed with OK.
        return 0;
    }
    const int width = SystemSettings::PSRx(), height = SystemSettings::PSRy();
    // Centred across the screen and placed at its top: a width of 1024 on a screen of 1920 starts
    // at 448.
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    // The tab number travels in the pointer-sized creation parameter, and WM_CREATE turns it back
    // into an int.
    HWND window = CreateWindowExA(0, kPaneltabClass, kPaneltabWindow, WS_POPUP, left, 0, width, height, owner, nullptr,
                                  instance, reinterpret_cast<LPVOID>(static_cast<intptr_t>(initialTab)));
    if (!window) {
        UnregisterClassA(kPaneltabClass, instance);
        return 0;
    }
    SystemSettings::SetDisplayingOptions(true);
    debug("STATUS: paneltab: the options window opens on tab %d\n", initialTab);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);

    MSG message{};
    BOOL got;
    // GetMessageA gives 0 for WM_QUIT and -1 for an error, so a plain truth test would go on
    // looping after an error.
    while ((got = GetMessageA(&message, nullptr, 0, 0)) != 0) {
        if (got == -1) break;
        // Lets Tab, Enter and the arrow keys work as in a dialog. The window may already be gone
        // while the last messages before WM_QUIT are handled, hence the test.
        if (IsWindow(window) && IsDialogMessageA(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // WM_QUIT carries the value given to PostQuitMessage, which is g_result.
    const int result = static_cast<int>(message.wParam);
    if (IsWindow(window)) DestroyWindow(window);
    SystemSettings::SetDisplayingOptions(false);
    // The class goes after its window, as Windows refuses to unregister one in use; the next call
    // can then register it again.
    UnregisterClassA(kPaneltabClass, instance);
    debug("STATUS: paneltab: the options window closes with %d\n", result);
    return result;
}
