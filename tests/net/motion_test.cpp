// The motion model both ends run, and the smoother of its jumps.
#include <gtest/gtest.h>

#include <cmath>

#include "net/motion.h"
#include "net/smooth.h"
#include "tests/net/predtest.h"

namespace {

using predtest::At;
using predtest::MetresX;
using predtest::Yaw;

// Samples (time ms, x metres) along x with a level frame.
MotionPredictor Along(std::initializer_list<std::pair<float, double>> samples, bool recompute = true) {
    MotionPredictor p;
    bool first = true;
    for (const auto& [time, x] : samples) {
        // The first sample goes through Restart and the rest through AddSample. Passing recompute
        // as false lets a test change the samples before the fit is made.
        if (first)
            p.Restart(At(x, 0, 0), Mat3x3(), time);
        else
            p.AddSample(At(x, 0, 0), Mat3x3(), time);
        first = false;
    }
    if (recompute) p.Recompute();
    return p;
}

// 10 m in 100 ms is 0.1 m per ms, with no acceleration. A turn value of -1 means straight on, and
// the model's time base is the newest sample.
TEST(MotionPredictor, ThreeSamplesInLineAtEqualIntervalsGiveTheStepPerMillisecond) {
    const MotionPredictor p = Along({{1000, 0}, {1100, 10}, {1200, 20}});
    EXPECT_EQ(p.FitFlag(0), 1);
    EXPECT_FLOAT_EQ(p.Velocity(0).x, 0.1f);
    EXPECT_FLOAT_EQ(p.Acceleration(0).x, 0.0f);
    EXPECT_FLOAT_EQ(p.TurnValue(0), -1.0f);
    EXPECT_EQ(p.BaseTime(), 1200.0f);
}

// The path goes 10 m forward and 5 m back, so the turn value is 1 and the older sample is left
// out. The velocity is the last step alone, -5 m in 100 ms, and no acceleration is derived.
TEST(MotionPredictor, ASampleThatDoublesBackFallsBackToTwoSamples) {
    const MotionPredictor p = Along({{1000, 0}, {1100, 10}, {1200, 5}});
    EXPECT_EQ(p.FitFlag(0), 0);
    EXPECT_FLOAT_EQ(p.TurnValue(0), 1.0f);
    EXPECT_FLOAT_EQ(p.Velocity(0).x, -0.05f);
    EXPECT_FLOAT_EQ(p.Acceleration(0).x, 0.0f);
}

TEST(MotionPredictor, AParabolaAtUnevenIntervalsGivesItsDerivativesAtTheNewestSample) {
    // x = 0.5 t + 0.002 t^2 (t ms from the first sample): 0, 70, 250.
    const MotionPredictor p = Along({{1000, 0}, {1100, 70}, {1250, 250}});
    // The newest sample lies at t = 250, where the slope is 0.5 + 0.004 * 250 = 1.5 m per ms. A
    // fit that assumed equal intervals would miss it.
    EXPECT_EQ(p.FitFlag(0), 1);
    EXPECT_NEAR(p.Velocity(0).x, 0.5 + 0.004 * 250, 1e-5);
    EXPECT_NEAR(p.Acceleration(0).x, 0.004, 1e-7);
    EXPECT_FLOAT_EQ(p.NewestInterval(), 150.0f);
    EXPECT_FLOAT_EQ(p.OlderInterval(), 100.0f);
}

TEST(MotionPredictor, SlowPositionComponentsAreZeroedButSlowRowsAreNot) {
    // x fast, y at 0.5 m/s; row A turning by 0.01 rad per 100 ms.
    MotionPredictor p;
    // y moves 0.05 m per 100 ms, or 0.0005 per ms, and is zeroed. Row A changes by 0.01 per 100
    // ms, or 0.0001 per ms, which is smaller still and yet must be kept.
    p.Restart(At(0, 0, 0), Yaw(0), 0);
    p.AddSample(At(10, 0.05, 0), Yaw(0.573), 100);
    p.AddSample(At(20, 0.1, 0), Yaw(1.146), 200);
    p.Recompute();
    EXPECT_EQ(p.FitFlag(0), 1);
    EXPECT_EQ(p.Velocity(0).y, 0.0f);
    EXPECT_FLOAT_EQ(p.Velocity(0).x, 0.1f);
    EXPECT_EQ(p.FitFlag(1), 1);
    EXPECT_NEAR(p.Velocity(1).y, 0.0001, 2e-6);
}

// The negative direction is the telling one: an offset of -2/3 must become 0 and leave -1, where
// rounding down would give -2. At 9 ms the offset is two whole steps, so the result is 3 in either
// direction.
TEST(MotionPredictor, ExtrapolateTruncatesTheOffsetTowardZero) {
    // One raw step in 3 ms: after 2 ms more two thirds of a step.
    for (int sign : {1, -1}) {
        MotionPredictor p;
        p.Restart(WOPosition::FromRaw(0, 0, 0), Mat3x3(), 0);
        p.AddSample(WOPosition::FromRaw(sign, 0, 0), Mat3x3(), 3);
        p.Recompute();
        p.Extrapolate(5);
        EXPECT_EQ(p.PredictedPosition().x.Raw(), sign) << sign;
        p.Extrapolate(9);
        EXPECT_EQ(p.PredictedPosition().x.Raw(), 3 * sign) << sign;
    }
}

// 50 ms past the base at 0.1 m per ms gives 15 m. Asking for the base time or an earlier one keeps
// that 15 and does not go back to the sample's 10.
TEST(MotionPredictor, ExtrapolateAtOrBeforeTheBaseLeavesThePrediction) {
    MotionPredictor p = Along({{1000, 0}, {1100, 10}});
    p.Extrapolate(1150);
    const WOPosition predicted = p.PredictedPosition();
    EXPECT_DOUBLE_EQ(predicted.x.Raw() / 256.0, 15.0);
    for (float t : {1100.0f, 1050.0f}) {
        p.Extrapolate(t);
        EXPECT_EQ(p.PredictedPosition(), predicted);
    }
    const Mat3x3 m = p.PredictedMatrix();
    EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(m.m[2][2], 1.0f);
}

// One sample gives no velocity, so the prediction rests at that sample, with its orientation,
// however late the time asked for.
TEST(MotionPredictor, RecomputeWithOneSampleChangesNothing) {
    MotionPredictor p;
    p.Restart(At(5, 0, 0), Yaw(30), 1000);
    p.Recompute();
    EXPECT_EQ(p.FitFlag(0), 0);
    EXPECT_EQ(p.Velocity(0), motion::Vec{});
    p.Extrapolate(2000);
    EXPECT_EQ(p.PredictedPosition(), At(5, 0, 0));
    EXPECT_NEAR(p.PredictedMatrix().m[0][0], std::cos(30 * 3.14159265 / 180), 1e-6);
}

// Replacing the sample keeps the time between two samples above zero, which the velocity is
// divided by. The sample stamped 1090 takes over the position but the interval stays 100 ms, so
// the velocity is (15 - 4) / 100 = 0.11.
TEST(MotionPredictor, ASampleNotLaterThanTheNewestTakesItsPlace) {
    MotionPredictor p;
    p.Restart(At(0, 0, 0), Mat3x3(), 1000);
    p.AddSample(At(4, 0, 0), Mat3x3(), 1000);
    EXPECT_EQ(p.Samples(), 1);
    EXPECT_EQ(p.PositionSample(0), At(4, 0, 0));
    p.AddSample(At(14, 0, 0), Mat3x3(), 1100);
    p.AddSample(At(15, 0, 0), Mat3x3(), 1090);
    EXPECT_EQ(p.Samples(), 2);
    EXPECT_FLOAT_EQ(p.NewestInterval(), 100.0f);
    p.Recompute();
    EXPECT_TRUE(std::isfinite(p.Velocity(0).x));
    EXPECT_FLOAT_EQ(p.Velocity(0).x, 0.11f);
}

// AddSample without a Restart and Recompute before it gives Extrapolate nothing to work with, so
// even the sample's own position does not appear.
TEST(MotionPredictor, WithoutAModelThePredictionIsTheOriginAndNoOrientation) {
    MotionPredictor p;
    p.AddSample(At(100, 0, 0), Yaw(10), 1000);
    p.Extrapolate(1500);
    EXPECT_EQ(p.PredictedPosition(), WOPosition());
    EXPECT_EQ(p.PredictedMatrix().Row(0), motion::Vec{});
}

// Near 4e9 a float can step only by 256, so these stamps end up 512 ms apart. The jump between the
// extreme coordinates does not fit in 32 bits either. The matrix must still hold finite numbers.
TEST(MotionPredictor, HugeCoordinatesAndStampsStayFinite) {
    MotionPredictor p;
    p.Restart(WOPosition::FromRaw(-2147483647, 2147483647, 0), Yaw(0), 4.0e9f);
    p.AddSample(WOPosition::FromRaw(2147483647, -2147483647, 0), Yaw(90), 4.0000005e9f);
    p.AddSample(WOPosition::FromRaw(-2147483647, 0, 0), Yaw(180), 4.000001e9f);
    p.Recompute();
    p.Extrapolate(4.29e9f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(p.PredictedMatrix().m[r][c]));
}

// ---- the smoother

// The rows of a frame turned by degrees: a doubling back of 5 degrees
// makes every quantity use the two-sample fit.
MotionPredictor Fitted(bool positionDoublesBack, bool rowsDoubleBack, float t0) {
    MotionPredictor p;
    p.Restart(At(0, 0, 0), Yaw(0), 1000);
    p.AddSample(At(20, 0, 0), Yaw(rowsDoubleBack ? 10 : 0), 1100);
    // Without doubling back the position keeps the 0.2 m per ms of the first interval, reaching
    // 100 m for t0 = 400, so the three-point fit applies.
    p.AddSample(At(positionDoublesBack ? 10 : 20 + 0.2 * t0, 0, 0), Yaw(rowsDoubleBack ? 5 : 0), 1100 + t0);
    p.Recompute();
    return p;
}

TEST(MotionSmoother, WithTwoSamplesThereIsNoWindow) {
    const MotionPredictor p = Along({{1000, 0}, {1100, 10}});
    MotionSmoother s;
    s.Start(1120, 20, At(11, 0, 0), Mat3x3(), p);
    EXPECT_EQ(s.Window(), 0.0f);
}

TEST(MotionSmoother, TheWindowIsCappedForTheTwoSampleFitOnly) {
    struct Case {
        bool positionBack, rowsBack;
        float window;
    };
    // The window kept is row B's: the position's own cap does not hold
    // when the rows use the three-point fit.
    for (const Case& c : {Case{true, true, 250.0f}, Case{false, false, 400.0f}, Case{true, false, 400.0f}}) {
        const MotionPredictor p = Fitted(c.positionBack, c.rowsBack, 400);
        EXPECT_EQ(p.FitFlag(0), c.positionBack ? 0 : 1);
        EXPECT_EQ(p.FitFlag(2), c.rowsBack ? 0 : 1);
        MotionSmoother s;
        // Here and in the other tests the second argument is the time since the newest sample:
        // 1510 - 1500 = 10.
        s.Start(1510, 10, p.PositionSample(0), Yaw(0), p);
        EXPECT_EQ(s.Window(), c.window) << c.positionBack << c.rowsBack;
    }
}

TEST(MotionSmoother, OnAStraightPathItMovesAtConstantSpeedToTheTarget) {
    MotionPredictor p = Along({{1000, 0}, {1100, 10}, {1200, 20}});
    ASSERT_LT(p.TurnValue(0), MotionSmoother::kStraightPath);
    // Drawn 6 m behind where the new model puts it now.
    const float now = 1210;
    MotionSmoother s;
    s.Start(now, 10, At(15, 0, 0), Mat3x3(), p);
    ASSERT_EQ(s.Window(), 100.0f);
    WOPosition target;
    p.PositionAt(now + 100, target);
    // The target is 20 + 0.1 * 110 = 31 m, so the drawn object covers 16 m in the window of 100 ms
    // and stands at 23 m halfway. One raw step, 1/256 m, is allowed for rounding.
    const double start = 15, end = MetresX(target);
    for (float tau : {25.0f, 50.0f, 75.0f, 100.0f}) {
        s.Evaluate(now + tau);
        EXPECT_NEAR(MetresX(s.SmoothedPosition()), start + (end - start) * tau / 100, 1.0 / 256) << tau;
    }
}

double MetresY(const WOPosition& p) { return p.y.Raw() / 256.0; }

TEST(MotionSmoother, OnACurvedPathItEndsOnTheTarget) {
    // A hard turn in the horizontal plane at uneven intervals: its
    // accelerations lie outside the dead band.
    MotionPredictor p;
    p.Restart(At(0, 0, 0), Yaw(0), 1000);
    p.AddSample(At(100, 30, 0), Yaw(10), 1100);
    p.AddSample(At(150, 90, 0), Yaw(25), 1180);
    p.Recompute();
    // These three checks make sure that the samples really lead to the curved case; otherwise the
    // test could pass on the straight one.
    ASSERT_EQ(p.FitFlag(0), 1);
    ASSERT_GT(p.TurnValue(0), MotionSmoother::kStraightPath);
    ASSERT_GT(std::fabs(p.Acceleration(0).x), MotionPredictor::kDeadBand);
    const float now = 1200;
    MotionSmoother s;
    s.Start(now, 20, At(160, 100, 0), Yaw(27), p);
    // The window equals the newest interval, 1180 - 1100.
    ASSERT_EQ(s.Window(), 80.0f);
    WOPosition target;
    p.PositionAt(now + 80, target);
    s.Evaluate(now + 80);
    EXPECT_NEAR(MetresX(s.SmoothedPosition()), MetresX(target), 0.05);
    EXPECT_NEAR(MetresY(s.SmoothedPosition()), MetresY(target), 0.05);
    motion::Vec rowA = p.BaseRows().a;
    p.RowAAt(now + 80, rowA);
    // The extrapolated row need not have length 1, while the smoother's matrix is compared as a
    // unit row, so it is normalised first.
    const motion::Vec unit = motion::Unit(rowA);
    EXPECT_NEAR(s.SmoothedMatrix().m[0][0], unit.x, 1e-5);
    EXPECT_NEAR(s.SmoothedMatrix().m[0][1], unit.y, 1e-5);
    // Halfway it is off the straight line from the start to the target.
    s.Evaluate(now + 40);
    const double midX = (160 + MetresX(target)) / 2, midY = (100 + MetresY(target)) / 2;
    // Halfway in time the drawn point must be more than half a metre from the midpoint, which
    // motion at constant speed along the straight line would hit.
    EXPECT_GT(std::hypot(MetresX(s.SmoothedPosition()) - midX, MetresY(s.SmoothedPosition()) - midY), 0.5);
}

// The replacement carries the same stamp as the sample it replaces. The newest interval must not
// become zero through this, or the window would vanish.
TEST(MotionSmoother, AReplacedNewestSampleStillGivesAFiniteWindow) {
    MotionPredictor p = Along({{1000, 0}, {1100, 10}, {1200, 20}}, false);
    p.AddSample(At(21, 0, 0), Mat3x3(), 1200);
    p.Recompute();
    MotionSmoother s;
    s.Start(1210, 10, At(20, 0, 0), Mat3x3(), p);
    EXPECT_GT(s.Window(), 0.0f);
    s.Evaluate(1250);
    EXPECT_TRUE(std::isfinite(s.SmoothedMatrix().m[0][0]));
}

}  // namespace
