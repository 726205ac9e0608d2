// The small value classes that fill the lists of the briefing, campaign
// briefing and mission planning data. The lists own them; the campaign
// builds mission summaries and surface threats itself and hands them over.
#pragma once

#include <cstdint>

#include "uidata/text.h"

class Waypoint;
class WOFlags;

class UIPoint {
public:
    UIPoint() = default;
    UIPoint(int x, int y) : x_(x), y_(y) {}
    int X() const { return x_; }
    int Y() const { return y_; }
    void SetPoint(int x, int y) {
        x_ = x;
        y_ = y;
    }

private:
    int32_t x_ = 0;
    int32_t y_ = 0;
};

// A named object at a position.
class UIObjectDetails {
public:
    UIObjectDetails(const char* name, int x, int y) : position_(x, y) { name_.Set(name); }
    UIObjectDetails(const UIObjectDetails&) = delete;
    UIObjectDetails& operator=(const UIObjectDetails&) = delete;
    const char* Name() const { return name_.Get(); }
    const UIPoint& Position() const { return position_; }

private:
    UIText name_;  // released here only, also for the derived threats
    UIPoint position_;
};

// An AWACS station, a CAP station or an early-warning radar.
class UIThreatDetails {
public:
    UIThreatDetails(int x, int y, int range) : position_(x, y), range_(range) {}
    const UIPoint& Position() const { return position_; }
    int Range() const { return range_; }

private:
    UIPoint position_;
    int32_t range_;
};

// One point of a forward edge of the battle area.
class UIFEBAPoint {
public:
    UIFEBAPoint(int x, int y, unsigned char febaNumber) : x_(x), y_(y), febaNumber_(febaNumber) {}
    UIFEBAPoint& operator=(const UIFEBAPoint&) = default;
    int X() const { return x_; }
    int Y() const { return y_; }
    unsigned char FebaNumber() const { return febaNumber_; }

private:
    int32_t x_;
    int32_t y_;
    uint8_t febaNumber_;
};

class UIMissionSummary {
public:
    UIMissionSummary() = default;
    // Every field; the copy owns copies of the texts.
    UIMissionSummary& operator=(const UIMissionSummary&) = default;

    void SetAircraftNumbers(int allocated, int recommended) {
        allocated_ = static_cast<uint8_t>(allocated);
        recommended_ = static_cast<uint8_t>(recommended);
    }
    void SetMission(unsigned char type, const char* shortName, const char* longName) {
        shortName_.Set(shortName);
        longName_.Set(longName);
        type_ = type;
    }
    void SetSuggestedFuel(int fuel) { suggestedFuel_ = fuel; }
    void SetTargetName(const char* name) { targetName_.Set(name); }
    void SetEscortedAircraft(const char* name) { escortedAircraft_.Set(name); }

    unsigned char NumAircraftAllocated() const { return allocated_; }
    unsigned char NumAircraftRecommended() const { return recommended_; }
    const char* ShortMissionName() const { return shortName_.Get(); }
    const char* LongMissionName() const { return longName_.Get(); }
    unsigned char MissionType() const { return type_; }
    int SuggestedFuel() const { return suggestedFuel_; }
    const char* TargetName() const { return targetName_.Get(); }
    const char* EscortedAircraft() const { return escortedAircraft_.Get(); }

private:
    uint8_t allocated_ = 0;
    uint8_t recommended_ = 0;
    UIText shortName_;
    UIText longName_;
    uint8_t type_ = 0;
    int32_t suggestedFuel_ = 0;
    UIText targetName_;
    UIText escortedAircraft_;
};

// UIThreatType bits: what a surface threat group contains.
enum UIThreatType : uint16_t {
    kUIThreatTank = 1,
    kUIThreatAPC = 2,
    kUIThreatArtillery = 4,
    kUIThreatSoftTarget = 8,
    kUIThreatSAM = 16,
    kUIThreatAAA = 32,
    kUIThreatNaval = 64,
    kUIThreatRadar = 128
};

// A group of ground or naval threats with its grid square.
class UISurfaceThreatDetails : public UIObjectDetails {
public:
    UISurfaceThreatDetails(const char* name, int x, int y);

    void SetRanges(int sam, int aaa, int sensor) {
        samRange_ = sam;
        aaaRange_ = aaa;
        sensorRange_ = sensor;
    }
    // One component's bit, by the exact category, subcategory and function.
    void AddTypeInfo(unsigned short objectType, const WOFlags& flags);

    uint16_t UIType() const { return typeBits_; }
    int SamRange() const { return samRange_; }
    int AAARange() const { return aaaRange_; }
    int SensorRange() const { return sensorRange_; }
    const UIPoint& UTM() const { return utm_; }
    // The column and row letters of the 100-kilometre square.
    const char* UTMZone() const { return utmZone_; }

private:
    uint16_t typeBits_ = 0;
    int32_t samRange_ = 0;
    int32_t aaaRange_ = 0;
    int32_t sensorRange_ = 0;
    UIPoint utm_;
    char utmZone_[3] = {};
};

// A waypoint of the player's or the escort's route, as the planning map
// shows it.
class UIWaypointDetails {
public:
    explicit UIWaypointDetails(const Waypoint& waypoint);

    unsigned char WaypointType() const { return type_; }
    unsigned char FormationType() const { return formation_; }
    // Knots, truncated.
    int WaypointSpeed() const;
    // Feet, truncated.
    int WaypointAltitude() const;
    const UIPoint& Position() const { return position_; }
    const UIPoint& UTM() const { return utm_; }
    const char* UTMZone() const { return utmZone_; }
    float Latitude() const { return latitude_; }
    float Longitude() const { return longitude_; }

private:
    uint8_t type_;
    uint8_t formation_;
    uint32_t speed_;   // metres per second
    int32_t altitude_;  // metres
    char utmZone_[3] = {};
    UIPoint position_;
    UIPoint utm_;
    float latitude_ = 0;
    float longitude_ = 0;
};
