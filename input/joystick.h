// The DirectInput joysticks: polled buttons, hats and axes through one
// binding layer per modifier state. The attached joysticks (at most eight)
// live in one process-wide list; the Player uses the first.
#pragma once

#include <memory>

#include "input/config.h"
#include "input/device.h"

class Joystick : public InputDevice {
public:
    // Joystick keys: 0-7 the axes (X, Y, Z, X, Y and Z rotation, two
    // sliders), 8 + 2b the release and 9 + 2b the press of button b,
    // 72 + 5h + d direction d of hat h.
    enum Key : int { FirstKey = 0, LastKey = 91 };
    enum HatDirection { HatUp, HatRight, HatDown, HatLeft, HatCenter };
    static constexpr int kNumKeys = 92;
    static constexpr int kAxes = 8, kButtons = 32, kHats = 4, kDirections = 5;
    static constexpr int kMaxJoysticks = 8;
    static constexpr int AxisKey(int axis) { return axis; }
    static constexpr int ButtonKey(int button, bool pressed) { return 8 + 2 * button + (pressed ? 1 : 0); }
    static constexpr int HatKey(int hat, int direction) { return 72 + kDirections * hat + direction; }
    // The direction of a hat value (hundredths of a degree), or -1.
    static int HatDirectionOf(DWORD value);

    Joystick(Player* player, HWND window, HINSTANCE instance, const GUID& id);
    ~Joystick() override;
    Joystick(const Joystick&) = delete;
    Joystick& operator=(const Joystick&) = delete;

    HANDLE GetEventHandle() override;
    bool LoadConfig(const char* path) override;
    bool SaveConfig() override;
    bool SaveConfigAs(const char* path) override;
    void SetWindowHandle(HWND window) override;
    LONG RunControlPanel() override;
    LONG Acquire() override;
    LONG Unacquire() override;
    void DoEvents() override;

    bool UpdateConfig(const char* path);
    bool AssignRequestTemplate(int key, Player::State state, const PlayerRequestTemplate* t);
    PlayerRequestTemplate* GetAssignedRequestTemplate(int key, Player::State state) const;

    // The list of attached joysticks.
    static void Init(Player* player, HWND window, HINSTANCE instance);
    static void ReleaseAll();
    static Joystick* Get(int n);
    static int NumDevices() { return _numJoysticks; }
    // The joystick whose instance GUID starts with id.
    static Joystick* GetById(unsigned long id);

    bool HasX() const { return m_hasAxis[0]; }
    bool HasY() const { return m_hasAxis[1]; }
    bool HasZ() const { return m_hasAxis[2]; }
    bool HasXrot() const { return m_hasAxis[3]; }
    bool HasYrot() const { return m_hasAxis[4]; }
    bool HasZrot() const { return m_hasAxis[5]; }
    bool HasSlider1() const { return m_hasAxis[6]; }
    bool HasSlider2() const { return m_hasAxis[7]; }
    GUID GetId() const { return m_id; }
    int NumAxes() const { return static_cast<int>(m_caps.dwAxes); }
    int NumButtons() const { return static_cast<int>(m_caps.dwButtons); }
    int NumPovs() const { return static_cast<int>(m_caps.dwPOVs); }
    LONG XPos() const { return m_state.lX; }
    LONG YPos() const { return m_state.lY; }
    LONG ZPos() const { return m_state.lZ; }
    LONG XrotPos() const { return m_state.lRx; }
    LONG YrotPos() const { return m_state.lRy; }
    LONG ZrotPos() const { return m_state.lRz; }
    LONG SliderPos(int n) const { return n >= 0 && n < 2 ? m_state.rglSlider[n] : 0; }
    int ButtonState(int n) const { return n >= 0 && n < kButtons && (m_state.rgbButtons[n] & 0x80) ? 1 : 0; }
    LONG PovPos(int n) const { return n >= 0 && n < kHats ? static_cast<LONG>(m_state.rgdwPOV[n]) : -1; }
    LONG LoadPositionInfo();
    LONG LoadCalibrateInfo();

    // Percent x 100, as DirectInput takes them.
    int DeadZone() const { return m_deadZone; }
    int Saturation() const { return m_saturation; }

    static Joystick* _joysticks[kMaxJoysticks];
    static int _numJoysticks;

private:
    Layers* LayersOf(int key);
    const Layers* LayersOf(int key) const;
    void ReadCapabilities();
    // Axis mode, saturation, dead zone, bindings, axis ranges.
    void ApplyConfig(const JoystickConfig& config);

    bool m_hasAxis[kAxes] = {};
    GUID m_id;
    IDirectInputDevice2A* m_device = nullptr;
    HANDLE m_event = nullptr;
    DIDEVCAPS m_caps = {};
    DIJOYSTATE m_state;
    DIJOYSTATE m_previous;
    Layers m_buttonBindings[kButtons][2];  // [button][0 released, 1 pressed]
    Layers m_axisBindings[kAxes];
    Layers m_hatBindings[kHats][kDirections];
    int m_deadZone = 0;
    int m_saturation = 10000;
    std::unique_ptr<JoystickConfig> m_config;
};
