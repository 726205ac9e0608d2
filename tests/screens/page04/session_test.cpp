// The session screen (screen 4) with another machine in the same process:
// creating a session and taking a joiner, joining a host's session, the
// version check, the lobby's choices and rows, the chat, the checks on what
// other machines send, the results and the launch through screen 20.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "screens/page04/page04.h"
#include "tests/screens/page04/network.h"
#include "tests/screens/page17/fixture.h"
#include "ui/paneltab/tabs.h"

namespace {

using namespace sessiontest;
namespace p4 = page04;

// Puts the real screen on one side of the in-memory network and peer_ on the other. The Host and
// Join helpers bring both sides into a session, Pump and Tick move the traffic and the clock, and
// the tests then compare the controls, the peer's copy of the game and the recorded calls.
class SessionScreenTest : public ScreenModuleTest {
protected:
    void SetUp() override {
        vextest::WriteFile(dir_.file("theater2.thd"), "[Theater]\nId=2\nName=Kerrin\nStatus=1\nFiles=0\n");
        ScreenModuleTest::SetUp();
        // Kept before Install overwrites the table, and put back in TearDown so that later tests
        // find the table they expect.
        netTable_ = G_fpNetConnection;
        Network& n = Network::Now();
        // The network is a static that outlives each test, so it starts afresh here. The reset
        // also clears its pointers, which is why they are set again right after.
        n = Network{};
        n.peer = &peer_;
        n.screenGame = &game_;
        n.screenChat = &chat_;
        n.screenWindow = host_;
        n.Install();
        // Both sides start with the same version, so a join succeeds unless a test changes this
        // value.
        peer_.check = VersionSettings::MPCheck();
        peer_.game.SetNetConnection(n.PeerConnection());
        peer_.chat.SetNetConnection(n.PeerConnection());
        game_.SetNetConnection(n.ScreenConnection());
        chat_.SetNetConnection(n.ScreenConnection());
        std::snprintf(Theatre().name, sizeof Theatre().name, "Straits of Kerrin");
        _FP_CAMPAIGNSYSTEM& c = G_fpCampaignSystem;
        // Every theatre id gives the same description, so the theatre's name on the screen does
        // not prove which id was chosen; the tests check the id separately.
        c.TheatreDesc = [](int) -> const TheatreDesc* { return &Theatre(); };
        c.SetRandomSeed = [](int seed) { return ScriptedCampaign::Now().calls.push_back("SetRandomSeed " + std::to_string(seed)), 1; };
        c.SelectGenerationType = [](int type) {
            return ScriptedCampaign::Now().calls.push_back("SelectGenerationType " + std::to_string(type)), true;
        };
        c.Takeoff = [] { return ScriptedCampaign::Now().calls.push_back("Takeoff"), 1; };
        PlayerPilotSettings()->SetCallsign("Sparrow");
        PlayerPilotSettings()->SetPilotName("Sam Carter");
    }
    void TearDown() override {
        // The base class closes down first, while the in-memory network is still in place for any
        // call the screen makes on its way out.
        ScreenModuleTest::TearDown();
        G_fpNetConnection = netTable_;
        lobby::SetLink({});
    }

    static TheatreDesc& Theatre() {
        static TheatreDesc theatre;
        return theatre;
    }

    // A delivered message can make the window send more, and draining the window can queue more
    // for the peer, so the two alternate until nothing waits. The limit of 50 rounds ends a test
    // in which both sides keep answering each other.
    void Pump() {
        for (int i = 0; i < 50; ++i) {
            Network::Now().Deliver();
            Drain();
            if (Network::Now().queue.empty()) break;
        }
    }
    // Seconds of the lobby's timer, with the traffic they make.
    void Tick(int seconds) {
        // One second at a time with a Pump between, so the traffic of one timer tick is handled
        // before the next tick comes.
        for (int i = 0; i < seconds; ++i) {
            Wait(1000);
            Pump();
        }
    }
    void OpenSetup() {
        Open(4, 0);
        // A failed ASSERT in a helper leaves the helper alone; the calling test goes on and fails
        // at its own checks.
        ASSERT_EQ(Screen(), 4);
        Click(p4::kPanel);
        Pump();
    }
    // The lists fill at the service's first timer tick.
    void OpenService() {
        Click(p4::kOpenService);
        Wait(1000);
        Pump();
    }
    // The screen creates a session; the peer, when asked, joins it.
    void HostSession() {
        OpenSetup();
        OpenService();
        Click(p4::kCreate);
        Pump();
    }
    void PeerJoins(const char* call = "Wing") {
        // The transport's list comes first, because the host looks the joiner up there when the
        // join message arrives. Without the entry the join would register nobody.
        Network::Now().players.push_back(Network::Player(kPeerId, call, "Dana Kerr"));
        ASSERT_TRUE(peer_.game.SendJoinRequest());
        Pump();
        Tick(2);
    }
    // The peer hosts a session of its own, which the screen joins.
    void PeerHosts(int sessionType = 1) {
        Network& n = Network::Now();
        n.hostId = kPeerId;
        n.ListSession("Falcon's game", 37);
        n.players = {Network::Player(kPeerId, "Falcon", "Dana Kerr")};
        NetPlayer* me = peer_.game.PlayerJoinedSession(kPeerId, "Dana Kerr", "Falcon", true);
        ASSERT_NE(me, nullptr);
        me->SetController(true);
        me->SetCreator(true);
        me->SetAssigned(true);
        peer_.game.SetPidController(kPeerId);
        // Joins to this host are answered by the network's PeerAnswersJoin, which tests steer
        // through peer_.check.
        peer_.game.SetAnswerJoins(false);
        peer_.game.SetSessionName("Falcon's game");
        peer_.game.SetSessionType(sessionType);
        peer_.game.SetTheater(2);
    }
    void JoinPeer() {
        OpenSetup();
        OpenService();
        Click(p4::kJoin);
        Pump();
        Tick(2);
    }
    // The launch button exists only while the lobby is open, and it counts even when disabled.
    bool InLobby() { return Control(p4::kLaunch) != nullptr; }

    // A missing control gives an empty result just as an empty list does, so a test that expects
    // no rows should know that the dialog is open. LB_GETTEXT gets no length, so a row has to fit
    // in 512 bytes with its end.
    static std::vector<std::string> Rows(int id) {
        std::vector<std::string> rows;
        Panelwnd* c = Control(id);
        if (!c) return rows;
        const LRESULT n = SendMessageA(c->hWnd(), LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char text[512] = {};
            SendMessageA(c->hWnd(), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            rows.push_back(text);
        }
        return rows;
    }
    static std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& b : platform::MessageBoxes()) out.push_back(b.text);
        return out;
    }
    // Compares the whole text with the string of that id. Boxes pile up until ClearMessageBoxes,
    // so clear them before the step under test.
    static bool Boxed(int id) {
        for (const std::string& b : Boxes())
            if (b == String(id)) return true;
        return false;
    }
    static bool Called(const std::string& call) { return ScriptedCampaign::Now().Count(call) > 0; }
    static constexpr UINT_PTR kCloseOptionsTimer = 0x6204;
    // Does nothing until the options window's OK button exists, so an early tick is harmless and
    // the timer tries again. The timer is stopped before the click, so it cannot click a second
    // time.
    static void CloseOptions(HWND window, UINT, UINT_PTR id, DWORD) {
        if (HWND ok = platform::FindControl(kPaneltabOk)) {
            KillTimer(window, id);
            SendMessageA(ok, BM_CLICK, 0, 0);
        }
    }

    Peer peer_;  // made before the screen's objects, which are the instances
    NetGame game_;
    NetChat chat_;
    _FP_NETCONNECTION netTable_{};
};

TEST_F(SessionScreenTest, ACreatedSessionTakesAJoinerAtOnceAndBothAreInTheLobby) {
    HostSession();
    ASSERT_TRUE(InLobby());
    // Exactly two calls: opening the service and creating the session.
    ASSERT_EQ(Network::Now().calls.size(), 2u);
    EXPECT_EQ(Network::Now().calls[1], "CreateNewSession Sparrow's game 12 Sparrow");
    ASSERT_NE(game_.Me(), nullptr);
    EXPECT_TRUE(game_.Me()->Controller());
    EXPECT_TRUE(game_.Me()->Assigned());
    EXPECT_STREQ(game_.SessionName(), "Sparrow's game");
    // Emptied here so that the check after the join sees just the boxes the join itself brings up.
    platform::ClearMessageBoxes();
    PeerJoins();
    // Accepted without a question: the joiner's records, then message 8.
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(peer_.answered, VersionSettings::MPCheck());
    ASSERT_NE(peer_.game.Me(), nullptr);
    EXPECT_EQ(peer_.game.Me()->Pid(), kPeerId);
    EXPECT_EQ(peer_.game.ControllerPid(), kScreenId);
    EXPECT_EQ(peer_.game.Theater(), 2);
    EXPECT_STREQ(peer_.game.SessionName(), "Sparrow's game");
    const std::string joined = "Sparrow : Wing has joined the session.";
    // The whole list is compared, so a second announcement of the same joiner would fail too.
    EXPECT_EQ(Rows(p4::kChatList), std::vector<std::string>{joined});
    ASSERT_EQ(peer_.chat.Received().size(), 1u);
    EXPECT_EQ(peer_.chat.Received()[0].second, "Wing has joined the session.");
    EXPECT_EQ(TextOf(p4::kRowName(0)), "Sparrow");
    EXPECT_EQ(TextOf(p4::kRowName(1)), "Wing");
    EXPECT_EQ(TextOf(p4::kRowStatus(1)), String(4116));
    EXPECT_EQ(TextOf(p4::kTheatreValue), "Straits of Kerrin");
    EXPECT_EQ(TextOf(p4::kNowPlayers), "2");
    // The lobby shows 8 although the transport session was created for 12; the two limits are
    // separate values.
    EXPECT_EQ(TextOf(p4::kMostPlayers), "8");
    // Nobody else seated yet: no launch.
    EXPECT_FALSE(Enabled(p4::kLaunch));
    // The seat is given on the host's record. The next timer tick has to enable the launch and
    // carry the record to the joiner's copy.
    game_.Find(kPeerId)->SetAssigned(true);
    Tick(1);
    EXPECT_TRUE(Enabled(p4::kLaunch));
    EXPECT_TRUE(peer_.game.Find(kPeerId)->Assigned()) << "the seat reaches the joiner";
    EXPECT_EQ(TextOf(p4::kRowStatus(1)), String(5861));
    ExpectGolden("page04-host-lobby.bmp");
}

TEST_F(SessionScreenTest, AJoinerOpensTheLobbyOnTheHostsAnswer) {
    PeerHosts();
    OpenSetup();
    OpenService();
    // No row is clicked in this test: the host's session and its player are listed after the first
    // tick, and the join button works at once.
    EXPECT_EQ(Rows(p4::kSessions), std::vector<std::string>{"Falcon's game   (3.7)"});
    EXPECT_EQ(Rows(p4::kPlayers), std::vector<std::string>{"Falcon"});
    Click(p4::kJoin);
    Pump();
    Tick(2);
    ASSERT_TRUE(InLobby());
    EXPECT_EQ(Network::Now().calls.back(), "JoinSession 55 Sparrow");
    ASSERT_NE(game_.Me(), nullptr);
    // Being the joiner shows in the controls: the four choosers and the row buttons stay disabled,
    // while the host's name takes row 0 and the joiner's own row 1.
    EXPECT_FALSE(game_.Me()->Controller());
    for (int id : {p4::kTypeChooser, p4::kTheatreChooser, p4::kPayloadChooser, p4::kScoreChooser})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(p4::kRowButton(0)));
    EXPECT_EQ(TextOf(p4::kSessionName), "Falcon's game");
    EXPECT_EQ(TextOf(p4::kTypeValue), String(3981));
    EXPECT_EQ(TextOf(p4::kRowName(0)), "Falcon");
    EXPECT_EQ(TextOf(p4::kRowName(1)), "Sparrow");
    // Its own record reaches the host, in the lobby.
    ASSERT_NE(peer_.game.Find(kScreenId), nullptr);
    EXPECT_EQ(peer_.game.Find(kScreenId)->Status(), NetPlayer::kLobby);
    // The click on 14090 asked for every update.
    for (int asked : {0, 1, 2}) EXPECT_NE(std::count(peer_.heard.begin(), peer_.heard.end(), asked), 0) << asked;
    ExpectGolden("page04-join-lobby.bmp");
}

// The session name is cut to 31 characters as well, after "'s game" is added. With 40 C's the
// callsign keeps 31, which fill the session name and leave nothing of the ending; "Kite" gives
// "Kite's game" untouched.
TEST_F(SessionScreenTest, ACallsignIsCutTo31CharactersWhenTheSessionIsCreated) {
    struct Case {
        std::string typed, kept;
    } cases[] = {{std::string(40, 'C'), std::string(31, 'C')},
                 {std::string(31, 'D'), std::string(31, 'D')},
                 {"Kite", "Kite"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        peer_.game.Reset();
        game_.Reset();
        // Each case needs its own call log and player list. The reset drops the pointers, so they
        // are set and the table installed again before the screen opens.
        Network::Now() = Network{};
        Network& n = Network::Now();
        n.peer = &peer_, n.screenGame = &game_, n.screenChat = &chat_, n.screenWindow = host_;
        n.Install();
        MissionSettings::MultiPlayer()->SetCallsign("???");
        PlayerPilotSettings()->SetCallsign(c.typed.c_str());
        HostSession();
        ASSERT_TRUE(InLobby());
        const std::string game = (c.kept + "'s game").substr(0, 31);
        EXPECT_EQ(n.calls.back(), "CreateNewSession " + game + " 12 " + c.kept);
        EXPECT_STREQ(MissionSettings::MultiPlayer()->Callsign(), c.kept.c_str());
        EXPECT_STREQ(game_.SessionName(), game.c_str());
        EXPECT_EQ(TextOf(p4::kRowName(0)), c.kept);
    }
}

// The second case sets all three options back to 0, so a value that is merely left over from the
// first case would show.
TEST_F(SessionScreenTest, TheOptionsButtonPublishesThePlayersOptionsInTheLobby) {
    HostSession();
    PeerJoins();
    MissionSettings* prefs = MissionSettings::PlayerPreferences();
    struct Case {
        int flightModel, wingmen, fuel;
    } cases[] = {{1, 4, 1}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flightModel);
        prefs->SetFlightModel(c.flightModel);
        prefs->SetWingmenSkillLevel(c.wingmen);
        prefs->SetUnlimitedFuel(c.fuel);
        // The options window runs its own loop; a timer closes it with its OK button.
        SetTimer(host_, kCloseOptionsTimer, 0, CloseOptions);
        // The click returns after the options window has closed, so the timer must be running
        // beforehand. The KillTimer that follows stops it if the window never appeared.
        Click(kUIIdOptions);
        KillTimer(host_, kCloseOptionsTimer);
        Pump();
        EXPECT_EQ(game_.FlightModel(), c.flightModel);
        EXPECT_EQ(peer_.game.FlightModel(), c.flightModel) << "the joiner's copy follows";
        EXPECT_EQ(peer_.game.WingmenSkillLevel(), c.wingmen);
        EXPECT_EQ(peer_.game.UnlimitedFuel(), c.fuel);
        EXPECT_TRUE(InLobby());
    }
}

TEST_F(SessionScreenTest, AJoinerOfAnotherVersionGetsMessage8208) {
    PeerHosts();
    // The screen sends its own check value with the join and the peer compares it with this one.
    // The answer brings the peer's value back, and the screen then shows the box and closes the
    // transport session it had already joined.
    peer_.check = VersionSettings::MPCheck() + 1;
    platform::ClearMessageBoxes();
    JoinPeer();
    EXPECT_FALSE(InLobby());
    EXPECT_TRUE(Boxed(8208)) << testing::PrintToString(Boxes());
    EXPECT_EQ(Network::Now().calls.back(), "CloseSession");
    EXPECT_TRUE(Enabled(p4::kCreate));
    EXPECT_EQ(peer_.game.Find(kScreenId), nullptr) << "the host did not register it";
}

TEST_F(SessionScreenTest, TheSetUpDialogsListsAndButtons) {
    // Defaults with no stored callsign; the placeholder rows.
    OpenSetup();
    EXPECT_EQ(TextOf(p4::kCallsignValue), "Sparrow");
    EXPECT_EQ(Rows(p4::kSessions), std::vector<std::string>{String(3850)});
    // The placeholder row is told apart by its item data, not its text, which is how a click on it
    // can leave the join button off.
    EXPECT_EQ(SendMessageA(Control(p4::kSessions)->hWnd(), UM_GETITEMDATA, 0, 0), p4::kNoSessionRow);
    EXPECT_FALSE(Enabled(p4::kJoin));
    Click(p4::kSessions);
    EXPECT_FALSE(Enabled(p4::kJoin)) << "the placeholder joins nothing";
    EXPECT_TRUE(Enabled(p4::kOpenService));
    // An open service with no session: no players either.
    OpenService();
    // Once a service is open the placeholder goes: no sessions means no rows.
    EXPECT_EQ(Rows(p4::kSessions), std::vector<std::string>{});
    EXPECT_FALSE(Enabled(p4::kJoin));
    EXPECT_TRUE(Enabled(p4::kCreate));
    // Closing stores the proposed choices.
    Click(p4::kSetupTop);
    const MissionSettings* m = MissionSettings::MultiPlayer();
    // The proposals shown in the dialog become stored settings when it closes, although nothing
    // was typed or chosen.
    EXPECT_STREQ(m->Callsign(), "Sparrow");
    EXPECT_EQ(m->SessionType(), 1);
    EXPECT_EQ(m->Theater(), 2);
    EXPECT_EQ(m->Payload(), 13);
    EXPECT_EQ(m->WinningScore(), 0);
    EXPECT_STREQ(m->SessionName(), "Sparrow's game");
    // A full session cannot be joined; a free one can.
    for (bool full : {true, false}) {
        // Each pass hosts a new session and opens the screen anew, since the list is read at the
        // timer tick after the service opens. The peer's game is reset at the end so that the next
        // PeerHosts can register itself again.
        PeerHosts();
        Network::Now().full = full;
        OpenSetup();
        OpenService();
        Click(p4::kSessions);
        EXPECT_EQ(Enabled(p4::kJoin), !full) << full;
        Click(p4::kSetupTop);
        peer_.game.Reset();
    }
    // A callsign a player of the session already uses.
    PeerHosts();
    // The name differs from the pilot's "Sparrow" in case alone, so the comparison must ignore
    // case. Player 7 exists just in the transport's list, which is enough for the check.
    Network::Now().players.push_back(Network::Player(7, "SPARROW", "Other"));
    OpenSetup();
    OpenService();
    platform::ClearMessageBoxes();
    Click(p4::kJoin);
    EXPECT_TRUE(Boxed(8206));
    // rfind with position 0 gives 0 exactly when the text starts with "JoinSession", so this says
    // that the refused join did not reach the transport.
    EXPECT_NE(Network::Now().calls.back().rfind("JoinSession", 0), 0u);
}

// A piece holds up to 40 characters. 20 a's, a blank and 19 b's make 40 in all and still break at
// the blank into 20 and 19, while 40 a's stay whole. A text of 258 characters is first cut to 254,
// which gives six pieces of 40 and one of 14.
TEST_F(SessionScreenTest, ChatLinesBreakAtBlanksAndLoseNothingAtAForcedBreak) {
    struct Case {
        std::string text;
        std::vector<size_t> pieces;
    } cases[] = {
        {std::string(39, 'a'), {39}},
        {std::string(20, 'a') + " " + std::string(19, 'b'), {20, 19}},
        {std::string(40, 'a'), {40}},
        {std::string(100, 'a'), {40, 40, 20}},
        {std::string(254, 'z') + "tail", {40, 40, 40, 40, 40, 40, 14}},
    };
    for (const Case& c : cases) {
        std::vector<size_t> lengths;
        size_t total = 0;
        for (const std::string& p : p4::ChatPieces(c.text)) lengths.push_back(p.size()), total += p.size();
        EXPECT_EQ(lengths, c.pieces) << c.text;
        // The sum is checked just for texts without blanks, because the blank at a break is
        // dropped: 20 + 19 is 39 out of 40.
        if (c.text.find(' ') == std::string::npos) {
            EXPECT_EQ(total, std::min<size_t>(c.text.size(), 254)) << "nothing lost at a forced break";
        }
    }
    // The rows the lobby shows, and the line the peer gets.
    HostSession();
    PeerJoins();
    Sounds().clear();
    // Three different letters make a swapped, doubled or shifted piece visible in the rows.
    const std::string hundred = std::string(40, 'x') + std::string(40, 'y') + std::string(20, 'z');
    SetWindowTextA(Control(p4::kChatEntry)->hWnd(), hundred.c_str());
    Click(p4::kSend);
    Pump();
    const std::vector<std::string> rows = Rows(p4::kChatList);
    // One row for the announced joiner and three for the pieces. The first piece carries the
    // sender's name, the following ones "...".
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(rows.end() - 3, rows.end()),
              (std::vector<std::string>{"Sparrow : " + std::string(40, 'x'), "... : " + std::string(40, 'y'),
                                        "... : " + std::string(20, 'z')}));
    EXPECT_EQ(TextOf(p4::kChatEntry), "");
    // The line crosses the network in one piece; breaking it into rows is left to each machine's
    // display.
    EXPECT_EQ(peer_.chat.Received().back().second, hundred);
    // A line from the peer, with a name that holds printf markers.
    peer_.chat.SendChatMessage(lobby::kEveryone, "%s%n", "hello %d");
    Pump();
    EXPECT_EQ(Rows(p4::kChatList).back(), "%s%n : hello %d");
}

TEST_F(SessionScreenTest, TheLobbysChoosersSummaryAndRowsFollowTheSessionType) {
    HostSession();
    PeerJoins();
    struct Case {
        int type;
        bool payload;  // payload and winning score choosable
        size_t lines;
    } cases[] = {{0, false, 12}, {1, true, 6}, {2, false, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Set on the host's game directly, without the chooser. The tick after it has to refresh
        // the controls and send the record to the peer.
        game_.SetSessionType(c.type);
        Tick(1);
        EXPECT_TRUE(Enabled(p4::kTypeChooser));
        EXPECT_TRUE(Enabled(p4::kTheatreChooser));
        EXPECT_EQ(Enabled(p4::kPayloadChooser), c.payload);
        EXPECT_EQ(Enabled(p4::kScoreChooser), c.payload);
        EXPECT_EQ(Rows(p4::kSummary).size(), c.lines);
        EXPECT_EQ(peer_.game.SessionType(), c.type) << "the peer's copy follows";
    }
    // A skill level past the table: its label and " - " alone.
    game_.SetSessionType(0);
    // The skill table ends before 6, so the row must show its label with an empty value instead of
    // reading past the table.
    game_.SetWingmenSkillLevel(6);
    Tick(1);
    const std::vector<std::string> summary = Rows(p4::kSummary);
    EXPECT_NE(std::find(summary.begin(), summary.end(), String(386) + " - "), summary.end());
    // Row statuses by session type.
    struct Row {
        int type, row, text;
    } rows[] = {{1, 5, 5865}, {2, 5, 5868}, {0, 5, 4116}, {0, 3, 5860}, {1, 8, 4116}, {2, 2, 5860}};
    // The status depends on type and row together: row 5 gives three different texts for types 0,
    // 1 and 2.
    for (const Row& r : rows) EXPECT_EQ(p4::RowStatusText(r.type, r.row), r.text) << r.type << " " << r.row;
    // The joiner's choosers stay off.
    EXPECT_EQ(p4::SummaryLines(p4::Options{}).size(), 6u);
}

// Every case must leave a warning in the log and the lobby as it was. Being the host is not enough
// for a replay either: it must name the launch button and carry 0x1019, so kUIIdExit or 0x1018 is
// turned away.
TEST_F(SessionScreenTest, MessagesFromAPlayerWhoDoesNotControlTheGameChangeNothing) {
    PeerHosts();
    JoinPeer();
    ASSERT_TRUE(InLobby());
    // A third machine's messages (sender 9), then the host's of the wrong kind.
    vextest::LogCapture log;
    struct Case {
        int id, value1, value2, sender;
        const char* warning;
    } cases[] = {
        {UM_ID_RANDOMSEED, 0, 1234, 9, "user message 13 from player 9 ignored: not from the controlling player"},
        {UM_ID_REPLAYCONTROL, p4::kLaunch, 0x1019, 9, "user message 14 from player 9 ignored"},
        {UM_ID_REPLAYCONTROL, kUIIdExit, 0x1019, kPeerId, "only the launch is replayed here"},
        {UM_ID_REPLAYCONTROL, p4::kLaunch, 0x1018, kPeerId, "only the launch is replayed here"},
        {UM_ID_JOINREFUSED, 0, 0, kPeerId, "user message 9 from player 2 ignored: no join is waiting"},
        {UM_ID_JOINACCEPTED, 0, 0, 9, "user message 8 from player 9 ignored"},
    };
    for (const Case& c : cases) {
        uint8_t m[lobby::kMessageSize] = {};
        PutInt(m, 0, c.id);
        // The messages go straight to the window because the network would replace the sender with
        // 2, and most of these cases need sender 9.
        PutInt(m, 4, c.sender);
        PutInt(m, 8, kScreenId);
        PutInt(m, 12, c.value1);
        PutInt(m, 16, c.value2);
        SendMessageA(host_, 0x2004, 0, reinterpret_cast<LPARAM>(m));
        Drain();
        EXPECT_TRUE(log.Has(c.warning)) << c.warning << "\n" << log.All();
    }
    EXPECT_TRUE(InLobby());
    EXPECT_EQ(Screen(), 4);
    EXPECT_FALSE(Called("SetRandomSeed 1234"));
    // A player at a position outside the session's rows.
    game_.SetMaximumNumberOfPlayers(4);
    NetPlayer* far = game_.JoinPlayer(9);
    far->SetPid(33);
    far->SetPosition(9);
    far->SetNickName("Far");
    far->SetAssigned(true);
    Tick(1);
    EXPECT_TRUE(log.Has("player 33 at position 9 is outside the lobby's 4 rows")) << log.All();
    EXPECT_EQ(TextOf(p4::kRowName(9)), "");
}

TEST_F(SessionScreenTest, AJoinIsRefusedOnlyByTheHost) {
    PeerHosts();
    OpenSetup();
    OpenService();
    // Joined at the transport; the request is lost, so no answer comes.
    Click(p4::kJoin);
    // The click has only queued the join request, so emptying the queue before any Pump loses it.
    // The transport join stands, and the screen goes on waiting for an answer.
    Network::Now().queue.clear();
    // Tells the screen's game who controls the session, so that the refusal from player 2 can be
    // told from the one from player 9.
    peer_.game.SendControlUpdate(kScreenId);
    Pump();
    platform::ClearMessageBoxes();
    uint8_t m[lobby::kMessageSize] = {};
    PutInt(m, 0, UM_ID_JOINREFUSED);
    // Player 9 is not the host, so this refusal must be passed over; the same message sent through
    // the network comes from player 2 and ends the join.
    PutInt(m, 4, 9);
    SendMessageA(host_, 0x2004, 0, reinterpret_cast<LPARAM>(m));
    Drain();
    EXPECT_FALSE(Boxed(8208));
    PeerSends(UM_ID_JOINREFUSED, 0, 0);
    Pump();
    EXPECT_TRUE(Boxed(8208));
    EXPECT_EQ(Network::Now().calls.back(), "CloseSession");
}

// A lost connection outranks the mission result: result 2 gives 6329, but 3857 when the connection
// was lost. A result of 9 has no text of its own and falls back to 1042.
TEST_F(SessionScreenTest, TheResultsShowEveryPlayerAndTheOutcomeAsTyped) {
    PlayerMissionSettings()->SetGenerationType(6);
    ScriptedCampaign::Now().generation = 6;
    struct Case {
        int result;
        bool lost;
        int outcome;
    } cases[] = {{2, false, 6329}, {0, false, 6327}, {9, false, 1042}, {2, true, 3857}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        game_.Reset();
        NetPlayer* ann = game_.JoinPlayer(0);
        ann->SetPid(1);
        ann->SetNickName("Ann");
        ann->SetScore(5);
        ann->IncKills();
        NetPlayer* odd = game_.JoinPlayer(1);
        odd->SetPid(2);
        // A name with a printf marker, which must appear in the results letter by letter.
        odd->SetNickName("%99");
        game_.SetMissionResult(c.result);
        game_.SetLostConnection(c.lost);
        Open(4, 1);
        const std::string text = TextOf(p4::kResultsText);
        // The name column is 28 wide: three letters and 25 blanks.
        EXPECT_NE(text.find("Ann" + std::string(25, ' ') + "  " + String(1042) + "  +01  +00  0000"), std::string::npos)
            << text;
        EXPECT_NE(text.find("%99" + std::string(25, ' ')), std::string::npos) << text;
        const std::string outcome = c.lost ? String(3857) : String(3853) + " : " + String(c.outcome);
        EXPECT_NE(text.find(outcome), std::string::npos) << text;
        Click(p4::kResultsTop);
        EXPECT_EQ(Screen(), 4);
        EXPECT_EQ(Control(p4::kResultsText), nullptr);
    }
}

TEST_F(SessionScreenTest, AHeadToHeadWinnerAndAFlagGamesOutcome) {
    game_.Reset();
    NetPlayer* a = game_.JoinPlayer(0);
    a->SetPid(1);
    a->SetNickName("Ann");
    a->SetScore(12);
    // The flag game's outcome is told from this machine's own player, so the test has to say who
    // that is.
    game_.SetMe(0);
    struct Case {
        int generation, winning;
        bool completed, victory;
        std::string outcome;
    } cases[] = {{4, 10, false, false, String(3854) + " : Ann"}, {4, 20, false, false, ""},
                 {5, 0, true, true, String(3856)}, {5, 0, true, false, String(3855)}};
    for (const Case& c : cases) {
        PlayerMissionSettings()->SetGenerationType(c.generation);
        ScriptedCampaign::Now().generation = c.generation;
        game_.SetWinningScore(c.winning);
        game_.SetCompleted(c.completed);
        a->SetVictory(c.victory);
        Open(4, 1);
        const std::string text = TextOf(p4::kResultsText);
        EXPECT_NE(text.find("+12"), std::string::npos) << text;
        if (!c.outcome.empty()) {
            EXPECT_NE(text.find(c.outcome), std::string::npos) << c.generation << "\n" << text;
        } else {
            EXPECT_EQ(text.find(String(3854)), std::string::npos) << text;
        }
    }
}

TEST_F(SessionScreenTest, ACooperativeLaunchSeedsBothMachinesAndGoesToTheBriefing) {
    HostSession();
    PeerJoins();
    game_.SetSessionType(0);
    game_.Find(kPeerId)->SetAssigned(true);
    Tick(1);
    // The scripted campaign reports this generation type back, and the launch then has to select
    // the same type and store it in the mission settings.
    ScriptedCampaign::Now().generation = 6;
    Click(p4::kLaunch);
    Pump();
    ASSERT_EQ(peer_.seeds.size(), 1u);
    // The host draws the seed itself, so its value is unknown here. The one the peer received is
    // used to check that the host's campaign got the same.
    EXPECT_TRUE(Called("SetRandomSeed " + std::to_string(peer_.seeds[0])));
    EXPECT_EQ(peer_.replays, (std::vector<std::pair<int, int>>{{p4::kLaunch, 0x1019}}));
    EXPECT_TRUE(Called("SelectGenerationType 6"));
    EXPECT_TRUE(Called("GenerateMission"));
    EXPECT_EQ(PlayerMissionSettings()->GenerationType(), 6);
    EXPECT_EQ(Screen(), 13);
    // UIPopScreen takes the entry off the stack as it returns it, so this check comes after the
    // one on the current screen.
    EXPECT_EQ(UIPopScreen(), 4) << "the session screen under the briefing";
    EXPECT_EQ(peer_.game.Find(kScreenId)->Status(), NetPlayer::kLaunched);
}

TEST_F(SessionScreenTest, AJoinerLaunchesOnTheHostsReplayWithTheHostsSeed) {
    PeerHosts(0);
    JoinPeer();
    ASSERT_TRUE(InLobby());
    // The seat is given on the host's copy and sent over by hand, as no timer runs for the peer.
    // Without it the joiner would leave the lobby at the replay, as the next test shows.
    peer_.game.Find(kScreenId)->SetAssigned(true);
    peer_.game.Find(kScreenId)->SendPlayerUpdate(kScreenId);
    Pump();
    ASSERT_TRUE(game_.Me()->Assigned());
    ScriptedCampaign::Now().generation = 6;
    // The seed is queued ahead of the replay and arrives first, so it is already set when the
    // launch generates the mission.
    PeerSends(UM_ID_RANDOMSEED, 0, 4321, lobby::kEveryone);
    PeerSends(UM_ID_REPLAYCONTROL, p4::kLaunch, 0x1019, lobby::kEveryone);
    Pump();
    EXPECT_TRUE(Called("SetRandomSeed 4321"));
    EXPECT_EQ(ScriptedCampaign::Now().Count("SetRandomSeed 4321"), 1) << "a joiner draws no seed of its own";
    EXPECT_EQ(Screen(), 13);
    EXPECT_EQ(UIPopScreen(), 4);
}

TEST_F(SessionScreenTest, AnUnassignedPlayerLaunchingLeavesTheLobby) {
    PeerHosts(1);
    JoinPeer();
    ASSERT_TRUE(InLobby());
    ASSERT_FALSE(game_.Me()->Assigned());
    // The host's replay is genuine, but this player has no seat. Instead of launching, the screen
    // closes the session and returns to the set-up dialog.
    PeerSends(UM_ID_REPLAYCONTROL, p4::kLaunch, 0x1019, lobby::kEveryone);
    Pump();
    EXPECT_FALSE(InLobby());
    EXPECT_NE(Control(p4::kCreate), nullptr) << "back in the set-up dialog";
    EXPECT_EQ(Network::Now().calls.back(), "CloseSession");
    EXPECT_EQ(Screen(), 4);
}

TEST_F(SessionScreenTest, AHeadToHeadLaunchTurnsThePayloadAndEndsTheFrontEnd) {
    HostSession();
    PeerJoins();
    game_.SetSessionType(1);
    game_.SetPayload(13);
    game_.Find(kPeerId)->SetAssigned(true);
    Tick(1);
    ScriptedCampaign::Now().generation = 4;
    // Cleared first, so that the 1 at the end can only come from this launch.
    UIMaster::Instance()->SetExitCode(0);
    Click(p4::kLaunch);
    Pump();
    // The lobby's payload 13 becomes 2 in the mission settings: the launch converts the number and
    // does not copy it.
    EXPECT_EQ(PlayerMissionSettings()->Payload(), 2);
    EXPECT_EQ(PlayerMissionSettings()->GenerationType(), 4);
    EXPECT_TRUE(Called("GenerateMission"));
    EXPECT_TRUE(Called("SelectPlayerMission -1 -1"));
    EXPECT_TRUE(Called("Takeoff"));
    // Locked exactly once.
    EXPECT_EQ(std::count(Network::Now().calls.begin(), Network::Now().calls.end(), "LockSession"), 1);
    EXPECT_EQ(UIMaster::Instance()->ExitCode(), 1);
}

TEST_F(SessionScreenTest, ThePlayerLeavingAndALostSessionAreTold) {
    HostSession();
    PeerJoins();
    // The game has already dropped the player when the window hears of it, so the name in the chat
    // line has to come from this record.
    const QxMPlayer_Struct quitter = Network::Player(kPeerId, "Wing", "Dana Kerr");
    game_.PlayerQuitSession(kPeerId);
    SendMessageA(host_, 0x2006, 0, reinterpret_cast<LPARAM>(&quitter));
    Pump();
    EXPECT_EQ(Rows(p4::kChatList).back(), "Sparrow : Wing has left the session.");
    EXPECT_EQ(TextOf(p4::kRowName(1)), "");
    EXPECT_FALSE(Enabled(p4::kLaunch));
    // The answer is queued before the message, because the box is answered inside SendMessageA and
    // the test gets no turn in between.
    platform::PushMessageBoxAnswer(IDYES);
    SendMessageA(host_, 0x2005, 0, 0);
    Pump();
    EXPECT_FALSE(InLobby());
    EXPECT_NE(Control(p4::kCreate), nullptr);
}

TEST_F(SessionScreenTest, TextsOfNetworkRecordsStopAtTheEndOfTheirFields) {
    // A session name that fills its 32 bytes, the next field right after.
    PeerHosts();
    QxMSession_Struct& session = Network::Now().session;
    // The name fills all 32 bytes and has no terminating zero. The type name set next lies behind
    // it, so reading too far would show "type" in the row.
    std::memset(session.name, 'S', sizeof session.name);
    std::snprintf(session.typeName, sizeof session.typeName, "type");
    OpenSetup();
    OpenService();
    EXPECT_EQ(Rows(p4::kSessions), std::vector<std::string>{std::string(32, 'S') + "   (3.7)"});
    Click(p4::kSetupTop);
    // A joiner's record whose nickname fills its field, the full name after.
    peer_.game.Reset();
    Network::Now() = Network{};
    Network& n = Network::Now();
    n.peer = &peer_, n.screenGame = &game_, n.screenChat = &chat_, n.screenWindow = host_;
    n.Install();
    HostSession();
    QxMPlayer_Struct joiner = Network::Player(kPeerId, "", "Dana Kerr");
    // The same for the callsign: 32 N's without an end, with the pilot's name behind them. The
    // announcement must show exactly those 32, although the game's own record was given 31.
    std::memset(joiner.callSign, 'N', sizeof joiner.callSign);
    ASSERT_NE(game_.PlayerJoinedSession(kPeerId, "Dana Kerr", std::string(31, 'N').c_str(), true), nullptr);
    SendMessageA(host_, 0x2007, 0, reinterpret_cast<LPARAM>(&joiner));
    Pump();
    ASSERT_FALSE(peer_.chat.Received().empty());
    EXPECT_EQ(peer_.chat.Received().back().second, std::string(32, 'N') + " has joined the session.");
}

TEST_F(SessionScreenTest, AHostAnswersAJoinerOfAnotherVersionWithItsOwnAndDoesNotTakeItIn) {
    HostSession();
    // The joiner is listed at the transport as usual, so the version alone keeps it out of the
    // lobby.
    Network::Now().players.push_back(Network::Player(kPeerId, "Wing", "Dana Kerr"));
    uint8_t join[lobby::kMessageSize] = {};
    PutInt(join, 0, lobby::kJoin);
    PutInt(join, 8, lobby::kEveryone);
    // The join is written by hand to carry a check value that differs from the host's by one. The
    // host answers with its own value, which lets the joiner see the mismatch for itself.
    PutInt(join, 16, VersionSettings::MPCheck() + 1);
    Network::Now().Send(kPeerId, join, lobby::kEveryone);
    Pump();
    EXPECT_EQ(peer_.answered, VersionSettings::MPCheck());
    EXPECT_EQ(game_.Find(kPeerId), nullptr);
    EXPECT_EQ(Rows(p4::kChatList), std::vector<std::string>{}) << "nobody announced";
    EXPECT_EQ(TextOf(p4::kRowName(1)), "");
}

}  // namespace
