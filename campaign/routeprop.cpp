// The flight's aircraft type as the property database has it, for the
// program's routes (the shell installs them).
#include "campaign/waypgen.h"
#include "shell/propmgr.h"

namespace {

// Byte offset into a type's raw record at which Performance reads an AircraftPerformance; a record
// must hold this many bytes plus the whole struct before it is read.
constexpr int kRoutePerformanceOffset = 960;

class PropertyRouteTypes : public RouteTypes {
public:
    int CruiseSpeed(int type) const override { return Performance(type, &AircraftPerformance::cruiseSpeed); }
    int Ceiling(int type) const override { return Performance(type, &AircraftPerformance::ceiling); }
    WOFlags Flags(int type) const override {
        const ObjectProperty* record = Record(type);
        return record ? record->Flags() : WOFlags();
    }

private:
    static const ObjectProperty* Record(int type) {
        PropertyManager* properties = PropertyManager::Instance();
        return properties ? properties->Get(type) : nullptr;
    }
    // The member pointer picks the field, so both getters share one length check. A missing record
    // or one too short for the struct gives 0.
    static int Performance(int type, int32_t AircraftPerformance::*field) {
        const ObjectProperty* record = Record(type);
        if (!record || record->RecordSize() < kRoutePerformanceOffset + static_cast<int>(sizeof(AircraftPerformance)))
            return 0;
        return reinterpret_cast<const AircraftPerformance*>(record->Record() + kRoutePerformanceOffset)->*field;
    }
};

}  // namespace

// Built on the first call. It keeps no data: Record asks for the property manager at each query.
const RouteTypes& RouteTypes::PropertyDatabase() {
    static const PropertyRouteTypes types;
    return types;
}
