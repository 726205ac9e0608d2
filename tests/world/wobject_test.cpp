// World objects: damage, collisions, kills, the frame's calls to the
// controller and network messages.
#include <gtest/gtest.h>

#include <cstring>

#include "net/msg.h"
#include "outside/settings/settings.h"
#include "tests/support/testsupport.h"
#include "tests/world/wotest.h"

namespace {

using wotest::Recorder;
using wotest::TestObject;
using World = wotest::World;

// The victim has 100 hit points, so points and percent are the same number. The cases stand in
// pairs on either side of each threshold: 24 and 25, 64 and 65, 99 and 100.
struct DamageCase {
    int points;  // against 100 hit points
    int state;   // before any controller's verdict
};

class DamageTo : public World, public testing::WithParamInterface<DamageCase> {};

// The striker's points are what it deals. The new state comes back from DamageTo and is also
// stored in the victim, and the points are added to the victim's damage.
TEST_P(DamageTo, StateFollowsThePercentOfHitPoints) {
    TestObject* striker = Make(wotest::kWeapon);
    TestObject* victim = Make(wotest::kAircraft);
    striker->points = GetParam().points;
    EXPECT_EQ(striker->DamageTo(victim, 0, 0), GetParam().state);
    EXPECT_EQ(victim->GetDamageState(), GetParam().state);
    EXPECT_EQ(victim->Damage(), GetParam().points);
}

// Below destroyed the state worked out from the percentage is only a proposal: it goes to the
// victim's controller, whose verdict is what DamageTo returns. At 100 points the outcome is
// settled and the controller is not asked at all.
TEST_P(DamageTo, TheControllerDecidesBelowDestroyed) {
    TestObject* striker = Make(wotest::kWeapon);
    TestObject* victim = Make(wotest::kAircraft, true);
    RecorderOf(victim)->verdict = 1;
    striker->points = GetParam().points;
    const int state = striker->DamageTo(victim, 0, 0);
    if (GetParam().state == kDamageDestroyed) {
        EXPECT_EQ(state, kDamageDestroyed);
        EXPECT_TRUE(Recorder::calls.empty());
    } else {
        EXPECT_EQ(state, 1);
        // Must hold before the first entry is read, hence an assertion that ends the test. For 24
        // points the expected text is "EvaluateDamage 24 100 24 " followed by the proposed state.
        ASSERT_EQ(Recorder::calls.size(), 1u);
        EXPECT_EQ(Recorder::calls[0], "EvaluateDamage " + std::to_string(GetParam().points) + " 100 " +
                                          std::to_string(GetParam().points) + " " +
                                          std::to_string(GetParam().state));
    }
}

INSTANTIATE_TEST_SUITE_P(Percent, DamageTo,
                         testing::Values(DamageCase{24, kDamageSound}, DamageCase{25, kDamageLight},
                                         DamageCase{64, kDamageLight}, DamageCase{65, kDamageHeavy},
                                         DamageCase{99, kDamageHeavy}, DamageCase{100, kDamageDestroyed}));

// The striker deals 0 points and the answer is still destroyed, while the stored state stays sound
// and the controller hears nothing. Callers have to act on the returned state; reading
// GetDamageState afterwards would miss the destruction.
TEST_F(World, ZeroHitPointsDestroyWithoutWritingTheState) {
    TestObject* striker = Make(wotest::kWeapon);
    TestObject* victim = Make(wotest::kFragile, true);
    striker->points = 0;
    EXPECT_EQ(striker->DamageTo(victim, 0, 0), kDamageDestroyed);
    EXPECT_EQ(victim->GetDamageState(), kDamageSound);
    EXPECT_TRUE(Recorder::calls.empty());
}

TEST_F(World, ARemoteVictimTakesNothing) {
    TestObject* striker = Make(wotest::kWeapon);
    TestObject* victim = Make(wotest::kAircraft);
    // Clearing the local flag makes the victim one that is simulated elsewhere. The 100 points
    // would destroy a local aircraft; here neither the damage nor the state changes.
    victim->Flags().SetState(WOFlags::kLocal, false);
    striker->points = 100;
    EXPECT_EQ(striker->DamageTo(victim, 0, 0), kDamageSound);
    EXPECT_EQ(victim->Damage(), 0);
}

TEST_F(World, DamageSaturatesAt65535) {
    TestObject* victim = Make(wotest::kAircraft);
    EXPECT_EQ(victim->AddDamage(65000), 65000);
    // 65000 + 1000 is 66000, which would wrap to 464 in 16 bits and all but repair the object. The
    // sum stops at 65535 instead.
    EXPECT_EQ(victim->AddDamage(1000), 65535);
    EXPECT_EQ(victim->AddDamage(0xFFFF), 65535);
    TestObject* striker = Make(wotest::kWeapon);
    // 1 << 20 is 1048576, far beyond 16 bits, so the points are wider than the damage they are
    // added to. The victim already stands at the ceiling and has to stay there.
    striker->points = 1 << 20;
    EXPECT_EQ(striker->DamageTo(victim, 0, 0), kDamageDestroyed);
    EXPECT_EQ(victim->Damage(), 65535);
}

TEST_F(World, AWeaponNeverCollidesWithItsLauncherInEitherOrder) {
    TestObject* launcher = Make(wotest::kAircraft);
    TestObject* weapon = Make(wotest::kWeapon);
    TestObject* other = Make(wotest::kAircraft);
    // Only the weapon knows of the relation; nothing is set on the launcher. CanCollide therefore
    // has to look at both partners to give the same answer in either order.
    weapon->launcher = launcher;
    weapon->points = 100;
    // Each side carries enough points to destroy the other, so a missed exemption would show up as
    // damage below. The third aircraft proves that the exemption covers the launcher alone.
    launcher->points = 100;
    EXPECT_FALSE(weapon->CanCollide(launcher));
    EXPECT_FALSE(launcher->CanCollide(weapon));
    EXPECT_EQ(weapon->Collide(launcher), 0);
    EXPECT_EQ(launcher->Collide(weapon), 0);
    EXPECT_EQ(launcher->Damage(), 0);
    EXPECT_EQ(weapon->Damage(), 0);
    EXPECT_TRUE(weapon->CanCollide(other));
    EXPECT_TRUE(other->CanCollide(weapon));
}

TEST_F(World, OnlyALocalLivingObjectCollides) {
    TestObject* a = Make(wotest::kAircraft);
    TestObject* b = Make(wotest::kAircraft);
    EXPECT_TRUE(a->CanCollide(b));
    // A null partner passes, so the call then asks only whether the object itself may collide.
    // Reporting the null is left to Collide.
    EXPECT_TRUE(a->CanCollide(nullptr));
    b->Flags().SetStatusBits(WOFlags::kDead);
    // A dead object is refused both as the partner and as the one that asks.
    EXPECT_FALSE(a->CanCollide(b));
    EXPECT_FALSE(b->CanCollide(nullptr));
    a->Flags().SetState(WOFlags::kLocal, false);
    EXPECT_FALSE(a->CanCollide(nullptr));
}

TEST_F(World, ANullPartnerIsReported) {
    TestObject* a = Make(wotest::kAircraft);
    // Opened after the object is made, so the capture starts with the collision itself. The call
    // reports the null, answers 0 and returns normally.
    vextest::LogCapture log;
    EXPECT_EQ(a->Collide(nullptr), 0);
    EXPECT_TRUE(log.Has("ERROR: attempting collision with NULL object!"));
}

// The parameter is the player's invulnerability switch, so the same two collisions run with it on
// and off.
class Invulnerable : public World, public testing::WithParamInterface<bool> {};

TEST_P(Invulnerable, ThePlayerTakesNoDamageWhileItsPartnerDoes) {
    const bool on = GetParam();
    ASSERT_TRUE(PlayerMissionSettings()->SetInvulnerable(on ? 1 : 0));
    TestObject* player = Make(wotest::kAircraft, false, 1, true);
    TestObject* partner = Make(wotest::kAircraft, false, 2);
    // Points are what an object deals, not what it takes: the player loses the partner's 40 and
    // the partner loses the player's 30.
    player->points = 30;
    partner->points = 40;
    // Collide damages both partners but answers with the state of the object it is called on. The
    // partner is lightly damaged in either case, so a sound result can only be the player's.
    EXPECT_EQ(player->Collide(partner), on ? kDamageSound : kDamageLight);
    EXPECT_EQ(player->Damage(), on ? 0 : 40);
    EXPECT_EQ(partner->Damage(), 30);
    EXPECT_EQ(partner->GetDamageState(), kDamageLight);
    partner->Collide(player);  // the same with the roles swapped
    // Damage adds up over the two collisions: 40 + 40 for a vulnerable player and 30 + 30 for the
    // partner. The protection belongs to the player and does not depend on which side starts the
    // collision.
    EXPECT_EQ(player->Damage(), on ? 0 : 80);
    EXPECT_EQ(partner->Damage(), 60);
    // The mission settings are reached through a free function and not through the fixture, so the
    // switch is put back by hand for whatever test runs next.
    PlayerMissionSettings()->SetInvulnerable(0);
}

INSTANTIATE_TEST_SUITE_P(Switch, Invulnerable, testing::Bool());

TEST_F(World, KillOfATypeThatRemainsLeavesItInTheDatabaseDead) {
    TestObject* wreck = Make(wotest::kWreck, true);
    // False tells the caller that the object stays. It is marked dead and its controller hears of
    // it, but it is not queued, so the deletion pass below finds nothing to do.
    EXPECT_FALSE(wreck->Kill(nullptr, nullptr));
    EXPECT_TRUE(wreck->InDatabase());
    EXPECT_EQ(wreck->Flags().StatusBits(), WOFlags::kDead);
    EXPECT_FALSE(wreck->Flags().HasState(WOFlags::kQueuedForDeletion));
    EXPECT_EQ(Recorder::calls, std::vector<std::string>{"Destroyed"});
    wod->DeleteQueued();
    EXPECT_EQ(TestObject::destroyed, 0);
}

TEST_F(World, KillOfAnyOtherTypeRemovesAndQueuesIt) {
    TestObject* victim = Make(wotest::kAircraft, true);
    // True tells the caller that the object is on its way out. It is only queued at this point;
    // the memory stays valid until DeleteQueued runs.
    EXPECT_TRUE(victim->Kill(nullptr, nullptr));
    EXPECT_TRUE(victim->Flags().HasState(WOFlags::kQueuedForDeletion));
    EXPECT_EQ(wod->QueuedCount(), 1);
    wod->DeleteQueued();
    EXPECT_EQ(TestObject::destroyed, 1);
    // Kill and the end of the frame each take the object out of the world.
    EXPECT_EQ(Recorder::calls, (std::vector<std::string>{"Destroyed", "Detach", "Detach", "~"}));
}

TEST_F(World, DestroyedStateKillsThroughTheDamagePath) {
    TestObject* weapon = Make(wotest::kWeapon);
    TestObject* victim = Make(wotest::kAircraft);
    weapon->points = 100;
    // The victim is destroyed, yet the result is sound, because Collide answers for the weapon it
    // was called on. The victim's fate is read from its flags, which show that the collision
    // itself went on to kill and queue it.
    EXPECT_EQ(weapon->Collide(victim), kDamageSound);
    EXPECT_EQ(victim->Flags().StatusBits(), WOFlags::kDead);
    EXPECT_TRUE(victim->Flags().HasState(WOFlags::kQueuedForDeletion));
}

TEST_F(World, StrikingTheGroundDestroysAllButThePlayer) {
    TestObject* object = Make(wotest::kAircraft);
    TestObject* player = Make(wotest::kAircraft, false, 1, true);
    bool hit = true;
    // The flag goes in as true and comes back false once the strike has been dealt with. The
    // object is queued for deletion and not freed at once, so its flags can still be read.
    object->HitGround(WOPosition(), nullptr, &hit);
    EXPECT_FALSE(hit);
    EXPECT_TRUE(object->Flags().HasState(WOFlags::kQueuedForDeletion));
    hit = true;
    // The strike counts as dealt with for the player too, although the player lives on.
    player->HitGround(WOPosition(), nullptr, &hit);
    EXPECT_FALSE(hit);
    EXPECT_TRUE(player->IsAlive());
    player->Flags().SetState(WOFlags::kLocal, false);
    hit = true;
    player->HitGround(WOPosition(), nullptr, &hit);
    EXPECT_TRUE(hit);  // not simulated here: nothing happens
}

TEST_F(World, RemoveHidesTheRenderersSceneInstance) {
    WOInit init;
    init.SetType(wotest::kAircraft);
    // Controller index 2 and renderer argument 1 ask for both companions, and Remove needs them
    // here: it hides the renderer and detaches the controller.
    WorldObject* object = wod->Create(init.type, 2, 1, &init);
    ASSERT_NE(object->Renderer(), nullptr);
    EXPECT_FALSE(object->Renderer()->Shown()) << "shown once in range";
    object->Renderer()->SetShown(true);
    EXPECT_TRUE(object->Renderer()->Shown());
    object->Remove();
    EXPECT_FALSE(object->Renderer()->Shown());
    // Hiding leaves the visibility mode alone, so the instance is still governed by range and not
    // pinned to hidden.
    EXPECT_EQ(object->Renderer()->VisibilityMode(), RenderObject::kShownByRange);
    EXPECT_EQ(Recorder::calls, std::vector<std::string>{"Detach"});
}

// Update calls the controller's Move before its Think, so a controller thinks with the state its
// move has just left. The list is compared as a whole, which also rules out extra calls between
// the steps.
TEST_F(World, UpdateMovesThenThinks) {
    TestObject* object = Make(wotest::kAircraft, true);
    object->Update();
    object->Synchronize();
    object->ActivityChanged();
    EXPECT_EQ(Recorder::calls, (std::vector<std::string>{"Move", "Think", "Synchronize", "ActivityChanged"}));
}

// Both companions are optional, so each of these calls has to check for null before passing
// anything on. Those that return a value answer 0 when nobody is there to ask.
TEST_F(World, AnObjectWithoutCompanionsUpdatesAndRemovesWithoutEffect) {
    TestObject* object = Make(wotest::kPassive);
    ASSERT_EQ(object->Controller(), nullptr);
    ASSERT_EQ(object->Renderer(), nullptr);
    object->Update();
    object->Synchronize();
    object->Remove();
    EXPECT_EQ(object->RendererCall(5), 0);
    EXPECT_EQ(object->Refit(3), 0);
    EXPECT_TRUE(Recorder::calls.empty());
}

TEST_F(World, RefitClearsDamageAndAsksTheController) {
    TestObject* object = Make(wotest::kAircraft, true);
    object->AddDamage(50);
    object->SetDamageState(kDamageLight);
    // The 4 is the controller's answer to 3; without a controller the same call gives 0. Damage
    // and state are cleared as well, both of them, since the state is stored and does not follow
    // from a cleared damage count.
    EXPECT_EQ(object->Refit(3), 4);
    EXPECT_EQ(object->Damage(), 0);
    EXPECT_EQ(object->GetDamageState(), kDamageSound);
}

// Both objects share one property record, so the side alone makes the difference: side 0 gets the
// record's modelId and side 2 gets another model.
TEST_F(World, ModelNumberTakesTheOtherSidesModelForTheOtherSide) {
    TestObject* own = Make(wotest::kAircraft, false, 0);
    TestObject* other = Make(wotest::kAircraft, false, 2);
    const ObjectProperty* p = own->Property();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(own->ModelNumber(), p->modelId);
    EXPECT_EQ(other->ModelNumber(), 77);
}

TEST_F(World, ARuntimeIdGoesBackToThePoolWithTheObject) {
    // The pool of ids is shared by the whole process, so it starts afresh here to make the counts
    // below exact.
    NetIds::Reset();
    WOInit init;
    init.SetType(wotest::kAircraft);
    init.id.AllocateRuntime();
    ASSERT_TRUE(init.id.IsRuntime());
    WorldObject* object = wod->Create(init.type, -1, 0, &init);
    // One slot is gone, the one taken by AllocateRuntime: creation adopts the record's id and
    // takes no second one.
    EXPECT_EQ(NetIds::FreeCount(), NetIds::kSlots - 1);
    wod->QueueDelete(object);
    wod->DeleteQueued();
    // Deleting the object gives the slot back while the init record still holds the same id, so
    // the record must not be used for another object without a new allocation.
    EXPECT_EQ(NetIds::FreeCount(), NetIds::kSlots);
}

// ---- network messages

NetMessage Message(uint8_t type, const std::string& payload) {
    // The length is passed along with the data, so a payload may hold zero bytes and needs no
    // terminator.
    return NetMessage(type, WOID(), 0, payload.data(), static_cast<int>(payload.size()), false);
}

// Copies the value's bytes in the machine's own order, so T has to be a plain type without
// pointers or padding. Joining the fields one by one leaves no gaps: a byte and a 16-bit number
// give 3 bytes, where a struct of both would usually take 4.
template <class T>
std::string Bytes(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

TEST_F(World, DamageStateMessageAppliesWhileAlive) {
    TestObject* object = Make(wotest::kAircraft);
    // Type 15 carries the damage state in one byte and then the damage in 16 bits.
    NetMessage m = Message(15, Bytes(uint8_t{2}) + Bytes(uint16_t{700}));
    object->ReceiveMessage(m);
    EXPECT_EQ(object->GetDamageState(), 2);
    EXPECT_EQ(object->Damage(), 700);
    object->Flags().SetStatusBits(WOFlags::kDead);
    // A marker value: had the dead object still taken the message, its damage would be back at
    // 700.
    object->SetDamage(1);
    object->ReceiveMessage(m);
    EXPECT_EQ(object->Damage(), 1);
}

TEST_F(World, StateUpdateGoesToTheController) {
    TestObject* object = Make(wotest::kAircraft, true);
    // 69 bytes is the exact length that type 14 asks for; with 68 or 70 it is dropped, as the
    // cases further down show.
    NetMessage m = Message(14, std::string(69, '\0'));
    object->ReceiveMessage(m);
    EXPECT_EQ(Recorder::calls, std::vector<std::string>{"ReceiveUpdate"});
}

// The lengths are checked for equality. Type 15 takes 3 bytes, so both 2 and 4 are refused; type
// 20 takes a single byte, so its short case is an empty payload.
struct ShortCase {
    uint8_t type;
    int length;  // one byte short of the payload, or one long
};

class ShortMessage : public World, public testing::WithParamInterface<ShortCase> {};

// Filling the payload with ones makes a wrongly accepted message visible: type 15 would read them
// as state 1 and damage 257 and overwrite the 5. One error line is expected for one bad message,
// and the controller must not be called.
TEST_P(ShortMessage, IsDroppedWithANetworkError) {
    TestObject* object = Make(wotest::kAircraft, true);
    object->SetDamage(5);
    NetMessage m = Message(GetParam().type, std::string(GetParam().length, '\x01'));
    vextest::LogCapture log;
    object->ReceiveMessage(m);
    EXPECT_EQ(log.With("--NETWORK ERROR--").size(), 1u) << log.All();
    EXPECT_EQ(object->Damage(), 5);
    EXPECT_TRUE(Recorder::calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Types, ShortMessage,
                         testing::Values(ShortCase{14, 68}, ShortCase{15, 2}, ShortCase{16, 4}, ShortCase{17, 8},
                                         ShortCase{18, 7}, ShortCase{19, 3}, ShortCase{20, 0}, ShortCase{21, 3},
                                         ShortCase{23, 3}, ShortCase{24, 11}, ShortCase{14, 70}, ShortCase{15, 4},
                                         ShortCase{16, 6}, ShortCase{17, 10}, ShortCase{19, 5}, ShortCase{24, 13}));

TEST_F(World, OtherMessageTypesAreIgnored) {
    TestObject* object = Make(wotest::kAircraft, true);
    vextest::LogCapture log;
    // 13 and 25 lie just outside the handled range and 22 is a gap inside it. Unknown types pass
    // without a log line, unlike known ones of the wrong length.
    for (uint8_t type : {0, 7, 13, 22, 25, 255}) {
        NetMessage m = Message(type, "");
        object->ReceiveMessage(m);
    }
    EXPECT_TRUE(Recorder::calls.empty());
    EXPECT_TRUE(log.lines().empty()) << log.All();
}

// ---- init records

TEST_F(World, SetTypeTakesTheClassFromThePropertyRecord) {
    WOInit init;
    init.flags.SetState(WOFlags::kPlayer, true);
    init.SetType(wotest::kAircraft);
    EXPECT_EQ(init.flags.CategoryBits(), WOFlags::kAircraft);
    EXPECT_EQ(init.flags.SubCategory(), 1);
    EXPECT_TRUE(init.flags.HasState(WOFlags::kHasRadar));
    const WOFlags before = init.flags;
    // Clearing the type leaves the flags of the last real type standing. A record that changes
    // type has to be given the new type or be reset, or it goes on describing the old class.
    init.SetType(WOInit::kNoType);
    EXPECT_EQ(init.flags, before);
    EXPECT_EQ(init.type, WOInit::kNoType);
}

TEST(WOInit, PlacedRecordTurnsHalfRoundThenByItsHeading) {
    PlacedInit init;
    EXPECT_EQ(init.controllerIndex, -1);
    const Mat3x3& m = *init.Orientation();
    // With heading 0 the matrix is a half turn about the x axis: x is kept while y and z change
    // sign.
    const float diagonal[3] = {1, -1, -1};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], r == c ? diagonal[r] : 0.0f, 1e-6f) << r << c;
    init.heading = 1.5707964f;
    // The orientation is asked for again because it has to follow the new heading. A quarter turn
    // moves the length of row 0 into column 1, and z stays reversed. Taking the absolute value
    // leaves the direction of the turn open.
    const Mat3x3& turned = *init.Orientation();
    EXPECT_NEAR(std::abs(turned.m[0][1]), 1.0f, 1e-6f);
    EXPECT_NEAR(turned.m[2][2], -1.0f, 1e-6f);
}

TEST(WOInit, ConstructedRecordsAskForNothing) {
    WOInit base;
    EXPECT_EQ(base.type, WOInit::kNoType);
    EXPECT_EQ(base.flags.State(), WOFlags::kLocal | WOFlags::kOnGround);
    EXPECT_EQ(base.flags.StatusBits(), WOFlags::kAlive);
    EXPECT_TRUE(base.id.IsNull());
    EXPECT_EQ(base.Group(), nullptr);
    // Position answers with the address of a field inside the record, so the pointer is good only
    // as long as the record. An effect record answers with its own effectPosition in place of the
    // base field.
    EXPECT_EQ(base.Position(), &base.position);
    EffectInit effect;
    EXPECT_EQ(effect.Position(), &effect.effectPosition);
    EXPECT_EQ(effect.modelNumber, -1);
    EXPECT_EQ(effect.sourceTypeOverride, -1);
    WeaponInit weapon;
    EXPECT_EQ(weapon.armed, 1);
}

// A reused record starts each creation as constructed: nothing of an earlier
// object (a since-deleted target) reaches the next one's factories.
TEST_F(World, AReusedRecordCarriesNothingIntoTheNextCreation) {
    // Static, so one record outlives each use and would carry its fields along if Reset left any
    // of them out. The target is the dangerous one: the pointer would still be there after the
    // object had gone.
    static WeaponInit record;
    TestObject* target = Make(wotest::kAircraft);
    record.Reset();
    record.SetType(wotest::kWeapon);
    record.target = target;
    record.launchSpeed = 300;
    record.controllerIndex = -1;
    wod->Create(record.type, record.controllerIndex, 0, &record);
    record.Reset();
    EXPECT_EQ(record.target, nullptr);
    EXPECT_EQ(record.launchSpeed, 0.0f);
    EXPECT_EQ(record.type, WOInit::kNoType);
    // Reset gives index 0, not the -1 that asks for no controller. Code that wants none has to set
    // -1 again after each Reset.
    EXPECT_EQ(record.controllerIndex, 0);
    FlightMemberInit member;
    // Any non-null address will do as a group here; it is only stored and compared with null.
    // Reset must also clear what a derived record adds to the base.
    member.SetGroup(reinterpret_cast<WOGroup*>(&member));
    member.Reset();
    EXPECT_EQ(member.Group(), nullptr);
}

}  // namespace
