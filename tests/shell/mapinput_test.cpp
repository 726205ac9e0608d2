// The request dispatcher: which export every request code reaches, with
// which argument, and what blocks it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "input/request.h"
#include "shell/gameclock.h"
#include "shell/keyacts.h"
#include "shell/mapinput.h"
#include "shell/simulator.h"
#include "shell/winmain.h"
#include "tests/shell/keytest.h"

namespace {

// One row of the dispatch tables: the request code, the function it must select and the argument
// that goes with it. name is the function's spelling, there only to make failures readable.
struct Expected {
    int code;
    const char* name;
    KeyActionFn action;
    int argument;
};
// Writing the function once gives both the pointer and its text, so the two cannot drift apart.
#define ACT(code, action, argument) Expected{code, #action, action, argument}

// Codes that act in any simulator state.
const std::vector<Expected> kAnyState = {
    ACT(31, SetAccelTime, 1), ACT(32, SetAccelTime, -1), ACT(33, SetAccelTime, 0),
    ACT(260, ViewRot, 1),     ACT(261, ViewRot, 2),      ACT(262, ViewRot, 4),
    ACT(263, ViewRot, 3),     ACT(264, ZoomIn, 0),       ACT(265, ZoomOut, 0),
};
// These have a table of their own because no gate blocks them: they act with the flight stopped
// and with a controller that refuses key actions.
const std::vector<Expected> kPauseAndQuit = {ACT(101, PauseSim, 0), ACT(102, QuitMission, 0), ACT(103, QuitSim, 0)};

// Codes that act only while the flight runs; the stick keys outside the
// debug fly mode.
const std::vector<Expected> kWhileRunning = {
    ACT(11, MFDMoveCursor, 1), ACT(12, MFDMoveCursor, 3), ACT(13, MFDMoveCursor, 4), ACT(14, MFDMoveCursor, 2),
    ACT(17, SetRudder, 2), ACT(18, SetRudder, 1), ACT(20, SetFlapsPos, 1), ACT(21, SetFlapsPos, -1),
    ACT(22, ToggleLandingGear, 0), ACT(23, SetWheelBrake, 0), ACT(24, SetAirBrake, 0), ACT(25, AltimeterToggle, 0),
    ACT(26, SetAutopilot, 512), ACT(27, AOALimiterToggle, 0), ACT(28, JettExternStores, 0), ACT(29, SetDumpFuel, 0),
    ACT(30, Eject, 0), ACT(34, TailHookToggle, 0), ACT(51, EngineToggle, 0), ACT(52, EngineToggle, 1),
    ACT(53, SetThrottle, 10), ACT(54, SetThrottle, 20), ACT(55, SetThrottle, 30), ACT(56, SetThrottle, 40),
    ACT(57, SetThrottle, 50), ACT(58, SetThrottle, 60), ACT(59, SetThrottle, 70), ACT(60, SetThrottle, 80),
    ACT(61, SetThrottle, 90), ACT(62, SetThrottle, 100), ACT(63, ThrottleInc, 10), ACT(64, ThrottleInc, -10),
    ACT(66, AfterburnerToggle, 0), ACT(111, SoundCut, 0), ACT(112, ScreenShot, 0), ACT(151, Com1UHFToggle, 0),
    ACT(152, Com1Send, 0), ACT(153, Com2Send, 0), ACT(154, SendGuardMessage, 0), ACT(155, SetChatMode, 0),
    ACT(156, WaypointNext, 0), ACT(157, WaypointPrev, 0), ACT(201, MoveView, -1), ACT(202, MoveView, 45),
    ACT(203, MoveView, 1), ACT(204, MoveView, -45), ACT(205, SnapView, 0), ACT(206, SnapView, 270),
    ACT(207, SnapView, 180), ACT(208, SnapView, 90), ACT(209, SnapView, 1), ACT(210, VirtualCockpitToggle, 0),
    ACT(211, FullScreenView, 0), ACT(251, ViewSwapToggle, 0), ACT(252, ChaseView, 0), ACT(253, TargetChaseView, 0),
    ACT(254, WeaponView, 0), ACT(255, TacticalView, 0), ACT(256, TargetView, 0), ACT(257, FlyByView, 0),
    ACT(258, DownView, 0), ACT(259, SatelliteView, 0), ACT(266, NormalView, 0), ACT(267, CockpitViewToggle, 0),
    ACT(268, PadlockView, 0), ACT(269, IncomingMissileView, 0), ACT(270, LandingView, 0),
    ACT(271, CarrierPadlockView, 0), ACT(306, MFDNext, 0), ACT(307, MFDNext, 1), ACT(308, MFDNextMode, 0),
    ACT(309, MFDPrevMode, 0), ACT(312, RadarHorzFOV, 1), ACT(313, RadarHorzFOV, 0), ACT(314, RadarVertFOV, 1),
    ACT(315, RadarVertFOV, 0), ACT(316, SlewRadar, 1), ACT(317, SlewRadar, 0), ACT(318, MFDPongMode, 0),
    ACT(319, MFDTacticalMode, 0), ACT(351, HUDNextMode, 0), ACT(352, HUDPrevMode, 0), ACT(353, HelmetHUDToggle, 0),
    ACT(354, SetHUDBrightness, 1), ACT(355, SetHUDBrightness, -1), ACT(356, SetHUDDeclutter, 0),
    ACT(401, ECMToggle, 0), ACT(402, SetAutoDispense, 0), ACT(403, ChaffDispense, 0), ACT(404, FlareDispense, 0),
    ACT(451, ActiveRadarToggle, 0), ACT(452, IFFCheckTarget, 0), ACT(460, SetAutopilot, 1),
    ACT(461, SetAutopilot, 2), ACT(462, SetAutopilot, 4), ACT(463, SetAutopilot, 8), ACT(464, SetAutopilot, 16),
    ACT(465, SetAutopilot, 128), ACT(466, SetAutopilot, 256), ACT(467, SetAutopilot, 32), ACT(468, SetAutopilot, 64),
    ACT(501, WeaponNext, 0), ACT(502, WeaponPrev, 0), ACT(504, SetMasterArm, 0), ACT(505, WeaponFire, 1),
    ACT(506, WeaponFire, 0), ACT(508, HUDCenterSelect, 0), ACT(509, PrepAutoShoot, 0), ACT(510, TargetDel, 0),
    ACT(511, TargetSelect, 1), ACT(512, TargetSelect, -1), ACT(513, TargetInfo, 0), ACT(514, WeaponModeToggle, 0),
    ACT(600, DebugModeToggle, 0), ACT(601, DebugReset, 0), ACT(602, DebugStop, 0), ACT(603, DebugJoyToggle, 0),
    ACT(604, DebugChaseOn, 0), ACT(605, DebugChaseOff, 0), ACT(606, DebugMemStats, 1),
    ACT(607, DebugIncLODScale, 1), ACT(608, DebugDecLODScale, 1), ACT(609, DebugIncYon, 1),
    ACT(610, DebugDecYon, 1), ACT(611, DebugWireFrameToggle, 1), ACT(612, DebugBoomBoom, 1),
    ACT(613, DebugFrameRate, 1), ACT(614, DebugKillEm, 1), ACT(615, DebugHitEm, 1),
    ACT(616, ReplenishPlayerWeapons, 0), ACT(617, SetPlayerLoadout, 1), ACT(618, SetPlayerLoadout, 2),
    ACT(619, SetPlayerLoadout, 3), ACT(620, SetPlayerLoadout, 4), ACT(621, LaunchTransport, 1),
    ACT(624, DebugShowPolyStats, 1), ACT(625, CrashGame, 0), ACT(626, DebugViewOffset, 1),
    ACT(627, DebugViewOffset, 2), ACT(628, DebugViewOffset, 3), ACT(629, DebugViewOffset, 4),
    ACT(630, DebugViewOffset, 5), ACT(631, DebugViewOffset, 6), ACT(800, MFDDesignateTarget, 0),
    ACT(801, MFDMoveCursor, 5), ACT(802, MFDZoom, 0), ACT(803, MFDZoom, 1), ACT(804, CatapultShot, 0),
    ACT(805, CallTheBall, 0), ACT(806, DesignateCCIP, 0), ACT(810, MFDBlackHot, 1), ACT(811, MFDBlackHot, 0),
};
#undef ACT

// Finds the name by function pointer. Several codes can share a function, as 53 to 62 share
// SetThrottle, but its rows all carry the same name, so the first match will do.
std::string NameOf(KeyActionFn action) {
    if (!action) return "nothing";
    for (const auto* table : {&kAnyState, &kPauseAndQuit, &kWhileRunning})
        for (const Expected& e : *table)
            if (e.action == action) return e.name;
    // A function in none of the tables ends here, as SetFlightStick would.
    return "an unexpected export";
}

std::string Describe(KeyAction a) { return NameOf(a.action) + "(" + std::to_string(a.argument) + ")"; }

// Every code the request file can hold, and one beyond each end.
void ExpectSelections(const KeyGate& gate, const std::vector<const std::vector<Expected>*>& acting) {
    // Indexes the acting tables by code. emplace would keep the first row if a code came up twice.
    std::map<int, Expected> expected;
    for (const auto* table : acting)
        for (const Expected& e : *table) expected.emplace(e.code, e);
    // Walks all codes and not just the listed ones, so a code that acts when it should not fails
    // as well: 15 is in no table and must select nothing, as must -1.
    for (int code = -1; code <= PlayerRequestTemplate::kMaxCode + 1; ++code) {
        const KeyAction got = SelectKeyAction(code, gate);
        auto it = expected.find(code);
        if (it == expected.end()) {
            EXPECT_EQ(got.action, nullptr) << "code " << code << " reaches " << Describe(got);
        } else {
            const Expected& e = it->second;
            // Pointer and argument are checked together so that the message can give names, for
            // example ViewRot(3) instead of ViewRot(4), where a plain comparison would print
            // addresses.
            EXPECT_TRUE(got.action == e.action && got.argument == e.argument)
                << "code " << code << " reaches " << Describe(got) << ", not " << e.name << "(" << e.argument << ")";
        }
    }
}

TEST(SelectKeyAction, EveryCodeReachesItsExportWithItsArgumentWhileTheFlightRuns) {
    // A default KeyGate describes a running flight, a controller that accepts keys and the debug
    // fly mode off, so all three tables apply.
    ExpectSelections(KeyGate{}, {&kPauseAndQuit, &kAnyState, &kWhileRunning});
}

TEST(SelectKeyAction, TheStickKeysSteerInTheDebugFlyMode) {
    KeyGate gate;
    gate.debugFlyMode = true;
    // The same arguments that codes 11 to 14 pass to MFDMoveCursor in kWhileRunning; only the
    // function changes with the mode.
    const int directions[] = {1, 3, 4, 2};
    for (int code = 11; code <= 14; ++code) {
        const KeyAction got = SelectKeyAction(code, gate);
        EXPECT_TRUE(got.action == SetFlightStick && got.argument == directions[code - 11]) << code << ": "
                                                                                             << Describe(got);
    }
    // Nothing else depends on the mode.
    EXPECT_EQ(SelectKeyAction(801, gate).action, MFDMoveCursor);
}

TEST(SelectKeyAction, OnceTheFlightStopsRunningOnlyTimeViewsPauseAndQuitAct) {
    // Ending, quitting, the player dead or ejected: every state but 0.
    for (int state : {1, 2, 3, 8, 11, 12, 15, 17, 19}) {
        // The checks fail inside ExpectSelections, so the trace is what tells which state was
        // being tried.
        SCOPED_TRACE("state " + std::to_string(state));
        KeyGate gate;
        gate.simulatorState = state;
        ExpectSelections(gate, {&kPauseAndQuit, &kAnyState});
    }
}

TEST(SelectKeyAction, AControllerRefusingKeyActionsLeavesOnlyPauseAndQuit) {
    // A refusal goes further than a stopped flight: in state 17 the kAnyState codes would still
    // act with a willing controller, but here they are blocked too.
    for (int state : {0, 17}) {
        SCOPED_TRACE("state " + std::to_string(state));
        KeyGate gate;
        gate.acceptKeyActions = false;
        gate.simulatorState = state;
        ExpectSelections(gate, {&kPauseAndQuit});
    }
}

// ---- MapInputState against the program's state ----------------------------------------

using Dispatch = keytest::FlightState;

TEST_F(Dispatch, RunsTheSelectedExport) {
    EXPECT_EQ(MapInputState(31), 0);
    EXPECT_EQ(GameClock::TimeFactor(), 2.0f);
    MapInputState(112);
    EXPECT_TRUE(simulator.ScreenshotRequested());
    // Quitting comes last: it ends the running state, after which 112 would no longer act.
    MapInputState(103);
    EXPECT_EQ(simulator.State(), Simulator::kQuitProgram);
}

TEST_F(Dispatch, TimeAccelerationStillWorksAfterThePlayersDeathButTheOtherKeysDoNot) {
    // 17 is a stopped flight, so code 31 from kAnyState acts while 112 and 600 from kWhileRunning
    // are dropped.
    simulator.SetState(17);
    MapInputState(31);
    EXPECT_EQ(GameClock::TimeFactor(), 2.0f);
    MapInputState(112);
    MapInputState(600);
    EXPECT_FALSE(simulator.ScreenshotRequested());
    EXPECT_FALSE(g_DebugFlyMode);
}

TEST_F(Dispatch, AControllerRefusingKeyActionsStillLetsThePlayerPauseAndQuit) {
    // Constructing the control is enough for MapInputState to consult it; nothing passes it in.
    PlayerControl player;
    player.SetAcceptKeyActions(false);
    // This code and the next would both act in the running state, so only the refusal can hold
    // them back here.
    MapInputState(31);
    MapInputState(112);
    EXPECT_EQ(GameClock::TimeFactor(), 1.0f);
    EXPECT_FALSE(simulator.ScreenshotRequested());
    MapInputState(101);
    EXPECT_TRUE(g_FlightPaused);
    MapInputState(102);
    EXPECT_EQ(simulator.State(), Simulator::kEndMission);

    // Code 102 left an end state, which would block 112 by itself. Going back to running makes the
    // controller's answer the only thing that decides the result.
    simulator.SetState(Simulator::kRunning);
    player.SetAcceptKeyActions(true);
    MapInputState(112);
    EXPECT_TRUE(simulator.ScreenshotRequested());
}

TEST_F(Dispatch, TheDebugModeKeyTurnsTheStickKeysOverToTheStick) {
    // 600 flips the flag that chooses between MFDMoveCursor and SetFlightStick for codes 11 to 14,
    // so a second press gives them back to the cursor.
    MapInputState(600);
    EXPECT_TRUE(g_DebugFlyMode);
    MapInputState(600);
    EXPECT_FALSE(g_DebugFlyMode);
}

TEST_F(Dispatch, TheChaseCounterNeverGoesBelowZero) {
    MapInputState(604);
    MapInputState(604);
    EXPECT_EQ(ChaseDebugCounter, 2);
    // Three presses against a count of 2: the last one finds zero and changes nothing.
    for (int i = 0; i < 3; ++i) MapInputState(605);
    EXPECT_EQ(ChaseDebugCounter, 0);
    // Had the extra press counted down to -1, this one would give 0 and not 1.
    MapInputState(604);
    EXPECT_EQ(ChaseDebugCounter, 1);
}

// ---- ending the mission -----------------------------------------------------------------

struct MissionEnd {
    int before;
    int after;
};
// FlightState already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class QuitMissionFrom : public keytest::FlightState, public ::testing::WithParamInterface<MissionEnd> {};

// Of the states tried, 0 and 15 to 19 move on to a matching end: 0 gives 2, 17 gives 5, and 19
// gives 8, not 7. The others must come back unchanged.
TEST_P(QuitMissionFrom, SetsTheEndThatMatchesHowTheFlightStands) {
    simulator.SetState(GetParam().before);
    EXPECT_EQ(QuitMission(0), 0);
    EXPECT_EQ(simulator.State(), GetParam().after);
}

// Running: back to the front end; after a death or the ejection: the
// mission flown to its end; an end already decided stays (a second press
// while paused, or after the quit key).
INSTANTIATE_TEST_SUITE_P(States, QuitMissionFrom,
                         ::testing::Values(MissionEnd{0, 2}, MissionEnd{15, 3}, MissionEnd{16, 4}, MissionEnd{17, 5},
                                           MissionEnd{18, 6}, MissionEnd{19, 8}, MissionEnd{3, 3}, MissionEnd{8, 8},
                                           MissionEnd{1, 1}, MissionEnd{13, 13}),
                         [](const auto& info) {
                             // The name uses the starting state alone, so each one can have only
                             // one row.
                             return "State" + std::to_string(info.param.before);
                         });

// Unlike QuitMission, QuitSim does not depend on how the flight stands: there 17 would become 5
// and 3 would stay, but here both end as kQuitProgram.
TEST_F(Dispatch, QuitSimEndsTheFlightFromAnyState) {
    for (int state : {0, 3, 17, 19}) {
        simulator.SetState(state);
        EXPECT_EQ(QuitSim(0), 0);
        EXPECT_EQ(simulator.State(), Simulator::kQuitProgram);
    }
}

}  // namespace
