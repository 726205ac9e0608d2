// The network manager and the lobby objects: the lobby messages' subtypes
// and notices, the records between peers, joins and quits, a lobby of three
// machines and a hostile peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "net/netconn.h"
#include "net/uinetman.h"
#include "net/wire.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "platform/user.h"
#include "tests/net/peers.h"
#include "tests/support/testsupport.h"

namespace {

using nettest::Peer;

// What the notice window got: the message and the lobby subtype (0x2004)
// or the player id of the record (0x2006, 0x2007).
struct Notice {
    UINT message;
    int value;
    const void* lParam;  // 0x2004's lives only while it is handled
    int sender = -1;     // 0x2004: offset 4
};
// All windows share this one list, in order of arrival, and NoticesTo picks out one window's
// share. It outlives a test, so both fixtures clear it in SetUp.
std::vector<std::pair<HWND, Notice>> notices;

// Copies out what a test needs while the message is being handled, because a lobby notice's bytes
// are gone afterwards. Messages outside the manager's range go to DefWindowProcA, which window
// creation itself depends on.
LRESULT CALLBACK NoticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= UINetManager::kMsgLobby && message <= UINetManager::kMsgPlayerNew) {
        int value = 0, sender = -1;
        const auto* p = reinterpret_cast<const uint8_t*>(lParam);
        // How lParam may be read depends on the message: kMsgLost comes with a null one, so
        // nothing is read through it unless the message is known to carry data.
        if (message == UINetManager::kMsgLobby) {
            std::memcpy(&value, p, 4);
            std::memcpy(&sender, p + 4, 4);
        }
        if (message == UINetManager::kMsgPlayerQuit || message == UINetManager::kMsgPlayerNew)
            value = reinterpret_cast<const QxMPlayer_Struct*>(lParam)->id;
        notices.push_back({window, {message, value, reinterpret_cast<const void*>(lParam), sender}});
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The class is registered once per process, since a second RegisterClassA under the same name
// would fail. If registration fails the flag stays false and the next call tries again. The popup
// is created without WS_VISIBLE, so nothing shows on screen. The caller destroys the window.
HWND NoticeWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = NoticeProc;
        windowClass.lpszClassName = "Lobby Notices";
        registered = RegisterClassA(&windowClass) != 0;
    }
    return CreateWindowExA(0, "Lobby Notices", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

// The lParam pointers are copied but not followed here, so a stale one does no harm until a test
// dereferences it.
std::vector<Notice> NoticesTo(HWND window) {
    std::vector<Notice> out;
    for (const auto& [w, n] : notices)
        if (w == window) out.push_back(n);
    return out;
}

// memcpy lets the value go to any offset without regard to alignment. T fixes how many bytes are
// written, so the argument's type must be the field's type on the wire.
template <class T>
void Put(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

// Builds a lobby message by hand: subtype at offset 0, destination at 8, the record at
// kRecordOffset. The four bytes at offset 4, where a notice carries the sender, stay zero, so a
// sender seen in a notice cannot have come from here.
struct Lobby {
    uint8_t bytes[lobby::kMessageSize] = {};
    Lobby(int32_t subtype, int32_t destination) {
        Put(bytes, subtype);
        Put(bytes + 8, destination);
    }
    // The record is copied without a length check, so it must fit between kRecordOffset and the
    // end of the array.
    template <class Record>
    Lobby& With(const Record& record) {
        std::memcpy(bytes + lobby::kRecordOffset, &record, sizeof record);
        return *this;
    }
    // A length other than the default makes a message of the wrong size. It may be smaller than
    // the array but must not exceed it.
    NetMessage Message(int length = lobby::kMessageSize) const {
        return NetMessage(NetMessage::kUserInterface, WOID::Null(), 0, bytes, length, true);
    }
};

// A record the game accepts, which tests then spoil one field at a time. Clearing it first leaves
// controller, creator and the screen fields at zero and the unused name bytes as terminators.
_UI_NETPLAYER PlayerRecord(int pid, int slot) {
    _UI_NETPLAYER record{};
    record.pid = pid;
    record.slot = slot;
    record.status = NetPlayer::kLobby;
    record.kills = 2;
    record.deaths = 1;
    record.score = 40;
    std::snprintf(record.pilotName, sizeof record.pilotName, "pilot %d", pid);
    std::snprintf(record.callSign, sizeof record.callSign, "call %d", pid);
    return record;
}

// A manager on an unconnected connection, whose lobby sends are recorded
// and whose own id is 1; the sender of the messages is the session's host, 7.
class Manager : public testing::Test {
protected:
    static constexpr int kLocal = 1;
    static constexpr int kSender = 7;
    // The manager is a member and so is already built when this runs. Setting the link here, after
    // its construction, makes the recording link the one in force.
    void SetUp() override {
        notices.clear();
        sends.clear();
        lobby::Link link;
        // Notes the subtype and destination as text and reports success, so the lobby objects
        // carry on as if the message had gone out.
        link.send = [](NetConnection*, const uint8_t* message, int destination) {
            int32_t subtype;
            std::memcpy(&subtype, message, 4);
            sends.push_back("send " + std::to_string(subtype) + " to " + std::to_string(destination));
            return true;
        };
        link.localId = [](NetConnection*) { return kLocal; };
        link.hostId = [](NetConnection*) { return kSender; };
        link.versionCheck = VersionSettings::MPCheck;
        lobby::SetLink(link);
        manager.SetNetConnection(&connection);
        window = NoticeWindow();
        ASSERT_NE(window, nullptr);
        manager.SetNoticeWindow(window);
    }
    void TearDown() override {
        // One test destroys the window itself, and creation may have failed, so the handle is
        // checked before it is destroyed.
        if (IsWindow(window)) DestroyWindow(window);
    }
    // Adds the local player, who lands in slot 0 of an empty game. The ASSERT leaves this helper
    // only, not the test that called it.
    void Me(bool controller) {
        NetPlayer* me = manager.Game()->PlayerJoinedSession(kLocal, "pilot me", "me", true);
        ASSERT_NE(me, nullptr);
        me->SetController(controller);
    }
    // The ids of the players the game holds.
    std::string Players() const {
        // Each entry is id@slot followed by a space, in slot order, for example "1@0 7@3 ". The
        // expected strings in the tests include that last space.
        std::string out;
        for (int slot = 0; slot < NetGame::kSlots; ++slot)
            if (const NetPlayer* p = manager.Game()->GetNetPlayer(slot))
                out += std::to_string(p->Pid()) + "@" + std::to_string(slot) + " ";
        return out;
    }

    // Static because the lambdas in SetUp capture nothing and could not reach a member of the
    // fixture object.
    static inline std::vector<std::string> sends;
    UINetManager manager;
    // Declared after the manager it points to, so it is destroyed first and never holds a dead
    // pointer.
    NetConnection connection{&manager};
    HWND window = nullptr;
};

// Sends each subtype to a controller and to a plain player, and gathers whatever changed into one
// string. An effect that does not belong to the row lengthens the string and fails it. A notice is
// due in each case, even where the lobby does nothing.
TEST_F(Manager, EverySubtypeMakesItsCallAndOneNotice) {
    // The entries give player 1 the slot it already has and name 7, whom the game does not hold.
    // The expected call has no "players" part, so a control record must not add a player.
    _UI_NETCONTROL control{};
    control.controller = kSender;
    control.count = 2;
    control.entries[0] = {kLocal, 0};
    control.entries[1] = {kSender, 1};
    _UI_NETGAME game{kSender, 9, 2, 0, NetGame::kHeadToHeadSession};
    // The first four bytes stay zero, which makes this free text rather than a canned line. The
    // name follows at 4 and the text at 36.
    uint8_t chat[lobby::kRecordSize] = {};
    std::strcpy(reinterpret_cast<char*>(chat + 4), "wing");
    std::strcpy(reinterpret_cast<char*>(chat + 36), "hello");
    struct Row {
        int subtype;
        bool controller;
        std::string call;  // what the lobby objects did
    };
    // Subtypes 0 and 2 are answered by a controller alone, 1 by either kind of player. Records 3
    // to 6 take effect whichever kind receives them, because the sender is the session's host.
    const Row rows[] = {
        {0, true, "send 3 to 7"}, {0, false, ""},           {1, true, "send 4 to 7"}, {1, false, "send 4 to 7"},
        {2, true, "send 5 to 7"}, {2, false, ""},           {3, true, "controller 7"}, {3, false, "controller 7"},
        {4, true, "players 1@0 7@3 "}, {4, false, "players 1@0 7@3 "}, {5, true, "winning 9"}, {5, false, "winning 9"},
        {6, true, "chat wing: hello"}, {6, false, "chat wing: hello"}, {7, true, ""},  // sender not in the session
        {7, false, ""},          {8, true, ""},            {8, false, ""},          {99, true, ""}, {99, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "subtype " << row.subtype << (row.controller ? " controller" : ""));
        // Emptying the game and the chat keeps one row's effects out of the next; otherwise player
        // 7 from the first subtype 4 row would still be there in the second. The local player has
        // to be added again after that.
        manager.Game()->Reset();
        manager.Chat()->Reset();
        Me(row.controller);
        // Cleared after Me, so that anything caused by the local player's own joining is not
        // counted for the row.
        notices.clear();
        sends.clear();
        Lobby message(row.subtype, lobby::kEveryone);
        if (row.subtype == 3) message.With(control);
        if (row.subtype == 4) message.With(PlayerRecord(kSender, 3));
        if (row.subtype == 5) message.With(game);
        if (row.subtype == 6) std::memcpy(message.bytes + lobby::kRecordOffset, chat, sizeof chat);
        // The local player is always present, so the list is reported only when the message
        // changed it.
        const std::string before = Players();
        manager.ReceiveMessage(message.Message(), kSender);
        std::string call;
        for (const auto& s : sends) call += s;
        if (manager.Game()->ControllerPid() == kSender) call += "controller 7";
        if (Players() != before) call += "players " + Players();
        if (manager.Game()->WinningScore() != 0) call += "winning " + std::to_string(manager.Game()->WinningScore());
        for (const auto& [name, text] : manager.Chat()->Received()) call += "chat " + name + ": " + text;
        EXPECT_EQ(call, row.call);
        // No message loop runs in this test, so the notice has to reach the window inside
        // ReceiveMessage.
        const auto got = NoticesTo(window);
        // Fatal, because the lines below index got[0].
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, UINetManager::kMsgLobby);
        EXPECT_EQ(got[0].value, row.subtype);
        // The message was built with zero at offset 4, so 7 here shows that the notice carries the
        // id given to ReceiveMessage.
        EXPECT_EQ(got[0].sender, kSender);
    }
}

// An empty message is dropped silently, one of the wrong size or for another player with an error
// line. Subtype 0 sent to a controller would normally be answered, so the empty list of sends
// shows that none of the four was handled.
TEST_F(Manager, AMessageWithoutPayloadOrOfAnotherSizeOrAddressGoesNowhere) {
    Me(true);
    vextest::LogCapture log;
    manager.ReceiveMessage(NetMessage(), kSender);
    // The temporary Lobby lives until the end of the whole statement, so its bytes are still there
    // while the message is received.
    manager.ReceiveMessage(Lobby(0, lobby::kEveryone).Message(0), kSender);
    EXPECT_TRUE(log.lines().empty()) << log.All();
    // 303 is one byte short of a full message. In the next line the size is right but the
    // destination is 5, neither everyone nor the local id 1.
    manager.ReceiveMessage(Lobby(0, lobby::kEveryone).Message(303), kSender);
    manager.ReceiveMessage(Lobby(0, 5).Message(), kSender);
    EXPECT_EQ(log.With("--NETWORK ERROR--").size(), 2u) << log.All();
    EXPECT_TRUE(sends.empty());
    EXPECT_TRUE(notices.empty());
}

// Tries a null window first and a destroyed one second. Both messages of subtype 0 are still
// answered, which gives the two sends, so a missing window must not stop the lobby's own work.
TEST_F(Manager, WithoutALiveWindowNoticesAreSkipped) {
    Me(true);
    manager.SetNoticeWindow(nullptr);
    manager.ReceiveMessage(Lobby(0, lobby::kEveryone).Message(), kSender);
    manager.ConnectionLost();
    // Destroyed before it is set again, so the manager holds a handle that is not null and yet
    // names no window.
    DestroyWindow(window);
    manager.SetNoticeWindow(window);
    manager.ReceiveMessage(Lobby(0, lobby::kEveryone).Message(), kSender);
    manager.ConnectionLost();
    QxMPlayer_Struct gone{kSender, "x", "y"};
    manager.PlayerQuit(&gone);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(sends.size(), 2u);  // the lobby still answers
}

// Only a number above zero selects a canned line. 0 and -3 both leave the sender's text in use, so
// a negative number is never taken for a canned one.
TEST_F(Manager, CannedNumberZeroIsFreeTextAndFiveIsCanned) {
    for (int canned : {0, -3, 5}) {
        manager.Chat()->Reset();
        Lobby message(lobby::kChat, lobby::kEveryone);
        Put<int32_t>(message.bytes + lobby::kRecordOffset, canned);
        std::memset(message.bytes + lobby::kNameOffset, 'n', lobby::kNameSize);      // unterminated
        std::memset(message.bytes + lobby::kTextOffset, 't', lobby::kTextSize);      // unterminated
        manager.ReceiveMessage(message.Message(), kSender);
        ASSERT_EQ(manager.Chat()->Received().size(), 1u);
        // The name field is 32 bytes long and the last is kept for the terminator, so 31 letters
        // remain of an unterminated name. The text is cut to 255 in the same way.
        EXPECT_EQ(manager.Chat()->Received()[0].first, std::string(31, 'n'));
        EXPECT_EQ(manager.Chat()->Received()[0].second, canned > 0 ? "<canned 5>" : std::string(255, 't'));
    }
}

// The null quit between the two real events must add nothing, which leaves exactly two notices in
// the order of the calls.
TEST_F(Manager, QuitAndLostGiveTheirNotices) {
    Me(true);
    manager.Game()->PlayerJoinedSession(kSender, "p", "c", true);
    QxMPlayer_Struct gone{kSender, "c", "p"};
    manager.PlayerQuit(&gone);
    manager.PlayerQuit(nullptr);
    manager.ConnectionLost();
    EXPECT_EQ(manager.Game()->Find(kSender), nullptr);
    const auto got = NoticesTo(window);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, UINetManager::kMsgPlayerQuit);
    // The window gets the caller's own pointer and not one to a copy, so the struct must stay
    // alive while the notice is handled.
    EXPECT_EQ(got[0].lParam, &gone);
    EXPECT_EQ(got[1].message, UINetManager::kMsgLost);
    EXPECT_EQ(got[1].lParam, nullptr);
}

// A record with one field out of range is refused whole.
TEST_F(Manager, ARecordWithAFieldOutOfRangeChangesNothing) {
    NetGame& game = *manager.Game();
    // The local player is no controller, so ControllerPid starts at -1 and a control record that
    // slipped through would show.
    Me(false);
    // A sound record first puts player 7 in slot 3. The spoiled ones then try to change a player
    // that exists, rather than to add one.
    const _UI_NETPLAYER first = PlayerRecord(kSender, 3);
    ASSERT_TRUE(game.ReceivePlayerUpdate(&first, kSender));
    const std::string before = Players();
    using Spoil = void (*)(_UI_NETPLAYER&);
    // Each entry breaks one field: slot 12 and -1 lie on either side of the range, and 0x1000000
    // needs a 25th bit. The memsets fill a name to its end, so that no terminator is left.
    const Spoil players[] = {
        [](_UI_NETPLAYER& r) { r.slot = 12; },        [](_UI_NETPLAYER& r) { r.slot = -1; },
        [](_UI_NETPLAYER& r) { r.status = 4; },       [](_UI_NETPLAYER& r) { r.creator = 2; },
        [](_UI_NETPLAYER& r) { r.controller = 5; },   [](_UI_NETPLAYER& r) { r.kills = -1; },
        [](_UI_NETPLAYER& r) { r.pid = -2; },         [](_UI_NETPLAYER& r) { std::memset(r.callSign, 'c', 32); },
        [](_UI_NETPLAYER& r) { std::memset(r.pilotName, 'p', 52); },
        [](_UI_NETPLAYER& r) { r.screen = 21; },      [](_UI_NETPLAYER& r) { r.screenColor = 0x1000000; },
    };
    for (Spoil spoil : players) {
        _UI_NETPLAYER record = PlayerRecord(kSender, 3);
        // The stored status is kLobby. Giving the record another one means that a record applied
        // in part, before its bad field was found, would show in the status check below.
        record.status = NetPlayer::kLaunched;
        spoil(record);
        // A fresh capture per record, so the single warning expected belongs to this record.
        vextest::LogCapture log;
        EXPECT_FALSE(game.ReceivePlayerUpdate(&record, kSender));
        EXPECT_EQ(log.With("WARNING:").size(), 1u) << log.All();
        EXPECT_EQ(Players(), before);
        EXPECT_EQ(game.Find(kSender)->Status(), NetPlayer::kLobby);
    }
    _UI_NETCONTROL control{};
    control.controller = kSender;
    control.count = 1;
    control.entries[0] = {kSender, 3};
    // Works on a copy of the sound record, so one spoiled field does not carry over into the next
    // case.
    const auto spoiled = [&](auto spoil) {
        _UI_NETCONTROL r = control;
        spoil(r);
        return r;
    };
    // The four cases are too many entries, a slot outside the game, the same entry twice, and a
    // negative controller. The duplicate uses values that are valid by themselves, so it is
    // refused for the repetition.
    for (const _UI_NETCONTROL& r : {spoiled([](_UI_NETCONTROL& c) { c.count = 13; }),
                                    spoiled([](_UI_NETCONTROL& c) { c.entries[0].slot = 12; }),
                                    spoiled([](_UI_NETCONTROL& c) { c.count = 2, c.entries[1] = c.entries[0]; }),
                                    spoiled([](_UI_NETCONTROL& c) { c.controller = -5; })}) {
        EXPECT_FALSE(game.ReceiveControlUpdate(&r, kSender));
        EXPECT_EQ(game.ControllerPid(), -1);
    }
    // Each record departs in one field from the pattern 7, 5, 2, 0, 2. The winning score is 0
    // before any game record is accepted, so 0 afterwards means nothing was taken over.
    for (const _UI_NETGAME& r : {_UI_NETGAME{kSender, -1, 2, 0, 2}, _UI_NETGAME{kSender, 5, 13, 0, 2},
                                 _UI_NETGAME{kSender, 5, 2, 2, 2}, _UI_NETGAME{kSender, 5, 2, 0, 3}}) {
        EXPECT_FALSE(game.ReceiveGameUpdate(&r, kSender));
        EXPECT_EQ(game.WinningScore(), 0);
    }
}

// Peers of one session in this process, each with its own manager, lobby
// objects and notice window.
struct LobbyPeer {
    explicit LobbyPeer(const std::string& call) : peer(call, &manager) {
        manager.SetNetConnection(&peer.connection);
        window = NoticeWindow();
        manager.SetNoticeWindow(window);
    }
    // Runs before the members are destroyed, so a notice raised while the peer and manager close
    // finds a dead window, which the manager has to tolerate.
    ~LobbyPeer() { DestroyWindow(window); }
    int Id() const { return peer.connection.LocalId(); }
    NetGame& Game() { return *manager.Game(); }
    // Must stay above peer: the constructor hands its address to peer, and being declared first it
    // also outlives the peer's connection.
    UINetManager manager;
    Peer peer;
    HWND window;
};

// Runs a host and its clients in one process over real connections. Start brings up the session,
// Gather fills the lobby, and messages are carried when Pump is called, so a test must pump
// between sending and checking.
class Lobbies : public testing::Test {
protected:
    // Each peer's manager puts back the program's link.
    void SetUp() override { notices.clear(); }
    // The host's own player is added by hand and made controller and creator, since nobody else is
    // there to accept it. The clients join the session here but not yet the lobby; that takes
    // SendJoinRequest. Their call signs are "a", "b" and so on.
    void Start(int clients) {
        host_ = std::make_unique<LobbyPeer>("host");
        ASSERT_TRUE(host_->peer.Host());
        NetPlayer* me = H().Game().PlayerJoinedSession(H().Id(), "pilot host", "host", true);
        ASSERT_NE(me, nullptr);
        me->SetController(true);
        me->SetCreator(true);
        for (int i = 0; i < clients; ++i) {
            clients_.push_back(std::make_unique<LobbyPeer>(std::string(1, static_cast<char>('a' + i))));
            ASSERT_TRUE(clients_.back()->peer.Join()) << i;
            // Lets one client's join settle before the next begins, so the machines enter the
            // session in a known order.
            Pump();
        }
        Pump();
    }
    void TearDown() override {
        // The clients go first, while the host they are connected to still exists.
        clients_.clear();
        host_.reset();
    }
    void Pump() {
        // Rebuilt on each call because Start adds clients between calls.
        std::vector<Peer*> all{&host_->peer};
        for (auto& c : clients_) all.push_back(&c->peer);
        nettest::PumpAll(all);
    }
    // Lobby notices of a subtype a peer's window got.
    int Seen(LobbyPeer& p, UINT message, int value) {
        int n = 0;
        for (const Notice& x : NoticesTo(p.window)) n += x.message == message && x.value == value;
        return n;
    }
    // Every client asks to join; the host then tells everyone the set-up
    // and every player, as its front end does.
    void Gather() {
        for (auto& c : clients_) ASSERT_TRUE(c->Game().SendJoinRequest());
        Pump();
        // The clients learn who is controller first and then get the players one by one. A
        // client's own player also comes from the host's record, so without this round its Me()
        // would stay null.
        ASSERT_TRUE(H().Game().SendControlUpdate(lobby::kEveryone));
        for (int slot = 0; slot < NetGame::kSlots; ++slot)
            if (const NetPlayer* p = H().Game().GetNetPlayer(slot)) {
                ASSERT_TRUE(p->SendPlayerUpdate(lobby::kEveryone));
            }
        Pump();
    }
    // A machine's lobby state, for comparing.
    static std::string State(LobbyPeer& p) {
        // Turns the lobby into one string, so a single comparison covers the players and the
        // set-up, and a failure prints both. Kills and deaths are not in it, so a test that spoils
        // those must also change something that is, such as the score.
        std::string out = "controller " + std::to_string(p.Game().ControllerPid()) + " winning " +
                          std::to_string(p.Game().WinningScore()) + " chats " +
                          std::to_string(p.manager.Chat()->Received().size()) + " me " +
                          std::to_string(p.Game().Me() ? p.Game().Me()->Pid() : -1) + ";";
        for (int slot = 0; slot < NetGame::kSlots; ++slot)
            if (const NetPlayer* player = p.Game().GetNetPlayer(slot)) {
                _UI_NETPLAYER r;
                player->ToRecord(&r);
                out += " " + std::to_string(slot) + ":" + std::to_string(r.pid) + "/" + std::to_string(r.status) +
                       "/" + std::to_string(r.controller) + "/" + std::to_string(r.creator) + "/" + r.callSign + "/" +
                       r.pilotName + "/" + std::to_string(r.score);
            }
        return out;
    }
    LobbyPeer& H() { return *host_; }
    LobbyPeer& C(int i) { return *clients_[i]; }
    std::unique_ptr<LobbyPeer> host_;
    // Held by pointer because each peer's connection refers to the manager beside it. The vector
    // may then grow without moving a peer.
    std::vector<std::unique_ptr<LobbyPeer>> clients_;
};

// A repeated request still reaches the host's screen, so its notice count goes to 2, but it
// creates no second player and gets no second answer. A join from an id outside the session
// produces neither player nor notice.
TEST_F(Lobbies, AJoinIsAcceptedOnceWithTheJoinersRecord) {
    Start(1);
    ASSERT_TRUE(C(0).Game().SendJoinRequest());
    Pump();
    const NetPlayer* joiner = H().Game().Find(C(0).Id());
    ASSERT_NE(joiner, nullptr);
    EXPECT_STREQ(joiner->NickName(), "a");
    EXPECT_STREQ(joiner->PilotName(), "pilot a");
    ASSERT_EQ(Seen(H(), UINetManager::kMsgPlayerNew, C(0).Id()), 1);
    for (const Notice& n : NoticesTo(H().window))
        if (n.message == UINetManager::kMsgPlayerNew) {
            // The pointer is followed after the pump has ended, so the struct behind it has to
            // outlive its notice, unlike the bytes of a lobby message.
            EXPECT_STREQ(static_cast<const QxMPlayer_Struct*>(n.lParam)->callSign, "a");
        }
    EXPECT_EQ(Seen(C(0), UINetManager::kMsgLobby, lobby::kJoinAnswer), 1);
    // The same player again: no second player, no second answer.
    ASSERT_TRUE(C(0).Game().SendJoinRequest());
    Pump();
    EXPECT_EQ(H().Game().CurrentNumberOfPlayers(), 2);
    EXPECT_EQ(Seen(C(0), UINetManager::kMsgLobby, lobby::kJoinAnswer), 1);
    EXPECT_EQ(Seen(H(), UINetManager::kMsgPlayerNew, C(0).Id()), 2);  // the screen hears it again
    // A sender not in the session.
    Lobby join(lobby::kJoin, lobby::kEveryone);
    // Handed straight to the manager, since no connected machine could send under the id 999.
    H().manager.ReceiveMessage(join.Message(), 999);
    EXPECT_EQ(H().Game().Find(999), nullptr);
    EXPECT_EQ(Seen(H(), UINetManager::kMsgPlayerNew, 999), 0);
}

// Sends the control, game and player records from host to client, then compares the players on
// both sides byte by byte.
TEST_F(Lobbies, EachRecordSurvivesTheTrip) {
    Start(1);
    ASSERT_TRUE(C(0).Game().SendJoinRequest());
    Pump();
    NetPlayer* me = H().Game().Me();
    // Values unlike the defaults, so that a field lost on the way shows up in the comparison.
    me->SetStatus(NetPlayer::kOptions);
    me->SetKills(3);
    me->IncDeaths();
    me->SetScore(77);
    H().Game().SetWinningScore(12);
    ASSERT_TRUE(H().Game().SendControlUpdate(lobby::kEveryone));
    // Addressed to one client while the others go to everyone, so both kinds of destination are
    // used.
    ASSERT_TRUE(H().Game().SendGameUpdate(C(0).Id()));
    ASSERT_TRUE(H().Game().Find(C(0).Id())->SendPlayerUpdate(lobby::kEveryone));
    ASSERT_TRUE(H().Game().SendPlayerUpdate(lobby::kEveryone));
    Pump();
    NetGame& client = C(0).Game();
    EXPECT_EQ(client.ControllerPid(), H().Id());
    EXPECT_EQ(client.WinningScore(), 12);
    ASSERT_NE(client.Me(), nullptr);  // made by the host's record of it
    EXPECT_EQ(client.Me()->Pid(), C(0).Id());
    for (int slot = 0; slot < NetGame::kSlots; ++slot) {
        const NetPlayer* a = H().Game().GetNetPlayer(slot);
        const NetPlayer* b = client.GetNetPlayer(slot);
        ASSERT_EQ(a == nullptr, b == nullptr) << slot;
        if (!a) continue;
        _UI_NETPLAYER ra, rb;
        a->ToRecord(&ra);
        b->ToRecord(&rb);
        // Compares the whole struct, including the bytes after a name's terminator. ra and rb
        // start out uninitialised, so this holds only if ToRecord sets every byte.
        EXPECT_EQ(std::memcmp(&ra, &rb, sizeof ra), 0)
            << slot << ": " << ra.pid << "/" << rb.pid << " " << ra.slot << "/" << rb.slot << " " << ra.status << "/"
            << rb.status << " " << ra.creator << "/" << rb.creator << " " << ra.controller << "/" << rb.controller
            << " " << ra.kills << "/" << rb.kills << " " << ra.score << "/" << rb.score << " " << ra.pilotName << "/"
            << rb.pilotName << " " << ra.callSign << "/" << rb.callSign;
    }
    // The client's own record back to the host.
    client.Me()->SetStatus(NetPlayer::kLobby);
    ASSERT_TRUE(client.SendPlayerUpdate(H().Id()));
    Pump();
    EXPECT_EQ(H().Game().Find(C(0).Id())->Status(), NetPlayer::kLobby);
}

// After Gather the machines must agree on the players, their slots and the controller, and a later
// change by the host must reach both clients.
TEST_F(Lobbies, ThreeMachinesShareOneLobby) {
    Start(2);
    Gather();
    H().Game().Me()->SetStatus(NetPlayer::kLaunched);
    ASSERT_TRUE(H().Game().SendPlayerUpdate(lobby::kEveryone));
    Pump();
    std::vector<LobbyPeer*> all{&H(), &C(0), &C(1)};
    for (LobbyPeer* p : all) {
        SCOPED_TRACE(p->peer.callSign);
        EXPECT_EQ(p->Game().CurrentNumberOfPlayers(), 3);
        EXPECT_EQ(p->Game().ControllerPid(), H().Id());
        ASSERT_NE(p->Game().Me(), nullptr);
        EXPECT_EQ(p->Game().Me()->Pid(), p->Id());
        for (LobbyPeer* q : all) EXPECT_NE(p->Game().Find(q->Id()), nullptr);
        EXPECT_EQ(p->Game().Find(H().Id())->Status(), NetPlayer::kLaunched);
    }
    // The same players in the same slots everywhere (the own player aside).
    const auto slots = [](LobbyPeer& p) {
        std::string out;
        for (int slot = 0; slot < NetGame::kSlots; ++slot)
            if (const NetPlayer* player = p.Game().GetNetPlayer(slot))
                out += std::to_string(slot) + ":" + std::to_string(player->Pid()) + player->NickName() +
                       (player->Controller() ? "*" : "") + " ";
        return out;
    };
    EXPECT_EQ(slots(C(0)), slots(H()));
    EXPECT_EQ(slots(C(1)), slots(H()));
    // A chat line from each machine reaches each other one once.
    for (LobbyPeer* p : all)
        ASSERT_TRUE(p->manager.Chat()->SendChatMessage(lobby::kEveryone, p->peer.callSign.c_str(),
                                                       ("from " + p->peer.callSign).c_str()));
    Pump();
    for (LobbyPeer* p : all) {
        std::vector<std::string> lines;
        for (const auto& [name, text] : p->manager.Chat()->Received()) lines.push_back(name + ": " + text);
        std::vector<std::string> expected;
        // A sender does not receive its own line. The host, for example, expects "a: from a" and
        // "b: from b".
        for (LobbyPeer* q : all)
            if (q != p) expected.push_back(q->peer.callSign + ": from " + q->peer.callSign);
        // Lines from two senders may arrive in either order, so both lists are sorted. A line
        // delivered twice still fails, because the lengths would differ.
        std::sort(lines.begin(), lines.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected) << p->peer.callSign;
    }
}

// ---- a hostile lobby peer

std::vector<uint8_t> RawLobby(int32_t subtype, int32_t destination, const void* record, int recordLength,
                              int length = lobby::kMessageSize) {
    // The message is laid out in a buffer 16 bytes larger than needed and its first length bytes
    // are copied. A length of 303 cuts the end off, while 305 takes one spare zero byte.
    std::vector<uint8_t> payload(length, 0);
    uint8_t full[lobby::kMessageSize + 16] = {};
    std::memcpy(full, &subtype, 4);
    std::memcpy(full + 8, &destination, 4);
    if (record) std::memcpy(full + lobby::kRecordOffset, record, recordLength);
    std::memcpy(payload.data(), full, std::min<size_t>(payload.size(), sizeof full));
    NetMessage m(NetMessage::kUserInterface, WOID::Null(), 0, payload.data(), length, false);
    // The vector is returned without being trimmed to the size Serialise reports, so the 9 extra
    // bytes must match exactly what it writes around the payload.
    std::vector<uint8_t> bytes(9 + payload.size());
    int size = static_cast<int>(bytes.size());
    m.Serialise(bytes.data(), &size);
    return bytes;
}

// Wraps the message for SendRawFrame, so it travels without passing through the lobby's own
// sending code. The frame points into message, which must stay alive until WriteFrame has copied
// it.
std::vector<uint8_t> Frame(int to, const std::vector<uint8_t>& message) {
    std::vector<uint8_t> bytes(mplink::kFrameHeader + message.size());
    mplink::Frame frame{mplink::kFrameGuaranteed, 0, to, 0, message.data(), static_cast<int>(message.size())};
    mplink::WriteFrame(frame, bytes.data());
    return bytes;
}

TEST_F(Lobbies, AHostilePeerChangesNoLobby) {
    Start(2);  // a honest, b hostile
    Gather();
    LobbyPeer& bad = C(1);
    const int host = H().Id(), honest = C(0).Id(), self = bad.Id();
    // Taken once, after Gather. Each row is compared with this same state, so a change made by one
    // row keeps failing in those that follow.
    const std::string hostBefore = State(H()), honestBefore = State(C(0));
    // A well-sized message may raise a notice even when its record is refused. The malformed rows
    // are compared with this fixed count, so they must stay ahead of the forged ones in the list.
    const size_t honestNotices = NoticesTo(C(0).window).size();
    struct Row {
        std::string name;
        std::vector<uint8_t> message;
        bool malformed;  // never relayed
    };
    std::vector<Row> rows;
    _UI_NETPLAYER mine{};
    // Starts from the host's own record of the bad peer, so whatever a row does not alter is valid
    // and up to date.
    H().Game().Find(self)->ToRecord(&mine);
    // Three malformed messages for each of the nine subtypes give 27 rows: one byte short, one
    // byte long, and of the right size but for destination 77.
    for (int subtype = 0; subtype <= 8; ++subtype) {
        const std::string s = std::to_string(subtype);
        rows.push_back({"short " + s, RawLobby(subtype, lobby::kEveryone, &mine, sizeof mine, 303), true});
        rows.push_back({"long " + s, RawLobby(subtype, lobby::kEveryone, &mine, sizeof mine, 305), true});
        rows.push_back({"misaddressed " + s, RawLobby(subtype, 77, &mine, sizeof mine), true});
    }
    // Forged: the bad peer names itself controller, launches the host,
    // sets the game, speaks for another, takes another's slot.
    _UI_NETCONTROL control{};
    control.controller = self;
    rows.push_back({"forged control", RawLobby(lobby::kControl, lobby::kEveryone, &control, sizeof control), false});
    _UI_NETPLAYER forged = mine;
    forged.controller = 1;
    forged.status = NetPlayer::kOptions;  // what it may change, but only with a sound record
    forged.score = 999;
    _UI_NETPLAYER hostRecord{};
    H().Game().Me()->ToRecord(&hostRecord);
    hostRecord.status = NetPlayer::kLaunched;
    _UI_NETPLAYER otherSlot = mine;
    // The id is the sender's own and only the slot is wrong, so checking who sent the record is
    // not enough to refuse it.
    otherSlot.slot = H().Game().Find(honest)->Position();
    _UI_NETGAME game{self, 50, 3, 0, 2};
    rows.push_back({"forged host", RawLobby(lobby::kPlayer, lobby::kEveryone, &hostRecord, sizeof hostRecord), false});
    rows.push_back({"forged game", RawLobby(lobby::kGame, lobby::kEveryone, &game, sizeof game), false});
    rows.push_back({"other slot", RawLobby(lobby::kPlayer, lobby::kEveryone, &otherSlot, sizeof otherSlot), false});
    using Spoil = void (*)(_UI_NETPLAYER&);
    for (Spoil spoil : std::initializer_list<Spoil>{
             [](_UI_NETPLAYER& r) { r.slot = 12; }, [](_UI_NETPLAYER& r) { r.status = 4; },
             [](_UI_NETPLAYER& r) { r.creator = 9; }, [](_UI_NETPLAYER& r) { r.controller = 2; },
             [](_UI_NETPLAYER& r) { r.deaths = -4; }, [](_UI_NETPLAYER& r) { std::memset(r.callSign, 'x', 32); },
             [](_UI_NETPLAYER& r) { std::memset(r.pilotName, 'x', 52); }}) {
        _UI_NETPLAYER r = forged;
        // Takes back the claim to be controller, so that the spoiled field is what is wrong with
        // the record. Status and score stay changed, so accepting it would show in State. This
        // must come before spoil, which sets controller itself in one case.
        r.controller = 0;
        spoil(r);
        rows.push_back({"player field", RawLobby(lobby::kPlayer, lobby::kEveryone, &r, sizeof r), false});
    }
    _UI_NETCONTROL wide{};
    // Names the true controller, which leaves the count as the wrong value in the record.
    wide.controller = host;
    wide.count = 13;
    rows.push_back({"control count", RawLobby(lobby::kControl, lobby::kEveryone, &wide, sizeof wide), false});
    _UI_NETCONTROL slot = wide;
    slot.count = 1;
    slot.entries[0] = {self, 12};
    rows.push_back({"control slot", RawLobby(lobby::kControl, lobby::kEveryone, &slot, sizeof slot), false});
    _UI_NETGAME badGame{host, -1, 3, 0, 2};
    rows.push_back({"game score", RawLobby(lobby::kGame, lobby::kEveryone, &badGame, sizeof badGame), false});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One frame goes to the host and one to everyone, so each row tries the direct way and the
        // way that could reach the other client.
        for (int to : {mplink::kHostId, mplink::kEveryone}) {
            const auto frame = Frame(to, row.message);
            bad.peer.connection.Transport()->SendRawFrame(frame.data(), static_cast<int>(frame.size()));
        }
        vextest::LogCapture log;
        Pump();
        EXPECT_EQ(State(H()), hostBefore);
        EXPECT_EQ(State(C(0)), honestBefore);
        if (row.malformed) {
            EXPECT_EQ(NoticesTo(C(0).window).size(), honestNotices);
        }
        // A refusal must leave a trace: each row has to produce at least one log line on some
        // machine.
        EXPECT_FALSE(log.lines().empty());
    }
    // The honest still talk.
    ASSERT_TRUE(C(0).manager.Chat()->SendChatMessage(host, "a", "still here"));
    Pump();
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(H().manager.Chat()->Received().empty());
    EXPECT_EQ(H().manager.Chat()->Received().back().second, "still here");
}

}  // namespace
