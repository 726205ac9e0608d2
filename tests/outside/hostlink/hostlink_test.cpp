/*
 * Checks that HostlinkInit fills tables of function pointers with functions this program exports,
 * and that HostlinkTerm empties them again. The extern "C" functions below are what the look-up
 * finds, so the first test rests on their exact, unmangled names. The second test pins which name
 * stands at which index of the name tables.
 */
#include <gtest/gtest.h>

#include "outside/hostlink/hostlink.h"

// Exports of this program, found by name like the main program's.
extern "C" int CampaignSystemGenerationType() { return 3; }
extern "C" const char* NetConnectionLastError() { return "none"; }
extern "C" int MiscellaneousComputeWorldLocation(int, int, int*, int*) { return 0; }

namespace {

// A FARPROC and the function it is compared with differ in type, so both are turned into plain
// addresses for EXPECT_EQ.
const void* Address(FARPROC p) { return reinterpret_cast<const void*>(p); }

TEST(Hostlink, FillsEachSlotWithTheProgramsExportOfItsName) {
    HostlinkInit();
    // An ASSERT, because the next line calls through this pointer.
    ASSERT_NE(G_fpCampaignSystem.GenerationType, nullptr);
    EXPECT_EQ(G_fpCampaignSystem.GenerationType(), 3);
    EXPECT_STREQ(G_fpNetConnection.LastError(), "none");
    EXPECT_EQ(Address(HostlinkSlot(G_fpMiscellaneous, 25)),
              reinterpret_cast<const void*>(&MiscellaneousComputeWorldLocation));
    // Names the program does not export stay empty.
    EXPECT_EQ(G_fpCampaignSystem.SelectGenerationType, nullptr);
    EXPECT_EQ(G_fpMiscellaneous.LoadSoundByID, nullptr);
    HostlinkTerm();
    EXPECT_EQ(G_fpCampaignSystem.GenerationType, nullptr);
    EXPECT_EQ(G_fpNetConnection.LastError, nullptr);
    EXPECT_EQ(HostlinkSlot(G_fpMiscellaneous, 26), nullptr);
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
