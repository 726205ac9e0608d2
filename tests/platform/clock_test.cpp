/*
 * Checks the clock behind timeGetTime and Sleep, by hand and in real time; the manual mode is
 * global, so tests that set it switch back.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, ManualClockMovesOnlyWhenTold) {
    platform::UseManualClock(1000);
    EXPECT_EQ(timeGetTime(), 1000u);
    platform::AdvanceClock(16);
    EXPECT_EQ(timeGetTime(), 1016u);
    Sleep(33);  // a manual clock's sleep is instant and moves time
    EXPECT_EQ(timeGetTime(), 1049u);
    platform::UseRealClock();
    EXPECT_FALSE(platform::ClockIsManual());
}

TEST(Clock, ManualClockWrapsModulo32Bits) {
    platform::UseManualClock(0xFFFFFFF0u);
    platform::AdvanceClock(0x20);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, which 32 bits cut to 0x10.
    EXPECT_EQ(timeGetTime(), 0x10u);
    EXPECT_EQ(timeGetTime() - 0xFFFFFFF0u, 0x20u);  // differences survive the wrap
    platform::UseRealClock();
}

TEST(Clock, RealClockAdvancesAcrossASleep) {
    DWORD start = timeGetTime();
    Sleep(5);
    // Leaves one millisecond for rounding in the readings.
    EXPECT_GE(timeGetTime() - start, 4u);
}

}  // namespace
