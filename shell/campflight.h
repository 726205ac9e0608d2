// The campaign's side of a flight: which mission the fly window builds (the
// campaign's generated one, or the data set's test mission with
// VEXTESTMISSION=1 or a game type that generates nothing), the player's
// aircraft in it, and the flight's reports back to the campaign.
#pragma once

#include <cstdint>

#include "shell/woid.h"

class TheatreMan;

namespace campflight {

// True when this flight flies the test mission: VEXTESTMISSION=1, or the
// campaign's game type is 0.
bool FliesTestMission();
// The theatre the object manager builds the flight from; null when the
// test mission cannot be read.
TheatreMan* Mission();
// True when the test mission flies and cannot be read.
bool MissionUnreadable();
// The aircraft the local player flies.
WOID PlayerId();

// The flight start-up's briefing of the player's mission (the campaign's
// player briefing): selected, then taken off.
void SelectAndTakeOff(int mission, int player);
// Logs what the campaign's mission holds: each side's missions by type and
// the player's mission with its target and take-off time (nothing for the
// test mission).
void LogMission();

// After the flight: the player's hours, then the turn's evaluation with its
// kills, losses, scores and the campaign's state in the log. Nothing for
// the test mission.
void RecordPlayerFlightHours(uint32_t seconds);
void EvaluateMission(uint32_t gameTime, bool flownToEnd, int forcedResult);

}  // namespace campflight
