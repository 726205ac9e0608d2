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
#include "campaign/sides.h"
#include "tests/support/testsupport.h"
#include "theatre/ato.h"
#include "theatre/gndgroup.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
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
// shares put patrols in the mix.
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
    // The board-planning turn resolves the player's side's interactions,
    // which move flights unless the player's squadron flies none but
    // missions other than air to air.
    const Squadron* squadron = campaign_->Side(2)->PlayerSquadron();
    ASSERT_NE(squadron, nullptr);
    bool otherOnly = squadron->NumFlights() > 0;
    for (int i = 0; i < squadron->NumFlights(); ++i) {
        const int mission = squadron->FlightAt(i)->Mission();
        if (mission == 7 || mission == 9 || mission == 20 || (mission == 8 && squadron->NumFlights() == 1))
            otherOnly = false;
    }
    EXPECT_EQ(log.Has("STATUS: Interactions: side 2's flights moved"), !otherOnly) << log.All();
}

// Every aircraft of a side's first flight shot down, as the flight reports
// its losses.
void LoseFirstFlight(Campaign& campaign, int side) {
    const TheatreMan& theatre = *campaign.TheatreMan();
    const AirTaskingOrderElement* flight = theatre.FlightCount(side) > 0 ? theatre.FlightAt(side, 0) : nullptr;
    for (int m = 0; flight && m < flight->NumMembers(); ++m) {
        DestructionRecord record;
        record.victim.Set(flight->Id().GroupType(), side, flight->Id().GroupNumber(), m);
        record.victimDamage = 100;
        record.victimType = static_cast<int16_t>(flight->AircraftType());
        record.killerSide = static_cast<int8_t>(3 - side);
        record.kind = DestructionRecord::kWeapon;
        campaign.RecordDestruction(record);
    }
}

// Three turns with losses: every turn's flights are the sides' own (none
// left over from the turn before), the legions stand again on their nodes,
// and no squadron holds more aircraft than its side's stock.
TEST_F(CampaignTurnTest, ThreeTurnsKeepTheirFlightsLegionsAndSquadronsInStep) {
    vextest::LogCapture log;
    campaign_->SetRandomSeed(4242);
    campaign_->SelectGenerationType(Campaign::kCampaign1);
    campaign_->SelectTheatre(0);
    campaign_->SetPlayerSide(2);
    campaign_->GenerateTheatre();
    const TheatreMan& theatre = *campaign_->TheatreMan();
    for (int turn = 1; turn <= 3; ++turn) {
        campaign_->GenerateMission();
        for (int s = 1; s <= 2; ++s) {
            const SideManager& side = *campaign_->Side(s);
            const Theatre::Census census = theatre.SideCensus(s);
            EXPECT_EQ(census.flights, side.NumMissions()) << "turn " << turn << " side " << s;
            EXPECT_GT(side.NumMissions(), 0) << "turn " << turn << " side " << s;
            EXPECT_GE(census.placed, 10) << "turn " << turn << " side " << s;
            // Each on the node grid of an active node that holds it, inside
            // the node's box.
            int standing = 0;
            for (const Node* node : theatre.ActiveNodes())
                for (int i = 0; i < node->NumGroups(s); ++i) {
                    const WOPosition at = node->GroupAt(s, i)->Position();
                    const Node::Box& box = node->BoundingBox();
                    const bool inside = at.x.Float() >= box.minX && at.x.Float() <= box.maxX &&
                                        at.y.Float() >= box.minY && at.y.Float() <= box.maxY;
                    EXPECT_TRUE(inside) << "turn " << turn << " node " << node->Id();
                    ++standing;
                }
            EXPECT_EQ(standing, census.placed) << "turn " << turn << " side " << s;
        }
        if (campaign_->PlayerSquadron(2) && campaign_->PlayerSquadron(2)->NumFlights() > 0) {
            campaign_->PlayerBriefing()->SelectPlayerMission(0, 0);
            campaign_->PlayerBriefing()->Takeoff();
        }
        for (int s = 1; s <= 2; ++s) LoseFirstFlight(*campaign_, s);
        campaign_->EvaluateMission(-1);
        ASSERT_EQ(campaign_->CampaignState(), CampaignManager::kRunning);
        campaign_->StepCampaign();
        for (int s = 1; s <= 2; ++s) {
            EXPECT_EQ(theatre.SideCensus(s).flights, 0) << "turn " << turn;
            EXPECT_EQ(theatre.SideCensus(s).placed, 0) << "turn " << turn;
            const SideManager& side = *campaign_->Side(s);
            std::map<int, int> flying;
            for (int i = 0; i < side.NumSquadrons(); ++i)
                flying[side.SquadronAt(i)->AircraftType()] += side.SquadronAt(i)->NumAircraft();
            for (const auto& [type, aircraft] : flying) {
                const ObjectAvailability* stock = campaign_->Sides().Plan(s).stock.Find(type);
                ASSERT_NE(stock, nullptr) << type;
                EXPECT_LE(aircraft, stock->Free()) << "turn " << turn << " side " << s << " type " << type;
            }
        }
    }
    EXPECT_TRUE(log.With("ERROR").empty()) << log.All();
}

// A side without aircraft plans nothing, turn after turn; the other side
// goes on as before.
TEST_F(CampaignTurnTest, ASideWithoutSquadronsStepsThroughItsTurns) {
    vextest::LogCapture log;
    campaign_->SetRandomSeed(99);
    campaign_->SelectGenerationType(Campaign::kCampaign1);
    campaign_->SelectTheatre(0);
    campaign_->Sides().Plan(1).stock.records.clear();
    campaign_->GenerateTheatre();
    EXPECT_TRUE(log.Has("WARNING: no aircraft on side 1")) << log.All();
    for (int turn = 1; turn <= 2; ++turn) {
        campaign_->GenerateMission();
        EXPECT_EQ(campaign_->Side(1)->NumSquadrons(), 0);
        EXPECT_EQ(campaign_->Side(1)->NumMissions(), 0);
        EXPECT_GT(campaign_->Side(2)->NumMissions(), 0);
        campaign_->EvaluateMission(-1);
        campaign_->StepCampaign();
    }
    EXPECT_TRUE(log.With("ERROR").empty()) << log.All();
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
