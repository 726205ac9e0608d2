/*
 * Implements the DirectInput objects for keyboard, mouse and joysticks on top of the platform
 * input layer, and the multimedia joystick capability query. DirectInputCreateA makes a
 * DirectInput, which enumerates devices and creates Device objects; each Device listens to input
 * events from construction to destruction. While acquired, a Device turns its own kind's events
 * into buffered entries and summed mouse movement, and reads first pump due input and check that
 * the acquisition still holds. A caller must set the data format before Acquire, and the format,
 * buffer size, event and cooperative level can change only while the device is not acquired.
 */
#include "platform/dinput.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/inputscript.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace in = platform::input;

const GUID IID_IDirectInputA = {0x89521360, 0xAA8A, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID IID_IDirectInputDeviceA = {0x5944E680, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID IID_IDirectInputDevice2A = {0x5944E682, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_Joystick = {0x6F1D2B70, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};

// The formats list no objects. SetDataFormat recognises them by address, and GetDeviceState uses
// only their data size: here 256 bytes, one for each key code.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, 256, 0, nullptr};
const DIDATAFORMAT c_dfDIMouse = {
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, sizeof(DIMOUSESTATE), 0, nullptr};
const DIDATAFORMAT c_dfDIJoystick = {
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, sizeof(DIJOYSTATE), 0, nullptr};

namespace {

enum class Kind { Keyboard, Mouse, Joystick };

constexpr DWORD kJoystickGuidBase = 0x56455800;  // instance GUIDs: base + index

// The index sits in the first field, so joystick 2 gets 0x56455802 there. JoystickOfGuid finds it
// again by rebuilding and comparing each candidate.
GUID JoystickGuid(int index) {
    return {kJoystickGuidBase + static_cast<DWORD>(index), 0x4A4F, 0x5900, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
}

// The joystick index an instance GUID names, or -1.
int JoystickOfGuid(REFGUID guid) {
    for (int i = 0; i < in::JoystickCount(); ++i)
        if (guid == JoystickGuid(i)) return i;
    return -1;
}

// One counter serves all devices, so entries read from different devices can be put in the order
// in which they were buffered.
DWORD NextSequence() {
    static DWORD sequence = 0;
    return ++sequence;
}

struct AxisProperties {
    LONG min = in::kRawAxisMin;
    LONG max = in::kRawAxisMax;
    DWORD deadZone = 0;  // hundredths of a percent of the half range
    DWORD saturation = 10000;
};

// A raw position scaled into the axis range: inside the dead zone round the
// centre it reads as the centre, beyond the saturation as the stop, and
// linearly in between.
LONG ScaleAxis(LONG raw, const AxisProperties& p) {
    // With a range of -1000 to 1000, a dead zone of 1000 and a saturation of 9000, a stick halfway
    // to its stop gives (0.5 - 0.1) / (0.9 - 0.1) = 0.5 and so reads 500.
    constexpr double centre = (in::kRawAxisMin + in::kRawAxisMax) / 2.0;
    constexpr double half = (in::kRawAxisMax - in::kRawAxisMin) / 2.0;
    double f = std::clamp((raw - centre) / half, -1.0, 1.0);
    double magnitude = std::fabs(f);
    double dz = p.deadZone / 10000.0, sat = p.saturation / 10000.0;
    double scaled;
    // The dead zone is tested first. If it is as large as the saturation or larger, one of the
    // first two branches takes every value and the division by sat - dz is never reached.
    if (magnitude <= dz)
        scaled = 0;
    else if (magnitude >= sat)
        scaled = 1;
    else
        scaled = (magnitude - dz) / (sat - dz);
    if (f < 0) scaled = -scaled;
    // Subtracted as double because the difference of two extreme LONG limits would overflow.
    double span = static_cast<double>(p.max) - p.min;
    return static_cast<LONG>(std::llround(p.min + (scaled + 1) / 2 * span));
}

// The axis a joystick-format offset names, or -1.
int AxisOfOffset(DWORD offset) {
    // The joystick state record starts with eight 4-byte axis fields, so offset 8 is axis 2, while
    // offset 6 (not a field start) and offset 32 (past the sliders) give -1.
    return offset % 4 == 0 && offset <= DIJOFS_SLIDER(1) ? static_cast<int>(offset / 4) : -1;
}

// One device of any kind. It is idle, acquired, or lost: LoseIfInactive moves it from acquired to
// lost, and Acquire, Unacquire or the first read that reports the loss ends that state. A new
// object carries one reference, which belongs to whoever asked for it.
class Device final : public IDirectInputDevice2A, public in::Listener {
public:
    Device(Kind kind, int joystick) : kind_(kind), joystick_(joystick) { in::AddListener(this); }
    // The input layer holds a plain pointer to this object, so it must be taken off the list
    // before the memory goes.
    ~Device() { in::RemoveListener(this); }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return DIERR_INVALIDPARAM;
        if (riid == IID_IUnknown || riid == IID_IDirectInputDeviceA || riid == IID_IDirectInputDevice2A) {
            AddRef();
            *object = static_cast<IDirectInputDevice2A*>(this);  // every interface starts there
            return DI_OK;
        }
        *object = nullptr;
        return DIERR_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetCapabilities(LPDIDEVCAPS caps) override;
    HRESULT GetProperty(DIPROPID property, LPDIPROPHEADER header) override;
    HRESULT SetProperty(DIPROPID property, LPCDIPROPHEADER header) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, LPVOID data) override;
    HRESULT GetDeviceData(DWORD objectSize, LPDIDEVICEOBJECTDATA data, DWORD* inOut, DWORD flags) override;
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override;
    HRESULT SetEventNotification(HANDLE event) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT RunControlPanel(HWND, DWORD) override { return DI_OK; }  // nothing to show headless
    HRESULT Poll() override;

    void OnInput(const in::Event& e) override;

private:
    bool Foreground() const { return (cooperation_ & DISCL_FOREGROUND) != 0; }
    bool Joystick() const { return kind_ == Kind::Joystick; }
    // Brings the device up to date: due input is applied, and a foreground
    // device whose window is no longer the active one loses its
    // acquisition.
    void Refresh();
    void LoseIfInactive();
    // DI_OK while acquired, else why not (reporting a loss once).
    HRESULT ReadyToRead();
    void Buffer(DWORD offset, DWORD data, DWORD time);
    AxisProperties* AxisFor(const DIPROPHEADER& header, HRESULT* error);
    void FillJoystick(DIJOYSTATE* state) const;

    Kind kind_;
    // Index in the input layer; -1 for keyboard and mouse.
    int joystick_;
    ULONG refs_ = 1;
    // Points at one of the predefined formats, or null until SetDataFormat. Acquire and
    // GetDeviceState fail while it is null.
    const DIDATAFORMAT* format_ = nullptr;
    HWND window_ = nullptr;
    DWORD cooperation_ = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    bool acquired_ = false;
    // The acquisition was taken away and no read has told the caller yet.
    bool lost_ = false;
    // Signalled for each entry stored in the buffer, so never while the buffer size is 0. The
    // handle is not closed here.
    HANDLE event_ = nullptr;
    // Capacity in entries; 0 means unbuffered, and GetDeviceData then refuses to work.
    DWORD bufferSize_ = 0;
    std::deque<DIDEVICEOBJECTDATA> buffer_;
    bool overflow_ = false;
    AxisProperties axes_[in::kAxes];
    // Wider than LONG so that many moves between two reads cannot overflow the sum.
    int64_t motion_[3] = {};  // mouse movement since the last state read
};

void Device::Refresh() {
    // Pumping comes first, so a change of active window or a pulled joystick that it brings is
    // seen by the check after it.
    in::Pump();
    LoseIfInactive();
}

void Device::LoseIfInactive() {
    // An unplugged joystick is lost under either cooperative level. An inactive window matters
    // only to foreground devices; a background keyboard or mouse keeps its acquisition.
    bool unplugged = Joystick() && !in::Joystick(joystick_);
    if (acquired_ && (unplugged || (Foreground() && !platform::IsWindowActive(window_)))) {
        acquired_ = false;
        lost_ = true;
        buffer_.clear();
        overflow_ = false;
    }
}

HRESULT Device::ReadyToRead() {
    Refresh();
    if (acquired_) return DI_OK;
    // After a loss the first read answers DIERR_INPUTLOST and later ones DIERR_NOTACQUIRED, until
    // the caller acquires the device again.
    if (lost_) {
        lost_ = false;
        return DIERR_INPUTLOST;
    }
    return DIERR_NOTACQUIRED;
}

void Device::OnInput(const in::Event& e) {
    bool mine = false;
    switch (e.kind) {
    case in::EventKind::Key: mine = kind_ == Kind::Keyboard; break;
    case in::EventKind::MouseMove:
    case in::EventKind::MouseButton: mine = kind_ == Kind::Mouse; break;
    // Window-only kinds such as Char also come through here; even if one matched, the second
    // switch does nothing with it.
    default: mine = Joystick() && e.device == joystick_; break;
    }
    if (!mine || !acquired_) return;
    // Checked again for each event, since the window may lose activity partway through one pump;
    // input after that point must not reach a foreground device.
    LoseIfInactive();
    if (!acquired_) return;
    const DWORD pressed = e.value ? 0x80 : 0;
    switch (e.kind) {
    case in::EventKind::Key: Buffer(static_cast<DWORD>(e.index), pressed, e.time); break;
    case in::EventKind::MouseMove: {
        // One move can make up to three entries: (3, 0, -120) stores an X entry and a Z entry with
        // the same time, and nothing for Y.
        const LONG moves[3] = {e.value, e.value2, e.value3};
        for (int axis = 0; axis < 3; ++axis) {
            if (moves[axis] == 0) continue;
            // Summed even when the buffer is off or full, because GetDeviceState reports movement
            // independently of buffered entries.
            motion_[axis] += moves[axis];
            Buffer(DIMOFS_X + 4 * axis, static_cast<DWORD>(moves[axis]), e.time);
        }
        break;
    }
    case in::EventKind::MouseButton: Buffer(DIMOFS_BUTTON0 + e.index, pressed, e.time); break;
    case in::EventKind::JoyButton:
        // The joystick state record has room for 32 buttons; higher ones are dropped.
        if (e.index < 32) Buffer(DIJOFS_BUTTON(e.index), pressed, e.time);
        break;
    case in::EventKind::JoyHat: Buffer(DIJOFS_POV(e.index), static_cast<DWORD>(e.value), e.time); break;
    case in::EventKind::JoyAxis:
        // Scaled with the properties in force now. A later change of range or dead zone leaves
        // entries already buffered as they are.
        Buffer(4 * e.index, static_cast<DWORD>(ScaleAxis(e.value, axes_[e.index])), e.time);
        break;
    case in::EventKind::MouseAt:  // the window's, not a device's
    case in::EventKind::Char:
    case in::EventKind::VirtualKey: break;
    }
}

void Device::Buffer(DWORD offset, DWORD data, DWORD time) {
    if (bufferSize_ == 0) return;
    // With a size of 2 and three events, the first two stay and the third only sets the overflow
    // flag. A dropped event takes no sequence number, so the numbers themselves show no gap.
    if (buffer_.size() >= bufferSize_) {
        overflow_ = true;  // the oldest events stay, the newest are lost
        return;
    }
    buffer_.push_back({offset, data, time, NextSequence()});
    // Signalled after the entry is stored, so a woken reader finds it.
    if (event_) SetEvent(event_);
}

HRESULT Device::GetCapabilities(LPDIDEVCAPS caps) {
    // The caller must fill in dwSize beforehand. The record is then cleared and its size written
    // back. The device need not be acquired.
    if (!caps || caps->dwSize != sizeof(DIDEVCAPS)) return DIERR_INVALIDPARAM;
    std::memset(caps, 0, sizeof(DIDEVCAPS));
    caps->dwSize = sizeof(DIDEVCAPS);
    caps->dwFlags = DIDC_ATTACHED;
    switch (kind_) {
    case Kind::Keyboard:
        caps->dwDevType = DIDEVTYPE_KEYBOARD;
        caps->dwButtons = 101;
        break;
    case Kind::Mouse:
        caps->dwDevType = DIDEVTYPE_MOUSE;
        caps->dwAxes = 3;
        caps->dwButtons = 4;
        break;
    case Kind::Joystick: {
        const in::JoystickSpec* spec = in::Joystick(joystick_);
        if (!spec) return DIERR_INPUTLOST;
        caps->dwFlags |= DIDC_POLLEDDEVICE;
        caps->dwDevType = DIDEVTYPE_JOYSTICK | (DIDEVTYPEJOYSTICK_TRADITIONAL << 8);
        // The axes are a bit mask, so 0b1011 counts as three.
        caps->dwAxes = static_cast<DWORD>(std::popcount(spec->axes));
        caps->dwButtons = static_cast<DWORD>(spec->buttons);
        // A non-negative reportedHats overrides the count given here, while FillJoystick still
        // goes by hats, so the two can differ for one joystick.
        caps->dwPOVs = static_cast<DWORD>(spec->reportedHats >= 0 ? spec->reportedHats : spec->hats);
        break;
    }
    }
    return DI_OK;
}

// The axis a range, dead-zone or saturation header names (null with
// DIPH_DEVICE, meaning all), with *error set when it names none.
AxisProperties* Device::AxisFor(const DIPROPHEADER& header, HRESULT* error) {
    *error = DI_OK;
    // A null result with DI_OK means the whole device, so callers must look at the error before
    // the pointer.
    if (header.dwHow == DIPH_DEVICE) {
        if (header.dwObj != 0) *error = DIERR_INVALIDPARAM;
        return nullptr;
    }
    if (header.dwHow != DIPH_BYOFFSET) {
        *error = DIERR_UNSUPPORTED;
        return nullptr;
    }
    int axis = AxisOfOffset(header.dwObj);
    const in::JoystickSpec* spec = in::Joystick(joystick_);
    // The axis must exist on this joystick too: offset 4 is axis 1 and needs bit 0x2 in the mask.
    // An unplugged joystick also ends here.
    if (axis < 0 || !spec || !(spec->axes & (1u << axis))) {
        *error = DIERR_OBJECTNOTFOUND;
        return nullptr;
    }
    return &axes_[axis];
}

HRESULT Device::SetProperty(DIPROPID property, LPCDIPROPHEADER header) {
    if (!header || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
    if (property == DIPROP_BUFFERSIZE || property == DIPROP_AXISMODE) {
        // The header is the first part of a larger record. Its size must match before the cast
        // below may read the value behind it.
        if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE) return DIERR_INVALIDPARAM;
        if (acquired_) return DIERR_ACQUIRED;
        DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        if (property == DIPROP_BUFFERSIZE) {
            bufferSize_ = value;
            return DI_OK;
        }
        // Joysticks report positions, the mouse movements; nothing else.
        if (kind_ == Kind::Keyboard) return DIERR_UNSUPPORTED;
        // The mode is fixed by the kind of device, so setting it only confirms the native mode and
        // stores nothing.
        DWORD native = Joystick() ? DIPROPAXISMODE_ABS : DIPROPAXISMODE_REL;
        return value == native ? DI_OK : DIERR_UNSUPPORTED;
    }
    if (property != DIPROP_RANGE && property != DIPROP_DEADZONE && property != DIPROP_SATURATION)
        return DIERR_UNSUPPORTED;
    // From here on there is no test for acquisition, so range, dead zone and saturation can change
    // while the joystick is in use.
    if (!Joystick()) return DIERR_UNSUPPORTED;
    HRESULT error;
    AxisProperties* one = AxisFor(*header, &error);
    if (FAILED(error)) return error;
    // Makes a half-open range of either the one named axis or all of them, so that the loops below
    // serve both cases.
    AxisProperties* first = one ? one : axes_;
    AxisProperties* last = one ? one + 1 : axes_ + in::kAxes;
    if (property == DIPROP_RANGE) {
        if (header->dwSize != sizeof(DIPROPRANGE)) return DIERR_INVALIDPARAM;
        const DIPROPRANGE* range = reinterpret_cast<const DIPROPRANGE*>(header);
        // An empty or reversed range is refused, so ScaleAxis can count on a positive span.
        if (range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
        for (AxisProperties* a = first; a != last; ++a) {
            a->min = range->lMin;
            a->max = range->lMax;
        }
        return DI_OK;
    }
    if (header->dwSize != sizeof(DIPROPDWORD)) return DIERR_INVALIDPARAM;
    DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    // In hundredths of a percent, so 10000 is the full half range.
    if (value > 10000) return DIERR_INVALIDPARAM;
    for (AxisProperties* a = first; a != last; ++a) {
        if (property == DIPROP_DEADZONE)
            a->deadZone = value;
        else
            a->saturation = value;
    }
    return DI_OK;
}

HRESULT Device::GetProperty(DIPROPID property, LPDIPROPHEADER header) {
    if (!header || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
    if (property == DIPROP_BUFFERSIZE || property == DIPROP_AXISMODE) {
        if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE) return DIERR_INVALIDPARAM;
        if (property == DIPROP_AXISMODE && kind_ == Kind::Keyboard) return DIERR_UNSUPPORTED;
        reinterpret_cast<DIPROPDWORD*>(header)->dwData =
            property == DIPROP_BUFFERSIZE ? bufferSize_ : (Joystick() ? DIPROPAXISMODE_ABS : DIPROPAXISMODE_REL);
        return DI_OK;
    }
    if (property != DIPROP_RANGE && property != DIPROP_DEADZONE && property != DIPROP_SATURATION &&
        property != DIPROP_GRANULARITY)
        return DIERR_UNSUPPORTED;
    if (!Joystick()) return DIERR_UNSUPPORTED;
    HRESULT error;
    AxisProperties* axis = AxisFor(*header, &error);
    if (FAILED(error)) return error;
    if (!axis) return DIERR_INVALIDPARAM;  // values are read one axis at a time
    if (property == DIPROP_RANGE) {
        if (header->dwSize != sizeof(DIPROPRANGE)) return DIERR_INVALIDPARAM;
        DIPROPRANGE* range = reinterpret_cast<DIPROPRANGE*>(header);
        range->lMin = axis->min;
        range->lMax = axis->max;
        return DI_OK;
    }
    if (header->dwSize != sizeof(DIPROPDWORD)) return DIERR_INVALIDPARAM;
    DWORD& out = reinterpret_cast<DIPROPDWORD*>(header)->dwData;
    // Granularity is not stored; it reads as 1 on each axis.
    out = property == DIPROP_DEADZONE ? axis->deadZone : property == DIPROP_SATURATION ? axis->saturation : 1;
    return DI_OK;
}

HRESULT Device::Acquire() {
    if (!format_) return DIERR_INVALIDPARAM;
    // Runs while the old state still stands: a foreground device whose window went inactive is
    // dropped here instead of answering DI_NOEFFECT below, and input due before a new acquisition
    // is ignored by OnInput.
    Refresh();
    if (acquired_) return DI_NOEFFECT;
    // If this or the next test fails, a loss not yet reported stays pending for the next read.
    if (Foreground() && !platform::IsWindowActive(window_)) return DIERR_OTHERAPPHASPRIO;
    if (Joystick() && !in::Joystick(joystick_)) return DIERR_INPUTLOST;
    acquired_ = true;
    lost_ = false;
    buffer_.clear();
    overflow_ = false;
    // Losing or giving up the acquisition leaves old movement in the sums, so it is cleared here,
    // or the first read would report it.
    std::fill(std::begin(motion_), std::end(motion_), 0);
    return DI_OK;
}

HRESULT Device::Unacquire() {
    // Cleared even when not acquired: after a deliberate Unacquire, reads answer DIERR_NOTACQUIRED
    // and not a loss.
    lost_ = false;
    if (!acquired_) return DI_NOEFFECT;
    acquired_ = false;
    buffer_.clear();
    overflow_ = false;
    return DI_OK;
}

void Device::FillJoystick(DIJOYSTATE* state) const {
    std::memset(state, 0, sizeof(DIJOYSTATE));
    // Used without a null test because GetDeviceState calls this only after ReadyToRead has found
    // the joystick present.
    const in::JoystickSpec* spec = in::Joystick(joystick_);
    const in::JoystickState* now = in::JoystickNow(joystick_);
    // The order must match the axis numbers, which are also offset / 4 in AxisOfOffset, so that
    // state and buffered entries agree.
    LONG* axes[in::kAxes] = {&state->lX,  &state->lY,  &state->lZ,           &state->lRx,
                             &state->lRy, &state->lRz, &state->rglSlider[0], &state->rglSlider[1]};
    // An axis the joystick lacks keeps the 0 from the memset, whatever the range set for it.
    for (int a = 0; a < in::kAxes; ++a)
        if (spec->axes & (1u << a)) *axes[a] = ScaleAxis(now->axes[a], axes_[a]);
    // Missing hats must read as centred, because 0 would mean a hat pushed straight up.
    for (int h = 0; h < 4; ++h) state->rgdwPOV[h] = h < spec->hats ? now->hats[h] : in::kHatCentered;
    for (int b = 0; b < 32 && b < spec->buttons; ++b) state->rgbButtons[b] = now->buttons[b] ? 0x80 : 0;
}

HRESULT Device::GetDeviceState(DWORD size, LPVOID data) {
    // The size must be that of the chosen format, which is what makes the casts below fit the
    // caller's memory.
    if (!data || !format_ || size != format_->dwDataSize) return DIERR_INVALIDPARAM;
    HRESULT ready = ReadyToRead();
    if (FAILED(ready)) return ready;
    switch (kind_) {
    case Kind::Keyboard: {
        BYTE* keys = static_cast<BYTE*>(data);
        // Taken from the input layer's current state, not the buffer, so reading the state uses up
        // no buffered entries.
        for (int code = 0; code < 256; ++code) keys[code] = in::KeyDown(code) ? 0x80 : 0;
        break;
    }
    case Kind::Mouse: {
        DIMOUSESTATE* state = static_cast<DIMOUSESTATE*>(data);
        auto clamped = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        state->lX = clamped(motion_[0]);
        state->lY = clamped(motion_[1]);
        state->lZ = clamped(motion_[2]);
        for (int b = 0; b < 4; ++b) state->rgbButtons[b] = in::MouseButtonDown(b) ? 0x80 : 0;
        // Movement is relative to the last read: after moves of 3 and 4 one read gives 7, and the
        // next gives 0 if nothing moved.
        std::fill(std::begin(motion_), std::end(motion_), 0);
        break;
    }
    case Kind::Joystick: FillJoystick(static_cast<DIJOYSTATE*>(data)); break;
    }
    return DI_OK;
}

HRESULT Device::GetDeviceData(DWORD objectSize, LPDIDEVICEOBJECTDATA data, DWORD* inOut, DWORD flags) {
    if (objectSize != sizeof(DIDEVICEOBJECTDATA) || !inOut || (flags & ~DWORD{DIGDD_PEEK}))
        return DIERR_INVALIDPARAM;
    // Tested before readiness, so an unbuffered device gives this answer whether or not it is
    // acquired.
    if (bufferSize_ == 0) return DIERR_NOTBUFFERED;
    HRESULT ready = ReadyToRead();
    if (FAILED(ready)) {
        *inOut = 0;
        return ready;
    }
    // With five entries waiting and *inOut at 3, three are copied and removed, *inOut stays 3 and
    // two remain. With null data nothing is copied: the call then drops entries, or just counts
    // them when peeking.
    size_t n = std::min<size_t>(*inOut, buffer_.size());
    if (data) std::copy_n(buffer_.begin(), n, data);
    // Worked out before the flag is cleared below. A peek leaves both entries and flag, so the
    // overflow is reported again by the next call.
    HRESULT result = overflow_ ? DI_BUFFEROVERFLOW : DI_OK;
    if (!(flags & DIGDD_PEEK)) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n));
        overflow_ = false;
    }
    *inOut = static_cast<DWORD>(n);
    return result;
}

HRESULT Device::SetDataFormat(LPCDIDATAFORMAT format) {
    if (acquired_) return DIERR_ACQUIRED;
    // Compared by address, so a copy with equal contents is refused. GetDeviceState can therefore
    // cast straight to the state record of the kind.
    const DIDATAFORMAT* native = kind_ == Kind::Keyboard ? &c_dfDIKeyboard
                                 : kind_ == Kind::Mouse  ? &c_dfDIMouse
                                                         : &c_dfDIJoystick;
    if (format != native) return DIERR_INVALIDPARAM;  // only the predefined format of the kind
    format_ = format;
    return DI_OK;
}

HRESULT Device::SetEventNotification(HANDLE event) {
    if (acquired_) return DIERR_ACQUIRED;
    event_ = event;
    return DI_OK;
}

HRESULT Device::SetCooperativeLevel(HWND window, DWORD flags) {
    if (acquired_) return DIERR_ACQUIRED;
    bool exclusive = flags & DISCL_EXCLUSIVE, shared = flags & DISCL_NONEXCLUSIVE;
    bool foreground = flags & DISCL_FOREGROUND, background = flags & DISCL_BACKGROUND;
    // Equal values mean that both flags of a pair or neither were given; exactly one of each is
    // required. Only the foreground choice is consulted later, so exclusive and non-exclusive
    // devices act alike here.
    if (exclusive == shared || foreground == background) return DIERR_INVALIDPARAM;
    if (flags & ~DWORD{0x0F}) return DIERR_INVALIDPARAM;
    // A foreground device needs a window whose activity can be checked; a background one may pass
    // null.
    if (foreground && !window) return DIERR_INVALIDPARAM;
    window_ = window;
    cooperation_ = flags;
    return DI_OK;
}

HRESULT Device::Poll() {
    HRESULT ready = ReadyToRead();
    if (FAILED(ready)) return ready;
    // Both answers are successes; DI_NOEFFECT tells the caller that this kind needs no polling,
    // though due input has been applied all the same.
    return Joystick() ? DI_OK : DI_NOEFFECT;
}

// The root object holds nothing but its reference count. Devices keep no pointer to it, so they go
// on working after it is released.
class DirectInput final : public IDirectInputA {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return DIERR_INVALIDPARAM;
        if (riid == IID_IUnknown || riid == IID_IDirectInputA) {
            AddRef();
            *object = static_cast<IDirectInputA*>(this);
            return DI_OK;
        }
        *object = nullptr;
        return DIERR_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICEA* out, LPUNKNOWN outer) override {
        if (!out) return DIERR_INVALIDPARAM;
        *out = nullptr;
        // The result is nulled before this test, so a failure from here on leaves null and not a
        // stale pointer. Aggregation is not supported.
        if (outer) return DIERR_INVALIDPARAM;
        // Joysticks are matched by instance GUID only; the product GUID_Joystick is not accepted.
        // The match does not ask whether the joystick is plugged in, so creation can succeed and
        // Acquire then answer DIERR_INPUTLOST.
        if (guid == GUID_SysKeyboard) {
            *out = new Device(Kind::Keyboard, -1);
        } else if (guid == GUID_SysMouse) {
            *out = new Device(Kind::Mouse, -1);
        } else if (int j = JoystickOfGuid(guid); j >= 0) {
            *out = new Device(Kind::Joystick, j);
        } else {
            return DIERR_DEVICENOTREG;
        }
        return DI_OK;
    }

    HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD flags) override {
        if (!callback || (flags & ~DWORD{DIEDFL_ATTACHEDONLY})) return DIERR_INVALIDPARAM;
        auto offer = [&](DWORD type, const GUID& instance, const GUID& product, const char* name) {
            // A type of 0 asks for every kind. Otherwise only the main type is compared, without
            // the subtype in the next byte, and a device passed over returns true so that
            // enumeration goes on.
            if (devType != 0 && devType != GET_DIDEVICE_TYPE(type)) return true;
            // Lives only for the callback, which must copy what it wants to keep.
            DIDEVICEINSTANCEA d{};
            d.dwSize = sizeof d;
            d.guidInstance = instance;
            d.guidProduct = product;
            d.dwDevType = type;
            std::snprintf(d.tszInstanceName, sizeof d.tszInstanceName, "%s", name);
            std::snprintf(d.tszProductName, sizeof d.tszProductName, "%s", name);
            return callback(&d, ref) != DIENUM_STOP;
        };
        if (!offer(DIDEVTYPE_MOUSE, GUID_SysMouse, GUID_SysMouse, "Mouse")) return DI_OK;
        if (!offer(DIDEVTYPE_KEYBOARD, GUID_SysKeyboard, GUID_SysKeyboard, "Keyboard")) return DI_OK;
        for (int j = 0; j < in::JoystickCount(); ++j) {
            DWORD type = DIDEVTYPE_JOYSTICK | (DIDEVTYPEJOYSTICK_TRADITIONAL << 8);
            const in::JoystickSpec* spec = in::Joystick(j);
            if (!spec) continue;  // unplugged
            // The callback's request to stop is no error, so the result is DI_OK here as well.
            if (!offer(type, JoystickGuid(j), GUID_Joystick, spec->name.c_str())) break;
        }
        return DI_OK;
    }

    HRESULT GetDeviceStatus(REFGUID guid) override {
        // A joystick index in range counts as attached, without a look at whether it is plugged
        // in.
        return guid == GUID_SysKeyboard || guid == GUID_SysMouse || JoystickOfGuid(guid) >= 0 ? DI_OK
                                                                                              : DIERR_DEVICENOTREG;
    }
    HRESULT RunControlPanel(HWND, DWORD) override { return DI_OK; }
    HRESULT Initialize(HINSTANCE, DWORD version) override {
        return version > DIRECTINPUT_VERSION ? DIERR_OLDDIRECTINPUTVERSION : DI_OK;
    }

private:
    ULONG refs_ = 1;
};

}  // namespace

HRESULT DirectInputCreateA(HINSTANCE, DWORD version, LPDIRECTINPUTA* out, LPUNKNOWN outer) {
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (outer) return DIERR_INVALIDPARAM;
    if (version > DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
    // Versions from 0x0300 up to DIRECTINPUT_VERSION are accepted; 0x0200 gets the beta error and
    // anything newer the old-library one.
    if (version < 0x0300) return DIERR_BETADIRECTINPUTVERSION;
    *out = new DirectInput;
    return DI_OK;
}

MMRESULT joyGetDevCapsA(UINT_PTR joystick, JOYCAPSA* caps, UINT size) {
    if (!caps || size < sizeof(JOYCAPSA)) return JOYERR_PARMS;
    const in::JoystickSpec* spec =
        joystick < in::kMaxJoysticks ? in::Joystick(static_cast<int>(joystick)) : nullptr;
    // A joystick can be set to have no multimedia capabilities; it then looks unplugged here while
    // DirectInput still offers it.
    if (!spec || !spec->multimediaCaps) return JOYERR_UNPLUGGED;
    std::memset(caps, 0, sizeof(JOYCAPSA));
    std::snprintf(caps->szPname, sizeof caps->szPname, "%s", spec->name.c_str());
    // All six maxima are set, even for axes the joystick lacks, and the minima stay 0 from the
    // memset. The flags below tell which of the further axes exist.
    UINT* ranges[] = {&caps->wXmax, &caps->wYmax, &caps->wZmax, &caps->wRmax, &caps->wUmax, &caps->wVmax};
    for (UINT* max : ranges) *max = static_cast<UINT>(in::kRawAxisMax);
    auto has = [&](in::Axis a) { return (spec->axes & (1u << static_cast<int>(a))) != 0; };
    if (has(in::Axis::Z)) caps->wCaps |= JOYCAPS_HASZ;
    if (has(in::Axis::RZ)) caps->wCaps |= JOYCAPS_HASR;
    // The U and V axes stand for the two sliders; RX and RY get no flag, though they count in
    // wNumAxes.
    if (has(in::Axis::Slider1)) caps->wCaps |= JOYCAPS_HASU;
    if (has(in::Axis::Slider2)) caps->wCaps |= JOYCAPS_HASV;
    if (spec->hats > 0) caps->wCaps |= JOYCAPS_HASPOV;
    // A joystick with 40 buttons reports 32, the same limit as for its DirectInput state.
    caps->wNumButtons = static_cast<UINT>(std::min(spec->buttons, 32));
    caps->wMaxButtons = 32;
    caps->wNumAxes = static_cast<UINT>(std::popcount(spec->axes));
    caps->wMaxAxes = 6;
    return JOYERR_NOERROR;
}
