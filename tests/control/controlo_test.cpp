// The controller base: the factory convention and the slots' defaults.
#include <gtest/gtest.h>

#include <cstring>

#include "control/aibase.h"
#include "control/static.h"
#include "platform/random.h"

namespace {

// Passing a size pointer makes the call a pure query, even when memory is given too. The 0xA5 fill
// shows that not one byte was written. With neither a size nor memory the factory also returns
// null.
TEST(StaticFactory, ASizeQueryBuildsNothingEvenWithMemory) {
    alignas(16) unsigned char memory[sizeof(Static)];
    std::memset(memory, 0xA5, sizeof memory);
    int size = 0;
    EXPECT_EQ(Create_Static(1, &size, memory, nullptr, nullptr), nullptr);
    EXPECT_EQ(size, static_cast<int>(sizeof(Static)));
    for (unsigned char byte : memory) ASSERT_EQ(byte, 0xA5);
    EXPECT_EQ(Create_Static(1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(StaticFactory, BuildsInPlaceForItsOwner) {
    alignas(16) unsigned char memory[sizeof(Static)];
    // One byte past the buffer's start differs from the controller's own address, so storing the
    // wrong pointer would be noticed. It must never be dereferenced.
    auto* owner = reinterpret_cast<WorldObject*>(memory + 1);  // only compared
    ControlObject* controller = Create_Static(1, nullptr, memory, owner, nullptr);
    ASSERT_EQ(static_cast<void*>(controller), static_cast<void*>(memory));
    EXPECT_EQ(controller->Kind(), kControlStatic);
    EXPECT_EQ(static_cast<Static*>(controller)->Owner(), owner);
    controller->Move();
    controller->Think();
    // The controller lives in a local array, so its destructor is run by hand and nothing is
    // freed.
    controller->~ControlObject();
}

// A controller that fills in only what it must.
class Minimal : public ControlObject {
public:
    void Think() override {}
    void Move() override {}
    int Kind() const override { return kControlPlayer; }
};

// Minimal compiles only while Think, Move and Kind are the only pure virtual slots. The null
// arguments show that the defaults do not need the objects passed to them.
TEST(ControlObject, EverySlotButThinkMoveAndKindHasADefault) {
    Minimal c;
    c.Synchronize();
    c.ActivityChanged();
    c.AdoptManeuverState(nullptr);
    EXPECT_EQ(c.DefaultQuery(), 0);
    c.DetectedBy(nullptr, 3);
    c.RadarSignal(nullptr);
    c.WeaponLockedOn(nullptr, nullptr);
    c.WeaponLockLost(nullptr, nullptr);
    c.WeaponApproaching(nullptr, 1);
    EXPECT_EQ(c.CurrentTarget(), nullptr);
    EXPECT_EQ(c.SelectTarget(), nullptr);
    EXPECT_EQ(c.ResetMotion(5), 0);
    c.DesignateTarget(nullptr);
    EXPECT_TRUE(c.Destroyed(nullptr, nullptr));
    c.SetParameter(2);
    c.TransferFrame(nullptr, nullptr, 0, 0, 0);
    c.FollowWaypoints();
    c.ReceiveRadioText(nullptr, "text", -1.0f);
    c.ReceiveRadioCall(nullptr, 24704, -1.0f);
    c.PreStartInitialize();
    c.Detach();
    EXPECT_EQ(c.Kind(), kControlPlayer);
    AIBase ai;
    EXPECT_EQ(ai.Kind(), kControlAI);
}

struct VerdictCase {
    int percent;
    int destroyedOf9900;  // expected count, within 3 %
};

class DefaultVerdict : public testing::TestWithParam<VerdictCase> {};

// r is 1..99 and destroys when below percent - 25: never at 26 or less,
// for 74 of the 99 values at 100, always from 125.
TEST_P(DefaultVerdict, DestroysWhenTheRollFallsBelowPercentMinus25) {
    // A fixed seed makes the counts the same on every run.
    platform::SeedRandom(7);
    Minimal c;
    int destroyed = 0;
    for (int i = 0; i < 9900; ++i) {
        // The object enters in state 3 and may only stay there or go to 4, which counts as
        // destroyed.
        const int state = c.EvaluateDamage(nullptr, 1, 100, GetParam().percent, 3);
        ASSERT_TRUE(state == 3 || state == 4);
        destroyed += state == 4;
    }
    // At 64 percent the rolls 1..38 lie below 39, so 38 of 99 destroy and 9900 tries give about
    // 3800. The tolerance is 297 either way.
    EXPECT_NEAR(destroyed, GetParam().destroyedOf9900, 9900 * 0.03);
    // Where no roll or every roll destroys, chance plays no part and the count must be exact.
    if (GetParam().destroyedOf9900 == 0 || GetParam().destroyedOf9900 == 9900) {
        EXPECT_EQ(destroyed, GetParam().destroyedOf9900);
    }
}

INSTANTIATE_TEST_SUITE_P(Percent, DefaultVerdict,
                         testing::Values(VerdictCase{0, 0}, VerdictCase{25, 0}, VerdictCase{26, 0},
                                         VerdictCase{64, 3800}, VerdictCase{100, 7400}, VerdictCase{125, 9900}));

}  // namespace
