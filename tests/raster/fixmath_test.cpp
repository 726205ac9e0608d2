/*
 * Checks two fixed-point helpers against tables of inputs and expected results. A row of a table
 * becomes one test: the fixture hands the row to the test body, which makes a single call and
 * compares the answer. The rows sit at the edges of the arithmetic, such as rounding direction, a
 * zero divisor and intermediate results wider than 32 bits.
 */
#include "raster/fixmath.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct MulCase {
    int32_t a, b, expected;
};

class FixMul5Test : public testing::TestWithParam<MulCase> {};

TEST_P(FixMul5Test, ShiftsTheWideProduct) {
    const MulCase& c = GetParam();
    EXPECT_EQ(FixMul5(c.a, c.b), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FixMul5Test,
                         testing::Values(MulCase{32, 0x10000, 0x10000},  // one pixel at slope 1
                                         MulCase{-1, 1, -1},             // rounds toward minus infinity
                                         MulCase{-33, 1, -2},
                                         MulCase{0x20000, 0x20000, 0x20000000},  // product past 32 bits
                                         MulCase{INT32_MIN, INT32_MIN, 0}));      // low 32 bits of 2^57

struct DivCase {
    int32_t a, b, c, d, e, expected;
};

class FixCrossDivTest : public testing::TestWithParam<DivCase> {};

TEST_P(FixCrossDivTest, DividesTheShiftedCross) {
    const DivCase& c = GetParam();
    EXPECT_EQ(FixCrossDiv(c.a, c.b, c.c, c.d, c.e), c.expected);
}

// With a and b zero, the small rows follow c * d * 2048 / e: 32 * 32 * 2048 / 32 is 65536, and
// 2048 / -3 is -682.67, cut to -682.
INSTANTIATE_TEST_SUITE_P(
    Cases, FixCrossDivTest,
    testing::Values(DivCase{0, 0, 32, 32, 32, 65536},   // one unit per pixel
                    DivCase{0, 0, 1, 1, -3, -682},      // truncates toward zero
                    DivCase{0, 0, 1, 1, 3, 682},
                    DivCase{5, 7, 1, 1, 0, 0},          // zero divisor gives 0
                    DivCase{0, 0, 1 << 20, 1 << 20, 1, INT32_MAX},  // saturates
                    DivCase{0, 0, 1 << 20, 1 << 20, -1, INT32_MIN},
                    DivCase{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MAX, 1, INT32_MIN},  // past 64 bits,
                    DivCase{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 7, 0}));

}  // namespace
