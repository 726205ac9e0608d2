/*
 * Turns a key code into a call of one key action. MapInputState collects the state that matters
 * into a KeyGate, SelectKeyAction picks a function and its argument without calling it, and
 * MapInputState makes the call. Pause and quit are chosen first, then come the controller's
 * consent, the codes for any simulator state and the codes for a running one. The codes are found
 * by binary search in two constant tables. An unknown or refused code gives an empty action, and
 * nothing happens.
 */
#include "shell/mapinput.h"

#include <algorithm>
#include <iterator>

#include "shell/keyacts.h"
#include "shell/simulator.h"
#include "shell/winmain.h"

namespace {

// The argument is fixed per code, so one function can serve many keys: codes 53 to 62 all call
// SetThrottle, with 10 to 100.
struct Row {
    int code;
    KeyAction action;
};

// Codes whose action runs in any simulator state, in code order.
constexpr Row kAnyState[] = {
    {31, {SetAccelTime, 1}}, {32, {SetAccelTime, -1}}, {33, {SetAccelTime, 0}},
    {260, {ViewRot, 1}},     {261, {ViewRot, 2}},      {262, {ViewRot, 4}},
    {263, {ViewRot, 3}},     {264, {ZoomIn, 0}},       {265, {ZoomOut, 0}},
};

// Codes whose action runs only while the flight runs, in code order. The
// stick keys 11-14 depend on the debug fly mode and are chosen apart.
constexpr Row kWhileRunning[] = {
    {17, {SetRudder, 2}}, {18, {SetRudder, 1}},
    {20, {SetFlapsPos, 1}}, {21, {SetFlapsPos, -1}},
    {22, {ToggleLandingGear, 0}}, {23, {SetWheelBrake, 0}}, {24, {SetAirBrake, 0}}, {25, {AltimeterToggle, 0}},
    {26, {SetAutopilot, 512}},
    {27, {AOALimiterToggle, 0}}, {28, {JettExternStores, 0}}, {29, {SetDumpFuel, 0}}, {30, {Eject, 0}},
    {34, {TailHookToggle, 0}},
    {51, {EngineToggle, 0}}, {52, {EngineToggle, 1}},
    {53, {SetThrottle, 10}}, {54, {SetThrottle, 20}}, {55, {SetThrottle, 30}}, {56, {SetThrottle, 40}},
    {57, {SetThrottle, 50}}, {58, {SetThrottle, 60}}, {59, {SetThrottle, 70}}, {60, {SetThrottle, 80}},
    {61, {SetThrottle, 90}}, {62, {SetThrottle, 100}},
    {63, {ThrottleInc, 10}}, {64, {ThrottleInc, -10}},
    {66, {AfterburnerToggle, 0}},
    {111, {SoundCut, 0}}, {112, {ScreenShot, 0}},
    {151, {Com1UHFToggle, 0}},
    {152, {Com1Send, 0}}, {153, {Com2Send, 0}}, {154, {SendGuardMessage, 0}}, {155, {SetChatMode, 0}},
    {156, {WaypointNext, 0}}, {157, {WaypointPrev, 0}},
    {201, {MoveView, -1}}, {202, {MoveView, 45}}, {203, {MoveView, 1}}, {204, {MoveView, -45}},
    {205, {SnapView, 0}}, {206, {SnapView, 270}}, {207, {SnapView, 180}}, {208, {SnapView, 90}}, {209, {SnapView, 1}},
    {210, {VirtualCockpitToggle, 0}}, {211, {FullScreenView, 0}},
    {251, {ViewSwapToggle, 0}},
    {252, {ChaseView, 0}}, {253, {TargetChaseView, 0}}, {254, {WeaponView, 0}}, {255, {TacticalView, 0}},
    {256, {TargetView, 0}}, {257, {FlyByView, 0}}, {258, {DownView, 0}}, {259, {SatelliteView, 0}},
    {266, {NormalView, 0}}, {267, {CockpitViewToggle, 0}}, {268, {PadlockView, 0}},
    {269, {IncomingMissileView, 0}}, {270, {LandingView, 0}}, {271, {CarrierPadlockView, 0}},
    {306, {MFDNext, 0}}, {307, {MFDNext, 1}},
    {308, {MFDNextMode, 0}}, {309, {MFDPrevMode, 0}},
    {312, {RadarHorzFOV, 1}}, {313, {RadarHorzFOV, 0}},
    {314, {RadarVertFOV, 1}}, {315, {RadarVertFOV, 0}},
    {316, {SlewRadar, 1}}, {317, {SlewRadar, 0}},
    {318, {MFDPongMode, 0}}, {319, {MFDTacticalMode, 0}},
    {351, {HUDNextMode, 0}}, {352, {HUDPrevMode, 0}},
    {353, {HelmetHUDToggle, 0}},
    {354, {SetHUDBrightness, 1}}, {355, {SetHUDBrightness, -1}},
    {356, {SetHUDDeclutter, 0}},
    {401, {ECMToggle, 0}},
    {402, {SetAutoDispense, 0}}, {403, {ChaffDispense, 0}}, {404, {FlareDispense, 0}},
    {451, {ActiveRadarToggle, 0}}, {452, {IFFCheckTarget, 0}},
    {460, {SetAutopilot, 1}},
    {461, {SetAutopilot, 2}}, {462, {SetAutopilot, 4}}, {463, {SetAutopilot, 8}}, {464, {SetAutopilot, 16}},
    {465, {SetAutopilot, 128}}, {466, {SetAutopilot, 256}}, {467, {SetAutopilot, 32}}, {468, {SetAutopilot, 64}},
    {501, {WeaponNext, 0}}, {502, {WeaponPrev, 0}},
    {504, {SetMasterArm, 0}},
    {505, {WeaponFire, 1}}, {506, {WeaponFire, 0}},
    {508, {HUDCenterSelect, 0}}, {509, {PrepAutoShoot, 0}}, {510, {TargetDel, 0}},
    {511, {TargetSelect, 1}}, {512, {TargetSelect, -1}},
    {513, {TargetInfo, 0}}, {514, {WeaponModeToggle, 0}},
    {600, {DebugModeToggle, 0}},
    {601, {DebugReset, 0}}, {602, {DebugStop, 0}}, {603, {DebugJoyToggle, 0}},
    {604, {DebugChaseOn, 0}}, {605, {DebugChaseOff, 0}},
    {606, {DebugMemStats, 1}},
    {607, {DebugIncLODScale, 1}}, {608, {DebugDecLODScale, 1}}, {609, {DebugIncYon, 1}},
    {610, {DebugDecYon, 1}}, {611, {DebugWireFrameToggle, 1}},
    {612, {DebugBoomBoom, 1}}, {613, {DebugFrameRate, 1}}, {614, {DebugKillEm, 1}}, {615, {DebugHitEm, 1}},
    {616, {ReplenishPlayerWeapons, 0}},
    {617, {SetPlayerLoadout, 1}}, {618, {SetPlayerLoadout, 2}}, {619, {SetPlayerLoadout, 3}},
    {620, {SetPlayerLoadout, 4}},
    {621, {LaunchTransport, 1}},
    {624, {DebugShowPolyStats, 1}}, {625, {CrashGame, 0}},
    {626, {DebugViewOffset, 1}}, {627, {DebugViewOffset, 2}}, {628, {DebugViewOffset, 3}},
    {629, {DebugViewOffset, 4}}, {630, {DebugViewOffset, 5}}, {631, {DebugViewOffset, 6}},
    {800, {MFDDesignateTarget, 0}}, {801, {MFDMoveCursor, 5}},
    {802, {MFDZoom, 0}}, {803, {MFDZoom, 1}},
    {804, {CatapultShot, 0}}, {805, {CallTheBall, 0}}, {806, {DesignateCCIP, 0}},
    {810, {MFDBlackHot, 1}}, {811, {MFDBlackHot, 0}},
};

// The comparison is strict, so a code listed twice fails just like one out of order.
template <size_t N>
constexpr bool InCodeOrder(const Row (&rows)[N]) {
    for (size_t i = 1; i < N; ++i)
        if (rows[i - 1].code >= rows[i].code) return false;
    return true;
}
// Find's binary search needs sorted rows. A row added in the wrong place stops the build here
// instead of leaving keys that are silently not found.
static_assert(InCodeOrder(kAnyState) && InCodeOrder(kWhileRunning));

// lower_bound stops at the first row whose code is not below the one sought, so equality still has
// to be tested: code 19 among the running codes stops at 20 and gives an empty action. Code 900
// lies past the last row and gives the end, which is checked before the row is read.
template <size_t N>
KeyAction Find(const Row (&rows)[N], int code) {
    const Row* row = std::lower_bound(std::begin(rows), std::end(rows), code,
                                      [](const Row& r, int c) { return r.code < c; });
    return row != std::end(rows) && row->code == code ? row->action : KeyAction{};
}

// The stick keys 11-14: forward, back, left, right.
constexpr int kStickDirections[] = {1, 3, 4, 2};
// These two bound the index into kStickDirections: 14 - 11 = 3 is its last element, so a change of
// range needs a change of the array.
constexpr int kFirstStickKey = 11;
constexpr int kLastStickKey = 14;

}  // namespace

// Depends on nothing but its arguments, so a choice can be checked without a simulator or a
// controller.
KeyAction SelectKeyAction(int code, const KeyGate& gate) {
    // Pause and quit match nothing further on.
    switch (code) {
    // These three stand before every gate, so that a flight can be resumed or left while the
    // simulator is not running or the controller refuses keys.
    case 101: return {PauseSim, kPauseRequest};
    case 102: return {QuitMission, 0};
    case 103: return {QuitSim, 0};
    }
    if (!gate.acceptKeyActions) return {};
    // An empty result means only that the code is not in this table, and the search goes on below.
    if (const KeyAction any = Find(kAnyState, code); any.action) return any;
    if (gate.simulatorState != Simulator::kRunning) return {};
    // The stick keys are in neither table. Code 13 gives direction 4, passed to SetFlightStick in
    // the debug fly mode and to MFDMoveCursor otherwise.
    if (code >= kFirstStickKey && code <= kLastStickKey)
        return {gate.debugFlyMode ? SetFlightStick : MFDMoveCursor, kStickDirections[code - kFirstStickKey]};
    return Find(kWhileRunning, code);
}

// Returns 0 whatever the action returned, and also when no action was chosen.
int MapInputState(int code) {
    KeyGate gate;
    // A missing controller counts as accepting keys, and a missing simulator as running, so the
    // absence of either does not block the keys.
    gate.acceptKeyActions = !g_PlayerControl || g_PlayerControl->AcceptKeyActions();
    gate.simulatorState = g_Simulator ? g_Simulator->State() : Simulator::kRunning;
    gate.debugFlyMode = g_DebugFlyMode;
    // The test keeps an empty selection, whose function pointer is null, from being called.
    if (const KeyAction selected = SelectKeyAction(code, gate); selected.action) selected.action(selected.argument);
    return 0;
}
