// The AI aircraft's light flight model over a property database with one
// fighter: speed bands, the dive and climb envelope, the axis solver, the
// step operations and the move.
#include <gtest/gtest.h>

#include <cmath>

#include "control/rbfmdl.h"
#include "tests/control/fighter.h"
#include "tests/world/wotest.h"

namespace {

constexpr uint16_t kFighter = 1;
constexpr uint16_t kFlatBands = 2;  // two bands at the same speed
// Radians in one degree. The model's steps are in radians, the expectations are written in
// degrees.
constexpr double kDeg = 0.017453292519943295;

objprop::Database Fighters() {
    objprop::Database db;
    // The four speeds are the edges between the bands. Everything else about the two types is the
    // same, so a difference in a test comes from the edges alone.
    auto add = [&](uint16_t type, const float (&speeds)[4]) {
        objprop::Record& r = db.Add(3, type);
        r.SetNames("fighter");
        r.SetClass(WOFlags::kAircraft, 1, 1, true);
        fighter::SetPerformance(r.aircraft(), speeds);
    };
    add(kFighter, {80, 160, 260, 400});
    add(kFlatBands, {80, 160, 160, 400});
    return db;
}

class RbfMdlTest : public wotest::World {
protected:
    // The property manager loads from the database that Start puts in place, so it comes second
    // here and is released first in TearDown.
    void SetUp() override { Start(Fighters(), wotest::ObjectTypes()); ASSERT_TRUE(PropertyManager::Load()); }
    void TearDown() override {
        PropertyManager::Release();
        Stop();
    }

    // A positive angle is a dive and a negative one a climb. At 30 the first row of the matrix is
    // (0.866, 0, -0.5), so the nose points below the horizon. The speed is stored in the
    // orientation, where the model reads it.
    void Fly(float speed, float noseDownDegrees = 0, uint16_t type = kFighter) {
        const double a = noseDownDegrees * kDeg;
        Mat3x3 m(float(std::cos(a)), 0, float(-std::sin(a)), 0, 1, 0, float(std::sin(a)), 0, float(std::cos(a)));
        orient.SetMatrix(m);
        orient.SetAuxA(speed);
        model.Attach(&orient, type, 1.0f);
    }

    WOPosition position;
    // The orientation is built on the address of the position, and the model is attached to the
    // orientation, so the three must stay declared in this order.
    WOMovingOrient orient{&position};
    RbfMdl model;
};

struct BandCase {
    float speed;
    double degreesPerSecond;
};

class RbfMdlBandTest : public RbfMdlTest, public testing::WithParamInterface<BandCase> {};

TEST_P(RbfMdlBandTest, PitchRateFollowsTheBandsAndHoldsAtTheEnds) {
    Fly(GetParam().speed);
    model.UpdateLimits(0.5, false);
    // Between two edges the rate is interpolated: 120 lies halfway from 80 to 160, so 18 and 26
    // give 22 degrees per second, or 11 degrees in the half second step. Below 80 and above 400
    // the end values hold.
    EXPECT_NEAR(model.PitchStep(), GetParam().degreesPerSecond * kDeg * 0.5, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Bands, RbfMdlBandTest,
                         testing::Values(BandCase{0, 18}, BandCase{79.9f, 18}, BandCase{80, 18}, BandCase{120, 22},
                                         BandCase{160, 26}, BandCase{210, 28}, BandCase{330, 27}, BandCase{400, 24},
                                         BandCase{900, 24}));

TEST_F(RbfMdlTest, EqualBandSpeedsNeverDivideByZero) {
    // The middle band runs from 160 to 160, so interpolating in it would divide by a width of 0.
    // The speeds on either side and the edge itself are tried.
    for (float v : {159.0f, 160.0f, 161.0f}) {
        Fly(v, 0, kFlatBands);
        model.UpdateLimits(1.0, false);
        EXPECT_TRUE(std::isfinite(model.PitchStep())) << v;
    }
    Fly(160, 0, kFlatBands);
    model.UpdateLimits(1.0, false);
    EXPECT_NEAR(model.PitchStep(), 30 * kDeg, 1e-6) << "the band that starts at 160";
}

TEST_F(RbfMdlTest, StepsScaleWithTheTimeStepAndThePerformanceFactor) {
    Fly(160);
    model.SetPerformanceFactor(0.5f);
    model.UpdateLimits(0.1, false);
    // 26 degrees per second over 0.1 s is 2.6 degrees, and the factor of 0.5 makes it 1.3. Only
    // the scaled steps take the factor; the plain rate step and the heading step do not.
    EXPECT_NEAR(model.ScaledPitchStep(), 26 * kDeg * 0.1 * 0.5, 1e-6);
    EXPECT_NEAR(model.RateStep(), 40 * kDeg * 0.1, 1e-6);
    EXPECT_NEAR(model.ScaledRateStep(), 40 * kDeg * 0.1 * 0.5, 1e-6);
    EXPECT_NEAR(model.HeadingTurnStep(), 0.0052, 1e-7);
}

TEST_F(RbfMdlTest, LevelFlightKeepsTheTypesSpeedsAndTheCap) {
    Fly(300);
    EXPECT_FLOAT_EQ(model.MinimumSpeed(), 62);
    EXPECT_FLOAT_EQ(model.MaximumSpeed(), 655) << "the larger of the two top speeds";
    // In level flight the cap neither grows nor decays, so ten updates must leave it where it
    // started.
    for (int frame = 0; frame < 10; ++frame) model.UpdateLimits(0.1, false);
    EXPECT_FLOAT_EQ(model.SpeedCap(), 655);
    EXPECT_FLOAT_EQ(model.MaximumNextSpeed(), 300 + 2.8f);
    EXPECT_FLOAT_EQ(model.MinimumNextSpeed(), 300 - 3.4f);
    orient.SetAuxA(654);
    model.UpdateLimits(0.1, false);
    // 654 + 2.8 would be 656.8 and is cut to the top speed of 655. At the low end 62 - 3.4 = 58.6
    // is raised to 62.
    EXPECT_FLOAT_EQ(model.MaximumNextSpeed(), 655);
    orient.SetAuxA(62);
    model.UpdateLimits(0.1, false);
    EXPECT_FLOAT_EQ(model.MinimumNextSpeed(), 62) << "raised to the low edge";
    model.UpdateLimits(0.1, true);
    EXPECT_FLOAT_EQ(model.MinimumNextSpeed(), 62 - 3.4f) << "unless asked not to";
}

TEST_F(RbfMdlTest, ADiveRaisesTheEnvelopeAndTheCapDecaysInTheClimb) {
    Fly(50, 30);
    model.UpdateLimits(1.0, false);
    // A 30 degree dive raises both edges by half, since its sine is 0.5: the low one from 62 to
    // 93, the high one from 655 to 982.5.
    EXPECT_NEAR(model.MinimumNextSpeed(), 1.5 * 62, 0.01) << "raised to Low";
    orient.SetAuxA(980);
    model.UpdateLimits(1.0, false);
    EXPECT_NEAR(model.MaximumNextSpeed(), 1.5 * 655, 0.01) << "lowered to High";
    EXPECT_NEAR(model.SpeedCap(), 1.5 * 655, 0.01);

    Fly(400, -30);
    // The cap is read after Fly, so the check measures just the decay of one step, 9.8 x 0.5 =
    // 4.9.
    const float capBefore = model.SpeedCap();
    model.UpdateLimits(1.0, false);
    EXPECT_NEAR(model.SpeedCap(), capBefore - 4.9, 0.01) << "9.8 x |e| per second";
    EXPECT_NEAR(model.MinimumNextSpeed(), 400 - 34 + 4.9, 0.01);
    orient.SetAuxA(1);
    model.UpdateLimits(1.0, false);
    // In this climb the low edge has come down to 0. A speed of 1 slowed for a full second would
    // go far below it, and is held at 0.
    EXPECT_NEAR(model.MinimumNextSpeed(), 0, 1e-3) << "the climb's low edge is min x (1 - 1)";
}

TEST_F(RbfMdlTest, AnAxisAtRestWithASmallErrorArrivesExactly) {
    for (double start : {0.001, -0.002, 0.01}) {
        double e = start, w = 0;
        RbfMdl::SolveAxis(e, w, RbfMdl::kRoll, 0.1);
        // The comparison is exact on purpose. Callers wait for an error of 0, and a tiny remainder
        // would keep the axis moving for good.
        EXPECT_EQ(e, 0) << start;
        EXPECT_EQ(w, 0) << start;
    }
}

TEST_F(RbfMdlTest, LargeErrorsSettleWithoutLeavingTheRateLimit) {
    struct Case {
        const RbfMdl::Axis* axis;
        double error, rate;
    };
    // The cases cover both signs, axes that already turn at the start, and an error small enough
    // to be taken at once.
    for (const Case& c : {Case{&RbfMdl::kRoll, 3.0, 0}, Case{&RbfMdl::kPitch, -1.0, 0}, Case{&RbfMdl::kPitch, 0.5, 0.4},
                          Case{&RbfMdl::kRoll, -2.0, 10.0}, Case{&RbfMdl::kYaw, 0.0005, 0}}) {
        double e = c.error, w = c.rate;
        int frames = 0;
        // 2000 frames are 100 s of flight. An axis that swings about its goal without settling
        // ends the loop there and fails the checks below.
        while ((e != 0 || w != 0) && frames < 2000) {
            RbfMdl::SolveAxis(e, w, *c.axis, 0.05);
            ASSERT_LE(std::fabs(w), c.axis->rateLimit + 1e-12);
            ASSERT_TRUE(std::isfinite(e));
            ++frames;
        }
        EXPECT_EQ(e, 0) << c.error;
        EXPECT_EQ(w, 0) << c.error;
        EXPECT_LT(frames, 2000);
    }
}

TEST_F(RbfMdlTest, RespondAxesTurnsTheFrameByWhatWasConsumed) {
    Fly(200);
    model.UpdateLimits(0.05, false);
    double roll = 0.002, pitch = 0, yaw = 0;
    model.RespondAxes(roll, pitch, yaw);
    // RespondAxes takes the angles by reference and leaves what it could not turn yet. So small a
    // roll is used up in one step, and the frame must have turned by exactly that much.
    EXPECT_EQ(roll, 0);
    Mat3x3 expected, turned;
    expected.PreRotateX(0.002);
    orient.GetMatrix(turned);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(turned.m[r][c], expected.m[r][c], 1e-6);
    double bigYaw = 1.0;
    for (int frame = 0; frame < 20; ++frame) {
        model.RespondAxes(roll, pitch, bigYaw);
        EXPECT_LE(std::fabs(model.YawRate()), 0.001);
    }
    // Even if the full 0.001 were taken on each of the 20 frames, that would be 0.02 in all, so
    // nearly the whole error is still there.
    EXPECT_GT(bigYaw, 0.9) << "heading changes come from turns and banking, not yaw";
}

TEST_F(RbfMdlTest, TurnAndPitchStepsTakeAtMostTheirLimit) {
    Fly(160);
    model.UpdateLimits(0.1, false);
    float heading = 1.0f;
    model.TurnStep(heading, 2.0f);
    // The second argument multiplies the heading step: 2 x 0.0052 = 0.0104 is taken off. An error
    // smaller than that ends at exactly 0 and does not overshoot.
    EXPECT_NEAR(heading, 1.0 - 0.0104, 1e-6);
    float small = -0.001f;
    model.TurnStep(small, 2.0f);
    EXPECT_EQ(small, 0.0f);

    float pitch = 1.0f;
    model.PitchAndRollStep(pitch, 0.5f);
    EXPECT_NEAR(pitch, 1.0 - model.ScaledPitchStep(), 1e-6);
    float down = -0.3f;
    model.PitchAndRollStep(down, 0.0f);
    EXPECT_EQ(down, 0.0f) << "a negative amount is taken whole";
}

TEST_F(RbfMdlTest, AdvanceMovesAlongTheNoseOrTheVelocity) {
    Fly(100);
    model.UpdateLimits(0.02, false);
    model.Advance();
    // A speed of 100 for 0.02 s is 2 m along the nose, and positions count in 1/256 m.
    EXPECT_EQ(position.x.Raw(), 512) << "2 m in 1/256 m";
    EXPECT_EQ(position.z.Raw(), 0);
    model.Decouple();
    orient.SetVelocity({0, 0, -0.5f});
    model.Advance();
    EXPECT_EQ(position.x.Raw(), 512);
    // Once decoupled, the model follows the velocity vector, scaled by the speed: 100 x 0.02 x
    // -0.5 is -1 m, or -256. The nose still points along x, where nothing is added.
    EXPECT_EQ(position.z.Raw(), -256);
}

TEST_F(RbfMdlTest, ATypeWithoutARecordFliesWithNoLimits) {
    // Type 999 is not in the database. The model has to attach all the same, with limits of 0 and
    // no invalid numbers in what it derives from them.
    Fly(200, 0, 999);
    model.UpdateLimits(0.1, false);
    EXPECT_EQ(model.MaximumSpeed(), 0);
    EXPECT_EQ(model.PitchStep(), 0);
    EXPECT_TRUE(std::isfinite(model.MaximumNextSpeed()));
}

}  // namespace
