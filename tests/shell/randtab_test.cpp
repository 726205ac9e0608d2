/*
 * Checks the tables of random directions and rotations, the random number source behind them, and
 * the tests of points and lines against the terrain. The tables, the random seed and the terrain
 * source are global state shared by the tests. Cases that compare random numbers therefore seed
 * first, and those that install a terrain remove it before their local object goes out of scope.
 * The terrain classes defined here have simple known heights, so each result can be worked out by
 * hand.
 */
#include "shell/randtab.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/random.h"
#include "shell/belowterr.h"

namespace {

TEST(RandomTables, DirectionsOnTheFiveDegreeGrid) {
    platform::SeedRandom(1234);
    BuildRandomTables();
    for (const Vectort<float>& d : RandomDirections) EXPECT_NEAR(d.Length(), 1.0f, 1e-6f);
    const double a = 35 * 0.017453293, b = 60 * 0.017453293;
    // Each five-degree step of a holds 19 entries, b running from 0 to 90 degrees. Index 19 * 7 +
    // 12 is therefore a = 35 and b = 60 degrees, and index 0 points straight up.
    const Vectort<float>& d = RandomDirections[19 * 7 + 12];
    EXPECT_NEAR(d.x, std::cos(a) * std::sin(b), 1e-6);
    EXPECT_NEAR(d.y, std::sin(a) * std::sin(b), 1e-6);
    EXPECT_NEAR(d.z, std::cos(b), 1e-6);
    EXPECT_EQ(RandomDirections[0], Vectort<float>(0, 0, 1));
}

// Each rotation is an orthonormal reflection whose first column is a table
// direction with some signs flipped.
TEST(RandomTables, RotationsAreReflections) {
    BuildRandomTables();
    for (const Mat3x3& m : RandomRotations) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.Row(i).Dot(m.Row(j)), i == j ? 1.0f : 0.0f, 1e-5f);
        float inverse[9], det = 0;
        mat_inv_det(&m.m[0][0], inverse, 3, &det);
        // Orthonormal rows allow a determinant of 1 or -1; -1 marks a reflection. The inverse is
        // only a required output of the call.
        EXPECT_NEAR(det, -1.0f, 1e-5f);
        const Vectort<float> first = m.Column(0);
        bool found = false;
        // A sign flip leaves the magnitude untouched, so absolute values can be compared exactly.
        for (const Vectort<float>& d : RandomDirections)
            found = found || (std::fabs(first.x) == std::fabs(d.x) && std::fabs(first.y) == std::fabs(d.y) &&
                              std::fabs(first.z) == std::fabs(d.z));
        EXPECT_TRUE(found);
    }
}

TEST(RandomTables, BuiltOnceThenReset) {
    BuildRandomTables();
    const Mat3x3 first = RandomRotations[0];
    platform::SeedRandom(99);
    // The new seed would give other rotations if this call built the tables again.
    BuildRandomTables();
    EXPECT_EQ(RandomRotations[0], first);
    ResetRandomMatrices();
    for (const Mat3x3& m : RandomRotations) EXPECT_EQ(m, Mat3x3());
}

TEST(RandomNumbers, NextRandomIsTheProgramSource) {
    platform::SeedRandom(42);
    const int expected = platform::Random();
    // Seeding again restarts the sequence, so equal first draws show that NextRandom takes its
    // number from platform::Random.
    platform::SeedRandom(42);
    EXPECT_EQ(NextRandom(), expected);
    EXPECT_EQ(LastRandom(), expected);
    RandomSeed seed;
    seed.Randomize();
    // Randomize picks a seed without changing what LastRandom reports.
    EXPECT_EQ(LastRandom(), expected);
    EXPECT_GE(seed.seed, 0);
    EXPECT_LE(seed.seed, platform::kRandMax);
}

// The three heights differ, so the height returned tells which stage gave the answer. The counters
// are mutable because the queries are const.
class FakeTerrain : public TerrainHeights {
public:
    Fint MaxHeight() const override { return Fint(1000.0); }
    Fint PageMaxHeight(const WOPosition&) const override {
        ++pageCalls;
        return Fint(200.0);
    }
    Fint Height(const WOPosition&) const override {
        ++heightCalls;
        return Fint(120.0);
    }
    mutable int pageCalls = 0;
    mutable int heightCalls = 0;
};

// The height is compared with the overall maximum, then the page maximum, then the exact ground,
// and the search stops at the first one the point is above. At 1500 that is 1000, at 500 it is
// 200, and at 150 it is the exact 120. The height returned is the last bound consulted, so it is
// the true ground only when the search went all the way.
TEST(BelowTerrain, FromCheapToExact) {
    FakeTerrain terrain;
    SetTerrainHeights(&terrain);
    Fint height;
    EXPECT_FALSE(BelowTerrain(WOPosition(0.0f, 0.0f, 1500.0f), height));
    EXPECT_EQ(height, Fint(1000.0));
    EXPECT_EQ(terrain.pageCalls, 0);  // above everything: the pages are not asked
    EXPECT_FALSE(BelowTerrain(WOPosition(0.0f, 0.0f, 500.0f), height));
    EXPECT_EQ(height, Fint(200.0));
    EXPECT_EQ(terrain.heightCalls, 0);
    EXPECT_FALSE(BelowTerrain(WOPosition(0.0f, 0.0f, 150.0f), height));
    EXPECT_EQ(height, Fint(120.0));
    EXPECT_FALSE(BelowTerrain(WOPosition(0.0f, 0.0f, 120.0f), height));  // on it is not below
    EXPECT_TRUE(BelowTerrain(WOPosition(0.0f, 0.0f, 119.0f), height));
    SetTerrainHeights(nullptr);
}

TEST(BelowTerrain, FlatGroundWithoutTerrain) {
    // Starts at 5 so that the zero below shows the output is written without a terrain too.
    Fint height(5.0);
    EXPECT_FALSE(BelowTerrain(WOPosition(10.0f, 10.0f, 1.0f), height));
    EXPECT_EQ(height, Fint());
    EXPECT_TRUE(BelowTerrain(WOPosition(10.0f, 10.0f, -1.0f), height));
}

// A ridge 500 units high between x = 4000 and x = 4500, flat 0 elsewhere.
class Ridge : public TerrainHeights {
public:
    Fint MaxHeight() const override { return Fint(500.0); }
    Fint PageMaxHeight(const WOPosition& at) const override {
        return at.x >= Fint(4000.0) && at.x <= Fint(4500.0) ? Fint(500.0) : Fint();
    }
    Fint Height(const WOPosition& at) const override { return PageMaxHeight(at); }
};

TEST(LineAboveTerrain, ARidgeBetweenThePointsBlocksTheLine) {
    Ridge ridge;
    SetTerrainHeights(&ridge);
    const WOPosition site(0.0f, 0.0f, 10.0f);
    // At x = 4000 this line has risen only to 10 + 290 * 4/9, about 139, well under the 500 of the
    // ridge. The line to 2000 is at about 894 there and passes.
    EXPECT_FALSE(LineAboveTerrain(site, WOPosition(9000.0f, 0.0f, 300.0f), Fint()));
    EXPECT_TRUE(LineAboveTerrain(site, WOPosition(9000.0f, 0.0f, 2000.0f), Fint()));
    // The margin raises the ridge to 1100, and the line is still at only 1005 when it reaches x =
    // 4500.
    EXPECT_FALSE(LineAboveTerrain(site, WOPosition(9000.0f, 0.0f, 2000.0f), Fint(600.0)));  // the margin counts
    EXPECT_TRUE(LineAboveTerrain(site, WOPosition(3000.0f, 0.0f, 100.0f), Fint()));  // short of the ridge
    EXPECT_TRUE(LineAboveTerrain(site, WOPosition(0.0f, 8000.0f, 100.0f), Fint()));  // along it
    SetTerrainHeights(nullptr);
    EXPECT_TRUE(LineAboveTerrain(site, WOPosition(9000.0f, 0.0f, 300.0f), Fint()));
    EXPECT_FALSE(LineAboveTerrain(WOPosition(0.0f, 0.0f, -5.0f), site, Fint()));  // starts underground
}

}  // namespace
