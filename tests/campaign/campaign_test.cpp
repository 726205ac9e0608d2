/*
 * Tests the Campaign facade and the CampaignCache created with it: their lifetime, the log lines
 * of each call, a flight's set-up, saving and loading, marking a remote player and the points
 * ratio. Both are reached through process-wide instances, and the score function is global too, so
 * each test has to put back what it sets. The fixture opens the settings before it creates the
 * campaign, and calls then go through the facade to its managers.
 */
#include <gtest/gtest.h>

#include "campaign/campaign.h"

#include <cstdlib>
#include <functional>
#include <vector>
#include <string>

#include "outside/fieldbook/fieldbook.h"
#include "outside/settings/settings.h"
#include "theatre/ato.h"
#include "theatre/theatrmn.h"
#include "tests/support/testsupport.h"

namespace {

// Needs a process with no campaign left over from another test. The seed shows that a second
// Create returns the existing campaign without resetting it. The cache comes and goes with the
// campaign.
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

// The cache keeps the pointers it is given, and null empties a slot. Sides run from 0 to 7;
// setting one beyond that is ignored, and reading it gives null.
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
    // A side's availability list has a slot of its own, 8 on.
    int list = 0;
    cache->SetSideTableEntry(7, &list);
    EXPECT_EQ(cache->SideAvailability(7), &list);
    EXPECT_EQ(cache->SideTable(7), nullptr);
    cache->SetSideTableEntry(8, &list);
    EXPECT_EQ(cache->SideAvailability(8), nullptr);
    EXPECT_EQ(cache->CampaignManager(), nullptr);
    EXPECT_EQ(cache->SetTheatreMan(&table), &table);
    // This cache was created without a campaign, so no Campaign::Destroy will remove it, and the
    // next test must not find it.
    CampaignCache::Destroy();
}

// The facade over the data set's settings, whose theatre list holds
// theatre 1.
class CampaignFacadeTest : public testing::Test {
protected:
    // The data folder has to be in the environment before the settings are read, and the settings
    // ready before the campaign is created.
    void SetUp() override {
        setenv("VEXDATA", vextest::DataSet().c_str(), 1);
        ASSERT_TRUE(SettingsInit(store_.file("vexsettings.ini").c_str()));
        campaign_ = Campaign::Create();
    }
    // Taken down in the reverse order of SetUp. Destroy acts on the current instance, so a test
    // may replace the campaign, as the save test does.
    void TearDown() override {
        Campaign::Destroy();
        SettingsTerm();
    }
    vextest::TempDir store_;
    Campaign* campaign_ = nullptr;
};

// The rows share one campaign and their order matters: a theatre is selected before it is
// generated, and generated before its missions are. The calls that do such work log a closing
// line, while plain setters don't. A status of 0x101 is logged as 1, and 70000 cut to 16 bits is
// 70000 - 65536 = 4464.
TEST_F(CampaignFacadeTest, EachChangeLogsOneLineAndTheSequenceDoneAfter) {
    struct Case {
        std::function<void(Campaign&)> call;
        const char* line;
        bool done;
    };
    const Case cases[] = {
        {[](Campaign& c) { c.SelectGenerationType(3); }, "Campaign System: Selecting Mission Generation Type 3", false},
        {[](Campaign& c) { c.SelectTheatre(1); }, "Campaign System: Selecting Theatre 1", true},
        {[](Campaign& c) { c.SetNumberOfPlayers(5); }, "Campaign System: Setting Number of Players 5", false},
        {[](Campaign& c) { c.SetNumberOfPlayersSide(2, 3); }, "Campaign System: Setting Number of Players 3 on side 2",
         false},
        {[](Campaign& c) { c.SetServerStatus(0x101); }, "Campaign System: Setting Server Status 1", false},
        {[](Campaign& c) { c.SetPlayerNumber(2); }, "Campaign System: Setting Player Number 2", false},
        {[](Campaign& c) { c.SetPlayerSide(1); }, "Campaign System: Setting Player Side 1", false},
        {[](Campaign& c) { c.SetRandomSeed(70000 & 0xFFFF); }, "Campaign System: Setting Random Seed 4464", false},
        {[](Campaign& c) { c.GenerateTheatre(); }, "Campaign System: Generating Theatre", true},
        {[](Campaign& c) { c.GenerateMission(); }, "Campaign System: Generating Mission", true},
        {[](Campaign& c) { c.RegenerateMissions(); }, "Campaign System: Regenerating Mission", true},
        {[](Campaign& c) { c.StepCampaign(); }, "Campaign System: Stepping Campaign", true},
        {[](Campaign& c) { c.EndSequence(); }, "Campaign System: End Sequence", true},
    };
    for (const Case& c : cases) {
        vextest::LogCapture log;
        c.call(*campaign_);
        const std::vector<std::string> lines = log.With("Campaign System:");
        // Exactly one line, so a facade call must not do its work through another one that logs.
        // The assert also guards the read of lines[0].
        ASSERT_EQ(lines.size(), 1u) << c.line << "\n" << log.All();
        EXPECT_EQ(lines[0], c.line);
        EXPECT_EQ(log.With("   - done.").size(), c.done ? 1u : 0u) << c.line << "\n" << log.All();
    }
    // Readers log nothing.
    vextest::LogCapture log;
    (void)campaign_->CampaignState();
    (void)campaign_->Daylight();
    (void)campaign_->NumberOfPlayers();
    EXPECT_TRUE(log.lines().empty()) << log.All();
}

// Follows a flight's set-up from the choice of type to the missions, then reads the values back
// through the facade.
TEST_F(CampaignFacadeTest, TheSetUpOfAFlightStandsInTheManager) {
    campaign_->SelectGenerationType(Campaign::kInstantAction);
    campaign_->SelectTheatre(1);
    campaign_->SetNumberOfPlayers(1);
    campaign_->SetServerStatus(1);
    campaign_->SetPlayerNumber(0);
    campaign_->SetPlayerSide(2);
    vextest::LogCapture log;
    campaign_->GenerateTheatre();
    campaign_->GenerateMission();
    EXPECT_TRUE(log.Has("Campaign time: ")) << log.All();
    EXPECT_EQ(log.With(" -- it is").size(), 1u) << log.All();
    EXPECT_EQ(campaign_->Theatre(), 1);
    EXPECT_EQ(campaign_->GenerationType(), Campaign::kInstantAction);
    EXPECT_EQ(campaign_->PlayerSide(), 2);
    EXPECT_TRUE(campaign_->ServerStatus());
    EXPECT_EQ(campaign_->CampaignState(), 3);
    EXPECT_GT(campaign_->Clock()->CycleSeconds(), 0u);
    EXPECT_NE(campaign_->GenerationRequest(), nullptr);
    EXPECT_GE(campaign_->MetData().visibility, 50);
    // The time returned is in seconds and stays within one day: 24 x 3600 = 86400.
    EXPECT_LT(campaign_->SetDaylight(1), 86400u);
    EXPECT_EQ(campaign_->Daylight(), 1);
}

// The second campaign is told nothing but the record, so theatre 1 must come from it. Comparing
// the bytes of a second save covers all that is stored, not just the theatre.
TEST_F(CampaignFacadeTest, ASaveLoadsBackInAFreshCampaign) {
    campaign_->SelectGenerationType(1);
    campaign_->SelectTheatre(1);
    campaign_->GenerateTheatre();
    campaign_->GenerateMission();
    Fieldbook out;
    out.OpenForWrite();
    campaign_->Save(&out);
    const std::vector<uint8_t> bytes = out.Bytes();
    Campaign::Destroy();
    campaign_ = Campaign::Create();
    Fieldbook in;
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    vextest::LogCapture log;
    campaign_->Load(&in);
    EXPECT_TRUE(log.Has("Campaign System: Loading Mission")) << log.All();
    EXPECT_EQ(campaign_->Theatre(), 1);
    Fieldbook again;
    again.OpenForWrite();
    campaign_->Save(&again);
    EXPECT_EQ(again.Bytes(), bytes);
}

// Members count from 0, so a flight of two has 0 and 1, and member 2 is already one too many. An
// id may name a real flight and still fail on its member, which gets a different message from an
// unknown flight.
TEST_F(CampaignFacadeTest, ARemotePlayerIsMarkedOnlyOnAMemberOfTheFlight) {
    auto* flight = new AirTaskingOrderElement;
    ASSERT_TRUE(campaign_->TheatreMan()->AddFlight(flight, true, 2));
    ASSERT_TRUE(flight->AssignAircraft(2, true));
    flight->DefineLineout(7);
    WOID id = flight->Id();
    struct Case {
        int member;
        bool found;
        const char* line;
    };
    const Case cases[] = {{1, true, " - element found"},
                          {2, false, "member 2 of a flight of 2 lineouts"},
                          {255, false, "member 255 of a flight of 2 lineouts"}};
    for (const Case& c : cases) {
        vextest::LogCapture log;
        id.Set(id.GroupType(), id.Side(), id.GroupNumber(), c.member);
        EXPECT_EQ(campaign_->SetRemotePlayer(id), c.found) << c.member;
        EXPECT_TRUE(log.Has("SET REMOTE PLAYER: looking for id 2/0/" + std::to_string(c.member))) << log.All();
        EXPECT_TRUE(log.Has(c.line)) << log.All();
    }
    // An owner of 3 marks the remote player. Checked after all the rows, so the two failed ones
    // are shown not to have marked lineout 0.
    EXPECT_EQ(flight->Lineout(1)->Owner(), 3);
    EXPECT_NE(flight->Lineout(0)->Owner(), 3);
    vextest::LogCapture log;
    id.Set(id.GroupType(), 1, 5, 0);  // no such flight
    EXPECT_FALSE(campaign_->SetRemotePlayer(id));
    EXPECT_TRUE(log.Has(" - error, couldn't find element!")) << log.All();
}

// Score is a plain function that gets only the side, so the test passes its numbers through this
// array, using the entries for sides 1 and 2.
float g_scores[3];
float Score(int side) { return g_scores[side]; }

// The ratio is a side's points over its opponent's, with an opponent at 0 taken as 1: 30 to 10
// gives 3 and 1/3, while 30 to 0 gives 30 and 0. A side's own negative points stay, so -5 against
// 0 gives -5.
TEST_F(CampaignFacadeTest, APointsRatioCountsAnOpponentWithoutPointsAsOne) {
    EXPECT_EQ(campaign_->SidePointsRatio(1), 1.0f);  // sides without tables both start at 1
    campaignsides::SetScore(Score);
    struct Case {
        float red, blue, redRatio, blueRatio;
    };
    const Case cases[] = {{30, 10, 3, 1.0f / 3}, {30, 0, 30, 0}, {0, -5, 0, -5}, {40, 40, 1, 1}};
    for (const Case& c : cases) {
        g_scores[1] = c.red;
        g_scores[2] = c.blue;
        EXPECT_FLOAT_EQ(campaign_->SidePointsRatio(1), c.redRatio) << c.red << " " << c.blue;
        EXPECT_FLOAT_EQ(campaign_->SidePointsRatio(2), c.blueRatio) << c.red << " " << c.blue;
        // The theatre manager's own ratio is compared only where Red's is above 0, which leaves
        // out the row of 0 and -5.
        if (c.redRatio > 0) {
            EXPECT_FLOAT_EQ(campaign_->TheatreMan()->SidePointsRatio(1), c.redRatio);
        }
    }
    EXPECT_DEATH(campaign_->SidePointsRatio(3), "No opposing side");
    // The score function outlives the campaign, so it has to be reset here or later tests would go
    // on reading g_scores.
    campaignsides::SetScore(nullptr);
}

}  // namespace
