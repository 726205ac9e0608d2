// One player aircraft in the test world, flown frame by frame the way the
// player's controller does: the stick is written before every frame and the
// model runs through Execute at 30 frames a second.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

#include "outside/arcade/arcade.h"
#include "outside/expert/expert.h"
#include "tests/flight/testowner.h"

namespace flighttest {

inline constexpr float kDt = 1.0f / 30.0f;
inline constexpr float kFeet = 3.28084f;
inline constexpr float kDegrees = 57.29578f;

enum class Kind { Arcade, Expert };
inline void PrintTo(Kind kind, std::ostream* os) { *os << (kind == Kind::Arcade ? "arcade" : "expert"); }

struct Flight {
    // Position in metres, speed in metres per second; ground is the height
    // of the world's ground in metres (the deck stays where it is).
    Flight(Kind kind, float x, float y, float z, float speed, float throttle, float fuel = 10000.0f,
           float ground = 0.0f) {
        owner.ground = ground;
        if (kind == Kind::Arcade)
            model = std::make_unique<ArcadeMdl>(&owner, x, y, z, 1.0f, 0.0f, 0.0f, speed, throttle, fuel);
        else
            model = std::make_unique<ExpertMdl>(&owner, x, y, z, 1.0f, 0.0f, 0.0f, speed, throttle, fuel);
        model->SetControls(&controls);
        model->Reset();
        controls.SetPercentThrust(throttle);
        position = {x, y, z};
    }

    void Frame() {
        controls.SetAil(ail);
        controls.SetStab(stab);
        controls.SetRudder(rudder);
        previous = position;
        model->Execute(kDt, &controls, &autopilot, position, orientation);
        time += kDt;
    }
    // Runs for the time, calling each before every frame; stops early when
    // until returns true. Returns whether it stopped early.
    bool Run(float seconds, const std::function<void()>& each = {}, const std::function<bool()>& until = {}) {
        int frames = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < frames; ++i) {
            if (each) each();
            Frame();
            if (until && until()) return true;
        }
        return false;
    }

    TestOwner owner;
    ControlInput controls;
    AutoPilotInput autopilot;
    std::unique_ptr<JetMdl> model;
    float ail = 0.0f, stab = 0.0f, rudder = 0.0f;
    Vectort<float> position, previous;
    Mat3x3 orientation;
    float time = 0.0f;
};

}  // namespace flighttest
