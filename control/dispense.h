// The countermeasure programmer of an aircraft or ship: it keeps up to ten
// incoming guided weapons, decides once per weapon whether countermeasures
// will decoy it, finds the nearest decoyed threat and runs a short program
// of chaff, flare and delay steps that the owner's controller carries out.
#pragma once

#include <cstdint>

#include "shell/woref.h"

class Weapon;
class WorldObject;

class ChaffFlareDispenser {
public:
    // Step kinds of the program.
    static constexpr int kEmpty = 0;
    static constexpr int kDelay = 1;
    static constexpr int kChaff = 2;
    static constexpr int kFlare = 3;
    // What NextAction asks the owner to release.
    static constexpr int kNothing = 0;
    static constexpr int kReleaseChaff = 1;
    static constexpr int kReleaseFlare = 2;

    static constexpr int kSteps = 10;
    static constexpr int kThreats = 10;
    static constexpr float kSecondRollDistance = 11414.0f;
    static constexpr float kCloseDistance = 3218.0f;

    ChaffFlareDispenser(WorldObject* owner, float decoyProbability);
    ChaffFlareDispenser(const ChaffFlareDispenser&) = delete;
    ChaffFlareDispenser& operator=(const ChaffFlareDispenser&) = delete;

    void ClearProgram();
    void SetRepeatLimit(int limit) { repeatLimit_ = static_cast<uint8_t>(limit); }
    // Index -1 appends; otherwise 0..9 and not past the step count (writing
    // at the count appends). True when the step was written.
    bool SetStep(int index, int kind, int value);
    bool AddChaff(int count) { return SetStep(-1, kChaff, count); }
    bool AddFlare(int count) { return SetStep(-1, kFlare, count); }
    bool AddDelay(int ms) { return SetStep(-1, kDelay, ms); }
    void LoadDefaultProgram(bool mixed);
    void Restart();
    // The next thing to release at time now (ms): kind kNothing, kReleaseChaff
    // or kReleaseFlare and how many. False once the program has run its
    // repeat limit.
    bool NextAction(int now, int* kind, int* count);

    // True when the weapon will be decoyed; false for one already held or
    // when all ten entries are taken.
    bool Offer(Weapon* weapon);
    // Index of the nearest decoyed threat, or -1; distance gets its range
    // (the largest float when there is none).
    int NearestThreat(float* distance);
    bool ThreatClose();
    void ClearThreats();

    void SetDecoyProbability(float p) { decoyProbability_ = p; }
    float DecoyProbability() const { return decoyProbability_; }
    int StepCount() const { return stepCount_; }
    int Repetitions() const { return repetitions_; }
    WorldObject* Nearest() const { return nearest_.Get(); }

private:
    struct Step {
        int kind = kEmpty;
        int16_t value = 0;
    };
    struct Threat {
        WORef weapon;
        bool rolled = false;
        bool decoyed = false;
    };

    // r in [0, 1) from the program's random source, in steps of 1/10000.
    static float Roll();

    Step program_[kSteps];
    uint8_t stepIndex_ = 0;
    uint8_t stepCount_ = 0;
    uint8_t repeatLimit_ = 255;
    uint8_t repetitions_ = 0;
    int lastStepTime_ = -1;
    float nearestDistance_ = 0.0f;
    float decoyProbability_;
    Threat threats_[kThreats];
    WORef nearest_;
    WorldObject* owner_;
};
