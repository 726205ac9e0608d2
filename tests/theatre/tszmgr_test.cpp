/*
 * Checks how the sea zone manager draws free zones, places and moves battle groups, and updates
 * which side sees which group. Each test builds a theatre by hand: Sea adds zones, ActivateAll
 * makes them usable, and Fleet adds groups over its own raw records. Zones must be added and
 * activated before groups are placed. Results are read back from the groups' zone ids and sighting
 * marks and from the zones themselves.
 */
#include <gtest/gtest.h>

#include <set>

#include "theatre/stdbgrp.h"
#include "theatre/tactsea.h"
#include "theatre/theatrmn.h"

namespace {

// Battle groups over records of their own.
struct Fleet {
    // Groups are built directly over these zeroed bytes, hence the alignment of 8. One Fleet has
    // room for sixteen groups.
    alignas(8) uint8_t bytes[16][StdBattleGroup::kRecordSize] = {};
    int used = 0;
    StdBattleGroup* Add(TheatreMan& theatre, int side, double x, double y, int level = 1) {
        auto* raw = reinterpret_cast<StdBattleGroup*>(bytes[used++]);
        // Written into the raw record first, so that Construct already finds the level there.
        raw->defaultZoneLevel = static_cast<uint8_t>(level);
        StdBattleGroup* group = StdBattleGroup::Construct(raw);
        // Positions are held in 1/256 units: 29000 becomes 7424000.
        group->position[0] = static_cast<int32_t>(x * 256);
        group->position[1] = static_cast<int32_t>(y * 256);
        EXPECT_TRUE(theatre.AddBattleGroup(group, true, side));
        return group;
    }
};

// The zone is made with new and handed to the theatre; nothing in this test deletes it.
TactSeaZone* Sea(TheatreMan& theatre, double x, int level) {
    auto* zone = new TactSeaZone;
    zone->SetPosition(WOPosition(Fint(x), Fint(0.0), Fint(0.0)));
    zone->SetZoneLevel(level);
    theatre.AddSeaZone(zone);
    return zone;
}

void ActivateAll(TheatreMan& theatre) { theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0); }

TEST(SeaZoneMan, ARandomFreeZoneIsNeverTheLastOfThree) {
    TheatreMan theatre;
    for (int i = 0; i < 3; ++i) Sea(theatre, 1000.0 * i, 2);
    Sea(theatre, 9000.0, 1);
    ActivateAll(theatre);
    std::set<int> drawn;
    // The free zones of level 2 are 500, 501 and 502. Sixty draws are enough for the first two to
    // turn up, and 502 must not. A zone alone at its level, such as 503, is still found.
    for (int i = 0; i < 60; ++i) drawn.insert(theatre.SeaZoneMan().FindRandomFreeZone(2)->Id());
    EXPECT_EQ(drawn, (std::set<int>{500, 501}));
    EXPECT_EQ(theatre.SeaZoneMan().FindRandomFreeZone(1)->Id(), 503);
    EXPECT_EQ(theatre.SeaZoneMan().FindRandomFreeZone(3), nullptr);
}

TEST(SeaZoneMan, GroupsArePlacedAndMovedByTheirMode) {
    TheatreMan theatre;
    Sea(theatre, 0.0, 2);
    Sea(theatre, 200000.0, 1);  // too far to move to
    Sea(theatre, 50000.0, 1);
    Sea(theatre, 60000.0, 1);
    ActivateAll(theatre);
    Fleet fleet;
    StdBattleGroup* group = fleet.Add(theatre, 1, 0, 0, 2);
    theatre.SeaZoneMan().PlaceBattleGroups(theatre, false);
    EXPECT_EQ(group->seaZone, 500);
    EXPECT_EQ(theatre.SeaZoneAt(0)->BattleGroup(), group);
    group->sideData17[0] = TactSeaZoneMan::kModeRange;
    group->sideData17[1] = group->sideData17[2] = 1;
    theatre.SeaZoneMan().MoveBattleGroups(theatre);
    // Zone 501 at 200000 is out of reach from 0, so the group goes to 502 at 50000, and its old
    // zone must forget it.
    EXPECT_EQ(group->seaZone, 502);
    EXPECT_EQ(theatre.SeaZoneAt(0)->BattleGroup(), nullptr);
    // A zone id the theatre lacks: the group is placed afresh.
    group->seaZone = 777;
    group->defaultZoneLevel = 1;
    theatre.SeaZoneMan().PlaceBattleGroups(theatre, false);
    // The zones of level 1 are 501 to 503, and whichever of them is picked will do.
    EXPECT_GE(group->seaZone, 501);
    // Nowhere free of its level: it leaves every zone.
    group->seaZone = -1;
    group->defaultZoneLevel = 3;
    theatre.SeaZoneMan().PlaceBattleGroups(theatre, false);
    EXPECT_EQ(group->seaZone, -1);
}

TEST(SeaZoneMan, ASideSeenBelowThirtyPercentIsShownMore) {
    TheatreMan theatre;
    Fleet fleet;
    fleet.Add(theatre, 1, 0, 0);
    StdBattleGroup* blue[10];
    // The groups stand 1000000 or more from side 1's group, far beyond the 30000 at which groups
    // see each other, so nearness adds no sightings here.
    for (int i = 0; i < 10; ++i) blue[i] = fleet.Add(theatre, 2, 1000000.0 + 100000.0 * i, 0);
    // Two of ten seen is 20 percent; showing one more brings it to 30.
    blue[3]->seenBy[1] = blue[7]->seenBy[1] = 1;
    theatre.SeaZoneMan().UpdateSightings(theatre);
    int shown = 0;
    for (StdBattleGroup* g : blue) shown += g->seenBy[1] == 3;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(blue[0]->seenBy[2], 1);
    // Two groups within 30000 units of each other see each other.
    TheatreMan near;
    Fleet close;
    StdBattleGroup* a = close.Add(near, 1, 0, 0);
    // The straight distance is about 41000, yet the two still see each other: the limit applies to
    // x and y separately.
    StdBattleGroup* b = close.Add(near, 2, 29000, -29000);
    near.SeaZoneMan().UpdateSightings(near);
    EXPECT_EQ(a->seenBy[2], 1);
    EXPECT_EQ(b->seenBy[1], 1);
}

}  // namespace
