// The flight-model base: construction, reset, stick shaping, the air brake,
// fuel, the atmosphere, airspeed and the engine statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "flight/flightmodel.h"
#include "tests/flight/testowner.h"

namespace {

using flighttest::TestOwner;

// The base with no dynamics of its own.
class BareModel : public KvFlightModel {
public:
    // The start position is fixed at 100, 200, 300 metres, which the position test reads back. The
    // speed picks the start state: 0 stands on the runway, 100 is already airborne.
    BareModel(FlightModelOwner* owner, float speed, float fuel = 10000.0f, float dx = 1.0f, float dy = 0.0f,
              float dz = 0.0f)
        : KvFlightModel(owner, 100.0f, 200.0f, 300.0f, dx, dy, dz, speed, 0.5f, fuel) {}
    bool CheckRunwaySpeed() override { return true; }
    void StickToRunway() override {}
    // Only counts, so a frame leaves the position alone and what changes in a test comes from the
    // base's own Execute.
    void Move(float) override { ++moves; }
    float ThrottleCommandL() const override { return left; }
    float ThrottleCommandR() const override { return right; }

    // Sets the altitude in feet directly and recomputes the atmosphere from it; without the second
    // step density, pressure and temperature would still belong to the old height.
    void SetAltitudeFeet(float h) {
        altitude_ = h;
        ComputeAtmoState();
    }
    using KvFlightModel::Pitch;
    using KvFlightModel::Roll;
    using KvFlightModel::Yaw;
    using KvFlightModel::SetLeftEngineFuelFlow;

    int moves = 0;
    float left = 0.0f, right = 0.0f;
};

struct Frame {
    Vectort<float> position;
    Mat3x3 orientation;
};

Frame Execute(BareModel& m, ControlInput& c, float dt) {
    Frame f;
    m.Execute(dt, &c, nullptr, f.position, f.orientation);
    return f;
}

TEST(KvFlightModel, AtRestStartsOnTheRunwayWithGearDownAndBrakeOn) {
    TestOwner owner;
    BareModel m(&owner, 0.0f);
    EXPECT_FALSE(m.Airborne());
    EXPECT_TRUE(m.OnRunway());
    EXPECT_EQ(m.FlightMode(), 0);
    ControlInput c;
    // Attached before Reset, because Reset writes the gear, brake and engine switches into the
    // attached controls.
    m.SetControls(&c);
    m.Reset();
    EXPECT_TRUE(c.GearDown());
    EXPECT_TRUE(c.WheelBrakeEngaged());
    EXPECT_TRUE(c.LeftEngineEngaged() && c.RightEngineEngaged());
    EXPECT_EQ(m.GearState(), 1);
}

TEST(KvFlightModel, MovingStartsAirborneWithGearUp) {
    TestOwner owner;
    BareModel m(&owner, 100.0f);
    ControlInput c;
    // Both start opposite to the expected result, so the checks fail unless Reset really clears
    // them.
    c.SetGearDown(true);
    c.SetWheelBrakeEngaged(true);
    m.SetControls(&c);
    m.Reset();
    EXPECT_TRUE(m.Airborne());
    EXPECT_FALSE(m.OnRunway());
    EXPECT_EQ(m.FlightMode(), 2);
    EXPECT_FALSE(c.GearDown());
    EXPECT_FALSE(c.WheelBrakeEngaged());
    EXPECT_FLOAT_EQ(m.SpeedMeters(), 100.0f * 3.28084f * 0.3048f);
}

TEST(KvFlightModel, StartsLevelWithTheHeadingOfItsDirection) {
    TestOwner owner;
    // The climb part of the direction is dropped and the rest normalised: (1, 1, 5) becomes
    // (0.7071, 0.7071, 0).
    BareModel m(&owner, 100.0f, 1000.0f, 1.0f, 1.0f, 5.0f);
    Mat3x3 o = m.WorldOrient();
    EXPECT_NEAR(o.m[0][0], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(o.m[0][1], std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(o.m[0][2], 0.0f);
    // The third axis points down.
    EXPECT_NEAR(o.m[2][2], -1.0f, 1e-6f);
    // A purely vertical direction has no heading to normalise, so the model falls back to facing
    // along +x.
    BareModel none(&owner, 100.0f, 1000.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(none.WorldOrient().m[0][0], 1.0f, 1e-6f);
}

TEST(KvFlightModel, ExecuteReportsMetresInWorldAxes) {
    TestOwner owner;
    BareModel m(&owner, 100.0f);
    ControlInput c;
    Frame f = Execute(m, c, 0.1f);
    EXPECT_EQ(m.moves, 1);
    EXPECT_NEAR(f.position.x, 100.0f, 1e-3f);
    EXPECT_NEAR(f.position.y, 200.0f, 1e-3f);
    EXPECT_NEAR(f.position.z, 300.0f, 1e-3f);
    EXPECT_EQ(f.orientation, m.WorldOrient());
    // Pos() differs from the reported position: it is in feet with y negated, so 200 m reads as
    // about -656.17.
    EXPECT_NEAR(m.Pos().y, -200.0f * 3.28084f, 1e-2f);
}

TEST(KvFlightModel, SetPositionAsksTheOwnerForTheGround) {
    TestOwner owner;
    BareModel m(&owner, 100.0f);
    m.SetPosition(TestOwner::kDeckStart + 10.0f, 0.0f, 50.0f);
    EXPECT_FLOAT_EQ(m.Altitude(), 50.0f * 3.28084f);
    EXPECT_GT(owner.groundQueries, 0);
    EXPECT_GT(m.AirDensity(), 0.0f);
}

// The rows of the matrix are the body axes in world coordinates: row 0 the nose, row 1 the right
// wing. Each turn is undone before the next, so each reading starts from level; sin 0.5 is about
// 0.479.
TEST(KvFlightModel, RotationsTurnTheBodyAxes) {
    TestOwner owner;
    BareModel m(&owner, 100.0f);
    m.Pitch(0.5f, true);  // nose up
    EXPECT_NEAR(m.WorldOrient().m[0][2], std::sin(0.5f), 1e-6f);
    m.Pitch(-0.5f, true);
    m.Roll(0.5f, true);  // right wing down
    EXPECT_NEAR(m.WorldOrient().m[1][2], -std::sin(0.5f), 1e-6f);
    m.Roll(-0.5f, true);
    m.Yaw(0.5f, true);  // nose right: toward -y in the world
    EXPECT_NEAR(m.WorldOrient().m[0][1], -std::sin(0.5f), 1e-6f);
}

struct ShapeCase {
    float in, out;
    friend std::ostream& operator<<(std::ostream& os, const ShapeCase& c) { return os << c.in << "->" << c.out; }
};

class StickShaping : public testing::TestWithParam<ShapeCase> {};

// SetControls shapes the stick in place, so the result is read from the same ControlInput. The
// cases at 0.09 and 0.1 bracket the dead band: the first becomes 0, the second is cubed. The sign
// is kept, so 0.5 gives 0.125 and -1 stays -1.
TEST_P(StickShaping, AileronAndStabilatorBecomeTheirCube) {
    ControlInput c;
    c.SetAil(GetParam().in);
    c.SetStab(GetParam().in);
    FlightModel m(nullptr);
    m.SetControls(&c);
    EXPECT_FLOAT_EQ(c.Ail(), GetParam().out);
    EXPECT_FLOAT_EQ(c.Stab(), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Base, StickShaping,
                         testing::Values(ShapeCase{0.09f, 0.0f}, ShapeCase{-0.09f, 0.0f}, ShapeCase{0.1f, 0.001f},
                                         ShapeCase{0.5f, 0.125f}, ShapeCase{-1.0f, -1.0f}, ShapeCase{1.0f, 1.0f}));

// 0.04 falls in the dead band and becomes 0, while -0.06 passes through unchanged: unlike the
// aileron, the rudder is not cubed, which would give -0.000216.
TEST(StickShaping, RudderAndAirBrakeHaveADeadBand) {
    ControlInput c;
    FlightModel m(nullptr);
    c.SetRudder(0.04f);
    c.SetAirBrakePos(0.04f);
    m.SetControls(&c);
    EXPECT_EQ(c.Rudder(), 0.0f);
    EXPECT_EQ(c.AirBrakePos(), 0.0f);
    c.SetRudder(-0.06f);
    m.SetControls(&c);
    EXPECT_FLOAT_EQ(c.Rudder(), -0.06f);
    EXPECT_EQ(m.Controls(), &c);
}

// Full travel takes eight steps, 0.8 s. The ninth frame checks the stop at 1.0, and releasing the
// brake takes the same step back, to 0.875.
TEST(AirBrake, TravelsAnEighthPerTenthOfASecond) {
    TestOwner owner;
    BareModel m(&owner, 100.0f);
    ControlInput c;
    c.SetAirBrakeEngaged(true);
    for (int i = 1; i <= 8; ++i) {
        Execute(m, c, 0.1f);
        EXPECT_FLOAT_EQ(m.PosAirbrake(), 0.125f * static_cast<float>(i));
    }
    Execute(m, c, 0.1f);
    EXPECT_FLOAT_EQ(m.PosAirbrake(), 1.0f);
    c.SetAirBrakeEngaged(false);
    Execute(m, c, 0.1f);
    EXPECT_FLOAT_EQ(m.PosAirbrake(), 0.875f);
}

TEST(AirBrake, ExtendsAtThirtyFramesASecond) {
    TestOwner owner;
    BareModel m(&owner, 100.0f);
    ControlInput c;
    c.SetAirBrakeEngaged(true);
    // A frame of 0.033 s is shorter than the 0.1 s step, so the time has to add up across frames.
    // One second covers the 0.8 s of full travel.
    for (int i = 0; i < 30; ++i) Execute(m, c, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(m.PosAirbrake(), 1.0f);
}

TEST(AirBrake, SettlesWithoutSwinging) {
    TestOwner owner;
    BareModel m(&owner, 100.0f);
    ControlInput c;
    c.SetAirBrakeEngaged(true);
    // 0.07 s does not divide the step evenly. After 2.8 s the brake must be at its end, and one
    // more frame must leave it there rather than step it back.
    for (int i = 0; i < 40; ++i) Execute(m, c, 0.07f);
    EXPECT_FLOAT_EQ(m.PosAirbrake(), 1.0f);
    Execute(m, c, 0.07f);
    EXPECT_FLOAT_EQ(m.PosAirbrake(), 1.0f);
}

TEST(Fuel, DamagedCellLeaksToItsLimit) {
    TestOwner owner;
    BareModel m(&owner, 100.0f, 10000.0f);
    ControlInput c;
    // Damage of 20 lets 20 percent of the starting fuel leak away: the limit is 10000 x 0.8 =
    // 8000. The leak runs at 33 a second, so 10 s cost 330 and the next 100 s could take 3300,
    // well past the limit.
    c.SetDamageFuelCells(20);
    for (int i = 0; i < 100; ++i) Execute(m, c, 0.1f);  // 10 s
    EXPECT_NEAR(m.FuelStatus(), 10000.0f - 330.0f, 0.05f);
    for (int i = 0; i < 1000; ++i) Execute(m, c, 0.1f);
    EXPECT_FLOAT_EQ(m.FuelStatus(), 8000.0f);
    // Dumping empties the tanks and stops the engines.
    c.SetRightEngineEngaged(true);
    c.SetLeftEngineEngaged(true);
    c.SetAfterburnerEngaged(true);
    m.SetDumpingFuel(true);
    for (int i = 0; i < 2500; ++i) Execute(m, c, 0.1f);
    EXPECT_EQ(m.FuelStatus(), 0.0f);
    EXPECT_FALSE(c.RightEngineEngaged() || c.LeftEngineEngaged() || c.AfterburnerEngaged());
}

TEST(Fuel, UnlimitedFuelStillLearnsTheUsableLevel) {
    TestOwner owner;
    BareModel m(&owner, 100.0f, 10000.0f);
    ControlInput c;
    c.SetDamageFuelCells(50);
    m.SetUnlimitedFuel(true);
    m.SetDumpingFuel(true);
    // Leak and dump are both on, yet the frame costs nothing. Once the fuel is limited again, the
    // leak alone takes it down to 10000 x 0.5 = 5000 and stops.
    Execute(m, c, 1.0f);
    EXPECT_EQ(m.FuelStatus(), 10000.0f);
    m.SetUnlimitedFuel(false);
    m.SetDumpingFuel(false);
    for (int i = 0; i < 500; ++i) Execute(m, c, 1.0f);
    EXPECT_FLOAT_EQ(m.FuelStatus(), 5000.0f);
}

TEST(Fuel, DecrementReportsFuelUsedSinceTheLastCall) {
    TestOwner owner;
    BareModel m(&owner, 100.0f, 2000.0f);
    ControlInput c;
    m.SetDumpingFuel(true);
    EXPECT_EQ(m.FuelDecrement(), 0.0f);
    Execute(m, c, 1.0f);
    EXPECT_FLOAT_EQ(m.FuelDecrement(), 33.0f);
    EXPECT_EQ(m.FuelDecrement(), 0.0f);
    m.ResetFuel(500.0f);
    EXPECT_EQ(m.FuelStatus(), 500.0f);
    // FuelDecrement measures from a reference level that ResetFuel moves too; otherwise the drop
    // from 1967 to 500 would be reported as 1467 used.
    EXPECT_EQ(m.FuelDecrement(), 0.0f);
}

// The atmosphere, straight from its formulas.
struct Air {
    // Degrees Rankine, ratio to sea-level pressure, and slugs per cubic foot.
    double temperature, pressure, density;
};

// Worked in double from the altitude in feet. Temperature changes layer at 35000 ft and pressure
// at 36000 ft, while density keeps one formula throughout. Usable up to about 142000 ft: above
// that theta is negative and its fractional power is NaN.
Air Expected(double h) {
    double theta = 1.0 - 7.03e-6 * h;
    return {h < 35000.0 ? 519.0 * theta : 390.0,
            h < 36000.0 ? std::pow(1.0 - 6.875e-6 * h, 5.2561) : 0.2234 * std::exp(-4.806144174712953e-5 * (h - 36089.0)),
            0.002377 * std::pow(theta, 4.14)};
}

class Atmosphere : public testing::TestWithParam<float> {};

TEST_P(Atmosphere, FollowsTheLayers) {
    TestOwner owner;
    BareModel m(&owner, 100.0f);
    m.SetAltitudeFeet(GetParam());
    Air want = Expected(GetParam());
    EXPECT_FLOAT_EQ(m.AirTemperature(), static_cast<float>(want.temperature));
    EXPECT_FLOAT_EQ(m.PressureRatio(), static_cast<float>(want.pressure));
    EXPECT_FLOAT_EQ(m.AirDensity(), static_cast<float>(want.density));
}

INSTANTIATE_TEST_SUITE_P(Base, Atmosphere,
                         testing::Values(0.0f, 10000.0f, 34999.0f, 35000.0f, 35999.0f, 36000.0f, 36089.0f, 40000.0f));

TEST(Atmosphere, KnownValues) {
    TestOwner owner;
    BareModel m(&owner, 100.0f);
    m.SetAltitudeFeet(0.0f);
    EXPECT_FLOAT_EQ(m.AirTemperature(), 519.0f);
    EXPECT_FLOAT_EQ(m.PressureRatio(), 1.0f);
    EXPECT_FLOAT_EQ(m.AirDensity(), 0.002377f);
    EXPECT_NEAR(std::sqrt(m.AirTemperature() * 2402.4f), 1116.6f, 0.1f);
    m.SetAltitudeFeet(34999.0f);
    EXPECT_GT(m.AirTemperature(), 390.0f);
    m.SetAltitudeFeet(35000.0f);
    EXPECT_FLOAT_EQ(m.AirTemperature(), 390.0f);
    m.SetAltitudeFeet(36000.0f);
    EXPECT_NEAR(m.PressureRatio(), 0.224f, 0.001f);
    m.SetAltitudeFeet(35999.0f);
    EXPECT_NEAR(m.PressureRatio(), 0.224f, 0.001f);  // the two layers meet
    m.SetAltitudeFeet(36089.0f);
    EXPECT_FLOAT_EQ(m.PressureRatio(), 0.2234f);
    m.SetAltitudeFeet(40000.0f);
    EXPECT_FLOAT_EQ(m.AirTemperature(), 390.0f);
    EXPECT_FLOAT_EQ(m.AirDensity(), static_cast<float>(0.002377 * std::pow(1.0 - 7.03e-6 * 40000.0, 4.14)));
}

TEST(Atmosphere, StaysDefinedFarAboveTheCeiling) {
    TestOwner owner;
    BareModel m(&owner, 100.0f);
    // Here 1 - 7.03e-6 x 500000 is -2.515, whose power of 4.14 is NaN; a finite density shows that
    // the model limits the base first.
    m.SetAltitudeFeet(500000.0f);
    EXPECT_TRUE(std::isfinite(m.AirDensity()));
    EXPECT_GE(m.AirDensity(), 0.0f);
    EXPECT_TRUE(std::isfinite(m.CalibratedAirSpeed()));
}

TEST(Airspeed, MachAndCalibratedAirspeed) {
    TestOwner owner;
    BareModel m(&owner, 0.0f);
    m.SetAltitudeFeet(0.0f);
    EXPECT_EQ(m.CalibratedAirSpeed(), 0.0f);
    EXPECT_EQ(m.SpeedMach(), 0.0f);
    for (float h : {0.0f, 20000.0f, 40000.0f}) {
        m.SetAltitudeFeet(h);
        m.SetSpeed(200.0f);
        // At sea level 200 m/s is 656.2 ft/s, Mach 0.588. The dynamic pressure q is about 511.7
        // lb/sq ft, c comes to 1.0638, and the calibrated airspeed to about 675 ft/s, including
        // the 7 percent that the Mach factor adds.
        float v = 200.0f * 3.28084f;
        double mach = v / std::sqrt(m.AirTemperature() * 2402.4);
        double q = 0.5 * m.AirDensity() * v * v;
        double c = std::pow(q / 2116.2 + 1.0, 0.2857143);
        EXPECT_NEAR(m.SpeedMach(), mach, 1e-5);
        EXPECT_NEAR(m.CalibratedAirSpeed(), (1.0 + 0.12 * mach) * 1116.2888 * std::sqrt(5.0 * (c - 1.0)), 0.01);
    }
    m.SetAltitudeFeet(0.0f);
    m.SetSpeed(100.0f);
    EXPECT_FLOAT_EQ(m.SpeedKnots(), 100.0f * 3.28084f * 0.5925f);
}

struct EngineCase {
    float command;
    bool on;
    float n1, n2, nozzle;
    friend std::ostream& operator<<(std::ostream& os, const EngineCase& c) {
        return os << c.command << (c.on ? "% on" : "% off");
    }
};

class EngineRows : public testing::TestWithParam<EngineCase> {};

// The command picks a table row by tens: 55 gives row 5 and 109.9 still row 10, negative commands
// use row 0 and 110 upward the last row. A stopped engine reads 0, 0 and nozzle 100, but its
// thrust gauge still shows the command with the fraction cut off.
TEST_P(EngineRows, SelectedByTensOfPercent) {
    EngineCase e = GetParam();
    TestOwner owner;
    BareModel m(&owner, 100.0f);
    ControlInput c;
    c.SetLeftEngineEngaged(e.on);
    c.SetRightEngineEngaged(true);
    m.SetControls(&c);
    m.left = e.command;
    m.right = 55.0f;
    m.SetLeftEngineFuelFlow(4321.0f);
    EngineState left, right;
    m.GetEngineStats(left, right);
    EXPECT_EQ(left.value[EngineState::N1], e.n1);
    EXPECT_EQ(left.value[EngineState::N2], e.n2);
    EXPECT_EQ(left.value[EngineState::Thrust], std::trunc(e.command));
    EXPECT_EQ(left.value[EngineState::FuelFlow], 4321.0f);
    EXPECT_EQ(left.value[EngineState::Nozzle], e.nozzle);
    EXPECT_EQ(right.value[EngineState::N1], 68.0f);  // row 5
    EXPECT_EQ(right.value[EngineState::TurbineDischarge], 43.7f);
    EXPECT_EQ(right.value[EngineState::FuelFlow], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Base, EngineRows,
                         testing::Values(EngineCase{5.0f, true, 35, 65, 75}, EngineCase{-3.0f, true, 35, 65, 75},
                                         EngineCase{105.0f, true, 99, 96, 8}, EngineCase{109.9f, true, 99, 96, 8},
                                         EngineCase{110.0f, true, 101, 97, 82}, EngineCase{111.0f, true, 101, 97, 82},
                                         EngineCase{999.0f, true, 101, 97, 82}, EngineCase{80.0f, false, 0, 0, 100}));

TEST(EngineRows, BaseCommandIsTheThrottle) {
    TestOwner owner;
    ControlInput c;
    c.SetPercentThrust(0.75f);
    c.SetLeftEngineEngaged(true);
    c.SetRightEngineEngaged(true);
    // BareModel replaces the throttle commands, so a class without those overrides is needed to
    // reach the base's own: 0.75 of thrust becomes 75 percent.
    class Plain : public KvFlightModel {
    public:
        using KvFlightModel::KvFlightModel;
        bool CheckRunwaySpeed() override { return true; }
        void StickToRunway() override {}
        void Move(float) override {}
    } m(&owner, 0, 0, 0, 1, 0, 0, 100, 0, 1000);
    m.SetControls(&c);
    EXPECT_FLOAT_EQ(m.ThrottleCommandL(), 75.0f);
    EngineState left, right;
    m.GetEngineStats(left, right);
    EXPECT_EQ(left.value[EngineState::N1], 81.0f);  // row 7
    m.SetThrottle(0.2f);
    EXPECT_FLOAT_EQ(c.PercentThrust(), 0.2f);
}

TEST(Stores, WeightAddsUp) {
    TestOwner owner;
    class Stores : public BareModel {
    public:
        using BareModel::BareModel;
        float Total() const { return storesTotal_; }
    } m(&owner, 100.0f);
    m.StoresUpdate({0.001f, 500.0f, 40.354332f, 3.0f, 0.0f});
    m.StoresUpdate({0.001f, 300.0f, 40.354332f, -3.0f, 0.0f});
    // Releasing a store is an update with drag and weight negated: 500 + 300 - 500 leaves 300.
    m.StoresUpdate({-0.001f, -500.0f, 40.354332f, 3.0f, 0.0f});
    EXPECT_FLOAT_EQ(m.Total(), 300.0f);
}

}  // namespace
