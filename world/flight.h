// A flight of aircraft. First form: the start time and the flags the object
// manager schedules flights by; movement, state, formation and activity come
// with the flights themselves.
#pragma once

#include <cstdint>

#include "world/wogroup.h"

class Flight : public ForceGroup {
public:
    // Flight flag bits.
    static constexpr uint8_t kWaitsForBattleManager = 2;  // due flights go to the reserve
    static constexpr uint8_t kRestartsWhenDestroyed = 4;  // back to the waiting list on death

    // Milliseconds of simulation time.
    int32_t StartTime() const { return startTime_; }
    void SetStartTime(int32_t ms) { startTime_ = ms; }
    uint8_t FlightFlags() const { return flightFlags_; }
    void SetFlightFlags(uint8_t flags) { flightFlags_ = flags; }

private:
    int32_t startTime_ = 0;
    uint8_t flightFlags_ = 0;
};
