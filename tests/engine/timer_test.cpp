/*
 * Drives the fixture's cycle timer with readings written by the test, so that elapsed times can be
 * checked exactly. Interval loads two readings, which the start and the stop take in turn through
 * Scripted; CycleTimerRead then turns the summed cycles into nanoseconds with the cycle length and
 * costs held in CycleTimerGlobals. Those globals are shared by the process, so tests that change
 * them save them first and put them back.
 */
#include "engine/timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <deque>

#include "tests/engine/failalloc.h"

namespace {

// A counter the test moves by hand.
std::deque<double> g_readings;
// Hands out the readings in order and then repeats the last one, so the list must hold at least
// one before the counter is read.
double Scripted() {
    double value = g_readings.front();
    if (g_readings.size() > 1) g_readings.pop_front();
    return value;
}

class CycleTimerTest : public testing::Test {
protected:
    void SetUp() override {
        saved_ = CycleTimerGlobals();
        // 1000 / 200 MHz gives 5 ns a cycle. The length is set before the create because
        // CycleTimerCreate calibrates when it finds -1 there and leaves a positive one alone.
        CycleTimerGlobals() = {5.0, 0, 0};  // 200 MHz
        CycleTimerUseCounter(Scripted);
        ASSERT_EQ(CycleTimerCreate(&timer_), kStatusOk);
    }
    void TearDown() override {
        CycleTimerDestroy(timer_);
        CycleTimerUseCounter(nullptr);
        CycleTimerGlobals() = saved_;
    }
    void Interval(double from, double to) {
        g_readings = {from, to};
        CycleTimerStart(timer_);
        CycleTimerStop(timer_);
    }
    CycleTimer* timer_ = nullptr;
    CycleTimerCalibration saved_;
};

struct RateCase {
    double measured;
    double nominal;
};

class NominalRate : public testing::TestWithParam<RateCase> {};

TEST_P(NominalRate, SnapsToTheTable) {
    EXPECT_EQ(CycleTimerNominalRate(GetParam().measured), GetParam().nominal);
}

INSTANTIATE_TEST_SUITE_P(Rates, NominalRate,
                         testing::Values(RateCase{200.5, 200}, RateCase{157.5, 166},  // the later row wins
                                         RateCase{60.2, 60}, RateCase{0, 60}, RateCase{75, 75},
                                         RateCase{179.5, 200}, RateCase{334.9, 333},
                                         // Outside every row: kept as measured.
                                         RateCase{70, 70}, RateCase{82.5, 82.5}, RateCase{95, 95},
                                         RateCase{110, 110}, RateCase{340, 340}, RateCase{2994.7, 2994.7}));

TEST(CycleTimer, TheMeasuredRateCountsTicksOfTheCClock) {
    EXPECT_DOUBLE_EQ(CycleTimerMeasuredRate(200.5e6, CLOCKS_PER_SEC), 200.5);
    EXPECT_DOUBLE_EQ(CycleTimerMeasuredRate(3e6, CLOCKS_PER_SEC / 1000), 3000.0);
    // No tick passed: a finite rate, not a division by 0.
    const double rate = CycleTimerMeasuredRate(5000, 0);
    EXPECT_TRUE(std::isfinite(rate));
    // No ticks count as one: 5000 cycles over 1e6 / CLOCKS_PER_SEC microseconds.
    EXPECT_DOUBLE_EQ(rate, 5000 / (1e6 / CLOCKS_PER_SEC));
}

TEST_F(CycleTimerTest, SumsIntervalsAndResetKeepsTheStart) {
    Interval(1000, 1100);
    Interval(5000, 5020);
    Interval(7000, 7003);
    EXPECT_EQ(timer_->count, 3);
    EXPECT_EQ(timer_->total, 123u);
    int32_t elapsed = 0, cost = -1;
    CycleTimerRead(timer_, &elapsed, &cost);
    EXPECT_EQ(elapsed, 615);  // 123 cycles of 5 ns
    EXPECT_EQ(cost, 0);
    CycleTimerReset(timer_);
    EXPECT_EQ(timer_->count, 0);
    EXPECT_EQ(timer_->total, 0u);
    EXPECT_EQ(timer_->start, 7000);
}

TEST_F(CycleTimerTest, AnIntervalAcrossTheWrapOfTheLow32Bits) {
    Interval(static_cast<double>(0x1FFFFFFF0), static_cast<double>(0x200000010));  // low 32 bits 0xFFFFFFF0 to 0x10
    // The difference is taken modulo 2^32: 0x10 less 0xFFFFFFF0 is 0x20. The next interval, from
    // 0xFFFFFFFF to a low word of 4, adds 5.
    EXPECT_EQ(timer_->total, 0x20u);
    Interval(4294967295.0, 4294967296.0 + 4);
    EXPECT_EQ(timer_->total, 0x25u);
}

TEST_F(CycleTimerTest, CostsAreTakenOff) {
    CycleTimerGlobals().stopCost = 10;
    CycleTimerGlobals().readCost = 7;
    Interval(0, 100);
    Interval(0, 100);
    int32_t elapsed = 0, cost = 0;
    CycleTimerRead(timer_, &elapsed, &cost);
    // Two stops at 10 and one read at 7 make 27 ns, taken from 200 cycles of 5 ns.
    EXPECT_EQ(cost, 27);
    EXPECT_EQ(elapsed, 1000 - 27);
}

TEST_F(CycleTimerTest, ALongTotalAtALowRateIsHeldAtTheLargestCount) {
    CycleTimerGlobals().cycleLength = 1000.0 / 60;
    // 4e9 cycles still fit in 32 bits, but at 16.67 ns each they come to about 6.7e10 ns, far over
    // INT32_MAX.
    Interval(0, 4000000000.0);
    int32_t elapsed = 0, cost = 0;
    CycleTimerRead(timer_, &elapsed, &cost);
    EXPECT_EQ(elapsed, INT32_MAX);
}

TEST(CycleTimer, CalibrationGivesAPositiveCycleLength) {
    const CycleTimerCalibration saved = CycleTimerGlobals();
    const int mhz = CycleTimerCalibrate();
    EXPECT_GT(mhz, 0);
    EXPECT_GT(CycleTimerGlobals().cycleLength, 0);
    CycleTimerGlobals() = saved;
}

TEST(CycleTimer, CreateCalibratesOnceAndFailsSoftly) {
    const CycleTimerCalibration saved = CycleTimerGlobals();
    CycleTimerGlobals().cycleLength = -1;
    {
        enginetest::FailingAllocator allocator(0);
        // A marker address, compared but never followed: a failed create must leave the caller's
        // pointer alone.
        CycleTimer* timer = reinterpret_cast<CycleTimer*>(0x10);
        EXPECT_EQ(CycleTimerCreate(&timer), kStatusNoMemory);
        EXPECT_EQ(timer, reinterpret_cast<CycleTimer*>(0x10));
    }
    // The calibration stays although the create failed. The refusing allocator went with its
    // block, so the next create gets memory.
    const double length = CycleTimerGlobals().cycleLength;
    EXPECT_GT(length, 0);
    CycleTimer* timer = nullptr;
    ASSERT_EQ(CycleTimerCreate(&timer), kStatusOk);
    EXPECT_EQ(CycleTimerGlobals().cycleLength, length);  // not again
    CycleTimerDestroy(timer);
    CycleTimerGlobals() = saved;
}

}  // namespace
