// The interactions between the sides' flights over a lattice: which enemy
// flights are sent against the player's, the ready alert's part, its
// launch time, and the player squadron's fallback patrol.
#include "campaign/interact.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "campaign/manager.h"
#include "campaign/side.h"
#include "outside/fieldbook/fieldbook.h"
#include "tests/campaign/jetfix.h"
#include "tests/support/testsupport.h"
#include "theatre/airbase.h"
#include "theatre/ato.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "tools/theatre/thtrsrc.h"
#include "world/waypoint.h"

namespace {

using jetfix::JetTypes;
using jetfix::kFighter;
using jetfix::Stock;

// Checks how enemy flights are matched with those of the player's squadron. SetUp loads a lattice
// theatre and makes two sides that know each other as opponents; tests then add flights by hand
// and either run the whole of Interact or call one of its steps directly. Results are read from
// three places: the pairs recorded, the flights' missions and targets, and the enemy waypoints,
// whose opposition id names the flight they expect to meet. Routes gives a flight a bare route of
// two points and notes that it was asked.
struct Routes : FlightRoutes {
    void GenerateWaypoints(AirTaskingOrderElement& flight) override {
        Waypoint point;
        point.type = 0;
        flight.Waypoints().Append(point);
        point.type = 8;
        flight.Waypoints().Append(point);
        planned.push_back(&flight);
    }
    std::vector<const AirTaskingOrderElement*> planned;
};

// Here the theatre and both sides are ready before a test begins, and only the flights are left to
// add. pairs_ and routes_ live as long as the test, so a second Interact adds to what the first
// one left unless they are cleared.
class InteractionTest : public testing::Test {
protected:
    InteractionTest() : manager_(4) {}
    void SetUp() override {
        manager_.Seed().SetSeed(9);
        manager_.SetPlayerSide(1);
        manager_.StartClock();
        theatre_.SetRandom(&manager_.Seed());
        table_.playerAircraftType = table_.playerSquadronAircraftType = kFighter;
        table_.stock.records = {Stock(kFighter, 16, 4)};
        thtrsrc::Source source = thtrsrc::Lattice(9);
        source.airfields = {{"Red Field", 2000, 6000, 0, ""}, {"Blue Field", 10000, 6000, 0, ""}};
        const std::vector<uint8_t> bytes = thtrsrc::TheatreFile(source);
        Fieldbook in;
        in.SetFileName("lattice.thr");
        ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
        theatre_.LoadTheatre(in, nullptr, false);
        theatre_.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
        theatre_.CreateLandAirBases();
        for (int side = 1; side <= 2; ++side) {
            sides_[side - 1] = std::make_unique<SideManager>(manager_, theatre_, table_, side, types_);
            sides_[side - 1]->CreateSquadrons();
            sides_[side - 1]->BaseSquadrons();
        }
        // Linked after the loop because each side needs the other to exist.
        sides_[0]->SetOpponent(sides_[1].get());
        sides_[1]->SetOpponent(sides_[0].get());
    }
    SideManager& Side(int side) { return *sides_[side - 1]; }
    // A flight of two of the squadron against an air target in the zone.
    AirTaskingOrderElement* Flight(int side, Squadron* squadron, int mission, int zone) {
        // The target and the flight below are handed to the side as bare pointers and are not
        // deleted by the tests. The value 1.0 lets a test tell this target from a replacement.
        auto* target = new AirTarget(zone, 1.0f, mission);
        Side(side).KeepTarget(target);
        auto* flight = new AirTaskingOrderElement;
        flight->Setup(squadron, 2, mission, target);
        // EXPECT and not ASSERT, since ASSERT cannot return from a function that gives back a
        // value.
        EXPECT_TRUE(Side(side).AddMission(flight));
        return flight;
    }
    Squadron* Enemy(int i) { return Side(2).SquadronAt(i); }
    bool Interact() {
        // The context only gathers references for this one call; the outcome stays in the
        // fixture's members.
        interactions::Context context{Side(1), Side(2), manager_.Seed(), routes_, planner_, pairs_};
        return interactions::Interact(context);
    }

    CampaignManager manager_;
    TheatreMan theatre_;
    SidePlan table_;
    JetTypes types_;
    std::unique_ptr<SideManager> sides_[2];
    Routes routes_;
    SidePlanner planner_;
    interactions::Pairs pairs_;
};

TEST_F(InteractionTest, APlayerFlightIntoEnemyLandMeetsPatrolsFirstAndAtHomeFightersFirst) {
    Squadron* player = Side(1).PlayerSquadron();
    ASSERT_NE(player, nullptr);
    AirTaskingOrderElement* out = Flight(1, player, interactions::kSweep, 2);   // a side-2 node
    AirTaskingOrderElement* home = Flight(1, player, interactions::kSweep, 0);  // a side-1 node
    AirTaskingOrderElement* patrol = Flight(2, Enemy(0), interactions::kPatrol, 5);
    AirTaskingOrderElement* fighters = Flight(2, Enemy(1), interactions::kAirSuperiority, 3);
    ASSERT_TRUE(Interact());
    ASSERT_EQ(pairs_.own.size(), 2u);
    // own and opposing run in parallel: the same index in both makes one pair.
    EXPECT_EQ(pairs_.own[0], out);
    EXPECT_EQ(pairs_.opposing[0], patrol);
    EXPECT_EQ(pairs_.own[1], home);
    EXPECT_EQ(pairs_.opposing[1], fighters);
    // Both were turned into patrols over the player's targets.
    for (int i = 0; i < 2; ++i) {
        // The second enemy began with the air superiority mission, so for it this is a real
        // change. The value 0 checked below, against the 1.0 from Flight, shows that the target
        // was changed as well.
        EXPECT_EQ(pairs_.opposing[size_t(i)]->Mission(), interactions::kPatrol);
        EXPECT_EQ(pairs_.opposing[size_t(i)]->Target()->ZoneId(), pairs_.own[size_t(i)]->Target()->ZoneId());
        EXPECT_EQ(pairs_.opposing[size_t(i)]->Target()->Value(), 0.0f);
    }
    EXPECT_EQ(routes_.planned.size(), 2u);
}

TEST_F(InteractionTest, AnEnemyAlreadyOpposingThePlayersFlightIsNotSentAgain) {
    Squadron* player = Side(1).PlayerSquadron();
    AirTaskingOrderElement* mine = Flight(1, player, interactions::kSweep, 2);
    AirTaskingOrderElement* engaged = Flight(2, Enemy(0), interactions::kPatrol, 5);
    Waypoint point;
    // Naming the player's flight on one waypoint is enough to count as opposing it, so the enemy
    // is neither paired nor sent again.
    point.opposition = mine->Id();
    engaged->Waypoints().Append(point);
    // Kept to compare by address: a new target would show up even if it had the same zone and
    // value.
    MissionTarget* before = mine->Target();
    vextest::LogCapture log;
    ASSERT_TRUE(Interact());
    EXPECT_TRUE(pairs_.own.empty());
    EXPECT_TRUE(interactions::IsInteracting(theatre_, *engaged, {mine}));
    // Already met, so nothing needs guaranteeing: it keeps its sweep.
    EXPECT_FALSE(log.Has("ERROR: Interaction guarentee failed!")) << log.All();
    EXPECT_EQ(mine->Target(), before);
    EXPECT_EQ(mine->Mission(), interactions::kSweep);
}

TEST_F(InteractionTest, AReadyAlertTakesPartOnlyWhenItIsTheSquadronsOnlyFlight) {
    Squadron* player = Side(1).PlayerSquadron();
    AirTaskingOrderElement* alert = Flight(1, player, interactions::kReadyAlert, 0);
    Flight(2, Enemy(0), interactions::kPatrol, 5);
    ASSERT_TRUE(Interact());
    EXPECT_EQ(Side(1).NumMissions(), 1);
    ASSERT_EQ(pairs_.own.size(), 1u);
    EXPECT_EQ(pairs_.own[0], alert);

    // Without this the alert's pair from the first call would still be on the list, although the
    // alert itself is about to be removed.
    pairs_.Clear();
    // The squadron now has a second flight, so the next Interact drops the alert from both the
    // side and the squadron. The alert pointer is not used after that.
    Flight(1, player, interactions::kSweep, 2);
    ASSERT_TRUE(Interact());
    EXPECT_EQ(Side(1).NumMissions(), 1);  // the alert is gone
    EXPECT_EQ(Side(1).MissionAt(0)->Mission(), interactions::kSweep);
    EXPECT_EQ(player->NumFlights(), 1);
}

TEST_F(InteractionTest, WithoutAirToAirFlightsNothingIsDone) {
    // Mission 4 does not count as air-to-air. A waiting enemy patrol changes nothing: Interact
    // returns false and records no pair.
    Flight(1, Side(1).PlayerSquadron(), 4, 2);
    Flight(2, Enemy(0), interactions::kPatrol, 5);
    EXPECT_FALSE(Interact());
    EXPECT_TRUE(pairs_.own.empty());
}

TEST_F(InteractionTest, TheReadyAlertLaunchesWhenTheFirstEnemyIsExpected) {
    AirTaskingOrderElement* alert = Flight(1, Side(1).PlayerSquadron(), interactions::kReadyAlert, 0);
    // A patrol of another squadron over the alert's own zone. It is given a start time by the same
    // call.
    AirTaskingOrderElement* cover = Flight(1, Side(1).SquadronAt(1), interactions::kPatrol, 0);
    AirTaskingOrderElement* late = Flight(2, Enemy(0), interactions::kPatrol, 5);
    AirTaskingOrderElement* early = Flight(2, Enemy(1), interactions::kPatrol, 5);
    // The later enemy was added first, so taking the first in the list instead of the earliest
    // would give 900 and fail.
    for (auto [flight, seconds] : {std::pair{late, 900}, std::pair{early, 600}}) {
        Waypoint point;
        point.opposition = alert->Id();
        point.timeAtWaypoint = seconds;
        point.legThreats[2] = 7;
        flight->Waypoints().Append(point);
    }
    // The 600 seconds of the early enemy become the alert's start of 600000, and the cover gets
    // 900 * 1000 = 900000. The early enemy's opposition and threats are then cleared, while the
    // late one keeps its own.
    interactions::ReadyAlert(Side(1), *alert, Side(2));
    EXPECT_EQ(alert->StartTime(), 600000);
    EXPECT_EQ(cover->StartTime(), 900000);
    EXPECT_TRUE(early->Waypoints()[0].opposition.IsNull());
    EXPECT_EQ(early->Waypoints()[0].legThreats[2], 0);
    EXPECT_FALSE(late->Waypoints()[0].opposition.IsNull());

    vextest::LogCapture log;
    interactions::ReadyAlert(Side(1), *alert, Side(2));  // the early one no longer expects it
    EXPECT_EQ(alert->StartTime(), 900000);
    // With the last expectation removed by hand no enemy names the alert any more, and the call
    // has to report that.
    late->Waypoints()[0].opposition = WOID();
    interactions::ReadyAlert(Side(1), *alert, Side(2));
    EXPECT_TRUE(log.Has("ERROR: Couldn't find target for Ready Alert")) << log.All();
}

TEST_F(InteractionTest, APlayerSquadronWithoutFlightsPatrolsItsBase) {
    AirTaskingOrderElement* cap = interactions::AddPlayerSquadronCap(Side(1), routes_);
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->Mission(), interactions::kPatrol);
    EXPECT_EQ(cap->Assigned(), 2);
    // The squadron has no mission to take a target from, so the zone of its own base serves as
    // one.
    EXPECT_EQ(cap->Target()->ZoneId(), Side(1).PlayerSquadron()->GetAirBase()->Zone()->Id());
    EXPECT_GE(cap->Target()->Number(), interactions::kFallbackNumbers);
    EXPECT_EQ(Side(1).NumMissions(), 1);
    EXPECT_EQ(routes_.planned.size(), 1u);
}

TEST_F(InteractionTest, ReleasingAPairClearsWhatTheEnemyExpected) {
    AirTaskingOrderElement* mine = Flight(1, Side(1).PlayerSquadron(), interactions::kSweep, 2);
    AirTaskingOrderElement* theirs = Flight(2, Enemy(0), interactions::kPatrol, 5);
    Waypoint point;
    point.opposition = mine->Id();
    point.legThreats[0] = 3;
    theirs->Waypoints().Append(point);
    // Release is given only the player's flight. It finds the enemy through the pair recorded
    // here, then clears both the opposition and the leg threats on that enemy's waypoints.
    pairs_.Record(*mine, *theirs);
    pairs_.Release(*mine);
    EXPECT_TRUE(theirs->Waypoints()[0].opposition.IsNull());
    EXPECT_EQ(theirs->Waypoints()[0].legThreats[0], 0);
}

TEST_F(InteractionTest, WithNoEnemyToSendThePlayersFlightIsGivenANewMission) {
    Squadron* player = Side(1).PlayerSquadron();
    AirTaskingOrderElement* mine = Flight(1, player, interactions::kSweep, 2);
    MissionTarget* before = mine->Target();
    {
        // Nothing to send, nothing on the lists: it keeps what it had.
        vextest::LogCapture log;
        // True says that there were air-to-air flights to deal with, not that an enemy was found
        // for them; the failure shows only in the log.
        ASSERT_TRUE(Interact());
        EXPECT_TRUE(log.Has("ERROR: Interaction guarentee failed!")) << log.All();
        EXPECT_EQ(mine->Target(), before);
        EXPECT_EQ(mine->Mission(), interactions::kSweep);
    }
    // The best of the targets set aside: its mission type, a new route, a
    // number counted on from 56000.
    for (const float value : {2.0f, 5.0f, 3.0f}) {
        auto* target = new AirTarget(4, value, 1);
        Side(1).KeepTarget(target);
        // The same target goes to the side twice: KeepTarget holds it, and the set-aside list
        // offers it for choosing.
        Side(1).SetAsideTargets().push_back(target);
    }
    interactions::Context context{Side(1), Side(2), manager_.Seed(), routes_, planner_, pairs_};
    // Called directly, as only this step is under test now that the lists have something to offer.
    interactions::GuaranteeInteraction(context, *mine);
    ASSERT_NE(mine->Target(), before);
    // 5 was added between 2 and 3, so picking simply the first or the last of the list would fail.
    EXPECT_EQ(mine->Target()->Value(), 5.0f);
    EXPECT_EQ(mine->Mission(), 1);
    EXPECT_GE(mine->Target()->Number(), 56000);
    EXPECT_LT(mine->Target()->Number(), 57000);
    // The chosen target leaves the list, so it cannot be given to another flight from there.
    EXPECT_EQ(Side(1).SetAsideTargets().size(), 2u);
    ASSERT_FALSE(routes_.planned.empty());
    EXPECT_EQ(routes_.planned.back(), mine);
}

}  // namespace
