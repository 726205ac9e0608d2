#include <gtest/gtest.h>

#include "campaign/campaign.h"

namespace {

TEST(Campaign, IsNullUntilCreatedAndCreatedOnce) {
    ASSERT_EQ(Campaign::Instance(), nullptr);
    Campaign* first = Campaign::Create();
    ASSERT_NE(first, nullptr);
    first->SetRandomSeed(0xBEEF);
    EXPECT_EQ(Campaign::Create(), first);
    EXPECT_EQ(Campaign::Instance()->RandomSeed(), 0xBEEF);
    EXPECT_NE(CampaignCache::Instance(), nullptr);
    Campaign::Destroy();
    EXPECT_EQ(Campaign::Instance(), nullptr);
    EXPECT_EQ(CampaignCache::Instance(), nullptr);
}

TEST(CampaignCache, UnsetSlotsAnswerNull) {
    CampaignCache* cache = CampaignCache::Create();
    int table = 0;
    for (int side = 0; side < 8; ++side) EXPECT_EQ(cache->SideTable(side), nullptr);
    cache->SetSideTable(3, &table);
    EXPECT_EQ(cache->SideTable(3), &table);
    EXPECT_EQ(cache->SideAvailability(3), nullptr);
    cache->SetSideTable(3, nullptr);
    EXPECT_EQ(cache->SideTable(3), nullptr);
    cache->SetSideTable(9, &table);  // no such side: dropped
    EXPECT_EQ(cache->SideTable(9), nullptr);
    EXPECT_EQ(cache->SetTheatreMan(&table), &table);
    CampaignCache::Destroy();
}

}  // namespace
