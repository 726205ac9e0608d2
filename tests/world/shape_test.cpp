// Deck headings, formation jitter and airfield outlines.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/belowterr.h"
#include "shell/randtab.h"
#include "tests/world/flatland.h"
#include "world/airfield.h"
#include "world/jitter.h"
#include "world/passive.h"
#include "world/ship.h"
#include "world/woinit.h"

namespace {

// The test cuts degrees to a whole number before the snap, so snapped belongs to the truncated
// value: 12.4 is looked up as 12 and -12.4 as -12.
struct SnapCase {
    float degrees;
    int snapped;
};

class DeckHeadingTest : public testing::TestWithParam<SnapCase> {};

// The steps are not split at the midpoint. The expected values fit adding 2 and dividing by 7 with
// truncation toward zero: 12 gives 14 / 7 = 2, so 14; 11 gives 13 / 7 = 1, so 7; -13 gives -11 / 7
// = -1, so -7. Nothing wraps at 360, as 362 becomes 364.
TEST_P(DeckHeadingTest, SnapsToSevens) {
    EXPECT_EQ(SnapDeckHeading(static_cast<int>(GetParam().degrees)), GetParam().snapped);
}

INSTANTIATE_TEST_SUITE_P(Degrees, DeckHeadingTest,
                         testing::Values(SnapCase{12.4f, 14}, SnapCase{11.9f, 7}, SnapCase{0, 0}, SnapCase{7, 7},
                                         SnapCase{-12.4f, -7}, SnapCase{-13, -7}, SnapCase{359, 357}, SnapCase{362, 364}));

// The tolerance is tight enough to tell the snapped heading from the stored one: at 91 degrees x
// comes to about 998.25, while at 89.6 degrees it would be about 1000.70.
TEST(DeckPositionTest, OffsetTurnsWithTheSnappedHeading) {
    Ship ship(1, nullptr, nullptr, nullptr);
    ship.Position() = WOPosition::FromRaw(1000 * 256, 2000 * 256, 10 * 256);
    ship.SetStoredHeading(static_cast<float>(89.6 / 57.29577951));  // 89 -> 91 degrees
    WOPosition out;
    ship.DeckPosition(out, {100, 0, -20});
    const double a = 91 / 57.29577951;
    EXPECT_NEAR(out.x.Float(), 1000 + 100 * std::cos(a), 0.01);
    EXPECT_NEAR(out.y.Float(), 2000 + 100 * std::sin(a), 0.01);
    EXPECT_NEAR(out.z.Float(), 30, 0.01) << "z negated";
}

TEST(FormationJitterTest, StaysInTheBoxAndBouncesAtEachBound) {
    FormationJitter jitter;
    // Each axis gets its own speed and y starts out negative, so the axes reach their bounds at
    // different steps.
    jitter.velocity = Vectort<Fint>(Fint(0.3f), Fint(-0.2f), Fint(0.1f));
    int reversals[3] = {};
    for (int i = 0; i < 5000; ++i) {
        const Vectort<Fint> before = jitter.velocity;
        jitter.Step();
        // The axis loop reaches y and z by indexing from x, so it depends on the three components
        // lying next to each other in that order.
        const Fint* o = &jitter.offset.x;
        const Fint* v = &jitter.velocity.x;
        const Fint* b = &before.x;
        for (int axis = 0; axis < 3; ++axis) {
            ASSERT_LE(std::abs(o[axis].Raw()), FormationJitter::kMaxRaw[axis]);
            // A changed velocity marks a turn. The offset must then equal the bound exactly, so a
            // step that would pass the bound has to end on it, and the speed keeps its size.
            if (v[axis] != b[axis]) {
                ++reversals[axis];
                EXPECT_EQ(v[axis], -b[axis]);
                EXPECT_EQ(std::abs(o[axis].Raw()), FormationJitter::kMaxRaw[axis]) << "turns only at a bound";
            }
        }
    }
    // Turns happen only at a bound, so three of them on an axis mean that it crossed the box and
    // came back.
    for (int r : reversals) EXPECT_GT(r, 2);
}

TEST(FormationJitterTest, StartsStillWithASlowDrift) {
    BuildRandomTables();
    const FormationJitter jitter = FormationJitter::Random();
    EXPECT_EQ(jitter.offset, Vectort<Fint>());
    const Vectort<float> v = jitter.velocity.ToFloat();
    // The drift may point anywhere, so only the length of the velocity is checked.
    EXPECT_NEAR(std::sqrt(v.Dot(v)), 0.05f, 0.01f);
}

// Points are taken two by two, and each pair yields four corners, 30 units to either side of its
// line. Five points therefore give 2 * 4 = 8 corners.
TEST(AirfieldOutlineTest, BandAroundEachPairWithAxisAlignedLines) {
    BlockList<WOPosition> line;
    line.Append(WOPosition::FromRaw(0, 0, 0));
    line.Append(WOPosition::FromRaw(0, 1000 * 256, 0));  // along y: dy != 0, dx == 0
    line.Append(WOPosition::FromRaw(0, 0, 0));
    line.Append(WOPosition::FromRaw(500 * 256, 0, 0));  // along x: dy == 0
    line.Append(WOPosition::FromRaw(9, 9, 9));          // odd point: nothing
    BlockList<WOPosition> outline;
    // The entry put in beforehand must be gone afterwards: 8 corners are expected, not 9.
    outline.Append(WOPosition::Invalid);
    AirfieldOutline(line, 30, outline);
    ASSERT_EQ(outline.Count(), 8);
    // Corners run round the band: start and end on one side, then end and start on the other. The
    // band is not lengthened, so y stays at 0 and 1000 units.
    EXPECT_EQ(outline[0], WOPosition::FromRaw(-30 * 256, 0, 0));
    EXPECT_EQ(outline[1], WOPosition::FromRaw(-30 * 256, 1000 * 256, 0));
    EXPECT_EQ(outline[2], WOPosition::FromRaw(30 * 256, 1000 * 256, 0));
    EXPECT_EQ(outline[3], WOPosition::FromRaw(30 * 256, 0, 0));
    EXPECT_EQ(outline[4], WOPosition::FromRaw(0, 30 * 256, 0));
    EXPECT_EQ(outline[5], WOPosition::FromRaw(500 * 256, 30 * 256, 0));
    EXPECT_EQ(outline[6], WOPosition::FromRaw(500 * 256, -30 * 256, 0));
    EXPECT_EQ(outline[7], WOPosition::FromRaw(0, -30 * 256, 0));
}

// The extent is raw, 256 to the unit. 255 counts as no whole unit and gives the fixed 30; 61 units
// give (61 + 8) / 2 = 34.
TEST(AirfieldOutlineTest, HalfWidthFromTheExtent) {
    EXPECT_EQ(AirfieldHalfWidth(0), 30);
    EXPECT_EQ(AirfieldHalfWidth(255), 30);
    EXPECT_EQ(AirfieldHalfWidth(60 * 256), 34) << "half of 60 + 8";
    EXPECT_EQ(AirfieldHalfWidth(61 * 256), 34) << "integer halving";
}

// The terrain source is handed a pointer to the fixture's own plateau, so TearDown withdraws it
// before the fixture is destroyed.
class PassivePlacementTest : public testing::Test {
protected:
    void SetUp() override { SetTerrainHeights(&plateau); }
    void TearDown() override { SetTerrainHeights(nullptr); }
    worldtest::FlatTerrain plateau{35};
};

TEST_F(PassivePlacementTest, OnTheGroundHeightStandsOnTheTerrain) {
    PlacedInit init;
    init.heading = 1.0f;
    init.position = WOPosition::FromRaw(100, 200, PassiveObject::kOnGroundRaw + 255);
    PassiveObject hangar(1, nullptr, nullptr, &init);
    // A height less than one whole unit above kOnGroundRaw still means on the ground, so z becomes
    // the terrain's 35 units while x and y are kept.
    EXPECT_EQ(hangar.Position(), WOPosition::FromRaw(100, 200, 35 * 256));
    // The orientation's heading is the placed heading plus a quarter turn.
    EXPECT_NEAR(hangar.Orient()->Heading(), 1.0f + 1.5707963f, 1e-6f);

    init.position.z = Fint::FromRaw(PassiveObject::kOnGroundRaw + 256);  // a real height
    PassiveObject tower(1, nullptr, nullptr, &init);
    EXPECT_EQ(tower.Position().z.Raw(), PassiveObject::kOnGroundRaw + 256);
}

// One pair of points gives one band of four corners, the first being the start point moved 30
// units toward negative x.
TEST(AirfieldObjectTest, OutlineOfItsCentreLine) {
    AirfieldObject runway(1, nullptr, nullptr, nullptr);
    runway.CentreLine().Append(WOPosition::FromRaw(0, 0, 0));
    runway.CentreLine().Append(WOPosition::FromRaw(0, 100 * 256, 0));
    BlockList<WOPosition> outline;
    runway.BoundingPoly(outline);
    ASSERT_EQ(outline.Count(), 4);
    EXPECT_EQ(outline[0].x.Raw(), -30 * 256) << "no property record: half-width 30";
    EXPECT_EQ(runway.CentreLine().Count(), 2) << "the centre line is only read";
}

}  // namespace
