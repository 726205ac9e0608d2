/*
 * Holds what the input devices share: one DirectInput object for them all, and the steps that
 * open, acquire and release a device. A changed two-state input goes through Changed and a plain
 * value through Store; both make a request from the binding's template and hand it to the player.
 * A binding without a template, or a device without a player, adds nothing.
 */
#include "input/device.h"

#include "platform/kernel.h"

IDirectInputA* InputDevice::s_directInput = nullptr;

Binding Binding::Of(const PlayerRequestTemplate* t) {
    Binding binding;
    if (t && PlayerRequestTemplate::GetTableEntryWithCode(t->GetCode()))
        binding.m_code = static_cast<int16_t>(t->GetCode());
    return binding;
}

void InputDevice::InitDirectInput(HINSTANCE instance) {
    if (!s_directInput) DirectInputCreateA(instance, DIRECTINPUT_VERSION, &s_directInput, nullptr);
}

void InputDevice::DestroyDirectInput() {
    if (s_directInput) s_directInput->Release();
    s_directInput = nullptr;
}

IDirectInputDeviceA* InputDevice::OpenDevice(REFGUID guid, const DIDATAFORMAT& format, HWND window,
                                             DWORD cooperation, DWORD bufferSize) {
    IDirectInputDeviceA* device = nullptr;
    if (!s_directInput || FAILED(s_directInput->CreateDevice(guid, &device, nullptr))) return nullptr;
    device->SetDataFormat(&format);
    device->SetCooperativeLevel(window, cooperation);
    if (bufferSize) {
        DIPROPDWORD size = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, bufferSize};
        device->SetProperty(DIPROP_BUFFERSIZE, &size.diph);
    }
    return device;
}

LONG InputDevice::AcquireDevice(IDirectInputDeviceA* device) {
    if (!device) return -1;
    m_acquired = true;
    return device->Acquire();
}

LONG InputDevice::UnacquireDevice(IDirectInputDeviceA* device) {
    if (!device) return -1;
    m_acquired = false;
    return device->Unacquire();
}

void InputDevice::ChangeWindow(IDirectInputDeviceA* device, HWND window, DWORD cooperation) {
    // Unacquire may clear m_acquired through UnacquireDevice, so the old state is read first. The
    // device has to be released before the next steps because DirectInput refuses a new
    // cooperative level on an acquired device.
    bool wasAcquired = m_acquired;
    Unacquire();
    m_window = window;
    if (device) device->SetCooperativeLevel(window, cooperation);
    if (wasAcquired) Acquire();
}

HANDLE InputDevice::NotificationEvent(IDirectInputDeviceA* device, HANDLE* event, bool registerWithDevice) {
    if (*event) return *event;
    *event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (registerWithDevice && device) {
        // As in ChangeWindow, an acquired device would refuse the change, so it is released for
        // the registration and taken back afterwards.
        bool wasAcquired = m_acquired;
        Unacquire();
        device->SetEventNotification(*event);
        if (wasAcquired) Acquire();
    }
    return *event;
}

void InputDevice::Send(const Binding& binding, bool queue) {
    const PlayerRequestTemplate* t = binding.Template();
    if (!t || !m_player) return;
    PlayerRequest request;
    t->MakePlayerRequest(request);
    m_player->AddRequest(request, queue);
}

void InputDevice::Changed(const Layers& otherDirection, const Layers& thisDirection, int state) {
    // Every layer is sent, because the modifier state may have changed since the other direction
    // was queued.
    for (const Binding& binding : otherDirection) Send(binding, false);
    Send(thisDirection[state], true);
}

void InputDevice::Store(const Binding& binding, int data) {
    const PlayerRequestTemplate* t = binding.Template();
    if (!t || !m_player) return;
    PlayerRequest request;
    t->MakePlayerRequest(request);
    request.data = data;
    m_player->AddRequest(request, false);
}
