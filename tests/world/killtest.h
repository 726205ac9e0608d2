// The world the kill and creation tests share: fighters, a ground unit, a
// missile and a bullet that know their groups, effects with the ballistic
// controller for wrecks and debris, and an object manager watching the
// losses it records.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "campaign/campaign.h"
#include "shell/gameclock.h"
#include "shell/randtab.h"
#include "tests/support/testsupport.h"
#include "tests/world/worldtest.h"
#include "tests/world/wotest.h"
#include "world/objman.h"

namespace killtest {

// A test object that belongs to its group.
class Member : public wotest::TestObject {
public:
    using TestObject::TestObject;
    void SetGroup(WOGroup* group) override { group_ = group; }
    WOGroup* Group() override { return group_; }
    const WOGroup* Group() const override { return group_; }

private:
    WOGroup* group_ = nullptr;
};

enum Type : uint16_t {
    kFighter = 1,   // aircraft, 100 hit points, wreck, two debris pieces
    kTank = 2,      // ground force, 50 hit points, wreck and one piece
    kMissile = 3,   // weapon, leaves a fragment in the air or a second one low
    kBullet = 4,    // weapon of subcategory 4
    kSmoke = 5,     // effect
    kLaunched = 7,  // a weapon of the weapon class
    kBlast = 34,    // the default explosion: an exploding effect
    kCrater = 35,
    kClod = 36,
    kExplosion = 50,  // the explosion effect of every surface kind
    kMarker = 53,     // the target point
    kSplash = 54,     // the surface effect
    kWreck = 60,
    kWing = 62,
    kEngine = 63,
    kFragment = 66,
};
inline constexpr int32_t kIntactModel = 901;  // the fighter's wreck value

// A flight that takes a tasking value.
class TaskedFlight : public worldtest::TestFlight {
public:
    TaskedFlight(int side, int number, int32_t tasking) 
        : worldtest::TestFlight(WOGroup::kFlight, side, number), tasking(tasking) {}
    int32_t ElementValue() const override { return tasking; }
    int32_t tasking;
};

class Watch : public worldtest::Recorder {
public:
    void Destruction(const DestructionRecord& record) override { records.push_back(record); }
    std::vector<DestructionRecord> records;
};

objprop::Database Properties();
wodtable::Table ObjectTypes();

class KillWorld : public wotest::World {
protected:
    void SetUp() override;
    void TearDown() override;

    // A member of a new flight (or of flight when given), at a position.
    WorldObject* Fighter(int side = 1, TaskedFlight* flight = nullptr, bool player = false);
    WorldObject* Object(uint16_t type, int side = 1, bool withRenderer = true, WOGroup* group = nullptr);
    TaskedFlight* NewFlight(int side, int32_t tasking = 0);
    worldtest::TestGroup* NewLegion(int side);
    // Objects of a type in the database (not queued for deletion).
    int Count(uint16_t type) const;
    // One frame of game time ms long: the loose objects and groups move,
    // then the end of the frame and the database's deletions.
    void Frame(uint32_t ms);

    vextest::LogCapture log;
    std::vector<std::unique_ptr<WOGroup>> groups;
    std::unique_ptr<ObjectManager> manager;
    Watch watch;
};

}  // namespace killtest
