// Screen 14, the planning map: what its three parts share (the screen and
// its toolbar, the map drawing, the waypoint panel). Tests and the fuzz
// target build these sources into their own programs and reach the same
// functions.
#pragma once

#include "platform/user.h"
#include "ui/panelwnd/uicontrol.h"

class Panelwnd;
class PlanningSettings;
class UIWaypointDetails;

namespace page14 {

constexpr int kHitEntries = 104;
constexpr int kPointBuffer = 256;
constexpr int kMaxZoom = 5;
constexpr int kMaxAltitude = 60000;
constexpr int kAltitudeStep = 5000;
constexpr int kSwitches = 45;

// Control ids.
constexpr int kIdBack = 24001, kIdRestore = 24002, kIdModeEdit = 24003, kIdModeZoom = 24006;
constexpr int kIdZoomIn = 24007, kIdZoomOut = 24008, kIdTheatreText = 24052, kIdDailyReport = 24053;
constexpr int kIdLoadout = 24055, kIdWaypoints = 24056, kIdInsert = 24057, kIdDelete = 24058;
constexpr int kIdPrevious = 24059, kIdNext = 24060, kIdAltitudeDown = 24061, kIdAltitudeUp = 24062;
constexpr int kIdMap = 24063, kIdScrollUp = 24064, kIdScrollDown = 24065, kIdScrollLeft = 24066,
              kIdScrollRight = 24067;
constexpr int kIdEditType = 24094, kIdEditFormation = 24097, kIdEditAltitude = 24100, kIdEditSpeed = 24103;
constexpr int kIdAltitudeValue = 24107;
constexpr int kFirstToolbar = 24001, kLastToolbar = 24062, kMenuOffset = 51000 - 24000;

constexpr int kFirstDrawTimer = 1027;

struct HitEntry {
    RECT rect;
    int waypoint;
};

// Module state, reset at every opening.
struct State {
    HWND window = nullptr;
    bool playerIsEscort = false;
    bool hasEscort = false;
    int current = 0;
    int dragged = -1;
    HitEntry hits[kHitEntries] = {};
    int hitCount = 0;
    UINT_PTR timer = 0;
    unsigned warned = 0;  // bits of Warn
};
State& S();

// One WARNING per kind and opening: the map is redrawn on every mouse move.
enum WarnKind : unsigned {
    kWarnZoom = 1, kWarnMode = 2, kWarnAltitude = 4, kWarnMapSize = 8, kWarnPoints = 16, kWarnWaypoints = 32,
    kWarnPosition = 64, kWarnType = 128, kWarnFormation = 256, kWarnView = 512, kWarnHits = 1024,
    kWarnRange = 2048,
};
bool FirstWarning(WarnKind kind);

// The drawing calls, replaceable so that tests can see what is drawn.
struct DrawOps {
    bool (*blitZoom)(HWND, RECT source, RECT destination);
    bool (*icon)(HWND, int image, RECT rect);
    void (*circle)(POINT centre, int radius, POINT clipTopLeft, POINT clipBottomRight, COLORREF colour);
    void (*line)(POINT from, POINT to, int width, RECT clip, COLORREF colour);
    void (*rectangle)(RECT rect, COLORREF colour);
    void (*text)(const char* text, int x, int y, RECT clip, COLORREF colour);
};
DrawOps& Ops();
void ResetOps();

// The framework dialogs, replaceable for the same reason.
struct DialogOps {
    int (*list)(HWND, int title, int kind, intptr_t* data, char* text, int maximum);
    int (*edit)(HWND, int title, char* text, int maximum);
};
DialogOps& Dialogs();
void ResetDialogs();

// ---- the settings, checked as they are read ------------------------------------------

PlanningSettings* Planning();
int Zoom();      // 1-5
int MapMode();   // 0-3
int Altitude();  // 0-60000
bool Flag(int n);
int MapWidth();
int MapHeight();

// ---- the screen (screen.cpp) ----------------------------------------------------------

HWND Control(int id);
Panelwnd* MapWindow();
void SetToggleImage(int id, bool on);
void SetToolbarStates();
void ShowMissionSummary();
void SetViewSizeForZoom();
void RecentreMap(POINT point, bool moveCursor);
void ResetMomentaryImages();
bool IsController();
bool InNetworkGame();
LRESULT ScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
const _UI_CONTROL* Controls();

// ---- the map (map.cpp) ----------------------------------------------------------------

bool WorldToMapScreen(int x, int y, POINT* out);
bool MapScreenToWorld(int sx, int sy, int* x, int* y);
int ThreatRingRadius(int range);
void DrawPlanningMap();
void ShowPointInfo(int x, int y);
POINT CursorInScreen();

// ---- the waypoints (route.cpp) -------------------------------------------------------------

int NumShownWaypoints();
const UIWaypointDetails* ShownWaypoint(int index);
// "N%.2d %2.1f / E%.2d %2.1f" with minutes computed as the panel always has.
void FormatLatLong(float latitude, float longitude, char* text, int size);
// The point halfway from c to n, rounded toward c.
int Midway(int c, int n);
void ShowWaypointPanel();
void EnableWaypointEditing(bool edit, bool insert, bool remove);
// Commands 24002, 24057-24060, 24094, 24097, 24100, 24103; false for others.
bool WaypointCommand(int id);
void PickUpWaypoint();
void DragWaypoint();
void DropWaypoint(bool onMap);

}  // namespace page14
