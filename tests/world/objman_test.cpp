// The object manager's scheduling of flights, its end-of-frame order, group
// deaths and look-ups, and the groups' route cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/theatdesc.h"
#include "campaign/theatre.h"
#include "shell/gameclock.h"
#include "tests/support/testsupport.h"
#include "tests/world/worldtest.h"
#include "tests/world/wotest.h"
#include "world/objman.h"

namespace {

using worldtest::At;
using worldtest::Recorder;
using worldtest::TestFlight;
using worldtest::TestGroup;
using worldtest::World;

const TheatreDesc kTheatre(1, 16383, 16383);

class ObjectManagerTest : public testing::Test {
protected:
    // The game clock is shared by all tests, so it is reset here and again in TearDown; a time
    // left over from another test would make flights due too early.
    void SetUp() override {
        GameClock::ResetGame();
        manager.UseTheatreDesc(&kTheatre);
        manager.SetRecorder(&recorder);
        g_ObjectManager = &manager;
    }
    // The recorder is detached first, so tearing the mission down reports nothing to it. The
    // global pointer stays set until the groups are gone.
    void TearDown() override {
        manager.SetRecorder(nullptr);
        manager.DestroyMissionObjects();
        g_ObjectManager = nullptr;
        GameClock::ResetGame();
    }
    // A flight of the mission, handed to the manager.
    TestFlight* Flight(int number, int32_t start, int mission = 0, uint8_t flags = 0) {
        // Makes a flight of one member, spaced 100 apart by flight number. Mission and flags are
        // set before filing, and Release gives the group to the manager, so the returned pointer
        // is for looking only.
        TestFlight* flight = world.Flight({At(1000 + 100 * number, 1000, 500)}, number, start);
        flight->SetFlightFlags(flags);
        flight->mission = mission;
        manager.FileMissionGroup(world.Release(flight));
        return flight;
    }
    // The argument is the absolute game time, not the length of a frame: Frame(2500) followed by
    // Frame(3000) moves the clock on by 500.
    void Frame(uint32_t ms) {
        GameClock::SetGameTime(ms);
        manager.StartDueFlights();
    }
    // Copies a list into a vector so that its contents and their order can be compared in one
    // check.
    static std::vector<WOGroup*> List(const GroupList& list) { return {list.begin(), list.end()}; }

    vextest::LogCapture log;
    World world;  // outlives the manager: the members are the world's
    // Runs without an object database, because the members belong to the test world.
    ObjectManager manager{nullptr};
    Recorder recorder;
};

// The flights are filed out of order and sorted by start time. At 2500 those due at 1000 and 2000
// start together, and at 3000 the last one starts, so a start time equal to the clock counts as
// due. With none waiting, the next start time is -1.
TEST_F(ObjectManagerTest, WaitingFlightsStartInStartTimeOrder) {
    TestFlight* late = Flight(0, 3000);
    TestFlight* early = Flight(1, 1000);
    TestFlight* middle = Flight(2, 2000);
    TestFlight* past = Flight(3, 0);
    manager.CreateMissionObjects(nullptr, nullptr);
    EXPECT_EQ(List(manager.WaitingFlights()), (std::vector<WOGroup*>{past, early, middle, late}));
    EXPECT_EQ(manager.NextFlightStartTime(), 0);

    Frame(0);  // a start time in the past starts on the first frame
    EXPECT_EQ(List(manager.ActiveFlights()), (std::vector<WOGroup*>{past}));
    Frame(2500);
    EXPECT_EQ(List(manager.ActiveFlights()), (std::vector<WOGroup*>{past, early, middle}));
    EXPECT_EQ(manager.NextFlightStartTime(), 3000);
    Frame(3000);
    EXPECT_EQ(List(manager.ActiveFlights()), (std::vector<WOGroup*>{past, early, middle, late}));
    EXPECT_EQ(manager.NextFlightStartTime(), -1);
    // Started flights are updated each frame and start at the map's level.
    EXPECT_EQ(List(manager.ActiveGroups()), List(manager.ActiveFlights()));
    EXPECT_EQ(late->ActivityLevel(), WOGroup::kActivityLow);
}

// All three are due at 500, but their flag sends them to the reserve list, sorted by start times
// 100, 150 and 200, where they stay until TakeWaitingFlight asks for a mission and side.
TEST_F(ObjectManagerTest, ReserveFlightsWaitForABattleManagerAndTheListStopsAtTheFirstFutureOne) {
    TestFlight* first = Flight(0, 100, 8, Flight::kWaitsForBattleManager);
    TestFlight* second = Flight(1, 200, 8, Flight::kWaitsForBattleManager);
    TestFlight* other = Flight(2, 150, 13, Flight::kWaitsForBattleManager);
    manager.CreateMissionObjects(nullptr, nullptr);
    Frame(500);
    EXPECT_TRUE(manager.ActiveFlights().Count() == 0);
    EXPECT_EQ(List(manager.ReserveFlights()), (std::vector<WOGroup*>{first, other, second}));

    // Rescheduled into the future, the first reserve flight blocks the list
    // even though a later one would match.
    first->SetStartTime(5000);
    // The second flight also belongs to mission 8 and is due since 200, but the search ends at the
    // first entry, which now starts at 5000.
    EXPECT_EQ(manager.TakeWaitingFlight(8, 1, nullptr), nullptr);
    first->SetStartTime(100);
    EXPECT_EQ(manager.TakeWaitingFlight(13, 2, nullptr), nullptr);  // wrong side
    // The first entry is due again but belongs to another mission, so the search passes over it
    // and finds the second. A flight that is due but doesn't match is skipped; one still in the
    // future ends the search.
    EXPECT_EQ(manager.TakeWaitingFlight(13, 1, nullptr), other);
    EXPECT_EQ(manager.TakeWaitingFlight(8, 1, nullptr), first);
    // Taking a flight moves it from the reserve list to the active one, in the order taken and not
    // by start time.
    EXPECT_EQ(List(manager.ActiveFlights()), (std::vector<WOGroup*>{other, first}));
    EXPECT_EQ(List(manager.ReserveFlights()), (std::vector<WOGroup*>{second}));
}

TEST_F(ObjectManagerTest, EndFrameResolvesCollisionsThenKillsRemovalsRevivalsAndTheGrid) {
    TestFlight* a = Flight(0, 0);
    TestFlight* b = Flight(1, 0);
    manager.CreateMissionObjects(nullptr, nullptr);
    Frame(0);
    // The pair and both removals are merely queued at this point; EndFrame carries them out.
    manager.AddCollisionPair(a->FirstMember(), b->FirstMember(), 1);
    manager.QueueGroupRemoval(a);
    manager.QueueGroupRemoval(b);
    // Drops what was recorded while the flights started, so the indices into subjects count from
    // the collision: entries 6 and 7 are the two removals.
    recorder.steps.clear();
    manager.EndFrame();
    // The collision destroys both members (their type has no hit points),
    // at once while the pairs are resolved; each flight's death follows.
    EXPECT_EQ(recorder.steps, (std::vector<std::string>{"collide", "kill", "destroyed", "kill", "destroyed", "kills",
                                                        "removal", "removal", "revivals", "verify"}));
    // Removals run last in, first out.
    EXPECT_EQ(recorder.subjects[6], b);
    EXPECT_EQ(recorder.subjects[7], a);
    // Both flights have left the active list, though the lookup by id further down still finds the
    // first.
    EXPECT_EQ(manager.ActiveFlights().Count(), 0);
    // A removed group is never deleted: it stays findable until the mission
    // goes.
    EXPECT_EQ(manager.FindGroup(a->Id()), a);

    recorder.steps.clear();
    // A second pass without new work shows the steps that run regardless: no collision or removal
    // from the first frame is handled again.
    manager.EndFrame();  // the pairs went with the frame
    EXPECT_EQ(recorder.steps, (std::vector<std::string>{"kills", "revivals", "verify"}));
}

// The flight has two members, so the first removal must stay silent and the second must report the
// death.
TEST_F(ObjectManagerTest, RemovingTheLastMemberReportsTheDeathOnceBeforeTheListChanges) {
    TestFlight* flight = world.Flight({At(1000, 1000), At(1100, 1000)}, 4);
    manager.FileMissionGroup(world.Release(flight));
    manager.CreateMissionObjects(nullptr, nullptr);
    Frame(0);
    WorldObject* lead = flight->Member(0);
    WorldObject* wingman = flight->Member(1);
    recorder.steps.clear();

    EXPECT_TRUE(flight->RemoveMember(lead));
    EXPECT_TRUE(recorder.steps.empty());
    EXPECT_EQ(static_cast<worldtest::Thing*>(wingman)->index, 0);  // told its new index
    EXPECT_TRUE(flight->RemoveMember(wingman));
    ASSERT_EQ(recorder.steps, (std::vector<std::string>{"destroyed"}));
    // The value recorded with the death is the member count at that moment. A recorder that looks
    // at the group during the call can therefore still reach the last member.
    EXPECT_EQ(recorder.values[0], 1);  // the member was still listed
    EXPECT_EQ(flight->Count(), 0);
    // Removing the same member again fails and reports no second death.
    EXPECT_FALSE(flight->RemoveMember(wingman));
    EXPECT_EQ(recorder.steps.size(), 1u);
    // The emptied flight leaves both active lists at once, without waiting for the end of the
    // frame.
    EXPECT_EQ(manager.ActiveFlights().Count(), 0);
    EXPECT_EQ(manager.ActiveGroups().Count(), 0);
}

// Losing its last member sends the flight back to the waiting list instead of dropping it. It
// keeps its start time of 100, which at 200 has already passed.
TEST_F(ObjectManagerTest, AFlightThatRestartsWhenDestroyedWaitsAgainAtItsStartTime) {
    TestFlight* flight = Flight(0, 100, 0, Flight::kRestartsWhenDestroyed);
    manager.CreateMissionObjects(nullptr, nullptr);
    Frame(200);
    flight->RemoveMember(flight->FirstMember());
    EXPECT_EQ(List(manager.WaitingFlights()), (std::vector<WOGroup*>{flight}));
    EXPECT_EQ(manager.NextFlightStartTime(), 100);
}

// The legion takes part as soon as the mission is created, while the flight has to start first.
// Two calls therefore update the legion twice and the flight once, and the cluster not at all.
TEST_F(ObjectManagerTest, UpdateAllUpdatesEveryActiveGroupOnce) {
    TestFlight* flight = Flight(0, 0);
    TestGroup* legion = world.Group(WOGroup::kLegion, WOFlags::kGroundForce, {At(2000, 2000)}, 0);
    manager.FileMissionGroup(world.Release(legion));
    TestGroup* cluster = world.Group(WOGroup::kCluster, WOFlags::kPassive, {At(2000, 2000)}, 0);
    manager.FileMissionGroup(world.Release(cluster));
    manager.CreateMissionObjects(nullptr, nullptr);
    manager.UpdateAll();
    EXPECT_EQ(flight->updates, 0);  // still waiting
    Frame(0);
    // Members fly themselves only at medium and high activity.
    flight->SetActivityLevel(WOGroup::kActivityHigh);
    manager.UpdateAll();
    EXPECT_EQ(flight->updates, 1);
    EXPECT_EQ(legion->updates, 2);
    EXPECT_EQ(cluster->updates, 0);  // clusters are never updated
    EXPECT_EQ(static_cast<worldtest::Thing*>(flight->FirstMember())->updates, 1);
}

// Explosions and wrecks are made while the loose objects are walked: they
// join the list and wait for the next frame.
TEST_F(ObjectManagerTest, ObjectsMadeDuringUpdateAllDoNotBreakItsWalk) {
    worldtest::Thing* bomb = world.Add(WOFlags::kWeapon, At(100, 100));
    std::vector<worldtest::Thing*> made;
    // Adds 300 objects to the very list being walked, enough to expect its storage to grow on the
    // way. A walk holding on to old storage or to a changing end would fail here.
    bomb->onUpdate = [&] {
        for (int i = 0; i < 300; ++i) {
            made.push_back(world.Add(WOFlags::kEffect, At(100, 100)));
            manager.LooseObjects().objects.Append(made.back());
        }
        bomb->onUpdate = nullptr;
    };
    manager.LooseObjects().objects.Append(bomb);
    manager.UpdateAll();
    // That is the bomb plus the 300 new objects. The new ones have no update yet after this pass
    // and get their first in the next, whereas the bomb is updated in both.
    EXPECT_EQ(manager.LooseObjects().Count(), 301);
    EXPECT_EQ(made.front()->updates, 0);
    manager.UpdateAll();
    EXPECT_EQ(made.back()->updates, 1);
    EXPECT_EQ(bomb->updates, 2);
    // The list refers to objects that belong to the test world, so it is emptied before the
    // manager is torn down.
    manager.LooseObjects().objects.Clear();
}

// An id that matches nothing gives null without a warning, whether the group number was not filed,
// the id is null or it stands for all sides.
TEST_F(ObjectManagerTest, LookUps) {
    TestFlight* flight = Flight(2, 0);
    manager.CreateMissionObjects(nullptr, nullptr);
    WOID member = flight->Id();
    EXPECT_EQ(manager.FindGroup(member), flight);
    EXPECT_EQ(manager.FindObject(member), nullptr);  // no member carries the group's own id
    WOID beyond;
    beyond.Set(WOGroup::kFlight, 1, 40, 0);
    EXPECT_EQ(manager.FindGroup(beyond), nullptr);
    EXPECT_EQ(manager.FindGroup(WOID::Null()), nullptr);
    WOID everySide = flight->Id();
    everySide.SetSideIndependent(true);
    EXPECT_EQ(manager.FindGroup(everySide), nullptr);  // filed under side 4 only
    EXPECT_TRUE(log.With("WARNING:").empty()) << log.All();
}

// Strike packages and other kinds arrive in messages and files: a warning,
// not the end of the program.
TEST_F(ObjectManagerTest, GroupKindsFiveToSevenFromOutsideAreRefusedWithAWarning) {
    // Both lookups must return null for these kinds, since the id may come from data the program
    // didn't make. The same kind given to FindOwnGroup ends the program instead.
    for (int kind = 5; kind <= 7; ++kind) {
        WOID id;
        id.Set(kind, 1, 0, 255);
        EXPECT_EQ(manager.FindGroup(id), nullptr);
        EXPECT_EQ(manager.FindObject(id), nullptr);
        EXPECT_TRUE(log.Has("WARNING: Invalid group type " + std::to_string(kind) + ".")) << log.All();
    }
}

TEST_F(ObjectManagerTest, GroupKindsTheProgramMadeItselfStayFatal) {
    WOID id;
    id.Set(5, 1, 0, 255);
    // The death check runs the call in a child process, so the test program itself goes on
    // afterwards.
    EXPECT_DEATH(manager.FindOwnGroup(id), "Invalid group type 5");
}

// Five calls without a player give a single warning, which keeps a caller that asks repeatedly
// from filling the log.
TEST_F(ObjectManagerTest, TheNoPlayerWarningIsWrittenOncePerStretchWithoutAPlayer) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(manager.Player(), nullptr);
    EXPECT_EQ(log.With("WARNING: using NULL Player pointer!!!").size(), 1u) << log.All();
}

// One flight is active and one still waiting when the mission goes, so both kinds of list have
// something to lose. Without an activity map its width reads 256, and with no flight left the next
// start time is -1.
TEST_F(ObjectManagerTest, DestroyMissionObjectsEmptiesEveryList) {
    Flight(0, 0);
    Flight(1, 5000);
    manager.CreateMissionObjects(nullptr, nullptr);
    Frame(0);
    manager.StartSimulation();
    EXPECT_TRUE(manager.HasActivityMap());
    manager.DestroyMissionObjects();
    EXPECT_EQ(manager.ActiveGroups().Count() + manager.WaitingFlights().Count() + manager.ActiveFlights().Count(), 0);
    EXPECT_FALSE(manager.HasActivityMap());
    EXPECT_EQ(manager.ActivityWidth(), 256);
    EXPECT_EQ(manager.NextFlightStartTime(), -1);
}

// ---- a mission of database objects

class MissionTest : public wotest::World {
protected:
    // The manager is built on the real database here, so the base class has to create that first.
    void SetUp() override {
        wotest::World::SetUp();
        manager = std::make_unique<ObjectManager>(wod.get());
        manager->UseTheatreDesc(&kTheatre);
        g_ObjectManager = manager.get();
    }
    // The manager goes before the database it was given, the reverse of the order in SetUp.
    void TearDown() override {
        manager.reset();
        g_ObjectManager = nullptr;
        wotest::World::TearDown();
    }
    template <class G>
    G* Group(G* group, std::initializer_list<uint16_t> types, const WOPosition& at) {
        // The group's count before a member is added becomes the last part of that member's id,
        // giving 0, 1 and so on. The id must therefore be set before AddMember raises the count.
        for (uint16_t type : types) {
            wotest::TestObject* member = Make(type, true);
            member->Position() = at;
            WOID id;
            id.Set(group->Kind(), group->Side(), group->GroupNumber(), group->Count());
            member->SetId(id);
            group->AddMember(member);
        }
        // From here on the manager holds the group; the callers pass in a new group and don't
        // delete it themselves.
        manager->FileMissionGroup(group);
        return group;
    }

    vextest::LogCapture log;
    std::unique_ptr<ObjectManager> manager;
};

// The seven objects are two aircraft, one wreck, two passive objects and two loose ones. A full
// frame is run first, so the clean-up is tested on a mission that has been in use and not just
// built.
TEST_F(MissionTest, AfterDestroyMissionObjectsTheDatabaseHoldsNoObjects) {
    TestFlight* flight = Group(new TestFlight(WOGroup::kFlight, 1, 0), {wotest::kAircraft, wotest::kAircraft},
                               worldtest::At(2000, 2000, 800));
    Group(new TestGroup(WOGroup::kLegion, 2, 0), {wotest::kWreck}, worldtest::At(6000, 6000));
    Group(new TestGroup(WOGroup::kCluster, 2, 3), {wotest::kPassive, wotest::kPassive}, worldtest::At(9000, 6000));
    manager->CreateMissionObjects(wod.get(), nullptr);
    // Run-time objects belong to no group: the loose-object view holds them.
    for (uint16_t type : {wotest::kWeapon, wotest::kFragile}) Make(type, true)->Position() = worldtest::At(2100, 2000);
    EXPECT_EQ(manager->LooseObjects().Count(), 2);
    EXPECT_EQ(WOD::ObjectCount(), 7);

    GameClock::SetGameTime(10);
    manager->StartDueFlights();
    manager->StartSimulation();
    manager->UpdateActivity();
    manager->UpdateAll();
    manager->EndFrame();
    wod->DeleteQueued();
    // A member is found by the id that Group built for it, and it is still the same object after a
    // frame with deletions.
    EXPECT_EQ(manager->FindObject(flight->Member(1)->Id()), flight->Member(1));

    // The loose objects have to go as well although they belong to no group, so deleting the
    // groups' members alone would leave two behind.
    manager->DestroyMissionObjects();
    EXPECT_EQ(WOD::ObjectCount(), 0);
    EXPECT_TRUE(wotest::TestObject::live.empty());
    EXPECT_EQ(manager->LooseObjects().Count(), 0);
    EXPECT_TRUE(log.Has("STATUS: World objects left after the mission: 0")) << log.All();
}

// Without a campaign's theatre description the grid and the activity map
// cover the map the mission names, and only while that mission is built.
TEST_F(MissionTest, TheMissionsMapStandsInForAMissingTheatreDescription) {
    // Takes away the description given in SetUp, so the mission's own has to be used.
    manager->UseTheatreDesc(nullptr);
    MissionTheatre mission;
    mission.description = TheatreDesc(4096, 10, 6);
    mission.hasDescription = true;
    Group(new TestGroup(WOGroup::kLegion, 2, 0), {wotest::kWreck}, worldtest::At(30000, 20000));
    manager->CreateMissionObjects(wod.get(), &mission);
    manager->StartSimulation();
    // The grid has one column and one row more than the 10 and 6 of the description, whereas the
    // activity map's width is the plain 10.
    EXPECT_EQ(manager->Grid().Columns(), 11);
    EXPECT_EQ(manager->Grid().Rows(), 7);
    EXPECT_EQ(manager->ActivityWidth(), 10);
    EXPECT_FALSE(log.Has("placed off map")) << log.All();
    EXPECT_FALSE(log.Has("No theatre description")) << log.All();
    // Ends the first mission before the second is built, so that its map no longer applies and the
    // same legion position now lies off the grid.
    manager->DestroyMissionObjects();

    // A mission without one: the grid is one sector and the legion off it.
    MissionTheatre plain;
    Group(new TestGroup(WOGroup::kLegion, 2, 0), {wotest::kWreck}, worldtest::At(30000, 20000));
    manager->CreateMissionObjects(wod.get(), &plain);
    EXPECT_EQ(manager->Grid().SectorCount(), 1);
    EXPECT_TRUE(log.Has("ERROR: Legion 0 placed off map at 30000,20000,0")) << log.All();
    manager->DestroyMissionObjects();
}

// The database owns the members: a group that goes with members still
// listed leaves them to the database's deletion, once.
TEST_F(MissionTest, AGroupDestroyedWithMembersLeavesThemToTheDatabase) {
    // This group isn't filed with the manager; the test owns it and deletes it directly.
    auto* group = new TestGroup(WOGroup::kLegion, 1, 0);
    WorldObject* a = Make(wotest::kAircraft);
    WorldObject* b = Make(wotest::kAircraft);
    group->AddMember(a);
    group->AddMember(b);
    delete group;
    // Deleting the group destroys nothing itself and puts both members in the database's queue.
    // DeleteQueued then destroys exactly two, so no member is deleted twice or left behind.
    EXPECT_EQ(wotest::TestObject::destroyed, 0);
    EXPECT_EQ(wod->QueuedCount(), 2);
    wod->DeleteQueued();
    EXPECT_EQ(wotest::TestObject::destroyed, 2);
    EXPECT_EQ(WOD::ObjectCount(), 0);
}

// ---- the route cursor

class RouteTest : public testing::Test {
protected:
    // Waypoint i gets radar usage i, so the radar usage read at the cursor also tells which
    // waypoint it stands on.
    void Route(int waypoints) {
        for (int i = 0; i < waypoints; ++i) {
            Waypoint w;
            w.formation = static_cast<uint8_t>(10 + i);
            w.radarUsage = static_cast<uint8_t>(i);
            group.Route().Append(w);
        }
    }
    TestGroup group{WOGroup::kFlight, 1, 0};
};

// Without waypoints the calls that return a waypoint give null, the indices are -1 and the radar
// usage falls back to 0, so none of them reads an element of the empty route.
TEST_F(RouteTest, AnEmptyRoutesCursorDoesNothing) {
    EXPECT_EQ(group.StartRoute(), nullptr);
    EXPECT_EQ(group.AdvanceWaypoint(), nullptr);
    EXPECT_EQ(group.SkipToNextWaypoint(), nullptr);
    EXPECT_EQ(group.BackToPreviousWaypoint(), -1);
    EXPECT_EQ(group.CurrentIndex(), -1);
    EXPECT_EQ(group.PreviousIndex(), -1);
    EXPECT_EQ(group.CurrentWaypointRadarUsage(), 0);
}

// With a single waypoint there is no second one to head for, so the start stays at index 0 and
// advancing wraps onto the same waypoint.
TEST_F(RouteTest, OneWaypointStartsAndStaysAtZero) {
    Route(1);
    EXPECT_EQ(group.StartRoute(), &group.Route()[0]);
    EXPECT_EQ(group.CurrentIndex(), 0);
    EXPECT_EQ(group.PreviousIndex(), 0);
    group.AdvanceWaypoint();
    EXPECT_EQ(group.CurrentIndex(), 0);
    EXPECT_EQ(group.PreviousIndex(), 0);
}

// A route of several waypoints starts with the cursor on index 1, the first one to fly to. Two
// advances lead to 2 and then round to 0.
TEST_F(RouteTest, AdvancingWrapsToTheFirstAndSteppingBackToTheLast) {
    Route(3);
    group.StartRoute();
    EXPECT_EQ(group.CurrentIndex(), 1);
    EXPECT_EQ(group.CurrentWaypointRadarUsage(), 1);
    group.AdvanceWaypoint();
    EXPECT_EQ(group.AdvanceWaypoint(), &group.Route()[0]);
    EXPECT_EQ(group.PreviousIndex(), 2);
    // Stepping back from 0 lands on 2, the last waypoint. The previous index then becomes 0, the
    // waypoint just left, and not 1, the one before it in the route.
    EXPECT_EQ(group.BackToPreviousWaypoint(), 2);
    EXPECT_EQ(group.PreviousIndex(), 0);
}

// A new group's activity is a separate unset value, which lets code tell a group that has not been
// rated yet from one with a level.
TEST(GroupTest, ActivityStartsUnsetAndAnEmptyGroupSitsAtZero) {
    TestGroup group(WOGroup::kLegion, 1, 0);
    EXPECT_EQ(group.ActivityLevel(), WOGroup::kActivityUnset);
    group.SetActivityLevel(2);
    EXPECT_EQ(group.ActivityLevel(), 2);
    EXPECT_EQ(group.Position(), WOPosition::Zero);  // empty: zero, not "invalid"
}

}  // namespace
