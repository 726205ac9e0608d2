// The player hub: one process-wide object that owns the input devices,
// turns their events into requests through the bindings and templates,
// keeps the requests in a ring until the main program fetches them,
// switches request groups on and off and answers axis polls.
#pragma once

#include <memory>

#include "input/request.h"
#include "platform/wintypes.h"

class Keyboard;
class Joystick;
class Mouse;

class Player {
public:
    // The keyboard modifier state: Shift 1 + Ctrl 2 + Alt 4. Every binding
    // table holds one layer per state.
    enum State : int32_t {
        StateNone = 0,
        StateShift = 1,
        StateCtrl = 2,
        StateCtrlShift = 3,
        StateAlt = 4,
        StateAltShift = 5,
        StateAltCtrl = 6,
        StateAltCtrlShift = 7,
    };
    static constexpr int kNumStates = 8;
    // Device flags of CreateInstance, SuspendEvents and ResumeEvents.
    enum : long { DeviceKeyboard = 1, DeviceMouse = 2, DeviceJoystick = 4 };

    // Creates the singleton unless there is one.
    static void CreateInstance(int ringSize, HWND window, HINSTANCE instance, long devices);
    // Deletes it, its group flags and the request table.
    static void DestroyInstance();
    static Player* Instance() { return s_instance; }
    // Loads the request table and gives every group of it a flag, inactive.
    static void LoadTemplates(const char* path);

    virtual HANDLE GetEventHandle();
    // Every device reads its bindings from the file.
    virtual bool LoadConfig(const char* path);
    // Every device writes its bindings (the mouse writes nothing); false
    // when a keyboard or joystick write failed.
    virtual bool SaveConfig();
    virtual bool SaveConfigAs(const char* path);
    virtual ~Player();

    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // The index is ignored: there is one device of each kind.
    Mouse* GetMouse(int) const { return m_mouse.get(); }
    Keyboard* GetKeyboard(int) const { return m_keyboard.get(); }
    Joystick* GetJoystick(int) const { return m_joystick; }

    void SetWindowHandle(HWND window);
    // Keyboard and joystick take the file's bindings but keep saving to
    // their own file.
    bool UpdateConfig(const char* path);

    // Read afresh from the keyboard; 0 without an acquired keyboard.
    State GetState();
    static State MakeState(bool shift, bool ctrl, bool alt);

    void BeginEvents(int mode, bool activate);
    void EndEvents();
    void SuspendEvents(DWORD devices);
    void ResumeEvents(DWORD devices);
    void ActivateAll();
    void Activate(int group);
    void DeactivateAll();
    void Deactivate(int group);

    int Delay() const { return m_delay; }
    void SetDelay(int delay) { m_delay = delay; }

    // Queued: into the ring (false when full), arming the template's
    // repeat. Not queued: only the template's data, disarming its repeat.
    // False for a request without a template or of an inactive group.
    bool AddRequest(const PlayerRequest& request, bool queue);
    // Polls the devices, then copies the oldest request; false when the
    // ring is empty.
    bool GetNextRequest(PlayerRequest& request, bool remove);
    void FlushRequestBuffer();
    // Polls the devices and queues the repeats that are due.
    void RunEvents();
    // The current type, code and data of a template (axes are read so).
    void PollRequest(int code, PlayerRequest& request) const;

    static Player* s_instance;
    static int s_numGroups;
    static bool* s_groupActivated;

private:
    Player(int ringSize, HWND window, HINSTANCE instance, long devices);
    bool GroupActive(int group) const;
    void SetAllGroups(bool active);

    int m_capacity;
    std::unique_ptr<PlayerRequest[]> m_ring;
    int m_read = -1;  // both -1 while the ring is empty
    int m_write = -1;
    bool m_eventsEnded = false;
    int m_eventMode = 0;
    int m_delay = 0;
    Joystick* m_joystick = nullptr;  // owned by the joystick list
    std::unique_ptr<Mouse> m_mouse;
    std::unique_ptr<Keyboard> m_keyboard;
    HANDLE m_event = nullptr;
};
