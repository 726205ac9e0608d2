// The autopilot: every maneuver programme ends, waits last their time, the
// speed law keeps to the flight model's limits, take-off leaves the ground
// and the waypoint task reaches its point.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/control/aitest.h"

namespace {

using aitest::AITest;

// Flying() leaves an aircraft in level flight at height 3000 with a steering point 3000 ahead, and
// Run() then plays a programme against the manual clock until the pilot reports it over. Tests
// that need other steering or attitude change it after Flying() and before they start the
// programme.
class AutoPilotTest : public AITest {
protected:
    AIAircraft* Flying() {
        AIAircraft* ai = Make(0, 0, 3000, 200);
        ai->SetManeuverState(AIAircraft::STATE_CAP);
        ai->Pilot().Reset();
        // A point straight ahead at the same height.
        ai->Steering().SetPosition(WOPosition{Fint(3000.0f), Fint(0.0f), Fint(3000.0f)});
        return ai;
    }
    // Steps the running programme frame by frame; the frames it took, or -1.
    static int Run(AIAircraft* ai, int limit = 20000, float dt = 0.05f) {
        // The check comes before the step, so the result counts completed frames and is 0 when no
        // programme is running. The default limit is 20000 frames of 0.05 s, or 1000 s of flight.
        // A programme that ends in the very last frame allowed still gives -1.
        for (int frame = 0; frame < limit; ++frame) {
            if (!ai->Pilot().IsManeuvering()) return frame;
            // The clock moves first, then the model's limits are worked out for the same dt, so
            // the pilot's step sees both up to date. Steering follows the move, leaving its errors
            // ready for the next frame.
            Advance(dt);
            ai->Model().UpdateLimits(dt, false);
            ai->Pilot().StepManeuver();
            ai->Pilot().Step();
            ai->Steering().Update();
        }
        return -1;
    }
};

struct ProgrammeCase {
    int code;
    double a;
    float b;
};

class ProgrammeTest : public AutoPilotTest, public testing::WithParamInterface<ProgrammeCase> {};

// The check before Run() matters: Run() also returns 0 for a programme that never started, which
// would pass as one that ran out.
TEST_P(ProgrammeTest, EveryStepRunsOut) {
    AIAircraft* ai = Flying();
    ai->Pilot().StartManeuver(GetParam().code, GetParam().a, GetParam().b);
    EXPECT_TRUE(ai->Pilot().IsManeuvering());
    EXPECT_GE(Run(ai), 0) << "maneuver " << GetParam().code << " still at step " << ai->Pilot().StepIndex();
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ProgrammeTest,
    testing::Values(ProgrammeCase{1, 0.3, 0}, ProgrammeCase{2, 0.5, 1}, ProgrammeCase{6, 0, 0},
                    ProgrammeCase{7, 0, 0}, ProgrammeCase{8, 1.0, 0}, ProgrammeCase{10, 300, 0.5f},
                    ProgrammeCase{10, 20, 0.5f}, ProgrammeCase{12, 200, 0}, ProgrammeCase{13, 0, 0},
                    ProgrammeCase{14, 0.1, 150}, ProgrammeCase{16, 0, 0}, ProgrammeCase{18, 50, 0},
                    ProgrammeCase{19, 5, 0}, ProgrammeCase{20, 1, 0}, ProgrammeCase{21, 0.4, 0},
                    ProgrammeCase{21, -0.9, 0}, ProgrammeCase{22, 1, 0}, ProgrammeCase{23, -0.5, 0},
                    ProgrammeCase{24, 0.5, 0}, ProgrammeCase{25, 0, 0}, ProgrammeCase{26, 0, 0},
                    ProgrammeCase{27, -0.3, 0}, ProgrammeCase{28, 0, 0}, ProgrammeCase{29, 0, 0},
                    ProgrammeCase{30, 0.4, 0}, ProgrammeCase{31, 0.6, 0}, ProgrammeCase{32, 0, 0},
                    ProgrammeCase{33, 0, 0}, ProgrammeCase{34, 0, 0}));

TEST_F(AutoPilotTest, UnknownCodeEndsAtOnce) {
    AIAircraft* ai = Flying();
    // These are the codes from -1 to 35 that the list above leaves out. A new programme that takes
    // one of them has to move from here to that list.
    for (int code : {0, 3, 4, 5, 9, 11, 15, 17, 35, -1}) {
        ai->Pilot().StartManeuver(code, 1.0, 1.0f);
        EXPECT_FALSE(ai->Pilot().IsManeuvering()) << code;
        EXPECT_EQ(ai->Pilot().StepCount(), 0);
    }
}

TEST_F(AutoPilotTest, WaitLastsItsSecondsFromItsStart) {
    AIAircraft* ai = Flying();
    // The clock is already 7 s on when the wait starts, so a wait timed from zero, or from the
    // pilot's reset, would be over at once and fail the lower bound.
    Advance(7.0f);
    ai->Pilot().StartManeuver(8, 2.0);
    const int frames = Run(ai, 1000, 0.1f);
    // 2 s at 0.1 s a frame, the end seen on the frame after it passes.
    EXPECT_GE(frames, 20);
    // The upper bound leaves one frame for noticing the end and one for rounding, as 0.1 has no
    // exact float value.
    EXPECT_LE(frames, 22);
}

TEST_F(AutoPilotTest, LevelOffFromABankAndClimb) {
    AIAircraft* ai = Flying();
    ai->Model().RollBy(0.6);
    ai->Model().PitchBy(0.3);
    ai->Pilot().StartManeuver(20, 0.0);
    ASSERT_GE(Run(ai), 0);
    EXPECT_NEAR(ai->Pilot().BankAngle(), 0.0, 0.02);
    EXPECT_NEAR(ai->Pilot().PitchAngle(), 0.0, 0.02);
}

struct SpeedCase {
    float start, target, fraction;
};

class SetSpeedTest : public AutoPilotTest, public testing::WithParamInterface<SpeedCase> {};

// The limits depend on the current speed and the frame length, so the start speed is set first,
// and both limits are read before SetSpeed() can change anything.
TEST_P(SetSpeedTest, StaysWithinTheModelsLimitsAndReportsOnlyAFullStep) {
    AIAircraft* ai = Flying();
    WOOrient* orient = ai->OwnerObject()->Orient();
    orient->SetAuxA(GetParam().start);
    ai->Model().UpdateLimits(0.5, false);
    const float low = ai->Model().MinimumNextSpeed(), high = ai->Model().MaximumNextSpeed();
    const bool reached = ai->Pilot().SetSpeed(GetParam().target, GetParam().fraction);
    const float speed = orient->GetAuxA();
    // The start speed widens the permitted range, so an aircraft already outside its limits may
    // keep its speed. It may not go further out.
    EXPECT_GE(speed, std::min(low, GetParam().start) - 1e-3f);
    EXPECT_LE(speed, std::max(high, GetParam().start) + 1e-3f);
    // The comparison is exact on purpose: SetSpeed() has to store the target itself when it
    // returns true, and must return false when it stops anywhere short of it.
    EXPECT_EQ(reached, speed == GetParam().target) << speed;
}

INSTANTIATE_TEST_SUITE_P(Speeds, SetSpeedTest,
                         testing::Values(SpeedCase{200, 205, 1.0f}, SpeedCase{200, 900, 1.0f},
                                         SpeedCase{200, 900, 0.25f}, SpeedCase{200, 195, 1.0f},
                                         SpeedCase{200, 0, 1.0f}, SpeedCase{200, 200, 1.0f}));

// The flag is passed by reference and carries the state between calls. The first call starts
// programme 16 and leaves the flag true, and a call after the programme has ended clears it and
// returns true. A call with the flag already false returns true straight away.
TEST_F(AutoPilotTest, TakeOffRollsLiftsAndReportsOnceTheProgrammeEnds) {
    AIAircraft* ai = Make(0, 0, 0, 0);
    ai->Pilot().Reset();
    bool onGround = true;
    EXPECT_FALSE(ai->Pilot().TakeOff(onGround));
    EXPECT_TRUE(onGround);
    EXPECT_EQ(ai->Pilot().Maneuver(), 16);
    ASSERT_GE(Run(ai, 20000), 0);
    EXPECT_GT(ai->OwnerObject()->Position().z.Float(), 50.0f);
    EXPECT_GE(ai->OwnerObject()->Orient()->GetAuxA(), 149.0f);
    EXPECT_TRUE(ai->Pilot().TakeOff(onGround));
    EXPECT_FALSE(onGround);
    bool airborne = false;
    EXPECT_TRUE(ai->Pilot().TakeOff(airborne));
}

TEST_F(AutoPilotTest, FlyToWaypointTurnsOntoAPointBehind) {
    AIAircraft* ai = Flying();
    ai->Steering().SetPosition(WOPosition{Fint(-20000.0f), Fint(5000.0f), Fint(3500.0f)});
    float best = 1e9f;
    // 6000 frames of 0.05 s make 300 s. At speed 200 that is about 60000 of path for a point some
    // 20600 away, which leaves ample room for the turn.
    for (int frame = 0; frame < 6000; ++frame) {
        Advance(0.05f);
        ai->Model().UpdateLimits(0.05, false);
        ai->Steering().Update();
        // FlyToWaypoint() may itself start a programme, so it is called only while none is
        // running. Otherwise the running one is stepped to its end first.
        if (ai->Pilot().IsManeuvering())
            ai->Pilot().StepManeuver();
        else
            ai->Pilot().FlyToWaypoint(200, false);
        ai->Pilot().Step();
        // The closest approach is kept, not the last range, because the aircraft flies on past the
        // point in the frames that remain.
        best = std::min(best, ai->Steering().Range());
    }
    EXPECT_LT(best, 1000.0f);
}

struct HoverCase {
    float legLength;
    float speed;
    bool waits;
    float seconds;
};

class HelicopterTest : public AutoPilotTest, public testing::WithParamInterface<HoverCase> {};

// The wait is leg length over speed: 2000 at 100 gives 20 s, and at rest the cruise speed stands
// in for the zero divisor. A leg of length 0 gives no wait at all.
TEST_P(HelicopterTest, TakeOffWaitsTheLegAtItsSpeedOrCruiseFromRest) {
    for (float x : {0.0f, GetParam().legLength}) {
        Waypoint w;
        w.position = WOPosition{Fint(x), Fint(0.0f), Fint(300.0f)};
        flight.Route().Append(w);
    }
    flight.StartRoute();
    // Advancing once puts the route on its second point, so that there is both a previous and a
    // current waypoint to measure the leg between.
    flight.AdvanceWaypoint();
    AIAircraft* ai = Make(0, 0, 0, GetParam().speed, &flight, 4, aitest::kHelicopter);
    ai->Pilot().Reset();
    bool onGround = true;
    EXPECT_FALSE(ai->Pilot().TakeOff(onGround));
    // Unlike the aeroplane above, the helicopter counts as airborne from the first call, even
    // though that call returns false.
    EXPECT_FALSE(onGround);
    ASSERT_EQ(ai->Pilot().IsManeuvering(), GetParam().waits);
    if (GetParam().waits) {
        EXPECT_EQ(ai->Pilot().Maneuver(), 8);
        // A wait step holds its duration as a negative amount, so 20 s is stored as -20.
        EXPECT_NEAR(-ai->Pilot().StepAt(0).amount, GetParam().seconds, 1e-3);
        // Along the leg from the previous waypoint to the current one.
        const float along = flight.CurrentWaypoint()->position.x.Float() - flight.PreviousWaypoint()->position.x.Float();
        EXPECT_FLOAT_EQ(ai->OwnerObject()->Orient()->GetVelocity().x, along > 0 ? 1.0f : -1.0f);
    }
    // The wait has not been stepped here. The call returns true because the flag was cleared by
    // the first one.
    EXPECT_TRUE(ai->Pilot().TakeOff(onGround));
}

INSTANTIATE_TEST_SUITE_P(Legs, HelicopterTest,
                         testing::Values(HoverCase{2000, 100, true, 20}, HoverCase{2000, 0, true, 2000.0f / aitest::kCruise},
                                         HoverCase{0, 100, false, 0}));

TEST_F(AutoPilotTest, ChaseStyleComesFromTheEnvironmentOnce) {
    EXPECT_EQ(AutoPilot::ChaseStyle(), 1);
}

// Style 1 leaves a heading error below 0.005 rad alone; just above it the
// aircraft turns.
TEST_F(AutoPilotTest, FormationKeepingIgnoresTheSmallestErrors) {
    ASSERT_EQ(AutoPilot::ChaseStyle(), 1);
    // The angles lie close to the 0.005 threshold on both sides and with both signs, so a test on
    // the signed error would be caught.
    for (const double angle : {0.004, -0.0049, 0.0052, -0.006}) {
        AIAircraft* ai = Flying();
        ai->Steering().SetPosition(
            WOPosition{Fint(float(3000 * std::cos(angle))), Fint(float(3000 * std::sin(angle))), Fint(3000.0f)});
        ai->Steering().Update();
        // Confirms that the steering sees the intended error before the result is judged. Only the
        // size is compared, so the sign convention stays open.
        ASSERT_NEAR(std::fabs(ai->Steering().HeadingError()), std::fabs(angle), 1e-4) << angle;
        ai->Model().UpdateLimits(0.05f, false);
        Mat3x3 before, after;
        ai->OwnerObject()->GetOrientation(before);
        ai->Pilot().FormationSteer();
        ai->OwnerObject()->GetOrientation(after);
        // Row 0 is the nose direction. Near heading 0 a small turn shows almost wholly in m[0][1],
        // since the cosine in m[0][0] barely changes. A pure roll leaves the row as it is and does
        // not count as turning.
        const float turned = std::fabs(after.m[0][1] - before.m[0][1]) + std::fabs(after.m[0][0] - before.m[0][0]);
        if (std::fabs(angle) < 0.005)
            EXPECT_EQ(turned, 0.0f) << angle;
        else
            EXPECT_GT(turned, 0.0f) << angle;
    }
}

}  // namespace
