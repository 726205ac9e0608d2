/*
 * Fills the sea zones' neighbour lists, gives battle groups their zones and marks which groups are
 * sighted. PlaceBattleGroups drives two searches: FindRandomFreeZone for a group without a known
 * zone, and FindZoneFor for one that has a zone to leave. A zone's battle group pointer is the
 * shared mark of being taken, so placement clears those pointers first and sets one as soon as a
 * zone is chosen. LinkAdjacentZones stands apart and writes into the zones themselves, while
 * UpdateSightings works from the groups' positions and seenBy marks.
 */
#include "theatre/tszmgr.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "outside/corekit/corekit.h"
#include "theatre/randseed.h"
#include "theatre/stdbgrp.h"
#include "theatre/tactsea.h"
#include "theatre/theatre.h"

namespace {

int64_t Units(const WOPosition& a, const WOPosition& b) { return static_cast<int64_t>(a.Distance(b)); }

// Sides 1 and 2 watch each other. Side 4 maps to itself, which UpdateSightings takes as having no
// opponent in its distance pass.
int SightingOpponent(int side) {
    switch (side) {
        case 1: return 2;
        case 2: return 1;
        case 4: return 4;
        default: return 7;
    }
}

// The three movement bytes follow the placement level in the side table's data.
int Mode(const StdBattleGroup& g) { return g.sideData17[0]; }
int Low(const StdBattleGroup& g) { return g.sideData17[1]; }
int High(const StdBattleGroup& g) { return g.sideData17[2]; }

}  // namespace

// Visits each pair once, as j starts past i, and writes the link into both zones. The lists are
// not cleared first, so a second run over the same zones appends the same links again.
void TactSeaZoneMan::LinkAdjacentZones() {
    const auto& zones = *active_;
    for (int i = 0; i < zones.Count(); ++i)
        for (int j = i + 1; j < zones.Count(); ++j) {
            TactSeaZone* p = zones[i];
            TactSeaZone* r = zones[j];
            // The distance between centres, divided by 1609.344 to turn metres into statute miles,
            // less both zones' radii and buffers. With centres 40 apart and reaches of 15 + 3 and
            // 14 + 5, the gap is 40 - 18 - 19 = 3: close enough to link, but no overlap.
            const int64_t gap = static_cast<int64_t>(static_cast<double>(Units(p->Position(), r->Position())) / 1609.344) -
                                (int64_t{p->FunctionalRadius()} + p->RadiusBuffer()) -
                                (int64_t{r->FunctionalRadius()} + r->RadiusBuffer());
            if (gap < 5) {
                p->Neighbours().Append(r);
                r->Neighbours().Append(p);
            }
            // A negative gap means the zones overlap. The mine zone's list receives the other
            // zone; of two mine zones, the earlier in active_ records the later.
            if (gap < 0) {
                if (p->IsMineZone())
                    p->MinedNeighbours().Append(r);
                else if (r->IsMineZone())
                    r->MinedNeighbours().Append(p);
            }
        }
}

TactSeaZone* TactSeaZoneMan::FindRandomFreeZone(int level) {
    static const bool tolle = std::getenv("TOLLE_DEBUG") != nullptr;
    static int next = 10;
    // With the variable set, zones are handed out in list order from index 10, whatever their
    // level or occupancy, and null follows once the list runs out. The counter is static, so it
    // runs on across calls and managers.
    if (tolle) {
        const int index = next++;
        return index < active_->Count() ? (*active_)[index] : nullptr;
    }
    std::vector<TactSeaZone*> free;
    for (TactSeaZone* zone : *active_)
        if (!zone->BattleGroup() && zone->ZoneLevel() == level) free.push_back(zone);
    if (free.empty()) return nullptr;
    // A single free zone must return here, since the modulus below would be zero.
    if (free.size() == 1) return free[0];
    // The last free zone is never drawn.
    return free[seed_->Next() % (free.size() - 1)];
}

// Looks for a free zone other than the current one and less than 150000 units away; null means
// there is none. Range mode takes the first match in list order. Other modes accept levels between
// the current one and the mode's value, then pick the zone nearest the target or, without a
// target, one of the lowest level found.
TactSeaZone* TactSeaZoneMan::FindZoneFor(TactSeaZone* current, int mode, int low, int high) {
    TactSeaZone* target = nullptr;
    if (mode == kModeTarget)
        for (TactSeaZone* zone : *active_)
            if (zone->ZoneLevel() == 2) {
                target = zone;
                break;
            }
    struct Candidate {
        TactSeaZone* zone;
        int64_t key;
    };
    std::vector<Candidate> candidates;
    const int lowLevel = std::min(mode, current->ZoneLevel()), highLevel = std::max(mode, current->ZoneLevel());
    for (TactSeaZone* zone : *active_) {
        if (zone == current || zone->BattleGroup()) continue;
        if (Units(zone->Position(), current->Position()) >= 150000) continue;
        const int level = zone->ZoneLevel();
        if (mode == kModeRange) {
            if (level >= low && level <= high) return zone;
            continue;
        }
        if (level < lowLevel || level > highLevel) continue;
        const int64_t key = target ? Units(zone->Position(), target->Position()) : level;
        // Insertion after equal keys keeps candidates in ascending order, with ties in list order.
        // The picks below rely on this.
        size_t at = 0;
        while (at < candidates.size() && candidates[at].key <= key) ++at;
        candidates.insert(candidates.begin() + static_cast<std::ptrdiff_t>(at), {zone, key});
    }
    if (candidates.empty()) return nullptr;
    if (target) return candidates[0].zone;
    // Counts the candidates that share the lowest level. Levels 1, 1, 1, 2 give k = 3, and the
    // modulus of 2 then draws index 0 or 1.
    size_t k = 1;
    while (k < candidates.size() && candidates[k].zone->ZoneLevel() == candidates[0].zone->ZoneLevel()) ++k;
    if (k == 1) return candidates[0].zone;
    return candidates[seed_->Next() % (k - 1)].zone;
}

void TactSeaZoneMan::PlaceBattleGroups(Theatre& theatre, bool moving) {
    for (TactSeaZone* zone : *active_) zone->SetBattleGroup(nullptr);
    // Each round places one group per side, so no side claims all its zones before the others
    // choose. The loop ends when a round lies past every side's count; an empty slot still counts
    // as part of the round.
    for (int round = 0;; ++round) {
        bool any = false;
        for (int side = 0; side < Theatre::kSides; ++side) {
            if (round >= theatre.BattleGroupCount(side)) continue;
            any = true;
            StdBattleGroup* group = theatre.BattleGroupAt(side, round);
            if (!group) continue;
            TactSeaZone* zone = nullptr;
            TactSeaZone* current = nullptr;
            if (group->seaZone >= 0)
                for (TactSeaZone* z : *active_)
                    if (z->Id() == group->seaZone) current = z;
            if (!current) {
                // No zone, or one the theatre lacks: placed afresh.
                zone = FindRandomFreeZone(group->defaultZoneLevel);
            } else {
                zone = FindZoneFor(current, Mode(*group), Low(*group), High(*group));
                if (!zone) debug("WARNING: couldn't move battle group.\n");
            }
            if (zone) {
                zone->SetBattleGroup(group);
                group->SetSeaZone(zone->Id(), zone->Position(), zone->ZoneLevel(), zone->FunctionalRadius(),
                                  zone->RadiusBuffer());
            } else if (!moving) {
                debug("WARNING: Couldn't place battle group %s\n", group->Name());
                group->SetNoSeaZone();
            }
        }
        if (!any) break;
    }
}

// Works in three passes: collect each side's groups, mark those that come close to an opponent,
// then add random sightings for sides with too few. Existing seenBy marks are not reset, so
// earlier sightings still count.
void TactSeaZoneMan::UpdateSightings(Theatre& theatre) {
    constexpr int kSides = Theatre::kSides;
    std::vector<StdBattleGroup*> unseen[kSides];
    int total[kSides] = {}, seen[kSides] = {};
    for (int s = 0; s < kSides; ++s) {
        for (int i = 0; i < theatre.BattleGroupCount(s); ++i)
            if (StdBattleGroup* group = theatre.BattleGroupAt(s, i)) {
                group->seenBy[s] = 1;
                unseen[s].push_back(group);
            }
        total[s] = static_cast<int>(unseen[s].size());
    }
    for (int s = 0; s < kSides; ++s) {
        const int o = SightingOpponent(s);
        if (o == s) continue;
        auto& mine = unseen[s];
        auto& theirs = unseen[o];
        // Both loops run backwards so that erasing an entry leaves the indexes still to be visited
        // valid.
        for (int g = static_cast<int>(mine.size()) - 1; g >= 0; --g) {
            StdBattleGroup* group = mine[static_cast<size_t>(g)];
            for (int h = static_cast<int>(theirs.size()) - 1; h >= 0; --h) {
                StdBattleGroup* other = theirs[static_cast<size_t>(h)];
                if (other->seenBy[s]) {
                    theirs.erase(theirs.begin() + h);
                    // Positions carry 8 fraction bits, hence the factor 256. The test is a square
                    // of 30000 units each way, not a circle, and the widening to 64 bits keeps the
                    // subtraction from overflowing.
                    ++seen[o];
                } else if (std::llabs(int64_t{group->position[0]} - other->position[0]) <= 30000 * 256 &&
                           std::llabs(int64_t{group->position[1]} - other->position[1]) <= 30000 * 256) {
                    group->seenBy[o] = 1;
                    other->seenBy[s] = 1;
                    theirs.erase(theirs.begin() + h);
                    ++seen[o];
                }
            }
            if (group->seenBy[o]) {
                mine.erase(mine.begin() + g);
                ++seen[s];
            }
        }
    }
    for (int s = 0; s < kSides; ++s) {
        if (total[s] == 0) continue;
        const int p = seen[s] * 100 / total[s];
        if (p >= 30) continue;
        // Tops sightings up towards 30 percent, rounding down. With 10 groups and 1 seen, p is 10
        // and n is 20 * 10 / 100 = 2; with 3 groups and none seen, n is 90 / 100 = 0.
        int n = (30 - p) * total[s] / 100;
        while (n-- > 0 && !unseen[s].empty()) {
            const size_t index = seed_->Next() % unseen[s].size();
            // The value 3 keeps these drawn sightings apart from the 1 set by distance. Erasing
            // the group afterwards prevents a second draw of it.
            unseen[s][index]->seenBy[SightingOpponent(s)] = 3;
            unseen[s].erase(unseen[s].begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
}
