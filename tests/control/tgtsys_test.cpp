// The target system's geometry: lead, closure, the on-tail test and the
// formation slot beside a leader, on the manual clock.
#include <gtest/gtest.h>

#include <cmath>

#include "control/tgtsys.h"
#include "platform/clock.h"
#include "shell/gameclock.h"
#include "tests/support/testsupport.h"
#include "tests/world/wotest.h"
#include "world/factory.h"
#include "world/formation.h"
#include "world/wogroup.h"
#include "world/woinit.h"

namespace {

// A member that knows its group.
class Member : public wotest::Thing {
public:
    using Thing::Thing;
    // The pointer is only kept, not owned; the group belongs to the fixture.
    void SetGroup(WOGroup* group) override { group_ = group; }
    WOGroup* Group() override { return group_; }
    const WOGroup* Group() const override { return group_; }

private:
    WOGroup* group_ = nullptr;
};

}  // namespace

// The name has to match the one in the type table of SetUp, through which the world creates its
// aircraft.
VEX_OBJECT_FACTORY(Create_TestMember, Member);

namespace {

class TestGroup : public WOGroup {
public:
    class Formation* Formation() override { return &formation_; }
    int Mission() const override { return 0; }
    // Held by value and left public, so that a test can append slot positions directly.
    class Formation formation_;
};

// Flying north (+x), level: the frame's y (right wing) and z (down) are the
// world's flipped.
constexpr Mat3x3 kLevelNorth(1, 0, 0, 0, -1, 0, 0, 0, -1);

// The direction must be level: with a z other than 0 the third row would no longer be
// perpendicular to the first. For (0, 1, 0) the rows are (0, 1, 0), (-1, 0, 0) and (0, 0, 1).
Mat3x3 Facing(const Vectort<float>& forward) {
    const Vectort<float> f = forward.Normalized();
    return Mat3x3(f.x, f.y, f.z, -f.y, f.x, 0, 0, 0, 1);
}

class TargetSystemTest : public wotest::World {
protected:
    void SetUp() override {
        wodtable::Table types;
        // With this entry the aircraft type is created as a Member, which is what makes the
        // static_cast in MakeMember valid.
        types.Add({wotest::kAircraft, {"Create_TestMember", "", "", "", "", "", ""}});
        Start(wotest::Properties(), types);
        own = MakeMember();
        target = MakeMember();
        // The switch comes before GameClock is started again, so game time counts from the manual
        // clock and moves only in Step.
        platform::UseManualClock();
        GameClock::Term();
        GameClock::Init();
        TargetSystem::ForgetAlignmentStyle();
        own->SetOrientation(kLevelNorth);
        // This is the owner's speed, 100 units per second, from which the lead test gets its time
        // to the target.
        own->Orient()->SetAuxA(100);
        system.Bind(own, own->Orient());
    }
    void TearDown() override {
        // The system lets go of its target and the group of its member before the objects are
        // deleted, so neither is left with a dangling pointer. QueueDelete only marks the objects;
        // DeleteQueued removes them while the world still runs.
        system.Clear();
        group.RemoveMember(target);
        for (Member* m : {own, target}) wod->QueueDelete(m);
        wod->DeleteQueued();
        group.formation_.positions.Clear();
        TargetSystem::ForgetAlignmentStyle();
        GameClock::Term();
        platform::UseRealClock();
        Stop();
    }
    Member* MakeMember() {
        WOInit init;
        init.SetType(wotest::kAircraft);
        init.id.Set(1, 1, wotest::kAircraft, 0);
        return static_cast<Member*>(wod->Create(init.type, -1, 0, &init));
    }
    // Both calls are needed: the first moves the platform's clock, the second makes the game clock
    // take up the new time.
    void Step(DWORD ms) {
        platform::AdvanceClock(ms);
        GameClock::Advance();
    }
    void Place(WorldObject& object, float x, float y, float z) {
        object.Position() = WOPosition(Fint(x), Fint(y), Fint(z));
    }

    Member* own = nullptr;
    Member* target = nullptr;
    TestGroup group;
    TargetSystem system;
};

TEST_F(TargetSystemTest, AStandingTargetGetsALeadOfFiftyPerSecond) {
    Place(*target, 1000, 0, 0);
    target->SetOrientation(Facing({0, 1, 0}));
    system.SetPursuitKind(TargetSystem::kLeadPursuit);
    system.Follow(target, false);
    // 1000 units at 100 per second: 10 s, 500 units ahead of its nose, to
    // the owner's left.
    EXPECT_NEAR(system.HeadingError(), -std::atan2(500.0, 1000.0), 1e-5);
    EXPECT_EQ(system.LeadSide(), -1.0f);
    EXPECT_NEAR(system.Aspect(), 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(system.Range(), 1000);

    // A new pursuit kind takes effect at the next Update, not at once.
    system.SetPursuitKind(TargetSystem::kPurePursuit);
    system.Update();
    EXPECT_NEAR(system.HeadingError(), 0.0, 1e-6) << "pure pursuit aims at the target itself";
    EXPECT_EQ(system.LeadSide(), -1.0f);
}

TEST_F(TargetSystemTest, ClosureNeedsFiveMillisecondsBetweenUpdates) {
    Place(*target, 1000, 0, 0);
    system.Follow(target, false);
    Step(1000);
    Place(*target, 900, 0, 0);
    system.Update();
    EXPECT_FLOAT_EQ(system.ClosureRate(), 100) << "closing by 100 in a second";
    Step(1);
    Place(*target, 800, 0, 0);
    system.Update();
    // Taken literally, 100 units in 1 ms would be 100000 per second; below five milliseconds the
    // rate is reported as 0.
    EXPECT_EQ(system.ClosureRate(), 0) << "1 ms apart";
}

TEST_F(TargetSystemTest, OnTailNeedsAnAspectAboveItsThreshold) {
    Place(*target, 1000, 0, 0);
    // The nose is written by hand rather than through Facing, whose normalizing would change the
    // value. With the target straight ahead, the aspect is then exactly m[0][0], which lets the
    // test stand right on the threshold.
    Mat3x3 m;
    m.m[0][0] = 0.98f;
    m.m[0][1] = 0.2f;
    target->SetOrientation(m);
    system.Follow(target, false);
    EXPECT_EQ(system.Aspect(), 0.98f);
    EXPECT_FALSE(system.IsOnTail()) << "exactly 0.98";
    m.m[0][0] = 0.9801f;
    target->SetOrientation(m);
    system.Update();
    EXPECT_TRUE(system.IsOnTail());

    // The target is moved off the owner's nose and turned to point straight away from it, so its
    // aspect stays near 1 and only the bearing decides. 0.17 radians passes, while 0.18 fails to
    // either side.
    for (float angle : {0.17f, 0.18f, -0.18f}) {
        Place(*target, 1000 * std::cos(angle), 1000 * std::sin(angle), 0);
        target->SetOrientation(Facing({std::cos(angle), std::sin(angle), 0}));
        system.Update();
        EXPECT_EQ(system.IsOnTail(), std::fabs(angle) < 0.174f) << angle;
    }
}

TEST_F(TargetSystemTest, MovingAndFixedPoints) {
    WOPosition waypoint(Fint(0.0f), Fint(2000.0f), Fint(0.0f));
    // The system keeps the address, not a copy: the changes to waypoint.x below reach it at the
    // next Update. The waypoint must therefore outlive the following.
    system.FollowPosition(&waypoint);
    EXPECT_EQ(system.Mode(), TargetSystem::kMovingPoint);
    EXPECT_EQ(system.Target(), nullptr);
    Step(500);
    waypoint.x = Fint(100.0f);
    system.Update();
    EXPECT_FLOAT_EQ(system.TargetSpeed(), 200) << "100 units in half a second";
    Step(1);
    // Moves 7 units in 1 ms; divided by the least step of 0.07 s that gives 100, not 7000.
    waypoint.x = Fint(107.0f);
    system.Update();
    EXPECT_NEAR(system.TargetSpeed(), 100, 1e-3) << "too short a step counts as 0.07 s";

    system.SetPosition(WOPosition(Fint(0.0f), Fint(0.0f), Fint(-300.0f)));
    EXPECT_NEAR(system.PitchError(), -M_PI / 2, 1e-6) << "straight below";
    Vectort<float> d;
    EXPECT_FLOAT_EQ(system.DirectionToPoint(d).z, -1);
    // The point coincides with the owner, so the direction comes back as a zero vector instead of
    // the result of a division by zero.
    system.SetPosition(own->Position());
    EXPECT_FLOAT_EQ(system.DirectionToPoint(d).Length(), 0) << "no direction to where it stands";
}

// The leader flying north (+x) banked 90 degrees right, slot 1 off its left
// wing: style 1 keeps the slot level, style 2 turns it with the bank.
class FormationSlotTest : public TargetSystemTest, public testing::WithParamInterface<int> {};

TEST_P(FormationSlotTest, TheSlotFollowsTheLeadersFrameByStyle) {
    // The style is remembered once read, so the variable has to be set before the old value is
    // forgotten, and both before Follow.
    vextest::ScopedEnv style("formationAlignmentStyle", std::to_string(GetParam()).c_str());
    TargetSystem::ForgetAlignmentStyle();
    group.AddMember(target);
    // Slot 0 is only a filler that puts the wanted offset at index 1.
    group.formation_.positions.Append(Vectort<Fint>{});
    group.formation_.positions.Append(Vectort<Fint>{Fint(-50.0f), Fint(100.0f), Fint(0.0f)});
    Place(*target, 5000, 0, 1000);
    target->SetOrientation(Mat3x3(1, 0, 0, 0, 0, -1, 0, 1, 0));
    // Set before Follow, because the point is read straight afterwards without an Update.
    system.SetSlotIndex(1);
    system.Follow(target, true);
    const Vectort<float> p = system.Point().ToFloat();
    switch (GetParam()) {
    case 0:
        EXPECT_EQ(system.Point(), target->Position()) << "style 0 aims at the leader";
        break;
    case 1:
        // Style 1 adds the offset along the world's axes: 5000 - 50, 0 + 100 and 1000 + 0.
        EXPECT_NEAR(p.x, 4950, 1e-2);
        EXPECT_NEAR(p.y, 100, 1e-2);
        EXPECT_NEAR(p.z, 1000, 1e-2);
        break;
    case 2: {
        WOPosition expected;
        // In the leader's frame y points along the right wing, so the offset's 100 to the left
        // becomes -100. The matrix maps that wing to -z, and -100 along it raises the slot by 100.
        target->Orient()->LocalToWorld(expected, Vectort<Fint>{Fint(-50.0f), Fint(-100.0f), Fint(0.0f)});
        EXPECT_EQ(system.Point(), expected);
        EXPECT_NEAR(p.z, 1000 + 100, 1e-2) << "the banked wing points up";
        break;
    }
    }
    // Only style 2 is really cut here, from 1100 to 1050; the other two already lie at 1000.
    system.ClampAltitude(0, 1050);
    EXPECT_LE(system.Point().z.Float(), 1050);
    }

INSTANTIATE_TEST_SUITE_P(Styles, FormationSlotTest, testing::Values(0, 1, 2));

}  // namespace
