// What the dispatcher's tests share: a flight's process-wide state with a
// simulator of the program's own links, a manual clock, and nothing paused.
#pragma once

#include <gtest/gtest.h>

#include "control/playerctl.h"
#include "outside/sound/sound.h"
#include "platform/clock.h"
#include "render/viewman.h"
#include "shell/flywnd.h"
#include "shell/gameclock.h"
#include "shell/keyacts.h"
#include "shell/simulator.h"

namespace keytest {

class FlightState : public ::testing::Test {
protected:
    FlightState() {
        platform::UseManualClock(1000);
        GameClock::Term();
        GameClock::Init();
        Clear();
        g_Simulator = &simulator;
    }
    ~FlightState() override {
        g_Simulator = nullptr;
        Clear();
        GameClock::Term();
        platform::UseRealClock();
    }

    Simulator simulator;

private:
    static void Clear() {
        g_FlightPaused = false;
        g_PauseSource = kPauseRequest;
        g_DebugFlyMode = false;
        ChaseDebugCounter = 0;
        Sound::PauseAll(false);
        Sound::SetTotalVolume(100);
    }
};

}  // namespace keytest
