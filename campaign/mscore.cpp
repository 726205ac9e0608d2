/*
 * Turns the sums gathered during a mission into the debriefing's percentages. The methods only
 * read the record, so they can be called in any order once the sums are in; Effectiveness builds
 * on TargetDestruction. Each guards its own division against a zero value.
 */
#include "campaign/mscore.h"

#include <algorithm>

#include "outside/corekit/corekit.h"

namespace {
// The limit is inclusive: a flight of exactly 120 seconds still counts as short.
constexpr int kShortFlightSeconds = 120;
constexpr int kSeaSearch = 15;
}  // namespace

// Friendly fire is taken off what was destroyed, and the rest is divided by the assigned points,
// or by the destroyed value when none were assigned. With 300 destroyed, 100 friendly fire and 400
// assigned the result is 50; with 200 destroyed, 50 friendly fire and none assigned it is 75.
float MissionScore::BattleDamageAssessment() const {
    debug("SCORE: Battle Damage Assessment\n");
    if (pointsToDestroy != 0) {
        debug("SCORE: destroy [%d] - friendly fire [%d]\n", destroyed, friendlyFire);
        debug("SCORE: divided by how many they were supposed to kill [%d]\n", pointsToDestroy);
        float r = static_cast<float>(destroyed - friendlyFire) / static_cast<float>(pointsToDestroy);
        // Clamped before scaling, so destroying 500 against 400 assigned still gives 100, and
        // heavy friendly fire stops at -100.
        r = std::clamp(r, -1.0f, 1.0f);
        debug("SCORE: ratio %.2f\n", static_cast<double>(r));
        return 100.0f * r;
    }
    debug("SCORE: No assigned points\n");
    debug("SCORE: destroy [%d] - friendly fire [%d]\n", destroyed, friendlyFire);
    // Nothing to destroy and nothing destroyed is no damage, not a 0 / 0.
    const float r = destroyed == 0 ? 0.0f
                                   : 100.0f * static_cast<float>(destroyed - friendlyFire) /
                                         static_cast<float>(destroyed);
    debug("SCORE: ratio %.2f\n", static_cast<double>(r));
    return r;
}

// Counts targetDestroyed, not destroyed, so kills outside the target do not raise it: 150 of 200
// points gives 75.
float MissionScore::TargetDestruction() const {
    if (pointsToDestroy == 0) return 0.0f;
    const float share = static_cast<float>(targetDestroyed) / static_cast<float>(pointsToDestroy);
    return share < 0.0f ? 0.0f : 100.0f * std::min(share, 1.0f);
}

// Up to 25 points come from the player flight's survival and up to 75 from the mission itself. A
// flight worth 400 that lost 100 earns 18.75; with 80 percent of the target destroyed an ordinary
// mission adds 60, making 78.75.
float MissionScore::Effectiveness() const {
    debug("SCORE: Mission Effectiveness\n");
    // A flight of no value has lost nothing of it.
    const float pfl = playerFlightValue == 0 ? 0.0f
                                             : static_cast<float>(playerFlightValue - playerFlightLosses) /
                                                   static_cast<float>(playerFlightValue);
    debug("SCORE: Player Flight Losses - %.2f\n", static_cast<double>(pfl));
    const float td = TargetDestruction();
    debug("SCORE: Target Destruction - %.2f\n", static_cast<double>(td));
    float e = 25.0f * pfl;
    // Tested first, so a short flight gets no mission points of any kind. An escorted value is
    // tested next and takes precedence over the mission type.
    if (flightSeconds <= kShortFlightSeconds) {
        debug("SCORE: player flew less than 2 minutes (%d), effectiveness bound to 25 percent\n", flightSeconds);
    } else if (escortedFlightValue != 0) {
        const float s = 100.0f * std::max(static_cast<float>(escortedFlightValue - escortedFlightLosses) /
                                              static_cast<float>(escortedFlightValue),
                                          0.0f);
        debug("SCORE: Escort Flight Survival - %.2f\n", static_cast<double>(s));
        // Escort missions split the 75 points: 50 for the escorted flight's survival and 25 for
        // the target.
        e = e + 0.5f * s + 0.25f * td;
        debug("SCORE: effectiveness (PFL/4 + FFL/2 + TD/4) - %.2f\n", static_cast<double>(e));
    } else if (missionType == kSeaSearch) {
        if (playerSawTarget) {
            e += 75.0f;
            debug("SCORE: SSC - player saw target\n");
        }
        debug("SCORE: effectiveness (saw target + PFL/4) - %.2f\n", static_cast<double>(e));
    } else {
        e += 0.75f * td;
        debug("SCORE: effectiveness (PFL/4 + TD*.75) - %.2f\n", static_cast<double>(e));
    }
    debug("SCORE: effectiveness - %.2f\n", static_cast<double>(e));
    return e;
}

// The product is widened to 64 bits because losses above about 21 million would overflow 32 bits
// when multiplied by 100. The division drops the fraction of the loss: 1 lost of 3 is 33, so
// survival is 67.
int MissionScore::EscortSurvival() const {
    if (escortedFlightValue == 0) return -1;
    return 100 - static_cast<int>(int64_t{escortedFlightLosses} * 100 / escortedFlightValue);
}
