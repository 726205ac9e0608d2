// A side's ground forces: standard forces drawn for each node it may hold,
// scaled by the node's value modifier for the side.
#include <algorithm>

#include "campaign/manager.h"
#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "outside/tessel/tessel.h"
#include "theatre/gndgroup.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"

namespace {

constexpr int kForceStage = 4;
constexpr float kMostForces = 5.0f;

// The ground placement puts legions only in the active nodes that are not
// the forward edge's ends: forces anywhere else would never be given a place.
bool Placeable(const TheatreMan& theatre, const Node& node) {
    if (node.HasFlag(Node::kFebaEnd)) return false;
    for (const Node* active : theatre.ActiveNodes())
        if (active == &node) return true;
    return false;
}

int Opposite(int side) {
    if (side == 1) return 2;
    if (side == 2) return 1;
    if (side == 4) return 4;
    debugFatal("Illegal node side\n");
}

}  // namespace

const std::vector<Node*>& SideManager::PlacementOrder() {
    if (placementOrder_.empty()) {
        for (int i = 0; i < theatre_.NodeCount(); ++i)
            if (Node* node = theatre_.NodeAt(i)) placementOrder_.push_back(node);
        const int side = side_;
        std::stable_sort(placementOrder_.begin(), placementOrder_.end(),
                         [side](const Node* a, const Node* b) { return a->Value(side) < b->Value(side); });
    }
    return placementOrder_;
}

void SideManager::PlaceGroundForces() {
    campaignprogress::Update(kForceStage, 0);
    // The theatre may have been loaded again since the list was built.
    placementOrder_.clear();
    const std::vector<Node*>& nodes = PlacementOrder();
    const int opposite = Opposite(side_);
    const int count = static_cast<int>(nodes.size());
    for (int i = 0; i < count; ++i) {
        Node& node = *nodes[static_cast<size_t>(i)];
        if (node.HasFlag(Node::kEmpty) || node.Side() == opposite || !Placeable(theatre_, node)) continue;
        if (!PlaceNodeForces(node)) PlaceFallbackForces(node);
        campaignprogress::Update(kForceStage, i * 100 / count);
    }
}

void SideManager::ReturnGroundForces() {
    // The turn's legions go with the zones' step; their men and vehicles
    // stand ready for the next turn's placement.
    for (int i = 0; i < theatre_.PlacedGroupCount(side_); ++i) {
        const PlacedGroup* group = theatre_.PlacedGroupAt(side_, i);
        for (int m = 0; group && m < group->NumMembers(); ++m)
            if (ObjectAvailability* record = table_.stock.Find(group->MemberType(m))) record->Recover(1);
    }
}

void SideManager::CountGroundForces() {
    // Only legions take from the used counts: after the ground placement
    // they are the members of the legions it kept (those it could not
    // place are gone, and their members with them back into stock).
    for (ObjectAvailability& record : table_.stock.records) record.used = 0;
    for (int i = 0; i < theatre_.PlacedGroupCount(side_); ++i) {
        const PlacedGroup* group = theatre_.PlacedGroupAt(side_, i);
        for (int m = 0; group && m < group->NumMembers(); ++m)
            if (ObjectAvailability* record = table_.stock.Find(group->MemberType(m))) ++record->used;
    }
}

bool SideManager::PlaceNodeForces(Node& node) { return PlaceForces(node, 0.3f, false); }

void SideManager::PlaceFallbackForces(Node& node) { PlaceForces(node, 1.0f, true); }

bool SideManager::PlaceForces(Node& node, float least, bool fallback) {
    RandSeed& seed = manager_.Seed();
    float m = node.ValueModifier(side_);
    const int r = seed.Random(100) - 50;
    m = std::clamp(m + m * static_cast<float>(r) / 1000.0f, least, kMostForces);
    const int whole = static_cast<int>(m);
    const float fraction = m - static_cast<float>(whole);
    const int force = table_.DrawForce(fallback ? SidePlan::kFallbackForces : node.Status(), seed);
    const int second =
        !fallback && node.HasFlag(Node::kExtraAirDefense) ? table_.DrawForce(SidePlan::kExtraAirDefence, seed) : -1;
    std::vector<GroundGroup*> groups;
    auto create = [&](float strength) {
        for (int f : {force, second})
            if (f >= 0) table_.CreateForce(f, strength, side_, groups);
    };
    for (int i = 0; i < whole; ++i) create(1.0f);
    if (fraction > 0.0f) create(fraction);
    if (groups.empty()) return fallback;
    SettleForces(node, groups);
    return true;
}

void SideManager::SettleForces(Node& node, std::vector<GroundGroup*>& groups) {
    node.SetGroups(side_, groups.data(), static_cast<int>(groups.size()));
    for (GroundGroup* group : groups) {
        auto* placed = dynamic_cast<PlacedGroup*>(group);
        if (!placed || !theatre_.AddPlacedGroup(placed, true, side_)) {
            debug("ERROR: side %d: a force group for node %d could not be placed; it is dropped\n", side_, node.Id());
            node.RemoveGroup(group);
            delete group;
        }
    }
}

void SideManager::PlaceRequestedForces(const GenerationRequest& request) {
    // A zone's own request, active or not, settles whether it gets forces.
    auto wanted = [&request](int nodeId) {
        bool flag = request.DefaultZoneSettings().GeneratePlaced();
        for (int r = 0; r < request.NumberZoneRequests(); ++r) {
            const ZoneRequest& zone = *request.ZoneRequestAt(r);
            if (zone.ZoneId() == nodeId) flag = zone.Active() && zone.GeneratePlaced();
        }
        return flag;
    };
    placementOrder_.clear();
    const std::vector<Node*>& nodes = PlacementOrder();
    const int opposite = Opposite(side_);
    for (Node* node : nodes) {
        if (!wanted(node->Id()) || node->HasFlag(Node::kEmpty) || node->Side() == opposite) continue;
        if (!PlaceNodeForces(*node)) PlaceFallbackForces(*node);
    }
    for (int r = 0; r < request.NumberZoneRequests(); ++r) {
        const ZoneRequest& zone = *request.ZoneRequestAt(r);
        const int count = zone.NumStandardForcesRequested(side_);
        if (!zone.Active() || count == 0) continue;
        Node* node = nullptr;
        for (Node* n : nodes)
            if (n->Id() == zone.ZoneId()) node = n;
        if (!node) {
            debug("ERROR: forces requested for side %d in zone %d, which is no node; ignored\n", side_, zone.ZoneId());
            continue;
        }
        if (node->NumGroups(side_) > 0) {
            debug("ERROR: Node %d already has forces placed there, can't add requested forces\n", node->Id());
            continue;
        }
        std::vector<GroundGroup*> groups;
        for (int j = 0; j < count; ++j) {
            const auto force = static_cast<int>(zone.StandardForce(side_, j) & 0x7FFFFFFF);
            if (!table_.CreateForce(force, 1.0f, side_, groups))
                debug("ERROR: force %d requested for side %d in zone %d does not exist\n", force, side_, node->Id());
        }
        if (!groups.empty()) SettleForces(*node, groups);
    }
}
