// The small services screens share: user messages to the other machines,
// co-operative seats, the chosen mission's aircraft and pilots, payload
// names, the campaign's progress callback, menu and tool-bar items, free
// disk space and the keyboard focus.
#pragma once

#include "platform/user.h"

// Network user messages (destination kUMAllPlayers for everyone); the
// window is not used.
void UISendUserMessage(HWND window, int id, int destination, int value1, int value2);
void UISendSelectMission(HWND window, int id, int destination, int value);
void UISendModifyLoadout(HWND window, int id, int destination, int value1, int value2, const int weapons[11],
                         const int counts[11]);
// The planning map's order: waypoint index, type, formation, speed, x, y,
// altitude (type at +16, formation at +20 of the record).
void UISendModifyWaypoint(HWND window, int id, int destination, int value1, int value2, int value3, int value4,
                          int value5, int value6, int value7);

// The seats 0-3 of the players on that screen: seat image and frame in the
// player's colour, an inner white frame for the local player.
void UICooperativeMissionScreen(HWND window, int screen);
bool UIConnectedAsController();
bool UIModemConnection();

// Asks for the priority mission of the type; the first briefing summary of
// that type, -1 when none has it.
int UITransferAircraftToMissions(int missionType);
void UIAssignPilotsToAircraft(bool clear, int playerMission);
constexpr int kUIFirstMissionType = 0, kUILastMissionType = 21;
// "???" for a type without a payload name, or outside the table.
char* UIPayloadNameFromMissionType(int missionType, char* buffer, int size);

// The campaign's progress callback during long generation steps: one pass
// of the front end's message handling (none waited for). Stage and value
// are not shown.
void UIProgressUpdate(int stage, int value);

// Items of the front end's menu (UIMaster::zMenu), by command id.
void UIToggleMenuItem(int id);
void UICheckMenuItem(int id, bool on);
void UIEnableMenuItem(int id, bool on);
void UISetMenuItemText(int id, int stringId);
void UIEnableToolBarItem(HWND window, int id, bool on);

// Free megabytes of the current drive.
int UICheckDiskSpace();
void UIResetFocus();
// The first enabled control flagged for the default focus takes it.
void UISetFocusButton();
