// Weapons in flight over flat ground at height 0, frames of 20 ms on the
// manual clock: launch speeds, the turning cost, decoys, the fly-by hit,
// self-destruction, the terrain-hugging profile and the guards against data
// that would divide by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "control/aiweapon.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "shell/belowterr.h"
#include "shell/weapprop.h"
#include "tests/support/testsupport.h"
#include "tests/world/wotest.h"
#include "world/factory.h"
#include "world/weapon.h"

namespace {

// What a launcher or a target hears from the weapons.
class Watch : public AIBase {
public:
    // One report to the controller. The other object stays null for an approach report, which has
    // no second party to name.
    struct Call {
        std::string what;
        WorldObject* weapon;
        WorldObject* other;
    };

    Watch(WorldObject*, WOInit*) {}
    void WeaponLockedOn(WorldObject* weapon, WorldObject* target) override { calls.push_back({"hit", weapon, target}); }
    void WeaponLockLost(WorldObject* weapon, WorldObject* target) override {
        calls.push_back({"lost", weapon, target});
    }
    // The flag becomes part of the text, so a test must count "approaching 1" in full to match a
    // report with flag 1.
    void WeaponApproaching(WorldObject* weapon, int flag) override {
        calls.push_back({"approaching " + std::to_string(flag), weapon, nullptr});
    }
    int DefaultQuery() override { return query; }

    int Count(const std::string& what) const {
        int n = 0;
        for (const Call& call : calls) n += call.what == what;
        return n;
    }

    std::vector<Call> calls;
    int query = 0;
};

}  // namespace

// The kWatched row of ObjectTypes refers to this function by its name as a string, so renaming one
// without the other would break the creation of launcher and target.
extern "C" ControlObject* Create_Watch(uint16_t, int* sizeOut, void* memory, WorldObject* owner, WOInit* init) {
    return controldetail::Make<Watch>(sizeOut, memory, owner, init);
}
VEX_FACTORY_MARK(kController, Create_Watch);

namespace {

constexpr DWORD kFrame = 20;
// 0.02 seconds, so a weapon at 300 units per second covers 6 units in a frame. Several expected
// values and tolerances below are built from this step.
constexpr float kFrameSeconds = kFrame / 1000.0f;

enum : uint16_t {
    kWatched = 7,   // an aircraft whose controller is a Watch
    kMissile = 60,  // radar-guided, 30 degree seeker, range 1000
    kExempt = 61,   // as the missile, spared the energy check
    kRocket = 62,   // unguided missile
    kBullet = 63,
    kChaff = 64,
    kFlare = 65,
    kGuidedBomb = 66,
    kFreeBomb = 67,
    kSeaSkimmer = 68,  // guided, flies the terrain-hugging profile
    kNoSpeed = 69,     // guided, no reference speed
    kSeaArrow = 70,    // the data set's ship-launched surface-to-air missile
};

// Flight data for one weapon record. The defaults describe the plain missile, and the other types
// override just the values in which they differ. With load factor 100 and reference speed 100 a
// weapon turns about 0.098 radian per unit flown, which the turning tests depend on.
struct Flight {
    int32_t range = 1000;
    int32_t referenceSpeed = 100;
    float loadFactor = 100;
    float thrustRate = 0;
    float ignitionDelay = 0;
    float halfAngle = 30;  // degrees
    uint8_t profile = 0;
};

objprop::Database Properties() {
    // Starts from the shared world records and adds to them, so the base types stay available
    // beside the weapons.
    objprop::Database db = wotest::Properties();
    objprop::Record& watched = db.Add(3, kWatched);
    watched.SetNames("Watched");
    watched.SetClass(WOFlags::kAircraft, 1, 0, true);
    watched.base().hitPoints = 100;
    auto weapon = [&](int kind, uint16_t type, int subcategory, int function, const Flight& f) {
        objprop::Record& r = db.Add(kind, type);
        r.SetNames("weapon");
        r.SetClass(WOFlags::kWeapon, subcategory, function, false);
        r.base().hitPoints = 5;
        // The flight block begins at a place that depends on the kind, so the flight offsets are
        // added to it. Damage and blast radius below are offsets in the record itself.
        const int at = WeaponProperty::FlightBlock(kind);
        r.Set(at + WeaponProperty::kRange, f.range);
        r.Set(at + WeaponProperty::kReferenceSpeed, f.referenceSpeed);
        r.Set(at + WeaponProperty::kLoadFactor, f.loadFactor);
        r.Set(at + WeaponProperty::kThrustRate, f.thrustRate);
        r.Set(at + WeaponProperty::kIgnitionDelay, f.ignitionDelay);
        r.Set(at + WeaponProperty::kSeekerHalfAngle, f.halfAngle);
        r.Set(at + WeaponProperty::kProfileFlight, f.profile);
        // Missile and bomb kinds carry a warhead here. The bullet, chaff and flare records (kinds
        // 9, 12 and 8) get neither value from this helper.
        if (kind == 10 || kind == 11) {
            r.Set(WeaponProperty::kDamage, uint16_t{500});
            r.Set(WeaponProperty::kBlastRadius, 10.0f);
        }
    };
    weapon(10, kMissile, Weapon::kMissile, 1, {});
    weapon(10, kExempt, Weapon::kMissile, 1, {});
    weapon(10, kRocket, Weapon::kMissile, 2, {});
    weapon(9, kBullet, Weapon::kBullet, 0, {.range = 2000, .referenceSpeed = 900});
    weapon(12, kChaff, Weapon::kDecoy, 1, {});
    weapon(8, kFlare, Weapon::kDecoy, 2, {});
    weapon(11, kGuidedBomb, Weapon::kBomb, 1, {});
    weapon(11, kFreeBomb, Weapon::kBomb, 2, {});
    weapon(10, kSeaSkimmer, Weapon::kMissile, 1,
           {.range = 40000, .referenceSpeed = 300, .loadFactor = 20, .halfAngle = 60, .profile = 1});
    weapon(10, kNoSpeed, Weapon::kMissile, 1, {.referenceSpeed = 0});
    weapon(10, kSeaArrow, Weapon::kMissile, 1,
           {.range = 30000, .referenceSpeed = 900, .loadFactor = 60, .thrustRate = 450, .ignitionDelay = 0.3f});
    // The exemption belongs to the database, not to the record. The missile and exempt records
    // hold the same values, so a difference between them in a test comes from this line.
    db.SetSpecial(PropertyManager::kEnergyCheckExempt, kExempt);
    return db;
}

// A type needs a row here as well as a property record. The launcher and target get a recording
// controller, while the weapons get the controller under test.
wodtable::Table ObjectTypes() {
    wodtable::Table table = wotest::ObjectTypes();
    table.Add({kWatched, {"Create_TestObject", "", "", "", "Create_Watch", "", ""}});
    for (uint16_t type :
         {kMissile, kExempt, kRocket, kBullet, kChaff, kFlare, kGuidedBomb, kFreeBomb, kSeaSkimmer, kNoSpeed,
          kSeaArrow})
        table.Add({type, {"Create_Weapon", "", "", "", "Create_AIWeapon", "", ""}});
    return table;
}

WOPosition At(float x, float y, float z) { return WOPosition(Vectort<float>(x, y, z).ToFint()); }

// An upright frame (its third row points down) with its forward axis along
// the direction, wings level.
Mat3x3 Facing(const Vectort<float>& direction) {
    // Only the ratios of the direction's components count, so it need not have unit length. The
    // half turn about X points the third row down, which is why the heading is then applied with
    // its sign reversed. For {1, 0, -0.2} the heading is 0 and the pitch is atan2(-0.2, 1), about
    // 11 degrees nose down.
    Mat3x3 m;
    m.PreRotateX(3.14159265358979323846);
    m.PreRotateZ(-std::atan2(direction.y, direction.x));
    m.PreRotateY(std::atan2(direction.z, std::hypot(direction.x, direction.y)));
    return m;
}

// Launch creates weapons and lists them, Frame moves the clock and updates the living ones, and
// the Watch controllers of launcher and target record what the weapons report. Launcher and target
// stand still unless a test moves them.
class AIWeaponTest : public wotest::World {
protected:
    void SetUp() override {
        // The manual clock goes in before the game clock is initialised, so that game time starts
        // on it and moves just when Frame says so.
        platform::UseManualClock();
        GameClock::Term();
        GameClock::Init();
        // A fixed seed makes the decoy rolls and the reacquisition delays the same on every run.
        platform::SeedRandom(7);
        Start(Properties(), ObjectTypes());
        // Both objects are of the watched type because WatchOf casts their controllers to Watch
        // without a check.
        launcher = Make(kWatched, true);
        launcher->Position() = At(0, 0, 1000);
        target = Make(kWatched, true);
    }
    void TearDown() override {
        // Killed weapons may already have left the database, so those still in it are the ones
        // queued. The queue must be emptied before Stop ends the world they live in.
        for (Weapon* weapon : weapons)
            if (weapon->InDatabase()) wod->QueueDelete(weapon);
        wod->DeleteQueued();
        Stop();
        GameClock::Term();
        // The clock is global to the process, so the real one is put back for the tests that
        // follow.
        platform::UseRealClock();
    }

    // Creates a weapon through the object database, as launched by the fixture's launcher, and
    // appends it to the weapons list. Membership of that list is what gets it updated by Frame and
    // deleted by TearDown. Unless told otherwise it is armed and flies level along +x.
    Weapon* Launch(uint16_t type, float speed, WorldObject* aimedAt, const WOPosition& from,
                   const Mat3x3& m = Facing({1, 0, 0}), uint8_t armed = 1) {
        WeaponInit init;
        init.SetType(type);
        init.controllerIndex = 2;
        init.position = from;
        init.orientation = m;
        init.launcher = launcher;
        init.target = aimedAt;
        init.launchSpeed = speed;
        init.armed = armed;
        uint16_t t = type;
        auto* weapon = static_cast<Weapon*>(wod->Create(t, 2, 0, &init));
        EXPECT_NE(weapon, nullptr);
        weapons.push_back(weapon);
        return weapon;
    }
    // The cast holds for what Launch creates, since those types name Create_AIWeapon as their
    // controller.
    static AIWeapon* Control(Weapon* weapon) { return static_cast<AIWeapon*>(weapon->Controller()); }

    // A missile from the origin after the target 5000 ahead, offered chaff
    // just short of the target until the chaff seduces it.
    struct Chase {
        Weapon* missile;
        Weapon* chaff;
        AIWeapon* control;
    };
    // No frame runs in here, so on return the missile is still at its launch point and the game
    // clock still shows the moment of seduction. Tests can measure delays from there.
    Chase Seduced() {
        target->Position() = At(5000, 0, 1000);
        Chase chase{Launch(kMissile, 300, target, At(0, 0, 1000)), Launch(kChaff, 0, nullptr, At(4900, 10, 1000)),
                    nullptr};
        chase.control = Control(chase.missile);
        // An offer succeeds about 34 times in 100, so 200 failures in a row are practically
        // impossible. The limit turns a seeker that cannot be fooled into a failed expectation
        // instead of an endless loop.
        for (int offers = 0; chase.control->GuidanceState() != AIWeapon::kSeduced && offers < 200; ++offers)
            chase.control->ConsiderDecoy(chase.chaff, CombatObject::kDecoyEffectiveness);
        EXPECT_EQ(chase.control->GuidanceState(), AIWeapon::kSeduced);
        return chase;
    }
    static Watch* WatchOf(WorldObject* object) { return static_cast<Watch*>(object->Controller()); }
    Watch& Heard() { return *WatchOf(launcher); }

    // One frame of game time; the weapons still alive move and think.
    void Frame() {
        // The platform clock moves first because the game clock takes its step from it. The
        // weapons update last, so they see the new time.
        platform::AdvanceClock(kFrame);
        GameClock::Advance();
        for (Weapon* weapon : weapons)
            if (weapon->IsAlive()) weapon->Update();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    wotest::TestObject* launcher = nullptr;
    wotest::TestObject* target = nullptr;
    // In launch order, with the dead ones kept. Tests rely on this when they use the first or last
    // entry.
    std::vector<Weapon*> weapons;
};

struct LaunchCase {
    uint16_t type;
    float launchSpeed;
    float expected;
};

class LaunchSpeedTest : public AIWeaponTest, public testing::WithParamInterface<LaunchCase> {};

// A launch speed below 70 is raised to 80, while 70 and above is kept: 69.9 gives 80 but 70 stays
// 70. The controller and the object must agree on the result.
TEST_P(LaunchSpeedTest, SlowLaunchesStartAtEighty) {
    Weapon* weapon = Launch(GetParam().type, GetParam().launchSpeed, nullptr, At(0, 0, 500));
    EXPECT_NEAR(Control(weapon)->Speed(), GetParam().expected, 1e-3);
    EXPECT_NEAR(weapon->Speed(), GetParam().expected, 1e-3) << "the speed is the orientation's aux A";
}

// The slow-launch rule applies before the additions: a bullet from a launcher at 50 leaves at 80 +
// 900 = 980, and one from 200 at 200 + 900 = 1100. The bomb's kick is at right angles to its
// flight, so 80 and 3 combine to about 80.06. A flare is held to 50, and chaff starts at rest.
INSTANTIATE_TEST_SUITE_P(Weapons, LaunchSpeedTest,
                         testing::Values(LaunchCase{kMissile, 0, 80}, LaunchCase{kMissile, 69.9f, 80},
                                         LaunchCase{kMissile, 70, 70}, LaunchCase{kMissile, 250, 250},
                                         // a bullet leaves at the launcher's speed plus its muzzle speed
                                         LaunchCase{kBullet, 50, 980}, LaunchCase{kBullet, 200, 1100},
                                         // bombs and flares get the 3 units per second release kick
                                         LaunchCase{kFreeBomb, 50, std::sqrt(80.0f * 80 + 9)},
                                         LaunchCase{kFlare, 300, 50}, LaunchCase{kChaff, 300, 0}));

TEST_F(AIWeaponTest, KindsSetUpTheirGuidance) {
    target->Position() = At(5000, 0, 1000);
    EXPECT_EQ(Control(Launch(kMissile, 300, target, At(0, 0, 1000)))->GuidanceState(), AIWeapon::kGuidedState);
    EXPECT_FALSE(Control(Launch(kRocket, 300, target, At(0, 0, 1000)))->Guided());
    EXPECT_TRUE(Control(Launch(kGuidedBomb, 300, target, At(0, 0, 1000)))->Guided());
    // Having a target does not make a bomb guided. The free bomb gets the same target as the
    // guided one and still falls ballistically.
    AIWeapon* bomb = Control(Launch(kFreeBomb, 300, target, At(0, 0, 1000)));
    EXPECT_TRUE(bomb->Ballistic());
    EXPECT_FALSE(bomb->Guided());
    AIWeapon* jettisoned = Control(Launch(kMissile, 300, target, At(0, 0, 1000), Facing({1, 0, 0}), 0));
    EXPECT_FALSE(jettisoned->MotorOn()) << "a store released unarmed never burns";
    // Works out to about 0.098 radian per unit flown. The unarmed missile has the same ability to
    // turn as an armed one, it just has no thrust.
    EXPECT_NEAR(jettisoned->Curvature(), 100 * 561.5f * 0.017453293f / 100 / 100, 1e-6);
}

struct TurnCase {
    uint16_t type;
    uint8_t armed;
    float cost;
};

class TurnCostTest : public AIWeaponTest, public testing::WithParamInterface<TurnCase> {};

// The range budget starts at the range, 1000, so what is missing after one frame is the cost of
// the turn. At 10 units per radian, 0.1 radian costs 1.0. The small dip from gravity adds about
// 0.025, which the tolerance of 0.03 covers.
TEST_P(TurnCostTest, UnpoweredTurningSpendsTenUnitsPerRadian) {
    // The target 0.1 radian to the left, level with the missile.
    target->Position() = At(2000 * std::cos(0.1f), 2000 * std::sin(0.1f), 1000);
    // At speed 80 a frame covers 1.6 units, which allows a turn of about 0.157 radian. The 0.1
    // radian needed therefore fits into one frame.
    Weapon* missile = Launch(GetParam().type, 80, target, At(0, 0, 1000), Facing({1, 0, 0}), GetParam().armed);
    AIWeapon* control = Control(missile);
    Frame();
    ASSERT_TRUE(control->Guided());
    // Gravity tips the nose 2.5 milliradians below the target in the step.
    EXPECT_NEAR(1000 - control->RangeBudget(), GetParam().cost, 0.03f);
    Mat3x3 m;
    missile->GetOrientation(m);
    EXPECT_NEAR(std::atan2(m.m[0][1], m.m[0][0]), 0.1, 1e-3) << "the whole turn fits the turn budget";
}

// The unarmed missile pays for its turn, the one with its motor burning does not, and the exempt
// type pays nothing even without a motor.
INSTANTIATE_TEST_SUITE_P(Motor, TurnCostTest,
                         testing::Values(TurnCase{kMissile, 0, 1.0f}, TurnCase{kMissile, 1, 0.0f},
                                         TurnCase{kExempt, 0, 0.0f}));

TEST_F(AIWeaponTest, TurnsAreLimitedByTheLoadFactor) {
    target->Position() = At(0, 2000, 1000);  // a quarter turn away, outside the seeker cone
    Weapon* missile = Launch(kMissile, 80, target, At(0, 0, 1000));
    Frame();
    EXPECT_FALSE(Control(missile)->Guided());
    ASSERT_EQ(Heard().calls.size(), 1u);
    EXPECT_EQ(Heard().calls[0].what, "lost");
    EXPECT_EQ(Heard().calls[0].other, target);
    EXPECT_EQ(missile->Target(), nullptr) << "the lost report lets go of the target";

    // 0.4 radian is about 23 degrees, inside the 30 degree cone, so guidance holds. It is more
    // than the 0.157 radian a frame allows, so the turn must stop at the limit.
    target->Position() = At(2000 * std::cos(0.4f), 2000 * std::sin(0.4f), 1000);
    AIWeapon* second = Control(Launch(kMissile, 80, target, At(0, 0, 1000)));
    Mat3x3 before;
    weapons.back()->GetOrientation(before);
    Frame();
    Mat3x3 after;
    weapons.back()->GetOrientation(after);
    // Curvature is radians per unit flown, so it is multiplied by the distance of one frame: 0.098
    // * 80 * 0.02 is about 0.157.
    const float maxTurn = second->Curvature() * 80 * kFrameSeconds;
    EXPECT_NEAR(std::atan2(after.m[0][1], after.m[0][0]), maxTurn, 1e-3);
}

TEST_F(AIWeaponTest, SeducedMissileReacquiresItsTargetWithinOneToThreeSeconds) {
    // The delay before reacquiring is random, so several rounds sample it. The target's reports
    // are cleared each time because the count below is per round.
    for (int round = 0; round < 8; ++round) {
        Watch& heard = *WatchOf(target);
        heard.calls.clear();
        const auto [missile, chaff, control] = Seduced();
        EXPECT_EQ(missile->Target(), chaff);
        EXPECT_EQ(control->SavedTarget(), target);
        const float seduced = GameClock::GameSeconds();
        int frames = 0;
        // 500 frames are 10 seconds, far beyond the longest delay. At 300 units per second a 3
        // second chase covers about 900 units, so the missile stays short of its range of 1000,
        // where the energy check would end guidance.
        while (control->GuidanceState() == AIWeapon::kSeduced && frames < 500) {
            Frame();
            ++frames;
        }
        const float after = GameClock::GameSeconds() - seduced;
        EXPECT_GE(after, 1.0f);
        // The state is looked at after whole frames, so the change can show up to one frame late.
        EXPECT_LE(after, 3.0f + kFrameSeconds);
        EXPECT_EQ(missile->Target(), target);
        EXPECT_EQ(control->SavedTarget(), nullptr);
        EXPECT_TRUE(control->Guided());
        // Reacquiring is reported to the target itself, not to the launcher.
        EXPECT_EQ(heard.Count("approaching 1"), 1);
        // Both are killed so that Frame skips them in the next round.
        chaff->Kill(nullptr, nullptr);
        missile->Kill(nullptr, nullptr);
    }
}

// About 102 of 300 missiles should be fooled, and the bounds accept 73 to 131. No frame runs, so
// every missile meets the chaff from the same place.
TEST_F(AIWeaponTest, DecoyOfEffectivenessThirtyFiveFoolsAboutOneSeekerInThree) {
    target->Position() = At(5000, 0, 1000);
    Weapon* chaff = Launch(kChaff, 0, nullptr, At(4900, 0, 1000));
    int fooled = 0;
    constexpr int kMissiles = 300;
    for (int i = 0; i < kMissiles; ++i) {
        Weapon* missile = Launch(kMissile, 300, target, At(0, 0, 1000));
        Control(missile)->ConsiderDecoy(chaff, CombatObject::kDecoyEffectiveness);
        fooled += missile->Target() == chaff;
        missile->Kill(nullptr, nullptr);
    }
    // rand % 100 above 65: 34 in 100
    EXPECT_GT(fooled, kMissiles * 24 / 100);
    EXPECT_LT(fooled, kMissiles * 44 / 100);
}

TEST_F(AIWeaponTest, SeducedMissileLosesATargetOutsideTheSeekerCone) {
    const auto [missile, chaff, control] = Seduced();
    target->Position() = At(0, 5000, 1000);  // off to the side while the decoy is chased
    // 151 frames, one more than the longest delay of 3 seconds, so the missile has looked for its
    // old target whatever delay it drew.
    Frames(3000 / kFrame + 1);
    // The guidance state goes back to guided even though the target is lost, so Guided() is what
    // tells whether the missile still steers.
    EXPECT_EQ(control->GuidanceState(), AIWeapon::kGuidedState);
    EXPECT_FALSE(control->Guided());
    EXPECT_EQ(Heard().Count("lost"), 1);
    EXPECT_EQ(missile->Target(), nullptr);
    EXPECT_EQ(WatchOf(target)->Count("approaching 1"), 0);
}

TEST_F(AIWeaponTest, SeducedMissileWhoseTargetDiedLosesIt) {
    const auto [missile, chaff, control] = Seduced();
    // The dead bit is the sole change: the target is still straight ahead and within the cone, so
    // the loss can come from nothing but that bit.
    target->Flags().SetStatusBits(WOFlags::kDead);  // dead, still in the database
    Frames(3000 / kFrame + 1);
    EXPECT_FALSE(control->Guided());
    EXPECT_EQ(missile->Target(), nullptr);
    EXPECT_EQ(WatchOf(target)->Count("approaching 1"), 0);
    EXPECT_EQ(Heard().Count("lost"), 1);
}

TEST_F(AIWeaponTest, UnguidedWeaponsIgnoreDecoys) {
    Weapon* rocket = Launch(kRocket, 300, target, At(0, 0, 1000));
    Weapon* chaff = Launch(kChaff, 0, nullptr, At(100, 0, 1000));
    // Effectiveness 100 is far above the 35 that fools a third of guided seekers, so fifty such
    // offers would show it if the rocket listened to decoys.
    for (int i = 0; i < 50; ++i) Control(rocket)->ConsiderDecoy(chaff, 100);
    EXPECT_EQ(Control(rocket)->GuidanceState(), AIWeapon::kUnguided);
    EXPECT_EQ(rocket->Target(), target);
}

TEST_F(AIWeaponTest, ChaffHangsStillForSixSeconds) {
    Weapon* chaff = Launch(kChaff, 250, nullptr, At(100, 200, 800));
    const WOPosition released = chaff->Position();
    int frames = 0;
    // The limit of 1000 frames is 20 seconds, so chaff that never expires fails the test instead
    // of hanging it.
    while (chaff->IsAlive() && frames < 1000) {
        Frame();
        ++frames;
        if (chaff->IsAlive()) {
            EXPECT_EQ(chaff->Position(), released);
        }
    }
    EXPECT_FALSE(chaff->IsAlive());
    // Six seconds are 300 frames. The frame in which the chaff ends is counted too, hence the
    // tolerance of one frame.
    EXPECT_NEAR(frames * kFrameSeconds, AIWeapon::kDecoyLife, kFrameSeconds + 1e-3);
}

TEST_F(AIWeaponTest, FlaresFallNoFasterThanFifty) {
    Weapon* flare = Launch(kFlare, 300, nullptr, At(0, 0, 2000));
    float lowest = flare->Position().z.Float();
    while (flare->IsAlive()) {
        Frame();
        EXPECT_LE(flare->Speed(), AIWeapon::kFlareTopSpeed + 1e-3);
        // The lowest height is carried from frame to frame, so this checks that the flare never
        // climbs, not just that it ends lower.
        EXPECT_LE(flare->Position().z.Float(), lowest + 1e-3);
        lowest = flare->Position().z.Float();
    }
    EXPECT_LT(lowest, 2000 - 50) << "gravity pulls the flare down";
}

TEST_F(AIWeaponTest, TargetPassingBehindTheSeekerIsHitAndCollidedWith) {
    // The missile covers 6 units in a frame and the target is 3 ahead, so the first step carries
    // it past. That counts as a hit instead of a lost target.
    target->Position() = At(3, 0.5f, 1000);
    target->points = 100;  // the missile does not outlive the collision
    Weapon* missile = Launch(kMissile, 300, target, At(0, 0, 1000));
    Frames(2);
    EXPECT_FALSE(missile->IsAlive());
    EXPECT_EQ(missile->Position(), target->Position());
    EXPECT_GT(target->Damage(), 0) << "the warhead struck the target";
    // Exactly one report: the pass must not also be reported as a loss.
    ASSERT_EQ(Heard().calls.size(), 1u);
    EXPECT_EQ(Heard().calls[0].what, "hit");
    EXPECT_EQ(Heard().calls[0].weapon, missile);
    EXPECT_EQ(Heard().calls[0].other, target);
}

// A surface-to-air shot from the deck at an aircraft 8000 away and 3000 up,
// flying at 200 across the line of sight; turn: the aircraft's turn rate
// (radians per second) once the missile is within breakAt of it.
struct Shot {
    bool hit = false;
    bool lost = false;
    float seconds = 0.0f;
};

class SurfaceToAirTest : public AIWeaponTest {
protected:
    // The aircraft starts on heading pi/2, along +y and so across the line of sight, and keeps its
    // height. The line runs from the launch point at height 10, which makes its rise 2990. The
    // flight ends when the missile dies, when a loss is reported, or after 60 seconds, in which
    // case neither flag may be set.
    Shot Fly(float turn, float breakAt = 1500.0f) {
        target->Position() = At(8000, 0, 3000);
        target->points = 100;
        const Vectort<float> line(8000, 0, 2990);
        Weapon* missile = Launch(kSeaArrow, 0, target, At(0, 0, 10), Facing(line * (1.0f / line.Length())));
        float heading = 1.5708f;
        Shot shot;
        for (int frame = 0; frame < 60 * 50 && missile->IsAlive() && !shot.lost; ++frame) {
            const Vectort<float> apart = (target->Position().ToFloat() - missile->Position().ToFloat());
            if (turn != 0.0f && apart.Length() < breakAt) heading += turn * kFrameSeconds;
            const Vectort<float> step(200 * std::cos(heading) * kFrameSeconds, 200 * std::sin(heading) * kFrameSeconds,
                                      0);
            // The aircraft moves 4 units before the frame runs, so the missile steers by its new
            // position.
            target->Position() = target->Position() + step.ToFint();
            Frame();
            shot.seconds += kFrameSeconds;
            shot.hit = Heard().Count("hit") > 0;
            shot.lost = Heard().Count("lost") > 0;
        }
        return shot;
    }
};

TEST_F(SurfaceToAirTest, AShotAtAnAircraftThatFliesStraightOnHitsIt) {
    const Shot shot = Fly(0.0f);
    EXPECT_TRUE(shot.hit) << "after " << shot.seconds << " s";
    EXPECT_FALSE(shot.lost) << "after " << shot.seconds << " s";
    EXPECT_GT(target->Damage(), 0);
    EXPECT_LT(shot.seconds, 20.0f);
}

TEST_F(SurfaceToAirTest, AnAircraftThatBreaksHardEarlyEnoughEscapes) {
    // Three times the missile's own turn rate at its top speed, from 3000
    // away: the seeker loses the aircraft out of the side of its cone, well
    // beyond the warhead's reach.
    const Shot shot = Fly(2.0f, 3000.0f);
    EXPECT_TRUE(shot.lost);
    EXPECT_FALSE(shot.hit);
    EXPECT_EQ(target->Damage(), 0);
}

TEST_F(AIWeaponTest, TargetLeavingTheConeSidewaysIsLost) {
    target->Position() = At(3000, 0, 1000);
    Weapon* missile = Launch(kMissile, 300, target, At(0, 0, 1000));
    Frame();
    // Seen from the missile, which has flown about 6 units, this is some 72 degrees off the nose:
    // outside the 30 degree cone but still ahead. Unlike a target that passes behind the seeker,
    // it is lost without a hit.
    target->Position() = At(1000, 3000, 1000);
    Frame();
    EXPECT_TRUE(missile->IsAlive());
    EXPECT_EQ(target->Damage(), 0);
    EXPECT_EQ(Heard().Count("lost"), 1);
    EXPECT_EQ(Heard().Count("hit"), 0);
}

struct RangeCase {
    uint16_t type;
    float guidedUntil;  // distance flown when guidance ends
    int lost;           // lost reports in all
};

class SelfDestructTest : public AIWeaponTest, public testing::WithParamInterface<RangeCase> {};

TEST_P(SelfDestructTest, MissileBeyondOneAndAHalfRangesIsKilled) {
    target->Position() = At(50000, 0, 1000);
    Weapon* missile = Launch(GetParam().type, 500, target, At(0, 0, 1000));
    AIWeapon* control = Control(missile);
    // Negative until guidance has ended, so that the first distance is kept and later frames do
    // not overwrite it.
    float guidanceEnded = -1;
    // The distance limit is twice the expected end, so a missile that never destroys itself still
    // ends the loop.
    while (missile->IsAlive() && control->Travelled() < 3000) {
        Frame();
        if (guidanceEnded < 0 && !control->Guided()) guidanceEnded = control->Travelled();
    }
    EXPECT_FALSE(missile->IsAlive());
    EXPECT_GT(control->Travelled(), 1500);
    // A frame covers 10 units at speed 500, so the end may overshoot 1500 by that much, plus 1 for
    // rounding. The same slack lets the rocket, unguided from the start, be noticed after its
    // first frame instead of at 0.
    EXPECT_LT(control->Travelled(), 1500 + 500 * kFrameSeconds + 1);
    EXPECT_NEAR(guidanceEnded, GetParam().guidedUntil, 500 * kFrameSeconds + 1);
    EXPECT_EQ(Heard().Count("lost"), GetParam().lost);
    EXPECT_EQ(Heard().Count("hit"), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, SelfDestructTest,
                         testing::Values(
                             // the energy check ends guidance at the range itself
                             RangeCase{kMissile, 1000, 1},
                             // the exempt type is guided to the end and reports then
                             RangeCase{kExempt, 1500, 1},
                             // an unguided missile has nothing to report
                             RangeCase{kRocket, 0, 0}));

TEST_F(AIWeaponTest, GuidedBombWithoutTargetFliesToThePointAhead) {
    Weapon* bomb = Launch(kGuidedBomb, 200, nullptr, At(0, 0, 600));
    AIWeapon* control = Control(bomb);
    EXPECT_EQ(control->AimPoint(), At(250, 0, 600)) << "a quarter of the range ahead";
    // Ten frames take the bomb about 40 units, well short of the aim point 250 ahead, so it should
    // still be steering for it.
    Frames(10);
    EXPECT_TRUE(control->Guided()) << "a bomb aims at its aim point, not at a target object";
    EXPECT_EQ(Heard().Count("lost"), 0);
}

TEST_F(AIWeaponTest, BombOnTheGroundDetonatesAndReports) {
    target->Position() = At(100, 0, 0);
    Weapon* bomb = Launch(kFreeBomb, 100, target, At(0, 0, 50));
    int frames = 0;
    while (bomb->IsAlive() && frames < 1000) {
        Frame();
        ++frames;
    }
    EXPECT_FALSE(bomb->IsAlive());
    // The release kick sends it down at 3 units per second.
    EXPECT_NEAR(frames * kFrameSeconds, (-3 + std::sqrt(9 + 2 * 9.8f * 50)) / 9.8f, 0.05f);
    // By then the bomb is some 190 units past the target, but the test leaves open which report it
    // makes. It must be one report and not both.
    EXPECT_EQ(Heard().Count("hit") + Heard().Count("lost"), 1);
}

TEST_F(AIWeaponTest, BulletsEndOnTheGround) {
    // Level at the ground: no slope to slide back along.
    Weapon* bullet = Launch(kBullet, 0, nullptr, At(0, 0, 0));
    Frame();
    EXPECT_FALSE(bullet->IsAlive());
    // The slow launch is raised to 80 and the muzzle speed of 900 added, so one frame covers 980 *
    // 0.02 = 19.6 units.
    EXPECT_NEAR(bullet->Position().x.Float(), 980 * kFrameSeconds, 1);
    EXPECT_EQ(bullet->Position().z.Raw(), 0);
}

TEST_F(AIWeaponTest, ProfileFlightCruisesTwentyUnitsAboveTheTerrainThenPopsUp) {
    target->Position() = At(30000, 0, 0);
    Weapon* missile = Launch(kSeaSkimmer, 300, target, At(0, 0, 400), Facing({1, 0, 0}));
    AIWeapon* control = Control(missile);
    EXPECT_EQ(control->ProfilePhase(), 1) << "launched level: not above the horizon";
    int frames = 0, cruising = 0;
    bool poppedUp = false;
    float lowest = 1e9f, highest = -1e9f;
    while (missile->IsAlive() && frames < 20000) {
        Frame();
        ++frames;
        const float height = missile->Position().z.Float();
        ASSERT_TRUE(std::isfinite(height));
        // The count goes up just in phase 3, the cruise. Its first 250 frames, 5 seconds, are left
        // out so that the descent from 400 can settle before the heights are measured.
        if (control->ProfilePhase() == 3 && ++cruising > 250) {
            lowest = std::min(lowest, height);
            highest = std::max(highest, height);
        }
        if (control->ProfilePhase() >= 4) poppedUp = true;
    }
    EXPECT_GT(cruising, 250);
    EXPECT_TRUE(poppedUp);
    EXPECT_NEAR(lowest, 20, 3);
    EXPECT_NEAR(highest, 20, 3);
    EXPECT_FALSE(missile->IsAlive()) << "the terminal dive ends on the target";
    EXPECT_LT(missile->Position().Distance(target->Position()), 200);
}

TEST_F(AIWeaponTest, ProfileFlightAtTheCruiseHeightStaysFinite) {
    target->Position() = At(30000, 0, 0);
    // Exactly at the cruise height, just below and just above it, with the nose down: the places
    // where a height difference used as a divisor would be zero or tiny.
    for (float height : {20.0f, 19.0f, 20.5f}) {
        Weapon* missile = Launch(kSeaSkimmer, 300, target, At(0, 0, height), Facing({1, 0, -0.2f}));
        Frames(100);
        Mat3x3 m;
        missile->GetOrientation(m);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(m.m[r][c])) << height;
        EXPECT_TRUE(std::isfinite(missile->Position().z.Float()));
        if (missile->IsAlive()) missile->Kill(nullptr, nullptr);
    }
}

// The turn limit divides by the square of the reference speed, so a speed of 0 must give a
// curvature of 0 and not an infinite one. The log is captured before the launches because the
// warning comes while a weapon is set up, and the second launch must not repeat it.
TEST_F(AIWeaponTest, NoReferenceSpeedFliesWithoutTurningAndSaysSoOnce) {
    vextest::LogCapture log;
    target->Position() = At(2000 * std::cos(0.1f), 2000 * std::sin(0.1f), 1000);
    AIWeapon* first = Control(Launch(kNoSpeed, 300, target, At(0, 0, 1000)));
    Launch(kNoSpeed, 300, target, At(0, 0, 1000));
    EXPECT_EQ(first->Curvature(), 0.0f);
    EXPECT_EQ(log.With("WARNING:").size(), 1u) << log.All();
    Frame();
    Mat3x3 m;
    weapons[0]->GetOrientation(m);
    EXPECT_TRUE(std::isfinite(m.m[0][0]));
    // The target is 0.1 radian to the left, so a heading still at 0 shows that the missile did not
    // turn.
    EXPECT_NEAR(std::atan2(m.m[0][1], m.m[0][0]), 0, 1e-6);
}

TEST_F(AIWeaponTest, ObjectThatIsNoWeaponGetsAnInertController) {
    vextest::LogCapture log;
    // The controller is built in memory supplied by the caller, so the buffer needs suitable size
    // and alignment, and the destructor is called by hand at the end.
    alignas(16) unsigned char memory[sizeof(AIWeapon)];
    ControlObject* control = Create_AIWeapon(kWatched, nullptr, memory, target, nullptr);
    ASSERT_NE(control, nullptr);
    control->Move();
    control->Think();
    EXPECT_EQ(control->Kind(), kControlAI);
    EXPECT_TRUE(log.Has("is not a weapon")) << log.All();
    control->~ControlObject();
}

TEST_F(AIWeaponTest, DetachLetsGoOfBothTargets) {
    const auto [missile, chaff, control] = Seduced();
    // Counted after the seduction, when the missile holds the chaff as its target and the real
    // target as the saved one. Detaching must release exactly those two references.
    const int held = WORef::LiveCount();
    control->Detach();
    EXPECT_EQ(missile->Target(), nullptr);
    EXPECT_EQ(control->SavedTarget(), nullptr);
    EXPECT_EQ(WORef::LiveCount(), held - 2);
}

}  // namespace
