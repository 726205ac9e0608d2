#include <gtest/gtest.h>

#include <cstring>

#include "outside/hostlink/hostlink.h"

// Exports of this program, found by name like the main program's.
extern "C" INT_PTR CampaignSystemGenerationType() { return 3; }
extern "C" INT_PTR NetConnectionLastError() { return 0; }
extern "C" INT_PTR MiscellaneousComputeWorldLocation() { return 0; }

namespace {

const void* Address(FARPROC p) { return reinterpret_cast<const void*>(p); }

TEST(Hostlink, FillsEachSlotWithTheProgramsExportOfItsName) {
    HostlinkInit();
    ASSERT_NE(G_fpCampaignSystem.slot[0], nullptr);
    EXPECT_EQ(reinterpret_cast<INT_PTR (*)()>(G_fpCampaignSystem.slot[0])(), 3);
    EXPECT_EQ(Address(G_fpNetConnection.slot[21]), reinterpret_cast<const void*>(&NetConnectionLastError));
    EXPECT_EQ(Address(G_fpMiscellaneous.slot[25]), reinterpret_cast<const void*>(&MiscellaneousComputeWorldLocation));
    // Names the program does not export stay empty.
    EXPECT_EQ(G_fpCampaignSystem.slot[1], nullptr);
    EXPECT_EQ(G_fpMiscellaneous.slot[0], nullptr);
    HostlinkTerm();
    EXPECT_EQ(G_fpCampaignSystem.slot[0], nullptr);
    EXPECT_EQ(G_fpNetConnection.slot[21], nullptr);
}

TEST(Hostlink, SlotsFollowTheTableOrder) {
    EXPECT_STREQ(kHostlinkCampaignNames[23], "CampaignSystemEndSequence");
    EXPECT_STREQ(kHostlinkCampaignNames[58], "CampaignSystemObjectName");
    EXPECT_STREQ(kHostlinkCampaignNames[59], "PropertyManagerMaxType");
    EXPECT_STREQ(kHostlinkNetworkNames[12], "NetConnectionCloseSession");
    EXPECT_STREQ(kHostlinkMiscNames[18], "MiscellaneousResAddUIArt");
    EXPECT_STREQ(kHostlinkMiscNames[22], "MiscellaneousCreateShadowMap");
    EXPECT_STREQ(kHostlinkMiscNames[23], "MiscellaneousCreateTheaterMap");
}

}  // namespace
