// A flight's sound for the world tests: the data set's sounds, voices and
// texts beside a test world's own archives, the render manager the flight
// start-up makes (its sound renderer started), and frames on the manual
// clock that run it as the simulator's frame does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "outside/sound/headless.h"
#include "platform/clock.h"
#include "render/rendman.h"
#include "shell/gameclock.h"
#include "shell/resource.h"
#include "tests/shell/simtest.h"
#include "tests/support/testsupport.h"

namespace flightsound {

class FlightSound {
public:
    // Before the world starts: the files go into its data folder, and the
    // real clock becomes the manual one.
    void CopyDataSet(const vextest::TempDir& data) {
        for (const auto& entry : std::filesystem::directory_iterator(simtest::DataSet())) {
            const std::string name = entry.path().filename().string();
            if (name == "voicecat.nob" || name == "soundcat.nob" || name == "flysound.nob" || name == "render.nob" ||
                name == "cockpit.nob" ||
                (name.rfind("strings", 0) == 0 && entry.path().extension() == ".tab"))
                std::filesystem::copy_file(entry.path(), data.file(name));
        }
        flysound_ = data.file("flysound.nob");
        platform::UseManualClock(1000);
    }
    // Once the world's resource system runs: the render manager is made and
    // started, as at a flight's start.
    void StartFlight() {
        GameClock::Term();
        GameClock::Init();
        sound::ClearStarts();
        ASSERT_GE(ResAdd(flysound_.c_str(), 1), 0);
        g_RenderManager = new RenderManager;
        g_RenderManager->Start();
    }
    // Before the world stops.
    void EndFlight() {
        delete g_RenderManager;
        g_RenderManager = nullptr;
        ResRemove("flysound.nob");
    }
    // After it.
    void Finish() { platform::UseRealClock(); }

    // Real time moves on by ms and the render manager runs one frame.
    static void Frame(uint32_t ms) {
        platform::AdvanceClock(ms);
        GameClock::UpdateReal();
        g_RenderManager->Calc();
        g_RenderManager->Render();
        g_RenderManager->Update();
    }

private:
    std::string flysound_;
};

}  // namespace flightsound
