// Launches of weapons and decoys: where a round leaves, which way it points,
// who is told, which gun rounds strike and which missiles a decoy fools.
#include <gtest/gtest.h>

#include <cmath>

#include "campaign/theatdesc.h"
#include "shell/weapprop.h"
#include "tests/support/testsupport.h"
#include "tests/world/combattest.h"
#include "tests/world/worldtest.h"
#include "tests/world/wotest.h"
#include "world/factory.h"
#include "world/objman.h"
#include "world/weapon.h"

namespace {

using combattest::At;

// Each number serves as an object's type and, for launchers and targets, also as the third part of
// its id. That is why the expected log lines name the jet "62/0" and the target "80/0";
// renumbering a type changes those strings too.
enum : uint16_t {
    kPost = 60,     // ground launcher
    kCruiser = 61,  // naval launcher
    kJet = 62,      // aircraft launcher
    kHeat = 70,
    kRadarGuided = 71,
    kBomb = 72,
    kGun = 73,
    kFlare = 74,
    kChaff = 75,
    kDelayed = 76,  // a missile whose motor lights after a delay
    kBlastBomb = 77,  // 800 points, blast radius 60
    kTarget = 80,
};

// Kept far below the 1000 hit points of launchers and targets, so a struck target survives and its
// damage can be read back exactly.
constexpr int kGunDamage = 5;
const TheatreDesc kTheatre(1, 16383, 16383);

// Extends the shared test properties with the launchers, the stores and one target type. The
// target's 1000 hit points exceed the 800 of the blast bomb, so a full hit leaves it alive for the
// damage checks.
objprop::Database Arsenal() {
    objprop::Database db = wotest::Properties();
    // Gives a launcher three stations of four hardpoints with a different offset for each round,
    // so a test can read from the launch position which hardpoint was used: (3, 0, 0) is round 2
    // of station 0, (1, 10, 0) is round 0 of station 1.
    auto launcher = [&](int kind, uint16_t type, int category) {
        objprop::Record& r = db.Add(kind, type);
        r.SetNames("launcher");
        r.SetClass(category, 1, 0, false);
        r.base().hitPoints = 1000;
        // Store s on station s: round r hangs at (r + 1, 10 s, 0).
        for (int s = 0; s < 3; ++s)
            for (int n = 0; n < 4; ++n)
                EXPECT_TRUE(r.AddHardpoint(float(n + 1), 10.0f * s, 0.0f, static_cast<uint8_t>(n), true));
    };
    launcher(5, kPost, WOFlags::kGroundForce);
    launcher(6, kCruiser, WOFlags::kNaval);
    launcher(3, kJet, WOFlags::kAircraft);
    // Registers a store with the gun's damage, a range of 1000 and the given seeker. The record is
    // handed back so that a caller can overwrite single properties, as the blast bomb does before
    // the next record is added.
    auto weapon = [&](uint16_t type, int subcategory, int function, uint8_t seeker) -> objprop::Record& {
        objprop::Record& r = db.Add(10, type);
        r.SetNames("store");
        r.SetClass(WOFlags::kWeapon, subcategory, function, false);
        r.Set(WeaponProperty::kDamage, uint16_t{kGunDamage});
        r.Set(WeaponProperty::kMaximumRange, 1000.0f);
        r.Set(WeaponProperty::kSeekerKind, seeker);
        return r;
    };
    // The seeker kind is what separates the two guided missiles in the decoy test: the flare draws
    // the one with kind 10, the chaff the one with kind 0. The decoys in turn differ by their
    // function, 2 for the flare and 1 for the chaff.
    weapon(kHeat, Weapon::kMissile, 0, 10);
    weapon(kRadarGuided, Weapon::kMissile, 0, 0);
    weapon(kBomb, Weapon::kBomb, 0, 0);
    weapon(kGun, Weapon::kBullet, 0, 0);
    weapon(kFlare, Weapon::kDecoy, 2, 0);
    weapon(kChaff, Weapon::kDecoy, 1, 0);
    weapon(kDelayed, Weapon::kMissile, 0, 10);
    objprop::Record& blast = weapon(kBlastBomb, Weapon::kBomb, 0, 0);
    blast.Set(WeaponProperty::kDamage, uint16_t{800});
    blast.Set(WeaponProperty::kBlastRadius, 60.0f);
    objprop::Record& target = db.Add(3, kTarget);
    target.SetNames("target");
    target.SetClass(WOFlags::kAircraft, 1, 0, false);
    target.base().hitPoints = 1000;
    target.base().extent[0] = 10.0f;
    return db;
}

// The first name of an entry selects the factory that makes the object. Launchers and targets must
// name Create_TestFighter, because the fixture casts whatever the database creates for them to
// Fighter.
wodtable::Table ArsenalTypes() {
    wodtable::Table table = wotest::ObjectTypes();
    for (uint16_t type : {kHeat, kRadarGuided, kBomb, kGun, kFlare, kChaff, kDelayed, kBlastBomb})
        table.Add({type, {"Create_Weapon", "", "", "", "", "", ""}});
    for (uint16_t type : {kPost, kCruiser, kJet, kTarget}) table.Add({type, {"Create_TestFighter", "", "", "", "", "", ""}});
    return table;
}

// A fighting object with a load the test gives it; it hears of the weapons
// coming at it.
class Fighter : public wotest::Thing {
public:
    // The load starts out empty since the factory's signature has no room for one; Launcher
    // assigns the real load once the object exists.
    Fighter(uint16_t type, void* controller, void* renderer, const WOInit* init)
        : Thing(type, controller, renderer, init), load(type, {}, {}) {}

    WeaponLoad* GetWeaponLoad() override { return &load; }
    void SetGroup(WOGroup* group) override { group_ = group; }
    WOGroup* Group() override { return group_; }
    const WOGroup* Group() const override { return group_; }
    // Records the call and does nothing else, so the tests can check both which weapon was
    // announced and how often.
    void WeaponApproaching(WorldObject* weapon, int flag) override { approaching.push_back({weapon, flag}); }

    combattest::StoreLoad load;
    std::vector<std::pair<WorldObject*, int>> approaching;

private:
    // A plain pointer that owns nothing: the gun and bomb tests keep their flights on the stack
    // and take the members out before the flight goes.
    WOGroup* group_ = nullptr;
};

}  // namespace

// Stands between the two unnamed namespaces because inside one it would have internal linkage. The
// type table refers to it by name, so renaming it means changing the string in ArsenalTypes as
// well.
extern "C" WorldObject* Create_TestFighter(uint16_t type, int* sizeOut, void* memory, void* controllerMemory,
                                           void* rendererMemory, WOInit* init) {
    return wodetail::Make<Fighter>(type, sizeOut, memory, controllerMemory, rendererMemory, init);
}
VEX_FACTORY_MARK(kObject, Create_TestFighter);

namespace {

class LaunchTest : public wotest::World {
protected:
    // Start replaces the base class's own set-up so that the arsenal's tables are used. It has to
    // come first: the object manager and the services both take the database it creates.
    void SetUp() override {
        Start(Arsenal(), ArsenalTypes());
        manager = std::make_unique<ObjectManager>(wod.get());
        manager->UseTheatreDesc(&kTheatre);
        g_ObjectManager = manager.get();
        services.database = wod.get();
    }
    // The database is put back first because some tests clear it to make creation fail. The made
    // objects are then deleted while the manager and the database still exist, and the database
    // stops last.
    void TearDown() override {
        services.database = wod.get();
        services.DeleteMade();
        manager.reset();
        g_ObjectManager = nullptr;
        Stop();
    }
    // Returns the same id on each call, so rounds in these tests are told apart by pointer or by
    // the recorded launches, not by id.
    static WOID NewId() {
        WOID id;
        id.Set(1, 1, 99, 0);
        return id;
    }
    // Row 0 of an orientation is the forward axis, so an unturned object points along +x. The
    // expected directions and the gun's line of fire rest on this.
    static Vectort<float> Forward(const Mat3x3& m) { return m.Row(0); }
    // In the database, so weapons can keep a reference to it.
    Fighter* Launcher(uint16_t type, std::vector<uint16_t> types, std::vector<int> counts, bool player = false) {
        WOInit init;
        init.SetType(type);
        // Objects of one type are created with the same id, for example the four targets of the
        // gun test.
        init.id.Set(1, 1, type, 0);
        init.flags.SetState(WOFlags::kPlayer, player);
        init.controllerIndex = -1;
        auto* fighter = static_cast<Fighter*>(wod->Create(init.type, -1, 0, &init));
        fighter->load = combattest::StoreLoad(type, std::move(types), std::move(counts));
        // Listing the object here hands it to DeleteMade in TearDown, so the tests don't delete
        // launchers or targets themselves.
        services.made.push_back(fighter);
        return fighter;
    }
    Fighter* Target(const WOPosition& at) {
        Fighter* target = Launcher(kTarget, {}, {});
        target->Position() = at;
        // Cleared whatever the height, so the bomb test's targets at height 0 still don't count as
        // standing on the ground. A test that wants a ground target sets the flag afterwards.
        target->Flags().SetState(WOFlags::kOnGround, false);
        return target;
    }

    // Stands in for the surroundings of a launch. Tests set its inputs (database, hasModel, alpha,
    // delayedType, bulletSpeed) and read back what it recorded in launches, sent, counted and
    // offers.
    combattest::Services services;
    std::unique_ptr<ObjectManager> manager;
    vextest::LogCapture log;
};

void ExpectNear(const Vectort<float>& v, float x, float y, float z, const char* what) {
    EXPECT_NEAR(v.x, x, 1e-3f) << what;
    EXPECT_NEAR(v.y, y, 1e-3f) << what;
    EXPECT_NEAR(v.z, z, 1e-3f) << what;
}

// Hardpoint -1 asks for the last loaded round. With three rounds that is index 2 at offset (3, 0,
// 0), hence x 1003 for a jet at 1000.
TEST_F(LaunchTest, ARoundLeavesFromItsHardpointInTheLaunchersFrame) {
    Fighter* jet = Launcher(kJet, {kHeat, kHeat}, {3, 2});
    jet->Position() = At(1000, 2000, 300);
    ASSERT_NE(jet->LaunchWeapon(0, nullptr, NewId(), 1, -1), nullptr);
    EXPECT_EQ(services.launches.back().position, At(1003, 2000, 300)) << "the last loaded round of three";
    ASSERT_NE(jet->LaunchWeapon(1, nullptr, NewId(), 1, 0), nullptr);
    EXPECT_EQ(services.launches.back().position, At(1001, 2010, 300)) << "hardpoint 0 of station 1";
    Mat3x3 turned;
    // A quarter turn about z swings the offset (3, 0, 0) to (0, 3, 0), so the round leaves at y
    // 2003. The offset is still 3 after the first launch from this station because a launch
    // doesn't lower the count in the load.
    turned.PreRotateZ(3.14159265358979 / 2);
    jet->SetOrientation(turned);
    ASSERT_NE(jet->LaunchWeapon(0, nullptr, NewId(), 0, -1), nullptr);
    EXPECT_EQ(services.launches.back().position, At(1000, 2003, 300));
    EXPECT_EQ(services.launches.back().armed, 0);
}

// The first three fields are the conditions of a launch; corrected is the expected outcome.
struct PitchCase {
    bool player;
    bool model;
    uint16_t weapon;
    bool corrected;
};

class PitchCorrectionTest : public LaunchTest, public testing::WithParamInterface<PitchCase> {};

// With an angle of attack of 0.2 radians a corrected launch points along (cos 0.2, 0, sin 0.2),
// about (0.980, 0, 0.199). An uncorrected one keeps the jet's own forward axis (1, 0, 0).
TEST_P(PitchCorrectionTest, OnlyThePlayersOwnUnpoweredLaunchesFollowItsAngleOfAttack) {
    services.hasModel = GetParam().model;
    services.alpha = 0.2f;
    // This setting is what makes the delayed missile count as unpowered. Its properties equal
    // those of the heat seeker, which gets no correction.
    services.delayedType = kDelayed;
    Fighter* jet = Launcher(kJet, {GetParam().weapon}, {2}, GetParam().player);
    ASSERT_NE(jet->LaunchWeapon(0, nullptr, NewId(), 1, -1), nullptr);
    const float s = GetParam().corrected ? std::sin(0.2f) : 0.0f;
    const float c = GetParam().corrected ? std::cos(0.2f) : 1.0f;
    ExpectNear(Forward(services.launches.back().orientation), c, 0, s, "forward axis");
}

// The first case meets every condition. The others drop the player, the flight model or the
// unpowered weapon, and the delayed missile shows that a missile can qualify too, though again
// only for the player.
INSTANTIATE_TEST_SUITE_P(Launches, PitchCorrectionTest,
                         testing::Values(PitchCase{true, true, kBomb, true}, PitchCase{false, true, kBomb, false},
                                         PitchCase{true, false, kBomb, false}, PitchCase{true, true, kHeat, false},
                                         PitchCase{true, true, kDelayed, true}, PitchCase{true, true, kGun, false},
                                         PitchCase{false, true, kDelayed, false}));

// The target is sqrt(300² + 400² + 500²) = 707.11 away from a launcher at the origin, which gives
// the divisors below. Measuring from the hardpoint at (4, 0, 0) instead would shift x by more than
// the tolerance.
TEST_F(LaunchTest, AGroundLauncherAimsAtAnAirborneTargetInEitherFrame) {
    Fighter* target = Target(At(300, 400, 500));
    for (bool flipped : {false, true}) {
        Fighter* post = Launcher(kPost, {kHeat}, {4});
        Mat3x3 frame;
        // A half turn about x reverses the launcher's y and z axes. The aim must come out the same
        // in world space, so the code can't simply reuse a direction in the launcher's frame.
        if (flipped) frame.PreRotateX(3.14159265358979);
        post->SetOrientation(frame);
        ASSERT_NE(post->LaunchWeapon(0, target, NewId(), 1, -1), nullptr);
        ExpectNear(Forward(services.launches.back().orientation), 0.3f / 0.70711f, 0.4f / 0.70711f,
                   0.5f / 0.70711f, flipped ? "flipped frame" : "plain frame");
    }
}

// Neither the hardpoint offset nor the direction to the target matters here: the round starts
// exactly at the cruiser's position and points straight up, even though the half turn about x has
// the cruiser's own z axis pointing down.
TEST_F(LaunchTest, AtATargetOnTheGroundTheLaunchIsVerticalFromTheLauncher) {
    Fighter* tank = Target(At(300, 400, 0));
    tank->Flags().SetState(WOFlags::kOnGround, true);
    Fighter* cruiser = Launcher(kCruiser, {kHeat}, {4});
    cruiser->Position() = At(50, 60, 10);
    Mat3x3 level;
    level.PreRotateX(3.14159265358979);
    cruiser->SetOrientation(level);
    ASSERT_NE(cruiser->LaunchWeapon(0, tank, NewId(), 1, -1), nullptr);
    EXPECT_EQ(services.launches.back().position, cruiser->Position());
    EXPECT_NEAR(Forward(services.launches.back().orientation).z, 1.0f, 1e-3f);
}

// Both launches succeed, but the target hears of one. The missile must also hold the target it was
// launched at.
TEST_F(LaunchTest, TheTargetHearsOfEverythingButBullets) {
    Fighter* target = Target(At(3000, 0, 500));
    Fighter* jet = Launcher(kJet, {kHeat, kGun}, {2, 100});
    WorldObject* missile = jet->LaunchWeapon(0, target, NewId(), 1, -1);
    ASSERT_NE(missile, nullptr);
    ASSERT_NE(jet->LaunchWeapon(1, target, NewId(), 1, -1), nullptr);
    ASSERT_EQ(target->approaching.size(), 1u);
    EXPECT_EQ(target->approaching[0], std::make_pair(missile, 0));
    EXPECT_EQ(static_cast<Weapon*>(missile)->Target(), target);
}

// The sent list holds station numbers and the counted list weapon subcategories. The player's bomb
// from station 1 gives one entry in each; the launch of the fighter that isn't local adds to
// neither.
TEST_F(LaunchTest, LocalLaunchesAreSentAndThePlayersAreCounted) {
    Fighter* player = Launcher(kJet, {kHeat, kBomb}, {2, 2}, true);
    Fighter* remote = Launcher(kJet, {kHeat}, {2});
    remote->Flags().SetState(WOFlags::kLocal, false);
    ASSERT_NE(player->LaunchWeapon(1, nullptr, NewId(), 1, -1), nullptr);
    ASSERT_NE(remote->LaunchWeapon(0, nullptr, NewId(), 1, -1), nullptr);
    EXPECT_EQ(services.sent, std::vector<int>{1});
    EXPECT_EQ(services.counted, std::vector<int>{Weapon::kBomb});

    services.database = nullptr;  // creation fails
    EXPECT_EQ(player->LaunchWeapon(0, nullptr, NewId(), 1, -1), nullptr);
    EXPECT_EQ(services.sent.size(), 1u) << "nothing is sent for a weapon never made";
    EXPECT_EQ(services.counted.size(), 1u);
}

// Every weapon that leaves its launcher is logged once with the launcher and
// the target; a launch that makes no weapon and a decoy are none.
TEST_F(LaunchTest, ALaunchIsLoggedWithItsLauncherAndTarget) {
    // Four calls lead to two lines: the decoy and the failed creation add none. The two lines
    // share their text up to the launcher, and the part naming the target is left out when there
    // is none.
    Fighter* target = Target(At(3000, 0, 500));
    Fighter* jet = Launcher(kJet, {kHeat, kFlare}, {2, 2});
    ASSERT_NE(jet->LaunchWeapon(0, target, NewId(), 1, -1), nullptr);
    ASSERT_NE(jet->LaunchWeapon(0, nullptr, NewId(), 1, -1), nullptr);
    ASSERT_NE(jet->ReleaseDecoy(1, NewId()), nullptr);
    services.database = nullptr;  // creation fails
    EXPECT_EQ(jet->LaunchWeapon(0, target, NewId(), 1, -1), nullptr);
    const std::vector<std::string> lines = log.With("STATUS: Weapon launch");
    ASSERT_EQ(lines.size(), 2u) << log.All();
    const std::string launch =
        "STATUS: Weapon launch at 0.0 s: missile (store (70)) of side 1, from aircraft 62/0 (launcher (62)) of side 1";
    EXPECT_EQ(lines[0], launch + ", at aircraft 80/0 (target (80)) of side 1");
    EXPECT_EQ(lines[1], launch);
}

// The bomb is found on station 1, and with two rounds loaded it leaves from (2, 10, 0). A type
// that isn't in the load and a station beyond it both return null without creating anything.
TEST_F(LaunchTest, AStoreOfATypeIsFoundInTheLoad) {
    Fighter* jet = Launcher(kJet, {kHeat, kBomb}, {2, 2});
    ASSERT_NE(jet->LaunchStoreOfType(kBomb, nullptr, NewId(), 1), nullptr);
    EXPECT_EQ(services.launches.back().type, kBomb);
    EXPECT_EQ(services.launches.back().position, At(2, 10, 0));
    EXPECT_EQ(jet->LaunchStoreOfType(kChaff, nullptr, NewId(), 1), nullptr);
    EXPECT_EQ(services.launches.size(), 1u);
    EXPECT_EQ(jet->LaunchWeapon(7, nullptr, NewId(), 1, -1), nullptr) << "no such store";
}

// The jet fires along +x from x 1000 with a range of 1000, so its reach ends at x 2000. The target
// ahead is 500 away, the far one 1600, and the one beside lies 100 off the line.
TEST_F(LaunchTest, AGunBurstStrikesOnlyWhatLiesOnItsPathWithinRange) {
    services.bulletSpeed = 900.0f;
    Fighter* ahead = Target(At(1500, 1000, 500));
    Fighter* beside = Target(At(1500, 1100, 500));
    Fighter* behind = Target(At(500, 1000, 500));
    Fighter* far = Target(At(2600, 1000, 500));
    worldtest::TestFlight flight(WOGroup::kFlight, 2, 0);
    for (Fighter* t : {ahead, beside, behind, far}) flight.AddMember(t);
    GroupList flights, none;
    flights.Append(&flight);
    // No mission is built in this test, so the flight is entered in the manager's grid by hand
    // before the shots.
    manager->Grid().Build(&kTheatre, flights, none, none, none);

    Fighter* jet = Launcher(kJet, {kGun}, {100});
    jet->Position() = At(1000, 1000, 500);
    jet->Orient()->SetAuxA(100.0f);
    ASSERT_NE(jet->LaunchWeapon(0, nullptr, NewId(), 1, -1), nullptr);
    jet->Flags().SetState(WOFlags::kLocal, false);
    ASSERT_NE(jet->LaunchWeapon(0, nullptr, NewId(), 1, -1), nullptr) << "a remote burst queues nothing";
    // The end of the frame resolves the queued bursts. A damage of one round's 5 points, not 10,
    // shows that the second burst, fired after the jet stopped being local, added nothing.
    manager->EndFrame();
    EXPECT_EQ(ahead->Damage(), kGunDamage);
    EXPECT_EQ(beside->Damage(), 0);
    EXPECT_EQ(behind->Damage(), 0);
    EXPECT_EQ(far->Damage(), 0) << "beyond the gun's range";
    while (flight.Count()) flight.RemoveMember(flight.Member(0));
}

// Full damage holds at half the radius and drops to half at the radius itself: 800 points at
// distance 30, 400 at 60 and none at 61.
TEST_F(LaunchTest, ABombsTargetAtTheBlastRadiusTakesHalfAndCountsAsHit) {
    Fighter* jet = Launcher(kJet, {kBlastBomb}, {1});
    const float radius = PropertyManager::Instance()->Get(kTarget)->radius;
    // Surface distances 60 (the radius), 30 (half) and 61 (beyond), each
    // half a unit farther so the truncation lands on them.
    Fighter* target = Target(At(5000 + radius + 60.5f, 5000, 0));
    Fighter* near = Target(At(5000, 5000 + radius + 30.5f, 0));
    Fighter* beyond = Target(At(5000, 5000 - radius - 61.5f, 0));
    worldtest::TestFlight flight(WOGroup::kFlight, 2, 0);
    for (Fighter* t : {target, near, beyond}) flight.AddMember(t);
    GroupList flights, none;
    flights.Append(&flight);
    manager->Grid().Build(&kTheatre, flights, none, none, none);

    jet->Position() = At(5000, 5000, 3000);
    auto* bomb = static_cast<Weapon*>(jet->LaunchWeapon(0, target, NewId(), 1, -1));
    ASSERT_NE(bomb, nullptr);
    // The bomb was created up at the jet's height, so it is moved to the ground by hand before its
    // impact is triggered.
    bomb->Position() = At(5000, 5000, 0);
    bool hit = false;
    bomb->HitGround(WOPosition::Invalid, target, &hit);
    EXPECT_TRUE(hit);
    EXPECT_EQ(target->Damage(), 400);
    EXPECT_EQ(near->Damage(), 800);
    EXPECT_EQ(beyond->Damage(), 0) << "only what the blast reaches";
    while (flight.Count()) flight.RemoveMember(flight.Member(0));
}

class DecoyTest : public LaunchTest {
protected:
    // Creates a missile directly through the services, without a launcher and without
    // LaunchWeapon, so the decoy test starts with nothing sent.
    WorldObject* MissileAt(uint16_t type, WorldObject* target) {
        WorldObject* launcher = nullptr;
        return services.CreateWeapon(type, At(0, 5000, 1000), Mat3x3(), launcher, target, {}, NewId(), 1);
    }
};

// Three missiles are in the air, yet a release leads to a single offer: the seeker must suit the
// decoy and the missile must be after the releasing jet. The heat seeker chasing the other
// aircraft is left alone.
TEST_F(DecoyTest, FlaresFoolHeatSeekersAndChaffRadarAfterTheReleaser) {
    Fighter* jet = Launcher(kJet, {kFlare, kChaff}, {2, 2});
    Fighter* other = Target(At(0, 0, 0));
    WorldObject* heat = MissileAt(kHeat, jet);
    WorldObject* radar = MissileAt(kRadarGuided, jet);
    MissileAt(kHeat, other);
    services.launches.clear();

    WorldObject* flare = jet->ReleaseDecoy(0, NewId());
    ASSERT_NE(flare, nullptr);
    EXPECT_EQ(services.launches.back().position, At(2, 0, 0)) << "the last loaded hardpoint";
    ASSERT_EQ(services.offers.size(), 1u);
    EXPECT_EQ(services.offers[0].weapon, heat);
    EXPECT_EQ(services.offers[0].decoy, flare);
    EXPECT_EQ(services.offers[0].effectiveness, 35);

    WorldObject* chaff = jet->ReleaseDecoy(1, NewId());
    ASSERT_EQ(services.offers.size(), 2u);
    EXPECT_EQ(services.offers[1].weapon, radar);
    EXPECT_EQ(services.offers[1].decoy, chaff);
    EXPECT_EQ(jet->load.Count(0), 2) << "the release takes no round itself";
    EXPECT_EQ(services.sent, (std::vector<int>{0, 1}));
}

// A human-held flight gets its decoy even at a count of 0. With no loaded round to pick, the
// release falls back to hardpoint 0 at (1, 0, 0), and the count stays at 0 instead of going
// negative.
TEST_F(DecoyTest, AnEmptyStoreReleasesOnlyForAHumansFlightFromItsFirstHardpoint) {
    Fighter* jet = Launcher(kJet, {kFlare}, {0});
    worldtest::TestGroup group(WOGroup::kFlight, 1, 0);
    jet->SetGroup(&group);
    EXPECT_EQ(jet->ReleaseDecoy(0, NewId()), nullptr);
    EXPECT_TRUE(services.launches.empty());
    group.SetFlags(WOGroup::kHumanHeld);
    ASSERT_NE(jet->ReleaseDecoy(0, NewId()), nullptr);
    EXPECT_EQ(services.launches.back().position, At(1, 0, 0));
    EXPECT_EQ(jet->load.Count(0), 0);
}

}  // namespace
