// Run-time creation: explosions, wrecks and debris of destroyed objects, the
// default explosion, weapons, the player's special objects, and debris on
// its way down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "control/ballistic.h"
#include "render/renderobj.h"
#include "tests/world/killtest.h"
#include "world/creation.h"
#include "world/effect.h"
#include "world/weapon.h"

namespace {

using namespace killtest;

// Adds to the kill world a way to destroy an object at a chosen overkill and to find what it left
// among the loose objects.
class CreationTest : public KillWorld {
protected:
    // Destroyed with damage in percent of the hit points, then exploded.
    void Destroy(WorldObject* object, int percent) {
        // Percent sets how far the damage exceeds the hit points: with 1000 hit points, 150 gives
        // a damage of 1500. The product must fit in 16 bits, or the cast wraps it.
        object->SetDamage(static_cast<uint16_t>(ObjectManager::HitPoints(*object) * percent / 100));
        manager->Explode(object, false);
    }
    // The cast is unchecked, so pass only objects known to be effects, such as wrecks and
    // fragments.
    static int32_t ModelOf(const WorldObject* object) { return static_cast<const Effect*>(object)->ModelNumber(); }
    // The main wreck: the object of the wreck type made last.
    WorldObject* LastOf(uint16_t type) {
        // Searches from the end, which relies on new objects being appended to the list. Gives
        // null when no object of the type is there.
        DeletionView& loose = manager->LooseObjects();
        for (int i = loose.Count() - 1; i >= 0; --i)
            if (loose.At(i)->Type() == type) return loose.At(i);
        return nullptr;
    }
};

// The counts run on through the whole test, as nothing is cleared between the explosions: each
// expectation includes what the earlier ones left.
TEST_F(CreationTest, AnUnseenObjectLeavesOnlyAWreckAndThePlayerAlwaysExplodesInFull) {
    WorldObject* unseen = Object(kFighter, 2, false);
    Destroy(unseen, 300);
    EXPECT_EQ(Count(kWreck), 1);
    EXPECT_EQ(Count(kExplosion), 0);
    EXPECT_EQ(Count(kWing) + Count(kEngine), 0);

    WorldObject* player = Object(kFighter, 1, false);
    // The player's aircraft is made with the same false argument as the unseen one, so only its
    // being the local player can account for the full explosion.
    manager->SetLocalPlayer(player);
    Destroy(player, 300);
    EXPECT_EQ(Count(kWreck), 2);
    EXPECT_EQ(Count(kExplosion), 1) << "in the air: the air explosion";
    // 3 pieces at overkill 300 (clamped to 100 percent): the wreck and two.
    EXPECT_EQ(Count(kWing), 1);
    EXPECT_EQ(Count(kEngine), 1);

    WorldObject* seen = Object(kFighter, 2, true);
    ASSERT_NE(seen->Renderer(), nullptr);
    seen->Renderer()->SetShown(false);
    Destroy(seen, 300);
    EXPECT_EQ(Count(kExplosion), 1) << "a hidden renderer is unseen too";
    seen->Renderer()->SetShown(true);
    // The same aircraft explodes a second time with only its visibility changed, which ties the
    // added explosion to the renderer being shown.
    Destroy(seen, 300);
    EXPECT_EQ(Count(kExplosion), 2);
}

TEST_F(CreationTest, AnAircraftBelowOverkill150LeavesItsIntactWreck) {
    struct Case {
        int percent;
        int32_t model;
        bool intact;
    };
    // The values 149 and 150 stand on either side of the threshold, so a shift of one percent in
    // either direction fails.
    for (const Case c : {Case{100, kIntactModel, true}, Case{149, kIntactModel, true}, Case{150, 902, false},
                         Case{400, 902, false}}) {
        WorldObject* fighter = Object(kFighter, 2);
        Destroy(fighter, c.percent);
        // Wrecks of the earlier rounds are still in the list, so the newest one has to be picked.
        WorldObject* wreck = LastOf(kWreck);
        ASSERT_NE(wreck, nullptr) << c.percent;
        EXPECT_EQ(ModelOf(wreck), c.model) << c.percent;
        auto* ballistic = dynamic_cast<BallisticControl*>(wreck->Controller());
        ASSERT_NE(ballistic, nullptr);
        EXPECT_EQ(ballistic->IntactWreck(), c.intact) << c.percent;
        EXPECT_EQ(wreck->GetDamageState(), kDamageHeavy);
        // Thrown along the aircraft's nose at 80 to 120 metres a second.
        const float speed = ballistic->Velocity().Length();
        EXPECT_GE(speed, 80.0f);
        EXPECT_LT(speed, 120.0f);
        // With x above 0.99 of the speed, the throw lies within about 8 degrees of the x axis,
        // where the nose of an unturned aircraft points.
        EXPECT_GT(ballistic->Velocity().x, 0.99f * speed);
    }
}

TEST_F(CreationTest, AWeaponNearTheGroundLeavesItsSecondFragment) {
    // The models of the fragments an explosion makes, in the order made.
    auto fragments = [&](WorldObject* weapon, int percent) {
        std::vector<int32_t> before;
        DeletionView& loose = manager->LooseObjects();
        std::vector<const WorldObject*> old;
        // The explosion adds to the same list that earlier calls filled, so the objects already
        // there are noted first and left out of the result.
        for (int i = 0; i < loose.Count(); ++i) old.push_back(loose.At(i));
        Destroy(weapon, percent);
        std::vector<int32_t> made;
        for (int i = 0; i < loose.Count(); ++i)
            if (loose.At(i)->Type() == kFragment && std::find(old.begin(), old.end(), loose.At(i)) == old.end())
                made.push_back(ModelOf(loose.At(i)));
        return made;
    };
    // In the air: the first value for the wreck, the second for the piece.
    EXPECT_EQ(fragments(Object(kMissile, 2), 200), (std::vector<int32_t>{907, 908}));
    WorldObject* low = Object(kMissile, 2);
    // Only the height differs from the missile before, so the changed first model comes from being
    // near the ground.
    low->Position().z = Fint(5.0f);
    EXPECT_EQ(fragments(low, 200), (std::vector<int32_t>{908, 908})) << "near the ground: the second value";
    // Overkill 0 or below leaves nothing of an ordinary type.
    EXPECT_TRUE(fragments(Object(kMissile, 2), 50).empty());
}

TEST_F(CreationTest, GroundForcesScatterFlatAndDamaged) {
    WorldObject* tank = Object(kTank, 2);
    // Put on the ground before it explodes, since the piece's height is later compared with the
    // tank's.
    tank->Position().z = Fint(0.0f);
    Destroy(tank, 100);
    EXPECT_EQ(Count(kExplosion), 1) << "the explosion of surface kind 0";
    EXPECT_EQ(Count(kSplash), 0) << "surface effects only over a resident page";
    ASSERT_EQ(Count(kWing), 1);
    WorldObject* piece = LastOf(kWing);
    EXPECT_TRUE(piece->GetDamageState() == kDamageHeavy || piece->GetDamageState() == kDamageLight);
    const Vectort<float> v = dynamic_cast<BallisticControl*>(piece->Controller())->Velocity();
    const float speed = v.Length();
    EXPECT_GE(speed, 50.0f * 0.5f);
    // The two bounds work out at 25 and 160: speeds of 50 to 80, scaled by a factor between 0.5
    // and 2.
    EXPECT_LT(speed, 80.0f * 2.0f);
    EXPECT_GE(v.z, 0.0f) << "flat scatter throws upwards";
    // Raised by half the type's second extent before it flies.
    EXPECT_GT(piece->Position().z.Raw(), tank->Position().z.Raw());
}

TEST_F(CreationTest, TheDefaultExplosionIsType34AndMakesItsPiecesAtOverkill0) {
    manager->CreateExplosion(worldtest::At(500, 500, 0), WOInit::kNoType, true);
    EXPECT_EQ(Count(kExplosion), 1);
    EXPECT_EQ(Count(kCrater), 1);
    EXPECT_EQ(Count(kClod), 2) << "an exploding effect throws all its pieces";
    // The crater keeps the type of the effect that made it, which shows which explosion was chosen
    // and not just that there was one.
    EXPECT_EQ(static_cast<const Effect*>(LastOf(kCrater))->SourceType(), kBlast);
}

TEST_F(CreationTest, EffectsThatDoNotExplodeLeaveNothing) {
    WorldObject* smoke = CreateEffect(kSmoke, worldtest::At(0, 0, 100), Mat3x3());
    ASSERT_NE(smoke, nullptr);
    // Counted with the smoke already made, so any piece its explosion added would show as a
    // difference.
    const int before = manager->LooseObjects().Count();
    manager->Explode(smoke, true);
    EXPECT_EQ(manager->LooseObjects().Count(), before);
    EXPECT_EQ(CreateEffect(999, worldtest::At(0, 0, 0), Mat3x3()), nullptr) << "a type without a factory";
}

TEST_F(CreationTest, AWeaponTakesItsLaunchersSideAndSpeed) {
    // Launcher and target are on different sides, so a weapon taking its side from the target
    // would fail.
    WorldObject* launcher = Fighter(2);
    launcher->Orient()->SetAuxA(240.0f);
    WorldObject* target = Fighter(1);
    Mat3x3 heading;
    // Turned away from the identity, so that a weapon left at its default orientation fails the
    // comparison of m[0][1] below.
    heading.PreRotateZ(0.5);
    WorldObject* weapon = CreateWeapon(kLaunched, worldtest::At(10, 20, 3000), heading, launcher, target,
                                       Vectort<float>{1, 2, 3}.ToFint(), WOID::Null(), 1);
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->Side(), 2);
    EXPECT_EQ(weapon->Speed(), 240.0f);
    EXPECT_EQ(weapon->Position(), worldtest::At(10, 20, 3000));
    Mat3x3 m;
    weapon->GetOrientation(m);
    EXPECT_FLOAT_EQ(m.m[0][1], heading.m[0][1]);
    EXPECT_EQ(weapon->Launcher(), launcher);
}

TEST_F(CreationTest, ANewTargetPointDeletesTheOldAtTheEndOfTheFrame) {
    WorldObject* first = manager->CreateTargetPoint(worldtest::At(0, 0, 0), Mat3x3(), nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager->TargetPoint(), first);
    // The reference turns null once the object is deleted, whereas the plain pointer must not be
    // followed after that.
    WORef old(first);
    WorldObject* second = manager->CreateTargetPoint(worldtest::At(50, 0, 0), Mat3x3(), nullptr);
    EXPECT_EQ(manager->TargetPoint(), second);
    EXPECT_NE(old.Get(), nullptr) << "still there until the frame ends";
    EXPECT_TRUE(first->Flags().HasState(WOFlags::kQueuedForDeletion));
    // Plays the end of the frame; from here on first is only a stale pointer.
    wod->DeleteQueued();
    EXPECT_EQ(old.Get(), nullptr);
    EXPECT_EQ(manager->TargetPoint(), second);
}

TEST_F(CreationTest, DebrisThrownUpLandsAboutFourSecondsLaterAndIsGoneAt30Seconds) {
    WorldObject* tank = Object(kTank, 2);
    tank->Position().z = Fint(0.0f);
    Destroy(tank, 100);
    WorldObject* piece = LastOf(kWing);
    ASSERT_NE(piece, nullptr);
    auto* ballistic = dynamic_cast<BallisticControl*>(piece->Controller());
    ASSERT_NE(ballistic, nullptr);
    piece->Position().z = Fint(0.0f);
    // Replaces the random scatter by a throw straight up at 20 from height 0, which makes the
    // flight time predictable.
    ballistic->SetVelocity({0, 0, 20});
    WORef ref(piece);
    uint32_t ms = 0;
    // The limit of 10 seconds ends the loop if the piece never lands, and the time check below
    // then fails.
    while (!ballistic->Landed() && ms < 10000) {
        Frame(20);
        ms += 20;
    }
    // Up and down again takes 2 * 20 / 9.8, about 4.08 seconds; the tolerance leaves room for the
    // 20 ms steps.
    EXPECT_NEAR(ms / 1000.0f, 40.0f / 9.8f, 0.1f);
    // The clock runs on from the throw and is not reset at landing, so the 30 seconds include the
    // flight. From here only the reference is asked, as the piece and its controller may go in any
    // frame.
    while (ref.Get() && ms < 40000) {
        Frame(20);
        ms += 20;
    }
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_NEAR(ms / 1000.0f, 30.0f, 0.1f);
}

}  // namespace
