/*
 * Finds the targets one side could attack for a mission description and gives each a value with a
 * random part. FindTargets searches a band of zones by distance from the front;
 * FindRequestedTargets searches the active zones as a generation request switches them. Both set
 * the air, ground and sea switches and hand a zone to AddZoneTargets, whose helpers fill the
 * shared working list before it moves to the caller's list. Targets are raw pointers: the output
 * list owns them, and the next search with that list deletes them. Random draws come from the seed
 * passed in, so the order of evaluation affects the result.
 */
#include "campaign/missgen.h"

#include <algorithm>
#include <cstring>

#include "campaign/camptabl.h"
#include "campaign/sidetabl.h"
#include "outside/corekit/corekit.h"
#include "outside/tessel/tessel.h"
#include "shell/woflags.h"
#include "theatre/airbase.h"
#include "theatre/campdata.h"
#include "theatre/gndgroup.h"
#include "theatre/misstarg.h"
#include "theatre/randseed.h"
#include "theatre/stdbgrp.h"
#include "theatre/tactsea.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"

namespace {

// Category bits of the description's target kind.
constexpr uint8_t kAirKind = 0x01, kGroundKind = 0x02, kStaticKind = 0x10, kSeaKind = 0x20;
// The description's flag bytes (from offset 47).
constexpr int kAirBasesOnly = 0, kNoLandZones = 2, kNoSeaZones = 3, kSightedRequirement = 6;
// Mission types, compared with the description's missionType; they choose the special cases in the
// air and sea searches.
constexpr int kAirSuperiorityFar = 14, kSeaPatrol = 15, kAntiShipNoCarrier = 16, kAntiCarrier = 18;
constexpr int kMining = 19, kCarrierStation = 21;
constexpr float kMetresPerMile = 1609.344f;
// The fixed base value of a mining target, which has no group whose own value could serve.
constexpr float kSeaZoneBase = 100.0f;

// Sides 1 and 2 oppose each other, side 4 is its own opponent, and any other number gives 7.
int OpposingSide(int side) { return side == 1 ? 2 : side == 2 ? 1 : side == 4 ? 4 : 7; }

// A group without members counts as dead, so the sea search passes it over.
bool AnyShipAlive(const StdBattleGroup& group) {
    for (int i = 0; i < group.NumMembers(); ++i)
        if (group.IsMemberAlive(i)) return true;
    return false;
}

// The function's three bits go into bits 4 to 6 of the second byte: function 7 becomes 0x70.
WOFlags Kind(uint8_t category, uint8_t subcategory, int function) {
    return WOFlags::FromBytes(0, static_cast<uint8_t>((function & 7) << 4), category, subcategory);
}

}  // namespace

// An entry matches when the kind has no bit outside the entry's category, subcategory and function
// bytes. The first match wins and earlier entries rank higher: of three entries the first gives 3
// and the last 1. No match or no list gives -1, never 0.
int TargetKindRank(const MissionDescription& description, const WOFlags& kind) {
    const uint32_t* entries = description.targetKinds.get();
    const int count = description.targetKindCount;
    if (!entries || count <= 0) return -1;
    for (int i = 0; i < count; ++i) {
        uint8_t entry[4];
        std::memcpy(entry, &entries[i], sizeof entry);
        if ((kind.CategoryBits() & ~entry[0]) == 0 && (kind.SubCategory() & ~entry[1]) == 0 &&
            (kind.Function() & ~entry[2]) == 0)
            return count - i;
    }
    return -1;
}

float SideTableRatings::RatingFor(const WOFlags& kind) const { return table_.RatingFor(kind); }
float SideTableRatings::RandomAirRating(RandSeed& seed) const { return table_.RandomAirRating(seed); }

MissionGenerator::MissionGenerator(const TargetRatings& ratings, TheatreMan& theatre, int side, RandSeed& seed)
    : ratings_(ratings), theatre_(theatre), seed_(seed), side_(side) {}

// AddZoneTargets empties the working list into the output, so only targets not yet handed over are
// deleted here; the caller's lists are not touched.
MissionGenerator::~MissionGenerator() {
    for (MissionTarget* target : working_) delete target;
}

// Deletes what lies beyond the first n in sort order. A list already short enough returns early
// and stays unsorted, so callers that need order must sort it themselves.
void MissionGenerator::KeepFirst(std::vector<MissionTarget*>& list, size_t n) {
    if (list.size() <= n) return;
    MissionTarget::SortByValue(list);
    for (size_t i = n; i < list.size(); ++i) delete list[i];
    list.resize(n);
}

// The base is multiplied by the zone's value for the side, the search's weight and a random
// factor: a draw of 0 gives 1.1, a draw of 199 gives 0.901. With checks skipped the base comes
// back untouched and nothing is drawn from the seed.
float MissionGenerator::TargetValue(float base, const TheatreZone* zone) {
    if (skipChecks_) return base;
    if (zone) base *= static_cast<float>(zone->Value(side_));
    const int r = seed_.Next() % 200;
    return static_cast<float>(1100 - r) * (weight_ * base) / 1000.0f;
}

// Category and subcategory work the opposite way to TargetKindRank: the kind must have every bit
// the description asks for, and may have more. The function must stay within the description's
// bits: a mask of 3 accepts 1, 2 and 3 but refuses 4.
bool MissionGenerator::MatchesMask(const MissionDescription& d, const WOFlags& kind) const {
    const int category = d.targetKind[0], sub = d.targetKind[1], function = d.targetKind[2] & 7;
    return (kind.CategoryBits() & category) == category && (kind.SubCategory() & sub) == sub &&
           (kind.Function() & ~function) == 0;
}

// The old targets are deleted before the limits are tested, so a limit of 0 returns an empty list,
// not the previous one.
void MissionGenerator::FindTargets(const MissionDescription& d, std::vector<MissionTarget*>& out, int limit,
                                   float weight) {
    weight_ = weight;
    for (MissionTarget* target : out) delete target;
    out.clear();
    if (limit <= 0 || d.maximumPerZone == 0) return;
    const uint8_t category = d.targetKind[0];
    air_ = (category & kAirKind) != 0;
    ground_ = (category & (kGroundKind | kStaticKind)) != 0;
    sea_ = (category & kSeaKind) != 0;
    const bool basesOnly = d.targetFlags[kAirBasesOnly] != 0;
    const float near = static_cast<float>(d.febaNear), far = static_cast<float>(d.febaFar);
    if ((air_ || ground_) && !d.targetFlags[kNoLandZones]) {
        const auto& band = theatre_.NodesInFebaBand(side_, near, far);
        // The loop walks its own copy of the ids, so nothing called for a zone can change the list
        // under it.
        const std::vector<int32_t> ids(band.begin(), band.end());
        for (const int32_t id : ids) {
            TheatreZone* zone = theatre_.Zone(id);
            Node* node = zone ? zone->AsNode() : nullptr;
            if (!node || node->HasFlag(Node::kFebaEnd) || (basesOnly && !node->HostedAirBase()) ||
                !theatre_.InsideCampaignBoundary(node->Position()))
                continue;
            AddZoneTargets(*node, out, d, true);
        }
    }
    if ((air_ || sea_) && !d.targetFlags[kNoSeaZones]) {
        const auto& band = theatre_.SeaZonesInFebaBand(side_, near, far);
        const std::vector<int32_t> ids(band.begin(), band.end());
        for (const int32_t id : ids) {
            TheatreZone* zone = theatre_.Zone(id);
            TactSeaZone* sea = zone ? zone->AsTactSeaZone() : nullptr;
            if (!sea) continue;
            // At sea a battle group with a carrier takes the place of the hosted air base asked
            // for on land.
            if (basesOnly && !(sea->BattleGroup() && sea->BattleGroup()->HasCarrier())) continue;
            AddZoneTargets(*sea, out, d, true);
        }
    }
    KeepFirst(out, size_t(limit));
    // KeepFirst does not sort a list within the limit, so this sort gives the caller an ordered
    // list in that case too.
    MissionTarget::SortByValue(out);
    out.shrink_to_fit();
}

// Unlike FindTargets this ignores the distance band and takes the active zones. The description's
// maximums count only when the side's default request imposes limits; without them a maximum of 0
// stops nothing.
void MissionGenerator::FindRequestedTargets(const MissionDescription& d, std::vector<MissionTarget*>& out,
                                            float weight, GenerationRequest& request) {
    for (MissionTarget* target : out) delete target;
    out.clear();
    SideRequest* side = request.SideDetails(side_);
    if (!side) return;
    const TargetRequest& defaults = side->DefaultTargetDetails();
    const bool limits = defaults.ImposeTargetLimits();
    if (limits && (d.maximumTargets == 0 || d.maximumPerZone == 0)) return;
    weight_ = weight;
    // The four kinds: sea, static ground, ground, air.
    static constexpr uint8_t kKindBits[TargetRequest::kKinds] = {kSeaKind, kStaticKind, kGroundKind, kAirKind};
    const uint8_t category = d.targetKind[0];
    struct ZoneSwitches {
        bool skip = false, allowed = true;
        bool kinds[TargetRequest::kKinds] = {};
    };
    // The settings a zone has until a request names it: a target kind is on only if both the
    // description's category and the side's defaults include it.
    ZoneSwitches start;
    start.skip = defaults.SkipValueChecks();
    start.allowed = request.DefaultZoneSettings().AllowTargets();
    for (int k = 0; k < TargetRequest::kKinds; ++k) start.kinds[k] = (category & kKindBits[k]) && defaults.Generate(k);
    const int last = theatre_.LastSeaZoneId();
    // Indexed directly by zone id, land and sea together, so a last id of 40 needs 41 entries; a
    // negative last id leaves it empty.
    std::vector<ZoneSwitches> zones(size_t(last < 0 ? 0 : last + 1), start);
    auto zoneAt = [&](int id, const char* what) -> ZoneSwitches* {
        if (id >= 0 && id <= last) return &zones[size_t(id)];
        debug("ERROR: %s for zone %d, beyond the last zone %d; it is ignored\n", what, id, last);
        return nullptr;
    };
    for (int i = 0; i < side->NumTargetRequests(); ++i) {
        const TargetRequest& t = *side->TargetRequestAt(i);
        // A request for mission 0 applies to every mission type; otherwise it must equal the low
        // byte of the description's type.
        if (t.Mission() != 0 && t.Mission() != (d.missionType & 0xFF)) continue;
        ZoneSwitches* z = zoneAt(t.ZoneId(), "Target request");
        if (!z) continue;
        // The request's kinds replace the zone's settings outright, so of two requests for one
        // zone the later decides. The description's category is not applied here; AddAirTarget and
        // AddGroundTargets test it again.
        for (int k = 0; k < TargetRequest::kKinds; ++k) z->kinds[k] = t.Generate(k);
        z->skip = t.SkipValueChecks();
        if (!z->allowed) {
            debug("WARNING: Target request for zone %d, which has disallowed targets.\n         forcing to allowed. "
                  "may cause unexpected behaviour.\n",
                  t.ZoneId());
            z->allowed = true;
        }
    }
    for (int i = 0; i < request.NumberZoneRequests(); ++i) {
        const ZoneRequest& zr = *request.ZoneRequestAt(i);
        if (ZoneSwitches* z = zoneAt(zr.ZoneId(), "Zone request")) z->allowed = zr.AllowTargets();
    }
    std::vector<TheatreZone*> candidates;
    if (!d.targetFlags[kNoLandZones])
        for (Node* node : theatre_.ActiveNodes())
            if (node && theatre_.InsideCampaignBoundary(node->Position())) candidates.push_back(node);
    if (!d.targetFlags[kNoSeaZones])
        for (TactSeaZone* sea : theatre_.ActiveSeaZones())
            if (sea) candidates.push_back(sea);
    const bool basesOnly = d.targetFlags[kAirBasesOnly] != 0;
    for (TheatreZone* zone : candidates) {
        // Guards the index below against active zones whose id lies outside the table.
        if (zone->Id() < 0 || zone->Id() > last) continue;
        const ZoneSwitches& z = zones[size_t(zone->Id())];
        if (!z.allowed) continue;
        air_ = z.kinds[3];
        sea_ = z.kinds[0];
        // Static and other ground targets share one switch; AddGroundTargets then separates them
        // by the description's category bits.
        ground_ = z.kinds[1] || z.kinds[2];
        if (!air_ && !sea_ && !ground_) continue;
        if (basesOnly && !zone->HostedAirBase()) continue;
        skipChecks_ = z.skip;
        AddZoneTargets(*zone, out, d, limits);
    }
    // FindTargets never sets this switch, so leaving it on would make its next search skip the
    // checks and the random valuation.
    skipChecks_ = false;
    if (limits && out.size() > d.maximumTargets) {
        MissionTarget::SortByValue(out);
        KeepFirst(out, d.maximumTargets);
    }
    out.shrink_to_fit();
}

// Ground targets must come first: their spreading works on the whole working list, which then
// holds nothing else. The limit per zone applies to the kinds together, not to each.
void MissionGenerator::AddZoneTargets(TheatreZone& zone, std::vector<MissionTarget*>& out,
                                      const MissionDescription& d, bool apply) {
    if (ground_)
        if (Node* node = zone.AsNode()) AddGroundTargets(*node, d);
    if (air_) AddAirTarget(zone, d);
    if (sea_)
        if (TactSeaZone* sea = zone.AsTactSeaZone()) AddSeaTargets(*sea, d);
    if (apply) KeepFirst(working_, d.maximumPerZone);
    out.insert(out.end(), working_.begin(), working_.end());
    // Only the pointers are dropped, as the output list now owns the targets.
    working_.clear();
}

void MissionGenerator::AddAirTarget(TheatreZone& zone, const MissionDescription& d) {
    // Any category bit besides air rules the air target out.
    if (d.targetKind[0] & ~kAirKind) return;
    // The rating is handed the seed before the kind is ranked, so swapping the two tests could
    // shift later draws.
    float r = ratings_.RandomAirRating(seed_);
    if (r == 0.0f) return;
    if (TargetKindRank(d, Kind(kAirKind, 0xFF, 7)) == -1) return;
    const float f = static_cast<float>(zone.FebaDistance(side_));
    // Nearer zones gain more: a distance of 20000 divides by 0.2 and gives five times the rating,
    // while 50000 and beyond divide by 0.5 and double it. The test for a positive distance also
    // keeps zero out of the divisor.
    if (d.missionType == kAirSuperiorityFar && f > 0.0f) r /= std::min(f / 100000.0f, 0.5f);
    const float v = TargetValue(r, &zone);
    if (v > 0.0f) working_.push_back(new AirTarget(zone.Id(), v, d.missionType));
}

void MissionGenerator::AddGroundTargets(Node& node, const MissionDescription& d) {
    const uint8_t category = d.targetKind[0];
    if (category & kGroundKind) {
        const int enemy = OpposingSide(side_);
        for (int i = 0; i < node.NumGroups(enemy); ++i)
            if (GroundGroup* group = node.GroupAt(enemy, i)) AddGroundGroupTarget(d, node, *group);
    }
    if (category & kStaticKind) {
        // A copy, so that the air base's static group can join the list without changing the
        // node's own.
        std::vector<StaticGroup*> statics(node.StaticGroups().begin(), node.StaticGroups().end());
        if (const auto* base = static_cast<const AirBase*>(node.HostedAirBase()))
            if (StaticGroup* group = base->StaticGroup()) statics.push_back(group);
        for (StaticGroup* group : statics) {
            if (!group) continue;
            if (group->NumMembers() < 1) {
                debug("ERROR: Static ground group %s(%d) has no members!\n", group->Name(), group->Id().GroupNumber());
                continue;
            }
            if (group->AnyMemberAlive()) AddGroundGroupTarget(d, node, *group);
        }
    }
    if (d.minimumSeparation > 0) SpreadGroundTargets(d);
}

void MissionGenerator::AddGroundGroupTarget(const MissionDescription& d, Node& node, GroundGroup& group) {
    // The lead object's type stands for the whole group in the mask, rating and rank tests; the
    // value comes from the group.
    const WOFlags kind = group.LeadObjectTypeId();
    if (!MatchesMask(d, kind) || ratings_.RatingFor(kind) == 0.0f || TargetKindRank(d, kind) == -1) return;
    const float v = TargetValue(group.Value(ratings_), &node);
    if (v > 0.0f) working_.push_back(new LandTarget(node.Id(), &group, v, d.missionType));
}

void MissionGenerator::SpreadGroundTargets(const MissionDescription& d) { SpreadTargets(working_, d.minimumSeparation); }

// Takes a target from the top of the list, deletes those too close to it, and repeats until none
// is left. Ties for first place are settled by a draw. Distances are cut to whole units: with a
// separation of 1000, one of 999.8 is deleted and one of 1000 stays. The list ends in the order of
// picking.
void MissionGenerator::SpreadTargets(std::vector<MissionTarget*>& list, int separation) {
    std::vector<MissionTarget*> chosen;
    while (!list.empty()) {
        MissionTarget::SortByValue(list);
        size_t equal = 1;
        while (equal < list.size() && list[equal]->Value() == list[0]->Value()) ++equal;
        const size_t k = seed_.Next() % equal;
        MissionTarget* pick = list[k];
        // Filling the gap from the end upsets the order, which is why each round sorts again.
        list[k] = list.back();
        list.pop_back();
        chosen.push_back(pick);
        const WOPosition at = pick->Position();
        std::vector<MissionTarget*> kept;
        for (MissionTarget* target : list) {
            if (static_cast<int>(target->Position().Distance(at)) < separation)
                delete target;
            else
                kept.push_back(target);
        }
        list = std::move(kept);
    }
    list = std::move(chosen);
}

void MissionGenerator::AddSeaTargets(TactSeaZone& zone, const MissionDescription& d) {
    StdBattleGroup* group = zone.BattleGroup();
    // Must come before the ownership test below, since a carrier station needs the side's own
    // group and that test turns it away.
    if (d.missionType == kCarrierStation) {
        AddStationTargets(zone, d);
        return;
    }
    // A zone without a group goes on, because mining needs none; the group missions then get a
    // value of 0.
    if (group && (group->owner == side_ || !AnyShipAlive(*group))) return;
    MissionTarget* made = nullptr;
    float v = 0.0f;
    switch (d.missionType) {
        case kSeaPatrol:
            v = BattleGroupValue(zone, group, d);
            // Made before its value is tested, so the end of the method must either hand it over
            // or delete it.
            made = new SeaPatrolTarget(zone.Id(), group, v, kSeaPatrol);
            break;
        case kAntiShipNoCarrier:
            if (group && group->CanOperateAircraft()) return;
            v = BattleGroupValue(zone, group, d);
            break;
        case kAntiCarrier:
            if (group && !group->CanOperateAircraft()) return;
            v = BattleGroupValue(zone, group, d);
            break;
        case kMining: v = SeaZoneValue(zone); break;
        default: v = BattleGroupValue(zone, group, d); break;
    }
    if (v > 0.0f)
        working_.push_back(made ? made : new SeaTarget(zone.Id(), group, v, d.missionType));
    else
        delete made;
}

float MissionGenerator::BattleGroupValue(TactSeaZone& zone, const StdBattleGroup* group, const MissionDescription& d) {
    if (!group) return 0.0f;
    // Skipping the checks also waives ownership, kind, rating and sighting, leaving only the need
    // for a group.
    if (!skipChecks_) {
        if (group->owner == side_) return 0.0f;
        // The first member's type stands for the whole group.
        const WOFlags kind = CampaignData::Type(group->MemberType(0)).flags;
        if (!MatchesMask(d, kind) || TargetKindRank(d, kind) == -1 || ratings_.RatingFor(kind) == 0.0f) return 0.0f;
        const bool sighted = group->seenBy[side_ & 7] != 0;
        // The flag demands an exact match: set, it accepts only groups this side has sighted;
        // clear, only those it has not.
        if (sighted != (d.targetFlags[kSightedRequirement] != 0)) return 0.0f;
    }
    return TargetValue(group->Value(ratings_), &zone);
}

// Mining values the zone, not a group. The first mined neighbour that holds a battle group decides
// alone, and it must not belong to this side.
float MissionGenerator::SeaZoneValue(TactSeaZone& zone) {
    if (!skipChecks_) {
        if (!zone.IsMineZone() || zone.TurnMarker() != 0) return 0.0f;
        const StdBattleGroup* held = nullptr;
        for (TactSeaZone* neighbour : zone.MinedNeighbours())
            if (neighbour && neighbour->BattleGroup()) {
                held = neighbour->BattleGroup();
                break;
            }
        if (!held || held->owner == side_) return 0.0f;
    }
    return TargetValue(kSeaZoneBase, &zone);
}

// Offers four points around a zone where this side has a carrier group, one each way along x and
// y, sharing one value drawn once.
void MissionGenerator::AddStationTargets(TactSeaZone& zone, const MissionDescription& d) {
    const StdBattleGroup* group = zone.BattleGroup();
    if (!group || group->owner != side_ || !group->HasCarrier()) return;
    const float v = TargetValue(ratings_.RatingFor(Kind(kSeaKind, 2, 7)), &zone);
    const int b = static_cast<int>(static_cast<float>(zone.FunctionalRadius()) * kMetresPerMile);
    // For this mission the far distance serves as the random spread. A functional radius of 10
    // gives 16093 metres, and with a spread of 5000 a draw of 1200 puts that point 17293 out; each
    // point draws its own.
    const int spread = static_cast<int16_t>(d.febaFar);
    const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
    for (int i = 0; i < 4; ++i) {
        // A spread of none adds no random part (and draws nothing).
        const int out = b + (spread > 0 ? seed_.Next() % spread : 0);
        WOPosition at = zone.Position();
        at.x += Fint(static_cast<double>(dx[i] * out));
        at.y += Fint(static_cast<double>(dy[i] * out));
        working_.push_back(new PointTarget(at, v, kCarrierStation, zone.Id()));
    }
}
