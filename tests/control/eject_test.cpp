// The ejection seat and the death view's spirit over flat ground at height
// 0, in frames of 20 ms on the manual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "control/eject.h"
#include "control/spirit.h"
#include "platform/clock.h"
#include "shell/gameclock.h"
#include "shell/simulator.h"
#include "tests/support/testsupport.h"
#include "tests/world/thing.h"
#include "world/effect.h"
#include "world/woinit.h"

namespace {

constexpr DWORD kFrame = 20;

// Half a turn about x points the third axis down, so Row(2).z is -1 in level flight. The identity
// matrix therefore stands for an aircraft that is upside down.
Mat3x3 Level() {
    Mat3x3 m;
    m.PreRotateX(3.14159265358979323846);
    return m;
}

class FlightFrames : public testing::Test {
protected:
    // The manual clock is in place before GameClock::Init, so game time runs on it from the start.
    // Term first drops whatever an earlier test left behind.
    void SetUp() override {
        platform::UseManualClock();
        GameClock::Term();
        GameClock::Init();
        g_Simulator = &simulator;
    }
    void TearDown() override {
        g_Simulator = nullptr;
        GameClock::Term();
        platform::UseRealClock();
    }
    // Both steps are needed: the platform clock moves first, then the game clock takes over the
    // new time.
    static void Advance(DWORD ms = kFrame) {
        platform::AdvanceClock(ms);
        GameClock::Advance();
    }

    Simulator simulator;
};

class EjectorTest : public FlightFrames {
protected:
    // The seat made at an aircraft at height metres with orientation m.
    Ejector* Eject(float height, const Mat3x3& m) {
        // The aircraft, the seat and their init records are members because the controller goes on
        // using the seat after this returns. The factory is asked for the size first, then builds
        // the controller in memory.
        aircraftInit.flags.Set(WOFlags::kAircraft, 0, 0);
        aircraft = std::make_unique<wotest::Thing>(1, nullptr, nullptr, &aircraftInit);
        aircraft->Position() = WOPosition(Vectort<Fint>{Fint(0.0f), Fint(0.0f), Fint(height)});
        aircraft->SetOrientation(m);
        seatInit.flags.Set(WOFlags::kEffect, 0, 0);
        seatInit.source = aircraft.get();
        seatInit.effectPosition = aircraft->Position();
        seatInit.orientation = m;
        seat = std::make_unique<EjectionObject>(52, nullptr, nullptr, &seatInit);
        int size = 0;
        EXPECT_EQ(Create_Ejector(52, &size, memory, seat.get(), nullptr), nullptr);
        EXPECT_EQ(size, int(sizeof(Ejector)));
        control = static_cast<Ejector*>(Create_Ejector(52, nullptr, memory, seat.get(), nullptr));
        return control;
    }
    // Time moves before Think and Move, so both work with the new frame's time.
    void Frame() {
        Advance();
        control->Think();
        control->Move();
    }
    // Frames until the seat is in state (at most seconds of them).
    bool RunUntil(int state, float seconds) {
        // One second allows 1000 / 20 = 50 frames. The state is checked before each frame, so a
        // seat already in the wanted state is not moved.
        for (int i = 0; i < int(seconds * 1000 / kFrame) && control->SeatState() != state; ++i) Frame();
        return control->SeatState() == state;
    }
    void TearDown() override {
        // The controller was built in a buffer, so its destructor is called by hand, while the
        // seat it controls and the simulator still exist.
        if (control) control->~Ejector();
        FlightFrames::TearDown();
    }

    WOInit aircraftInit;
    EffectInit seatInit;
    std::unique_ptr<wotest::Thing> aircraft;
    std::unique_ptr<EjectionObject> seat;
    alignas(16) unsigned char memory[sizeof(Ejector)];
    Ejector* control = nullptr;
};

TEST_F(EjectorTest, ALevelEjectionStartsThreeMetresAheadAndBoostsFourTenthsAtTwelveG) {
    Eject(1000.0f, Level());
    EXPECT_EQ(control->Kind(), kControlPlayer);
    ASSERT_TRUE(RunUntil(Ejector::kBoost, 1.0f));
    EXPECT_NEAR(GameClock::GameSeconds(), 0.4f, 0.03f) << "the seat waits 0.4 s";
    EXPECT_NEAR(control->SeatPosition().x, 3.0f, 1e-3f);
    EXPECT_NEAR(control->SeatPosition().y, 0.0f, 1e-3f);
    EXPECT_NEAR(control->SeatPosition().z, 1000.0f, 1e-3f);
    const Vectort<float> a = control->ThrustDirection();
    EXPECT_LT(a.x, 0.0f) << "tilted backwards";
    EXPECT_NEAR(a.Length(), 1.0f, 1e-5f);
    // A backward lean of 0.2 for every 1 upward has length sqrt(1.04), which leaves about 0.981
    // for z after normalising.
    EXPECT_NEAR(a.z, 1.0f / std::sqrt(1.04f), 1e-5f) << "away from the cockpit floor";

    const float boostStart = GameClock::GameSeconds();
    while (control->SeatState() == Ejector::kBoost) {
        Frame();
        // The frame that leaves the boost is not checked, because the time in state then belongs
        // to the next phase and the formula no longer applies.
        if (control->SeatState() != Ejector::kBoost) break;
        // Half of 12 g is 6 * 9.81 along the thrust, and half of gravity is 4.905. After 0.4 s the
        // seat has climbed about 52.8 * 0.16 = 8.45 m.
        const float t = control->TimeInState();
        // 12 g along the thrust against gravity.
        EXPECT_NEAR(control->SeatPosition().z - 1000.0f, (6.0f * 9.81f * a.z - 4.905f) * t * t, 1e-2f) << t;
    }
    EXPECT_NEAR(GameClock::GameSeconds() - boostStart, 0.4f, 0.03f);
    EXPECT_EQ(control->SeatState(), Ejector::kSustainer);
    // The boost ends on the first frame past 0.4 s, hence 0.42 s of thrust: about 105.6 * 0.42 =
    // 44.4 m/s upward.
    EXPECT_NEAR(control->PhaseVelocity().z, (12.0f * 9.81f * a.z - 9.81f) * 0.42f, 0.5f);
    EXPECT_NEAR(control->ElapsedTime(), 0.82f, 0.03f);
}

TEST_F(EjectorTest, GroundContactWhileBrakingEndsTheEjectionOtherwise) {
    Eject(100.0f, Mat3x3());  // upside down: the seat fires toward the ground
    int lastState = 0;
    for (int i = 0; i < 500 && control->SeatState() != Ejector::kLanded; ++i) {
        // Taken before the frame runs, so when the loop ends on landing it holds the phase in
        // which the seat met the ground.
        lastState = control->SeatState();
        Frame();
    }
    EXPECT_EQ(lastState, Ejector::kBraking);
    EXPECT_EQ(simulator.State(), Ejector::kEjectionEndedOtherwise);
    EXPECT_EQ(seat->EjectionState(), 1);
    const WOPosition stopped = seat->Position();
    // A landed seat must not move any more, even though Think and Move are still called.
    Frame();
    EXPECT_EQ(seat->Position(), stopped);
}

TEST_F(EjectorTest, UnderTheParachuteTheSeatSinksUprightAndLandsAsTheMissionsEnd) {
    Eject(300.0f, Level());
    ASSERT_TRUE(RunUntil(Ejector::kParachute, 5.0f));
    // The wait and the boost take 0.4 s each and the phases up to the parachute 2.9 s more, 3.7 s
    // in all, with three frames of tolerance.
    EXPECT_NEAR(control->ElapsedTime(), 0.4f + 0.4f + 2.9f, 0.06f);
    Frame();
    float before = control->SeatPosition().z;
    Mat3x3 m;
    for (int i = 0; i < 60; ++i) {
        Frame();
        // 44.02 feet per second is about 13.42 m/s, or 0.268 m in a frame of 20 ms.
        EXPECT_NEAR(before - control->SeatPosition().z, 0.02f * 44.02f * 0.3048f, 0.05f);
        before = control->SeatPosition().z;
    }
    seat->GetOrientation(m);
    EXPECT_NEAR(m.Row(2).z, -1.0f, 1e-4f) << "hanging straight after swinging";
    EXPECT_TRUE(RunUntil(Ejector::kLanded, 60.0f));
    EXPECT_EQ(simulator.State(), Ejector::kMissionOverAfterEjection);
    EXPECT_TRUE(seat->Flags().HasState(WOFlags::kOnGround));
    EXPECT_EQ(seat->EjectionState(), 0);
}

TEST_F(EjectorTest, AnUpsideDownSeatUnderTheParachuteIsSetUpright) {
    // No swing axis exists for a third axis pointing straight up.
    Eject(2000.0f, Mat3x3());
    ASSERT_TRUE(RunUntil(Ejector::kParachute, 5.0f));
    Frame();
    Mat3x3 m;
    seat->GetOrientation(m);
    // The seat began with +1 here, so a single frame under the parachute has turned it over.
    // Normalising a swing axis of zero length would give values that are not numbers, which the
    // position check below would catch.
    EXPECT_FLOAT_EQ(m.Row(2).z, -1.0f);
    EXPECT_FLOAT_EQ(m.Row(0).z, 0.0f);
    EXPECT_TRUE(std::isfinite(control->SeatPosition().x) && std::isfinite(control->SeatPosition().z));
}

TEST_F(EjectorTest, WithVantleSetTheTrajectoryGoesToLogTxt) {
    // An old log would supply the first line read below, so it is removed before the ejection.
    std::remove("log.txt");
    vextest::ScopedEnv vantle("VANTLE", "1");
    Eject(500.0f, Level());
    ASSERT_NE(Ejector::TrajectoryLog(), nullptr);
    for (int i = 0; i < 30; ++i) Frame();
    std::ifstream log("log.txt");
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    // The time starts at -1 so that the expected 0 can only come from the line itself.
    float x = 0, y = 0, z = 0, t = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "%f, %f, %f, %f", &x, &y, &z, &t), 4) << line;
    EXPECT_FLOAT_EQ(x, 3.0f);
    EXPECT_FLOAT_EQ(z, 500.0f);
    EXPECT_FLOAT_EQ(t, 0.0f);
    EXPECT_EQ(line, "3.000, 0.000, 500.000, 0.000");
}

class SpiritTest : public FlightFrames {
protected:
    // The spirit is built in the caller's buffer, so each test ends it by calling the destructor.
    // Two buffers allow two spirits to exist at once.
    SpiritControl* Make(float x, float y, float z, unsigned char* memory) {
        init.effectPosition = WOPosition(Vectort<Fint>{Fint(x), Fint(y), Fint(z)});
        return static_cast<SpiritControl*>(Create_SpiritControl(51, nullptr, memory, &camera, &init));
    }
    // Steps whole frames and only forward; a time already passed changes nothing. The small slack
    // keeps float rounding from adding a frame when the clock reads just under the target.
    void At(float seconds) {
        while (GameClock::GameSeconds() + 1e-4f < seconds) Advance();
    }

    WOInit cameraInit;
    wotest::Thing camera{51, nullptr, nullptr, &cameraInit};
    EffectInit init;
    alignas(16) unsigned char memory[sizeof(SpiritControl)];
    alignas(16) unsigned char second[sizeof(SpiritControl)];
};

TEST_F(SpiritTest, TheCameraClimbsAWideningSpiralForTenSeconds) {
    int size = 0;
    EXPECT_EQ(Create_SpiritControl(51, &size, memory, &camera, &init), nullptr);
    EXPECT_EQ(size, int(sizeof(SpiritControl)));
    GameClock::SetTimeFactor(4.0f);
    SpiritControl* spirit = Make(100.0f, 200.0f, 50.0f, memory);
    EXPECT_EQ(GameClock::TimeFactor(), 1.0f) << "time acceleration ends with the death";
    EXPECT_EQ(g_CurrentSpirit, spirit);
    EXPECT_EQ(spirit->Kind(), kControlAI);
    spirit->Move();
    // At time 0 the camera stands 240 from the death along y: 200 + 240 = 440. The radius grows to
    // 320 by the tenth second while the camera rises by 10.
    EXPECT_EQ(camera.Position(), WOPosition(Vectort<Fint>{Fint(100.0f), Fint(440.0f), Fint(50.0f)}));
    const Vectort<float> end = SpiritControl::Offset(10.0f);
    EXPECT_NEAR(std::hypot(end.x, end.y), 320.0f, 1e-3f);
    EXPECT_FLOAT_EQ(end.z, 10.0f);
    At(9.98f);
    spirit->Move();
    const Vectort<float> out = camera.Position().ToFloat() - Vectort<float>{100.0f, 200.0f, 50.0f};
    EXPECT_NEAR(std::hypot(out.x, out.y), 320.0f, 0.3f);
    EXPECT_NEAR(out.z, 10.0f, 0.03f);
    spirit->~SpiritControl();
    EXPECT_EQ(g_CurrentSpirit, nullptr);
}

TEST_F(SpiritTest, TheFadeRunsFromSevenToTenSeconds) {
    SpiritControl* spirit = Make(0, 0, 100, memory);
    struct Case {
        float t;
        float fade;
    };
    // The fade is (t - 7) / 3 held within 0..1, so 8.5 s gives 0.5. The times have to ascend
    // because the clock cannot be turned back.
    for (const Case c : {Case{1.0f, 0.0f}, Case{7.0f, 0.0f}, Case{8.5f, 0.5f}, Case{10.0f, 1.0f}, Case{12.0f, 1.0f}}) {
        At(c.t);
        spirit->Move();
        EXPECT_NEAR(spirit->Fade(), c.fade, 0.01f) << c.t;
    }
    spirit->~SpiritControl();
}

TEST_F(SpiritTest, ADeathAtOrBelowTheTerrainStartsOneMetreAboveIt) {
    SpiritControl* spirit = Make(0, 0, -5.0f, memory);
    // The ground is at 0, so the start is at 1 metre, which the fixed-point height stores as raw
    // 256.
    EXPECT_EQ(spirit->BasePosition().z.Raw(), 256);
    spirit->~SpiritControl();
}

TEST_F(SpiritTest, AtTenSecondsTheWayThePlayerDiedEndsTheMission) {
    for (int way = 0; way < 4; ++way) {
        simulator.SetState(Simulator::kPlayerDestroyedFirst + way);
        SpiritControl* spirit = Make(0, 0, 100, memory);
        // The clock keeps running from one way of dying to the next, so the ten seconds are
        // counted from each spirit's own start.
        const float start = GameClock::GameSeconds();
        At(start + 9.9f);
        spirit->Move();
        EXPECT_EQ(simulator.State(), Simulator::kPlayerDestroyedFirst + way);
        At(start + 10.0f);
        spirit->Move();
        // The four ways lead to four consecutive states: way 0 ends in state 3 and way 3 in state
        // 6.
        EXPECT_EQ(simulator.State(), 3 + way);
        spirit->~SpiritControl();
    }
    simulator.SetState(Simulator::kPlayerEjected);
    SpiritControl* spirit = Make(0, 0, 100, memory);
    At(GameClock::GameSeconds() + 10.0f);
    spirit->Move();
    EXPECT_EQ(simulator.State(), Simulator::kPlayerEjected) << "no state of its own";
    spirit->~SpiritControl();
}

TEST_F(SpiritTest, ANewerSpiritKeepsTheReferenceWhenTheOlderGoes) {
    SpiritControl* first = Make(0, 0, 100, memory);
    SpiritControl* newer = Make(0, 0, 100, second);
    EXPECT_EQ(g_CurrentSpirit, newer);
    // A spirit clears the shared reference only if it still points to itself; otherwise the older
    // one's end would cut off the newer one.
    first->~SpiritControl();
    EXPECT_EQ(g_CurrentSpirit, newer);
    newer->~SpiritControl();
    EXPECT_EQ(g_CurrentSpirit, nullptr);
}

}  // namespace
