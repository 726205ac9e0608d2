// The base of the keyboard, joystick and mouse devices, and the bindings
// from their inputs to request templates.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "input/player.h"
#include "input/request.h"
#include "platform/dinput.h"

enum InputDeviceType { InputDeviceMouse = 0, InputDeviceKeyboard = 1, InputDeviceJoystick = 2 };

// A binding names its template by request code, so a reloaded request
// table never leaves a binding to a deleted template.
class Binding {
public:
    Binding() = default;
    // The table entry with t's code; none for a null t or an unknown code.
    static Binding Of(const PlayerRequestTemplate* t);
    PlayerRequestTemplate* Template() const { return PlayerRequestTemplate::Entry(m_code); }

private:
    int16_t m_code = -1;
};

// One input's bindings in the eight modifier states.
using Layers = std::array<Binding, Player::kNumStates>;

// The binding file a device saves to becomes the one at path.
template <class Config>
void AdoptPath(std::unique_ptr<Config>& config, const char* path) {
    if (config)
        config->SetPath(path);
    else
        config = std::make_unique<Config>(path);
}

class InputDevice {
public:
    InputDevice(Player* player, HWND window, InputDeviceType type)
        : m_window(window), m_type(type), m_player(player) {}
    InputDevice(const InputDevice&) = default;
    InputDevice& operator=(const InputDevice&) = default;

    virtual ~InputDevice() = default;
    virtual HANDLE GetEventHandle() = 0;
    virtual bool LoadConfig(const char*) { return false; }
    virtual bool SaveConfig() { return false; }
    virtual bool SaveConfigAs(const char*) { return false; }
    virtual void SetWindowHandle(HWND) {}
    virtual LONG RunControlPanel() { return 0; }
    virtual LONG Acquire() { return 0; }
    virtual LONG Unacquire() { return 0; }
    virtual LONG GetDeviceData(DWORD, DIDEVICEOBJECTDATA*, DWORD*, DWORD) { return 0; }
    virtual void DoEvents() {}

    bool IsAcquired() const { return m_acquired; }
    InputDeviceType Type() const { return m_type; }
    HWND HWnd() const { return m_window; }
    void SetHWnd(HWND window) { m_window = window; }
    Player* GetPlayer() const { return m_player; }
    void SetPlayer(Player* player) { m_player = player; }

    // The one DirectInput object of all devices.
    static void InitDirectInput(HINSTANCE instance);
    static IDirectInputA* GetDirectInput() { return s_directInput; }
    static void DestroyDirectInput();

protected:
    // Creates a device with its data format, cooperative level and (when
    // bufferSize is not 0) its event buffer; null when it cannot be created.
    static IDirectInputDeviceA* OpenDevice(REFGUID guid, const DIDATAFORMAT& format, HWND window,
                                           DWORD cooperation, DWORD bufferSize);
    LONG AcquireDevice(IDirectInputDeviceA* device);
    LONG UnacquireDevice(IDirectInputDeviceA* device);
    // Unacquires, sets the cooperative level for the new window, and
    // re-acquires when it was acquired.
    void ChangeWindow(IDirectInputDeviceA* device, HWND window, DWORD cooperation);
    // Creates the notification event once and registers it with the device.
    HANDLE NotificationEvent(IDirectInputDeviceA* device, HANDLE* event, bool registerWithDevice);

    // A two-state input changed: the bindings of the other direction store
    // their data and stop repeating in every layer, then the binding of
    // this direction in the current layer is queued.
    void Changed(const Layers& otherDirection, const Layers& thisDirection, int state);
    // The binding's request with the given data, not queued.
    void Store(const Binding& binding, int data);

    bool m_acquired = false;
    HWND m_window;
    InputDeviceType m_type;
    Player* m_player;

    static IDirectInputA* s_directInput;

private:
    void Send(const Binding& binding, bool queue);
};
