/*
 * Runs the library's five singletons through their setters, getters and resets, then the detail
 * classes they hold and the handling of values outside their tables. The fixture keeps references
 * to the singletons and clears them again after each test. Tests that need object categories, grid
 * squares or coordinates swap in program functions, by FakeProgram or by hand, and must put the
 * old ones back, since clearing the singletons does not. Some calls reach across singletons:
 * escort data set on the briefing also sets the escort flag of the common data.
 */
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "shell/woflags.h"
#include "tests/support/testsupport.h"
#include "tests/uidata/fakeprog.h"
#include "uidata/uidata.h"
#include "world/waypoint.h"

namespace {

using uitest::FakeProgram;

// Every singleton starts each test from its reset state.
class Brieflib : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
    static void ResetAll() {
        UICampaignBriefingData::Instance()->ResetMission();
        UIMissionPlanningData::Instance()->ResetMission();
        UIBriefingData::Instance()->ResetMission();
        UIDebriefingData::Instance()->ResetMission();
        UICommonData::Instance()->ResetMission();
    }
    // The references are bound when the fixture object is built, so all five instances must exist
    // then. They are not rebound within a test: after a Destroy this reference must not be used,
    // and Instance() has to be asked again.
    UICommonData& common = *UICommonData::Instance();
    UIBriefingData& briefing = *UIBriefingData::Instance();
    UICampaignBriefingData& campaign = *UICampaignBriefingData::Instance();
    UIDebriefingData& debriefing = *UIDebriefingData::Instance();
    UIMissionPlanningData& planning = *UIMissionPlanningData::Instance();
};

// ---- frame ---------------------------------------------------------------------

// The library is loaded with the test program, so its singletons exist.
TEST_F(Brieflib, SingletonsLiveFromLoadWithNothingSet) {
    EXPECT_STREQ(kUINotAvailable, "NOT AVAILABLE");
    // EXPECT_EQ on two char pointers compares addresses. A text that was never set must be the
    // shared constant itself, not an equal copy, so callers can recognise it by pointer.
    EXPECT_EQ(common.TargetName(), kUINotAvailable);
    EXPECT_EQ(briefing.Dawn(), kUINotAvailable);
    // Time on station differs from the other texts here: not set means null, so a reader must
    // check before using it.
    EXPECT_EQ(briefing.TimeOnStation(), nullptr);
    EXPECT_EQ(debriefing.FlightTime(), kUINotAvailable);
}

TEST_F(Brieflib, ResetMissionClearsTheMissionData) {
    UICommonData::Instance()->SetPlayerMissionIndex(0x1203);
    EXPECT_EQ(UICommonData::Instance()->PlayerMissionIndex(), 3);  // the low byte
    UIDebriefingData::Instance()->SetMissionEffectiveness(75);
    UICommonData::Instance()->ResetMission();
    UIDebriefingData::Instance()->ResetMission();
    EXPECT_EQ(UICommonData::Instance()->PlayerMissionIndex(), 0);
    EXPECT_EQ(UIDebriefingData::Instance()->MissionEffectiveness(), 0);
    EXPECT_EQ(UIDebriefingData::Instance()->PlayerMissionResult(), -1);
}

// The test program exports none of the three functions.
TEST_F(Brieflib, MissingProgramFunctionsStayUnbound) {
    EXPECT_EQ(UIBoundProgramFunctions().is, nullptr);
    EXPECT_EQ(UIBoundProgramFunctions().getUTMFromXY, nullptr);
    EXPECT_EQ(UIBoundProgramFunctions().getLatLongFromXY, nullptr);
}

// A program that never asks (a data tool) hears nothing; one that asks
// hears it once, however often it asks.
TEST_F(Brieflib, AMissingFunctionIsSaidWhenFirstWantedAndOnce) {
    // Asking in a child process does not use up the one message for the tests that follow here.
    // Each failed check exits with a code of its own, and code 0 means all of them passed.
    const vextest::ChildResult child = vextest::RunInChild([] {
        vextest::LogCapture log;
        if (!log.With("ERROR:").empty()) _exit(1);
        char zone[3];
        int easting = 1, northing = 1;
        UIGetUTM(100, 200, zone, &easting, &northing);
        UIGetUTM(100, 200, zone, &easting, &northing);
        if (std::string(zone) != "??" || easting != 0 || northing != 0) _exit(2);
        if (UIIs(1, 1)) _exit(3);
        const auto errors = log.With("ERROR:");
        if (errors.size() != 2 || errors[0].find("GetUTMFromXY") == std::string::npos) _exit(4);
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.code, 0);
}

TEST_F(Brieflib, DestroyEmptiesTheInstanceAndCreateMakesAFreshOne) {
    common.SetTargetName("Bridge");
    UICommonData::Destroy();
    EXPECT_EQ(UICommonData::Instance(), nullptr);
    // Must run before the test ends: TearDown calls ResetMission through Instance(), which is null
    // between Destroy and Create.
    UICommonData::Create();
    ASSERT_NE(UICommonData::Instance(), nullptr);
    EXPECT_EQ(UICommonData::Instance()->TargetName(), kUINotAvailable);
}

TEST_F(Brieflib, TextRule) {
    common.SetTargetName(nullptr);
    EXPECT_EQ(common.TargetName(), kUINotAvailable);
    common.SetTargetName(kUINotAvailable);
    EXPECT_EQ(common.TargetName(), kUINotAvailable);
    common.SetTargetName("");
    EXPECT_STREQ(common.TargetName(), "");
    EXPECT_NE(common.TargetName(), kUINotAvailable);
    char source[] = "Bridge 4";
    common.SetTargetName(source);
    source[0] = 'X';  // an owned copy, not the caller's text
    EXPECT_STREQ(common.TargetName(), "Bridge 4");
    // Set from its own text: copied before the old one goes (ASan sees a
    // use after free otherwise).
    common.SetTargetName(common.TargetName());
    EXPECT_STREQ(common.TargetName(), "Bridge 4");
}

TEST_F(Brieflib, TimeTexts) {
    // Hours are not cut at 24 and may take three digits: 360000 / 3600 is 100, so the text needs
    // nine characters and its terminator.
    const struct {
        int seconds;
        const char* text;
    } cases[] = {{0, "00:00:00"}, {86399, "23:59:59"}, {86400, "24:00:00"}, {360000, "100:00:00"}};
    for (const auto& c : cases) {
        common.SetTakeOffTime(c.seconds);
        EXPECT_STREQ(common.TakeOffTime(), c.text) << c.seconds;
        debriefing.SetFlightTime(c.seconds);
        EXPECT_STREQ(debriefing.FlightTime(), c.text) << c.seconds;
    }
}

TEST_F(Brieflib, ThreatLevels) {
    // Below 50 is level 0, from 50 to 129 level 1, and from 130 up level 2; a negative value is
    // level 0. Each argument takes the value one place further on, so for i = 2 the threats get
    // 129, 130 and -10, levels 1, 2 and 0, and a mixed-up argument shows.
    const int raw[] = {49, 50, 129, 130, -10};
    const int level[] = {0, 1, 1, 2, 0};
    for (int i = 0; i < 5; ++i) {
        briefing.SetThreats(raw[i], raw[(i + 1) % 5], raw[(i + 2) % 5]);
        EXPECT_EQ(briefing.AirToAirThreat(), level[i]) << raw[i];
        EXPECT_EQ(briefing.GroundToAirThreat(), level[(i + 1) % 5]);
        EXPECT_EQ(briefing.EWThreat(), level[(i + 2) % 5]);
        debriefing.SetJointRivetThreat(raw[i], raw[i], raw[i]);
        EXPECT_EQ(debriefing.JointRivetGroundToAirThreat(), level[i]) << raw[i];
    }
}

// ---- common data ----------------------------------------------------------------

TEST_F(Brieflib, CommonDataKeepsLowBytesAndTheClock) {
    // Counts and indexes keep their low byte: 300 - 256 is 44, -1 becomes 255, and 260 escorted
    // aircraft become 4.
    common.SetNumPlayerSquadronAircraft(300);
    EXPECT_EQ(common.NumPlayerSquadronAircraft(), 44);
    common.SetPlayerMissionIndex(-1);
    EXPECT_EQ(common.PlayerMissionIndex(), 255);
    common.SetTime({3, 7, 45000});
    EXPECT_EQ(common.Day(), 3);
    EXPECT_EQ(common.Cycle(), 7);
    EXPECT_STREQ(common.CycleStartTime(), "12:30:00");
    common.SetEscortedData("Strike", "A-6E", 260, 2, 5);
    EXPECT_EQ(common.NumEscortedAircraft(), 4);
    EXPECT_EQ(common.EscortingToWaypoint(), 5);
}

TEST_F(Brieflib, CommonResetClearsEverythingTheTheatreBoundsToo) {
    EXPECT_EQ(common.EscortingFromWaypoint(), -1);
    EXPECT_EQ(common.EscortingToWaypoint(), -1);
    common.SetTheaterSize(1, 2, 3, 4);
    common.SetTime({3, 7, 45000});
    common.SetIsEscort(true);
    common.SetEscortedData("Strike", "A-6E", 2, 1, 3);
    common.ResetMission();
    EXPECT_EQ(common.TheaterUpperLeftX() | common.TheaterUpperLeftY() | common.TheaterLowerRightX() |
                  common.TheaterLowerRightY(),
              0);
    EXPECT_EQ(common.Day(), 0);
    EXPECT_FALSE(common.IsEscort());
    EXPECT_EQ(common.EscortingFromWaypoint(), -1);
    EXPECT_EQ(common.EscortedMissionName(), kUINotAvailable);
    EXPECT_EQ(common.CycleStartTime(), kUINotAvailable);
}

// ---- briefing data ----------------------------------------------------------------

TEST_F(Brieflib, MaximumFuelSetsHalfAsMinimum) {
    // Half is taken in whole numbers and rounds toward zero: 12345 gives 6172 and -5 gives -2,
    // where a right shift would give -3.
    briefing.SetMaximumFuel(12345);
    EXPECT_EQ(briefing.MaximumFuel(), 12345);
    EXPECT_EQ(briefing.MinimumFuel(), 6172);
    briefing.SetMaximumFuel(-5);
    EXPECT_EQ(briefing.MinimumFuel(), -2);
    // A later SetMaximumFuel replaces a minimum set by hand, so a caller who wants another minimum
    // must set it after the maximum.
    briefing.SetMinimumFuel(100);
    briefing.SetMaximumFuel(1000);
    EXPECT_EQ(briefing.MinimumFuel(), 500);
}

TEST_F(Brieflib, EscortDataWithoutAircraft) {
    common.SetIsEscort(true);
    briefing.SetEscortData("F-14A", 0, "Viper", 3, 5, false);
    // With a count of 0 the names passed in are dropped and both waypoints become 255. HasEscort
    // still answers true: it is the opposite of the last argument and does not depend on the
    // count.
    EXPECT_TRUE(briefing.HasEscort());
    EXPECT_EQ(briefing.NumEscortAircraft(), 0);
    EXPECT_EQ(briefing.EscortAircraftName(), kUINotAvailable);
    EXPECT_EQ(briefing.EscortCallsign(), kUINotAvailable);
    EXPECT_EQ(briefing.EscortStartWaypoint(), 255);
    EXPECT_EQ(briefing.EscortEndWaypoint(), 255);
    EXPECT_FALSE(common.IsEscort());
}

TEST_F(Brieflib, EscortDataOfThePlayersOwnEscortFlight) {
    // Here the last argument is true: the player's flight is the escort, so HasEscort is false,
    // while number, names and waypoints are stored all the same. 261 keeps its low byte, 5.
    briefing.SetEscortData("F-14A", 4, "Viper", 3, 261, true);
    EXPECT_FALSE(briefing.HasEscort());
    EXPECT_EQ(briefing.NumEscortAircraft(), 4);
    EXPECT_STREQ(briefing.EscortAircraftName(), "F-14A");
    EXPECT_STREQ(briefing.EscortCallsign(), "Viper");
    EXPECT_EQ(briefing.EscortStartWaypoint(), 3);
    EXPECT_EQ(briefing.EscortEndWaypoint(), 5);  // the low byte
    EXPECT_TRUE(common.IsEscort());
}

TEST_F(Brieflib, WeatherCeilingsAndWind) {
    // Cover counts by its low byte: 0x102 is type 2 and 0x100 is type 0. Type 0 gives a ceiling of
    // 50000 whatever the altitude; otherwise the altitude is rounded to the nearest thousand, so
    // 2499 gives 2000 and 2500 gives 3000. 65535 gives 66000, which no longer fits in 16 bits.
    const struct {
        int cover;
        uint16_t altitude;
        int ceiling;
        int type;
    } cases[] = {{0, 2499, 50000, 0}, {1, 2499, 2000, 1}, {1, 2500, 3000, 1}, {0x102, 65535, 66000, 2},
                 {0x100, 2500, 50000, 0}};
    for (const auto& c : cases) {
        UIMetReading weather;
        weather.cloudCover = c.cover;
        weather.cloudAltitude = c.altitude;
        // Wind loses its fraction toward zero: 12.9 becomes 12 and -40.7 becomes -40, not -41.
        weather.groundWindSpeed = 12.9f;
        weather.groundWindDirection = -40.7f;
        weather.visibility = 9;
        briefing.SetMetData(weather);
        EXPECT_EQ(briefing.CloudCeiling(), c.ceiling) << c.cover << " " << c.altitude;
        EXPECT_EQ(briefing.CloudType(), c.type);
        EXPECT_EQ(briefing.WindSpeed(), 12);
        EXPECT_EQ(briefing.WindDirection(), -40);
        EXPECT_EQ(briefing.Visibility(), 9);
    }
}

TEST_F(Brieflib, ResetKeepsTheWeatherAndClearKeepsThePlan) {
    UIMetReading weather;
    weather.cloudCover = 1;
    weather.cloudAltitude = 4100;
    briefing.SetMetData(weather);
    briefing.SetMaximumFuel(9000);
    briefing.WindOverDeck(25);
    briefing.TimeOnStation(2700);
    EXPECT_STREQ(briefing.TimeOnStation(), "00:45:00");
    briefing.AddMissionTarget(17);
    briefing.AddMissionSummary(new UIMissionSummary);
    // ClearMissionData drops the time on station and the target counts but keeps fuel, deck wind
    // and summaries. ResetMission below drops those too, yet keeps the weather, where the altitude
    // of 4100 was rounded to 4000.
    briefing.ClearMissionData();
    EXPECT_EQ(briefing.TimeOnStation(), nullptr);
    EXPECT_EQ(briefing.MissionTargetTypeCount(17), 0);
    EXPECT_EQ(briefing.MaximumFuel(), 9000);
    EXPECT_EQ(briefing.WindOverDeck(), 25);
    EXPECT_EQ(briefing.NumMissionSummaries(), 1);
    briefing.ResetMission();
    EXPECT_EQ(briefing.CloudCeiling(), 4000);
    EXPECT_EQ(briefing.MaximumFuel(), 0);
    EXPECT_EQ(briefing.WindOverDeck(), 0);
    EXPECT_EQ(briefing.NumMissionSummaries(), 0);  // freed: the leak check sees it otherwise
}

TEST_F(Brieflib, MissionSummariesAreOwnedAndCopiedWhole) {
    auto* summary = new UIMissionSummary;
    summary->SetAircraftNumbers(260, 3);
    summary->SetMission(7, "CAP", "Combat air patrol");
    summary->SetTargetName("Station 2");
    // From here the briefing data owns the summary and returns the very same pointer.
    // ClearMissionSummary frees it, so it must not be used after that call; the checks that follow
    // go to the copy, whose texts are its own.
    briefing.AddMissionSummary(summary);
    ASSERT_EQ(briefing.MissionSummary(0), summary);
    EXPECT_EQ(summary->NumAircraftAllocated(), 4);
    EXPECT_EQ(summary->NumAircraftRecommended(), 3);
    UIMissionSummary copy;
    copy = *summary;
    briefing.ClearMissionSummary();
    EXPECT_STREQ(copy.LongMissionName(), "Combat air patrol");
    EXPECT_STREQ(copy.TargetName(), "Station 2");
    EXPECT_EQ(copy.EscortedAircraft(), kUINotAvailable);
    EXPECT_EQ(copy.MissionType(), 7);
}

// ---- campaign briefing data ----------------------------------------------------------

TEST_F(Brieflib, OrdnanceListGrowsToTheHighestType) {
    // The list is indexed by object type, so type 7 makes it eight long and leaves 0 to 6 at zero.
    // A lower type afterwards does not change the length. Counts keep their low 16 bits: 0x10001
    // becomes 1.
    campaign.RecordOrdnanceReplacements(7, 3);
    EXPECT_EQ(campaign.NumOrdnanceTypesArrivedToday(), 8);
    EXPECT_EQ(campaign.OrdnanceArrivedToday(7), 3);
    for (int type = 0; type < 7; ++type) EXPECT_EQ(campaign.OrdnanceArrivedToday(type), 0);
    campaign.RecordOrdnanceReplacements(2, 0x10001);
    EXPECT_EQ(campaign.NumOrdnanceTypesArrivedToday(), 8);
    EXPECT_EQ(campaign.OrdnanceArrivedToday(2), 1);
}

TEST_F(Brieflib, ReplacementsAndTheirResetValues) {
    // A new object and a reset one differ: the expected replacements are 0 after construction but
    // 255 after ResetMission. The fixture has already reset the singleton, so the first value
    // needs an object of its own.
    UICampaignBriefingData fresh;
    EXPECT_EQ(fresh.NextExpectedPlayerSquadronReplacements(), 0);
    EXPECT_EQ(fresh.DaysUntilOrdnanceArrive(), 255);
    campaign.RecordAircraftReplacements(17, 2);
    // Aircraft records are appended, not indexed by type: type 18 is the second record and is read
    // at index 1. 300 keeps its low byte, 44.
    campaign.RecordAircraftReplacements(18, 300);
    EXPECT_EQ(campaign.NumAircraftReplacementsToday(), 2);
    EXPECT_EQ(campaign.AircraftReplacementsToday(1), 44);
    campaign.AddHotNode(2, "Depot", 10, 20);
    EXPECT_STREQ(campaign.HotNode(2, 0)->Name(), "Depot");
    campaign.ResetMission();
    EXPECT_EQ(campaign.NextExpectedPlayerSquadronReplacements(), 255);
    EXPECT_EQ(campaign.NumAircraftReplacementsToday(), 0);
    EXPECT_EQ(campaign.NumHotNodes(2), 0);
}

// ---- debriefing data -------------------------------------------------------------------

TEST_F(Brieflib, MissionResultFromEffectiveness) {
    EXPECT_EQ(debriefing.PlayerMissionResult(), -1);
    // Each result covers 20 points, upper bound included: (e - 1) / 20 in whole numbers gives 0
    // for 20, 1 for 21, 4 for 100 and 5 for 101. An effectiveness of 0 also gives 0, which differs
    // from the -1 of a mission not yet rated.
    const int e[] = {0, 1, 20, 21, 100, 101};
    const int result[] = {0, 0, 0, 1, 4, 5};
    for (int i = 0; i < 6; ++i) {
        debriefing.SetMissionEffectiveness(e[i]);
        EXPECT_EQ(debriefing.PlayerMissionResult(), result[i]) << e[i];
        EXPECT_EQ(debriefing.MissionEffectiveness(), e[i]);
    }
}

TEST_F(Brieflib, SumsAskIsOnlyAboutCountedTypes) {
    FakeProgram program;
    program.categories = {{5, WOFlags::kAircraft}, {9, WOFlags::kGroundForce}, {12, WOFlags::kNaval}};
    debriefing.RecordPlayerFlightKill(5);
    debriefing.RecordPlayerFlightKill(5);
    debriefing.RecordPlayerFlightKill(9);
    FakeProgram::isCalls = 0;
    EXPECT_EQ(debriefing.FlightEnemyDestroyedAircraft(), 2);
    EXPECT_EQ(FakeProgram::isCalls, 2);  // types 5 and 9 only, not the 398 empty ones
    EXPECT_EQ(debriefing.FlightEnemyDestroyedVehicles(), 1);
    EXPECT_EQ(debriefing.FlightEnemyDestroyedNavalVessels(), 0);
    // Given a mask, PlayerFlightKills sums the types it covers, here both, so 2 + 1; given an
    // object type it reads that type's count.
    EXPECT_EQ(debriefing.PlayerFlightKills(WOFlags::FromBytes(0, 0x70, 3, 0xFF)), 3);
    FakeProgram::isCalls = 0;
    EXPECT_EQ(debriefing.PlayerFriendlyDestroyedAircraft(), 0);
    EXPECT_EQ(FakeProgram::isCalls, 0);
}

TEST_F(Brieflib, WithoutTheProgramsIsTheSumsCountNothing) {
    // No FakeProgram restores the functions here, so the last line has to. The checks are EXPECT
    // and not ASSERT, since a failed ASSERT would return before that line and leave these
    // functions bound for later tests.
    const UIProgramFunctions old = UISetProgramFunctions({});
    debriefing.RecordPlayerFlightKill(5);
    EXPECT_EQ(debriefing.FlightEnemyDestroyedAircraft(), 0);
    EXPECT_EQ(debriefing.PlayerFlightKills(5), 1);
    UISetProgramFunctions(old);
}

// A deviation: the table stops at 255 instead of wrapping to 0.
TEST_F(Brieflib, CountsStopAt255) {
    for (int i = 0; i < 256; ++i) debriefing.RecordPlayerFlightKill(7);
    EXPECT_EQ(debriefing.PlayerFlightKills(7), 255);
    for (int i = 0; i < 300; ++i) briefing.AddMissionTarget(399);
    EXPECT_EQ(briefing.MissionTargetTypeCount(399), 255);
}

TEST_F(Brieflib, PlayerSideChoosesTheLossTables) {
    FakeProgram program;
    program.categories = {{3, WOFlags::kAircraft}};
    debriefing.RecordLosses(1, 3);
    debriefing.RecordLosses(2, 3);
    debriefing.RecordLosses(2, 3);
    debriefing.RecordLosses(7, 3);
    debriefing.SetPlayerSide(2);
    EXPECT_EQ(debriefing.FriendlyDestroyedAircraft(), 2);
    EXPECT_EQ(debriefing.EnemyDestroyedAircraft(), 1);
    debriefing.SetPlayerSide(3);
    EXPECT_EQ(debriefing.EnemyDestroyedAircraft(), 1);  // side 7
    EXPECT_EQ(debriefing.FriendlyDestroyedAircraft(), 0);
    debriefing.ResetMission();
    debriefing.RecordLosses(7, 3);
    EXPECT_EQ(debriefing.FriendlyDestroyedAircraft(), 1);  // both sides 7 after a reset
    EXPECT_EQ(debriefing.EnemyDestroyedAircraft(), 1);
}

TEST_F(Brieflib, DeathLandingAndFrontLines) {
    // A null weapon still stores type and reason but does not mark the player as shot down; a
    // named weapon does.
    debriefing.RecordPlayerDeath(1, 2, nullptr);
    EXPECT_FALSE(debriefing.PlayerWasShotDown());
    EXPECT_EQ(debriefing.NameOfWeaponThatKilledPlayer(), kUINotAvailable);
    EXPECT_EQ(debriefing.CasualtyType(), 1);
    EXPECT_EQ(debriefing.CasualtyReason(), 2);
    debriefing.RecordPlayerDeath(3, 4, "SA-6");
    debriefing.RecordPlayerDeath(3, 4, nullptr);
    EXPECT_TRUE(debriefing.PlayerWasShotDown());  // never cleared there
    debriefing.RecordTroopLanding(nullptr);
    EXPECT_TRUE(debriefing.LandingOccured());
    debriefing.RecordStalemate(nullptr);
    debriefing.RecordAlliedAdvance("Kaesong");
    EXPECT_STREQ(debriefing.StalemateAt(0), "NOT AVAILABLE");
    EXPECT_STREQ(debriefing.AlliedAdvancedAt(0), "Kaesong");
    debriefing.RecordCampaignState(UIDebriefingData::kStalemate, 4);
    EXPECT_TRUE(debriefing.CampaignOver());
    debriefing.ResetMission();
    EXPECT_EQ(debriefing.NumStalemates() + debriefing.NumAlliedAdvances() + debriefing.NumEnemyAdvances(), 0);
    EXPECT_FALSE(debriefing.CampaignOver());
    EXPECT_FALSE(debriefing.PlayerWasShotDown());
}

// ---- planning data ---------------------------------------------------------------------

TEST_F(Brieflib, ClosestSurfaceThreat) {
    EXPECT_EQ(planning.ClosestSurfaceThreatToPoint(0, 0), nullptr);
    auto* far = new UISurfaceThreatDetails("Far", 10000, 0);
    planning.AddSurfaceThreat(far, 0);
    EXPECT_EQ(planning.ClosestSurfaceThreatToPoint(0, 0), nullptr);  // 10000 is out of reach
    auto* sixty = new UISurfaceThreatDetails("Sixty", 60, 0);
    auto* fifty = new UISurfaceThreatDetails("Fifty", 0, 50);
    auto* fiftyToo = new UISurfaceThreatDetails("Fifty too", -50, 0);
    planning.AddSurfaceThreat(sixty, 1);
    // This threat and the next both lie 50 away from the origin. The one in list 3 wins although
    // the one in list 5 was added first, so the tie goes by list order and not by time of adding.
    planning.AddSurfaceThreat(fiftyToo, 5);
    planning.AddSurfaceThreat(fifty, 3);
    EXPECT_EQ(planning.ClosestSurfaceThreatToPoint(0, 0), fifty);
    // The bound starts afresh: a second point finds its own nearest.
    EXPECT_EQ(planning.ClosestSurfaceThreatToPoint(9000, 0), far);
    EXPECT_EQ(planning.ClosestSurfaceThreatToPoint(60, 10), sixty);
}

TEST_F(Brieflib, The101stSurfaceThreatGrowsTheListBy100) {
    // BLOCKLIST is set before the first add so that each growth is logged. The first add takes the
    // list from 0 to 100 places and the 101st to 200. The 800 bytes are 100 pointers of 8 bytes,
    // so the expected text needs a 64-bit build.
    vextest::ScopedEnv report("BLOCKLIST", "1");
    vextest::LogCapture log;
    for (int i = 0; i < 101; ++i) planning.AddSurfaceThreat(new UISurfaceThreatDetails("SAM", i, 0), 4);
    EXPECT_EQ(planning.NumSurfaceThreats(4), 101);
    EXPECT_TRUE(log.Has("from 0(0 bytes) to 100(")) << log.All();
    EXPECT_TRUE(log.Has("from 100(800 bytes) to 200(")) << log.All();
}

TEST_F(Brieflib, WipeTakesOnlyTheRoutes) {
    Waypoint waypoint;
    planning.AddMainFlightWaypoint(waypoint);
    planning.AddEscortFlightWaypoint(waypoint);
    planning.AddObjective("Bridge", 1, 2, 2);
    planning.AddFEBAPoint(5, 6, 1);
    planning.AddSurfaceThreat(new UISurfaceThreatDetails("SAM", 0, 0), 2);
    planning.AddAWACS(1, 2, 300, 1);
    planning.WipeWaypointData();
    EXPECT_EQ(planning.NumMainFlightWaypoints() + planning.NumEscortFlightWaypoints(), 0);
    EXPECT_EQ(planning.NumObjectives(2), 1);
    EXPECT_EQ(planning.NumFEBAPoints(), 1);
    EXPECT_EQ(planning.NumSurfaceThreats(2), 1);
    EXPECT_EQ(planning.AWACS(1, 0)->Range(), 300);
    planning.ResetMission();
    EXPECT_EQ(planning.NumObjectives(2) + planning.NumFEBAPoints() + planning.NumAWACS(1), 0);
}

// ---- detail classes ----------------------------------------------------------------------

TEST_F(Brieflib, WaypointDetailsConvertUnits) {
    FakeProgram program;
    Waypoint waypoint;
    // The expected values fit metres per second to knots, 100 * 1.94 = 194, and metres to feet,
    // 1000 * 3.28 = 3280, both cut to whole numbers.
    waypoint.speed = 100;
    // Raw positions hold 256 steps per unit: -256 is -1, 511 is 1 after the fraction is cut, and
    // 1000 << 8 is 1000.
    waypoint.position = WOPosition::FromRaw(-256, 511, 1000 << 8);
    waypoint.type = 2;
    waypoint.formation = 6;
    const UIWaypointDetails details(waypoint);
    EXPECT_EQ(details.WaypointSpeed(), 194);
    EXPECT_EQ(details.WaypointAltitude(), 3280);
    EXPECT_EQ(details.Position().X(), -1);
    EXPECT_EQ(details.Position().Y(), 1);
    EXPECT_EQ(details.WaypointType(), 2);
    EXPECT_EQ(details.FormationType(), 6);
    EXPECT_STREQ(details.UTMZone(), "CK");
    // The fake wraps x = -1 to 99999, and its latitude is y / 1000, so y = 1 gives 0.001.
    EXPECT_EQ(details.UTM().X(), 99999);
    EXPECT_FLOAT_EQ(details.Latitude(), 0.001f);
    waypoint.position = WOPosition::FromRaw(0, 0, -10 * 256);
    EXPECT_EQ(UIWaypointDetails(waypoint).WaypointAltitude(), -32);
}

TEST_F(Brieflib, GridSquareWithoutTheProgramReadsQuestionMarks) {
    const UIProgramFunctions old = UISetProgramFunctions({});
    const UISurfaceThreatDetails threat("SAM", 500, 600);
    EXPECT_STREQ(threat.UTMZone(), "??");
    EXPECT_EQ(threat.UTM().X(), 0);
    // A program that writes no letter still gives a zone of two characters.
    UISetProgramFunctions({nullptr, [](int, int, char* column, char* row, int* e, int* n) {
                               *column = '\0';
                               *row = 'i';
                               *e = *n = 7;
                           },
                           nullptr});
    // Neither the null character, which would end the text at once, nor the 'i' reaches the zone:
    // both places read '?', while the numbers are taken over as given.
    const UISurfaceThreatDetails odd("SAM", 500, 600);
    EXPECT_STREQ(odd.UTMZone(), "??");
    EXPECT_EQ(odd.UTM().Y(), 7);
    UISetProgramFunctions(old);
}

TEST_F(Brieflib, SurfaceThreatTypeBits) {
    FakeProgram program;
    UISurfaceThreatDetails group(nullptr, 100, 200);
    EXPECT_STREQ(group.Name(), "NOT AVAILABLE");
    WOFlags flags;
    // A group collects the type bits of all its components, and a later call keeps what earlier
    // ones added. These five give 176, which is 128 + 32 + 16; the two calls after the loop add 64
    // and 8, for 248.
    const int components[][3] = {{2, 1, 1}, {2, 1, 2}, {2, 1, 4}, {16, 0, 0}, {2, 2, 3}};
    for (const auto& c : components) {
        flags.Set(c[0], c[1], c[2]);
        group.AddTypeInfo(0, flags);
    }
    EXPECT_EQ(group.UIType(), 176);
    flags.Set(32, 9, 5);
    group.AddTypeInfo(0, flags);
    flags.Set(2, 4, 7);
    group.AddTypeInfo(0, flags);
    EXPECT_EQ(group.UIType(), 176 + 64 + 8);
    EXPECT_STREQ(group.UTMZone(), "CK");
    EXPECT_EQ(group.UTM().Y(), 200);
}

// ---- values outside the tables ---------------------------------------------------------------

TEST_F(Brieflib, OutOfTableValuesAreRefusedWithOneWarningPerSite) {
    vextest::LogCapture log;
    // Seven calls in the loop are refused, three times each. A warning belongs to its place in the
    // code, so the repeats are silent and at least seven different texts are logged.
    for (int i = 0; i < 3; ++i) {
        briefing.AddMissionTarget(400);
        EXPECT_EQ(briefing.MissionTargetTypeCount(400), 0);
        campaign.AddHotNode(8, "Depot", 0, 0);
        planning.AddObjective("Bridge", 0, 0, -1);
        planning.AddSurfaceThreat(new UISurfaceThreatDetails("SAM", 0, 0), 9);  // destroyed, not leaked
        debriefing.RecordLosses(8, 1);
        debriefing.SetPlayerSide(9);
    }
    // Reading past the end gives a neutral value by kind of result: null for an object, the shared
    // constant for a text, 0 for a count.
    EXPECT_EQ(campaign.NumHotNodes(8), 0);
    EXPECT_EQ(campaign.HotNode(0, 3), nullptr);
    EXPECT_EQ(briefing.MissionSummary(0x10000), nullptr);
    EXPECT_EQ(debriefing.AlliedAdvancedAt(2), kUINotAvailable);
    EXPECT_EQ(planning.NumObjectives(-1), 0);
    EXPECT_EQ(campaign.AircraftReplacementsToday(0), 0);
    // The player side stayed 7, so its sums still find side 7.
    FakeProgram program;
    program.categories = {{1, WOFlags::kAircraft}};
    debriefing.RecordLosses(7, 1);
    EXPECT_EQ(debriefing.FriendlyDestroyedAircraft(), 1);
    // Each site refused three times and said so once.
    const auto warnings = log.With("WARNING:");
    for (size_t i = 0; i < warnings.size(); ++i)
        for (size_t j = i + 1; j < warnings.size(); ++j) EXPECT_NE(warnings[i], warnings[j]);
    EXPECT_GE(warnings.size(), 7u) << log.All();
    EXPECT_TRUE(log.Has("AddMissionTarget: object type 400 is outside 0-399")) << log.All();
}

}  // namespace
