// Instant action over a small lattice theatre: the player's round trip,
// the enemy's flights, their targets and where their routes start and end,
// all from the campaign seed in a fixed order.
#include "campaign/instant.h"

#include <gtest/gtest.h>

#include <cmath>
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

// What the routes were asked for.
struct Recorder : FlightRoutes {
    // The positions are copied because CapRoute receives them by reference. The flight is a bare
    // pointer and can be followed only while the side that holds it lives.
    struct Cap {
        const AirTaskingOrderElement* flight;
        WOPosition start, patrol;
    };
    void Retype(AirTaskingOrderElement& flight) override { retyped.push_back(&flight); }
    void CapRoute(AirTaskingOrderElement& flight, const WOPosition& start, const WOPosition& patrol) override {
        caps.push_back({&flight, start, patrol});
    }
    std::vector<const AirTaskingOrderElement*> retyped;
    std::vector<Cap> caps;
};

// Distance over the ground. Height is left out, so a flight's altitude does not count towards the
// distance bands checked below.
double Flat(const WOPosition& a, const WOPosition& b) {
    return std::hypot(a.x.Double() - b.x.Double(), a.y.Double() - b.y.Double());
}

// Loads the theatre and makes sides on request. The theatre and the generator draw from the same
// seed in manager_, so a draw added while loading or basing shifts what Generate gets. Tests hold
// their sides as locals, which therefore go before the fixture's theatre_; a test that clears the
// theatre itself has to let go of its side first.
class InstantActionTest : public testing::Test {
protected:
    InstantActionTest() : manager_(3) {}
    void SetUp() override {
        manager_.Seed().SetSeed(7);
        manager_.SetPlayerSide(1);
        manager_.StartClock();
        theatre_.SetRandom(&manager_.Seed());
        table_.playerAircraftType = table_.playerSquadronAircraftType = kFighter;
        table_.stock.records = {Stock(kFighter, 40, 10)};
    }
    // A lattice of nodes, an airfield on each side; objective flags as the
    // lattice gives them or none.
    void Load(int nodes, bool objectives = true) {
        // Clearing the flags keeps the nodes in place but leaves none of them an objective, which
        // is a different failure from a theatre without nodes.
        thtrsrc::Source source = thtrsrc::Lattice(nodes);
        if (!objectives)
            for (auto& node : source.nodes) node.flags = 0;
        source.airfields = {{"Red Field", 2000, 6000, 0, ""}, {"Blue Field", 10000, 6000, 0, ""}};
        const std::vector<uint8_t> bytes = thtrsrc::TheatreFile(source);
        Fieldbook in;
        in.SetFileName("lattice.thr");
        // ASSERT_TRUE returns from the function it stands in, which works only in a void one; Load
        // has to stay void.
        ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
        theatre_.LoadTheatre(in, nullptr, false);
        theatre_.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
        theatre_.CreateLandAirBases();
    }
    std::unique_ptr<SideManager> MakeSide(int side) {
        // The side keeps working with the fixture's table, so a test that wants another stock has
        // to set table_ before this call.
        auto manager = std::make_unique<SideManager>(manager_, theatre_, table_, side, types_);
        manager->CreateSquadrons();
        manager->BaseSquadrons();
        return manager;
    }

    CampaignManager manager_;
    TheatreMan theatre_;
    SidePlan table_;
    JetTypes types_;
    Recorder routes_;
};

TEST_F(InstantActionTest, ThePlayersFlightFliesOverEveryNodeButTheFirstAndHome) {
    Load(9);
    auto side = MakeSide(1);
    ASSERT_NE(side->PlayerSquadron(), nullptr);
    ASSERT_NE(side->PlayerSquadron()->GetAirBase(), nullptr);
    const WOPosition home = side->PlayerSquadron()->GetAirBase()->Position();
    instantaction::Choices choices;
    choices.wingmen = 1;
    instantaction::Generate(*side, choices, manager_.Seed(), routes_);

    ASSERT_EQ(side->NumMissions(), 1);
    AirTaskingOrderElement* flight = side->MissionAt(0);
    EXPECT_EQ(flight->Mission(), instantaction::kPlayerMission);
    EXPECT_EQ(flight->Assigned(), 2);
    EXPECT_EQ(flight->GetSquadron(), side->PlayerSquadron());
    ASSERT_NE(flight->Target(), nullptr);
    // The first active node becomes the target and is the one node left out of the route.
    EXPECT_EQ(flight->Target()->ZoneId(), theatre_.ActiveNodes()[0]->Id());
    EXPECT_EQ(flight->Target()->MissionType(), 9);
    ASSERT_EQ(side->Candidates(9).size(), 1u);

    const WayList& route = flight->Waypoints();
    const int nodes = theatre_.ActiveNodes().Count();
    // Leaving out node 0 and adding home at both ends gives 1 + (n - 1) + 1 = n + 1 points, so
    // nine active nodes make ten.
    ASSERT_EQ(route.Count(), nodes + 1);  // home, nodes 1..n-1, home
    // One altitude serves the whole route, so the first point's height is checked against the
    // range and the others against the first.
    const Fint altitude = route[0].position.z;
    EXPECT_GE(altitude.Double(), 3000.0);
    EXPECT_LE(altitude.Double(), 9999.0);
    for (int i = 0; i < route.Count(); ++i) {
        const Waypoint& point = route[i];
        EXPECT_EQ(point.formation, 0) << i;
        EXPECT_EQ(point.position.z.Raw(), altitude.Raw()) << i;
        // Home takes the place of node 0 at the front, so point i lies over node i without any
        // shift, up to the closing point home.
        const WOPosition expected = i == 0 || i == route.Count() - 1 ? home : theatre_.ActiveNodes()[i]->Position();
        EXPECT_EQ(point.position.x.Raw(), expected.x.Raw()) << i;
        EXPECT_EQ(point.position.y.Raw(), expected.y.Raw()) << i;
    }
    ASSERT_EQ(routes_.retyped.size(), 1u);
    EXPECT_EQ(routes_.retyped[0], flight);
}

TEST_F(InstantActionTest, TheWingmenMakeAFlightOfAtMostFour) {
    struct Case {
        int wingmen, aircraft;
        bool warning;
    };
    // The flight is the wingmen plus the player: 3 give 4, while 5 would give 6 and are cut to 4
    // with a warning. A negative count is raised to none without a word, leaving the player alone.
    for (const Case c : {Case{0, 1, false}, Case{3, 4, false}, Case{5, 4, true}, Case{-2, 1, false}}) {
        // The side of the pass before was local to the loop body and is already gone, so the
        // theatre can be emptied. On the first pass there is nothing to clear.
        theatre_.Clear();
        Load(4);
        auto side = MakeSide(1);
        vextest::LogCapture log;
        instantaction::Choices choices;
        choices.wingmen = c.wingmen;
        instantaction::Generate(*side, choices, manager_.Seed(), routes_);
        ASSERT_EQ(side->NumMissions(), 1) << c.wingmen;
        EXPECT_EQ(side->MissionAt(0)->Assigned(), c.aircraft) << c.wingmen;
        EXPECT_EQ(log.With("WARNING:").size(), c.warning ? 1u : 0u) << c.wingmen << log.All();
    }
}

// What one run produced, held as plain values and not pointers, since the second run builds new
// objects at other addresses. The defaulted comparison covers all the fields, so a field added
// here is compared too.
struct EnemyPicture {
    std::vector<int> sizes, targets;
    std::vector<int32_t> points;  // start and patrol, raw
    uint16_t seed = 0;
    friend bool operator==(const EnemyPicture&, const EnemyPicture&) = default;
};

TEST_F(InstantActionTest, TheSameSeedBuildsTheSameEnemyTwice) {
    EnemyPicture pictures[2];
    for (EnemyPicture& picture : pictures) {
        theatre_.Clear();
        // Reset before Load and not just before Generate, so that draws made while loading and
        // basing are repeated as well.
        manager_.Seed().SetSeed(7);
        Load(9);
        auto side = MakeSide(2);
        Recorder routes;
        instantaction::Choices choices;
        choices.enemyAircraft = 7;
        choices.minimumFlight = 2;
        choices.maximumFlight = 4;
        choices.enemySkill = 2;
        instantaction::Generate(*side, choices, manager_.Seed(), routes);
        for (int i = 0; i < side->NumMissions(); ++i) {
            picture.sizes.push_back(side->MissionAt(i)->Assigned());
            picture.targets.push_back(side->MissionAt(i)->Target()->ZoneId());
        }
        // Six raw numbers per flight, start then patrol. Raw values make the comparison exact,
        // with no tolerance to hide a small drift.
        for (const Recorder::Cap& cap : routes.caps)
            for (const WOPosition* at : {&cap.start, &cap.patrol})
                picture.points.insert(picture.points.end(), {at->x.Raw(), at->y.Raw(), at->z.Raw()});
        // The seed left over shows a change in the number of draws even where the flights happen
        // to come out alike.
        picture.seed = manager_.Seed().Seed();
        int total = 0;
        for (int size : picture.sizes) total += size;
        EXPECT_EQ(total, 7);
        EXPECT_EQ(routes.caps.size(), picture.sizes.size());
    }
    // Two empty pictures would also be equal, so the comparison means something only if flights
    // were built.
    EXPECT_FALSE(pictures[0].sizes.empty());
    EXPECT_EQ(pictures[0], pictures[1]);
}

TEST_F(InstantActionTest, StartsAndEndsLieWithinTheSkillsBands) {
    for (const int skill : {0, 2}) {
        for (const bool fixed : {false, true}) {
            theatre_.Clear();
            Load(9);
            auto side = MakeSide(2);
            Recorder routes;
            instantaction::Choices choices;
            choices.enemyAircraft = 8;
            choices.minimumFlight = 2;
            choices.maximumFlight = 2;
            choices.enemySkill = skill;
            // With fixed set the start distance is not drawn and stays at the near edge of the
            // band. It has to be set before Generate runs.
            types_.fixed = fixed;
            instantaction::Generate(*side, choices, manager_.Seed(), routes);
            // Equal minimum and maximum leave no choice of size, so 8 aircraft in twos make
            // exactly 4 flights.
            ASSERT_EQ(routes.caps.size(), 4u);
            // Skill 0 gives 41000 and 10500, skill 2 gives 63000 and 31500. Both limits are
            // exclusive, hence the - 1 in the checks.
            const double far = 41000 + 11000 * skill, end = 10500 * (skill + 1);
            for (size_t i = 0; i < routes.caps.size(); ++i) {
                const Recorder::Cap& cap = routes.caps[i];
                const WOPosition centre = theatre_.Zone(cap.flight->Target()->ZoneId())->Position();
                // Flight i starts 20000 further out than flight i - 1. At skill 0 the fourth
                // flight lies between 30000 + 60000 = 90000 and 40999 + 60000 = 100999.
                const double out = Flat(cap.start, centre), spacing = 20000.0 * static_cast<double>(i);
                if (fixed) {
                    EXPECT_NEAR(out, 30000.0 + spacing, 0.01) << skill << " " << i;
                } else {
                    EXPECT_GE(out, 30000.0 + spacing - 0.01) << skill << " " << i;
                    EXPECT_LE(out, far - 1 + spacing + 0.01) << skill << " " << i;
                }
                // The patrol end gets no spacing: however late the flight comes in the list, it
                // stays within the same radius of its target.
                EXPECT_LE(Flat(cap.patrol, centre), end - 1 + 0.01) << skill << " " << i;
                EXPECT_EQ(cap.start.z.Raw(), cap.patrol.z.Raw());
            }
        }
    }
}

// Draws of the enemy: per flight the squadron, the size when m < n, then
// per flight target, altitude, distance (unless fixed), angle, radius, angle.
TEST_F(InstantActionTest, AFlightOfTheMinimumSizeMakesNoSizeDraw) {
    bool sawSplit = false, sawWhole = false;
    // Whether three aircraft split depends on the size drawn, so seeds are tried until both
    // outcomes have been seen.
    for (uint16_t start = 1; start < 60 && !(sawSplit && sawWhole); ++start) {
        theatre_.Clear();
        Load(9);
        auto side = MakeSide(2);
        // Seeded after the side is made, so that the draws counted below are those of Generate
        // alone.
        manager_.Seed().SetSeed(start);
        instantaction::Choices choices;
        choices.enemyAircraft = 3;
        choices.minimumFlight = 2;
        choices.maximumFlight = 4;
        instantaction::Generate(*side, choices, manager_.Seed(), routes_);
        RandSeed expected(start);
        int draws = 0;
        if (side->NumMissions() == 2) {
            sawSplit = true;
            EXPECT_EQ(side->MissionAt(0)->Assigned(), 2);
            EXPECT_EQ(side->MissionAt(1)->Assigned(), 1);
            // A first flight of 2 leaves 1 aircraft, less than the minimum, so its size needs no
            // draw: squadron, size, squadron make 3, and six route draws for each of the two
            // flights make 15 in all.
            draws = 3 + 2 * 6;
        } else {
            ASSERT_EQ(side->NumMissions(), 1);
            sawWhole = true;
            EXPECT_EQ(side->MissionAt(0)->Assigned(), 3);
            // A first flight of 3 uses up the aircraft: squadron and size, then six route draws, 8
            // in all.
            draws = 2 + 6;
        }
        // A second generator from the same start is stepped that many times; ending on the same
        // seed shows that no draw was added or lost.
        for (int i = 0; i < draws; ++i) expected.Next();
        EXPECT_EQ(manager_.Seed().Seed(), expected.Seed()) << start;
    }
    EXPECT_TRUE(sawSplit);
    EXPECT_TRUE(sawWhole);
}

TEST_F(InstantActionTest, WithoutNodesOrObjectivesNothingIsBuilt) {
    Load(9, false);
    auto enemy = MakeSide(2);
    vextest::LogCapture log;
    // Taken after the side is made. The seed must not move, so the check for objectives has to
    // come before the first draw.
    const uint16_t before = manager_.Seed().Seed();
    instantaction::Choices choices;
    choices.enemyAircraft = 4;
    instantaction::Generate(*enemy, choices, manager_.Seed(), routes_);
    EXPECT_EQ(enemy->NumMissions(), 0);
    EXPECT_TRUE(enemy->Candidates(9).empty());
    EXPECT_EQ(manager_.Seed().Seed(), before);
    EXPECT_TRUE(log.Has("ERROR: Instant action: no objective node")) << log.All();

    // No enemy aircraft asked for: nothing, and no error.
    {
        // A capture of its own, so that the error logged above is not counted here.
        vextest::LogCapture quiet;
        choices.enemyAircraft = 0;
        instantaction::Generate(*enemy, choices, manager_.Seed(), routes_);
        EXPECT_TRUE(quiet.With("ERROR:").empty());
    }

    // The side refers to the theatre and has to go before the theatre is cleared.
    enemy.reset();
    theatre_.Clear();
    auto player = std::make_unique<SideManager>(manager_, theatre_, table_, 1, types_);
    vextest::LogCapture empty;
    // The choices still ask for no enemy aircraft, but side 1 is the player's and is held to the
    // check for nodes all the same.
    instantaction::Generate(*player, choices, manager_.Seed(), routes_);
    EXPECT_EQ(player->NumMissions(), 0);
    EXPECT_TRUE(empty.Has("ERROR: Instant action: side 1 has no active nodes")) << empty.All();
}

TEST_F(InstantActionTest, ASquadronWithoutFreeAircraftIsPassedOver) {
    Load(9);
    // Set before MakeSide, which creates the squadrons from it: 8 aircraft in fours make two
    // squadrons, and the four assigned below use up the first.
    table_.stock.records = {Stock(kFighter, 8, 4)};
    auto side = MakeSide(2);
    ASSERT_EQ(side->NumSquadrons(), 2);
    ASSERT_TRUE(side->SquadronAt(0)->AssignAircraft(4));
    instantaction::Choices choices;
    choices.enemyAircraft = 8;
    choices.minimumFlight = 4;
    choices.maximumFlight = 4;
    instantaction::Generate(*side, choices, manager_.Seed(), routes_);
    // Eight aircraft in fours would be two flights, but only the second squadron has four free.
    // The rest of the request is dropped.
    ASSERT_EQ(side->NumMissions(), 1);
    EXPECT_EQ(side->MissionAt(0)->GetSquadron(), side->SquadronAt(1));
}

TEST(InstantActionOffset, TurnsInDoubleAndRoundsHalfAwayFromZero) {
    // Raw positions count 1/256 of a unit, so 256 * 100 is 100.0. Angle 0 points along x, and 100
    // + 1000 gives the 1100 expected below.
    const WOPosition centre = WOPosition::FromRaw(256 * 100, -256 * 50, 0);
    const WOPosition east = instantaction::Offset(centre, 1000, 0.0f, Fint(5000.0));
    EXPECT_EQ(east.x.Raw(), 256 * 1100);
    EXPECT_EQ(east.y.Raw(), -256 * 50);
    EXPECT_EQ(east.z.Raw(), 256 * 5000);
    // At 2 radians the cosine is about -0.416 and the sine about 0.909, so the offsets are near
    // -12484 and 27279 and both signs get rounded. The angle is widened before the cosine, as
    // float arithmetic could tip the last raw unit.
    const float a = 2.0f;
    const WOPosition turned = instantaction::Offset(centre, 30000, a, Fint(0.0));
    EXPECT_EQ(turned.x.Raw() - centre.x.Raw(), Fint(30000.0 * std::cos(double(a))).Raw());
    EXPECT_EQ(turned.y.Raw() - centre.y.Raw(), Fint(30000.0 * std::sin(double(a))).Raw());
}

}  // namespace
