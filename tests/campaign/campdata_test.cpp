// The campaign over the default data set: the side tables a theatre
// selection loads, the facade's answers from them and the escorts' cut of
// a strike package's threats at take-off.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "campaign/campaign.h"
#include "campaign/camptabl.h"
#include "campaign/sidetabl.h"
#include "tests/support/testsupport.h"
#include "theatre/ato.h"
#include "theatre/theatrmn.h"
#include "tools/campaign/campsession.h"
#include "world/strike.h"

namespace {

class CampaignDataTest : public testing::Test {
protected:
    void SetUp() override {
        session_ = std::make_unique<campsession::Session>(vextest::DataSet(), dir_.file("vexsettings.ini"));
        ASSERT_TRUE(session_->Ok());
        campaign_ = &session_->Get();
    }
    vextest::TempDir dir_;
    std::unique_ptr<campsession::Session> session_;
    Campaign* campaign_ = nullptr;
};

TEST_F(CampaignDataTest, SelectingTheTheatreLoadsBothSideTables) {
    vextest::LogCapture log;
    campaign_->SelectGenerationType(Campaign::kInstantAction);
    campaign_->SelectTheatre(1);
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
    CampaignCache& cache = *CampaignCache::Instance();
    const CTMan& tables = *campaign_->Manager()->Tables();
    ASSERT_NE(cache.SideTable(1), nullptr);
    EXPECT_EQ(cache.SideTable(1), tables.SideTableOf(1));
    EXPECT_EQ(cache.SideTable(2), tables.SideTableOf(2));
    EXPECT_NE(cache.SideAvailability(2), nullptr);
    // Red's type 2: general 70, 15 for mission 0 (the one of category 0).
    EXPECT_EQ(campaign_->ObjectMissionValue(2, 1, 7), 70);
    EXPECT_EQ(campaign_->ObjectMissionValue(2, 1, 0), 15);
    EXPECT_EQ(campaign_->ObjectMissionValue(2, 2, 7), 0);  // not in Blue's table
    EXPECT_EQ(campaign_->ObjectMissionValue(2, 1, 22), 0);
    // Each side asks the other's values.
    EXPECT_EQ(campaign_->OpponentTypeValue(2, 1), 100);
    EXPECT_EQ(campaign_->OpponentTypeValue(42, 2), 900);
    EXPECT_EQ(campaign_->OpponentTypeValue(42, 1), 0);
    EXPECT_DEATH(campaign_->OpponentTypeValue(1, 3), "No opposing side");
    // A new generation type clears the theatre and its tables.
    campaign_->SelectGenerationType(Campaign::kCampaign1);
    EXPECT_EQ(cache.SideTable(1), nullptr);
    EXPECT_EQ(campaign_->OpponentTypeValue(2, 1), 0);
}

TEST_F(CampaignDataTest, AnEscortCutsItsPackagesThreatsAtTakeOff) {
    struct Case {
        int value;
        double factor;
    };
    // Values above 10 would turn the factor negative; below 0, above one.
    const Case cases[] = {{0, 1.0}, {4, 0.6}, {10, 0.0}, {25, 0.0}, {-5, 1.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(CampaignManager::SuppressionFactor(c.value), c.factor) << c.value;

    campaign_->SelectGenerationType(Campaign::kInstantAction);
    campaign_->SelectTheatre(1);
    TheatreMan& theatre = *campaign_->TheatreMan();
    auto* strike = new AirTaskingOrderElement;
    auto* escort = new AirTaskingOrderElement;
    ASSERT_TRUE(theatre.AddFlight(strike, true, 2));
    ASSERT_TRUE(theatre.AddFlight(escort, true, 2));
    escort->SetAircraftType(1);  // Blue's escort value 6
    Waypoint w;
    for (int leg = 0; leg < Waypoint::kLegThreats; ++leg) w.legThreats[leg] = uint8_t(10 * leg + 5);
    strike->Waypoints().Append(w);
    escort->Waypoints().Append(w);
    auto* package = new StrikePackage;
    package->SetElement(0, strike->Id());
    package->SetElement(2, escort->Id());
    ASSERT_TRUE(theatre.AddStrikePackage(package, true));
    campaign_->Manager()->Takeoff();
    for (AirTaskingOrderElement* flight : {strike, escort}) {
        const uint8_t* threats = flight->Waypoints()[0].legThreats;
        EXPECT_EQ(threats[0], 5);
        EXPECT_EQ(threats[1], 6);   // 15 x 0.4
        EXPECT_EQ(threats[2], 10);  // 25 x 0.4
        EXPECT_EQ(threats[3], 14);  // 35 x 0.4, truncated
        EXPECT_EQ(threats[4], 45);
    }
}

}  // namespace
