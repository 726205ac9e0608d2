// The state shared by the window and message parts of the user layer
// (internal). One lock guards it; it is never held while a window
// procedure runs.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/user.h"

namespace platform::detail {

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    bool system = false;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};  // in the parent's coordinates for a child, else the screen's
    HWND parent = nullptr;  // the parent of a child, the owner of a pop-up
    HMENU menu = nullptr;   // a child's id
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    std::string text;
    HGDIOBJ font = nullptr;  // WM_SETFONT's
    std::vector<BYTE> extra;
    DWORD thread = 0;
    bool hasUpdate = false;
    bool erase = false;  // the update wants its background erased (WM_ERASEBKGND)
    RECT update{};
    bool hiddenByOwner = false;
    bool destroying = false;

    bool IsChild() const { return style & WS_CHILD; }
    bool Visible() const { return style & WS_VISIBLE; }
};

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    DWORD due;
};

struct Queue {
    std::deque<MSG> posted;
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    std::condition_variable wake;
};

struct UserState {
    std::mutex lock;
    std::map<uintptr_t, std::shared_ptr<Window>> windows;  // in creation order
    uintptr_t nextWindow = 0x10000;
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
    std::map<DWORD, std::shared_ptr<Queue>> queues;
    HWND active = nullptr;
    HWND lastActive = nullptr;
    HWND focus = nullptr;
};

UserState& User();

// Callers hold User().lock.
std::shared_ptr<Window> FindWindowLocked(HWND window);
Queue& QueueOfLocked(DWORD thread);
bool IsSelfOrDescendantLocked(HWND window, HWND ancestor);
bool IsShownLocked(const Window& window);  // visible with every parent

// Removes a window's queued messages and timers (caller holds the lock).
void ForgetWindowLocked(HWND window);

// Calls the window's procedure without the lock; 0 for no window.
LRESULT CallWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The cursor position, for MSG::pt.
POINT CursorPosition();

}  // namespace platform::detail
