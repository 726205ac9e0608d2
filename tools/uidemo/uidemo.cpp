// uidemo: a host for the user-interface framework over the real window,
// drawing and services libraries, showing one sample screen with a control
// of every type. Clicks and keys reach the screen as UM_NOTIFY and UM_KEYUP
// lines in the log; Options opens the options window; Exit asks before it
// ends. The art comes from the data
// set's writer (tools/uiart), the font and texts from VEXDATA.
//
//   uidemo [--width 640|800|1024]
//
// VEXINPUT scripts drive it headless (data/input/uidemo.txt).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/writers.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/controls.h"
#include "platform/inputscript.h"
#include "platform/module.h"
#include "platform/user.h"
#include "tools/uiart/uiartwriter.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

constexpr const char* kClass = "vexsimUIDemo";
constexpr UINT_PTR kTickTimer = 1001;

// Takes the fields that differ between the sample controls and gives the rest the same values;
// WS_CHILD is added here, so the rows list only their own style bits.
#define DEMO(type, appearance, cls, style, x, y, cx, cy, id)                                                   \
    {kUIControlCheck, type, appearance, 0, cls, 0, WS_CHILD | (style), x, y, cx, cy, id, 0x5000, 0, 0, 0, 10, 0, \
     -1, -1, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0}

// The empty last entry ends the table, and main leaves it out of the count it logs. The positions
// fit a 1024 x 768 screen: the Exit button ends at 980 x 734. InitScreen and kTexts find the
// controls by these ids, so a changed id must change there too.
_UI_CONTROL g_sample[] = {
    DEMO(UI_TYPE_IMAGESTATIC, 0, "STATIC", 0, 32, 24, 64, 32, 3001),
    DEMO(UI_TYPE_TEXTSTATIC, 0, "STATIC", 0, 120, 24, 300, 32, 3002),
    DEMO(UI_TYPE_BITMAP, 0, "STATIC", 0, 440, 24, 128, 96, 3003),
    DEMO(UI_TYPE_OVERLAYTEXT, 0, "STATIC", SS_CENTER, 600, 24, 380, 32, 3004),
    DEMO(UI_TYPE_BUTTON, UI_APPEARANCE_PUSHBUTTON, "BUTTON", BS_PUSHBUTTON, 32, 140, 200, 44, 3005),
    DEMO(UI_TYPE_BUTTON, UI_APPEARANCE_CHECKBOX, "BUTTON", BS_AUTOCHECKBOX, 260, 140, 200, 38, 3006),
    DEMO(UI_TYPE_BUTTON, UI_APPEARANCE_RADIOBUTTON, "BUTTON", BS_AUTORADIOBUTTON, 480, 140, 200, 38, 3007),
    DEMO(UI_TYPE_BUTTON, UI_APPEARANCE_THUMBNAIL, "BUTTON", BS_PUSHBUTTON, 700, 140, 60, 44, 3008),
    DEMO(UI_TYPE_GROUPBOX, 0, "BUTTON", BS_GROUPBOX, 32, 210, 460, 150, 3009),
    DEMO(UI_TYPE_LINE, 0, "BUTTON", 0, 520, 210, 460, 4, 3010),
    DEMO(UI_TYPE_FRAMEDEDIT, 0, "EDIT", 0, 56, 250, 200, 28, 3011),
    DEMO(UI_TYPE_EDIT, 0, "EDIT", 0, 56, 300, 200, 28, 3012),
    DEMO(UI_TYPE_RICHEDIT, 0, "RichEdit", 0, 520, 230, 460, 60, 3013),
    DEMO(UI_TYPE_LISTBOX, 0, "LISTBOX", 0, 520, 310, 200, 100, 3014),
    DEMO(UI_TYPE_COMBOBOX, 0, "COMBOBOX", CBS_DROPDOWNLIST, 760, 310, 200, 24, 3015),
    DEMO(UI_TYPE_COMBOBOX2, 0, "COMBOBOX", CBS_DROPDOWNLIST, 760, 350, 200, 24, 3016),
    DEMO(UI_TYPE_COMBOBOX3, 0, "COMBOBOX", CBS_DROPDOWNLIST, 760, 390, 200, 24, 3017),
    DEMO(UI_TYPE_SCROLLBAR, 0, "SCROLLBAR", SBS_HORZ, 32, 440, 400, 16, 3018),
    DEMO(UI_TYPE_SCROLLBAR2, 0, "SCROLLBAR", SBS_VERT, 460, 440, 16, 200, 3019),
    DEMO(UI_TYPE_TRACKBAR, 0, "msctls_trackbar32", 0, 520, 440, 300, 40, 3020),
    DEMO(UI_TYPE_TRACKBAR2, 0, "msctls_trackbar32", TBS_VERT, 860, 440, 40, 200, 3021),
    DEMO(UI_TYPE_UPDOWN, 0, "msctls_updown32", 0, 940, 440, 24, 40, 3022),
    DEMO(UI_TYPE_MESSAGEBOX, 0, "STATIC", 0, 32, 520, 400, 140, 3023),
    DEMO(UI_TYPE_BUTTON, UI_APPEARANCE_PUSHBUTTON, "BUTTON", BS_PUSHBUTTON, 560, 690, 200, 44, kUIIdOptions),
    DEMO(UI_TYPE_BUTTON, UI_APPEARANCE_PUSHBUTTON, "BUTTON", BS_PUSHBUTTON, 780, 690, 200, 44, kUIIdExit),
    {},
};
#undef DEMO

// Pairs of control id and text. The ids are strings so that both columns fit one array; InitScreen
// converts them with atoi.
const char* const kTexts[][2] = {
    {"3002", "A static text"},       {"3004", "Overlay text, centred"}, {"3005", "Push"},
    {"3006", "Check"},               {"3007", "Radio"},                 {"3009", "Group box"},
    {"3011", "Framed edit"},         {"3012", "Edit"},                  {"3013", "Rich edit text"},
    {"3015", "Combo"},               {"3016", "Combo 2"},               {"3017", "Combo 3"},
    {"1002", "Exit"},                {"1004", "Options"},
};

// Global because DrawBitmap is installed as a plain function and has no other way to reach the
// images. main fills it before it installs the hook.
std::vector<uiart::Image> g_images;

bool DrawBitmap(DrawBitmapByIDRecord r) {
    const RECT& d = r.destination;
    return uiart::DrawImage(g_images, r.what, r.target, d.left, d.top, d.right, d.bottom);
}

// Serves both the framework's hook and main's own call. The colours go through their binary form
// because that is what FromBinary reads; an id other than the archive's palette gives null.
Palette* LoadPalette(int id) {
    if (id != uiart::kPaletteId) return nullptr;
    const std::vector<uint8_t> colours = WritePaletteData(uiart::Palette());
    return Palette::FromBinary(colours.data(), Palette::kMaxEntries, kFormatRGB, colours.size());
}

// Looks each control up by id, so the controls must exist by the time UM_INITSCREEN arrives.
void InitScreen(HWND window) {
    for (const auto& [id, text] : kTexts) SetWindowTextA(GetDlgItem(window, std::atoi(id)), text);
    SendMessageA(GetDlgItem(window, 3001), UM_SETIMAGE, UM_IMAGE_RESOURCE | UM_IMAGE_FLAG, 10215);
    SendMessageA(GetDlgItem(window, 3003), UM_SETIMAGE, UM_IMAGE_RESOURCE | UM_IMAGE_FLAG, 10245);
    for (int id : {3015, 3016, 3017}) SendMessageA(GetDlgItem(window, id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("First"));
    SendMessageA(GetDlgItem(window, 3014), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("A list row"));
    // The range is set before the position because a scroll bar keeps its position within its
    // range; 4 of 0 to 10 starts the thumb a little before the middle.
    SetScrollRange(GetDlgItem(window, 3018), SB_CTL, 0, 10, FALSE);
    SetScrollPos(GetDlgItem(window, 3018), SB_CTL, 4, FALSE);
    SetScrollRange(GetDlgItem(window, 3019), SB_CTL, 0, 10, FALSE);
    // MAKELPARAM packs the minimum, 0, in the low word and the maximum, 10, in the high word.
    SendMessageA(GetDlgItem(window, 3020), TBM_SETRANGE, FALSE, MAKELPARAM(0, 10));
    SendMessageA(GetDlgItem(window, 3021), TBM_SETRANGE, FALSE, MAKELPARAM(0, 10));
}

LRESULT CALLBACK DemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // For a control, the high word of wParam is the notification, the low word the id, and
            // lParam the control's window; a menu command has a zero lParam and falls through. The
            // click is posted, not handled here, so that the button finishes its own click before
            // a handler opens a window or closes the screen. A click on Push comes back as
            // UM_NOTIFY with 3005.
            if (HIWORD(wParam) == BN_CLICKED && lParam) {
                PostMessageA(window, UM_NOTIFY, LOWORD(wParam), UM_NOTIFY_CLICKED);
                return 0;
            }
            break;
        case UM_INITSCREEN: InitScreen(window); return 0;
        case UM_NOTIFY:
            debug("STATUS: uidemo: UM_NOTIFY(%d, 0x%lx)\n", static_cast<int>(wParam), static_cast<long>(lParam));
            if (wParam == static_cast<WPARAM>(kUIIdExit) && lParam == UM_NOTIFY_CLICKED) UIDefaultExitButtonHandler(window);
            if (wParam == static_cast<WPARAM>(kUIIdOptions) && lParam == UM_NOTIFY_CLICKED) {
                UIDefaultOptionsButtonHandler(window);
                // The volume is read after the handler has returned, so the log shows the setting
                // as it stands then.
                debug("STATUS: uidemo: the options window closed; music volume %d\n", SystemSettings::MusicVolume());
            }
            return 0;
        case UM_KEYUP:
            debug("STATUS: uidemo: UM_KEYUP(0x%02x, %d)\n", static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC:
            // These messages carry the device context in wParam and the control in lParam. The
            // result is the background brush, so it has to be returned and not dropped for the
            // default handling.
            return reinterpret_cast<LRESULT>(UIColorText(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), 1));
        case WM_TIMER:
            if (wParam == kTickTimer) {
                POINT cursor{};
                GetCursorPos(&cursor);
                // GetCursorPos gives screen coordinates, while AnimateWindows is passed a point
                // relative to this window.
                ScreenToClient(window, &cursor);
                if (UIMaster* master = UIMaster::Instance()) master->AnimateWindows(cursor);
                return 0;
            }
            break;
        case WM_CLOSE:
            // The timer stops first, so that no new tick is raised for controls being torn down,
            // and the controls go while their parent still exists. DestroyWindow then brings
            // WM_DESTROY, whose quit message ends the loop in main.
            KillTimer(window, kTickTimer);
            UIDestroyControls(window, nullptr);
            DestroyWindow(window);
            return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    int width = 1024;
    // The loop stops one short of the end so that argv[i + 1] exists; a trailing --width without a
    // value is ignored and 1024 stays. When the option is repeated, the last one counts. Text that
    // is not a number becomes 0, which the check below refuses.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--width") == 0) width = std::atoi(argv[i + 1]);
    if (width != 640 && width != 800 && width != 1024) {
        std::fprintf(stderr, "usage: uidemo [--width 640|800|1024]\n");
        return 2;
    }
    // Keeps the screen at 4:3: 640 gives 480, 800 gives 600 and 1024 gives 768.
    const int height = width * 3 / 4;
    // Settings come up first and go down last. A failure can return at once because nothing else
    // has been started yet.
    if (!SettingsInit()) return 1;
    PanelwndInit();
    PanelgfxInit();
    PanelsvcInit();
    g_images = uiart::Images(UIBitmapFont());
    // Both hooks are set before any control is created, so that bitmaps and palettes asked for by
    // id come from the generated art.
    G_fpMiscellaneous.DrawBitmapByID = DrawBitmap;
    G_fpMiscellaneous.LoadPaletteByID = LoadPalette;

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DemoProc;
    windowClass.lpszClassName = kClass;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, kClass, "uidemo", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                                  nullptr, nullptr);
    SetActiveWindow(window);
    UIMaster* master = UIMaster::Instance();
    master->SethWnd(window);
    // The resolution is passed as a step, not a size: 0 for 640, 1 for 800, 2 for 1024.
    master->SetScreenResolution(width >= 1024 ? 2 : width >= 800 ? 1 : 0);
    // The cursors are the host module's, as vexsim's front end has them.
    HMODULE host = LoadLibraryA("PANELHUB.DLL");
    if (!UIResources::Instance()->Load(window, host)) debug("WARNING: uidemo: the host module's cursors are missing\n");
    SetCursor(UIResources::Instance()->Cursor(UI_CURSOR_NORMAL));
    UIGraphicsInit(window, width, height, 8, true, false);
    // main keeps this pointer because it has to free the palette itself after the graphics have
    // ended.
    Palette* palette = LoadPalette(uiart::kPaletteId);
    UIGraphicsSetPalette(palette);
    UIGraphicsClearScreen();
    platform::input::SetFrameTaker(UIGraphicsSaveToFile);  // the script's "ui frame" steps
    // A tick every 100 ms, about ten animation steps a second; DemoProc recognises it by the same
    // id.
    SetTimer(window, kTickTimer, 100, nullptr);
    debug("STATUS: uidemo: sample screen of %zu controls at %d x %d\n", sizeof g_sample / sizeof g_sample[0] - 1, width,
          height);
    // Comes after the window, resolution, cursors, palette and hooks are set up, since the
    // controls are made and drawn with them.
    UICreateControls(window, g_sample, nullptr, 0);

    MSG message;
    // Testing for more than 0 ends the loop both on the quit message, which gives 0, and on an
    // error, which gives -1.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    debug("STATUS: uidemo: ends with code %d\n", master->ExitCode());
    // The frame taker is cleared before the graphics end, so that no script step can ask for a
    // frame that is no longer there. The modules then close in the reverse of the order they were
    // started.
    platform::input::SetFrameTaker(nullptr);
    UIGraphicsTerm(window);
    UIGraphicsFreePalette(palette);
    UIResources::Instance()->Free();
    PanelsvcTerm();
    PanelgfxTerm();
    PanelwndTerm();
    SettingsTerm();
    return 0;
}
