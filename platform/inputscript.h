// The headless input backend: a keyboard, a mouse and any number of
// joysticks whose keys, buttons, hats and axes change at set times of the
// millisecond clock (timeGetTime). Tests queue events through the functions
// below; a run takes a script file named by VEXINPUT (format in
// README-input.md). The DirectInput layer reads the devices from here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/wintypes.h"

namespace platform::input {

// Joystick axes in the order of DIJOYSTATE.
enum class Axis { X, Y, Z, RX, RY, RZ, Slider1, Slider2 };
constexpr int kAxes = 8;
// A joystick reports raw axis positions in this range, centred half-way.
constexpr LONG kRawAxisMin = 0;
constexpr LONG kRawAxisMax = 65535;
constexpr int kMaxButtons = 128;
constexpr int kMaxHats = 4;
constexpr int kMaxJoysticks = 16;
constexpr DWORD kHatCentered = 0xFFFFFFFFu;

struct JoystickSpec {
    std::string name = "Joystick";
    unsigned axes = 0x03;        // bit n set: Axis n exists (X and Y by default)
    int buttons = 4;             // as the driver reports them, up to kMaxButtons
    int hats = 0;                // up to kMaxHats
    int reportedHats = -1;       // hats DirectInput's capabilities name; -1: hats
    bool multimediaCaps = true;  // whether joyGetDevCapsA answers for it
};

// Back to a keyboard and a mouse with everything released, no joysticks and
// no queued events. The VEXINPUT script is read at the next use only with
// readScript, as at the start of a run.
void Reset(bool readScript = false);

// Adds a joystick; returns its index, or -1 (logged) when its counts are out
// of range or kMaxJoysticks are attached.
int AttachJoystick(const JoystickSpec& spec);
int JoystickCount();
// A joystick unplugged keeps its index (Joystick answers null, DirectInput
// reads DIERR_INPUTLOST); plugged in again it comes back centred. False for
// an index never attached.
bool UnplugJoystick(int index);
bool ReplugJoystick(int index);

// Events happen at `at` on the clock; they are applied in time order, those
// at the same time in the order they were queued. Bad arguments are logged
// and the event dropped (false).
bool Key(DWORD at, int scanCode, bool down);
bool MouseMove(DWORD at, LONG dx, LONG dy, LONG dz = 0);
bool MouseButton(DWORD at, int button, bool down);
bool JoyButton(DWORD at, int joystick, int button, bool down);
bool JoyHat(DWORD at, int joystick, int hat, DWORD value);  // hundredths of a degree
bool JoyAxis(DWORD at, int joystick, Axis axis, LONG raw);

// Reads a script (text as in README-input.md); bad lines are logged and
// skipped. Returns false when the file cannot be read or a line was bad.
bool ParseScript(std::string_view text, std::string_view source = "(text)");
bool LoadScript(const std::string& path);
// Why a script file cannot be read ("is a folder", the system's reason);
// empty when it can.
std::string ScriptProblem(const std::string& path);

// ---- front-end steps ---------------------------------------------------------

// The script's "ui" lines (README-input.md) are steps done one at a time
// whenever a message loop has nothing to do: clicks on controls by their
// id, keys, typed text, waits, message-box answers and checks. Runs the next
// step when it is due; true when one ran (the loop looks at its queue
// again), false when none is left or the next waits for the real clock.
bool RunIdleStep();
// Steps still to come.
int PendingSteps();
// What "ui frame NAME" calls to write the screen as it stands into the file
// NAME (a plain name, in the run's folder); null: such a step is an ERROR.
void SetFrameTaker(void (*taker)(const char* fileName));

// ---- for the DirectInput layer ----------------------------------------------

// MouseAt: the window's cursor at (value, value2), index 0 a move, 1 the left
// button pressed there, 2 released (no DirectInput device takes it).
enum class EventKind { Key, MouseMove, MouseButton, JoyButton, JoyHat, JoyAxis, MouseAt, Char, VirtualKey };

struct Event {
    DWORD time = 0;
    EventKind kind = EventKind::Key;
    int device = 0;   // joystick index
    int index = 0;    // scan code, button, hat or axis
    LONG value = 0;   // down (1/0), hat value, raw axis, mouse dx
    LONG value2 = 0;  // mouse dy
    LONG value3 = 0;  // mouse dz
};

// Receives every event as it is applied.
class Listener {
public:
    virtual void OnInput(const Event& event) = 0;

protected:
    ~Listener() = default;
};
void AddListener(Listener* listener);
void RemoveListener(Listener* listener);

// Applies every event due by now (reading VEXINPUT first, once, unless
// Reset ran), telling the listeners.
void Pump();
// Only the due events for windows (char, vkey) of a script already read,
// the devices' left queued: the message loop's part.
void PumpWindowEvents();

bool KeyDown(int scanCode);
bool MouseButtonDown(int button);

struct JoystickState {
    LONG axes[kAxes];
    DWORD hats[kMaxHats];
    bool buttons[kMaxButtons];
};
// Null for an index not attached.
const JoystickSpec* Joystick(int index);
const JoystickState* JoystickNow(int index);

}  // namespace platform::input
