/*
 * Shows the program on a desktop through SDL2 and feeds it the user's input. Open starts SDL,
 * makes one window with its renderer and hands out a display, an input and, where a sound device
 * opens, an audio backend. The first two forward to the same Window object: the display part owns
 * it, the input part borrows it and checks Window::current before each use. Frames pass through
 * ToArgb into a texture that is scaled with Fit; events go both to the input functions and, as
 * messages, to the program's window, with mouse positions mapped back through the same Fit.
 */
#include "platform/sdldev.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

#if VEX_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include "outside/corekit/corekit.h"
#include "platform/clock.h"
#include "platform/d3dgl.h"
#include "platform/display.h"
#include "platform/inputscript.h"
#include "platform/user.h"

namespace platform::sdl {

namespace {

// One physical key in three numberings: SDL's, the scan code given to input::Key, and the virtual
// key used for window messages. A 0 in either of the last two means the key has none.
struct Key {
    SDL_Scancode sdl;
    int dik;
    int vk;
};

// US layout; letters and digits are filled in by KeyOf.
constexpr Key kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, VK_ESCAPE},       {SDL_SCANCODE_MINUS, 0x0C, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, 0x0D, VK_OEM_PLUS},     {SDL_SCANCODE_BACKSPACE, 0x0E, VK_BACK},
    {SDL_SCANCODE_TAB, 0x0F, VK_TAB},             {SDL_SCANCODE_LEFTBRACKET, 0x1A, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, VK_OEM_6},  {SDL_SCANCODE_RETURN, 0x1C, VK_RETURN},
    {SDL_SCANCODE_LCTRL, 0x1D, VK_LCONTROL},      {SDL_SCANCODE_SEMICOLON, 0x27, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, 0x28, VK_OEM_7},    {SDL_SCANCODE_GRAVE, 0x29, VK_OEM_3},
    {SDL_SCANCODE_LSHIFT, 0x2A, VK_LSHIFT},       {SDL_SCANCODE_BACKSLASH, 0x2B, VK_OEM_5},
    {SDL_SCANCODE_COMMA, 0x33, VK_OEM_COMMA},     {SDL_SCANCODE_PERIOD, 0x34, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, 0x35, VK_OEM_2},         {SDL_SCANCODE_RSHIFT, 0x36, VK_RSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, VK_MULTIPLY}, {SDL_SCANCODE_LALT, 0x38, VK_LMENU},
    {SDL_SCANCODE_SPACE, 0x39, VK_SPACE},         {SDL_SCANCODE_CAPSLOCK, 0x3A, VK_CAPITAL},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, VK_NUMLOCK}, {SDL_SCANCODE_SCROLLLOCK, 0x46, VK_SCROLL},
    {SDL_SCANCODE_KP_7, 0x47, VK_NUMPAD7},        {SDL_SCANCODE_KP_8, 0x48, VK_NUMPAD8},
    {SDL_SCANCODE_KP_9, 0x49, VK_NUMPAD9},        {SDL_SCANCODE_KP_MINUS, 0x4A, VK_SUBTRACT},
    {SDL_SCANCODE_KP_4, 0x4B, VK_NUMPAD4},        {SDL_SCANCODE_KP_5, 0x4C, VK_NUMPAD5},
    {SDL_SCANCODE_KP_6, 0x4D, VK_NUMPAD6},        {SDL_SCANCODE_KP_PLUS, 0x4E, VK_ADD},
    {SDL_SCANCODE_KP_1, 0x4F, VK_NUMPAD1},        {SDL_SCANCODE_KP_2, 0x50, VK_NUMPAD2},
    {SDL_SCANCODE_KP_3, 0x51, VK_NUMPAD3},        {SDL_SCANCODE_KP_0, 0x52, VK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, 0x53, VK_DECIMAL},   {SDL_SCANCODE_F11, 0x57, VK_F11},
    {SDL_SCANCODE_F12, 0x58, VK_F12},             {SDL_SCANCODE_KP_ENTER, 0x9C, VK_RETURN},
    {SDL_SCANCODE_RCTRL, 0x9D, VK_RCONTROL},      {SDL_SCANCODE_KP_DIVIDE, 0xB5, VK_DIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7, VK_SNAPSHOT}, {SDL_SCANCODE_RALT, 0xB8, VK_RMENU},
    {SDL_SCANCODE_PAUSE, 0xC5, VK_PAUSE},         {SDL_SCANCODE_HOME, 0xC7, VK_HOME},
    {SDL_SCANCODE_UP, 0xC8, VK_UP},               {SDL_SCANCODE_PAGEUP, 0xC9, VK_PRIOR},
    {SDL_SCANCODE_LEFT, 0xCB, VK_LEFT},           {SDL_SCANCODE_RIGHT, 0xCD, VK_RIGHT},
    {SDL_SCANCODE_END, 0xCF, VK_END},             {SDL_SCANCODE_DOWN, 0xD0, VK_DOWN},
    {SDL_SCANCODE_PAGEDOWN, 0xD1, VK_NEXT},       {SDL_SCANCODE_INSERT, 0xD2, VK_INSERT},
    {SDL_SCANCODE_DELETE, 0xD3, VK_DELETE},       {SDL_SCANCODE_LGUI, 0xDB, VK_LWIN},
    {SDL_SCANCODE_RGUI, 0xDC, VK_RWIN},           {SDL_SCANCODE_APPLICATION, 0xDD, VK_APPS},
};

// The letters' scan codes in alphabetical order.
constexpr int kLetterCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                  0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Letters, digits and F1 to F10 are worked out, since SDL numbers each group without gaps; the
// rest comes from the table. C is i = 2, which gives 0x2E and 'C'.
Key KeyOf(int code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        int i = code - SDL_SCANCODE_A;
        return {SDL_Scancode(code), kLetterCodes[i], 'A' + i};
    }
    // SDL puts 0 after 9, so the 0 key is i = 9: scan code 0x0B and the character '0'.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) {  // 1 .. 9, then 0
        int i = code - SDL_SCANCODE_1;
        return {SDL_Scancode(code), 0x02 + i, i == 9 ? '0' : '1' + i};
    }
    // F11 and F12 are in the table because their scan codes do not follow that of F10, 0x44.
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) {
        int i = code - SDL_SCANCODE_F1;
        return {SDL_Scancode(code), 0x3B + i, VK_F1 + i};
    }
    for (const Key& k : kKeys)
        if (k.sdl == code) return k;
    // Unknown keys come back with zeros, which Handle tests before it passes a key on.
    return {SDL_Scancode(code), 0, 0};
}

// SDL's axes in order: the stick, the throttle, the rudder, then the rest,
// as the default joystick bindings expect them.
constexpr input::Axis kAxisOrder[input::kAxes] = {input::Axis::X,       input::Axis::Y,  input::Axis::Z,
                                                  input::Axis::RZ,      input::Axis::Slider1, input::Axis::RX,
                                                  input::Axis::RY,      input::Axis::Slider2};

// SDL's -32768 .. 32767 with 0 at rest to the raw range with its centre.
LONG Raw(Sint16 value) {
    // The two halves are scaled apart because the negative side has one step more: -32768 gives 0,
    // 0 gives 32767 and 32767 gives 65535.
    return value <= 0 ? (LONG(value) + 32768) * 32767 / 32768 : 32767 + LONG(value) * 32768 / 32767;
}

// Directions are in hundredths of a degree, clockwise from up. Any other combination of bits
// counts as centred.
DWORD HatOf(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return input::kHatCentered;
    }
}

// The SDL joysticks as the input backend's: each gets an index at its first
// plug-in and keeps it (by its GUID) when unplugged and plugged again.
class Sticks {
public:
    ~Sticks() {
        for (auto& s : sticks_)
            if (s.joystick) SDL_JoystickClose(s.joystick);
    }

    // The device is opened first because its instance id and GUID are read from the open joystick;
    // the paths that do not keep it close it again.
    void Added(int deviceIndex) {
        SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
        if (!joystick) return;
        SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        for (auto& s : sticks_)
            if (s.joystick && s.id == id) {
                // SDL counts the opens of one device, so this gives back the extra one and the
                // first stays usable.
                SDL_JoystickClose(joystick);  // already ours
                return;
            }
        char guid[33];
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
        for (auto& s : sticks_) {
            // Just an unplugged entry can be taken over. Two sticks of one model may share a GUID,
            // and the one still plugged in must keep its index.
            if (s.joystick || s.guid != guid) continue;
            s.joystick = joystick;
            // SDL gives a new instance id at each plug-in, so the old one would match no more
            // events.
            s.id = id;
            input::ReplugJoystick(s.index);
            return;
        }
        input::JoystickSpec spec;
        const char* name = SDL_JoystickName(joystick);
        spec.name = name && *name ? name : "Joystick";
        int axes = std::min(SDL_JoystickNumAxes(joystick), input::kAxes);
        spec.axes = 0;
        // Sets one bit for each axis present, in kAxisOrder: a stick with three axes announces X,
        // Y and Z.
        for (int a = 0; a < axes; ++a) spec.axes |= 1u << static_cast<int>(kAxisOrder[a]);
        spec.buttons = std::clamp(SDL_JoystickNumButtons(joystick), 0, input::kMaxButtons);
        spec.hats = std::clamp(SDL_JoystickNumHats(joystick), 0, input::kMaxHats);
        int index = input::AttachJoystick(spec);
        // The joystick was not accepted, so it is closed and gets no entry; its later events find
        // nothing in Find.
        if (index < 0) {
            SDL_JoystickClose(joystick);
            return;
        }
        sticks_.push_back({joystick, id, guid, index, axes});
    }

    // The entry stays, with a null joystick, so that Added can find its GUID and give the same
    // index back.
    void Removed(SDL_JoystickID id) {
        for (auto& s : sticks_) {
            if (!s.joystick || s.id != id) continue;
            SDL_JoystickClose(s.joystick);
            s.joystick = nullptr;
            input::UnplugJoystick(s.index);
            debug("WARNING: Devices: joystick %d unplugged\n", s.index);
        }
    }

    // Axes beyond those announced are dropped, which also keeps the index into kAxisOrder within
    // range.
    void Axis(DWORD now, SDL_JoystickID id, int axis, Sint16 value) {
        if (const Stick* s = Find(id); s && axis < s->axes)
            input::JoyAxis(now, s->index, kAxisOrder[axis], Raw(value));
    }
    void Button(DWORD now, SDL_JoystickID id, int button, bool down) {
        if (const Stick* s = Find(id); s && button < input::kMaxButtons) input::JoyButton(now, s->index, button, down);
    }
    void Hat(DWORD now, SDL_JoystickID id, int hat, Uint8 value) {
        if (const Stick* s = Find(id); s && hat < input::kMaxHats) input::JoyHat(now, s->index, hat, HatOf(value));
    }

private:
    // A null joystick marks an unplugged stick, whose id is then out of date. The index is the one
    // AttachJoystick gave, not a place in sticks_.
    struct Stick {
        SDL_Joystick* joystick;
        SDL_JoystickID id;
        std::string guid;
        int index;
        int axes;
    };
    // The pointer goes into sticks_ and holds until a stick is next added, so callers use it at
    // once and do not keep it.
    const Stick* Find(SDL_JoystickID id) const {
        for (const auto& s : sticks_)
            if (s.joystick && s.id == id) return &s;
        return nullptr;
    }
    std::vector<Stick> sticks_;
};

class Window final : public devices::DisplayBackend, public devices::InputBackend {
public:
    Window(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {}
    ~Window() override {
        // Direct3D must let go first: it was given callbacks that carry a pointer to this object
        // and make this context current.
        if (gl_) {
            // Direct3D goes back to its own context with the frames it drew.
            d3dgl::UseContext(nullptr);
            SDL_GL_DeleteContext(gl_);
        }
        if (texture_) SDL_DestroyTexture(texture_);
        if (cursor_) {
            // SDL goes back to its default cursor before the one in use is freed.
            SDL_SetCursor(SDL_GetDefaultCursor());
            SDL_FreeCursor(cursor_);
        }
        // The renderer goes after its texture and before the window it draws in.
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        // SDL's video stays up for the process: ending it unloads the X
        // libraries under allocations they still hold.
        if (current == this) current = nullptr;
    }

    void Present(const Picture& front) override {
        if (front.width < 1 || front.height < 1 || !front.pixels) return;
        // A new frame size needs a new texture, and the window is set to that size. While the
        // frame size stays the same, a size the user gave the window is kept.
        if (front.width != texW_ || front.height != texH_) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         front.width, front.height);
            // Recorded even when no texture could be made, so the next try comes with the next
            // change of size and not at each frame.
            texW_ = front.width;
            texH_ = front.height;
            Resize(texW_, texH_);
        }
        if (!texture_) return;
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
        // ToArgb writes rows without gaps, so it can fill the texture directly when its rows have
        // none either: 640 pixels must take 2560 bytes. With any other pitch the frame goes
        // through argb_ and is copied row by row.
        if (pitch == front.width * 4) {
            ToArgb(front, static_cast<uint32_t*>(pixels));
        } else {
            argb_.resize(static_cast<size_t>(front.width) * front.height);
            ToArgb(front, argb_.data());
            for (int y = 0; y < front.height; ++y)
                SDL_memcpy(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch,
                           argb_.data() + static_cast<size_t>(y) * front.width, front.width * 4u);
        }
        SDL_UnlockTexture(texture_);
        Show();
    }

    // Direct3D draws in an OpenGL 3.3 context of the window's own; false
    // when the window has none.
    bool AttachGl() {
        if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL)) return false;
        // One current context a thread: Direct3D's own lets go first.
        d3dgl::UseContext(nullptr);
        // Creating a context makes it current, so the one in use before is remembered and put back
        // below for the renderer.
        SDL_GLContext previous = SDL_GL_GetCurrentContext();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        gl_ = SDL_GL_CreateContext(window_);
        // These attributes are global in SDL and would otherwise shape contexts created later.
        SDL_GL_ResetAttributes();
        if (previous) SDL_GL_MakeCurrent(window_, previous);  // the renderer's
        if (!gl_) return false;
        // The callbacks get this object's address, so a Window must stay where it is; Open keeps
        // it behind a unique_ptr.
        const d3dgl::Context context{GlCurrent, GlRelease, this};
        d3dgl::UseContext(&context);
        return true;
    }

    // Just the window changes here; the texture follows with the next frame of another size.
    void ModeChanged(int width, int height) override {
        if (width > 0 && height > 0) Resize(width, height);
    }

    // Centred for its new size: without a window manager nobody else moves
    // it back onto the screen.
    void Resize(int width, int height) {
        SDL_SetWindowSize(window_, width, height);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }

    void Pump() override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) Handle(e);
        FollowCursor();
    }

    // Takes one event at most and returns early when it comes; others stay queued for the next
    // Pump or Wait.
    void Wait(int ms) override {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, ms)) Handle(e);
        FollowCursor();
    }

    // The picture SetCursor last chose, in the window; SDL's arrow for a
    // handle without one.
    void FollowCursor() {
        const CursorImage* wanted = CursorImageOf(GetCursor());
        // Compared by address, so the SDL cursor is rebuilt when another image is chosen and not
        // at each call.
        if (wanted == shownImage_) return;
        SDL_Cursor* made = nullptr;
        if (wanted) {
            // The surface borrows these pixels without copying them, so the vector must live until
            // the cursor has been made from it.
            std::vector<uint32_t> pixels = CursorPixels(*wanted);
            if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
                    pixels.data(), wanted->width, wanted->height, 32, wanted->width * 4, SDL_PIXELFORMAT_ARGB8888)) {
                made = SDL_CreateColorCursor(surface, wanted->hotX, wanted->hotY);
                SDL_FreeSurface(surface);
            }
        }
        // The new cursor is set before the old one is freed, so SDL is not left showing a freed
        // one.
        SDL_SetCursor(made ? made : SDL_GetDefaultCursor());
        if (cursor_) SDL_FreeCursor(cursor_);
        cursor_ = made;
        // Null after a failure, so the next call tries the image again.
        shownImage_ = made ? wanted : nullptr;
    }
    const CursorImage* ShownImage() const { return shownImage_; }

    SDL_Window* window_;
    // The window in use: set by Open, cleared by the destructor, and null when there is none.
    static Window* current;

private:
    // Skips the switch when the context is already current on this thread; false means it could
    // not be made current.
    static bool GlCurrent(void* user) {
        auto* w = static_cast<Window*>(user);
        return SDL_GL_GetCurrentContext() == w->gl_ || SDL_GL_MakeCurrent(w->window_, w->gl_) == 0;
    }
    static void GlRelease(void* user) { SDL_GL_MakeCurrent(static_cast<Window*>(user)->window_, nullptr); }

    // Where the frame lies in the window. Show and ToFrame both use it, so the mouse matches what
    // is drawn.
    Place Shown() const {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        return Fit(texW_, texH_, w, h);
    }

    void Show() {
        // Clears to black first, which leaves black bars where the frame's shape differs from the
        // window's.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        Place p = Shown();
        SDL_Rect dest{p.x, p.y, p.w, p.h};
        SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
        SDL_RenderPresent(renderer_);
    }

    // Window coordinates to the frame's.
    POINT ToFrame(int x, int y) const {
        Place p = Shown();
        // Guards the divisions below against an empty area.
        if (p.w < 1 || p.h < 1) return POINT{x, y};
        // A 640x480 frame in a 1280x1024 window lies at 0,32 with a size of 1280x960, so 640,512
        // becomes 320,240. A point in a bar falls outside the frame: y = 0 becomes -16. The 64-bit
        // product cannot overflow.
        return POINT{static_cast<LONG>((x - p.x) * int64_t(texW_) / p.w),
                     static_cast<LONG>((y - p.y) * int64_t(texH_) / p.h)};
    }

    void Handle(const SDL_Event& e) {
        DWORD now = timeGetTime();
        switch (e.type) {
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        // The close button just asks: the SDL window stays until the program
                        // itself acts on the message.
                        if (HWND w = ProgramWindow()) PostMessageA(w, WM_CLOSE, 0, 0);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: SetAppActive(true); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: SetAppActive(false); break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        // The texture still holds the last frame, so it can be drawn again without
                        // a new one from the program.
                        if (texture_) Show();
                        break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                bool down = e.type == SDL_KEYDOWN;
                Key k = KeyOf(e.key.keysym.scancode);
                // Auto-repeat is kept from the device state, where a key goes down once, but still
                // reaches KeyInput below.
                if (k.dik && !e.key.repeat) input::Key(now, k.dik, down);
                if (k.vk) KeyInput(k.vk, down, k.dik);
                break;
            }
            case SDL_MOUSEMOTION: {
                // The device gets the relative motion as SDL reports it, the window message a
                // position in the frame's coordinates.
                input::MouseMove(now, e.motion.xrel, e.motion.yrel);
                POINT p = ToFrame(e.motion.x, e.motion.y);
                MouseInput(WM_MOUSEMOVE, p.x, p.y);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                bool down = e.type == SDL_MOUSEBUTTONDOWN;
                // All further buttons share number 3; they reach the device state but have no
                // window message here.
                int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                             : e.button.button == SDL_BUTTON_RIGHT ? 1
                             : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                    : 3;
                input::MouseButton(now, button, down);
                POINT p = ToFrame(e.button.x, e.button.y);
                UINT message = button == 0   ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP)
                               : button == 1 ? (down ? WM_RBUTTONDOWN : WM_RBUTTONUP)
                               : button == 2 ? (down ? WM_MBUTTONDOWN : WM_MBUTTONUP)
                                             : 0;
                if (message) MouseInput(message, p.x, p.y);
                break;
            }
            case SDL_MOUSEWHEEL: {
                // For a flipped wheel SDL reports the opposite sign, and the negation undoes that.
                // Horizontal scrolling leaves y at 0 and is ignored.
                const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                if (notches == 0) break;
                input::MouseMove(now, 0, 0, notches * WHEEL_DELTA);
                MouseWheel(notches * WHEEL_DELTA);
                break;
            }
            // In this event "which" is a device index, good just for opening the device; in the
            // other joystick events it is the instance id that Sticks searches for.
            case SDL_JOYDEVICEADDED: sticks_.Added(e.jdevice.which); break;
            case SDL_JOYDEVICEREMOVED: sticks_.Removed(e.jdevice.which); break;
            case SDL_JOYAXISMOTION: sticks_.Axis(now, e.jaxis.which, e.jaxis.axis, e.jaxis.value); break;
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP:
                sticks_.Button(now, e.jbutton.which, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
                break;
            case SDL_JOYHATMOTION: sticks_.Hat(now, e.jhat.which, e.jhat.hat, e.jhat.value); break;
            default: break;
        }
    }

    SDL_Renderer* renderer_;
    SDL_GLContext gl_ = nullptr;
    Sticks sticks_;
    SDL_Texture* texture_ = nullptr;
    SDL_Cursor* cursor_ = nullptr;
    const CursorImage* shownImage_ = nullptr;
    // The size of the last frame given to Present, 0 until the first one.
    int texW_ = 0, texH_ = 0;
    // Kept between frames so that its memory is reused.
    std::vector<uint32_t> argb_;
};

Window* Window::current = nullptr;

// One object is both backends; each owner forwards to it.
class DisplayPart final : public devices::DisplayBackend {
public:
    // Takes over the window, so destroying this part closes it.
    explicit DisplayPart(std::unique_ptr<Window> w) : w_(std::move(w)) {}
    void Present(const Picture& front) override { w_->Present(front); }
    void ModeChanged(int width, int height) override { w_->ModeChanged(width, height); }
    Window* window() { return w_.get(); }

private:
    std::unique_ptr<Window> w_;
};

class InputPart final : public devices::InputBackend {
public:
    explicit InputPart(Window* w) : w_(w) {}
    void Pump() override {
        // The window may be gone already with the display part. Its destructor clears current, so
        // the pointer is compared here but not followed.
        if (Window::current == w_) w_->Pump();
    }
    void Wait(int ms) override {
        if (Window::current == w_) w_->Wait(ms);
    }

private:
    Window* w_;
};

// The mix is queued; SDL's own thread drains the queue, so playing never
// waits for the device nor the device for the frame.
class Speaker final : public devices::AudioBackend {
public:
    explicit Speaker(SDL_AudioDeviceID device) : device_(device) {}
    ~Speaker() override {
        // The device is closed before the subsystem is shut down; the second call pairs with the
        // SDL_InitSubSystem in OpenAudio.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    void Play(const int16_t* frames, size_t count) override {
        // Past half a second behind (a stalled device) the newest mix is dropped.
        if (SDL_GetQueuedAudioSize(device_) > kMaxQueued) return;
        // One frame is two 16-bit samples, left and right, hence 4 bytes.
        SDL_QueueAudio(device_, frames, static_cast<Uint32>(count * 4));
    }

private:
    // 22050 frames a second of 4 bytes, halved: 44100 bytes. It must change together with the
    // format asked for in OpenAudio.
    static constexpr Uint32 kMaxQueued = 22050 * 4 / 2;
    SDL_AudioDeviceID device_;
};

// Cuts one colour out of a pixel and stretches it to 0..255. With the mask 0xF800 the shift is 11
// and the top 31, so a field of 31 gives 255 and one of 16 gives 131.
int Channel(DWORD value, DWORD mask) {
    // A count of trailing zeros is undefined for 0; a colour without a mask becomes 0.
    if (!mask) return 0;
    int shift = __builtin_ctz(mask);
    DWORD top = mask >> shift;
    return static_cast<int>(((value & mask) >> shift) * 255 / top);
}

}  // namespace

// Writes width * height opaque pixels without gaps between rows, while the source rows are pitch
// bytes apart. A depth other than 8, 16 or 32 leaves the output untouched.
void ToArgb(const Picture& front, uint32_t* out) {
    if (front.bits == 8) {
        uint32_t lut[256];
        for (int i = 0; i < 256; ++i) {
            const PALETTEENTRY& e = front.palette[i];
            // Without a palette the index itself serves as a shade of grey.
            lut[i] = front.hasPalette ? 0xFF000000u | (e.peRed << 16) | (e.peGreen << 8) | e.peBlue
                                      : 0xFF000000u | (i << 16) | (i << 8) | i;
        }
        for (int y = 0; y < front.height; ++y) {
            const BYTE* row = front.pixels + static_cast<size_t>(y) * front.pitch;
            uint32_t* o = out + static_cast<size_t>(y) * front.width;
            for (int x = 0; x < front.width; ++x) o[x] = lut[row[x]];
        }
    } else if (front.bits == 16) {
        // One table for all 65536 values would cost more than it saves per frame.
        for (int y = 0; y < front.height; ++y) {
            const BYTE* row = front.pixels + static_cast<size_t>(y) * front.pitch;
            uint32_t* o = out + static_cast<size_t>(y) * front.width;
            for (int x = 0; x < front.width; ++x) {
                // Put together byte by byte, low byte first, so neither the row's alignment nor
                // the host's byte order matters.
                DWORD v = row[2 * x] | (row[2 * x + 1] << 8);
                o[x] = 0xFF000000u | (Channel(v, front.masks[0]) << 16) | (Channel(v, front.masks[1]) << 8) |
                       Channel(v, front.masks[2]);
            }
        }
    } else if (front.bits == 32) {
        for (int y = 0; y < front.height; ++y) {
            const BYTE* row = front.pixels + static_cast<size_t>(y) * front.pitch;
            uint32_t* o = out + static_cast<size_t>(y) * front.width;
            for (int x = 0; x < front.width; ++x) {
                // The cast comes before the shift by 24, which could overflow a signed int.
                DWORD v = row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) | (DWORD(row[4 * x + 3]) << 24);
                o[x] = 0xFF000000u | (Channel(v, front.masks[0]) << 16) | (Channel(v, front.masks[1]) << 8) |
                       Channel(v, front.masks[2]);
            }
        }
    }
}

// The largest area of the frame's shape that fits, centred. 640x480 in 1920x1080: the full width
// would need a height of 1440, so the height becomes 1080 and the width 1440, placed at x = 240.
Place Fit(int fw, int fh, int w, int h) {
    // Without a frame or an output there is no shape to keep, and the division below would fail on
    // 0; the whole output is returned.
    if (fw < 1 || fh < 1 || w < 1 || h < 1) return {0, 0, w, h};
    int sw = w, sh = static_cast<int>(int64_t(w) * fh / fw);
    if (sh > h) {
        sh = h;
        sw = static_cast<int>(int64_t(h) * fw / fh);
    }
    return {(w - sw) / 2, (h - sh) / 2, sw, sh};
}

int ScanCodeOf(int sdlScancode) { return KeyOf(sdlScancode).dik; }
int VirtualKeyOf(int sdlScancode) { return KeyOf(sdlScancode).vk; }

// Null also while SDL's own arrow is showing.
const CursorImage* ShownCursor() { return Window::current ? Window::current->ShownImage() : nullptr; }

unsigned long XWindow() {
    if (!Window::current) return 0;
    SDL_SysWMinfo info;
    // SDL reads the version from the structure to learn its layout, so it must be filled in before
    // the call.
    SDL_VERSION(&info.version);
    // Gives 0 under Wayland, where there is no X window to name.
    if (!SDL_GetWindowWMInfo(Window::current->window_, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

// Without a sound card ALSA and SDL have a good deal to say, on the
// terminal by default: the first line goes to the log, once; the rest
// would only repeat it.
std::atomic<int> g_soundLibraryLines{0};

void SoundLibraryLine(const char* text) {
    // Atomic because the libraries may report from SDL's audio thread. The increment returns the
    // old value, so exactly one caller sees 0.
    if (g_soundLibraryLines++ == 0)
        debug("WARNING: Devices: the sound library says \"%s\" (more such lines are not logged)\n", text);
}

#if VEX_HAVE_ALSA
// Has the signature ALSA asks for and turns the message into one line. Text that does not fit the
// buffers is cut, not overrun.
void AlsaError(const char* file, int line, const char* function, int err, const char* format, ...) {
    (void)file;
    (void)line;
    (void)err;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char full[320];
    std::snprintf(full, sizeof full, "ALSA %s: %s", function ? function : "", text);
    SoundLibraryLine(full);
}
#endif

void SdlLog(void*, int category, SDL_LogPriority priority, const char* message) {
    // Shares the one-line limit with ALSA's messages, while other SDL messages are all logged.
    if (category == SDL_LOG_CATEGORY_AUDIO) {
        SoundLibraryLine(message);
        return;
    }
    debug("%sSDL: %s\n", priority >= SDL_LOG_PRIORITY_ERROR ? "WARNING: " : "", message);
}

std::unique_ptr<devices::AudioBackend> OpenAudio(std::string& why) {
#if VEX_HAVE_ALSA
    // Installed before SDL starts its audio, since opening devices is what makes ALSA report
    // errors.
    snd_lib_error_set_handler(AlsaError);
#endif
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = 22050;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    // With no callback the device runs in queue mode, which Speaker needs. The 0 for allowed
    // changes makes SDL convert to the hardware's format, so the mix stays 22050 Hz stereo.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!device) {
        why = SDL_GetError();
        // No Speaker exists yet to do this, so the subsystem is shut down here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens a device paused; without this the queue would fill and not drain.
    SDL_PauseAudioDevice(device, 0);
    return std::make_unique<Speaker>(device);
}

bool Open(devices::Backends& out, std::string& why) {
    // Set before anything else, so that messages from the start-up below reach the log too.
    SDL_LogSetOutputFunction(SdlLog, nullptr);
    // SDL leaves the process's signals alone, and by the next hint closing the last window raises
    // no quit event. Close requests go through WM_CLOSE instead.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Nearest-pixel scaling. SDL reads this hint when a texture is created, so it must be set
    // before the first frame.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // X first where both exist; the user's SDL_VIDEODRIVER wins.
    const char* display = SDL_getenv("DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, display && *display ? "x11" : "wayland");
    // Joystick events keep coming while the window lacks the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // The window's OpenGL through EGL, as Direct3D's own off-screen context:
    // GLX beside EGL in one process fails on X servers such as Xvfb.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
        return false;
    }
    // Missing joysticks are logged and the start goes on; without video it fails.
    if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        debug("WARNING: Devices: no joysticks (%s)\n", SDL_GetError());
    // The name can be null, from which a std::string must not be made.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver != "x11" && driver != "wayland") {
        // SDL's own off-screen drivers show nobody anything.
        why = "no desktop display (SDL video driver \"" + driver + "\")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // The first frame sizes it; until then the desktop mode of the stand-in.
    // OpenGL for Direct3D where the display has it.
    const DisplayMode desktop = DesktopMode();
    const int width = desktop.width > 0 ? desktop.width : 640, height = desktop.height > 0 ? desktop.height : 480;
    SDL_Window* window = SDL_CreateWindow("vexsim", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL);
    if (!window)
        window = SDL_CreateWindow("vexsim", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_RESIZABLE);
    if (!window) {
        // The message is fetched before the clean-up calls, which could replace it.
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    // The software renderer is the fallback for a display without an accelerated one.
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        why = SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    auto w = std::make_unique<Window>(window, renderer);
    // Comes after the renderer exists, so that AttachGl can put the renderer's context back. A
    // failure is not fatal.
    if (w->AttachGl())
        debug("STATUS: Devices: Direct3D draws in the window's OpenGL context\n");
    else
        debug("WARNING: Devices: the window has no OpenGL 3.3 context (%s); Direct3D draws off-screen\n", SDL_GetError());
    Window::current = w.get();
    // Taken before the move below empties w; the input part gets this borrowed pointer.
    Window* raw = w.get();
    out.display = std::make_unique<DisplayPart>(std::move(w));
    out.input = std::make_unique<InputPart>(raw);
    out.name = "window (SDL2, " + driver + ")";
    std::string silent;
    out.audio = OpenAudio(silent);
    // Without sound the audio backend stays null and Open still succeeds.
    if (!out.audio) debug("WARNING: Devices: no sound device (%s); the sound is silent\n", silent.c_str());
    return true;
}

}  // namespace platform::sdl
