/*
 * Checks a campaign manager through its life: selecting a theatre, configuring and generating
 * missions, judging a turn, stepping, and saving and loading. Tests of loading write single tags
 * with Record() or a whole campaign with Saved(), feed the bytes to LoadInto() and look at what
 * the manager kept; comparing two Saved() results serves as a comparison of the state that is
 * saved. Calls to the sides are observed through CampaignSideRecords subclasses that write them
 * down. Progress reports go to the shared list g_progress, which a test must clear before the
 * calls it wants to measure.
 */
#include "campaign/manager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "campaign/brief.h"
#include "outside/fieldbook/fieldbook.h"
#include "outside/settings/settings.h"
#include "outside/tessel/tessel.h"
#include "tests/support/testsupport.h"
#include "theatre/airfield.h"
#include "theatre/ato.h"
#include "theatre/gndgroup.h"
#include "theatre/stdbgrp.h"
#include "theatre/tactsea.h"
#include "theatre/theatrmn.h"

namespace {

// The reports as (stage, percent), in the order they came. The manager's handler fills it and so
// does SideCalls below, which shows where the sides' work falls among the manager's own reports.
std::vector<std::pair<int, int>> g_progress;
void Record(int stage, int percent) { g_progress.emplace_back(stage, percent); }

class CampaignManagerTest : public testing::Test {
protected:
    void SetUp() override {
        g_progress.clear();
        campaignprogress::SetHandler(Record);
    }
    // The handler is taken off again so that later tests outside this fixture do not add to the
    // list.
    void TearDown() override { campaignprogress::SetHandler(nullptr); }
};

std::vector<uint8_t> Saved(const CampaignManager& manager) {
    Fieldbook file;
    file.OpenForWrite();
    manager.SaveWithinScope(file);
    return file.Bytes();
}

// False means either that the bytes could not be opened or that the manager refused the record;
// tests that expect a refusal also look at the log to tell which.
bool LoadInto(CampaignManager& manager, const std::vector<uint8_t>& bytes) {
    Fieldbook file;
    if (!file.OpenForRead(bytes.data(), bytes.size())) return false;
    return manager.LoadWithinScope(file);
}

// A save of tags in the manager's scope as a test writes them.
template <class F>
std::vector<uint8_t> Record(F&& write) {
    Fieldbook file;
    file.OpenForWrite();
    // The callback's tags land directly in the manager's scope, so a test can give them in an odd
    // order, twice or with bad values, which SaveWithinScope would not write.
    file.OpenScope(CampaignManager::Scope());
    write(file);
    file.CloseScope();
    return file.Bytes();
}

TEST_F(CampaignManagerTest, ConstructedAsNoCampaign) {
    CampaignManager manager(3);
    EXPECT_EQ(manager.TheatreId(), -1);
    EXPECT_EQ(manager.State(), CampaignManager::kRunning);
    EXPECT_EQ(manager.GenerationType(), 0);
    EXPECT_EQ(manager.Request(), nullptr);
    EXPECT_TRUE(manager.ServerStatus());
    EXPECT_EQ(manager.NumberOfPlayers(), 1);
    EXPECT_EQ(manager.PlayerNumber(), 0);
    // Side 2 is the player's side until a request or SetPlayerSide says otherwise; several tests
    // below count on it.
    EXPECT_EQ(manager.PlayerSide(), 2);
    EXPECT_EQ(manager.Weather().visibility, 100);
    EXPECT_EQ(manager.Clock().Time(), 0u);
    EXPECT_EQ(manager.Clock().CycleEnd(), 0u);
}

TEST_F(CampaignManagerTest, SelectTheatreReportsInFifthsAndTheSameIdOnlyClearsTheSides) {
    CampaignManager manager(2);
    manager.SelectTheatre(1);
    const std::vector<std::pair<int, int>> full = {{0, 0}, {0, 20}, {0, 40}, {0, 60}, {0, 80}, {0, 100}};
    EXPECT_EQ(g_progress, full);
    EXPECT_EQ(manager.TheatreId(), 1);
    g_progress.clear();
    // The state is changed so that a restart would be seen: selecting theatre 1 again must leave
    // the stalemate as it is, and it reports just the start and the end of the stage.
    manager.SetState(CampaignManager::kStalemate);
    manager.SelectTheatre(1);
    EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>>{{0, 0}, {0, 100}}));
    EXPECT_EQ(manager.TheatreId(), 1);
    EXPECT_EQ(manager.State(), CampaignManager::kStalemate);  // the campaign goes on
}

TEST_F(CampaignManagerTest, ABadTheatreIdIsFatal) {
    // With two theatres the valid ids are 0 and 1, so 2 is the first one past the end.
    for (int id : {-1, 2, 40}) {
        // The statement runs in a child process, which is why the manager is built inside it. The
        // expected text is a regular expression, hence the escaped brackets.
        EXPECT_DEATH(
            {
                CampaignManager manager(2);
                manager.SelectTheatre(id);
            },
            "Invalid Theatre Id: " + std::to_string(id) + " \\(0-2\\)")
            << id;
    }
}

TEST_F(CampaignManagerTest, AnOddPlayerFliesOnThePlayersSide) {
    struct Case {
        int players, playerSide, side1, side2;
    };
    // Both sides get half, rounded down, and an odd player goes to the player's side: 5 players
    // make 2 and 2, and the fifth gives 3 to 2 for side 1 or 2 to 3 for side 2. A lone player
    // leaves the other side empty.
    const Case cases[] = {{5, 1, 3, 2}, {5, 2, 2, 3}, {4, 1, 2, 2}, {1, 1, 1, 0}, {1, 2, 0, 1}, {0, 1, 0, 0}};
    for (const Case& c : cases) {
        CampaignManager manager(1);
        manager.SetPlayerSide(c.playerSide);
        manager.SetNumberOfPlayers(c.players);
        EXPECT_EQ(manager.NumberOfPlayersOnSide(1), c.side1) << c.players << " " << c.playerSide;
        EXPECT_EQ(manager.NumberOfPlayersOnSide(2), c.side2) << c.players << " " << c.playerSide;
        EXPECT_EQ(manager.NumberOfPlayersOnSide(3), 0);
    }
}

// Adds a settings file in a temporary directory. The base fixture is set up first and torn down
// last, and the directory, being a member, outlives SettingsTerm().
class CampaignManagerSettingsTest : public CampaignManagerTest {
protected:
    void SetUp() override {
        CampaignManagerTest::SetUp();
        ASSERT_TRUE(SettingsInit(dir_.file("vexsettings.ini").c_str()));
    }
    void TearDown() override {
        SettingsTerm();
        CampaignManagerTest::TearDown();
    }
    vextest::TempDir dir_;
};

TEST_F(CampaignManagerSettingsTest, TheMissionsBeginningPicksThePlayersStartLocation) {
    // Indexed by the begin-mission setting, 0 to 3; settings 1 and 2 lead to the same start
    // location. The setting is changed before the generation type is selected, as that is when the
    // manager makes the request that carries the location.
    const int expected[] = {2, 1, 1, 3};
    for (int begin = 0; begin < 4; ++begin) {
        ASSERT_TRUE(PlayerMissionSettings()->SetBeginMission(begin));
        CampaignManager manager(1);
        manager.SelectGenerationType(3);
        ASSERT_NE(manager.Request(), nullptr);
        EXPECT_EQ(manager.Request()->PlayerStartLocation(), expected[begin]) << begin;
        EXPECT_EQ(manager.PlayerSide(), 2);
    }
}

TEST_F(CampaignManagerTest, AConfiguredRequestIsNeverDeleted) {
    // ASan reports the request's deletion as a double free at the end.
    GenerationRequest request;
    // Player 0 is put on side 1, unlike the default of 2, so the checks of the side below prove
    // that the request was read.
    request.SetSideForPlayer(0, 1);
    {
        // A request handed to Configure() stays the caller's, while one made by
        // SelectGenerationType() belongs to the manager. The block covers the ways a borrowed
        // request is let go: a new generation type, twice, and the destruction of the manager
        // while it still holds it.
        CampaignManager manager(1);
        manager.SelectGenerationType(3);
        manager.Configure(&request);
        EXPECT_EQ(manager.Request(), &request);
        EXPECT_EQ(manager.PlayerSide(), 1);
        manager.SelectGenerationType(1);  // a new type: the manager's own request
        EXPECT_NE(manager.Request(), &request);
        manager.Configure(&request);
        manager.SelectGenerationType(8);
        EXPECT_NE(manager.Request(), &request);
        manager.Configure(&request);
    }
    // Reads the request after the manager is gone, so a deletion by the destructor would show here
    // too.
    EXPECT_EQ(request.SideForPlayer(0), 1);
}

TEST_F(CampaignManagerTest, AConfiguredMissionStartsItsTheatreClockAndWeather) {
    GenerationRequest request;
    request.SetRandomSeed(77);
    request.SetTheatreId(1);
    request.SetTimeOfDay(4);
    request.SetPlayerNumber(1);
    request.SetSideForPlayer(1, 1);
    CampaignManager manager(2);
    // Starting from a won campaign shows that configuring a mission begins anew: the state has to
    // be back at kRunning.
    manager.SetState(CampaignManager::kBlueWon);
    manager.Configure(&request);
    EXPECT_EQ(manager.TheatreId(), 1);
    EXPECT_EQ(manager.GenerationType(), CampaignManager::kConfigured);
    EXPECT_EQ(manager.State(), CampaignManager::kRunning);
    EXPECT_EQ(manager.PlayerNumber(), 1);
    EXPECT_EQ(manager.PlayerSide(), 1);
    EXPECT_EQ(manager.Clock().Daylight(manager.Daylight()), 4);
    EXPECT_TRUE(manager.MissionsGenerated());
    // The weather drew from the base seed, which stood after the clock's draws.
    RandSeed base(manager.BaseSeed());
    MeteorologicalData weather;
    weather.Generate(base);
    // Replaying the weather from the base seed ends on the manager's current seed, so nothing else
    // drew a random number after the weather. An extra draw, or a draw in another order, breaks
    // this check.
    EXPECT_EQ(base.Seed(), manager.Seed().Seed());
    EXPECT_EQ(weather.windSpeed, manager.Weather().windSpeed);
    EXPECT_EQ(weather.cloudAltitude, manager.Weather().cloudAltitude);
    EXPECT_NE(manager.BaseSeed(), 77);  // the clock drew first
    // A theatre from outside that is not there: refused, nothing selected.
    vextest::LogCapture log;
    // There are 2 theatres, so 5 is out of range. Unlike SelectTheatre(), which is fatal for a bad
    // id, Configure() logs it and leaves no theatre selected, but it does keep the request.
    request.SetTheatreId(5);
    manager.Configure(&request);
    EXPECT_TRUE(log.Has("ERROR: the configured mission's theatre 5 is not one of the 2 theatres")) << log.All();
    EXPECT_EQ(manager.TheatreId(), -1);
    EXPECT_EQ(manager.Request(), &request);
}

TEST_F(CampaignManagerTest, AConfiguredMissionFromAFileKeepsItsRequest) {
    vextest::TempDir dir;
    GenerationRequest written;
    written.SetTheatreId(0);
    written.SetRandomSeed(99);
    written.SetAllowCustomLoadouts(true);
    Fieldbook out;
    out.SetFileName(dir.file("request.tag").c_str());
    out.OpenForWrite();
    written.SaveToFieldbook(out);
    // The file has to be closed before the manager reads it, and the close must succeed for the
    // bytes to be relied on.
    ASSERT_TRUE(out.Close());
    CampaignManager manager(1);
    ASSERT_TRUE(manager.GenerateConfiguredMissionFromFile(dir.file("request.tag").c_str()));
    ASSERT_NE(manager.Request(), nullptr);
    EXPECT_TRUE(manager.Request()->AllowCustomLoadouts());
    EXPECT_EQ(manager.TheatreId(), 0);
    // A second file replaces the first; one that is not there changes nothing.
    ASSERT_TRUE(manager.GenerateConfiguredMissionFromFile(dir.file("request.tag").c_str()));
    EXPECT_TRUE(manager.Request()->AllowCustomLoadouts());
    vextest::LogCapture log;
    // The pointer itself is compared afterwards: a file that cannot be read must leave the request
    // in place, not replace it with an equal or empty one.
    const GenerationRequest* before = manager.Request();
    EXPECT_FALSE(manager.GenerateConfiguredMissionFromFile(dir.file("missing.tag").c_str()));
    EXPECT_TRUE(log.Has("missing.tag")) << log.All();
    EXPECT_EQ(manager.Request(), before);
    EXPECT_EQ(manager.TheatreId(), 0);
}

// A campaign with a theatre, a started clock and, when asked, a generation.
void Build(CampaignManager& manager, bool generate) {
    // The seed is fixed before the clock and the generation draw from it, so that a run can be
    // repeated. The theatre is selected before the clock starts, and the clock starts before
    // missions are generated.
    manager.Seed().SetSeed(4242);
    manager.SelectGenerationType(1);
    manager.SelectTheatre(0);
    manager.StartClock();
    if (generate) manager.BeginMissionGeneration();
}

// Runs once with the clock merely started and once with missions generated, since a save holds
// different records in the two cases. Equal bytes after loading into a fresh manager show that
// nothing saved is lost or changed on the way.
TEST_F(CampaignManagerTest, SaveLoadSaveIsByteIdentical) {
    for (bool generate : {false, true}) {
        CampaignManager first(1);
        Build(first, generate);
        const std::vector<uint8_t> bytes = Saved(first);
        CampaignManager second(1);
        ASSERT_TRUE(LoadInto(second, bytes));
        EXPECT_EQ(Saved(second), bytes) << generate;
        EXPECT_EQ(second.TheatreId(), 0);
        EXPECT_EQ(second.Seed().Seed(), first.Seed().Seed());
        EXPECT_EQ(second.BaseSeed(), first.BaseSeed());
        EXPECT_EQ(second.Clock().Time(), first.Clock().Time());
        EXPECT_EQ(second.Clock().CycleEnd(), first.Clock().CycleEnd());
        EXPECT_EQ(second.MissionsGenerated(), generate);
        EXPECT_EQ(second.Weather().cloudAltitude, first.Weather().cloudAltitude);
    }
}

TEST_F(CampaignManagerTest, ASaveBeforeAnyGenerationKeepsTheWeatherThereWas) {
    CampaignManager first(1);
    Build(first, false);
    const std::vector<uint8_t> bytes = Saved(first);
    Fieldbook file;
    ASSERT_TRUE(file.OpenForRead(bytes.data(), bytes.size()));
    const std::string text = file.DumpText();
    // Without a generation neither the flag nor the weather is written, so the loader has to cope
    // with both being absent.
    EXPECT_EQ(text.find("Mission Generated"), std::string::npos) << text;
    EXPECT_EQ(text.find("Meteorological Data"), std::string::npos) << text;
    CampaignManager second(1);
    // The second manager has generated its own weather. Loading the save must leave that weather
    // alone, as the save has none to offer, but must clear the generated flag, which belongs to
    // the campaign being replaced.
    Build(second, true);
    const MeteorologicalData before = second.Weather();
    ASSERT_TRUE(LoadInto(second, bytes));
    EXPECT_EQ(second.Weather().cloudCover, before.cloudCover);
    EXPECT_EQ(second.Weather().windSpeed, before.windSpeed);
    EXPECT_FALSE(second.MissionsGenerated());
}

TEST_F(CampaignManagerTest, TheSecondClockStands) {
    const std::vector<uint8_t> bytes = Record([](Fieldbook& file) {
        // Two clock records in one save: the later one wins. The outer tag 10 is the manager's
        // clock, the inner one the time within the clock's own scope.
        for (uint32_t time : {1000u, 2000u}) {
            file.PutTag(10);
            file.OpenScope(CampaignClock::Scope());
            file.PutTag(10);
            file.PutUInt32(time);
            file.CloseScope();
        }
    });
    CampaignManager manager(1);
    ASSERT_TRUE(LoadInto(manager, bytes));
    EXPECT_EQ(manager.Clock().Time(), 2000u);
}

TEST_F(CampaignManagerTest, AnOldVersionWarnsAndLoads) {
    vextest::LogCapture log;
    const std::vector<uint8_t> bytes = Record([](Fieldbook& file) {
        // Tag 21 carries the save's version. An old one logs an error but does not stop the load,
        // which the seed under tag 11, coming after it, shows.
        file.PutTag(21);
        file.PutInt32(3);
        file.PutTag(11);
        file.PutUInt16(77);
    });
    CampaignManager manager(1);
    ASSERT_TRUE(LoadInto(manager, bytes));
    EXPECT_TRUE(log.Has("ERROR: Attempting to load old save game format, may fail")) << log.All();
    EXPECT_EQ(manager.Seed().Seed(), 77);
}

TEST_F(CampaignManagerTest, AWonCampaignLoadedOverARunningOneKeepsItsState) {
    CampaignManager won(1);
    Build(won, true);
    won.SetState(CampaignManager::kBlueWon);
    const std::vector<uint8_t> bytes = Saved(won);
    CampaignManager running(1);
    Build(running, true);
    ASSERT_EQ(running.State(), CampaignManager::kRunning);
    // The target is a running campaign in the same theatre, so the won state can come from nowhere
    // but the save, and nothing done while loading may set it back to running.
    ASSERT_TRUE(LoadInto(running, bytes));
    EXPECT_EQ(running.State(), CampaignManager::kBlueWon);
    EXPECT_EQ(Saved(running), bytes);
}

TEST_F(CampaignManagerTest, ABadTheatreOrTypeRefusesTheWholeRecord) {
    struct Case {
        int tag, value;
        const char* error;
    };
    const Case cases[] = {{9, 5, "theatre 5 is not one of the 2 theatres"}, {15, 9, "generation type 9 is unknown"}};
    for (const Case& c : cases) {
        vextest::LogCapture log;
        CampaignManager manager(2);
        Build(manager, true);
        const std::vector<uint8_t> before = Saved(manager);
        const std::vector<uint8_t> bytes = Record([&](Fieldbook& file) {
            // A good seed comes before the bad value, so refusing the record means that it must
            // not stick either. A loader that applied tags as it read them would leave seed 1
            // behind, and the comparison of saves would find it.
            file.PutTag(11);
            file.PutUInt16(1);
            file.PutTag(c.tag);
            file.PutByte(static_cast<uint8_t>(c.value));
            file.PutTag(19);
        });
        EXPECT_FALSE(LoadInto(manager, bytes));
        EXPECT_TRUE(log.Has(c.error)) << log.All();
        EXPECT_EQ(Saved(manager), before);
    }
}

TEST_F(CampaignManagerTest, ASideTagBeforeAnyTheatreIsSkipped) {
    vextest::LogCapture log;
    const std::vector<uint8_t> bytes = Record([](Fieldbook& file) {
        // Tag 8 is a side record, which cannot be taken until tag 9 has selected a theatre. It is
        // reported and passed over, and the load still succeeds with the base seed under tag 12.
        file.PutTag(8);
        file.PutByte(1);
        file.PutTag(12);
        file.PutUInt16(5);
    });
    CampaignManager manager(1);
    ASSERT_TRUE(LoadInto(manager, bytes));
    EXPECT_TRUE(log.Has("side record before any theatre")) << log.All();
    EXPECT_EQ(manager.BaseSeed(), 5);
}

TEST_F(CampaignManagerTest, AStrangeTagIsReportedAndTheRestLoads) {
    vextest::LogCapture log;
    const std::vector<uint8_t> bytes = Record([](Fieldbook& file) {
        // No tag 30 is known to the manager. Its value has to be passed over cleanly, or the
        // regeneration seed under tag 13 would be misread.
        file.PutTag(30);
        file.PutInt32(1);
        file.PutTag(13);
        file.PutUInt16(9);
    });
    CampaignManager manager(1);
    ASSERT_TRUE(LoadInto(manager, bytes));
    EXPECT_TRUE(log.Has("Campaign Manager doesn't understand")) << log.All();
    EXPECT_EQ(manager.RegenerationSeed(), 9);
}

}  // namespace

namespace {

// A manager whose clock stands at a cycle.
void AtCycle(CampaignManager& manager, int cycle) {
    // Sets the cycle by loading a small clock record into the manager's clock, in which tag 9
    // holds the cycle. It is written as one byte, so cycles above 255 cannot be set this way.
    Fieldbook file;
    file.OpenForWrite();
    file.OpenScope(CampaignClock::Scope());
    file.PutTag(9);
    file.PutByte(static_cast<uint8_t>(cycle));
    file.CloseScope();
    const std::vector<uint8_t> bytes = file.Bytes();
    Fieldbook in;
    // A failed ASSERT leaves just this helper; the calling test goes on.
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    ASSERT_TRUE(manager.Clock().LoadWithinScope(in));
}

TEST_F(CampaignManagerTest, AStalemateComesAtThirtyAndEveryFifthCycleAfter) {
    CampaignManager manager(1);
    // The range starts before the first stalemate and ends after the third, so the cycles in
    // between are checked as well: 30, 35 and 40 give one, 29, 31 or 41 do not.
    for (int cycle = 28; cycle <= 41; ++cycle) {
        AtCycle(manager, cycle);
        // Empty findings name no winner, and -1 forces no state, so the cycle alone decides here.
        manager.EvaluateCampaign({}, -1);
        const bool stalemate = cycle == 30 || cycle == 35 || cycle == 40;
        EXPECT_EQ(manager.State(), stalemate ? CampaignManager::kStalemate : CampaignManager::kRunning) << cycle;
        if (stalemate) {
            vextest::LogCapture log;
            // A stalemate can be stepped out of, unlike a won campaign. The step also moves the
            // clock, but AtCycle() sets the cycle again on the next turn of the loop.
            EXPECT_TRUE(manager.StepCampaign());  // the player goes on
            EXPECT_TRUE(log.Has("Stepping stalemated campaign, resuming campaign")) << log.All();
            EXPECT_EQ(manager.State(), CampaignManager::kRunning);
        }
    }
}

TEST_F(CampaignManagerTest, TheOutcomeOfATurn) {
    using F = CampaignManager::TurnFindings;
    struct Case {
        F findings;
        int playerSide;
        int state, outcome, winner;
    };
    // Each finding is changed alone from the defaults, under which neither side has won and both
    // still have air bases.
    F red, blue, both, noRedBase, noBlueBase, carrierLost, landLost;
    red.redObjectives = true;
    blue.blueObjectives = true;
    both.redObjectives = both.blueObjectives = true;
    noRedBase.redAirBases = 0;
    noBlueBase.blueAirBases = 0;
    // A lost player base counts against the player's own side, so the same finding makes Red win
    // for a player on side 2 and Blue for one on side 1. Whether the base was a carrier changes
    // the reported outcome and winner but not the state.
    carrierLost.playerBaseLost = carrierLost.playerBaseWasCarrier = true;
    landLost.playerBaseLost = true;
    const Case cases[] = {
        {F{}, 2, CampaignManager::kRunning, 0, 4},
        {red, 2, CampaignManager::kRedWon, 1, 1},
        {blue, 2, CampaignManager::kBlueWon, 1, 2},
        {both, 2, CampaignManager::kBlueWon, 1, 2},  // a double victory goes to Blue
        {noRedBase, 2, CampaignManager::kBlueWon, 2, 2},
        {noBlueBase, 1, CampaignManager::kRedWon, 2, 1},
        {carrierLost, 2, CampaignManager::kRedWon, 3, 1},
        {carrierLost, 1, CampaignManager::kBlueWon, 3, 2},
        {landLost, 2, CampaignManager::kRedWon, 0, 4},
    };
    for (const Case& c : cases) {
        CampaignManager manager(1);
        manager.SetPlayerSide(c.playerSide);
        // The state of the manager and the returned outcome are checked apart, as they can differ:
        // for the lost land base Red has won, yet the outcome is 0 and the winner 4, the same as
        // for a turn without a decision.
        const CampaignManager::Outcome outcome = manager.EvaluateCampaign(c.findings, -1);
        EXPECT_EQ(manager.State(), c.state) << &c - cases;
        EXPECT_EQ(outcome.outcome, c.outcome) << &c - cases;
        EXPECT_EQ(outcome.winner, c.winner) << &c - cases;
    }
    CampaignManager forced(1);
    // The findings alone would give the campaign to Red; a state passed in overrides them.
    forced.EvaluateCampaign(red, CampaignManager::kStalemate);
    EXPECT_EQ(forced.State(), CampaignManager::kStalemate);
}

TEST_F(CampaignManagerTest, AWonCampaignDoesNotStep) {
    vextest::LogCapture log;
    CampaignManager manager(1);
    manager.SetState(CampaignManager::kRedWon);
    const uint32_t time = manager.Clock().Time();
    // The refusal must come before any work is done, so the clock still shows the time taken
    // above.
    EXPECT_FALSE(manager.StepCampaign());
    EXPECT_TRUE(log.Has("ERROR: Trying to step campaign when no campaign in progress.")) << log.All();
    EXPECT_EQ(manager.Clock().Time(), time);
}

TEST_F(CampaignManagerTest, GeneratingTheTheatreStartsTheClockAndReportsEachStage) {
    CampaignManager manager(1);
    manager.SelectTheatre(0);
    // Selecting the theatre has already reported stage 0, which is not wanted in the list compared
    // below.
    g_progress.clear();
    manager.GenerateTheatre();
    EXPECT_EQ(manager.Clock().Cycle(), 1);
    // Stage 3 runs inside stage 1, between its 30 and 40 percent. After a first 0 it reports
    // eighths rounded down: 1 * 100 / 8 = 12, 3 * 100 / 8 = 37, up to 7 * 100 / 8 = 87. It gives
    // no 100; the next report is stage 1 again.
    const std::vector<std::pair<int, int>> expected = {
        {1, 0},  {1, 30}, {3, 0},  {3, 0},  {3, 12}, {3, 25}, {3, 37}, {3, 50}, {3, 62},
        {3, 75}, {3, 87}, {1, 40}, {1, 50}, {1, 60}, {1, 70}, {1, 90}, {1, 100}};
    EXPECT_EQ(g_progress, expected);
    g_progress.clear();
    // Taken before generating, because the generation draws from the seed and moves it on. The
    // base seed has to keep this starting value.
    const uint16_t seed = manager.Seed().Seed();
    manager.GenerateMissions();
    EXPECT_EQ(manager.BaseSeed(), seed);
    EXPECT_TRUE(manager.MissionsGenerated());
    EXPECT_EQ(g_progress.front(), std::make_pair(2, 0));
    EXPECT_EQ(g_progress.back(), std::make_pair(2, 100));
    EXPECT_TRUE(manager.StepCampaign());
    EXPECT_EQ(manager.Clock().Cycle(), 2);
    // The missions belong to the turn that has ended, so a step clears the flag along with moving
    // to cycle 2.
    EXPECT_FALSE(manager.MissionsGenerated());
}

}  // namespace

// The sides as the manager reaches them, each call written down.
class SideCalls : public CampaignSideRecords {
public:
    void SaveSides(Fieldbook&, int) const override {}
    bool LoadSide(Fieldbook&, int) override { return true; }
    void ClearSides(bool progress) override {
        calls.push_back(progress ? "clear with progress" : "clear");
        // Reports 12 percent of stage 0 itself, a number the manager does not give, so its place
        // in g_progress shows that the sides are cleared between the manager's 0 and 100.
        if (progress) g_progress.emplace_back(0, 12);
    }
    void TablesLoaded(CTMan* tables) override { calls.push_back(tables ? "tables" : "no tables"); }
    void StepSides() override { calls.push_back("step"); }
    // The record has to be read from the file here, or the tags after it would not be found where
    // they should be. The side is noted so that a test can see whose briefing was asked for.
    bool LoadPlayerBriefing(Fieldbook& file, int side) override {
        calls.push_back("briefing of side " + std::to_string(side));
        return briefing.LoadAndReselect(file);
    }
    std::vector<std::string> calls;
    Briefing briefing;
};

TEST_F(CampaignManagerTest, APlayerBriefingRecordGoesToThePlayerSidesBriefing) {
    Briefing saved;
    saved.SelectPlayerMission(2, 1);  // no side: the indexes alone
    const std::vector<uint8_t> bytes = Record([&](Fieldbook& file) {
        // The same briefing is written twice, once before and once after the theatre's tag, so the
        // count of calls tells the two apart: the first must be skipped without reaching the
        // sides, and the second goes to side 2, the default player side.
        file.PutTag(18);  // before any theatre: no side takes it
        saved.SaveWithinScope(file);
        file.PutTag(15);
        file.PutByte(3);
        file.PutTag(9);
        file.PutByte(0);
        file.PutTag(18);
        saved.SaveWithinScope(file);
        file.PutTag(19);
    });
    vextest::LogCapture log;
    SideCalls sides;
    CampaignManager manager(1);
    manager.SetSideRecords(&sides);
    ASSERT_TRUE(LoadInto(manager, bytes));
    EXPECT_TRUE(log.Has("a briefing record with no player side to take it; it is skipped")) << log.All();
    EXPECT_EQ(std::count(sides.calls.begin(), sides.calls.end(), "briefing of side 2"), 1) << log.All();
    EXPECT_EQ(sides.briefing.MissionIndex(), 2);
    EXPECT_EQ(sides.briefing.AircraftIndex(), 1);
    EXPECT_EQ(manager.TheatreId(), 0);
    manager.SetSideRecords(nullptr);
}

TEST_F(CampaignManagerTest, TheSidesAreClearedWithTheTheatreAndStepAtTheEndOfASequence) {
    SideCalls sides;
    CampaignManager manager(2);
    manager.SetSideRecords(&sides);
    // Before a theatre is selected the sides must not be called, even though their records are
    // already set.
    manager.EndSequence();  // no theatre: no side to step
    EXPECT_TRUE(sides.calls.empty());
    manager.SelectTheatre(0);
    // Without campaign tables there are none to plan from.
    EXPECT_EQ(sides.calls, (std::vector<std::string>{"no tables"}));
    sides.calls.clear();
    g_progress.clear();
    manager.SelectTheatre(0);
    EXPECT_EQ(sides.calls, (std::vector<std::string>{"clear with progress"}));
    // The sides' own report falls between the manager's two, so the manager must not report 100
    // before they are cleared.
    EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>>{{0, 0}, {0, 12}, {0, 100}}));
    sides.calls.clear();
    manager.EndSequence();
    EXPECT_EQ(sides.calls, (std::vector<std::string>{"step"}));
    sides.calls.clear();
    // Another theatre: the old campaign's sides step, forget it and let go
    // of its tables before the new one's come.
    manager.SelectTheatre(1);
    // Order matters: the old sides step while their tables are still there. The first "no tables"
    // lets go of the old theatre's tables, and the second comes from selecting theatre 1, which
    // has none here.
    EXPECT_EQ(sides.calls, (std::vector<std::string>{"step", "clear", "no tables", "no tables"}));
    manager.SetSideRecords(nullptr);
}

// The sides' part of a step, in order; their ground forces are asked
// back before the zones' step deletes them.
class StepCalls : public CampaignSideRecords {
public:
    explicit StepCalls(const TheatreMan& theatre) : theatre_(theatre) {}
    void SaveSides(Fieldbook&, int) const override {}
    bool LoadSide(Fieldbook&, int) override { return true; }
    void StepSides() override { calls.push_back("step"); }
    void ReturnGroundForces() override {
        // Notes how many placed groups side 2 has at the moment of the call. That number proves
        // the order: 1 means the groups still stood when their forces were asked back, and 0 would
        // mean they had been deleted too early.
        calls.push_back("forces back, " + std::to_string(theatre_.SideCensus(2).placed) + " placed");
    }
    std::vector<std::string> calls;

private:
    const TheatreMan& theatre_;
};

TEST_F(CampaignManagerTest, AStepClearsTheTurnsGroupsMovesTheBattleGroupsAndAdvancesTheClock) {
    vextest::LogCapture log;
    TheatreMan theatre;
    CampaignManager manager(1, &theatre);
    // The theatre draws from the manager's own seed, so the two share one sequence of random
    // numbers.
    theatre.SetRandom(&manager.Seed());
    StepCalls sides(theatre);
    manager.SetSideRecords(&sides);
    manager.SelectTheatre(0);
    manager.StartClock();
    // A landing zone's sea zone (level 2) 50 km from where the group starts.
    for (const auto& [x, level] : {std::pair{0.0, 2}, std::pair{50000.0, 1}}) {
        auto* zone = new TactSeaZone;
        zone->SetPosition(WOPosition(Fint(x), Fint(0.0), Fint(0.0)));
        zone->SetZoneLevel(level);
        theatre.AddSeaZone(zone);
    }
    theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
    // The battle group is built in place over a zeroed record, so the buffer has to be aligned and
    // has to stay alive as long as the group is used. The zone level is set in the raw record
    // before Construct() runs over it.
    alignas(8) uint8_t record[StdBattleGroup::kRecordSize] = {};
    auto* raw = reinterpret_cast<StdBattleGroup*>(record);
    raw->defaultZoneLevel = 1;
    StdBattleGroup* group = StdBattleGroup::Construct(raw);
    // Makes the group head for a landing zone: the zone of level 2 at x = 0, while its default
    // level 1 puts it first in the zone at 50000.
    group->sideData17[0] = TactSeaZoneMan::kModeTarget;
    ASSERT_TRUE(theatre.AddBattleGroup(group, true, 2));
    theatre.SeaZoneMan().PlaceBattleGroups(theatre, false);
    // Sea zones are numbered from 500 in the order they were added, so 501 is the second zone, at
    // x = 50000, and 500 is the one SeaZoneAt(0) returns.
    ASSERT_EQ(group->seaZone, 501);
    // The turn's flight and legion.
    ASSERT_TRUE(theatre.AddFlight(new AirTaskingOrderElement, true, 1));
    ASSERT_TRUE(theatre.AddPlacedGroup(new PlacedGroup, true, 2));
    const int cycle = manager.Clock().Cycle();

    ASSERT_TRUE(manager.StepCampaign());
    EXPECT_EQ(sides.calls, (std::vector<std::string>{"step", "forces back, 1 placed"}));
    // The flight of side 1 and the placed group of side 2 are gone after the step, whereas the
    // battle group lives on and has just changed zone.
    EXPECT_EQ(theatre.SideCensus(1).flights, 0);
    EXPECT_EQ(theatre.SideCensus(2).placed, 0);
    EXPECT_EQ(group->seaZone, 500);  // at its destination
    EXPECT_EQ(theatre.SeaZoneAt(0)->BattleGroup(), group);
    EXPECT_EQ(manager.Clock().Cycle(), cycle + 1);
    EXPECT_FALSE(manager.MissionsGenerated());

    // A turn with no flights steps the same; the group stays where it
    // arrived, no other zone of its level being near.
    sides.calls.clear();
    ASSERT_TRUE(manager.StepCampaign());
    // The first step deleted the placed group, so this time the count is 0; the sides are asked
    // all the same.
    EXPECT_EQ(sides.calls, (std::vector<std::string>{"step", "forces back, 0 placed"}));
    EXPECT_EQ(group->seaZone, 500);
    EXPECT_TRUE(log.Has("WARNING: couldn't move battle group.")) << log.All();
    // Having nowhere to move is a warning and not an error, so the step still counts as a success
    // and the clock goes on.
    EXPECT_TRUE(log.With("ERROR").empty()) << log.All();
    EXPECT_EQ(manager.Clock().Cycle(), cycle + 2);
    manager.SetSideRecords(nullptr);
    manager.SetTheatreMan(nullptr);
}

TEST_F(CampaignManagerTest, WithoutAPlayerSquadronThereIsNoPlayerId) {
    vextest::LogCapture log;
    CampaignManager manager(1);
    // The lookup tries the player's side, then the opposite one, and logs at each stage before it
    // gives up with a null id.
    EXPECT_TRUE(manager.PlayerId().IsNull());
    EXPECT_TRUE(log.Has("ERROR: Trying to get Player Id. No player squadron on side 2")) << log.All();
    EXPECT_TRUE(log.Has("Checking opposite side (might be a multiplayer hack!")) << log.All();
    EXPECT_TRUE(log.Has("ERROR: Trying to get Player Id - no player on side 2!")) << log.All();
    WOID id;
    id.Set(2, 3, 1, 7);
    // The id names a flight that the manager does not have. Recording a landing for it must be
    // refused with a message instead of changing anything.
    EXPECT_FALSE(manager.RecordLanding(id, 4, 2));
    EXPECT_TRUE(log.Has(" - ATO doesn't exist")) << log.All();
}

TEST_F(CampaignManagerTest, ACarrierAirfieldInARefusedRecordIsNotKept) {
    vextest::LogCapture log;
    // A carrier airfield tag with no record after it, then a bad theatre.
    const std::vector<uint8_t> bytes = Record([](Fieldbook& file) {
        // Tag 22 announces a record, but tag 9 follows at once. The reader has to notice this and
        // still take tag 9 as the theatre, since it is theatre 9, with one theatre in all, that
        // gets the record refused.
        file.PutTag(22);
        file.PutTag(9);
        file.PutByte(9);
    });
    CampaignManager manager(1);
    EXPECT_FALSE(LoadInto(manager, bytes));
    EXPECT_TRUE(log.Has("carrier airfield tag without its record")) << log.All();
}

TEST_F(CampaignManagerTest, ACarrierAirfieldInARecordJoinsTheTheatre) {
    const std::vector<uint8_t> bytes = Record([](Fieldbook& file) {
        file.PutTag(22);
        CarrierAirfield().SaveWithinScope(file);
        file.PutTag(11);
        // The seed after the airfield shows that the airfield's record was read to its exact end.
        file.PutUInt16(77);
    });
    TheatreMan theatre;
    CampaignManager manager(1);
    // The theatre is attached before loading, as that is where the manager puts a carrier airfield
    // it reads.
    manager.SetTheatreMan(&theatre);
    ASSERT_TRUE(LoadInto(manager, bytes));
    EXPECT_EQ(theatre.CarrierAirfieldCount(), 1);
    EXPECT_EQ(manager.Seed().Seed(), 77);
    manager.SetTheatreMan(nullptr);
}

TEST_F(CampaignManagerSettingsTest, TheDefaultsFileIsReadAsTheManagerIsBuilt) {
    const std::vector<uint8_t> bytes = Record([](Fieldbook& file) {
        file.PutTag(22);
        CarrierAirfield().SaveWithinScope(file);
        file.PutTag(22);
        CarrierAirfield().SaveWithinScope(file);
        file.PutTag(11);
        file.PutUInt16(4321);
    });
    // The defaults file lies in a subdirectory of the data directory, which has to exist before
    // the file can be written.
    ASSERT_EQ(mkdir(dir_.file("theatre").c_str(), 0755), 0);
    vextest::WriteFile(dir_.file(CampaignManager::kDefaultsFile), std::string(bytes.begin(), bytes.end()));
    // Set before the manager is built, because the constructor is what reads the defaults, looking
    // for them under this directory.
    vextest::ScopedEnv data("VEXDATA", dir_.path());
    TheatreMan theatre;
    {
        // The manager gets its theatre in the constructor and not by SetTheatreMan() later, so the
        // two airfields have somewhere to go while the defaults are read. The record names no
        // theatre, so none is selected.
        CampaignManager manager(1, &theatre);
        EXPECT_EQ(theatre.CarrierAirfieldCount(), 2);
        EXPECT_EQ(manager.Seed().Seed(), 4321);  // any tag of the record stands
        EXPECT_EQ(manager.TheatreId(), -1);
    }
    // Without the file: no carrier airfields, the seed from the C library.
    TheatreMan bare;
    // The file must be gone before the second manager is built. That one gets a fresh theatre, as
    // the first already holds two airfields and could not show that none were added.
    ASSERT_EQ(std::remove(dir_.file(CampaignManager::kDefaultsFile).c_str()), 0);
    CampaignManager manager(1, &bare);
    EXPECT_EQ(bare.CarrierAirfieldCount(), 0);
}
