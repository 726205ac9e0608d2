/*
 * Checks how orientation objects turn a matrix or a bare heading into heading, pitch and roll, and
 * how they convert points between world and local space. Each orient is built on the address of a
 * position, which serves as the origin of its local frame and has to outlive it. Most cases start
 * from kLevel, because the identity matrix counts as upside down here. The conversions run on
 * fixed-point coordinates, so round trips are compared with a small tolerance and not for
 * equality.
 */
#include "shell/orient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Level flight at heading 0: local x forward, y and z flipped against the
// world (z down).
const Mat3x3 kLevel(1, 0, 0, 0, -1, 0, 0, 0, -1);

// The outputs are filled with other values beforehand (zeros in m, ones in local), so a getter
// that returned without writing would be noticed. The owner's own position converts to the local
// origin.
TEST(WOMatrixOrient, NewFrame) {
    WOPosition position(100.0f, 200.0f, 300.0f);
    WOMatrixOrient orient(&position);
    Mat3x3 m(0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(orient.GetMatrix(m), Mat3x3());
    EXPECT_EQ(orient.Heading(), 0.0f);
    EXPECT_EQ(orient.Pitch(), 0.0f);
    Vectort<Fint> local(Fint(1.0), Fint(1.0), Fint(1.0));
    EXPECT_EQ(orient.WorldToLocal(local, position), Vectort<Fint>());
    EXPECT_EQ(orient.GetAuxA(), 0.0f);
    Vectort<float> axis;
    EXPECT_EQ(orient.GetAxis(axis), WOOrient::AxisY);
}

TEST(WOMatrixOrient, RollOfLevelInvertedAndKnifeEdge) {
    WOPosition position;
    WOMatrixOrient orient(&position);
    orient.SetMatrix(kLevel);
    EXPECT_EQ(orient.Roll(), 0.0f);
    // The identity frame is upside down in this convention.
    orient.SetMatrix(Mat3x3());
    // Half a turn is the same roll as plus or minus pi, so only the size is checked.
    EXPECT_NEAR(std::fabs(orient.Roll()), kPi, 1e-6);
    // Wings vertical: the value exactly on the edge matches its neighbours.
    for (float z : {1e-6f, 0.0f, -1e-6f}) {
        // The last element crosses zero from both sides, so the roll has to stay near a quarter
        // turn, with its sign, at exactly zero too.
        orient.SetMatrix(Mat3x3(1, 0, 0, 0, 0, 1, 0, -1, z));
        EXPECT_NEAR(orient.Roll(), -kPi / 2, 1e-5) << z;
        orient.SetMatrix(Mat3x3(1, 0, 0, 0, 0, -1, 0, 1, z));
        EXPECT_NEAR(orient.Roll(), kPi / 2, 1e-5) << z;
    }
    Mat3x3 rolled = kLevel;
    rolled.PreRotateX(0.4);
    orient.SetMatrix(rolled);
    EXPECT_NEAR(std::fabs(orient.Roll()), 0.4, 1e-5);
}

TEST(WOMatrixOrient, SetHeadingKeepsALevelFrameLevel) {
    WOPosition position;
    WOMatrixOrient orient(&position);
    orient.SetMatrix(kLevel);
    orient.SetHeading(static_cast<float>(kPi / 2));
    EXPECT_NEAR(orient.Heading(), kPi / 2, 1e-6);
    EXPECT_NEAR(orient.Pitch(), 0.0, 1e-6);
    // The heading is absolute, not added to the present one: starting from pi/2, a relative turn
    // would give about -0.43 here.
    orient.SetHeading(-2.0f);
    EXPECT_NEAR(orient.Heading(), -2.0, 1e-5);
    EXPECT_NEAR(orient.Pitch(), 0.0, 1e-6);
    EXPECT_NEAR(orient.Roll(), 0.0, 1e-6);
    // The identity frame is upside down, so its heading turns the other way.
    orient.SetMatrix(Mat3x3());
    orient.SetHeading(0.5f);
    EXPECT_NEAR(orient.Heading(), -0.5, 1e-6);
}

TEST(WOMatrixOrient, PitchOfTheForwardAxis) {
    WOPosition position;
    WOMatrixOrient orient(&position);
    // The angles stay short of a quarter turn, where the forward axis would point straight up or
    // down.
    for (double angle : {0.3, -0.3, 1.2}) {
        Mat3x3 m = kLevel;
        m.PreRotateY(angle);  // forward axis toward world up
        orient.SetMatrix(m);
        EXPECT_NEAR(orient.Pitch(), angle, 1e-5);
    }
}

// The plain orient accepts a velocity but keeps none and reports zero; the moving kind stores it.
// The read through the ActivePO reference shows that the stored value is also reached from the
// base type.
TEST(WOMatrixOrient, VelocityOnlyInTheMovingKind) {
    WOPosition position;
    WOMatrixOrient still(&position);
    still.SetVelocity({1, 2, 3});
    EXPECT_EQ(still.GetVelocity(), Vectort<float>());
    WOMovingOrient moving(&position);
    moving.SetVelocity({1, 2, 3});
    EXPECT_EQ(moving.GetVelocity(), Vectort<float>(1, 2, 3));
    moving.SetAuxA(250.0f);
    const ActivePO& po = moving;
    EXPECT_EQ(po.GetAuxA(), 250.0f);
}

TEST(WOMatrixOrient, ForwardAxisIsRowZero) {
    WOPosition position(10.0f, 0.0f, 0.0f);
    WOMatrixOrient orient(&position);
    Mat3x3 m = kLevel;
    m.PreRotateZ(0.5);
    orient.SetMatrix(m);
    WOPosition ahead;
    orient.LocalToWorld(ahead, Vectort<Fint>(Fint(100.0), Fint(), Fint()));
    // With a heading of 0.5, 100 units along local x lead from (10, 0) to about (97.76, -47.94).
    // World y falls as the heading grows, which is why the heading of the difference vector below
    // is -0.5 while the orient reports 0.5.
    EXPECT_NEAR(ahead.x.Double(), 10 + 100 * std::cos(0.5), 0.01);
    EXPECT_NEAR(ahead.y.Double(), -100 * std::sin(0.5), 0.01);
    EXPECT_NEAR(orient.Heading(), 0.5, 1e-6);
    EXPECT_NEAR(WOPosition(ahead - position).Heading(), -0.5, 1e-4);
}

// A random orthonormal frame from three random rotations.
Mat3x3 RandomFrame(std::mt19937& rng) {
    std::uniform_real_distribution<double> angle(-kPi, kPi);
    Mat3x3 m;
    m.PreRotateX(angle(rng));
    m.PreRotateY(angle(rng));
    m.PreRotateZ(angle(rng));
    return m;
}

TEST(WOMatrixOrient, LocalToWorldUndoesWorldToLocal) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coordinate(-500000.0f, 500000.0f);
    std::uniform_real_distribution<float> offset(-5000.0f, 5000.0f);
    WOPosition owner;
    WOMovingOrient orient(&owner);
    for (int trial = 0; trial < 1000; ++trial) {
        // Factor 0.02 keeps the height within 10000 units, while x and y range over 500000. The
        // order in which the three arguments draw their numbers is left to the compiler, so a
        // trial number identifies the same case only within one build.
        owner = WOPosition(coordinate(rng), coordinate(rng), coordinate(rng) * 0.02f);
        orient.SetMatrix(RandomFrame(rng));
        const WOPosition p = owner + WOPosition(offset(rng), offset(rng), offset(rng));
        Vectort<Fint> local;
        WOPosition back;
        orient.LocalToWorld(back, orient.WorldToLocal(local, p));
        ASSERT_LE(back.MaxAxisDistance(p), 1) << "trial " << trial;
    }
}

TEST(WOHeadingOrient, MatrixAndConversions) {
    WOPosition position(1000.0f, 2000.0f, 50.0f);
    WOHeadingOrient orient(&position);
    Mat3x3 m;
    orient.GetMatrix(m);
    // Unlike a new WOMatrixOrient, which holds the identity, a new heading orient already yields
    // the level frame.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], kLevel.m[r][c], 1e-6);
    EXPECT_EQ(orient.Pitch(), 0.0f);
    Vectort<float> axis;
    EXPECT_EQ(orient.GetAxis(axis), WOOrient::AxisZ);
    orient.SetMatrix(Mat3x3(0, 0, 0, 0, 0, 0, 0, 0, 0));  // ignored
    orient.SetAuxA(5.0f);
    EXPECT_EQ(orient.GetAuxA(), 0.0f);

    // The cheap conversion agrees with the frame's matrix at any heading.
    std::mt19937 rng(3);
    // Headings stay within 3 radians, short of pi, so the two can be compared without wrapping
    // around.
    std::uniform_real_distribution<float> heading(-3.0f, 3.0f), offset(-3000.0f, 3000.0f);
    WOMatrixOrient full(&position);
    for (int trial = 0; trial < 200; ++trial) {
        orient.SetHeading(heading(rng));
        orient.GetMatrix(m);
        full.SetMatrix(m);
        EXPECT_NEAR(full.Heading(), orient.Heading(), 1e-5);
        const WOPosition p = position + WOPosition(offset(rng), offset(rng), offset(rng));
        Vectort<Fint> cheap, exact;
        orient.WorldToLocal(cheap, p);
        full.WorldToLocal(exact, p);
        ASSERT_LE(WOPosition(cheap).MaxAxisDistance(exact), 2) << trial;
        WOPosition back;
        // The way back starts from the cheap result, so its tolerance has to cover the rounding of
        // both conversions.
        orient.LocalToWorld(back, cheap);
        ASSERT_LE(back.MaxAxisDistance(p), 3) << trial;
    }
}

}  // namespace
