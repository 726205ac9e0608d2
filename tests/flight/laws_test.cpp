// Pilot input and autopilot records, and the autopilot's control laws.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

#include "flight/controls.h"

namespace {

using Mode = AutoPilotInput::AutoPilotMode;

TEST(ControlInput, ResetClearsEveryField) {
    ControlInput c;
    c.SetAil(0.5f);
    c.SetGearDown(true);
    c.SetDamageFuelCells(20);
    c.SetSurfaceDamage(ControlInput::LeftFlap, -2);
    c.Reset();
    EXPECT_EQ(c.Ail(), 0.0f);
    EXPECT_FALSE(c.GearDown());
    EXPECT_EQ(c.DamageFuelCells(), 0u);
    EXPECT_EQ(c.SurfaceDamage(ControlInput::LeftFlap), 0);
}

// Valid indexes are 0 to 9, so 10 and -1 are the nearest wrong ones on either side. The loop makes
// sure that neither write landed on a neighbouring surface.
TEST(ControlInput, SurfaceIndexOutsideTheTenIsIgnored) {
    ControlInput c;
    c.SetSurfaceDamage(10, 5);
    c.SetSurfaceDamage(-1, 5);
    EXPECT_EQ(c.SurfaceDamage(10), 0);
    EXPECT_EQ(c.SurfaceDamage(-1), 0);
    for (int s = 0; s < ControlInput::SurfaceCount; ++s) EXPECT_EQ(c.SurfaceDamage(s), 0);
}

// Reset drops the engaged modes and the commanded altitude but leaves the roll and pitch commands,
// so attitude hold engaged afterwards starts from the old angles unless they are set again.
TEST(AutoPilotInput, ResetKeepsCommandedAttitude) {
    AutoPilotInput ap;
    ap.SetCommandedRollAngle(30.0f);
    ap.SetCommandedPitchAngle(5.0f);
    ap.SetCommandedAltitude(9000.0f);
    ap.SetFlag(Mode::AltitudeHold | Mode::HeadingHold, true);
    ap.Reset();
    EXPECT_EQ(ap.AutoPilotEngaged(), 0);
    EXPECT_EQ(ap.CommandedRollAngle(), 30.0f);
    EXPECT_EQ(ap.CommandedPitchAngle(), 5.0f);
    EXPECT_EQ(ap.CommandedAltitude(), 0.0f);
}

// Heading hold with the aircraft level and not turning: the bank command is
// four times the heading error, clamped.
struct HeadingCase {
    float trueHeading, heading, limit, expected;
    friend std::ostream& operator<<(std::ostream& os, const HeadingCase& c) {
        return os << c.trueHeading << " from " << c.heading << " limit " << c.limit;
    }
};

class HeadHoldTable : public testing::TestWithParam<HeadingCase> {};

// A fresh object has no previous heading, so the first call has no turn-rate term and the result
// is the error alone. The error takes the short way round: 350 - 10 = 340 becomes -20, times 4 is
// -80, clamped to -50 and halved to -25 at limit 7. At exactly 6 nothing is halved: 4 x 10 = 40.
TEST_P(HeadHoldTable, BankCommand) {
    HeadingCase c = GetParam();
    AutoPilotInput ap;
    ap.SetHeadingHoldEngaged(true);
    ap.SetTrueHeading(c.trueHeading);
    EXPECT_FLOAT_EQ(ap.HeadHold(c.heading, 0.0f, 0.1f, c.limit, 0.0f), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Laws, HeadHoldTable,
                         testing::Values(HeadingCase{357.5f, 2.5f, 0.0f, -20.0f},  // -5 across north, not 355
                                         HeadingCase{2.5f, 357.5f, 0.0f, 20.0f},
                                         HeadingCase{350.0f, 10.0f, 0.0f, -50.0f},  // -20, clamped to 50
                                         HeadingCase{350.0f, 10.0f, 7.0f, -25.0f},  // halved above 6
                                         HeadingCase{100.0f, 90.0f, 6.0f, 40.0f}));

TEST(HeadHold, SubtractsTheBankAndTheTurnRate) {
    AutoPilotInput ap;
    ap.SetHeadingHoldEngaged(true);
    ap.SetTrueHeading(100.0f);
    ap.HeadHold(90.0f, 0.0f, 0.5f, 0.0f, 0.0f);
    // Turned 1 degree in 0.5 s: 4 x 9 - 2 = 34, minus 10 of bank.
    EXPECT_FLOAT_EQ(ap.HeadHold(91.0f, 10.0f, 0.5f, 0.0f, 0.0f), 24.0f);
}

TEST(HeadHold, CrossingNorthIsATurnOfTwoDegrees) {
    AutoPilotInput ap;
    ap.SetHeadingHoldEngaged(true);
    ap.SetTrueHeading(5.0f);
    ap.HeadHold(359.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    // e = 4, turned 2 degrees in 1 s: 16 - 2.
    EXPECT_FLOAT_EQ(ap.HeadHold(1.0f, 0.0f, 1.0f, 0.0f, 0.0f), 14.0f);
}

TEST(AltHold, FarBelowUsesAThousandFeet) {
    AutoPilotInput ap;
    ap.SetAltitudeHoldEngaged(true);
    ap.SetCommandedAltitude(12000.0f);
    // The error of 2000 ft is clamped to 1000, and 1000 x 0.018 = 18. The sign is turned round:
    // below the commanded altitude the output is negative.
    EXPECT_FLOAT_EQ(ap.AltHold(1.0f, 10000.0f, 0.0f, 0.0f), -18.0f);
    // Climbing 10 ft/s: u = 18 - 0.27.
    EXPECT_FLOAT_EQ(ap.AltHold(1.0f, 10010.0f, 0.0f, 0.0f), -(18.0f - 0.27f));
    ap.SetCommandedAltitude(9000.0f);
    EXPECT_FLOAT_EQ(ap.AltHold(1.0f, 10010.0f, 0.0f, 0.0f), 18.0f);
}

TEST(RollHold, ClampsTheRollError) {
    AutoPilotInput ap;
    ap.SetAttitudeHoldEngaged(true);
    ap.SetCommandedRollAngle(45.0f);
    EXPECT_FLOAT_EQ(ap.RollHold(0.0f, 0.0f, 0.0f), 20.0f);
    EXPECT_FLOAT_EQ(ap.RollHold(40.0f, 0.0f, 0.0f), 5.0f);
    ap.SetCommandedPitchAngle(7.0f);
    // With the hold on, the commanded angle replaces the first argument; with it off, the first
    // argument comes back unchanged.
    EXPECT_FLOAT_EQ(ap.PitchHold(-0.3f, 0.0f, 0.0f), 7.0f);
    ap.SetAttitudeHoldEngaged(false);
    EXPECT_FLOAT_EQ(ap.PitchHold(-0.3f, 0.0f, 0.0f), -0.3f);
}

// Each law with its mode, run once with the given override and limit.
struct Law {
    const char* name;
    int mode;
    // Highest limit value at which the mode survives; anything above it ends the mode.
    float maxLimit;
    // Hides the laws' different parameter lists, so that one loop can drive them all with just a
    // limit and an override.
    std::function<float(AutoPilotInput&, float limit, float override)> run;
};

// ACLS_phi is listed twice because either landing mode can run it. ACLS_hdot has the wider limit,
// 16 instead of 12.
const Law kLaws[] = {
    {"PitchHold", Mode::AttitudeHold, 12.0f, [](AutoPilotInput& a, float l, float o) { return a.PitchHold(0, l, o); }},
    {"RollHold", Mode::AttitudeHold, 12.0f, [](AutoPilotInput& a, float l, float o) { return a.RollHold(0, l, o); }},
    {"HeadHold", Mode::HeadingHold, 12.0f,
     [](AutoPilotInput& a, float l, float o) { return a.HeadHold(0, 0, 0.1f, l, o); }},
    {"AltHold", Mode::AltitudeHold, 12.0f, [](AutoPilotInput& a, float l, float o) { return a.AltHold(0.1f, 0, l, o); }},
    {"ACLS_phi", Mode::ACLS, 12.0f,
     [](AutoPilotInput& a, float l, float o) { return a.ACLS_phi(0.1f, 0, l, o, 1.0f); }},
    {"ACLS_phi VOR", Mode::VOR, 12.0f,
     [](AutoPilotInput& a, float l, float o) { return a.ACLS_phi(0.1f, 0, l, o, 1.0f); }},
    {"ACLS_hdot", Mode::ACLS, 16.0f, [](AutoPilotInput& a, float l, float o) { return a.ACLS_hdot(0.1f, l, o); }},
};

TEST(Laws, OverrideBelowAWholeUnitKeepsTheMode) {
    for (const Law& law : kLaws) {
        for (float override : {0.9f, -0.9f, 0.0f}) {
            AutoPilotInput ap;
            ap.SetFlag(law.mode, true);
            law.run(ap, 0.0f, override);
            EXPECT_TRUE(ap.AutoPilotEngaged() & law.mode) << law.name << " override " << override;
        }
    }
}

TEST(Laws, FullStickOrLeavingTheEnvelopeEndsTheMode) {
    struct Input {
        float limitAbove, override;
    };
    for (const Law& law : kLaws) {
        for (Input in : {Input{0.0f, 1.0f}, Input{0.0f, -1.0f}, Input{0.5f, 0.0f}}) {
            AutoPilotInput ap;
            ap.SetFlag(law.mode, true);
            // A second, unrelated mode, set to show that ending the law's own mode leaves it
            // alone.
            ap.SetFlag(Mode::APCCruise, true);
            float out = law.run(ap, in.limitAbove > 0 ? law.maxLimit + in.limitAbove : 0.0f, in.override);
            EXPECT_FALSE(ap.AutoPilotEngaged() & law.mode) << law.name;
            EXPECT_TRUE(ap.APCCruiseEngaged()) << law.name << " touched another mode";
            EXPECT_EQ(out, 0.0f) << law.name;
        }
        AutoPilotInput ap;
        ap.SetFlag(law.mode, true);
        law.run(ap, law.maxLimit, 0.0f);
        EXPECT_TRUE(ap.AutoPilotEngaged() & law.mode) << law.name << " at its limit";
    }
}

TEST(Laws, LateralLawEndsBothLandingModes) {
    AutoPilotInput ap;
    ap.SetFlag(Mode::ACLS | Mode::VOR, true);
    // An override of 1 clears both bits in the one call, not just one of them.
    ap.ACLS_phi(0.1f, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(ap.AutoPilotEngaged(), 0);
}

TEST(Laws, NoTimeStepGivesNoRateTerm) {
    AutoPilotInput ap;
    ap.SetFlag(Mode::HeadingHold | Mode::AltitudeHold | Mode::APCCruise | Mode::ACLS, true);
    ap.SetTrueHeading(20.0f);
    ap.SetCommandedAltitude(1000.0f);
    ap.SetCommandedAirspeed(300.0f);
    ap.SetLateralCourseError(50.0f);
    ap.SetVerticalCourseError(-30.0f);
    // The calls up to the loop give the laws previous values. Without them the calls below would
    // be first passes with no rate term to work out, and a zero time step would go unnoticed.
    ap.HeadHold(10.0f, 0.0f, 0.1f, 0.0f, 0.0f);
    ap.AltHold(0.1f, 0.0f, 0.0f, 0.0f);
    ap.AS_Hold(250.0f, 0.1f);
    ap.ACLS_phi(0.1f, 0.0f, 0.0f, 0.0f, 1.0f);
    ap.ACLS_hdot(0.1f, 0.0f, 0.0f);
    for (float dt : {0.0f, -0.1f}) {
        // In the first round the heading has moved from 10 to 15, so dividing by a zero step would
        // give infinity; with the rate left out only the proportional part remains.
        EXPECT_FLOAT_EQ(ap.HeadHold(15.0f, 0.0f, dt, 0.0f, 0.0f), 20.0f);  // 4 x 5
        EXPECT_FLOAT_EQ(ap.AltHold(dt, 500.0f, 0.0f, 0.0f), -9.0f);        // 0.018 x 500
        EXPECT_TRUE(std::isfinite(ap.AS_Hold(260.0f, dt)));
        EXPECT_TRUE(std::isfinite(ap.ACLS_phi(dt, 0.0f, 0.0f, 0.0f, 1.0f)));
        EXPECT_TRUE(std::isfinite(ap.ACLS_hdot(dt, 0.0f, 0.0f)));
        EXPECT_TRUE(std::isfinite(ap.APC_Mode(9.0f, dt, 0.0f)));
    }
}

TEST(AS_Hold, KeepsItsIntegratorWhileOff) {
    AutoPilotInput ap;
    ap.SetAPCCruiseEngaged(true);
    ap.SetCommandedAirspeed(300.0f);
    EXPECT_FLOAT_EQ(ap.AS_Hold(250.0f, 1.0f), 10.0f);  // 0.2 x 50
    EXPECT_FLOAT_EQ(ap.AS_Hold(250.0f, 1.0f), 20.0f);
    ap.SetFlag(Mode::APCCruise, false);
    // The law returns 0 while off but keeps the 20 it had reached, so setting the bare flag
    // resumes at 30. SetAPCCruiseEngaged marks a first pass instead, and the sum starts again from
    // 0 to give 10.
    EXPECT_EQ(ap.AS_Hold(250.0f, 1.0f), 0.0f);
    ap.SetFlag(Mode::APCCruise, true);  // no first pass
    EXPECT_FLOAT_EQ(ap.AS_Hold(250.0f, 1.0f), 30.0f);
    ap.SetAPCCruiseEngaged(true);  // a first pass
    EXPECT_FLOAT_EQ(ap.AS_Hold(250.0f, 1.0f), 10.0f);
}

TEST(AS_Hold, IntegratorIsClamped) {
    AutoPilotInput ap;
    ap.SetAPCCruiseEngaged(true);
    ap.SetCommandedAirspeed(1000.0f);
    float out = 0.0f;
    // Unclamped, each second would add 0.2 x 1000 = 200 and ten of them 2000.
    for (int i = 0; i < 10; ++i) out = ap.AS_Hold(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(out, 100.0f);
}

TEST(APC_Mode, OnSpeedAndSteadyGivesNoCorrection) {
    AutoPilotInput ap;
    ap.SetAPCApproachEngaged(true);
    EXPECT_FLOAT_EQ(ap.APC_Mode(8.1f, 0.1f, 0.0f), 0.0f);
    // One degree slow: 2 x 1 x 0.1 integrated plus 15.
    EXPECT_NEAR(ap.APC_Mode(9.1f, 0.1f, 0.0f), 15.2f, 1e-4f);
    ap.SetFlag(Mode::APCApproach, false);
    EXPECT_EQ(ap.APC_Mode(20.0f, 0.1f, 0.0f), 0.0f);
}

TEST(ACLS_phi, CloseToTheShipDropsTheRateTermsAndDoublesTheCourseTerm) {
    auto first = [](float dme) {
        AutoPilotInput ap;
        ap.SetACLSEngaged(true);
        ap.SetLateralCourseError(3.0f);
        ap.SetDME(dme);
        float out = ap.ACLS_phi(0.02f, 0.0f, 0.0f, 0.0f, 1.0f);
        // A second pass with a changing error brings the rate terms in.
        ap.SetLateralCourseError(4.0f);
        return std::pair{out, ap.ACLS_phi(0.02f, 0.0f, 0.0f, 0.0f, 1.0f)};
    };
    auto [nearFirst, nearSecond] = first(2000.0f);
    auto [farFirst, farSecond] = first(3000.0f);
    float gain = 23.753f * 0.02f;
    // First pass: no rate yet; J = 12 x 0.02 x 3.
    EXPECT_NEAR(farFirst, gain * (0.017f * 3.0f + 0.01f * 0.72f), 1e-6f);
    // At 2000 the course error of 3 counts as 6, while the integral part stays the same: 0.475 x
    // (0.102 + 0.0072) is about 0.0519, against 0.0276 far out.
    EXPECT_NEAR(nearFirst, gain * (0.017f * 6.0f + 0.01f * 0.72f), 1e-6f);
    // The error grows from 3 to 4 in both runs. Near the ship the doubled course term adds more
    // than it does far out, yet the rate terms, present only at 3000, outweigh it.
    EXPECT_GT(farSecond - farFirst, nearSecond - nearFirst);
}

// P and A are clamped to 20 and 15, so the output never reaches the
// clamp of 40 on F.
TEST(ACLS_hdot, OutputStaysWithinItsLimits) {
    AutoPilotInput ap;
    ap.SetACLSEngaged(true);
    ap.SetVerticalCourseError(-100000.0f);
    float out = 0.0f;
    // 100 s with a huge error, long enough to drive P and A to their clamps: 0.4633 x (20 + 15) is
    // about 16.2.
    for (int i = 0; i < 2000; ++i) out = ap.ACLS_hdot(0.05f, 0.0f, 0.0f);
    EXPECT_NEAR(out, 0.4633f * 35.0f, 1e-3f);
}

TEST(Laws, LongFramesDoNotMakeTheFiltersDiverge) {
    AutoPilotInput ap;
    ap.SetACLSEngaged(true);
    ap.SetLateralCourseError(1.0f);
    float out = 0.0f;
    // Half a second is a long step for a filter worked out frame by frame: stepped too coarsely,
    // such a filter can overshoot further on each pass. Fifty passes give that growth time to show
    // against the bound of 20.
    for (int i = 0; i < 50; ++i) out = ap.ACLS_phi(0.5f, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_LE(std::fabs(out), 20.0f);
    EXPECT_TRUE(std::isfinite(out));
}

}  // namespace
