// The fighter the control benchmarks fly (object type 1), in a data folder
// of its own made on first use.
#pragma once

#include "bench/world/benchdata.h"
#include "shell/woflags.h"
#include "tests/control/fighter.h"
#include "tools/objprop/propwriter.h"

namespace benchfighter {

constexpr uint16_t kFighter = 1;

inline objprop::Database Fighters() {
    objprop::Database properties;
    objprop::Record& r = properties.Add(3, kFighter);
    r.SetClass(WOFlags::kAircraft, 1, 1, true);
    AircraftPerformance& p = r.aircraft();
    fighter::SetPerformance(p);
    p.ceiling = 12000;
    p.cruiseSpeed = 200;
    return properties;
}

inline benchdata::Properties& TheData() {
    static benchdata::Properties data(Fighters());
    return data;
}

}  // namespace benchfighter
