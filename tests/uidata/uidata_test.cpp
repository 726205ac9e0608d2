#include <gtest/gtest.h>

#include "uidata/uidata.h"

namespace {

// The library is loaded with the test program, so its singletons exist.
TEST(Brieflib, SingletonsLiveFromLoad) {
    EXPECT_NE(UICommonData::Instance(), nullptr);
    EXPECT_NE(UICampaignBriefingData::Instance(), nullptr);
    EXPECT_NE(UIBriefingData::Instance(), nullptr);
    EXPECT_NE(UIDebriefingData::Instance(), nullptr);
    EXPECT_NE(UIMissionPlanningData::Instance(), nullptr);
    EXPECT_STREQ(kUINotAvailable, "NOT AVAILABLE");
}

TEST(Brieflib, ResetMissionClearsTheMissionData) {
    UICommonData::Instance()->SetPlayerMissionIndex(0x1203);
    EXPECT_EQ(UICommonData::Instance()->PlayerMissionIndex(), 3);  // the low byte
    UIDebriefingData::Instance()->SetMissionEffectiveness(75);
    UICommonData::Instance()->ResetMission();
    UIDebriefingData::Instance()->ResetMission();
    EXPECT_EQ(UICommonData::Instance()->PlayerMissionIndex(), 0);
    EXPECT_EQ(UIDebriefingData::Instance()->MissionEffectiveness(), 0);
    EXPECT_EQ(UIDebriefingData::Instance()->PlayerMissionResult(), -1);
}

// The test program exports none of the three functions.
TEST(Brieflib, MissingProgramFunctionsStayUnbound) {
    EXPECT_EQ(UIBoundProgramFunctions().is, nullptr);
    EXPECT_EQ(UIBoundProgramFunctions().getUTMFromXY, nullptr);
    EXPECT_EQ(UIBoundProgramFunctions().getLatLongFromXY, nullptr);
}

}  // namespace
