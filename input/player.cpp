/*
 * Ties the input devices to one queue of requests. RunEvents lets the keyboard, joystick and mouse
 * process their input and then queues the repeats that are due; AddRequest accepts a request only
 * if its template's group is active, and GetNextRequest takes them out in order. Templates must be
 * loaded before a group can be activated, since LoadTemplates creates the flags. The queue is a
 * ring in which m_read and m_write are the oldest and newest slots, both -1 when it is empty.
 */
#include "input/player.h"

#include <algorithm>
#include <new>

#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/kernel.h"

Player* Player::s_instance = nullptr;
int Player::s_numGroups = 0;
bool* Player::s_groupActivated = nullptr;

namespace {

void FreeGroups() {
    delete[] Player::s_groupActivated;
    Player::s_groupActivated = nullptr;
    Player::s_numGroups = 0;
}

}  // namespace

// When the hub or its ring cannot be allocated there is no instance.
void Player::CreateInstance(int ringSize, HWND window, HINSTANCE instance, long devices) {
    // While an instance exists a further call changes nothing, whatever its arguments.
    if (s_instance) return;
    s_instance = new (std::nothrow) Player(ringSize, window, instance, devices);
    // The destructor resets s_instance itself, so the pointer is null again after this delete.
    if (s_instance && !s_instance->m_ring) delete s_instance;
}

void Player::DestroyInstance() {
    // Deleting null is harmless, so the group flags and the template table are cleaned up even
    // without an instance.
    delete s_instance;
    FreeGroups();
    PlayerRequestTemplate::CleanupTable();
}

// Every group of a loaded table gets a flag, group 0 included: a file whose
// requests are all in group 0 must still work.
void Player::LoadTemplates(const char* path) {
    PlayerRequestTemplate::LoadTable(path);
    // Freed before the early return, so an empty table leaves no flags from the previous one and
    // no group counts as active.
    FreeGroups();
    if (PlayerRequestTemplate::GetNumTableEntries() == 0) return;
    // Groups index the array directly: with 3 as the highest group there are four flags, 0 to 3.
    s_numGroups = PlayerRequestTemplate::GetMaxGroup() + 1;
    // The parentheses zero the array, so every group starts inactive.
    s_groupActivated = new bool[s_numGroups]();
}

// A ring always has room for one request.
Player::Player(int ringSize, HWND window, HINSTANCE instance, long devices)
    : m_capacity(std::max(ringSize, 1)), m_ring(new (std::nothrow) PlayerRequest[m_capacity]) {
    // Comes before the devices, because Joystick::Init finds nothing without DirectInput.
    InputDevice::InitDirectInput(instance);
    if (devices & DeviceKeyboard) m_keyboard = std::make_unique<Keyboard>(this, window, instance);
    if (devices & DeviceMouse) m_mouse = std::make_unique<Mouse>(this, window, instance);
    if (devices & DeviceJoystick) {
        Joystick::Init(this, window, instance);
        // Borrowed from the joystick list, which owns it; null when no joystick is attached.
        m_joystick = Joystick::Get(0);
    }
}

Player::~Player() {
    EndEvents();
    if (m_event) CloseHandle(m_event);
    if (m_mouse) m_mouse->Unacquire();
    m_mouse.reset();
    if (m_keyboard) m_keyboard->Unacquire();
    m_keyboard.reset();
    // The list deletes all joysticks, including the one m_joystick points to, so the pointer is
    // cleared right after.
    Joystick::ReleaseAll();
    m_joystick = nullptr;
    if (s_instance == this) s_instance = nullptr;
    // Last, because the devices were created through DirectInput and have to be released first.
    InputDevice::DestroyDirectInput();
}

HANDLE Player::GetEventHandle() {
    // An auto-reset event, initially unsignalled and created on first request. Until then
    // AddRequest has nothing to signal.
    if (!m_event) m_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    return m_event;
}

bool Player::LoadConfig(const char* path) {
    if (m_keyboard) m_keyboard->LoadConfig(path);
    if (m_mouse) m_mouse->LoadConfig(path);
    if (m_joystick) m_joystick->LoadConfig(path);
    return true;
}

bool Player::SaveConfig() {
    bool written = true;
    // The call stands left of && so that an earlier failure cannot skip it; the joystick is saved
    // even if the keyboard was not. The mouse is absent because its bindings are never written.
    if (m_keyboard) written = m_keyboard->SaveConfig() && written;
    if (m_joystick) written = m_joystick->SaveConfig() && written;
    return written;
}

bool Player::SaveConfigAs(const char* path) {
    bool written = true;
    if (m_keyboard) written = m_keyboard->SaveConfigAs(path) && written;
    if (m_joystick) written = m_joystick->SaveConfigAs(path) && written;
    return written;
}

bool Player::UpdateConfig(const char* path) {
    if (m_keyboard) m_keyboard->UpdateConfig(path);
    if (m_joystick) m_joystick->UpdateConfig(path);
    return true;
}

void Player::SetWindowHandle(HWND window) {
    if (m_keyboard) m_keyboard->SetWindowHandle(window);
    if (m_mouse) m_mouse->SetWindowHandle(window);
    if (m_joystick) m_joystick->SetWindowHandle(window);
}

Player::State Player::GetState() {
    // Without a readable keyboard the mouse and joystick still work, using the bindings for no
    // modifier.
    if (!m_keyboard || !m_keyboard->IsAcquired() || FAILED(m_keyboard->LoadKeyStates())) return StateNone;
    const Keyboard& k = *m_keyboard;
    return MakeState(k.GetKeyState(DIK_LSHIFT) || k.GetKeyState(DIK_RSHIFT),
                     k.GetKeyState(DIK_LCONTROL) || k.GetKeyState(DIK_RCONTROL),
                     k.GetKeyState(DIK_LMENU) || k.GetKeyState(DIK_RMENU));
}

Player::State Player::MakeState(bool shift, bool ctrl, bool alt) {
    // Left and right keys are already merged by the caller. The bits combine, so Shift with Ctrl
    // is a state of its own, and the result indexes the binding layers.
    return static_cast<State>((shift ? StateShift : 0) | (ctrl ? StateCtrl : 0) | (alt ? StateAlt : 0));
}

// ---- event control ------------------------------------------------------------------

void Player::BeginEvents(int mode, bool activate) {
    // Clearing the flag makes DeactivateAll effective again. Without activate, devices and groups
    // stay as they are.
    m_eventsEnded = false;
    m_eventMode = mode;
    if (activate) ActivateAll();
}

void Player::EndEvents() {
    // From here until BeginEvents, DeactivateAll returns at once.
    m_eventsEnded = true;
    ResumeEvents(0xFF);
}

void Player::SuspendEvents(DWORD devices) {
    // An unacquired device returns early from DoEvents, so suspending it is enough to stop its
    // requests.
    if ((devices & DeviceKeyboard) && m_keyboard) m_keyboard->Unacquire();
    if ((devices & DeviceMouse) && m_mouse) m_mouse->Unacquire();
    if ((devices & DeviceJoystick) && m_joystick) m_joystick->Unacquire();
}

void Player::ResumeEvents(DWORD devices) {
    if ((devices & DeviceKeyboard) && m_keyboard) m_keyboard->Acquire();
    if ((devices & DeviceMouse) && m_mouse) m_mouse->Acquire();
    if ((devices & DeviceJoystick) && m_joystick) m_joystick->Acquire();
}

void Player::SetAllGroups(bool active) { std::fill(s_groupActivated, s_groupActivated + s_numGroups, active); }

void Player::ActivateAll() {
    ResumeEvents(DeviceMouse | DeviceKeyboard | DeviceJoystick);
    SetAllGroups(true);
    PlayerRequestTemplate::ClearRepeatTable();
}

void Player::Activate(int group) {
    // The devices are acquired even if the group is out of range; only the flag is bounds-checked.
    ResumeEvents(DeviceMouse | DeviceKeyboard | DeviceJoystick);
    if (group >= 0 && group < s_numGroups) s_groupActivated[group] = true;
}

void Player::DeactivateAll() {
    if (m_eventsEnded) return;
    SetAllGroups(false);
    SuspendEvents(DeviceMouse | DeviceKeyboard | DeviceJoystick);
    // Requests queued before the groups were switched off would otherwise still be delivered, as
    // GetNextRequest does not check groups.
    FlushRequestBuffer();
    PlayerRequestTemplate::ClearRepeatTable();
}

void Player::Deactivate(int group) {
    // Unlike DeactivateAll, this keeps the devices acquired and leaves requests already queued.
    if (group >= 0 && group < s_numGroups) s_groupActivated[group] = false;
}

// ---- requests -------------------------------------------------------------------------

bool Player::GroupActive(int group) const { return group >= 0 && group < s_numGroups && s_groupActivated[group]; }

bool Player::AddRequest(const PlayerRequest& request, bool queue) {
    const PlayerRequestTemplate* t = PlayerRequestTemplate::Entry(request.code);
    // An unknown code or an inactive group is refused before anything is recorded.
    if (!t || !GroupActive(t->GetGroupId())) return false;
    if (!queue) {
        // An unqueued request is recorded with its template only; the ring and the event are not
        // touched.
        PlayerRequestTemplate::SaveRequest(request, false);
        return true;
    }
    int slot = 0;
    // With a capacity of 4, m_read at 0 and m_write at 3, the next slot is (3 + 1) % 4 = 0, which
    // is m_read, so the ring is full. The check comes before any change, so a refused request is
    // neither recorded nor signalled.
    if (m_read >= 0) {
        slot = (m_write + 1) % m_capacity;
        if (slot == m_read) return false;  // full: the newest request is lost
    } else {
        m_read = 0;
    }
    m_write = slot;
    m_ring[slot] = request;
    PlayerRequestTemplate::SaveRequest(request, true);
    // Several requests can merge into one signal, so a waiting thread should call GetNextRequest
    // until it returns false.
    if (m_event) SetEvent(m_event);
    return true;
}

bool Player::GetNextRequest(PlayerRequest& request, bool remove) {
    // Input is processed on every call, even when the request is only looked at and not removed.
    // If the queue is still empty, the output is left unchanged.
    RunEvents();
    if (m_read < 0) return false;
    request = m_ring[m_read];
    if (remove) {
        // Equal indices mean one request is left, not none, so removing it has to set both to -1.
        if (m_read == m_write)
            m_read = m_write = -1;
        else
            m_read = (m_read + 1) % m_capacity;
    }
    return true;
}

void Player::FlushRequestBuffer() { m_read = m_write = -1; }

void Player::RunEvents() {
    if (m_keyboard) m_keyboard->DoEvents();
    if (m_joystick) m_joystick->DoEvents();
    if (m_mouse) m_mouse->DoEvents();
    // Repeats come after the devices, so they follow fresh input in the queue. They go through
    // AddRequest like the rest and are dropped if their group is inactive or the ring is full.
    PlayerRequestTemplate* const* repeats = PlayerRequestTemplate::RepeatTable();
    for (int i = 0; i < PlayerRequestTemplate::NumRepeatTableEntries(); ++i) {
        if (!repeats[i]->NeedsRepeat()) continue;
        PlayerRequest request;
        repeats[i]->MakePlayerRequest(request);
        AddRequest(request, true);
    }
}

void Player::PollRequest(int code, PlayerRequest& request) const {
    // Fills the request straight from the template, without processing input, checking the group
    // or using the queue. An unknown code leaves it unchanged.
    if (const PlayerRequestTemplate* t = PlayerRequestTemplate::Entry(code)) t->MakePlayerRequest(request);
}
