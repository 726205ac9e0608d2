// The planner's routes over the default data set: a campaign turn's flights
// fly routes of the waypoint generator, made again the same from the same
// seed, and every game type plans without an ERROR.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/side.h"
#include "campaign/sides.h"
#include "tests/support/testsupport.h"
#include "theatre/ato.h"
#include "tools/campaign/campsession.h"
#include "world/waypoint.h"

namespace {

// Runs whole campaign turns over the default data set and checks the routes that come out. The
// fixture opens a session with its own settings file in a temporary directory, Turn takes the
// campaign from a seed to a generated mission, and Routes turns the resulting flights into text
// that can be compared. The tests look at the ends of each route, at repeatability from one seed,
// and at the error lines of six game types.
class PlanningDataTest : public testing::Test {
protected:
    void SetUp() override {
        session_ = std::make_unique<campsession::Session>(vextest::DataSet(), dir_.file("vexsettings.ini"));
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can
        // use campaign_ unchecked.
        ASSERT_TRUE(session_->Ok());
        campaign_ = &session_->Get();
    }
    // Every waypoint field of both sides' flights, one text.
    std::string Routes() const {
        std::string all;
        for (int s = 1; s <= 2; ++s) {
            const SideManager* side = campaign_->Side(s);
            for (int i = 0; side && i < side->NumMissions(); ++i) {
                const AirTaskingOrderElement* flight = side->MissionAt(i);
                all += "flight " + std::to_string(s) + "/" + std::to_string(flight->Mission()) + ":";
                for (const Waypoint& w : flight->Waypoints()) {
                    char text[160];
                    // Positions go out as raw fixed-point values, so a shift smaller than one unit
                    // still shows.
                    std::snprintf(text, sizeof text, " %s(%d,%d,%d f%d s%d r%d rr%d t%d %d/%d/%d/%d o%08x)",
                                  w.TypeName(), w.position.x.Raw(), w.position.y.Raw(), w.position.z.Raw(),
                                  w.formation, w.speed, w.radarUsage, w.reactionRange, w.timeAtWaypoint,
                                  w.legThreats[1], w.legThreats[2], w.legThreats[3], w.legThreats[4],
                                  unsigned(w.opposition.Word()));
                    all += text;
                }
                all += "\n";
            }
        }
        return all;
    }
    void Turn(int game, uint16_t seed) {
        // The seed comes first, ahead of the steps that generate, so that a turn can be repeated.
        campaign_->SetRandomSeed(seed);
        campaign_->SelectGenerationType(game);
        campaign_->SelectTheatre(1);
        campaign_->GenerateTheatre();
        campaign_->GenerateMission();
    }
    // Declared before the session, so the directory is still there while the session is destroyed.
    vextest::TempDir dir_;
    std::unique_ptr<campsession::Session> session_;
    Campaign* campaign_ = nullptr;
};

TEST_F(PlanningDataTest, ACampaignTurnsFlightsFlyPlannedRoutes) {
    vextest::LogCapture log;
    Turn(Campaign::kCampaign1, 7);
    EXPECT_TRUE(log.With("ERROR").empty()) << log.All();
    int flights = 0, routed = 0;
    for (int s = 1; s <= 2; ++s) {
        const SideManager& side = *campaign_->Side(s);
        for (int i = 0; i < side.NumMissions(); ++i) {
            const AirTaskingOrderElement& flight = *side.MissionAt(i);
            ++flights;
            const WayList& route = flight.Waypoints();
            if (route.Count() < 2) continue;
            ++routed;
            EXPECT_EQ(route[0].type, 0) << s << "/" << i;
            if (flight.Mission() != 13) {
                EXPECT_EQ(route[route.Count() - 1].type, 8) << s << "/" << i;
            }
        }
    }
    // Without this, a turn with no flights would pass the last check as 0 == 0.
    EXPECT_GT(flights, 0);
    if (std::getenv("PLANDUMP")) std::fputs(Routes().c_str(), stderr);
    EXPECT_EQ(routed, flights) << Routes();
}

TEST_F(PlanningDataTest, TheSameSeedPlansTheSameRoutes) {
    Turn(Campaign::kCampaign1, 7);
    const std::string first = Routes();
    // campaign_ points into the session, so it dangles from here until it is fetched again. The
    // second settings file keeps the new session from reading anything the first one left.
    session_.reset();
    session_ = std::make_unique<campsession::Session>(vextest::DataSet(), dir_.file("vexsettings2.ini"));
    ASSERT_TRUE(session_->Ok());
    campaign_ = &session_->Get();
    Turn(Campaign::kCampaign1, 7);
    EXPECT_EQ(Routes(), first);
}

// WithParamInterface adds the parameter without a second testing::Test base, which TestWithParam
// would bring in.
class PlanningGameTest : public PlanningDataTest, public testing::WithParamInterface<int> {};

TEST_P(PlanningGameTest, EveryGameTypePlansWithoutAnError) {
    vextest::LogCapture log;
    Turn(GetParam(), 11);
    // The data set's theatre has no unowned air base for the flag game to
    // fly from: its generator says so, and plans nothing to route.
    std::vector<std::string> errors;
    for (const std::string& line : log.With("ERROR"))
        if (line.find("ERROR: Flag: the theatre has no unowned air base") != 0) errors.push_back(line);
    EXPECT_TRUE(errors.empty()) << log.All();
}

INSTANTIATE_TEST_SUITE_P(GameTypes, PlanningGameTest, testing::Values(1, 2, 3, 4, 5, 6));

}  // namespace
