// The campaign played headless: vexsim flies an instant action and two
// campaign turns of the default theatre through the headless front end's
// codes, and campturns plays whole campaigns turn by turn in fresh
// processes, whose saves must repeat and resave byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/side.h"
#include "platform/arena.h"
#include "tests/support/testsupport.h"
#include "uidata/uidata.h"
#include "theatre/ato.h"
#include "theatre/squadron.h"
#include "theatre/stdbgrp.h"
#include "theatre/theatrmn.h"
#include "tools/campaign/campsession.h"

namespace {

using vextest::Lines;

std::string Errors(const std::string& log) {
    std::string errors;
    for (const std::string& line : Lines(log))
        if (line.find("ERROR") != std::string::npos) errors += line + "\n";
    return errors;
}

// Each text in a line of its own, in this order.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& texts) {
    const std::vector<std::string> lines = Lines(log);
    size_t at = 0;
    for (const std::string& text : texts) {
        while (at < lines.size() && lines[at].find(text) == std::string::npos) ++at;
        ASSERT_LT(at, lines.size()) << "missing in order: " << text << "\n" << log;
        ++at;
    }
}

// vexsim headless on the manual clock with the phase script and short
// flights, in its own run folder; its log.
std::string FlyScript(const vextest::TempDir& run, const char* script, int* code, const char* seed = "4242",
                      const char* frames = "150") {
    const std::string program = vextest::BuildDir() + "/bin/vexsim";
    const vextest::ChildResult result = vextest::RunInChild([&] {
        if (chdir(run.path().c_str()) != 0) _exit(90);
        setenv("VEXDATA", vextest::DataSet().c_str(), 1);
        setenv("VEXSETTINGS", run.file("vexsettings.ini").c_str(), 1);
        setenv("VEXREGISTRY", run.file("registry.ini").c_str(), 1);
        setenv("VEXOBJECTS", ("vexcampflight" + std::to_string(getpid())).c_str(), 1);
        setenv("VEXPANELHUB", script, 1);
        setenv("VEXUIMODULE", "PHASEHUB.DLL", 1);  // the test host of the phase script
        for (const char* name : {"VEXPANELWND", "VEXFLYWINDOW", "VEXLOADDLLS", "VEXCHEATS", "VEXMSGBOX", "VEXINPUT",
                                 "VEXFRAMESTATS", "VEXSHOTFRAMES", "VEXDRAWALL", "VEXTESTMISSION", "VEXNETSESSION"})
            unsetenv(name);
        setenv("VEXHEADLESS", "1", 1);
        setenv("VEXMANUALCLOCK", "1", 1);
        setenv("VEXCAMPAIGNSEED", seed, 1);
        setenv("VEXFPSLIMIT", "30", 1);
        setenv("VEXFLIGHTFRAMES", frames, 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(91);
    });
    *code = result.exited ? result.code : -1;
    return vextest::ReadFile(run.file("VexRuntime.ERR"));
}

TEST(CampaignFlight, AnInstantActionAndTwoCampaignTurnsOfTheDefaultTheatreFlyWithoutAnError) {
    vextest::TempDir run;
    int code = 0;
    const std::string log = FlyScript(run, "3,4,4,0", &code);
    EXPECT_EQ(code, 0) << log;
    EXPECT_EQ(Errors(log), "") << log;
    ExpectInOrder(log, {"STATUS: panelhub: instant action", "STATUS: Flight: start",
                        "Campaign System: Selecting Mission Generation Type 3", "Campaign System: Generating Mission",
                        "STATUS: Campaign: player's mission: type", "Player: air start at",
                        "STATUS: Campaign: outcome", "STATUS: Flight: end with code 1",
                        // The first turn: the game type, the theatre, the missions.
                        "STATUS: panelhub: campaign turn 1", "Campaign System: Selecting Mission Generation Type 1",
                        "Campaign System: Generating Theatre", "Campaign System: Generating Mission", "Takeoff!!",
                        "STATUS: Flight: start", "STATUS: Campaign: side 1 flies", "STATUS: Campaign: side 2 flies",
                        "STATUS: Campaign: player's mission: type", "Traffic control: airfield",
                        "Player: ", "Campaign System: Evaluating Mission",
                        "STATUS: Campaign: side 1: ", "STATUS: Campaign: side 2: ", "STATUS: Campaign: outcome",
                        // The second: the campaign stepped, new missions.
                        "STATUS: panelhub: campaign turn 2", "Campaign System: Stepping Campaign",
                        "Campaign System: Generating Mission", "STATUS: Flight: start",
                        "STATUS: Campaign: player's mission: type", "STATUS: Campaign: outcome",
                        "STATUS: World objects left after the mission: 0", "STATUS: Main loop: end with code 0"});
    // One player a flight, never at the map's corner.
    int starts = 0;
    for (const std::string& line : Lines(log))
        if (std::regex_search(line, std::regex("^Player: (ground|air) start at "))) ++starts;
    EXPECT_EQ(starts, 3) << log;
    EXPECT_EQ(log.find("start at (0, 0,"), std::string::npos) << log;
}

// The default run's script and seed with its two-minute flights: the enemy's
// ships and patrols shoot down aircraft, and the second turn flies what the
// squadrons have left, never more than the stock holds.
TEST(CampaignFlight, TheDefaultRunsTurnsLoseNoMoreAircraftThanTheStockHolds) {
    vextest::TempDir run;
    int code = 0;
    const std::string log = FlyScript(run, "3,4,4,0", &code, "1", "3600");
    EXPECT_EQ(code, 0) << log;
    EXPECT_EQ(Errors(log), "") << log;
    // Each turn plans afresh: the theatre holds only the turn's own flights.
    const std::regex planned("^STATUS: Side ([12]): [0-9]+ placed groups, ([0-9]+) missions planned");
    const std::regex flies("^STATUS: Campaign: side ([12]) flies ([0-9]+) missions");
    int last[3] = {}, turns = 0;
    for (const std::string& line : Lines(log)) {
        std::smatch m;
        if (std::regex_search(line, m, planned)) last[std::stoi(m[1])] = std::stoi(m[2]);
        if (std::regex_search(line, m, flies)) {
            EXPECT_EQ(std::stoi(m[2]), last[std::stoi(m[1])]) << line;
            ++turns;
        }
    }
    EXPECT_EQ(turns, 6) << log;  // both sides in the instant action and two turns
    EXPECT_NE(log.find("Campaign System: Stepping Campaign"), std::string::npos) << log;
}

TEST(CampaignFlight, WithTheTestMissionSwitchAnInstantActionFliesTheDataSetsMissionAndGeneratesNothing) {
    vextest::TempDir run;
    const std::string program = vextest::BuildDir() + "/bin/vexsim";
    int code = 0;
    const vextest::ChildResult result = vextest::RunInChild([&] {
        if (chdir(run.path().c_str()) != 0) _exit(90);
        setenv("VEXDATA", vextest::DataSet().c_str(), 1);
        setenv("VEXSETTINGS", run.file("vexsettings.ini").c_str(), 1);
        setenv("VEXREGISTRY", run.file("registry.ini").c_str(), 1);
        setenv("VEXOBJECTS", ("vextestmission" + std::to_string(getpid())).c_str(), 1);
        setenv("VEXPANELHUB", "3,0", 1);
        setenv("VEXUIMODULE", "PHASEHUB.DLL", 1);  // the test host of the phase script
        setenv("VEXTESTMISSION", "1", 1);
        for (const char* name : {"VEXPANELWND", "VEXFLYWINDOW", "VEXLOADDLLS", "VEXINPUT", "VEXNETSESSION"})
            unsetenv(name);
        setenv("VEXHEADLESS", "1", 1);
        setenv("VEXMANUALCLOCK", "1", 1);
        setenv("VEXFPSLIMIT", "30", 1);
        setenv("VEXFLIGHTFRAMES", "60", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(91);
    });
    code = result.exited ? result.code : -1;
    const std::string log = vextest::ReadFile(run.file("VexRuntime.ERR"));
    EXPECT_EQ(code, 0) << log;
    EXPECT_EQ(Errors(log), "") << log;
    EXPECT_NE(log.find("STATUS: panelhub: instant action"), std::string::npos) << log;
    EXPECT_NE(log.find("STATUS: test mission testmsn.txt read"), std::string::npos) << log;
    EXPECT_EQ(log.find("Campaign System: Generating Mission"), std::string::npos) << log;
    EXPECT_EQ(log.find("STATUS: Campaign: "), std::string::npos) << log;
}

// campturns in a fresh process: the game type on the default theatre, the
// turns, the seed; its exit code.
int CampTurns(const std::string& out, int turns, int seed, int type) {
    const std::string tool = vextest::BuildDir() + "/bin/campturns";
    std::filesystem::create_directories(out);
    const vextest::ChildResult result = vextest::RunInChild([&] {
        execl(tool.c_str(), tool.c_str(), vextest::DataSet().c_str(), out.c_str(), std::to_string(turns).c_str(),
              std::to_string(seed).c_str(), std::to_string(type).c_str(), static_cast<char*>(nullptr));
        _exit(91);
    });
    return result.exited ? result.code : -1;
}

// The bytes campresave writes after loading a save in a process of its own.
std::string ResavedElsewhere(const vextest::TempDir& dir, const std::string& saved) {
    const std::string out = dir.file("resaved.tag");
    const std::string tool = vextest::BuildDir() + "/bin/campresave";
    const vextest::ChildResult result = vextest::RunInChild([&] {
        execl(tool.c_str(), tool.c_str(), vextest::DataSet().c_str(), saved.c_str(), out.c_str(),
              static_cast<char*>(nullptr));
        _exit(91);
    });
    EXPECT_TRUE(result.exited && result.code == 0) << saved;
    return vextest::ReadFile(out);
}

TEST(WholeCampaign, FiveTurnsRepeatInFreshProcessesAndEverySaveResavesByteForByte) {
    vextest::TempDir dir;
    const std::string first = dir.file("first"), second = dir.file("second");
    ASSERT_EQ(CampTurns(first, 5, 4242, 1), 0);
    ASSERT_EQ(CampTurns(second, 5, 4242, 1), 0);
    const std::string log = vextest::ReadFile(first + "/campturns.log");
    EXPECT_EQ(log, vextest::ReadFile(second + "/campturns.log"));
    // Each turn generated, taken off, scored with the scripted losses and
    // saved, until the campaign is decided.
    int turns = 0;
    for (int turn = 1; turn <= 5; ++turn) {
        const std::string name = "/turn" + std::to_string(turn) + ".tag";
        if (!std::filesystem::exists(first + name)) break;
        ++turns;
        const std::string bytes = vextest::ReadFile(first + name);
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(bytes, vextest::ReadFile(second + name)) << name;
        EXPECT_EQ(ResavedElsewhere(dir, first + name), bytes) << name;
    }
    const std::regex scored("campturns: turn ([0-9]): outcome [0-9]+, winner [0-9]+, state ([0-3])");
    int scoredTurns = 0, lastState = 3;
    for (const std::string& line : Lines(log)) {
        std::smatch m;
        if (!std::regex_search(line, m, scored)) continue;
        ++scoredTurns;
        lastState = std::stoi(m[2]);
    }
    EXPECT_EQ(scoredTurns, turns) << log;
    EXPECT_GE(turns, 3) << log;
    // Five turns, or fewer when one decides the campaign.
    EXPECT_TRUE(turns == 5 || lastState != 3) << log;
    EXPECT_NE(log.find("Takeoff!!"), std::string::npos) << log;
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
}

// The player's flight shoots down an aircraft of the enemy's first flight in
// every scripted turn: each evaluation scores that mission, once, for the
// player's side.
TEST(WholeCampaign, EachTurnsEvaluationScoresThePlayersMission) {
    vextest::TempDir dir;
    const std::string out = dir.file("score");
    ASSERT_EQ(CampTurns(out, 2, 4242, 1), 0);
    const std::vector<std::string> lines = Lines(vextest::ReadFile(out + "/campturns.log"));
    const std::regex destroyed(R"(^SCORE: destroy \[([0-9]+)\] - friendly fire \[0\]$)");
    const std::regex expected(R"(^SCORE: divided by how many they were supposed to kill \[([0-9]+)\]$)");
    int evaluations = 0, assessments = 0, effectiveness = 0;
    for (const std::string& line : lines) {
        std::smatch m;
        if (line == "Campaign System: Evaluating Mission") ++evaluations;
        if (line == "SCORE: Battle Damage Assessment") ++assessments;
        if (line.rfind("SCORE: effectiveness - ", 0) == 0) ++effectiveness;
        if (std::regex_search(line, m, destroyed)) EXPECT_GT(std::stoi(m[1]), 0) << line;
        if (std::regex_search(line, m, expected)) EXPECT_GT(std::stoi(m[1]), 0) << line;
    }
    EXPECT_EQ(evaluations, 2);
    EXPECT_EQ(assessments, evaluations);
    EXPECT_EQ(effectiveness, evaluations);
}

TEST(WholeCampaign, OneTurnsProgressRunsThroughTheGenerationsPointsAndEachSidesStages) {
    vextest::TempDir dir;
    const std::string out = dir.file("progress");
    ASSERT_EQ(CampTurns(out, 1, 4242, 1), 0);
    std::vector<std::pair<int, int>> steps;
    std::istringstream in(vextest::ReadFile(out + "/progress.txt"));
    for (int stage = 0, percent = 0; in >> stage >> percent;) steps.emplace_back(stage, percent);
    ASSERT_FALSE(steps.empty());
    std::vector<int> generation;
    std::vector<std::vector<int>> sides[9];
    for (const auto& [stage, percent] : steps) {
        ASSERT_TRUE(stage >= 0 && stage <= 8) << stage;
        ASSERT_TRUE(percent >= 0 && percent <= 100) << percent;
        if (stage == 2) {
            generation.push_back(percent);
            continue;
        }
        // A side's stage starts at 0 and climbs.
        if (percent == 0 || sides[stage].empty()) sides[stage].emplace_back();
        sides[stage].back().push_back(percent);
    }
    // The generation's own points, in order.
    EXPECT_EQ(generation, (std::vector<int>{0, 5, 20, 30, 70, 100}));
    // Both sides run their stages; the target lists and their priorities
    // reach 100, while the air tasking counts its attempts against the
    // smaller of its aircraft and targets, so it ends where its last
    // attempt falls.
    for (int stage : {6, 7, 8}) {
        ASSERT_EQ(sides[stage].size(), 2u) << "stage " << stage;
        for (const std::vector<int>& run : sides[stage]) {
            EXPECT_EQ(run.front(), 0) << "stage " << stage;
            if (stage != 8) EXPECT_EQ(run.back(), 100) << "stage " << stage;
            EXPECT_GT(run.back(), 0) << "stage " << stage;
            EXPECT_TRUE(std::is_sorted(run.begin(), run.end())) << "stage " << stage;
        }
    }
}

// Three turns in two fresh processes: the same log, no ERROR line, and in
// every turn each side's flights are the missions it planned that turn (the
// step took the last turn's), with its legions placed again.
TEST(WholeCampaign, ThreeTurnsRepeatWithoutAnErrorAndEachTurnPlansAfresh) {
    vextest::TempDir dir;
    const std::string first = dir.file("first"), second = dir.file("second");
    ASSERT_EQ(CampTurns(first, 3, 77, 1), 0);
    ASSERT_EQ(CampTurns(second, 3, 77, 1), 0);
    const std::string log = vextest::ReadFile(first + "/campturns.log");
    EXPECT_EQ(log, vextest::ReadFile(second + "/campturns.log"));
    EXPECT_EQ(Errors(log), "") << log;
    const std::regex planned("^STATUS: Side ([12]): ([0-9]+) placed groups, ([0-9]+) missions planned");
    const std::regex flown("^campturns: turn ([1-3]): side ([12]) missions:(.*)");
    int missions[3] = {}, legions[3] = {}, turns = 0;
    for (const std::string& line : Lines(log)) {
        std::smatch m;
        if (std::regex_search(line, m, planned)) {
            legions[std::stoi(m[1])] = std::stoi(m[2]);
            missions[std::stoi(m[1])] = std::stoi(m[3]);
        } else if (std::regex_search(line, m, flown)) {
            // "type x count" pairs: the theatre's flights of the side.
            int flights = 0;
            const std::string pairs = m[3];
            const std::regex pair("[0-9]+x([0-9]+)");
            for (auto it = std::sregex_iterator(pairs.begin(), pairs.end(), pair); it != std::sregex_iterator(); ++it)
                flights += std::stoi((*it)[1]);
            const int side = std::stoi(m[2]);
            EXPECT_EQ(flights, missions[side]) << line;
            EXPECT_GT(flights, 0) << line;
            EXPECT_GE(legions[side], 5) << line;
            ++turns;
        }
    }
    EXPECT_EQ(turns, 6) << log;
    EXPECT_NE(log.find("Campaign System: Stepping Campaign"), std::string::npos) << log;
}

// Capture the flag (5) needs an unowned air base, which the default theatre
// has none of; a configurable mission (8) is configured, then made again
// from its request.
TEST(WholeCampaign, TheOtherGameTypesGenerateWithoutAnError) {
    for (int type : {2, 3, 4, 5, 6, 8}) {
        vextest::TempDir dir;
        const std::string out = dir.file("type");
        EXPECT_EQ(CampTurns(out, 1, 4242, type), 0) << "game type " << type;
        const std::string log = vextest::ReadFile(out + "/campturns.log");
        EXPECT_NE(log.find(type == 8 ? "Campaign System: Generating Configured Mission"
                                     : "Campaign System: Generating Mission"),
                  std::string::npos)
            << type << "\n" << log;
        EXPECT_EQ(Errors(log), "") << "game type " << type << "\n" << log;
        if (type == 8) EXPECT_NE(log.find("Campaign System: Regenerating Mission"), std::string::npos) << log;
        EXPECT_TRUE(std::filesystem::exists(out + "/turn1.tag")) << type;
    }
}

}  // namespace

// The facade the flight reports through, on a generated campaign of the
// default theatre in this process.
namespace {

class CampaignFacade : public testing::Test {
protected:
    void SetUp() override {
        session_ = std::make_unique<campsession::Session>(vextest::DataSet(), dir_.file("vexsettings.ini"));
        ASSERT_TRUE(session_->Ok());
        campaign_ = &session_->Get();
        campaign_->SetRandomSeed(4242);
        campaign_->SelectGenerationType(Campaign::kCampaign1);
        campaign_->SelectTheatre(0);
        campaign_->SetPlayerSide(2);
        campaign_->GenerateTheatre();
        campaign_->GenerateMission();
    }
    // The aircraft flown by the local player in a side's flights.
    int PlayerSeats(int side) const {
        int seats = 0;
        const TheatreMan& theatre = *campaign_->TheatreMan();
        for (int i = 0; i < theatre.FlightCount(side); ++i)
            if (const AirTaskingOrderElement* flight = theatre.FlightAt(side, i); flight && flight->HasPlayerLineout())
                ++seats;
        return seats;
    }
    vextest::TempDir dir_;
    std::unique_ptr<campsession::Session> session_;
    Campaign* campaign_ = nullptr;
};

TEST_F(CampaignFacade, TheBriefingSeatsOnePlayerInTheChosenMissionTurnAfterTurn) {
    const Squadron* squadron = campaign_->PlayerSquadron(2);
    ASSERT_NE(squadron, nullptr);
    ASSERT_GT(squadron->NumFlights(), 0);
    campaign_->PlayerBriefing()->SelectPlayerMission(0, 1);
    campaign_->PlayerBriefing()->Takeoff();
    const AirTaskingOrderElement* flight = squadron->FlightAt(0);
    ASSERT_EQ(campaign_->Side(2)->PlayerFlight(), flight);
    const WOID id = campaign_->PlayerId();
    EXPECT_EQ(id.GroupNumber(), flight->Id().GroupNumber());
    EXPECT_EQ(id.Member(), 1);  // the aircraft asked for
    EXPECT_EQ(PlayerSeats(2), 1);
    // The next turn's mission takes the seat; the old flight is the computer's.
    campaign_->EvaluateMission(-1);
    campaign_->StepCampaign();
    campaign_->GenerateMission();
    const int last = squadron->NumFlights() - 1;
    ASSERT_GE(last, 0);
    campaign_->PlayerBriefing()->SelectPlayerMission(last, 0);
    EXPECT_EQ(PlayerSeats(2), 1);
    EXPECT_EQ(campaign_->PlayerId().GroupNumber(), squadron->FlightAt(last)->Id().GroupNumber());
}

TEST_F(CampaignFacade, ALossOfTheFlownMissionReachesBothSides) {
    const TheatreMan& theatre = *campaign_->TheatreMan();
    ASSERT_GT(theatre.FlightCount(1), 0);
    const size_t lost = campaign_->Side(1)->OwnLosses().size();
    DestructionRecord record;
    record.victim.Set(theatre.FlightAt(1, 0)->Id().GroupType(), 1, theatre.FlightAt(1, 0)->Id().GroupNumber(), 0);
    record.killerSide = 2;
    record.kind = DestructionRecord::kWeapon;
    campaign_->RecordDestruction(record);
    EXPECT_EQ(campaign_->Side(1)->OwnLosses().size(), lost + 1);
    EXPECT_EQ(campaign_->Side(2)->PlayerTypeKills().size() + campaign_->Side(2)->OtherKills().size(), 1u);
}

// Selection values the player's flight, take-off tells the debriefing its
// size, and a kill by it reaches the mission score and the debriefing.
TEST_F(CampaignFacade, AKillByThePlayersFlightIsScoredAtTheEvaluation) {
    // The user-interface data library makes its singletons as it loads.
    ASSERT_NE(UIDebriefingData::Instance(), nullptr);
    const TheatreMan& theatre = *campaign_->TheatreMan();
    ASSERT_GT(theatre.FlightCount(1), 0);
    campaign_->PlayerBriefing()->SelectPlayerMission(0, 0);
    SideManager& side = *campaign_->Side(2);
    const AirTaskingOrderElement* flight = side.PlayerFlight();
    ASSERT_NE(flight, nullptr);
    const MissionScore& score = side.FlightScore();
    EXPECT_EQ(score.missionType, flight->Mission());
    EXPECT_GT(score.playerFlightValue, 0);
    EXPECT_EQ(score.playerFlightValue % flight->Assigned(), 0);
    EXPECT_GT(score.pointsToDestroy, 0);
    campaign_->PlayerBriefing()->Takeoff();
    EXPECT_EQ(UIDebriefingData::Instance()->NumAircraftAssignedToPlayersFlight(), flight->Assigned());
    const AirTaskingOrderElement* enemy = theatre.FlightAt(1, 0);
    DestructionRecord record;
    record.victim.Set(enemy->Id().GroupType(), 1, enemy->Id().GroupNumber(), 0);
    record.victimType = static_cast<int16_t>(enemy->AircraftType());
    record.aggressor.Set(flight->Id().GroupType(), 2, flight->Id().GroupNumber(), 0);
    record.aggressorType = static_cast<int16_t>(flight->AircraftType());
    record.killerSide = 2;
    record.kind = DestructionRecord::kWeapon;
    campaign_->RecordDestruction(record);
    campaign_->EvaluateMission(-1);
    EXPECT_GT(score.destroyed, 0);
    EXPECT_EQ(score.friendlyFire, 0);
    EXPECT_EQ(score.playerFlightLosses, 0);
    // No flight time recorded: bound to the short flight's 25 percent.
    EXPECT_EQ(UIDebriefingData::Instance()->MissionEffectiveness(), 25);
    EXPECT_EQ(UIDebriefingData::Instance()->BattleDamageAssessment(),
              static_cast<int>(score.BattleDamageAssessment()));
    EXPECT_GT(UIDebriefingData::Instance()->BattleDamageAssessment(), 0);
}

TEST_F(CampaignFacade, ABattleGroupReportedByASideIsReportedForThatSideAlone) {
    auto free = [](StdBattleGroup* record) {
        record->Destroy();
        platform::LowFree(record);
    };
    std::unique_ptr<StdBattleGroup, decltype(free)> group(
        StdBattleGroup::Construct(platform::LowAllocZeroed(StdBattleGroup::kRecordSize)), free);
    ASSERT_TRUE(campaign_->TheatreMan()->AddBattleGroup(group.get(), true, 2));
    const WOID id = group->Id();
    EXPECT_FALSE(campaign_->IsBattleGroupReported(id, 1));
    campaign_->SetBattleGroupReported(id, 1);
    EXPECT_TRUE(campaign_->IsBattleGroupReported(id, 1));
    EXPECT_FALSE(campaign_->IsBattleGroupReported(id, 2));
    // A group the theatre does not hold is never reported.
    WOID other;
    other.Set(4, 2, 9, 255);
    campaign_->SetBattleGroupReported(other, 1);
    EXPECT_FALSE(campaign_->IsBattleGroupReported(other, 1));
    session_.reset();  // the campaign goes before the record it holds
}

}  // namespace
