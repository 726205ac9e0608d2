#include <gtest/gtest.h>

#include "outside/tessel/tessel.h"

namespace {

TEST(GenerationRequest, FreshRequestRegeneratesNothing) {
    GenerationRequest request;
    EXPECT_FALSE(request.AllowCustomLoadouts());
    for (int mission = 0; mission < GenerationRequest::kMissionTypes; ++mission) {
        EXPECT_FALSE(request.MissionIsRegeneratable(static_cast<uint8_t>(mission)));
        EXPECT_EQ(request.RegenerationDelay(mission), 0);
    }
}

TEST(GenerationRequest, RulesPerMissionType) {
    GenerationRequest request;
    request.SetRegeneration(8, 120000);
    request.SetRegeneration(2, -5);  // taken as at once
    request.SetRegeneration(300, 1000);
    request.SetRegeneration(-1, 1000);
    EXPECT_TRUE(request.MissionIsRegeneratable(8));
    EXPECT_EQ(request.RegenerationDelay(8), 120000);
    EXPECT_TRUE(request.MissionIsRegeneratable(2));
    EXPECT_EQ(request.RegenerationDelay(2), 0);
    EXPECT_FALSE(request.MissionIsRegeneratable(9));
    EXPECT_EQ(request.RegenerationDelay(300), 0);
    EXPECT_EQ(request.RegenerationDelay(-1), 0);
    request.ClearMission(8);
    EXPECT_FALSE(request.MissionIsRegeneratable(8));
    request.ClearRegeneration();
    EXPECT_FALSE(request.MissionIsRegeneratable(2));
}

}  // namespace
