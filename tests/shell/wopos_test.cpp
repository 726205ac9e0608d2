/*
 * Checks fixed-point world positions and the free functions that work on positions and float
 * vectors: angles, distances, range tests, falling bodies and swept collisions. Raw makes a
 * position from raw steps, 256 to the unit, and Units makes one from whole units, so a test can
 * sit just on either side of a cut-off. The tests share no state. Most expected values are worked
 * out in place with atan2 or sqrt, and the rest are small numbers that can be checked by hand.
 */
#include "shell/wopos.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shell/matrix.h"

namespace {

constexpr double kQuarter = 1.570796326794896;

WOPosition Raw(int32_t x, int32_t y, int32_t z) { return WOPosition::FromRaw(x, y, z); }
WOPosition Units(float x, float y, float z) { return WOPosition(x, y, z); }

struct AngleCase {
    int32_t x, y, z;
    double expected;
};

// An x of 100 or 255 raw is less than one unit and counts as no x at all, so (100, 100) gives a
// quarter turn, not an eighth. An x of -1 does not count as none, so the cut is not on the
// absolute value. With x dropped, a y of 24 raw (0.094) gives 0 and 25 raw (0.098) gives a quarter
// turn.
TEST(WOPosition, HeadingOfNearlyVerticalVectors) {
    const AngleCase cases[] = {
        {100, 300, 0, kQuarter},
        {100, 100, 0, kQuarter},
        {100, 24, 0, 0.0},
        {100, -25, 0, -kQuarter},
        {255, -24, 0, 0.0},
        {-1, 24, 0, std::atan2(24.0 / 256, -1.0 / 256)},
        {768, 1024, 0, std::atan2(4.0, 3.0)},
    };
    for (const AngleCase& c : cases) EXPECT_NEAR(Raw(c.x, c.y, c.z).Heading(), c.expected, 1e-6) << c.x << "," << c.y;
}

// Pitch has the opposite sign to z: 25 raw up gives minus a quarter turn. In the bank case the z
// of 100 raw is under one unit and is dropped, which leaves y = 30 to decide. HeadingFrom takes
// the heading of the difference, here (5, 5).
TEST(WOPosition, PitchAndBankOfNearlyVerticalVectors) {
    EXPECT_NEAR(Raw(0, 0, 25).Pitch(), -kQuarter, 1e-9);
    EXPECT_NEAR(Raw(0, 0, -25).Pitch(), kQuarter, 1e-9);
    EXPECT_EQ(Raw(0, 0, 24).Pitch(), 0.0);
    EXPECT_NEAR(Raw(512, 0, -512).Pitch(), std::atan2(2.0, 2.0), 1e-6);
    EXPECT_NEAR(Raw(0, 30, 100).Bank(), kQuarter, 1e-9);
    EXPECT_NEAR(Raw(0, 512, -512).Bank(), std::atan2(2.0, 2.0), 1e-6);
    EXPECT_NEAR(Units(10, 20, 0).HeadingFrom(Units(5, 15, 0)), std::atan2(5.0, 5.0), 1e-6);
}

// The float versions have the same kind of cut on the remaining component: 0.05 gives exactly 0
// and 0.1 gives a quarter turn. A bearing is the negated heading and ignores z, so a target at y =
// -10 lies at plus a quarter.
TEST(WOPosition, VectorAnglesWithAZeroPartner) {
    EXPECT_EQ(VectorHeading({0.0f, 0.05f, 0.0f}), 0.0f);
    EXPECT_NEAR(VectorHeading({0.0f, 0.1f, 0.0f}), kQuarter, 1e-6);
    EXPECT_NEAR(VectorHeading({0.0f, -0.1f, 0.0f}), -kQuarter, 1e-6);
    EXPECT_NEAR(VectorPitch({0.0f, 0.0f, 0.1f}), -kQuarter, 1e-6);
    EXPECT_NEAR(VectorBank({0.0f, 1.0f, 0.0f}), kQuarter, 1e-6);
    EXPECT_NEAR(VectorBearing({1.0f, 1.0f, 5.0f}), -std::atan2(1.0, 1.0), 1e-6);
    EXPECT_NEAR(WOPositionBearing(Units(0, 0, 0), Units(0, -10, 3)), kQuarter, 1e-6);
    EXPECT_NEAR(ElevationCosine({1.0f, 0.0f, 1.0f}), std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(ElevationCosine({1.0f, 0.0f, -1.0f}), -std::sqrt(0.5), 1e-6);
}

// The difference is (3, 4, 12), so the flat distance is 5, the full one 13, and the largest axis
// 12 units, or 3072 raw. The range tests include their limit, while WithinTolerance does not: 6
// and 3 differ by exactly 3 and fail.
TEST(WOPosition, Distances) {
    const WOPosition a = Units(1, 2, 3), b = Units(4, 6, 15);
    EXPECT_FLOAT_EQ(a.Distance(b), 13.0f);
    EXPECT_FLOAT_EQ(WOPositionDistance2D(a, b), 5.0f);
    EXPECT_FLOAT_EQ(WOPositionDistanceSquared2D(a, b), 25.0f);
    EXPECT_EQ(a.MaxAxisDistance(b), 12 * 256);
    EXPECT_TRUE(WOPositionWithinRange2D(a, b, 5.0f));
    EXPECT_FALSE(a.WithinRange(b, 12.9f));
    EXPECT_TRUE(a.WithinRange(b, 13.0f));
    EXPECT_TRUE(WithinTolerance(5, 3, 3));
    EXPECT_FALSE(WithinTolerance(6, 3, 3));
}

// The square pre-test must never turn away a point the exact test accepts,
// on either side of the position.
TEST(WOPosition, WithinRangeIsSymmetric) {
    const WOPosition origin = Units(1000, 1000, 0);
    for (float d : {10.5f, 10.85f})
        for (float sx : {1.0f, -1.0f}) {
            EXPECT_TRUE(origin.WithinRange(Units(1000 + sx * d, 1000, 0), 10.9f)) << sx * d;
            EXPECT_TRUE(origin.WithinRange(Units(1000, 1000 + sx * d, 0), 10.9f)) << sx * d;
        }
    EXPECT_FALSE(origin.WithinRange(Units(1000 - 10.95f, 1000, 0), 10.9f));
    // The square test itself takes whole units of other - this.
    EXPECT_TRUE(origin.WithinSquare(Units(1010.9f, 1000, 0), 10));
    // The difference of -10.5 goes down to -11 whole units and fails, while +10.9 goes down to 10
    // and passes. A pre-test with a bare 10 would therefore lose points on the negative side that
    // a range of 10.9 has to accept.
    EXPECT_FALSE(origin.WithinSquare(Units(989.5f, 1000, 0), 10));
}

// The x values lie about 16.4 million units apart, some 4.2 billion raw steps, which is more than
// an int32_t holds. The distance has to stop at INT32_MAX, since a wrapped difference could look
// small and pass the square test.
TEST(WOPosition, FarApartPositionsDoNotOverflow) {
    const WOPosition far = Units(-8000000, -8000000, 0);
    EXPECT_FALSE(WOPosition::Invalid.WithinSquare(far, 100));
    EXPECT_EQ(WOPosition::Invalid.MaxAxisDistance(far), INT32_MAX);
    EXPECT_EQ(WOPosition::Invalid.x.Units(), 8388607);
}

// Cells are 4096 units wide: 100 and 4000 share cell 0, 4200 is in cell 1 and 9000 in cell 2.
// WithinCells takes its limit in units, so 4095 still allows no cell of difference, and
// WithinCellsRaw takes it in cells.
TEST(WOPosition, WithinCellsComparesCoarseCells) {
    const WOPosition a = Units(100, 100, 0);
    EXPECT_TRUE(a.WithinCells(Units(4000, 4000, 0), 0));
    EXPECT_FALSE(a.WithinCells(Units(4200, 100, 0), 4095));
    EXPECT_TRUE(a.WithinCells(Units(4200, 100, 0), 4096));
    EXPECT_TRUE(a.WithinCellsRaw(Units(100, 9000, 0), 2));
    EXPECT_FALSE(a.WithinCellsRaw(Units(100, 9000, 0), 1));
}

TEST(BallisticImpact, FallFromRest) {
    WOPosition impact;
    float time = 0;
    // Starting at -1 shows that the zero range at the end was written by the call.
    double range = -1;
    ASSERT_TRUE(BallisticImpact(impact, time, range, Units(50, 60, 100), Units(0, 0, 0), {}));
    EXPECT_NEAR(time, std::sqrt(1960.0) * 0.102, 1e-5);
    EXPECT_NEAR(time, 4.5157, 1e-4);
    EXPECT_EQ(impact, Units(50, 60, 0));
    EXPECT_DOUBLE_EQ(range, 0.0);
}

TEST(BallisticImpact, MovingBodyAndNoSolution) {
    WOPosition impact;
    float time = 0;
    double range = 0;
    ASSERT_TRUE(BallisticImpact(impact, time, range, Units(0, 0, 490), Units(0, 0, 10), {30.0f, 40.0f, 0.0f}));
    // The drop is 490 - 10 = 480, so the fall takes about 9.89. At a flat speed of 50, from 30 and
    // 40, it lands about 495 away, at the ground's z of 10.
    const double t = std::sqrt(19.6 * 480) * 0.102;
    EXPECT_NEAR(time, t, 1e-5);
    EXPECT_NEAR(impact.x.Double(), 30 * t, 0.01);
    EXPECT_NEAR(impact.y.Double(), 40 * t, 0.01);
    EXPECT_EQ(impact.z, Fint(10.0));
    EXPECT_NEAR(range, 50 * t, 0.01);
    // Below the ground with too little climb: it never comes down there.
    EXPECT_FALSE(BallisticImpact(impact, time, range, Units(0, 0, -100), Units(0, 0, 0), {0.0f, 0.0f, 1.0f}));
}

struct SweptCase {
    const char* what;
    Vectort<float> a, va, b, vb;
    int32_t radius;
    int expected;
};

// Head on, the gap of 50 closes at 200 and is gone in a quarter of the step. At a closing speed of
// 10 the same gap would need five steps, so there is no hit. Two bodies with equal velocities give
// 0 even when they start at the same point.
TEST(SweptCollision, MeetingsWithinTheStepOnly) {
    const SweptCase cases[] = {
        {"head on", {0, 0, 0}, {100, 0, 0}, {50, 0, 0}, {-100, 0, 0}, 256, 100},
        {"passing wide", {0, 0, 0}, {100, 0, 0}, {50, 20, 0}, {-100, 0, 0}, 256, 0},
        // Same x motion: the meeting on the y axis still counts.
        {"no x closing", {0, 0, 0}, {10, 100, 0}, {0, 50, 0}, {10, -100, 0}, 256, 100},
        {"beyond the step", {0, 0, 0}, {10, 0, 0}, {50, 0, 0}, {0, 0, 0}, 256, 0},
        {"moving apart", {0, 0, 0}, {-10, 0, 0}, {5, 0, 0}, {10, 0, 0}, 256, 0},
        {"no relative motion", {0, 0, 0}, {10, 10, 10}, {0, 0, 0}, {10, 10, 10}, 256, 0},
    };
    for (const SweptCase& c : cases) {
        const WOPosition a = c.a.ToFint(), b = c.b.ToFint();
        EXPECT_EQ(SweptCollision(a, 1.0f, c.va, b, 1.0f, c.vb, c.radius), c.expected) << c.what;
    }
}

// With no motion the test looks along the given direction from b: a sideways offset of 0.5 hits,
// 1.5 misses, and a point straight behind does not count.
TEST(SweptCollision, StaticTestAlongTheDirection) {
    const WOPosition b = Units(0, 0, 0);
    const Vectort<float> east(1, 0, 0);
    EXPECT_EQ(SweptCollision(Units(100, 0.5f, 0), 0.0f, {}, b, 1.0f, east, 256), 100);
    EXPECT_EQ(SweptCollision(Units(100, 1.5f, 0), 0.0f, {}, b, 1.0f, east, 256), 0);
    EXPECT_EQ(SweptCollision(Units(-100, 0, 0), 0.0f, {}, b, 1.0f, east, 256), 0);
}

TEST(WOPosition, TransformedDifferenceDropsTheTranslation) {
    Matrix m;
    m.PreRotateZ(90.0f);
    m.PreTranslate(5.0f, 6.0f, 7.0f);
    // The difference is (0, 2, 0), and its length of 2 must survive the rotation. A translation
    // left in would change both the result and the length.
    const Vectort<float> d = TransformedDifference({1, 0, 0}, {1, 2, 0}, m);
    const Vectort<float> e = TransformedDirection({0, 2, 0}, m);
    EXPECT_NEAR(d.x, e.x, 1e-5);
    EXPECT_NEAR(d.y, e.y, 1e-5);
    EXPECT_NEAR(std::hypot(d.x, d.y), 2.0, 1e-5);
}

}  // namespace
