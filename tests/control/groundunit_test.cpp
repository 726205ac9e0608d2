/*
 * Runs scripted game time past ground units and checks what their controllers do: missile
 * launches, flak explosions, held fire and a unit's own death. Each test creates a unit through
 * the world's object database, joins it to a legion, initializes its controller and calls Think
 * once per clock step. A recorder behind aiseam catches the launches and explosions, and a sensor
 * model reports every flight a test lists, so a test steers detection through the list and reads
 * the outcome from the recorder. Clock, random seed and both hooks are global state that SetUp
 * installs before any unit exists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "campaign/theatre.h"
#include "control/aigair.h"
#include "control/aiggnd.h"
#include "control/aigsens.h"
#include "control/aiseam.h"
#include "control/sensor.h"
#include "platform/random.h"
#include "shell/gameclock.h"
#include "shell/weapprop.h"
#include "tests/world/armed.h"
#include "tests/world/worldtest.h"
#include "tests/world/wotest.h"
#include "world/flight.h"
#include "world/factory.h"
#include "world/weapload.h"

namespace {

using worldtest::At;

// A type needs a record in Properties, and a row in Types as well if a test creates the object
// itself. The three weapons have records alone, because a launch ends in the recorder and no
// weapon is built.
enum : uint16_t { kMissileSite = 70, kGunSite = 71, kBattleUnit = 72, kMissile = 73, kShell = 74, kDudShell = 75 };

using Site = armed::Object;

// Every launch and explosion, in order.
class Actions : public aiseam::Actions {
public:
    // The time is the game clock's at the call, in seconds, so it compares directly with
    // controller times such as StrikeTime.
    struct Explosion {
        WOPosition at;
        uint16_t type;
        float time;
    };
    // Builds nothing: it notes the request and answers made. With made left null a launch still
    // counts in launches, but the site sees that no weapon left and keeps its round.
    WorldObject* LaunchWeapon(WorldObject*, int store, WorldObject* target, const WOID&, int armed,
                              int hardpoint) override {
        launches.push_back({store, target, armed, hardpoint, GameClock::GameSeconds()});
        return made;
    }
    void CreateExplosion(const WOPosition& at, uint16_t type, bool) override {
        explosions.push_back({at, type, GameClock::GameSeconds()});
    }
    struct Launch {
        int store;
        WorldObject* target;
        int armed, hardpoint;
        float time;
    };
    std::vector<Launch> launches;
    std::vector<Explosion> explosions;
    WorldObject* made = nullptr;  // what a launch answers: null, no weapon made
};

// Every listed group seen at level 5.
class SeeAll : public SensorModel {
public:
    // Distance and sensor are ignored, so a site that holds its fire in these tests does so by its
    // own rules and not for want of a detection.
    int DetectGroup(const Sensor&, WOGroup*) override { return 5; }
    // Ignores the range too and keeps the list's order, so a test decides which group the site
    // meets first.
    void AirborneFlightsInRange(const Sensor&, int32_t, BlockList<WOGroup*>& out) override {
        for (WOGroup* g : groups) out.Append(g);
    }
    // Plain pointers to flights made elsewhere. TearDown unhooks this model before it resets
    // groups.
    std::vector<WOGroup*> groups;
};

// Adds three ground units that differ in type and name alone, and three weapons that differ in
// subcategory and range. Since the two site records are otherwise alike, a site's missile or gun
// mode follows from the store it carries.
objprop::Database Properties() {
    objprop::Database db = wotest::Properties();
    auto ground = [&](uint16_t type, const char* name) {
        objprop::Record& r = db.Add(5, type);
        r.SetNames(name);
        r.SetClass(WOFlags::kGroundForce, 16, 4, true);
        r.base().hitPoints = 100;
    };
    ground(kMissileSite, "SAM site");
    ground(kGunSite, "Flak site");
    ground(kBattleUnit, "Artillery");
    auto weapon = [&](uint16_t type, const char* name, int subcategory, float minimum, float maximum) {
        objprop::Record& r = db.Add(10, type);
        r.SetNames(name);
        r.SetClass(WOFlags::kWeapon, subcategory, 1, false);
        r.base().hitPoints = 10;
        r.Set(WeaponProperty::kMinimumRange, minimum);
        r.Set(WeaponProperty::kMaximumRange, maximum);
    };
    weapon(kMissile, "Missile", 2, 1000.0f, 20000.0f);
    weapon(kShell, "Flak shell", 4, 0.0f, 6000.0f);  // bullets' subcategory: a gun
    // Both ranges are zero on purpose: this shell gives a gun no reach at all, which
    // AGunWithoutReachFiresWithoutDelay needs.
    weapon(kDudShell, "Dud shell", 16, 0.0f, 0.0f);
    return db;
}

// Both sites name the same ground-to-air controller; the battle unit gets the ground-to-ground
// one. The static_casts to the controller classes in the tests rely on these rows.
wodtable::Table Types() {
    wodtable::Table table = wotest::ObjectTypes();
    table.Add({kMissileSite, {"Create_ArmedObject", "", "", "", "Create_AIGroundToAir", "", ""}});
    table.Add({kGunSite, {"Create_ArmedObject", "", "", "", "Create_AIGroundToAir", "", ""}});
    table.Add({kBattleUnit, {"Create_ArmedObject", "", "", "", "Create_AIGroundToGround", "", ""}});
    return table;
}

class GroundUnitTest : public wotest::World {
protected:
    void SetUp() override {
        Start(Properties(), Types());
        GameClock::ResetGame();
        // A fixed seed makes the controllers' random draws the same on every run, so launch times
        // and burst sizes repeat.
        platform::SeedRandom(7);
        aiseam::SetActions(&actions);
        SetSensorModel(&sensors);
    }
    void TearDown() override {
        // Both hooks point at members of the fixture, which die with it, so they are cleared
        // before anything else is taken down.
        aiseam::SetActions(nullptr);
        SetSensorModel(nullptr);
        Flight::SetTheatre(nullptr);
        GameClock::ResetGame();
        // The groups go while the world their members were created in still stands; Stop ends it.
        groups.reset();
        Stop();
    }
    // A site of skill at the origin, in a legion of its own at high
    // activity.
    Site* MakeSite(uint16_t type, std::vector<uint16_t> stores, int skill, WOGroup* legion = nullptr) {
        // Creation picks the stores up from this global, so it must be set before Create. Each
        // store gets four rounds: {kMissile} becomes types {kMissile} and counts {4}.
        armed::nextStores = {stores, std::vector<int>(stores.size(), 4)};
        WOInit init;
        init.SetType(type);
        init.id.Set(2, 1, 0, 0);
        init.controllerIndex = 2;
        init.skill = static_cast<uint8_t>(skill);
        Site* site = static_cast<Site*>(wod->Create(init.type, init.controllerIndex, 0, &init));
        if (!legion) legion = groups->Group(WOGroup::kLegion, WOFlags::kGroundForce, {}, 0, 1);
        legion->AddMember(site);
        // This raises a legion passed in as well. A test that wants a lower level has to set it
        // after MakeSite returns, as the quiet legion's test does.
        legion->SetActivityLevel(WOGroup::kActivityHigh);
        site->Controller()->PreStartInitialize();
        return site;
    }
    // An enemy flight of two aircraft of the database at the distance along
    // x, 2000 units up.
    worldtest::TestFlight* Enemy(float distance) {
        // Making the flight also lists it with the sensors, so one call is enough to have it
        // detected. Enemy(10000) puts the aircraft at (10000, 0, 2000) and (10000, 50, 2000).
        worldtest::TestFlight* flight = groups->Flight({}, 1, 0, 2);
        for (int i = 0; i < 2; ++i) {
            wotest::TestObject* aircraft = Make(wotest::kAircraft, false, 2);
            aircraft->Position() = At(int32_t(distance), 50 * i, 2000);
            flight->AddMember(aircraft);
        }
        sensors.groups.push_back(flight);
        return flight;
    }
    // Think every 100 ms up to the time.
    void RunTo(Site* site, float seconds) {
        // Starts one step after the present clock, so calls continue one another: RunTo(site, 60)
        // and then RunTo(site, 200) steps from 60.1 s to 200 s. A time already reached runs no
        // step, and no site but the given one thinks.
        for (uint32_t ms = GameClock::GameTime() + 100; ms <= uint32_t(seconds * 1000.0f); ms += 100) {
            GameClock::SetGameTime(ms);
            site->Controller()->Think();
        }
    }
    // The cast is unchecked, so call it for the two site types only; a battle unit has another
    // controller class.
    static AIGroundToAir* Air(Site* site) { return static_cast<AIGroundToAir*>(site->Controller()); }

    std::unique_ptr<worldtest::World> groups = std::make_unique<worldtest::World>();
    Actions actions;
    SeeAll sensors;
};

TEST_F(GroundUnitTest, SkillSetsAccuracyReloadAndMode) {
    Site* missiles = MakeSite(kMissileSite, {kMissile}, 5);
    // Accuracy is skill over 5: 5 gives 1.0 and 2 gives 0.4. The reload is 15 s plus 30 s times
    // the missing accuracy, so skill 2 waits 15 + 30 * 0.6 = 33 s.
    EXPECT_FLOAT_EQ(Air(missiles)->Accuracy(), 1.0f);
    EXPECT_FLOAT_EQ(Air(missiles)->ReloadInterval(), 15.0f);
    EXPECT_FLOAT_EQ(Air(missiles)->DetectionRange(), 20000.0f);
    EXPECT_EQ(Air(missiles)->CurrentMode(), AIGroundToAir::kMissile);
    Site* guns = MakeSite(kGunSite, {kShell}, 2);
    EXPECT_FLOAT_EQ(Air(guns)->Accuracy(), 0.4f);
    EXPECT_FLOAT_EQ(Air(guns)->ReloadInterval(), 15.0f + 30.0f * 0.6f);
    EXPECT_EQ(Air(guns)->CurrentMode(), AIGroundToAir::kGunAiming);
}

TEST_F(GroundUnitTest, SkillZeroAndSuppressedSitesNeverAct) {
    Enemy(10000.0f);
    Site* untrained = MakeSite(kMissileSite, {kMissile}, 0);
    Site* suppressed = MakeSite(kMissileSite, {kMissile}, 5);
    Site* flak = MakeSite(kGunSite, {kShell}, 5);
    Air(suppressed)->Suppress();
    Air(flak)->Suppress();
    // Written out instead of RunTo, because the three sites have to think at the same clock step.
    // Five minutes is far longer than the first minute in which a trained site launches.
    for (uint32_t ms = 100; ms <= 300000; ms += 100) {
        GameClock::SetGameTime(ms);
        for (Site* site : {untrained, suppressed, flak}) site->Controller()->Think();
    }
    EXPECT_TRUE(actions.launches.empty());
    EXPECT_TRUE(actions.explosions.empty());
    EXPECT_EQ(Air(untrained)->CurrentGroup(), nullptr);
}

TEST_F(GroundUnitTest, AMissileSiteFiresAgainOnlyAfterTheGuidanceEndedAndANewDetection) {
    worldtest::TestFlight* enemy = Enemy(10000.0f);
    Site* site = MakeSite(kMissileSite, {kMissile}, 5);
    RunTo(site, 60.0f);
    ASSERT_EQ(actions.launches.size(), 1u);
    EXPECT_EQ(actions.launches[0].store, 0);
    EXPECT_TRUE(actions.launches[0].target == enemy->Member(0) || actions.launches[0].target == enemy->Member(1));
    EXPECT_EQ(actions.launches[0].armed, 1);
    EXPECT_EQ(actions.launches[0].hardpoint, -1);
    EXPECT_FALSE(Air(site)->Ready());
    // The recorded launch made no weapon, so nothing reports an end of the guidance and the site
    // stays busy.
    RunTo(site, 200.0f);  // many detections later: still guiding
    EXPECT_EQ(actions.launches.size(), 1u);

    // The guidance ends at once after the next launch: the one after waits
    // for a detection.
    Air(site)->WeaponLockLost(nullptr, nullptr);
    // Stops on the step of the second launch, so that the next detection time can be read before
    // the site thinks again. The limit of 400 s ends the loop if no launch comes.
    for (uint32_t ms = GameClock::GameTime() + 100; actions.launches.size() < 2 && ms < 400000; ms += 100) {
        GameClock::SetGameTime(ms);
        site->Controller()->Think();
    }
    ASSERT_EQ(actions.launches.size(), 2u);
    // Read before the guidance is ended. The third launch must come later than this, which shows
    // that a free site still waits for its next detection.
    const float detection = Air(site)->NextDetectionTime();
    Air(site)->WeaponLockedOn(nullptr, nullptr);  // a hit also ends the guidance
    RunTo(site, 600.0f);
    ASSERT_GE(actions.launches.size(), 3u);
    EXPECT_GT(actions.launches[2].time, detection);
}

// A missile that leaves takes its round from the site's store; a launch
// that makes no weapon keeps it.
TEST_F(GroundUnitTest, AMissileMadeTakesItsRound) {
    worldtest::TestFlight* enemy = Enemy(10000.0f);
    Site* site = MakeSite(kMissileSite, {kMissile}, 5);
    RunTo(site, 60.0f);
    ASSERT_EQ(actions.launches.size(), 1u);
    // The first launch was answered with null, so all four rounds are left although the launch was
    // recorded.
    EXPECT_EQ(site->GetWeaponLoad()->Count(0), 4);
    actions.made = enemy->Member(1);  // stands in for the missile
    Air(site)->WeaponLockLost(nullptr, nullptr);
    for (uint32_t ms = GameClock::GameTime() + 100; actions.launches.size() < 2 && ms < 400000; ms += 100) {
        GameClock::SetGameTime(ms);
        site->Controller()->Think();
    }
    ASSERT_EQ(actions.launches.size(), 2u);
    EXPECT_EQ(site->GetWeaponLoad()->Count(0), 3);
}

TEST_F(GroundUnitTest, AMissileSiteHoldsFireOutsideItsBandAndAtLowActivity) {
    // Skill 1: the band is 10500 +- 1900 units.
    Enemy(4583.0f);  // 5000 units away
    // The aircraft are sqrt(4583^2 + 2000^2), about 5000 units, away. That is short of the lower
    // edge of 8600, so the site detects them for four minutes and holds its fire.
    Site* site = MakeSite(kMissileSite, {kMissile}, 1);
    RunTo(site, 240.0f);
    EXPECT_TRUE(actions.launches.empty());
    // The middle of the missile's 1000 to 20000 is 10500 and half its width 9500; skill 1 of 5
    // opens a fifth of that, 1900, to either side.
    EXPECT_FLOAT_EQ(Air(site)->LowerRange(), 10500.0f - 1900.0f);
    EXPECT_FLOAT_EQ(Air(site)->UpperRange(), 10500.0f + 1900.0f);

    // Leaves the next flight as the only one listed, which also makes it groups[0] for the
    // human-held flag below.
    sensors.groups.clear();
    Enemy(10000.0f);
    WOGroup* quiet = groups->Group(WOGroup::kLegion, WOFlags::kGroundForce, {}, 1, 1);
    Site* idle = MakeSite(kMissileSite, {kMissile}, 5, quiet);
    // Has to follow MakeSite, which sets the level to high.
    quiet->SetActivityLevel(WOGroup::kActivityMedium);
    RunTo(idle, 480.0f);
    EXPECT_TRUE(actions.launches.empty());
    // A flight that holds a human player is engaged whatever the level.
    static_cast<WOGroup*>(sensors.groups[0])->SetFlags(WOGroup::kHumanHeld);
    // The clock stands at 480 s, and nothing but the flag has changed since the silent run, so a
    // launch in these two minutes is the flag's doing.
    RunTo(idle, 600.0f);
    EXPECT_FALSE(actions.launches.empty());
}

TEST_F(GroundUnitTest, ADetectedGroupWithNoMembersLeftIsSkipped) {
    worldtest::TestFlight* empty = groups->Flight({}, 2, 0, 2);
    // Listed ahead of the real enemy, so the site comes to the empty flight first and must go on
    // to the next.
    sensors.groups.push_back(empty);
    worldtest::TestFlight* enemy = Enemy(12000.0f);
    Site* site = MakeSite(kMissileSite, {kMissile}, 5);
    RunTo(site, 60.0f);
    EXPECT_EQ(Air(site)->CurrentGroup(), enemy);
}

TEST_F(GroundUnitTest, FlakBurstsAreNoneOneOrTwoExplosions) {
    Enemy(4000.0f);
    Site* site = MakeSite(kGunSite, {kShell}, 5);
    std::set<size_t> sizes;
    size_t seen = 0;
    int bursts = 0;
    for (uint32_t ms = 100; ms <= 3000000; ms += 100) {
        GameClock::SetGameTime(ms);
        // A burst shows as one Think that takes the mode from ready back to aiming. Its size is
        // the growth of the explosion list since the last burst: 7 seen and 9 now is a burst of
        // two. A burst of none would be invisible in the list alone.
        const int before = Air(site)->CurrentMode();
        site->Controller()->Think();
        if (before == AIGroundToAir::kGunReady && Air(site)->CurrentMode() == AIGroundToAir::kGunAiming) {
            const size_t burst = actions.explosions.size() - seen;
            EXPECT_LE(burst, 2u);
            sizes.insert(burst);
            seen = actions.explosions.size();
            ++bursts;
        }
    }
    // The fifty simulated minutes must hold enough bursts for all three sizes to turn up.
    EXPECT_GT(bursts, 20);
    EXPECT_EQ(sizes, (std::set<size_t>{0, 1, 2}));
    for (const Actions::Explosion& e : actions.explosions) {
        EXPECT_EQ(e.type, kShell);
        EXPECT_GE(e.at.z, Fint(300.0));  // never below the site plus 300
        EXPECT_LE(e.at.z, Fint(6000.0));
    }
}

TEST_F(GroundUnitTest, AGunWithoutReachFiresWithoutDelay) {
    worldtest::TestFlight* overhead = groups->Flight({At(0, 0, 0)}, 1, 0, 2);
    sensors.groups.push_back(overhead);
    Site* site = MakeSite(kGunSite, {kDudShell}, 5);
    // Ends on the step that picks the group, so the fire time is compared with the very clock it
    // was set under.
    for (uint32_t ms = 100; ms <= 60000 && !Air(site)->CurrentGroup(); ms += 100) {
        GameClock::SetGameTime(ms);
        site->Controller()->Think();
    }
    ASSERT_EQ(Air(site)->CurrentGroup(), overhead);
    // Target and shell both have a distance of zero here; a time worked out by dividing by the
    // reach would show up as infinite or not a number.
    EXPECT_TRUE(std::isfinite(Air(site)->NextFireTime()));
    EXPECT_LE(Air(site)->NextFireTime(), GameClock::GameSeconds());
}

// A unit with no node of the campaign map stands alone: it strikes its own
// position and dies by its strike time, credited to the other side.
TEST_F(GroundUnitTest, AUnitAtANodeOfAnotherKindNeverFiresNorDies) {
    MissionTheatre theatre;
    WOID legionId;
    // The placed record and the TestGroup below carry the same kind, side and number, which ties
    // the unit's legion to the node that holds the record.
    legionId.Set(WOGroup::kLegion, 1, 3, WOID::kGroupMember);
    auto* record = new PlacedGroup;
    record->SetId(legionId);
    ASSERT_TRUE(theatre.AddPlacedGroup(record, false, 1));
    // Side 2 holds the node: no battle there.
    auto* node = new Node;
    theatre.AddNode(node);
    GroundGroup* held[] = {record};
    node->SetGroups(1, held, 1);
    Flight::SetTheatre(&theatre);
    auto legion = std::make_unique<worldtest::TestGroup>(WOGroup::kLegion, 1, 3);

    // The record names the group the unit will join.
    class InitFor : public WOInit {
    public:
        // The unit joins its legion only after Create, yet its controller is already inactive when
        // creation ends, so the init has to name the group in advance.
        explicit InitFor(WOGroup* g) : group(g) {}
        WOGroup* Group() const override { return group; }
        WOGroup* group;
    } init(legion.get());
    init.SetType(kBattleUnit);
    init.id.Set(2, 1, 3, 0);
    init.controllerIndex = 2;
    armed::nextStores = {};
    Site* unit = static_cast<Site*>(wod->Create(init.type, init.controllerIndex, 0, &init));
    legion->AddMember(unit);
    legion->SetActivityLevel(WOGroup::kActivityHigh);
    auto* controller = static_cast<AIGroundToGround*>(unit->Controller());
    EXPECT_FALSE(controller->Active());
    controller->PreStartInitialize();
    // Runs to 20000 s, well past the 10800 s that bound a strike time in the next test, so a unit
    // that was going to fire or die would have done it.
    for (uint32_t ms = 1000; ms <= 20000000; ms += 1000) {
        GameClock::SetGameTime(ms);
        controller->Think();
    }
    EXPECT_TRUE(actions.explosions.empty());
    EXPECT_TRUE(unit->IsAlive());
    // This legion was not made through groups, so the test removes its members itself before the
    // legion and the theatre go out of scope.
    legion->DestroyMembers();
}

TEST_F(GroundUnitTest, AUnitWithoutANodeShellsItsOwnPositionUntilItsStrikeTime) {
    WOGroup* legion = groups->Group(WOGroup::kLegion, WOFlags::kGroundForce, {}, 4, 1);
    armed::nextStores = {};
    WOInit init;
    init.SetType(kBattleUnit);
    init.id.Set(2, 1, 4, 0);
    init.controllerIndex = 2;
    Site* unit = static_cast<Site*>(wod->Create(init.type, init.controllerIndex, 0, &init));
    unit->Position() = At(1000, 2000, 0);
    legion->AddMember(unit);
    legion->SetActivityLevel(WOGroup::kActivityHigh);
    auto* controller = static_cast<AIGroundToGround*>(unit->Controller());
    ASSERT_TRUE(controller->Active());
    controller->PreStartInitialize();
    EXPECT_LE(controller->StrikeTime(), 10800.0f);
    // Kept from before the run, because it bounds the loop and is compared with the last explosion
    // afterwards.
    const float strike = controller->StrikeTime();
    // Goes up to two seconds beyond the strike time, so with steps of one second at least one
    // Think falls after it.
    for (uint32_t ms = 1000; ms <= uint32_t(strike * 1000.0f) + 2000; ms += 1000) {
        GameClock::SetGameTime(ms);
        controller->Think();
    }
    EXPECT_FALSE(controller->Active());
    ASSERT_FALSE(actions.explosions.empty());
    // Artillery lands 81-100 units off the unit, 10 up; the last one marks
    // its own death at its position.
    for (size_t i = 0; i + 1 < actions.explosions.size(); ++i) {
        // The unit stands at x = 1000, so 81 to 100 units off gives 1081 to 1100. The last
        // explosion is left out of this loop since it lies on the unit itself.
        const WOPosition& at = actions.explosions[i].at;
        EXPECT_GE(at.x, Fint(1081.0));
        EXPECT_LE(at.x, Fint(1100.0));
        EXPECT_EQ(at.z, Fint(10.0));
    }
    EXPECT_EQ(actions.explosions.back().at, unit->Position());
    EXPECT_GT(actions.explosions.back().time, strike);
}

}  // namespace

