/*
 * Checks one side's battle manager against a small mission world: detection passes, destroyed and
 * finished flights, and launches from the reserve. The fixture installs the object manager, sensor
 * model, campaign and simulator that the manager works with, and takes them out again after the
 * test. A test files flights, starts them at a chosen game time, calls the manager, and reads back
 * group marks, the undetected list, flight start times or the simulator's state. Detection levels
 * come from a table, so a test decides which sensor sees which group and can check which pairs
 * were asked about.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "campaign/campaign.h"
#include "campaign/theatdesc.h"
#include "control/battlemgr.h"
#include "control/sensor.h"
#include "outside/tessel/tessel.h"
#include "shell/belowterr.h"
#include "shell/gameclock.h"
#include "shell/simulator.h"
#include "tests/support/testsupport.h"
#include "tests/world/worldtest.h"
#include "tests/world/wotest.h"

namespace {

using worldtest::At;
using worldtest::TestFlight;

// Create for a side that already has a manager returns that same manager. Sides other than 1 and 2
// give null, and Destroy accepts a side that has no manager.
TEST(BattleMgr, OneInstancePerSideOneAndTwo) {
    EXPECT_EQ(BattleMgr::Get(1), nullptr);
    BattleMgr* red = BattleMgr::Create(1);
    BattleMgr* blue = BattleMgr::Create(2);
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    EXPECT_NE(red, blue);
    EXPECT_EQ(BattleMgr::Create(1), red);
    EXPECT_EQ(BattleMgr::Get(2)->Side(), 2);
    EXPECT_EQ(BattleMgr::Create(3), nullptr);
    EXPECT_EQ(BattleMgr::Get(0), nullptr);
    BattleMgr::Destroy(1);
    BattleMgr::Destroy(2);
    BattleMgr::Destroy(7);
    EXPECT_EQ(BattleMgr::Get(1), nullptr);
    EXPECT_EQ(BattleMgr::Get(2), nullptr);
}

// Levels by (sensor owner, group); every question is recorded.
class Detections : public SensorModel {
public:
    // The question is recorded before the lookup, so it counts even when the answer is 0. A pair
    // missing from the table reads as level 0, and find, unlike operator[], adds no entry for it.
    int DetectGroup(const Sensor& sensor, WOGroup* group) override {
        asked.emplace_back(sensor.Owner(), group);
        auto it = levels.find({sensor.Owner(), group});
        return it == levels.end() ? 0 : it->second;
    }
    bool Asked(const WorldObject* owner, const WOGroup* group) const {
        for (const auto& [o, g] : asked)
            if (o == owner && g == group) return true;
        return false;
    }

    std::map<std::pair<const WorldObject*, const WOGroup*>, int> levels;
    std::vector<std::pair<const WorldObject*, const WOGroup*>> asked;
};

// A ridge 2000 units high across x = 5000 .. 6000.
class Ridge : public TerrainHeights {
public:
    Fint MaxHeight() const override { return Fint(2000.0); }
    // Both edges belong to the ridge and y plays no part, so a sight line from x = 1000 to x =
    // 9000 must cross it, while one that ends at x = 3000 does not.
    Fint PageMaxHeight(const WOPosition& at) const override {
        return at.x >= Fint(5000.0) && at.x <= Fint(6000.0) ? Fint(2000.0) : Fint();
    }
    Fint Height(const WOPosition& at) const override { return PageMaxHeight(at); }
};

constexpr uint16_t kSensorSite = 60;
const TheatreDesc kTheatre(1, 16383, 16383);

class BattleMgrTest : public wotest::World {
protected:
    // The sensor site has to be in both the property table and the type table before the two-table
    // Start receives them, because Make(kSensorSite) depends on the world built there.
    void SetUp() override {
        objprop::Database properties = wotest::Properties();
        objprop::Record& site = properties.Add(14, kSensorSite);
        site.SetNames("Sensor site");
        site.SetClass(WOFlags::kPassive, 128, 0, true);
        site.base().hitPoints = 100;
        wodtable::Table types = wotest::ObjectTypes();
        types.Add({kSensorSite, {"Create_TestObject", "", "", "", "", "", ""}});
        Start(properties, types);
        GameClock::ResetGame();
        manager.UseTheatreDesc(&kTheatre);
        g_ObjectManager = &manager;
        SetSensorModel(&model);
        Campaign::Create();
        BattleMgr::UseSimulator(&simulator);
        red = BattleMgr::Create(1);
        // Create may hand back an existing manager, so Clear puts the next detection time to 0 and
        // empties the undetected list whichever one it was.
        red->Clear();
    }
    // The managers go first, while the simulator, campaign and object manager they use still
    // exist. Mission objects are destroyed while g_ObjectManager is still set. The simulator,
    // model and manager are members of the fixture, so no global may keep pointing at them
    // afterwards.
    void TearDown() override {
        BattleMgr::Destroy(1);
        BattleMgr::Destroy(2);
        BattleMgr::UseSimulator(nullptr);
        Campaign::Destroy();
        SetSensorModel(nullptr);
        SetTerrainHeights(nullptr);
        manager.DestroyMissionObjects();
        g_ObjectManager = nullptr;
        GameClock::ResetGame();
        Stop();
    }
    // A started flight of one member.
    TestFlight* Flight(int number, int side, const WOPosition& at, int mission = 0, uint8_t flags = 0) {
        // The flight is built by groups and released from it before the manager files it, so the
        // returned pointer is only borrowed. Mission and flags are already set when the manager
        // receives it.
        TestFlight* flight = groups.Flight({at}, number, 0, side);
        flight->mission = mission;
        flight->SetFlightFlags(flags);
        manager.FileMissionGroup(groups.Release(flight));
        return flight;
    }
    // The clock is set before StartDueFlights because that call decides by game time which flights
    // are due. This overload would hide the base's Start that SetUp calls with two tables, hence
    // the using declaration after it.
    void Start(uint32_t ms) {
        manager.CreateMissionObjects(nullptr, nullptr);
        GameClock::SetGameTime(ms);
        manager.StartDueFlights();
    }
    using wotest::World::Start;
    static bool Marked(const WOGroup* group, int side) { return group->Flags() & BattleMgr::DetectedMark(side); }

    vextest::LogCapture log;
    worldtest::World groups;
    ObjectManager manager{nullptr};
    Detections model;
    Simulator simulator;
    BattleMgr* red = nullptr;
};

// A pass sets the next one 60000 ms after the current time: 5000 + 60000 = 65000.
TEST_F(BattleMgrTest, FirstPassAfterClearRunsAtOnceAndTheNextAMinuteLater) {
    TestFlight* enemy = Flight(0, 2, At(1000, 1000, 500));
    Start(5000);
    red->Process();
    EXPECT_EQ(red->NextDetectionTime(), 65000u);
    EXPECT_TRUE(log.Has("Battle manager of side 1: 0 of 1 flights detected at 5000 ms"));
    EXPECT_EQ(red->Undetected().Count(), 1);
    EXPECT_EQ(red->Undetected()[0], enemy);

    // One millisecond early nothing runs. The due time itself counts as due, and moves the next
    // pass to 65000 + 60000 = 125000.
    GameClock::SetGameTime(64999);
    red->Process();
    EXPECT_EQ(red->NextDetectionTime(), 65000u);
    GameClock::SetGameTime(65000);
    red->Process();
    EXPECT_EQ(red->NextDetectionTime(), 125000u);
    // The clock still stands at 65000. Without Clear the next Process would wait until 125000;
    // with the time back at 0 it runs at once and arrives at 125000 again.
    red->Clear();
    EXPECT_EQ(red->NextDetectionTime(), 0u);
    EXPECT_EQ(red->Undetected().Count(), 0);
    red->Process();
    EXPECT_EQ(red->NextDetectionTime(), 125000u);
}

// The undetected list and the marks are separate: with no sensor at work both flights are listed,
// yet the mark set beforehand survives.
TEST_F(BattleMgrTest, WithoutEarlyWarningOrPlatformsNoMarkChanges) {
    TestFlight* marked = Flight(0, 2, At(1000, 1000, 500));
    TestFlight* unmarked = Flight(1, 2, At(2000, 1000, 500));
    marked->SetFlags(marked->Flags() | BattleMgr::DetectedMark(1));
    Start(1000);
    red->Process();
    EXPECT_TRUE(Marked(marked, 1));
    EXPECT_FALSE(Marked(unmarked, 1));
    EXPECT_EQ(red->Undetected().Count(), 2);
    EXPECT_TRUE(model.asked.empty());
}

TEST_F(BattleMgrTest, PlatformsTestOnlyWhatTheEarlyWarningMissedAndTerrainHidesFlights) {
    TestFlight* awacs = Flight(0, 1, At(0, 0, 8000), BattleMgr::kEarlyWarningMission);
    TestFlight* seenByAwacs = Flight(1, 2, At(3000, 0, 500));
    TestFlight* inTheOpen = Flight(2, 2, At(3000, 2000, 500));
    TestFlight* behindRidge = Flight(3, 2, At(9000, 0, 500));
    // Marked before: a flight no sensor detects loses its mark.
    behindRidge->SetFlags(behindRidge->Flags() | BattleMgr::DetectedMark(1));
    red->RegisterFlight(awacs);
    ASSERT_TRUE(red->HasEarlyWarning());
    // Making the site is enough to put it in the platform view; no call to the manager is needed.
    wotest::TestObject* site = Make(kSensorSite, false, 1);
    ASSERT_EQ(red->PlatformView().Count(), 1);
    site->Position() = At(1000, 0, 10);
    Ridge ridge;
    SetTerrainHeights(&ridge);
    WorldObject* lead = awacs->FirstMember();
    model.levels[{lead, seenByAwacs}] = 3;
    model.levels[{site, inTheOpen}] = 2;
    // This is the highest level in the table, so only terrain can keep the flight hidden. The line
    // from the site at height 10 to the flight at height 500 is at about 255 when it reaches x =
    // 5000, far below the ridge's 2000.
    model.levels[{site, behindRidge}] = 5;
    Start(1000);
    red->Process();

    EXPECT_TRUE(Marked(seenByAwacs, 1));
    EXPECT_TRUE(Marked(inTheOpen, 1));
    EXPECT_FALSE(Marked(behindRidge, 1));
    // A flight the early warning has found is not put to the platforms. The one behind the ridge
    // is put to the model and still ends up unmarked, so a level alone is not enough.
    EXPECT_FALSE(model.Asked(site, seenByAwacs));
    EXPECT_TRUE(model.Asked(site, behindRidge));
    ASSERT_EQ(red->Undetected().Count(), 2);  // the awacs itself and the hidden flight
    EXPECT_EQ(red->Undetected()[1], behindRidge);
    EXPECT_FALSE(Marked(seenByAwacs, 2));  // the other side's mark is its own
}

TEST_F(BattleMgrTest, LosingTheEarlyWarningFlightClearsTheSidesMarks) {
    TestFlight* awacs = Flight(0, 1, At(0, 0, 8000), BattleMgr::kEarlyWarningMission);
    TestFlight* enemy = Flight(1, 2, At(3000, 0, 500));
    red->RegisterFlight(awacs);
    model.levels[{awacs->FirstMember(), enemy}] = 4;
    Start(1000);
    red->Process();
    ASSERT_TRUE(Marked(enemy, 1));
    // The second mark shows that the loss clears only the bit of side 1 and leaves the rest of the
    // group's flags alone.
    enemy->SetFlags(enemy->Flags() | BattleMgr::DetectedMark(2));
    red->GroupDestroyed(awacs);
    EXPECT_FALSE(red->HasEarlyWarning());
    EXPECT_FALSE(Marked(enemy, 1));
    EXPECT_TRUE(Marked(enemy, 2));
    EXPECT_EQ(red->Undetected().Count(), 0);
    EXPECT_EQ(manager.ActiveFlights().Count(), 1);
}

TEST_F(BattleMgrTest, ARegeneratableMissionIsDueAfterItsDelay) {
    GenerationRequest request;
    // Mission 3 may return after 120000 ms. The strike has that mission and is lost at 10000, so
    // it is due at 130000; the patrol has mission 4 and does not come back.
    request.SetRegeneration(3, 120000);
    Campaign::Instance()->SetGenerationRequest(&request);
    TestFlight* strike = Flight(0, 1, At(1000, 0, 500), 3);
    TestFlight* patrol = Flight(1, 1, At(2000, 0, 500), 4);
    Start(10000);
    red->Process();
    ASSERT_EQ(red->Undetected().Count(), 2);

    red->GroupDestroyed(strike);
    EXPECT_EQ(strike->StartTime(), 130000);
    EXPECT_EQ(manager.NextFlightStartTime(), 130000);
    EXPECT_EQ(red->Undetected().Count(), 1);
    red->GroupDestroyed(patrol);
    EXPECT_EQ(manager.ActiveFlights().Count(), 0);
    EXPECT_EQ(manager.WaitingFlights().Count(), 1);  // only the regenerated one waits
    EXPECT_EQ(red->Undetected().Count(), 0);

    // Without a request nothing regenerates.
    Campaign::Instance()->SetGenerationRequest(nullptr);
    // Same mission number as the strike, so only the missing request makes the difference. It is
    // filed after Start and needs its own StartDueFlights; the strike, due at 130000, keeps
    // waiting because the clock still reads 10000.
    TestFlight* late = Flight(2, 1, At(3000, 0, 500), 3);
    manager.StartDueFlights();
    red->GroupDestroyed(late);
    EXPECT_EQ(manager.WaitingFlights().Count(), 1);
}

TEST_F(BattleMgrTest, TheTransportEndsOnlyACaptureTheFlagGame) {
    TestFlight* ours = Flight(0, 1, At(1000, 0, 500), BattleMgr::kTransportMission);
    TestFlight* theirs = Flight(1, 2, At(2000, 0, 500), BattleMgr::kTransportMission);
    Start(1000);
    Campaign::Instance()->SetPlayerSide(1);
    red->FlightDone(ours);
    EXPECT_EQ(simulator.State(), Simulator::kRunning);  // not a flag game

    // The game type's request names the player's side; the player's own
    // choice comes after it.
    Campaign::Instance()->SelectGenerationType(Campaign::kCaptureTheFlag);
    Campaign::Instance()->SetPlayerSide(1);
    red->FlightDone(theirs);
    EXPECT_EQ(simulator.State(), Simulator::kFlagGameLost);
    // The state has to be running again before the next flight is reported, since a pending state
    // is not replaced.
    simulator.SetState(Simulator::kRunning);
    red->FlightDone(ours);
    EXPECT_EQ(simulator.State(), Simulator::kFlagGameWon);
    simulator.SetState(Simulator::kEndMission);
    red->FlightDone(ours);  // a state already pending stays
    EXPECT_EQ(simulator.State(), Simulator::kEndMission);
}

TEST_F(BattleMgrTest, InterceptorsAndTransportsLaunchFromTheReserve) {
    TestFlight* caller = Flight(0, 1, At(1000, 0, 500), 2);
    TestFlight* interceptor = Flight(1, 1, At(0, 0, 0), BattleMgr::kInterceptMission, Flight::kWaitsForBattleManager);
    Start(1000);
    // The reserve holds only an interceptor, which does not count as a transport.
    EXPECT_FALSE(red->LaunchTransport());
    ASSERT_TRUE(red->LaunchWaitingFlight(caller));
    // The launched interceptor carries its caller's id as its second id, which ties it to the
    // flight that asked for help.
    EXPECT_EQ(interceptor->SecondId(), caller->Id());
    EXPECT_FALSE(red->LaunchWaitingFlight(caller));  // none left
    EXPECT_EQ(manager.ActiveFlights().Count(), 2);
}

}  // namespace
