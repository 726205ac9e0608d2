// Flights made from tasking elements: members by owner code, start modes,
// waypoint arrival and the patrol shuttle, the low-fidelity steps, contact
// searches; legions and clusters from their records.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "campaign/airbase.h"
#include "campaign/campaign.h"
#include "campaign/loadout.h"
#include "campaign/theatdesc.h"
#include "campaign/theatre.h"
#include "theatre/avail.h"
#include "outside/settings/settings.h"
#include "shell/gameclock.h"
#include "tests/control/realbase.h"
#include "tests/support/testsupport.h"
#include "tests/world/worldtest.h"
#include "tests/world/wotest.h"
#include "world/flight.h"
#include "world/aircraft.h"
#include "world/legion.h"
#include "world/objman.h"
#include "world/wobject.h"

namespace {

using worldtest::At;

// SetUp gives the manager the address of this description, so it has to outlive every fixture; at
// file scope it does.
const TheatreDesc kTheatre(1, 16383, 16383);

// Detects the groups it is given and counts its passes.
class TestSensor : public FlightSensor {
public:
    // Far beyond the greatest distance the contact tests use, 40000 units. Detect does not consult
    // it either, so a group that goes unnoticed was dropped by the flight's own rules.
    float MaximumRange() const override { return 100000.0f; }
    void Detect(int selector, BlockList<WOGroup*>& out) override {
        // Counted before the selector is looked at, so a call for another kind of group is a pass
        // too. The interval test relies on one search making one call.
        ++passes;
        // The groups are passed on as they are, with no check of side, height or distance. That
        // leaves the filtering to the flight, which is what the contact tests measure.
        if (selector == kEnemyGroups)
            for (WOGroup* group : groups) out.Append(group);
    }
    // Not owned. The contact tests fill it before the sensor is moved into the flight, with groups
    // that belong to a separate test world.
    std::vector<WOGroup*> groups;
    int passes = 0;
};

// Makes a waypoint with the fields the tests vary. The defaults are a speed of 200 and radar usage
// 3, the usage with the 10 second search interval. Times and the opposition are not set here;
// tests that need them fill them in afterwards.
Waypoint Point(int type, int x, int y, int z, int speed = 200, int radar = 3) {
    Waypoint w;
    // The casts narrow without a check: type and radar usage have to fit 8 bits, the speed 16.
    w.type = static_cast<uint8_t>(type);
    w.position = At(x, y, z);
    w.speed = static_cast<uint16_t>(speed);
    w.radarUsage = static_cast<uint8_t>(radar);
    return w;
}

// A named legion of the mission: side 2, the number, at the position.
WOID AddLegion(MissionTheatre& mission, int number, const WOPosition& at, std::initializer_list<uint16_t> types) {
    // Allocated singly because the mission is handed the pointer; nothing here deletes it.
    auto* legion = new BackCompatPlacedGroup;
    legion->SetName("Battery");
    WOID id;
    // With kGroupMember in the member field the id stands for the group as a whole. The same value
    // finds the made legion through FindGroup and can serve as a waypoint's opposition.
    id.Set(WOGroup::kLegion, 2, number, WOID::kGroupMember);
    legion->SetId(id);
    legion->SetPosition(at);
    for (uint16_t type : types) legion->AddMember(type);
    mission.AddPlacedGroup(legion, false, 2);
    return id;
}

// Gives each test a world with an object manager, an air base and a squadron flying from it.
// Flights are made in two steps: Element builds a tasking element, which a test may still change,
// and Make constructs the flight from it. SetUp publishes the manager, the group database and the
// theatre through globals and statics, so TearDown has to clear them again or the next test would
// find pointers to dead objects.
class FlightTest : public wotest::World {
protected:
    void SetUp() override {
        wotest::World::SetUp();
        // Time sets an absolute clock shared by all tests, so it starts from the reset state here
        // and is left that way in TearDown.
        GameClock::ResetGame();
        Campaign::Create();
        // Needs the world that the base class's SetUp has just made.
        manager = std::make_unique<ObjectManager>(wod.get());
        manager->UseTheatreDesc(&kTheatre);
        g_ObjectManager = manager.get();
        SetGroupDatabase(wod.get());
        // The number of the base added next. A flight finds its home through the squadron's
        // requested base, so the two numbers must agree.
        squadron.SetRequestedBaseId(5);
        // A real air base: its runway north through (10000, 10000).
        base = realbase::AddField(theatre, 5, 1, 10000, 10000, 0, "Flight Field");
        // Held by the class and not by a flight, so it applies to every flight made until TearDown
        // clears it.
        Flight::SetTheatre(&theatre);
    }
    void TearDown() override {
        Flight::SetTheatre(nullptr);
        // Flights go first, while the manager and the world still exist: a flight with an active
        // target view takes it out of the world when it is destroyed.
        flights.clear();
        manager.reset();
        g_ObjectManager = nullptr;
        SetGroupDatabase(nullptr);
        Campaign::Destroy();
        GameClock::ResetGame();
        wotest::World::TearDown();
    }
    // An element of count AI aircraft on the route, side 1, number 1.
    AirTaskingOrderElement& Element(int count, std::vector<Waypoint> route, int startMode = Flight::kAirborne) {
        // Replaces the element made before, so a reference from an earlier call to Element or
        // Lineout no longer holds after this.
        element = std::make_unique<AirTaskingOrderElement>();
        WOID id;
        id.Set(WOGroup::kFlight, 1, 1, WOID::kGroupMember);
        element->SetId(id);
        // The element gets the address of the fixture's squadron, so a change to the squadron
        // after the flight is made still shows in its home base.
        element->SetSquadron(&squadron);
        element->SetStartPosition(static_cast<uint8_t>(startMode));
        // A default; the test of waypoint states sets its own mission before it calls Make.
        element->SetMission(7);
        element->AssignAircraft(count, true);
        element->DefineLineout(0);
        for (const Waypoint& w : route) element->Waypoints().Append(w);
        return *element;
    }
    // Lineout i of the element made last.
    AircraftLineout& Lineout(int i) { return *element->Lineout(i); }
    // Constructs the flight and keeps it until flights is cleared. The vector holds owning
    // pointers, so its growth moves those and not the flights, and a pointer returned earlier
    // stays good. Changes to lineouts or the mission have to be made before this call.
    Flight* Make(const AirTaskingOrderElement& e) {
        flights.push_back(std::make_unique<Flight>(e));
        return flights.back().get();
    }
    // Sets the clock to an absolute time, not a step forward. Seconds become whole milliseconds
    // with the rest cut off: 75.5 gives 75500.
    static void Time(float seconds) { GameClock::SetGameTime(static_cast<uint32_t>(seconds * 1000.0f)); }

    // Collects messages over the whole test, so a test that loops over cases has to compare with a
    // count taken before the case.
    vextest::LogCapture log;
    std::unique_ptr<ObjectManager> manager;
    // Holds the air base. Tests that make legions and clusters use a mission of their own beside
    // it.
    MissionTheatre theatre;
    // The field added in SetUp, number 5 of side 1; the start mode test reads its parking,
    // threshold and approach positions from here.
    TheatreBaseCATC* base = nullptr;
    Squadron squadron{ObjectAvailability{wotest::kAircraft}, 1};
    // The element made last. A test that releases it to a mission must call Element again before
    // it uses Lineout.
    std::unique_ptr<AirTaskingOrderElement> element;
    std::vector<std::unique_ptr<Flight>> flights;
};

// The leader's offset from the waypoint it is flying to, and whether that counts as arrival.
struct ArrivalCase {
    int dx, dy, dz;
    bool reached;
};

TEST_F(FlightTest, AWaypointIsReachedWithinAThousandUnitsHorizontallyWhateverTheHeight) {
    // The offset (600, 800) is exactly 1000 units long, so the limit itself still counts as
    // reached, and neither 20000 units above nor 3000 below matters. One unit more, 1001, is not
    // reached.
    const ArrivalCase cases[] = {
        {1000, 0, 0, true}, {1000, 0, 20000, true}, {600, 800, -3000, true}, {1001, 0, 0, false}, {0, 1002, 0, false},
    };
    for (const ArrivalCase& c : cases) {
        Flight* flight = Make(Element(1, {Point(1, 0, 0, 1000), Point(1, 5000, 0, 1000), Point(1, 9000, 0, 1000)}));
        // A new flight is already heading for waypoint 1, since waypoint 0 is where it starts.
        ASSERT_EQ(flight->CurrentIndex(), 1);
        flight->FirstMember()->Position() = At(5000 + c.dx, c.dy, 1000 + c.dz);
        flight->WaypointProgress();
        EXPECT_EQ(flight->CurrentIndex(), c.reached ? 2 : 1) << c.dx << "," << c.dy << "," << c.dz;
    }
}

// A lineout's custom loadout goes into its member's record (which the
// aircraft load their stores from); the others name none.
TEST_F(FlightTest, AMemberWhoseLineoutCarriesACustomLoadoutFliesIt) {
    AirTaskingOrderElement& e = Element(2, {Point(1, 0, 0, 1000), Point(1, 5000, 0, 1000)});
    auto* custom = new CustomLoadoutComposition;
    custom->AppendEntry(41, 3);
    custom->SetNumWeaponTypes(1);
    // Has to come before Make, because the members are created from the lineouts when the flight
    // is constructed. Only the second lineout gets a loadout, so the first shows the default.
    Lineout(1).SetCustomLoadout(custom);
    Flight* flight = Make(e);
    ASSERT_EQ(flight->Count(), 2);
    const auto* plain = dynamic_cast<const wotest::TestObject*>(flight->Member(0));
    const auto* own = dynamic_cast<const wotest::TestObject*>(flight->Member(1));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(own, nullptr);
    // Compares addresses: the member's record refers to the very composition set on the lineout,
    // not to a copy.
    EXPECT_EQ(own->customLoadout, custom);
    EXPECT_EQ(plain->customLoadout, nullptr);  // its mission's standard stores
}

TEST_F(FlightTest, ATypeSixWaypointShuttlesBetweenItAndTheOneBefore) {
    // The point of type 6 has index 3, after the one of type 4 at index 2. The ordinary waypoint
    // behind them, index 4, is there to show that the flight does not go on to it.
    Flight* flight = Make(Element(1, {Point(0, 0, 0, 1000), Point(1, 5000, 0, 1000), Point(4, 10000, 0, 1000),
                                      Point(6, 10000, 5000, 1000), Point(1, 0, 9000, 1000)}));
    std::vector<int> visited;
    for (int i = 0; i < 8; ++i) {
        const Waypoint* current = flight->CurrentWaypoint();
        // Putting the leader right on the current waypoint makes each WaypointProgress call an
        // arrival.
        flight->FirstMember()->Position() = current->position;
        flight->WaypointProgress();
        visited.push_back(flight->CurrentIndex());
    }
    // Arriving at 1 leads to 2 and arriving at 2 leads to 3. From 3 the flight turns back to 2,
    // and so on without end, so index 4 never appears.
    EXPECT_EQ(visited, (std::vector<int>{2, 3, 2, 3, 2, 3, 2, 3}));
    EXPECT_EQ(flight->State(), STATE_PATROL);
}

TEST_F(FlightTest, ALoFiStepOverSeveralLegsHandlesEachArrival) {
    Flight* flight = Make(Element(2, {Point(0, 0, 0, 1000), Point(1, 3000, 0, 1000), Point(1, 6000, 0, 1000),
                                      Point(1, 9000, 0, 1000), Point(1, 12000, 0, 1000), Point(1, 50000, 0, 1000)}));
    flight->SetActivityLevel(WOGroup::kActivityLow);
    ASSERT_EQ(flight->State(), STATE_WAYPOINTS);
    // 3000 units a leg at 200 per second: 15 s a leg; 50 s pass three
    // waypoints and leave the flight 1000 units into the fourth leg.
    flight->LoFiUpdate(50.0f, false);
    // Waypoints 1, 2 and 3 are passed at 15, 30 and 45 seconds, which leaves the flight on its way
    // to number 4.
    EXPECT_EQ(flight->CurrentIndex(), 4);
    int arrivals = 0;
    // The comparison yields 0 or 1, so the sum counts the lines that report an arrival.
    for (const std::string& line : log.lines()) arrivals += line.find("reached waypoint") != std::string::npos;
    EXPECT_EQ(arrivals, 3) << log.All();
    // The last 5 seconds at 200 add 1000 units to x = 9000. The wingman is held to the same x as
    // the lead.
    for (int i = 0; i < flight->Count(); ++i) EXPECT_NEAR(flight->Member(i)->Position().x.Float(), 10000.0f, 1.0f);
    // The time left to the next waypoint: 2000 units from 10000 to 12000 at 200 per second.
    EXPECT_NEAR(flight->LoFiTime(), 10.0f, 0.01f);
}

// Legs of no length use up no time, so a long step on a shuttle between such points could go on
// arriving for ever. The step has to stop by a count of arrivals and not by the time left: here at
// most 3 waypoints plus 1.
TEST_F(FlightTest, CoincidentWaypointsOnAShuttleEndTheStepAfterAFewArrivals) {
    Flight* flight = Make(Element(1, {Point(0, 0, 0, 1000), Point(4, 0, 0, 1000), Point(6, 0, 0, 1000)}));
    flight->SetActivityLevel(WOGroup::kActivityLow);
    flight->LoFiUpdate(100000.0f, false);
    int arrivals = 0;
    for (const std::string& line : log.lines()) arrivals += line.find("reached waypoint") != std::string::npos;
    EXPECT_GE(arrivals, 1);
    EXPECT_LE(arrivals, flight->Route().Count() + 1);
}

TEST_F(FlightTest, AWaypointSpeedOfZeroIsFlownAtCruiseSpeedWithOneWarningPerFlight) {
    // All four waypoints have speed 0, so a warning given per waypoint or per leg would show up as
    // more than one line.
    Flight* flight = Make(Element(1, {Point(0, 0, 0, 1000, 0), Point(1, 3000, 0, 1000, 0), Point(1, 6000, 0, 1000, 0),
                                      Point(1, 9000, 0, 1000, 0)}));
    flight->SetActivityLevel(WOGroup::kActivityLow);
    // At the cruise speed of 150, 45 seconds cover 6750 units, which passes the waypoints at 3000
    // and 6000.
    flight->LoFiUpdate(45.0f, false);
    EXPECT_GT(flight->CurrentIndex(), 1);
    EXPECT_NEAR(std::hypot(flight->LoFiVelocity().x.Float(), flight->LoFiVelocity().y.Float()), 150.0f, 0.5f);
    EXPECT_EQ(log.With("WARNING: flight 1 of side 1 has a waypoint speed of 0").size(), 1u) << log.All();
}

TEST_F(FlightTest, RadarUsageSetsTheContactSearchInterval) {
    // Seconds between searches, indexed by the waypoint's radar usage: higher usage searches more
    // often.
    const float intervals[] = {32000.0f, 60.0f, 30.0f, 10.0f};
    for (int radar = 0; radar < 4; ++radar) {
        Flight* flight =
            Make(Element(1, {Point(0, 0, 0, 1000), Point(1, 5000, 0, 1000), Point(1, 9000, 0, 1000, 200, radar)}));
        // The usage under test is on the last waypoint only. Arriving at the one before makes it
        // current, and the interval is taken from it.
        flight->FirstMember()->Position() = At(5000, 0, 1000);
        flight->WaypointProgress();
        EXPECT_EQ(flight->SearchInterval(), intervals[radar]) << radar;
    }
}

TEST_F(FlightTest, RadarUsageZeroSearchesOnlyEvery32000Seconds) {
    Flight* flight = Make(Element(1, {Point(0, 0, 0, 1000), Point(1, 5000, 0, 1000), Point(1, 9000, 0, 1000, 200, 0)}));
    auto owned = std::make_unique<TestSensor>();
    // The flight takes ownership of the sensor, so this plain pointer is kept to read the pass
    // count afterwards.
    TestSensor* sensor = owned.get();
    flight->SetSensor(std::move(owned));
    Time(1.0f);
    flight->FirstMember()->Position() = At(5000, 0, 1000);
    flight->WaypointProgress();
    Time(2.0f);
    // The first search runs at once, long interval or not; the interval counts from here, at 2
    // seconds.
    flight->ContactSearch();
    EXPECT_EQ(sensor->passes, 1);
    for (float t : {100.0f, 1000.0f, 31000.0f}) {
        Time(t);
        flight->ContactSearch();
    }
    EXPECT_EQ(sensor->passes, 1);
    // 32001 seconds after the search at 2, just past the interval of 32000. At 31000 it was not
    // yet due.
    Time(32003.0f);
    flight->ContactSearch();
    EXPECT_EQ(sensor->passes, 2);
}

// Offers the same two enemy flights at three skill levels. With level 0 the flight ignores what
// its sensor reports; with 1 or 5 it takes the closer one as its opposition.
TEST_F(FlightTest, SkillFactorZeroNeverTakesContactAndAnySkillTakesTheNearest) {
    worldtest::World others;
    worldtest::TestFlight* far = others.Flight({At(9000, 0, 3000)}, 7, 0, 2);
    worldtest::TestFlight* near = others.Flight({At(4000, 0, 3000)}, 8, 0, 2);
    for (int level : {0, 1, 5}) {
        Flight* flight = Make(Element(1, {Point(0, 0, 0, 1000), Point(1, 50000, 0, 1000)}));
        auto owned = std::make_unique<TestSensor>();
        // The farther flight comes first in the list, so taking the first group reported would
        // fail the test.
        owned->groups = {far, near};
        flight->SetSensor(std::move(owned));
        flight->SetSkillFactor(level);
        Time(static_cast<float>(level + 1));
        // At the same height as both enemies, so the distances are plainly 9000 and 4000 units.
        flight->FirstMember()->Position() = At(0, 0, 3000);
        flight->ContactSearch();
        EXPECT_EQ(flight->HasOppositionContact(), level != 0) << level;
        EXPECT_EQ(flight->Opposition(), level != 0 ? near : nullptr) << level;
    }
}

// Each contact breaks one rule and keeps the other: the first is only 1000 units away but at
// height 100, the second is at a good height but 40000 units away. If either rule were lost, one
// of them would be taken.
TEST_F(FlightTest, ContactsNearTheGroundAndOutsideTheReactionRangeAreIgnored) {
    worldtest::World others;
    worldtest::TestFlight* low = others.Flight({At(1000, 0, 100)}, 7, 0, 2);
    worldtest::TestFlight* away = others.Flight({At(40000, 0, 3000)}, 8, 0, 2);
    Flight* flight = Make(Element(1, {Point(0, 0, 0, 1000), Point(1, 50000, 0, 1000)}));
    auto owned = std::make_unique<TestSensor>();
    owned->groups = {low, away};
    flight->SetSensor(std::move(owned));
    Time(1.0f);
    flight->FirstMember()->Position() = At(0, 0, 3000);
    flight->ContactSearch();
    EXPECT_FALSE(flight->HasOppositionContact());
}

// Owner codes: controller kind, player and local bits, the player flight.
struct OwnerCase {
    // One code per lineout; the length of this list is also the number of aircraft in the flight.
    std::vector<int> owners;
    // What each member should show, by the same index as owners, so these lists must be just as
    // long.
    std::vector<bool> player, local, controller;
    // Expected of the flight as a whole: true as soon as one member is a human player's, as with
    // the codes 0 and 1 together.
    bool playerFlight;
    bool warns;
};

TEST_F(FlightTest, OwnerCodesGiveControllersMemberFlagsAndThePlayerFlight) {
    // Code 0 is a player simulated here, 1 an AI aircraft simulated here with a controller, 2
    // neither a player nor simulated here, and 3 a player simulated elsewhere.
    const OwnerCase cases[] = {
        {{1, 1}, {false, false}, {true, true}, {true, true}, false, false},
        {{0, 1}, {true, false}, {true, true}, {false, true}, true, false},
        {{2}, {false}, {false}, {false}, false, false},
        // Another human player: a player flight with no member simulated here.
        {{3, 3}, {true, true}, {false, false}, {false, false}, true, false},
        // Unrecognised: the record's flags stay as they were (simulated here).
        {{9}, {false}, {true}, {false}, false, true},
    };
    for (const OwnerCase& c : cases) {
        const int count = static_cast<int>(c.owners.size());
        AirTaskingOrderElement& e = Element(count, {Point(0, 0, 0, 1000), Point(1, 50000, 0, 1000)});
        // Overwrites the owners that Element assigned. This has to happen before Make, which reads
        // them to set the members' flags.
        for (int i = 0; i < count; ++i) Lineout(i).SetOwner(static_cast<uint8_t>(c.owners[i]));
        // The log keeps the lines of earlier cases, so a warning shows only as an increase over
        // this count.
        const size_t warnings = log.With("WARNING: Unrecognised owner").size();
        Flight* flight = Make(e);
        ASSERT_EQ(flight->Count(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(flight->Member(i)->IsPlayer(), c.player[i]) << c.owners[i];
            EXPECT_EQ(flight->Member(i)->IsLocal(), c.local[i]) << c.owners[i];
            // Only the AI slot names a controller in the test world.
            EXPECT_EQ(flight->Member(i)->Controller() != nullptr, c.controller[i]) << c.owners[i];
            // Members are numbered from 0 in the order of the lineouts.
            EXPECT_EQ(flight->Member(i)->Id().Member(), i);
        }
        EXPECT_EQ(flight->HumanHeld(), c.playerFlight) << c.owners[0];
        EXPECT_EQ(log.With("WARNING: Unrecognised owner").size() > warnings, c.warns);
    }
}

TEST_F(FlightTest, SkillLevelsOutsideZeroToFiveAreClampedWithAWarning) {
    MissionSettings* settings = PlayerMissionSettings();
    ASSERT_NE(settings, nullptr);
    // These settings live outside the fixture, so they are saved and put back or later tests would
    // run with level 9. The check for null comes first, and nothing between the change and the
    // restoration can end the test early.
    const int saved[] = {settings->AircraftSkillLevel(1), settings->AircraftSkillLevel(2)};
    settings->SetAircraftSkillLevel(1, 9);
    settings->SetAircraftSkillLevel(2, 9);
    Flight* flight = Make(Element(1, {Point(0, 0, 0, 1000), Point(1, 50000, 0, 1000)}));
    // Restored before the flight is examined: it has taken its skill from the settings while being
    // constructed.
    settings->SetAircraftSkillLevel(1, saved[0]);
    settings->SetAircraftSkillLevel(2, saved[1]);
    // Level 9 is cut to 5, the highest, which corresponds to a factor of 1.
    EXPECT_EQ(flight->SkillFactor(), 1.0f);
    EXPECT_EQ(log.With("WARNING: skill level 9 of flight 1").size(), 1u) << log.All();
}

// The aircraft fly along their noses: the lo-fi legs and the airborne
// start must turn every member's nose along the leg it moves on, or the
// full simulation flies them off the other way when the detail rises.
TEST_F(FlightTest, LoFiLegsAndTheAirborneStartPointEveryNoseAlongTheLeg) {
    // Directions in x and y. All four diagonals are included because an angle with a swapped axis
    // or a wrong sign can still look right on some of them.
    const int legs[][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {0, -1}, {-1, 0}};
    for (const auto& leg : legs) {
        const std::vector<Waypoint> route = {Point(0, 20000, 20000, 1000),
                                             Point(1, 20000 + 5000 * leg[0], 20000 + 5000 * leg[1], 1000),
                                             Point(1, 20000, 20000, 1000)};
        Flight* flight = Make(Element(2, route));
        // The square root of 2 for the diagonals and 1 for the straight legs; dividing by it turns
        // the sum in the lambda into a cosine.
        const float length = std::hypot(float(leg[0]), float(leg[1]));
        const auto along = [&](const WorldObject* member) {
            Mat3x3 m;
            // Row 0 of the orientation matrix is the nose direction. Its product with the leg is 1
            // only if the nose points level along it, and -1 if it points straight back; the
            // tolerance of 0.001 allows about 2.5 degrees.
            const Vectort<float> nose = member->GetOrientation(m).Row(0);
            return (nose.x * leg[0] + nose.y * leg[1]) / length;
        };
        EXPECT_NEAR(along(flight->FirstMember()), 1.0f, 1e-3f) << leg[0] << "," << leg[1] << " airborne start";
        flight->SetActivityLevel(WOGroup::kActivityLow);
        // One second at speed 200 covers 200 units, so the members are still on the first leg,
        // which is at least 5000 long.
        flight->LoFiUpdate(1.0f, false);
        for (int i = 0; i < flight->Count(); ++i)
            EXPECT_NEAR(along(flight->Member(i)), 1.0f, 1e-3f) << leg[0] << "," << leg[1] << " member " << i;
    }
}

// Makes the same two-ship flight in each of the four start modes. Parked, runway and approach
// starts take their positions from the home base, while the airborne start takes position and
// speed from the first waypoint.
TEST_F(FlightTest, StartModesPlaceTheMembers) {
    const std::vector<Waypoint> route = {Point(0, 20000, 10000, 2000), Point(1, 20000, 30000, 2000)};

    Flight* parked = Make(Element(2, route, Flight::kParked));
    EXPECT_EQ(parked->State(), STATE_PARKED);
    for (int i = 0; i < 2; ++i) {
        // The test's members are no aircraft and have no place of their own.
        const auto* aircraft = dynamic_cast<const AirObject*>(parked->Member(i));
        const ParkID park = aircraft ? aircraft->Park() : ParkID::Null();
        EXPECT_EQ(parked->Member(i)->Position(), base->ParkingSpotPosition(park));
        EXPECT_TRUE(parked->Member(i)->Flags().HasState(WOFlags::kOnGround));
    }
    // The lead alone begins in the parked state; its wingman waits until the lead has moved off.
    EXPECT_EQ(parked->MemberState(0), STATE_PARKED);
    EXPECT_EQ(parked->MemberState(1), STATE_WAIT);

    Flight* runway = Make(Element(2, route, Flight::kOnRunway));
    EXPECT_EQ(runway->State(), STATE_RUNWAY);
    EXPECT_EQ(runway->MemberState(0), STATE_TAKEOFF);
    // Lined up one behind the other on the runway north from its threshold,
    // side by side half a span apart.
    const WOPosition threshold = base->RunwayThreshold(ParkID::Null());
    // The wingman stands level with the threshold and the lead 30 units further north, with 15
    // units between them sideways.
    EXPECT_EQ(runway->Member(1)->Position().y, threshold.y);
    EXPECT_NEAR(runway->Member(0)->Position().y.Float() - threshold.y.Float(), 30.0f, 0.01f);
    EXPECT_NEAR(runway->Member(0)->Position().x.Float() - runway->Member(1)->Position().x.Float(), 15.0f, 0.01f);
    EXPECT_EQ(runway->Member(0)->Speed(), 0.0f);

    Flight* airborne = Make(Element(2, route, Flight::kAirborne));
    EXPECT_EQ(airborne->State(), STATE_WAYPOINTS);
    EXPECT_EQ(airborne->FirstMember()->Position(), route[0].position);
    // The speed of the first waypoint, which Point sets to 200 by default.
    EXPECT_EQ(airborne->FirstMember()->Speed(), 200.0f);
    EXPECT_EQ(airborne->MemberState(1), STATE_WING_FORMATION);

    Flight* approach = Make(Element(2, route, Flight::kOnApproach));
    EXPECT_EQ(approach->State(), STATE_WAYPOINTS);
    EXPECT_EQ(approach->FirstMember()->Position(), base->RunwayInitialPoint(ParkID::Null()));
    // An approach speed of its own, not the 200 the waypoints ask for.
    EXPECT_EQ(approach->FirstMember()->Speed(), 113.0f);
    EXPECT_EQ(approach->ReferencePosition(), base->position);
}

TEST_F(FlightTest, TheHomeBaseIsTheOneTheSquadronFliesFrom) {
    Flight* flight = Make(Element(1, {Point(0, 0, 0, 1000), Point(1, 50000, 0, 1000)}));
    EXPECT_EQ(flight->HomeBase(), base);
    // No base has the number 6. The flight was made while the squadron still asked for 5, so the
    // home base is looked up at each call and not stored at construction.
    squadron.SetRequestedBaseId(6);
    EXPECT_EQ(flight->HomeBase(), nullptr);
    EXPECT_EQ(flight->HomeATC(), nullptr);
}

TEST_F(FlightTest, CheckOppositionTakesOnlyAnotherSidesFlightWithMembers) {
    worldtest::World others;
    worldtest::TestFlight* enemy = others.Flight({At(0, 0, 3000)}, 7, 0, 2);
    worldtest::TestFlight* friendly = others.Flight({At(0, 0, 3000)}, 8, 0, 1);
    worldtest::TestGroup* legion = others.Group(WOGroup::kLegion, WOFlags::kGroundForce, {At(0, 0, 0)}, 9, 2);
    Flight* flight = Make(Element(1, {Point(0, 0, 0, 1000), Point(1, 50000, 0, 1000)}));
    // The three that must be refused come before the enemy, while there is no contact yet: a
    // flight of the same side, an enemy group that is no flight, and null, which is allowed.
    flight->CheckOpposition(friendly);
    flight->CheckOpposition(legion);
    flight->CheckOpposition(nullptr);
    EXPECT_FALSE(flight->HasOppositionContact());
    flight->CheckOpposition(enemy);
    EXPECT_EQ(flight->Opposition(), enemy);
    EXPECT_TRUE(flight->HasOppositionContact());
}

// A flight's fight with an opponent is logged once, however often its
// members rejoin and go back into the fight; another opponent is a new one.
TEST_F(FlightTest, AnEngagementIsLoggedOncePerOpponent) {
    worldtest::World others;
    worldtest::TestFlight* first = others.Flight({At(0, 0, 3000)}, 7, 0, 2);
    worldtest::TestFlight* second = others.Flight({At(0, 0, 3000)}, 8, 0, 2);
    Flight* flight = Make(Element(1, {Point(0, 0, 0, 1000), Point(1, 50000, 0, 1000)}));
    Time(75.5f);
    flight->CheckOpposition(first);
    // Three rounds of fighting and rejoining against one opponent; only the first may write a
    // line.
    for (int i = 0; i < 3; ++i) {
        flight->SetState(STATE_DOGFIGHT);
        flight->SetState(STATE_REJOIN);
        flight->SetState(STATE_WAYPOINTS);
    }
    flight->CheckOpposition(second);
    flight->SetState(STATE_DOGFIGHT);
    // Back to the first opponent, which is logged a second time: the flight compares with the last
    // opponent it logged and keeps no list of all it has fought.
    flight->CheckOpposition(first);
    flight->SetState(STATE_DOGFIGHT);
    EXPECT_EQ(log.With("STATUS: Engagement"),
              (std::vector<std::string>{"STATUS: Engagement at 75.5 s: flight 1 of side 1, against flight 7 of side 2",
                                        "STATUS: Engagement at 75.5 s: flight 1 of side 1, against flight 8 of side 2",
                                        "STATUS: Engagement at 75.5 s: flight 1 of side 1, against flight 7 of side 2"}))
        << log.All();
}

// Waypoint times in the tasking element count from the flight's start. Setting a start of 5000
// moves 100 to 5100 and 900 to 5900 in the flight's own route.
TEST_F(FlightTest, SetStartTimeShiftsEveryWaypointTime) {
    Waypoint a = Point(0, 0, 0, 1000), b = Point(1, 50000, 0, 1000);
    a.timeAtWaypoint = 100;
    b.timeAtWaypoint = 900;
    Flight* flight = Make(Element(1, {a, b}));
    flight->SetStartTime(5000);
    EXPECT_EQ(flight->StartTime(), 5000);
    EXPECT_EQ(flight->Route()[0].timeAtWaypoint, 5100);
    EXPECT_EQ(flight->Route()[1].timeAtWaypoint, 5900);
}

TEST_F(FlightTest, ALeadsDeathHandsTheSensorAndStateToTheNextMember) {
    Flight* flight = Make(Element(3, {Point(0, 0, 0, 1000), Point(1, 50000, 0, 1000)}));
    // Both pointers are taken before the kill, because the members move up afterwards and index 1
    // then means another aircraft.
    WorldObject* lead = flight->FirstMember();
    WorldObject* next = flight->Member(1);
    flight->CommandLead(STATE_ATTACK);
    ASSERT_TRUE(flight->KillMember(lead, nullptr, nullptr));
    EXPECT_EQ(flight->FirstMember(), next);
    EXPECT_EQ(flight->Sensor().boundTo, next);
    // Index 0 is now the former wingman, and it carries on with the attack the dead lead had been
    // ordered into.
    EXPECT_EQ(flight->MemberState(0), STATE_ATTACK);
}

TEST_F(FlightTest, WaypointTypesSetTheStateAndOnlyDefenceSuppressionWatchesTargets) {
    struct Case {
        // The type of the waypoint flown to, the type of the one before it and the flight's
        // mission; together they decide the state and the target view.
        int type, previous, mission;
        int32_t state;
        bool view;
    };
    // Type 3 ahead gives the attack, while release and patrol come from the type just left, 7 or
    // 5. The first two rows differ only in the mission, which shows that the view depends on it.
    const Case cases[] = {
        {2, 1, Flight::kDefenceSuppression, STATE_WAYPOINTS, true},
        {2, 1, 1, STATE_WAYPOINTS, false},
        {3, 1, 1, STATE_ATTACK, false},
        {1, 7, 1, STATE_RELEASE, false},
        {1, 5, 1, STATE_PATROL, false},
        {1, 1, 1, STATE_WAYPOINTS, false},
    };
    // The world may have views of its own, so the test compares with this count.
    const int views = wod->ViewCount();
    for (const Case& c : cases) {
        AirTaskingOrderElement& e = Element(1, {Point(c.previous, 0, 0, 1000), Point(c.type, 50000, 0, 1000)});
        e.SetMission(c.mission);
        Flight* flight = Make(e);
        flight->ApplyWaypointState();
        EXPECT_EQ(flight->State(), c.state) << c.type << " after " << c.previous;
        EXPECT_EQ(flight->TargetViewActive(), c.view) << c.type << " after " << c.previous;
    }
    // The one active target view is registered until its flight goes.
    EXPECT_EQ(wod->ViewCount(), views + 1);
    // Destroys all six flights; the one with a view has to unregister it, or the world would keep
    // a pointer to a dead flight.
    flights.clear();
    EXPECT_EQ(wod->ViewCount(), views);
}

// At high activity an attack its pilots have flown (or found nothing for)
// is not started again on the way to the same bombing waypoint.
TEST_F(FlightTest, AtHiFiAFlownAttackIsNotStartedAgainForTheSameWaypoint) {
    Flight* flight = Make(Element(2, {Point(1, 0, 0, 1000), Point(3, 50000, 0, 1000), Point(1, 90000, 0, 1000)}));
    flight->SetActivityLevel(WOGroup::kActivityHigh);
    flight->ApplyWaypointState();
    ASSERT_EQ(flight->State(), STATE_ATTACK);
    // One completion is enough to take this flight of two out of the attack at the next update,
    // and another one ends the rejoin.
    flight->CountCompletion();
    flight->HiFiUpdate(0.0f, 0.0f);
    ASSERT_EQ(flight->State(), STATE_REJOIN);
    flight->CountCompletion();
    // The bombing waypoint is still the current one, so applying its state anew would start the
    // attack again; the further frames would catch it if it happened late.
    for (int frame = 0; frame < 3; ++frame) {
        flight->HiFiUpdate(0.0f, 0.0f);
        EXPECT_EQ(flight->State(), STATE_WAYPOINTS) << "frame " << frame;
    }
}

// Attacking without an opposition flight, the pilots are given the members
// of the group the bombing waypoint names, in turn.
TEST_F(FlightTest, AnAttackWithoutAnOppositionFlightTakesTheWaypointsTarget) {
    MissionTheatre mission;
    // Two members, so that taking them in turn can be told apart from repeating one.
    const WOID target = AddLegion(mission, 4, At(50000, 0, 0), {wotest::kWreck, wotest::kWreck});
    manager->CreateMissionObjects(wod.get(), &mission);
    WOGroup* battery = manager->FindGroup(target);
    ASSERT_NE(battery, nullptr);
    ASSERT_EQ(battery->Count(), 2);

    Waypoint bomb = Point(3, 50000, 0, 1000);
    // The waypoint names its target by group id, and the flight has to find the group from that.
    bomb.opposition = target;
    Flight* flight = Make(Element(2, {Point(1, 0, 0, 1000), bomb, Point(1, 90000, 0, 1000)}));
    flight->ApplyWaypointState();
    ASSERT_EQ(flight->State(), STATE_ATTACK);
    WorldObject* first = flight->NextOppositionMember();
    WorldObject* second = flight->NextOppositionMember();
    // Either member may come first; what matters is that the second call gives the other one and
    // the third begins again.
    EXPECT_TRUE((first == battery->Member(0) && second == battery->Member(1)) ||
                (first == battery->Member(1) && second == battery->Member(0)));
    EXPECT_EQ(flight->NextOppositionMember(), first);
    // The flight goes before the battery it is attacking, and the mission's objects go before the
    // local mission they were made from.
    flights.clear();
    manager->DestroyMissionObjects();
}

TEST_F(FlightTest, AtHiFiARollingLeadTakesTheFlightIntoTheTakeOff) {
    struct Case {
        int startMode;
        float speed;
        int32_t state, wingman;
    };
    // The limits are exclusive: more than 40 on the runway, more than 10 when parked. On the
    // runway the wingman starts its take-off together with the lead; from parking it only moves on
    // from waiting to parked.
    const Case cases[] = {
        {Flight::kOnRunway, 40.0f, STATE_RUNWAY, STATE_WAIT},
        {Flight::kOnRunway, 41.0f, STATE_TAKEOFF, STATE_TAKEOFF},
        {Flight::kParked, 10.0f, STATE_PARKED, STATE_WAIT},
        {Flight::kParked, 11.0f, STATE_TAKEOFF, STATE_PARKED},
    };
    for (const Case& c : cases) {
        Flight* flight = Make(Element(2, {Point(0, 0, 0, 1000), Point(1, 50000, 0, 1000)}, c.startMode));
        flight->SetActivityLevel(WOGroup::kActivityHigh);
        // Stands in for the lead's roll: the flight reads its speed from here at the next update.
        flight->FirstMember()->Orient()->SetAuxA(c.speed);
        flight->HiFiUpdate(0.0f, 0.0f);
        EXPECT_EQ(flight->State(), c.state) << c.startMode << " at " << c.speed;
        EXPECT_EQ(flight->MemberState(1), c.wingman) << c.startMode << " at " << c.speed;
    }
}

// ---- group creation through the object manager

TEST_F(FlightTest, TheMissionsGroupsAreMadeAndAnAllDeadClusterGoesAtOnce) {
    MissionTheatre mission;
    Element(2, {Point(0, 0, 0, 1000), Point(1, 5000, 0, 1000)});
    // The mission is given the element itself, so the fixture lets go of it and will not delete it
    // a second time.
    mission.AddFlight(element.release(), false, 1);
    auto* legion = new BackCompatPlacedGroup;
    legion->SetName("Battery");
    WOID legionNumber;
    legionNumber.Set(WOGroup::kLegion, 2, 4, WOID::kGroupMember);
    legion->SetId(legionNumber);
    legion->SetPosition(At(3000, 3000, 0));
    legion->AddMember(wotest::kWreck);
    legion->AddMember(wotest::kWreck);
    mission.AddPlacedGroup(legion, false, 2);
    for (int number : {1, 2}) {
        auto* cluster = new MultiStaticGroup;
        cluster->SetName("Hangars");
        WOID id;
        id.Set(WOGroup::kCluster, 2, number, WOID::kGroupMember);
        cluster->SetId(id);
        // Of a type that leaves nothing behind.
        for (int dead = 0; dead < 2; ++dead)
            cluster->AddMember(new PermanentGroundObject(wotest::kPassive, 100, At(3500, 3500, 0)));
        // Damage 100 means destroyed and 10 only damaged, so cluster 2 keeps one member and
        // cluster 1 has none.
        if (number == 2) cluster->AddMember(new PermanentGroundObject(wotest::kPassive, 10, At(3500, 3500, 0)));
        mission.AddStaticGroup(cluster, false);
    }
    worldtest::Recorder steps;
    // Attached before the objects are made, so that all removals from creation on are noted.
    manager->SetRecorder(&steps);
    manager->CreateMissionObjects(wod.get(), &mission);
    EXPECT_TRUE(log.Has("Flight: created flight 1 of side 1, 2 aircraft")) << log.All();
    WOID legionId;
    legionId.Set(WOGroup::kLegion, 2, 4, WOID::kGroupMember);
    ASSERT_NE(manager->FindGroup(legionId), nullptr);
    EXPECT_EQ(manager->FindGroup(legionId)->Count(), 2);
    ASSERT_EQ(manager->Clusters().Count(), 2);
    // Picks the clusters by their member count, so the test does not depend on the order in which
    // the manager lists them.
    WOGroup* empty = manager->Clusters()[0]->Count() == 0 ? manager->Clusters()[0] : manager->Clusters()[1];
    WOGroup* standing = empty == manager->Clusters()[0] ? manager->Clusters()[1] : manager->Clusters()[0];
    EXPECT_EQ(empty->GroupNumber(), 1);
    ASSERT_EQ(standing->Count(), 1);
    // The damage in the record is carried over to the object made from it.
    EXPECT_EQ(standing->Member(0)->Damage(), 10);
    // Removals are carried out at the end of the frame, so the empty cluster could still be
    // examined above.
    manager->EndFrame();
    std::vector<const void*> removed;
    for (size_t i = 0; i < steps.steps.size(); ++i)
        if (steps.steps[i] == "removal") removed.push_back(steps.subjects[i]);
    // Compares addresses only and does not look into the group, which has been removed by now.
    EXPECT_EQ(removed, std::vector<const void*>{empty});
    // The recorder is a local of this test. It is detached before the remaining objects are
    // destroyed, so the manager keeps no pointer to it.
    manager->SetRecorder(nullptr);
    manager->DestroyMissionObjects();
}

// A member of a type the object-type table does not name, or names without
// an object class, is reported and left out; the rest of its group stands.
TEST_F(FlightTest, MembersOfTypesTheTablesDoNotNameAreLeftOutWithAnError) {
    constexpr uint16_t kUnnamed = 4000;
    MissionTheatre mission;
    // The valid type stands between the two bad ones, so the loop has to go on after an error and
    // not stop at it.
    AddLegion(mission, 1, At(3000, 3000, 0), {kUnnamed, wotest::kWreck, wotest::kNoFactory});
    auto* cluster = new MultiStaticGroup;
    cluster->SetName("Hangars");
    WOID clusterId;
    clusterId.Set(WOGroup::kCluster, 2, 1, WOID::kGroupMember);
    cluster->SetId(clusterId);
    for (const uint16_t type : {uint16_t{wotest::kPassive}, kUnnamed})
        cluster->AddMember(new PermanentGroundObject(type, 0, At(3500, 3500, 0)));
    mission.AddStaticGroup(cluster, false);
    manager->CreateMissionObjects(wod.get(), &mission);
    EXPECT_EQ(log.With("ERROR: Battery has a member of type 4000, which has no object class: not made").size(), 1u)
        << log.All();
    EXPECT_EQ(log.With("ERROR: Battery has a member of type " + std::to_string(wotest::kNoFactory)).size(), 1u);
    EXPECT_EQ(log.With("ERROR: Hangars has a member of type 4000").size(), 1u);
    WOID id;
    id.Set(WOGroup::kLegion, 2, 1, WOID::kGroupMember);
    ASSERT_NE(manager->FindGroup(id), nullptr);
    // One of three members is left, and the group itself is still registered under its id.
    EXPECT_EQ(manager->FindGroup(id)->Count(), 1);
    ASSERT_EQ(manager->Clusters().Count(), 1);
    EXPECT_EQ(manager->Clusters()[0]->Count(), 1);
    manager->DestroyMissionObjects();
}

TEST_F(FlightTest, AnUnrecognisedLegionOwnerWarnsAndMakesMembersWithoutController) {
    PlacedGroup group;
    WOID id;
    id.Set(WOGroup::kLegion, 2, 1, WOID::kGroupMember);
    group.SetId(id);
    // Not a known owner code. Unlike a player's code, which ends the program, it gives a warning
    // and the member is still made.
    group.SetOwner(7);
    group.AddMember(wotest::kWreck);
    Legion legion(group);
    ASSERT_EQ(legion.Count(), 1);
    EXPECT_EQ(legion.Member(0)->Controller(), nullptr);
    EXPECT_EQ(log.With("WARNING: Unrecognised owner").size(), 1u);
    // The legion is a local that no manager looks after, so its members are destroyed by hand
    // before it goes.
    legion.DestroyMembers();
}

// A battery of ground forces: a radar (function 4) and two launchers.
class BatteryTest : public wotest::World {
protected:
    // Type numbers that SetUp enters in both the property table and the object-type table; a
    // member needs both entries.
    static constexpr uint16_t kRadar = 40, kLauncher = 41;
    void SetUp() override {
        objprop::Database properties = wotest::Properties();
        wodtable::Table types = wotest::ObjectTypes();
        // The two types differ in name, in function and in the flag that only the radar has. The
        // function is what marks a unit as a radar.
        for (auto [type, function] : {std::pair<uint16_t, int>{kRadar, 4}, {kLauncher, 1}}) {
            objprop::Record& r = properties.Add(5, type);
            r.SetNames(type == kRadar ? "Radar" : "Launcher");
            r.SetClass(WOFlags::kGroundForce, 1, function, type == kRadar);
            r.base().hitPoints = 100;
            types.Add({type, {"Create_GroundForce", "", "", "", "", "", ""}});
        }
        // Starts the world with its own tables, which must be complete by now, instead of calling
        // the base class's SetUp.
        Start(properties, types);
        SetGroupDatabase(wod.get());
    }
    void TearDown() override {
        SetGroupDatabase(nullptr);
        Stop();
    }
};

TEST_F(BatteryTest, LosingTheLastRadarHoldsDownTheOtherUnits) {
    vextest::LogCapture log;
    PlacedGroup group;
    WOID id;
    id.Set(WOGroup::kLegion, 2, 1, WOID::kGroupMember);
    group.SetId(id);
    group.SetPosition(At(3000, 3000, 0));
    // The order is radar, launcher, radar, launcher, so after the first kill the remaining radar
    // stands at index 1.
    for (uint16_t type : {kRadar, kLauncher, kRadar, kLauncher}) group.AddMember(type);
    Legion legion(group);
    ASSERT_EQ(legion.Count(), 4);
    // An unchecked cast. It holds because both types are made by the ground force factory.
    auto suppressed = [&](int i) { return static_cast<CombatObject*>(legion.Member(i))->Suppressed(); };
    WorldObject* first = legion.Member(0);
    legion.KillMember(first, nullptr, nullptr);  // another radar is left
    ASSERT_EQ(legion.Count(), 3);
    // The units go on as before while one radar is left.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(suppressed(i), 0) << i;
    WorldObject* last = legion.Member(1);
    ASSERT_EQ(last->Type(), kRadar);
    legion.KillMember(last, nullptr, nullptr);
    ASSERT_EQ(legion.Count(), 2);
    // With no radar left, both launchers are held down.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(suppressed(i), 1) << i;
    legion.DestroyMembers();
    wod->DeleteQueued();
}

using FlightDeathTest = FlightTest;

// The suite has a name ending in DeathTest so that GoogleTest runs it before the ordinary suites.
TEST_F(FlightDeathTest, APlayerOwnedLegionIsAFatalDataError) {
    PlacedGroup group;
    WOID id;
    id.Set(WOGroup::kLegion, 2, 1, WOID::kGroupMember);
    group.SetId(id);
    group.SetOwner(AircraftLineout::kLocalPlayer);
    group.AddMember(wotest::kWreck);
    // The constructor runs in a child process, so its abort does not end the test program, and the
    // message is matched against that process's error output. The braces matter: with parentheses
    // the statement would declare a new variable called group.
    EXPECT_DEATH(Legion{group}, "Player owned legion!!!");
}

}  // namespace
