// Battle groups and their ship controllers: stations and escort rings, the
// threat picture and the pooled weapons, damage and speed, the course
// around home, and what a carrier does for the aircraft aboard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <memory>
#include <vector>

#include "campaign/airbase.h"
#include "campaign/campaign.h"
#include "campaign/theatre.h"
#include "control/aiseam.h"
#include "control/aiship.h"
#include "control/sensor.h"
#include "platform/random.h"
#include "shell/gameclock.h"
#include "shell/weapprop.h"
#include "net/ghost.h"
#include "tests/net/predtest.h"
#include "tests/support/testsupport.h"
#include "tests/world/armed.h"
#include "tests/world/worldtest.h"
#include "tests/world/wotest.h"
#include "world/battlegrp.h"
#include "world/combatseam.h"
#include "world/factory.h"
#include "world/legion.h"
#include "world/objman.h"
#include "world/ship.h"

namespace {

using worldtest::At;

// Properties and Types must both give a row to each of these numbers: the first two are ships, the
// last two the weapons in their stores.
enum : uint16_t { kCarrier = 80, kEscort = 81, kSam = 82, kGun = 83 };

// A ship with the stores given for the next one made.
class ArmedShip : public Ship {
public:
    // The stores come from armed::nextStores in the constructor, so a test that wants other loads
    // must set it before the ship is made.
    ArmedShip(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init)
        : Ship(type, controller, renderer, init), load_(armed::nextStores) {}
    WeaponLoad* GetWeaponLoad() override { return &load_; }

private:
    armed::TestLoad load_;
};

}  // namespace

// Types names this factory by the string Create_ArmedShip, so the two spellings must stay the
// same.
VEX_OBJECT_FACTORY(Create_ArmedShip, ArmedShip);

namespace {

// Adds two ships and two weapons to the stock records. The carrier has its own speeds and turn
// rates while the escort goes without, so one group shows both given and default figures.
objprop::Database Properties() {
    objprop::Database db = wotest::Properties();
    objprop::Record& carrier = db.Add(6, kCarrier);
    carrier.SetNames("Carrier");
    carrier.SetClass(WOFlags::kNaval, 1, 4, true);
    carrier.base().hitPoints = 1000;
    carrier.Set(ShipHandling::kCruiseSpeed, 12.0f);
    carrier.Set(ShipHandling::kAlertSpeed, 16.0f);
    carrier.Set(ShipHandling::kCruiseRate, 3.0f);
    carrier.Set(ShipHandling::kAlertRate, 4.0f);
    carrier.Set(ShipHandling::kChaseRate, 5.0f);
    carrier.Set(ShipHandling::kChaseSpeed, 20.0f);
    carrier.Set(ShipHandling::kBurstRounds, uint8_t{6});
    objprop::Record& escort = db.Add(6, kEscort);  // no handling: the defaults
    escort.SetNames("Escort");
    escort.SetClass(WOFlags::kNaval, 2, 4, true);
    escort.base().hitPoints = 500;
    // Both weapons engage aircraft and weapons from 100 units out. An enemy at 20000 units is
    // within the missile's 40000 but beyond the gun's 3000, which is why the launch test expects
    // store 0.
    auto weapon = [&](uint16_t type, const char* name, int subcategory, float maximum) {
        objprop::Record& r = db.Add(10, type);
        r.SetNames(name);
        r.SetClass(WOFlags::kWeapon, subcategory, 1, false);
        r.base().hitPoints = 5;
        r.Set(WeaponProperty::kMinimumRange, 100.0f);
        r.Set(WeaponProperty::kMaximumRange, maximum);
        r.Set(WeaponProperty::kPrimaryMasks, EngageMask{WOFlags::kAircraft | WOFlags::kWeapon, 0xFF, 7, 0});
    };
    weapon(kSam, "Sea missile", 2, 40000.0f);
    weapon(kGun, "Close-in gun", 4, 3000.0f);
    return db;
}

// Ships get an ArmedShip body and an AIShip controller; the two weapons get a plain test object
// and no controller.
wodtable::Table Types() {
    wodtable::Table table = wotest::ObjectTypes();
    for (uint16_t type : {kCarrier, kEscort})
        table.Add({type, {"Create_ArmedShip", "", "", "", "Create_AIShip", "", ""}});
    for (uint16_t type : {kSam, kGun}) table.Add({type, {"Create_TestObject", "", "", "", "", "", ""}});
    return table;
}

// Every launch the group makes, with its time; a hook runs inside it.
class Launches : public aiseam::Actions {
public:
    struct Launch {
        WorldObject* launcher;
        int store;
        WorldObject* target;
        float time;
    };
    // Notes the launch before running the hook, so the hook already finds it in the list. It
    // returns null, so the group gets no weapon object back from a shot.
    WorldObject* LaunchWeapon(WorldObject* launcher, int store, WorldObject* target, const WOID&, int,
                              int) override {
        list.push_back({launcher, store, target, GameClock::GameSeconds()});
        if (during) during();
        return nullptr;
    }
    void CreateExplosion(const WOPosition&, uint16_t, bool) override {}
    std::vector<Launch> list;
    // May stay empty. When set, it is called from inside LaunchWeapon, while the group is still
    // handing out its shots.
    std::function<void()> during;
};

// Every listed flight seen, at level 5.
class SeeListed : public SensorModel {
public:
    int DetectGroup(const Sensor&, WOGroup*) override { return 5; }
    // Ignores the range it is given, so it is left to the group under test to judge how near a
    // listed flight is.
    void AirborneFlightsInRange(const Sensor&, int32_t, BlockList<WOGroup*>& out) override {
        for (WOGroup* g : groups) out.Append(g);
    }
    // Plain pointers to flights the fixture owns in enemies; a flight must leave this list before
    // it is destroyed if the sensors are still to be asked.
    std::vector<WOGroup*> groups;
};

// The carrier's traffic control as the ships see it.
class CarrierDouble : public CombatServices {
public:
    void KillAboard(CATC*, WorldObject* killer, WorldObject* weapon) override {
        kills.push_back({killer, weapon});
    }
    void CarrierMoved(CATC*, const WOMatrixOrient*, const WOMatrixOrient*, float, float, float roll) override {
        ++moves;
        lastYaw = roll;
    }
    bool PlayerClearedToLand(CATC*) override { return cleared; }
    struct Kill {
        WorldObject* killer;
        WorldObject* weapon;
    };
    std::vector<Kill> kills;
    int moves = 0;
    float lastYaw = 0.0f;
    // A test sets this to true to let the carrier sail on past its inner radius.
    bool cleared = false;
};

// A battle-group record of the stand-in theatre: number n of side 1 at the
// position, its ships (type, damage) in order.
StdBattleGroup* Record(MissionTheatre& theatre, int number, std::initializer_list<std::pair<uint16_t, uint16_t>> ships,
                       const WOPosition& at = WOPosition::Zero, int inner = 0, int outer = 0, const char* name = "") {
    StdBattleGroup* record = theatre.NewBattleGroup();
    // The format string keeps percent signs in a name as text, and the size cuts a long name to
    // fit the field.
    std::snprintf(record->name, sizeof record->name, "%s", name);
    WOID id;
    // With kGroupMember in the member place this is the id of the group itself; the mission test
    // builds the same id to look its group up.
    id.Set(WOGroup::kBattleGroup, 1, number, WOID::kGroupMember);
    record->SetId(id);
    record->SetSeaZone(-1, at, 0, inner, outer);
    for (const auto& [type, damage] : ships) record->AddShip(new PersistentCampaignObject(type, damage));
    return record;
}

// Replaces the record's ships, so that one record can serve for several groups in a test. A damage
// at or above the type's hit points makes a sunk ship.
void SetShips(StdBattleGroup& record, std::initializer_list<std::pair<uint16_t, uint16_t>> ships) {
    record.Destroy();
    for (const auto& [type, damage] : ships) record.AddShip(new PersistentCampaignObject(type, damage));
}

// Puts the launch, sensor and carrier doubles in place for the whole program, then owns what the
// tests build: records for the groups' data, made for the groups and enemies for the flights.
// Tests hold plain pointers into these.
class ShipTest : public wotest::World {
protected:
    void SetUp() override {
        Start(Properties(), Types());
        GameClock::ResetGame();
        // A fixed seed makes the random draws, such as the escorts' places within their rings, the
        // same on each run.
        platform::SeedRandom(11);
        aiseam::SetActions(&launches);
        SetSensorModel(&sensors);
        SetCombatServices(&carrier);
        SetGroupDatabase(wod.get());
        // Ships made from here on carry 16 missiles as store 0 and 200 gun rounds as store 1. This
        // must come before the first MakeGroup.
        armed::nextStores = {{kSam, kGun}, {16, 200}};
    }
    // Takes things down in dependency order: members before their groups, queued deletions while
    // the database still exists, and the sensor model before the flights it points to. Stop comes
    // last because the steps above still use the world.
    void TearDown() override {
        for (auto& group : made) group->DestroyMembers();
        made.clear();
        wod->DeleteQueued();
        SetGroupDatabase(nullptr);
        SetCombatServices(nullptr);
        SetSensorModel(nullptr);
        aiseam::SetActions(nullptr);
        GameClock::ResetGame();
        enemies.clear();
        Stop();
    }
    // A group of side 1 at (x, y) heading north with the ships' types.
    BattleGroup* MakeGroup(std::vector<uint16_t> types, int owner = AircraftLineout::kLocalAI, float x = 50000.0f,
                      float y = 50000.0f, uint8_t inner = 4, uint8_t outer = 2) {
        // The record starts without ships because the types arrive as a vector, not an initializer
        // list; they are added below, undamaged, and must be in place before the BattleGroup is
        // built from the record.
        StdBattleGroup* record = Record(records, 3, {}, At(int32_t(x), int32_t(y)), inner, outer, "Test group");
        record->owner = static_cast<uint8_t>(owner);
        for (uint16_t type : types) record->AddShip(new PersistentCampaignObject(type));
        made.push_back(std::make_unique<BattleGroup>(*record));
        BattleGroup* group = made.back().get();
        // The group must have its start initialization before it is raised to high activity; the
        // tests then drive it through Update. The pointer returned stays owned by made.
        group->PreStartInitialize();
        group->SetActivityLevel(WOGroup::kActivityHigh);
        return group;
    }
    // Updates every 100 ms up to the time (seconds).
    static void RunTo(BattleGroup* group, float seconds) {
        // The time is absolute, not a duration: RunTo(6) followed by RunTo(12) runs six more
        // seconds, and a time already past runs nothing. The added 0.5 rounds the product to whole
        // milliseconds. From zero, RunTo(2) makes 20 updates.
        for (uint32_t ms = GameClock::GameTime() + 100; ms <= uint32_t(seconds * 1000.0f + 0.5f); ms += 100) {
            GameClock::SetGameTime(ms);
            group->Update();
        }
    }
    // An enemy flight of one aircraft the sensors see.
    worldtest::TestFlight* Enemy(const WOPosition& at) {
        // The size is read before the new flight goes in, so the first enemy is flight 1 of side
        // 2, the next flight 2.
        enemies.push_back(std::make_unique<worldtest::TestFlight>(WOGroup::kFlight, 2, int(enemies.size()) + 1));
        wotest::TestObject* aircraft = Make(wotest::kAircraft, false, 2);
        aircraft->Position() = at;
        enemies.back()->AddMember(aircraft);
        sensors.groups.push_back(enemies.back().get());
        return enemies.back().get();
    }
    static AIShip* Ai(BattleGroup* group, int i) { return BattleGroup::ControllerOf(group->Member(i)); }
    // Writes the damage straight into the ships without going through EvaluateDamage, so they stay
    // in the group and keep sailing at a damage fraction of 1.
    static void DamageAll(BattleGroup* group) {
        for (int i = 0; i < group->Count(); ++i) group->Member(i)->SetDamage(uint16_t(group->Member(i)->HitPoints()));
    }

    MissionTheatre records;
    std::vector<std::unique_ptr<BattleGroup>> made;
    std::vector<std::unique_ptr<worldtest::TestFlight>> enemies;
    Launches launches;
    SeeListed sensors;
    CarrierDouble carrier;
    // Only the carriers' controls' identity: nothing asks it.
    TheatreBaseCATC deck{nullptr};
};

TEST_F(ShipTest, EscortsKeepTwoRingsWithinTheDistanceRows) {
    // One row for each station kind, holding the near edge of the inner ring, the edge shared by
    // both rings and the far edge of the outer one. In miles of 1609.344 units the rows are 1, 2,
    // 4, then 1.5, 3, 5, then 0.33, 0.66, 1.
    const float rows[3][3] = {{1609.344f, 3218.688f, 6437.376f},
                              {2414.0161f, 4828.0322f, 8046.7202f},
                              {531.0835f, 1062.167f, 1609.344f}};
    BattleGroup* group = MakeGroup({kCarrier, kEscort, kEscort, kEscort, kEscort, kEscort, kEscort, kEscort, kEscort});
    ASSERT_EQ(group->Count(), 9);
    for (int kind = 0; kind < 3; ++kind) {
        // Kind 0 is what the group was created with. For the others the ships must really be moved
        // to the new stations, as the position check below compares where they stand.
        if (kind > 0) group->AssignStations(kind, true);
        EXPECT_EQ(Ai(group, 0)->StationDistance(), 0.0);
        EXPECT_EQ(group->Member(0)->Position(), group->ReferencePoint());
        for (int j = 1; j <= 8; ++j) {
            const double d = Ai(group, j)->StationDistance();
            const double b = Ai(group, j)->StationBearing();
            // The first four escorts fill the inner ring and the next four the outer one.
            const int ring = j <= 4 ? 0 : 1;
            EXPECT_GE(d, rows[kind][ring] - 0.01) << kind << " " << j;
            EXPECT_LE(d, rows[kind][ring + 1] + 0.01) << kind << " " << j;
            // Within a ring each escort has its own quarter of the circle. Escort 6 gives q = 5 %
            // 4 = 1, so its bearing lies between 1.57 and 3.14 and its distance is in the outer
            // ring.
            const int q = (j - 1) % 4;
            EXPECT_GE(b, 1.57 * q - 1e-6) << j;
            EXPECT_LE(b, 1.57 * (q + 1) + 1e-6) << j;
            EXPECT_NEAR(WOPositionDistance(group->Member(j)->Position(), group->ReferencePoint()), d, 1.0);
        }
    }
    // A new station kind redraws the distances but moves nobody.
    const WOPosition before = group->Member(3)->Position();
    const double bearing = Ai(group, 3)->StationBearing();
    group->SetStationKind(1);
    EXPECT_EQ(group->Member(3)->Position(), before);
    EXPECT_EQ(Ai(group, 3)->StationBearing(), bearing);
    EXPECT_GE(Ai(group, 3)->StationDistance(), rows[1][0] - 0.01);
}

TEST_F(ShipTest, CreationFollowsTheOwnerAndLeavesSunkShipsOut) {
    vextest::LogCapture log;
    // The carrier has lost 100 of 1000 hit points, the first escort all of its 500, and the second
    // escort none.
    StdBattleGroup& record = *Record(records, 4, {{kCarrier, 100}, {kEscort, 500}, {kEscort, 0}}, WOPosition::Zero, 3, 2);
    BattleGroup local(record);
    EXPECT_EQ(local.Count(), 2);  // the sunk escort is not made
    EXPECT_TRUE(local.SimulatedHere());
    EXPECT_EQ(local.ControllerIndex(), 2);
    EXPECT_NE(Ai(&local, 0), nullptr);
    // The count starts from what is left at creation: 1000 - 100 for the carrier and 500 for the
    // sound escort, 1400 in all.
    EXPECT_EQ(local.InitialHitPoints(), 900 + 500);
    // The zone is given in miles and each part is cut to whole units before adding: 3 miles give
    // 4828, 2 miles give 3218, so the outer radius is 8046.
    EXPECT_EQ(local.InnerRadius(), int32_t(3 * 1609.344f));
    EXPECT_EQ(local.OuterRadius(), int32_t(3 * 1609.344f) + int32_t(2 * 1609.344f));
    EXPECT_EQ(local.Member(0)->Damage(), 100);
    // A ship keeps its place in the record as its member number: the third ship is 2 although it
    // is now second in the group.
    EXPECT_EQ(local.Member(1)->Id().Member(), 2);
    EXPECT_NE(log.All().find("Speed properties not found for 81, using default"), std::string::npos);
    EXPECT_FLOAT_EQ(Ai(&local, 1)->CruiseRate(), AIShip::kDefaultCruiseRate);
    EXPECT_FLOAT_EQ(Ai(&local, 1)->ChaseSpeed(), AIShip::kDefaultChaseSpeed);
    // Rates are given in degrees and kept in radians, so 4 becomes about 0.0698.
    EXPECT_NEAR(Ai(&local, 0)->AlertRate(), 4.0f * 0.017453293f, 1e-6f);
    // The ship's own flag stays clear while its controller reports a radar, so callers must ask
    // the right one.
    EXPECT_FALSE(local.Member(0)->Flags().HasState(WOFlags::kHasRadar));
    EXPECT_TRUE(Ai(&local, 0)->HasRadar());
    // These groups live on the stack and not in made, so TearDown does not reach them and the test
    // must destroy their members itself.
    local.DestroyMembers();

    record.owner = AircraftLineout::kRemote;
    BattleGroup remote(record);
    EXPECT_FALSE(remote.SimulatedHere());
    EXPECT_EQ(remote.ControllerIndex(), 3);
    EXPECT_EQ(remote.Member(0)->Controller(), nullptr);  // no predictor for ships yet
    remote.DestroyMembers();

    // An owner number the group does not know is logged once and then treated as simulated here.
    record.owner = 9;
    BattleGroup odd(record);
    EXPECT_EQ(log.With("WARNING: Unrecognised owner in BattleGroup").size(), 1u);
    EXPECT_TRUE(odd.SimulatedHere());
    odd.DestroyMembers();

    // Nothing left afloat: no hit points to lose, so no damage at all.
    record.owner = AircraftLineout::kLocalAI;
    // Damage beyond the 500 hit points counts as sunk just as an exact match does.
    SetShips(record, {{kEscort, 600}});
    BattleGroup sunk(record);
    EXPECT_EQ(sunk.Count(), 0);
    EXPECT_EQ(sunk.DamageFraction(), 0.0f);
    // An update has to cope with a group that has no lead ship.
    sunk.Update();
}

TEST_F(ShipTest, APlayerOwnedGroupIsAFatalDataError) {
    StdBattleGroup& record = *Record(records, 5, {});
    record.owner = AircraftLineout::kRemotePlayer;
    // The death check runs the constructor in a child process, so the fatal error ends that
    // process and not the test program.
    EXPECT_DEATH(BattleGroup{record}, "Player owned BattleGroup!!!");
}

TEST_F(ShipTest, FullDamageHalvesSpeedAndTurnRate) {
    BattleGroup* group = MakeGroup({kCarrier, kEscort});
    EXPECT_FLOAT_EQ(group->CruiseSpeed(), 11.0f);  // the escort gives none: 11
    EXPECT_FLOAT_EQ(group->AlertSpeed(), 15.0f);
    AIShip* lead = Ai(group, 0);
    // The lead keeps to the group's 11, not to its own 12, so that the escort can stay with it.
    EXPECT_FLOAT_EQ(lead->MaxSpeed(100.0f, true), 11.0f);
    EXPECT_FLOAT_EQ(lead->MaxSpeed(1500.0f, true), 20.0f);  // chasing
    // MaxSpeed also selects the turn rate that goes with the speed it returns, so this reads the
    // chase rate set by the call just above. The order of the two calls matters, here and after
    // the damage below.
    EXPECT_FLOAT_EQ(lead->CurrentRate(), 5.0f * 0.017453293f);
    // With the flag false the ship may not chase, however far off it is.
    EXPECT_FLOAT_EQ(lead->MaxSpeed(1500.0f, false), 11.0f);
    group->SetAlert(true);
    EXPECT_TRUE(Ai(group, 1)->Alerted());
    EXPECT_FLOAT_EQ(lead->MaxSpeed(100.0f, true), 15.0f);
    group->SetAlert(false);

    DamageAll(group);
    EXPECT_FLOAT_EQ(group->DamageFraction(), 1.0f);
    // Full damage takes away half: 11 * 0.5 = 5.5 units a second, and the cruise rate of 3 degrees
    // becomes 1.5.
    EXPECT_FLOAT_EQ(lead->MaxSpeed(100.0f, true), 5.5f);
    EXPECT_FLOAT_EQ(lead->CurrentRate(), 0.5f * 3.0f * 0.017453293f);
    // Under way the lead makes half its cruise speed.
    const WOPosition start = group->Member(0)->Position();
    RunTo(group, 10.0f);
    // Ten seconds at 5.5 units a second make 55 units; the tolerance leaves room for the start.
    EXPECT_NEAR(WOPositionDistance(start, group->Member(0)->Position()), 5.5f * 10.0f, 1.5f);
    EXPECT_FLOAT_EQ(lead->CurrentSpeed(), 5.5f);
}

TEST_F(ShipTest, ShipsStayStillInGameTypes4To6) {
    // The movement rule asks the campaign for its game type, so one must exist before the first
    // group is made.
    Campaign::Create();
    for (int type : {1, 3, 4, 5, 6, 8}) {
        ASSERT_TRUE(Campaign::Instance()->SelectGenerationType(type)) << type;
        BattleGroup* group = MakeGroup({kCarrier, kEscort});
        const bool still = type >= 4 && type <= 6;
        EXPECT_EQ(AIShip::ShipsMove(), !still) << type;
        const WOPosition lead = group->Member(0)->Position(), escort = group->Member(1)->Position();
        // The clock runs on from one type to the next, so five seconds are added to the present
        // time.
        RunTo(group, GameClock::GameSeconds() + 5.0f);
        EXPECT_EQ(group->Member(0)->Position() == lead, still) << type;
        EXPECT_EQ(group->Member(1)->Position() == escort, still) << type;
        EXPECT_EQ(Ai(group, 0)->CurrentSpeed() == 0.0f, still) << type;
    }
    Campaign::Destroy();
}

TEST_F(ShipTest, AShipOnItsStationHoldsItsHeadingAndOneAwayTurnsTowardIt) {
    BattleGroup* group = MakeGroup({kCarrier, kEscort});
    AIShip* escort = Ai(group, 1);
    // The test calls Move on the escort alone, without the group's Update, so it enables movement
    // itself.
    escort->SetMoveEnabled(true);
    Mat3x3 m;
    // On its station (within 300) it keeps its course.
    group->Member(1)->Position() = group->StationPoint(escort->StationDistance(), escort->StationBearing());
    group->Member(1)->Position().x += Fint(150.0);
    group->Member(1)->GetOrientation(m);
    // Row 0 of the orientation is the direction the ship points in, with x to the east and y to
    // the north.
    const Vectort<float> before = m.Row(0);
    GameClock::SetGameTime(100);
    escort->Move();
    group->Member(1)->GetOrientation(m);
    EXPECT_NEAR(m.Row(0).x, before.x, 1e-6f);
    EXPECT_NEAR(m.Row(0).y, before.y, 1e-6f);
    // 3000 units east of its station while heading north: it turns west.
    const WOPosition station = group->StationPoint(escort->StationDistance(), escort->StationBearing());
    group->Member(1)->Position() = station;
    group->Member(1)->Position().x += Fint(3000.0);
    // Nineteen moves of 100 ms follow. An x below -0.05 means the bow has swung about 3 degrees
    // west of north, enough to show the direction of the turn without fixing its rate.
    for (int i = 2; i <= 20; ++i) {
        GameClock::SetGameTime(uint32_t(i * 100));
        escort->Move();
    }
    group->Member(1)->GetOrientation(m);
    EXPECT_LT(m.Row(0).x, -0.05f);
    EXPECT_GT(Ai(group, 1)->StationDistance(), 0.0);
}

// In a network game a ship keeps a ghost that sends its state when the
// others' model of it drifts, and every move that steers it sends its
// three control values (message 24); ResetMotion restarts the ghost.
TEST_F(ShipTest, InANetworkGameAShipsGhostSendsItsStateAndEachMoveItsControls) {
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "connected" : "alone");
        predtest::Link link;
        // The link must be set before the group is made: a ship has its ghost from creation, and
        // only when connected.
        link.connected = connected;
        BattleGroup* group = MakeGroup({kCarrier, kEscort});
        AIShip* escort = Ai(group, 1);
        ASSERT_EQ(escort->NetGhost() != nullptr, connected);
        escort->SetMoveEnabled(true);
        const uint32_t start = GameClock::GameTime();
        for (uint32_t i = 1; i <= 50; ++i) {
            GameClock::SetGameTime(start + i * 100);
            escort->Move();
        }
        const WOID id = group->Member(1)->Id();
        int states = 0, controls = 0;
        for (const predtest::Link::Sent& sent : link.sent) {
            // The link collects messages for other objects too, so those not about the escort are
            // passed over.
            if (!(sent.object == id)) continue;
            if (sent.type == netwire::kObjectState) {
                ++states;
                EXPECT_EQ(sent.payload.size(), size_t(netwire::kStateLength));
            } else if (sent.type == netwire::kShipControls) {
                ++controls;
                // Three values of four bytes each.
                EXPECT_EQ(sent.payload.size(), 12u);
            }
        }
        if (!connected) {
            EXPECT_TRUE(link.sent.empty());
            continue;
        }
        // A new ghost sends on its first two moves, then only as the ship's
        // slow path leaves the model.
        EXPECT_GE(states, 2);
        EXPECT_LT(states, 50);
        // One control message for each of the 50 moves, whereas the state messages above depend on
        // the drift.
        EXPECT_EQ(controls, 50);
        // After the reset the predictor holds a single sample, the ship's present position, so
        // nothing from the old path enters its model.
        escort->ResetMotion(0);
        EXPECT_EQ(escort->NetGhost()->Predictor().Samples(), 1);
        EXPECT_EQ(escort->NetGhost()->Predictor().PositionSample(0), group->Member(1)->Position());
    }
}

TEST_F(ShipTest, SignedAnglesRunCounterClockwiseFromZeroToTwoPi) {
    const Vectort<float> north{0, 1, 0}, east{1, 0, 0}, west{-1, 0, 0}, south{0, -1, 0};
    EXPECT_NEAR(AIShip::SignedAngle(north, west), 1.5707963f, 1e-5f);
    // East lies a quarter turn clockwise from north, which counted the other way is three
    // quarters: 4.712, never a negative angle.
    EXPECT_NEAR(AIShip::SignedAngle(north, east), 4.712389f, 1e-5f);
    EXPECT_NEAR(AIShip::SignedAngle(north, south), 3.1415927f, 1e-5f);
    // This vector is not of unit length, so the angle must come out as 135 degrees whatever the
    // length.
    EXPECT_NEAR(AIShip::SignedAngle(north, {-1, -1, 0}), 3.0f * 0.7853982f, 1e-5f);
    // A zero vector has no direction; the answer is 0 and not a failed division.
    EXPECT_EQ(AIShip::SignedAngle(north, {0, 0, 0}), 0.0f);
}

TEST_F(ShipTest, ThreatLevelsSetTheStationKindAndTheAlert) {
    BattleGroup* group = MakeGroup({kCarrier, kEscort});
    worldtest::TestFlight* far = Enemy(At(50000 + 50000, 50000));  // between half and the whole limit
    // Six seconds give the group time to renew its threat picture; the later steps allow the same.
    RunTo(group, 6.0f);
    EXPECT_EQ(group->ThreatLevel(), 1);
    EXPECT_EQ(group->StationKind(), 1);
    EXPECT_FALSE(group->IsAlerted());
    // 20000 units is inside half the limit, which raises the level to 2 and alerts the escorts as
    // well as the group.
    far->Member(0)->Position() = At(50000 + 20000, 50000);
    RunTo(group, 12.0f);
    EXPECT_EQ(group->ThreatLevel(), 2);
    EXPECT_TRUE(group->IsAlerted());
    EXPECT_TRUE(Ai(group, 1)->Alerted());
    // The flight still exists but is no longer seen, and that alone must bring the level, the
    // station kind and the alert back to rest.
    sensors.groups.clear();
    RunTo(group, 18.0f);
    EXPECT_EQ(group->ThreatLevel(), 0);
    EXPECT_EQ(group->StationKind(), 0);
    EXPECT_FALSE(group->IsAlerted());
    EXPECT_TRUE(group->Threats(BattleGroup::kAir).empty());
}

TEST_F(ShipTest, FullDamageAllowsOneShotPerStoreAndThreatAndFiveSecondsBetween) {
    for (const bool damaged : {false, true}) {
        launches.list.clear();
        // Each pass starts again at time zero, so RunTo(30) means a full 30 seconds for both
        // groups.
        GameClock::ResetGame();
        BattleGroup* group = MakeGroup({kCarrier, kEscort});
        group->SetAllocates(true);
        if (damaged) DamageAll(group);
        worldtest::TestFlight* enemy = Enemy(At(50000 + 20000, 50000));
        RunTo(group, 30.0f);
        // 16 missiles pooled from each ship: round(3.2) = 3 shots, times
        // the undamaged share; damaged, one.
        ASSERT_EQ(launches.list.size(), damaged ? 1u : 3u) << damaged;
        for (const auto& launch : launches.list) {
            EXPECT_EQ(launch.target, enemy->Member(0));
            EXPECT_EQ(launch.store, 0);
        }
        if (damaged) {
            // The lock lost frees the store again: the next shot waits 5 s.
            wotest::TestObject* missile = Make(kSam);
            Ai(group, 0)->WeaponLockLost(missile, enemy->Member(0));
            // One lost lock frees one shot, so 30 more seconds bring exactly one more launch. The
            // size is asserted before the second entry is read.
            RunTo(group, 60.0f);
            ASSERT_GE(launches.list.size(), 2u);
            EXPECT_GT(launches.list[1].time - launches.list[0].time, 5.0f);
            EXPECT_EQ(launches.list.size(), 2u);
        }
        // Hides the first pass's enemy and removes its ships, so the second group meets a single
        // flight and the launch counts can be compared.
        sensors.groups.clear();
        group->DestroyMembers();
    }
}

TEST_F(ShipTest, CounterFireDuringTheAllocationWaitsForItsEnd) {
    BattleGroup* group = MakeGroup({kCarrier, kEscort});
    group->SetAllocates(true);
    worldtest::TestFlight* enemy = Enemy(At(50000 + 20000, 50000));
    wotest::TestObject* incoming = Make(kSam, false, 2);
    incoming->Position() = At(50000 + 10000, 50000);
    incoming->launcher = enemy->Member(0);
    // The hook reports a missile while the group is in the middle of its allocation; the
    // attackers' list must not change until that has ended. It holds locals by reference, so the
    // group must not be updated after the test body returns.
    launches.during = [&] {
        const size_t before = group->Threats(BattleGroup::kAttackers).size();
        group->ReportIncoming(incoming);
        EXPECT_EQ(group->Threats(BattleGroup::kAttackers).size(), before);
    };
    RunTo(group, 1.0f);
    ASSERT_FALSE(launches.list.empty());
    // However many launches ran the hook, the same missile may appear only once.
    ASSERT_EQ(group->Threats(BattleGroup::kAttackers).size(), 1u);
    EXPECT_EQ(group->Threats(BattleGroup::kAttackers)[0]->object.Get(), incoming);
    EXPECT_EQ(group->Threats(BattleGroup::kAir).size(), 1u);  // the launcher, known already
}

TEST_F(ShipTest, ACarrierGroupTurnsBackAtTheInnerRadiusUnlessThePlayerIsClearedToLand) {
    struct Case {
        bool cleared;
        float turnsBeyond;  // miles from home
    };
    for (const Case c : {Case{false, 1.0f}, Case{true, 2.0f}}) {
        GameClock::ResetGame();
        carrier.cleared = c.cleared;
        // With one mile for each radius, the carrier turns at 1 mile normally and at 1 + 1 = 2
        // miles while the player is cleared to land.
        BattleGroup* group = MakeGroup({kCarrier}, AircraftLineout::kLocalAI, 50000.0f, 50000.0f, 1, 1);
        static_cast<Ship*>(group->Member(0))->SetCarrierControl(&deck);
        float turnedAt = -1.0f;
        // Two miles are about 3219 units, some 268 seconds at the carrier's 12 units a second, so
        // 400 seconds is ample. The loop ends at the first update that reports the return, which
        // makes the distance the turning point itself.
        for (uint32_t ms = 100; ms <= 400000 && turnedAt < 0.0f; ms += 100) {
            GameClock::SetGameTime(ms);
            group->Update();
            if (group->Returning()) turnedAt = WOPositionDistance2D(group->ReferencePoint(), group->Home());
        }
        ASSERT_GT(turnedAt, 0.0f) << c.cleared;
        EXPECT_NEAR(turnedAt / 1609.344f, c.turnsBeyond, 0.01f) << c.cleared;
        // A carrier turns right round.
        EXPECT_NEAR(group->Heading().y, -1.0f, 1e-4f);
        group->DestroyMembers();
    }
}

TEST_F(ShipTest, ADestroyedCarrierTakesTheAircraftAboardWithIt) {
    BattleGroup* group = MakeGroup({kCarrier, kEscort});
    auto* ship = static_cast<Ship*>(group->Member(0));
    ship->SetCarrierControl(&deck);
    // The escort is given the same control, so the last count shows that its loss still adds no
    // kill.
    static_cast<Ship*>(group->Member(1))->SetCarrierControl(&deck);
    wotest::TestObject* launcher = Make(wotest::kAircraft, false, 2);
    wotest::TestObject* missile = Make(kSam, false, 2);
    missile->launcher = launcher;
    // Damage below the sinking roll's reach leaves the aircraft alone.
    EXPECT_EQ(ship->Controller()->EvaluateDamage(missile, 10, 1000, 20, 1), 1);
    EXPECT_TRUE(carrier.kills.empty());
    // The result 4 is the destroyed state, and reaching it passes the kill on at once. The killer
    // named is the missile's launcher, not the missile.
    EXPECT_EQ(ship->Controller()->EvaluateDamage(missile, 900, 1000, 125, 2), 4);
    ASSERT_EQ(carrier.kills.size(), 1u);
    EXPECT_EQ(carrier.kills[0].killer, launcher);
    EXPECT_EQ(carrier.kills[0].weapon, missile);
    // Its kill that follows does not kill them twice; an escort has none.
    ship->Controller()->Destroyed(launcher, missile);
    group->Member(1)->Controller()->Destroyed(launcher, missile);
    EXPECT_EQ(carrier.kills.size(), 1u);
    // A carrier sunk at once (no damage roll) takes them too, naming nobody
    // without a weapon.
    BattleGroup* second = MakeGroup({kCarrier});
    static_cast<Ship*>(second->Member(0))->SetCarrierControl(&deck);
    EXPECT_NE(second->Member(0)->GetDamageState(), 4);
    second->Member(0)->Controller()->Destroyed(nullptr, nullptr);
    EXPECT_EQ(second->Member(0)->GetDamageState(), 4);  // its traffic control's status
    ASSERT_EQ(carrier.kills.size(), 2u);
    EXPECT_EQ(carrier.kills[1].killer, nullptr);
}

TEST_F(ShipTest, TheCarriersMovesCarryTheAircraftAboard) {
    BattleGroup* group = MakeGroup({kCarrier, kEscort});
    auto* ship = static_cast<Ship*>(group->Member(0));
    ship->SetCarrierControl(&deck);
    RunTo(group, 2.0f);
    // Two seconds are 20 updates, and the carrier reports one move in each.
    EXPECT_EQ(carrier.moves, 20);

    // An aircraft 40 units ahead on the deck stays 40 ahead as the ship
    // turns and moves.
    wotest::TestObject* aircraft = Make(wotest::kAircraft);
    Mat3x3 m;
    ship->GetOrientation(m);
    aircraft->Position() = WOPosition(ship->Position() + (m.Row(0) * 40.0f).ToFint());
    // A copy, because oldFrame is built on its address and must keep the old place once the ship
    // has moved.
    WOPosition oldPosition = ship->Position();
    WOMatrixOrient oldFrame(&oldPosition);
    oldFrame.SetMatrix(m);
    Mat3x3 turned = m;
    turned.PreRotateZ(0.3);
    ship->SetOrientation(turned);
    ship->Position().x += Fint(25.0);
    const int transfers = FrameTransferCount();
    // The last angle must match the 0.3 turn given to the ship above, as the aircraft is carried
    // round by it.
    TransferFrame(*aircraft, oldFrame, *static_cast<const WOMatrixOrient*>(ship->Orient()), 0.0f, 0.0f, 0.3f);
    EXPECT_EQ(FrameTransferCount(), transfers + 1);
    // The expected place is 40 units along the new bow from the new position, so both the turn and
    // the 25-unit shift have to reach the aircraft.
    const Vectort<float> ahead = turned.Row(0) * 40.0f;
    EXPECT_NEAR((aircraft->Position().x - ship->Position().x).Double(), ahead.x, 0.02);
    EXPECT_NEAR((aircraft->Position().y - ship->Position().y).Double(), ahead.y, 0.02);
}

TEST_F(ShipTest, TheStockGathersTenStoreTypesAtMost) {
    StoreGathering gathering;
    // Types 1 to 10 fill the table; 11 and 12 are refused.
    for (uint16_t type = 1; type <= 12; ++type) EXPECT_EQ(gathering.Add(type, 2), type <= 10);
    // A full table still takes more of a type it knows: type 3 sits at index 2 and goes from 2 to
    // 7.
    EXPECT_TRUE(gathering.Add(3, 5));
    EXPECT_EQ(gathering.count, 10);
    EXPECT_EQ(gathering.counts[2], 7);
    BattleGroup* group = MakeGroup({kCarrier, kEscort});
    EXPECT_EQ(group->Stock().StoreCount(), 2);
    EXPECT_EQ(group->Stock().Count(0), 32);  // both ships' missiles
    EXPECT_EQ(group->Stock().Count(1), 400);
    EXPECT_TRUE(group->HasStore(group->Member(1), kGun));
    EXPECT_FALSE(group->HasStore(group->Member(1), kCarrier));
}

TEST_F(ShipTest, TheMissionsBattleGroupsAreMadeWithTheMission) {
    vextest::LogCapture log;
    MissionTheatre mission;
    mission.AddBattleGroup(Record(mission, 1, {{kCarrier, 0}, {kEscort, 20}}, At(40000, 40000), 4, 0, "Carrier group"),
                           false, 1);
    // Its one escort has lost all 500 hit points, so this group is created empty. It counts among
    // the two at first and is dropped during the updates.
    mission.AddBattleGroup(Record(mission, 2, {{kEscort, 500}}, At(40000, 40000), 4, 0, "Sunk group"), false, 1);
    ObjectManager manager(wod.get());
    // The global must point at the manager before the objects are made, and is cleared only after
    // they are destroyed, while the manager still exists.
    g_ObjectManager = &manager;
    WOID target;
    target.Set(WOGroup::kBattleGroup, 1, 1, WOID::kGroupMember);
    manager.CreateMissionObjects(wod.get(), &mission);
    ASSERT_EQ(manager.BattleGroups().Count(), 2);
    auto* group = dynamic_cast<BattleGroup*>(manager.FindGroup(target));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Count(), 2);
    EXPECT_TRUE(log.Has("BattleGroup: created Carrier group, side 1, 2 ships")) << log.All();
    manager.StartSimulation();
    EXPECT_TRUE(log.Has("BattleGroup: Carrier group under way at 11.0 units a second")) << log.All();
    const WOPosition start = group->Member(0)->Position();
    for (uint32_t ms = 100; ms <= 3000; ms += 100) {
        GameClock::SetGameTime(ms);
        manager.UpdateAll();
        manager.EndFrame();
    }
    EXPECT_EQ(manager.BattleGroups().Count(), 1);  // the sunk group went
    // Three seconds at 11 units a second make 33 units, so 20 leaves room for the start.
    EXPECT_GT(WOPositionDistance(start, group->Member(0)->Position()), 20.0f);
    manager.DestroyMissionObjects();
    g_ObjectManager = nullptr;
    EXPECT_TRUE(log.Has("BattleGroup: Carrier group ends at")) << log.All();
}

}  // namespace
