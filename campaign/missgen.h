// The mission target generator: for one mission description at a time,
// the targets a side could fly it against, each valued from the side's
// ratings, the zone's value for the side, the mission's weight and a
// random factor. Zones come from the description's band of forward-edge
// distance; lists are sorted by value, lowest first, equal values in the
// order they were made, so a seed always gives the same lists.
#pragma once

#include <vector>

#include "theatre/campgrp.h"

class AirBase;
class GenerationRequest;
class GroundGroup;
class MissionTarget;
class Node;
class RandSeed;
class SideTable;
class TactSeaZone;
class TheatreMan;
class TheatreZone;
class WOFlags;
struct MissionDescription;
struct StdBattleGroup;

// Where in the description's kind list the kind is met: the entry count
// minus its index (the first entry ranks highest); -1 for none.
int TargetKindRank(const MissionDescription& description, const WOFlags& kind);

// The side's ratings of object kinds.
class TargetRatings : public GroupRatings {
public:
    // A rating for an air target, one draw.
    virtual float RandomAirRating(RandSeed& seed) const = 0;
};

// A side table's ratings.
class SideTableRatings : public TargetRatings {
public:
    explicit SideTableRatings(const SideTable& table) : table_(table) {}
    float RatingFor(const WOFlags& kind) const override;
    float RandomAirRating(RandSeed& seed) const override;

private:
    const SideTable& table_;
};

class MissionGenerator {
public:
    MissionGenerator(const TargetRatings& ratings, TheatreMan& theatre, int side, RandSeed& seed);
    ~MissionGenerator();
    MissionGenerator(const MissionGenerator&) = delete;
    MissionGenerator& operator=(const MissionGenerator&) = delete;

    // out is emptied, then holds at most limit targets, which the caller owns.
    void FindTargets(const MissionDescription& description, std::vector<MissionTarget*>& out, int limit,
                     float weight);

    // The configured way: zones and target kinds switched on and off by the
    // request's target and zone requests for the side. Requests naming a
    // zone beyond the last sea zone are ignored with an ERROR.
    void FindRequestedTargets(const MissionDescription& description, std::vector<MissionTarget*>& out, float weight,
                              GenerationRequest& request);

    // The steps, open for tests.
    float TargetValue(float base, const TheatreZone* zone);
    void SetSkipValueChecks(bool skip) { skipChecks_ = skip; }
    void SetWeight(float weight) { weight_ = weight; }
    // Keeps targets at least separation metres apart: of the most valuable
    // left, a random one is chosen and every target nearer to it deleted;
    // the list holds them in the order chosen.
    void SpreadTargets(std::vector<MissionTarget*>& list, int separation);

private:
    void AddZoneTargets(TheatreZone& zone, std::vector<MissionTarget*>& out, const MissionDescription& d, bool apply);
    void AddAirTarget(TheatreZone& zone, const MissionDescription& d);
    void AddGroundTargets(Node& node, const MissionDescription& d);
    void AddGroundGroupTarget(const MissionDescription& d, Node& node, GroundGroup& group);
    void SpreadGroundTargets(const MissionDescription& d);
    void AddSeaTargets(TactSeaZone& zone, const MissionDescription& d);
    float SeaZoneValue(TactSeaZone& zone);
    float BattleGroupValue(TactSeaZone& zone, const StdBattleGroup* group, const MissionDescription& d);
    void AddStationTargets(TactSeaZone& zone, const MissionDescription& d);
    bool MatchesMask(const MissionDescription& d, const WOFlags& kind) const;
    void KeepFirst(std::vector<MissionTarget*>& list, size_t n);

    const TargetRatings& ratings_;
    TheatreMan& theatre_;
    RandSeed& seed_;
    int side_;
    std::vector<MissionTarget*> working_;
    float weight_ = 0.0f;
    bool air_ = false, ground_ = false, sea_ = false;
    bool skipChecks_ = false;
};
