// A key pressed during a headless flight reaches the request dispatcher
// through the fly window's idle call: the scripted keyboard, the input
// library with the default request and binding files, the dispatcher.
#include <gtest/gtest.h>

#include <cstdlib>

#include "campaign/campaign.h"
#include "outside/graphics/headless.h"
#include "platform/clock.h"
#include "platform/dinput.h"
#include "platform/inputscript.h"
#include "platform/user.h"
#include "shell/flywnd.h"
#include "shell/gameclock.h"
#include "shell/keyacts.h"
#include "shell/resource.h"
#include "shell/simulator.h"
#include "tests/shell/simtest.h"

namespace {

constexpr int kScanP = 25;  // Key_P: the pause request in qxplayE.ini

class HeadlessFlight : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"VEXFLYWINDOW", "VEXFPSLIMIT", "VEXNOFLY", "VEXCHEATS"}) unsetenv(name);
        setenv("VEXFLIGHTFRAMES", "0", 1);  // only the keys end this flight
        platform::UseManualClock(5000);
        platform::input::Reset();
        GameClock::Term();
        GameClock::Init();
        graphics::ResetDisplay();
        ResInit(GameClock::RealTime, false, 0x4000, 200000);
        Campaign::Create();
        g_Simulator = new Simulator;
        g_FlightPaused = false;
        g_PauseSource = kPauseRequest;
    }
    void TearDown() override {
        fly.Term();
        delete g_Simulator;
        g_Simulator = nullptr;
        Campaign::Destroy();
        ResTerm();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        g_FlightPaused = false;
        GameClock::Term();
        platform::input::Reset();
        platform::UseRealClock();
        unsetenv("VEXFLIGHTFRAMES");
    }

    // Lets the fly window draw its first picture, which switches the
    // request groups on.
    void StartFlight() {
        ASSERT_TRUE(fly.Init(nullptr));
        MSG msg;
        while (PeekMessageA(&msg, fly.Window(), 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    // Presses and releases a key 10 ms from now and lets the clock pass it.
    static void Tap(int scanCode) {
        const DWORD now = timeGetTime();
        platform::input::Key(now + 10, scanCode, true);
        platform::input::Key(now + 20, scanCode, false);
        platform::AdvanceClock(30);
    }

    simtest::Settings settings;
    FlyWindow fly;
};

TEST_F(HeadlessFlight, ThePauseKeyPausesAndStillEndsThePauseWhileNoFrameRuns) {
    StartFlight();
    fly.OnIdle(g_FlightPaused);
    ASSERT_EQ(GameClock::FrameCount(), 1u);

    Tap(kScanP);
    fly.OnIdle(g_FlightPaused);
    EXPECT_TRUE(g_FlightPaused);
    const uint32_t frames = GameClock::FrameCount();
    fly.OnIdle(g_FlightPaused);
    EXPECT_EQ(GameClock::FrameCount(), frames);

    Tap(kScanP);
    fly.OnIdle(g_FlightPaused);
    EXPECT_FALSE(g_FlightPaused);
    fly.OnIdle(g_FlightPaused);
    EXPECT_EQ(GameClock::FrameCount(), frames + 1);
}

TEST_F(HeadlessFlight, APauseForMovingTheWindowIsNotEndedByThePauseKey) {
    StartFlight();
    SendMessageA(fly.Window(), WM_ENTERSIZEMOVE, 0, 0);
    EXPECT_TRUE(g_FlightPaused);
    Tap(kScanP);
    fly.OnIdle(g_FlightPaused);
    EXPECT_TRUE(g_FlightPaused);
    SendMessageA(fly.Window(), WM_EXITSIZEMOVE, 0, 0);
    EXPECT_FALSE(g_FlightPaused);
}

TEST_F(HeadlessFlight, EscapeEndsTheMission) {
    StartFlight();
    Tap(DIK_ESCAPE);
    fly.OnIdle(false);
    EXPECT_EQ(g_Simulator->State(), Simulator::kEndMission);
}

}  // namespace
