// The player squadron's pilots, kept by the settings library.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/manager.h"
#include "campaign/side.h"
#include "outside/settings/settings.h"
#include "tests/support/testsupport.h"
#include "theatre/ato.h"
#include "theatre/catc.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"

namespace {

// Drives one side's dealings with the pilots kept in the settings: seating them, crediting flown
// hours, grading approaches and recording losses and kills. The fixture opens a settings store in
// a temporary folder, assigns two pilots, builds a side with stock for one squadron and gives it a
// flight of two. Each test acts on the side and reads the outcome from the pilot records. The
// settings open before the side is built and close after it is gone, because the side seats pilots
// out of them.
constexpr uint16_t kFighter = 40;

class Fighters : public SideTypes {
public:
    // Every object type counts as an aircraft here, even the victim of type 60 in the kill test.
    int Category(int) const override { return kAircraftCategory; }
};

// Outlives a single test, so the tests that read it or install FailTwice clear it first.
std::vector<int> g_attempts;
// A grade table for CATC that notes the attempt number and returns 5 for attempts 1 and 2, then 2
// from attempt 3 on. A caller that flies again on a 5 therefore stops after three.
int FailTwice(int, int, int attempt, int* wire) {
    g_attempts.push_back(attempt);
    *wire = 2;
    return attempt < 3 ? 5 : 2;
}

class SidePilotTest : public testing::Test {
protected:
    SidePilotTest() : manager_(3) {}
    void SetUp() override {
        ASSERT_TRUE(SettingsInit(store_.file("vexsettings.ini").c_str()));
        manager_.SelectGenerationType(1);  // a campaign: its hours are combat hours
        pilots_ = PlayerSquadronSettings();
        ASSERT_NE(pilots_, nullptr);
        ASSERT_TRUE(pilots_->VerifyNumberOfPilots(4));
        pilots_->ClearPilotAssignments();
        ASSERT_TRUE(pilots_->AssignPilotToAircraft(0, 0, true));
        ASSERT_TRUE(pilots_->AssignPilotToAircraft(0, 1, false));
        plan_.playerAircraftType = plan_.playerSquadronAircraftType = kFighter;
        ObjectAvailability record;
        record.type = kFighter;
        record.initialTotal = record.total = 4;
        record.squadronSize = 4;
        plan_.stock.records = {record};
        side_ = std::make_unique<SideManager>(manager_, theatre_, plan_, 1, types_);
        side_->CreateSquadrons();
        ASSERT_NE(side_->PlayerSquadron(), nullptr);
        flight_ = new AirTaskingOrderElement(3, side_->PlayerSquadron(), nullptr);
        flight_->SetSquadron(side_->PlayerSquadron());
        ASSERT_TRUE(flight_->AssignAircraft(2, false));
        flight_->DefineLineout(0);
        // Once AddMission succeeds the side owns the flight, which is why TearDown does not delete
        // it.
        ASSERT_TRUE(side_->AddMission(flight_));
        side_->AssignPilots();
    }
    void TearDown() override {
        // The grade table is set through a static call and would carry over into the next test.
        theatre::CATC::SetGradeTable(nullptr);
        side_.reset();
        SettingsTerm();
    }
    PilotSettings* Seated(int member) { return SideManager::FindPilotSettings(flight_->Lineout(member)->PilotId()); }

    vextest::TempDir store_;
    CampaignManager manager_;
    TheatreMan theatre_;
    SidePlan plan_;
    Fighters types_;
    SquadronSettings* pilots_ = nullptr;
    std::unique_ptr<SideManager> side_;
    AirTaskingOrderElement* flight_ = nullptr;
};

TEST_F(SidePilotTest, TheAssignedPilotsTakeTheirSeats) {
    ASSERT_NE(Seated(0), nullptr);
    EXPECT_EQ(Seated(0)->Player(), 0);
    ASSERT_NE(Seated(1), nullptr);
    EXPECT_EQ(Seated(1)->Player(), 1);
    EXPECT_EQ(SideManager::FindPilotSettings(255), nullptr);
    EXPECT_EQ(SideManager::FindPilotSettings(200), nullptr);  // no such profile
}

TEST_F(SidePilotTest, CrewHoursAreCreditedEvenWhenSillyAndNeverBelowATenth) {
    struct Case {
        int seconds;
        double credited;
        bool error;
    };
    // 21600 s is 6 hours, credited in full although the error is logged; 120 s is 0.033 hours and
    // is raised to 0.1; 5400 s is 1.5 hours as it stands.
    const Case cases[] = {{21600, 6.0, true}, {120, 0.1, false}, {5400, 1.5, false}};
    for (const Case& c : cases) {
        PilotSettings& crew = *Seated(1);
        const double before = crew.CombatHours();
        // SetTimes works in milliseconds, RecordFlightHours in seconds.
        flight_->SetTimes(0, c.seconds * 1000);
        vextest::LogCapture log;
        side_->RecordFlightHours(*flight_, c.seconds);
        EXPECT_NEAR(crew.CombatHours() - before, c.credited, 1e-4) << c.seconds;
        EXPECT_EQ(log.Has("flew silly hours - 6"), c.error) << c.seconds;
    }
}

TEST_F(SidePilotTest, TheCrewFliesThePlannedTimeAndThePlayerHisOwn) {
    PilotSettings& crew = *Seated(1);
    PilotSettings& player = *Seated(0);
    const double crewBefore = crew.CombatHours(), playerBefore = player.CombatHours();
    flight_->SetTimes(0, 3600000);
    // RecordPlayerFlightHours is given no flight, so the player's must be set first. The planned
    // 3600000 ms make 1.0 hour for the crew, the 1800 s flown make 0.5 for the player.
    side_->SetPlayerFlight(flight_);
    side_->RecordPlayerFlightHours(1800);
    EXPECT_NEAR(crew.CombatHours() - crewBefore, 1.0, 1e-4);
    EXPECT_NEAR(player.CombatHours() - playerBefore, 0.5, 1e-4);
}

TEST_F(SidePilotTest, AFailedApproachFliesAnotherWithTheNextAttemptNumber) {
    g_attempts.clear();
    theatre::CATC::SetGradeTable(FailTwice);
    side_->RecordFlightHours(*flight_, 3600);
    // One run of attempts only, though the flight has two seats: the player's pilot does not go
    // through the grade table.
    EXPECT_EQ(g_attempts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Seated(1)->LandingGrade(14), 2);
}

TEST_F(SidePilotTest, ThePlayersPilotIsGradedOnceWhenTheCarrierDidNot) {
    g_attempts.clear();
    theatre::CATC::SetGradeTable(FailTwice);
    PilotSettings& player = *Seated(0);
    side_->RecordFlightHours(*flight_, 3600);
    EXPECT_TRUE(player.ReceivedLandingGrade());
    // FailTwice would give 5 or 2 with wire 2, so grade 3 on wire 1 comes from elsewhere.
    EXPECT_EQ(player.LandingGrade(14), 3);
    EXPECT_EQ(player.LandingWire(14), 1);
    // Graded already: no other attempt.
    side_->RecordFlightHours(*flight_, 3600);
    EXPECT_EQ(player.LandingGrade(13), 0);
    EXPECT_EQ(player.LandingGrade(14), 3);
}

TEST_F(SidePilotTest, AShotDownPilotLeavesFlyingDutyAndKillsAreCredited) {
    PilotSettings& crew = *Seated(1);
    EXPECT_EQ(crew.Status(), 2);
    DestructionRecord loss;
    loss.victim = flight_->Id();
    // The last argument is the member: 1 is the crew's seat, and 0 in the aggressor below is the
    // player's.
    loss.victim.Set(1, 1, flight_->Id().GroupNumber(), 1);
    loss.victimType = kFighter;
    // The game clock must be set before the loss, since the lost pilot is credited up to it: 1800
    // s make 0.5 hours.
    side_->SetGameSeconds(1800);
    side_->RecordDestruction(loss);
    EXPECT_EQ(crew.Status(), 0);
    EXPECT_NEAR(crew.CombatHours(), 0.5, 1e-4);

    PilotSettings& player = *Seated(0);
    const int kills = player.KillCredited(0);
    DestructionRecord kill;
    kill.victim.Set(2, 2, 4, 0);
    kill.aggressor.Set(1, 1, flight_->Id().GroupNumber(), 0);
    kill.victimType = 60;
    kill.killerSide = 1;
    side_->RecordDestruction(kill);
    EXPECT_EQ(player.KillCredited(0), kills + 1);
}

}  // namespace
