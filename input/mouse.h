// The DirectInput mouse: buffered button and movement events through one
// binding layer per modifier state. Its bindings are read, never written.
#pragma once

#include <memory>

#include "input/config.h"
#include "input/device.h"

class Mouse : public InputDevice {
public:
    // Mouse keys: 2b button b up, 2b + 1 button b down, 8 X, 9 Y, 10 Z.
    enum Key : int { FirstKey = 0, LastKey = 10 };
    static constexpr int kNumKeys = 11;
    static constexpr int kButtons = 4, kAxes = 3;

    Mouse(Player* player, HWND window, HINSTANCE instance);
    ~Mouse() override;
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    HANDLE GetEventHandle() override;
    bool LoadConfig(const char* path) override;
    LONG RunControlPanel() override;
    LONG Acquire() override;
    LONG Unacquire() override;
    LONG GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD flags) override;
    void DoEvents() override;

    // Binds nothing; true when there is a configuration.
    bool AssignRequestTemplate(int key, Player::State state, const PlayerRequestTemplate* t);
    // Looked up in the binding file each time.
    PlayerRequestTemplate* GetAssignedRequestTemplate(int key, Player::State state) const;

    // Acquires and reads the immediate state.
    LONG LoadData();
    LONG XPos() const { return m_state.lX; }
    LONG YPos() const { return m_state.lY; }
    LONG ZPos() const { return m_state.lZ; }
    bool ButtonState(short n) const { return n >= 0 && n < kButtons && (m_state.rgbButtons[n] & 0x80); }

private:
    IDirectInputDeviceA* m_device = nullptr;
    HANDLE m_event = nullptr;
    DIMOUSESTATE m_state = {};
    Layers m_buttonBindings[kButtons][2];  // [button][0 up, 1 down]
    Layers m_axisBindings[kAxes];
    std::unique_ptr<MouseConfig> m_config;
};
