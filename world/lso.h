// The landing signal officer: talks the player down to the carrier's deck,
// grades the landing, and draws landing results for campaign pilots who
// land out of sight. One officer for the whole program: only the player is
// talked down.
#pragma once

#include <cstdint>

#include "world/atc.h"

class LSO {
public:
    static constexpr int kCheckpoints = 4;
    static constexpr uint8_t kNotRecorded = 255;

    struct Checkpoint {
        uint8_t severity = kNotRecorded;
        uint8_t alphaClass = kNotRecorded;
        uint8_t sinkClass = kNotRecorded;
    };

    // The player called the ball.
    static void CallTheBall();
    static void ResetCallState();
    // One frame of calls on the approach. The errors are radians, glide
    // slope first; alpha is the flight model's angle of attack (radians) and
    // sinkRate its vertical speed (feet per second); distance whole units to
    // the deck.
    static void Update(bool gearDown, bool hookDown, float glideError, float lineUpError, float alpha, float distance,
                       float sinkRate, bool force);
    // The same with the traffic control's approach value, so that neither
    // error can take the other's place.
    static void Update(bool gearDown, bool hookDown, const ATC::Approach& approach, float alpha, float sinkRate,
                       bool force) {
        Update(gearDown, hookDown, approach.glideError, approach.lineUpError, alpha, approach.distance, sinkRate, force);
    }
    static bool WaveOffNeeded(float glideError, float lineUpError, float distance);
    // The player's grade 1-5 (outcome 0 bolter, 1 wave-off, 3 and 4 harder
    // and softer traps); sinkRate as for Update at touchdown.
    static int Grade(int outcome, float sinkRate);
    // A campaign pilot's landing: grade 1-5 and the wire (0 none).
    static int GradeTable(int combatHours, int rank, int attempt, int* wire);

    // Zone 0-17 of the approach errors (radians).
    static int PositionZone(float glideError, float lineUpError);
    // Degrees.
    static int AlphaClass(float alphaDegrees);
    // Feet per minute.
    static int SinkClass(float feetPerMinute);

    static bool Engaged();
    // The officer watches the player's approach (a landing was granted).
    static void Engage();
    static bool WavedOff();
    static bool GradeGiven();
    static void SetGradeGiven(bool given);
    static const Checkpoint& CheckpointAt(int index);
};
