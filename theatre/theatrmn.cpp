/*
 * Keeps the zones a campaign is fought over, answers searches by position, range and side, and
 * carries zone requests, turn steps and troop landings through them. The node and sea zone lists
 * own their zones, while the active lists only borrow pointers from them. ApplyZoneRequests fills
 * the active lists and SequenceEnd empties them, after which range searches and the landing
 * methods find nothing to work on. A landing runs from choosing a zone, through moving two sea
 * zones near it, to LandTroops, which changes sides and rebuilds the front line.
 */
#include "theatre/theatrmn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "outside/corekit/corekit.h"
#include "theatre/airbase.h"
#include "theatre/airfield.h"
#include "theatre/bridge.h"
#include "theatre/gndgroup.h"
#include "theatre/stdbgrp.h"
#include "theatre/tactsea.h"
#include "theatre/tszmgr.h"
#include "theatre/utmdesc.h"
#include "theatre/zone.h"

namespace {

// For lists that own their items: the pointers are cleared after the deletes so that no later pass
// can delete them again.
template <class List>
void DeleteEach(List& list) {
    for (auto* item : list) delete item;
    list.Clear();
}

// Takes out the first match only, and does nothing when the item is absent.
template <class List, class T>
void RemoveSwap(List& list, T* item) {
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] == item) {
            list.RemoveAtSwap(i);
            return;
        }
}

template <class List, class T>
bool Holds(const List& list, T* item) {
    for (auto* entry : list)
        if (entry == item) return true;
    return false;
}

// Squared distance, which is enough for comparing and needs no root: offsets of 3 and 4 give 25.
// Widening to 64 bits before subtracting keeps far-apart coordinates from overflowing.
int64_t Distance2D(const WOPosition& a, const WOPosition& b) {
    const int64_t dx = int64_t{a.x.Units()} - b.x.Units();
    const int64_t dy = int64_t{a.y.Units()} - b.y.Units();
    return dx * dx + dy * dy;
}

}  // namespace

// The air bases find their zones, battle groups and airfields in the
// campaign's one theatre: the first made, not a mission's made beside it.
TheatreMan::TheatreMan() : seaZoneMan_(&activeSeaZones_, seed_) {
    if (!AirBase::Theatre()) AirBase::SetTheatre(this);
}

TheatreMan::~TheatreMan() {
    Clear();
    // The registration is dropped after Clear, so air bases being deleted there can still reach
    // their theatre. A theatre that was never registered leaves the pointer alone.
    if (AirBase::Theatre() == this) AirBase::SetTheatre(nullptr);
}

void TheatreMan::Clear() {
    // Air bases go before the airfields, because land and carrier bases are made with pointers to
    // airfields.
    DeleteAirBases();
    airfields_.clear();
    DeleteEach(nodes_);
    DeleteEach(seaZones_);
    DeleteEach(utms_);
    DeleteEach(latLongs_);
    DeleteEach(bridges_);
    // These lists borrow zones that were just deleted, so they are emptied without deleting
    // anything.
    activeNodes_.Clear();
    activeSeaZones_.Clear();
    front1_.Clear();
    front2_.Clear();
    contested_.Clear();
    boundary_.Clear();
    lines_.clear();
    feba_.clear();
    scratch_.clear();
    Theatre::Clear();
}

// The result is finite and above zero, so a caller may divide by it. With no function installed,
// every side gets 1.0.
float TheatreMan::SidePointsRatio(int side) const {
    const float r = pointsRatio_ ? pointsRatio_(side) : 1.0f;
    // A side without points yet has no ratio: it counts as even.
    return std::isfinite(r) && r > 0.0f ? r : 1.0f;
}

TheatreZone* TheatreMan::Zone(int id) const {
    // Both kinds of zone share one numbering: id 503 is the sea zone at index 3, and id 3 is the
    // node at index 3.
    if (id >= kFirstSeaZone) return SeaZoneAt(id - kFirstSeaZone);
    return NodeAt(id);
}

void TheatreMan::AddNode(Node* node) {
    // Links and every search name a node by its place in the list.
    if (node->Id() != nodes_.Count()) {
        debug("WARNING: node %d stands at index %d of the theatre; it takes that id", node->Id(), nodes_.Count());
        // The count is read before the append, so it is the index the node is about to take: a
        // node with id 7 arriving third becomes node 2.
        node->SetId(nodes_.Count());
    }
    nodes_.Append(node);
    // Keeps one scratch slot per node, so a node's index is valid there too.
    scratch_.resize(nodes_.Count());
}

void TheatreMan::AddSeaZone(TactSeaZone* zone) {
    // The id follows from the place in the list, so the third sea zone gets 502 whatever id it
    // had.
    zone->SetId(kFirstSeaZone + seaZones_.Count());
    seaZones_.Append(zone);
}

void TheatreMan::AddUTM(UTMDesc* utm) { utms_.Append(utm); }
void TheatreMan::AddLatLong(LatLong* latLong) { latLongs_.Append(latLong); }

int TheatreMan::CountNodesOfSide(int side) const {
    int n = 0;
    for (Node* node : nodes_) n += node->Side() == side;
    return n;
}

Node* TheatreMan::NearestNode(const WOPosition& position) const {
    if (nodes_.Count() == 0) return nullptr;
    // The first node is the fallback, so a theatre whose nodes are all forward edge ends still
    // gives a non-null answer. Only an empty theatre gives null.
    Node* best = nodes_[0];
    int64_t bestDistance = INT64_MAX;
    for (Node* node : nodes_) {
        if (node->HasFlag(Node::kFebaEnd)) continue;
        const int64_t d = Distance2D(node->Position(), position);
        // The strict comparison keeps the earlier node when two are equally near.
        if (d < bestDistance) {
            bestDistance = d;
            best = node;
        }
    }
    return best;
}

int TheatreMan::SideAtPosition(const WOPosition& position) const {
    Node* node = NearestNode(position);
    return node ? node->Side() : kNoSide;
}

BlockList<Node*, 50> TheatreMan::NodesWithinRange(int32_t range, const WOPosition& position, int side) {
    inRange_.Clear();
    const int64_t r = range;
    for (Node* node : activeNodes_) {
        // Side 7 lets nodes of every side through; other values must match exactly. Only active
        // nodes are searched.
        if (side != 7 && node->Side() != side) continue;
        const int64_t dx = std::llabs(int64_t{node->CenterX()} - position.x.Units());
        const int64_t dy = std::llabs(int64_t{node->CenterY()} - position.y.Units());
        if (dx <= r && dy <= r && dx * dy < r * r) inRange_.Append(node);
    }
    return inRange_;
}

void TheatreMan::StepZones() {
    // Cleared before the zones step, not after, so that nothing their steps record is wiped here.
    ClearTurnGroups();
    for (Node* node : nodes_) node->StepTurn();
    for (TactSeaZone* zone : seaZones_) zone->StepTurn();
}

void TheatreMan::SequenceEnd() {
    debug("TheatreMan: Sequence End\n");
    for (Node* node : nodes_) node->SequenceEnd();
    for (TactSeaZone* zone : seaZones_) zone->SequenceEnd();
    activeNodes_.Clear();
    activeSeaZones_.Clear();
}

void TheatreMan::RefreshStaticGroupSides() {
    for (int i = 0; i < StaticGroupCount(); ++i) {
        StaticGroup* group = StaticGroupAt(i);
        if (!group || !group->Node()) continue;
        // The side is part of the group's id, so a copy is changed and set back whole. A group
        // without a node keeps the side it has.
        WOID id = group->Id();
        id.SetSide(group->Node()->Side());
        group->SetId(id);
    }
}

int TheatreMan::DamageGroupMember(WOID id, int damage) {
    const int member = id.Member();
    switch (id.GroupType()) {
        case CampaignGroup::kStatic:
            if (StaticGroup* group = FindStaticGroup(id)) {
                group->SetMemberDamage(member, damage);
                // Reads the damage back, so the caller gets what the group now holds and not
                // merely what was asked for.
                return group->MemberDamage(member);
            }
            return 0;
        case CampaignGroup::kBattle:
            if (StdBattleGroup* group = FindBattleGroup(id)) {
                group->SetShipDamage(member, damage);
                return group->MemberDamage(member);
            }
            return 0;
        default: return 0;
    }
}

// Works in three stages: settle which zones are active, gather the static groups to keep, then
// drop the rest. The last two stages read the active node list, so the first must be complete
// before them.
void TheatreMan::ApplyZoneRequests(const ZoneSettings& defaults, const ZoneSettings* requests, int numRequests,
                                   const int32_t* staticGroupIds, int numStaticGroupIds) {
    activeNodes_.Clear();
    activeSeaZones_.Clear();
    if (defaults.active) {
        for (TactSeaZone* zone : seaZones_) activeSeaZones_.Append(zone);
        for (Node* node : nodes_)
            if (!node->HasFlag(Node::kFebaEnd) && node->Inside()) activeNodes_.Append(node);
    }
    for (int i = 0; i < numRequests; ++i) {
        const ZoneSettings& request = requests[i];
        // Only a request that differs from the default changes a list. With inactive defaults,
        // active requests for 3 and 502 leave just node 3 and sea zone 502 active.
        if (request.active == defaults.active) continue;
        TheatreZone* zone = Zone(request.zoneId);
        if (!zone) {
            debug("WARNING: zone request for zone %d, which the theatre lacks; ignored", request.zoneId);
            continue;
        }
        if (TactSeaZone* sea = zone->AsTactSeaZone()) {
            if (request.active)
                activeSeaZones_.Append(sea);
            else
                RemoveSwap(activeSeaZones_, sea);
        } else if (Node* node = zone->AsNode()) {
            if (request.active)
                activeNodes_.Append(node);
            else
                RemoveSwap(activeNodes_, node);
        }
    }
    // The static groups of the nodes whose settings generate them, then
    // those the request names.
    std::vector<StaticGroup*> statics;
    for (Node* node : activeNodes_) {
        bool generate = defaults.generateStatics;
        // The first active request for the node decides, and a node without one keeps the default.
        for (int i = 0; i < numRequests; ++i)
            if (requests[i].active && requests[i].zoneId == node->Id()) {
                generate = requests[i].generateStatics;
                break;
            }
        if (generate)
            for (StaticGroup* group : node->StaticGroups()) statics.push_back(group);
    }
    for (int i = 0; i < numStaticGroupIds; ++i) {
        StaticGroup* group = StaticGroupAt(staticGroupIds[i]);
        if (!group) {
            debug("WARNING: static group request %d names no static group; ignored", staticGroupIds[i]);
            continue;
        }
        statics.push_back(group);
    }
    // The groups the list no longer holds belong to nobody: they go, and
    // their nodes forget them.
    std::vector<StaticGroup*> dropped;
    // Collected before SetStaticGroups replaces the registry, since afterwards these groups could
    // no longer be found through it.
    for (int i = 0; i < StaticGroupCount(); ++i) {
        StaticGroup* group = StaticGroupAt(i);
        if (group && std::find(statics.begin(), statics.end(), group) == statics.end()) dropped.push_back(group);
    }
    SetStaticGroups(statics.data(), static_cast<int>(statics.size()));
    for (StaticGroup* group : dropped) {
        // The node's list must lose the pointer before the group is deleted.
        if (Node* node = group->Node()) RemoveSwap(node->StaticGroups(), group);
        delete group;
    }
    // Done last, because the linking works on the active sea zones settled above.
    LinkAdjacentSeaZones();
}

void TheatreMan::LinkAdjacentSeaZones() { seaZoneMan_.LinkAdjacentZones(); }

bool TheatreMan::AnySideHoldsInside(int side) const {
    for (Node* node : activeNodes_)
        if (node->Side() == side && node->Inside()) return true;
    return false;
}

bool TheatreMan::ChooseLandingZone(int side) {
    // A side that already holds an active node inside the boundary needs no landing.
    if (AnySideHoldsInside(side)) return false;
    std::vector<Node*> zones;
    for (Node* node : activeNodes_)
        if (node->HasFlag(Node::kLandingZone)) zones.push_back(node);
    if (zones.empty()) return false;
    // The empty check above keeps this remainder from dividing by zero. With three candidates, a
    // random 17 picks index 2.
    zones[Random().Next() % zones.size()]->SetChosenLandingZone(side, true);
    return true;
}

void TheatreMan::SelectLandingSeaZones(int side) {
    if (AnySideHoldsInside(side)) return;
    Node* landing = nullptr;
    for (Node* node : activeNodes_)
        if (node->IsChosenLandingZone(side)) landing = node;
    if (!landing) return;
    TactSeaZone* nearest[2] = {};
    float best[2] = {0, 0};
    for (TactSeaZone* zone : activeSeaZones_) {
        if (zone->ZoneLevel() != 3) continue;
        const float d = std::trunc(zone->Position().Distance(landing->Position()));
        // Keeps the two nearest in one pass. Distances 500, 300, 400 give first 500, then 300 and
        // 500, then 300 and 400.
        if (!nearest[0] || d < best[0]) {
            nearest[1] = nearest[0];
            best[1] = best[0];
            nearest[0] = zone;
            best[0] = d;
        } else if (!nearest[1] || d < best[1]) {
            nearest[1] = zone;
            best[1] = d;
        }
    }
    if (!nearest[0]) {
        debug("ERROR: no sea zones within range of landing zone at %s(%d)!\n", landing->Name(), landing->Id());
    } else {
        // A zone moved to level 2 no longer passes the level 3 test above.
        nearest[0]->SetZoneLevel(2);
        if (nearest[1])
            nearest[1]->SetZoneLevel(2);
        else
            debug("ERROR: only one sea zone within range of landing zone at %s(%d)!\n", landing->Name(), landing->Id());
    }
    BoostLandingValues();
}

void TheatreMan::LandTroops(int side) {
    Node* landing = nullptr;
    for (Node* node : activeNodes_)
        if (node->IsChosenLandingZone(side)) {
            landing = node;
            break;
        }
    if (!landing) {
        debug("ERROR: Attempted Landing, but no landing zone!!\n");
        return;
    }
    landing->SetSide(side);
    // The landing node must have its new side before the flood starts from it, and the front is
    // rebuilt only once the sides have settled.
    FloodSides(landing, true);
    RebuildFront();
    if (landingRecorder_) landingRecorder_(landing->HasName() ? landing->Name() : nullptr);
}
