// Screen 13, the briefing: what its three parts share (the main screen and
// take-off in page13.cpp, the ready-room board in readyroom.cpp, the
// squadron boards and the mission briefing page in squadron.cpp).
#pragma once

#include <vector>

#include "platform/user.h"
#include "ui/panelwnd/panelwnd.h"
#include "ui/panelwnd/uicontrol.h"

class PilotSettings;

namespace page13 {

constexpr int kCaption = 8192;
constexpr int kBoardText = 0xff0000;  // the boards' overlay texts
constexpr int kBriefingTextSize = 0x3000;

// Control ids.
constexpr int kBackground = 1000, kStrip = 1001;
constexpr int kReadyRoomButton = 23004, kLandingButton = 23005, kRecordButton = 23006, kPlanning = 23007,
              kTakeOff = 23008, kBack = 23009;
constexpr int kReadyRoomEdge = 23010, kLandingEdge = 23166, kRecordEdge = 23618, kPageEdge = 23733;
constexpr int kRowLabel = 23021, kRowPilot = 23022, kRowMission = 23023, kRowPayload = 23024, kRowFuel = 23025,
              kRowType = 23026, kRowStep = 6;
constexpr int kReserveName = 23126, kReserveStep = 4;
constexpr int kLandingName = 23177, kLandingCell = 23178, kLandingTotal = 23193, kLandingStep = 21;
constexpr int kRecordName = 23628, kRecordStep = 5;
constexpr int kPageText = 23737;

constexpr int kSeats = 16, kReservePlaces = 10, kSeatTable = kSeats + kReservePlaces;
constexpr int kBoardRows = 21;
constexpr int kGradeCells = 15;

// The control arrays: the screen's and its four in-screen dialogs'.
const _UI_CONTROL* MainArray();
const _UI_CONTROL* ReadyRoomArray();
const _UI_CONTROL* LandingArray();
const _UI_CONTROL* RecordArray();
const _UI_CONTROL* PageArray();

// The module's state, reset when the screen opens.
struct State {
    char* text = nullptr;  // the mission briefing text
    UINT_PTR ambientTimer = 0;
    int seatPilot[kSeatTable] = {};
    int seatMission[kSeatTable] = {};
    int seatLead[kSeatTable] = {};
    int seatAircraft[kSeatTable] = {};
    int reserveCount = 0;
    int selectedSeat = -1;
    int selectedPilot = -1;
    // The player's mission while the briefing page shows another.
    int pageReturnMission = -1;
    // The dialog array open on the screen; null when none.
    const _UI_CONTROL* dialog = nullptr;
};
State& S();

// ---- records (page13.cpp) ----
constexpr DWORD kBitmapStyle = 0x4002020e, kButtonStyle = 0x40030f00, kTextStyle = 0x40020281,
                kHeaderStyle = 0x40020280, kHandleStyle = 0x40020381;
constexpr DWORD kPlain = 0x5000, kWithoutBrush = 0x15000, kFocus = 0x5800, kBelow = 0x503c;
_UI_CONTROL Record(int type, int appearance, const char* className, DWORD style, int x, int y, int cx, int cy, int id,
                   DWORD flags);
_UI_CONTROL Text(int id, int text, DWORD style, int x, int y, int cx, int cy, int help = 0);
// A record placed against another: dx, dy from it, its size.
_UI_CONTROL Placed(_UI_CONTROL record, int layout, int dx, int dy);
// A dialog array's full-screen bitmap 1000 and its four closing edges.
void Backdrop(std::vector<_UI_CONTROL>& array, int firstEdge, int help);

// ---- helpers (page13.cpp) ----
// The control window of an id in a control array (the latest array's when
// null); null when it has none.
HWND Control(HWND window, const _UI_CONTROL* array, int id);
void SetText(HWND control, const char* text);
void SetImage(HWND control, int image);
void SetCursorOf(int cursor);
// Opens or closes one of the screen's dialog arrays (the one open is kept).
void OpenDialog(HWND window, const _UI_CONTROL* array);
void CloseDialog(HWND window, const _UI_CONTROL* array);
// A string of the string table (at most 255 characters).
const char* String(int id, char* buffer);
// A name with " *" for the player's pilot.
void PilotLabel(const PilotSettings& pilot, const char* name, char* out, size_t size);

// ---- the ready-room board (readyroom.cpp) ----
void BuildSeats();
void OpenReadyRoom(HWND window);
void PickUp(int id);
void Drop(HWND window, int id);
// The seat of a control: 0-15 aircraft, 16-25 reserve; -1 none.
int SeatOfControl(int id);
// The type label string of a mission type: -1 for none.
int TypeLabel(int missionType, bool escort);

// ---- the squadron boards and the briefing page (squadron.cpp) ----
void OpenLandingBoard(HWND window);
void OpenRecordBoard(HWND window);
void OpenBriefingPage(HWND window, int mission, int aircraft);
void CloseBriefingPage(HWND window);
// The pilots the two boards list, in squadron order (at most 21).
std::vector<PilotSettings*> ActivePilots();
// Text k (0 A ... 4 E) of a mission type; -1 for none.
int MissionText(int missionType, bool escort, int k);

}  // namespace page13
