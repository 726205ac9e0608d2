// The key-action exports of a flight: the functions the request dispatcher
// and the cockpit's buttons call, looked up by name. Each takes one 32-bit
// argument and returns a 32-bit value, which the dispatcher ignores.
#pragma once

#include "control/playerctl.h"
#include "render/viewman.h"

#define VEX_DECLARE_KEY_ACTION(name) int name(int value);

extern "C" {
// Each forwards to the player controller's operation of the same name and
// returns its result; 0, and nothing happens, without a controller.
VEX_PLAYER_KEY_ACTIONS(VEX_DECLARE_KEY_ACTION)
// Each forwards to the view manager's command of the same name; 0, and
// nothing happens, without a view manager.
VEX_VIEW_COMMANDS(VEX_DECLARE_KEY_ACTION)

// Toggles the pause, except in a network game, and while paused for any
// source but the one that paused. Returns source.
int PauseSim(int source);
// Ends the flight and quits the program.
int QuitSim(int ignored);
// Ends the mission: after the player's death or ejection as a mission
// flown to its end, otherwise back to the front end.
int QuitMission(int ignored);

// Toggles the debug fly mode, then DebugReset(1). Returns value.
int DebugModeToggle(int value);
// Raise and lower (not below 0) the chase camera's debug counter. Return value.
int DebugChaseOn(int value);
int DebugChaseOff(int value);
// The debug switches of the render manager's scene. The "yon" keys switch
// perspective correction and texture dithering.
int DebugIncLODScale(int value);
int DebugDecLODScale(int value);
int DebugIncYon(int value);
int DebugDecYon(int value);
int DebugWireFrameToggle(int value);
int DebugViewOffset(int direction);

// The chat line's openers (with the chat line): each opens the line on its
// channel or closes it; -1 when the damaged radio refuses to open.
int Com1Send(int ignored);
int Com2Send(int ignored);
int SendGuardMessage(int ignored);
int SetChatMode(int ignored);

// The player's side launches its waiting transport flight.
int LaunchTransport(int ignored);
}

#undef VEX_DECLARE_KEY_ACTION

// Pause sources.
constexpr int kPauseRequest = 0;      // the pause key
constexpr int kPauseWindowMoving = 2;  // moving or sizing the fly window

// The source that paused the flight (the pause flag is g_FlightPaused).
extern int g_PauseSource;

// Whether a pause call from source toggles the pause.
constexpr bool PauseToggles(bool paused, int pausedBy, int source, bool networkGame) {
    return !networkGame && (!paused || source == pausedBy);
}
