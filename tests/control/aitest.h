// What the AI aircraft tests share: a fighter type the autopilot can fly,
// AI aircraft built in their blocks as the database builds them (object,
// then its controller), an empty flight to hold them and the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "control/aiair.h"
#include "shell/gameclock.h"
#include "tests/world/wotest.h"
#include "world/aircraft.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/woinit.h"

namespace aitest {

constexpr uint16_t kFighter = 90;
constexpr uint16_t kHelicopter = 91;
constexpr int32_t kCeiling = 12000;
constexpr int32_t kCruise = 200;

objprop::Database Properties();

// Flying north (+x), level.
inline Mat3x3 LevelNorth() { return Mat3x3(1, 0, 0, 0, -1, 0, 0, 0, -1); }

class AITest : public wotest::World {
protected:
    void SetUp() override;
    void TearDown() override;
    // More types for a test's own objects, before the world starts.
    virtual void AddTypes(objprop::Database& properties, wodtable::Table& types) { (void)properties, (void)types; }

    // An AI aircraft of the fighter type at the position (whole units),
    // flying north level at speed, in the flight when one is given.
    AIAircraft* Make(float x, float y, float z, float speed = 200.0f, Flight* group = nullptr, int skill = 4,
                     uint16_t type = kFighter);
    // One frame of dt seconds: the clock moves, then Move and Think.
    static void Frame(AIAircraft* ai, float dt = 0.05f);
    static void Advance(float dt) {
        GameClock::SetGameTime(GameClock::GameTime() + static_cast<uint32_t>(dt * 1000.0f + 0.5f));
    }

    std::unique_ptr<ObjectManager> manager;
    Flight flight;

private:
    std::vector<WorldObject*> made_;
};

}  // namespace aitest
