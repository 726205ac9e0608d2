// The simulator against recording neighbours, on the manual clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "outside/graphics/buffer.h"
#include "platform/clock.h"
#include "shell/gameclock.h"
#include "shell/simulator.h"
#include "tests/shell/simtest.h"

namespace {

// Records every call that acts, with its argument where it has one.
class RecordingLinks : public Simulator::Links {
public:
    // Entries read Name or Name(value), so a whole frame can be compared as one list. Questions
    // such as NetworkGame or QueueSize are left out, and the simulator may ask them as often as it
    // likes without changing the record.
    std::vector<std::string> calls;
    bool network = false;
    bool syncs = true;
    bool hasPlayer = false;
    bool playerStarts = false;
    uint32_t playerStart = 0;
    std::deque<int32_t> flightStarts;  // the waiting flights' start times, in order
    bool flightsStayWaiting = false;   // StartDueFlights starts none of them
    // The game time at each call of StartDueFlights, which shows the steps by which the simulator
    // moved the clock.
    std::vector<uint32_t> timesAtStartDue;
    int queued = 0;
    DWORD msPerQueuePass = 0;  // the manual clock moves on while the queue works
    // In seconds, while the game clock and the flights' times are in milliseconds: 10 here means a
    // cycle that ends at 10000.
    uint32_t cycleSeconds = 0;
    std::vector<FlightEnd> flightEnds;

    bool NetworkGame() override { return network; }
    // The comma notes the call first and then returns the answer, so a failed synchronisation is
    // on record too.
    bool SyncPlayers() override { return Note("SyncPlayers"), syncs; }
    void ProcessIncoming(int budget) override { Note("ProcessIncoming", budget); }
    void ProcessOutgoing() override { Note("ProcessOutgoing"); }
    void StartNetworkTimers() override { Note("StartNetworkTimers"); }
    void StartDueFlights() override {
        Note("StartDueFlights");
        // Taken before the flights leave the list. The loop looks at the front alone, so
        // flightStarts has to be in ascending order: at time 3000 the list 1000, 3000, 7000
        // shrinks to 7000.
        timesAtStartDue.push_back(GameClock::GameTime());
        while (!flightsStayWaiting && !flightStarts.empty() &&
               static_cast<uint32_t>(flightStarts.front()) <= GameClock::GameTime())
            flightStarts.pop_front();
    }
    void UpdateActivity() override { Note("UpdateActivity"); }
    void UpdateAll() override { Note("UpdateAll"); }
    void EndFrame() override { Note("EndFrame"); }
    void StartSimulation() override { Note("StartSimulation"); }
    void SynchronizeGroups() override { Note("SynchronizeGroups"); }
    void EndSimulationGroups() override { Note("EndSimulationGroups"); }
    // With no flight waiting the answer is -1, which must not be taken for a time.
    int32_t NextFlightStartTime() override { return flightStarts.empty() ? -1 : flightStarts.front(); }
    // The time is written even when the answer is false, so a caller has to go by the result.
    bool PlayerStartTime(uint32_t* time) override {
        *time = playerStart;
        return playerStarts;
    }
    bool HasPlayerAircraft() override { return hasPlayer; }
    void PlayEjectSound() override { Note("PlayEjectSound"); }
    void CreateEjectionSeat() override { Note("CreateEjectionSeat"); }
    void ProcessBattle(int side) override { Note("ProcessBattle", side); }
    void ClearBattle(int side) override { Note("ClearBattle", side); }
    void UpdateViews() override { Note("UpdateViews"); }
    void CreateViews() override { Note("CreateViews"); }
    void DestroyViews() override { Note("DestroyViews"); }
    void SnapView(int direction) override { Note("SnapView", direction); }
    bool ViewToggle() override { return true; }
    void CockpitViewToggle(int value) override { Note("CockpitViewToggle", value); }
    void EjectionView(int stage) override { Note("EjectionView", stage); }
    void StartRendering() override { Note("StartRendering"); }
    void RenderCalc() override { Note("RenderCalc"); }
    void RenderRender() override { Note("RenderRender"); }
    void RenderUpdate() override { Note("RenderUpdate"); }
    void DrawCursor() override { Note("DrawCursor"); }
    void CreateModelViewer() override { Note("CreateModelViewer"); }
    void DeleteModelViewer() override { Note("DeleteModelViewer"); }
    int PolygonCount() override { return 1234; }
    void DeleteQueued() override { Note("DeleteQueued"); }
    // A pass takes one item off whatever its budget, which is merely recorded. The clock moves by
    // msPerQueuePass, so a test can say how long the queue works.
    int ProcessQueue(int budget) override {
        Note("ProcessQueue", budget);
        if (queued > 0) --queued;
        platform::AdvanceClock(msPerQueuePass);
        return 0;
    }
    int QueueSize() override { return queued; }
    void BuildCallsigns() override { Note("BuildCallsigns"); }
    void CreateRadio() override { Note("CreateRadio"); }
    void PlayerFlightCallsigns(int*) override { Note("PlayerFlightCallsigns"); }
    void FreeCallsigns() override { Note("FreeCallsigns"); }
    void DestroyRadio() override { Note("DestroyRadio"); }
    std::vector<FlightEnd> FlightEnds() override { return flightEnds; }
    uint32_t CycleSeconds() override { return cycleSeconds; }
    void RecordPlayerFlightHours(uint32_t seconds) override { Note("RecordPlayerFlightHours", int(seconds)); }
    void ShowProgressText(int line, int id) override { Note("ShowProgressText", line * 100000 + id); }
    void ClearScreen() override { Note("ClearScreen"); }
    void ActivateAll() override { Note("ActivateAll"); }
    void Activate(int group) override { Note("Activate", group); }

private:
    void Note(const char* what) { calls.emplace_back(what); }
    void Note(const char* what, int value) { calls.push_back(std::string(what) + "(" + std::to_string(value) + ")"); }
};

class SimulatorTest : public testing::Test {
protected:
    void SetUp() override {
        unsetenv("VEXFPSLIMIT");
        platform::UseManualClock(1000);
        // The game clock is shared by all tests of the program, so it is ended and started again,
        // on the manual clock set just before. Whatever time factor or game time an earlier test
        // left is gone.
        GameClock::Term();
        GameClock::Init();
    }
    void TearDown() override {
        GameClock::Term();
        platform::UseRealClock();
        // Some tests set the limit with setenv and do not restore it, so it is cleared here as
        // well as in SetUp.
        unsetenv("VEXFPSLIMIT");
    }
    // A frame of the given real length at the current time factor.
    void AdvanceFrame(DWORD ms) {
        platform::AdvanceClock(ms);
        GameClock::Advance();
    }

    // Members exist before SetUp runs, so the settings are up before a test builds its simulator,
    // and they outlast it.
    simtest::Settings settings;
    RecordingLinks links;
};

TEST_F(SimulatorTest, AFrameCallsItsNeighboursInOrder) {
    PrimaryBuffer screen(64, 48, 8, false, true);
    static std::vector<std::string>* record = &links.calls;
    // The hook is a plain function pointer and cannot capture links, so it goes through a static.
    // That is initialised once per process, and this assignment points it at the present fixture
    // when the test is repeated.
    record = &links.calls;
    PrimaryBuffer::SetPresentHook([](const Frame&, void*) { record->push_back("Present"); }, nullptr);
    Simulator simulator(links);
    simulator.Frame();
    // Taken out before the comparison, so that no later present writes into a fixture that is
    // gone.
    PrimaryBuffer::SetPresentHook(nullptr, nullptr);
    // Messages come in before the world is updated, and go out after it is drawn but before the
    // picture is presented. Deleting and loading resources comes last, once the frame has ended.
    EXPECT_EQ(links.calls, (std::vector<std::string>{"ProcessIncoming(100)", "StartDueFlights", "UpdateActivity",
                                                     "UpdateAll", "ProcessBattle(1)", "ProcessBattle(2)",
                                                     "UpdateViews", "RenderCalc", "RenderRender", "RenderUpdate",
                                                     "DrawCursor", "ProcessOutgoing", "Present", "EndFrame",
                                                     "DeleteQueued", "ProcessQueue(31)"}));
    EXPECT_EQ(GameClock::FrameCount(), 1u);
}

TEST_F(SimulatorTest, TheFirstNetworkFrameSynchronisesAndStartsTheTimers) {
    links.network = true;
    Simulator simulator(links);
    simulator.Frame();
    // Stops the test here if the list is too short for the index from its end below.
    ASSERT_GE(links.calls.size(), 3u);
    EXPECT_EQ(links.calls.front(), "SyncPlayers");
    // The timers start after all the work of the first frame, so the queue's pass is the last call
    // but one.
    EXPECT_EQ(links.calls[links.calls.size() - 2], "ProcessQueue(31)");
    EXPECT_EQ(links.calls.back(), "StartNetworkTimers");
    links.calls.clear();
    simulator.Frame();  // not a first frame any more
    EXPECT_EQ(links.calls.front(), "ProcessIncoming(100)");
    EXPECT_EQ(links.calls.back(), "ProcessQueue(31)");
}

TEST_F(SimulatorTest, AFailedFirstSynchronisationEndsTheFrameWithState11) {
    simtest::LogCapture log;
    links.network = true;
    links.syncs = false;
    Simulator simulator(links);
    simulator.Frame();
    // Nothing follows the failed call: no update, no drawing and no advance of the game clock.
    EXPECT_EQ(links.calls, std::vector<std::string>{"SyncPlayers"});
    EXPECT_EQ(simulator.State(), Simulator::kNetworkFailed);
    EXPECT_TRUE(log.Has("ERROR: Network syncronization failed.  Exit to UI.")) << log.All();
    EXPECT_EQ(GameClock::FrameCount(), 0u);
}

// The exports reach the program's simulator.
class SimulatorExportTest : public SimulatorTest {
protected:
    void SetUp() override {
        SimulatorTest::SetUp();
        // Set after the base has started the clock, and cleared first in TearDown, so an export
        // cannot reach the simulator outside that span.
        g_Simulator = &simulator;
    }
    void TearDown() override {
        g_Simulator = nullptr;
        SimulatorTest::TearDown();
    }
    // Built with the fixture and thus before SetUp. It refers to links, a member of the base
    // class, which is constructed earlier and destroyed later.
    Simulator simulator{links};
};

TEST_F(SimulatorExportTest, TimeAccelerationRunsOneTwoFourEightAndStays) {
    std::vector<int> factors;
    for (int i = 0; i < 4; ++i) factors.push_back(SetAccelTime(1));
    // The returned value is the factor now in force. The fourth request finds 8 already reached
    // and returns it again.
    EXPECT_EQ(factors, (std::vector<int>{2, 4, 8, 8}));
    EXPECT_EQ(GameClock::TimeFactor(), 8.0f);
    simtest::LogCapture log;
    EXPECT_EQ(SetAccelTime(-1), 4);
    EXPECT_TRUE(log.Has("Decrementing time factor to 4"));
    // 0 goes straight from 4 to 1, where -1 would have halved it to 2.
    EXPECT_EQ(SetAccelTime(0), 1);
    EXPECT_TRUE(log.Has("Normal Time Flow: time factor 1"));
}

TEST_F(SimulatorExportTest, SlowingDownAtNormalSpeedChangesAndLogsNothing) {
    simtest::LogCapture log;
    // 1 is the lowest factor, so the request returns it unchanged.
    EXPECT_EQ(SetAccelTime(-1), 1);
    EXPECT_TRUE(log.lines().empty()) << log.All();
}

TEST_F(SimulatorExportTest, ANetworkGameStaysAtNormalSpeed) {
    links.network = true;
    EXPECT_EQ(SetAccelTime(1), 1);
    EXPECT_EQ(SetAccelTime(1), 1);
    EXPECT_EQ(GameClock::TimeFactor(), 1.0f);
}

TEST_F(SimulatorExportTest, CrashGameDoesNothing) {
    EXPECT_EQ(CrashGame(0), 0);
    EXPECT_EQ(simulator.State(), Simulator::kRunning);
    EXPECT_TRUE(links.calls.empty());
}

struct CutCase {
    int factor;
    DWORD realMs;     // the previous frame's real length
    // Whether the warning about the frame's length is expected.
    bool cut;
    uint32_t delta;   // the game delta the frame is left with
};

class FrameDeltaCut : public SimulatorTest, public testing::WithParamInterface<CutCase> {};

// The limit is 1000 game ticks times the factor, and a longer frame is cut to 100 times the
// factor. At factor 2 a frame of 1000 ms gives 2000 ticks and stays whole, while 1001 ms gives
// 2002 and is left with 200.
TEST_P(FrameDeltaCut, CutsAFrameLongerThanTheFactorTimesOneSecond) {
    const CutCase c = GetParam();
    Simulator simulator(links);
    GameClock::SetTimeFactor(static_cast<float>(c.factor));
    AdvanceFrame(c.realMs);
    // The game time before AdvanceFrame, found by taking its delta off again. The cut is measured
    // from here.
    const uint32_t before = GameClock::GameTime() - GameClock::GameDelta();
    simtest::LogCapture log;
    simulator.Frame();
    EXPECT_EQ(log.Has("WARNING: -SIM- Frame delta ticks was " + std::to_string(c.factor * c.realMs)), c.cut)
        << log.All();
    // The frame's own advance came after the cut; undo it to see the cut.
    const uint32_t cutTime = GameClock::GameTime() - GameClock::GameDelta();
    // For 1001 ms at factor 1 the time before is 0 and the time after the cut 100, so the
    // difference is the 100 of the table.
    EXPECT_EQ(cutTime - before, c.delta);
}

// The pairs at 1000 and 1001 ms sit on both sides of the limit. The last row is far over it: 5000
// ms at factor 8 are 40000 ticks, cut to 800.
INSTANTIATE_TEST_SUITE_P(Table, FrameDeltaCut,
                         testing::Values(CutCase{1, 1000, false, 1000}, CutCase{1, 1001, true, 100},
                                         CutCase{2, 1000, false, 2000}, CutCase{2, 1001, true, 200},
                                         CutCase{8, 5000, true, 800}));

TEST_F(SimulatorTest, ANetworkFrameIsNeverCut) {
    links.network = true;
    Simulator simulator(links);
    // Gets the synchronisation out of the way, so that the long frame below takes the ordinary
    // path.
    simulator.Frame();  // the first network frame
    AdvanceFrame(5000);
    simtest::LogCapture log;
    simulator.Frame();
    EXPECT_FALSE(log.Has("Frame delta ticks")) << log.All();
}

struct PeriodCase {
    const char* value;
    // In milliseconds, with 0 for no limit.
    uint32_t period;
};

class FramePeriod : public SimulatorTest, public testing::WithParamInterface<PeriodCase> {};

// The period is 1000 divided by the limit and rounded down: 30 gives 33 and 60 gives 16. 0 and -5
// are raised to 1 and give 1000, while 2000 is lowered to 1000 and gives 1.
TEST_P(FramePeriod, ComesFromVEXFPSLIMIT) {
    // Set before the simulator exists, so it counts whether the constructor or FramePeriod reads
    // it.
    setenv("VEXFPSLIMIT", GetParam().value, 1);
    EXPECT_EQ(Simulator(links).FramePeriod(), GetParam().period);
}

INSTANTIATE_TEST_SUITE_P(Table, FramePeriod,
                         // Out of 1 to 1000 the limit is clamped: a period of 0 would
                         // stop the manual clock. What is no number is no limit.
                         testing::Values(PeriodCase{"30", 33}, PeriodCase{"0", 1000}, PeriodCase{"fast", 0},
                                         PeriodCase{"-5", 1000}, PeriodCase{"1000", 1}, PeriodCase{"2000", 1},
                                         PeriodCase{"60", 16}));

TEST_F(SimulatorTest, TheFrameLimitSleepsWhenTheQueueIsIdle) {
    setenv("VEXFPSLIMIT", "30", 1);
    Simulator simulator(links);
    // The manual clock stands still unless moved, so the time that passes in the frame is the time
    // it waited.
    const DWORD start = timeGetTime();
    simulator.Frame();
    EXPECT_GE(timeGetTime() - start, 33u);
    EXPECT_LE(timeGetTime() - start, 34u);
    // One pass of the queue in the frame, none while waiting: the wait slept.
    EXPECT_EQ(std::count(links.calls.begin(), links.calls.end(), "ProcessQueue(31)"), 1);
    EXPECT_EQ(links.calls.back(), "ProcessQueue(31)");
    // The wait belongs to the frame: the real delta is the full period of 33 ms, not 0.
    EXPECT_EQ(GameClock::RealDelta(), 33u);
}

// Four queued items at 5 ms a pass use 20 of the 33 ms. The budgets after the first are 33 - 5 =
// 28, then 23, then 18; the remaining 13 ms are slept, so the frame still lasts 33.
TEST_F(SimulatorTest, TheFrameLimitGivesTheQueueTheTimeLeft) {
    setenv("VEXFPSLIMIT", "30", 1);
    Simulator simulator(links);
    links.queued = 4;
    links.msPerQueuePass = 5;
    simulator.Frame();
    std::vector<std::string> passes;
    for (const std::string& call : links.calls)
        if (call.rfind("ProcessQueue", 0) == 0) passes.push_back(call);
    // 31 in the frame (5 ms), then what is left of the 33 ms, until the
    // queue is empty; the rest is slept.
    EXPECT_EQ(passes, (std::vector<std::string>{"ProcessQueue(31)", "ProcessQueue(28)", "ProcessQueue(23)",
                                                "ProcessQueue(18)"}));
    EXPECT_EQ(GameClock::RealDelta(), 33u);
}

// Screenshots land in the current folder, so each test moves into a temporary one. The way back is
// stored before the move.
class ScreenshotTest : public SimulatorTest {
protected:
    void SetUp() override {
        SimulatorTest::SetUp();
        ASSERT_EQ(getcwd(previous, sizeof previous), previous);
        ASSERT_EQ(chdir(folder.path().c_str()), 0);
    }
    void TearDown() override {
        // Back before the members are destroyed, so the process does not stand in the temporary
        // folder when that is removed.
        ASSERT_EQ(chdir(previous), 0);
        SimulatorTest::TearDown();
    }
    // Asks by the folder's own path, so the answer does not depend on the current folder.
    bool Exists(const char* name) const { return access(folder.file(name).c_str(), F_OK) == 0; }

    vextest::TempDir folder;
    char previous[4096] = "";
    // Stays one colour until a test writes into it.
    PrimaryBuffer screen{32, 24, 8, false, true};
};

TEST_F(ScreenshotTest, TakesTheFirstFreeNumberAndSearchesOnFromTheNext) {
    for (const char* name : {"vex00000.bmp", "vex00001.bmp", "vex00002.bmp", "vex00003.bmp", "vex00004.bmp"})
        vextest::WriteFile(folder.file(name), "stored");
    Simulator simulator(links);
    // A frame with something on it.
    static_cast<uint8_t*>(screen.GetMemoryPtr(true, true))[7] = 3;
    simulator.RequestScreenshot();
    // The number before the call, to show that FrameStatus presents exactly once.
    const unsigned presents = PrimaryBuffer::LastFrame().number;
    simtest::LogCapture log;
    simulator.FrameStatus(&screen);
    EXPECT_TRUE(Exists("vex00005.bmp"));
    // Logged with the path it has wherever the program was started.
    char here[4096] = "";
    // Asked from the system and not taken from folder, as the two may spell the same place
    // differently when a link lies in the path.
    ASSERT_EQ(getcwd(here, sizeof here), here);
    EXPECT_EQ(log.With("STATUS: Screenshot: "), std::vector<std::string>{"STATUS: Screenshot: " + std::string(here) +
                                                                         "/vex00005.bmp"})
        << log.All();
    // The search goes on behind the number just used, so the next request need not try 0 to 5
    // again.
    EXPECT_EQ(simulator.NextScreenshot(), 6);
    EXPECT_FALSE(simulator.ScreenshotRequested());
    EXPECT_EQ(PrimaryBuffer::LastFrame().number, presents + 1);
    EXPECT_EQ(vextest::ReadFile(folder.file("vex00004.bmp")), "stored");
}

// The untouched buffer is still stored, as number 0, and the log line gets a note at its end.
TEST_F(ScreenshotTest, AFrameOfOneColourIsMarked) {
    Simulator simulator(links);
    simulator.RequestScreenshot();
    simtest::LogCapture log;
    simulator.FrameStatus(&screen);
    char here[4096] = "";
    ASSERT_EQ(getcwd(here, sizeof here), here);
    EXPECT_EQ(log.With("STATUS: Screenshot: "),
              std::vector<std::string>{"STATUS: Screenshot: " + std::string(here) + "/vex00000.bmp (one colour)"});
}

// The search starts at 99998 and finds both remaining names taken. The request is then dropped
// with a warning, so that it is not tried again each frame.
TEST_F(ScreenshotTest, NeverOverwritesAStoredScreenshot) {
    simtest::LogCapture log;
    vextest::WriteFile(folder.file("vex99998.bmp"), "stored");
    vextest::WriteFile(folder.file("vex99999.bmp"), "stored");
    Simulator simulator(links);
    simulator.SetNextScreenshot(99998);
    simulator.RequestScreenshot();
    simulator.FrameStatus(&screen);
    EXPECT_EQ(vextest::ReadFile(folder.file("vex99999.bmp")), "stored");
    EXPECT_TRUE(log.Has("WARNING: -SIM- every screenshot name up to vex99999.bmp is taken")) << log.All();
    EXPECT_FALSE(simulator.ScreenshotRequested());
    // Later requests try no name at all.
    simulator.RequestScreenshot();
    simulator.FrameStatus(&screen);
    // The number must not run on into a sixth digit after 99999.
    EXPECT_FALSE(Exists("vex100000.bmp"));
}

// Later items win over earlier ones: with the frame rate on, a factor of 4 replaces it, and the
// polygon count replaces both.
TEST_F(SimulatorTest, TheStatusLineShowsTheLastApplicableItem) {
    Simulator simulator(links);
    simulator.ToggleFrameRate();
    simulator.FrameStatus(nullptr);
    EXPECT_EQ(std::string(simulator.StatusLine()).rfind("Frame rate: ", 0), 0u) << simulator.StatusLine();
    GameClock::SetTimeFactor(4.0f);
    simulator.FrameStatus(nullptr);
    EXPECT_STREQ(simulator.StatusLine(), "Time factor: 4");
    simulator.TogglePolygonCount();
    simulator.FrameStatus(nullptr);
    EXPECT_STREQ(simulator.StatusLine(), "Polygons: 1234");
    simulator.ToggleFrameRate();
    // The toggle empties the line at once, without waiting for the next FrameStatus.
    EXPECT_STREQ(simulator.StatusLine(), "");
}

// The clock steps from 0 to the flights at 1000 and 3000 so each starts at its own time. The next
// flight, at 7000, lies past the player's start, so the last step goes to 5000.
TEST_F(SimulatorTest, TheFastForwardStartsEachFlightOnTheWayToThePlayersStart) {
    links.playerStarts = true;
    links.playerStart = 5000;
    links.flightStarts = {1000, 3000, 7000};
    Simulator simulator(links);
    simulator.PreStartInitialise();
    EXPECT_EQ(links.timesAtStartDue, (std::vector<uint32_t>{1000, 3000, 5000}));
    EXPECT_EQ(GameClock::GameTime(), 5000u);
    // The jump leaves no trace in the frame figures, so the first real frame does not see 5000 ms
    // as its length.
    EXPECT_EQ(GameClock::FrameCount(), 0u);
    EXPECT_EQ(GameClock::GameDelta(), 0u);
}

// The waiting flight at 500 lies behind the clock at 2000 and never leaves the list. Stepping to
// it would turn time back, and waiting for it to go would never end, yet the clock must reach
// 4000.
TEST_F(SimulatorTest, TheFastForwardNeverGoesToNoFlightOrBackwards) {
    links.playerStarts = true;
    links.playerStart = 4000;
    Simulator simulator(links);
    GameClock::SetGameTime(2000);
    // A flight that stays waiting with a start in the past.
    links.flightStarts = {500};
    links.flightsStayWaiting = true;
    simulator.PreStartInitialise();
    // The loop and back() below need at least one entry.
    ASSERT_FALSE(links.timesAtStartDue.empty());
    for (size_t i = 1; i < links.timesAtStartDue.size(); ++i)
        EXPECT_GE(links.timesAtStartDue[i], links.timesAtStartDue[i - 1]);
    EXPECT_EQ(links.timesAtStartDue.back(), 4000u);
    EXPECT_EQ(GameClock::GameTime(), 4000u);
}

// With playerStarts false there is no fast-forward, so the flight due at 1000 is left waiting. The
// list shows the order of a plain start, with the views made before the simulation and the
// callsigns before the radio.
TEST_F(SimulatorTest, WithoutAPlayerAircraftTimeStaysWhereItIs) {
    links.flightStarts = {1000};
    Simulator simulator(links);
    simulator.PreStartInitialise();
    EXPECT_TRUE(links.timesAtStartDue.empty());
    EXPECT_EQ(GameClock::GameTime(), 0u);
    EXPECT_EQ(links.calls, (std::vector<std::string>{"StartRendering", "CreateViews", "CreateModelViewer",
                                                     "StartSimulation", "BuildCallsigns", "CreateRadio",
                                                     "PlayerFlightCallsigns"}));
}

TEST_F(SimulatorTest, AFailedStartSynchronisationShowsItAndSetsState11) {
    links.network = true;
    links.syncs = false;
    Simulator simulator(links);
    simulator.PreStartInitialise();
    EXPECT_EQ(simulator.State(), Simulator::kNetworkFailed);
    EXPECT_EQ(links.calls.back(), "ShowProgressText(39016)");
    EXPECT_EQ(std::count(links.calls.begin(), links.calls.end(), "StartSimulation"), 0);
}

// Two items take two passes of the queue. The game time of 4321 ms is recorded as 4 whole seconds.
// The clock then goes to the flight at 7000 and on to the cycle's end at 10000, so the flight at
// 20000 is never reached.
TEST_F(SimulatorTest, EndSimulationEmptiesTheQueueAndSettlesTheWaitingFlights) {
    simtest::LogCapture log;
    links.queued = 2;
    links.cycleSeconds = 10;
    links.flightStarts = {7000, 20000};
    Simulator simulator(links);
    GameClock::SetGameTime(4321);
    simulator.EndSimulation();
    EXPECT_TRUE(log.Has("Cleaning up main resource queue (size 2)")) << log.All();
    // The end time is kept apart from the game clock, which is back at 0 by now.
    EXPECT_EQ(simulator.SimulationEndTime(), 4321u);
    EXPECT_EQ(links.calls[0], "ProcessQueue(1000)");
    EXPECT_EQ(links.calls[1], "ProcessQueue(1000)");
    EXPECT_EQ(links.calls[2], "RecordPlayerFlightHours(4)");
    EXPECT_EQ(links.calls[3], "EndSimulationGroups");
    // The flight due before the cycle's end starts; the clock is reset after.
    EXPECT_EQ(links.timesAtStartDue, (std::vector<uint32_t>{7000, 10000}));
    EXPECT_EQ(GameClock::GameTime(), 0u);
    EXPECT_EQ(GameClock::TimeFactor(), 1.0f);
}

// The cycle ends at 10000. The flight ending at 4000 is inside it and the one at exactly 10000 is
// not past it, so the error names type 14 alone and the end becomes 25000.
TEST_F(SimulatorTest, AFlightEndingPastTheCycleRaisesItsEndWithOneError) {
    simtest::LogCapture log;
    links.cycleSeconds = 10;
    links.flightEnds = {{7, 4000}, {14, 25000}, {2, 10000}};
    Simulator simulator(links);
    GameClock::SetGameTime(3000);
    EXPECT_EQ(simulator.MissionCycleEnd(), 25000u);
    EXPECT_TRUE(log.Has("ERROR: Flight of type 14 flying past end of mission cycle")) << log.All();
    EXPECT_EQ(log.With("ERROR: Flight of type").size(), 1u) << log.All();
    // The cached end stands; the game time past it wins.
    GameClock::SetGameTime(40000);
    // The larger of cached end and game time is returned. The flights are not reported a second
    // time.
    EXPECT_EQ(simulator.MissionCycleEnd(), 40000u);
    EXPECT_EQ(log.With("ERROR: Flight of type").size(), 1u);
}

// Neighbours that take wall time: the world's update a little, the
// rendering a lot.
class SlowLinks : public RecordingLinks {
public:
    // Spins on the steady clock because the statistics measure wall time, which the manual clock
    // does not move. Spinning also ends nearer to the asked time than a sleep might.
    static void Busy(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
        }
    }
    void UpdateAll() override { Busy(2); }
    void RenderRender() override { Busy(60); }
};

// The simulation's share of a frame leaves the rendering out; the figures
// reach the log only when asked for, as they differ from run to run, and a
// new flight counts from 0.
TEST_F(SimulatorTest, FrameStatisticsMeasureTheSimulationAndAreLoggedOnlyWhenAsked) {
    simtest::LogCapture log;
    // Used in place of the fixture's links. Its two slow calls are not noted in the record.
    SlowLinks slow;
    Simulator simulator(slow);
    simulator.PreStartInitialise();
    for (int i = 0; i < 3; ++i) simulator.Frame();
    const Simulator::FrameStatistics& statistics = simulator.Statistics();
    EXPECT_EQ(statistics.frames, 3u);
    // Each update takes at least 2 ms, so the mean cannot be lower. Drawing takes 60 ms, so a
    // maximum under 50 shows that it was not counted.
    EXPECT_GE(statistics.MeanMs(), 2.0);
    EXPECT_LT(statistics.maxMs, 50.0) << "the rendering is no part of it";
    EXPECT_LE(statistics.MeanMs(), statistics.maxMs);

    // Ends once without VEXFRAMESTATS and logs no figures, then again with it set. The three
    // frames are still counted the second time, so ending a simulation does not clear them.
    simulator.EndSimulation();
    EXPECT_TRUE(log.With("STATUS: Simulator:").empty()) << log.All();
    {
        vextest::ScopedEnv on("VEXFRAMESTATS", "1");
        simulator.EndSimulation();
    }
    const std::vector<std::string> lines = log.With("STATUS: Simulator: 3 frames, simulation ");
    ASSERT_EQ(lines.size(), 1u) << log.All();
    EXPECT_NE(lines[0].find(" ms a frame on average, "), std::string::npos) << lines[0];
    // The next start is what sets the count back to 0.
    simulator.PreStartInitialise();
    EXPECT_EQ(simulator.Statistics().frames, 0u);
}

TEST_F(SimulatorTest, ARespawnSnapsTheViewsAndActivatesTheFlightRequests) {
    Simulator simulator(links);
    simulator.PlayerRespawned();
    // The snap is switched on and off again in that order, and of the groups just 2 to 7 are
    // activated.
    EXPECT_EQ(links.calls, (std::vector<std::string>{"ClearScreen", "SnapView(1)", "SnapView(0)",
                                                     "CockpitViewToggle(0)", "Activate(2)", "Activate(3)",
                                                     "Activate(4)", "Activate(5)", "Activate(6)", "Activate(7)"}));
    EXPECT_STREQ(simulator.StatusLine(), "Your new aircraft is ready.");
}

// Of the three tries the first lacks an aircraft and the second is in a network game. The list at
// the end starts with ActivateAll, so neither refused try made a recorded call.
TEST_F(SimulatorTest, EjectingNeedsAPlayerAircraftAndASinglePlayerGame) {
    Simulator simulator(links);
    simulator.Eject();
    EXPECT_EQ(simulator.State(), Simulator::kRunning);
    links.hasPlayer = true;
    links.network = true;
    simulator.Eject();
    EXPECT_EQ(simulator.State(), Simulator::kRunning);
    links.network = false;
    simulator.Eject();
    EXPECT_EQ(simulator.State(), Simulator::kPlayerEjected);
    EXPECT_EQ(links.calls, (std::vector<std::string>{"ActivateAll", "PlayEjectSound", "CreateEjectionSeat",
                                                     "EjectionView(0)"}));
}

}  // namespace
