// The end of a flight: the action of each state, the pilot's fate with
// scripted answers, the network game's result and the one-time guard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "platform/random.h"
#include "platform/user.h"
#include "shell/flightend.h"
#include "tests/shell/flytest.h"
#include "tests/support/testsupport.h"

namespace {

using simtest::FlightTest;

TEST(EndAction, OfEveryState) {
    // The index is the simulator state. The 15 entries cover states 0 to 14, and the loop runs on
    // to 19 to check that a state past the table gives None instead of an out-of-range read.
    const std::vector<EndAction> expected = {
        EndAction::None,           EndAction::Quit,          EndAction::NetworkResult,    EndAction::MissionEndStatus,
        EndAction::MissionEndStatus, EndAction::MissionEndStatus, EndAction::MissionEndStatus, EndAction::None,
        EndAction::EjectionStatus, EndAction::None,          EndAction::None,             EndAction::LostConnection,
        EndAction::NetworkResult,  EndAction::NetworkResult, EndAction::NetworkResult};
    for (int state = 0; state < 20; ++state) {
        const EndAction action = state < static_cast<int>(expected.size()) ? expected[state] : EndAction::None;
        EXPECT_EQ(EndActionOf(state), action) << state;
        // These are exactly the states whose action above is MissionEndStatus or EjectionStatus,
        // so the two functions have to change together.
        EXPECT_EQ(FlownToEnd(state), (state >= 3 && state <= 6) || state == 8) << state;
    }
}

// Seeds the generator so that its first draw is odd or even.
void SeedFirstDraw(bool odd) {
    // Tries seeds from 1 upwards until one gives the wanted parity, so the tests depend on no
    // particular generator sequence.
    for (uint32_t seed = 1;; ++seed) {
        platform::SeedRandom(seed);
        if ((platform::Random() & 1) == odd) {
            // The check used up the first draw. Seeding again puts it back, so the code under test
            // receives the very draw that was examined.
            platform::SeedRandom(seed);
            return;
        }
    }
}

// One outcome of an ejection that depends on a random draw: the parity of that draw, the scripted
// reply and the fate expected from them.
struct EjectionCase {
    const char* name;
    bool oddDraw;
    int answer;  // 0: no question
    PilotFate fate;
};

class EjectionOverEnemyGround : public testing::TestWithParam<EjectionCase> {};

TEST_P(EjectionOverEnemyGround, AsksOnlyOnAnEvenDraw) {
    const EjectionCase& c = GetParam();
    PilotSettings pilot;
    std::vector<int> asked;
    // -1 is no expected value in the table, so a fate that is never written fails the comparison.
    PilotFate fate{-1, -1};
    SeedFirstDraw(c.oddDraw);
    // The question goes through a callback, so this test needs no window or message box and can
    // record which questions were asked.
    SettlePilot(EndAction::EjectionStatus, true, PlayerAtEnd{true, true, true, false}, &pilot,
                [&](int id) {
                    asked.push_back(id);
                    return c.answer == IDYES;
                },
                &fate);
    EXPECT_EQ(fate, c.fate);
    // Comparing the whole list checks both the question's id and that it was asked once at most.
    EXPECT_EQ(asked, c.answer ? std::vector<int>{kRescuedQuestion} : std::vector<int>{});
    EXPECT_EQ(pilot.Resurrections(), c.answer == IDYES ? 1 : 0);
    EXPECT_EQ(pilot.Status(), c.fate.status);
    EXPECT_EQ(pilot.Rescued(), c.fate.rescued);
}

// An odd draw settles the pilot as {2, 0} without asking. An even draw asks: yes gives {2, 2} and
// one resurrection, no gives {1, 0}.
INSTANTIATE_TEST_SUITE_P(Table, EjectionOverEnemyGround,
                         testing::Values(EjectionCase{"OddDrawReturnsThePilot", true, 0, {2, 0}},
                                         EjectionCase{"EvenDrawYes", false, IDYES, {2, 2}},
                                         EjectionCase{"EvenDrawNoIsCaptured", false, IDNO, {1, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the whole end of a flight ------------------------------------------------------

constexpr int kUntouched = 7;  // status and rescue before the end

// One way a flight can end: the simulator state and generation type going in, then the pilot's
// record and the posted code coming out. The resurrections field is the increase over the count
// before the end, not the total.
struct EndCase {
    const char* name;
    int state;
    int type;
    PlayerAtEnd player;
    int answer;  // scripted answer of the one question; 0: none asked
    PilotFate fate;
    int resurrections;
    LPARAM code;
};

class EndOfFlightTable : public FlightTest, public testing::WithParamInterface<EndCase> {};

TEST_P(EndOfFlightTable, SettlesThePilotAndReturns) {
    const EndCase& c = GetParam();
    ASSERT_TRUE(fly.Init(nullptr));
    PilotSettings* pilot = PlayerPilotSettings();
    ASSERT_NE(pilot, nullptr);
    // 7 appears in no settled fate of the table, so finding it afterwards proves that the end left
    // the pilot alone, and finding another value proves that it was written.
    pilot->SetStatus(kUntouched);
    pilot->SetRescued(kUntouched);
    const int resurrections = pilot->Resurrections();
    Campaign::Instance()->SelectGenerationType(c.type);
    // The state is set by hand, so no frame has to be flown to reach the end being tested.
    g_Simulator->SetState(c.state);
    // Boxes recorded earlier would spoil the count below.
    platform::ClearMessageBoxes();
    // The reply has to be queued first, because EndOfFlight asks and settles the pilot before it
    // returns.
    if (c.answer) platform::PushMessageBoxAnswer(c.answer);

    fly.EndOfFlight(c.player);

    const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxes();
    // This has to stop the test on a mismatch, since boxes[0] is read next.
    ASSERT_EQ(boxes.size(), c.answer ? 1u : 0u);
    if (c.answer) {
        const int question = c.state == 8 ? kRescuedQuestion : kSurvivedQuestion;
        EXPECT_EQ(boxes[0].text, SystemSettings::WindowsDisplayString(question));
    }
    EXPECT_EQ(pilot->Status(), c.fate.status);
    EXPECT_EQ(pilot->Rescued(), c.fate.rescued);
    EXPECT_EQ(pilot->Resurrections(), resurrections + c.resurrections);
    // EndCodes takes the messages off the queue, and comparing the whole list also catches a code
    // posted twice.
    EXPECT_EQ(EndCodes(), std::vector<LPARAM>{c.code});
    fly.Term();
}

constexpr PlayerAtEnd kShotDownOverLoadedGround{true, true, true, false};
constexpr PlayerAtEnd kOverUnloadedGround{true, false, false, false};
constexpr PlayerAtEnd kOverOwnGround{true, false, false, true};
constexpr PlayerAtEnd kGone{false, true, true, false};
// The expected fate of ends that must not touch the pilot.
constexpr PilotFate kSame{kUntouched, kUntouched};

// Deaths with types 1 and 2 ask whether the pilot survived; the type 3 death does not. Yes gives
// {2, 2} and a resurrection in the first row, but {2, 1} and none over unloaded ground, and no
// gives {0, 0}. The generator is not seeded here, so a row whose result hung on the random draw
// would be unstable; those cases belong to the table above.
INSTANTIATE_TEST_SUITE_P(
    Table, EndOfFlightTable,
    testing::Values(
        EndCase{"CampaignDeathYesResurrects", 3, 1, kShotDownOverLoadedGround, IDYES, {2, 2}, 1, kPhaseFly},
        EndCase{"CampaignDeathYesOverUnloadedGround", 6, 2, kOverUnloadedGround, IDYES, {2, 1}, 0, kPhaseFly},
        EndCase{"CampaignDeathNoLosesThePilot", 4, 1, kShotDownOverLoadedGround, IDNO, {0, 0}, 0, kPhaseFly},
        EndCase{"InstantActionDeathAsksNothing", 5, 3, kShotDownOverLoadedGround, 0, {2, 0}, 0, kPhaseFly},
        EndCase{"PlayerGoneAsksNothing", 3, 1, kGone, 0, {2, 0}, 0, kPhaseFly},
        EndCase{"EjectionOverOwnGroundAsksNothing", 8, 1, kOverOwnGround, 0, {2, 0}, 0, kPhaseFly},
        EndCase{"EjectionOutsideACampaign", 8, 4, kOverUnloadedGround, 0, {2, 0}, 0, kPhaseFly},
        EndCase{"QuitLeavesThePilot", 1, 1, kShotDownOverLoadedGround, 0, kSame, 0, kPhaseQuit},
        EndCase{"MissionEndLeavesThePilot", 2, 1, kShotDownOverLoadedGround, 0, kSame, 0, kPhaseFly},
        EndCase{"EjectionEndedOtherwise", 10, 1, kShotDownOverLoadedGround, 0, kSame, 0, kPhaseFly},
        EndCase{"StateWithoutSetter", 7, 2, kShotDownOverLoadedGround, 0, kSame, 0, kPhaseFly},
        EndCase{"LostConnection", 11, 1, kShotDownOverLoadedGround, 0, kSame, 0, kPhaseFly}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- network results ---------------------------------------------------------------

struct NetCase {
    const char* name;
    int state;
    int type;
    // The position in the list is the slot number, and me below picks one of these slots.
    std::vector<int> scores;  // slots 0..n-1
    int me;
    int winning;
    bool victory;
    bool completed;
    int h2h;  // victories added
    int ctf;
};

class NetworkResult : public FlightTest, public testing::WithParamInterface<NetCase> {
protected:
    // As fixture members, both objects are constructed before SetUp runs and destroyed after
    // TearDown, so they outlive the singletons made there. EndOfFlight is not handed either of
    // them.
    NetGame game;
    NetChat chat;
};

TEST_P(NetworkResult, OfTheGameType) {
    const NetCase& c = GetParam();
    ASSERT_TRUE(fly.Init(nullptr));
    for (size_t slot = 0; slot < c.scores.size(); ++slot)
        game.JoinPlayer(static_cast<int>(slot))->SetScore(c.scores[slot]);
    game.SetMe(c.me);
    game.GetNetPlayer(c.me)->SetVictory(!c.victory);  // so that a missing verdict shows
    game.SetWinningScore(c.winning);
    // A waiting message gives the later check for an empty list something to prove.
    chat.ReceiveChatMessage("ACE", "gg");
    PilotSettings* pilot = PlayerPilotSettings();
    ASSERT_NE(pilot, nullptr);
    const int h2h = pilot->H2HVictories(), ctf = pilot->CTFVictories();
    Campaign::Instance()->SelectGenerationType(c.type);
    g_Simulator->SetState(c.state);

    fly.EndOfFlight(PlayerAtEnd{});

    // If no verdict is due, the opposite value stored before the end has to survive.
    // FlagGameEndedOtherwise, for example, expects false in the row but finds Victory still true.
    EXPECT_EQ(game.Me()->Victory(), c.completed ? c.victory : !c.victory);
    EXPECT_EQ(game.Completed(), c.completed);
    EXPECT_EQ(pilot->H2HVictories(), h2h + c.h2h);
    EXPECT_EQ(pilot->CTFVictories(), ctf + c.ctf);
    EXPECT_FALSE(game.LostConnection());
    EXPECT_TRUE(chat.Received().empty());
    EXPECT_EQ(EndCodes(), std::vector<LPARAM>{kPhaseFly});
    fly.Term();
}

// For type 4 the scores decide. With {5, 10, 10} slot 1 wins and slot 2 loses although they are
// level, so the lowest slot takes a tie. A leader at 10 with 11 needed leaves the game open, and
// so does a winning score of 0. For type 5 the state decides: 13 is won, 14 is lost and 2 gives no
// verdict. Type 6 is not completed even with 3 points against a winning score of 1.
INSTANTIATE_TEST_SUITE_P(
    Table, NetworkResult,
    testing::Values(NetCase{"HeadToHeadWonByTheFirstOfTwoLeaders", 2, 4, {5, 10, 10}, 1, 10, true, true, 1, 0},
                    NetCase{"HeadToHeadLostOnATie", 2, 4, {5, 10, 10}, 2, 10, false, true, 0, 0},
                    NetCase{"HeadToHeadLeaderBelowTheWinningScore", 12, 4, {5, 10}, 1, 11, false, false, 0, 0},
                    NetCase{"HeadToHeadWithoutScores", 2, 4, {0, -3, 0}, 0, 1, false, false, 0, 0},
                    NetCase{"HeadToHeadWithoutAWinningScore", 2, 4, {5, 10}, 1, 0, false, false, 0, 0},
                    NetCase{"FlagWon", 13, 5, {0, 0}, 0, 0, true, true, 0, 1},
                    NetCase{"FlagLost", 14, 5, {0, 0}, 1, 0, false, true, 0, 0},
                    NetCase{"FlagGameEndedOtherwise", 2, 5, {0}, 0, 0, false, false, 0, 0},
                    NetCase{"CooperativeGame", 12, 6, {3}, 0, 1, false, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlightTest, ALostConnectionIsToldToTheGame) {
    NetGame game;
    ASSERT_TRUE(fly.Init(nullptr));
    g_Simulator->SetState(Simulator::kNetworkFailed);
    fly.EndOfFlight(PlayerAtEnd{});
    EXPECT_TRUE(game.LostConnection());
    // Losing the connection must not count as a finished game.
    EXPECT_FALSE(game.Completed());
    fly.Term();
}

TEST_F(FlightTest, ASecondIdlePassAfterTheEndDoesNothing) {
    ASSERT_TRUE(fly.Init(nullptr));
    g_Simulator->SetState(Simulator::kEndMission);
    fly.OnIdle(false);
    EXPECT_EQ(EndCodes(), std::vector<LPARAM>{kPhaseFly});
    // With the quit state set, a second pass through the end would post kPhaseQuit, so an empty
    // queue below shows that the guard held.
    g_Simulator->SetState(Simulator::kQuitProgram);
    {
        vextest::LogCapture log;
        fly.OnIdle(false);
        // The paused call has to stay as quiet as the running one.
        fly.OnIdle(true);
        EXPECT_TRUE(log.lines().empty()) << log.All();
    }
    EXPECT_TRUE(EndCodes().empty());
    fly.Term();
}

}  // namespace
