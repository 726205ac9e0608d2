// The animation control's procedure and its clips.
#include "platform/animate.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "outside/corekit/corekit.h"
#include "platform/avi.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/userstate.h"

namespace {

// Timer id of the control; WM_TIMER with another id goes to the default procedure.
constexpr UINT_PTR kAnimateTimer = 0x4153;
constexpr WORD kLastFrame = 0xFFFF;
constexpr UINT kForever = 0xFFFFFFFFu;

// Handlers work on a copy of this: StateOf fetches it, Store writes it back. The shared clip
// pointer keeps the frames alive for a copy still drawing after the window has opened another
// clip.
struct AnimateState {
    std::shared_ptr<const platform::AviClip> clip;
    std::vector<uint8_t> info;  // BITMAPINFO with the clip's colours
    int frame = -1;
    bool playing = false;
    // Both ends are inclusive.
    int first = 0, last = 0;
    UINT repeat = 0;
    // timeGetTime at the start of the play; Step derives the frame from it rather than counting
    // ticks.
    DWORD started = 0;
};

// Guards the map only. It is not held across window calls, since those can send messages that
// re-enter AnimateProc, and locking this mutex twice on one thread would hang.
std::mutex g_animateLock;
std::map<HWND, AnimateState>& Animations() {
    static auto* animations = new std::map<HWND, AnimateState>;
    return *animations;
}

bool StateOf(HWND window, AnimateState* state) {
    std::lock_guard guard(g_animateLock);
    auto it = Animations().find(window);
    if (it == Animations().end()) return false;
    *state = it->second;
    return true;
}

// Writes only to an existing entry, so a window destroyed since its state was fetched does not
// come back into the map.
void Store(HWND window, const AnimateState& state) {
    std::lock_guard guard(g_animateLock);
    auto it = Animations().find(window);
    if (it != Animations().end()) it->second = state;
}

// The table has room for 256 colours, so the clip may bring no more than that; unused entries stay
// zero.
std::vector<uint8_t> InfoOf(const platform::AviClip& clip) {
    std::vector<uint8_t> bytes(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = clip.width;
    header.biHeight = -clip.height;  // the frames are kept top row first
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biCompression = BI_RGB;
    header.biClrUsed = static_cast<DWORD>(clip.colours.size());
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + sizeof header, clip.colours.data(), clip.colours.size() * sizeof(RGBQUAD));
    return bytes;
}

// Where the frame lies in the client area: centred with ACS_CENTER, else
// at the corner (the window took the clip's size when it opened).
POINT FrameOrigin(HWND window, const platform::AviClip& clip) {
    if (!(GetWindowLongPtrA(window, GWL_STYLE) & ACS_CENTER)) return {0, 0};
    RECT client{};
    GetClientRect(window, &client);
    // A client 200 wide and a clip 120 wide give x = 40. A clip larger than the client gets a
    // negative origin and is cropped on both sides.
    return {(client.right - clip.width) / 2, (client.bottom - clip.height) / 2};
}

void DrawFrame(HWND window, HDC dc, const AnimateState& s) {
    if (!s.clip || s.frame < 0 || s.frame >= static_cast<int>(s.clip->frames.size())) return;
    const platform::AviClip& clip = *s.clip;
    const std::vector<uint8_t>& frame = clip.frames[static_cast<size_t>(s.frame)];
    const POINT at = FrameOrigin(window, clip);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(s.info.data());
    // DIB rows start on 4-byte boundaries, while the clip's rows are packed at one byte a pixel.
    // They match only when the width is a multiple of 4.
    if (clip.width % 4 == 0) {
        SetDIBitsToDevice(dc, at.x, at.y, DWORD(clip.width), DWORD(clip.height), 0, 0, 0, UINT(clip.height),
                          frame.data(), info, DIB_RGB_COLORS);
        return;
    }
    // Rounds the row up to 4 bytes: a width of 10 gives a stride of 12, with two zero bytes after
    // each row.
    const size_t stride = (static_cast<size_t>(clip.width) + 3) & ~size_t(3);
    std::vector<uint8_t> padded(stride * static_cast<size_t>(clip.height), 0);
    for (int y = 0; y < clip.height; ++y)
        std::memcpy(padded.data() + stride * size_t(y), frame.data() + size_t(y) * size_t(clip.width), size_t(clip.width));
    SetDIBitsToDevice(dc, at.x, at.y, DWORD(clip.width), DWORD(clip.height), 0, 0, 0, UINT(clip.height), padded.data(),
                      info, DIB_RGB_COLORS);
}

// Draws at once instead of waiting for WM_PAINT. A hidden window is skipped; its stored frame is
// drawn by the next paint.
void Show(HWND window, const AnimateState& s) {
    if (!IsWindowVisible(window)) return;
    HDC dc = GetDC(window);
    DrawFrame(window, dc, s);
    ReleaseDC(window, dc);
}

// Changes only the caller's copy, so the caller has to Store it afterwards.
void Stop(HWND window, AnimateState& s) {
    if (s.playing) KillTimer(window, kAnimateTimer);
    s.playing = false;
}

// The old clip is dropped before the new one is tried, so a failed open leaves the control empty
// rather than showing the former clip.
LRESULT Open(HWND window, const char* file) {
    AnimateState s;
    if (!StateOf(window, &s)) return FALSE;
    Stop(window, s);
    s.clip.reset();
    s.info.clear();
    s.frame = -1;
    if (!file) {
        Store(window, s);
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    // A pointer value below 0x10000 is an integer resource id in the Windows convention and must
    // not be read as a string.
    if (reinterpret_cast<uintptr_t>(file) < 0x10000) {
        debug("ERROR: %s: clips come from files, not resource %u", ANIMATE_CLASSA,
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(file)));
        Store(window, s);
        return FALSE;
    }
    auto clip = std::make_shared<platform::AviClip>();
    if (!platform::LoadAvi(file, clip.get())) {
        Store(window, s);
        InvalidateRect(window, nullptr, TRUE);
        return FALSE;
    }
    s.clip = clip;
    s.info = InfoOf(*clip);
    s.frame = 0;
    // Has to come before the calls below: the messages they send read the state from the map, and
    // ACM_PLAY would find no clip there.
    Store(window, s);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
    if (!(style & ACS_CENTER))
        SetWindowPos(window, nullptr, 0, 0, clip->width, clip->height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, TRUE);
    // Play stores its own copy, which makes the one held here stale; storing it again would undo
    // the start.
    if (style & ACS_AUTOPLAY) SendMessageA(window, ACM_PLAY, kForever, MAKELPARAM(0, kLastFrame));
    return TRUE;
}

LRESULT Play(HWND window, UINT repeat, WORD first, WORD last) {
    AnimateState s;
    if (!StateOf(window, &s) || !s.clip) return FALSE;
    const int frames = static_cast<int>(s.clip->frames.size());
    const int to = last == kLastFrame ? frames - 1 : last;
    // Also rejects a clip without frames: there kLastFrame gives to = -1, which is below any
    // first.
    if (first > to || to >= frames) return FALSE;
    Stop(window, s);
    s.first = first;
    s.last = to;
    s.repeat = repeat == 0 ? 1 : repeat;
    s.started = timeGetTime();
    s.frame = first;
    s.playing = true;
    // Stored before the timer starts, so that a tick finds the play under way.
    Store(window, s);
    SetTimer(window, kAnimateTimer, static_cast<UINT>(s.clip->frameMilliseconds), nullptr);
    Show(window, s);
    return TRUE;
}

// The frame the clock has reached since the play began; the last one, and
// the end of the play, once every repeat is through.
void Step(HWND window) {
    AnimateState s;
    if (!StateOf(window, &s) || !s.playing || !s.clip) return;
    // Whole frame times elapsed, so a late timer skips frames instead of slowing the clip. The
    // frame time must not be zero.
    const uint64_t steps = (timeGetTime() - s.started) / static_cast<DWORD>(s.clip->frameMilliseconds);
    const uint64_t length = static_cast<uint64_t>(s.last - s.first + 1);
    int frame;
    // The play ends on reaching the last frame of the last pass. Frames 2 to 5 played twice have
    // length 4 and end at step 7; step 6 still shows 2 + 6 % 4 = 4.
    if (s.repeat != kForever && steps >= length * s.repeat - 1) {
        frame = s.last;
        Stop(window, s);
    } else {
        frame = s.first + static_cast<int>(steps % length);
    }
    // Ticks that fall within the same frame store the state but draw nothing.
    const bool changed = frame != s.frame;
    s.frame = frame;
    Store(window, s);
    if (changed) Show(window, s);
}

LRESULT AnimateProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: {
            std::lock_guard guard(g_animateLock);
            // Gives the window its entry; without one, StateOf fails and the control's own
            // messages return FALSE. The default procedure still runs after this and after the
            // erase in WM_NCDESTROY.
            Animations()[window] = AnimateState{};
            break;
        }
        case WM_NCDESTROY: {
            std::lock_guard guard(g_animateLock);
            Animations().erase(window);
            break;
        }
        case ACM_OPENA: return Open(window, reinterpret_cast<const char*>(lParam));
        case ACM_PLAY: return Play(window, static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        case ACM_STOP: {
            AnimateState s;
            if (!StateOf(window, &s)) return FALSE;
            Stop(window, s);
            Store(window, s);
            return TRUE;
        }
        case ACM_ISPLAYING: {
            AnimateState s;
            return StateOf(window, &s) && s.playing;
        }
        case WM_TIMER:
            if (wParam != kAnimateTimer) break;
            Step(window);
            return 0;
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(window, &client);
            auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtrA(window, GCLP_HBRBACKGROUND));
            FillRect(reinterpret_cast<HDC>(wParam), &client,
                     brush ? brush : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            // Nonzero tells the system that the background is already erased.
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            AnimateState s;
            // BeginPaint and EndPaint run even when there is nothing to draw, because they
            // validate the region; otherwise WM_PAINT would keep coming.
            if (StateOf(window, &s)) DrawFrame(window, dc, s);
            EndPaint(window, &paint);
            return 0;
        }
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int platform::AnimateFrame(HWND window) {
    AnimateState s;
    return StateOf(window, &s) && s.clip ? s.frame : -1;
}

// Ties the class name to AnimateProc, which sets up the state of each window itself, so nothing
// else needs preparing here.
void platform::detail::AddAnimateClass(std::vector<std::shared_ptr<WindowClass>>& classes) {
    auto windowClass = std::make_shared<WindowClass>();
    windowClass->name = ANIMATE_CLASSA;
    windowClass->proc = AnimateProc;
    windowClass->system = true;
    classes.push_back(windowClass);
}
