/*
 * Drives the game clock from a manual platform clock, so a test decides how many milliseconds a
 * frame lasts. The fixture restarts the clock at a known time; a frame then moves the platform
 * clock on and calls GameClock::Advance once, which turns the elapsed time into real and game
 * deltas. The last test covers MSTimer, which needs no fixture.
 */
#include "shell/gameclock.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

class GameClockTest : public ::testing::Test {
protected:
    void Start(DWORD at) {
        platform::UseManualClock(at);
        // Init leaves a running clock as it is, so without Term first a second Start would keep
        // the old start time.
        GameClock::Term();
        GameClock::Init();
    }
    void SetUp() override { Start(1000); }
    void TearDown() override {
        GameClock::Term();
        platform::UseRealClock();
    }
    // One frame of ms real milliseconds.
    void Frame(DWORD ms) {
        platform::AdvanceClock(ms);
        GameClock::Advance();
    }
};

TEST_F(GameClockTest, TimeFactorScalesTheFrame) {
    // At the starting factor of 1 this puts 20 ms on both clocks; the next frame adds 40 real and
    // 40 * 4 = 160 game.
    Frame(20);
    GameClock::SetTimeFactor(4.0f);
    const uint32_t before = GameClock::GameTime();
    const float seconds = GameClock::GameSeconds();
    Frame(40);
    EXPECT_EQ(GameClock::RealDelta(), 40u);
    EXPECT_EQ(GameClock::GameDelta(), 160u);
    EXPECT_EQ(GameClock::GameTime(), before + 160);
    EXPECT_NEAR(GameClock::GameSeconds() - seconds, 0.16f, 1e-5f);
    EXPECT_NEAR(GameClock::GameDeltaSeconds(), 0.16f, 1e-6f);
    EXPECT_EQ(GameClock::FrameCount(), 2u);
    EXPECT_EQ(GameClock::RealNow(), 60u);
    EXPECT_NEAR(GameClock::RealSeconds(), 0.06f, 1e-6f);
}

TEST_F(GameClockTest, PausedTimeIsNotCounted) {
    Frame(30);
    GameClock::Pause(true);
    platform::AdvanceClock(5000);
    GameClock::Pause(false);
    Frame(25);
    EXPECT_EQ(GameClock::RealDelta(), 25u);
    EXPECT_EQ(GameClock::GameTime(), 55u);
    EXPECT_EQ(GameClock::RealNow(), 55u);
    EXPECT_EQ(GameClock::RealTime(), 5055u);  // the raw real time keeps running
}

TEST_F(GameClockTest, SetGameTimeNeverGoesBeforeTheFrame) {
    Frame(1000);
    Frame(30);
    ASSERT_EQ(GameClock::GameTime(), 1030u);
    GameClock::SetGameTime(1020);
    // The frame started at 1000, so moving its end from 1030 to 1020 leaves a delta of 20.
    EXPECT_EQ(GameClock::GameDelta(), 20u);
    EXPECT_EQ(GameClock::GameTime(), 1020u);
    EXPECT_NEAR(GameClock::GameSeconds(), 1.02f, 1e-6f);

    Frame(30);  // 1050, frame started at 1020
    // 1000 lies before the frame's start, so the time stops at 1020 and the delta at 0.
    GameClock::SetGameTime(1000);
    EXPECT_EQ(GameClock::GameDelta(), 0u);
    EXPECT_EQ(GameClock::GameTime(), 1020u);

    GameClock::SetGameTime(1500);
    EXPECT_EQ(GameClock::GameDelta(), 480u);
    EXPECT_EQ(GameClock::GameTime(), 1500u);
    EXPECT_NEAR(GameClock::GameDeltaSeconds(), 0.48f, 1e-6f);
}

TEST_F(GameClockTest, ResetGameKeepsRealTime) {
    GameClock::SetTimeFactor(8.0f);
    Frame(10);
    GameClock::ResetGame();
    EXPECT_EQ(GameClock::GameTime(), 0u);
    EXPECT_EQ(GameClock::FrameCount(), 0u);
    EXPECT_EQ(GameClock::TimeFactor(), 1.0f);
    EXPECT_EQ(GameClock::RealNow(), 10u);
    GameClock::Init();  // already running: nothing changes
    EXPECT_EQ(GameClock::RealTime(), 10u);
}

// The 32-bit millisecond counter wraps every 49.7 days; no millisecond is
// lost across it.
TEST_F(GameClockTest, CounterWrapLosesNothing) {
    Start(0xFFFFFFF0u);
    // The start is 16 ms short of the wrap: this frame leaves 6, and the next one ends 26 past it.
    Frame(10);
    Frame(32);  // crosses the wrap
    EXPECT_EQ(GameClock::RealTime(), 42u);
    EXPECT_EQ(GameClock::RealDelta(), 32u);
    EXPECT_EQ(GameClock::GameTime(), 42u);
}

TEST(MSTimer, NameAndPeriod) {
    MSTimer timer("nineteen_chars_long", 3);
    EXPECT_STREQ(timer.Name(), "nineteen_char");
    for (int i = 0; i < 2; ++i) {
        timer.Start();
        timer.Stop();
    }
    EXPECT_EQ(timer.Count(), 2);
    EXPECT_GE(timer.Ticks(), 0.0);
    // The third pair completes the period of 3 given to the constructor, which sets count and
    // ticks back to zero.
    timer.Start();
    timer.Stop();
    EXPECT_EQ(timer.Count(), 0);
    EXPECT_EQ(timer.Ticks(), 0.0);
    EXPECT_STREQ(MSTimer("short", 1).Name(), "short");
}

}  // namespace
