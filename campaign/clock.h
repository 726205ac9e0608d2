// The campaign's clock (day, turn and the time of day a turn's missions
// start) and its weather. Both draw from the campaign's one 16-bit seed and
// are saved with the campaign; the user-interface data library reads both
// records as raw memory, so their layouts are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

class Fieldbook;
class RandSeed;
class TagScope;

// A theatre's daylight: dawn, sunrise, sunset and dusk as seconds of the
// day. Dawn runs to sunrise, daylight to sunset, dusk to dusk's end, night
// to the next dawn.
struct DaylightTimes {
    int32_t dawn = 0;
    int32_t sunrise = 0;
    int32_t sunset = 0;
    int32_t dusk = 0;

    // Offsets of sunrise, sunset and dusk from dawn, each within a day.
    int32_t Sunrise() const { return FromDawn(sunrise); }
    int32_t Sunset() const { return FromDawn(sunset); }
    int32_t Dusk() const { return FromDawn(dusk); }
    int32_t FromDawn(int64_t t) const;
};

class CampaignClock {
public:
    // Daylight levels.
    enum Level { kDaylight = 1, kDawn = 2, kDusk = 3, kNight = 4 };
    static constexpr uint32_t kDay = 86400;

    uint8_t Day() const { return day_; }
    uint8_t Cycle() const { return cycle_; }
    // Time of day of the current cycle's start, in seconds.
    uint32_t Time() const { return time_; }
    uint32_t CycleStart() const { return time_; }
    uint32_t CycleEnd() const { return cycleEnd_; }
    uint32_t CycleSeconds() const { return cycleEnd_ - time_; }

    // All four fields 0.
    void Clear() { *this = CampaignClock(); }
    // Day and cycle 0, a random minute of the day, then the first cycle.
    void Start(RandSeed& seed, const DaylightTimes& times);
    // The next cycle: three hours and some minutes after the last one's end,
    // moved out of dawn, dusk and (mostly) night.
    void Advance(RandSeed& seed, const DaylightTimes& times);
    int Daylight(const DaylightTimes& times) const;
    // Puts the time at random inside a daylight level, at least five hours
    // before the level's end where the window allows; returns the new time.
    uint32_t SetDaylight(int level, RandSeed& seed, const DaylightTimes& times);

    // "%02d:%02d:%02d"; the text lives until the next call.
    static const char* FormatTime(uint32_t seconds);

    // The "Campaign Clock" record.
    void Save(Fieldbook& file) const;
    void SaveWithinScope(Fieldbook& file) const;
    bool LoadWithinScope(Fieldbook& file);
    static TagScope& Scope();

private:
    static void Load(void* self, Fieldbook& file, class Tag& tag);
    void NewCycleEnd(RandSeed& seed);
    static void CheckLayout();

    uint8_t day_ = 0;
    uint8_t cycle_ = 0;
    uint32_t time_ = 0;
    uint32_t cycleEnd_ = 0;
};
static_assert(sizeof(CampaignClock) == 12);  // offsets checked in clock.cpp

// The weather a mission meets. Fields at the offsets the user-interface data
// library reads; the gaps stay zero.
struct MeteorologicalData {
    enum Cover : int32_t { kNoCloud = 0, kContinuous = 1, kBroken = 2 };

    // The widest wind a record may hold (metres per second, radians).
    static constexpr float kMostWindSpeed = 1000.0f, kMostWindDirection = 1000.0f;

    float windSpeed = 0.0f;  // metres per second, at the ground
    uint8_t gap0[124] = {};
    float windDirection = 0.0f;  // radians
    uint8_t gap1[120] = {};
    uint8_t visibility = 100;  // percent; never saved
    uint8_t gap2[3] = {};
    int32_t cloudCover = kNoCloud;
    uint16_t cloudAltitude = 0;   // feet
    uint16_t cloudThickness = 0;  // feet

    // New weather: three draws for calm and clear, up to seven.
    void Generate(RandSeed& seed);

    // The "Meteorological Data" record; a load keeps the visibility.
    void Save(Fieldbook& file) const;
    void SaveWithinScope(Fieldbook& file) const;
    bool LoadWithinScope(Fieldbook& file);
    static TagScope& Scope();

private:
    static void Load(void* self, Fieldbook& file, class Tag& tag);
};
static_assert(offsetof(MeteorologicalData, windSpeed) == 0 && offsetof(MeteorologicalData, windDirection) == 128);
static_assert(offsetof(MeteorologicalData, visibility) == 252 && offsetof(MeteorologicalData, cloudCover) == 256);
static_assert(offsetof(MeteorologicalData, cloudAltitude) == 260 &&
              offsetof(MeteorologicalData, cloudThickness) == 262);
static_assert(sizeof(MeteorologicalData) == 264);
