// The chat line: its openers and the damaged radio, the menu's state
// machine, and the typed line's commands, over a recording radio director
// and the chat of lobbykit.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "outside/lobbykit/lobbykit.h"
#include "platform/random.h"
#include "shell/chatline.h"
#include "shell/flywnd.h"
#include "shell/keyacts.h"
#include "shell/simulator.h"
#include "tests/support/testsupport.h"
#include "world/radio.h"

namespace {

// The frequency the links report for the first radio; a line opened with Com1Send must send on
// exactly this value.
constexpr float kCom1 = 225.0f;
constexpr int kEsc = 27;
constexpr int kEnter = 13;
constexpr int kBack = 8;

// A menu whose texts live as long as the menu.
class Menu {
public:
    // One entry a text; a text starting with '-' is unavailable.
    Menu(int firstId, std::vector<std::string> texts) : texts_(std::move(texts)) {
        // Ids run on from firstId, and an unavailable entry uses up its id as well: with 24603
        // first, the third message is 24605.
        for (size_t i = 0; i < texts_.size(); ++i) {
            const bool available = texts_[i][0] != '-';
            // The item points into the string held by texts_, one character further on when a '-'
            // has to be skipped. texts_ must not change afterwards, and copying or moving a Menu
            // would leave the items pointing at the old strings.
            items_.push_back({firstId + static_cast<int>(i), texts_[i].data() + (available ? 0 : 1), available});
        }
    }
    RadioMenuItem* Items(int* count) {
        *count = static_cast<int>(items_.size());
        return items_.data();
    }

private:
    std::vector<std::string> texts_;
    std::vector<RadioMenuItem> items_;
};

// One record for both kinds of sending, so a test can compare the whole list at once, order
// included.
struct Sent {
    float channel;
    int id;            // message id, or -1 for a text
    std::string text;  // the text of a text
    int count;
    bool operator==(const Sent&) const = default;
};

// Plays the program's side of the chat line: it answers with fixed menus and flags and records
// each request for the tests to compare.
class RecordingChatLinks : public Simulator::ChatLinks {
public:
    RadioMenuItem* PlayerFlightCallsigns(int* count) override { return callsigns.Items(count); }
    RadioMenuItem* DefaultRecipients(int* count) override { return players.Items(count); }
    RadioMenuItem* RecipientsByType(int kind, int* count) override {
        kinds.push_back(kind);
        return messages.Items(count);
    }
    // Every kind has one receiver but kind 4, which has none.
    WorldObject** RecipientByIndex(int kind, int* count) override {
        *count = kind == 4 ? 0 : 1;
        // The array is returned even when the count is 0, so the caller has to go by the count and
        // not by the pointer.
        return receivers;
    }
    WorldObject** RecipientsByNumber(int index, int* count) override {
        numbers.push_back(index);
        *count = 1;
        return receivers;
    }
    void Send(float channel, WorldObject* speaker, WorldObject** to, int id, int count) override {
        // Checked inside the call, so each test that sends also proves that the speaker and the
        // receiver array arrive unchanged.
        EXPECT_EQ(speaker, me);
        EXPECT_EQ(to, receivers);
        sent.push_back({channel, id, "", count});
    }
    void SendText(float channel, WorldObject* speaker, WorldObject** to, const char* text, int count) override {
        EXPECT_EQ(speaker, me);
        EXPECT_EQ(to, receivers);
        // The text is copied into the record, so it can be compared after the line has closed and
        // its buffer has been reused.
        sent.push_back({channel, -1, text, count});
    }
    void SendCanned(int voice, int second) override { canned.push_back({voice, second}); }
    void SuspendKeyboard() override { ++suspended; }
    void ResumeInput() override { ++resumed; }
    WorldObject* PlayerObject() override { return me; }
    int PlayerSide() override { return 2; }
    const char* PlayerCallsign() override { return "VIPER"; }
    float Com1Frequency() override { return kCom1; }
    int RadioDamage() override { return damage; }
    bool PlayerPositionFeet(double feet[3]) override {
        // Without a flight model feet is left unwritten, so the caller must look at the result
        // first.
        if (!hasFlightModel) return false;
        std::memcpy(feet, positionFeet, sizeof positionFeet);
        return true;
    }
    void SetPlayerPosition(float x, float y, float z) override { warpedTo.push_back({x, y, z}); }
    void ModelViewerCommand(const char* text) override { viewerCommands.push_back(text); }
    bool NetworkGame() override { return network; }
    void SendGameEnd(int result) override { gameEnds.push_back(result); }

    // Ten entries, so that the key 0 has a tenth one to pick. The third is unavailable.
    Menu callsigns{24582, {"FLIGHT", "TWO", "-THREE", "FOUR", "EARLY", "CONTACT", "TOWER", "E8", "E9", "TENTH"}};
    Menu players{0, {"ACE", "-NOBODY", "DEUCE", "P4", "P5", "P6", "P7", "ALL"}};
    Menu messages{24603, {"ATTACK MY TARGET", "RETURN TO BASE", "-HELP ME"}};
    // Made-up addresses that are only passed along and compared. Nothing may read through them.
    WorldObject* me = reinterpret_cast<WorldObject*>(0x1000);
    WorldObject* receivers[1] = {reinterpret_cast<WorldObject*>(0x2000)};
    int damage = 0;
    bool network = false;
    bool hasFlightModel = true;
    double positionFeet[3] = {1000.0, 2000.0, -3000.0};

    std::vector<int> kinds, numbers, gameEnds;
    std::vector<Sent> sent;
    std::vector<std::pair<int, int>> canned;
    std::vector<std::vector<float>> warpedTo;
    std::vector<std::string> viewerCommands;
    int suspended = 0, resumed = 0;
};

class ChatTest : public testing::Test {
protected:
    // The openers are plain functions that find the simulator through a global, so each test
    // points it at its own. A forced result of -1 means that none was set.
    void SetUp() override {
        g_Simulator = &simulator;
        g_ChatLineOpen = false;
        g_ForcedMissionResult = -1;
    }
    void TearDown() override {
        // Cleared here because the simulator is a member and is destroyed with the fixture right
        // afterwards.
        g_Simulator = nullptr;
        g_ChatLineOpen = false;
    }

    void Keys(const std::vector<int>& keys) {
        for (int key : keys) simulator.HandleChar(key);
    }
    // Opens the line, picks the first recipient, types the line and enters it.
    void TypeLine(const std::string& line) {
        // Outside a network game the line has to start with a letter, since a digit after the
        // recipient picks a canned message. The opener also toggles, so the line must be closed
        // beforehand.
        ASSERT_EQ(links.network ? SetChatMode(0) : Com1Send(0), 0);
        simulator.HandleChar('1');
        for (char c : line) simulator.HandleChar(c);
        simulator.HandleChar(kEnter);
    }
    std::vector<Sent> Texts() const {
        std::vector<Sent> texts;
        // Canned messages carry a real id and are left out; only typed texts have -1.
        for (const Sent& s : links.sent)
            if (s.id < 0) texts.push_back(s);
        return texts;
    }

    // The simulator is built from links, so links must stay declared before it.
    RecordingChatLinks links;
    Simulator simulator{Simulator::ProgramLinks(), links};
    NetChat chat;
};

// ---- openers ----------------------------------------------------------------------

struct OpenerCase {
    const char* name;
    int (*opener)(int);
    bool network;
    float channel;  // 0: does not open
};

class Openers : public ChatTest, public testing::WithParamInterface<OpenerCase> {};

TEST_P(Openers, OpenOnTheirChannelAndCloseOnTheSecondPress) {
    const OpenerCase c = GetParam();
    links.network = c.network;
    // The chat outside a network game also answers 0. The return value alone does not tell whether
    // the line opened, so the state is checked below.
    EXPECT_EQ(c.opener(0), 0);
    if (c.channel == 0.0f) {
        EXPECT_FALSE(g_ChatLineOpen);
        EXPECT_EQ(links.suspended, 0);
        EXPECT_EQ(simulator.ChatMenuState(), Simulator::kChatClosed);
        return;
    }
    EXPECT_TRUE(g_ChatLineOpen);
    EXPECT_TRUE(chat.Sending());
    EXPECT_EQ(links.suspended, 1);
    EXPECT_EQ(simulator.ChatMenuState(), Simulator::kChatRecipients);
    EXPECT_EQ(simulator.ChatChannel(), c.channel);
    int count = 0;
    const RadioMenuItem* list = simulator.ChatRecipients(&count);
    // The network chat lists the 8 players, the radio channels the 10 callsigns.
    EXPECT_EQ(count, c.channel == kChannelNetwork ? 8 : 10);
    EXPECT_STREQ(list[0].text, c.channel == kChannelNetwork ? "ACE" : "FLIGHT");

    // The second call closes what the first one opened and gives the input back once, matching the
    // single suspension above.
    EXPECT_EQ(c.opener(0), 0);
    EXPECT_FALSE(g_ChatLineOpen);
    EXPECT_FALSE(chat.Sending());
    EXPECT_EQ(links.resumed, 1);
    EXPECT_EQ(simulator.ChatMenuState(), Simulator::kChatClosed);
    EXPECT_EQ(simulator.ChatRecipients(&count), nullptr);
    EXPECT_EQ(count, 0);
}

// The last argument names each test after its case. GoogleTest needs those names to be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Table, Openers,
                         testing::Values(OpenerCase{"Com1", Com1Send, false, kCom1},
                                         OpenerCase{"Com2", Com2Send, false, kChannelCom2},
                                         OpenerCase{"Guard", SendGuardMessage, false, kChannelGuard},
                                         OpenerCase{"ChatOutsideANetworkGame", SetChatMode, false, 0.0f},
                                         OpenerCase{"ChatInANetworkGame", SetChatMode, true, kChannelNetwork}),
                         [](const auto& info) { return std::string(info.param.name); });

// The share of openings a damaged radio refuses, and the refusals replayed
// from the same draws.
double RefusedShare(int (*opener)(int), int tries, int* expected) {
    platform::SeedRandom(12345);
    *expected = 0;
    // The remainders 0 to 40 are 41 of 100, hence the share of 0.41 expected below and not 0.40.
    // The count matches the real calls only while an opening takes exactly one draw.
    for (int i = 0; i < tries; ++i) *expected += platform::Random() % 100 <= 40;
    // Starts the same sequence again for the real openings.
    platform::SeedRandom(12345);
    int refused = 0;
    for (int i = 0; i < tries; ++i) {
        if (opener(0) == -1) {
            ++refused;
            EXPECT_FALSE(g_ChatLineOpen);
        } else {
            EXPECT_TRUE(g_ChatLineOpen);
            g_Simulator->HandleChar(kEsc);  // closes without a draw
        }
    }
    return static_cast<double>(refused) / tries;
}

TEST_F(ChatTest, ARadioAtFortyPercentRefusesAboutFourOpeningsInTen) {
    links.damage = 40;
    for (auto opener : {Com1Send, Com2Send}) {
        int expected = 0;
        const double share = RefusedShare(opener, 10000, &expected);
        EXPECT_NEAR(share, 0.41, 0.015);
        // Turns the share back into a whole count, with 0.5 added against rounding loss, and
        // requires an exact match with the replayed draws.
        EXPECT_EQ(static_cast<int>(share * 10000 + 0.5), expected);
    }
}

TEST_F(ChatTest, TheGuardChannelOpensUntilTheRadioIsDestroyed) {
    // One step below destroyed. At this damage the guard channel has to open in each of the 1000
    // tries, so chance plays no part.
    links.damage = 99;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(SendGuardMessage(0), 0);
        ASSERT_TRUE(g_ChatLineOpen);
        // Closes the line again; otherwise the next round's call would close it and not open it.
        SendGuardMessage(0);
    }
    links.damage = 100;
    for (auto opener : {Com1Send, Com2Send, SendGuardMessage}) EXPECT_EQ(opener(0), -1);
    EXPECT_FALSE(g_ChatLineOpen);
}

TEST_F(ChatTest, ADamagedRadioNeverKeepsTheLineFromClosing) {
    ASSERT_EQ(Com1Send(0), 0);
    // The damage comes after the opening, so the second call tests closing alone: it answers 0
    // where an opening would be refused with -1.
    links.damage = 100;
    EXPECT_EQ(Com1Send(0), 0);
    EXPECT_FALSE(g_ChatLineOpen);
}

// ---- the menu ---------------------------------------------------------------------

struct MenuCase {
    const char* name;
    bool network;
    std::vector<int> keys;  // after opening
    // 0 is closed, 2 the recipient list, 4 the message list and 5 typing.
    int state;
    bool open;
    std::string sender;   // the typed line's sender
    std::string message;  // and its message
    std::vector<Sent> sent;
};

class MenuKeys : public ChatTest, public testing::WithParamInterface<MenuCase> {};

TEST_P(MenuKeys, MoveTheMenu) {
    const MenuCase& c = GetParam();
    links.network = c.network;
    ASSERT_EQ(c.network ? SetChatMode(0) : Com1Send(0), 0);
    Keys(c.keys);
    EXPECT_EQ(simulator.ChatMenuState(), c.state);
    EXPECT_EQ(g_ChatLineOpen, c.open);
    _CHAT_MESSAGE typed = {};
    chat.ViewInputMessage(&typed);
    // The typed line is compared only while the chat is open; a closed case leaves its two strings
    // empty in the table.
    if (c.open) {
        EXPECT_EQ(typed.sender, c.sender);
        EXPECT_EQ(typed.text, c.message);
    }
    EXPECT_EQ(links.sent, c.sent);
}

// The first canned message, sent on the first radio to one receiver. It is defined above the table
// because the table copies it.
const Sent kAttack{kCom1, 24603, "", 1};

// Keys mean different things by state. In 1 h i 5 the first digit picks FLIGHT, h starts typing
// and 5 is then plain text. In 1 1 the second digit sends a canned message. The network chat has
// no message list, so after 3 picks DEUCE the keys 4 and 2 are typed at once.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuKeys,
    testing::Values(
        MenuCase{"ADigitPicksARecipient", false, {'2'}, 4, true, "TWO", "", {}},
        MenuCase{"ZeroPicksTheTenth", false, {'0'}, 4, true, "TENTH", "", {}},
        MenuCase{"AnUnavailableRecipientDoesNothing", false, {'3'}, 2, true, "", "", {}},
        MenuCase{"ACannedMessageIsSentAndCloses", false, {'1', '1'}, 0, false, "", "", {kAttack}},
        MenuCase{"NoReceiversNoCall", false, {'5', '1'}, 0, false, "", "", {}},
        MenuCase{"AnUnavailableMessageDoesNothing", false, {'1', '3'}, 4, true, "FLIGHT", "", {}},
        MenuCase{"AMessageBeyondTheListDoesNothing", false, {'1', '9'}, 4, true, "FLIGHT", "", {}},
        MenuCase{"EscapeFromTheRecipientsCloses", false, {kEsc}, 0, false, "", "", {}},
        MenuCase{"EscapeFromTheMessagesGoesBack", false, {'1', kEsc}, 2, true, "", "", {}},
        MenuCase{"EscapeFromTypingGoesBack", false, {'1', 'h', kEsc}, 2, true, "", "", {}},
        MenuCase{"ALetterStartsTyping", false, {'1', 'h', 'i', '5'}, 5, true, "FLIGHT", "hi5", {}},
        MenuCase{"BackspaceTakesALetterBack", false, {'1', 'h', 'i', kBack}, 5, true, "FLIGHT", "h", {}},
        MenuCase{"BackspaceOutsideTypingDoesNothing", false, {'1', kBack}, 4, true, "FLIGHT", "", {}},
        MenuCase{"EnterOutsideTypingDoesNothing", false, {'1', kEnter}, 4, true, "FLIGHT", "", {}},
        MenuCase{"LettersInTheRecipientListDoNothing", false, {'h'}, 2, true, "", "", {}},
        MenuCase{"EnterSendsTheTypedLine", false, {'1', 'h', 'i', kEnter}, 0, false, "", "",
                 {Sent{kCom1, -1, "hi", 1}}},
        MenuCase{"NetworkChatTypesAfterTheRecipient", true, {'3', '4', '2'}, 5, true, "DEUCE", "42", {}},
        MenuCase{"NetworkChatUnavailablePlayer", true, {'2'}, 2, true, "", "", {}},
        MenuCase{"NetworkChatBeyondTheList", true, {'9'}, 2, true, "", "", {}},
        MenuCase{"NetworkChatEscapeGoesBack", true, {'1', kEsc}, 2, true, "", "", {}},
        MenuCase{"NetworkChatEnterSends", true, {'1', 'o', 'k', kEnter}, 0, false, "", "",
                 {Sent{kChannelNetwork, -1, "ok", 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatTest, ACannedMessageShowsInTheChatUnderThePlayersCallsign) {
    ASSERT_EQ(Com1Send(0), 0);
    // Key 4 is recipient index 3 and is passed on as kind 3. Key 2 is message index 1, whose id is
    // 24603 + 1 = 24604.
    Keys({'4', '2'});
    EXPECT_EQ(links.kinds, std::vector<int>{3});
    ASSERT_EQ(chat.Received().size(), 1u);
    EXPECT_EQ(chat.Received()[0], (std::pair<std::string, std::string>{"VIPER", "RETURN TO BASE"}));
    EXPECT_EQ(links.sent, (std::vector<Sent>{{kCom1, 24604, "", 1}}));
    EXPECT_EQ(simulator.ChatRecipient(), 3);
    EXPECT_EQ(simulator.ChatMessage(), 1);
}

TEST_F(ChatTest, TheNetworkChatSendsToThePlayerOfTheRecipientNumber) {
    links.network = true;
    ASSERT_EQ(SetChatMode(0), 0);
    Keys({'8', 'g', 'g', kEnter});
    // The network chat looks its receiver up by number, counted from 0, so key 8 asks for player
    // 7.
    EXPECT_EQ(links.numbers, std::vector<int>{7});
}

// One Escape key arrives as a key-down and as a character; it steps back once.
TEST_F(ChatTest, OneEscapeKeyStepsBackOnce) {
    FlyWindow fly;
    ASSERT_EQ(Com1Send(0), 0);
    simulator.HandleChar('1');
    // The menu is in the message list here. If both events were handled, the first would go back
    // to the recipients and the second would close the line.
    fly.OnKeyDown(VK_ESCAPE, 0);
    fly.OnChar(kEsc, 0);
    EXPECT_EQ(simulator.ChatMenuState(), Simulator::kChatRecipients);
    EXPECT_TRUE(g_ChatLineOpen);
}

// ---- commands ---------------------------------------------------------------------

class Commands : public ChatTest {
protected:
    // Cheats are switched on for each test of this group, and the cheat word is unset so that a
    // value in the caller's environment cannot change the outcome.
    vextest::ScopedEnv cheats{"VEXCHEATS", "1"};
    vextest::ScopedEnv word{"VEXCHEATWORD", nullptr};
};

TEST_F(Commands, TheCheatLineEndsTheMissionWithAForcedResult) {
    // Case does not matter, win1 and win2 give 0 and 1, and DRAX gives the same 2 as draw, so a
    // draw is not recognised by its full spelling.
    const std::vector<std::pair<std::string, int>> lines = {
        {"vexqa win1", 0}, {"VEXQA WIN2", 1}, {"VexQa draw", 2}, {"VEXQA DRAX", 2}};
    for (const auto& [line, result] : lines) {
        // The previous line ended the mission, so state and result are set back before the next
        // one.
        simulator.SetState(Simulator::kRunning);
        g_ForcedMissionResult = -1;
        TypeLine(line);
        EXPECT_EQ(simulator.State(), Simulator::kEndMission) << line;
        EXPECT_EQ(g_ForcedMissionResult, result) << line;
        EXPECT_FALSE(g_ChatLineOpen);
    }
    EXPECT_TRUE(links.sent.empty());
}

TEST_F(Commands, TheCheatWordIsASetting) {
    vextest::ScopedEnv own("VEXCHEATWORD", "Bravo");
    TypeLine("VEXQA WIN1");
    EXPECT_EQ(g_ForcedMissionResult, -1);
    // With another word set, the default one is no longer a command, and the line goes out as an
    // ordinary message.
    EXPECT_EQ(Texts().size(), 1u);
    TypeLine("bravo win2");
    EXPECT_EQ(g_ForcedMissionResult, 1);
}

TEST_F(Commands, AMalformedCheatWordFallsBackToTheDefault) {
    // The digit makes the word malformed. It is reported once and the default word works in its
    // place.
    vextest::ScopedEnv own("VEXCHEATWORD", "abc1");
    vextest::LogCapture log;
    TypeLine("vexqa win2");
    EXPECT_EQ(g_ForcedMissionResult, 1);
    EXPECT_EQ(log.With("WARNING:").size(), 1u) << log.All();
}

TEST_F(Commands, WithoutTheDebugSwitchOrInANetworkGameEveryLineIsAMessage) {
    const std::vector<std::string> lines = {"vexqa win1", "MV spin", "WP X100", "PV 1 2", "CTFW", "CTFL", "COOP"};
    for (bool network : {false, true}) {
        // Each round takes away one condition: first the switch is off outside a network game,
        // then it is on inside one.
        vextest::ScopedEnv off("VEXCHEATS", network ? "1" : nullptr);
        links.network = network;
        links.sent.clear();
        for (const std::string& line : lines) {
            simulator.SetState(Simulator::kRunning);
            TypeLine(line);
            // The four-letter lines are the game-end commands, which still run in a network game,
            // so the state is not checked for them there.
            if (!network || line.size() != 4) {
                EXPECT_EQ(simulator.State(), Simulator::kRunning) << line;
            }
        }
        EXPECT_EQ(Texts().size(), lines.size());
    }
    EXPECT_EQ(g_ForcedMissionResult, -1);
    EXPECT_TRUE(links.viewerCommands.empty());
    EXPECT_TRUE(links.warpedTo.empty());
    EXPECT_TRUE(links.canned.empty());
    // In the network game the game-end commands alone ran, through the
    // game-end message.
    EXPECT_EQ(links.gameEnds, (std::vector<int>{2, 1, 2}));
}

TEST_F(Commands, ModelViewerLinesGoToTheViewerOnly) {
    TypeLine("mV spin 45");
    // The prefix is taken in either case and removed together with its space before the rest
    // reaches the viewer.
    EXPECT_EQ(links.viewerCommands, std::vector<std::string>{"spin 45"});
    EXPECT_TRUE(links.sent.empty());
    EXPECT_FALSE(g_ChatLineOpen);
}

// The echo repeats the numbers as typed, with 0 for an axis not given, while the target is the
// resulting position.
struct WarpCase {
    const char* line;
    std::vector<float> to;  // metres
    const char* echo;
};

class Warp : public Commands, public testing::WithParamInterface<WarpCase> {};

// The player is at (1000, 2000, -3000) feet in the model's axes: (304.8,
// -609.6, 914.4) metres in the world's.
TEST_P(Warp, MovesThePlayer) {
    const WarpCase& c = GetParam();
    TypeLine(c.line);
    ASSERT_EQ(links.warpedTo.size(), 1u);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(links.warpedTo[0][axis], c.to[axis], 0.01) << axis;
    ASSERT_EQ(chat.Received().size(), 1u);
    EXPECT_EQ(chat.Received()[0], (std::pair<std::string, std::string>{"WarpPlayer", c.echo}));
    EXPECT_TRUE(links.sent.empty());
}

// With D the numbers are added to the position: 304.8 + 100 = 404.8 and 914.4 - 14 = 900.4.
// Without it they replace it, and an axis not given keeps its place. A typed 0 counts as not
// given, so z0 leaves 914.4.
INSTANTIATE_TEST_SUITE_P(
    Table, Warp,
    testing::Values(WarpCase{"WP X100 D", {404.8f, -609.6f, 914.4f}, "X = 100.000000 Y = 0.000000 Z = 0.000000"},
                    WarpCase{"wp z0", {304.8f, -609.6f, 914.4f}, "X = 0.000000 Y = 0.000000 Z = 0.000000"},
                    WarpCase{"WP x5 Y-6.5", {5.0f, -6.5f, 914.4f}, "X = 5.000000 Y = -6.500000 Z = 0.000000"},
                    WarpCase{"WP d z-14", {304.8f, -609.6f, 900.4f}, "X = 0.000000 Y = 0.000000 Z = -14.000000"}));

TEST_F(Commands, AWarpWithoutAFlightModelIsRefused) {
    // The warp starts from the current position, so without one it is dropped with a warning, and
    // the line still closes.
    links.hasFlightModel = false;
    vextest::LogCapture log;
    TypeLine("WP X100");
    EXPECT_TRUE(links.warpedTo.empty());
    EXPECT_EQ(log.With("WARNING:").size(), 1u);
    EXPECT_FALSE(g_ChatLineOpen);
}

TEST_F(Commands, ACannedVoiceLineReadsOnlyTheNumbersThatAreThere) {
    vextest::LogCapture log;
    // A missing second number is sent as 0, so PV 1 becomes 1, 0. The two upper-case lines without
    // a leading number bring the two warnings, and pv 5 is not taken as a command.
    for (const char* line : {"PV 3 4", "PV 1", "PV ", "PV x2", "pv 5"}) TypeLine(line);
    EXPECT_EQ(links.canned, (std::vector<std::pair<int, int>>{{3, 4}, {1, 0}}));
    EXPECT_EQ(log.With("WARNING:").size(), 2u) << log.All();
    EXPECT_EQ(Texts().size(), 5u);  // each is sent on as well
}

TEST_F(Commands, GameEndCommandsSetTheirStateAndAreSentToo) {
    // Each row is the line, the result sent in the game-end message and the state the simulator is
    // left in.
    const std::vector<std::tuple<std::string, int, int>> lines = {
        {"CTFW", 2, 13}, {"CTFL", 1, 14}, {"COOP", 2, Simulator::kEndedAtOnce}};
    for (const auto& [line, result, state] : lines) {
        simulator.SetState(Simulator::kRunning);
        links.gameEnds.clear();
        links.sent.clear();
        TypeLine(line);
        EXPECT_EQ(links.gameEnds, std::vector<int>{result}) << line;
        EXPECT_EQ(simulator.State(), state) << line;
        // Unlike the cheat line, a game-end command does not use the line up: the same text still
        // goes out on the channel.
        EXPECT_EQ(Texts(), (std::vector<Sent>{{kCom1, -1, line, 1}})) << line;
    }
    simulator.SetState(Simulator::kRunning);
    TypeLine("ctfw");
    EXPECT_EQ(simulator.State(), Simulator::kRunning);  // upper case only
}

}  // namespace
