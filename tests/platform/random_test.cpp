/*
 * Checks that platform::Random gives the C runtime's known sequence for a seed and stays between 0
 * and kRandMax. The seed is shared state, so each test sets it before drawing numbers.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

namespace {

TEST(Random, FollowsTheClassicGenerator) {
    // The first values of the C runtime generator seeded with 1.
    platform::SeedRandom(1);
    EXPECT_EQ(platform::Random(), 41);
    EXPECT_EQ(platform::Random(), 18467);
    EXPECT_EQ(platform::Random(), 6334);
    EXPECT_EQ(platform::Random(), 26500);
}

TEST(Random, SameSeedSameSequenceAndRangeHolds) {
    platform::SeedRandom(1234);
    int first[50];
    for (int& v : first) v = platform::Random();
    platform::SeedRandom(1234);
    for (int v : first) {
        int again = platform::Random();
        EXPECT_EQ(again, v);
        EXPECT_GE(again, 0);
        EXPECT_LE(again, platform::kRandMax);
    }
}

}  // namespace
