// The object types as the property database has them, for the sides of the
// program's campaign (the shell installs them; programs without the
// database plan with the neutral answers).
#include <cstring>

#include "campaign/sideplan.h"
#include "shell/propmgr.h"

namespace {

constexpr int kPerformanceOffset = 960;
// FixedDistance knows the player aircraft's class by this exact record size, not by its type
// number.
constexpr int kPlayerAircraftRecord = 1872;
// An aircraft's radius of action: its record holds no ferry range, so two
// hours at cruise speed.
constexpr int kCruiseSecondsOfRange = 7200;

const ObjectProperty* PropertyOf(int type) {
    PropertyManager* properties = PropertyManager::Instance();
    return properties ? properties->Get(type) : nullptr;
}

// The record must reach past the offset by the whole structure; a shorter one gives null instead
// of a read beyond its end. The pointer leads into the record itself and is no copy.
const AircraftPerformance* PerformanceOf(int type) {
    const ObjectProperty* record = PropertyOf(type);
    if (!record || record->RecordSize() < kPerformanceOffset + static_cast<int>(sizeof(AircraftPerformance)))
        return nullptr;
    return reinterpret_cast<const AircraftPerformance*>(record->Record() + kPerformanceOffset);
}

// Looks the record up afresh for every question, so nothing is cached here, and gives the base's
// neutral answer when there is no manager, no record or too short a record.
class PropertyTypes : public SideTypes {
public:
    int Category(int type) const override {
        const ObjectProperty* record = PropertyOf(type);
        return record ? record->category : 0;
    }
    WOFlags Flags(int type) const override {
        const ObjectProperty* record = PropertyOf(type);
        return record ? record->Flags() : WOFlags();
    }
    int Value(int type) const override {
        const ObjectProperty* record = PropertyOf(type);
        return record ? record->value : 0;
    }
    std::string Name(int type) const override {
        const ObjectProperty* record = PropertyOf(type);
        if (!record) return SideTypes::Name(type);
        // The name may fill its whole array with no terminator, so the length is capped at
        // kNameLength.
        return std::string(record->displayName, strnlen(record->displayName, ObjectProperty::kNameLength));
    }
    // A cruise speed of 250 metres per second gives 250 * 7200 = 1800000 metres; a type without
    // performance data gets 0.
    int Range(int type) const override { return CruiseSpeed(type) * kCruiseSecondsOfRange; }
    int CruiseSpeed(int type) const override { return Performance(type, &AircraftPerformance::cruiseSpeed); }
    int StallSpeed(int type) const override { return Performance(type, &AircraftPerformance::minimumSpeed); }
    int MaxSpeed(int type) const override { return Performance(type, &AircraftPerformance::dashSpeed); }
    int Acceleration(int type) const override { return Performance(type, &AircraftPerformance::acceleration); }
    int Deceleration(int type) const override { return Performance(type, &AircraftPerformance::deceleration); }
    int SensorRange(int type) const override {
        const ObjectProperty* record = PropertyOf(type);
        return record ? record->Arc(0).range : 0;
    }
    bool FixedDistance(int type) const override {
        const ObjectProperty* record = PropertyOf(type);
        return record && record->RecordSize() == kPlayerAircraftRecord;
    }

private:
    // The pointer to member picks the field, so the speed and acceleration queries share one null
    // check.
    static int Performance(int type, int32_t AircraftPerformance::*field) {
        const AircraftPerformance* p = PerformanceOf(type);
        return p ? p->*field : 0;
    }
};

}  // namespace

const SideTypes& SideTypes::PropertyDatabase() {
    // Made on the first call and kept until the program ends, so SetDatabase may hold on to its
    // address.
    static const PropertyTypes types;
    return types;
}
