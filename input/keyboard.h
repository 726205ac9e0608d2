// The DirectInput keyboard: buffered key events through one binding layer
// per modifier state. Keys are scan codes 0-255.
#pragma once

#include <memory>

#include "input/config.h"
#include "input/device.h"

class Keyboard : public InputDevice {
public:
    enum Key : int { FirstKey = 0, LastKey = 255 };
    static constexpr int kNumKeys = 256;

    Keyboard(Player* player, HWND window, HINSTANCE instance);
    ~Keyboard() override;
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    HANDLE GetEventHandle() override;
    bool LoadConfig(const char* path) override;
    bool SaveConfig() override;
    bool SaveConfigAs(const char* path) override;
    void SetWindowHandle(HWND window) override;
    LONG RunControlPanel() override;
    LONG Acquire() override;
    LONG Unacquire() override;
    LONG GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD flags) override;
    void DoEvents() override;

    // Reads the file's bindings; the file saved to stays the same.
    bool UpdateConfig(const char* path);
    // Binds the table entry of t's code to the key's press (null clears);
    // false for a key or state out of range.
    bool AssignRequestTemplate(int key, Player::State state, const PlayerRequestTemplate* t);
    PlayerRequestTemplate* GetAssignedRequestTemplate(int key, Player::State state) const;

    LONG LoadKeyStates();
    bool GetKeyState(int scanCode) const;
    void FlushBuffer();

private:
    void ReadBindings(const KeyboardConfig& config);

    IDirectInputDeviceA* m_device = nullptr;
    HANDLE m_event = nullptr;
    Layers m_bindings[kNumKeys][2];  // [scan code][0 released, 1 pressed]
    std::unique_ptr<KeyboardConfig> m_config;
    BYTE m_keyState[kNumKeys] = {};
};
