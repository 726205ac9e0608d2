/*
 * Turns Windows messages into virtual calls on WinApp objects, runs the main message loop, and
 * sets up and ends keyboard and joystick input. WM_CREATE ties a window to its object through the
 * window's user data; later messages look the object up there, record themselves in its current_
 * and call the matching handler. A handler that is not overridden hands current_ to
 * DefWindowProcA. Input setup needs the window and instance handles that WM_CREATE stores, so it
 * belongs in OnCreate or later.
 */
#include "shell/winapp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input/config.h"
#include "input/player.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "shell/midiplay.h"

// Only the program's own windows hold a WinApp in their user data: a
// front-end control keeps its Panelwnd there.
WinApp* WinAppOf(HWND window) {
    // A null window is expected here: the message loop passes one before it has retrieved any
    // message. A window whose procedure has been replaced by another is no longer recognised
    // either.
    if (!window || GetWindowLongPtrA(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&WinAppWindowProc))
        return nullptr;
    return reinterpret_cast<WinApp*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT WinApp::DefaultProcessing() const {
    return DefWindowProcA(current_.window, current_.message, current_.wParam, current_.lParam);
}

LRESULT WinApp::OnCreate(LPARAM) { return DefaultProcessing(); }
LRESULT WinApp::OnPaint(WPARAM) { return DefaultProcessing(); }
LRESULT WinApp::OnTimer(WPARAM) { return DefaultProcessing(); }
LRESULT WinApp::OnMove() { return DefaultProcessing(); }
LRESULT WinApp::OnSize() { return DefaultProcessing(); }
LRESULT WinApp::OnGetMinMaxInfo(MINMAXINFO*) { return DefaultProcessing(); }
LRESULT WinApp::OnChar(WPARAM, LPARAM) { return DefaultProcessing(); }
LRESULT WinApp::OnKeyDown(WPARAM, LPARAM) { return DefaultProcessing(); }
LRESULT WinApp::OnReserved(WPARAM, LPARAM) { return DefaultProcessing(); }
LRESULT WinApp::OnLButtonDown(int, int, WPARAM) { return DefaultProcessing(); }
LRESULT WinApp::OnLButtonUp(int, int, WPARAM) { return DefaultProcessing(); }
LRESULT WinApp::OnRButtonDown(int, int, WPARAM) { return DefaultProcessing(); }
LRESULT WinApp::OnRButtonUp(int, int, WPARAM) { return DefaultProcessing(); }
LRESULT WinApp::OnMouseMove(int, int, WPARAM) { return DefaultProcessing(); }

bool WinApp::OnMessage(UINT, WPARAM, LPARAM, LRESULT*) { return false; }

// The state is the low word of WM_ACTIVATE's wParam: 0 is deactivation, 1 and 2 are activation by
// other means and by a mouse click. Player and music are each checked for null, since activation
// can arrive while either does not exist.
LRESULT WinApp::OnActivate(WORD state) {
    constexpr long kAllDevices = 255;
    Player* player = Player::Instance();
    MidiPlayer* midi = MidiPlayer::Instance();
    if (state) {
        if (player) player->ResumeEvents(kAllDevices);
        if (midi) midi->Resume();
    } else {
        if (player) player->SuspendEvents(kAllDevices);
        if (midi) midi->Pause();
    }
    return DefaultProcessing();
}

LRESULT CALLBACK WinAppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WinApp* app = WinAppOf(window);
    // Windows sends some messages, WM_NCCREATE among them, before WM_CREATE has bound an object;
    // they get default processing. Past this line app is null only for WM_CREATE, which sets it
    // itself.
    if (!app && message != WM_CREATE) return DefWindowProcA(window, message, wParam, lParam);
    if (app) app->current_ = {window, message, wParam, lParam};

    // Mouse positions are the two unsigned 16-bit halves of lParam.
    const int x = LOWORD(lParam);
    const int y = HIWORD(lParam);
    switch (message) {
    case WM_CREATE: {
        // Every window is created with its object as the creation parameter.
        app = static_cast<WinApp*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        // The binding, current_, the instance and the window are all set before OnCreate runs, so
        // an override can use Window() or DefaultProcessing(), and messages sent to the window
        // during OnCreate already find the object.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(app));
        app->current_ = {window, message, wParam, lParam};
        app->SetInstance(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)));
        app->SetWindow(window);
        // The result decides whether creation goes on: -1 makes Windows destroy the window and the
        // create call return null.
        return app->OnCreate(lParam);
    }
    case WM_DESTROY:
        // The user data is not cleared here, and WM_NCDESTROY still follows and writes current_,
        // so the object must outlive the window's last message.
        app->OnDestroy();
        return 0;
    case WM_CLOSE:
        // Default processing, which would destroy the window, is skipped; the window stays open
        // unless OnClose destroys it.
        app->OnClose();
        return 0;
    case WM_MOVE:
        return app->OnMove();
    case WM_SIZE:
        return app->OnSize();
    case WM_ACTIVATE:
        return app->OnActivate(LOWORD(wParam));
    case WM_PAINT:
        return app->OnPaint(wParam);
    case WM_GETMINMAXINFO:
        if (!app->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam))) return 0;
        break;
    case WM_KEYDOWN:
        return app->OnKeyDown(wParam, lParam);
    case WM_CHAR:
        return app->OnChar(wParam, lParam);
    case WM_TIMER:
        return app->OnTimer(wParam);
    case WM_MOUSEMOVE:
        return app->OnMouseMove(x, y, wParam);
    case WM_LBUTTONDOWN:
        return app->OnLButtonDown(x, y, wParam);
    case WM_LBUTTONUP:
        return app->OnLButtonUp(x, y, wParam);
    case WM_RBUTTONDOWN:
        return app->OnRButtonDown(x, y, wParam);
    case WM_RBUTTONUP:
        return app->OnRButtonUp(x, y, wParam);
    case WM_SYSCOMMAND:
        // No system menu from Alt, no screen saver, no monitor power-down
        // while a program window has the focus.
        switch (wParam & 0xFFF0) {
        // Windows uses the low four bits of wParam internally, hence the mask: 0xF102 still
        // matches SC_KEYMENU, 0xF100.
        case SC_KEYMENU:
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
            return 0;
        }
        break;
    default: {
        LRESULT result = 0;
        // The result counts only when OnMessage returns true; otherwise the message goes on to
        // DefWindowProcA.
        if (app->OnMessage(message, wParam, lParam, &result)) return result;
        break;
    }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The phase is tested only between passes: a handler that sets it to 0 still has the rest of the
// queue dispatched and the idle step run. WM_QUIT returns at once, without either. Nothing here
// waits for a message, so idle calls repeat continuously while the queue is empty.
WPARAM RunMessageLoop(const int* phase, const bool* paused) {
    MSG msg = {};
    MSG last = {};
    while (*phase != 0) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            last = msg;
            if (msg.message == WM_QUIT) return msg.wParam;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // last keeps its value through passes without messages, so the same window goes on getting
        // idle calls. The object is looked up afresh each pass, because the window may have been
        // destroyed by its own message.
        if (WinApp* app = WinAppOf(last.hwnd)) app->OnIdle(*paused);
    }
    return last.wParam;
}

namespace {

// A data file's full path, or null.
const char* FindFile(const char* name, bool userFirst) { return FileSettings::Find(name, userFirst); }

// The cheat files count only when VEXCHEATS is set and the file exists.
const char* Choose(const char* cheatName, const char* normalName) {
    // Any value counts as set, so VEXCHEATS=0 also selects the cheat file.
    return std::getenv("VEXCHEATS") && FindFile(cheatName, false) ? cheatName : normalName;
}

// Loads the key bindings: the user's file, else the data set's. A file that
// gives the keyboard nothing is a WARNING naming it and what is wrong; the
// data set's default bindings are then used where they are usable, while
// the player's own file stays the one a save writes.
void UseBindingFile(const char* name) {
    Player* player = Player::Instance();
    const char* path = FindFile(name, true);
    const std::string problem = KeyboardConfig::Problem(path);
    if (problem.empty()) {
        player->LoadConfig(path);
        return;
    }
    const char* defaults = FindFile(name, false);
    // Defaults at the same path as the failed file are ruled out, since that file has just been
    // found unusable.
    const bool fallBack =
        defaults && (!path || std::strcmp(defaults, path) != 0) && KeyboardConfig::Problem(defaults).empty();
    debug("WARNING: key bindings %s %s; %s\n", path ? path : name, problem.c_str(),
          fallBack ? "the data set's default bindings are used" : "no key is bound");
    // The order matters: the player's file is loaded first and the defaults are then applied with
    // UpdateConfig, not LoadConfig, so that file stays the save target. Without a player's file
    // the defaults are loaded outright.
    if (path) player->LoadConfig(path);
    if (fallBack && path)
        player->UpdateConfig(defaults);
    else if (fallBack)
        player->LoadConfig(defaults);
}

}  // namespace

void WinApp::SetUpInput(bool startEvents) {
    if (const char* path = FindFile(Choose("dbgreq.ini", "playreq.ini"), true)) Player::LoadTemplates(path);

    constexpr int kRing = 16;
    constexpr long kKeyboardAndJoystick = 1 | 4;
    // The device mask is 1 | 4 = 5; the 255 that OnActivate passes covers both bits.
    Player::CreateInstance(kRing, window_, instance_, kKeyboardAndJoystick);
    QX_MemAssert(Player::Instance() != nullptr, 0, Player::Instance());

    char bindings[64];
    const char* language =
        LanguageSettings::LanguageType(LanguageSettings::LanguageIndex(SystemSettings::Language()));
    // The language's type string goes into the name: a type of "abc" would give qxplayabc.ini.
    std::snprintf(bindings, sizeof bindings, "qxplay%s.ini", language);
    UseBindingFile(Choose("dbgplay.ini", bindings));

    // Events start only after the bindings are loaded. With startEvents false, starting them is
    // left to the caller.
    if (startEvents) {
        Player::Instance()->SetDelay(10);
        Player::Instance()->BeginEvents(0, false);
    }
}

void TearDownInput() {
    if (Player* player = Player::Instance()) {
        // Events are ended while the player still exists; without a player nothing happens.
        player->EndEvents();
        Player::DestroyInstance();
    }
}
