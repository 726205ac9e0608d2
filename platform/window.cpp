// Window classes, windows, painting, focus and activation.
#include <algorithm>
#include <cstring>
#include <string>

#include "outside/corekit/corekit.h"
#include "platform/comctl.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/path.h"
#include "platform/userstate.h"

namespace platform::detail {

namespace {

// Declared ahead because User() below needs its address for the class table; the body comes
// further down, after the helpers that it shares the file with.
LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Builds a class that belongs to no registering program. The system flag makes UnregisterClassA
// refuse it and makes Register reject its name for each instance.
std::shared_ptr<WindowClass> SystemClass(const char* name, WNDPROC proc) {
    auto windowClass = std::make_shared<WindowClass>();
    windowClass->name = name;
    windowClass->proc = proc;
    windowClass->system = true;
    return windowClass;
}

}  // namespace

// The state that this layer's functions share, built on the first call; C++ makes that first call
// safe against a second thread. It hands out the reference without locking, so callers take
// User().lock themselves before touching windows, classes, focus or activation.
UserState& User() {
    static UserState* state = [] {
        auto* user = new UserState;  // outlives static destruction
        user->classes.push_back(SystemClass("Static", StaticProc));
        AddControlClasses(user->classes);
        AddCommonControlClasses(user->classes);
        return user;
    }();
    return *state;
}

// The caller must hold User().lock. An unknown handle gives a null pointer. The shared pointer
// keeps the Window object alive for its holder even after the entry is erased from the map.
std::shared_ptr<Window> FindWindowLocked(HWND window) {
    auto& windows = User().windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(window));
    return it == windows.end() ? nullptr : it->second;
}

// Climbs from window towards its top-level window and stops there, so a popup does not count as a
// descendant of its owner. For a button in a panel in a dialog, the button matches itself, the
// panel and the dialog.
bool IsSelfOrDescendantLocked(HWND window, HWND ancestor) {
    for (auto w = FindWindowLocked(window); w; w = w->IsChild() ? FindWindowLocked(w->parent) : nullptr) {
        if (w->handle == ancestor) return true;
    }
    return false;
}

// A top-level window is judged by its own flag, while a child also needs its whole chain of
// parents to be visible. A child whose parent is no longer in the map counts as hidden.
bool IsShownLocked(const Window& window) {
    if (!window.Visible()) return false;
    if (!window.IsChild()) return true;
    auto parent = FindWindowLocked(window.parent);
    return parent && IsShownLocked(*parent);
}

// Copies the procedure under the lock and calls it after the lock is released. The mutex is not
// recursive and window procedures call back into functions that take it, so calling with the lock
// held would hang. The same rule is why messages are sent outside the guarded blocks throughout.
LRESULT CallWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> guard(User().lock);
        if (auto w = FindWindowLocked(window)) proc = w->proc;
    }
    if (!proc) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return proc(window, message, wParam, lParam);
}

}  // namespace platform::detail

using platform::detail::CallWindow;
using platform::detail::FindWindowLocked;
using platform::detail::User;
using platform::detail::Window;
using platform::detail::WindowClass;

namespace {

using Guard = std::lock_guard<std::mutex>;

// Returns FALSE so that a failing BOOL function can set the error and return in one statement.
// Functions with other result types write it as "Fail(error), 0" or "Fail(error), nullptr".
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

std::shared_ptr<Window> Find(HWND window) {
    Guard guard(User().lock);
    return FindWindowLocked(window);
}

// The class of that name (or atom), preferring the instance's own.
std::shared_ptr<WindowClass> FindClassLocked(LPCSTR name, HINSTANCE instance) {
    std::shared_ptr<WindowClass> any;
    for (auto& windowClass : User().classes) {
        // An atom travels as a small number inside the pointer, so it must be compared as a number
        // and not read as a string.
        bool match = IS_INTRESOURCE(name) ? windowClass->atom == reinterpret_cast<uintptr_t>(name)
                                          : platform::SameNameIgnoringCase(windowClass->name, name);
        if (!match) continue;
        if (windowClass->instance == instance) return windowClass;
        // Remembers the first match of another instance as a fallback, while the loop goes on
        // looking for one of the caller's own.
        if (!any) any = windowClass;
    }
    return any;
}

// Common part of both registration calls. It returns the new atom, or 0 with the last error set.
// Names must be real, non-empty strings, since an atom cannot name a new class, and the extra
// bytes per window must lie between 0 and 40000.
ATOM Register(UINT style, WNDPROC proc, int windowExtra, HINSTANCE instance, LPCSTR name, HCURSOR cursor,
              HBRUSH background) {
    if (!proc || !name || IS_INTRESOURCE(name) || !*name || windowExtra < 0 || windowExtra > 40000) {
        return Fail(ERROR_INVALID_PARAMETER), 0;
    }
    Guard guard(User().lock);
    for (auto& windowClass : User().classes) {
        // Two instances may each register the same name. A clash is the same name within one
        // instance, or the name of a system class.
        if (platform::SameNameIgnoringCase(windowClass->name, name) &&
            (windowClass->instance == instance || windowClass->system)) {
            return Fail(ERROR_CLASS_ALREADY_EXISTS), 0;
        }
    }
    auto windowClass = std::make_shared<WindowClass>();
    windowClass->name = name;
    windowClass->atom = User().nextAtom++;
    windowClass->style = style;
    windowClass->proc = proc;
    windowClass->windowExtra = windowExtra;
    windowClass->instance = instance;
    windowClass->cursor = cursor;
    windowClass->background = background;
    User().classes.push_back(windowClass);
    return windowClass->atom;
}

// Collects handles under the lock and returns them, so that callers can send messages to them with
// the lock released. The test runs with the lock held and must not take it. Handles come in
// ascending order, which is the order of creation. The list is a snapshot: a window in it may be
// gone by the time the caller reaches it.
std::vector<HWND> WindowsWhere(bool (*test)(const Window&, HWND), HWND about) {
    std::vector<HWND> found;
    Guard guard(User().lock);
    for (auto& [handle, window] : User().windows) {
        if (test(*window, about)) found.push_back(window->handle);
    }
    return found;
}

// The parent field has two meanings: for a child it is the window that contains it, for others the
// window that owns it. These two tests keep the meanings apart.
bool IsChildOf(const Window& window, HWND parent) { return window.IsChild() && window.parent == parent; }
bool IsPopupOf(const Window& window, HWND owner) { return !window.IsChild() && window.parent == owner; }
// The unnamed handle is there to fit the signature that WindowsWhere expects.
bool IsTopLevel(const Window& window, HWND) { return !window.IsChild(); }

// Gives the window itself when it is already top-level, and null when the handle or a parent on
// the way up is unknown.
HWND TopLevelOf(HWND window) {
    Guard guard(User().lock);
    auto w = FindWindowLocked(window);
    while (w && w->IsChild()) w = FindWindowLocked(w->parent);
    return w ? w->handle : nullptr;
}

// Makes window (top-level, or null for none) the active window.
void Activate(HWND window) {
    HWND old;
    bool wasAppActive;
    {
        Guard guard(User().lock);
        old = User().active;
        // Besides saving work, this ends the recursion: a WM_ACTIVATE handler that sets the focus
        // inside the window finds it already active.
        if (old == window) return;
        wasAppActive = old != nullptr;
        // Stored before any message goes out, so handlers that ask for the active window already
        // see the new one. lastActive is left alone when window is null, which lets SetAppActive
        // return to it later.
        User().active = window;
        if (window) User().lastActive = window;
    }
    if (old) SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
    // WM_ACTIVATEAPP marks the step between having some active window and having none. Going from
    // window A to window B gives true != true and sends nothing; going from A to null gives true
    // != false and tells the top-level windows.
    if (wasAppActive != (window != nullptr)) {
        for (HWND top : WindowsWhere(IsTopLevel, nullptr)) {
            SendMessageA(top, WM_ACTIVATEAPP, window != nullptr, 0);
        }
    }
    if (window) {
        SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    } else {
        // With no window being activated there is no WM_ACTIVATE handler to move the focus, so it
        // is cleared here.
        SetFocus(nullptr);
    }
}

// Another window takes over from one that goes: its owner when shown, else
// the newest shown top-level window.
void ActivateOther(HWND leaving) {
    HWND next = nullptr;
    {
        Guard guard(User().lock);
        // Losing a window that was not active must not change the activation.
        if (User().active != leaving) return;
        auto w = FindWindowLocked(leaving);
        auto owner = w ? FindWindowLocked(w->parent) : nullptr;
        if (owner && owner->Visible() && !owner->destroying) {
            next = owner->handle;
        } else {
            // There is deliberately no break: handles grow with each window made and the map runs
            // upwards, so the last match is the newest. With no match next stays null and the
            // program ends up with no active window.
            for (auto& [handle, window] : User().windows) {
                if (window->handle != leaving && !window->IsChild() && window->Visible() && !window->destroying) {
                    next = window->handle;
                }
            }
        }
    }
    Activate(next);
}

// InvalidateRect marks a single window, and children keep their own update rectangles, so the tree
// is walked by hand.
void InvalidateTree(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
    for (HWND child : WindowsWhere(IsChildOf, window)) InvalidateTree(child);
}

// Focus leaves a window that is hidden or destroyed.
void DropFocusFrom(HWND window) {
    bool inside;
    {
        Guard guard(User().lock);
        inside = User().focus && platform::detail::IsSelfOrDescendantLocked(User().focus, window);
    }
    // Called after the guard is gone, because SetFocus takes the lock again and sends messages.
    if (inside) SetFocus(nullptr);
}

// Changes the style bit and nothing else. Messages, repainting, focus and activation are left to
// the caller, and a window that has vanished is ignored.
void SetVisible(HWND window, bool visible) {
    Guard guard(User().lock);
    if (auto w = FindWindowLocked(window)) w->style = visible ? (w->style | WS_VISIBLE) : (w->style & ~WS_VISIBLE);
}

// Goes from the parent down, while the whole tree is still in the map, so a WM_DESTROY handler can
// still reach its children.
void SendDestroy(HWND window) {
    SendMessageA(window, WM_DESTROY, 0, 0);
    for (HWND child : WindowsWhere(IsChildOf, window)) SendDestroy(child);
}

// Goes from the children up, the reverse of SendDestroy, so a parent gets WM_NCDESTROY once its
// children are removed. The message must come before the erase, as CallWindow finds the procedure
// through the map entry.
void SendNcDestroyAndRemove(HWND window) {
    for (HWND child : WindowsWhere(IsChildOf, window)) SendNcDestroyAndRemove(child);
    SendMessageA(window, WM_NCDESTROY, 0, 0);
    Guard guard(User().lock);
    platform::detail::ForgetWindowLocked(window);
    // Creation refused at WM_NCCREATE comes straight here without the orderly handover in
    // DestroyWindow, so leftover references to the handle are cleared as well.
    if (User().focus == window) User().focus = nullptr;
    if (User().active == window) User().active = nullptr;
    if (User().lastActive == window) User().lastActive = nullptr;
    User().windows.erase(reinterpret_cast<uintptr_t>(window));
}

// The GWL_ indexes name fields of the window; other indexes are byte offsets into its extra bytes.
// The width matters for the extra bytes alone: named fields come back the same through either
// entry point.
LONG_PTR ReadLong(HWND handle, int index, size_t width) {
    Guard guard(User().lock);
    auto w = FindWindowLocked(handle);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), 0;
    switch (index) {
        case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent);
        case GWL_ID: return reinterpret_cast<LONG_PTR>(w->menu);
        // The cast to LONG sign-extends where LONG_PTR is wider: a style of 0x80000000 comes back
        // negative. Callers cast it back to DWORD before testing bits, as StaticProc does.
        case GWL_STYLE: return static_cast<LONG>(w->style);
        case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
        case GWL_USERDATA: return w->userData;
    }
    // With 8 extra bytes and a width of 8, index 0 passes and index 4 fails, since 4 + 8 is more
    // than 8. The sign is tested first because -1 cast to size_t plus 8 would wrap round to 7 and
    // pass.
    if (index < 0 || static_cast<size_t>(index) + width > w->extra.size()) return Fail(ERROR_INVALID_INDEX), 0;
    if (width == 4) {
        LONG value;
        // Copied bytewise because the offset need not be aligned for the type.
        std::memcpy(&value, &w->extra[static_cast<size_t>(index)], 4);
        return value;
    }
    LONG_PTR value;
    std::memcpy(&value, &w->extra[static_cast<size_t>(index)], sizeof value);
    return value;
}

// The writing counterpart of ReadLong, with the same indexes and bounds; it returns the previous
// value. It stores and does nothing more: a changed style or parent sends no message and repaints
// nothing. A new procedure takes effect with the next message, because CallWindow looks it up each
// time.
LONG_PTR WriteLong(HWND handle, int index, LONG_PTR value, size_t width) {
    Guard guard(User().lock);
    auto w = FindWindowLocked(handle);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), 0;
    SetLastError(ERROR_SUCCESS);  // so that a previous value of 0 can be told from a failure
    LONG_PTR old = 0;
    switch (index) {
        case GWL_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWL_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(value);
            return old;
        case GWL_HWNDPARENT:
            old = reinterpret_cast<LONG_PTR>(w->parent);
            w->parent = reinterpret_cast<HWND>(value);
            return old;
        // One field serves both uses: a child's control id, which GetDlgItem compares, and a
        // top-level window's menu.
        case GWL_ID:
            old = reinterpret_cast<LONG_PTR>(w->menu);
            w->menu = reinterpret_cast<HMENU>(value);
            return old;
        case GWL_STYLE:
            old = static_cast<LONG>(w->style);
            w->style = static_cast<DWORD>(value);
            return old;
        case GWL_EXSTYLE:
            old = static_cast<LONG>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            return old;
        case GWL_USERDATA:
            old = w->userData;
            w->userData = value;
            return old;
    }
    if (index < 0 || static_cast<size_t>(index) + width > w->extra.size()) return Fail(ERROR_INVALID_INDEX), 0;
    BYTE* at = &w->extra[static_cast<size_t>(index)];
    if (width == 4) {
        LONG previous, next = static_cast<LONG>(value);
        std::memcpy(&previous, at, 4);
        std::memcpy(at, &next, 4);
        return previous;
    }
    std::memcpy(&old, at, sizeof old);
    std::memcpy(at, &value, sizeof value);
    return old;
}

// Moves the window's rectangle to the origin: {10, 20, 110, 70} becomes {0, 0, 100, 50}.
RECT ClientRect(const Window& w) { return RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top}; }

bool Covers(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Keeps one bounding rectangle instead of a list of areas. In a 100 by 50 window with {0, 0, 10,
// 10} pending, adding {90, 40, 200, 200} is first clipped to {90, 40, 100, 50} and then joined to
// {0, 0, 100, 50}. The caller holds the lock.
void InvalidateLocked(Window& w, const RECT* rect) {
    RECT area = ClientRect(w);
    if (rect) {
        area = RECT{std::max(area.left, rect->left), std::max(area.top, rect->top), std::min(area.right, rect->right),
                    std::min(area.bottom, rect->bottom)};
        // Nothing of the rectangle lies inside the window, so an update already pending stays as
        // it was.
        if (area.left >= area.right || area.top >= area.bottom) return;
    }
    if (w.hasUpdate) {
        area = RECT{std::min(area.left, w.update.left), std::min(area.top, w.update.top),
                    std::max(area.right, w.update.right), std::max(area.bottom, w.update.bottom)};
    }
    w.update = area;
    w.hasUpdate = true;
    // Set regardless here; InvalidateRect puts the earlier value back when its caller did not ask
    // for erasing.
    w.erase = true;
}

}  // namespace

namespace platform::detail {
namespace {

// The STATIC control: its text is kept, and painting asks the parent for
// colours (WM_CTLCOLORSTATIC) as Windows does, fills with the brush it
// answers and draws the text by the style's alignment, word-wrapped.
LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            HBRUSH brush = nullptr;
            if (HWND parent = GetParent(window)) {
                // The parent gets the DC as well as the window, so it can set text colours on it.
                // That is why it is asked before the text is drawn. A null answer means that the
                // background is not filled.
                brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                              reinterpret_cast<LPARAM>(window)));
            }
            RECT client{};
            GetClientRect(window, &client);
            if (brush) FillRect(dc, &client, brush);
            // One more than the length, for the terminator: a text of 2 characters needs a buffer
            // of 3, and WM_GETTEXT then copies min(2, 3 - 1) characters and a zero.
            std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
            GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
            const auto style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
            const UINT align = (style & SS_RIGHT) ? DT_RIGHT : (style & SS_CENTER) ? DT_CENTER : DT_LEFT;
            if (HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0))) SelectObject(dc, font);
            DrawTextA(dc, text.c_str(), -1, &client, align | DT_WORDBREAK);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_SETTEXT: {
            // The default stores the text but marks nothing for painting, so the control
            // invalidates itself once the new text is in place.
            LRESULT result = DefWindowProcA(window, message, wParam, lParam);
            InvalidateRect(window, nullptr, TRUE);
            return result;
        }
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace
}  // namespace platform::detail

ATOM RegisterClassExA(const WNDCLASSEXA* c) {
    // The size is checked before the other fields are used; a structure of another size is
    // refused.
    if (!c || c->cbSize != sizeof(WNDCLASSEXA)) return Fail(ERROR_INVALID_PARAMETER), 0;
    return Register(c->style, c->lpfnWndProc, c->cbWndExtra, c->hInstance, c->lpszClassName, c->hCursor,
                    c->hbrBackground);
}

ATOM RegisterClassA(const WNDCLASSA* c) {
    if (!c) return Fail(ERROR_INVALID_PARAMETER), 0;
    return Register(c->style, c->lpfnWndProc, c->cbWndExtra, c->hInstance, c->lpszClassName, c->hCursor,
                    c->hbrBackground);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    if (!className) return Fail(ERROR_INVALID_PARAMETER);
    Guard guard(User().lock);
    auto windowClass = FindClassLocked(className, instance);
    // System classes are reported as missing, so a program cannot remove them.
    if (!windowClass || windowClass->system) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
    // Windows hold a pointer to their class, and a class still in use stays registered. The lock
    // is held from the lookup to the erase, so no window of the class can appear in between and
    // the find below is sure to succeed.
    for (auto& [handle, window] : User().windows) {
        if (window->windowClass == windowClass) return Fail(ERROR_CLASS_HAS_WINDOWS);
    }
    auto& classes = User().classes;
    classes.erase(std::find(classes.begin(), classes.end(), windowClass));
    return TRUE;
}

// Enters the window in the map under the lock, then runs the creation messages without it:
// WM_GETMINMAXINFO for non-children, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE and,
// if asked for, the showing. It returns null when a handler refuses or destroys the window.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    auto window = std::make_shared<Window>();
    {
        Guard guard(User().lock);
        auto windowClass = className ? FindClassLocked(className, instance) : nullptr;
        if (!windowClass) return Fail(ERROR_CANNOT_FIND_WND_CLASS), nullptr;
        if ((style & WS_CHILD) && !parent) return Fail(ERROR_TLW_WITH_WSCHILD), nullptr;
        if (parent && !FindWindowLocked(parent)) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
        // A default x decides for y too, and a default width for the height, whatever the caller
        // passed for those.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) {
            platform::DisplayMode desktop = platform::DesktopMode();
            width = desktop.width;
            height = desktop.height;
        }
        window->handle = reinterpret_cast<HWND>(User().nextWindow);
        // Handles must keep growing: ActivateOther, HitTest and FindControl take a higher handle
        // to mean a newer window.
        User().nextWindow += 4;
        window->windowClass = windowClass;
        window->proc = windowClass->proc;
        window->style = style & ~WS_VISIBLE;  // set by the showing below
        window->exStyle = exStyle;
        // Negative sizes are raised to 0, so right is not less than left and bottom not less than
        // top.
        window->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        window->parent = parent;
        window->menu = menu;
        window->instance = instance;
        window->text = windowName ? windowName : "";
        window->extra.assign(static_cast<size_t>(windowClass->windowExtra), 0);
        window->thread = GetCurrentThreadId();
        platform::detail::QueueOfLocked(window->thread);
        // Must happen before the first message, since CallWindow finds the procedure through this
        // map.
        User().windows[reinterpret_cast<uintptr_t>(window->handle)] = window;
    }
    HWND handle = window->handle;
    // The structure lists height before width and y before x. It carries the positions with
    // defaults already resolved, and the caller's full style, including the WS_VISIBLE that the
    // window itself does not have yet.
    CREATESTRUCTA create{param,  instance, menu,   parent,     height,    width,
                         y,      x,        static_cast<LONG>(style), windowName, className, exStyle};
    if (!(style & WS_CHILD)) {
        platform::DisplayMode desktop = platform::DesktopMode();
        MINMAXINFO limits{{0, 0}, {desktop.width, desktop.height}, {0, 0}, {0, 0}, {desktop.width, desktop.height}};
        // This message arrives before WM_NCCREATE, so a procedure must cope with it before its own
        // setup has run. The limits are not read back and the size stays as requested.
        SendMessageA(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    }
    if (!SendMessageA(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        // A refusal at this stage ends with WM_NCDESTROY but no WM_DESTROY, whereas a -1 from
        // WM_CREATE below goes through the full DestroyWindow.
        SendNcDestroyAndRemove(handle);
        return nullptr;
    }
    RECT client = window->rect;
    SendMessageA(handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    if (SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (!IsWindow(handle)) return nullptr;  // destroyed while being created
    SendMessageA(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(x, y));
    // The window was stored as hidden, so ShowWindow sees a real change here and sends
    // WM_SHOWWINDOW, invalidates the tree and activates a top-level window.
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    return handle;
}

BOOL DestroyWindow(HWND handle) {
    {
        Guard guard(User().lock);
        auto w = FindWindowLocked(handle);
        if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        // A handler that destroys the window again while it is on its way out gets FALSE instead
        // of starting a second round.
        if (w->destroying) return FALSE;
        w->destroying = true;
    }
    // Owned popups go first, each through its own full destruction. As this window is already
    // marked as destroying, ActivateOther passes it over when an active popup looks for a
    // successor.
    for (HWND popup : WindowsWhere(IsPopupOf, handle)) DestroyWindow(popup);
    // Hidden first, then focus and activation move elsewhere, and only then do the destroy
    // messages run. The handlers thus find the window no longer active, though its handle still
    // works.
    SetVisible(handle, false);
    DropFocusFrom(handle);
    ActivateOther(handle);
    SendDestroy(handle);
    SendNcDestroyAndRemove(handle);
    return TRUE;
}

BOOL IsWindow(HWND window) { return Find(window) != nullptr; }

// Looks at direct children, not at deeper ones. When several share the id, the oldest wins,
// because the map runs in order of creation.
HWND GetDlgItem(HWND parent, int id) {
    Guard guard(User().lock);
    for (auto& [handle, w] : User().windows) {
        if (w->IsChild() && w->parent == parent && !w->destroying &&
            reinterpret_cast<intptr_t>(w->menu) == static_cast<intptr_t>(id)) {
            return w->handle;
        }
    }
    return Fail(ERROR_CONTROL_ID_NOT_FOUND), nullptr;
}

// The result tells whether the window was disabled before, not whether the call worked.
BOOL EnableWindow(HWND window, BOOL enable) {
    bool wasDisabled;
    {
        Guard guard(User().lock);
        auto w = FindWindowLocked(window);
        if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        wasDisabled = w->style & WS_DISABLED;
        if (enable) w->style &= ~static_cast<DWORD>(WS_DISABLED);
        else w->style |= WS_DISABLED;
    }
    // Nothing changed: enabling an enabled window compares false with false and stops here.
    // Disabling it compares false with true and goes on.
    if (wasDisabled == !enable) return wasDisabled;
    // A disabled window must not keep the focus, nor may a child inside it.
    if (!enable) DropFocusFrom(window);
    SendMessageA(window, WM_ENABLE, enable, 0);
    InvalidateRect(window, nullptr, TRUE);
    return wasDisabled;
}

// Looks at the window's own bit; a disabled parent does not count.
BOOL IsWindowEnabled(HWND window) {
    Guard guard(User().lock);
    auto w = FindWindowLocked(window);
    return w && !(w->style & WS_DISABLED);
}

ULONG_PTR GetClassLongPtrA(HWND window, int index) {
    Guard guard(User().lock);
    auto w = FindWindowLocked(window);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), 0;
    switch (index) {
        case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(w->windowClass->cursor);
        case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(w->windowClass->background);
    }
    return Fail(ERROR_INVALID_INDEX), 0;
}

// The handle merely leads to the class: the new cursor or background applies to the other windows
// of that class too. Nothing is repainted.
ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value) {
    Guard guard(User().lock);
    auto w = FindWindowLocked(window);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), 0;
    ULONG_PTR old = 0;
    switch (index) {
        case GCLP_HCURSOR:
            old = reinterpret_cast<ULONG_PTR>(w->windowClass->cursor);
            w->windowClass->cursor = reinterpret_cast<HCURSOR>(value);
            return old;
        case GCLP_HBRBACKGROUND:
            old = reinterpret_cast<ULONG_PTR>(w->windowClass->background);
            w->windowClass->background = reinterpret_cast<HBRUSH>(value);
            return old;
    }
    return Fail(ERROR_INVALID_INDEX), 0;
}

BOOL IsWindowVisible(HWND window) {
    Guard guard(User().lock);
    auto w = FindWindowLocked(window);
    return w && platform::detail::IsShownLocked(*w);
}

// For a popup this gives the owner, since both are kept in the same field. Null with no error set
// means that there is neither.
HWND GetParent(HWND window) {
    auto w = Find(window);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    return w->parent;
}

// Returns the earlier visibility, taken from the window's own flag and not from its parents. A
// window already shown skips the messages but can still be activated below.
BOOL ShowWindow(HWND handle, int command) {
    auto w = Find(handle);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    bool wasVisible = w->Visible();
    bool show = command != SW_HIDE;
    if (show != wasVisible) {
        // Sent before the flag changes, with 0 as lParam to say that the window itself was asked.
        // The default handler acts on the two owner cases alone, so the flag is set here.
        SendMessageA(handle, WM_SHOWWINDOW, show, 0);
        SetVisible(handle, show);
        if (show) {
            InvalidateTree(handle);
        } else {
            DropFocusFrom(handle);
            ActivateOther(handle);
        }
        if (!w->IsChild()) {
            for (HWND popup : WindowsWhere(IsPopupOf, handle)) {
                auto p = Find(popup);
                // Popups follow their owner. Those visible when it hides are marked, and the
                // default handler of WM_SHOWWINDOW does the hiding. When the owner comes back,
                // just the marked ones return, so a popup that the program hid itself stays
                // hidden.
                if (!show && p->Visible()) {
                    p->hiddenByOwner = true;
                    SendMessageA(popup, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING);
                } else if (show && p->hiddenByOwner) {
                    SendMessageA(popup, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
                }
            }
        }
    }
    bool activates = command == SW_SHOWNORMAL || command == SW_SHOW || command == SW_SHOWMAXIMIZED ||
                     command == SW_RESTORE || command == SW_SHOWDEFAULT;
    if (show && activates && !w->IsChild()) Activate(handle);
    return wasVisible;
}

BOOL UpdateWindow(HWND window) {
    auto w = Find(window);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    // Sends WM_PAINT at once instead of leaving it to the message loop. The update is cleared by
    // BeginPaint in the handler, not here.
    if (w->hasUpdate && IsWindowVisible(window)) SendMessageA(window, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    bool moved = false, sized = false, topLevel = false;
    RECT rect;
    {
        Guard guard(User().lock);
        auto w = FindWindowLocked(handle);
        if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        // The topmost style bit is all that is recorded; stacking otherwise follows the order of
        // creation.
        if (!(flags & SWP_NOZORDER)) {
            if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
            if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~DWORD(WS_EX_TOPMOST);
        }
        rect = w->rect;
        // Compared with the present position so that WM_MOVE goes out for a real change. The
        // sizing below builds on the moved rectangle: {0, 0, 100, 50} sent to 10, 20 with size 200
        // by 80 becomes {10, 20, 110, 70} and then {10, 20, 210, 100}.
        if (!(flags & SWP_NOMOVE) && (x != rect.left || y != rect.top)) {
            moved = true;
            rect = RECT{x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)};
        }
        if (!(flags & SWP_NOSIZE) && (width != rect.right - rect.left || height != rect.bottom - rect.top)) {
            sized = true;
            rect.right = rect.left + std::max(width, 0);
            rect.bottom = rect.top + std::max(height, 0);
        }
        w->rect = rect;
        topLevel = !w->IsChild();
    }
    if (sized) SendMessageA(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
    if (moved) SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
    // Shown without activating, which leaves that decision to the SWP_NOACTIVATE test below.
    if (flags & SWP_SHOWWINDOW) ShowWindow(handle, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) ShowWindow(handle, SW_HIDE);
    if ((moved || sized || (flags & SWP_FRAMECHANGED)) && !(flags & SWP_NOREDRAW)) InvalidateRect(handle, nullptr, TRUE);
    if (!(flags & SWP_NOACTIVATE) && topLevel && IsWindowVisible(handle)) Activate(handle);
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
    Guard guard(User().lock);
    auto w = FindWindowLocked(window);
    if (!w || !rect) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    *rect = w->rect;
    // A child's rectangle is relative to its parent, so the corners of the parents are added up to
    // the top-level window. A child at 5, 5 in a panel at 10, 10 of a window at 100, 50 lies at
    // 115, 65 on the screen.
    for (auto p = w->IsChild() ? FindWindowLocked(w->parent) : nullptr; p;
         p = p->IsChild() ? FindWindowLocked(p->parent) : nullptr) {
        rect->left += p->rect.left;
        rect->right += p->rect.left;
        rect->top += p->rect.top;
        rect->bottom += p->rect.top;
    }
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
    auto w = Find(window);
    if (!w || !rect) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    *rect = ClientRect(*w);
    return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
    RECT screen;
    if (!point || !GetWindowRect(window, &screen)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    point->x += screen.left;  // no frame: the client area starts at the window's corner
    point->y += screen.top;
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
    RECT screen;
    if (!point || !GetWindowRect(window, &screen)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    point->x -= screen.left;
    point->y -= screen.top;
    return TRUE;
}

namespace platform {

// Goes down one level per round until no child lies under the point, and returns the last window
// reached. The point is not tested against top itself, so a point outside it still answers top
// when no child is hit. A disabled child ends the search with null and sets refused.
HWND HitTest(HWND top, POINT screen, bool* refused) {
    if (refused) *refused = false;
    HWND at = top;
    for (;;) {
        HWND inner = nullptr;
        bool disabled = false;
        {
            Guard guard(User().lock);
            auto parent = FindWindowLocked(at);
            if (!parent) return nullptr;
            // The later a sibling was made, the higher it lies.
            for (auto it = User().windows.rbegin(); it != User().windows.rend(); ++it) {
                const Window& w = *it->second;
                if (!w.IsChild() || w.parent != at || !w.Visible() || w.destroying) continue;
                // Child positions are relative, so the rectangle is moved to screen coordinates
                // before the test. Left and top edges belong to the window, right and bottom ones
                // do not.
                RECT rect = w.rect;
                for (auto p = FindWindowLocked(w.parent); p; p = p->IsChild() ? FindWindowLocked(p->parent) : nullptr) {
                    rect.left += p->rect.left;
                    rect.right += p->rect.left;
                    rect.top += p->rect.top;
                    rect.bottom += p->rect.top;
                    if (!p->IsChild()) break;
                }
                if (screen.x < rect.left || screen.x >= rect.right || screen.y < rect.top || screen.y >= rect.bottom)
                    continue;
                // A static without SS_NOTIFY lets the mouse through.
                if (platform::SameNameIgnoringCase(w.windowClass->name, "Static") && !(w.style & SS_NOTIFY)) continue;
                inner = w.handle;
                disabled = w.style & WS_DISABLED;
                break;
            }
        }
        if (!inner) return at;
        // A disabled window still covers what lies beneath: the point does not fall through to a
        // sibling or to the parent.
        if (disabled) {
            if (refused) *refused = true;
            return nullptr;
        }
        at = inner;
    }
}

// Searches the children of every window, newest first, and returns the first one that is really on
// show.
HWND FindControl(int id) {
    std::vector<HWND> candidates;
    {
        Guard guard(User().lock);
        for (auto it = User().windows.rbegin(); it != User().windows.rend(); ++it) {
            const Window& w = *it->second;
            if (w.IsChild() && !w.destroying && reinterpret_cast<intptr_t>(w.menu) == id) candidates.push_back(w.handle);
        }
    }
    // Done after the lock is released, because IsWindowVisible takes it again.
    for (HWND window : candidates)
        if (IsWindowVisible(window)) return window;
    return nullptr;
}

}  // namespace platform

// Searches the active window alone, so the answer is null while the program has none.
HWND WindowFromPoint(POINT point) {
    HWND top = GetActiveWindow();
    return top ? platform::HitTest(top, point, nullptr) : nullptr;
}

HMENU GetMenu(HWND window) {
    auto w = Find(window);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    // In a child the same field holds the control id, which must not be passed off as a menu.
    return w->IsChild() ? nullptr : w->menu;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD /*style*/, BOOL /*menu*/, DWORD /*exStyle*/) {
    // Windows here have no frame, caption or menu bar: the window is its client area.
    return rect ? TRUE : FALSE;
}

// Goes through WM_SETTEXT rather than writing the field, so that controls can react; the static
// control repaints itself this way.
BOOL SetWindowTextA(HWND window, LPCSTR text) {
    if (!IsWindow(window)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Leaves an empty string behind even if the window does not answer. The size includes the
    // terminator, the returned count does not.
    buffer[0] = '\0';
    return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND window) { return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0)); }

LONG_PTR GetWindowLongA(HWND window, int index) { return ReadLong(window, index, 4); }
LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value) { return WriteLong(window, index, value, 4); }
LONG_PTR GetWindowLongPtrA(HWND window, int index) { return ReadLong(window, index, sizeof(LONG_PTR)); }
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    return WriteLong(window, index, value, sizeof(LONG_PTR));
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    Guard guard(User().lock);
    auto invalidate = [&](Window& w) {
        // A call without erase must not cancel an erase that is still pending. With an update and
        // erase waiting, erase stays true; with no update waiting it becomes false, whatever the
        // flag held from before.
        const bool erasing = w.hasUpdate && w.erase;
        InvalidateLocked(w, rect);
        if (!erase) w.erase = erasing;
    };
    if (!window) {
        // A null window means every window, with the rectangle clipped to each one's client area.
        for (auto& [handle, w] : User().windows) invalidate(*w);
    } else if (auto w = FindWindowLocked(window)) {
        invalidate(*w);
    } else {
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    }
    // Wakes the threads waiting on their queues, so that they can notice the pending paint.
    for (auto& [thread, queue] : User().queues) queue->wake.notify_all();
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
    Guard guard(User().lock);
    auto w = FindWindowLocked(window);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    // The update is a single rectangle and cannot be cut: with {0, 0, 100, 50} pending, validating
    // the left half leaves all of it pending.
    if (!rect || Covers(*rect, w->update)) w->hasUpdate = false;
    return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL /*erase*/) {
    Guard guard(User().lock);
    auto w = FindWindowLocked(window);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (rect) *rect = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
    return w->hasUpdate;
}

// Hands the pending update to the caller and clears it before any painting, so an invalidation
// made during the painting counts as a new one. The DC and the erase message come after the lock
// is released.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    if (!paint) return Fail(ERROR_INVALID_PARAMETER), nullptr;
    *paint = PAINTSTRUCT{};
    {
        Guard guard(User().lock);
        auto w = FindWindowLocked(window);
        if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
        paint->rcPaint = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
        paint->fErase = w->hasUpdate && w->erase;
        w->hasUpdate = false;
        w->erase = false;
    }
    paint->hdc = GetDC(window);
    // The window erases its own background first; one that does not leaves
    // fErase set for its painting.
    if (paint->fErase && paint->hdc && SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0))
        paint->fErase = FALSE;
    return paint->hdc;
}

// There is just the DC to give back, as BeginPaint has already cleared the update.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (paint && paint->hdc) ReleaseDC(window, paint->hdc);
    return TRUE;
}

// Activates the top-level window first, then moves the focus and tells both sides. The focus is
// stored before the messages, so handlers see the new state.
HWND SetFocus(HWND window) {
    if (window && !IsWindow(window)) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    HWND before = GetFocus();
    if (before == window) return before;
    if (window) {
        HWND top = TopLevelOf(window);
        if (GetActiveWindow() != top) Activate(top);
    }
    HWND old;
    {
        Guard guard(User().lock);
        // Read again, since the activation above may have moved the focus. When nothing had it and
        // a button asks, the default WM_ACTIVATE handler gives it to the top-level window first;
        // that window then gets WM_KILLFOCUS, while the caller still gets the original null.
        old = User().focus;
        User().focus = window;
    }
    if (old && old != window) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (window && old != window) SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return before;
}

HWND GetFocus() {
    Guard guard(User().lock);
    return User().focus;
}

HWND GetActiveWindow() {
    Guard guard(User().lock);
    return User().active;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

// A child stands for its top-level window. The result is the window active before, which is null
// when there was none.
HWND SetActiveWindow(HWND window) {
    HWND old = GetActiveWindow();
    HWND top = TopLevelOf(window);
    if (!top) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    Activate(top);
    return old;
}

// The previous window may be null even on success, so the second test looks at what is active now.
BOOL SetForegroundWindow(HWND window) { return SetActiveWindow(window) || GetActiveWindow() == TopLevelOf(window); }

namespace platform {

void SetAppActive(bool active) {
    if (!active) {
        Activate(nullptr);
        return;
    }
    HWND last;
    {
        Guard guard(User().lock);
        auto w = FindWindowLocked(User().lastActive);
        // The last active window may have been hidden or destroyed in the meantime. Then the
        // newest visible top-level window takes its place, as the loop keeps the last match.
        last = w && w->Visible() ? w->handle : nullptr;
        if (!last) {
            for (auto& [handle, window] : User().windows) {
                if (!window->IsChild() && window->Visible()) last = window->handle;
            }
        }
    }
    Activate(last);
}

HWND ProgramWindow() {
    HWND top;
    {
        Guard guard(User().lock);
        top = User().active ? User().active : User().lastActive;
    }
    if (top && IsWindow(top)) return TopLevelOf(top);
    // Unlike ActivateOther, this takes the oldest window on show, because the list runs in order
    // of creation.
    for (HWND w : WindowsWhere(IsTopLevel, nullptr))
        if (IsWindowVisible(w)) return w;
    return nullptr;
}

bool IsWindowActive(HWND window) {
    HWND top = TopLevelOf(window);
    // With nothing active, an unknown window would otherwise compare null with null and count as
    // active.
    return top && GetActiveWindow() == top;
}

}  // namespace platform

// DefWindowProcA's part that touches windows.
namespace platform::detail {

LRESULT DefaultWindowAnswer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: return TRUE;
        case WM_CLOSE: DestroyWindow(window); return 0;
        // The pair clears the update even though nothing is drawn; otherwise the window would keep
        // a paint pending.
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            return 0;
        }
        // Claims the background as erased without drawing, so BeginPaint clears fErase.
        case WM_ERASEBKGND: return 1;
        case WM_SETTEXT: {
            Guard guard(User().lock);
            auto w = FindWindowLocked(window);
            if (!w) return FALSE;
            w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            return TRUE;
        }
        case WM_GETTEXT: {
            Guard guard(User().lock);
            auto w = FindWindowLocked(window);
            // A size of 0 must stop here, because the subtraction below would wrap. With the text
            // "Hello" and a size of 4, n is min(5, 3): "Hel" and a zero are written and 3 is
            // returned.
            if (!w || wParam == 0 || !lParam) return 0;
            size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
            std::memcpy(reinterpret_cast<char*>(lParam), w->text.data(), n);
            reinterpret_cast<char*>(lParam)[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        // Kept for every window, so that the system's controls draw their
        // text in the font they were given.
        case WM_SETFONT: {
            Guard guard(User().lock);
            if (auto w = FindWindowLocked(window)) w->font = reinterpret_cast<HGDIOBJ>(wParam);
            return 0;
        }
        case WM_GETFONT: {
            Guard guard(User().lock);
            auto w = FindWindowLocked(window);
            return w ? reinterpret_cast<LRESULT>(w->font) : 0;
        }
        case WM_GETTEXTLENGTH: {
            Guard guard(User().lock);
            auto w = FindWindowLocked(window);
            return w ? static_cast<LRESULT>(w->text.size()) : 0;
        }
        case WM_SHOWWINDOW: {
            auto w = Find(window);
            if (!w) return 0;
            // Does the hiding and showing that ShowWindow leaves to a popup when its owner
            // changes. The mark set here is what lets the popup return. Coming back, it is
            // repainted but not activated.
            if (lParam == SW_PARENTCLOSING && w->Visible()) {
                w->hiddenByOwner = true;
                SetVisible(window, false);
                DropFocusFrom(window);
                ActivateOther(window);
            } else if (lParam == SW_PARENTOPENING && w->hiddenByOwner) {
                w->hiddenByOwner = false;
                SetVisible(window, true);
                InvalidateTree(window);
            }
            return 0;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) {
                bool inside;
                {
                    Guard guard(User().lock);
                    inside = User().focus && IsSelfOrDescendantLocked(User().focus, window);
                }
                // The focus stays where it is if it is already inside the window, so SetFocus on a
                // child is not undone by the activation it causes.
                if (!inside) SetFocus(window);
            }
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits are not part of the command, so 0xF063 is taken as 0xF060, which
            // is SC_CLOSE.
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_CTLCOLORSTATIC: return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        default: return 0;
    }
}

}  // namespace platform::detail
