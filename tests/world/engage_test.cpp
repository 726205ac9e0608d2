#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/theatdesc.h"
#include "platform/random.h"
#include "shell/gameclock.h"
#include "shell/weapprop.h"
#include "tests/support/testsupport.h"
#include "tests/world/armed.h"
#include "tests/world/worldtest.h"
#include "tests/world/wotest.h"
#include "world/engage.h"
#include "world/flight.h"
#include "world/objman.h"

namespace {

using worldtest::At;
using worldtest::TestFlight;

enum : uint16_t {
    kFighter = 80,    // aircraft
    kTank = 81,       // ground force, worth 100
    kShip = 82,       // naval, 1000 hit points
    kMissile = 83,    // engages aircraft
    kBomb = 84,       // engages ground units and ships, guided
    kSamSite = 85,    // a ground threat, function 1
    kRadar = 86,      // function 4, no threat byte
    kTruck = 87,      // function 2, a threat
};

objprop::Database Properties() {
    objprop::Database db = wotest::Properties();
    auto object = [&](int kind, uint16_t type, int category, int subcategory, int function, uint16_t value) {
        objprop::Record& r = db.Add(kind, type);
        r.SetNames("Thing");
        r.SetClass(category, subcategory, function, false);
        r.base().hitPoints = 1000;
        r.base().value = value;
        return &r;
    };
    object(3, kFighter, WOFlags::kAircraft, 1, 1, 50);
    object(5, kTank, WOFlags::kGroundForce, 1, 1, 100);
    object(6, kShip, WOFlags::kNaval, 1, 1, 500);
    object(5, kSamSite, WOFlags::kGroundForce, 1, 1, 100)->base().threat = 1;
    object(5, kRadar, WOFlags::kGroundForce, 1, 4, 100);
    object(5, kTruck, WOFlags::kGroundForce, 1, 2, 100)->base().threat = 1;
    auto weapon = [&](int kind, uint16_t type, uint8_t targets, uint16_t damage, float range) {
        objprop::Record* r = object(kind, type, WOFlags::kWeapon, kind == 10 ? 2 : 1, 1, 0);
        r->Set(WeaponProperty::kMaximumRange, range);
        r->Set(WeaponProperty::kPrimaryMasks, EngageMask{targets, 0xFF, 7, 0});
        r->Set(WeaponProperty::kDamage, damage);
        return r;
    };
    weapon(10, kMissile, WOFlags::kAircraft, 40, 20000.0f);
    weapon(11, kBomb, WOFlags::kGroundForce | WOFlags::kNaval, 100, 100000.0f)->Set(WeaponProperty::kGuidance, uint8_t{1});
    return db;
}

wodtable::Table Types() {
    wodtable::Table table = wotest::ObjectTypes();
    for (uint16_t type : {kFighter, kTank, kShip, kSamSite, kRadar, kTruck})
        table.Add({type, {"Create_ArmedObject", "", "", "", "", "", ""}});
    return table;
}

// Detects the groups the test lists.
class GroupSensor : public FlightSensor {
public:
    void Detect(int selector, BlockList<WOGroup*>& out) override {
        for (WOGroup* g : selector == kEnemyGroups ? enemies : listed) out.Append(g);
    }
    std::vector<WOGroup*> enemies, listed;
};

class EngageTest : public wotest::World {
protected:
    void SetUp() override {
        Start(Properties(), Types());
        GameClock::ResetGame();
        platform::SeedRandom(11);
        g_ObjectManager = &manager;
        manager.UseTheatreDesc(&theatre);
    }
    void TearDown() override {
        g_ObjectManager = nullptr;
        groups.reset();
        Stop();
    }
    // An object of the type at the position, with the stores.
    armed::Object* Object(uint16_t type, const WOPosition& at, armed::Stores stores = {}) {
        armed::nextStores = std::move(stores);
        WOInit init;
        init.SetType(type);
        init.id.Set(1, 1, type, 0);
        init.controllerIndex = -1;
        auto* object = static_cast<armed::Object*>(wod->Create(init.type, -1, 0, &init));
        object->Position() = at;
        return object;
    }
    // A flight of fighters carrying the stores from index 6 on (the
    // aircraft's built-in stores stand before them, empty).
    TestFlight* Fighters(int count, uint16_t store, int rounds, int number = 0, int side = 1) {
        TestFlight* flight = groups->Flight({}, number, 0, side);
        for (int i = 0; i < count; ++i) {
            std::vector<uint16_t> types(6, store);
            std::vector<int> counts(6, 0);
            types.push_back(store);
            counts.push_back(rounds);
            flight->AddMember(Object(kFighter, At(1000 * i, 0, 3000), {types, counts}));
        }
        flight->InitCoefficients();
        return flight;
    }
    template <class G = worldtest::TestGroup>
    G* Group(int kind, uint16_t type, int count, int side = 2) {
        G* group = groups->Group<G>(kind, WOFlags::kGroundForce, {}, 1, side);
        for (int i = 0; i < count; ++i) group->AddMember(Object(type, At(5000 + 10 * i, 0, 0)));
        return group;
    }
    static int Rounds(const WOGroup* flight) {
        int total = 0;
        for (int i = 0; i < flight->Count(); ++i) total += flight->Member(i)->GetWeaponLoad()->CountAt(6);
        return total;
    }

    TheatreDesc theatre{1, 16383, 16383};
    ObjectManager manager{nullptr};
    std::unique_ptr<worldtest::World> groups = std::make_unique<worldtest::World>();
};

TEST_F(EngageTest, AnAllDeadGroupGivesNoKills) {
    TestFlight* bombers = Fighters(2, kBomb, 4);
    bombers->SetMissionType(1);
    worldtest::TestGroup* tanks = Group(WOGroup::kLegion, kTank, 4);
    const int alive = bombers->BombGroup(tanks);
    EXPECT_GT(alive, 0);
    EXPECT_LE(alive, 4);
    for (int i = 0; i < tanks->Count(); ++i) tanks->Member(i)->Flags().SetStatusBits(WOFlags::kDead);
    const int before = Rounds(bombers);
    EXPECT_EQ(bombers->BombGroup(tanks), 0);
    EXPECT_EQ(Rounds(bombers), before);  // nothing released at the dead
}

TEST_F(EngageTest, WithoutUsableWeaponsNothingIsSettled) {
    TestFlight* fighters = Fighters(2, kMissile, 4);  // missiles engage aircraft only
    worldtest::TestGroup* tanks = Group(WOGroup::kLegion, kTank, 4);
    EXPECT_EQ(fighters->BombGroup(tanks), 0);
    EXPECT_EQ(Rounds(fighters), 8);
}

TEST_F(EngageTest, AShipAtFullDamageIsNotBombedAgain) {
    vextest::ScopedEnv watch("BOARDWATCH", "1");
    vextest::LogCapture log;
    TestFlight* bombers = Fighters(2, kBomb, 4);
    bombers->SetMissionType(15);
    worldtest::TestGroup* fleet = groups->Group(WOGroup::kBattleGroup, WOFlags::kNaval, {}, 1, 2);
    armed::Object* ship = Object(kShip, At(5000, 0, 0));
    fleet->AddMember(ship);
    fleet->SetActivityLevel(WOGroup::kActivityLow);
    bombers->BombShip(ship);
    EXPECT_GT(ship->Damage(), 0);
    EXPECT_LT(ship->Damage(), 1000);
    EXPECT_EQ(Rounds(bombers), 0);  // all released on a run that leaves it afloat
    EXPECT_EQ(log.With("Bombing Ship").size(), 1u);

    TestFlight* second = Fighters(2, kBomb, 4, 1);
    second->SetMissionType(15);
    ship->SetDamage(1000);
    second->BombShip(ship);
    EXPECT_EQ(ship->Damage(), 1000);
    EXPECT_EQ(Rounds(second), 8);
    EXPECT_EQ(log.With("Bombing Ship").size(), 1u);  // no second run

    // A group at a higher activity fights for itself.
    ship->SetDamage(0);
    fleet->SetActivityLevel(WOGroup::kActivityHigh);
    second->BombShip(ship);
    EXPECT_EQ(ship->Damage(), 0);
}

// A run that inflicts exactly the strength the ship has left sinks it.
TEST_F(EngageTest, ARunInflictingTheRemainingStrengthSinksTheShip) {
    TestFlight* bombers = Fighters(2, kBomb, 4);
    bombers->SetMissionType(16);
    worldtest::TestGroup* fleet = groups->Group(WOGroup::kBattleGroup, WOFlags::kNaval, {}, 1, 2);
    armed::Object* ship = Object(kShip, At(5000, 0, 0));
    fleet->AddMember(ship);
    fleet->SetActivityLevel(WOGroup::kActivityLow);
    // Eight guided bombs of 100: a chance of 40 each, 800 in all; the run's
    // one jitter is drawn here first.
    platform::SeedRandom(21);
    const int jitter = (platform::Random() & 0xFFFF) % 20 - 10;
    platform::SeedRandom(21);
    const int inflicted = (40 + jitter) * 800 / 100;
    ship->SetDamage(static_cast<uint16_t>(1000 - inflicted));
    bombers->BombShip(ship);
    EXPECT_FALSE(ship->IsAlive()) << "inflicted " << inflicted;
}

TEST_F(EngageTest, AnEnemyWithLargestSumAtLeastHalfIsAlwaysEngaged) {
    AircraftCoefficients visible;
    for (float& v : visible.clean) v = 0.5f;
    AircraftCoefficients hidden;
    for (float& v : hidden.clean) v = 0.05f;
    SetAircraftCoefficients(kFighter, &visible);
    TestFlight* ours = Fighters(2, kMissile, 400, 0, 1);
    TestFlight* theirs = Fighters(2, kMissile, 1, 1, 2);
    for (int i = 0; i < 100; ++i) {
        const int before = Rounds(ours);
        ours->AirToAir(theirs);
        EXPECT_LT(Rounds(ours), before) << "exchange " << i;
    }
    SetAircraftCoefficients(kFighter, &hidden);
    theirs->InitCoefficients();
    int engaged = 0;
    for (int i = 0; i < 100; ++i) {
        const int before = Rounds(ours);
        ours->AirToAir(theirs);
        engaged += Rounds(ours) < before;
    }
    EXPECT_LT(engaged, 30);  // about one exchange in eight
    SetAircraftCoefficients(kFighter, nullptr);
}

TEST_F(EngageTest, MoreThanNineGroundCandidatesGiveAtMostFiftyFunctionFourFirst) {
    TestFlight* flight = Fighters(1, kBomb, 4);
    auto sensor = std::make_unique<GroupSensor>();
    GroupSensor* sensors = sensor.get();
    flight->SetSensor(std::move(sensor));
    // Candidates with the reach to threaten the flight.
    auto armedGroup = [&](uint16_t type, int count) {
        worldtest::TestGroup* g = groups->Group(WOGroup::kLegion, WOFlags::kGroundForce, {}, 1, 2);
        for (int i = 0; i < count; ++i) g->AddMember(Object(type, At(5000 + 10 * i, 0, 0), {{kBomb}, {1}}));
        sensors->enemies.push_back(g);
        return g;
    };
    armedGroup(kTruck, 20);
    armedGroup(kSamSite, 30);
    armedGroup(kRadar, 20);
    flight->TargetScan();
    const FilteredView& view = flight->TargetView();
    ASSERT_EQ(view.Count(), 50);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(view.At(i)->Type(), kRadar) << i;
    for (int i = 20; i < 50; ++i) EXPECT_EQ(view.At(i)->Type(), kSamSite) << i;
    EXPECT_TRUE(flight->TargetsPresent());
    EXPECT_EQ(flight->NextTarget(), view.At(0));
    EXPECT_EQ(flight->NextTarget(), view.At(1));
    EXPECT_EQ(flight->Sensor().kind, 61);
    EXPECT_EQ(flight->Sensor().sideFilter, 1);
}

TEST_F(EngageTest, NineCandidatesOrFewerKeepTheirOrder) {
    TestFlight* flight = Fighters(1, kBomb, 4);
    auto sensor = std::make_unique<GroupSensor>();
    GroupSensor* sensors = sensor.get();
    flight->SetSensor(std::move(sensor));
    worldtest::TestGroup* g = groups->Group(WOGroup::kLegion, WOFlags::kGroundForce, {}, 1, 2);
    const uint16_t order[] = {kTruck, kSamSite, kRadar, kTank};  // a tank is no threat
    for (uint16_t type : order) g->AddMember(Object(type, At(5000, 0, 0), {{kBomb}, {1}}));
    // A far one: its reach falls short.
    g->AddMember(Object(kSamSite, At(500000, 0, 0), {{kBomb}, {1}}));
    sensors->enemies.push_back(g);
    flight->TargetScan();
    const FilteredView& view = flight->TargetView();
    ASSERT_EQ(view.Count(), 3);
    EXPECT_EQ(view.At(0)->Type(), kTruck);
    EXPECT_EQ(view.At(1)->Type(), kSamSite);
    EXPECT_EQ(view.At(2)->Type(), kRadar);
}

TEST_F(EngageTest, ListedGroupsPassTheFilterAndTheCapAndEachKillSpendsAWeapon) {
    TestFlight* flight = Fighters(2, kBomb, 3);
    auto sensor = std::make_unique<GroupSensor>();
    GroupSensor* sensors = sensor.get();
    flight->SetSensor(std::move(sensor));
    auto listed = [&](uint16_t type, int count, bool armed) {
        worldtest::TestGroup* g = groups->Group(WOGroup::kLegion, WOFlags::kGroundForce, {}, 1, 2);
        for (int i = 0; i < count; ++i)
            g->AddMember(Object(type, At(5000 + 10 * i, 0, 0), armed ? armed::Stores{{kBomb}, {1}} : armed::Stores{}));
        sensors->listed.push_back(g);
    };
    listed(kFighter, 6, true);  // aircraft are no ground threat
    listed(kTank, 10, true);    // no threat byte
    listed(kTruck, 5, false);   // nothing that reaches the flight
    listed(kSamSite, 60, true);
    flight->TargetScan();
    const FilteredView& view = flight->TargetView();
    ASSERT_EQ(view.Count(), 50);
    for (int i = 0; i < view.Count(); ++i) EXPECT_EQ(view.At(i)->Type(), kSamSite) << i;

    flight->SuppressGroundDefences();
    int killed = 0;
    for (WOGroup* g : sensors->listed)
        for (int i = 0; i < g->Count(); ++i) killed += !g->Member(i)->IsAlive();
    EXPECT_GE(killed, 1);
    EXPECT_EQ(killed, 6 - Rounds(flight));  // one bomb a kill, none for free
    EXPECT_LE(killed, 6);
}

// A pilot suppressing air defences is given the threats of the list one
// after the other; a strike of another kind never reads the list.
TEST_F(EngageTest, SuppressionPilotsTakeTheTargetListInTurn) {
    TestFlight* flight = Fighters(1, kBomb, 4);
    auto sensor = std::make_unique<GroupSensor>();
    GroupSensor* sensors = sensor.get();
    flight->SetSensor(std::move(sensor));
    worldtest::TestGroup* g = groups->Group(WOGroup::kLegion, WOFlags::kGroundForce, {}, 1, 2);
    for (int i = 0; i < 2; ++i) g->AddMember(Object(kSamSite, At(5000 + 10 * i, 0, 0), {{kBomb}, {1}}));
    sensors->enemies.push_back(g);
    flight->SetMissionType(1);
    EXPECT_EQ(flight->NextGroundTarget(), nullptr) << "no opposition, and the list is not read";
    EXPECT_FALSE(flight->TargetsPresent());
    flight->SetMissionType(11);
    EXPECT_EQ(flight->NextGroundTarget(), g->Member(0));
    EXPECT_EQ(flight->NextGroundTarget(), g->Member(1));
    EXPECT_EQ(flight->NextGroundTarget(), nullptr) << "the list done, no opposition";
}

// A strike at its target waypoint bombs the ground group the waypoint
// names, its living members in turn, even with an enemy flight met on the
// way as its opposition.
TEST_F(EngageTest, AStrikeBombsItsWaypointsGroundGroupNotTheFlightItMet) {
    TestFlight* strike = Fighters(2, kBomb, 4);
    strike->SetMissionType(1);
    TestFlight* fighters = Fighters(2, kMissile, 4, 1, 2);
    strike->SetOpposition(fighters);
    worldtest::TestGroup* tanks = Group(WOGroup::kLegion, kTank, 3);
    manager.FileMissionGroup(groups->Release(tanks));
    Waypoint start, target;
    target.type = 3;
    target.opposition = tanks->Id();
    strike->Route().Append(start);
    strike->Route().Append(target);
    strike->StartRoute();  // heading for the target waypoint
    ASSERT_EQ(strike->CurrentWaypoint()->type, 3);
    tanks->Member(1)->Flags().SetStatusBits(WOFlags::kDead);
    EXPECT_EQ(strike->NextGroundTarget(), tanks->Member(0));
    EXPECT_EQ(strike->NextGroundTarget(), tanks->Member(2));
    EXPECT_EQ(strike->NextGroundTarget(), tanks->Member(0));
    strike->Route().Clear();
    strike->StartRoute();
    EXPECT_EQ(strike->NextGroundTarget()->Group(), fighters) << "without a ground target, the opposition";
    // The manager deletes the group it was given after the objects are gone.
    while (tanks->Count()) tanks->RemoveMember(tanks->Member(0));
}

// A strike whose bombs are gone before its target, and fighters whose
// missiles are gone, fly to their landing waypoint; with rounds left, or
// with nothing to fire but no fight to fly (bombs ahead that they can
// drop), they keep to their route.
TEST_F(EngageTest, AFlightWithNothingLeftToFireForItsTaskHeadsHome) {
    worldtest::TestGroup* tanks = Group(WOGroup::kLegion, kTank, 2);
    manager.FileMissionGroup(groups->Release(tanks));
    struct Case {
        uint16_t store;
        int rounds;
        bool bombing;  // a bomb waypoint on the tanks ahead
        bool home;
    };
    int number = 0;
    for (const Case c : {Case{kBomb, 4, true, false}, Case{kBomb, 0, true, true}, Case{kMissile, 4, true, true},
                         Case{kMissile, 2, false, false}, Case{kMissile, 0, false, true}}) {
        TestFlight* flight = Fighters(2, c.store, c.rounds, ++number);
        Waypoint start, middle, land;
        middle.type = c.bombing ? 3 : 1;
        if (c.bombing) middle.opposition = tanks->Id();
        land.type = 8;
        for (const Waypoint& w : {start, middle, land}) flight->Route().Append(w);
        flight->StartRoute();
        ASSERT_EQ(flight->CurrentIndex(), 1);
        EXPECT_EQ(flight->ArmedAgainst(c.bombing ? tanks : nullptr), c.rounds > 0 && !(c.store == kMissile && c.bombing));
        EXPECT_EQ(flight->HomeWhenDisarmed(), c.home) << c.store << " " << c.rounds;
        EXPECT_EQ(flight->CurrentIndex(), c.home ? 2 : 1) << c.store << " " << c.rounds;
    }
    while (tanks->Count()) tanks->RemoveMember(tanks->Member(0));
}

// A strike on its way to a target that still stands seeks no air fight:
// neither its contact search nor fighters finding it or firing at it make
// them its opposition. A hit does, and once that fight is over it turns back
// to its target. With the target gone, or no target on its route, it takes
// fighters on like any flight.
TEST_F(EngageTest, AStrikeOnItsWayToItsTargetSeeksNoAirFight) {
    struct Case {
        bool target;  // a bombing waypoint ahead
        bool standing;  // its ground group has living members
        bool pressesOn;
    };
    worldtest::TestGroup* tanks = Group(WOGroup::kLegion, kTank, 2);
    manager.FileMissionGroup(groups->Release(tanks));
    int number = 0;
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, false, false}}) {
        if (!c.standing)
            for (int i = 0; i < tanks->Count(); ++i) tanks->Member(i)->Flags().SetStatusBits(WOFlags::kDead);
        TestFlight* strike = Fighters(2, kBomb, 4, ++number);
        strike->SetMissionType(1);
        TestFlight* fighters = Fighters(2, kMissile, 4, 10 + number, 2);
        auto sensor = std::make_unique<GroupSensor>();
        sensor->enemies = {fighters};
        strike->SetSensor(std::move(sensor));
        Waypoint start, near, leg, bomb, land;
        leg.type = near.type = start.type = 1;
        leg.position = At(50000, 0, 3000);
        bomb.type = c.target ? 3 : 1;
        bomb.position = At(90000, 0, 0);
        if (c.target) bomb.opposition = tanks->Id();
        land.type = 8;
        for (const Waypoint& w : {start, near, leg, bomb, land}) strike->Route().Append(w);
        strike->StartRoute();
        strike->SetState(STATE_WAYPOINTS);
        GameClock::SetGameTime(1000);
        strike->WaypointProgress();  // on the leg before the target, the search due
        ASSERT_EQ(strike->CurrentIndex(), 2);
        ASSERT_EQ(strike->State(), STATE_WAYPOINTS);
        EXPECT_EQ(strike->PressesOn(), c.pressesOn);

        GameClock::SetGameTime(2000);
        strike->ContactSearch();
        EXPECT_EQ(strike->HasOppositionContact(), !c.pressesOn) << "contact search, case " << number;
        strike->SetFlightFlags(0);
        strike->CheckOpposition(fighters);
        EXPECT_EQ(strike->HasOppositionContact(), !c.pressesOn) << "found or fired on, case " << number;

        strike->SetOpposition(fighters);  // hit
        EXPECT_TRUE(strike->HasOppositionContact());
        EXPECT_EQ(strike->Opposition(), fighters);
        strike->SetState(STATE_DOGFIGHT);
        strike->SetState(STATE_REJOIN);
        EXPECT_EQ(strike->HasOppositionContact(), !c.pressesOn) << "after the fight, case " << number;
    }
    while (tanks->Count()) tanks->RemoveMember(tanks->Member(0));
}

TEST_F(EngageTest, UnratedTypesLoseNothingToAirDefences) {
    Campaign::Create();
    TestFlight* flight = Fighters(2, kBomb, 4);
    Waypoint from, to;
    from.legThreats[1] = from.legThreats[2] = from.legThreats[3] = 255;
    flight->Route().Append(from);
    flight->Route().Append(to);
    flight->StartRoute();
    flight->AdvanceWaypoint();
    ASSERT_NE(flight->PreviousWaypoint(), nullptr);
    const int before = Flight::s_airDefenceDeaths;
    flight->AirDefenceLosses();
    EXPECT_EQ(Flight::s_airDefenceDeaths, before);
    Campaign::Destroy();
}

// A waypoint that names a ground group or a battle group is a bombing
// target: only a named flight that cannot be found is an error.
TEST_F(EngageTest, TheDogfightCheckPassesOverABombingTarget) {
    TestFlight* flight = Fighters(2, kBomb, 4);
    for (const int kind : {WOGroup::kLegion, WOGroup::kCluster, WOGroup::kBattleGroup, WOGroup::kFlight}) {
        vextest::LogCapture log;
        flight->Route().Clear();
        Waypoint start, target, next;
        target.opposition.Set(kind, 2, 7, WOID::kGroupMember);
        flight->Route().Append(start);
        flight->Route().Append(target);
        flight->Route().Append(next);
        flight->StartRoute();
        flight->AdvanceWaypoint();
        ASSERT_NE(flight->PreviousWaypoint(), nullptr);
        ASSERT_EQ(flight->PreviousWaypoint()->opposition.GroupType(), kind);
        flight->DogfightCheck();
        EXPECT_EQ(log.Has("ERROR: Couldn't find opposition flight for dogfight!"), kind == WOGroup::kFlight)
            << "kind " << kind << "\n" << log.All();
        EXPECT_EQ(Rounds(flight), 8);
    }
}

// Two flights far from the player with nothing left to fire pass each
// other: no engagement is logged, no one is lost; with missiles they meet.
TEST_F(EngageTest, FlightsWithNothingToFirePassWithoutAnEngagement) {
    for (const int rounds : {0, 4}) {
        vextest::LogCapture log;
        TestFlight* ours = Fighters(2, kMissile, rounds, 10 + rounds, 1);
        TestFlight* theirs = Fighters(2, kMissile, rounds, 20 + rounds, 2);
        theirs->SetActivityLevel(WOGroup::kActivityLow);
        manager.FileMissionGroup(groups->Release(theirs));
        Waypoint start, meeting, next;
        meeting.opposition = theirs->Id();
        for (const Waypoint& w : {start, meeting, next}) ours->Route().Append(w);
        ours->StartRoute();
        ours->AdvanceWaypoint();
        ASSERT_EQ(ours->PreviousWaypoint()->opposition, theirs->Id());
        for (int arrival = 0; arrival < 10; ++arrival) ours->DogfightCheck();
        EXPECT_EQ(log.Has("Engagement at "), rounds > 0) << rounds << " rounds\n" << log.All();
        if (rounds == 0) {
            EXPECT_EQ(ours->Count(), 2);
            EXPECT_EQ(theirs->Count(), 2);
        }
        while (theirs->Count()) theirs->RemoveMember(theirs->Member(0));
    }
}

TEST_F(EngageTest, ConfigurationItemsCountOncePerItemWhileAnyMemberCarriesThem) {
    AircraftCoefficients type;
    for (int i = 0; i < 6; ++i) type.base[i] = 0.1f * float(i + 1), type.clean[i] = 0.2f;
    type.items[3][2] = 0.5f;
    SetAircraftCoefficients(kFighter, &type);
    TestFlight* flight = Fighters(2, kBomb, 4);
    EXPECT_FLOAT_EQ(flight->LargestConfigSum(), 0.2f);
    EXPECT_FLOAT_EQ(flight->LargestBaseCoefficient(), 0.6f);
    flight->AddConfigItem(3, false);
    EXPECT_FLOAT_EQ(flight->LargestConfigSum(), 0.7f);
    flight->AddConfigItem(3, false);
    flight->AddConfigItem(3, false);  // two members: a third is refused
    EXPECT_FLOAT_EQ(flight->LargestConfigSum(), 0.7f);
    flight->RemoveConfigItem(3, false);
    EXPECT_FLOAT_EQ(flight->LargestConfigSum(), 0.7f);  // one member still carries it
    flight->RemoveConfigItem(3, false);
    EXPECT_FLOAT_EQ(flight->LargestConfigSum(), 0.2f);
    flight->RemoveConfigItem(3, false);
    EXPECT_FLOAT_EQ(flight->LargestConfigSum(), 0.2f);
    flight->AddConfigItem(12, false);  // no such item
    flight->ScaleBaseCoefficient(2.0f);
    EXPECT_FLOAT_EQ(flight->LargestBaseCoefficient(), 1.2f);
    SetAircraftCoefficients(kFighter, nullptr);
}

}  // namespace
