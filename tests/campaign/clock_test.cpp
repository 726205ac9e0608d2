/*
 * Checks the campaign clock and the weather record against seeded random draws and one fixed set
 * of daylight times. Where a test needs a given time of day or cycle end, a helper writes a
 * one-field record through a Fieldbook and loads it into a clock, so those tests rest on loading
 * as well. Random choices are covered by sweeping seeds and asserting bounds, or by starting a
 * second RandSeed alike to foretell or count the draws.
 */
#include "campaign/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "outside/fieldbook/fieldbook.h"
#include "tests/support/testsupport.h"
#include "theatre/randseed.h"

namespace {

constexpr int32_t H = 3600;

// First light 05:00, sunrise 06:00, sunset 19:00, dark at 20:00.
const DaylightTimes kTimes{5 * H, 6 * H, 19 * H, 20 * H};

// A clock standing at a time of day, with a cycle end beside it.
CampaignClock At(uint32_t time, RandSeed& seed, const DaylightTimes& times = kTimes) {
    CampaignClock clock;
    // SetDaylight must come before the load: it draws a time of its own, and the record, which
    // carries only tag 10, then replaces it. The other way round the requested time would be lost.
    clock.SetDaylight(CampaignClock::kDaylight, seed, times);
    std::vector<uint8_t> bytes;
    Fieldbook file;
    file.OpenForWrite();
    file.OpenScope(CampaignClock::Scope());
    file.PutTag(10);
    file.PutUInt32(time);
    file.CloseScope();
    bytes = file.Bytes();
    Fieldbook in;
    EXPECT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    EXPECT_TRUE(clock.LoadWithinScope(in));
    return clock;
}

TEST(CampaignClockTest, LevelsFollowTheWindowsAroundTheDay) {
    struct Case {
        uint32_t time;
        int level;
    };
    // Two hours before dawn is night, not dawn; each window starts its level.
    const Case cases[] = {{3 * H, 4}, {5 * H, 2}, {5 * H + 1800, 2}, {6 * H, 1},  {12 * H, 1},
                          {19 * H, 3}, {19 * H + 59, 3}, {20 * H, 4}, {23 * H, 4}, {0, 4}};
    RandSeed seed(1);
    // Each window includes its first second, so 21600 is already level 1, not 2, and level 4 runs
    // from 20:00 through midnight. The shared seed moves on with each call, but the loaded time
    // replaces what it drew.
    for (const Case& c : cases) EXPECT_EQ(At(c.time, seed).Daylight(kTimes), c.level) << c.time;
}

TEST(CampaignClockTest, SetDaylightKeepsFiveHoursBeforeTheEndWhereTheWindowAllows) {
    // A dawn window of one hour that ends at 06:00 can start anywhere in
    // it; a daylight window of 13 hours starts within its first 8.
    uint32_t dawnMax = 0, dayMax = 0;
    for (uint16_t s = 0; s < 400; ++s) {
        RandSeed seed(s);
        CampaignClock clock;
        const uint32_t dawn = clock.SetDaylight(CampaignClock::kDawn, seed, kTimes);
        // Five hours before the dawn window's end would be 01:00, earlier than its start, so no
        // reserve is possible and the draw covers the full hour.
        ASSERT_GE(dawn, uint32_t(5 * H));
        ASSERT_LT(dawn, uint32_t(6 * H));
        // The largest draws are kept because the bounds alone would also pass if each seed gave
        // the window's start.
        dawnMax = std::max(dawnMax, dawn);
        const uint32_t day = clock.SetDaylight(CampaignClock::kDaylight, seed, kTimes);
        ASSERT_GE(day, uint32_t(6 * H));
        ASSERT_LT(day, uint32_t(14 * H));
        dayMax = std::max(dayMax, day);
        EXPECT_EQ(clock.Time(), day);
        EXPECT_GE(clock.CycleSeconds(), 14400u);
        EXPECT_LT(clock.CycleSeconds(), 14400u + 7200u);
    }
    EXPECT_GT(dawnMax, uint32_t(5 * H + 3000));  // the whole window is used
    EXPECT_GT(dayMax, uint32_t(13 * H));
}

TEST(CampaignClockTest, AnUnknownLevelIsReportedAndStaysEarlyInTheDay) {
    vextest::LogCapture log;
    for (uint16_t s = 0; s < 200; ++s) {
        RandSeed seed(s);
        CampaignClock clock;
        ASSERT_LT(clock.SetDaylight(0, seed, kTimes), 47536u);
    }
    EXPECT_TRUE(log.Has("ERROR: unknown daylight level 0, lighting may be wrong")) << log.All();
}

TEST(CampaignClockTest, EmptyWindowsDrawNoOffset) {
    // Every time the same: no window has any length.
    const DaylightTimes flat{6 * H, 6 * H, 6 * H, 6 * H};
    for (uint16_t s = 0; s < 50; ++s) {
        RandSeed seed(s);
        CampaignClock clock;
        // A window of length zero leaves nothing to draw from, so the result is its start, exactly
        // 06:00, for each seed.
        EXPECT_EQ(clock.SetDaylight(CampaignClock::kDawn, seed, flat), uint32_t(6 * H));
        // Advancing through a theatre whose windows are empty never divides
        // by zero.
        clock.Start(seed, flat);
        // Start has already run one cycle, so this is the second. The exact time isn't asserted,
        // only that it stays below a full day.
        clock.Advance(seed, flat);
        EXPECT_LT(clock.Time(), CampaignClock::kDay);
    }
}

// A clock whose cycle ends at a time of day.
CampaignClock EndingAt(uint32_t cycleEnd) {
    Fieldbook file;
    file.OpenForWrite();
    file.OpenScope(CampaignClock::Scope());
    // Only the cycle end is in the record; day, cycle and time keep a new clock's values. That is
    // enough because Advance reckons the next start from the cycle end.
    file.PutTag(11);
    file.PutUInt32(cycleEnd);
    file.CloseScope();
    const std::vector<uint8_t> bytes = file.Bytes();
    Fieldbook in;
    CampaignClock clock;
    EXPECT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    EXPECT_TRUE(clock.LoadWithinScope(in));
    return clock;
}

TEST(CampaignClockTest, AdvanceMovesACycleOutOfDawnAndDusk) {
    struct Case {
        uint32_t cycleEnd;
        uint32_t moved;  // where a start after it lands; 0: where it fell
    };
    // Three hours after the end: 05:xx is dawn (to sunrise), 08:xx stays,
    // 19:xx is dusk (to its end), 14:xx falls into dusk five hours on.
    const Case cases[] = {{2 * H, 6 * H}, {5 * H, 0}, {16 * H, 20 * H}, {11 * H, 20 * H}};
    // With 25 minutes drawn, an end at 02:00 gives 05:25, which is dawn and moves to 06:00. An end
    // at 11:00 gives 14:25; five hours on is 19:25, in dusk, so it moves to 20:00. An end at 05:00
    // gives 08:25 and stays.
    for (const Case& c : cases)
        for (uint16_t s = 0; s < 40; ++s) {
            RandSeed seed(s), peek(s);
            // peek starts like seed, so its first value is the one Advance will draw first; modulo
            // 60 it gives the minutes added to the three hours.
            const uint32_t minutes = peek.Next() % 60;
            if (minutes == 0) continue;  // exactly on a window's edge
            CampaignClock clock = EndingAt(c.cycleEnd);
            clock.Advance(seed, kTimes);
            EXPECT_EQ(clock.Cycle(), 1);
            EXPECT_EQ(clock.Time(), c.moved ? c.moved : c.cycleEnd + 3 * H + minutes * 60) << c.cycleEnd;
            EXPECT_EQ(clock.Day(), 0);
        }
}

TEST(CampaignClockTest, MostNightsAreSkippedToTheMorning) {
    int skipped = 0, stayed = 0;
    for (uint16_t s = 0; s < 200; ++s) {
        RandSeed seed(s);
        CampaignClock clock = EndingAt(22 * H);  // the next start is after 01:00
        clock.Advance(seed, kTimes);
        // 22:00 plus three hours passes midnight, so a skipped night is a daylight time on day 1.
        // Whatever else comes out has to be night still; a dawn or dusk start would fail below.
        if (clock.Day() == 1 && clock.Time() >= uint32_t(6 * H) && clock.Time() < uint32_t(19 * H)) {
            ++skipped;
        } else {
            ++stayed;
            EXPECT_EQ(clock.Daylight(kTimes), CampaignClock::kNight) << s;
        }
    }
    // Of 200 seeds at most 66 may stay: 134 is more than 132, but 133 is not more than 134. The
    // second check makes sure that some do stay.
    EXPECT_GT(skipped, stayed * 2);
    EXPECT_GT(stayed, 0);
}

TEST(CampaignClockTest, StartRunsTheFirstCycle) {
    vextest::LogCapture log;
    RandSeed seed(5);
    CampaignClock clock;
    clock.Start(seed, kTimes);
    EXPECT_EQ(clock.Cycle(), 1);
    EXPECT_GE(clock.CycleSeconds(), 14400u);
    EXPECT_TRUE(log.Has("Campaign time: ")) << log.All();
    EXPECT_EQ(log.With(" -- it is").size(), 1u) << log.All();
}

TEST(CampaignClockTest, AdvanceLogsTheTimeAndTheLevel) {
    vextest::LogCapture log;
    RandSeed seed(77);
    // A cycle end at 08:00 starts the next cycle three hours and some
    // minutes later, in daylight.
    CampaignClock clock = EndingAt(8 * H);
    // Five hours on from 11:59 is 16:59, short of dusk at 19:00, so no start in this hour is
    // moved.
    clock.Advance(seed, kTimes);
    EXPECT_GE(clock.Time(), uint32_t(11 * H));
    EXPECT_LT(clock.Time(), uint32_t(12 * H));
    EXPECT_TRUE(log.Has(std::string("Campaign time: ") + CampaignClock::FormatTime(clock.Time()))) << log.All();
    EXPECT_TRUE(log.Has(" -- it is daylight")) << log.All();
}

TEST(CampaignClockTest, FormatTimeIsHoursMinutesSeconds) {
    EXPECT_STREQ(CampaignClock::FormatTime(0), "00:00:00");
    EXPECT_STREQ(CampaignClock::FormatTime(13 * H + 5 * 60 + 9), "13:05:09");
}

// Draws a generation takes, counted by replaying the seed.
int DrawsOf(uint16_t start, MeteorologicalData* weather) {
    RandSeed seed(start);
    weather->Generate(seed);
    // Matching Next against the state Generate left behind relies on Next returning the state it
    // moves to. After 3 draws the third value matches, at n = 2, and 3 is returned.
    RandSeed count(start);
    for (int n = 0; n < 10; ++n)
        if (count.Next() == seed.Seed()) return n + 1;
    // Ten steps exceed the most expected, 7, and -1 equals none of the expected counts, so a run
    // without a match fails the caller's check.
    return -1;
}

TEST(MeteorologicalDataTest, CalmAndClearTakesThreeDrawsWindAndCloudSeven) {
    bool calmClear = false, windyCloudy = false;
    for (uint16_t s = 0; s < 500; ++s) {
        MeteorologicalData weather;
        const int draws = DrawsOf(s, &weather);
        const bool calm = weather.windSpeed == 0.0f;
        const bool clear = weather.cloudCover == MeteorologicalData::kNoCloud;
        // Three draws are taken in any case; wind adds two and cloud adds two, so wind under a
        // clear sky takes 5.
        EXPECT_EQ(draws, 3 + (calm ? 0 : 2) + (clear ? 0 : 2)) << s;
        calmClear |= calm && clear;
        windyCloudy |= !calm && !clear;
        EXPECT_GE(weather.visibility, 50);
        EXPECT_LE(weather.visibility, 100);
        if (!calm) {
            EXPECT_GE(weather.windSpeed, 1.0f);
            EXPECT_LE(weather.windSpeed, 6.144f);
            EXPECT_LT(weather.windDirection, 6.2832f);
        }
        if (clear) {
            EXPECT_EQ(weather.cloudAltitude, 1);
            EXPECT_EQ(weather.cloudThickness, 1);
        } else {
            EXPECT_GE(weather.cloudAltitude, 10000);
            EXPECT_LT(weather.cloudAltitude, 25000);
            EXPECT_GE(weather.cloudThickness, 500);
            EXPECT_LT(weather.cloudThickness, 1000);
        }
    }
    EXPECT_TRUE(calmClear);
    EXPECT_TRUE(windyCloudy);
}

std::vector<uint8_t> SaveWeather(const MeteorologicalData& weather) {
    Fieldbook file;
    file.OpenForWrite();
    weather.SaveWithinScope(file);
    return file.Bytes();
}

TEST(MeteorologicalDataTest, ARecordRoundTripsEveryCoverAndKeepsTheVisibility) {
    for (int32_t cover : {0, 1, 2}) {
        MeteorologicalData weather;
        weather.windSpeed = 3.25f;
        weather.windDirection = 1.5f;
        weather.cloudCover = cover;
        weather.cloudAltitude = 12345;
        weather.cloudThickness = 678;
        const std::vector<uint8_t> bytes = SaveWeather(weather);
        MeteorologicalData loaded;
        // The visibility is not in the record. A value set beforehand has to survive the load, and
        // 61 would show a reset.
        loaded.visibility = 61;
        Fieldbook in;
        ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
        ASSERT_TRUE(loaded.LoadWithinScope(in));
        EXPECT_EQ(loaded.windSpeed, 3.25f);
        EXPECT_EQ(loaded.windDirection, 1.5f);
        EXPECT_EQ(loaded.cloudCover, cover);
        EXPECT_EQ(loaded.cloudAltitude, 12345);
        EXPECT_EQ(loaded.cloudThickness, 678);
        EXPECT_EQ(loaded.visibility, 61);
        EXPECT_EQ(SaveWeather(loaded), bytes);
    }
}

TEST(MeteorologicalDataTest, AWindNoWeatherHasIsRefusedAndTheWindStays) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float speed, direction;
        bool speedKept, directionKept;
    };
    // Speed and direction are judged separately, and only speed refuses negative values as such:
    // -1 is dropped, while a direction of -999 is kept. Size is limited for both, as 2e9 and -2e9
    // show.
    const Case cases[] = {
        {nan, 1.0f, false, true}, {-1.0f, inf, false, false}, {2e9f, -2e9f, false, false}, {999.0f, -999.0f, true, true},
    };
    for (const Case& c : cases) {
        MeteorologicalData written;
        written.windSpeed = c.speed;
        written.windDirection = c.direction;
        const std::vector<uint8_t> bytes = SaveWeather(written);
        vextest::LogCapture log;
        MeteorologicalData loaded;
        loaded.windSpeed = 4.0f;
        loaded.windDirection = 2.0f;
        Fieldbook in;
        ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
        // A refused value doesn't fail the load; the field keeps what it held, 4 or 2 here, values
        // no case writes.
        ASSERT_TRUE(loaded.LoadWithinScope(in));
        EXPECT_EQ(loaded.windSpeed, c.speedKept ? c.speed : 4.0f) << c.speed;
        EXPECT_EQ(loaded.windDirection, c.directionKept ? c.direction : 2.0f) << c.direction;
        EXPECT_EQ(log.Has("is out of range; it is skipped"), !(c.speedKept && c.directionKept)) << log.All();
    }
}

TEST(CampaignClockTest, ARecordRoundTripsAndAStrangeTagIsReported) {
    RandSeed seed(9);
    CampaignClock clock;
    clock.Start(seed, kTimes);
    Fieldbook file;
    file.OpenForWrite();
    file.OpenScope(CampaignClock::Scope());
    clock.Save(file);
    // An unknown tag goes in after the clock's own fields, inside the same scope. The load has to
    // report it and still succeed with the known fields intact.
    file.PutTag(12);
    file.PutByte(1);
    file.CloseScope();
    const std::vector<uint8_t> bytes = file.Bytes();
    vextest::LogCapture log;
    CampaignClock loaded;
    Fieldbook in;
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    ASSERT_TRUE(loaded.LoadWithinScope(in));
    EXPECT_EQ(loaded.Day(), clock.Day());
    EXPECT_EQ(loaded.Cycle(), clock.Cycle());
    EXPECT_EQ(loaded.Time(), clock.Time());
    EXPECT_EQ(loaded.CycleEnd(), clock.CycleEnd());
    EXPECT_TRUE(log.Has("Campaign Clock doesn't understand")) << log.All();
}

}  // namespace
