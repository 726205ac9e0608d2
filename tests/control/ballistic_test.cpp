// Wrecks and debris under gravity over flat ground at height 0, frames of
// 20 ms on the manual clock.
#include <gtest/gtest.h>

#include <cmath>

#include "control/ballistic.h"
#include "platform/clock.h"
#include "shell/gameclock.h"
#include "tests/world/thing.h"
#include "world/woinit.h"

namespace {

constexpr DWORD kFrame = 20;

class BallisticTest : public testing::Test {
protected:
    // The manual clock has to be in place before the game clock is initialised, so that game time
    // starts from it. TearDown() undoes the two in reverse order, or later tests would run on a
    // stopped clock.
    void SetUp() override {
        platform::UseManualClock();
        GameClock::Term();
        GameClock::Init();
        init.flags.Set(WOFlags::kEffect, 0, 0);
        thing.Position() = WOPosition::FromRaw(0, 0, 0);
    }
    void TearDown() override {
        GameClock::Term();
        platform::UseRealClock();
    }
    // The controller made through its factory, in its own memory.
    BallisticControl* Make(const Vectort<float>& velocity, bool intact = false) {
        // The factory is called twice: given a size pointer it only reports the bytes needed and
        // returns null, and given none it builds the controller in the memory passed. The fixture
        // owns that memory, so the result must never be deleted.
        int size = 0;
        EXPECT_EQ(Create_BallisticControl(1, &size, memory, &thing, nullptr), nullptr);
        EXPECT_EQ(size, int(sizeof(BallisticControl)));
        auto* control = static_cast<BallisticControl*>(Create_BallisticControl(1, nullptr, memory, &thing, nullptr));
        control->SetVelocity(velocity);
        control->SetIntactWreck(intact);
        return control;
    }
    // Move() takes its time step from the game clock, so both clocks have to advance before it is
    // called.
    void Frame(BallisticControl* control) {
        platform::AdvanceClock(kFrame);
        GameClock::Advance();
        control->Move();
    }

    // Declared before thing, which takes its address, because members are constructed in the order
    // of declaration.
    WOInit init;
    wotest::Thing thing{1, nullptr, nullptr, &init};
    alignas(16) unsigned char memory[sizeof(BallisticControl)];
};

TEST_F(BallisticTest, DebrisThrownUpLandsAfterFourSecondsAndStaysPut) {
    BallisticControl* control = Make({0, 0, 20});
    float top = 0;
    int frames = 0;
    while (!control->Landed() && frames < 1000) {
        Frame(control);
        top = std::max(top, thing.Position().z.Float());
        ++frames;
    }
    const float seconds = frames * kFrame / 1000.0f;
    // Up at 20 and back takes 2 * 20 / 9.8, about 4.08 s or 204 frames, and the peak is 400 /
    // 19.6, about 20.4. The tolerance of 0.05 s is two and a half frames.
    EXPECT_NEAR(seconds, 40.0f / 9.8f, 0.05f);
    EXPECT_NEAR(top, 20.0f * 20.0f / (2 * 9.8f), 0.5f);
    // The raw value is compared, so landing has to put the object exactly on the ground, not a
    // fraction below it where the last step would end.
    EXPECT_EQ(thing.Position().z.Raw(), 0);
    EXPECT_TRUE(thing.IsAlive()) << "debris that lands is not killed";

    const WOPosition landed = thing.Position();
    for (int i = 0; i < 50; ++i) Frame(control);
    EXPECT_EQ(thing.Position(), landed);
}

TEST_F(BallisticTest, DebrisExpiresThirtySecondsAfterCreation) {
    BallisticControl* control = Make({5, 0, 0});
    EXPECT_EQ(control->Expiry(), GameClock::GameTime() + BallisticControl::kDebrisLife);
    EXPECT_EQ(control->Kind(), kControlAI);
}

TEST_F(BallisticTest, LandingClearsLightAndHeavyDamage) {
    for (uint8_t state : {kDamageHeavy, kDamageLight, kDamageDestroyed}) {
        thing.Position() = WOPosition::FromRaw(0, 0, 256);
        thing.SetDamageState(state);
        BallisticControl* control = Make({0, 0, -10});
        while (!control->Landed()) Frame(control);
        EXPECT_EQ(thing.GetDamageState(), state == kDamageDestroyed ? kDamageDestroyed : kDamageSound);
        // The controller lives in the fixture's buffer, so it is destroyed by hand before the next
        // Make() builds another in the same place.
        control->~BallisticControl();
    }
}

TEST_F(BallisticTest, IntactWreckFliesNoseFirstAndDiesOnTheGround) {
    thing.Position() = WOPosition::FromRaw(0, 0, 100 * 256);
    BallisticControl* control = Make({30, 0, 0}, true);
    for (int i = 0; i < 10; ++i) Frame(control);
    Mat3x3 m;
    thing.GetOrientation(m);
    const Vectort<float> forward = control->Velocity().Normalized();
    // Row 0 is the nose axis. Its dot product with the unit velocity is the cosine of the angle
    // between them, so 1 means aligned.
    EXPECT_NEAR(m.Row(0).Dot(forward), 1.0f, 0.02f) << "nose along the path";
    EXPECT_NEAR(m.Row(1).Dot(m.Row(0)), 0.0f, 1e-4f);
    EXPECT_TRUE(thing.IsAlive());
    while (!control->Landed()) Frame(control);
    EXPECT_FALSE(thing.IsAlive()) << "killed in the frame it touched the ground";
    thing.GetOrientation(m);
    // The third axis pointing straight down means the wreck lies on its back.
    EXPECT_NEAR(m.m[2][2], -1.0f, 1e-5f) << "level, turned half a turn about x";
}

}  // namespace
