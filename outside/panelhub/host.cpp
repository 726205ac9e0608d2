// The front end's host: its own screen window inside the program's main
// window, the framework set up over it, its own message loop, and message
// 0x2003 with the framework's exit code once the window is gone.
#include "outside/panelhub/host.h"
#include "outside/panelhub/panelhub.h"

#include <cstring>

#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/controls.h"
#include "platform/inputscript.h"
#include "platform/cursor.h"
#include "platform/menu.h"
#include "platform/module.h"
#include "platform/user.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

// The front end's ten cursors, carried by this module for LoadCursorA
// (platform/cursor.h): the framework loads them by name (UIResources::Load).
namespace {

// Runs one front end from start to finish: PanelhubRunFrontEnd makes a child window, hands it to
// the UIMaster instance, loads the first screen and pumps messages until that window is gone.
// HostProc turns button and menu clicks into posted UM_NOTIFY messages, and ToScreen passes what
// it does not finish itself to the current screen's procedure. A timer drives network traffic and
// hover animation in between. EndFrontEnd takes the setup down again, normally by way of WM_CLOSE.
// The main window and the planning menu are kept in file-level variables, so only one front end
// can run at a time.
constexpr const char* kNormalRows[] = {
    "#...........",
    "##..........",
    "#o#.........",
    "#oo#........",
    "#ooo#.......",
    "#oooo#......",
    "#ooooo#.....",
    "#oooooo#....",
    "#ooooooo#...",
    "#oooooooo#..",
    "#ooooo#####.",
    "#oo#oo#.....",
    "#o#.#oo#....",
    "##..#oo#....",
    "#....#oo#...",
    ".....#oo#...",
    "......##....",
};
// The same outline as kNormalRows with g where that has o, so a change of shape belongs in both
// tables.
constexpr const char* kNormal2Rows[] = {
    "#...........",
    "##..........",
    "#g#.........",
    "#gg#........",
    "#ggg#.......",
    "#gggg#......",
    "#ggggg#.....",
    "#gggggg#....",
    "#ggggggg#...",
    "#gggggggg#..",
    "#ggggg#####.",
    "#gg#gg#.....",
    "#g#.#gg#....",
    "##..#gg#....",
    "#....#gg#...",
    ".....#gg#...",
    "......##....",
};
// The table entry's point 4, 0 lies on the top edge of the raised finger.
constexpr const char* kSelectRows[] = {
    "....##..........",
    "...#oo#.........",
    "...#oo#.........",
    "...#oo#.........",
    "...#oo###.......",
    "...#oo#oo##.....",
    ".###oo#oo#o##...",
    "#oo#oooooo#o#...",
    "#ooooooooooo#...",
    ".#oooooooooo#...",
    "..#ooooooooo#...",
    "..#oooooooo#....",
    "...#ooooooo#....",
    "....#ooooo#.....",
    "....#ooooo#.....",
    "....#######.....",
};
constexpr const char* kSelect2Rows[] = {
    "....##..........",
    "...#gg#.........",
    "...#gg#.........",
    "...#gg#.........",
    "...#gg###.......",
    "...#gg#gg##.....",
    ".###gg#gg#g##...",
    "#gg#gggggg#g#...",
    "#ggggggggggg#...",
    ".#gggggggggg#...",
    "..#ggggggggg#...",
    "..#gggggggg#....",
    "...#ggggggg#....",
    "....#ggggg#.....",
    "....#ggggg#.....",
    "....#######.....",
};
// The point 8, 8 falls in the narrow waist, the middle of the 16 by 16 picture.
constexpr const char* kWaitingRows[] = {
    "################",
    "#oooooooooooooo#",
    ".#oooooooooooo#.",
    "..#oooooooooo#..",
    "...#oooooooo#...",
    "....#oooooo#....",
    ".....#oooo#.....",
    "......#oo#......",
    "......#oo#......",
    ".....#o..o#.....",
    "....#o....o#....",
    "...#o..oo..o#...",
    "..#o..oooo..o#..",
    ".#o.oooooooo.o#.",
    "#oooooooooooooo#",
    "################",
};
constexpr const char* kWaiting2Rows[] = {
    "################",
    "#gggggggggggggg#",
    ".#gggggggggggg#.",
    "..#gggggggggg#..",
    "...#gggggggg#...",
    "....#gggggg#....",
    ".....#gggg#.....",
    "......#gg#......",
    "......#gg#......",
    ".....#g..g#.....",
    "....#g....g#....",
    "...#g..gg..g#...",
    "..#g..gggg..g#..",
    ".#g.gggggggg.g#.",
    "#gggggggggggggg#",
    "################",
};
constexpr const char* kEditRows[] = {
    "###.###",
    "...#...",
    "...#...",
    "...#...",
    "...#...",
    "...#...",
    "...#...",
    "...#...",
    "...#...",
    "...#...",
    "...#...",
    "...#...",
    "...#...",
    "...#...",
    "...#...",
    "###.###",
};
constexpr const char* kInfoRows[] = {
    "....######....",
    "..##oooooo##..",
    ".#oooo##oooo#.",
    ".#oooo##oooo#.",
    "#oooooooooooo#",
    "#ooooo##ooooo#",
    "#oooo###ooooo#",
    "#ooooo##ooooo#",
    "#ooooo##ooooo#",
    "#ooooo##ooooo#",
    ".#oooo##oooo#.",
    ".#ooo####ooo#.",
    "..##oooooo##..",
    "....######....",
};
// Symmetric about row 7 and column 7, which is why its table entry has 7, 7.
constexpr const char* kMoveRows[] = {
    ".......#.......",
    "......#o#......",
    ".....#ooo#.....",
    "....#ooooo#....",
    "......#o#......",
    "..#...#o#...#..",
    ".##...#o#...##.",
    "#oo###ooo###oo#",
    ".##...#o#...##.",
    "..#...#o#...#..",
    "......#o#......",
    "....#ooooo#....",
    ".....#ooo#.....",
    "......#o#......",
    ".......#.......",
};
constexpr const char* kZoomRows[] = {
    "...#####.......",
    "..#ooooo#......",
    ".#oo...oo#.....",
    "#oo.....oo#....",
    "#o...o...o#....",
    "#o...o...o#....",
    "#o.ooooo.o#....",
    "#o...o...o#....",
    "#o...o...o#....",
    "#oo.....oo#....",
    ".#oo...oo##....",
    "..#ooooo#oo#...",
    "...#####.#oo#..",
    "..........#oo#.",
    "...........#oo#",
    "............##.",
};
// The first two numbers must match the picture's row length and row count: Normal has 17 strings
// of 12 characters. The arrays carry no size of their own here, so changing a picture means
// changing its entry too. The entry with the null name ends the list, since VexCursorTable hands
// out a bare pointer without a count.
constexpr platform::CursorImage kHostCursors[] = {
    {"Normal", 12, 17, 0, 0, kNormalRows},
    {"Normal2", 12, 17, 0, 0, kNormal2Rows},
    {"Select", 16, 16, 4, 0, kSelectRows},
    {"Select2", 16, 16, 4, 0, kSelect2Rows},
    {"Waiting", 16, 16, 8, 8, kWaitingRows},
    {"Waiting2", 16, 16, 8, 8, kWaiting2Rows},
    {"Edit", 7, 16, 3, 8, kEditRows},
    {"Info", 14, 14, 7, 7, kInfoRows},
    {"Move", 15, 15, 7, 7, kMoveRows},
    {"Zoom", 15, 16, 4, 6, kZoomRows},
    {nullptr, 0, 0, 0, 0, nullptr},
};

}  // namespace

// C linkage keeps the exported name unmangled. The table is constant static data, so the caller
// must not free it.
extern "C" const platform::CursorImage* VexCursorTable() { return kHostCursors; }

namespace {

// Sent to the main window twice: with the new window in lParam once it exists, and with 0 shortly
// before it is destroyed, so the receiver can drop the handle in time.
constexpr UINT kHostNoticeWindow = 0x2001;
// Posted with the exit code in lParam, or 0 when the front end could not start. It is not posted
// when the loop ended on WM_QUIT.
constexpr UINT kHostEndPhase = 0x2003;
constexpr const char* kScreenClass = "vexsimFrontEnd";
constexpr const char* kHostModule = "PANELHUB.DLL";
// Network traffic and the hover animations, every 100 ms.
constexpr UINT_PTR kTickTimer = 1001;
constexpr UINT kTickMs = 100;
// The front end's screens are palettised.
constexpr int kDepth = 8;

HWND g_main = nullptr;

// The planning map's menu (screen 14): item 51000 + n mirrors toolbar button
// 24000 + n and is labelled with that button's help text up to its count.
constexpr int kPlanningScreen = 14;
constexpr UINT kFirstPlanningItem = 51001, kLastPlanningItem = 51062;
// Built on the first visit to screen 14, reused on later visits and destroyed by EndFrontEnd.
HMENU g_planningMenu = nullptr;

// Gives the string number for an item's label. Item 51003 stands for button 24003 and yields 2979;
// the four buttons listed first have texts outside that regular offset.
int PlanningItemText(UINT item) {
    const int button = static_cast<int>(item) - 51000 + 24000;
    if (button == 24001) return 2976;
    if (button == 24002) return 2977;
    if (button == 24022) return 3998;
    if (button == 24023) return 3999;
    return button - 21024;
}

HMENU MakePlanningMenu() {
    HMENU bar = CreateMenu();
    HMENU planning = CreatePopupMenu(), display = CreatePopupMenu(), route = CreatePopupMenu();
    for (UINT item = kFirstPlanningItem; item <= kLastPlanningItem; ++item) {
        char text[256] = {};
        // The limit of 255 on a zeroed buffer of 256 keeps a terminator at the end.
        SystemSettings::WindowsLoadString(PlanningItemText(item), text, 255);
        if (char* count = std::strchr(text, '%')) *count = 0;
        // Runs after the cut at the percent sign, because the cut can leave a dangling separator:
        // "Name (%d)" becomes "Name (" and then "Name".
        for (size_t n = std::strlen(text); n > 0 && std::strchr(" :(", text[n - 1]); --n) text[n - 1] = 0;
        // What neither test catches goes to the Map popup, for example 51001, 51003 to 51008 and
        // 51061.
        const bool isSwitch = (item >= 51009 && item <= 51051) || item == 51054 || item == 51056;
        const bool isRoute = (item >= 51057 && item <= 51060) || item == 51002;
        AppendMenuA(isSwitch ? display : isRoute ? route : planning, MF_STRING, item, text);
    }
    // Attaching a popup makes it part of the bar, so destroying the bar later frees all three.
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(planning), "Map");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(display), "Display");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(route), "Route");
    return bar;
}

// After each switch: the menu is the framework's only while screen 14 is up.
void SetScreenMenu() {
    UIMaster* master = UIMaster::Instance();
    if (!master) return;
    const bool planning = master->Screen() == kPlanningScreen;
    if (planning && !g_planningMenu) g_planningMenu = MakePlanningMenu();
    master->SethMenu(planning ? g_planningMenu : nullptr);
    // A null menu takes the bar off the main window without destroying it, so g_planningMenu stays
    // usable for the next visit.
    if (g_main) SetMenu(g_main, planning ? g_planningMenu : nullptr);
}

// The procedure is looked up for each message because it changes with the screen. Without a master
// or a screen procedure, as while the window is being created, the system default answers.
LRESULT ToScreen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    UIMaster* master = UIMaster::Instance();
    auto procedure = master ? master->UIWndProcScreen() : nullptr;
    return procedure ? procedure(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

void Tick(HWND window) {
    // The connection is a table of function pointers, so each is tested before it is called.
    if (G_fpNetConnection.Connected && G_fpNetConnection.Connected() && G_fpNetConnection.ProcessIncoming) {
        G_fpNetConnection.ProcessIncoming(0);
    }
    // Turns the cursor's screen position into window coordinates: cursor 500, 300 with the client
    // origin at 100, 50 gives 400, 250. Outside the window the result can be negative.
    POINT cursor{};
    GetCursorPos(&cursor);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    if (UIMaster* master = UIMaster::Instance()) master->AnimateWindows(POINT{cursor.x - origin.x, cursor.y - origin.y});
}

// The order matters: the timer stops first so that no new ticks are made, the screen goes before
// the graphics and resources it draws with, and the window goes last because the teardown still
// needs its handle.
void EndFrontEnd(HWND window) {
    KillTimer(window, kTickTimer);
    UIFreeScreen();
    if (UIMaster* master = UIMaster::Instance()) master->DestroyToolTip();
    // Withdrawn before the graphics end, since the registered taker is a graphics function.
    platform::input::SetFrameTaker(nullptr);
    UIGraphicsTerm(window);
    if (UIResources* resources = UIResources::Instance()) resources->Free();
    SendMessageA(g_main, kHostNoticeWindow, 0, 0);
    if (UIMaster* master = UIMaster::Instance()) master->SethMenu(nullptr);
    if (g_planningMenu) {
        // The bar must be off the main window before it is destroyed, or that window would hold a
        // dead handle. Clearing the variable makes the next front end build a fresh menu.
        SetMenu(g_main, nullptr);
        DestroyMenu(g_planningMenu);
        g_planningMenu = nullptr;
    }
    DestroyWindow(window);
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case UM_FREESCREEN:
            // A non-null lParam is a module handle whose reference is given up here, before the
            // menu is matched to the current screen.
            if (lParam) FreeLibrary(reinterpret_cast<HMODULE>(lParam));
            SetScreenMenu();
            return 0;
        case WM_COMMAND:
            // The planning menu's items act as the toolbar's buttons.
            if (lParam == 0 && LOWORD(wParam) >= kFirstPlanningItem && LOWORD(wParam) <= kLastPlanningItem) {
                // A zero lParam marks a menu command, as controls send their window handle there.
                // The notice carries the item's own number, such as 51005, not the button's 24005.
                PostMessageA(window, UM_NOTIFY, LOWORD(wParam), UM_NOTIFY_CLICKED);
                return 0;
            }
            if (HIWORD(wParam) == BN_CLICKED && lParam) {
                UIMaster* master = UIMaster::Instance();
                // A handle the framework does not know falls through, and the screen gets the
                // plain WM_COMMAND.
                if (Panelwnd* control = master ? master->FindWindowA(reinterpret_cast<HWND>(lParam)) : nullptr) {
                    control->PlayActivateSound();
                    debug("STATUS: panelhub: control %d clicked\n", control->Id());
                    // Posted, not sent, so the control's own click handling has returned before
                    // the screen acts, which may include removing that control.
                    PostMessageA(window, UM_NOTIFY, static_cast<WPARAM>(control->Id()), UM_NOTIFY_CLICKED);
                    return 0;
                }
            }
            break;
        // When the screen answers zero, it is next offered the ordinary WM_SETCURSOR as well.
        case WM_SETCURSOR:
            // A screen may set its own cursor (the planning map's by mode).
            if (ToScreen(window, UM_SETCURSOR, wParam, lParam)) return TRUE;
            break;
        case WM_TIMER:
            // Timers with other ids go on to the screen.
            if (wParam == kTickTimer) {
                Tick(window);
                return 0;
            }
            break;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC:
            // These messages expect a background brush as their result, with the control in lParam
            // and its drawing context in wParam.
            return reinterpret_cast<LRESULT>(UIColorText(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), 1));
        case WM_CLOSE:
            // The default handling would destroy the window without the teardown, so the message
            // stops here.
            EndFrontEnd(window);
            return 0;
        case WM_PAINT: {
            // The framework paints the controls; the window itself only
            // needs to be valid again.
            LRESULT result = ToScreen(window, message, wParam, lParam);
            // Without this the area would stay invalid and Windows would keep producing WM_PAINT.
            ValidateRect(window, nullptr);
            return result;
        }
    }
    return ToScreen(window, message, wParam, lParam);
}

HWND CreateScreenWindow(HINSTANCE instance, HWND mainWindow) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kScreenClass;
    RegisterClassA(&windowClass);  // already there from an earlier front end: fine
    RECT client{};
    GetClientRect(mainWindow, &client);
    // Messages sent during this call already reach HostProc, before the master has been given the
    // window.
    return CreateWindowExA(0, kScreenClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, client.right,
                           client.bottom, mainWindow, nullptr, instance, nullptr);
}

// Only the width counts: 1280 gives 2, 800 gives 1 and 640 gives 0.
int ResolutionOf(int width) { return width >= 1024 ? 2 : width >= 800 ? 1 : 0; }

}  // namespace

// Blocks until the front end is over. The return value is 0 on every path; the outcome travels in
// the kHostEndPhase message.
int PanelhubRunFrontEnd(HINSTANCE instance, HWND mainWindow, int screen, int parameter) {
    g_main = mainWindow;
    UIMaster* master = UIMaster::Instance();
    if (!master || !UIResources::Instance()) {
        debug("ERROR: panelhub: the window library has not started; the front end quits\n");
        PostMessageA(mainWindow, kHostEndPhase, 0, 0);
        return 0;
    }
    HWND window = CreateScreenWindow(instance, mainWindow);
    if (!window) {
        debug("ERROR: panelhub: the front end's window cannot be made; the front end quits\n");
        PostMessageA(mainWindow, kHostEndPhase, 0, 0);
        return 0;
    }
    SendMessageA(mainWindow, kHostNoticeWindow, 0, reinterpret_cast<LPARAM>(window));
    RECT client{};
    GetClientRect(window, &client);
    // This lookup adds no reference to the module, so nothing is released for it at the end.
    HMODULE module = GetModuleHandleA(kHostModule);
    master->SethWnd(window);
    master->SethModule(module);
    master->SethInstance(instance);
    master->SetScreenResolution(ResolutionOf(client.right));
    // The master outlives a single front end, so a code left by the previous one must be cleared.
    master->SetExitCode(0);
    UIResources::Instance()->Load(window, module);
    master->CreateToolTip();
    // A failure here is only logged; the screen still loads and the message loop still runs.
    if (!UIGraphicsInit(window, client.right, client.bottom, kDepth, true, true))
        debug("ERROR: panelhub: the front end's display cannot be opened; nothing is drawn\n");
    platform::input::SetFrameTaker(UIGraphicsSaveToFile);  // the script's "ui frame" steps
    SetTimer(window, kTickTimer, kTickMs, nullptr);
    debug("STATUS: panelhub: front end window %d x %d, first screen %d (%d)\n", client.right, client.bottom, screen,
          parameter);
    // Every front end starts with an empty return stack: the screens left
    // under the briefing at take-off are not under the debriefing, so back
    // from screen 5 after a flight reaches the menu.
    UIPushScreen(UI_SCREEN_NONE, 0);
    UILoadScreen(window, screen, false, parameter);

    MSG message;
    bool quit = false;
    // The destroyed window is the normal end signal; no quit message is needed for it.
    while (IsWindow(window)) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            // Sent, not posted, so that the teardown is finished before the loop is left.
            SendMessageA(window, WM_CLOSE, 0, 0);
            break;
        }
        if (got < 0) break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Catches the exit after a GetMessageA error, where no WM_CLOSE was handled.
    if (IsWindow(window)) EndFrontEnd(window);
    const int code = master->ExitCode();
    debug("STATUS: panelhub: front end ends with code %d\n", code);
    // This loop has swallowed the WM_QUIT meant for the whole program, so it is posted again with
    // its original code for the caller's loop.
    if (quit) PostQuitMessage(static_cast<int>(message.wParam));
    else PostMessageA(mainWindow, kHostEndPhase, 0, code);
    return 0;
}

// The host keeps nothing between front ends: its start-up and shutdown have
// nothing to set up.
void PanelhubInit() {}
void PanelhubTerm() {}

int Panelhub_(HINSTANCE instance, HWND mainWindow, int screen, int parameter) {
    return PanelhubRunFrontEnd(instance, mainWindow, screen, parameter);
}
