// The player's side behind the product's briefing, on the default data
// set's campaign: the mission list the front end shows, the player's flight
// prepared, cancelled and flown.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "campaign/brief.h"
#include "campaign/loadout.h"
#include "campaign/missplan.h"
#include "campaign/campaign.h"
#include "campaign/camptabl.h"
#include "campaign/custload.h"
#include "campaign/side.h"
#include "campaign/sides.h"
#include "outside/tessel/tessel.h"
#include "tests/support/testsupport.h"
#include "theatre/airbase.h"
#include "theatre/ato.h"
#include "theatre/misstarg.h"
#include "theatre/stdbgrp.h"
#include "theatre/tactsea.h"
#include "theatre/theatrmn.h"
#include "theatre/squadron.h"
#include "tools/campaign/campsession.h"
#include "uidata/details.h"
#include "uidata/uidata.h"
#include "world/strike.h"
#include "world/waypoint.h"

namespace {

// Each test runs on a campaign generated afresh in SetUp, so a test may change missions, stock or
// targets without undoing it for the next one. State that lies outside the session, such as the
// loadout type database or the planner's pairs, does outlive a test, and the tests that set it put
// it back themselves.
class SideBriefingTest : public testing::Test {
protected:
    // The order matters: the seed comes before anything is drawn, the campaign type and theatre
    // before the theatre is generated, and the theatre before the mission. The side and briefing
    // are fetched last, when there are missions to show. A fatal assertion here keeps the test
    // body from running, so the tests use the pointers unchecked.
    void SetUp() override {
        session_ = std::make_unique<campsession::Session>(vextest::DataSet(), dir_.file("vexsettings.ini"));
        ASSERT_TRUE(session_->Ok());
        campaign_ = &session_->Get();
        campaign_->SetRandomSeed(7);
        campaign_->SelectGenerationType(Campaign::kCampaign1);
        campaign_->SelectTheatre(1);
        campaign_->GenerateTheatre();
        campaign_->GenerateMission();
        side_ = campaign_->Side(campaign_->PlayerSide());
        ASSERT_NE(side_, nullptr);
        briefing_ = campaign_->PlayerBriefing();
    }
    // The vector is a snapshot of the flights at the time of the call. Tests call it again after
    // adding, selecting or cancelling, because those change which flights stand in the order.
    std::vector<AirTaskingOrderElement*> Missions() const { return side_->PlayerMissions(); }
    // Compares addresses and does not read through the given pointer, so it can be asked about a
    // flight that a cancel or take-off has already removed.
    bool InOrder(const AirTaskingOrderElement* flight) const {
        for (int i = 0; i < side_->NumMissions(); ++i)
            if (side_->MissionAt(i) == flight) return true;
        return false;
    }

    // Declared before the session, which has its settings file in this directory. Members are
    // destroyed in reverse order, so the session goes first and the directory after it.
    vextest::TempDir dir_;
    std::unique_ptr<campsession::Session> session_;
    // This pointer and the two after it are borrowed from what session_ holds; the fixture deletes
    // none of them.
    Campaign* campaign_ = nullptr;
    SideManager* side_ = nullptr;
    Briefing* briefing_ = nullptr;
};

// Summaries and missions run in parallel: summary i describes the mission at index i. The sorties
// are the sum of the assigned aircraft, so flights of 4, 2 and 2 count as 3 missions and 8
// sorties.
TEST_F(SideBriefingTest, TheTurnListsThePlayerSquadronsMissions) {
    const std::vector<AirTaskingOrderElement*> missions = Missions();
    ASSERT_FALSE(missions.empty());
    const UIBriefingData& data = *UIBriefingData::Instance();
    ASSERT_EQ(data.NumMissionSummaries(), int(missions.size()));
    int sorties = 0;
    for (size_t i = 0; i < missions.size(); ++i) {
        const UIMissionSummary& summary = *data.MissionSummary(int(i));
        EXPECT_EQ(summary.NumAircraftAllocated(), missions[i]->Assigned()) << i;
        EXPECT_EQ(summary.NumAircraftRecommended(), missions[i]->Recommended()) << i;
        EXPECT_EQ(summary.SuggestedFuel(), briefing_->SuggestedFuel(missions[i])) << i;
        EXPECT_STRNE(summary.ShortMissionName(), "") << i;
        sorties += missions[i]->Assigned();
    }
    EXPECT_EQ(UICommonData::Instance()->PlayerSquadronMissionsScheduled(), missions.size());
    EXPECT_EQ(UICommonData::Instance()->PlayerSquadronSortiesScheduled(), sorties);
    EXPECT_STRNE(UICommonData::Instance()->PlayerSquadronAirbaseName(), "");
    EXPECT_EQ(data.InteligenceReliability(), side_->IntelligenceLevel());
}

TEST_F(SideBriefingTest, APackageWithoutItsLeadHasNoSummary) {
    // The reference is to the flight itself and not to the temporary vector, so it stays usable
    // after this statement.
    AirTaskingOrderElement& flight = *Missions().front();
    StrikePackage* own = flight.GetStrikePackage();
    StrikePackage leaderless;  // slot 0 empty
    // The flight borrows the local package just for the refill below. Its own package goes back
    // before the checks, since a pointer to leaderless would dangle once the test returns.
    flight.SetStrikePackage(&leaderless);
    vextest::LogCapture log;
    side_->FillMissionSummaries();
    flight.SetStrikePackage(own);
    EXPECT_TRUE(log.Has("ERROR: No main flight for element ")) << log.All();
    // Just the one mission is left out of the summaries; the refill goes on with the others, so
    // five missions would give four summaries.
    EXPECT_EQ(UIBriefingData::Instance()->NumMissionSummaries(), int(Missions().size()) - 1);
}

TEST_F(SideBriefingTest, SelectingAMissionPreparesThePlayersFlightAndCancelPutsItBack) {
    // After the cancel this pointer serves for comparison alone, as the flight behind it has been
    // replaced.
    AirTaskingOrderElement* chosen = Missions().front();
    vextest::LogCapture log;
    briefing_->SelectPlayerMission(0, 0);
    EXPECT_TRUE(log.Has("Mission Data for mission number 0")) << log.All();
    EXPECT_EQ(briefing_->SelectedMission(), chosen);
    EXPECT_EQ(side_->PlayerFlight(), chosen);
    // Selecting keeps a copy of the flight as planned. Fatal when missing, because the cancel
    // below is checked against that copy.
    ASSERT_NE(briefing_->SavedMission(), nullptr);
    EXPECT_TRUE(chosen->HasPlayerLineout());
    EXPECT_EQ(UICommonData::Instance()->PlayerMissionIndex(), 0);
    EXPECT_EQ(UICommonData::Instance()->MissionType(), chosen->Mission());
    EXPECT_EQ(UIBriefingData::Instance()->SuggestedFuel(), briefing_->SuggestedFuel(chosen));

    // Fetched before the cancel so that the copy can be recognised by its address afterwards.
    const AirTaskingOrderElement* saved = briefing_->SavedMission();
    briefing_->CancelPlayerMission();
    // The copy as planned stands in the order, the squadron and the
    // player's place; the edited flight is gone.
    EXPECT_TRUE(InOrder(saved));
    EXPECT_FALSE(InOrder(chosen));
    // The copy takes over the position of the flight it replaces, here the front, so mission
    // indexes keep their meaning across a cancel.
    EXPECT_EQ(Missions().front(), saved);
    EXPECT_EQ(side_->PlayerFlight(), saved);
    EXPECT_FALSE(saved->HasPlayerLineout());
}

// The donor is the last mission before the new one is added, so it ends up at index - 1. With 2
// aircraft on the donor, selecting the new mission leaves it with 2 and the donor with 0, and both
// summaries must follow.
TEST_F(SideBriefingTest, AMissionWithoutAircraftTakesTheLastFlightsThatHasSome) {
    AirTaskingOrderElement* donor = Missions().back();
    const int given = donor->Assigned();
    ASSERT_GT(given, 0);
    // The test does not delete this flight; after AddMission it is reached through the side's
    // order like the generated ones.
    auto* empty = new AirTaskingOrderElement(3, side_->PlayerSquadron(), nullptr);
    empty->SetSquadron(side_->PlayerSquadron());
    ASSERT_TRUE(side_->AddMission(empty));
    const int index = int(Missions().size()) - 1;
    ASSERT_EQ(Missions().back(), empty);
    // The summaries were filled for the generated missions, so they are filled again to give the
    // added flight an entry at its index before it is selected.
    side_->FillMissionSummaries();
    briefing_->SelectPlayerMission(index, 0);
    EXPECT_EQ(empty->Assigned(), given);
    EXPECT_EQ(donor->Assigned(), 0);
    const UIBriefingData& data = *UIBriefingData::Instance();
    EXPECT_EQ(data.MissionSummary(index)->NumAircraftAllocated(), given);
    EXPECT_EQ(data.MissionSummary(index - 1)->NumAircraftAllocated(), 0);
}

TEST_F(SideBriefingTest, TakeOffClearsThePlayersLegThreats) {
    briefing_->SelectPlayerMission(0, 0);
    AirTaskingOrderElement& flight = *briefing_->SelectedMission();
    ASSERT_GT(flight.Waypoints().Count(), 0);
    // A threat set by hand makes sure there is something to clear; with a route that happened to
    // be all zero the loop below would prove nothing.
    flight.Waypoints()[0].legThreats[2] = 9;
    briefing_->Takeoff();
    for (const Waypoint& w : flight.Waypoints())
        for (uint8_t threat : w.legThreats) EXPECT_EQ(threat, 0);
    // The planned copy serves the cancel, and it is dropped at take-off.
    EXPECT_EQ(briefing_->SavedMission(), nullptr);
}

// The escort's route part runs over its points 1 and 2, at x 100 and 200; point 3 has another type
// and ends it. The lead passes x 100 at its point 1, which gives the join. It passes x 200 at
// points 2 and 4, and the leave takes the later one, 4. Start and end index the escort's
// waypoints, join and leave the lead's.
TEST_F(SideBriefingTest, AnEscortJoinsAndLeavesWhereItsRouteMeetsTheLeads) {
    // The points differ in x and type alone. The join pairs a lead point of type 1 with an escort
    // point of type 10, so it is the place that has to match and not the type.
    auto point = [](int x, int type) {
        Waypoint w;
        w.position = WOPosition(Fint(double(x)), Fint(0.0), Fint(1000.0));
        w.type = static_cast<uint8_t>(type);
        return w;
    };
    AirTaskingOrderElement lead, escort;
    for (auto [x, type] : std::vector<std::pair<int, int>>{{0, 0}, {100, 1}, {200, 2}, {300, 5}, {200, 2}, {0, 8}})
        lead.Waypoints().Append(point(x, type));
    for (auto [x, type] : std::vector<std::pair<int, int>>{{0, 0}, {100, 10}, {200, 2}, {300, 1}, {0, 8}})
        escort.Waypoints().Append(point(x, type));
    int join = 0, leave = 0, start = 0, end = 0;
    side_->EscortWaypoints(&lead, &escort, &join, &leave, &start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 2);  // the last route point before another type
    EXPECT_EQ(join, 1);
    EXPECT_EQ(leave, 4);  // the later of the lead's points there
    // The same variables are passed again on purpose: they still hold 1 and 2 from the first call,
    // so the -1 shows that a missing escort overwrites them.
    side_->EscortWaypoints(&lead, nullptr, &join, &leave, &start, &end);
    EXPECT_EQ(join, -1);
    EXPECT_EQ(end, -1);
}

// Selecting an empty mission strips the last flight, as in the test above, and this one follows
// the stripped flight through take-off: it must vanish from the order and the theatre, while the
// count of the other flights on both sides stays the same.
TEST_F(SideBriefingTest, TakeOffRemovesAFlightLeftWithoutAircraftAndKeepsTheOthers) {
    AirTaskingOrderElement* donor = Missions().back();
    ASSERT_GT(donor->Assigned(), 0);
    auto* empty = new AirTaskingOrderElement(3, side_->PlayerSquadron(), nullptr);
    empty->SetSquadron(side_->PlayerSquadron());
    ASSERT_TRUE(side_->AddMission(empty));
    side_->FillMissionSummaries();
    briefing_->SelectPlayerMission(int(Missions().size()) - 1, 0);
    ASSERT_EQ(donor->Assigned(), 0);
    // Copied now because the flight is gone after take-off, when the theatre is asked for it by
    // id.
    const WOID donorId = donor->Id();
    // Collected before take-off from both sides, leaving out the donor. Its size is what the
    // remaining flights are counted against.
    std::vector<AirTaskingOrderElement*> kept;
    for (SideManager* side : {campaign_->Side(1), campaign_->Side(2)})
        for (int i = 0; i < side->NumMissions(); ++i)
            if (side->MissionAt(i) != donor) kept.push_back(side->MissionAt(i));
    vextest::LogCapture log;
    briefing_->Takeoff();
    EXPECT_TRUE(log.Has("Removing group ")) << log.All();
    EXPECT_FALSE(InOrder(donor));
    EXPECT_EQ(side_->Theatre().FindFlight(donorId), nullptr);
    int remaining = 0;
    for (SideManager* side : {campaign_->Side(1), campaign_->Side(2)}) {
        remaining += side->NumMissions();
        for (int i = 0; i < side->NumMissions(); ++i) {
            const AirTaskingOrderElement& flight = *side->MissionAt(i);
            EXPECT_GT(flight.Assigned(), 0);
            // Every flight flies with its lineouts, each from a parking
            // place of its squadron's base.
            ASSERT_NE(flight.Lineout(0), nullptr);
            // Flights without a squadron, or whose base has no airfield, have no parking place to
            // check and are passed over.
            const AirBase* base = flight.GetSquadron() ? flight.GetSquadron()->GetAirBase() : nullptr;
            if (base && base->GetAirfield()) {
                EXPECT_FALSE(flight.Lineout(0)->ParkingPlace().IsNull());
                EXPECT_EQ(flight.Lineout(0)->ParkingPlace().Base(), base->Id());
            }
        }
    }
    EXPECT_EQ(remaining, int(kept.size()));
    EXPECT_EQ(side_->PlayerFlight(), empty);
    EXPECT_TRUE(InOrder(empty));
}

// The score keeps the time in seconds and the front end shows it as hours, minutes and seconds.
// For example 5025 gives 5025 / 3600 = 1, 5025 / 60 % 60 = 23 and 5025 % 60 = 45, shown as
// 01:23:45.
TEST_F(SideBriefingTest, TheMissionScoreTakesTheTimeOnTargetAtSelection) {
    briefing_->SelectPlayerMission(0, 0);
    const MissionScore& score = side_->FlightScore();
    const int t = score.takeoffValue;
    ASSERT_GT(t, 0);
    char shown[16];
    std::snprintf(shown, sizeof shown, "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
    EXPECT_STREQ(UICommonData::Instance()->TimeOnTarget(), shown);
}

TEST_F(SideBriefingTest, ASeaPatrolThatSightedItsGroupScoresTheGroupsWorth) {
    SideManager* enemy = side_->Opponent();
    ASSERT_NE(enemy, nullptr);
    TheatreMan& theatre = side_->Theatre();
    StdBattleGroup* group = nullptr;
    // Stops at the first slot that holds a group; BattleGroupAt may give null for a slot, which
    // the loop skips.
    for (int i = 0; !group && i < theatre.BattleGroupCount(enemy->Side()); ++i)
        group = theatre.BattleGroupAt(enemy->Side(), i);
    ASSERT_NE(group, nullptr);
    ASSERT_GT(group->NumMembers(), 0);
    int worth = 0;
    // The expected score is the sum of the members' type values, so a group with members worth
    // 100, 40 and 40 scores 180.
    for (int m = 0; m < group->NumMembers(); ++m) worth += side_->Types().Value(group->MemberType(m));
    // A local object that the flight merely points to, so the target is taken off the flight again
    // before the test ends.
    SeaPatrolTarget target(group->seaZone, group, 1.0f, 15);
    AirTaskingOrderElement* flight = Missions().front();
    flight->SetMission(15);
    flight->SetTarget(&target);
    side_->SetPlayerFlight(flight);
    side_->SetPlayerFlightSeconds(600);
    SideManager* opponent = enemy;
    group->seenBy[side_->Side()] = 0;
    // Both ScoreTurn calls have the same arguments. The seenBy entry for the player's side is all
    // that changes between them, so it alone decides between nothing and the full worth.
    side_->ScoreTurn(0, 0, *opponent, 10, 3, 0);
    EXPECT_EQ(side_->TargetResult(), 0);  // not found: no kills either
    group->seenBy[side_->Side()] = 2;
    side_->ScoreTurn(0, 0, *opponent, 10, 3, 0);
    EXPECT_EQ(side_->TargetResult(), worth);
    flight->SetTarget(nullptr);
    side_->SetPlayerFlight(nullptr);
}

TEST_F(SideBriefingTest, ASavedCampaignKeepsALineoutsCustomLoadout) {
    briefing_->SelectPlayerMission(0, 0);
    AirTaskingOrderElement& flight = *briefing_->SelectedMission();
    // The flight is found again by this id after loading; the flight reference from before the
    // load is not used any more.
    const WOID id = flight.Id();
    ASSERT_NE(flight.Lineout(0), nullptr);
    // Handed to the lineout below and not deleted here. It replaces the copy of the standard
    // stores that the selection gave the first aircraft.
    auto* custom = new CustomLoadoutComposition;
    custom->AppendEntry(5, 2).AddPair(3, 1);
    custom->SetFuel(9000);
    flight.Lineout(0)->SetCustomLoadout(custom);
    // The others carry the copies of their standard stores made at the
    // selection (the campaign allows custom loadouts).
    int entries[AirTaskingOrderElement::kMaxAircraft] = {};
    // Index 0 is left out because the first aircraft is checked in detail on its own. A lineout
    // without a custom loadout stays at 0, which is also what the comparison after the load takes
    // for a missing one.
    for (int i = 1; i < AirTaskingOrderElement::kMaxAircraft; ++i)
        if (flight.Lineout(i) && flight.Lineout(i)->CustomLoadout())
            entries[i] = flight.Lineout(i)->CustomLoadout()->NumEntries();
    const std::vector<uint8_t> saved = session_->Save();
    ASSERT_TRUE(session_->Load(saved));
    // Starts again from the campaign, since the side, theatre and flight may be other objects
    // after the load.
    SideManager* side = campaign_->Side(id.Side());
    ASSERT_NE(side, nullptr);
    const AirTaskingOrderElement* loaded = side->Theatre().FindFlight(id);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->Lineout(0), nullptr);
    const CustomLoadoutComposition* back = loaded->Lineout(0)->CustomLoadout();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Fuel(), 9000);
    ASSERT_EQ(back->CustomCount(), 1);
    EXPECT_EQ(*back->CustomEntry(0)->WeaponType(), 5);
    EXPECT_EQ(back->CustomEntry(0)->Count(), 2);
    for (int i = 1; i < AirTaskingOrderElement::kMaxAircraft; ++i) {
        if (!loaded->Lineout(i)) continue;
        const CustomLoadoutComposition* other = loaded->Lineout(i)->CustomLoadout();
        EXPECT_EQ(other ? other->NumEntries() : 0, entries[i]) << i;
    }
    // Saving what was loaded must give the same bytes, which also catches a field that the checks
    // above do not look at.
    EXPECT_EQ(session_->Save(), saved);
}

// The arrangement starts from mission 2 and aircraft 3. Separate squadrons set the mission to 0,
// separate flights set the aircraft to 0, and alternate sides turn aircraft 3 into 1. With all
// three set, both become 0.
TEST_F(SideBriefingTest, TheRequestSeatsSeveralPlayersAndGrowsTheFlightToItsWingmen) {
    GenerationRequest& request = *side_->Manager().Request();
    struct Case {
        bool squadrons, flights, alternate;
        int mission, aircraft;
    };
    const Case cases[] = {
        {false, false, false, 2, 3}, {true, false, false, 0, 3}, {false, true, false, 2, 0},
        {false, false, true, 2, 1},  {true, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        request.SetPlayersInSeperateSquadrons(c.squadrons);
        request.SetPlayersInSeperateFlights(c.flights);
        request.SetPlayersOnAlturnateSides(c.alternate);
        // Set anew for each case because ApplyPlayerArrangement writes its results through the
        // pointers.
        int mission = 2, aircraft = 3;
        side_->ApplyPlayerArrangement(&mission, &aircraft);
        EXPECT_EQ(mission, c.mission) << c.squadrons << c.flights << c.alternate;
        EXPECT_EQ(aircraft, c.aircraft) << c.squadrons << c.flights << c.alternate;
    }
    // The last case left all three switches on; they are cleared so that the selection below is
    // tested for its wingmen alone.
    request.SetPlayersInSeperateSquadrons(false);
    request.SetPlayersInSeperateFlights(false);
    request.SetPlayersOnAlturnateSides(false);
    // Five wingmen and the player would need six aircraft. The flight stops at four and the
    // shortfall is logged.
    request.SetNumberOfPlayerWingmen(5);  // more than a flight holds
    vextest::LogCapture log;
    briefing_->SelectPlayerMission(0, 0);
    EXPECT_EQ(briefing_->SelectedMission()->Assigned(), 4);
    EXPECT_TRUE(log.Has("WARNING: 5 wingmen asked for")) << log.All();
    request.SetNumberOfPlayerWingmen(255);
}

TEST_F(SideBriefingTest, TheMaximumFuelIsTheBaseFuelAndTheLoadoutsTanks) {
    // Three made-up types separate the two conditions for counting fuel: 70 is a store with fuel,
    // 71 has fuel but is no store, and 72 is a weapon without fuel.
    class TankTypes : public LoadoutTypes {
    public:
        int Category(int type) const override { return type == 70 ? kStore : type == 71 ? 0x01 : kWeapon; }
        int FuelValue(int type) const override { return type == 70 ? 2000 : type == 71 ? 5000 : 0; }
    } types;
    LoadoutTypes::SetDatabase(&types);
    CustomLoadoutComposition loadout;
    loadout.AppendEntry(70, 2);  // two tanks
    loadout.AppendEntry(71, 1);  // not a store: its fuel does not count
    loadout.AppendEntry(72, 4);
    // The base is 14400 and the two tanks add 2 x 2000, which makes 18400. Had the 5000 of type 71
    // counted, it would be 23400. Without a loadout the base is left.
    EXPECT_EQ(side_->UpdateMaximumFuel(&loadout), 14400 + 2 * 2000);
    EXPECT_EQ(UIBriefingData::Instance()->MaximumFuel(), 18400);
    EXPECT_EQ(side_->UpdateMaximumFuel(nullptr), 14400);
    // The database is set for the whole program while types is local to this test, so the pointer
    // has to be withdrawn before the test ends.
    LoadoutTypes::SetDatabase(nullptr);
    briefing_->SelectPlayerMission(0, 0);
    EXPECT_EQ(UIBriefingData::Instance()->MaximumFuel(), 14400);  // the neutral types carry no tanks
}

// Two enemy flights name the alert as their opposition, at 1234 and 5000. The alert starts at the
// earlier one, and its start time counts in thousandths of the waypoint's unit: 1234 x 1000 =
// 1234000. Both enemies then lose the opposition and their leg threats.
TEST_F(SideBriefingTest, AReadyAlertLaunchesWhenItsFirstEnemyArrivesAndItsPairIsLetGo) {
    briefing_->SelectPlayerMission(0, 0);
    AirTaskingOrderElement& alert = *briefing_->SelectedMission();
    alert.SetMission(SideManager::kReadyAlert);
    SideManager* enemy = side_->Opponent();
    ASSERT_NE(enemy, nullptr);
    ASSERT_GE(enemy->NumMissions(), 2);
    AirTaskingOrderElement& first = *enemy->MissionAt(0);
    AirTaskingOrderElement& paired = *enemy->MissionAt(1);
    ASSERT_GT(first.Waypoints().Count(), 1);
    ASSERT_GT(paired.Waypoints().Count(), 1);
    first.Waypoints()[1].opposition = alert.Id();
    first.Waypoints()[1].timeAtWaypoint = 1234;
    first.Waypoints()[1].legThreats[1] = 7;
    paired.Waypoints()[1].opposition = alert.Id();
    paired.Waypoints()[1].timeAtWaypoint = 5000;
    paired.Waypoints()[1].legThreats[2] = 9;
    // The pairing is recorded for the second flight alone; the first is tied to the alert just by
    // its waypoint.
    MissionPlanner::Program().Pairs(side_->Side()).Record(alert, paired);
    briefing_->Takeoff();
    EXPECT_EQ(alert.StartTime(), 1234 * 1000);
    for (const AirTaskingOrderElement* flight : {&first, &paired})
        for (const Waypoint& w : flight->Waypoints()) {
            EXPECT_TRUE(w.opposition.IsNull());
            for (uint8_t threat : w.legThreats) EXPECT_EQ(threat, 0);
        }
    // The pairs belong to the planner's program-wide state and not to the session, so they are
    // emptied for the tests that follow.
    MissionPlanner::Program().Pairs(side_->Side()).Clear();
}

TEST_F(SideBriefingTest, ASeaPatrolSightsTheGroupsOfItsZonesAtTakeOff) {
    SideManager* enemy = side_->Opponent();
    TheatreMan& theatre = side_->Theatre();
    ASSERT_GT(theatre.SeaZoneCount(), 0);
    ASSERT_GT(theatre.BattleGroupCount(enemy->Side()), 0);
    StdBattleGroup* group = theatre.BattleGroupAt(enemy->Side(), 0);
    ASSERT_NE(group, nullptr);
    TactSeaZone* zone = theatre.SeaZoneAt(0);
    // Remembered because the zone belongs to the theatre; its own group is put back at the end.
    StdBattleGroup* before = zone->BattleGroup();
    zone->SetBattleGroup(group);
    // The target names a zone but no group, so the sighting has to come from the group standing in
    // the patrolled zone.
    SeaPatrolTarget target(TheatreMan::kFirstSeaZone, nullptr, 1.0f, 15);
    target.AddPatrolZone(TheatreMan::kFirstSeaZone);
    AirTaskingOrderElement* patrol = nullptr;
    // Takes the first flight that has aircraft and is not the player's own.
    for (int i = 0; !patrol && i < side_->NumMissions(); ++i)
        if (side_->MissionAt(i)->Assigned() > 0 && side_->MissionAt(i) != side_->PlayerFlight())
            patrol = side_->MissionAt(i);
    ASSERT_NE(patrol, nullptr);
    patrol->SetMission(15);
    patrol->SetTarget(&target);
    group->seenBy[side_->Side()] = 0;
    side_->PreparePlayerMission(enemy);
    EXPECT_EQ(group->seenBy[side_->Side()], 2);
    patrol->SetTarget(nullptr);
    zone->SetBattleGroup(before);
}

// An enemy flight outside any package, its second leg's air threat marked
// with a value no grid gives; after take-off the mark is what is left.
int TakeOffLeavesMark(SideManager& player, Briefing& briefing, bool board) {
    // Set before the selection and the take-off, so that both run under the planning mode being
    // tested.
    player.Manager().Request()->SetBoardLevelPlanning(board);
    SideManager& enemy = *player.Opponent();
    AirTaskingOrderElement* flight = nullptr;
    // The flight needs more than two waypoints because the mark goes on index 2.
    for (int i = 0; !flight && i < enemy.NumMissions(); ++i) {
        AirTaskingOrderElement* f = enemy.MissionAt(i);
        if (f->Assigned() > 0 && !f->GetStrikePackage() && f->Waypoints().Count() > 2) flight = f;
    }
    // A threat is a uint8_t, from 0 to 255, so -1 cannot be mistaken for one.
    if (!flight) return -1;
    briefing.SelectPlayerMission(0, 0);
    // Marked after the selection, so that the take-off is all that can change it before it is read
    // back.
    flight->Waypoints()[2].legThreats[4] = 251;
    briefing.Takeoff();
    return flight->Waypoints()[2].legThreats[4];
}

TEST_F(SideBriefingTest, WithBoardPlanningTakeOffReadsTheLegThreatsAgain) {
    const int left = TakeOffLeavesMark(*side_, *briefing_, true);
    // Checked first, because -1 also differs from 251 and would let the next line pass without a
    // flight having been tested.
    ASSERT_NE(left, -1);
    EXPECT_NE(left, 251);
}

TEST_F(SideBriefingTest, WithoutBoardPlanningTakeOffKeepsTheLegThreats) {
    EXPECT_EQ(TakeOffLeavesMark(*side_, *briefing_, false), 251);
}

}  // namespace

namespace {

// The player's side with the property database's answers for the slot
// view (which stores are weapons), as the program has them.
class SideLoadoutTest : public SideBriefingTest {
protected:
    // The base class comes first: the campaign is generated before the property database is
    // switched in.
    void SetUp() override {
        SideBriefingTest::SetUp();
        LoadoutTypes::SetDatabase(&LoadoutTypes::PropertyDatabase());
    }
    // Runs after a failed assertion too, so the program-wide database does not stay set for other
    // tests.
    void TearDown() override { LoadoutTypes::SetDatabase(nullptr); }
    // Gives -1 when the side keeps no record of the type, which tells that apart from a record
    // with nothing left.
    int Total(int type) const {
        const ObjectAvailability* record = side_->WeaponAvailability(type);
        return record ? record->total : -1;
    }
    // Points at the shared record for the aircraft type, side and mission, not at a copy. Tests
    // can therefore compare addresses, or read it again to see that an edit left it alone.
    const Loadout* Standard(const AirTaskingOrderElement& flight) const {
        return side_->Tables()->StandardLoadoutsOf(flight.AircraftType(), side_->Side()).Composition(flight.Mission());
    }
    // Adds up the entries, since a type can be hung in more than one: two entries of 2 give 4.
    static int Carried(const Loadout& loadout, int type) {
        int n = 0;
        for (int e = 0; e < loadout.NumWeaponTypes(); ++e)
            if (*loadout.WeaponType(e) == type) n += loadout.Count(e);
        return n;
    }
    static constexpr int kMissile = 20, kBomb = 21;
};

TEST_F(SideLoadoutTest, ThePlayersFlightTakesItsCustomLoadoutsOutOfStockAndCancelGivesThemBack) {
    const int missiles = Total(kMissile), bombs = Total(kBomb);
    ASSERT_GT(missiles, 0);
    ASSERT_GT(bombs, 0);
    briefing_->SelectPlayerMission(0, 0);
    const AirTaskingOrderElement& flight = *briefing_->SelectedMission();
    const Loadout* standard = Standard(flight);
    ASSERT_NE(standard, nullptr);
    ASSERT_GT(Carried(*standard, kMissile), 0);
    for (int i = 0; i < flight.Assigned(); ++i) {
        const CustomLoadoutComposition* custom = flight.Lineout(i)->CustomLoadout();
        ASSERT_NE(custom, nullptr) << i;
        // Fatal, because the loop below reads both loadouts with the standard's entry count.
        ASSERT_EQ(custom->NumEntries(), standard->NumEntries()) << i;
        for (int e = 0; e < standard->NumEntries(); ++e) {
            EXPECT_EQ(*custom->WeaponType(e), *standard->WeaponType(e)) << i << " " << e;
            EXPECT_EQ(custom->Count(e), standard->Count(e)) << i << " " << e;
        }
        // The player's aircraft takes the suggested fuel, the others the
        // standard's.
        EXPECT_EQ(custom->Fuel(), i == 0 ? briefing_->SuggestedFuel(&flight) : standard->Fuel()) << i;
    }
    // With 2 aircraft carrying 4 missiles each, the selection takes 8 out of stock.
    EXPECT_EQ(Total(kMissile), missiles - flight.Assigned() * Carried(*standard, kMissile));
    EXPECT_EQ(Total(kBomb), bombs - flight.Assigned() * Carried(*standard, kBomb));
    EXPECT_EQ(briefing_->NumWeaponAvailable(kMissile, 0), Total(kMissile));
    EXPECT_EQ(briefing_->NumWeaponAvailable(35, 0), 0);  // no stock of it
    briefing_->CancelPlayerMission();
    EXPECT_EQ(Total(kMissile), missiles);
    EXPECT_EQ(Total(kBomb), bombs);
}

TEST_F(SideLoadoutTest, WithoutCustomLoadoutsTheFlightFliesItsStandardStores) {
    side_->Manager().Request()->SetAllowCustomLoadouts(false);
    const int missiles = Total(kMissile);
    briefing_->SelectPlayerMission(0, 0);
    const AirTaskingOrderElement& flight = *briefing_->SelectedMission();
    for (int i = 0; i < flight.Assigned(); ++i) EXPECT_EQ(flight.Lineout(i)->CustomLoadout(), nullptr) << i;
    EXPECT_EQ(Total(kMissile), missiles);
    // Compares addresses: the lineout uses the shared record itself.
    EXPECT_EQ(side_->LineoutStores(flight, 0), Standard(flight));
    // The standard record is every such aircraft's: the briefing's fuel
    // (the suggestion at the selection, then the player's) leaves it alone.
    const int fuel = Standard(flight)->Fuel();
    // The two fuels must differ, or a suggestion wrongly written into the standard record would go
    // unnoticed.
    EXPECT_NE(fuel, briefing_->SuggestedFuel(&flight));
    briefing_->SetFuel(0, 3000);
    EXPECT_EQ(Standard(flight)->Fuel(), fuel);
    EXPECT_EQ(briefing_->Fuel(0), fuel);
    side_->Manager().Request()->SetAllowCustomLoadouts(true);
}

TEST_F(SideLoadoutTest, TheBriefingsSlotViewEditsMoveWeaponsBetweenStockAndAircraft) {
    briefing_->SelectPlayerMission(0, 0);
    AirTaskingOrderElement& flight = *briefing_->SelectedMission();
    const Loadout& standard = *Standard(flight);
    const int missiles = Total(kMissile);
    const CustomLoadout* view = briefing_->Loadout(0);
    ASSERT_NE(view, nullptr);
    int slot = -1, shown = 0;
    // Finds the first slot with the missile for the edit and counts the missiles over all slots,
    // which must agree with the standard's entries.
    for (int k = 0; k < view->Slots(); ++k)
        if (view->StoreType(k) == kMissile) {
            if (slot < 0) slot = k;
            shown += view->Count(k);
        }
    ASSERT_GE(slot, 0);
    EXPECT_EQ(shown, Carried(standard, kMissile));

    // One missile off: back into stock, and the aircraft carries one less.
    CustomLoadout edit = *view;
    // Read before the slot is emptied. From here on, stock and aircraft must balance: what leaves
    // the slot is added to the total.
    const int removed = edit.Count(slot);
    edit.SetHardpoint(slot, CustomLoadout::kEmpty, 0);
    briefing_->SetLoadout(0, &edit);
    EXPECT_EQ(Total(kMissile), missiles + removed);
    EXPECT_EQ(Carried(*flight.Lineout(0)->CustomLoadout(), kMissile), Carried(standard, kMissile) - removed);
    EXPECT_EQ(briefing_->Loadout(0)->StoreType(slot), CustomLoadout::kEmpty);

    // Handing back the side's own view changes nothing.
    briefing_->SetLoadout(0, briefing_->Loadout(0));
    EXPECT_EQ(Total(kMissile), missiles + removed);

    // The standard stores again, taken out of stock again, and the
    // suggested fuel.
    briefing_->SetFuel(0, 6000);
    EXPECT_EQ(briefing_->Fuel(0), 6000);
    EXPECT_EQ(flight.Lineout(0)->CustomLoadout()->Fuel(), 6000);
    briefing_->SetLoadoutToDefault(0);
    // The default stores take the removed missiles out of stock again, which brings the total back
    // to its value after the selection.
    EXPECT_EQ(Total(kMissile), missiles);
    EXPECT_EQ(Carried(*flight.Lineout(0)->CustomLoadout(), kMissile), Carried(standard, kMissile));
    EXPECT_EQ(briefing_->Fuel(0), briefing_->SuggestedFuel(&flight));

    // No lineout there: nothing to show or set.
    EXPECT_EQ(briefing_->Loadout(7), nullptr);
    vextest::LogCapture log;
    briefing_->SetFuel(7, 1000);
    EXPECT_TRUE(log.Has("WARNING: aircraft has no loadout")) << log.All();
}

TEST_F(SideLoadoutTest, AnEditOfStandardStoresGetsALoadoutOfItsOwn) {
    side_->Manager().Request()->SetAllowCustomLoadouts(false);
    briefing_->SelectPlayerMission(0, 0);
    AirTaskingOrderElement& flight = *briefing_->SelectedMission();
    const Loadout& standard = *Standard(flight);
    const int standardFuel = standard.Fuel();
    const int missiles = Total(kMissile);
    CustomLoadout edit = *briefing_->Loadout(0);
    // The edit equals what the aircraft shows already, but it is a separate object, and setting it
    // is enough to give the lineout a loadout of its own.
    briefing_->SetLoadout(0, &edit);
    ASSERT_NE(flight.Lineout(0)->CustomLoadout(), nullptr);
    EXPECT_EQ(Carried(*flight.Lineout(0)->CustomLoadout(), kMissile), Carried(standard, kMissile));
    // The view's weapons came out of stock; the standard record is untouched.
    EXPECT_EQ(Total(kMissile), missiles - Carried(standard, kMissile));
    EXPECT_EQ(Carried(standard, kMissile), Carried(*Standard(flight), kMissile));
    EXPECT_EQ(flight.Lineout(0)->CustomLoadout()->Fuel(), standardFuel);
    side_->Manager().Request()->SetAllowCustomLoadouts(true);
}

TEST_F(SideLoadoutTest, AfterTheMissionThePlayerSquadronsWeaponsGoBackToStock) {
    const int missiles = Total(kMissile), bombs = Total(kBomb);
    briefing_->SelectPlayerMission(0, 0);
    // Makes sure weapons were really out of stock, so that their return below means something.
    ASSERT_LT(Total(kMissile), missiles);
    side_->RecoverPlayerLoadouts();
    EXPECT_EQ(Total(kMissile), missiles);
    EXPECT_EQ(Total(kBomb), bombs);
    const AirTaskingOrderElement& flight = *briefing_->SelectedMission();
    // The loadouts stay on the lineouts but are emptied, which is why a second recovery finds
    // nothing to give back.
    for (int i = 0; i < flight.Assigned(); ++i) EXPECT_EQ(flight.Lineout(i)->CustomLoadout()->NumEntries(), 0) << i;
    side_->RecoverPlayerLoadouts();  // twice gives nothing more
    EXPECT_EQ(Total(kMissile), missiles);
}

TEST_F(SideLoadoutTest, AnAircraftTakenFromThePlayersFlightGivesItsWeaponsBack) {
    briefing_->SelectPlayerMission(0, 0);
    AirTaskingOrderElement& flight = *briefing_->SelectedMission();
    const int assigned = flight.Assigned();
    // At least two aircraft, so that the first one is still there after the last is taken away.
    ASSERT_GE(assigned, 2);
    const int missiles = Total(kMissile);
    // Read before the removal, because the last aircraft's lineout is gone afterwards.
    const int carried = Carried(*flight.Lineout(assigned - 1)->CustomLoadout(), kMissile);
    ASSERT_GT(carried, 0);
    // The flight's lineouts are defined: it takes no more aircraft.
    EXPECT_FALSE(briefing_->AddToPlayerFlight(1));
    EXPECT_EQ(flight.Assigned(), assigned);
    EXPECT_TRUE(briefing_->RemoveFromPlayerFlight(1));
    EXPECT_EQ(flight.Assigned(), assigned - 1);
    EXPECT_EQ(flight.Lineout(assigned - 1), nullptr);
    EXPECT_NE(flight.Lineout(0), nullptr);
    EXPECT_EQ(Total(kMissile), missiles + carried);
}

TEST_F(SideLoadoutTest, AtTakeOffOnlyThePlayerSquadronsFlightsCarryCustomLoadouts) {
    briefing_->SelectPlayerMission(0, 0);
    vextest::LogCapture log;
    briefing_->Takeoff();
    int custom = 0;
    for (SideManager* side : {side_, side_->Opponent()})
        for (int m = 0; m < side->NumMissions(); ++m) {
            const AirTaskingOrderElement& flight = *side->MissionAt(m);
            // Judged for each side by its own player squadron, so the opponent's squadron carries
            // custom loadouts as well.
            const bool own = flight.GetSquadron() == side->PlayerSquadron();
            for (int i = 0; i < flight.Assigned(); ++i) {
                ASSERT_NE(flight.Lineout(i), nullptr);
                EXPECT_EQ(flight.Lineout(i)->CustomLoadout() != nullptr, own) << side->Side() << " " << m << " " << i;
                custom += own;
            }
        }
    // Without at least one such aircraft the comparisons above could pass with no custom loadout
    // anywhere.
    EXPECT_GT(custom, 0);
    const std::string player = "STATUS: Take-off: side " + std::to_string(side_->Side()) + ": flight ";
    EXPECT_TRUE(log.Has(player)) << log.All();
    EXPECT_TRUE(log.Has("flies custom loadouts: aircraft 0: 2 x AMR-9")) << log.All();
}

}  // namespace
