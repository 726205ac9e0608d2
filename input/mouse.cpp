/*
 * Drains buffered mouse events from DirectInput, storing movement through the axis bindings and
 * passing button changes to the button bindings. LoadConfig fills both tables, and DoEvents picks
 * the layer by the player's modifier state, asked again for each event. LoadData reads the
 * immediate state separately, for the position and button getters.
 */
#include "input/mouse.h"

#include "platform/kernel.h"

namespace {

// Exclusive access, unlike the keyboard and joystick: Windows hides the cursor while the mouse is
// acquired this way.
constexpr DWORD kCooperation = DISCL_EXCLUSIVE | DISCL_FOREGROUND;
constexpr DWORD kBufferedEvents = 16;

}  // namespace

Mouse::Mouse(Player* player, HWND window, HINSTANCE)
    : InputDevice(player, window, InputDeviceMouse),
      m_device(OpenDevice(GUID_SysMouse, c_dfDIMouse, window, kCooperation, kBufferedEvents)) {}

Mouse::~Mouse() {
    if (m_device) m_device->Release();
    if (m_event) CloseHandle(m_event);
}

HANDLE Mouse::GetEventHandle() { return NotificationEvent(m_device, &m_event, true); }

bool Mouse::LoadConfig(const char* path) {
    m_config = std::make_unique<MouseConfig>(path);
    m_config->ReadAll([this](int state, int key, PlayerRequestTemplate* t) {
        // Keys 0 to 7 pair up by button and 8 to 10 are axes: key 5 is button 2, slot 1 (down),
        // and key 9 is axis 1 (Y).
        Layers& layers =
            key < 2 * kButtons ? m_buttonBindings[key / 2][key % 2] : m_axisBindings[key - 2 * kButtons];
        layers[state] = Binding::Of(t);
    });
    return true;
}

LONG Mouse::RunControlPanel() { return m_device ? m_device->RunControlPanel(m_window, 0) : -1; }

LONG Mouse::Acquire() { return AcquireDevice(m_device); }

LONG Mouse::Unacquire() { return UnacquireDevice(m_device); }

LONG Mouse::GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD flags) {
    return m_device ? m_device->GetDeviceData(objectSize, data, count, flags) : -1;
}

bool Mouse::AssignRequestTemplate(int, Player::State, const PlayerRequestTemplate*) { return m_config != nullptr; }

PlayerRequestTemplate* Mouse::GetAssignedRequestTemplate(int key, Player::State state) const {
    // Answers from the file's configuration, not from the layers DoEvents uses; without one the
    // result is null.
    return m_config ? m_config->ReadBinding(state, key) : nullptr;
}

LONG Mouse::LoadData() {
    Acquire();
    return m_device ? m_device->GetDeviceState(sizeof m_state, &m_state) : -1;
}

void Mouse::DoEvents() {
    if (!m_acquired || !m_device) return;
    DIDEVICEOBJECTDATA event;
    DWORD count = 1;
    HRESULT result = m_device->GetDeviceData(sizeof event, &event, &count, 0);
    // Lost input is reacquired and read once more in the same call; count is both input and
    // output, so it is set again.
    if (result == DIERR_INPUTLOST) {
        Acquire();
        count = 1;
        result = m_device->GetDeviceData(sizeof event, &event, &count, 0);
    }
    while ((result == DI_OK || result == DI_BUFFEROVERFLOW) && count == 1) {
        int state = m_player ? m_player->GetState() : 0;
        // The axis offsets are 0, 4 and 8, so dividing by 4 gives the index.
        if (event.dwOfs == DIMOFS_X || event.dwOfs == DIMOFS_Y || event.dwOfs == DIMOFS_Z) {
            // Movement is signed but arrives in a DWORD; the cast turns 0xFFFFFFFD back into -3.
            Store(m_axisBindings[event.dwOfs / 4][state], static_cast<int>(event.dwData));
        } else if (event.dwOfs >= DIMOFS_BUTTON0 && event.dwOfs <= DIMOFS_BUTTON3) {
            const Layers* slots = m_buttonBindings[event.dwOfs - DIMOFS_BUTTON0];
            bool down = event.dwData & 0x80;
            Changed(slots[down ? 0 : 1], slots[down ? 1 : 0], state);
        }
        // An empty buffer sets count to 0, which ends the loop.
        count = 1;
        result = m_device->GetDeviceData(sizeof event, &event, &count, 0);
    }
}
