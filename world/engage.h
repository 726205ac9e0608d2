// The configuration coefficients of aircraft types: how visible a flight of
// the type is clean (the six clean values), its six base coefficients and
// the six coefficients each of the twelve configuration items (stores,
// flaps, air brake) adds while any member carries it.
//
// The property records have no room for them, so they live in this table,
// which the data set's aircoef.nob fills (world/aircoef.h); a type the
// table does not hold is clean at 1.0 everywhere (as visible as any group)
// and no item changes that.
#pragma once

#include <cstdint>

struct AircraftCoefficients {
    static constexpr int kValues = 6;
    static constexpr int kItems = 12;

    float base[kValues] = {1, 1, 1, 1, 1, 1};
    float clean[kValues] = {1, 1, 1, 1, 1, 1};
    float items[kItems][kValues] = {};
};

// The type's coefficients (the neutral set for a type without its own).
const AircraftCoefficients& CoefficientsOf(int aircraftType);
// Null takes the type's own set out again.
void SetAircraftCoefficients(int aircraftType, const AircraftCoefficients* coefficients);
