#include "campaign/sideplan.h"

#include <cstring>

#include "shell/propmgr.h"

namespace {

constexpr int kPerformanceOffset = 960;
// An aircraft's radius of action when its record says nothing better: two
// hours at cruise speed.
constexpr int kCruiseSecondsOfRange = 7200;

const ObjectProperty* PropertyOf(int type) {
    PropertyManager* properties = PropertyManager::Instance();
    return properties ? properties->Get(type) : nullptr;
}

const AircraftPerformance* PerformanceOf(int type) {
    const ObjectProperty* record = PropertyOf(type);
    if (!record || record->RecordSize() < kPerformanceOffset + static_cast<int>(sizeof(AircraftPerformance)))
        return nullptr;
    return reinterpret_cast<const AircraftPerformance*>(record->Record() + kPerformanceOffset);
}

}  // namespace

int SideTypes::Category(int type) const {
    const ObjectProperty* record = PropertyOf(type);
    return record ? record->category : 0;
}

WOFlags SideTypes::Flags(int type) const {
    const ObjectProperty* record = PropertyOf(type);
    return record ? record->Flags() : WOFlags();
}

int SideTypes::Value(int type) const {
    const ObjectProperty* record = PropertyOf(type);
    return record ? record->value : 0;
}

std::string SideTypes::Name(int type) const {
    const ObjectProperty* record = PropertyOf(type);
    if (!record) return "unknown type";
    return std::string(record->displayName, strnlen(record->displayName, ObjectProperty::kNameLength));
}

int SideTypes::Range(int type) const { return CruiseSpeed(type) * kCruiseSecondsOfRange; }

int SideTypes::CruiseSpeed(int type) const {
    const AircraftPerformance* p = PerformanceOf(type);
    return p ? p->cruiseSpeed : 0;
}

int SideTypes::StallSpeed(int type) const {
    const AircraftPerformance* p = PerformanceOf(type);
    return p ? p->minimumSpeed : 0;
}

int SideTypes::MaxSpeed(int type) const {
    const AircraftPerformance* p = PerformanceOf(type);
    return p ? p->dashSpeed : 0;
}

int SideTypes::Acceleration(int type) const {
    const AircraftPerformance* p = PerformanceOf(type);
    return p ? p->acceleration : 0;
}

int SideTypes::Deceleration(int type) const {
    const AircraftPerformance* p = PerformanceOf(type);
    return p ? p->deceleration : 0;
}

const SideTypes& SideTypes::Database() {
    static const SideTypes database;
    return database;
}
