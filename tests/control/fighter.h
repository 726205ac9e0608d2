// The performance of the fighter the controller tests and benchmarks fly:
// the speed envelope, the rate and four speed bands (rates in degrees per
// second, as the file holds them). Callers add what their aircraft needs
// beyond it (ceiling, cruise and landing speeds).
#pragma once

#include "shell/propmgr.h"

namespace fighter {

inline constexpr float kBandSpeeds[4] = {80, 160, 260, 400};

inline void SetPerformance(AircraftPerformance& p, const float (&bandSpeeds)[4] = kBandSpeeds) {
    p.acceleration = 28;
    p.deceleration = 34;
    p.topSpeedA = 610;
    p.minimumSpeed = 62;
    p.topSpeedB = 655;
    p.ratePerSecond = 40;
    const float rates[4] = {18, 26, 30, 24};
    for (int k = 0; k < 4; ++k) {
        p.rates[k].speed = bandSpeeds[k];
        p.rates[k].rate = rates[k];
    }
}

}  // namespace fighter
