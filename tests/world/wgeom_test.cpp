// Compass headings, reach clamping and impact points of released weapons.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "world/wgeom.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Headings are radians in the range from 0 up to 2 pi: zero lies along +y and a quarter turn along
// +x. The direction (-1, 1) therefore reads 7 pi / 4 and not -pi / 4.
struct HeadingCase {
    Vectort<float> direction;
    double heading;
};

class HeadingTest : public testing::TestWithParam<HeadingCase> {};

// HeadingOf and NormaliseAngle are held to the same table, so a change of convention in one of
// them shows up here.
TEST_P(HeadingTest, GrowsClockwiseFromY) {
    EXPECT_NEAR(HeadingOf(GetParam().direction), GetParam().heading, 1e-6);
    EXPECT_NEAR(NormaliseAngle(GetParam().direction), GetParam().heading, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Compass, HeadingTest,
                         testing::Values(HeadingCase{{0, 1, 0}, 0.0}, HeadingCase{{1, 0, 0}, kPi / 2},
                                         HeadingCase{{0, -1, 0}, kPi}, HeadingCase{{-1, 0, 0}, 3 * kPi / 2},
                                         HeadingCase{{1, 1, 0}, kPi / 4}, HeadingCase{{-1, 1, 0}, 7 * kPi / 4}));

TEST(WeaponBearingTest, HeadingBetweenPositions) {
    const WOPosition from = WOPosition::FromRaw(1000 * 256, 1000 * 256, 0);
    EXPECT_NEAR(WeaponBearing(from, WOPosition::FromRaw(1000 * 256, 5000 * 256, 0)), 0.0, 1e-6);
    EXPECT_NEAR(WeaponBearing(from, WOPosition::FromRaw(-3000 * 256, 1000 * 256, 0)), 3 * kPi / 2, 1e-6);
    // Far apart positions: differences are formed before going to float.
    const WOPosition east = WOPosition::FromRaw(0x7F000000, 0x7F000000, 0);
    EXPECT_NEAR(WeaponBearing(east, WOPosition::FromRaw(0x7F000000 + 256, 0x7F000000, 0)), kPi / 2, 1e-6);
}

TEST(ClampTowardsTest, NearTargetIsReturnedUnchanged) {
    const WOPosition impact = WOPosition::FromRaw(0, 0, 0);
    // The 17 raw units are a fraction of a whole unit of 256, so the exact comparison would catch
    // a result rounded to whole units on the way.
    const WOPosition target = WOPosition::FromRaw(300 * 256 + 17, 400 * 256, 0);
    EXPECT_EQ(ClampTowards(impact, target, 600), target);
}

TEST(ClampTowardsTest, FarTargetIsCutToTheReach) {
    const WOPosition impact = WOPosition::FromRaw(100 * 256, 0, 0);
    // From impact to target is (300, 400), a length of 500. A reach of 250 halves it to (150,
    // 200), and adding the impact's own 100 gives (250, 200).
    const WOPosition target = WOPosition::FromRaw(100 * 256 + 300 * 256, 400 * 256, 0);
    EXPECT_EQ(ClampTowards(impact, target, 250), WOPosition::FromRaw(250 * 256, 200 * 256, 0));
}

TEST(ImpactPointTest, NoGroundIntersectionGivesTheAim) {
    // Released below the aim's ground height and climbing away: never meets it.
    const WOPosition release = WOPosition::FromRaw(0, 0, 0);
    const WOPosition aim = WOPosition::FromRaw(500 * 256, 0, 1000 * 256);
    EXPECT_EQ(ImpactPoint(1, release, aim, {0, 0, -10}), aim);
}

}  // namespace
