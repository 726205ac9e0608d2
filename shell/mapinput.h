// The request dispatcher: every request code of a flight (a key, a button,
// a click in the mouse cockpit) selects one key-action export and the
// argument it is called with.
#pragma once

#include <cstdint>

using KeyActionFn = int (*)(int);

struct KeyAction {
    KeyActionFn action = nullptr;  // null: the code does nothing
    int32_t argument = 0;
};

// What decides whether a code's action may run.
struct KeyGate {
    bool acceptKeyActions = true;  // the player's controller's flag; true without one
    int simulatorState = 0;
    bool debugFlyMode = false;
};

// Pause and quit (101-103) always; nothing else while key actions are not
// accepted; time acceleration and the view rotation and zoom (31-33,
// 260-265) in any simulator state; every other action only while the
// flight runs (state 0).
KeyAction SelectKeyAction(int code, const KeyGate& gate);

extern "C" {
// Runs the action of a request code under the current gate; returns 0.
int MapInputState(int code);
}
