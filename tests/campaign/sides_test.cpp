// Both sides of the data set's campaign through the facade: squadrons made
// and based when the theatre is generated, and carried by the save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/manager.h"
#include "campaign/side.h"
#include "campaign/sides.h"
#include "outside/fieldbook/fieldbook.h"
#include "outside/settings/settings.h"
#include "tests/campaign/sidefix.h"
#include "tests/campaign/sidetabfix.h"
#include "tests/support/testsupport.h"
#include "theatre/ato.h"
#include "theatre/squadron.h"
#include "theatre/stdbgrp.h"
#include "theatre/theatrmn.h"

namespace {

// Runs whole campaigns through the facade: both sides get stock, a theatre is generated, and the
// state is saved, loaded back or kept after a refused load. The tests work on one campaign at a
// time, so a fresh run means Destroy, then Create, which also sets the side plans again. States
// are compared as saved bytes, so a difference in anything the save holds fails a test. The last
// suite goes below the facade to the manager and side tables, to follow battle groups through the
// side records.
constexpr uint16_t kFighter = 40, kBomber = 41;

using sidefix::Stock;

class CampaignSidesTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("VEXDATA", vextest::DataSet().c_str(), 1);
        ASSERT_TRUE(SettingsInit(store_.file("vexsettings.ini").c_str()));
        // Installed before the campaign is created and removed after it is destroyed. The pointer
        // is static while types_ belongs to the fixture, so it must not stay set after the test.
        SideTypes::SetDatabase(&types_);
        Create();
    }
    void TearDown() override {
        Campaign::Destroy();
        SideTypes::SetDatabase(nullptr);
        SettingsTerm();
    }
    // The plans belong to the campaign, so the player's types and the stock have to be given again
    // after every Create, also before a load.
    void Create() {
        campaign_ = Campaign::Create();
        for (int side = 1; side <= 2; ++side) {
            SidePlan& plan = campaign_->Sides().Plan(side);
            plan.playerAircraftType = plan.playerSquadronAircraftType = kFighter;
            plan.stock.records = {Stock(kBomber, 8, 4), Stock(kFighter, 6, 4)};
        }
    }
    // Type, seed and theatre must all be chosen before GenerateTheatre, whose result depends on
    // them.
    void Generate(uint16_t seed) {
        campaign_->SelectGenerationType(Campaign::kCampaign1);
        campaign_->SetRandomSeed(seed);
        campaign_->SelectTheatre(1);
        campaign_->GenerateTheatre();
    }
    // Saves to memory, which lets two states be compared with a plain vector comparison.
    std::vector<uint8_t> Saved() {
        Fieldbook out;
        out.OpenForWrite();
        campaign_->Save(&out);
        return out.Bytes();
    }

    vextest::TempDir store_;
    sidefix::Types types_;
    Campaign* campaign_ = nullptr;
};

TEST_F(CampaignSidesTest, AGeneratedTheatreGivesEachSideBasedSquadrons) {
    // The capture starts before Generate, because the STATUS lines are written while the theatre
    // is made.
    vextest::LogCapture log;
    Generate(77);
    for (int side = 1; side <= 2; ++side) {
        const SideManager* manager = campaign_->Side(side);
        ASSERT_NE(manager, nullptr);
        // Two of bombers; six fighters make one squadron of four.
        EXPECT_EQ(manager->NumSquadrons(), 3) << side;
        // Three squadrons of four; the two fighters left over from six join none and are not
        // counted.
        EXPECT_EQ(manager->TotalAircraft(), 12) << side;
        ASSERT_NE(campaign_->PlayerSquadron(side), nullptr) << side;
        EXPECT_NE(campaign_->PlayerSquadron(side)->GetAirBase(), nullptr) << side;
        const std::string prefix = "STATUS: Side " + std::to_string(side) + ": ";
        EXPECT_TRUE(log.Has(prefix + "3 squadrons, 12 aircraft")) << log.All();
        EXPECT_TRUE(log.Has(prefix + "player's squadron at ")) << log.All();
        EXPECT_TRUE(log.Has(prefix + "0 placed groups, 0 missions planned")) << log.All();
    }
    EXPECT_GT(campaign_->TheatreMan()->AirBaseCount(), 0);
}

TEST_F(CampaignSidesTest, TheSameSeedGivesTheSameSides) {
    Generate(4242);
    campaign_->GenerateMission();
    const int intelligence = campaign_->Side(1)->IntelligenceLevel();
    EXPECT_GE(intelligence, 70);
    // Taken after GenerateMission, so the comparison covers the mission's draws as well as the
    // theatre's.
    const std::vector<uint8_t> first = Saved();
    Campaign::Destroy();
    // The second run starts from a new campaign, so equal bytes come from the seed and not from
    // anything the first run left behind.
    Create();
    Generate(4242);
    campaign_->GenerateMission();
    EXPECT_EQ(campaign_->Side(1)->IntelligenceLevel(), intelligence);
    EXPECT_EQ(Saved(), first);
}

TEST_F(CampaignSidesTest, BothSidesTravelWithTheSaveByteForByte) {
    Generate(9);
    SideManager& red = *campaign_->Side(1);
    auto* flight = new AirTaskingOrderElement(3, red.PlayerSquadron(), nullptr);
    flight->SetSquadron(red.PlayerSquadron());
    flight->AssignAircraft(2, false);
    flight->SetTimes(120000, 900000);
    // The side takes the flight over here, and only then is it named as the player's.
    ASSERT_TRUE(red.AddMission(flight));
    red.SetPlayerFlight(flight);
    red.SetScore(55);
    // A change on side 2 as well, so that a save carrying just the player's additions on side 1
    // would be noticed.
    campaign_->Side(2)->SetCurrentPercentage(4, 20);
    const std::vector<uint8_t> bytes = Saved();

    Campaign::Destroy();
    // Nothing is generated on this campaign: the squadrons, the mission and the score checked
    // below can come only from the bytes.
    Create();
    Fieldbook in;
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    vextest::LogCapture log;
    campaign_->Load(&in);
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
    EXPECT_EQ(campaign_->Side(1)->NumSquadrons(), 3);
    EXPECT_EQ(campaign_->Side(1)->NumMissions(), 1);
    EXPECT_EQ(campaign_->Side(1)->Score(), 55);
    EXPECT_NE(campaign_->Side(1)->PlayerFlight(), nullptr);
    EXPECT_EQ(campaign_->Side(2)->CurrentPercentage(4), 20);
    // Saving again also catches values that no check above reads, since one lost or altered in
    // loading would change the bytes.
    EXPECT_EQ(Saved(), bytes);
}

TEST_F(CampaignSidesTest, ARefusedLoadLeavesTheRunningSides) {
    Generate(9);
    // A score that generation does not give, so sides rebuilt or cleared by the load would show.
    campaign_->Side(1)->SetScore(66);
    const std::vector<uint8_t> running = Saved();
    // A campaign of a theatre that is not there, with side records after
    // the tag that refuses it.
    Fieldbook bad;
    bad.OpenForWrite();
    bad.OpenScope(CampaignManager::Scope());
    bad.PutTag(9);
    bad.PutByte(200);
    campaign_->Sides().SaveSides(bad, 1);
    bad.CloseScope();
    const std::vector<uint8_t> bytes = bad.Bytes();
    Fieldbook in;
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    vextest::LogCapture log;
    // The refusal is read from the log; the checks after it compare the running campaign with its
    // state before the load.
    campaign_->Load(&in);
    EXPECT_TRUE(log.Has("theatre 200 is not one of the")) << log.All();
    EXPECT_EQ(campaign_->Side(1)->Score(), 66);
    EXPECT_EQ(campaign_->Side(1)->NumSquadrons(), 3);
    EXPECT_EQ(Saved(), running);
}

}  // namespace

namespace {

// Sides planning from side tables with a battle group each (the tables the
// side-record fuzz target mounts): the groups at sea travel with the side
// records and come back into the tables' groups. The settings are the
// test's own, so the data set's air wings they install are freed with them.
class TabledSides : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SettingsInit(store_.file("vexsettings.ini").c_str())); }
    void TearDown() override { SettingsTerm(); }
    vextest::TempDir store_;
};

TEST_F(TabledSides, BattleGroupsAtSeaTravelWithTheSideRecords) {
    // Calls the manager without opening a scope, as LoadWithinScope below also reads without one.
    auto saved = [](sidefix::Campaign& campaign) {
        Fieldbook out;
        out.OpenForWrite();
        campaign.manager.SaveWithinScope(out);
        return out.Bytes();
    };
    std::vector<uint8_t> bytes;
    {
        // Tables and campaign both end with this block, tables last. Only the bytes reach the
        // second pair, which must rebuild the groups from them.
        sidetabfix::Tables tables;
        sidefix::Campaign campaign;
        tables.Attach(campaign);
        for (int side = 1; side <= 2; ++side) {
            tables.Of(side).AddBattleGroupsToTheatre(side, campaign.theatre);
            ASSERT_EQ(campaign.theatre.BattleGroupCount(side), 1) << side;
            // Creates the members the load must bring back: one ship of type 60 and two of type 61
            // make the 3 expected below.
            campaign.theatre.BattleGroupAt(side, 0)->CreateShips();
            campaign.sides.Side(side)->CreateSquadrons();
        }
        bytes = saved(campaign);
    }
    sidetabfix::Tables tables;
    sidefix::Campaign campaign;
    tables.Attach(campaign);
    Fieldbook in;
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    vextest::LogCapture log;
    ASSERT_TRUE(campaign.manager.LoadWithinScope(in));
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
    for (int side = 1; side <= 2; ++side) {
        ASSERT_EQ(campaign.theatre.BattleGroupCount(side), 1) << side;
        // The same object, not an equal one: the theatre must list the group inside the second
        // table. The theatre counts its groups from 0, while the table is asked with key 1.
        EXPECT_EQ(campaign.theatre.BattleGroupAt(side, 0), tables.Of(side).BattleGroupAt(1)) << side;  // by its key
        EXPECT_EQ(campaign.theatre.BattleGroupAt(side, 0)->NumMembers(), 3) << side;
    }
    EXPECT_EQ(saved(campaign), bytes);
}

}  // namespace
