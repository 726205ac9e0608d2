// The player's mission score: what the flight was to destroy and did
// destroy, what it and the flight it escorted lost, and the three results
// the debriefing shows (battle damage, effectiveness, target destroyed),
// each step logged with "SCORE:".
#pragma once

#include <cstdint>

class MissionScore {
public:
    // Values are sums of object-type values.
    int32_t pointsToDestroy = 0;
    int32_t destroyed = 0;
    int32_t playerFlightValue = 0;
    int32_t playerFlightLosses = 0;
    int32_t escortedFlightLosses = 0;
    int32_t escortedFlightValue = 0;  // 0 but on escort missions
    int32_t spare[2] = {};            // cleared with the record; the side's evaluation reads them
    int32_t targetDestroyed = 0;
    int32_t missionType = 0;
    uint8_t playerSawTarget = 0;
    int32_t friendlyFire = 0;
    int32_t flightSeconds = 0;
    int32_t takeoffValue = 0;

    void Clear() { *this = MissionScore(); }
    void Reset() { Clear(); }
    void SetFlightTime(int seconds) { flightSeconds = seconds; }

    // Percentages. Nothing destroyed and nothing to destroy gives 0, as
    // does a flight of no value.
    float BattleDamageAssessment() const;
    float Effectiveness() const;
    float TargetDestruction() const;  // 0-100
    // -1 without an escorted flight.
    int EscortSurvival() const;
};
