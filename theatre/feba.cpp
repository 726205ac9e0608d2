// The front line: contested nodes between red and blue territory, each
// side's front nodes, the node values the sides pick targets by, the moves
// of the front after a mission and the forward edge of the battle area.
#include <algorithm>
#include <cmath>

#include "outside/corekit/corekit.h"
#include "theatre/stdbgrp.h"
#include "theatre/tactsea.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"

namespace {

// Sides 1 and 2 oppose each other, and 4, the contested side, is its own opposite. Another value
// is a fatal error, so callers filter the side first.
int OppositeSide(int side) {
    switch (side) {
        case 1: return 2;
        case 2: return 1;
        case 4: return 4;
        default: debugFatal("Illegal node side\n");
    }
}

float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

// Ignores height. The result is a square cut to a whole number, good for comparing distances
// without a square root.
int64_t Squared2D(const WOPosition& a, const WOPosition& b) {
    const double dx = a.x.Float() - b.x.Float();
    const double dy = a.y.Float() - b.y.Float();
    return static_cast<int64_t>(dx * dx + dy * dy);
}

}  // namespace

// Rebuilds the list from the nodes' present sides, so it must run again after sides change. Nodes
// flagged kFebaEnd are listed too; SelectFrontNodes and BuildFeba filter them out themselves.
void TheatreMan::ContestedNodes() {
    contested_.Clear();
    for (int i = 0; i < nodes_.Count(); ++i)
        if (nodes_[i]->Side() == kNoSide) contested_.Append(static_cast<uint16_t>(i));
}

// Depth-first walk that leaves in scratch_ the smallest number of links from the start. The caller
// fills scratch_ with a number above the limit and sets the start to 0. A node is entered again
// only when a shorter path reaches it, which also ends loops. With a fill of 3 and a limit of 2,
// neighbours get 1, their neighbours 2, and nodes further off keep 3.
void TheatreMan::MarkDepth(int node, int depth, int limit) {
    Node* from = NodeAt(node);
    if (!from || depth >= limit) return;
    for (int32_t link : from->Links()) {
        if (link < 0 || link >= static_cast<int>(scratch_.size())) continue;
        if (scratch_[link] > depth + 1) {
            scratch_[link] = depth + 1;
            MarkDepth(link, depth + 1, limit);
        }
    }
}

// Resets both sides' values to the base value, then multiplies them once for each objective in
// reach, so nearby objectives compound. For a base of 100 two links from a side 1 objective, side
// 1 gets 100 x 1.3 = 130 and side 2 gets 100 x 1.1 = 110. The result is cut to a whole number
// after each factor.
void TheatreMan::SpreadNodeValues() {
    scratch_.assign(nodes_.Count(), 0);
    for (Node* node : nodes_)
        for (int side = 0; side < kSides; ++side) node->SetValue(side, node->BaseValue());
    for (int o = 0; o < nodes_.Count(); ++o) {
        Node* objective = nodes_[o];
        if (!objective->HasFlag(Node::kObjective)) continue;
        int side = objective->Side();
        // The fill of 6 lies above the limit of 4, so a node the walk did not reach fails the c >=
        // 5 test below and keeps its value.
        scratch_.assign(nodes_.Count(), 6);
        scratch_[o] = 0;
        MarkDepth(o, 0, 4);
        for (int n = 0; n < nodes_.Count(); ++n) {
            const int c = scratch_[n];
            Node* node = nodes_[n];
            if (c >= 5 || node->HasFlag(Node::kFebaEnd)) continue;
            // 1.5 at the objective down to 1.1 four links away; the
            // opponent's factor 0.2 less (taken as (13 - c) / 10 so that
            // 100 x 1.2 stays 120 and not 119.99).
            const double d = (15 - c) / 10.0;
            double e;
            if (side == kNoSide) {
                // Around a contested objective the first node treats it as
                // both sides'; the rest as red's.
                side = 1;
                e = d;
            } else {
                // From three links out the opponent's factor stays at 1.0; at four links the
                // formula would give 0.9 and lower the value.
                e = c < 3 ? (13 - c) / 10.0 : 1.0;
            }
            const int other = OppositeSide(side);
            node->SetValue(side, static_cast<int32_t>(node->Value(side) * d));
            node->SetValue(other, static_cast<int32_t>(node->Value(other) * e));
        }
        scratch_[o] = 5;
    }
}

// Raises landing zones for a side that holds no node: a value of 100 becomes 200 at a zone chosen
// for that side. It multiplies the present values, so it belongs after SpreadNodeValues, which
// resets them; a second call without that reset would raise them again.
void TheatreMan::BoostLandingValues() {
    for (int side = 0; side < kSides; ++side) {
        if (CountNodesOfSide(side) > 0) continue;
        for (Node* node : nodes_) {
            if (!node->HasFlag(Node::kLandingZone)) continue;
            const float factor = node->IsChosenLandingZone(side) ? 2.0f : 1.3f;
            node->SetValue(side, static_cast<int32_t>(static_cast<float>(node->Value(side)) * factor));
        }
    }
}

// Sets each node's value modifier for sides 1 and 2 from its distance to the front, its
// persistence and the side's points ratio. One link from the front, with persistence 20 and ratio
// 1, it is 0.8 x 1.2 = 0.96. The result is held between 0.3 and 2.0.
void TheatreMan::UpdateNodeValues() {
    scratch_.assign(nodes_.Count(), 3);
    for (int n = 0; n < nodes_.Count(); ++n) {
        Node* node = nodes_[n];
        bool front = false;
        for (int side = 0; side < kSides; ++side) front = front || node->IsFrontNode(side);
        if (!front) continue;
        // scratch_ is not refilled between front nodes, so the walks share it and a node ends with
        // its distance to the nearest front node, or 3 beyond two links.
        scratch_[n] = 0;
        MarkDepth(n, 0, 2);
    }
    // Indexed by side; entry 0 only fills the place, as the loop below starts at 1.
    const float ratio[3] = {1.0f, Clamp(SidePointsRatio(1), 0.3f, 2.0f), Clamp(SidePointsRatio(2), 0.3f, 2.0f)};
    for (int n = 0; n < nodes_.Count(); ++n) {
        Node* node = nodes_[n];
        for (int side = 1; side <= 2; ++side) {
            // A node on this side's own front gets 2.0. One that is on the other side's front only
            // has depth 0 and gets 1.3.
            const float b = node->IsFrontNode(side) ? 2.0f : static_cast<float>(13 - scratch_[n]) / 10.0f;
            const int p = std::max(100 - node->Persistence(), 50);
            const float m = static_cast<float>(p) / 100.0f * b * ratio[side];
            node->SetValueModifier(side, m < 0.3f ? 0.3f : std::min(m, 2.0f));
        }
    }
}

// Splits the front budget by the points ratio and picks both sides' front nodes anew. A ratio of 3
// gives side 1 a share of 3 / 4, so a budget of 1000 becomes 750 and 250.
void TheatreMan::UpdateFrontNodes() {
    const float r1 = SidePointsRatio(1);
    const float f = r1 / (r1 + 1.0f);
    const auto budget1 = static_cast<int32_t>(f * static_cast<float>(frontBudget_));
    const auto budget2 = static_cast<int32_t>((1.0f - f) * static_cast<float>(frontBudget_));
    // The lists tell which nodes carry the flag, so the flags are taken off before the lists are
    // emptied.
    for (Node* node : front1_) node->SetFrontNode(1, false);
    for (Node* node : front2_) node->SetFrontNode(2, false);
    front1_.Clear();
    front2_.Clear();
    SelectFrontNodes(1, budget1, budget2);
    SelectFrontNodes(2, budget2, budget1);
}

// Buys contested nodes for one side, dearest first, as far as its budget goes. With a budget of
// 100 and values 70, 40 and 20 it takes 70, passes over 40 because 30 is left, and takes 20.
void TheatreMan::SelectFrontNodes(int side, int32_t ownBudget, int32_t otherBudget) {
    struct Candidate {
        Node* node;
        int32_t value;
    };
    std::vector<Candidate> candidates;
    for (uint16_t index : contested_) {
        Node* node = NodeAt(index);
        if (node && !node->HasFlag(Node::kFebaEnd)) candidates.push_back({node, node->Value(side)});
    }
    // With no candidate the side's list stays empty and the value modifiers are left as they were.
    if (candidates.empty()) return;
    // Sorts by falling value, so that the loop below meets the dearest node first and the last
    // candidate holds the smallest value.
    for (size_t j = 0; j < candidates.size(); ++j) {
        int32_t best = candidates[j].value;
        for (size_t k = j; k < candidates.size(); ++k)
            if (candidates[k].value > best) {
                std::swap(candidates[j], candidates[k]);
                best = candidates[j].value;
            }
    }
    BlockList<Node*, 20>& list = side == 1 ? front1_ : front2_;
    auto take = [&](Node* node) {
        node->SetFrontNode(side, true);
        list.Append(node);
    };
    const int32_t smallest = candidates.back().value;
    int64_t budget = ownBudget;
    bool taken = false;
    for (size_t i = 0; i < candidates.size() && budget >= smallest; ++i)
        if (candidates[i].value < budget) {
            take(candidates[i].node);
            budget -= candidates[i].value;
            taken = true;
        }
    // Nothing was affordable. A lone candidate goes to the side with the larger budget, and on
    // equal budgets both sides take it; among several, a random one is taken.
    if (!taken) {
        if (candidates.size() == 1) {
            if (ownBudget >= otherBudget) take(candidates[0].node);
        } else {
            take(candidates[Random().Next() % candidates.size()].node);
        }
    }
    UpdateNodeValues();
}

// Decides the front nodes by the forces on them, spreads the changes to their neighbours and
// reports which nodes changed side. The lists are appended to, not cleared, so the caller passes
// them empty.
void TheatreMan::MoveFrontLine(BlockList<Node*, 20>& becameRed, BlockList<Node*, 20>& becameBlue,
                               BlockList<Node*, 20>& becameContested, BlockList<Node*, 20>& stillContested) {
    // The sides are noted before the flood, which can change nodes far from the front; the report
    // below compares against them.
    std::vector<int> before(nodes_.Count());
    for (int n = 0; n < nodes_.Count(); ++n) before[n] = nodes_[n]->Side();
    std::vector<Node*> redWins, blueWins;
    for (Node* node : nodes_) {
        bool front = false;
        for (int side = 0; side < kSides; ++side) front = front || node->IsFrontNode(side);
        if (!front) continue;
        const int red = node->ForceValue(1);
        const int blue = node->ForceValue(2);
        // A side wins a node when the other has no more than a third of the total. Forces of 70
        // and 20 give a limit of 30, and red wins; 60 and 40 give 33, both exceed it and the node
        // stays contested.
        const int c = (red + blue) / 3;
        stillContested.Append(node);
        if (red > c && blue > c) continue;
        (red > c ? redWins : blueWins).push_back(node);
    }
    if (redWins.empty() && blueWins.empty()) {
        UpdateNodeValues();
        return;
    }
    // Red and blue wins take turns, red first in each round. An earlier flood may already have
    // given a later winner's node a side, hence the test that it is still contested.
    for (size_t i = 0; i < std::max(redWins.size(), blueWins.size()); ++i) {
        if (i < redWins.size() && redWins[i]->Side() == kNoSide) {
            redWins[i]->SetSide(1);
            FloodSides(redWins[i], true);
        }
        if (i < blueWins.size() && blueWins[i]->Side() == kNoSide) {
            blueWins[i]->SetSide(2);
            FloodSides(blueWins[i], true);
        }
    }
    for (int n = 0; n < nodes_.Count(); ++n) {
        Node* node = nodes_[n];
        if (node->HasFlag(Node::kFebaEnd) || node->Side() == before[n]) continue;
        switch (node->Side()) {
            case 1: becameRed.Append(node); break;
            case 2: becameBlue.Append(node); break;
            case 4: becameContested.Append(node); break;
            default: debugFatal("Unknown Node Side (%d)\n", node->Side());
        }
    }
    // Every front node was appended above; those that now have an owner drop out. Going backwards
    // keeps a removal from shifting entries not yet looked at.
    for (int i = stillContested.Count() - 1; i >= 0; --i)
        if (stillContested[i]->Side() != kNoSide) stillContested.RemoveRange(i, i);
    // The order matters: values and front line are derived from the new sides, and the distances
    // from the new front line.
    ContestedNodes();
    SpreadNodeValues();
    BuildFeba();
    UpdateFebaDistances();
}

// Starts a flood at a node whose side has just been set. Nodes that already had that side are
// marked, so the flood does not enter them.
void TheatreMan::FloodSides(Node* node, bool root) {
    std::vector<uint8_t> marks;
    if (!node || node->HasFlag(Node::kFebaEnd)) return;
    if (!root) {
        debug("WARNING: FloodSides below the root needs the root's marks; ignored");
        return;
    }
    marks.assign(nodes_.Count(), 0);
    for (int n = 0; n < nodes_.Count(); ++n) marks[n] = nodes_[n]->Side() == node->Side();
    FloodFrom(node, true, marks);
}

// Gives a node the side its neighbours imply, then follows the links from there: red and blue
// neighbours make it contested, one colour alone makes it that colour, neither leaves it as it is.
// When a node turns red beside a blue one that has other blue neighbours, the blue one becomes
// contested, and so the contested belt moves on. The root keeps the side it was given.
void TheatreMan::FloodFrom(Node* node, bool root, std::vector<uint8_t>& marks) {
    if (!node || node->HasFlag(Node::kFebaEnd)) return;
    // Taken before the side is changed below; the old side chooses which links are followed.
    const int a = node->Side();
    const int self = node->Id();
    if (self >= 0 && self < static_cast<int>(marks.size())) marks[self] = 1;
    if (!root) {
        bool red = false, blue = false;
        for (int32_t link : node->Links()) {
            Node* m = NodeAt(link);
            if (!m) continue;
            red = red || m->Side() == 1;
            blue = blue || m->Side() == 2;
        }
        if (red && blue)
            node->SetSide(kNoSide);
        else if (red)
            node->SetSide(1);
        else if (blue)
            node->SetSide(2);
    }
    for (int32_t link : node->Links()) {
        Node* m = NodeAt(link);
        if (!m || m->HasFlag(Node::kFebaEnd) || marks[link]) continue;
        // From an owned node the flood goes to neighbours of a different side, from a contested
        // one to other contested nodes.
        if ((a != kNoSide && m->Side() != a) || (a == kNoSide && m->Side() == kNoSide)) FloodFrom(m, false, marks);
    }
    // The mark covers only the path being walked. Clearing it lets another path reach the node
    // again and judge it by its neighbours' newer sides.
    if (self >= 0 && self < static_cast<int>(marks.size())) marks[self] = 0;
}

void TheatreMan::ClearFeba() { feba_.clear(); }

// Builds the front as one or more lines through the contested nodes. Each pass starts at a
// contested node no line has visited and walks both ways from it; marking the start as visited
// makes the loop end. Without contested nodes feba_ stays empty, which its readers test for.
void TheatreMan::BuildFeba() {
    ClearFeba();
    ContestedNodes();
    if (contested_.Count() == 0) return;
    std::vector<uint8_t> visited(nodes_.Count(), 0);
    for (;;) {
        int start = -1;
        for (int n = 0; n < nodes_.Count() && start < 0; ++n)
            if (nodes_[n]->Side() == kNoSide && !nodes_[n]->HasFlag(Node::kFebaEnd) && !visited[n]) start = n;
        if (start < 0) return;
        // A line has at least its starting point, so feba_[0][0] exists whenever feba_ is not
        // empty.
        std::vector<WOPosition> line{nodes_[start]->Position()};
        visited[start] = 1;
        WalkFeba(start, false, line, visited);
        WalkFeba(start, true, line, visited);
        feba_.push_back(std::move(line));
    }
}

// Follows the edge of blue territory. It turns through a node's links from a blue neighbour until
// one leads to a node that is not blue, steps there and turns on from the link it came by. Red
// nodes are walked through without adding a point. The path depends on the order of the links in
// each node's list, and the two directions turn opposite ways.
void TheatreMan::WalkFeba(int start, bool forward, std::vector<WOPosition>& line, std::vector<uint8_t>& visited) {
    Node* c = nodes_[start];
    const int count = c->Links().Count();
    int k = -1;
    for (int i = 0; i < count && k < 0; ++i) {
        // The search turns the same way as the walk: with four links, forward tries 0, 1, 2, 3 and
        // backward 0, 3, 2, 1.
        const int index = forward ? i : (count - i) % count;
        Node* m = NodeAt(c->Links()[index]);
        if (m && m->Side() == 2) k = index;
    }
    if (k < 0) return;
    std::vector<uint8_t> stood(nodes_.Count(), 0);
    stood[start] = 1;
    int turns = 0;  // links examined since the walk last moved
    for (;;) {
        const int links = c->Links().Count();
        // Ends the walk when a full turn of the links has found no way on.
        if (links == 0 || ++turns > links) return;
        Node* m = NodeAt(c->Links()[k]);
        if (m && m->Side() != 2) {
            const int back = m->LinkIndex(c->Id());
            // Without a link back there is no place to go on turning from, and a node already
            // stood on means the walk has closed a loop.
            if (back < 0 || stood[m->Id()]) return;
            stood[m->Id()] = 1;
            k = back;
            c = m;
            turns = 0;
            // The point is added before the test for a visited or end node, so a line reaches up
            // to the end of the front or to the line it meets.
            if (c->Side() == kNoSide) {
                if (forward)
                    line.push_back(c->Position());
                else
                    line.insert(line.begin(), c->Position());
            }
            if (c->HasFlag(Node::kFebaEnd) || visited[c->Id()]) return;
            visited[c->Id()] = 1;
        }
        const int n = c->Links().Count();
        // Adding n before the subtraction keeps the backward step from going below 0.
        k = forward ? (k + 1) % n : (k + n - 1) % n;
    }
}

// Compares corner points first, then the foot of the perpendicular on the segments. With no front
// line it returns the position itself.
WOPosition TheatreMan::NearestFebaPoint(const WOPosition& position) const {
    if (feba_.empty()) return position;
    WOPosition best = feba_[0][0];
    int64_t bestDistance = Squared2D(best, position);
    auto consider = [&](const WOPosition& p) {
        const int64_t d = Squared2D(p, position);
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    };
    const double x = position.x.Float(), y = position.y.Float();
    for (const auto& line : feba_) {
        for (size_t i = 1; i < line.size(); ++i) consider(line[i]);
        for (size_t i = 1; i < line.size(); ++i) {
            const WOPosition& a = line[i - 1];
            const WOPosition& b = line[i];
            const double abx = b.x.Float() - a.x.Float(), aby = b.y.Float() - a.y.Float();
            const double length2 = abx * abx + aby * aby;
            // Two equal points give no direction, and the division below would be by zero.
            if (length2 == 0.0) continue;
            const double t = ((x - a.x.Float()) * abx + (y - a.y.Float()) * aby) / length2;
            const WOPosition p(Fint(a.x.Float() + t * abx), Fint(a.y.Float() + t * aby), Fint());
            // True when p0 lies between a0 and b0, ends included. Between 0 and 10, 4 gives 4 + 6
            // = 10 and passes; 12 gives 12 + 2 = 14 and fails. It rejects a foot that falls beyond
            // the segment's ends, since t is not limited.
            auto on = [](int64_t a0, int64_t b0, int64_t p0) {
                return std::llabs(b0 - a0) == std::llabs(p0 - a0) + std::llabs(b0 - p0);
            };
            if (on(a.x.Raw(), b.x.Raw(), p.x.Raw()) && on(a.y.Raw(), b.y.Raw(), p.y.Raw())) consider(p);
        }
    }
    return best;
}

// Measured in the plane and cut to a whole number. Without a front line the result is 0, so
// UpdateFebaDistances tests for that before calling.
int32_t TheatreMan::DistanceToFeba(const WOPosition& position) const {
    const WOPosition p = NearestFebaPoint(position);
    const double dx = p.x.Float() - position.x.Float(), dy = p.y.Float() - position.y.Float();
    return static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
}

void TheatreMan::UpdateFebaDistances() {
    for (Node* node : activeNodes_) {
        const int side = node->Side();
        if (side != 1 && side != 2 && side != kNoSide) continue;
        int32_t d = 100000;
        if (!feba_.empty()) {
            if (side == kNoSide && !node->HasFlag(Node::kFebaEnd)) {
                for (int s = 0; s < kSides; ++s) node->SetFebaDistance(s, 0);
                continue;
            }
            d = DistanceToFeba(node->Position());
        }
        node->SetFebaDistance(side, -d);
        node->SetFebaDistance(OppositeSide(side), d);
    }
    std::vector<TactSeaZone*> carriers[kSides];
    for (TactSeaZone* zone : activeSeaZones_) {
        StdBattleGroup* group = zone->BattleGroup();
        if (group && group->HasCarrier()) carriers[group->Id().Side() & 7].push_back(zone);
    }
    // The largest 32-bit number is the start of the search for a minimum; a side without a carrier
    // keeps 100000.
    for (TactSeaZone* zone : seaZones_)
        for (int s = 0; s < kSides; ++s) zone->SetFebaDistance(s, carriers[s].empty() ? 100000 : 2147483647);
    for (TactSeaZone* zone : activeSeaZones_)
        for (int s = 0; s < kSides; ++s)
            for (TactSeaZone* carrier : carriers[s]) {
                const auto d = static_cast<int32_t>(zone->Position().Distance(carrier->Position()));
                if (d < zone->FebaDistance(s)) zone->SetFebaDistance(s, d);
            }
}

// Both limits are included, and negative ones select nodes on the side's own ground. The returned
// list is a member that the next call overwrites.
const BlockList<int32_t, 20>& TheatreMan::NodesInFebaBand(int side, float low, float high) {
    nodeBand_.Clear();
    for (Node* node : activeNodes_) {
        const auto d = static_cast<float>(node->FebaDistance(side));
        if (d >= low && d <= high) nodeBand_.Append(node->Id());
    }
    return nodeBand_;
}

// Uses a list of its own, so a result of NodesInFebaBand stays valid alongside it.
const BlockList<int32_t, 20>& TheatreMan::SeaZonesInFebaBand(int side, float low, float high) {
    seaBand_.Clear();
    for (TactSeaZone* zone : activeSeaZones_) {
        const auto d = static_cast<float>(zone->FebaDistance(side));
        if (d >= low && d <= high) seaBand_.Append(zone->Id());
    }
    return seaBand_;
}


// A line number out of range counts as 0 points, which lets FebaPoint cover a bad line and a bad
// index with one test.
int TheatreMan::NumFebaPoints(int line) const {
    return line >= 0 && line < NumFebaLines() ? static_cast<int>(feba_[line].size()) : 0;
}

WOPosition TheatreMan::FebaPoint(int line, int index) const {
    if (index < 0 || index >= NumFebaPoints(line)) return WOPosition();
    return feba_[line][index];
}
