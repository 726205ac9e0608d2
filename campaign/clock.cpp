/*
 * Keeps a campaign's time in seconds and its weather, draws both from a random seed, and writes
 * and reads them as tagged values in a fieldbook. Starting the clock picks a random minute and
 * then runs the same step that begins later cycles, which moves the start out of twilight and sets
 * the next cycle end. A light level can also be forced, which redraws the time within that part of
 * the day. The tag numbers tie together the scope definitions, the save methods and the load
 * callbacks, so they must change together.
 */
#include "campaign/clock.h"

#include <numbers>

#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "theatre/persist.h"
#include "theatre/randseed.h"

namespace {

// Declared ahead because each scope object takes its init function, while the function's body
// refers back to the scope object.
void InitClock();
void InitWeather();

TagScope g_clock("Campaign Clock", InitClock, 1);
TagScope g_weather("Meteorological Data", InitWeather, 1);

void InitClock() { DefineScope(g_clock, nullptr, {{8, "Day"}, {9, "Cycle"}, {10, "Cycle Start"}, {11, "Cycle End"}}); }
void InitWeather() {
    DefineScope(g_weather, nullptr,
                {{8, "Ground Wind Speed"},
                 {9, "Gound Wind Direction"},
                 {10, "No Cloud"},
                 {11, "Broken Cloud"},
                 {12, "Continuous Cloud"},
                 {13, "Cloud Altitude"},
                 {14, "Cloud Thickness"}});
}

// In seconds. Advance looks this far past a cycle's start, and SetDaylight keeps its draw this far
// from the window's end when the window has room.
constexpr uint32_t kFiveHours = 18000;

// A draw reduced by a 16-bit modulus; an empty range draws nothing and
// gives no offset, so a theatre with coinciding times never divides by 0.
uint32_t Offset(RandSeed& seed, uint16_t modulus) { return modulus ? seed.Next() % modulus : 0; }

}  // namespace

// The remainder of a negative difference is negative in C++, so a day is added to bring it into 0
// to one day. With dawn at 05:00, 03:00 gives -2 hours and becomes 22 hours.
int32_t DaylightTimes::FromDawn(int64_t t) const {
    const int64_t d = (t - dawn) % CampaignClock::kDay;
    return static_cast<int32_t>(d < 0 ? d + CampaignClock::kDay : d);
}

// ---- CampaignClock --------------------------------------------------------

void CampaignClock::CheckLayout() {
    // Checked inside a member function because the fields are private; the asserts act at compile
    // time, so nothing has to call it.
    static_assert(offsetof(CampaignClock, day_) == 0 && offsetof(CampaignClock, cycle_) == 1);
    static_assert(offsetof(CampaignClock, time_) == 4 && offsetof(CampaignClock, cycleEnd_) == 8);
}

// Four hours to just under six after time_, so time_ must be final before this is called.
void CampaignClock::NewCycleEnd(RandSeed& seed) { cycleEnd_ = time_ + 14400 + seed.Next() % 7200; }

void CampaignClock::Start(RandSeed& seed, const DaylightTimes& times) {
    day_ = cycle_ = 0;
    // A whole minute of the day. The end set an hour later only gives Advance its base: a draw of
    // 10:00 gives an end of 11:00 and a first start between 14:00 and 14:59, before any twilight
    // adjustment. Advance also raises the cycle to 1.
    time_ = (seed.Next() % 1440) * 60u;
    cycleEnd_ = time_ + 3600;
    Advance(seed, times);
}

void CampaignClock::Advance(RandSeed& seed, const DaylightTimes& times) {
    ++cycle_;
    time_ = cycleEnd_ + 10800 + (seed.Next() % 60) * 60u;
    debug("Campaign time: %s\n", FormatTime(time_));

    const int64_t r = times.Sunrise(), s = times.Sunset(), n = times.Dusk();
    // The cycle's start and the time five hours on, both from dawn and not
    // reduced to a day.
    const int64_t d = int64_t(time_) - times.dawn;
    const int64_t e = int64_t(time_) + kFiveHours - times.dawn;
    // A cycle that starts in dawn, or would be in it five hours on, starts at sunrise instead.
    // With dawn at 05:00 and sunrise at 06:00, a start of 00:30 reaches 05:30 and is moved to
    // 06:00. d and e keep their old values, so the tests below still judge the unmoved start.
    if ((0 < d && d < r) || (0 < e && e < r)) time_ = static_cast<uint32_t>(times.sunrise);
    // Likewise for dusk: with sunset at 18:00 and dusk ending at 19:00, a 13:30 start reaches
    // 18:30 and is moved to 19:00.
    if ((s < d && d < n) || (s < e && e < n)) time_ = static_cast<uint32_t>(times.dusk);
    // Beyond dusk or before dawn. Draws of 21 to 99 skip the night, 79 in 100.
    if (d > n || d < 0) {
        // Most nights are skipped to the next morning.
        if (seed.Next() % 100 > 20) {
            const auto m = static_cast<uint16_t>((r - s) / 2);
            time_ = static_cast<uint32_t>(times.sunrise) + Offset(seed, m);
            ++day_;
        }
    }
    if (time_ / kDay > day_) {
        time_ %= kDay;
        ++day_;
    }
    NewCycleEnd(seed);

    switch (Daylight(times)) {
        case kDaylight: debug(" -- it is daylight\n"); break;
        case kDawn: debug(" -- it is dawn\n"); break;
        case kDusk: debug(" -- it is dusk\n"); break;
        case kNight: debug(" -- it is night\n"); break;
        default: debug("ERROR: lighting conditions unknown\n"); break;
    }
}

int CampaignClock::Daylight(const DaylightTimes& times) const {
    // Measured from dawn, the night is one unbroken stretch even across midnight, so ascending
    // limits are enough. Each limit belongs to the next phase: exactly sunrise is already
    // daylight.
    const int32_t t = times.FromDawn(time_);
    if (t < times.Sunrise()) return kDawn;
    if (t < times.Sunset()) return kDaylight;
    if (t < times.Dusk()) return kDusk;
    return kNight;
}

uint32_t CampaignClock::SetDaylight(int level, RandSeed& seed, const DaylightTimes& times) {
    uint32_t start = 0, end = 0;
    switch (level) {
        case kDaylight: start = times.sunrise, end = times.sunset; break;
        case kDawn: start = times.dawn, end = times.sunrise; break;
        case kDusk: start = times.sunset, end = times.dusk; break;
        // The end lies on the next day so that it stays above the start; the remainder taken below
        // brings the time back into one day.
        case kNight: start = times.dusk, end = times.dawn + kDay; break;
        default: debug("ERROR: unknown daylight level %d, lighting may be wrong\n", level); break;
    }
    // Compared as unsigned, as the window's times are kept.
    const uint32_t offset = end - kFiveHours < start ? Offset(seed, static_cast<uint16_t>(end - start))
                                                     : Offset(seed, static_cast<uint16_t>(end - kFiveHours - start));
    time_ = (start + offset) % kDay;
    NewCycleEnd(seed);
    return time_;
}

// Hours are not wrapped at 24, so 90000 seconds prints as 25:00:00; Advance logs the time before
// reducing it to a day.
const char* CampaignClock::FormatTime(uint32_t seconds) {
    return tprintf("%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
}

TagScope& CampaignClock::Scope() { return g_clock; }

// The width written after each tag must match what Load reads for it, or the following tags are
// misread.
void CampaignClock::Save(Fieldbook& file) const {
    file.PutTag(8);
    file.PutByte(day_);
    file.PutTag(9);
    file.PutByte(cycle_);
    file.PutTag(10);
    file.PutUInt32(time_);
    file.PutTag(11);
    file.PutUInt32(cycleEnd_);
}

void CampaignClock::SaveWithinScope(Fieldbook& file) const {
    file.OpenScope(g_clock);
    Save(file);
    file.CloseScope();
}

bool CampaignClock::LoadWithinScope(Fieldbook& file) { return file.LoadWithinScope(g_clock, this, Load); }

// Handles one tag per call, so the order of tags does not matter and a field whose tag is absent
// keeps its value.
void CampaignClock::Load(void* self, Fieldbook& file, Tag& tag) {
    auto* clock = static_cast<CampaignClock*>(self);
    switch (tag.Number()) {
        case 8: clock->day_ = file.GetByte(); break;
        case 9: clock->cycle_ = file.GetByte(); break;
        case 10: clock->time_ = file.GetUInt32(); break;
        case 11: clock->cycleEnd_ = file.GetUInt32(); break;
        default: file.UnhandledTag(tag, "Campaign Clock doesn't understand"); break;
    }
}

// ---- MeteorologicalData ---------------------------------------------------

void MeteorologicalData::Generate(RandSeed& seed) {
    // A third of the draws are calm. Otherwise the speed runs from 1 to just under 6.144 and the
    // direction, in radians, from 0 to just under a full turn.
    if (seed.Next() % 100 < 33) {
        windSpeed = windDirection = 0.0f;
    } else {
        windSpeed = static_cast<float>(seed.Next() % 10000) / 10000.0f * 5.144f + 1.0f;
        windDirection = static_cast<float>(seed.Next() % 10000) / 10000.0f * 2.0f * std::numbers::pi_v<float>;
    }
    const int haze = seed.Next() % 100;
    // Draws above 50 give full visibility and the others subtract from it: 30 gives 70, and 50
    // gives the lowest value, 50.
    visibility = static_cast<uint8_t>(haze > 50 ? 100 : 100 - haze);
    const int sky = seed.Next() % 100;
    if (sky < 50) {
        cloudCover = kNoCloud;
        cloudAltitude = cloudThickness = 1;
        return;
    }
    // Draws 50 to 74 are continuous cloud and 75 to 99 broken. A clear sky has already returned,
    // without using the altitude and thickness draws.
    cloudCover = sky < 75 ? kContinuous : kBroken;
    cloudAltitude = static_cast<uint16_t>(seed.Next() % 15000 + 10000);
    cloudThickness = static_cast<uint16_t>(seed.Next() % 500 + 500);
}

TagScope& MeteorologicalData::Scope() { return g_weather; }

void MeteorologicalData::Save(Fieldbook& file) const {
    file.PutTag(8);
    file.PutFloat(windSpeed);
    file.PutTag(9);
    file.PutFloat(windDirection);
    // The cover is stored as the choice of tag alone, with no value after it, which is why Load
    // reads nothing for 10 to 12.
    switch (cloudCover) {
        case kNoCloud: file.PutTag(10); break;
        case kContinuous: file.PutTag(12); break;
        case kBroken: file.PutTag(11); break;
        default: debugFatal("Illegal cloud cover type\n");
    }
    file.PutTag(13);
    file.PutUInt16(cloudAltitude);
    file.PutTag(14);
    file.PutUInt16(cloudThickness);
}

void MeteorologicalData::SaveWithinScope(Fieldbook& file) const {
    file.OpenScope(g_weather);
    Save(file);
    file.CloseScope();
}

bool MeteorologicalData::LoadWithinScope(Fieldbook& file) { return file.LoadWithinScope(g_weather, this, Load); }

void MeteorologicalData::Load(void* self, Fieldbook& file, Tag& tag) {
    auto* weather = static_cast<MeteorologicalData*>(self);
    switch (tag.Number()) {
        case 8:
        case 9: {
            // A wind from a file is no number, or beyond any weather, only
            // as hostile or broken input: it is refused and the wind stays.
            const float value = file.GetFloat();
            const bool speed = tag.Number() == 8;
            const float low = speed ? 0.0f : -kMostWindDirection, high = speed ? kMostWindSpeed : kMostWindDirection;
            // Written as a negated range test so that a NaN, which fails both comparisons, is
            // refused too. The value has been read by then, so the next tag is still found in its
            // place.
            if (!(value >= low && value <= high)) {
                debug("ERROR: %s: wind %s %g is out of range; it is skipped\n", file.FileName(),
                      speed ? "speed" : "direction", double(value));
                break;
            }
            (speed ? weather->windSpeed : weather->windDirection) = value;
            break;
        }
        case 10: weather->cloudCover = kNoCloud; break;
        case 11: weather->cloudCover = kBroken; break;
        case 12: weather->cloudCover = kContinuous; break;
        case 13: weather->cloudAltitude = file.GetUInt16(); break;
        case 14: weather->cloudThickness = file.GetUInt16(); break;
        default: file.UnhandledTag(tag, "Meteorological Data doesn't understand"); break;
    }
}
