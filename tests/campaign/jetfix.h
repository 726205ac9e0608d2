// What the mission-generation tests share: jet-like object types (aircraft
// 40-49, ground forces else) and stock records of them.
#pragma once

#include <cstdint>

#include "campaign/sideplan.h"
#include "theatre/squadron.h"

namespace jetfix {

constexpr uint16_t kFighter = 40;

class JetTypes : public SideTypes {
public:
    int Category(int type) const override { return type >= 40 && type < 50 ? kAircraftCategory : 2; }
    WOFlags Flags(int type) const override { return WOFlags::FromObjectType(Category(type), 0, 0, false); }
    int Value(int) const override { return 40; }
    int Range(int) const override { return 400000; }
    int CruiseSpeed(int) const override { return 250; }
    int StallSpeed(int) const override { return 60; }
    int MaxSpeed(int) const override { return 600; }
    int Acceleration(int) const override { return 10; }
    int Deceleration(int) const override { return 5; }
    bool FixedDistance(int) const override { return fixed; }
    bool fixed = false;  // station targets at a fixed distance
};

// A squadron-sized stock record based first at base 5, then at base 7.
inline ObjectAvailability Stock(uint16_t type, int total, int size) {
    ObjectAvailability record;
    record.type = type;
    record.initialTotal = record.total = static_cast<uint16_t>(total);
    record.squadronSize = static_cast<uint8_t>(size);
    record.minimumStrength = 1;
    record.primaryBase = 5;
    record.secondaryBase = 7;
    return record;
}

}  // namespace jetfix
