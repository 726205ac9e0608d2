/*
 * Checks the DirectInput devices, the joystick part of the multimedia API and the script reader
 * that feeds them. Tests queue events with a time through the input layer, move a manual clock
 * forward and then read a device, so what arrives depends on the clock and never on real time. The
 * fixture owns the DirectInput object, the window and the opened devices, and puts the shared
 * input state, activation and clock back at the end. A device has to be configured before it is
 * acquired and acquired before it can be read. Script errors are seen through a log sink that must
 * be removed before its vector dies.
 */
#include "platform/dinput.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "platform/clock.h"
#include "platform/inputscript.h"
#include "platform/user.h"
#include "tests/support/testsupport.h"

namespace {

namespace in = platform::input;

// Has to point at a live vector before Capture is installed as the sink, since Capture does not
// check for null.
std::vector<std::string>* capturedLines = nullptr;
void Capture(const char* line, void*) { capturedLines->emplace_back(line); }

class DirectInput : public ::testing::Test {
protected:
    DirectInput() {
        // Input state and clock belong to the whole process, so each test begins by clearing them
        // and stopping the time at kStart.
        in::Reset();
        platform::UseManualClock(kStart);
        window_ = CreateWindowExA(0, "STATIC", "dinput", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr,
                                  nullptr, nullptr);
    }
    ~DirectInput() override {
        // Devices go first, then the object that made them, then the window they were tied to.
        // Activation is set back because a test may have ended with the application inactive.
        for (IDirectInputDeviceA* device : devices_) device->Release();
        if (di_) di_->Release();
        DestroyWindow(window_);
        platform::SetAppActive(true);
        in::Reset();
        platform::UseRealClock();
    }
    // Created on first use, so a test can arrange joysticks or a script before DirectInput exists.
    IDirectInputA* Di() {
        if (!di_) {
            EXPECT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, &di_, nullptr), DI_OK);
        }
        return di_;
    }
    // A device with its format, a cooperative level and a buffer.
    IDirectInputDeviceA* Open(REFGUID guid, const DIDATAFORMAT& format, DWORD cooperation, DWORD buffer = 0) {
        IDirectInputDeviceA* device = nullptr;
        EXPECT_EQ(Di()->CreateDevice(guid, &device, nullptr), DI_OK);
        if (!device) return nullptr;
        // The fixture releases it; a test that gets a second interface from it releases just that
        // one.
        devices_.push_back(device);
        // Format, cooperative level and buffer size must be set here, because each is refused once
        // the device is acquired.
        EXPECT_EQ(device->SetDataFormat(&format), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(window_, cooperation), DI_OK);
        // Zero leaves the device unbuffered: its state can be read, but GetDeviceData fails.
        if (buffer) {
            EXPECT_EQ(SetDword(device, DIPROP_BUFFERSIZE, buffer), DI_OK);
        }
        return device;
    }
    // Offset 0 addresses the whole device, and DIJOFS_X is 0 as well, so the X axis cannot be
    // named alone through this helper. SetRange takes the addressing mode separately for that
    // reason.
    static HRESULT SetDword(IDirectInputDeviceA* device, DIPROPID property, DWORD value, DWORD offset = 0) {
        DIPROPDWORD p = {
            {sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), offset, offset ? DWORD{DIPH_BYOFFSET} : DIPH_DEVICE},
            value};
        return device->SetProperty(property, &p.diph);
    }
    static HRESULT SetRange(IDirectInputDeviceA* device, LONG min, LONG max, DWORD how = DIPH_DEVICE,
                            DWORD offset = 0) {
        DIPROPRANGE r = {{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), offset, how}, min, max};
        return device->SetProperty(DIPROP_RANGE, &r.diph);
    }
    // Instance GUIDs of the attached joysticks, in enumeration order.
    std::vector<GUID> Joysticks() {
        std::vector<GUID> found;
        // The callback is a plain function pointer and cannot capture, so the vector travels
        // through the reference argument.
        Di()->EnumDevices(
            DIDEVTYPE_JOYSTICK,
            [](LPCDIDEVICEINSTANCEA d, LPVOID ref) -> BOOL {
                static_cast<std::vector<GUID>*>(ref)->push_back(d->guidInstance);
                return DIENUM_CONTINUE;
            },
            &found, DIEDFL_ATTACHEDONLY);
        return found;
    }
    IDirectInputDeviceA* Keyboard(DWORD buffer = 8) {
        return Open(GUID_SysKeyboard, c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, buffer);
    }
    // Moves only the clock. Events that became due are taken by the next read, or by in::Pump in
    // tests without a device.
    static void Advance(DWORD ms) { platform::AdvanceClock(ms); }

    // Times in events and most scripts are absolute milliseconds on this clock, so 5010 means 10
    // ms after the start.
    static constexpr DWORD kStart = 5000;
    HWND window_ = nullptr;
    IDirectInputA* di_ = nullptr;
    std::vector<IDirectInputDeviceA*> devices_;
};

TEST_F(DirectInput, BufferedKeysComeInOrderWithTimeAndSequence) {
    IDirectInputDeviceA* keyboard = Keyboard();
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_EQ(keyboard->Acquire(), DI_NOEFFECT);
    // Three events ahead of the clock. After 20 ms the first two are due and the one at +40 is
    // not, which is why both reads below find two.
    in::Key(kStart + 10, 30, true);
    in::Key(kStart + 20, 30, false);
    in::Key(kStart + 40, 57, true);
    Advance(20);
    DIDEVICEOBJECTDATA data[8];
    DWORD n = 8;
    // DIGDD_PEEK leaves the events in the buffer, so the next read returns the same two and takes
    // them out.
    ASSERT_EQ(keyboard->GetDeviceData(sizeof data[0], data, &n, DIGDD_PEEK), DI_OK);
    ASSERT_EQ(n, 2u);
    // The count is capacity on the way in and number of events on the way out, so it must be set
    // again before each read.
    n = 8;
    ASSERT_EQ(keyboard->GetDeviceData(sizeof data[0], data, &n, 0), DI_OK);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(data[0].dwOfs, 30u);
    // The high bit means pressed; a release carries 0.
    EXPECT_EQ(data[0].dwData, 0x80u);
    EXPECT_EQ(data[0].dwTimeStamp, kStart + 10);
    EXPECT_EQ(data[1].dwData, 0u);
    EXPECT_GT(data[1].dwSequence, data[0].dwSequence);
    n = 8;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof data[0], data, &n, 0), DI_OK);
    EXPECT_EQ(n, 0u);
    Advance(20);
    BYTE keys[256];
    // The clock is now at +40. The state shows key 57 down and key 30 up again, although the
    // buffer was emptied earlier.
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(keys[57], 0x80);
    EXPECT_EQ(keys[30], 0);
}

// A frame that came late takes a script's key and the text typed after it
// together: the keyboard reads the key before the window sees the text
// (the chat line the key opens takes it), and a screen that reads no
// device still gets its text.
TEST_F(DirectInput, TypedTextNeverOvertakesTheKeyBeforeIt) {
    IDirectInputDeviceA* keyboard = Keyboard();
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    SetFocus(window_);
    ASSERT_TRUE(in::ParseScript("5010 key 41 down\n5050 key 41 up\n5200 char 56\n5300 key 30 down\n"));
    // The clock jumps to 5400, past the last line, as after one very long frame.
    Advance(400);
    std::vector<std::string> order;
    for (int frame = 0; frame < 4; ++frame) {
        MSG msg;
        // Messages are looked at before the keyboard, the order in which text could overtake. The
        // first pass must find none, because key 41 has not been read yet.
        while (PeekMessageA(&msg, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE))
            order.push_back("char " + std::to_string(msg.wParam));
        DIDEVICEOBJECTDATA data[8];
        DWORD n = 8;
        ASSERT_EQ(keyboard->GetDeviceData(sizeof data[0], data, &n, 0), DI_OK);
        for (DWORD i = 0; i < n; ++i)
            if (data[i].dwData & 0x80) order.push_back("key " + std::to_string(data[i].dwOfs));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"key 41", "char 56", "key 30"}));
    // No device read: the message loop takes the key itself once it is
    // overdue, then the text.
    ASSERT_TRUE(in::ParseScript("5500 key 42 down\n5510 char 57\n"));
    // At 5600 the key is 100 ms late and still waits for a device to read it, so its text is held
    // back too.
    Advance(200);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE));
    // At 6200 the key is 700 ms late, and the message loop no longer waits for a device.
    Advance(600);
    // The condition does the work. A few passes are allowed because the key and the text behind it
    // need not come through in the same call.
    for (int pass = 0; pass < 3 && !PeekMessageA(&msg, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE); ++pass) {
    }
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(msg.wParam, 57u);
}

TEST_F(DirectInput, AFullBufferKeepsTheOldestAndReportsTheOverflowOnce) {
    IDirectInputDeviceA* keyboard = Keyboard(4);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    // Six presses, keys 2 to 7, for a buffer of four. Keys 2 to 5 stay, so the last record is key
    // 5 and the newest two are lost.
    for (int i = 0; i < 6; ++i) in::Key(kStart, 2 + i, true);
    DIDEVICEOBJECTDATA data[8];
    DWORD n = 8;
    // DI_BUFFEROVERFLOW is a success code: the four events are delivered with it. The next read
    // returns DI_OK again.
    ASSERT_EQ(keyboard->GetDeviceData(sizeof data[0], data, &n, 0), DI_BUFFEROVERFLOW);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(data[3].dwOfs, 5u);
    in::Key(kStart, 20, true);
    n = 8;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof data[0], data, &n, 0), DI_OK);
    EXPECT_EQ(n, 1u);
    in::Key(kStart, 21, true);
    // INFINITE with no array discards whatever is waiting without copying it.
    DWORD all = INFINITE;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof data[0], nullptr, &all, 0), DI_OK);  // flush
    n = 8;
    keyboard->GetDeviceData(sizeof data[0], data, &n, 0);
    EXPECT_EQ(n, 0u);
}

TEST_F(DirectInput, ReadsFailAsDocumented) {
    IDirectInputDeviceA* unbuffered = Keyboard(0);
    DIDEVICEOBJECTDATA data[2];
    DWORD n = 2;
    // The device is not acquired either, so this also fixes the order of the checks: a missing
    // buffer is reported first.
    EXPECT_EQ(unbuffered->GetDeviceData(sizeof data[0], data, &n, 0), DIERR_NOTBUFFERED);
    IDirectInputDeviceA* keyboard = Keyboard();
    EXPECT_EQ(keyboard->GetDeviceData(sizeof data[0], data, &n, 0), DIERR_NOTACQUIRED);
    // The record size must match DIDEVICEOBJECTDATA. It is checked before acquisition, or this
    // would give DIERR_NOTACQUIRED.
    EXPECT_EQ(keyboard->GetDeviceData(12, data, &n, 0), DIERR_INVALIDPARAM);
    BYTE keys[256];
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->Unacquire(), DI_NOEFFECT);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    // The size must be that of the data format, 256 bytes for the keyboard.
    EXPECT_EQ(keyboard->GetDeviceState(100, keys), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
    EXPECT_EQ(keyboard->SetCooperativeLevel(window_, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DIERR_ACQUIRED);
    EXPECT_EQ(SetDword(keyboard, DIPROP_BUFFERSIZE, 4), DIERR_ACQUIRED);
    EXPECT_EQ(keyboard->Unacquire(), DI_OK);
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIMouse), DIERR_INVALIDPARAM);
    // Exclusive and non-exclusive contradict each other; exactly one of them must be given.
    EXPECT_EQ(keyboard->SetCooperativeLevel(window_, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DIERR_INVALIDPARAM);
    IDirectInputDeviceA* none = nullptr;
    // No joystick is attached in this test, so the GUID names no device.
    EXPECT_EQ(Di()->CreateDevice(GUID_Joystick, &none, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(none, nullptr);
    IDirectInputA* old = nullptr;
    // A program that asks for a newer interface than this one offers is turned away.
    EXPECT_EQ(DirectInputCreateA(nullptr, 0x0700, &old, nullptr), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(old, nullptr);
}

TEST_F(DirectInput, ForegroundDevicesDeliverOnlyWhileTheirWindowIsActive) {
    IDirectInputDeviceA* keyboard = Keyboard();
    // A second device on the same keyboard. It has its own buffer and goes on receiving while the
    // window is inactive.
    IDirectInputDeviceA* background =
        Open(GUID_SysKeyboard, c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, 8);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    ASSERT_EQ(background->Acquire(), DI_OK);
    platform::SetAppActive(false);
    in::Key(kStart, 30, true);
    DIDEVICEOBJECTDATA data[8];
    DWORD n = 8;
    // The loss is reported once, and it unacquires the device. Later reads therefore say
    // DIERR_NOTACQUIRED until Acquire succeeds, which it cannot while the application is inactive.
    EXPECT_EQ(keyboard->GetDeviceData(sizeof data[0], data, &n, 0), DIERR_INPUTLOST);
    EXPECT_EQ(n, 0u);
    n = 8;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof data[0], data, &n, 0), DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    n = 8;
    EXPECT_EQ(background->GetDeviceData(sizeof data[0], data, &n, 0), DI_OK);
    EXPECT_EQ(n, 1u);
    platform::SetAppActive(true);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    n = 8;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof data[0], data, &n, 0), DI_OK);
    EXPECT_EQ(n, 0u);  // what happened while inactive is not delivered
    in::Key(kStart, 30, false);
    n = 8;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof data[0], data, &n, 0), DI_OK);
    EXPECT_EQ(n, 1u);
}

TEST_F(DirectInput, JoystickAxesAreScaledWithDeadZoneAndSaturation) {
    in::JoystickSpec spec;
    // One bit for each axis: X and Y.
    spec.axes = 0x03;
    in::AttachJoystick(spec);
    std::vector<GUID> sticks = Joysticks();
    ASSERT_EQ(sticks.size(), 1u);
    IDirectInputDeviceA* stick = Open(sticks[0], c_dfDIJoystick, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    EXPECT_EQ(SetRange(stick, -100, 100, DIPH_BYOFFSET, DIJOFS_Y), DI_OK);
    // Dead zone and saturation are in ten-thousandths of the way from the centre to the end, so
    // these are 20 and 80 per cent.
    EXPECT_EQ(SetDword(stick, DIPROP_DEADZONE, 2000), DI_OK);
    EXPECT_EQ(SetDword(stick, DIPROP_SATURATION, 8000), DI_OK);
    ASSERT_EQ(stick->Acquire(), DI_OK);
    struct Row {
        LONG raw, scaled;
    } rows[] = {{0, -100}, {32767, 0}, {39321, 0}, {49151, 50}, {58981, 100}, {65535, 100}, {16383, -50}};
    DWORD at = kStart;
    for (const Row& row : rows) {
        // Each event is one millisecond later than the last, in step with the clock, so it is due
        // when the state is read.
        in::JoyAxis(++at, 0, in::Axis::Y, row.raw);
        Advance(1);
        DIJOYSTATE state;
        ASSERT_EQ(stick->GetDeviceState(sizeof state, &state), DI_OK);
        EXPECT_EQ(state.lY, row.scaled) << row.raw;
        EXPECT_EQ(state.lZ, 0);  // no such axis
    }
}

TEST_F(DirectInput, JoystickPropertiesAreCheckedAndReadBack) {
    in::JoystickSpec spec;
    spec.axes = 0x03;
    in::AttachJoystick(spec);
    IDirectInputDeviceA* stick = Open(Joysticks()[0], c_dfDIJoystick, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    // The stick has no Z axis. Offset 2 fails in the same way because it falls inside the X value,
    // where no object starts.
    EXPECT_EQ(SetRange(stick, -10, 10, DIPH_BYOFFSET, DIJOFS_Z), DIERR_OBJECTNOTFOUND);
    EXPECT_EQ(SetRange(stick, -10, 10, DIPH_BYOFFSET, 2), DIERR_OBJECTNOTFOUND);
    // The minimum must lie below the maximum; an empty range cannot be scaled to.
    EXPECT_EQ(SetRange(stick, 10, 10, DIPH_BYOFFSET, DIJOFS_X), DIERR_INVALIDPARAM);
    // 10000 stands for the full travel and is the highest value allowed.
    EXPECT_EQ(SetDword(stick, DIPROP_SATURATION, 10001), DIERR_INVALIDPARAM);
    EXPECT_EQ(SetDword(stick, DIPROP_AXISMODE, DIPROPAXISMODE_ABS), DI_OK);
    EXPECT_EQ(SetDword(stick, DIPROP_AXISMODE, DIPROPAXISMODE_REL), DIERR_UNSUPPORTED);
    EXPECT_EQ(SetRange(stick, 0, 1000), DI_OK);  // every axis
    EXPECT_EQ(SetDword(stick, DIPROP_DEADZONE, 500, DIJOFS_X), DI_OK);
    // The range was set for the whole device and is read back from Y, which shows that it reached
    // the single axis.
    DIPROPRANGE range = {{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), DIJOFS_Y, DIPH_BYOFFSET}, 0, 0};
    ASSERT_EQ(stick->GetProperty(DIPROP_RANGE, &range.diph), DI_OK);
    EXPECT_EQ(range.lMin, 0);
    EXPECT_EQ(range.lMax, 1000);
    DIPROPDWORD zone = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), DIJOFS_X, DIPH_BYOFFSET}, 0};
    ASSERT_EQ(stick->GetProperty(DIPROP_DEADZONE, &zone.diph), DI_OK);
    EXPECT_EQ(zone.dwData, 500u);
    IDirectInputDeviceA* keyboard = Keyboard();
    // A keyboard has no axes, so there is nothing a range could apply to.
    EXPECT_EQ(SetRange(keyboard, 0, 10), DIERR_UNSUPPORTED);
}

TEST_F(DirectInput, JoystickStateHoldsButtonsHatsAndTheFirst32Buttons) {
    in::JoystickSpec spec;
    spec.buttons = 40;
    spec.hats = 2;
    in::AttachJoystick(spec);
    IDirectInputDeviceA* first = Open(Joysticks()[0], c_dfDIJoystick, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    void* second = nullptr;
    // Poll belongs to the second version of the interface. The query adds a reference that the
    // test releases itself, while the fixture keeps the first.
    ASSERT_EQ(first->QueryInterface(IID_IDirectInputDevice2A, &second), DI_OK);
    auto* stick = static_cast<IDirectInputDevice2A*>(second);
    EXPECT_EQ(stick->Poll(), DIERR_NOTACQUIRED);
    ASSERT_EQ(stick->Acquire(), DI_OK);
    DIDEVCAPS caps = {};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(stick->GetCapabilities(&caps), DI_OK);
    // The capabilities give the real number of buttons, although DIJOYSTATE has room for only 32.
    EXPECT_EQ(caps.dwButtons, 40u);
    EXPECT_EQ(caps.dwPOVs, 2u);
    EXPECT_EQ(caps.dwAxes, 2u);
    in::JoyButton(kStart, 0, 0, true);
    in::JoyButton(kStart, 0, 31, true);
    // Button 39 has no place in DIJOYSTATE; pressing it must not disturb the buttons that have
    // one.
    in::JoyButton(kStart, 0, 39, true);
    // Hats count in hundredths of a degree clockwise from up, so 27000 is left.
    in::JoyHat(kStart, 0, 1, 27000);
    EXPECT_EQ(stick->Poll(), DI_OK);
    DIJOYSTATE state;
    ASSERT_EQ(stick->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    EXPECT_EQ(state.rgbButtons[31], 0x80);
    EXPECT_EQ(state.rgbButtons[1], 0);
    EXPECT_EQ(state.rgdwPOV[0], in::kHatCentered);
    EXPECT_EQ(state.rgdwPOV[1], 27000u);
    EXPECT_EQ(state.rgdwPOV[2], in::kHatCentered);  // no such hat
    stick->Release();
}

TEST_F(DirectInput, EnumerationListsTheDevicesAndStopsWhenAsked) {
    for (int i = 0; i < 3; ++i) in::AttachJoystick({});
    EXPECT_EQ(Joysticks().size(), 3u);
    int seen = 0;
    Di()->EnumDevices(
        0,
        [](LPCDIDEVICEINSTANCEA, LPVOID ref) -> BOOL {
            // Counts first and compares after: the second device makes it 2, which is no longer
            // below 2, and the enumeration stops there.
            return ++*static_cast<int*>(ref) < 2 ? DIENUM_CONTINUE : DIENUM_STOP;
        },
        &seen, DIEDFL_ATTACHEDONLY);
    EXPECT_EQ(seen, 2);
    int all = 0;
    Di()->EnumDevices(
        0,
        [](LPCDIDEVICEINSTANCEA, LPVOID ref) -> BOOL {
            ++*static_cast<int*>(ref);
            return DIENUM_CONTINUE;
        },
        &all, 0);
    EXPECT_EQ(all, 5);  // mouse, keyboard and the joysticks
    EXPECT_EQ(Di()->GetDeviceStatus(Joysticks()[2]), DI_OK);
}

TEST_F(DirectInput, TheMouseReportsMovementSinceTheLastRead) {
    IDirectInputDeviceA* mouse = Open(GUID_SysMouse, c_dfDIMouse, DISCL_EXCLUSIVE | DISCL_FOREGROUND, 8);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    in::MouseMove(kStart, 3, -2);
    in::MouseMove(kStart, 4, 0, 120);
    in::MouseButton(kStart, 1, true);
    DIMOUSESTATE state;
    // Movements add up between reads: X is 3 + 4, Y is -2 + 0 and the wheel 120. Reading the state
    // sets them back, so X is 0 the next time.
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 7);
    EXPECT_EQ(state.lY, -2);
    EXPECT_EQ(state.lZ, 120);
    EXPECT_EQ(state.rgbButtons[1], 0x80);
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
    DIDEVICEOBJECTDATA data[8];
    DWORD n = 8;
    // The buffer is separate from the state, so the events are still here after two state reads.
    // An axis that did not move leaves no event, which makes two for each movement and one for the
    // button.
    ASSERT_EQ(mouse->GetDeviceData(sizeof data[0], data, &n, 0), DI_OK);
    ASSERT_EQ(n, 5u);  // X, Y; X, Z; button 1
    EXPECT_EQ(data[1].dwOfs, DWORD{DIMOFS_Y});
    EXPECT_EQ(static_cast<LONG>(data[1].dwData), -2);
    EXPECT_EQ(data[4].dwOfs, DWORD{DIMOFS_BUTTON1});
}

TEST_F(DirectInput, MultimediaCapabilitiesFollowTheJoystick) {
    in::JoystickSpec spec;
    // Bits 0, 1, 2 and 5.
    spec.axes = 0x27;  // X, Y, Z, Rz
    spec.hats = 1;
    spec.buttons = 40;
    in::AttachJoystick(spec);
    JOYCAPSA caps;
    ASSERT_EQ(joyGetDevCapsA(JOYSTICKID1, &caps, sizeof caps), MMRESULT{JOYERR_NOERROR});
    // X and Y have no flag because a joystick is expected to have them; Rz is reported as R.
    EXPECT_EQ(caps.wCaps, UINT{JOYCAPS_HASZ | JOYCAPS_HASR | JOYCAPS_HASPOV});
    // The multimedia API handles 32 buttons, so the 40 are cut down.
    EXPECT_EQ(caps.wNumButtons, 32u);
    EXPECT_EQ(caps.wNumAxes, 4u);
    EXPECT_EQ(joyGetDevCapsA(JOYSTICKID2, &caps, sizeof caps), MMRESULT{JOYERR_UNPLUGGED});
    EXPECT_EQ(joyGetDevCapsA(JOYSTICKID1, &caps, 10), MMRESULT{JOYERR_PARMS});
}

TEST_F(DirectInput, ScriptsDescribeJoysticksAndTimedEvents) {
    std::vector<std::string> lines;
    capturedLines = &lines;
    debug_set_sink(Capture, nullptr);
    // The last four lines are wrong, each in its own way: joystick 1 does not exist, 300 is no key
    // code, the stick has no Z axis and the time is not a number. The lines before them must still
    // be taken.
    bool ok = in::ParseScript(
        "# a stick with a throttle slider\n"
        "joystick name=\"Vex Stick\" axes=x,y,rz,slider1 buttons=12 hats=1\n"
        "5010 key 0x1e down   # A\n"
        "5020 joy 0 button 3 down\n"
        "5020 joy 0 hat 0 9000\n"
        "5030 joy 0 axis slider1 65535\n"
        "5040 mouse move 5 -5\n"
        "5040 mouse button 0 up\n"
        "5050 joy 1 button 0 down\n"
        "5060 key 300 down\n"
        "5070 joy 0 axis z 100\n"
        "soon key 1 down\n");
    debug_set_sink(nullptr, nullptr);
    EXPECT_FALSE(ok);
    std::vector<std::string> bad;
    // Other messages may reach the sink, so only refusals are kept, cut before the words that
    // follow the line number.
    for (const std::string& line : lines)
        if (line.find("not understood") != std::string::npos) bad.push_back(line.substr(0, line.find(" not")));
    EXPECT_EQ(bad, (std::vector<std::string>{
                       "ERROR: input script (text) line 9", "ERROR: input script (text) line 10",
                       "ERROR: input script (text) line 11", "ERROR: input script (text) line 12"}));
    ASSERT_EQ(in::JoystickCount(), 1);
    EXPECT_EQ(in::Joystick(0)->name, "Vex Stick");
    // X is 0x01, Y 0x02, Rz 0x20 and the first slider 0x40.
    EXPECT_EQ(in::Joystick(0)->axes, 0x63u);
    EXPECT_EQ(in::Joystick(0)->buttons, 12);
    // Brings the clock to 5030, the time of the last event checked below. No device is open, so
    // Pump has to take the events.
    Advance(30);
    in::Pump();
    EXPECT_TRUE(in::KeyDown(0x1e));
    EXPECT_TRUE(in::JoystickNow(0)->buttons[3]);
    EXPECT_EQ(in::JoystickNow(0)->hats[0], 9000u);
    EXPECT_EQ(in::JoystickNow(0)->axes[static_cast<int>(in::Axis::Slider1)], 65535);
}

// A line with a NUL or a quote left open is refused with its number, and
// nothing of it is taken; the lines around it still are. A folder or a
// missing file is no script.
TEST_F(DirectInput, ScriptLinesWithANulOrAnOpenQuoteAreRefused) {
    std::vector<std::string> lines;
    capturedLines = &lines;
    debug_set_sink(Capture, nullptr);
    using namespace std::string_literals;
    // The s suffix on one piece makes the joined literal a std::string with its full length. As a
    // plain C string it would end at the NUL and the later lines would be lost.
    const bool ok = in::ParseScript("10 key 30 down\n"
                                    "20 key 31\0 down\n"s
                                    "joystick name=\"Vex Stick axes=x,y\n"
                                    "30 key 32 down\n",
                                    "s.txt");
    vextest::TempDir dir;
    // LoadScript on a folder and on a missing file must fail and log the reason, which is why both
    // run while the sink is still installed.
    const bool folder = in::LoadScript(dir.path());
    const bool missing = in::LoadScript(dir.file("none.txt"));
    debug_set_sink(nullptr, nullptr);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(folder);
    EXPECT_FALSE(missing);
    const auto has = [&](const std::string& text) {
        // A match must begin at the first character, so the text is compared as a prefix.
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) == 0; });
    };
    EXPECT_TRUE(has("ERROR: input script s.txt line 2 has a NUL byte"));
    EXPECT_TRUE(has("ERROR: input script s.txt line 3 has an unterminated quote"));
    EXPECT_TRUE(has("ERROR: input script " + dir.path() + " cannot be read (is a folder)"));
    EXPECT_TRUE(has("ERROR: input script " + dir.file("none.txt") + " cannot be read (No such file or directory)"));
    EXPECT_EQ(in::ScriptProblem(dir.path()), "is a folder");
    // The line with the open quote names a joystick, but none of it was taken.
    EXPECT_EQ(in::JoystickCount(), 0);
    // The times 10 and 30 lie well before kStart, so both keys are due.
    Advance(40);
    in::Pump();
    EXPECT_TRUE(in::KeyDown(30));
    EXPECT_FALSE(in::KeyDown(31));
    EXPECT_TRUE(in::KeyDown(32));
}

TEST_F(DirectInput, TheScriptNamedByVexinputIsReadOnFirstUse) {
    vextest::TempDir dir;
    std::string path = dir.file("input.txt");
    vextest::WriteFile(path, "joystick buttons=2\njoystick\n5000 key 57 down\n");
    // Environment and input state belong to the process, so a child sets them without touching
    // later tests.
    vextest::ChildResult result = vextest::RunInChild([&] {
        setenv("VEXINPUT", path.c_str(), 1);
        // Comes after setenv and before the first use of a device, so the script is read with the
        // variable in place.
        in::Reset(true);
        IDirectInputDeviceA* keyboard = Keyboard();
        // Expectations that fail in the child do not reach the parent, so each step leaves with
        // its own exit code: 10 for the devices, 11 for the key state.
        if (Joysticks().size() != 2 || keyboard->Acquire() != DI_OK) _exit(10);
        BYTE keys[256];
        // The script's key is timed at 5000, which is kStart, so it is down without moving the
        // clock.
        if (keyboard->GetDeviceState(sizeof keys, keys) != DI_OK || keys[57] != 0x80) _exit(11);
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
}

}  // namespace
