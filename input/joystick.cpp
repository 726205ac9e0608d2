/*
 * Polls DirectInput joysticks and turns the differences between two polls into binding changes and
 * stored axis values. Init lists the attached devices, LoadConfig fills the binding tables and
 * axis ranges, and DoEvents then reads a fresh state, compares it with m_previous and hands what
 * differs to Changed or Store under the player's modifier state. DoEvents and the two Load...Info
 * methods do nothing until the device is acquired. The list owns its joysticks, so pointers from
 * Get and GetById die with the next Init or ReleaseAll.
 */
#include "input/joystick.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "outside/corekit/corekit.h"
#include "platform/kernel.h"

Joystick* Joystick::_joysticks[kMaxJoysticks] = {};
int Joystick::_numJoysticks = 0;

namespace {

constexpr DWORD kCooperation = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;

// Guards the public binding accessors: LayersOf returns null for a key outside 0 to 91, and they
// dereference its result and index it by state with no further check.
bool InRange(int key, int state) {
    return key >= Joystick::FirstKey && key <= Joystick::LastKey && state >= 0 && state < Player::kNumStates;
}

// Released hats read as centred, so the first poll of a centred hat is no
// change.
DIJOYSTATE RestingState() {
    DIJOYSTATE state{};
    std::fill(std::begin(state.rgdwPOV), std::end(state.rgdwPOV), 0xFFFFFFFFu);
    return state;
}

// DIPH_DEVICE with object 0 addresses the whole device instead of one axis. Without a device the
// result is -1, which counts as a failed HRESULT.
HRESULT SetDword(IDirectInputDeviceA* device, DIPROPID property, DWORD value) {
    DIPROPDWORD p = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, value};
    return device ? device->SetProperty(property, &p.diph) : -1;
}

struct Enumeration {
    Player* player;
    HWND window;
    HINSTANCE instance;
};

BOOL AddJoystick(LPCDIDEVICEINSTANCEA device, LPVOID ref) {
    const Enumeration* e = static_cast<const Enumeration*>(ref);
    // Checked before the slot is written, because the array ends at kMaxJoysticks. A device that
    // cannot be opened still takes a slot, with a null m_device and zero counts.
    if (Joystick::_numJoysticks >= Joystick::kMaxJoysticks) return DIENUM_STOP;
    Joystick::_joysticks[Joystick::_numJoysticks++] =
        new Joystick(e->player, e->window, e->instance, device->guidInstance);
    return Joystick::_numJoysticks < Joystick::kMaxJoysticks ? DIENUM_CONTINUE : DIENUM_STOP;
}

}  // namespace

int Joystick::HatDirectionOf(DWORD value) {
    // A centred hat reads as all ones, from some drivers in the low 16 bits only, so this comes
    // before the division. The division then truncates to quarter turns: 9000 and 13500 both give
    // 1 (right), 27000 gives 3 (left), and 45000 gives 5, which is returned as -1.
    if (value == 0xFFFFFFFFu || (value & 0xFFFF) == 0xFFFF) return HatCenter;
    DWORD direction = value / 9000;
    return direction <= HatCenter ? static_cast<int>(direction) : -1;
}

Joystick::Joystick(Player* player, HWND window, HINSTANCE, const GUID& id)
    : InputDevice(player, window, InputDeviceJoystick),
      m_id(id),
      m_state(RestingState()),
      m_previous(RestingState()) {
    // Keyboard and mouse pass an event count here; the joystick passes 0, since DoEvents compares
    // whole states and never calls GetDeviceData.
    IDirectInputDeviceA* first = OpenDevice(id, c_dfDIJoystick, window, kCooperation, 0);
    if (!first) return;
    m_caps.dwSize = sizeof m_caps;
    first->GetCapabilities(&m_caps);
    ReadCapabilities();
    // Poll belongs to the second device interface. QueryInterface adds a reference of its own, so
    // the first pointer is released either way; if the query fails, m_device stays null and
    // LoadPositionInfo refuses to read.
    void* second = nullptr;
    if (SUCCEEDED(first->QueryInterface(IID_IDirectInputDevice2A, &second)))
        m_device = static_cast<IDirectInputDevice2A*>(second);
    first->Release();
}

Joystick::~Joystick() {
    if (m_acquired) Unacquire();
    if (m_device) m_device->Release();
    if (m_event) CloseHandle(m_event);
}

// Some drivers do not report their hat to DirectInput; the multimedia
// joystick services do.
void Joystick::ReadCapabilities() {
    JOYCAPSA caps;
    // Only a hat count of 0 is corrected, to 1, so that DoEvents compares the first hat.
    // GetCapabilities overwrites m_caps, so this must run again after each such call.
    if (joyGetDevCapsA(JOYSTICKID1, &caps, sizeof caps) != JOYERR_NOERROR)
        debug("IDJOY: WARNING - can't get joystick capabilities!!!\n");
    else if (m_caps.dwPOVs == 0 && (caps.wCaps & JOYCAPS_HASPOV))
        m_caps.dwPOVs = 1;
}

void Joystick::Init(Player* player, HWND window, HINSTANCE instance) {
    // Emptying the list first keeps a repeated call from adding the same devices twice. Without
    // DirectInput the list then stays empty.
    ReleaseAll();
    if (!s_directInput) return;
    // EnumDevices runs the callback before it returns, so a local is enough to carry the
    // arguments.
    Enumeration e = {player, window, instance};
    s_directInput->EnumDevices(DIDEVTYPE_JOYSTICK, AddJoystick, &e, DIEDFL_ATTACHEDONLY);
}

void Joystick::ReleaseAll() {
    for (int i = 0; i < _numJoysticks; ++i) {
        delete _joysticks[i];
        _joysticks[i] = nullptr;
    }
    _numJoysticks = 0;
}

Joystick* Joystick::Get(int n) { return n >= 0 && n < _numJoysticks ? _joysticks[n] : nullptr; }

Joystick* Joystick::GetById(unsigned long id) {
    for (int i = 0; i < _numJoysticks; ++i)
        if (_joysticks[i]->m_id.Data1 == id) return _joysticks[i];
    return nullptr;
}

HANDLE Joystick::GetEventHandle() { return NotificationEvent(m_device, &m_event, false); }

void Joystick::SetWindowHandle(HWND window) { ChangeWindow(m_device, window, kCooperation); }

LONG Joystick::Acquire() { return AcquireDevice(m_device); }

LONG Joystick::Unacquire() { return UnacquireDevice(m_device); }

// The game-controller panel is a Windows program; headless there is
// nothing to start, but the joystick is read again as after it.
LONG Joystick::RunControlPanel() {
    LoadCalibrateInfo();
    LoadPositionInfo();
    return 0;
}

LONG Joystick::LoadCalibrateInfo() {
    if (!m_acquired || !m_device) return -1;
    m_caps.dwSize = sizeof m_caps;
    HRESULT result = m_device->GetCapabilities(&m_caps);
    ReadCapabilities();
    return result;
}

LONG Joystick::LoadPositionInfo() {
    // -1 is a failed HRESULT, so DoEvents can test for it with FAILED like any other error.
    if (!m_acquired || !m_device) return -1;
    HRESULT result = m_device->Poll();
    // Polling fails once access to the device is lost. It is reacquired and polled once more;
    // after a second failure DoEvents skips the round and m_previous keeps its old contents.
    if (FAILED(result)) {
        Acquire();
        result = m_device->Poll();
        if (FAILED(result)) return result;
    }
    return m_device->GetDeviceState(sizeof m_state, &m_state);
}

Layers* Joystick::LayersOf(int key) {
    return const_cast<Layers*>(static_cast<const Joystick*>(this)->LayersOf(key));
}

const Layers* Joystick::LayersOf(int key) const {
    if (key < 0 || key > LastKey) return nullptr;
    // The key ranges meet without gaps: 8 axes, 64 button keys, 20 hat keys. Key 13 gives (13 - 8)
    // / 2 = 2 and remainder 1, the press of button 2; key 79 gives 7 / 5 = 1 and remainder 2, hat
    // 1 down.
    if (key < ButtonKey(0, false)) return &m_axisBindings[key];
    if (key < HatKey(0, 0)) return &m_buttonBindings[(key - 8) / 2][(key - 8) % 2];
    return &m_hatBindings[(key - 72) / kDirections][(key - 72) % kDirections];
}

void Joystick::ApplyConfig(const JoystickConfig& config) {
    SetDword(m_device, DIPROP_AXISMODE, DIPROPAXISMODE_ABS);
    // The configured percentage becomes hundredths of a percent: 15 is stored as 1500, and
    // SaveConfig divides it back to 15.
    m_saturation = config.ReadSaturation() * 100;
    SetDword(m_device, DIPROP_SATURATION, static_cast<DWORD>(m_saturation));
    m_deadZone = config.ReadDeadZone() * 100;
    SetDword(m_device, DIPROP_DEADZONE, static_cast<DWORD>(m_deadZone));
    // The flags are decided anew by the loop below, which has to follow ReadAll because it looks
    // at the new bindings.
    std::fill(std::begin(m_hasAxis), std::end(m_hasAxis), false);
    config.ReadAll(
        [this](int state, int key, PlayerRequestTemplate* t) { (*LayersOf(key))[state] = Binding::Of(t); });
    // An axis takes the range of the lowest layer that binds it; one that
    // no layer binds is never reported.
    for (int state = 0; state < Player::kNumStates; ++state) {
        for (int axis = 0; axis < kAxes; ++axis) {
            const PlayerRequestTemplate* t = m_axisBindings[axis][state].Template();
            if (m_hasAxis[axis] || !t || !m_device) continue;
            // The axes are consecutive four-byte fields at the start of DIJOYSTATE, in key order,
            // so axis 4 lies at offset 16 and the first slider, axis 6, at 24.
            DIPROPRANGE range = {{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER),
                                  static_cast<DWORD>(DIJOFS_X + 4 * axis), DIPH_BYOFFSET},
                                 t->GetDataMin(),
                                 t->GetDataMax()};
            // If the range is refused the flag stays false, and the next layer that binds this
            // axis gets a try.
            m_hasAxis[axis] = m_device->SetProperty(DIPROP_RANGE, &range.diph) == DI_OK;
        }
    }
}

bool Joystick::LoadConfig(const char* path) {
    m_config = std::make_unique<JoystickConfig>(path);
    ApplyConfig(*m_config);
    return true;
}

bool Joystick::UpdateConfig(const char* path) {
    // The configuration is a temporary: bindings and settings change, but m_config, and with it
    // the file SaveConfig writes, stays.
    ApplyConfig(JoystickConfig(path));
    return true;
}

bool Joystick::SaveConfig() {
    if (!m_config) return false;
    // Templates come from the live tables, so bindings assigned since loading are written too.
    ConfigFile::Entries entries =
        m_config->BindingEntries([this](int state, int key) { return (*LayersOf(key))[state].Template(); });
    entries.emplace_back(JoystickConfig::kDeadZoneKey, std::to_string(m_deadZone / 100));
    entries.emplace_back(JoystickConfig::kSaturationKey, std::to_string(m_saturation / 100));
    return m_config->Save(entries);
}

bool Joystick::SaveConfigAs(const char* path) {
    AdoptPath(m_config, path);
    return SaveConfig();
}

bool Joystick::AssignRequestTemplate(int key, Player::State state, const PlayerRequestTemplate* t) {
    if (!InRange(key, state)) return false;
    (*LayersOf(key))[state] = Binding::Of(t);
    return true;
}

PlayerRequestTemplate* Joystick::GetAssignedRequestTemplate(int key, Player::State state) const {
    return InRange(key, state) ? (*LayersOf(key))[state].Template() : nullptr;
}

void Joystick::DoEvents() {
    if (!m_acquired || FAILED(LoadPositionInfo())) return;
    int state = m_player ? m_player->GetState() : 0;

    for (int b = 0; b < std::min(NumButtons(), kButtons); ++b) {
        // m_previous starts at rest, so a button already held at the first poll counts as a press.
        if (m_state.rgbButtons[b] == m_previous.rgbButtons[b]) continue;
        bool pressed = m_state.rgbButtons[b] & 0x80;
        // The layers being left go first and those being entered second; for a press that is slot
        // 0, then slot 1.
        Changed(m_buttonBindings[b][pressed ? 0 : 1], m_buttonBindings[b][pressed ? 1 : 0], state);
    }

    for (int h = 0; h < std::min(NumPovs(), kHats); ++h) {
        if (m_state.rgdwPOV[h] == m_previous.rgdwPOV[h]) continue;
        int before = HatDirectionOf(m_previous.rgdwPOV[h]);
        int now = HatDirectionOf(m_state.rgdwPOV[h]);
        // Stands in for a hat value that maps to no direction, where -1 would index outside the
        // table.
        static const Layers kNone{};
        Changed(before >= 0 ? m_hatBindings[h][before] : kNone, now >= 0 ? m_hatBindings[h][now] : kNone, state);
    }

    // Both arrays follow the axis key order, so one index serves the values, m_hasAxis and
    // m_axisBindings.
    const LONG now[kAxes] = {m_state.lX,  m_state.lY,  m_state.lZ,           m_state.lRx,
                             m_state.lRy, m_state.lRz, m_state.rglSlider[0], m_state.rglSlider[1]};
    const LONG before[kAxes] = {m_previous.lX,  m_previous.lY,  m_previous.lZ,           m_previous.lRx,
                                m_previous.lRy, m_previous.lRz, m_previous.rglSlider[0], m_previous.rglSlider[1]};
    for (int axis = 0; axis < kAxes; ++axis)
        if (m_hasAxis[axis] && now[axis] != before[axis]) Store(m_axisBindings[axis][state], now[axis]);

    // Updated only after all comparisons. LoadPositionInfo is public and leaves m_previous alone,
    // so a change first read by another caller is still noticed here if it lasts.
    m_previous = m_state;
}
