/*
 * Keeps one process-wide record of simulated devices and changes it from queued, timed events.
 * Script text is parsed into two separate streams: timed events, kept sorted by due time, and "ui"
 * steps, kept in script order. Pump, for device reads, and PumpWindowEvents, for the message loop,
 * drain the events from the front through Apply, which updates the held state or calls the window
 * layer and then tells the listeners. RunIdleStep takes one "ui" step per call. A joystick has to
 * be attached before events for it are queued, since they are checked against its capabilities at
 * that moment.
 */
#include "platform/inputscript.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "outside/corekit/corekit.h"
#include "platform/clock.h"
#include "platform/user.h"

namespace platform::input {
namespace {

// The position in Backend::joysticks is the index that callers and queued events hold, so
// unplugging only flags an entry; single entries are not erased, and Reset drops them all together
// with the queue.
struct AttachedJoystick {
    JoystickSpec spec;
    JoystickState state;
    // When false, Joystick and JoystickNow answer null, but events for the index are still
    // accepted and applied to state.
    bool plugged = true;
};

struct Step {
    enum Kind { Click, RightClick, Drag, Key, Text, Wait, Answer, Expect, Frame } kind = Click;
    int id = 0;
    // The meaning depends on kind: the point for a click with hasPoint, the distance for a drag,
    // the key code, the milliseconds of a wait, or the message-box answer in a.
    long long a = 0, b = 0;
    std::string text;
    // Tells an expect step that wants an empty text (written as "") from one that does not look at
    // the text.
    bool hasText = false;
    bool hasPoint = false;  // a click at (a, b) from the control's top left
    std::string line;  // for the log
};

// Everything Reset has to restore sits in this one struct, so that a fresh Backend assigned over
// it is a full reset.
struct Backend {
    bool scriptRead = false;
    std::deque<Step> steps;
    // Clock time before which RunIdleStep holds back the next step; a Wait step sets it.
    DWORD stepAt = 0;
    std::deque<Event> queue;  // in time order
    // Typed text waits for the devices' reads of the events before it: the
    // message loop's passes with a device read between them, and the pass
    // of the last device event applied.
    unsigned long passes = 0;
    // Set by each Pump and cleared by PumpWindowEvents, so passes counts only the message-loop
    // passes that had a device read before them.
    bool readSincePass = false;
    // True from a device event applied by Pump until typed text is next let through; devicePass
    // and deviceAt matter only while it is set.
    bool deviceRecent = false;
    unsigned long devicePass = 0;
    DWORD deviceAt = 0;  // when it was applied
    bool keys[256] = {};
    bool mouseButtons[4] = {};
    std::vector<AttachedJoystick> joysticks;
    std::vector<Listener*> listeners;
};

Backend& State() {
    static Backend backend;
    return backend;
}

// Held outside Backend, so Reset leaves it in place.
void (*g_frameTaker)(const char* fileName) = nullptr;

void ReadEnvironmentScript() {
    Backend& b = State();
    if (b.scriptRead) return;
    // Set before the load, so a script that cannot be read is tried and logged once, not again on
    // every Pump.
    b.scriptRead = true;
    const char* path = std::getenv("VEXINPUT");
    if (path && *path) LoadScript(path);
}

// Axes rest at (0 + 65535) / 2 = 32767. Hats need their own value because 0 is a direction, not
// the centre; the zero initialisation has already released the buttons.
JoystickState CentredState() {
    JoystickState s{};
    for (LONG& axis : s.axes) axis = (kRawAxisMin + kRawAxisMax) / 2;
    for (DWORD& hat : s.hats) hat = kHatCentered;
    return s;
}

void Queue(const Event& event) {
    std::deque<Event>& q = State().queue;
    // upper_bound finds the first event later than the new one, so equal times keep their queueing
    // order: a second event at 20 put into 10, 20, 30 lands between 20 and 30.
    auto later =
        std::upper_bound(q.begin(), q.end(), event.time, [](DWORD t, const Event& e) { return t < e.time; });
    q.insert(later, event);
}

AttachedJoystick* JoystickOrLog(int joystick, const char* what) {
    std::vector<AttachedJoystick>& list = State().joysticks;
    if (joystick < 0 || joystick >= static_cast<int>(list.size())) {
        debug("ERROR: input %s for joystick %d, which is not attached", what, joystick);
        return nullptr;
    }
    // Points into the vector, so it holds only until the next AttachJoystick or Reset. An
    // unplugged joystick is returned like any other.
    return &list[joystick];
}

// Uses the event's index and device unchecked: the functions that queue events have already
// refused values outside the arrays, so a new way to queue must do the same.
void Apply(const Event& e) {
    Backend& b = State();
    switch (e.kind) {
    case EventKind::Key: b.keys[e.index] = e.value != 0; break;
    // No mouse position is held here; the movement reaches the listeners only through the event
    // itself.
    case EventKind::MouseMove: break;
    case EventKind::MouseButton: b.mouseButtons[e.index] = e.value != 0; break;
    case EventKind::JoyButton: b.joysticks[e.device].state.buttons[e.index] = e.value != 0; break;
    case EventKind::JoyHat: b.joysticks[e.device].state.hats[e.index] = static_cast<DWORD>(e.value); break;
    case EventKind::JoyAxis: b.joysticks[e.device].state.axes[e.index] = e.value; break;
    case EventKind::MouseAt: {
        static constexpr UINT kMessages[3] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP};
        // The move goes first so that the cursor is at the point before the button changes. Index
        // 1 gives a move and then WM_LBUTTONDOWN at the same place, index 0 the move alone.
        platform::MouseInput(WM_MOUSEMOVE, e.value, e.value2);
        if (e.index > 0) platform::MouseInput(kMessages[e.index], e.value, e.value2);
        break;
    }
    case EventKind::Char: {
        HWND focus = GetFocus();
        // Without a focus window the character goes to the active window; with neither it is
        // dropped, though the listeners still hear of it.
        if (!focus) focus = GetActiveWindow();
        if (focus) PostMessageA(focus, WM_CHAR, static_cast<WPARAM>(e.value), 1);
        break;
    }
    case EventKind::VirtualKey:
        platform::KeyInput(static_cast<int>(e.value), true);
        platform::KeyInput(static_cast<int>(e.value), false);
        break;
    }
    // Told after the state has changed, so a listener that asks KeyDown sees the new value.
    // OnInput must not add or remove listeners, as that would invalidate this loop over the
    // vector.
    for (Listener* listener : b.listeners) listener->OnInput(e);
}

}  // namespace

void Reset(bool readScript) {
    Backend& b = State();
    // Listeners are carried over the reset, so those registered before it go on receiving events.
    std::vector<Listener*> listeners = std::move(b.listeners);
    b = Backend{};
    // Marking the script as read is what keeps VEXINPUT from being loaded when readScript is
    // false.
    b.scriptRead = !readScript;
    b.listeners = std::move(listeners);
}

int AttachJoystick(const JoystickSpec& spec) {
    Backend& b = State();
    if (static_cast<int>(b.joysticks.size()) >= kMaxJoysticks) {
        debug("ERROR: input: no more than %d joysticks can be attached", kMaxJoysticks);
        return -1;
    }
    // Eight axes use bits 0 to 7, hence the 0xFF limit. reportedHats may also be -1, which stands
    // for the real hat count.
    if (spec.axes > 0xFF || spec.buttons < 0 || spec.buttons > kMaxButtons || spec.hats < 0 ||
        spec.hats > kMaxHats || spec.reportedHats < -1 || spec.reportedHats > kMaxHats) {
        debug("ERROR: input: joystick \"%s\" has out-of-range capabilities", spec.name.c_str());
        return -1;
    }
    b.joysticks.push_back({spec, CentredState()});
    return static_cast<int>(b.joysticks.size()) - 1;
}

bool UnplugJoystick(int index) {
    std::vector<AttachedJoystick>& list = State().joysticks;
    if (index < 0 || index >= static_cast<int>(list.size())) return false;
    list[index].plugged = false;
    return true;
}

bool ReplugJoystick(int index) {
    std::vector<AttachedJoystick>& list = State().joysticks;
    if (index < 0 || index >= static_cast<int>(list.size())) return false;
    list[index].plugged = true;
    // Drops what was held at the unplugging, and what events changed while the joystick was away.
    list[index].state = CentredState();
    return true;
}

// Reads the environment script first, so its joysticks are counted even before the first Pump.
// Unplugged ones count too.
int JoystickCount() {
    ReadEnvironmentScript();
    return static_cast<int>(State().joysticks.size());
}

bool Key(DWORD at, int scanCode, bool down) {
    if (scanCode < 0 || scanCode > 255) {
        debug("ERROR: input key %d is not a scan code", scanCode);
        return false;
    }
    // True means queued, not applied: KeyDown changes only when a pump reaches the event.
    Queue({at, EventKind::Key, 0, scanCode, down ? 1 : 0});
    return true;
}

bool MouseMove(DWORD at, LONG dx, LONG dy, LONG dz) {
    Queue({at, EventKind::MouseMove, 0, 0, dx, dy, dz});
    return true;
}

bool MouseButton(DWORD at, int button, bool down) {
    if (button < 0 || button > 3) {
        debug("ERROR: input mouse button %d does not exist", button);
        return false;
    }
    Queue({at, EventKind::MouseButton, 0, button, down ? 1 : 0});
    return true;
}

bool JoyButton(DWORD at, int joystick, int button, bool down) {
    AttachedJoystick* j = JoystickOrLog(joystick, "button");
    if (!j) return false;
    if (button < 0 || button >= j->spec.buttons) {
        debug("ERROR: input: joystick %d has no button %d", joystick, button);
        return false;
    }
    Queue({at, EventKind::JoyButton, joystick, button, down ? 1 : 0});
    return true;
}

bool JoyHat(DWORD at, int joystick, int hat, DWORD value) {
    AttachedJoystick* j = JoystickOrLog(joystick, "hat");
    if (!j) return false;
    if (hat < 0 || hat >= j->spec.hats) {
        debug("ERROR: input: joystick %d has no hat %d", joystick, hat);
        return false;
    }
    // kHatCentered (0xFFFFFFFF) travels as the LONG -1, and Apply casts it back to the same DWORD.
    Queue({at, EventKind::JoyHat, joystick, hat, static_cast<LONG>(value)});
    return true;
}

bool JoyAxis(DWORD at, int joystick, Axis axis, LONG raw) {
    AttachedJoystick* j = JoystickOrLog(joystick, "axis");
    if (!j) return false;
    int index = static_cast<int>(axis);
    // The mask test refuses axes the joystick lacks: with the default 0x03, Z has index 2 and mask
    // 4, and 0x03 & 4 is 0.
    if (index < 0 || index >= kAxes || !(j->spec.axes & (1u << index))) {
        debug("ERROR: input: joystick %d has no axis %d", joystick, index);
        return false;
    }
    // A direct caller's value out of range is pinned, not refused: 70000 becomes 65535. Script
    // lines are checked for the range before they get here.
    Queue({at, EventKind::JoyAxis, joystick, index, std::clamp(raw, kRawAxisMin, kRawAxisMax)});
    return true;
}

// The pointer is kept without ownership, so a listener has to be removed before it is destroyed.
// One added twice is told twice, and a single RemoveListener takes out both entries.
void AddListener(Listener* listener) { State().listeners.push_back(listener); }

void RemoveListener(Listener* listener) {
    std::vector<Listener*>& list = State().listeners;
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

namespace {

// MouseAt is not in this set although it ends in window messages: it is applied along with the
// device events.
bool ForWindows(const Event& e) { return e.kind == EventKind::Char || e.kind == EventKind::VirtualKey; }

// A device event due this long with no device read goes from the message
// loop (screens that read no device).
constexpr DWORD kUnreadMs = 500;

// read is true when a device read (Pump) applies the event. Only then is the event remembered as
// recent, which holds typed text back.
void ApplyDeviceEvent(Backend& b, bool read) {
    // Copied and popped before Apply, so that a pump called from within a listener or a window's
    // handling does not meet the same event again.
    const Event e = b.queue.front();
    b.queue.pop_front();
    Apply(e);
    if (!read) return;
    b.deviceRecent = true;
    b.devicePass = b.passes;
    b.deviceAt = timeGetTime();
}

}  // namespace

void Pump() {
    ReadEnvironmentScript();
    Backend& b = State();
    // Noted even when no event is due, because it is the read itself that lets a waiting text
    // advance by a pass.
    b.readSincePass = true;
    const DWORD now = timeGetTime();
    // In time order: typed text ahead stops the devices' events behind it.
    while (!b.queue.empty() && b.queue.front().time <= now && !ForWindows(b.queue.front())) ApplyDeviceEvent(b, true);
}

void PumpWindowEvents() {
    Backend& b = State();
    // Example: a key applied by Pump while passes is 5 sets devicePass to 5. The next pass counts
    // 6, which is still within devicePass + 1, so text waits; after another Pump the pass counts 7
    // and the text goes.
    if (b.readSincePass) {
        ++b.passes;
        b.readSincePass = false;
    }
    const DWORD now = timeGetTime();
    while (!b.queue.empty() && b.queue.front().time <= now) {
        if (!ForWindows(b.queue.front())) {
            // A device event at the front also blocks the text behind it, which keeps the time
            // order. One due at 1000 stays for Pump until 1500, then is applied here. The
            // subtraction cannot go below zero, as the loop condition has checked that the event
            // is due.
            if (now - b.queue.front().time < kUnreadMs) return;
            ApplyDeviceEvent(b, false);
            continue;
        }
        // A key pressed just before (the chat line's opener) is read by a
        // frame's devices first: the text comes a pass after that frame, or
        // once no device has read for a while (the open chat line reads none).
        if (b.deviceRecent && b.passes <= b.devicePass + 1 && now - b.deviceAt < kUnreadMs) return;
        // The wait is over for the whole run of text: further characters that are due follow in
        // this loop until another device event is reached.
        b.deviceRecent = false;
        const Event e = b.queue.front();
        b.queue.pop_front();
        Apply(e);
    }
}

bool KeyDown(int scanCode) { return scanCode >= 0 && scanCode < 256 && State().keys[scanCode]; }

bool MouseButtonDown(int button) { return button >= 0 && button < 4 && State().mouseButtons[button]; }

// The pointer stays good only until the next AttachJoystick or Reset, so it should be fetched anew
// rather than kept.
const JoystickSpec* Joystick(int index) {
    ReadEnvironmentScript();
    std::vector<AttachedJoystick>& list = State().joysticks;
    return index >= 0 && index < static_cast<int>(list.size()) && list[index].plugged ? &list[index].spec : nullptr;
}

// Does not itself read the environment script; Joystick, JoystickCount or Pump has to have done
// that for its joysticks to appear.
const JoystickState* JoystickNow(int index) {
    std::vector<AttachedJoystick>& list = State().joysticks;
    return index >= 0 && index < static_cast<int>(list.size()) && list[index].plugged ? &list[index].state : nullptr;
}

// ---- scripts ---------------------------------------------------------------------

namespace {

// Splits a line into words; a word may hold a quoted part (name="Vex Stick").
// open tells of a quote that the line does not close.
std::vector<std::string> Words(std::string_view line, bool* open) {
    *open = false;
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string word;
        bool quoted = false;
        // Quotes toggle and are dropped, so blanks inside them do not end the word: name="Vex
        // Stick" becomes the single word name=Vex Stick, and "" becomes an empty word that still
        // counts.
        for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else
                word += line[i];
        }
        *open = *open || quoted;
        words.push_back(std::move(word));
    }
    return words;
}

bool Number(const std::string& text, long long lo, long long hi, long long* out) {
    if (text.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    // Base 0 takes the base from the prefix: 0x1C is 28 and 010 is 8. The check of end then
    // refuses trailing characters, as in 12ab, and out is left untouched on failure.
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool UpDown(const std::string& word, bool* down) {
    if (word != "down" && word != "up") return false;
    *down = word == "down";
    return true;
}

// The order must match the Axis enum, since the position found here is cast to Axis and is also
// the bit number in JoystickSpec::axes.
constexpr const char* kAxisNames[kAxes] = {"x", "y", "z", "rx", "ry", "rz", "slider1", "slider2"};

int AxisIndex(std::string_view name) {
    for (int i = 0; i < kAxes; ++i)
        if (name == kAxisNames[i]) return i;
    return -1;
}

// One bad word refuses the whole line, so no joystick is attached and the next good joystick line
// takes the index this one would have had.
bool ParseJoystick(const std::vector<std::string>& w) {
    JoystickSpec spec;
    for (size_t i = 1; i < w.size(); ++i) {
        const std::string& word = w[i];
        size_t eq = word.find('=');
        std::string key = word.substr(0, eq);
        // A word without = gets an empty value, which Number refuses, so a bare "buttons" makes
        // the line bad; only nowinmm is taken without a value.
        std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
        long long n = 0;
        if (key == "name" && eq != std::string::npos) {
            spec.name = value;
        } else if (key == "axes" && eq != std::string::npos) {
            // The list replaces the default X and Y instead of adding to them: axes=x,rz gives
            // 0x01 | 0x20 = 0x21, and an empty list gives no axes.
            spec.axes = 0;
            std::stringstream list(value);
            std::string axis;
            while (std::getline(list, axis, ',')) {
                int index = AxisIndex(axis);
                if (index < 0) return false;
                spec.axes |= 1u << index;
            }
        } else if (key == "buttons" && Number(value, 0, kMaxButtons, &n)) {
            spec.buttons = static_cast<int>(n);
        } else if (key == "hats" && Number(value, 0, kMaxHats, &n)) {
            spec.hats = static_cast<int>(n);
        } else if (key == "reportedhats" && Number(value, 0, kMaxHats, &n)) {
            spec.reportedHats = static_cast<int>(n);
        } else if (key == "nowinmm" && eq == std::string::npos) {
            spec.multimediaCaps = false;
        } else {
            return false;
        }
    }
    return AttachJoystick(spec) >= 0;
}

// In each form the queueing call comes after the checks of its words, so a line found bad queues
// nothing.
bool ParseEvent(const std::vector<std::string>& w) {
    long long at = 0, a = 0, b = 0, c = 0;
    bool down = false;
    if (w.size() < 3 || !Number(w[0], 0, 0xFFFFFFFFll, &at)) return false;
    DWORD t = static_cast<DWORD>(at);
    const LONG kLongMin = INT32_MIN, kLongMax = INT32_MAX;
    if (w[1] == "key")
        return w.size() == 4 && Number(w[2], 0, 255, &a) && UpDown(w[3], &down) &&
               Key(t, static_cast<int>(a), down);
    if (w[1] == "mouse" && w[2] == "move") {
        return (w.size() == 5 || w.size() == 6) && Number(w[3], kLongMin, kLongMax, &a) &&
               Number(w[4], kLongMin, kLongMax, &b) && (w.size() == 5 || Number(w[5], kLongMin, kLongMax, &c)) &&
               MouseMove(t, static_cast<LONG>(a), static_cast<LONG>(b), static_cast<LONG>(c));
    }
    if (w[1] == "mouse" && (w[2] == "at" || w[2] == "press" || w[2] == "release")) {
        // These numbers are the event's index, which Apply uses to pick the message from
        // kMessages.
        const int what = w[2] == "at" ? 0 : w[2] == "press" ? 1 : 2;
        if (w.size() != 5 || !Number(w[3], -32768, 32767, &a) || !Number(w[4], -32768, 32767, &b)) return false;
        Queue({t, EventKind::MouseAt, -1, what, static_cast<LONG>(a), static_cast<LONG>(b)});
        return true;
    }
    // A character typed (WM_CHAR) or a virtual key pressed and released
    // in the focus window, at a time: text for a window that is no screen
    // of the front end (the flight's chat line).
    if ((w[1] == "char" || w[1] == "vkey") && w.size() == 3) {
        if (!Number(w[2], 1, 255, &a)) return false;
        Queue({t, w[1] == "char" ? EventKind::Char : EventKind::VirtualKey, -1, 0, static_cast<LONG>(a)});
        return true;
    }
    if (w[1] == "mouse" && w[2] == "button")
        return w.size() == 5 && Number(w[3], 0, 3, &a) && UpDown(w[4], &down) &&
               MouseButton(t, static_cast<int>(a), down);
    // Every joy form has exactly six words, so w[3] to w[5] can be read below without further
    // checks.
    if (w[1] != "joy" || w.size() != 6 || !Number(w[2], 0, kMaxJoysticks - 1, &a)) return false;
    int joystick = static_cast<int>(a);
    if (w[3] == "button")
        return Number(w[4], 0, kMaxButtons - 1, &b) && UpDown(w[5], &down) &&
               JoyButton(t, joystick, static_cast<int>(b), down);
    if (w[3] == "hat") {
        if (w[5] == "center")
            c = kHatCentered;
        else if (!Number(w[5], 0, 0xFFFFFFFFll, &c))
            return false;
        return Number(w[4], 0, kMaxHats - 1, &b) &&
               JoyHat(t, joystick, static_cast<int>(b), static_cast<DWORD>(c));
    }
    if (w[3] == "axis") {
        int axis = AxisIndex(w[4]);
        return axis >= 0 && Number(w[5], kRawAxisMin, kRawAxisMax, &c) &&
               JoyAxis(t, joystick, static_cast<Axis>(axis), static_cast<LONG>(c));
    }
    return false;
}

// Only records the step; nothing touches a window until RunIdleStep reaches it. The controls named
// need not exist yet when the script is read.
bool ParseStep(const std::vector<std::string>& w, std::string_view line) {
    long long a = 0, b = 0, c = 0;
    if (w.size() < 3) return false;
    Step step;
    step.line = std::string(line);
    const std::string& what = w[1];
    // Three words aim at the control's centre. The five-word click below adds a point, and its
    // numbers cannot be negative because they count from the top left corner.
    if ((what == "click" || what == "rclick") && w.size() == 3 && Number(w[2], 1, 0xFFFF, &a)) {
        step.kind = what == "click" ? Step::Click : Step::RightClick;
        step.id = static_cast<int>(a);
    } else if (what == "click" && w.size() == 5 && Number(w[2], 1, 0xFFFF, &a) && Number(w[3], 0, 10000, &b) &&
               Number(w[4], 0, 10000, &c)) {
        step.kind = Step::Click;
        step.id = static_cast<int>(a);
        step.a = b;
        step.b = c;
        step.hasPoint = true;
    } else if (what == "drag" && w.size() == 5 && Number(w[2], 1, 0xFFFF, &a) && Number(w[3], -10000, 10000, &b) &&
               Number(w[4], -10000, 10000, &c)) {
        step.kind = Step::Drag;
        step.id = static_cast<int>(a);
        // A distance from the control's centre rather than a point, hence the negative values
        // allowed for dragging left or up.
        step.a = b;
        step.b = c;
    } else if (what == "key" && w.size() == 3 && Number(w[2], 1, 254, &a)) {
        step.kind = Step::Key;
        step.a = a;
    } else if (what == "text" && w.size() == 3) {
        step.kind = Step::Text;
        step.text = w[2];
    } else if (what == "wait" && w.size() == 3 && Number(w[2], 0, 3600000, &a)) {
        step.kind = Step::Wait;
        step.a = a;
    } else if (what == "answer" && w.size() == 3 && Number(w[2], 1, 11, &a)) {
        step.kind = Step::Answer;
        step.a = a;
    } else if (what == "frame" && w.size() == 3 && !w[2].empty() && w[2].find_first_of("/\\") == std::string::npos) {
        step.kind = Step::Frame;
        step.text = w[2];
    } else if (what == "expect" && (w.size() == 3 || w.size() == 4) && Number(w[2], 1, 0xFFFF, &a)) {
        step.kind = Step::Expect;
        step.id = static_cast<int>(a);
        step.hasText = w.size() == 4;
        if (step.hasText) step.text = w[3];
    } else {
        return false;
    }
    // Steps run in the order of their lines and are not sorted in among the timed events.
    State().steps.push_back(std::move(step));
    return true;
}

// The point of the active window at the centre of a visible control.
bool CentreOf(int id, POINT* local, HWND* control) {
    // Both rectangles are in screen coordinates, so subtracting the active window's corner gives a
    // point within that window. A control from 110 to 150 across, in a window starting at 100,
    // gives (110 + 150) / 2 - 100 = 30.
    HWND window = platform::FindControl(id);
    HWND active = GetActiveWindow();
    if (!window || !active) return false;
    RECT rect{}, origin{};
    GetWindowRect(window, &rect);
    GetWindowRect(active, &origin);
    *local = POINT{(rect.left + rect.right) / 2 - origin.left, (rect.top + rect.bottom) / 2 - origin.top};
    *control = window;
    return true;
}

std::string WindowText(HWND window) {
    // One byte more than the length, for the NUL that GetWindowTextA writes; it is cut off again
    // below.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    text.resize(text.size() - 1);
    return text;
}

// The steps still to come are dropped, so none acts on a screen the script did not foresee. Timed
// events stay queued.
void StopSteps(const Step& step, const char* why) {
    debug("ERROR: input script step \"%s\" %s; the steps end here", step.line.c_str(), why);
    State().steps.clear();
}

}  // namespace

// A step that fails also returns true; the call after it finds the list empty and returns false.
bool RunIdleStep() {
    Backend& b = State();
    ReadEnvironmentScript();
    if (b.steps.empty()) return false;
    const DWORD now = timeGetTime();
    // The signed difference keeps the order right when the clock wraps: with stepAt 5 and now
    // 0xFFFFFFFE it is 7, so the step still waits.
    if (static_cast<int32_t>(b.stepAt - now) > 0) {
        if (!platform::ClockIsManual()) return false;
        // A manual clock does not move by itself, so it is pushed forward to the due time and the
        // step runs in this same call.
        platform::AdvanceClock(b.stepAt - now);
    }
    // A copy, because StopSteps clears the list while the step is still being used for its log
    // line.
    Step step = b.steps.front();
    b.steps.pop_front();
    POINT at{};
    HWND control = nullptr;
    switch (step.kind) {
        case Step::Click:
        case Step::RightClick:
        case Step::Drag:
            if (!CentreOf(step.id, &at, &control)) {
                StopSteps(step, "finds no visible control of that id");
                return true;
            }
            // Moves the aim from the centre to a point counted from the top left: for a control 40
            // wide with its centre at 30, a point of 5 gives 30 + 5 - 20 = 15.
            if (step.hasPoint) {
                RECT rect{};
                GetWindowRect(control, &rect);
                at.x += static_cast<LONG>(step.a) - (rect.right - rect.left) / 2;
                at.y += static_cast<LONG>(step.b) - (rect.bottom - rect.top) / 2;
            }
            debug("STATUS: input script: %s control %d at %ld, %ld",
                  step.kind == Step::RightClick ? "right click on" : step.kind == Step::Drag ? "drag from" : "click on",
                  step.id, static_cast<long>(at.x), static_cast<long>(at.y));
            platform::MouseInput(WM_MOUSEMOVE, at.x, at.y);
            platform::MouseInput(step.kind == Step::RightClick ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, at.x, at.y);
            // The second move is sent with the button still down, and at now holds the end point,
            // so the release below happens there.
            if (step.kind == Step::Drag) {
                at.x += static_cast<LONG>(step.a);
                at.y += static_cast<LONG>(step.b);
                platform::MouseInput(WM_MOUSEMOVE, at.x, at.y);
            }
            platform::MouseInput(step.kind == Step::RightClick ? WM_RBUTTONUP : WM_LBUTTONUP, at.x, at.y);
            return true;
        case Step::Key:
            platform::KeyInput(static_cast<int>(step.a), true);
            platform::KeyInput(static_cast<int>(step.a), false);
            return true;
        case Step::Text:
            if (HWND focus = GetFocus()) {
                // Each byte is posted as its own WM_CHAR; unsigned char keeps bytes above 127 from
                // turning negative. With no focus window the text is dropped and the step still
                // counts as done.
                for (unsigned char c : step.text) PostMessageA(focus, WM_CHAR, c, 1);
            }
            return true;
        case Step::Wait:
            b.stepAt = now + static_cast<DWORD>(step.a);
            return true;
        case Step::Answer:
            platform::PushMessageBoxAnswer(static_cast<int>(step.a));
            return true;
        case Step::Frame:
            if (!g_frameTaker) {
                StopSteps(step, "has no screen to take a frame of");
            } else {
                debug("STATUS: input script: frame %s", step.text.c_str());
                g_frameTaker(step.text.c_str());
            }
            return true;
        case Step::Expect: {
            HWND window = platform::FindControl(step.id);
            if (!window) {
                // Presence alone is enough when no text was given; otherwise the window text must
                // match exactly, case and blanks included.
                StopSteps(step, "finds no visible control of that id");
            } else if (step.hasText && WindowText(window) != step.text) {
                StopSteps(step, tprintf("finds the text \"%s\"", WindowText(window).c_str()));
            } else {
                debug("STATUS: input script: control %d is there%s", step.id, step.hasText ? " with its text" : "");
            }
            return true;
        }
    }
    return true;
}

// Does not read the environment script, so its steps are counted only after another call has
// loaded it.
int PendingSteps() { return static_cast<int>(State().steps.size()); }

void SetFrameTaker(void (*taker)(const char* fileName)) { g_frameTaker = taker; }

bool ParseScript(std::string_view text, std::string_view source) {
    bool ok = true;
    int lineNumber = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is taken whole, and the emptied text ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        const auto refuse = [&](const char* why) {
            debug("ERROR: input script %.*s line %d %s", static_cast<int>(source.size()), source.data(), lineNumber,
                  why);
            ok = false;
        };
        // A NUL is no text: the rest of such a line cannot be trusted.
        if (line.find('\0') != std::string_view::npos) {
            refuse("has a NUL byte");
            continue;
        }
        // A # starts a comment even within quotes, so name="A#1" is cut to name="A and refused for
        // its open quote.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        // Lets files with CRLF line ends through; without it the last word would carry the
        // carriage return and not be understood.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        bool open = false;
        std::vector<std::string> w = Words(line, &open);
        if (open) {
            refuse("has an unterminated quote");
            continue;
        }
        // Blank and comment-only lines are no error, but they have been counted, so logged line
        // numbers match the file.
        if (w.empty()) continue;
        // Lines take effect as they are read: a bad one makes the result false, yet what the lines
        // before and after it add stays in place.
        bool good = w[0] == "joystick" ? ParseJoystick(w) : w[0] == "ui" ? ParseStep(w, line) : ParseEvent(w);
        if (!good) {
            debug("ERROR: input script %.*s line %d not understood: %.*s", static_cast<int>(source.size()),
                  source.data(), lineNumber, static_cast<int>(line.size()), line.data());
            ok = false;
        }
    }
    return ok;
}

// The kind of file is checked by itself because opening a folder as a stream can succeed on some
// systems and would then read as nothing. stat follows links, so a link to a regular file is
// accepted.
std::string ScriptProblem(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "is a folder";
    if (!S_ISREG(st.st_mode)) return "is not a file";
    if (access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return {};
}

bool LoadScript(const std::string& path) {
    const std::string problem = ScriptProblem(path);
    std::ifstream in(path, std::ios::binary);
    // Covers a file that passes the checks and still does not open, which is logged as "open
    // failed".
    if (!problem.empty() || !in) {
        debug("ERROR: input script %s cannot be read (%s)", path.c_str(),
              problem.empty() ? "open failed" : problem.c_str());
        return false;
    }
    std::stringstream text;
    // An empty file leaves text empty, which ParseScript accepts as a good script with no lines.
    text << in.rdbuf();
    return ParseScript(text.str(), path);
}

}  // namespace platform::input
