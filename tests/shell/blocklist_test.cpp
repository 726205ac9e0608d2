/*
 * Checks BlockList, a growable array whose second template argument is its growth step, through
 * its capacity, count, contents and log lines. Writing past the capacity grows it in steps up to a
 * 16-bit limit, while removals give storage back under narrower conditions. Tests that expect log
 * lines set an environment switch and hold a LogCapture before the calls concerned, so the order
 * of those locals matters. Requests above the limit end the process and therefore run in a child.
 */
#include "shell/blocklist.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/testsupport.h"

namespace {

struct GrowthCase {
    int index;
    int expectedCapacity;
    int expectedCount;
};

TEST(BlockList, SetAtGrowsToTheNextStepAboveTheIndex) {
    BlockList<int, 10> list;
    // The rows run in turn on one list, so each starts from the capacity the last one left. The
    // values fit rounding a needed count n to (n / 10 + 1) * 10 when the index does not fit: index
    // 39 needs 40 and gives 50, while index 9 fits the 10 already there.
    const GrowthCase steps[] = {{0, 10, 1}, {9, 10, 10}, {10, 20, 11}, {19, 20, 20}, {39, 50, 40}};
    for (const GrowthCase& c : steps) {
        list.SetAt(c.index, c.index);
        EXPECT_EQ(list.Capacity(), c.expectedCapacity) << "index " << c.index;
        EXPECT_EQ(list.Count(), c.expectedCount) << "index " << c.index;
    }
    BlockList<int, 20> twenty;
    twenty.SetAt(19, 1);
    EXPECT_EQ(twenty.Capacity(), 40);
}

TEST(BlockList, SetAtBeyondTheCountLeavesDefaultsBetween) {
    BlockList<std::string, 10> list;
    // Past the count, SetAt returns the new count, 5 + 1, rather than the index.
    EXPECT_EQ(list.SetAt(5, "five"), 6);
    EXPECT_EQ(list.Count(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.At(i), "");
    // Below the count the index comes back.
    EXPECT_EQ(list.SetAt(2, "two"), 2);
    EXPECT_EQ(list.At(5), "five");
}

TEST(BlockList, GrowthIsReportedOnlyUnderTheSwitch) {
    vextest::LogCapture log;
    {
        BlockList<int, 10> quiet;
        quiet.Append(1);
    }
    EXPECT_TRUE(log.lines().empty());
    vextest::ScopedEnv on("BLOCKLIST", "1");
    BlockList<int, 10> list;
    list.SetAt(10, 1);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "Growing a BlockList - from 0(0 bytes) to 20(80 bytes)");
}

TEST(BlockList, RemovingARangeShrinksOnlyPastASpareBlock) {
    vextest::ScopedEnv on("BLOCKLIST", "1");
    auto full = [] {
        BlockList<int, 100> list;
        for (int i = 0; i < 300; ++i) list.Append(i);
        return list;
    };
    BlockList<int, 100> list = full();
    BlockList<int, 100> other = full();
    ASSERT_EQ(list.Capacity(), 300);

    // Created after both lists are filled, so their growth lines stay out of the counts below.
    vextest::LogCapture log;
    // Both ends are inclusive: 50 elements go, and the 50 spare slots are less than a block of
    // 100.
    list.RemoveRange(0, 49);
    EXPECT_EQ(list.Capacity(), 300);
    EXPECT_EQ(list.Count(), 250);
    EXPECT_EQ(list.At(0), 50);
    for (int i = 0; i < 150; ++i) list.RemoveRange(0, 0);  // single elements never shrink
    EXPECT_EQ(list.Capacity(), 300);
    EXPECT_TRUE(log.lines().empty());

    // Removes 150, leaving 150 spare, more than one block, so capacity drops to 200. Old elements
    // 250 to 299 slide down to 100.
    other.RemoveRange(100, 249);
    EXPECT_EQ(other.Count(), 150);
    EXPECT_EQ(other.Capacity(), 200);
    EXPECT_EQ(other.At(99), 99);
    EXPECT_EQ(other.At(100), 250);
    EXPECT_EQ(other.At(149), 299);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "Shrinking a BlockList - from 300(1200 bytes) to 200(800 bytes)");
}

TEST(BlockList, RemovingEverythingFreesTheStorage) {
    BlockList<int, 10> list;
    for (int i = 0; i < 15; ++i) list.Append(i);
    list.RemoveRange(0, list.LastIndex());
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.begin(), nullptr);
}

TEST(BlockList, RemoveAtSwapMovesTheLastElementIn) {
    BlockList<std::string, 5> list;
    for (const char* s : {"a", "b", "c"}) list.Append(s);
    list.RemoveAtSwap(0);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.At(0), "c");
    EXPECT_EQ(list.At(1), "b");
    // Index 2 is past the count but still within the capacity of 5.
    EXPECT_EQ(list.At(2), "");  // the vacated slot is default again
    list.RemoveAtSwap(1);
    list.RemoveAtSwap(0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(BlockList, ShrinkWrapFitsTheCountAndReports) {
    vextest::ScopedEnv on("SHRINKWRAP", "1");
    vextest::LogCapture log;
    BlockList<int, 10> list;
    for (int i = 0; i < 12; ++i) list.Append(i);
    list.ShrinkWrap();
    EXPECT_EQ(list.Capacity(), 12);
    EXPECT_EQ(list.At(11), 11);
    list.ShrinkWrap();  // already exact: nothing, and no line
    BlockList<int, 10> empty;
    // Grow reserves 10 slots without changing the count, so ShrinkWrap frees them all.
    empty.Grow(5);
    empty.ShrinkWrap();
    EXPECT_EQ(empty.Capacity(), 0);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], "Shrink Wrapping a BlockList - 8 entries (32 bytes) of 20 freed");
    EXPECT_EQ(log.lines()[1], "Shrink Wrapping a BlockList - 10 entries (40 bytes) of 10 freed");
}

TEST(BlockList, CopiesAreIndependent) {
    BlockList<std::string, 2> a;
    a.Append("x");
    BlockList<std::string, 2> b = a;
    b.SetAt(0, "y");
    EXPECT_EQ(a.At(0), "x");
    a = b;
    EXPECT_EQ(a.At(0), "y");
    BlockList<std::string, 2> c = std::move(a);
    EXPECT_EQ(c.At(0), "y");
    EXPECT_EQ(a.Count(), 0);
}

// The capacity is 16 bits: growth near the top stops at 65535 instead of
// wrapping.
TEST(BlockList, CapacityStopsAtTheSixteenBitLimit) {
    BlockList<uint8_t, 500> list;
    // The needed 65500 is exactly 131 steps of 500; one more would be 66000, so the capacity is
    // cut to 65535.
    list.SetAt(65499, 1);
    EXPECT_EQ(list.Capacity(), 65535);
    list.SetAt(65534, 2);
    EXPECT_EQ(list.Count(), 65535);
    EXPECT_EQ(list.At(65534), 2);
}

TEST(BlockList, AnIndexBeyondTheLimitIsFatal) {
    // Index 65535 would need a count of 65536, one more than 16 bits hold.
    for (int index : {65535, 70000}) {
        vextest::ChildResult result = vextest::RunInChild([index] {
            BlockList<uint8_t, 500> list;
            list.SetAt(index, 1);
        });
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.code, 3) << "index " << index;  // corekit's fatal exit
    }
    vextest::ChildResult grow = vextest::RunInChild([] {
        BlockList<int, 10> list;
        list.Grow(65536);
    });
    EXPECT_EQ(grow.code, 3);
}

}  // namespace
