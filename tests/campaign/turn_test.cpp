// A campaign turn on the default theatre: what each side plans, by mission
// category, and the interactions that move the player's patrols.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>
#include <string>

#include "campaign/campaign.h"
#include "campaign/camptabl.h"
#include "campaign/side.h"
#include "tests/support/testsupport.h"
#include "theatre/ato.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "tools/campaign/campsession.h"

namespace {

class CampaignTurnTest : public testing::Test {
protected:
    void SetUp() override {
        session_ = std::make_unique<campsession::Session>(vextest::DataSet(), dir_.file("vexsettings.ini"));
        ASSERT_TRUE(session_->Ok());
        campaign_ = &session_->Get();
    }
    // The categories (1-4) of the side's missions, with their counts.
    std::map<int, int> Categories(int s) {
        std::map<int, int> seen;
        SideManager& side = *campaign_->Side(s);
        for (int i = 0; i < side.NumMissions(); ++i) {
            const struct MissionDescription* d = side.Tables()->Mission(side.MissionAt(i)->Mission());
            if (d) ++seen[d->category];
        }
        return seen;
    }
    vextest::TempDir dir_;
    std::unique_ptr<campsession::Session> session_;
    Campaign* campaign_ = nullptr;
};

// The descriptions' target masks and bands give both sides air targets
// for their patrols, air superiority and early warning, and the planning
// shares put patrols in the mix; ground and sea targets need the object
// types' values (no type source is installed), so strikes and maritime
// missions are not planned yet.
TEST_F(CampaignTurnTest, BothSidesFindAirTargetsAndPlanTheirPatrols) {
    vextest::LogCapture log;
    campaign_->SetRandomSeed(4242);
    campaign_->SelectGenerationType(Campaign::kCampaign1);
    campaign_->SelectTheatre(1);
    campaign_->GenerateTheatre();
    campaign_->GenerateMission();
    for (int s = 1; s <= 2; ++s) {
        SideManager& side = *campaign_->Side(s);
        for (const int type : {7, 9, 14}) {
            std::vector<MissionTarget*> targets = side.Planner().Targets(s, type, side.TotalAircraft(), 1.0f);
            EXPECT_FALSE(targets.empty()) << "side " << s << " type " << type;
            for (MissionTarget* t : targets) delete t;
        }
        EXPECT_GT(side.MissionMix(7), 0) << s;
        const std::map<int, int> seen = Categories(s);
        ASSERT_GT(seen.count(2), 0u) << s;
        EXPECT_GE(seen.at(2), 2) << s;
    }
    // The board-planning turn resolves the player's side's interactions.
    EXPECT_TRUE(log.Has("STATUS: Interactions: side 2's flights moved")) << log.All();
}

// The flights an instant action on the default theatre makes, in order:
// side, squadron, aircraft, mission type and target zone.
std::vector<std::string> InstantAction(const std::string& data, const std::string& store, std::string* lines) {
    campsession::Session session(data, store);
    EXPECT_TRUE(session.Ok());
    Campaign& campaign = session.Get();
    vextest::LogCapture log;
    campaign.SetRandomSeed(321);
    campaign.SelectGenerationType(Campaign::kInstantAction);
    campaign.SelectTheatre(1);
    campaign.SetNumberOfPlayers(1);
    campaign.SetServerStatus(1);
    campaign.SetPlayerNumber(0);
    campaign.SetPlayerSide(2);
    campaign.GenerateTheatre();
    campaign.GenerateMission();
    std::vector<std::string> flights;
    for (int s = 1; s <= 2; ++s) {
        SideManager& side = *campaign.Side(s);
        for (int i = 0; i < side.NumMissions(); ++i) {
            const AirTaskingOrderElement* f = side.MissionAt(i);
            flights.push_back(std::to_string(s) + " " + (f->GetSquadron() ? f->GetSquadron()->Name() : "-") + " " +
                              std::to_string(f->Assigned()) + " " + std::to_string(f->Mission()) + " " +
                              std::to_string(f->Target() ? f->Target()->ZoneId() : -1) + " " +
                              std::to_string(f->StartTime()));
        }
    }
    for (const std::string& line : log.With("STATUS: Instant action:")) *lines += line + "\n";
    return flights;
}

TEST(InstantActionOnTheDefaultTheatre, TwiceFromScratchGivesTheSameFlightsAndLogsThem) {
    vextest::TempDir dir;
    std::string first, second;
    const std::vector<std::string> a = InstantAction(vextest::DataSet(), dir.file("a.ini"), &first);
    const std::vector<std::string> b = InstantAction(vextest::DataSet(), dir.file("b.ini"), &second);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, second);
    // The player's flight (wingmen + 1 aircraft, its target node) and each
    // enemy flight (squadron, aircraft, target).
    EXPECT_NE(first.find("STATUS: Instant action: player's flight of "), std::string::npos) << first;
    EXPECT_NE(first.find("STATUS: Instant action: enemy flight of "), std::string::npos) << first;
}

}  // namespace
