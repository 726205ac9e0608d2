// Keyboard state, the cursor, system metrics and display settings, the
// cosmetic calls, and headless input.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/cursor.h"
#include "platform/display.h"
#include "outside/corekit/corekit.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/userstate.h"

namespace {

// Holds the process's keyboard and cursor state behind one mutex and turns injected key, mouse and
// wheel events into posted window messages. The input functions first update the state, then read
// it back to build the message flags, so a message agrees with what GetKeyState reports. The mutex
// is not recursive: code that holds it must not call GetKeyState, CursorPosition or PressKey.
// Cursor handles are pointers to CursorImage records, and a set under a second mutex remembers
// which ones were handed out. Screen size and metrics come from the display mode, not from this
// state.
struct InputState {
    std::mutex lock;
    // Per key, bit 0x80 means held and bit 0x01 is the toggle, as in the Windows key state array.
    BYTE keys[256] = {};
    POINT cursor{0, 0};
    bool clipped = false;
    // Has meaning only while clipped is true; ClipCursor(nullptr) leaves the old rectangle here
    // unused.
    RECT clip{};
    HCURSOR shape = nullptr;
    int shown = 0;  // ShowCursor's display count
};

// The state is never deleted, so it can still be used while static objects are being destroyed.
InputState& Input() {
    static auto* state = new InputState;
    return *state;
}

using Guard = std::lock_guard<std::mutex>;

// The toggle flips only on the change from up to down, so auto-repeat leaves it alone. From 0x00 a
// press gives 0x81, a repeat stays 0x81 and the release gives 0x01; the next press gives 0x80 and
// its release 0x00. The key must be 0 to 255, which PressKey's callers ensure.
void SetKey(BYTE* keys, int key, bool down) {
    if (down && !(keys[key] & 0x80)) keys[key] ^= 1;  // each press toggles
    keys[key] = down ? BYTE(keys[key] | 0x80) : BYTE(keys[key] & ~0x80);
}

// The left and right keys also move their shared key.
void PressKey(int key, bool down) {
    // One lock spans both changes, so no reader sees the left or right key moved without its
    // shared key.
    Guard guard(Input().lock);
    BYTE* keys = Input().keys;
    SetKey(keys, key, down);
    int shared = (key == VK_LSHIFT || key == VK_RSHIFT)       ? VK_SHIFT
                 : (key == VK_LCONTROL || key == VK_RCONTROL) ? VK_CONTROL
                 : (key == VK_LMENU || key == VK_RMENU)       ? VK_MENU
                                                              : 0;
    if (shared) SetKey(keys, shared, down);
}

RECT Desktop() {
    platform::DisplayMode mode = platform::DesktopMode();
    return RECT{0, 0, mode.width, mode.height};
}

// Stand-in handles for icons (there are no icon resources).
HICON StandInIcon() {
    static char icon;
    return reinterpret_cast<HICON>(&icon);
}

}  // namespace

namespace platform::detail {

POINT CursorPosition() {
    Guard guard(Input().lock);
    return Input().cursor;
}

}  // namespace platform::detail

BOOL GetKeyboardState(PBYTE state) {
    if (!state) return FALSE;
    Guard guard(Input().lock);
    std::memcpy(state, Input().keys, 256);
    return TRUE;
}

BOOL SetKeyboardState(const BYTE* state) {
    if (!state) return FALSE;
    Guard guard(Input().lock);
    std::memcpy(Input().keys, state, 256);
    return TRUE;
}

// The held bit lands on the sign bit of the SHORT, so callers test for a result below 0. A stored
// 0x81 gives 0x8001 and a stored 0x01 gives 1. Keys outside the table read as up.
SHORT GetKeyState(int key) {
    if (key < 0 || key > 255) return 0;
    Guard guard(Input().lock);
    BYTE value = Input().keys[key];
    return static_cast<SHORT>(((value & 0x80) ? 0x8000 : 0) | (value & 1));
}

// Drops the toggle bit, leaving either 0 or a negative value.
SHORT GetAsyncKeyState(int key) {
    return static_cast<SHORT>(GetKeyState(key) & 0x8000);
}

HCURSOR SetCursor(HCURSOR cursor) {
    Guard guard(Input().lock);
    HCURSOR old = Input().shape;
    Input().shape = cursor;
    return old;
}

HCURSOR GetCursor() {
    Guard guard(Input().lock);
    return Input().shape;
}

// The right and bottom edges lie outside: a rectangle 0, 0, 10, 10 holds (0, 0) and (9, 9) but not
// (10, 5).
BOOL PtInRect(const RECT* rect, POINT point) {
    if (!rect) return FALSE;
    return point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

// The count starts at 0, so the first hide returns -1 and takes one show to undo.
int ShowCursor(BOOL show) {
    Guard guard(Input().lock);
    return Input().shown += show ? 1 : -1;
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    *point = platform::detail::CursorPosition();
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    Guard guard(Input().lock);
    RECT area = Input().clipped ? Input().clip : Desktop();
    // The last valid pixel is one before the right and bottom edges. On an unclipped 640 x 480
    // desktop, (700, -5) becomes (639, 0).
    Input().cursor = POINT{std::clamp<LONG>(x, area.left, area.right - 1), std::clamp<LONG>(y, area.top, area.bottom - 1)};
    return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
    Guard guard(Input().lock);
    Input().clipped = rect != nullptr;
    if (rect) Input().clip = *rect;
    return TRUE;
}

BOOL GetClipCursor(LPRECT rect) {
    if (!rect) return FALSE;
    Guard guard(Input().lock);
    *rect = Input().clipped ? Input().clip : Desktop();
    return TRUE;
}

// Every name gives the same handle; only a null name gives none.
HICON LoadIconA(HINSTANCE, LPCSTR name) { return name ? StandInIcon() : nullptr; }
namespace {

// The system's one cursor: the arrow every IDC_ name gives.
constexpr const char* kArrowRows[] = {
    "#...........", "##..........", "#o#.........", "#oo#........", "#ooo#.......", "#oooo#......",
    "#ooooo#.....", "#oooooo#....", "#ooooooo#...", "#oooooooo#..", "#ooooo#####.", "#oo#oo#.....",
    "#o#.#oo#....", "##..#oo#....", "#....#oo#...", ".....#oo#...", "......##....",
};
// The size must match the rows above, 17 strings of 12 characters, or CursorPixels would return
// nothing for the arrow.
constexpr platform::CursorImage kArrow{"Arrow", 12, 17, 0, 0, kArrowRows};

std::mutex g_cursorLock;
// The set starts with the arrow, so its handle is known without a load. Callers hold g_cursorLock
// while they use the set.
std::set<const platform::CursorImage*>& MadeCursors() {
    static auto* made = new std::set<const platform::CursorImage*>{&kArrow};
    return *made;
}

// Checks all that CursorPixels relies on when it indexes the rows: a size of 1 to 32 each way, a
// hot spot inside the image, and rows of exactly the stated width.
bool UsableCursor(const platform::CursorImage& c) {
    if (c.width < 1 || c.width > 32 || c.height < 1 || c.height > 32 || c.hotX < 0 || c.hotX >= c.width ||
        c.hotY < 0 || c.hotY >= c.height || !c.rows)
        return false;
    for (int y = 0; y < c.height; ++y) {
        const char* row = c.rows[y];
        // strspn counts the leading characters that are allowed, so it equals the width only when
        // the whole row is: for width 3, "#o." passes and "#ox" stops at 2.
        if (!row || std::strlen(row) != size_t(c.width) || std::strspn(row, "#og.") != size_t(c.width)) return false;
    }
    return true;
}

}  // namespace

HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name) {
    if (!name) return nullptr;
    if (!module) {
        // Only the system's own (IDC_*) cursors come without a module.
        if (reinterpret_cast<ULONG_PTR>(name) >> 16 == 0) return reinterpret_cast<HCURSOR>(const_cast<platform::CursorImage*>(&kArrow));
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // A module without this export gives a null table; the loop below then does not run and the
    // name is reported as not found.
    const auto table = reinterpret_cast<platform::CursorTable>(
        GetProcAddress(reinterpret_cast<HMODULE>(module), platform::kCursorTableExport));
    // A value below 0x10000 is a resource number and not a pointer, so it must not reach
    // strcasecmp. Module cursors are found by name only.
    const bool named = reinterpret_cast<ULONG_PTR>(name) >> 16 != 0;
    // The table ends at the entry whose name is null.
    for (const platform::CursorImage* c = table && named ? table() : nullptr; c && c->name; ++c) {
        if (strcasecmp(c->name, name) != 0) continue;
        // A malformed match ends the search; a later entry of the same name is not tried.
        if (!UsableCursor(*c)) {
            debug("ERROR: cursor \"%s\" of its module is malformed: not loaded", name);
            break;
        }
        // The image is recorded before its handle is returned, or CursorImageOf would not know it.
        // Loading it again adds nothing, as the set holds each pointer once.
        std::lock_guard guard(g_cursorLock);
        MadeCursors().insert(c);
        return reinterpret_cast<HCURSOR>(const_cast<platform::CursorImage*>(c));
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

// Gives the pixels row by row from the top, with alpha in the high byte: '#' is opaque black, 'o'
// opaque white, 'g' opaque green and '.' fully transparent. The arrow yields 12 * 17 = 204 values;
// a malformed image yields an empty vector.
std::vector<uint32_t> platform::CursorPixels(const CursorImage& image) {
    std::vector<uint32_t> pixels;
    if (!UsableCursor(image)) return pixels;
    pixels.reserve(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const char c = image.rows[y][x];
            pixels.push_back(c == '#' ? 0xff000000u : c == 'o' ? 0xffffffffu : c == 'g' ? 0xff00ff00u : 0u);
        }
    return pixels;
}

// The handle is only compared as a pointer, not read through, so null or an unknown value gives
// null.
const platform::CursorImage* platform::CursorImageOf(HCURSOR cursor) {
    const auto* image = reinterpret_cast<const platform::CursorImage*>(cursor);
    std::lock_guard guard(g_cursorLock);
    return MadeCursors().count(image) ? image : nullptr;
}
BOOL WinHelpA(HWND, LPCSTR, UINT, ULONG_PTR) { return TRUE; }
void InitCommonControls() {}

int GetSystemMetrics(int index) {
    platform::DisplayMode mode = platform::DesktopMode();
    switch (index) {
        case SM_CXSCREEN: return mode.width;
        case SM_CYSCREEN: return mode.height;
        // The scroll bars' arrows and thumbs.
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL:
        case SM_CYVTHUMB:
        case SM_CXHTHUMB: return 16;
        default: return 0;
    }
}

LONG ChangeDisplaySettingsA(DEVMODEA* devMode, DWORD flags) {
    // A null devMode asks for the registry's mode. Otherwise fields not flagged in dmFields keep
    // their current value: on an 800 x 600 desktop, giving only 32 bits asks for 800 x 600 at 32
    // bits.
    platform::DisplayMode mode = devMode ? platform::DesktopMode() : platform::RegistryDisplayMode();
    if (devMode) {
        if (devMode->dmFields & DM_PELSWIDTH) mode.width = static_cast<int>(devMode->dmPelsWidth);
        if (devMode->dmFields & DM_PELSHEIGHT) mode.height = static_cast<int>(devMode->dmPelsHeight);
        if (devMode->dmFields & DM_BITSPERPEL) mode.bits = static_cast<int>(devMode->dmBitsPerPel);
        if (!platform::IsModeOffered(mode.width, mode.height, mode.bits)) return DISP_CHANGE_BADMODE;
    }
    // A test stops here, after the mode was checked but before anything is changed or sent.
    if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
    // Compared before the switch, as afterwards the two modes would no longer show a difference.
    bool changed = !(mode == platform::DesktopMode());
    if (flags & CDS_UPDATEREGISTRY) {
        platform::SetDesktopMode(mode);
    } else {
        platform::SwitchDesktopMode(mode);
    }
    // Sent after the switch, so windows that ask for the screen size while handling it get the new
    // one.
    if (changed) SendMessageA(HWND_BROADCAST, WM_DISPLAYCHANGE, static_cast<WPARAM>(mode.bits), MAKELPARAM(mode.width, mode.height));
    return DISP_CHANGE_SUCCESSFUL;
}

namespace platform {

namespace {

// The key flags of a mouse message.
WPARAM MouseKeys() {
    return (GetKeyState(VK_LBUTTON) < 0 ? MK_LBUTTON : 0) | (GetKeyState(VK_RBUTTON) < 0 ? MK_RBUTTON : 0) |
           (GetKeyState(VK_MBUTTON) < 0 ? MK_MBUTTON : 0) | (GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0) |
           (GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0);
}

}  // namespace

void KeyInput(int key, bool down, int scanCode) {
    if (key <= 0 || key > 255) return;
    // Must be read before PressKey changes it, because bit 30 reports the state before this event.
    bool wasDown = GetKeyState(key) < 0;
    PressKey(key, down);
    // When Alt itself is released its state is already up, so the key is tested as well; that way
    // the release still goes out as WM_SYSKEYUP.
    bool alt = GetKeyState(VK_MENU) < 0 || key == VK_MENU || key == VK_LMENU || key == VK_RMENU;
    // Alt with Control held counts as an ordinary key, and F10 is a system key even without Alt.
    bool system = (alt && GetKeyState(VK_CONTROL) >= 0) || key == VK_F10;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // Repeat count 1; bit 29 Alt held, bit 30 the previous state, bit 31 a release.
    LPARAM flags = 1 | (alt && system ? (1 << 29) : 0) | (wasDown ? (1 << 30) : 0) | (down ? 0 : (1u << 31));
    // The low seven bits go to bits 16 to 22 and 0x80 becomes the extended-key bit 24: 0x9D adds
    // 0x011D0000. A code outside 1 to 255 adds nothing.
    if (scanCode > 0 && scanCode < 256)
        flags |= (static_cast<LPARAM>(scanCode & 0x7F) << 16) | (scanCode & 0x80 ? (1 << 24) : 0);
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    // Without a focused or active window no message is posted, but the key state has still
    // changed.
    if (target) PostMessageA(target, message, static_cast<WPARAM>(key), flags);
}

void MouseInput(UINT message, int x, int y) {
    HWND active = GetActiveWindow();
    RECT origin{0, 0, 0, 0};
    if (active) GetWindowRect(active, &origin);
    // The given point is relative to the active window. With that window at (100, 50), the point
    // (10, 20) is (110, 70) on screen; a child at (105, 60) then receives (5, 10).
    const POINT screen{origin.left + x, origin.top + y};
    {
        // The lock ends with this block because PressKey and MouseKeys below take it again.
        Guard guard(Input().lock);
        Input().cursor = screen;
    }
    // The message goes to the child under the cursor, in its co-ordinates.
    HWND target = active ? HitTest(active, screen, nullptr) : nullptr;
    if (target) {
        RECT inner{};
        GetWindowRect(target, &inner);
        x = screen.x - inner.left;
        y = screen.y - inner.top;
    }
    // Buttons change before the message is built, so WM_LBUTTONDOWN carries MK_LBUTTON and
    // WM_LBUTTONUP does not.
    switch (message) {
        case WM_LBUTTONDOWN: PressKey(VK_LBUTTON, true); break;
        case WM_LBUTTONUP: PressKey(VK_LBUTTON, false); break;
        case WM_RBUTTONDOWN: PressKey(VK_RBUTTON, true); break;
        case WM_RBUTTONUP: PressKey(VK_RBUTTON, false); break;
        case WM_MBUTTONDOWN: PressKey(VK_MBUTTON, true); break;
        case WM_MBUTTONUP: PressKey(VK_MBUTTON, false); break;
        default: break;
    }
    if (target) PostMessageA(target, message, MouseKeys(), MAKELPARAM(x, y));
}

void MouseWheel(int delta) {
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    POINT cursor;
    {
        Guard guard(Input().lock);
        cursor = Input().cursor;
    }
    // The delta fills the high word as 16 bits: -120 becomes 0xFF88 and so 0xFF880000. Going
    // through WORD keeps its sign from spreading beyond that word.
    const WPARAM wParam = MouseKeys() | (static_cast<WPARAM>(static_cast<WORD>(static_cast<SHORT>(delta))) << 16);
    // Unlike the other mouse messages, the wheel goes to the focused window and carries screen
    // co-ordinates.
    if (target) PostMessageA(target, WM_MOUSEWHEEL, wParam, MAKELPARAM(cursor.x, cursor.y));
}

}  // namespace platform
