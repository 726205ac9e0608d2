/*
 * Reads buffered key events from DirectInput and passes each one to the bindings of its scan code,
 * under the modifier state the player reports. A second path, LoadKeyStates followed by
 * GetKeyState, reads the immediate state of all keys; the player derives Shift, Ctrl and Alt from
 * it. Both paths need an acquired device. Acquiring and unacquiring also empty the event buffer.
 */
#include "input/keyboard.h"

#include "platform/kernel.h"

namespace {

constexpr DWORD kCooperation = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;
constexpr DWORD kBufferedEvents = 16;

bool InRange(int key, int state) {
    return key >= Keyboard::FirstKey && key <= Keyboard::LastKey && state >= 0 && state < Player::kNumStates;
}

}  // namespace

Keyboard::Keyboard(Player* player, HWND window, HINSTANCE)
    : InputDevice(player, window, InputDeviceKeyboard),
      m_device(OpenDevice(GUID_SysKeyboard, c_dfDIKeyboard, window, kCooperation, kBufferedEvents)) {}

Keyboard::~Keyboard() {
    // The device is released without being unacquired here; the player calls Unacquire before it
    // drops the keyboard.
    if (m_device) m_device->Release();
    if (m_event) CloseHandle(m_event);
}

HANDLE Keyboard::GetEventHandle() { return NotificationEvent(m_device, &m_event, true); }

void Keyboard::ReadBindings(const KeyboardConfig& config) {
    // Only slot 1, the press, is ever filled, here and in AssignRequestTemplate. The release slots
    // stay empty, yet DoEvents still passes them on so that Changed sees both sides of a key
    // change.
    config.ReadAll(
        [this](int state, int key, PlayerRequestTemplate* t) { m_bindings[key][1][state] = Binding::Of(t); });
}

bool Keyboard::LoadConfig(const char* path) {
    m_config = std::make_unique<KeyboardConfig>(path);
    ReadBindings(*m_config);
    return true;
}

bool Keyboard::UpdateConfig(const char* path) {
    // The temporary leaves m_config alone, so a later SaveConfig writes the updated bindings to
    // the file loaded before.
    ReadBindings(KeyboardConfig(path));
    return true;
}

bool Keyboard::SaveConfig() {
    if (!m_config) return false;
    return m_config->Save(
        m_config->BindingEntries([this](int state, int key) { return m_bindings[key][1][state].Template(); }));
}

bool Keyboard::SaveConfigAs(const char* path) {
    AdoptPath(m_config, path);
    return SaveConfig();
}

void Keyboard::SetWindowHandle(HWND window) { ChangeWindow(m_device, window, kCooperation); }

LONG Keyboard::RunControlPanel() { return m_device ? m_device->RunControlPanel(m_window, 0) : -1; }

LONG Keyboard::Acquire() {
    // Drops events left from before the change, so that old keystrokes are not replayed once
    // reading resumes.
    FlushBuffer();
    return AcquireDevice(m_device);
}

LONG Keyboard::Unacquire() {
    FlushBuffer();
    return UnacquireDevice(m_device);
}

LONG Keyboard::GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD flags) {
    return m_device ? m_device->GetDeviceData(objectSize, data, count, flags) : -1;
}

void Keyboard::FlushBuffer() {
    // A null data pointer with a count of INFINITE makes DirectInput discard everything buffered.
    DWORD all = INFINITE;
    if (m_device) m_device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &all, 0);
}

LONG Keyboard::LoadKeyStates() {
    if (!m_acquired || !m_device) return -1;
    HRESULT result = m_device->GetDeviceState(sizeof m_keyState, m_keyState);
    // Only lost input is worth a retry, made once after reacquiring. Player::GetState treats a
    // failure as no modifier held.
    if (result == DIERR_INPUTLOST) {
        Acquire();
        result = m_device->GetDeviceState(sizeof m_keyState, m_keyState);
    }
    return result;
}

// Answers from the last LoadKeyStates and does not touch the device; bit 0x80 means down.
bool Keyboard::GetKeyState(int scanCode) const {
    return scanCode >= 0 && scanCode < kNumKeys && (m_keyState[scanCode] & 0x80);
}

void Keyboard::DoEvents() {
    if (!m_acquired || !m_device) return;
    DIDEVICEOBJECTDATA events[kBufferedEvents];
    DWORD count = kBufferedEvents;
    HRESULT result = m_device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &count, 0);
    // Reacquiring flushes the buffer, so there is nothing to fetch until the next call.
    if (result == DIERR_INPUTLOST) {
        Acquire();
        return;
    }
    // After an overflow some events are lost, but those returned are valid and still handled.
    if (result != DI_OK && result != DI_BUFFEROVERFLOW) return;
    // The offset is the scan code and indexes m_bindings, so the first one outside the table ends
    // the batch. At most 16 events are taken per call; later ones wait in the buffer.
    for (DWORD i = 0; i < count && events[i].dwOfs < kNumKeys; ++i) {
        const Layers* slots = m_bindings[events[i].dwOfs];
        bool pressed = events[i].dwData & 0x80;
        // The modifier state is read per event: a Shift pressed between
        // two buffered keys counts for the second.
        Changed(slots[pressed ? 0 : 1], slots[pressed ? 1 : 0], m_player ? m_player->GetState() : 0);
    }
}

bool Keyboard::AssignRequestTemplate(int key, Player::State state, const PlayerRequestTemplate* t) {
    if (!InRange(key, state)) return false;
    m_bindings[key][1][state] = Binding::Of(t);
    return true;
}

PlayerRequestTemplate* Keyboard::GetAssignedRequestTemplate(int key, Player::State state) const {
    return InRange(key, state) ? m_bindings[key][1][state].Template() : nullptr;
}
