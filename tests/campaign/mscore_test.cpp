// The mission score's three results and its "SCORE:" lines.
#include "campaign/mscore.h"

#include <gtest/gtest.h>

#include "tests/support/testsupport.h"

namespace {

// Pins the arithmetic of MissionScore by filling its public fields, calling one result method and
// comparing the number and the text it logs on the way. Two tables drive the damage assessment and
// the effectiveness, with a fresh score for each row; the plain tests cover the log steps and the
// two shares that feed the effectiveness. A log capture has to exist before the call whose lines
// it is to catch.
struct AssessmentCase {
    int destroyed, friendlyFire, points;
    float expected;
};

class MissionScoreAssessment : public testing::TestWithParam<AssessmentCase> {};

TEST_P(MissionScoreAssessment, ClampsTheRatioOfWhatWasToBeDestroyed) {
    MissionScore score;
    score.destroyed = GetParam().destroyed;
    score.friendlyFire = GetParam().friendlyFire;
    score.pointsToDestroy = GetParam().points;
    EXPECT_FLOAT_EQ(score.BattleDamageAssessment(), GetParam().expected);
}

// With points, the net kills are divided by them and held to -1..1: (30 - 10) / 40 gives 50.
// Without points the divisor is what was destroyed, with no limit: (20 - 5) / 20 gives 75. With
// nothing destroyed either, the result is 0 instead of a division by zero.
INSTANTIATE_TEST_SUITE_P(Cases, MissionScoreAssessment,
                         testing::Values(AssessmentCase{30, 10, 10, 100.0f},   // ratio 2 held at 1
                                         AssessmentCase{30, 10, 40, 50.0f},
                                         AssessmentCase{0, 30, 10, -100.0f},   // held at -1
                                         AssessmentCase{20, 5, 0, 75.0f},      // no points: share kept
                                         AssessmentCase{10, 30, 0, -200.0f},   // not held
                                         AssessmentCase{0, 0, 0, 0.0f},        // nothing at all
                                         AssessmentCase{0, 5, 0, 0.0f}));

TEST(MissionScore, AssessmentLogsEachStep) {
    vextest::LogCapture log;
    MissionScore score;
    score.destroyed = 30;
    score.friendlyFire = 10;
    score.pointsToDestroy = 40;
    score.BattleDamageAssessment();
    EXPECT_TRUE(log.Has("SCORE: Battle Damage Assessment")) << log.All();
    EXPECT_TRUE(log.Has("SCORE: destroy [30] - friendly fire [10]")) << log.All();
    EXPECT_TRUE(log.Has("SCORE: divided by how many they were supposed to kill [40]")) << log.All();
    EXPECT_TRUE(log.Has("SCORE: ratio 0.50")) << log.All();
}

struct EffectCase {
    const char* name;
    int value, losses, seconds, type, points, target;
    int escortValue, escortLosses;
    bool saw;
    float expected;
    // Text the log has to hold; it tells apart rows that reach the same number by different
    // formulas, as short, unseen and escortLost do with 25.
    const char* line;
};

class MissionScoreEffect : public testing::TestWithParam<EffectCase> {};

TEST_P(MissionScoreEffect, WeighsLossesTargetAndEscort) {
    const EffectCase& c = GetParam();
    vextest::LogCapture log;
    MissionScore score;
    score.playerFlightValue = c.value;
    score.playerFlightLosses = c.losses;
    score.flightSeconds = c.seconds;
    score.missionType = c.type;
    score.pointsToDestroy = c.points;
    score.targetDestroyed = c.target;
    score.escortedFlightValue = c.escortValue;
    score.escortedFlightLosses = c.escortLosses;
    score.playerSawTarget = c.saw;
    EXPECT_FLOAT_EQ(score.Effectiveness(), c.expected) << c.name;
    EXPECT_TRUE(log.Has(c.line)) << c.name << "\n" << log.All();
}

// Flight survival gives a quarter of the score. Type 7 adds three quarters of target destruction,
// so half gives 25 + 50 * 0.75 = 62.5. In short, 119 seconds leave the 25 alone although the
// target is fully destroyed. The names become test name suffixes, which GoogleTest needs to be
// unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissionScoreEffect,
    testing::Values(
        EffectCase{"short", 100, 0, 119, 7, 10, 10, 0, 0, false, 25.0f,
                   "SCORE: player flew less than 2 minutes (119)"},
        EffectCase{"half", 100, 0, 600, 7, 10, 5, 0, 0, false, 62.5f, "SCORE: effectiveness (PFL/4 + TD*.75) - 62.50"},
        EffectCase{"seen", 100, 0, 600, 15, 0, 0, 0, 0, true, 100.0f, "SCORE: SSC - player saw target"},
        EffectCase{"unseen", 100, 0, 600, 15, 0, 0, 0, 0, false, 25.0f,
                   "SCORE: effectiveness (saw target + PFL/4) - 25.00"},
        // Half the flight lost, escort kept whole, target whole: 12.5 + 50 + 25.
        EffectCase{"escort", 100, 50, 600, 10, 10, 10, 40, 0, false, 87.5f,
                   "SCORE: Escort Flight Survival - 100.00"},
        // Losses above the escorted flight's value count as none left.
        EffectCase{"escortLost", 100, 0, 600, 10, 0, 0, 40, 60, false, 25.0f,
                   "SCORE: effectiveness (PFL/4 + FFL/2 + TD/4) - 25.00"},
        EffectCase{"noValue", 0, 0, 600, 7, 0, 0, 0, 0, false, 0.0f, "SCORE: effectiveness - 0.00"}),
    [](const testing::TestParamInfo<EffectCase>& info) { return std::string(info.param.name); });

TEST(MissionScore, TargetDestructionIsAShareHeldTo100) {
    MissionScore score;
    EXPECT_EQ(score.TargetDestruction(), 0.0f);  // nothing to destroy
    score.pointsToDestroy = 10;
    score.targetDestroyed = 25;
    EXPECT_FLOAT_EQ(score.TargetDestruction(), 100.0f);
    score.targetDestroyed = -5;
    EXPECT_FLOAT_EQ(score.TargetDestruction(), 0.0f);
}

// -1 keeps a missing escorted flight apart from one that lost all its value. The loss share is cut
// to a whole number before it is subtracted; cutting the surviving share instead, 200 * 100 / 300,
// would give 66.
TEST(MissionScore, EscortSurvivalIsNoneWithoutAnEscortedFlight) {
    MissionScore score;
    EXPECT_EQ(score.EscortSurvival(), -1);
    score.escortedFlightValue = 300;
    score.escortedFlightLosses = 100;
    EXPECT_EQ(score.EscortSurvival(), 67);  // 100 - 33 in whole numbers
    score.Reset();
    EXPECT_EQ(score.escortedFlightValue, 0);
}

}  // namespace
