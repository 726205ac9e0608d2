// The sea-zone manager: links neighbouring sea zones, places every side's
// battle groups into free sea zones when a campaign starts, moves them each
// turn and decides which battle groups each side has sighted.
#pragma once

#include "shell/blocklist.h"

class RandSeed;
class TactSeaZone;
class Theatre;

class TactSeaZoneMan {
public:
    // Movement mode: the first free zone whose level lies in a range.
    static constexpr int kModeRange = 247;
    // Movement mode: towards the first zone of level 2.
    static constexpr int kModeTarget = 2;

    TactSeaZoneMan(const BlockList<TactSeaZone*, 10>* active, RandSeed* seed) : active_(active), seed_(seed) {}

    void LinkAdjacentZones();
    void PlaceBattleGroups(Theatre& theatre, bool moving);
    void MoveBattleGroups(Theatre& theatre) { PlaceBattleGroups(theatre, true); }
    void UpdateSightings(Theatre& theatre);
    TactSeaZone* FindRandomFreeZone(int level);
    TactSeaZone* FindZoneFor(TactSeaZone* current, int mode, int low, int high);

private:
    const BlockList<TactSeaZone*, 10>* active_;  // the theatre manager's active sea zones
    RandSeed* seed_;
};
