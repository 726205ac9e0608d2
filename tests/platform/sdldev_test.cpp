// The SDL devices under an X server of the test's own (Xvfb), beside the
// headless frames and input they must equal.
#include "platform/sdldev.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "input/player.h"
#include "input/request.h"
#include "platform/cursor.h"
#include "platform/d3dgl.h"
#include "platform/dinput.h"
#include "platform/inputscript.h"
#include "platform/user.h"
#include "tests/platform/d3dtest.h"
#include "tests/platform/xscreen.h"
#include "tests/support/testsupport.h"

namespace {

namespace devices = platform::devices;
namespace sdl = platform::sdl;

// An X server for the whole test program, ended with it.
bool XRunning() {
    // The initializer of a static runs once, so the server is started a single time and a failure
    // to start it is remembered as well.
    static const bool running = [] {
        if (!xscreen::StartServer("1024x768x24")) return false;
        // SDL could otherwise pick a Wayland session over the test's X server, and VEXHEADLESS
        // would ask for the headless devices.
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("VEXHEADLESS");
        // The software renderer: no GL driver loaded into the test.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        // SDL's dummy driver lets the tests run without a sound card.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        return true;
    }();
    return running;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in. The do
// and while make it a single statement, so it can be used with a semicolon like a call.
#define NEED_X()                                                           \
    do {                                                                   \
        if (!XRunning()) GTEST_SKIP() << "Xvfb is not installed; skipped"; \
    } while (0)

// The messages Record keeps, in order of arrival, each as its number with wParam and lParam. It is
// global because a window procedure gets no pointer to the fixture; SetUp empties it.
std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> seen;

// Every message still goes on to DefWindowProcA. For WM_CLOSE that destroys the window, which
// brings WM_DESTROY back here and so ends the message loop.
LRESULT CALLBACK Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR || message == WM_CLOSE ||
        message == WM_MOUSEWHEEL)
        seen.push_back({message, {wParam, lParam}});
    // The 7 is an exit code to recognise: the closing test looks for it in WM_QUIT's wParam.
    if (message == WM_DESTROY) PostQuitMessage(7);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Runs a test on the real SDL backends and its own X window. Tests call MakeWindow first, then
// Input for the DirectInput devices they need, and let PumpUntil carry events from X to both.
class SdlDevices : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves SetUp and keeps the test body from running, but TearDown still runs,
        // so it has to cope with members that were never set.
        NEED_X();
        platform::input::Reset();
        seen.clear();
        devices::Backends b;
        std::string why;
        ASSERT_TRUE(sdl::Open(b, why)) << why;
        devices::Install(std::move(b));
        // Zero would mean there is no X window, and the tests pass this number to xdotool.
        ASSERT_NE(sdl::XWindow(), 0u);
    }
    void TearDown() override {
        // The parts go before what they were built on: the player and the input devices were given
        // window_, the devices came from di_, and the backends stop last.
        Player::DestroyInstance();
        for (IDirectInputDeviceA* d : inputs_) d->Release();
        if (di_) di_->Release();
        if (window_) DestroyWindow(window_);
        devices::Stop();
        platform::input::Reset();
    }

    void MakeWindow() {
        WNDCLASSA c{};
        c.lpfnWndProc = Record;
        c.lpszClassName = "SdlDevicesTest";
        // The result is not checked, since an earlier test in the same program may have registered
        // the class already. The check on CreateWindowExA below tells whether the class can be
        // used.
        RegisterClassA(&c);
        window_ = CreateWindowExA(0, "SdlDevicesTest", "vexsim", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        // Keyboard messages go to the window with the focus, so it is set here and not left to
        // chance.
        SetActiveWindow(window_);
        SetFocus(window_);
    }

    // Pumps until done() or two seconds pass.
    template <typename Done>
    bool PumpUntil(Done done) {
        // The limit matters only to a test that fails; otherwise the loop ends as soon as done()
        // holds. A steady clock keeps changes of the system time out of it.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            MSG msg;
            // The queue is emptied before done() is asked, so done() sees the effect of all
            // messages waiting. TranslateMessage is needed for the WM_CHAR that the keyboard test
            // expects.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (done()) return true;
            // Gives the X server and xdotool, which are other processes, time to deliver more
            // events without a busy loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // A DirectInput device of the window's, in the background and not
    // exclusive; null (and a failure) when it cannot be made.
    IDirectInputDeviceA* Input(const GUID& guid, const DIDATAFORMAT* format) {
        // Made on first use and shared by the test's devices. The joystick test makes it earlier,
        // because it has to enumerate before it can ask for a device.
        if (!di_) {
            EXPECT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, &di_, nullptr), DI_OK);
        }
        IDirectInputDeviceA* d = nullptr;
        if (!di_ || di_->CreateDevice(guid, &d, nullptr) != DI_OK || !d) {
            ADD_FAILURE() << "no DirectInput device";
            return nullptr;
        }
        // From here the fixture owns the device and TearDown releases it, so tests must not
        // release it themselves.
        inputs_.push_back(d);
        EXPECT_EQ(d->SetDataFormat(format), DI_OK);
        // Needs window_, so MakeWindow must have run. Background access lets the device be read
        // even when the window lacks the focus.
        EXPECT_EQ(d->SetCooperativeLevel(window_, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
        return d;
    }

    // Runs xdotool with its output thrown away; an exit code other than 0 fails the test and shows
    // the command. The assertion leaves only this helper, so the calling test goes on.
    void Xdotool(const std::string& args) {
        std::string command = "xdotool " + args + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    HWND window_ = nullptr;
    IDirectInputA* di_ = nullptr;
    std::vector<IDirectInputDeviceA*> inputs_;
};

// A plugged-in joystick, moved and pressed, read through DirectInput; then
// unplugged and plugged in again.
TEST_F(SdlDevices, JoysticksArriveAndComeBackAfterBeingUnplugged) {
    MakeWindow();
    // Four axes, eight buttons and one hat. The result is SDL's device index, which serves to open
    // and to detach the stick; it is not a handle.
    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 4, 8, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    ASSERT_TRUE(PumpUntil([] { return platform::input::JoystickCount() == 1 && platform::input::Joystick(0); }));
    const platform::input::JoystickSpec* spec = platform::input::Joystick(0);
    EXPECT_EQ(spec->buttons, 8);
    EXPECT_EQ(spec->hats, 1);
    // One bit for each axis: 1 + 2 + 4 for X, Y and Z and 0x20 for RZ make 0x27.
    EXPECT_EQ(spec->axes, 0x27u);  // X, Y, Z (the throttle), RZ (the rudder)

    ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, &di_, nullptr), DI_OK);
    GUID guid{};
    // The callback copies the first attached joystick's GUID and stops. It captures nothing, as a
    // plain function pointer is wanted, so guid travels through the reference pointer.
    di_->EnumDevices(
        DIDEVTYPE_JOYSTICK,
        [](LPCDIDEVICEINSTANCEA d, LPVOID ref) -> BOOL {
            *static_cast<GUID*>(ref) = d->guidInstance;
            return DIENUM_STOP;
        },
        &guid, DIEDFL_ATTACHEDONLY);
    IDirectInputDeviceA* stick = Input(guid, &c_dfDIJoystick);
    ASSERT_NE(stick, nullptr);
    ASSERT_EQ(stick->Acquire(), DI_OK);

    // The test needs a handle of its own, because SDL sets a virtual stick's state through one.
    SDL_Joystick* handle = SDL_JoystickOpen(device);
    ASSERT_NE(handle, nullptr);
    // SDL's range from -32768 to 32767 arrives as 0 to 65535: full right reads 65535, the
    // throttle's stop reads 0, and the untouched Y axis reads 32767.
    SDL_JoystickSetVirtualAxis(handle, 0, 32767);   // stick right
    SDL_JoystickSetVirtualAxis(handle, 2, -32768);  // throttle at its stop
    SDL_JoystickSetVirtualButton(handle, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualHat(handle, 0, SDL_HAT_RIGHT);
    DIJOYSTATE state{};
    // The changes need not arrive in one round, so the condition asks for all of them at once. A
    // hat pushed right reads 9000, in hundredths of a degree clockwise from the top.
    EXPECT_TRUE(PumpUntil([&] {
        return stick->GetDeviceState(sizeof state, &state) == DI_OK && state.lX == 65535 && state.lZ == 0 &&
               state.rgbButtons[0] == 0x80 && state.rgdwPOV[0] == 9000;
    }));
    // Checked again one by one, so that after a timeout the report names the field that is wrong.
    EXPECT_EQ(state.lX, 65535);
    EXPECT_EQ(state.lY, 32767);
    EXPECT_EQ(state.lZ, 0);
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    EXPECT_EQ(state.rgdwPOV[0], 9000u);
    SDL_JoystickClose(handle);

    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    ASSERT_TRUE(PumpUntil([] { return platform::input::Joystick(0) == nullptr; }));
    // The first read after the loss reports it and ends the acquisition, so the second read finds
    // the device not acquired.
    EXPECT_EQ(stick->GetDeviceState(sizeof state, &state), DIERR_INPUTLOST);
    EXPECT_EQ(stick->GetDeviceState(sizeof state, &state), DIERR_NOTACQUIRED);

    device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 4, 8, 1);
    ASSERT_GE(device, 0);
    ASSERT_TRUE(PumpUntil([] { return platform::input::Joystick(0) != nullptr; }));
    EXPECT_EQ(platform::input::JoystickCount(), 1);  // the same index again
    // The old DirectInput object is still the right one, since the stick came back under its
    // index, but it has to be acquired anew.
    EXPECT_EQ(stick->Acquire(), DI_OK);
    EXPECT_EQ(stick->GetDeviceState(sizeof state, &state), DI_OK);
    // Button 0 was down when the stick was unplugged; that press must not live on in the new one.
    EXPECT_EQ(state.rgbButtons[0], 0);
    SDL_JoystickDetachVirtual(device);
}

// The default binding files fly a stick with no set-up: the first
// joystick's stick, throttle, a button and the hat arrive through the input
// library as the requests they are bound to.
TEST_F(SdlDevices, AJoystickDrivesTheDefaultBindingsRequests) {
    MakeWindow();
    // With --sync, xdotool returns only once the window has the focus.
    Xdotool("windowfocus --sync " + std::to_string(sdl::XWindow()));
    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 4, 8, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    ASSERT_TRUE(PumpUntil([] { return platform::input::JoystickCount() == 1; }));
    const std::string data = vextest::SourceDir() + "/data/";
    // The order is templates, player, bindings, then activation. The checks below find requests by
    // name in the table of templates.
    Player::LoadTemplates((data + "playreq.ini").c_str());
    Player::CreateInstance(16, window_, nullptr, Player::DeviceKeyboard | Player::DeviceJoystick);
    Player* player = Player::Instance();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->LoadConfig((data + "qxplayE.ini").c_str()));
    player->ActivateAll();

    SDL_Joystick* handle = SDL_JoystickOpen(device);
    ASSERT_NE(handle, nullptr);
    SDL_JoystickSetVirtualAxis(handle, 0, 32767);   // stick right
    SDL_JoystickSetVirtualAxis(handle, 1, -32768);  // stick forward
    SDL_JoystickSetVirtualAxis(handle, 2, 32767);   // throttle full
    SDL_JoystickSetVirtualButton(handle, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualHat(handle, 0, SDL_HAT_RIGHT);
    // The name must be one that playreq.ini defines, as the entry found is used directly.
    auto data_of = [](const char* name) { return PlayerRequestTemplate::GetTableEntryWithName(name)->GetData(); };
    // Requests are taken off the queue as they are read, and the button's and the hat's may come
    // in different rounds, so the codes are gathered over all rounds.
    std::vector<int> codes;
    auto arrived = [&] {
        PlayerRequest request;
        while (player->GetNextRequest(request, true)) codes.push_back(request.code);
        auto has = [&](int code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
        // The axes are judged by their present data and not by codes. The stick's ends give 100
        // and -100, while the throttle runs from 0 at its stop to 100.
        return has(506) && has(208) && data_of("StickX") == 100 && data_of("StickY") == -100 &&
               data_of("ThrottleAxis") == 100;
    };
    EXPECT_TRUE(PumpUntil(arrived));
    EXPECT_NE(std::find(codes.begin(), codes.end(), 506), codes.end());  // GunFire on button 1
    EXPECT_NE(std::find(codes.begin(), codes.end(), 208), codes.end());  // SnapRight on the hat
    EXPECT_EQ(data_of("StickX"), 100);
    EXPECT_EQ(data_of("StickY"), -100);
    EXPECT_EQ(data_of("ThrottleAxis"), 100);
    // Throttle back to its stop and the stick centred.
    SDL_JoystickSetVirtualAxis(handle, 2, -32768);
    SDL_JoystickSetVirtualAxis(handle, 0, 0);
    EXPECT_TRUE(PumpUntil([&] {
        // Called only to keep taking requests off the queue. Its result is of no use here, since
        // it asks for the earlier stick position.
        arrived();
        return data_of("ThrottleAxis") == 0 && data_of("StickX") == 0;
    }));
    SDL_JoystickClose(handle);
    SDL_JoystickDetachVirtual(device);
}

// The wheel turns the DirectInput mouse's z axis and sends WM_MOUSEWHEEL.
TEST_F(SdlDevices, TheWheelReachesTheMouseAndTheWindowProcedure) {
    MakeWindow();
    IDirectInputDeviceA* mouse = Input(GUID_SysMouse, &c_dfDIMouse);
    ASSERT_NE(mouse, nullptr);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    DIMOUSESTATE state{};
    // The mouse reports movement since the last read, so this read clears what came before and the
    // sum below starts at zero.
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);

    std::string id = std::to_string(sdl::XWindow());
    Xdotool("windowfocus --sync " + id);
    // X sends wheel turns as clicks of buttons 4 and 5, and they belong to the window under the
    // pointer.
    Xdotool("mousemove --window " + id + " 10 10");
    Xdotool("click --window " + id + " 4");  // a notch away from the user
    Xdotool("click --window " + id + " 5");
    Xdotool("click --window " + id + " 5");
    LONG z = 0;
    auto wheeled = [&] {
        // Each read gives only the turn since the one before, so the parts have to be added up.
        if (mouse->GetDeviceState(sizeof state, &state) == DI_OK) z += state.lZ;
        int wheels = 0;
        for (const auto& m : seen) wheels += m.first == WM_MOUSEWHEEL;
        return wheels >= 3;
    };
    EXPECT_TRUE(PumpUntil(wheeled));
    // The third message may have been seen before its turn was read from the device. One more read
    // picks up what is left.
    mouse->GetDeviceState(sizeof state, &state);
    z += state.lZ;
    std::vector<int> deltas;
    for (const auto& m : seen)
        if (m.first == WM_MOUSEWHEEL) deltas.push_back(GET_WHEEL_DELTA_WPARAM(m.second.first));
    // One notch forward and two back: 120 - 120 - 120 leaves -120, the same total as the device's
    // z.
    EXPECT_EQ(deltas, (std::vector<int>{WHEEL_DELTA, -WHEEL_DELTA, -WHEEL_DELTA}));
    EXPECT_EQ(z, -WHEEL_DELTA);
}

// The cursor the program sets shows in the window in its own picture, and a
// handle without one gives SDL's arrow back.
TEST_F(SdlDevices, TheWindowShowsTheCursorsPicture) {
    MakeWindow();
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    // Without a picture the wait below would compare two null pointers and prove nothing.
    ASSERT_NE(platform::CursorImageOf(arrow), nullptr);
    SetCursor(arrow);
    EXPECT_TRUE(PumpUntil([&] { return sdl::ShownCursor() == platform::CursorImageOf(arrow); }));
    // The pointer checked above is the program's own record; this asks SDL itself whether its
    // cursor has changed.
    EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());
    SetCursor(nullptr);
    EXPECT_TRUE(PumpUntil([] { return sdl::ShownCursor() == nullptr; }));
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
}

TEST(CursorPixels, EachLetterIsItsColourAndAMalformedPictureNone) {
    // Read row by row: # is opaque black, o opaque white, g opaque green and a dot fully
    // transparent.
    const char* rows[] = {"#o", "g."};
    const platform::CursorImage image{"Test", 2, 2, 1, 1, rows};
    EXPECT_EQ(platform::CursorPixels(image), (std::vector<uint32_t>{0xff000000u, 0xffffffffu, 0xff00ff00u, 0u}));
    // One letter without a colour empties the whole result instead of leaving a gap in the
    // picture.
    const char* bad[] = {"#x", "g."};
    EXPECT_TRUE(platform::CursorPixels(platform::CursorImage{"Bad", 2, 2, 0, 0, bad}).empty());
}

// Direct3D draws in the window's OpenGL context once there is a window: the
// frame it draws there equals the one drawn off-screen before, and shows in
// the window as drawn.
class SdlDirect3D : public d3dtest::Direct3DTest {
protected:
    void TearDown() override {
        devices::Stop();  // back to the off-screen context
        d3dtest::Direct3DTest::TearDown();
    }
    // A shaded triangle over a half-transparent square on a grey ground.
    std::vector<uint16_t> Scene(IDirectDrawSurface* into) {
        Open(into);
        Fill(into, d3dtest::Pack565(90, 90, 90));
        // With culling off the triangle is drawn whichever way round its corners are listed.
        EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), DD_OK);
        EXPECT_EQ(device->BeginScene(), DD_OK);
        Triangles({d3dtest::Vertex(3, 2, 0xFFFF0000), d3dtest::Vertex(60, 10, 0xFF00FF00),
                   d3dtest::Vertex(20, 45, 0xFF0000FF)});
        // Blending is switched on after the triangle, which is therefore drawn solid. The square's
        // alpha of 0x80 is 128 of 255, about half.
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        Rect(30, 20, 58, 44, 0x80FFFF00);
        EXPECT_EQ(device->EndScene(), DD_OK);
        // The pixels are read first, as the device is released just below. Clearing both pointers
        // lets the next call of Scene open its own device.
        std::vector<uint16_t> pixels = Pixels(into);
        viewport->Release();
        device->Release();
        viewport = nullptr;
        device = nullptr;
        return pixels;
    }
};

TEST_F(SdlDirect3D, TheWindowsContextDrawsTheOffScreenFrame) {
    NEED_X();
    constexpr int w = 64, h = 48;
    // Drawn before any backend is installed, so this frame comes from the off-screen context; the
    // assertion below makes sure of it.
    IDirectDrawSurface* before = Target(w, h);
    const std::vector<uint16_t> offScreen = Scene(before);
    ASSERT_FALSE(platform::d3dgl::InOtherContext());
    devices::Backends b;
    std::string why;
    ASSERT_TRUE(sdl::Open(b, why)) << why;
    devices::Install(std::move(b));
    // Without a context of the window's, both frames would be drawn off-screen and their
    // comparison would show nothing.
    if (!platform::d3dgl::InOtherContext()) GTEST_SKIP() << "the X server gives the window no OpenGL 3.3";
    EXPECT_EQ(Pixels(before), offScreen);  // kept through the change of context

    IDirectDrawSurface* after = Target(w, h);
    std::vector<uint16_t> inWindow = Scene(after);
    int differ = 0;
    // Counting the differences gives a short report where comparing the vectors would print
    // thousands of pixels.
    for (size_t i = 0; i < inWindow.size(); ++i) differ += inWindow[i] != offScreen[i];
    EXPECT_EQ(differ, 0);
    // The pixel at x 25, y 20 lies inside the triangle. Two frames left equally grey would pass
    // the comparison above but fail here.
    EXPECT_NE(inWindow[20 * w + 25], d3dtest::Pack565(90, 90, 90));  // something was drawn

    platform::Picture front;
    front.width = w;
    front.height = h;
    front.bits = 16;
    // The pitch is in bytes: 64 pixels of 2 bytes make 128.
    front.pitch = w * 2;
    front.pixels = reinterpret_cast<const BYTE*>(inWindow.data());
    front.masks[0] = 0xF800;
    front.masks[1] = 0x07E0;
    front.masks[2] = 0x001F;
    std::vector<uint32_t> expected(static_cast<size_t>(w) * h);
    sdl::ToArgb(front, expected.data());
    // Drops the alpha byte, since the pixels read from X are compared as 0x00RRGGBB.
    for (uint32_t& p : expected) p &= 0xFFFFFF;
    std::vector<uint32_t> shown;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The frame is presented again in each round, as the window may not show the first one at
    // once. The body runs before the clock is asked, so there is at least one try.
    do {
        devices::Present(front);
        devices::Pump();
        shown = xscreen::Pixels(sdl::XWindow(), w, h);
    } while (shown != expected && std::chrono::steady_clock::now() < end);
    EXPECT_TRUE(shown == expected);
}

// One pixel format: the bits in a pixel and the masks for red, green and blue. At 8 bits the
// colours come from the palette and the masks stay 0.
struct FrameCase {
    int bits;
    DWORD masks[3];
};

// Each format runs as a test of its own, with the backends opened and stopped around it by the
// SdlDevices fixture.
class SdlFrames : public SdlDevices, public ::testing::WithParamInterface<FrameCase> {};

// The presented frame read back from X equals the frame in memory at scale 1.
TEST_P(SdlFrames, PresentedFrameReadsBackFromX) {
    constexpr int w = 64, h = 48;
    FrameCase c = GetParam();
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * c.bits / 8);
    // Neighbouring bytes differ, by 37 or a little more, so a frame that is shifted or has its
    // bytes swapped does not pass for the right one.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + (i >> 6) * 11);
    platform::Picture front;
    front.width = w;
    front.height = h;
    front.bits = c.bits;
    front.pitch = w * c.bits / 8;
    front.pixels = pixels.data();
    for (int i = 0; i < 3; ++i) front.masks[i] = c.masks[i];
    front.hasPalette = c.bits == 8;
    // The three channels run differently, so exchanged colours show: entry 10 is red 10, green
    // 245, blue 70.
    for (int i = 0; i < 256; ++i) front.palette[i] = {BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
    // What the headless frame shows, from its own description.
    std::vector<uint32_t> expected;
    // Scales a channel to 0 to 255. For mask 0xF800 the shift is 11 and the top value 31, so 31
    // gives 255 and 16 gives 16 * 255 / 31 = 131. The mask must not be 0, which has no lowest set
    // bit; the 8-bit case never comes here.
    auto expand = [](unsigned v, DWORD mask) {
        int shift = __builtin_ctz(mask);
        unsigned top = mask >> shift;
        return ((v & mask) >> shift) * 255 / top;
    };
    for (int i = 0; i < w * h; ++i) {
        if (c.bits == 8) {
            const PALETTEENTRY& e = front.palette[pixels[i]];
            expected.push_back((e.peRed << 16) | (e.peGreen << 8) | e.peBlue);
        } else {
            // A 16-bit pixel is stored with its low byte first.
            unsigned v = pixels[2 * i] | (pixels[2 * i + 1] << 8);
            expected.push_back((expand(v, c.masks[0]) << 16) | (expand(v, c.masks[1]) << 8) | expand(v, c.masks[2]));
        }
    }
    std::vector<uint32_t> shown;
    EXPECT_TRUE(PumpUntil([&] {
        devices::Present(front);
        shown = xscreen::Pixels(sdl::XWindow(), w, h);
        return shown == expected;
    }));
    // Must hold before the loop and the message below, which index both vectors alike.
    ASSERT_EQ(shown.size(), expected.size());
    int wrong = 0;
    for (size_t i = 0; i < shown.size(); ++i) wrong += shown[i] != expected[i];
    EXPECT_EQ(wrong, 0) << "first pixel " << std::hex << shown[0] << " expected " << expected[0];
}

// Covers palette colours and 16-bit pixels with 6 and with 5 bits of green. In the last format the
// top bit belongs to no mask; the pattern sets it in places, and the colour must not change for
// it.
INSTANTIATE_TEST_SUITE_P(Formats, SdlFrames,
                         ::testing::Values(FrameCase{8, {0, 0, 0}}, FrameCase{16, {0xF800, 0x07E0, 0x001F}},
                                           FrameCase{16, {0x7C00, 0x03E0, 0x001F}}));

TEST_F(SdlDevices, KeyReachesDirectInputAndTheWindowProcedure) {
    MakeWindow();
    IDirectInputDeviceA* keyboard = Input(GUID_SysKeyboard, &c_dfDIKeyboard);
    ASSERT_NE(keyboard, nullptr);
    // Room for 16 events. DirectInput buffers nothing by default, and the size has to be set
    // before the device is acquired.
    DIPROPDWORD size = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 16};
    ASSERT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);

    std::string id = std::to_string(sdl::XWindow());
    Xdotool("windowfocus --sync " + id);
    // Both keys are pressed and let go, which makes 4 device events. The window gets 5 messages:
    // down, character and up for A, then down and up for Left, which has no character.
    Xdotool("key --window " + id + " a Left");

    std::vector<DIDEVICEOBJECTDATA> events;
    auto keyed = [&] {
        DIDEVICEOBJECTDATA data[16];
        // Goes in as the room in data and comes back as the number of events read. The read takes
        // them out of the buffer, so they are collected in events.
        DWORD n = 16;
        if (keyboard->GetDeviceData(sizeof data[0], data, &n, 0) == DI_OK) events.insert(events.end(), data, data + n);
        return events.size() >= 4 && seen.size() >= 5;
    };
    EXPECT_TRUE(PumpUntil(keyed));
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].dwOfs, 0x1Eu);  // A
    // The high bit tells a press from a release.
    EXPECT_EQ(events[0].dwData & 0x80, 0x80u);
    EXPECT_EQ(events[1].dwOfs, 0x1Eu);
    EXPECT_EQ(events[1].dwData & 0x80, 0u);
    EXPECT_EQ(events[2].dwOfs, 0xCBu);  // Left
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen[0].first, UINT(WM_KEYDOWN));
    // The key message carries the virtual key, a capital A; the character message carries what was
    // typed, a small a, as Shift is up.
    EXPECT_EQ(seen[0].second.first, WPARAM('A'));
    // Bits 16 to 23 of lParam hold the scan code, the same 0x1E that DirectInput reports.
    EXPECT_EQ((seen[0].second.second >> 16) & 0xFF, 0x1E);
    EXPECT_EQ(seen[1].first, UINT(WM_CHAR));
    EXPECT_EQ(seen[1].second.first, WPARAM('a'));
    EXPECT_EQ(seen[2].first, UINT(WM_KEYUP));
    EXPECT_EQ(seen[3].first, UINT(WM_KEYDOWN));
    EXPECT_EQ(seen[3].second.first, WPARAM(VK_LEFT));
    // Bit 24 tells the arrow key from the numeric pad's key with the same scan code.
    EXPECT_EQ((seen[3].second.second >> 24) & 1, 1);  // extended
}

TEST_F(SdlDevices, ClosingTheWindowEndsTheMessageLoopThroughWmClose) {
    MakeWindow();
    xscreen::AskToClose(sdl::XWindow());
    MSG msg;
    // The count ends the loop if messages keep coming and WM_QUIT does not.
    int messages = 0;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0 && ++messages < 100000) DispatchMessageA(&msg);
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, WPARAM(7));
    ASSERT_FALSE(seen.empty());
    // Record keeps neither WM_DESTROY nor WM_QUIT, so the request to close is the last entry.
    EXPECT_EQ(seen.back().first, UINT(WM_CLOSE));
    EXPECT_FALSE(IsWindow(window_));
    // The window is already gone, so TearDown must not destroy it again.
    window_ = nullptr;
}

TEST(SdlDevicesChoice, HeadlessWithoutADisplayOrWhenAsked) {
    NEED_X();
    // Copied into a string, because the text getenv points to need not outlast the unsetenv below.
    std::string display = getenv("DISPLAY");
    setenv("VEXHEADLESS", "1", 1);
    devices::Start(sdl::Open);
    EXPECT_EQ(devices::Name(), "headless");
    EXPECT_FALSE(devices::IsReal());
    unsetenv("VEXHEADLESS");
    unsetenv("DISPLAY");
    // No display is reason enough to want no real devices, even with VEXHEADLESS unset.
    EXPECT_FALSE(devices::WantReal());
    setenv("DISPLAY", display.c_str(), 1);
    devices::Start(sdl::Open);
    EXPECT_EQ(devices::Name(), "window (SDL2, x11)");
    devices::Stop();
}

TEST(SdlDevicesChoice, RealDevicesThatFailToOpenGiveAWarningAndHeadless) {
    // Needs no X server. The display's name only makes real devices wanted, and the function given
    // to Start fails without trying to open it.
    vextest::ScopedEnv display("DISPLAY", ":0");
    vextest::ScopedEnv headless("VEXHEADLESS", nullptr);
    vextest::LogCapture log;
    devices::Start([](devices::Backends&, std::string& why) {
        // The reason set here must turn up in brackets in the warning.
        why = "no answer";
        return false;
    });
    EXPECT_EQ(devices::Name(), "headless");
    EXPECT_FALSE(devices::IsReal());
    EXPECT_TRUE(log.Has("WARNING: Devices: no window (no answer); running headless")) << log.All();
    EXPECT_TRUE(log.Has("STATUS: Devices: headless")) << log.All();
}

// vexsim itself in a window of the test's X server, with the sound left to
// whatever SDL finds: the sound library's complaints without a sound card
// go to the log, not to the terminal, and the sanitizer build's leak check
// passes on what the desktop and GL libraries keep.
TEST(SdlProgram, AWindowRunIsQuietOnTheTerminalAndEndsClean) {
    NEED_X();
    vextest::TempDir run;
    const std::string program = vextest::BuildDir() + "/bin/vexsim";
    const vextest::ChildResult result = vextest::RunInChild([&] {
        // The child's codes tell which step failed: 90 for the directory, 92 for the error file,
        // 91 for the start of the program. It leaves by _exit, which skips the exit handlers and
        // the buffered output inherited from the test.
        if (chdir(run.path().c_str()) != 0) _exit(90);
        setenv("VEXDATA", (vextest::BuildDir() + "/testdata").c_str(), 1);
        setenv("VEXSETTINGS", run.file("vexsettings.ini").c_str(), 1);
        setenv("VEXREGISTRY", run.file("registry.ini").c_str(), 1);
        // The process number keeps the names apart from those of other runs on the machine.
        setenv("VEXOBJECTS", ("vexsdlprogram" + std::to_string(getpid())).c_str(), 1);
        setenv("VEXUIMODULE", "PHASEHUB.DLL", 1);
        setenv("VEXPANELHUB", "1,0", 1);
        setenv("VEXMANUALCLOCK", "1", 1);
        setenv("VEXFPSLIMIT", "30", 1);
        setenv("VEXFLIGHTFRAMES", "60", 1);
        // XRunning set the dummy driver for the whole test program. Here SDL is to look for sound
        // by itself, or its complaints would never be put to the test.
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("VEXINPUT");
        // A relative name, so the file lands in the run directory entered above, where the parent
        // reads it.
        if (!freopen("stderr.txt", "w", stderr)) _exit(92);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(91);
    });
    const std::string log = vextest::ReadFile(run.file("VexRuntime.ERR"));
    const std::string err = vextest::ReadFile(run.file("stderr.txt"));
    ASSERT_TRUE(result.exited) << err;
    EXPECT_EQ(result.code, 0) << err << log;
    EXPECT_NE(log.find("Devices: window (SDL2, x11)"), std::string::npos) << log;
    EXPECT_NE(log.find("Shutdown: done"), std::string::npos) << log;
    EXPECT_EQ(err.find("ALSA"), std::string::npos) << err;
    EXPECT_EQ(err.find("LeakSanitizer"), std::string::npos) << err;
}

// The front end's menu in a window of the test's X server: the window shows
// at scale 1 what the program keeps as its screen (F10's SNAP0000.BMP), and
// a click there by xdotool on Exit, then Return, does what the menu
// script's click and key do: the framework's box and the end, code 0.
TEST(SdlProgram, TheMenuShowsInTheWindowAndAClickThereLeaves) {
    NEED_X();
    vextest::TempDir run;
    // A scripted press on a menu button let go away from it clicks
    // nothing and leaves the focus there, where F10 keeps the screen.
    vextest::WriteFile(run.file("script.txt"),
                       "ui wait 1500\nui expect 1101 \"Main menu\"\nui drag 1103 0 -150\nui wait 300\n"
                       "ui key 0x79\nui wait 500\n");
    const std::string program = vextest::BuildDir() + "/bin/vexsim";
    // Output still in the buffers would be copied by fork and could be written twice.
    std::fflush(nullptr);
    // Forked here and not through RunInChild, because the parent has to look at the window and
    // click in it while the program runs.
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(run.path().c_str()) != 0) _exit(90);
        setenv("VEXDATA", (vextest::BuildDir() + "/testdata").c_str(), 1);
        setenv("VEXSETTINGS", run.file("vexsettings.ini").c_str(), 1);
        setenv("VEXREGISTRY", run.file("registry.ini").c_str(), 1);
        setenv("VEXOBJECTS", ("vexsdlmenu" + std::to_string(getpid())).c_str(), 1);
        setenv("VEXINPUT", run.file("script.txt").c_str(), 1);
        for (const char* name : {"VEXPANELHUB", "VEXPANELWND", "VEXMANUALCLOCK", "VEXMSGBOX", "SDL_AUDIODRIVER"})
            unsetenv(name);
        if (!freopen("stderr.txt", "w", stderr)) _exit(92);
        // The alarm outlives execl, so a program that hangs is ended after ten minutes and the
        // waitpid below returns.
        alarm(600);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(91);
    }
    ASSERT_GT(child, 0);
    // A loaded machine is slow: each wait goes by what the program shows,
    // for up to four minutes.
    auto waitFor = [](auto done) {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::minutes(4);
             std::chrono::steady_clock::now() < end;) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    const std::string shot = run.file("SNAP0000.BMP");
    // The full size is 54 bytes of headers, 256 palette entries of 4 bytes and 1024 x 768 pixels.
    // Waiting for it avoids reading a shot that is half written.
    const bool taken = waitFor([&] { return vextest::ReadFile(shot).size() >= 54 + 1024 + 1024 * 768; });
    unsigned long window = xscreen::FindWindow("vexsim");
    std::vector<uint32_t> expected;
    if (taken) {
        // The 8-bit shot in 0x00RRGGBB, top row first.
        const std::string bmp = vextest::ReadFile(shot);
        // The four bytes at offset 10 of a BMP give the place where its pixels start.
        uint32_t offset = 0;
        std::memcpy(&offset, bmp.data() + 10, 4);
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x) {
                // A BMP keeps its bottom row first, so y 0 is read from row 767. Rows of 1024
                // bytes need no padding.
                const auto index = static_cast<uint8_t>(bmp[offset + size_t(767 - y) * 1024 + size_t(x)]);
                // The palette follows the headers in entries of 4 bytes: blue, green, red and one
                // unused.
                const auto* c = reinterpret_cast<const uint8_t*>(bmp.data()) + 54 + 4 * index;
                expected.push_back(uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0]);
            }
    }
    std::vector<uint32_t> shown;
    // The window may still be catching up with the shot, so it is read until both agree. After a
    // timeout shown holds the last reading, for the count of differences below.
    const bool same = taken && window && waitFor([&] {
        shown = xscreen::Pixels(window, 1024, 768);
        return shown == expected;
    });
    if (window) {
        auto xdotool = [](const std::string& args) {
            return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
        };
        // The click below aims at the middle of Exit: 387 + 250 / 2 = 512 and 600 + 44 / 2 = 622.
        const std::string id = std::to_string(window);
        // Exit is at (387, 600), 250 x 44 on the menu.
        EXPECT_TRUE(xdotool("mousemove --window " + id + " 512 622 click 1"));
        // Return once the box shows in the middle of the menu, away from
        // the button the pointer lights.
        auto boxShows = [&] {
            const std::vector<uint32_t> now = xscreen::Pixels(window, 1024, 768);
            // A reading of another size cannot be compared, so it counts as no box yet.
            if (now.size() != expected.size()) return false;
            for (size_t y = 300; y < 460; ++y)
                for (size_t x = 300; x < 700; ++x)
                    if (now[y * 1024 + x] != expected[y * 1024 + x]) return true;
            return false;
        };
        // Only a window that matched the shot can show the box by differing from it. Return is
        // sent in either case, to give the program a way to end.
        if (same) EXPECT_TRUE(waitFor(boxShows));
        EXPECT_TRUE(xdotool("key --window " + id + " Return"));
    }
    int status = 0;
    // The child is collected before the assertions below, which may leave the test early.
    waitpid(child, &status, 0);
    const std::string log = vextest::ReadFile(run.file("VexRuntime.ERR"));
    ASSERT_TRUE(taken) << log;
    ASSERT_NE(window, 0u);
    int wrong = 0;
    // Bounded by both sizes, as shown stays empty when no window was found.
    for (size_t i = 0; i < shown.size() && i < expected.size(); ++i) wrong += shown[i] != expected[i];
    EXPECT_TRUE(same) << wrong << " of " << expected.size() << " pixels differ";
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_NE(log.find("STATUS: Framework dialog \"vexsim\" (kind 1) -> 6"), std::string::npos) << log;
    EXPECT_NE(log.find("STATUS: panelhub: front end ends with code 0"), std::string::npos) << log;
}

// Each case gives a frame, a window and the place wanted. The frame grows as far as its shape
// allows and is centred in the rest: 640 in a width of 1000 leaves (1000 - 640) / 2 = 180 at the
// left, 480 in a height of 1000 leaves 260 above, and 1280 x 960 is filled exactly at twice the
// size.
TEST(SdlFit, KeepsTheAspect) {
    struct Case {
        int fw, fh, w, h;
        sdl::Place want;
    } cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}},    {640, 480, 1280, 960, {0, 0, 1280, 960}},
        {640, 480, 1000, 480, {180, 0, 640, 480}}, {640, 480, 640, 1000, {0, 260, 640, 480}},
        {800, 600, 1024, 600, {112, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        sdl::Place p = sdl::Fit(c.fw, c.fh, c.w, c.h);
        EXPECT_EQ(p.x, c.want.x);
        EXPECT_EQ(p.y, c.want.y);
        EXPECT_EQ(p.w, c.want.w);
        EXPECT_EQ(p.h, c.want.h);
    }
}

}  // namespace
