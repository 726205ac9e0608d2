// The pause and the key actions' forwarding to parts that may be missing.
#include <gtest/gtest.h>

#include "outside/settings/settings.h"
#include "outside/sound/sound.h"
#include "platform/clock.h"
#include "render/rendman.h"
#include "shell/gameclock.h"
#include "shell/keyacts.h"
#include "shell/midiplay.h"
#include "tests/shell/keytest.h"

namespace {

using Pause = keytest::FlightState;

TEST_F(Pause, ThePauseKeyPausesAndResumes) {
    // The fixture leaves the total volume at 100. Resuming takes it from this setting instead, so
    // 7 comes back as 70.
    SystemSettings::SetSoundVolume(7);
    RenderManager render;
    g_RenderManager = &render;
    MidiPlayer::Create();
    EXPECT_EQ(PauseSim(kPauseRequest), kPauseRequest);
    EXPECT_TRUE(g_FlightPaused);
    EXPECT_EQ(Sound::TotalVolume(), 0);
    PauseSim(kPauseRequest);
    EXPECT_FALSE(g_FlightPaused);
    EXPECT_EQ(Sound::TotalVolume(), 70);
    MidiPlayer::Destroy();
    // render is about to go out of scope, so the global pointer must not outlive it.
    g_RenderManager = nullptr;
}

TEST_F(Pause, ThePausedTimeDoesNotCountAsFrameTime) {
    // Closes the frame before the pause, so the next delta can hold only the 5000 paused ms and
    // the 20 after them, and just the 20 count.
    GameClock::Advance();
    PauseSim(kPauseRequest);
    platform::AdvanceClock(5000);
    PauseSim(kPauseRequest);
    platform::AdvanceClock(20);
    GameClock::Advance();
    EXPECT_EQ(GameClock::RealDelta(), 20u);
}

TEST_F(Pause, MovingTheWindowAndThePauseKeyDoNotEndEachOthersPause) {
    PauseSim(kPauseWindowMoving);  // the move starts
    // A pause is ended only by the source that began it; this press finds the window's pause and
    // changes nothing.
    PauseSim(kPauseRequest);
    EXPECT_TRUE(g_FlightPaused);
    PauseSim(kPauseWindowMoving);  // the move ends
    EXPECT_FALSE(g_FlightPaused);

    PauseSim(kPauseRequest);
    PauseSim(kPauseWindowMoving);
    PauseSim(kPauseWindowMoving);
    EXPECT_TRUE(g_FlightPaused);
    PauseSim(kPauseRequest);
    EXPECT_FALSE(g_FlightPaused);
}

TEST(PauseToggles, ANetworkGameNeverPauses) {
    for (bool paused : {false, true})
        for (int pausedBy : {kPauseRequest, kPauseWindowMoving})
            for (int source : {kPauseRequest, kPauseWindowMoving})
                EXPECT_FALSE(PauseToggles(paused, pausedBy, source, true));
    // With no pause running, the source recorded for the last one does not matter, so a different
    // source may start a new one.
    EXPECT_TRUE(PauseToggles(false, kPauseWindowMoving, kPauseRequest, false));
}

// Outside a flight, or before the parts exist, every key action answers 0
// and touches nothing.
TEST_F(Pause, KeyActionsWithoutTheirPartsDoNothing) {
    // The fixture supplies a simulator; these three pointers must be null, or the actions below
    // would reach real parts.
    ASSERT_EQ(g_PlayerControl, nullptr);
    ASSERT_EQ(ViewManager::Instance(), nullptr);
    ASSERT_EQ(g_RenderManager, nullptr);
#define EXPECT_NEUTRAL(name) EXPECT_EQ(name(1), 0) << #name;
    VEX_PLAYER_KEY_ACTIONS(EXPECT_NEUTRAL)
    VEX_VIEW_COMMANDS(EXPECT_NEUTRAL)
#undef EXPECT_NEUTRAL
    for (auto action : {DebugIncLODScale, DebugDecLODScale, DebugIncYon, DebugDecYon, DebugWireFrameToggle,
                        DebugViewOffset, Com1Send, Com2Send, SendGuardMessage, SetChatMode, LaunchTransport})
        EXPECT_EQ(action(1), 0);
    EXPECT_EQ(simulator.State(), Simulator::kRunning);
}

// A plain TEST, because the FlightState fixture would install a simulator.
TEST(QuitWithoutSimulator, DoesNothing) {
    ASSERT_EQ(g_Simulator, nullptr);
    EXPECT_EQ(QuitSim(0), 0);
    EXPECT_EQ(QuitMission(0), 0);
}

}  // namespace
