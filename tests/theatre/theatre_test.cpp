/*
 * Checks how the theatre keeps its groups in numbered lists, one set per kind. An identifier
 * carries type, side and number, and the number is the place in the list, so finding, replacing
 * and removing are lookups by identifier. Adding either hands out the next number or honours the
 * one a group already carries. The tests delete the groups they have removed or had refused, and
 * leave the stored ones to the theatre.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/testsupport.h"
#include "theatre/ato.h"
#include "theatre/gndgroup.h"
#include "theatre/stdbgrp.h"
#include "theatre/theatre.h"
#include "world/strike.h"

namespace {

WOID Id(int type, int side, int number, bool sideIndependent = false) {
    WOID id;
    id.Set(type, side, number, WOID::kGroupMember);
    id.SetSideIndependent(sideIndependent);
    return id;
}

// A flight that already carries its number, as one read from a file would. AddFlight with false
// then has to keep it.
AirTaskingOrderElement* StoredFlight(int side, int number) {
    auto* flight = new AirTaskingOrderElement;
    flight->SetId(Id(1, side, number));
    return flight;
}

TEST(Theatre, NewIdentifiersAreTheListPlaceAndRemovalLeavesAHole) {
    Theatre theatre;
    AirTaskingOrderElement* flights[3];
    for (int i = 0; i < 3; ++i) {
        flights[i] = new AirTaskingOrderElement;
        ASSERT_TRUE(theatre.AddFlight(flights[i], true, 1));
        EXPECT_EQ(flights[i]->Id(), Id(1, 1, i));
    }
    theatre.RemoveFlight(Id(1, 1, 1));
    EXPECT_EQ(theatre.FindFlight(Id(1, 1, 1)), nullptr);
    EXPECT_EQ(theatre.FindFlight(Id(1, 1, 2)), flights[2]);
    // The hole at 1 is not filled again: the new flight goes to the end as number 3, so an old
    // identifier cannot come to mean another flight.
    auto* next = new AirTaskingOrderElement;
    ASSERT_TRUE(theatre.AddFlight(next, true, 1));
    EXPECT_EQ(next->Id().GroupNumber(), 3);
    delete flights[1];  // removal does not delete
}

TEST(Theatre, RemovingTheLastEntryShortensOrFreesTheList) {
    Theatre theatre;
    for (int i = 0; i < 3; ++i) theatre.AddPlacedGroup(new PlacedGroup, true, 2);
    // Fetched before the removal, since afterwards the list no longer leads to it and the test
    // still has to delete it.
    PlacedGroup* last = theatre.PlacedGroupAt(2, 2);
    theatre.RemovePlacedGroup(Id(2, 2, 2));
    EXPECT_EQ(theatre.PlacedGroupCount(2), 2);
    delete last;

    auto* only = new AirTaskingOrderElement;
    theatre.AddFlight(only, true, 2);
    // Removing the sole entry empties the list, so numbering starts again at 0.
    theatre.RemoveFlight(only->Id());
    EXPECT_EQ(theatre.FlightCount(2), 0);
    auto* again = new AirTaskingOrderElement;
    theatre.AddFlight(again, true, 2);
    EXPECT_EQ(again->Id().GroupNumber(), 0);
    delete only;
    // At or past the count, or a side of 8 or more: nothing happens.
    theatre.RemoveFlight(Id(1, 2, 1));
    theatre.RemoveFlight(Id(1, 9, 0));
    EXPECT_EQ(theatre.FlightAt(2, 0), again);
}

TEST(Theatre, StoredNumbersTakeTheirSlotAndATakenOneIsRefused) {
    Theatre theatre;
    AirTaskingOrderElement* seven = StoredFlight(1, 7);
    ASSERT_TRUE(theatre.AddFlight(seven, false, 1));
    // Slot 7 in an empty list makes it 8 long, with 0 to 6 left null. Code that walks a list must
    // expect null entries.
    EXPECT_EQ(theatre.FlightCount(1), 8);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(theatre.FlightAt(1, i), nullptr);
    EXPECT_EQ(theatre.FlightAt(1, 7), seven);

    vextest::LogCapture log;
    AirTaskingOrderElement* intruder = StoredFlight(1, 7);
    EXPECT_FALSE(theatre.AddFlight(intruder, false, 1));
    EXPECT_EQ(theatre.FlightAt(1, 7), seven);
    EXPECT_EQ(log.With("WARNING:").size(), 1u);
    delete intruder;
    // The last number an identifier holds is taken; a new one past it is refused.
    auto* last = new MultiStaticGroup;
    WOID big;
    // The highest number is 32767, so storing it makes the list 32768 long.
    big.Set(3, 7, Theatre::kMaxGroupNumber, 255);
    last->SetId(big);
    EXPECT_TRUE(theatre.AddStaticGroup(last, false));
    EXPECT_EQ(theatre.StaticGroupCount(), 32768);
    // Can live on the stack because the theatre refuses it and keeps no pointer to it.
    MultiStaticGroup beyond;
    EXPECT_FALSE(theatre.AddStaticGroup(&beyond, true));
    EXPECT_EQ(theatre.StaticGroupCount(), 32768);
}

TEST(Theatre, SideIndependentFlightsLiveInList4) {
    Theatre theatre;
    auto* flight = new AirTaskingOrderElement;
    // The identifier keeps side 2; only its flag sends it to list 4. A lookup by side alone would
    // search the wrong list.
    ASSERT_TRUE(theatre.AddFlight(flight, true, 2, true));
    EXPECT_EQ(flight->Id().Side(), 2);
    EXPECT_TRUE(flight->Id().SideIndependent());
    EXPECT_EQ(theatre.FindFlight(flight->Id()), flight);
    EXPECT_EQ(theatre.FlightAt(2, 0), nullptr);
    EXPECT_EQ(theatre.FlightAt(4, 0), flight);
    // Replace and remove reach it where Find does.
    auto* replacement = new AirTaskingOrderElement;
    // The old flight leaves the list but is not deleted: its identifier is used again below.
    EXPECT_TRUE(theatre.ReplaceFlight(flight->Id(), replacement));
    EXPECT_EQ(theatre.FlightAt(4, 0), replacement);
    theatre.RemoveFlight(flight->Id());
    EXPECT_EQ(theatre.FlightCount(4), 0);
    // The same side and number without the flag leads to list 2, which is empty, so nothing is
    // replaced.
    EXPECT_FALSE(theatre.ReplaceFlight(Id(1, 2, 0), flight));
    delete flight;
    delete replacement;
}

TEST(Theatre, FindGroupDispatchesOnGroupType) {
    Theatre theatre;
    auto* flight = new AirTaskingOrderElement;
    auto* placed = new PlacedGroup;
    auto* single = new SingleStaticGroup;
    // The battle group is built over raw bytes, so the buffer must have the record's size and
    // alignment. Being static, it outlives the theatre.
    alignas(8) static uint8_t record[StdBattleGroup::kRecordSize] = {};
    StdBattleGroup* battle = StdBattleGroup::Construct(record);
    theatre.AddFlight(flight, true, 1);
    theatre.AddPlacedGroup(placed, true, 1);
    theatre.AddStaticGroup(single, true);
    theatre.AddBattleGroup(battle, true, 2);
    EXPECT_EQ(theatre.FindGroup(flight->Id()).Group(), flight);
    EXPECT_EQ(theatre.FindGroup(placed->Id()).Group(), placed);
    EXPECT_EQ(theatre.FindGroup(single->Id()).Group(), single);
    EXPECT_EQ(single->Id().Side(), 7);
    EXPECT_EQ(theatre.FindGroup(Id(4, 2, 0)).BattleGroup(), battle);
    EXPECT_EQ(theatre.FindGroup(Id(4, 2, 0)).GroupType(), 4);
    // An unknown type or a side past the lists gives an empty result, not an error.
    EXPECT_FALSE(theatre.FindGroup(Id(5, 2, 0)));
    EXPECT_FALSE(theatre.FindGroup(Id(2, 9, 0)));
    // The static group is found whatever side the identifier names.
    EXPECT_EQ(theatre.FindGroundGroup(Id(3, 1, 0)), single);
    EXPECT_EQ(theatre.FindGroundGroup(placed->Id()), placed);
    // A flight is no ground group, and asking for one as such ends the program. The death test
    // does this in a child process.
    EXPECT_DEATH(theatre.FindGroundGroup(flight->Id()), "Unrecognised collection type");
    // The lists are emptied first, so the theatre holds no pointer to the group when it is
    // destroyed.
    theatre.Clear();
    battle->Destroy();
}

TEST(Theatre, ClearTurnGroupsKeepsTheTheatresOwnGroups) {
    Theatre theatre;
    alignas(8) static uint8_t record[StdBattleGroup::kRecordSize] = {};
    StdBattleGroup* battle = StdBattleGroup::Construct(record);
    theatre.AddFlight(new AirTaskingOrderElement, true, 1);
    theatre.AddPlacedGroup(new PlacedGroup, true, 2);
    theatre.AddStrikePackage(new StrikePackage, true);
    theatre.AddStaticGroup(new MultiStaticGroup, true);
    theatre.AddBattleGroup(battle, true, 1);
    EXPECT_EQ(theatre.StrikePackageAt(0)->Id().GroupNumber(), 0);
    // Flights, placed groups and strike packages go; static and battle groups stay until Clear.
    theatre.ClearTurnGroups();
    EXPECT_EQ(theatre.FlightCount(1), 0);
    EXPECT_EQ(theatre.PlacedGroupCount(2), 0);
    EXPECT_EQ(theatre.StrikePackageCount(), 0);
    EXPECT_EQ(theatre.StaticGroupCount(), 1);
    EXPECT_EQ(theatre.BattleGroupAt(1, 0), battle);
    theatre.Clear();
    EXPECT_EQ(theatre.StaticGroupCount(), 0);
    EXPECT_EQ(theatre.BattleGroupCount(1), 0);
}

TEST(Theatre, ChangeOwnerReachesLineoutsPlacedAndBattleGroups) {
    Theatre theatre;
    auto* flight = new AirTaskingOrderElement;
    // Two aircraft, so the change of owner has to reach both lineouts and not just the first.
    flight->AssignAircraft(2, true);
    flight->DefineLineout(0);
    auto* placed = new PlacedGroup;
    alignas(8) static uint8_t record[StdBattleGroup::kRecordSize] = {};
    StdBattleGroup* battle = StdBattleGroup::Construct(record);
    theatre.AddFlight(flight, true, 1);
    theatre.AddPlacedGroup(placed, true, 1);
    theatre.AddBattleGroup(battle, true, 1);
    // The groups were added under side 1; afterwards their owner reads 2.
    theatre.ChangeOwner(1, 2);
    EXPECT_EQ(flight->Lineout(0)->Owner(), 2);
    EXPECT_EQ(flight->Lineout(1)->Owner(), 2);
    EXPECT_EQ(placed->Owner(), 2);
    EXPECT_EQ(battle->owner, 2);
    theatre.Clear();
}

TEST(Theatre, AddFlightWritesTheH2HLinesWhenAsked) {
    // Set before the theatre exists and the flight is added. The logged side is 4, the list used
    // for side-independent flights, although the flight was added for side 2.
    vextest::ScopedEnv h2h("H2H", "1");
    vextest::LogCapture log;
    Theatre theatre;
    theatre.AddFlight(new AirTaskingOrderElement, true, 2, true);
    EXPECT_TRUE(log.Has("Added ATO to side 4, id is ")) << log.All();
    EXPECT_TRUE(log.Has("H2H: Id - IsSideIndependent 1")) << log.All();
    EXPECT_TRUE(log.Has("H2H: Id - IsGroup 1")) << log.All();
}

}  // namespace
