// Headless flights of both player flight models over a flat test world.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "flight/tables.h"
#include "tests/flight/testflight.h"

namespace {

using flighttest::Flight;
using flighttest::Kind;
using flighttest::TestOwner;
using flighttest::kDegrees;
using flighttest::kDt;
using flighttest::kFeet;

// Parameterised on the model kind: each TEST_P body below runs once with an ArcadeMdl and once
// with an ExpertMdl, since Flight's constructor picks the class from GetParam(). A limit changed
// in such a test therefore has to hold for both models.
class Models : public testing::TestWithParam<Kind> {};

INSTANTIATE_TEST_SUITE_P(Flight, Models, testing::Values(Kind::Arcade, Kind::Expert),
                         [](const testing::TestParamInfo<Kind>& info) {
                             // googletest builds the test's full name from this string, so it has
                             // to be unique per value and free of spaces and punctuation.
                             return info.param == Kind::Arcade ? "Arcade" : "Expert";
                         });

TEST_P(Models, RestsOnTheRunwayWithGearDown) {
    // The start height of 0 is below the resting height. The aircraft is expected to settle at
    // ground height plus clearance, 0 + 2 = 2 m.
    Flight f(GetParam(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(f.model->OnRunway());
    EXPECT_FALSE(f.model->Airborne());
    EXPECT_EQ(f.model->FlightMode(), 0);
    EXPECT_EQ(f.model->GearState(), 1);
    EXPECT_EQ(f.model->PosGear(), 1.0f);
    // Nothing here has touched the brake, so this is the state that Flight's construction leaves.
    // Tests that need to roll have to release it first.
    EXPECT_TRUE(f.controls.WheelBrakeEngaged());
    f.controls.SetPercentThrust(0.3f);  // the brakes hold against part power
    f.Run(10.0f);
    EXPECT_NEAR(f.position.x, 0.0f, 1e-3f);
    EXPECT_NEAR(f.position.y, 0.0f, 1e-3f);
    EXPECT_NEAR(f.position.z, TestOwner::kClearance, 1e-3f);
    EXPECT_EQ(f.model->SpeedMeters(), 0.0f);
    EXPECT_EQ(f.model->Alpha(), 0.0f);
    EXPECT_NEAR(f.model->GForce(), 1.0f, 1e-3f);
    EXPECT_NEAR(f.model->Theta(), 0.0f, 1e-3f);
    // The command reads in percent, so a thrust of 0.3 should approach 30; above 29 leaves room
    // for the last of the spool-up.
    EXPECT_GT(f.model->ThrottleCommandL(), 29.0f);  // the engines spooled up
    EXPECT_GT(f.model->LeftEngineFuelFlow(), 0.0f);
    EXPECT_LT(f.model->FuelStatus(), 10000.0f);
    EXPECT_EQ(f.owner.crashes, 0);
}

TEST_P(Models, TakesOffWithin2000Metres) {
    Flight f(GetParam(), 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    f.controls.SetWheelBrakeEngaged(false);
    f.controls.SetFlap(0.5f);
    f.stab = -0.7f;
    // Run returns true just when the predicate fired, so a false result means 60 seconds passed on
    // the ground. The ASSERT stops the test there, because the climb below means nothing without a
    // lift-off.
    ASSERT_TRUE(f.Run(60.0f, {}, [&] { return f.model->Airborne(); }));
    // The aircraft started at x = 0, so its x at lift-off is the length of the ground run.
    EXPECT_LT(f.position.x, 2000.0f);
    EXPECT_EQ(f.model->FlightMode(), 2);
    EXPECT_FALSE(f.model->OnRunway());
    // Climb away: pull for two seconds, then let the stick go.
    f.stab = -0.5f;
    f.Run(2.0f);
    f.stab = 0.0f;
    f.Run(10.0f);
    EXPECT_GT(f.position.z, 60.0f);
    EXPECT_GT(f.model->VerticalSpeed(), 0.0f);
    EXPECT_TRUE(f.model->Airborne());
    EXPECT_EQ(f.owner.crashes, 0);
}

TEST_P(Models, TrimmedLevelFlightHoldsAltitude) {
    Flight f(GetParam(), 0.0f, 0.0f, 3000.0f, 200.0f, 0.25f);
    float worst = 0.0f;
    // The second argument is left empty and the predicate serves as an observer: it runs after
    // each of the 1800 frames, and returning false keeps the flight going. Tracking the worst
    // error catches a slow oscillation that a check at the end could miss.
    f.Run(60.0f, {}, [&] {
        worst = std::max(worst, std::fabs(f.position.z - 3000.0f));
        return false;
    });
    EXPECT_LT(worst, 30.0f);
    EXPECT_NEAR(f.model->Phi(), 0.0f, 0.1f);
    EXPECT_NEAR(f.model->Psi(), 0.0f, 0.1f);
    EXPECT_GT(f.model->SpeedMeters(), 150.0f);
    EXPECT_LT(f.model->FuelStatus(), 10000.0f);
    EXPECT_NEAR(f.model->ThrottleCommandR(), 25.0f, 0.01f);
}

TEST_P(Models, CatapultHoldsThenLaunchesToFlyingSpeed) {
    float x0 = TestOwner::kDeckStart + 10.0f;
    Flight f(GetParam(), x0, 0.0f, TestOwner::kDeckHeight + TestOwner::kClearance, 0.0f, 1.0f);
    EXPECT_NEAR(f.position.z, TestOwner::kDeckHeight + TestOwner::kClearance, 1e-3f);
    f.controls.SetWheelBrakeEngaged(false);
    f.controls.SetFlap(1.0f);
    f.controls.SetAfterburnerEngaged(true);
    // The hold has to be on before the frames run: the brakes are off and the throttle is full, so
    // the hold is what keeps the aircraft at x0 while the engines spool up.
    f.model->SetCatapultHold(true);
    f.Run(5.0f);
    EXPECT_NEAR(f.position.x, x0, 1e-3f);
    EXPECT_EQ(f.model->SpeedMeters(), 0.0f);
    EXPECT_GT(f.model->ThrottleCommandL(), 100.0f);  // in afterburner

    // The release, as the controller does it.
    f.model->SetCatapultHold(false);
    // The hold is cleared before the catapult is set, so the two states do not overlap.
    f.model->OnCatapult(true);
    float released = f.time;
    ASSERT_TRUE(f.Run(3.0f, {}, [&] { return f.model->SpeedKnots() >= 130.0f; }));
    EXPECT_LE(f.time - released, 3.0f);
    // The test does not switch the catapult off. These two seconds let the stroke end, and the
    // model is expected to clear the flag itself.
    f.Run(2.0f);
    EXPECT_FALSE(f.model->OnCatapult());
    f.stab = -0.4f;
    f.Run(3.0f);
    f.stab = 0.0f;
    // Ends the flight early if the aircraft sinks below 5 m, well under the 20 m deck. The height
    // check below then fails on that sink instead of on whatever a longer flight would lead to.
    f.Run(10.0f, {}, [&] { return f.position.z < 5.0f; });
    EXPECT_TRUE(f.model->Airborne());
    EXPECT_GT(f.position.z, TestOwner::kDeckHeight);
    EXPECT_EQ(f.owner.crashes, 0);
}

TEST_P(Models, TheWireStopsTheAircraft) {
    float x0 = TestOwner::kDeckStart + 50.0f;
    Flight f(GetParam(), x0, 0.0f, TestOwner::kDeckHeight + TestOwner::kClearance, 0.0f, 1.0f);
    f.controls.SetWheelBrakeEngaged(false);
    f.model->SetSpeed(65.0f);  // rolling in at 126 knots
    f.model->OnWire(true);
    f.Run(5.0f);
    EXPECT_EQ(f.model->SpeedMeters(), 0.0f);
    // The table holds the run-out in feet, while positions are in metres.
    float runout = DAT[DatWireRunout] / kFeet;
    EXPECT_LT(f.position.x - x0, runout + 1.0f);
    // The lower bound catches a wire that stops the aircraft far too abruptly; the upper bound
    // above allows one metre over the nominal run-out.
    EXPECT_GT(f.position.x - x0, 0.5f * runout);
    float stopped = f.position.x;
    f.Run(2.0f);  // the engines at full power do not pull it off the wire
    // Exact equality is meant: a stopped aircraft must not creep at all, even by a rounding error
    // per frame.
    EXPECT_EQ(f.position.x, stopped);
    f.model->OnWire(false);
    f.Run(2.0f);
    // Moving off again after the release shows that it was the wire that held the aircraft, and
    // not brakes or a lack of thrust.
    EXPECT_GT(f.position.x, stopped + 5.0f);
}

// The catapult's run is over the deck; at lift-off the model's velocity is
// the run's plus the deck's, so the ship's speed is wind over the wings.
TEST_P(Models, TheCatapultLaunchesWithTheWindOverTheDeck) {
    // Flies one launch and hands back two speeds: the return value is the speed on the first
    // airborne frame, and runKnots is the last speed seen while still on the deck.
    auto liftOff = [&](float shipSpeed, float& runKnots) {
        float x0 = TestOwner::kDeckStart + 10.0f;
        Flight f(GetParam(), x0, 0.0f, TestOwner::kDeckHeight + TestOwner::kClearance, 0.0f, 1.0f);
        f.owner.shipSpeed = shipSpeed;
        f.controls.SetWheelBrakeEngaged(false);
        f.controls.SetFlap(1.0f);
        f.model->SetCatapultHold(true);
        f.Run(3.0f);
        f.model->SetCatapultHold(false);
        f.model->OnCatapult(true);
        runKnots = 0.0f;
        EXPECT_TRUE(f.Run(10.0f, {}, [&] {
            // The predicate runs after the frame, so on the lift-off frame this line is skipped
            // and runKnots keeps the value of the frame before. Without the condition it would be
            // overwritten with the speed that already includes the ship's.
            if (!f.model->Airborne()) runKnots = f.model->SpeedKnots();
            return f.model->Airborne();
        }));
        return f.model->SpeedKnots();
    };
    constexpr float kShip = 28.0f * 0.514444f;  // 28 kt
    float stillRun = 0.0f, movingRun = 0.0f;
    const float still = liftOff(0.0f, stillRun), moving = liftOff(kShip, movingRun);
    EXPECT_NEAR(still, stillRun, 1.0f);
    // For example, a run of 140 knots over the deck should become about 168 knots in the air with
    // the ship making 28.
    EXPECT_NEAR(moving, movingRun + 28.0f, 1.5f);
    // Asking for 20 knots and not the full 28 leaves room for the two deck runs to end at slightly
    // different speeds.
    EXPECT_GT(moving, still + 20.0f);
    EXPECT_GT(movingRun, 130.0f);  // the stroke alone gives the end speed
}

// Touching down on a moving deck the roll goes on at the speed over the
// deck, and that is what the wire stops: gently at the closure's rate.
TEST_P(Models, TheWireStopsTheSpeedOverTheDeck) {
    auto trap = [&](float shipSpeed, float& overDeck, float& hardest) {
        float x0 = TestOwner::kDeckStart + 20.0f;
        // Half a metre above the resting height, so the flight begins airborne and the touchdown
        // is the model's own. The speed is 145 knots in metres per second, about 74.6.
        Flight f(GetParam(), x0, 0.0f, TestOwner::kDeckHeight + TestOwner::kClearance + 0.5f, 145.0f * 0.514444f,
                 0.6f);
        f.owner.shipSpeed = shipSpeed;
        f.controls.SetGearDown(true);
        // Setting the position directly spares the gear's travel time; the aircraft reaches the
        // deck long before the gear would be down.
        f.model->SetPosGear(1.0f);
        f.stab = 0.3f;
        EXPECT_TRUE(f.Run(3.0f, {}, [&] { return !f.model->Airborne(); }));
        // Read after the touchdown and before the wire is set, so this is the closure speed that
        // the wire has to absorb.
        overDeck = f.model->SpeedKnots();
        f.stab = 0.0f;
        f.model->OnWire(true);
        hardest = 0.0f;
        f.Run(5.0f, {}, [&] {
            // Deceleration is negative, so the minimum is the hardest braking; starting from zero
            // ignores any forward acceleration.
            hardest = std::min(hardest, f.model->AccelMeters());
            return false;
        });
        EXPECT_EQ(f.model->SpeedMeters(), 0.0f);
        EXPECT_EQ(f.owner.crashes, 0);
    };
    constexpr float kShip = 28.0f * 0.514444f;
    float stillSpeed = 0.0f, stillDecel = 0.0f, movingSpeed = 0.0f, movingDecel = 0.0f;
    trap(0.0f, stillSpeed, stillDecel);
    trap(kShip, movingSpeed, movingDecel);
    EXPECT_NEAR(movingSpeed, stillSpeed - 28.0f, 1.5f);
    // The run-out is the same, so the deceleration goes with the square of
    // the closure.
    const float ratio = (movingSpeed * movingSpeed) / (stillSpeed * stillSpeed);
    // Stopping over a fixed distance d takes a = v² / 2d. With 145 and 117 knots the ratio is
    // about 13689 / 21025 = 0.65, so the moving deck should need roughly two thirds of the
    // braking.
    EXPECT_NEAR(movingDecel / stillDecel, ratio, 0.1f);
}

// The owner knows a deck's edges first and may put the aircraft into the air
// or down on the deck itself: the model takes either as its own.
TEST_P(Models, TheOwnersLiftOffAndTouchdownOnAMovingDeckAreTheModels) {
    constexpr float kShip = 28.0f * 0.514444f;
    Flight f(GetParam(), TestOwner::kDeckStart + 10.0f, 0.0f, TestOwner::kDeckHeight + TestOwner::kClearance, 0.0f,
             1.0f);
    f.owner.shipSpeed = kShip;
    f.controls.SetWheelBrakeEngaged(false);
    f.model->SetSpeed(50.0f);  // rolling over the deck
    // One frame on the moving deck before the speed is read, so that rolling is a speed the model
    // has itself stepped and not just the value set above.
    f.Frame();
    const float rolling = f.model->SpeedKnots();
    f.model->LiftOff();
    // Applies the owner's lift-off at once, without a frame in between, so thrust and drag cannot
    // blur the comparison with the speed before it.
    f.model->FollowOwnersContact();
    EXPECT_NEAR(f.model->SpeedKnots(), rolling + 28.0f, 0.5f);

    Flight g(GetParam(), TestOwner::kDeckStart + 20.0f, 0.0f, TestOwner::kDeckHeight + TestOwner::kClearance + 0.3f,
             145.0f * 0.514444f, 0.6f);
    g.owner.shipSpeed = kShip;
    g.model->SetPosGear(1.0f);
    g.model->TouchDown();
    g.Frame();  // the step takes it first
    EXPECT_FALSE(g.model->Airborne());
    // 145 knots through the air over a deck moving at 28 is a roll of 117; the tolerance covers
    // what one frame on the deck can change.
    EXPECT_NEAR(g.model->SpeedKnots(), 145.0f - 28.0f, 2.0f);
    EXPECT_EQ(g.owner.crashes, 0);
}

TEST_P(Models, AltitudeHoldConvergesAndEndsOnAFullStick) {
    Flight f(GetParam(), 0.0f, 0.0f, 3000.0f, 200.0f, 0.3f);
    // The autopilot takes feet: 3300 m is about 10827 ft, a climb of 300 m from the start.
    f.autopilot.SetCommandedAltitude(3300.0f * kFeet);
    f.autopilot.SetAltitudeHoldEngaged(true);
    f.Run(60.0f);
    float worst = 0.0f;
    // The first 60 seconds are for the climb and any overshoot. The error is measured over the 30
    // seconds after them, so this tests that the height is held and not merely crossed.
    f.Run(30.0f, {}, [&] {
        worst = std::max(worst, std::fabs(f.position.z - 3300.0f));
        return false;
    });
    EXPECT_LT(worst, 30.0f);
    EXPECT_NEAR(f.model->VerticalSpeed(), 0.0f, 5.0f);
    // Just short of full travel, so the hold is expected to ignore it.
    f.stab = 0.9f;
    f.ail = 1.0f;  // a full roll stick is no pitch override
    f.Run(1.0f);
    EXPECT_TRUE(f.autopilot.AltitudeHoldEngaged());
    EXPECT_NEAR(f.position.z, 3300.0f, 30.0f);
    f.ail = 0.0f;
    f.stab = -1.0f;
    // One frame has to be enough: the full pull is written to the controls and the hold dropped
    // within the same Execute call.
    f.Frame();
    EXPECT_FALSE(f.autopilot.AltitudeHoldEngaged());
    EXPECT_EQ(f.autopilot.AutoPilotEngaged(), 0);
}

TEST_P(Models, HeadingHoldTurnsOntoTheCommandedHeading) {
    Flight f(GetParam(), 0.0f, 0.0f, 3000.0f, 200.0f, 0.35f);
    f.autopilot.SetTrueHeading(90.0f);
    f.autopilot.SetHeadingHoldEngaged(true);
    f.Run(60.0f);
    EXPECT_NEAR(f.model->Psi(), 90.0f, 2.0f);
    EXPECT_NEAR(f.model->Phi(), 0.0f, 3.0f);
    // Altitude hold is not engaged here, so the height may drift in the turn and the band is wide.
    EXPECT_NEAR(f.position.z, 3000.0f, 150.0f);
}

TEST_P(Models, ScriptedClimbReportsItsUnits) {
    Flight f(GetParam(), 0.0f, 0.0f, 1500.0f, 120.0f, 1.0f);
    f.controls.SetGearDown(true);
    f.model->SetPosGear(1.0f);
    // Command, position and state are set together so that the gear starts fully down. The
    // retraction ordered next is then a complete travel.
    f.model->SetGearState(1);
    ASSERT_EQ(f.model->GearState(), 1);
    f.controls.SetGearDown(false);
    std::vector<int> gear{1};
    auto watchGear = [&] {
        // Records a state only when it differs from the last one, so the list shows the sequence
        // whatever the number of frames spent in each state. The watcher has to be passed to each
        // Run below, or a change could slip by unseen.
        if (f.model->GearState() != gear.back()) gear.push_back(f.model->GearState());
        return false;
    };
    f.stab = -0.45f;
    f.Run(2.0f, {}, watchGear);
    f.stab = 0.0f;
    f.Run(4.0f, {}, watchGear);

    // Wings level in the climb: pitch = flight path + angle of attack.
    float speedFeet = f.model->SpeedMeters() * kFeet;
    float climb = f.model->VerticalSpeed();
    // The reported climb rate is in feet per second. Here it is compared with the height gained in
    // the last frame, as previous is stored just before the model steps.
    EXPECT_NEAR(climb, (f.position.z - f.previous.z) * kFeet / kDt, 1.0f);
    EXPECT_GT(climb, 20.0f);
    // Both speeds are in feet per second, so the quotient is the sine of the climb angle. A climb
    // of 50 at a speed of 400 gives 0.125, or about 7.2 degrees.
    float path = std::asin(climb / speedFeet);
    EXPECT_GT(f.model->Alpha(), 0.0f);
    EXPECT_LT(f.model->Alpha(), 0.35f);  // radians
    // Alpha and path are in radians, Theta in degrees. The plain sum holds only with the wings
    // level, which is why this check comes before the roll.
    EXPECT_NEAR(f.model->Theta(), (path + f.model->Alpha()) * kDegrees, 0.5f);
    // Row 0 is the nose direction, so its vertical component is the sine of the pitch.
    EXPECT_NEAR(f.model->Theta(), std::asin(f.orientation.m[0][2]) * kDegrees, 0.01f);
    EXPECT_NEAR(f.model->Beta(), 0.0f, 0.01f);

    // Roll into a right bank and hold it.
    f.ail = 0.5f;
    f.Run(1.0f, {}, watchGear);
    f.ail = 0.0f;
    f.Run(1.0f, {}, watchGear);
    // Both components are negated because row 2 points down in level flight: m[2][2] = -1 and
    // m[1][2] = 0 give a bank of zero.
    float bank = std::atan2(-f.orientation.m[1][2], -f.orientation.m[2][2]) * kDegrees;
    EXPECT_NEAR(f.model->Phi(), bank, 0.01f);
    EXPECT_GT(f.model->Phi(), 15.0f);  // degrees
    EXPECT_LT(f.model->Phi(), 60.0f);
    EXPECT_NEAR(f.model->Beta(), 0.0f, 0.02f);
    // Down, travelling, up: the state must pass through 3 exactly once, with no jump from 1 to 0.
    EXPECT_EQ(gear, (std::vector<int>{1, 3, 0}));
    EXPECT_EQ(f.model->PosGear(), 0.0f);
}

TEST_P(Models, GearAndFlapsTravel) {
    Flight f(GetParam(), 0.0f, 0.0f, 1500.0f, 110.0f, 0.6f);
    EXPECT_EQ(f.model->GearState(), 0);
    EXPECT_TRUE(f.model->GearCommandValid());
    f.controls.SetGearDown(true);
    f.controls.SetFlap(0.5f);
    f.Frame();
    // State 3 means travelling, for the gear and the flaps alike, and must show after a single
    // frame.
    EXPECT_EQ(f.model->GearState(), 3);
    EXPECT_EQ(f.model->FlapState(), 3);
    f.Run(DAT[DatGearTime] + 0.1f);
    EXPECT_EQ(f.model->GearState(), 1);
    EXPECT_EQ(f.model->FlapState(), 1);
    // Half of a 45 degree travel is 22.5 degrees, and the position is reported in radians: about
    // 0.3927.
    EXPECT_NEAR(f.model->PosFlapsAverage(), 0.5f * 45.0f / kDegrees, 1e-5f);
    f.controls.SetFlap(1.0f);
    f.Run(1.1f);
    // The flap states used here are 0 for up, 1 for partly down, 2 for fully down and 3 for
    // travelling.
    EXPECT_EQ(f.model->FlapState(), 2);
    // Flaps blow back up above their limit speed.
    f.model->SetSpeed(200.0f);
    EXPECT_FALSE(f.model->FlapCommandValid());
    f.Run(3.0f);
    // The flap command is still 1.0; it is the speed that brings the flaps up.
    EXPECT_EQ(f.model->FlapState(), 0);
}

TEST_P(Models, AHardTouchdownIsACrashOnlyForTheExpert) {
    Flight f(GetParam(), 0.0f, 0.0f, 12.0f, 80.0f, 0.2f);
    f.controls.SetGearDown(true);
    f.model->SetPosGear(1.0f);
    f.stab = 0.7f;
    ASSERT_TRUE(f.Run(10.0f, {}, [&] { return !f.model->Airborne(); }));
    EXPECT_EQ(f.model->FlightMode(), 0);
    EXPECT_TRUE(f.model->OnRunway());
    EXPECT_NEAR(f.position.z, TestOwner::kClearance, 1e-3f);
    // Both models end on the runway in the same state. The difference is the owner's Crash call,
    // which the expert model must make once and the arcade model not at all.
    EXPECT_EQ(f.owner.crashes, GetParam() == Kind::Expert ? 1 : 0);
}

TEST_P(Models, AFrameMadeOfFineStepsFliesTheSame) {
    Flight f(GetParam(), 0.0f, 0.0f, 3000.0f, 200.0f, 0.3f);
    Flight g(GetParam(), 0.0f, 0.0f, 3000.0f, 200.0f, 0.3f);
    f.Run(5.0f);
    // Thirty steps of a sixth of a second against f's 150 frames of a thirtieth: 5 seconds either
    // way. The long steps go straight to Execute, so the model has to divide them itself to end
    // within 2 m.
    for (int i = 0; i < 30; ++i) g.model->Execute(5.0f / 30.0f, &g.controls, &g.autopilot, g.position, g.orientation);
    EXPECT_NEAR(f.position.x, g.position.x, 2.0f);
    EXPECT_NEAR(f.position.z, g.position.z, 2.0f);
    // Nonsense steps leave the model where it is.
    Vectort<float> before = g.position;
    // A NaN fails every ordered comparison, so a guard written as dt <= 0 would let it through and
    // spoil the position.
    for (float dt : {0.0f, -1.0f, NAN}) g.model->Execute(dt, &g.controls, &g.autopilot, g.position, g.orientation);
    EXPECT_EQ(before, g.position);
}

TEST_P(Models, SetDirectionKeepsTheAirflow) {
    Flight f(GetParam(), 0.0f, 0.0f, 3000.0f, 200.0f, 0.3f);
    float alpha = f.model->Alpha();
    Mat3x3 turned = f.model->WorldOrient();
    turned.PreRotateZ(0.5);
    f.model->SetDirection(turned);
    f.Frame();
    // The velocity has to turn along with the nose. If it kept its old direction, the airflow
    // would come from the side and beta would jump.
    EXPECT_NEAR(f.model->Alpha(), alpha, 0.01f);
    EXPECT_NEAR(f.model->Beta(), 0.0f, 0.01f);
    f.model->SetDirection(Mat3x3(0, 0, 0, 0, 0, 0, 0, 0, 0));  // ignored
    f.Frame();
    // An all-zero matrix has no directions to fly by; had it been taken over, the position could
    // become NaN.
    EXPECT_TRUE(std::isfinite(f.position.x));
}

TEST(Arcade, NeverStallsOrSpins) {
    Flight f(Kind::Arcade, 0.0f, 0.0f, 3000.0f, 110.0f, 0.5f);
    // Takes the limiter away, so that the bound on alpha has to come from the arcade model itself
    // under full pull and full rudder.
    f.model->AlphaLimiterToggle();
    f.stab = -1.0f;
    f.rudder = 1.0f;
    float highest = 0.0f;
    f.Run(20.0f, {}, [&] {
        highest = std::max(highest, f.model->Alpha() * kDegrees);
        EXPECT_FALSE(f.model->SpinWarning());
        return false;
    });
    // Params gives its angles in degrees, hence the conversion of alpha above; half a degree
    // allows for overshoot.
    EXPECT_LE(highest, f.model->Params().alphaMax + 0.5f);
    EXPECT_LT(f.model->Params().alphaMax, 34.0f);
}

TEST(Expert, LimiterOffDepartsAndSpinsAndRecovers) {
    Flight f(Kind::Expert, 0.0f, 0.0f, 3000.0f, 110.0f, 0.5f);
    // With the limiter on the same controls do not spin.
    f.stab = -1.0f;
    f.rudder = 1.0f;
    // False is the wanted result: ten seconds went by without a spin warning.
    EXPECT_FALSE(f.Run(10.0f, {}, [&] { return f.model->SpinWarning(); }));
    EXPECT_LE(f.model->Alpha() * kDegrees, f.model->Params().alphaLimit + 0.5f);

    f.model->AlphaLimiterToggle();
    ASSERT_TRUE(f.Run(20.0f, {}, [&] { return f.model->SpinWarning(); }));
    // The sign follows the rudder, which is held at +1 from the start. The recovery below relies
    // on it when it picks a roll stick of the same sign.
    EXPECT_GT(f.model->SpinDirection(), 0.0f);
    f.Run(3.0f);
    EXPECT_TRUE(f.model->SpinWarning());
    EXPECT_LT(f.model->VerticalSpeed(), 0.0f);
    // Stick into the spin, not pulling.
    f.stab = 0.0f;
    f.rudder = 0.0f;
    f.ail = 1.0f;
    EXPECT_TRUE(f.Run(5.0f, {}, [&] { return !f.model->SpinWarning(); }));
    EXPECT_EQ(f.model->SpinDirection(), 0.0f);
}

// The same 4 g pull-up costs the expert more speed than the arcade model.
TEST(Expert, BleedsMoreEnergyInAHardPull) {
    auto speedAfterPull = [](Kind kind) {
        Flight f(kind, 0.0f, 0.0f, 3000.0f, 220.0f, 0.5f);
        // The stick response is cubic, so the cube root turns a wanted load into a deflection. 4 g
        // is 3 g above level flight: with a maximum of 9 the share would be 3 / 8 = 0.375 and the
        // stick 0.72.
        float pull = 3.0f / (f.model->Params().maxLoadFactor - 1.0f);
        f.stab = -std::cbrt(pull);
        f.Run(6.0f);
        // Confirms that the pull really produced 4 g; otherwise the two speeds would not be
        // comparable.
        EXPECT_NEAR(f.model->GForce(), 4.0f, 0.5f);
        return f.model->SpeedMeters();
    };
    EXPECT_LT(speedAfterPull(Kind::Expert), speedAfterPull(Kind::Arcade) - 5.0f);
}

TEST(Arcade, MoveHiFiFliesTheSameInFinerSteps) {
    TestOwner owner;
    // Built directly and not through Flight, so neither SetControls nor Reset is called and the
    // models fly on their constructor values.
    ArcadeMdl a(&owner, 0, 0, 3000, 1, 0, 0, 200, 0.3f, 10000);
    ArcadeMdl b(&owner, 0, 0, 3000, 1, 0, 0, 200, 0.3f, 10000);
    // Ten seconds of flight, about 2 km at the starting speed, over which the two step sizes may
    // drift apart by at most a metre.
    for (int i = 0; i < 300; ++i) {
        a.Move(kDt);
        b.MoveHiFi(kDt);
    }
    EXPECT_NEAR(a.Pos().x, b.Pos().x, 1.0f);
    EXPECT_NEAR(a.Pos().z, b.Pos().z, 1.0f);
}

}  // namespace
