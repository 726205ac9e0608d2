// The campaign over the default data set: the side tables a theatre
// selection loads, the facade's answers from them and the escorts' cut of
// a strike package's threats at take-off.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/camptabl.h"
#include "campaign/side.h"
#include "campaign/sides.h"
#include "campaign/sidetabl.h"
#include "outside/fieldbook/fieldbook.h"
#include "tests/support/testsupport.h"
#include "theatre/ato.h"
#include "theatre/campdata.h"
#include "theatre/gndgroup.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "theatre/airbase.h"
#include "theatre/zone.h"
#include "theatre/stdbgrp.h"
#include "theatre/tactsea.h"
#include "outside/tessel/tessel.h"
#include "tools/campaign/campsession.h"
#include "uidata/uidata.h"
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

// What a generated campaign of the data set holds, side by side: the
// squadrons' types and sizes with their bases, the player's squadron, the
// placed groups' members and the stock left.
std::string SidesOf(Campaign& campaign) {
    std::string text;
    for (int s = 1; s <= 2; ++s) {
        const SideManager& side = *campaign.Side(s);
        text += "side " + std::to_string(s) + " score " + std::to_string(side.Score()) + ":";
        for (int i = 0; i < side.NumSquadrons(); ++i) {
            const Squadron& squadron = *side.SquadronAt(i);
            text += " " + std::to_string(squadron.AircraftType()) + "x" + std::to_string(squadron.NumAircraft()) +
                    (squadron.GetAirBase() ? "@" + std::to_string(squadron.GetAirBase()->Id()) : "@none");
        }
        const TheatreMan& theatre = *campaign.TheatreMan();
        text += " |";
        for (int i = 0; i < theatre.PlacedGroupCount(s); ++i) text += " " + std::to_string(theatre.PlacedGroupAt(s, i)->NumMembers());
        text += " | stock";
        for (const ObjectAvailability& a : campaign.Sides().Plan(s).stock.records)
            text += " " + std::to_string(a.type) + ":" + std::to_string(a.Free());
        text += "\n";
    }
    return text;
}

TEST_F(CampaignDataTest, AGeneratedTheatreGivesBothSidesTheirTablesSquadronsAndForces) {
    vextest::LogCapture log;
    campaign_->SetRandomSeed(4242);
    campaign_->SelectGenerationType(Campaign::kCampaign1);
    campaign_->SelectTheatre(1);
    campaign_->GenerateTheatre();
    for (int s = 1; s <= 2; ++s) {
        SideManager& side = *campaign_->Side(s);
        const SidePlan& plan = campaign_->Sides().Plan(s);
        EXPECT_EQ(side.Score(), 1000) << s;  // the tables' starting score
        EXPECT_FLOAT_EQ(plan.objectiveThreshold, 0.75f) << s;
        EXPECT_GT(plan.MissionAbility(s == 1 ? 2 : 1, 7), 0) << s;  // the fighters patrol
        // Two squadrons of each aircraft type in stock, all based.
        ASSERT_EQ(side.NumSquadrons(), 4) << s;
        for (int i = 0; i < side.NumSquadrons(); ++i) EXPECT_NE(side.SquadronAt(i)->GetAirBase(), nullptr) << s;
        ASSERT_NE(side.PlayerSquadron(), nullptr) << s;
        EXPECT_EQ(side.PlayerSquadron()->AircraftType(), s == 1 ? 2 : 1);
        EXPECT_EQ(side.TotalAircraft(), s == 1 ? 20 : 16) << s;
        // Ground forces on the side's nodes, taken from its stock.
        EXPECT_GT(campaign_->TheatreMan()->PlacedGroupCount(s), 0) << s;
        const ObjectAvailability* tanks = campaign_->Sides().Plan(s).stock.records.data() + 3;
        EXPECT_EQ(tanks->type, 32);
        EXPECT_GT(tanks->used, 0) << s;
        const std::string prefix = "STATUS: Side " + std::to_string(s) + ": ";
        EXPECT_TRUE(log.Has(prefix + "4 squadrons, " + std::to_string(side.TotalAircraft()) + " aircraft, score 1000"))
            << log.All();
        EXPECT_TRUE(log.Has(prefix + "player's squadron at ")) << log.All();
    }
    // The facade's player counts reach the side.
    campaign_->SetNumberOfPlayersSide(2, 3);
    EXPECT_EQ(campaign_->Side(2)->NumberOfPlayers(), 3);
    EXPECT_EQ(campaign_->Side(1)->NumberOfPlayers(), 0);
    // The points ratio is the two sides' scores.
    EXPECT_FLOAT_EQ(campaign_->SidePointsRatio(1), 1.0f);
    campaign_->Side(2)->SetScore(500);
    EXPECT_FLOAT_EQ(campaign_->SidePointsRatio(1), 2.0f);
    EXPECT_FLOAT_EQ(campaign_->SidePointsRatio(2), 0.5f);
    // A new generation type clears the campaign: no squadrons, no tables.
    campaign_->SelectGenerationType(Campaign::kInstantAction);
    for (int s = 1; s <= 2; ++s) {
        EXPECT_EQ(campaign_->Side(s)->NumSquadrons(), 0) << s;
        EXPECT_EQ(campaign_->Sides().Plan(s).Table(), nullptr) << s;
        EXPECT_TRUE(campaign_->Sides().Plan(s).stock.records.empty()) << s;
    }
}

TEST_F(CampaignDataTest, TheSameSeedMakesTheSameSides) {
    auto generate = [this](uint16_t seed) {
        campaign_->SetRandomSeed(seed);
        campaign_->SelectGenerationType(Campaign::kCampaign1);
        campaign_->SelectTheatre(1);
        campaign_->GenerateTheatre();
        const std::string sides = SidesOf(*campaign_);
        Fieldbook file;
        file.OpenForWrite();
        campaign_->Save(&file);
        campaign_->SelectGenerationType(Campaign::kInstantAction);  // clears it
        return std::make_pair(sides, file.Bytes());
    };
    const auto first = generate(4242);
    const auto again = generate(4242);
    const auto other = generate(777);
    EXPECT_EQ(first.first, again.first);
    EXPECT_EQ(first.second, again.second);
    EXPECT_NE(first.first, other.first) << first.first;
}

TEST_F(CampaignDataTest, AnEvaluationScoresBothSidesAndAFullMapOneDecidesTheCampaign) {
    vextest::LogCapture log;
    // Instant action scores the turn and nothing more: with no kills and no
    // nodes a side keeps two thirds of its points.
    campaign_->SetRandomSeed(99);
    campaign_->SelectGenerationType(Campaign::kInstantAction);
    campaign_->SelectTheatre(1);
    campaign_->GenerateTheatre();
    CampaignManager::Outcome outcome = campaign_->EvaluateMission(-1);
    EXPECT_EQ(outcome.outcome, 0);
    EXPECT_EQ(campaign_->Side(1)->Score(), 666);
    EXPECT_EQ(campaign_->Side(2)->Score(), 666);
    EXPECT_EQ(campaign_->Manager()->State(), CampaignManager::kRunning);
    EXPECT_FALSE(campaign_->Manager()->MissionsGenerated());
    EXPECT_TRUE(log.Has("Campaign System: Evaluating Mission")) << log.All();
    // A campaign moves its front, scores the nodes, tests the objectives
    // and the bases; a forced state stands over what it found.
    campaign_->SelectGenerationType(Campaign::kCampaign1);
    campaign_->SelectTheatre(1);
    campaign_->GenerateTheatre();
    ASSERT_TRUE(campaign_->Manager()->Request()->DoFullMapGeneration());
    static std::vector<std::pair<int, int>> told;
    told.clear();
    campaigndebrief::Calls calls;
    calls.campaignState = [](int o, int w) { told.emplace_back(o, w); };
    campaigndebrief::Set(calls);
    outcome = campaign_->EvaluateMission(CampaignManager::kStalemate);
    campaigndebrief::Set({});
    EXPECT_EQ(campaign_->Manager()->State(), CampaignManager::kStalemate);
    // The debriefing hears the outcome the evaluation decided, when there is one.
    if (outcome.outcome != 0) {
        EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{outcome.outcome, outcome.winner}}));
    } else {
        EXPECT_TRUE(told.empty());
    }
    EXPECT_TRUE(log.Has("Objectives - Total: ")) << log.All();
    for (int s = 1; s <= 2; ++s) EXPECT_NE(campaign_->Side(s)->Score(), 1000) << s;
}

TEST_F(CampaignDataTest, AStrikePackagesFlightsTakeTheNextFlightNames) {
    campaign_->SetRandomSeed(5);
    campaign_->SelectGenerationType(Campaign::kCampaign1);
    campaign_->SelectTheatre(1);
    campaign_->GenerateTheatre();
    SideManager& side = *campaign_->Side(2);
    ASSERT_NE(side.PlayerSquadron(), nullptr);
    auto* lead = new AirTaskingOrderElement;
    auto* escort = new AirTaskingOrderElement;
    auto* alone = new AirTaskingOrderElement;
    for (AirTaskingOrderElement* flight : {lead, escort, alone}) ASSERT_TRUE(side.AddMission(flight));
    auto* package = new StrikePackage;
    package->SetElement(0, lead->Id());
    package->SetElement(2, escort->Id());
    ASSERT_TRUE(campaign_->TheatreMan()->AddStrikePackage(package, true));
    lead->SetStrikePackage(package);
    escort->SetStrikePackage(package);
    const std::string before = alone->Name();
    side.AssignCallsigns();
    const CTMan& tables = *campaign_->Manager()->Tables();
    const int names = tables.NumFlightNames();
    ASSERT_GT(names, 1);
    int first = -1;
    for (int i = 0; i < names; ++i)
        if (std::string(lead->Name()) == CampaignData::Text(tables.FlightName(i))) first = i;
    ASSERT_GE(first, 0) << lead->Name();
    EXPECT_STREQ(escort->Name(), CampaignData::Text(tables.FlightName((first + 1) % names)));
    EXPECT_EQ(alone->Name(), before);
}

TEST_F(CampaignDataTest, LoadedForcesFindTheirLegionsInTheirSideTables) {
    campaign_->SetRandomSeed(31);
    campaign_->SelectGenerationType(Campaign::kCampaign1);
    campaign_->SelectTheatre(1);
    campaign_->GenerateTheatre();
    auto names = [this] {
        std::vector<std::string> list;
        for (int s = 1; s <= 2; ++s)
            for (int i = 0; i < campaign_->TheatreMan()->PlacedGroupCount(s); ++i)
                list.push_back(campaign_->TheatreMan()->PlacedGroupAt(s, i)->Name());
        return list;
    };
    const std::vector<std::string> before = names();
    ASSERT_FALSE(before.empty());
    EXPECT_FALSE(before[0].empty());
    const std::vector<uint8_t> saved = session_->Save();
    vextest::LogCapture log;
    ASSERT_TRUE(session_->Load(saved));
    EXPECT_TRUE(log.With("WARNING:").empty()) << log.All();
    EXPECT_EQ(names(), before);
    EXPECT_EQ(session_->Save(), saved);
}

}  // namespace

namespace {

TEST_F(CampaignDataTest, TheFrontEndIsToldTheTurnAndThePlanningMap) {
    campaign_->SetRandomSeed(4242);
    campaign_->SelectGenerationType(Campaign::kCampaign1);
    campaign_->SelectTheatre(1);
    campaign_->GenerateTheatre();
    campaign_->GenerateMission();
    CampaignManager& manager = *campaign_->Manager();
    UICampaignBriefingData& report = *UICampaignBriefingData::Instance();
    UICommonData& common = *UICommonData::Instance();
    const class TheatreMan& theatre = *campaign_->TheatreMan();
    // The first cycle: no replacements, no ordnance to come.
    ASSERT_EQ(manager.Clock().Cycle(), 1);
    EXPECT_EQ(common.Cycle(), 1);
    EXPECT_EQ(report.NumAircraftReplacementsToday(), 0);
    EXPECT_EQ(report.DaysUntilOrdnanceArrive(), 255);
    EXPECT_STREQ(UIBriefingData::Instance()->Dawn(), "05:30:00");
    for (int s = 1; s <= 2; ++s) {
        const int expected = manager.Request()->UseSide(s) ? theatre.FrontNodes(s).Count() : 0;
        EXPECT_EQ(report.NumHotNodes(s), expected) << s;
    }
    // A second fill tells the same, not twice as much.
    manager.FillBriefingData();
    EXPECT_EQ(report.NumHotNodes(1), manager.Request()->UseSide(1) ? theatre.FrontNodes(1).Count() : 0);

    // From the second cycle: the player side's stock above its reference.
    ASSERT_TRUE(campaign_->StepCampaign() == 0);
    ASSERT_GE(manager.Clock().Cycle(), 2);
    // The step took the first turn's groups; the second turn places its own.
    campaign_->GenerateMission();
    const int playerSide = campaign_->PlayerSide();
    SidePlan& plan = campaign_->Sides().Plan(playerSide);
    const SideManager& side = *campaign_->Side(playerSide);
    ObjectAvailability* aircraft = plan.stock.Find(side.PlayerSquadronAircraftType());
    ASSERT_NE(aircraft, nullptr);
    aircraft->total = static_cast<uint16_t>(aircraft->referenceTotal + 3);
    aircraft->replacements = 2;
    aircraft->squadronSize = static_cast<uint8_t>(side.PlayerSquadron()->NumAircraft() + 1);
    manager.FillBriefingData();
    ASSERT_EQ(report.NumAircraftReplacementsToday(), 1);
    EXPECT_EQ(report.AircraftReplacementsToday(0), 3);
    // Room for one more aircraft in the squadron: one of the two expected.
    EXPECT_EQ(report.NextExpectedPlayerSquadronReplacements(), 1);
    EXPECT_FALSE(report.SquadronTransferred());  // no take-off yet

    // The planning map: every objective among the active nodes, the bases
    // on the map and the forward edge.
    manager.FillMissionPlanningData();
    UIMissionPlanningData& planning = *UIMissionPlanningData::Instance();
    int objectives[8] = {}, points = 0, bases[8] = {};
    for (const Node* node : theatre.ActiveNodes())
        if (node->HasFlag(Node::kObjective)) ++objectives[node->Side()];
    for (int i = 0; i < theatre.AirBaseCount(); ++i)
        if (theatre.AirBaseAt(i)->Basing() != AirBase::kOffMap) ++bases[theatre.AirBaseAt(i)->Side()];
    for (int line = 0; line < theatre.NumFebaLines(); ++line) points += theatre.NumFebaPoints(line);
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(planning.NumObjectives(s), objectives[s]) << s;
        EXPECT_EQ(planning.NumAirfields(s), bases[s]) << s;
    }
    EXPECT_EQ(planning.NumFEBAPoints(), points);
    EXPECT_GT(points, 0);
    // Both sides have a player squadron: every placed group is a surface
    // threat; a battle group shows when the player's side has sighted it
    // and a ship of it lives (by its type's hit points).
    for (int s = 1; s <= 2; ++s) {
        int sighted = 0;
        for (int i = 0; i < theatre.BattleGroupCount(s); ++i) {
            const StdBattleGroup& group = *theatre.BattleGroupAt(s, i);
            bool live = false;
            for (int m = 0; m < group.NumMembers(); ++m) live = live || group.IsMemberAlive(m);
            sighted += group.seenBy[playerSide] != 0 && live;
        }
        EXPECT_EQ(planning.NumSurfaceThreats(s), theatre.PlacedGroupCount(s) + sighted) << s;
        EXPECT_GT(planning.NumSurfaceThreats(s), 0) << s;
    }
    {
        // Every node with SHOWALLZONES set, active or not.
        vextest::ScopedEnv all("SHOWALLZONES", "1");
        campaign_->PlayerBriefing()->SetMissionPlanningData();
        int shown = 0;
        for (int s = 0; s < 8; ++s) shown += planning.NumObjectives(s);
        EXPECT_EQ(shown, theatre.NodeCount() + theatre.ActiveSeaZones().Count());
    }
}

}  // namespace

namespace {

TEST_F(CampaignDataTest, AConfiguredMissionsSidesFlyTheRequestedSquadrons) {
    GenerationRequest request;
    request.SetTheatreId(1);
    request.SetRandomSeed(99);
    request.SetUseSide(1, true);
    request.SetUseSide(2, true);
    request.SideDetails(1)->AddSquadron(2, 4);
    request.SideDetails(2)->AddSquadron(1, 6);
    request.SideDetails(2)->AddSquadron(1, 2);
    campaign_->SetNumberOfPlayers(3);
    vextest::LogCapture log;
    // No table yet: no type for the player's aircraft.
    EXPECT_EQ(campaign_->PlayerSideObjectType1(), 0);
    campaign_->GenerateConfigurableMission(&request);
    // Blue's table: the player flies type 1 in a squadron of type 1.
    ASSERT_EQ(campaign_->PlayerSide(), 2);
    EXPECT_EQ(campaign_->PlayerSideObjectType1(), 1);
    EXPECT_EQ(campaign_->PlayerSideObjectType2(), 1);
    ASSERT_EQ(campaign_->Theatre(), 1);
    SideManager& red = *campaign_->Side(1);
    SideManager& blue = *campaign_->Side(2);
    // Each entry one squadron of its aircraft; the first of the player
    // squadron's type is the player's.
    ASSERT_EQ(blue.NumSquadrons(), 2);
    EXPECT_EQ(blue.SquadronAt(0)->NumAircraft(), 6);
    EXPECT_EQ(blue.SquadronAt(1)->NumAircraft(), 2);
    EXPECT_EQ(blue.PlayerSquadron(), blue.SquadronAt(0));
    EXPECT_EQ(blue.TotalAircraft(), 8);
    ASSERT_EQ(red.NumSquadrons(), 1);
    EXPECT_EQ(red.SquadronAt(0)->NumAircraft(), 4);
    // Based where their types base in the sides' own stock.
    for (SideManager* side : {&red, &blue})
        for (int i = 0; i < side->NumSquadrons(); ++i) EXPECT_NE(side->SquadronAt(i)->GetAirBase(), nullptr) << i;
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
    // The request's squadrons are the whole stock, in the side table too.
    ASSERT_EQ(campaign_->Sides().Plan(1).stock.records.size(), 1u);
    EXPECT_EQ(campaign_->Sides().Plan(1).stock.records[0].type, 2);
    const SideTable* table = campaign_->Manager()->Tables()->SideTableOf(1);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->Availability(2), nullptr);
    EXPECT_EQ(table->Availability(32), nullptr);  // the table's own ground forces are not asked for
    // The players the manager split between the sides.
    EXPECT_EQ(red.NumberOfPlayers() + blue.NumberOfPlayers(), campaign_->NumberOfPlayers());
}

}  // namespace

namespace {

TEST_F(CampaignDataTest, TheEndOfASequenceClearsTheTurnsForcesAndTheNextTurnPlacesThemAgain) {
    campaign_->SetRandomSeed(4242);
    campaign_->SelectGenerationType(Campaign::kCampaign1);
    campaign_->SelectTheatre(1);
    campaign_->GenerateTheatre();
    campaign_->GenerateMission();
    const class TheatreMan& theatre = *campaign_->TheatreMan();
    int placed[3] = {};
    for (int s = 1; s <= 2; ++s) {
        placed[s] = theatre.PlacedGroupCount(s);
        EXPECT_GT(placed[s], 0) << s;
    }
    campaign_->EndSequence();
    for (int s = 1; s <= 2; ++s) EXPECT_EQ(theatre.PlacedGroupCount(s), 0) << s;
    ASSERT_EQ(campaign_->StepCampaign(), 0);
    campaign_->GenerateMission();
    for (int s = 1; s <= 2; ++s) {
        placed[s] = theatre.PlacedGroupCount(s);
        EXPECT_GT(placed[s], 0) << s;
    }
    // A generation that finds the turn's forces in place adds none.
    campaign_->GenerateMission();
    for (int s = 1; s <= 2; ++s) EXPECT_EQ(theatre.PlacedGroupCount(s), placed[s]) << s;
}

}  // namespace

namespace {

class CampaignBattleGroupTest : public CampaignDataTest {};

TEST_F(CampaignBattleGroupTest, ACampaignsSidesTakeTheirBattleGroupsToSea) {
    vextest::LogCapture log;
    campaign_->SetRandomSeed(4242);
    campaign_->SelectGenerationType(Campaign::kCampaign1);
    campaign_->SelectTheatre(1);
    campaign_->GenerateTheatre();
    TheatreMan& theatre = *campaign_->TheatreMan();
    for (int s = 1; s <= 2; ++s) {
        ASSERT_EQ(theatre.BattleGroupCount(s), 1) << s;
        const StdBattleGroup* group = theatre.BattleGroupAt(s, 0);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->NumMembers(), 3) << s;  // a carrier and two escorts
        ASSERT_GE(group->seaZone, TheatreMan::kFirstSeaZone) << s;
        EXPECT_EQ(theatre.SeaZoneAt(group->seaZone - TheatreMan::kFirstSeaZone)->BattleGroup(), group) << s;
    }
    // Instant action asks for none and names none in its zone requests.
    campaign_->SelectGenerationType(Campaign::kInstantAction);
    campaign_->SelectTheatre(1);
    campaign_->GenerateTheatre();
    for (int s = 1; s <= 2; ++s) EXPECT_EQ(theatre.BattleGroupCount(s), 0) << s;
    EXPECT_EQ(log.With(" - processing 0 override requests").size(), 2u) << log.All();
}

// A configured mission's zone requests name the battle groups and forces it
// wants where; requests out of range are reported and ignored.
TEST_F(CampaignBattleGroupTest, AConfiguredMissionsZoneRequestsPlaceBattleGroupsAndForces) {
    GenerationRequest request;
    request.SetTheatreId(1);
    request.SetRandomSeed(99);
    for (int s : {1, 2}) request.SetUseSide(s, true);
    request.SideDetails(1)->AddSquadron(2, 4);
    request.SideDetails(2)->AddSquadron(1, 4);
    request.DefaultZoneSettings().SetGeneratePlaced(false);
    // Each zone asks for its requested forces alone.
    auto zone = [&request](int id) -> ZoneRequest& {
        ZoneRequest& z = request.AddZoneRequest();
        z.SetZoneId(id);
        z.SetGeneratePlaced(false);
        return z;
    };
    zone(501).RequestBattleGroup(1, 2);    // Blue's group into sea zone 1
    zone(3).SetGeneratePlaced(true);       // Vane Hollow is Blue's: only Blue places there
    zone(9999).RequestBattleGroup(1, 1);   // no such sea zone
    zone(100).RequestBattleGroup(1, 1);    // a node, not a sea zone
    zone(502).RequestBattleGroup(7, 1);    // Red has no group 7
    zone(0).RequestStandardForce(1, 2);    // Red's force 2 in Marsh Gate
    zone(0).RequestStandardForce(1, 2);    // that node has its forces now
    zone(1).RequestStandardForce(1, 99);   // no force 99
    zone(777).RequestStandardForce(1, 1);  // no such node
    campaign_->SetNumberOfPlayers(0);
    vextest::LogCapture log;
    campaign_->GenerateConfigurableMission(&request);
    EXPECT_EQ(log.With("ERROR: No players!").size(), 1u) << log.All();
    EXPECT_EQ(log.With("ERROR: Local player is invalid").size(), 0u) << log.All();
    TheatreMan& theatre = *campaign_->TheatreMan();
    ASSERT_EQ(theatre.BattleGroupCount(2), 1);
    EXPECT_EQ(theatre.BattleGroupAt(2, 0)->seaZone, 501);
    EXPECT_EQ(theatre.SeaZoneAt(1)->BattleGroup(), theatre.BattleGroupAt(2, 0));
    EXPECT_EQ(theatre.BattleGroupAt(2, 0)->NumMembers(), 3);
    EXPECT_EQ(theatre.BattleGroupCount(1), 0);
    EXPECT_EQ(log.With("ERROR: battle group 1 requested for side 1 in zone 9999, which is no sea zone").size(), 1u);
    EXPECT_EQ(log.With("ERROR: battle group 1 requested for side 1 in zone 100, which is no sea zone").size(), 1u);
    EXPECT_EQ(log.With("ERROR: Trying to select invalid Battle Group 7").size(), 1u) << log.All();
    // Only the requested forces: none of the default zone settings.
    Node* marsh = nullptr;
    Node* vane = nullptr;
    for (int i = 0; i < theatre.NodeCount(); ++i) {
        if (theatre.NodeAt(i)->Id() == 0) marsh = theatre.NodeAt(i);
        if (theatre.NodeAt(i)->Id() == 3) vane = theatre.NodeAt(i);
    }
    ASSERT_NE(marsh, nullptr);
    ASSERT_NE(vane, nullptr);
    EXPECT_GT(marsh->NumGroups(1), 0);
    EXPECT_EQ(theatre.PlacedGroupCount(1), marsh->NumGroups(1));
    EXPECT_GT(vane->NumGroups(2), 0);
    EXPECT_EQ(theatre.PlacedGroupCount(2), vane->NumGroups(2));
    EXPECT_EQ(log.With("ERROR: Node 0 already has forces placed there, can't add requested forces").size(), 1u)
        << log.All();
    EXPECT_EQ(log.With("ERROR: force 99 requested for side 1 in zone 1 does not exist").size(), 1u) << log.All();
    EXPECT_EQ(log.With("ERROR: forces requested for side 1 in zone 777, which is no node").size(), 1u) << log.All();
}

}  // namespace

namespace {

TEST_F(CampaignBattleGroupTest, ASideRecordsUnknownOrRepeatedBattleGroupsAreSkipped) {
    campaign_->SetRandomSeed(4242);
    campaign_->SelectGenerationType(Campaign::kCampaign1);
    campaign_->SelectTheatre(1);
    campaign_->GenerateTheatre();
    const StdBattleGroup* group = campaign_->TheatreMan()->BattleGroupAt(1, 0);
    ASSERT_NE(group, nullptr);
    Fieldbook out;
    out.OpenForWrite();
    out.OpenScope(SideManager::Scope());
    out.PutTag(20);
    out.PutByte(9);
    for (int i = 0; i < 2; ++i) {
        out.PutTag(20);
        out.PutByte(1);
        group->Save(out);
    }
    out.CloseScope();
    const std::vector<uint8_t> bytes = out.Bytes();
    // A fresh theatre of the same campaign type: no groups at sea yet.
    campaign_->SelectGenerationType(Campaign::kInstantAction);
    campaign_->SelectGenerationType(Campaign::kCampaign1);
    campaign_->SelectTheatre(1);
    ASSERT_EQ(campaign_->TheatreMan()->BattleGroupCount(1), 0);
    vextest::LogCapture log;
    Fieldbook in;
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    SideManager& red = *campaign_->Side(1);
    red.BeginLoad();
    EXPECT_TRUE(red.LoadWithinScope(in));
    red.EndLoad(red.Opponent());
    EXPECT_EQ(log.With("ERROR: ").size(), 2u) << log.All();
    EXPECT_TRUE(log.Has("battle group 9: the side table has none of that number")) << log.All();
    EXPECT_TRUE(log.Has("battle group 1 stored twice")) << log.All();
    ASSERT_EQ(campaign_->TheatreMan()->BattleGroupCount(1), 1);
    EXPECT_EQ(campaign_->TheatreMan()->BattleGroupAt(1, 0)->NumMembers(), 3);
}

}  // namespace

namespace {

// The flight start-up's instant action, call for call as the fly window
// makes it: the log a run shows.
TEST_F(CampaignDataTest, AnInstantActionStartUpLogsTheCampaignsLines) {
    vextest::LogCapture log;
    campaign_->SetRandomSeed(1);
    campaign_->SelectGenerationType(Campaign::kInstantAction);
    campaign_->SelectTheatre(1);
    campaign_->SetNumberOfPlayers(1);
    campaign_->SetServerStatus(1);
    campaign_->SetPlayerNumber(0);
    campaign_->SetPlayerSide(2);
    campaign_->GenerateTheatre();
    campaign_->GenerateMission();
    for (const char* line : {"Campaign System: Selecting Theatre 1", "Campaign System: Generating Theatre",
                             "Campaign System: Generating Mission", "Campaign time: ", "Generate Missions: Start (",
                             "STATUS: Side 1: ", "STATUS: Side 2: ", "STATUS: Side 2: player's squadron at "})
        EXPECT_FALSE(log.With(line).empty()) << line << "\n" << log.All();
    // Selecting the theatre, generating the theatre and the missions.
    EXPECT_EQ(log.With("   - done.").size(), 3u) << log.All();
    EXPECT_FALSE(log.With(" -- it is ").empty()) << log.All();
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
}

}  // namespace

namespace {

// A side without ground inside the boundary lands when one of its battle
// groups sits in a landing sea zone (level 2) and steers for one.
class CampaignLandingTest : public CampaignDataTest {
protected:
    StdBattleGroup& Prepare() {
        campaign_->SetRandomSeed(4242);
        campaign_->SelectGenerationType(Campaign::kCampaign1);
        campaign_->SelectTheatre(1);
        campaign_->GenerateTheatre();
        TheatreMan& theatre = *campaign_->TheatreMan();
        for (int i = 0; i < theatre.NodeCount(); ++i) theatre.NodeAt(i)->SetSide(2);
        campaign_->Side(1)->SetScore(55);
        campaign_->Side(2)->SetScore(66);
        return *theatre.BattleGroupAt(1, 0);
    }
};

TEST_F(CampaignLandingTest, TransportsInTheLandingZoneLandAndResetTheScores) {
    StdBattleGroup& group = Prepare();
    group.zoneLevel = 2;
    group.sideData17[0] = 2;
    vextest::LogCapture log;
    EXPECT_FALSE(campaign_->Side(1)->CheckObjectives(false));
    EXPECT_TRUE(log.Has(std::string("Battle Group ") + group.Name() + ": current 2, target 2, landing 2")) << log.All();
    EXPECT_TRUE(log.Has(" - transports in landing zone, attempting landing")) << log.All();
    EXPECT_EQ(campaign_->Side(1)->Score(), campaign_->Side(1)->Table().initialScore);
    EXPECT_EQ(campaign_->Side(2)->Score(), campaign_->Side(2)->Table().initialScore);
}

TEST_F(CampaignLandingTest, AGroupElsewhereOrBoundElsewhereDoesNotLand) {
    StdBattleGroup& group = Prepare();
    struct Case {
        int level, mode;
        bool inZone;
    };
    for (const Case& c : {Case{2, 0, true}, Case{3, 2, true}, Case{2, 2, false}}) {
        group.zoneLevel = static_cast<uint8_t>(c.level);
        group.sideData17[0] = static_cast<uint8_t>(c.mode);
        const int16_t zone = group.seaZone;
        if (!c.inZone) group.seaZone = -1;
        vextest::LogCapture log;
        campaign_->Side(1)->CheckObjectives(false);
        group.seaZone = zone;
        EXPECT_TRUE(log.Has("Side 1: checking for landing")) << log.All();
        EXPECT_FALSE(log.Has("attempting landing")) << c.level << " " << c.mode << " " << c.inZone;
        EXPECT_EQ(campaign_->Side(1)->Score(), 55);
    }
}

}  // namespace

namespace {

// A configured mission's legions stand on the node grid its request names;
// a name outside the data folders places none.
TEST_F(CampaignDataTest, AConfiguredMissionPlacesItsLegionsOnTheRequestsNodeGrid) {
    struct Case {
        const char* grid;
        bool placed;
    };
    for (const Case& c : {Case{"theatre/nodegrid.bin", true}, Case{"../theatre/nodegrid.bin", false},
                          Case{"/etc/nodegrid.bin", false}}) {
        GenerationRequest request;
        request.SetTheatreId(1);
        request.SetRandomSeed(99);
        for (int s : {1, 2}) request.SetUseSide(s, true);
        request.SetNodePlacementFile(c.grid);
        vextest::LogCapture log;
        campaign_->GenerateConfigurableMission(&request);
        const TheatreMan& theatre = *campaign_->TheatreMan();
        int standing = 0;  // legions given a place on the grid
        for (int s = 1; s <= 2; ++s)
            for (int i = 0; i < theatre.PlacedGroupCount(s); ++i)
                if (const PlacedGroup* group = theatre.PlacedGroupAt(s, i)) standing += group->Position().x.Raw() > 0;
        EXPECT_EQ(standing > 0, c.placed) << c.grid;
        EXPECT_EQ(log.Has("node placement file"), !c.placed) << c.grid << "\n" << log.All();
    }
}

}  // namespace
