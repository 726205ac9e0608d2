/*
 * Checks the two filters that cut a generation request down to one unit type for one side. Each
 * case fills a request by hand, runs a filter, and then looks both at its result, which says
 * whether anything of that type is left, and at the lists it has to leave alone. The aircraft
 * filter also rewrites the counts of the entries it keeps.
 */
#include <gtest/gtest.h>

#include "outside/tessel/tessel.h"
#include "uidata/filters.h"

namespace {

constexpr uint16_t kA = 40, kB = 41, kX = 7, kY = 8;

// SetUseSide is never called for side 2 here, so the filter returns false without touching the
// zone, and kB survives.
TEST(Filters, GroundForcesOfASideTheRequestDoesNotUseStay) {
    GenerationRequest request;
    request.AddZoneRequest().RequestStandardForce(2, kB);
    EXPECT_FALSE(FilterGroundForces(request, 2, kA));
    EXPECT_EQ(request.ZoneRequestAt(0)->NumStandardForcesRequested(2), 1);
}

TEST(Filters, GroundForcesKeepTheChosenTypeInEveryZone) {
    GenerationRequest request;
    request.SetUseSide(1, true);
    request.AddZoneRequest();
    request.AddZoneRequest().RequestStandardForce(1, kB);
    ZoneRequest& first = *request.ZoneRequestAt(0);
    // Only the low 16 bits of a force name its type: 0x30000 | kA still counts as kA and keeps its
    // upper bits, while kB goes.
    for (uint32_t force : {uint32_t{kA}, uint32_t{kB}, 0x30000u | kA}) first.RequestStandardForce(1, force);
    first.RequestStandardForce(2, kB);  // another side's
    EXPECT_TRUE(FilterGroundForces(request, 1, kA));
    ASSERT_EQ(first.NumStandardForcesRequested(1), 2);
    EXPECT_EQ(first.StandardForce(1, 0), kA);
    EXPECT_EQ(first.StandardForce(1, 1), 0x30000u | kA);
    EXPECT_EQ(first.NumStandardForcesRequested(2), 1);
    EXPECT_EQ(request.ZoneRequestAt(1)->NumStandardForcesRequested(1), 0);
    // The first pass already removed side 1's kB, so nothing of that type is left to keep.
    EXPECT_FALSE(FilterGroundForces(request, 1, kB));
}

TEST(Filters, AircraftOfAnotherTypeOnlyLeavesNoEntries) {
    GenerationRequest request;
    request.SideDetails(2)->AddSquadron(kY, 4);
    EXPECT_FALSE(FilterAircraft(request, 2, kX, 3));
    EXPECT_EQ(request.SideDetails(2)->SquadronDetails().Count(), 0);
    EXPECT_EQ(request.SideDetails(2)->SquadronDetails().Capacity(), 0);
    // The side still owns the removed entry: the leak check sees a loss.
}

TEST(Filters, AircraftKeepsEveryEntryOfTheTypeWithItsNewCounts) {
    GenerationRequest request;
    SideRequest& side = *request.SideDetails(1);
    ObjectAvailability* first = side.AddSquadron(kX, 12);
    side.AddSquadron(kY, 6);
    ObjectAvailability* last = side.AddSquadron(kX, 2);
    // Set to 9 so that the zeros checked below can only come from the filter.
    last->referenceTotal = last->used = 9;
    EXPECT_TRUE(FilterAircraft(request, 1, kX, 3));
    ASSERT_EQ(side.SquadronDetails().Count(), 2);
    EXPECT_EQ(side.SquadronDetails()[0], first);
    EXPECT_EQ(side.SquadronDetails()[1], last);  // took the removed entry's place
    for (const ObjectAvailability* entry : side.SquadronDetails()) {
        EXPECT_EQ(entry->total, 3);
        EXPECT_EQ(entry->referenceTotal, 0);
        EXPECT_EQ(entry->used, 0);
    }
    EXPECT_FALSE(FilterAircraft(request, 8, kX, 3));
}

// A copied request has entries of its own, so filtering one leaves the other.
TEST(Filters, ACopiedRequestFiltersApart) {
    GenerationRequest request;
    request.SideDetails(1)->AddSquadron(kX, 12);
    request.SideDetails(1)->AddSquadron(kY, 6);
    GenerationRequest copy = request;
    EXPECT_TRUE(FilterAircraft(copy, 1, kX, 3));
    EXPECT_EQ(copy.SideDetails(1)->SquadronDetails().Count(), 1);
    ASSERT_EQ(request.SideDetails(1)->SquadronDetails().Count(), 2);
    EXPECT_EQ(request.SideDetails(1)->SquadronDetails()[0]->total, 12);
    EXPECT_NE(copy.SideDetails(1)->SquadronDetails()[0], request.SideDetails(1)->SquadronDetails()[0]);
}

}  // namespace
