/*
 * Two halves that share only the owner: a step program that NextAction plays back call by call,
 * and a table of threats that Offer fills and NearestThreat prunes, rolls for and ranks. Nothing
 * here joins them, so the caller decides when a threat starts the program. ThreatClose goes
 * through NearestThreat and so can drop entries and spend rolls too.
 */
#include "control/dispense.h"

#include <cfloat>

#include "shell/randtab.h"
#include "world/weapon.h"
#include "world/wobject.h"

ChaffFlareDispenser::ChaffFlareDispenser(WorldObject* owner, float decoyProbability)
    : decoyProbability_(decoyProbability), owner_(owner) {
    ClearProgram();
    ClearThreats();
}

// Also puts the repeat limit back to 255, so SetRepeatLimit has to follow this call or
// LoadDefaultProgram. Repetitions already counted stay until Restart.
void ChaffFlareDispenser::ClearProgram() {
    for (Step& step : program_) step = Step{};
    stepIndex_ = 0;
    stepCount_ = 0;
    repeatLimit_ = 255;
}

// Steps stay contiguous: with 3 steps, index 2 overwrites, index 3 appends and index 4 is refused.
// The value is kept in 16 bits, so a delay can be at most 32767 ms.
bool ChaffFlareDispenser::SetStep(int index, int kind, int value) {
    if (index == -1) index = stepCount_;
    if (index < 0 || index >= kSteps || index > stepCount_) return false;
    program_[index].kind = kind;
    program_[index].value = static_cast<int16_t>(value);
    if (index == stepCount_) ++stepCount_;
    return true;
}

void ChaffFlareDispenser::LoadDefaultProgram(bool mixed) {
    ClearProgram();
    AddChaff(1);
    AddDelay(250);
    if (mixed) {
        AddFlare(1);
        AddDelay(500);
        AddChaff(1);
        AddDelay(250);
        AddFlare(1);
    } else {
        AddChaff(1);
        AddDelay(500);
        AddChaff(1);
    }
    // Parts the last release from the first of the next repetition; a mixed cycle takes at least
    // 1500 ms, a chaff one 1250.
    AddDelay(500);
}

void ChaffFlareDispenser::Restart() {
    stepIndex_ = 0;
    repetitions_ = 0;
    lastStepTime_ = -1;
}

bool ChaffFlareDispenser::NextAction(int now, int* kind, int* count) {
    *kind = kNothing;
    *count = 0;
    if (lastStepTime_ == -1) lastStepTime_ = now;
    // Wrapping comes before the read, so a full program never indexes past step 9. With a limit of
    // 2, the first end counts 1 and starts over, the second counts 2 and answers false.
    if (stepIndex_ == stepCount_) {
        ++repetitions_;
        if (repetitions_ >= repeatLimit_) {
            // Stays at the limit: later calls keep answering false.
            repetitions_ = repeatLimit_;
            return false;
        }
        stepIndex_ = 0;
    }
    const Step& step = program_[stepIndex_];
    switch (step.kind) {
    case kDelay:
        // Measured from the last release or finished delay; until it is over, calls answer true
        // with kNothing.
        if (now - lastStepTime_ >= step.value) {
            lastStepTime_ = now;
            ++stepIndex_;
        }
        break;
    case kChaff:
    case kFlare:
        *kind = step.kind == kChaff ? kReleaseChaff : kReleaseFlare;
        *count = step.value;
        lastStepTime_ = now;
        ++stepIndex_;
        break;
    default:
        break;
    }
    return true;
}

float ChaffFlareDispenser::Roll() { return static_cast<float>(NextRandom() % 10000) / 10000.0f; }

bool ChaffFlareDispenser::Offer(Weapon* weapon) {
    int free = -1;
    // Runs through the whole table even after a free entry turns up, since the weapon may be held
    // further on.
    for (int i = 0; i < kThreats; ++i) {
        WorldObject* held = threats_[i].weapon.Get();
        if (held == weapon) return false;
        if (!held) free = i;
    }
    if (free < 0) return false;
    Threat& threat = threats_[free];
    threat.weapon.Set(weapon);
    threat.rolled = false;
    threat.decoyed = false;
    if (owner_ && owner_->IsPlayer())
        threat.decoyed = true;
    else
        threat.decoyed = Roll() < decoyProbability_;
    return threat.decoyed;
}

int ChaffFlareDispenser::NearestThreat(float* distance) {
    int best = -1;
    float bestDistance = FLT_MAX;
    for (int i = 0; i < kThreats; ++i) {
        Threat& threat = threats_[i];
        auto* weapon = static_cast<Weapon*>(threat.weapon.Get());
        if (!weapon) continue;
        if (!weapon->IsAlive() || !weapon->Target()) {
            threat.weapon.Clear();
            threat.rolled = threat.decoyed = false;
            continue;
        }
        const float d = owner_->Position().Distance(weapon->Position());
        // One further roll for a weapon that Offer left undecoyed, made when it is first seen
        // inside the range; rolled keeps later calls from repeating it.
        if (!threat.decoyed && d < kSecondRollDistance && !threat.rolled) {
            threat.rolled = true;
            // The second chance compares the other way round from Offer:
            // kept as the game has always played it.
            threat.decoyed = Roll() > decoyProbability_;
        }
        if (threat.decoyed && d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    if (best >= 0)
        nearest_.Set(threats_[best].weapon.Get());
    else
        nearest_.Clear();
    nearestDistance_ = bestDistance;
    if (distance) *distance = bestDistance;
    return best;
}

bool ChaffFlareDispenser::ThreatClose() {
    float distance = 0.0f;
    return NearestThreat(&distance) >= 0 && distance < kCloseDistance;
}

void ChaffFlareDispenser::ClearThreats() {
    for (Threat& threat : threats_) {
        threat.weapon.Clear();
        threat.rolled = threat.decoyed = false;
    }
    nearest_.Clear();
}
