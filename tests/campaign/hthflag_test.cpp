// The multiplayer games' flights over a lattice with a base for each side
// and an unowned one in the middle.
#include "campaign/hthflag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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

namespace {

using jetfix::JetTypes;
using jetfix::kFighter;
using jetfix::Stock;

// Checks the flights that the head-to-head and flag generators build for a side. The fixture
// writes a lattice theatre into memory, loads it and makes a SideManager for each side; a test
// then sets the player counts, runs a generator and looks at the missions left on the side.
// Recorder plans no routes, it just keeps the positions and flight pointers it is handed. Load has
// to run before Side is used, and the sides have to go before the theatre is cleared.
struct Recorder : FlightRoutes {
    void OutAndBack(AirTaskingOrderElement& flight, const WOPosition& start, const WOPosition& centre) override {
        starts.push_back(start);
        centres.push_back(centre);
        (void)flight;
    }
    void GenerateWaypoints(AirTaskingOrderElement& flight) override { planned.push_back(&flight); }
    void FlagRoute(AirTaskingOrderElement& flight) override { flagged.push_back(&flight); }
    std::vector<WOPosition> starts, centres;
    std::vector<const AirTaskingOrderElement*> planned, flagged;
};

class GamesTest : public testing::Test {
protected:
    GamesTest() : manager_(4) {}
    void SetUp() override {
        // A radius left in the environment would hide the default, so it is removed both before
        // and after a test.
        unsetenv("HTH_RADIUS");
        manager_.Seed().SetSeed(3);
        manager_.SetPlayerSide(1);
        manager_.StartClock();
        theatre_.SetRandom(&manager_.Seed());
        table_.playerAircraftType = table_.playerSquadronAircraftType = kFighter;
        table_.stock.records = {Stock(kFighter, 12, 4)};
    }
    void TearDown() override { unsetenv("HTH_RADIUS"); }
    // Three airfields: one a side and an unowned one; two: no unowned one.
    void Load(int airfields = 3) {
        thtrsrc::Source source = thtrsrc::Lattice(9);
        source.airfields = {{"Red Field", 2000, 6000, 0, ""}, {"Blue Field", 10000, 6000, 0, ""},
                            {"Middle Field", 6000, 6000, 0, ""}};
        // Cutting from the end drops the middle field first: 3 keeps all, 2 leaves one per side, 0
        // leaves no base at all.
        source.airfields.resize(size_t(airfields));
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
    }
    SideManager& Side(int side) { return *sides_[side - 1]; }
    // The sides go before the theatre that holds their flights.
    void Clear() {
        for (auto& side : sides_) side.reset();
        theatre_.Clear();
    }

    // Members are destroyed in reverse order, so sides_ goes before theatre_ and manager_ even
    // when a test ends without Clear. Keep this order when adding members.
    CampaignManager manager_;
    TheatreMan theatre_;
    SidePlan table_;
    JetTypes types_;
    std::unique_ptr<SideManager> sides_[2];
    Recorder routes_;
};

TEST_F(GamesTest, HeadToHeadPutsEveryPlayerOnTheCircle) {
    Load();
    manager_.SetNumberOfPlayers(4);
    manager_.SetPlayerNumber(1);
    setenv("HTH_RADIUS", "10000", 1);
    vextest::LogCapture log;
    hthflag::GenerateHeadToHead(Side(2), Side(1), 7, 2, routes_);
    ASSERT_EQ(Side(2).NumMissions(), 4);
    ASSERT_EQ(routes_.starts.size(), 4u);
    const WOPosition centre = routes_.centres[0];
    EXPECT_EQ(centre.z.Raw(), Fint(10000.0).Raw());
    // Four players share the circle evenly, 360 / 4 = 90 degrees apart, with flight i at 90 * i.
    const double angles[] = {0.0, 90.0, 180.0, 270.0};
    for (int i = 0; i < 4; ++i) {
        const AirTaskingOrderElement* flight = Side(2).MissionAt(i);
        EXPECT_EQ(flight->Mission(), 7);
        EXPECT_EQ(flight->Assigned(), 1);
        EXPECT_EQ(flight->StartPosition(), 2);
        ASSERT_NE(flight->Target(), nullptr);
        EXPECT_EQ(flight->Target()->Value(), 0.0f);
        // Player number 1 is the local one. His flight sits on side 2's mission list with the
        // others, but takes its squadron and its id from side 1.
        const bool local = i == 1;
        EXPECT_EQ(flight->GetSquadron(), local ? Side(1).PlayerSquadron() : Side(2).PlayerSquadron()) << i;
        ASSERT_NE(flight->Lineout(0), nullptr);
        EXPECT_EQ(flight->Lineout(0)->Owner(), local ? 0 : 3) << i;
        EXPECT_EQ(flight->Id().Side(), local ? 1 : 2) << i;
        const WOPosition& start = routes_.starts[size_t(i)];
        const double dx = start.x.Double() - centre.x.Double(), dy = start.y.Double() - centre.y.Double();
        EXPECT_NEAR(std::hypot(dx, dy), 10000.0, 0.01) << i;
        double angle = std::atan2(dy, dx) * 180.0 / M_PI;
        // atan2 gives -180 to 180, so the fourth flight comes out as -90 and becomes 270. The
        // limit is -1 rather than 0 so that a rounding error just below 0 on the first flight is
        // not turned into nearly 360.
        if (angle < -1.0) angle += 360.0;
        EXPECT_NEAR(angle, angles[i], 0.01) << i;
    }
    EXPECT_TRUE(log.Has("STATUS: Adding player aircraft 1 on side 1")) << log.All();
    EXPECT_TRUE(log.Has("STATUS: Adding aircraft 0 on side 2")) << log.All();
    EXPECT_TRUE(log.Has("H2H: Added element with id 2/")) << log.All();
}

TEST_F(GamesTest, HeadToHeadRadiusDefaultsTo25Miles) {
    // 25 miles of 1609.344 metres make 40233.6, and the fraction is dropped.
    EXPECT_EQ(hthflag::HeadToHeadRadius(), 40233);
    setenv("HTH_RADIUS", "12345", 1);
    EXPECT_EQ(hthflag::HeadToHeadRadius(), 12345);
}

TEST_F(GamesTest, ThePlayersOwnSideBuildsNoHeadToHead) {
    Load();
    manager_.SetNumberOfPlayers(2);
    // Side 1 is the player's side from SetUp. The call for the other side already builds the local
    // player's flight, so this one must add none.
    hthflag::GenerateHeadToHead(Side(1), Side(2), 7, 1, routes_);
    EXPECT_EQ(Side(1).NumMissions(), 0);
}

TEST_F(GamesTest, FlagSidesGetTwoFlightsOrThreeWhenOutnumbered) {
    struct Case {
        int mine, theirs, flights;
        bool warning;
    };
    // 1 against 3 is the outnumbered case and gains the alert flight. 6 against 6 is even and
    // stays at two flights, but six players do not fit a flight of four, which brings the warning.
    for (const Case c : {Case{2, 2, 2, false}, Case{1, 3, 3, false}, Case{6, 6, 2, true}}) {
        Load();
        Side(1).SetNumberOfPlayers(c.mine);
        Side(2).SetNumberOfPlayers(c.theirs);
        Recorder routes;
        vextest::LogCapture log;
        hthflag::GenerateFlag(Side(1), Side(2), nullptr, routes);
        ASSERT_EQ(Side(1).NumMissions(), c.flights) << c.mine;
        const AirTaskingOrderElement* player = Side(1).MissionAt(0);
        EXPECT_EQ(player->Mission(), 9);
        EXPECT_EQ(player->Assigned(), std::min(c.mine, 4));
        ASSERT_NE(player->Target(), nullptr);
        EXPECT_EQ(player->Target()->Value(), 1.0f);
        // The computer's flight comes last, at index 1 of two or 2 of three; the alert, when there
        // is one, sits before it.
        const AirTaskingOrderElement* computer = Side(1).MissionAt(c.flights - 1);
        EXPECT_EQ(computer->Mission(), 13);
        EXPECT_EQ(computer->Flags() & 3, 3);  // regenerates and is triggered
        EXPECT_EQ(computer->Target(), player->Target());
        if (c.flights == 3) {
            const AirTaskingOrderElement* alert = Side(1).MissionAt(1);
            EXPECT_EQ(alert->Mission(), 8);
            EXPECT_EQ(alert->Assigned(), 2);
            EXPECT_EQ(alert->Flags() & 3, 2);
        }
        // The two route calls share out the flights: three flights give 2 planned and 1 flagged.
        EXPECT_EQ(routes.planned.size(), size_t(c.flights - 1));
        ASSERT_EQ(routes.flagged.size(), 1u);
        EXPECT_EQ(log.With("WARNING:").size(), c.warning ? 1u : 0u) << log.All();
        Clear();
    }
}

TEST_F(GamesTest, WithoutBasesThereIsNothingToFlyFor) {
    // Both sides still have a base of their own here, so the missing middle one alone stops the
    // flag game.
    Load(2);
    vextest::LogCapture log;
    Side(1).SetNumberOfPlayers(1);
    hthflag::GenerateFlag(Side(1), Side(2), nullptr, routes_);
    EXPECT_EQ(Side(1).NumMissions(), 0);
    EXPECT_TRUE(log.Has("ERROR: Flag: the theatre has no unowned air base")) << log.All();
    Clear();
    Load(0);
    manager_.SetNumberOfPlayers(2);
    hthflag::GenerateHeadToHead(Side(2), Side(1), 7, 1, routes_);
    EXPECT_EQ(Side(2).NumMissions(), 0);
    EXPECT_TRUE(log.Has("ERROR: Head-to-head: the theatre has no air base")) << log.All();
}

}  // namespace
