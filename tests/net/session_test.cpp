// Sessions of in-process peers on loopback, on manual clocks: joins and
// leaves, every message kind from a client through the host to the other
// clients, the barriers, the clock and the silence check, and a hostile
// client.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "net/wire.h"
#include "tests/net/peers.h"
#include "tests/support/testsupport.h"

namespace {

using nettest::Member;
using nettest::Peer;

// The expected call strings spell an object as eight lower-case hex digits with leading zeros, and
// this has to match them exactly. The null object reads fffefff0 in that form.
std::string Hex(const WOID& id) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", id.Word());
    return text;
}

// A host and clients, joined, with the host's hello and the slots done.
class Session : public testing::Test {
protected:
    // The host opens its session before the first client joins it. Each joiner is pumped in before
    // the next one starts, so ids are handed out in the order of the names a, b, c, which some
    // hostile rows rely on.
    void Start(int clients) {
        host_ = std::make_unique<Peer>("host");
        ASSERT_TRUE(host_->Host());
        for (int i = 0; i < clients; ++i) {
            clients_.push_back(std::make_unique<Peer>(std::string(1, static_cast<char>('a' + i))));
            ASSERT_TRUE(clients_.back()->Join()) << i;
            Pump();
        }
        Pump();
    }
    // The clients are destroyed while the host they joined still exists, the reverse of the order
    // in Start.
    void TearDown() override {
        clients_.clear();
        host_.reset();
    }
    // Everyone drains, then flushes, a few rounds over.
    void Pump() {
        // The list is rebuilt at each call, so clients that a test adds to clients_ by itself take
        // part too. Tests that need one side to stay idle call Pump on a single peer instead.
        std::vector<Peer*> all{host_.get()};
        for (auto& c : clients_) all.push_back(c.get());
        nettest::PumpAll(all);
    }
    Peer& H() { return *host_; }
    Peer& C(int i) { return *clients_[i]; }
    // This is the transport's player id, the one used as a destination and to look up a slot. It
    // is not the slot index, which the host's SlotIndex gives and which is negative for a player
    // without a slot.
    int Id(Peer& p) { return p.connection.LocalId(); }
    // Each client flies one aircraft; each machine knows every aircraft,
    // local only on its own machine, and the host's binding of each slot.
    void Fly() {
        std::vector<Peer*> all{host_.get()};
        for (auto& c : clients_) all.push_back(c.get());
        // Object 10 + i belongs to machine i: the host flies 10, client a 11 and client b 12.
        // Aircraft repeats this numbering, so the two must change together.
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = 0; j < all.size(); ++j) all[j]->world.Add(Member(10 + static_cast<int>(i), 0), i == j);
        for (Peer* p : all)
            for (Peer* q : all) {
                // The host leaves out just its own binding; a client binds each player, itself
                // included.
                if (p == q && p == host_.get()) continue;
                p->connection.SetPlayerObjectID(Id(*q), Aircraft(*q));
            }
        // The calls are cleared last, after all the objects and bindings are in place, because the
        // tests compare the whole list and must not see what the set-up recorded.
        for (Peer* p : all) {
            p->world.calls.clear();
            p->connection.SetInFlight(true);
        }
    }
    // The peer is found by its address, so it must be the host or one of clients_; for another
    // Peer the result is the null object. A client at index 1, for example, gives object 12.
    WOID Aircraft(Peer& p) {
        if (&p == host_.get()) return Member(10, 0);
        for (size_t i = 0; i < clients_.size(); ++i)
            if (clients_[i].get() == &p) return Member(11 + static_cast<int>(i), 0);
        return WOID::Null();
    }
    std::unique_ptr<Peer> host_;
    std::vector<std::unique_ptr<Peer>> clients_;
};

TEST_F(Session, JoiningGivesSlotsAndTheHostsHello) {
    Start(2);
    EXPECT_EQ(C(0).connection.State(), NetConnection::kClient);
    EXPECT_EQ(C(0).connection.HostId(), Id(H()));
    EXPECT_GE(H().connection.SlotIndex(Id(C(0))), 0);
    EXPECT_GE(H().connection.SlotIndex(Id(C(1))), 0);
    int count = 0;
    H().connection.GetCurrentPlayers(&count);
    // The host counts itself as a player, so two clients make three.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(H().connection.SessionInfo()->currentPlayers, 3);
    EXPECT_EQ(H().owner.joined, (std::vector<std::string>{"host", "a", "b"}));
    EXPECT_STREQ(C(1).connection.SessionInfo()->typeName, "Vornsim Session");
}

// A joiner knows its host from the join itself, before the hello, and the
// hello goes guaranteed: one lost on a busy link leaves nobody deaf to the host.
TEST_F(Session, AJoinerKnowsItsHostBeforeTheHelloAndTheHelloIsNotLost) {
    // Set up by hand instead of through Start, because the fault switch has to go on after the
    // host is up and before the client joins.
    host_ = std::make_unique<Peer>("host");
    ASSERT_TRUE(H().Host());
    clients_.push_back(std::make_unique<Peer>("a"));
    setenv("VEXNETFAULTS", "drop=1", 1);
    ASSERT_TRUE(C(0).Join());
    // Nothing has been pumped yet, so the client can know this id only from the join.
    EXPECT_EQ(C(0).connection.HostId(), Id(H()));
    Pump();
    // The variable belongs to the whole process and would outlive this test. It stays on through
    // the pumps that carry the hello, and goes before the checks.
    unsetenv("VEXNETFAULTS");
    EXPECT_EQ(C(0).connection.HostId(), Id(H()));
    EXPECT_GE(C(0).connection.SlotIndex(Id(H())), 0) << "the hello came";
}

// A joiner that leaves while another joins (the host reads both at once,
// the list already without it) gives its slot back: eight players still
// find eight slots.
TEST_F(Session, AJoinerGoneBeforeTheHostReadsItsArrivalFreesItsSlot) {
    Start(1);
    // The id is read while the client is still in the session, since the host is asked about it
    // after the client has closed.
    const int gone = Id(C(0));
    EXPECT_GE(H().connection.SlotIndex(gone), 0);
    clients_.push_back(std::make_unique<Peer>("b"));
    ASSERT_TRUE(C(1).Join());
    // There is no pump between b's join and this leave, so the host finds both waiting in the same
    // drain. A pump in between would let it settle b's arrival first and miss the case.
    C(0).connection.CloseSession();
    Pump();
    EXPECT_LT(H().connection.SlotIndex(gone), 0);
    EXPECT_GE(H().connection.SlotIndex(Id(C(1))), 0);
    // Six more clients, c to h, together with b and the host make eight players. If a's slot were
    // still taken, the last of them would find none.
    for (int i = 0; i < 6; ++i) {
        clients_.push_back(std::make_unique<Peer>(std::string(1, static_cast<char>('c' + i))));
        ASSERT_TRUE(clients_.back()->Join()) << i;
        Pump();
    }
    // Index 0 is the client that left, so the check starts with b.
    for (size_t i = 1; i < clients_.size(); ++i) EXPECT_GE(H().connection.SlotIndex(Id(C(i))), 0) << i;
}

TEST_F(Session, NamesAreCutToTheirFieldsAndTerminated) {
    Peer host("h");
    ASSERT_TRUE(host.connection.OpenService(nettest::kInProcess));
    const std::string longName(40, 'n'), longCall(40, 'c'), longPilot(60, 'p');
    ASSERT_TRUE(host.connection.CreateSession(longName.c_str(), 4, 0, "a-password-too-long", 0, 0, 0, longPilot.c_str(),
                                              longCall.c_str()));
    // Each length also proves the terminator, since strlen would otherwise run on past the field:
    // 40 characters come down to 31, the 19 of the password to 15, and the 60 of the pilot name to
    // 51.
    EXPECT_EQ(std::strlen(host.connection.SessionInfo()->name), 31u);
    EXPECT_EQ(std::strlen(host.connection.SessionInfo()->password), 15u);
    EXPECT_EQ(std::strlen(host.connection.PlayerInfo()->callSign), 31u);
    EXPECT_EQ(std::strlen(host.connection.PlayerInfo()->pilotName), 51u);
    Peer bad("x");
    bad.connection.OpenService(nettest::kInProcess);
    EXPECT_FALSE(bad.connection.CreateSession("s", 0, 0, nullptr, 0, 0, 0, "p", "c"));
    EXPECT_EQ(bad.connection.LastError().Code(), NetError::kBadArguments);
    // A refused call leaves the connection in the state it had before, although a service was
    // asked for; the reason is kept in LastError.
    EXPECT_EQ(bad.connection.State(), NetConnection::kNotConnected);
}

// One row: what the sending client does, and what the host and the other
// client then do.
struct Traffic {
    const char* name;
    // The sender is client a: own is its aircraft and other is the host's.
    std::function<void(NetConnection&, const WOID& own, const WOID& other)> send;
    std::string expected;  // with %o for the sender's aircraft
    // Broadcasts of any machine reach the other client straight and again
    // through the host.
    size_t atOtherClient = 1;
};

// Replaces one %o after another until none is left. The loop ends because the hex text put in
// holds no percent sign.
std::string Fill(std::string text, const WOID& own) {
    for (size_t at; (at = text.find("%o")) != std::string::npos;) text.replace(at, 2, Hex(own));
    return text;
}

TEST_F(Session, EveryMessageKindReachesTheHostAndTheOtherClients) {
    Start(2);
    Fly();
    const WOID killer = Member(20, 0), weapon = Member(21, 0);
    // The killer and the weapon are put into all three worlds as objects local to none of them, so
    // that a kill naming them refers to objects each machine knows.
    for (Peer* p : {&H(), &C(0), &C(1)}) p->world.Add(killer, false), p->world.Add(weapon, false);
    const WOPosition at = WOPosition::FromRaw(2560, 0, 0);
    WOID newWeapon;
    // The shift binds tighter than the or, so the upper part is 1024 + 5 = 1029. Moved up 17 bits
    // and joined with 8 it gives 080a0008, the weapon the launch row expects.
    newWeapon = WOID::FromWord((static_cast<uint32_t>(1 << 10 | 5) << 17) | 8);  // client a's run-time id
    uint8_t state[netwire::kStateLength];
    netwire::ObjectState s;
    // Indices 0, 4 and 8 are the diagonal of the row-by-row 3 x 3 matrix, which makes an upright
    // unit frame.
    s.matrix[0] = s.matrix[4] = s.matrix[8] = 1;
    netwire::WriteState(s, state);
    const int32_t controls[3] = {1, 2, 3};
    // Where a row expects "Deliver", the number is the message type and the byte count is the
    // payload without the header: three 32-bit controls, for instance, arrive as 12 bytes. The
    // radio row names the host's aircraft as the speaker although client a sends it.
    const std::vector<Traffic> rows = {
        {"launch",
         [&](NetConnection& c, const WOID& own, const WOID&) {
             c.SendWeaponLaunch(2, newWeapon, own, WOID::Null(), 1);
         },
         "Launch %o store 2 target fffefff0 weapon " + Hex(newWeapon) + " option 1"},
        {"effect", [&](NetConnection& c, const WOID&, const WOID&) { c.SendEffect(7, at); }, "Effect 7 at 2560"},
        {"explosion", [&](NetConnection& c, const WOID&, const WOID&) { c.SendExplosion(0xFFFF, at); },
         "Explosion 65535 at 2560"},
        {"kill", [&](NetConnection& c, const WOID& own, const WOID&) { c.SendKill(own, killer, weapon); },
         "Kill %o weapon " + Hex(weapon) + " killer " + Hex(killer)},
        {"side", [&](NetConnection& c, const WOID& own, const WOID&) { c.SendDamageState(own, 2); }, "KillBySide %o 2"},
        {"explode", [&](NetConnection& c, const WOID& own, const WOID&) { c.SendExplode(own); }, "Explode %o"},
        {"damage", [&](NetConnection& c, const WOID& own, const WOID&) { c.SendDamageStatus(own, 2, 700); },
         "Deliver 15 to %o (3 bytes)"},
        {"collision", [&](NetConnection& c, const WOID& own, const WOID& other) { c.SendCollision(own, other); },
         "Deliver 19 to %o (4 bytes)"},
        {"config", [&](NetConnection& c, const WOID& own, const WOID&) { c.SendFlightConfig(own, 1, true); },
         "Deliver 16 to %o (5 bytes)"},
        {"state",
         [&](NetConnection& c, const WOID& own, const WOID&) { c.SendObjectState(own, 5, state, sizeof state); },
         "Deliver 14 to %o (69 bytes)"},
        {"ship", [&](NetConnection& c, const WOID& own, const WOID&) { c.SendShipControls(own, controls); },
         "Deliver 24 to %o (12 bytes)", 2},
        {"radio", [&](NetConnection& c, const WOID& own, const WOID& other) { c.SendRadioCall(other, own, 42, 251); },
         "Radio 42 from " + Hex(Member(10, 0)) + " to %o on 251"},
    };
    // The rows share one session, so each one ends by clearing the calls of all three peers. Whole
    // lists are compared, which catches a stray or doubled call as well as a missing one.
    for (const Traffic& row : rows) {
        const WOID own = Aircraft(C(0));
        row.send(C(0).connection, own, Aircraft(H()));
        Pump();
        const std::vector<std::string> expected{Fill(row.expected, own)};
        EXPECT_EQ(H().world.calls, expected) << row.name;
        EXPECT_EQ(C(1).world.calls, std::vector<std::string>(row.atOtherClient, expected[0])) << row.name;
        // The sender must not get its own message back when the host passes it on.
        EXPECT_TRUE(C(0).world.calls.empty()) << row.name;
        for (Peer* p : {&H(), &C(0), &C(1)}) p->world.calls.clear();
    }
}

TEST_F(Session, AKillWritesKillerThenWeapon) {
    Start(1);
    NetMessage seen;
    const WOID killer = Member(3, 1), weapon = Member(4, 2);
    // The host's kill goes to the client at once: read it off the wire.
    H().connection.SendKill(Member(10, 0), killer, weapon);
    // The client's transport is read directly, past its connection, so the buffer holds the bytes
    // as they were sent and not what the client makes of them.
    CQxMulti* wire = C(0).connection.Transport();
    wire->ReceiveAll(0);
    uint8_t buffer[1024];
    // Length goes in as the room in the buffer and comes back as the size of the message.
    int length = sizeof buffer, from, to;
    uint32_t stamp;
    ASSERT_EQ(wire->GetTop(buffer, &length, &from, &to, &stamp), 0);
    // 17 is the 9-byte message header plus two 4-byte words, so the killer starts at 9 and the
    // weapon at 13. The call text of a kill lists the two the other way round.
    ASSERT_EQ(length, 17);
    EXPECT_EQ(buffer[0], netwire::kKill);
    EXPECT_EQ(netwire::Get<uint32_t>(buffer + 9), killer.Word());
    EXPECT_EQ(netwire::Get<uint32_t>(buffer + 13), weapon.Word());
}

TEST_F(Session, RadioTextKeepsItsTerminator) {
    Start(2);
    Fly();
    const std::string text(200, 't');
    C(0).connection.SendRadioText(Aircraft(C(0)), Aircraft(H()), text.c_str(), 251);
    Pump();
    ASSERT_EQ(H().world.calls.size(), 1u);
    // 200 characters are sent and 127 arrive. Client b must show the same text as the host, so the
    // cut also holds on the way through the host.
    EXPECT_EQ(H().world.calls[0], "RadioText \"" + std::string(127, 't') + "\" from " + Hex(Aircraft(C(0))) + " to " +
                                      Hex(Aircraft(H())) + " on 251");
    EXPECT_EQ(C(1).world.calls, H().world.calls);
}

TEST_F(Session, QueuedMessagesLeaveInOrderOncePerDestination) {
    Start(3);
    Fly();
    // All three calls are made before the first pump, so they travel together. The ids differ, so
    // comparing the whole list shows a swap, a loss or a repeat at each of the three receivers.
    for (int id : {1, 2, 3}) C(0).connection.SendRadioCall(Aircraft(C(0)), Aircraft(H()), id, 100);
    Pump();
    std::vector<std::string> expected;
    for (int id : {1, 2, 3})
        expected.push_back("Radio " + std::to_string(id) + " from " + Hex(Aircraft(C(0))) + " to " +
                           Hex(Aircraft(H())) + " on 100");
    EXPECT_EQ(H().world.calls, expected);
    EXPECT_EQ(C(1).world.calls, expected);
    EXPECT_EQ(C(2).world.calls, expected);
}

TEST_F(Session, TheGameEndsByTheGameType) {
    struct Row {
        int generation;
        int side;
        int state;
    };
    Start(1);
    Fly();
    // With generation 5 the side decides: side 1 gives state 13 and side 2 gives 14. Generation 6
    // gives 12 for side 1, and generation 1 leaves the state alone.
    for (Row row : {Row{5, 1, 13}, Row{5, 2, 14}, Row{6, 1, 12}, Row{1, 1, 0}}) {
        C(0).world.generation = row.generation;
        // Set back before each row, so that a state left by the row before cannot pass for this
        // one's result.
        C(0).world.simulatorState = 0;
        H().connection.SendGameEnd(row.side);
        Pump();
        EXPECT_EQ(C(0).world.simulatorState, row.state) << row.generation << " " << row.side;
    }
    vextest::LogCapture log;
    // The same game end that gave 13 in the first row must now change nothing. The last row left
    // the state at 0, so the 0 checked below is a real test.
    C(0).connection.SetInFlight(false);
    C(0).world.generation = 5;
    H().connection.SendGameEnd(1);
    Pump();
    EXPECT_EQ(C(0).world.simulatorState, 0);
    EXPECT_TRUE(log.Has("not in flight")) << log.All();
}

// The host's game end and its leaving the session read in one receive: the
// end still counts as the host's.
TEST_F(Session, TheHostsLastMessageBeforeItLeavesIsStillTheHosts) {
    Start(1);
    Fly();
    C(0).world.generation = 5;
    vextest::LogCapture log;
    H().connection.SendGameEnd(2);
    H().connection.CloseSession();
    // The client is pumped once, after both calls. A pump between them would let it handle the
    // game end before the leave arrived, and the order within one receive would go untested.
    C(0).Pump();
    EXPECT_EQ(C(0).world.simulatorState, 14);
    EXPECT_FALSE(log.Has("--NETWORK ERROR--")) << log.All();
    EXPECT_EQ(C(0).owner.lost, 1);
}

TEST_F(Session, AClockMessageSetsTheStampPlusTheDelay) {
    Start(1);
    H().connection.StartTimers(true);
    // Just past 5000, where a clock message is due. The client starts from a different time, 4000,
    // so that the change shows.
    H().world.game = 5001;
    C(0).world.game = 4000;
    host_->Pump();
    C(0).clock.now = H().clock.now + 40;  // the datagram took 40 ms
    C(0).Pump();
    // The stamp 5001 plus the 40 ms between the two clocks, not the client's old 4000 plus
    // something.
    EXPECT_EQ(C(0).world.game, 5041u);
    // Every 5000 ms after that.
    int clocks = 0;
    for (uint32_t t = 5100; t <= 26000; t += 100) {
        H().world.game = t;
        // Zero serves as a marker: the loop starts at 5100, so a clock message puts in a value
        // other than 0, and a step without one leaves the 0 in place.
        C(0).world.game = 0;
        host_->Pump();
        // The two clocks are made equal, so no delay is added in this part.
        C(0).clock.now = H().clock.now.load();
        C(0).Pump();
        if (C(0).world.game != 0) ++clocks;
    }
    EXPECT_EQ(clocks, 4);  // past 10000, 15000, 20000 and 25000
}

TEST_F(Session, ASilentBarrierFailsAfterItsTimeOutWithTheCountdown) {
    Start(1);  // the client never reports ready
    EXPECT_FALSE(H().connection.SyncPlayers());
    int countdown = 0;
    // Adds one for each progress report with id 39013, whatever its seconds. The report that
    // follows the countdown carries 39015 and is checked on its own below.
    for (auto [id, seconds] : H().world.progress) countdown += id == 39013;
    EXPECT_EQ(countdown, 120);
    ASSERT_FALSE(H().world.progress.empty());
    EXPECT_EQ(H().world.progress.back().first, 39015);
}

TEST_F(Session, AReadyReportCountsOncePerPlayer) {
    Start(2);
    // Client a reports twice, b never: the barrier waits for b.
    for (int i = 0; i < 2; ++i)
        C(0).connection.Send(NetMessage(netwire::kReady, WOID::Null(), 0, nullptr, 0, true), mplink::kHostId, 0);
    // Nothing pumps between the reports and the barrier, so SyncPlayers has to read them itself.
    // Two reports have come from two clients, but a barrier that merely counted messages would
    // wrongly let this pass.
    EXPECT_FALSE(H().connection.SyncPlayers());
    C(0).connection.Send(NetMessage(netwire::kReady, WOID::Null(), 0, nullptr, 0, true), mplink::kHostId, 0);
    C(1).connection.Send(NetMessage(netwire::kReady, WOID::Null(), 0, nullptr, 0, true), mplink::kHostId, 0);
    EXPECT_TRUE(H().connection.SyncPlayers());
}

TEST_F(Session, EightPlayersRegisterTheirAircraft) {
    Start(7);
    std::vector<Peer*> all{&H()};
    for (auto& c : clients_) all.push_back(c.get());
    for (Peer* p : all) p->clock.yieldUs = 100;
    // Each thread writes its own element and the vector is never resized, so no lock is needed.
    // The -1 tells a result that was never written from the expected 1.
    std::vector<int> results(all.size(), -1);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop moves on while the threads run; the vectors
    // are captured by reference and outlive the threads, which are joined below.
    for (size_t i = 0; i < all.size(); ++i)
        threads.emplace_back(
            [&, i] { results[i] = all[i]->connection.RegisterPlayerObjectID(Member(30 + static_cast<int>(i), 0)); });
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(results[i], 1) << i;
    // Starts at 1 to look at the clients. Nothing is pumped after the threads have ended, so
    // whatever is checked here must have been exchanged inside the registration calls.
    for (size_t i = 1; i < all.size(); ++i) {
        Peer& c = *all[i];
        EXPECT_EQ(c.world.netIdsPlayer, H().connection.SlotIndex(Id(c))) << i;
        int remotes = 0;
        // Searching backwards from position 0 can match only at the very start, so this counts the
        // calls that begin with "Remote ". Eight machines less the client itself make seven.
        for (const auto& call : c.world.calls) remotes += call.rfind("Remote ", 0) == 0;
        EXPECT_EQ(remotes, 7) << i;
        EXPECT_TRUE(c.connection.AllSynced());
        for (size_t j = 0; j < all.size(); ++j)
            if (j != i) {
                EXPECT_EQ(c.connection.GetPlayerSlotObject(Id(*all[j])).Word(),
                          Member(30 + static_cast<int>(j), 0).Word());
            }
    }
}

TEST_F(Session, ASilentClientIsDroppedAndItsAircraftKilledElsewhere) {
    Start(2);
    Fly();
    H().connection.StartTimers(true);
    vextest::LogCapture log;
    // 32 steps of one second take the host past the silence limit. The messages from b are ready
    // reports, but here they serve just as a sign of life.
    for (int step = 0; step < 32; ++step) {
        H().clock.now += 1000;
        // b keeps talking; a is silent.
        C(1).connection.Send(NetMessage(netwire::kReady, WOID::Null(), 0, nullptr, 0, true), mplink::kHostId, 0);
        Pump();
    }
    EXPECT_TRUE(log.Has("-NETCON- Invalid player " + std::to_string(Aircraft(C(0)).Word())) ||
                log.Has("-NETCON- Invalid player"))
        << log.All();
    EXPECT_LT(H().connection.SlotIndex(Id(C(0))), 0);
    EXPECT_GE(H().connection.SlotIndex(Id(C(1))), 0);
    EXPECT_TRUE(log.Has("Player a lost connection")) << log.All();
    // A lost player's aircraft is killed with itself as the weapon and the null object as the
    // killer. It is searched for in the list, so other calls around it do not matter.
    const std::string kill = "Kill " + Hex(Aircraft(C(0))) + " weapon " + Hex(Aircraft(C(0))) + " killer fffefff0";
    EXPECT_NE(std::find(C(1).world.calls.begin(), C(1).world.calls.end(), kill), C(1).world.calls.end())
        << testing::PrintToString(C(1).world.calls);
}

// A jump of the game clock (a clock message) drops nobody: silence is
// measured on real time.
TEST_F(Session, AGameClockJumpDropsNobody) {
    Start(1);
    Fly();
    H().connection.StartTimers(true);
    // Both clocks advance together, and the client speaks at each step, so it is fresh when the
    // jump comes.
    for (int step = 0; step < 29; ++step) {
        H().clock.now += 1000;
        H().world.game += 1000;
        C(0).connection.Send(NetMessage(netwire::kReady, WOID::Null(), 0, nullptr, 0, true), mplink::kHostId, 0);
        Pump();
    }
    // Two quiet seconds in which the game clock leaps 40 s; the check is due.
    H().clock.now += 2000;
    // Real time has moved 2 s since the client last spoke, the game clock 40 s. A check based on
    // the game clock would take the client for lost.
    H().world.game += 40000;
    Pump();
    EXPECT_GE(H().connection.SlotIndex(Id(C(0))), 0);
}

TEST_F(Session, APlayerQuittingInFlightIsToldAndKilled) {
    Start(2);
    Fly();
    const WOID gone = Aircraft(C(0));
    C(0).connection.CloseSession();
    Pump();
    for (Peer* p : {&H(), &C(1)}) {
        // The host and the other client must each see exactly one notice and one kill, in this
        // order; a second copy passed on by the host would fail the comparison.
        EXPECT_EQ(p->world.calls,
                  (std::vector<std::string>{"Tell \"Player a quit the game\" on -1.0",
                                            "Kill " + Hex(gone) + " weapon " + Hex(gone) + " killer fffefff0"}));
        EXPECT_EQ(p->owner.quit, std::vector<std::string>{"a"});
    }
}

TEST_F(Session, LosingASilentHostInFlightEndsTheFlight) {
    Start(1);
    Fly();
    C(0).connection.StartTimers(true);
    // Only the client's clock moves and only the client is pumped, so from its side the host has
    // been silent for 31 s. Its own timers must be running for the check to be made.
    C(0).clock.now += 31000;
    C(0).Pump();
    EXPECT_EQ(C(0).world.simulatorState, 11);
    EXPECT_EQ(C(0).owner.lost, 1);
}

TEST_F(Session, ALobbyMessageIsTerminatedForTheFrontEnd) {
    Start(1);
    uint8_t record[304];
    // No byte of the text is zero, so the terminator has to be added on the way to the front end.
    std::memset(record, 'x', sizeof record);
    // The addressee's id goes at offset 8, over the filler. The rest stays 'x', so the sender
    // shown in the result cannot have been read from the record.
    int32_t to = Id(H());
    std::memcpy(record + 8, &to, 4);
    C(0).connection.Send(NetMessage(netwire::kLobby, WOID::Null(), 0, record, sizeof record, true), to, 0);
    Pump();
    ASSERT_EQ(H().owner.lobby.size(), 1u);
    EXPECT_EQ(H().owner.lobby[0], std::string(255, 'x') + " from " + std::to_string(Id(C(0))));
}

TEST_F(Session, AMessageOverTheSendBufferIsNeverQueued) {
    Start(1);
    // With the 9-byte header the message comes to 1109 bytes. It is tried both queued, with 1 as
    // the last argument, and sent at once, with 0.
    const std::vector<uint8_t> big(1100, 7);
    vextest::LogCapture log;
    EXPECT_FALSE(
        H().connection.Send(NetMessage(netwire::kLobby, WOID::Null(), 0, big.data(), 1100, true), Id(C(0)), 1));
    EXPECT_TRUE(log.Has("over the send buffer")) << log.All();
    EXPECT_FALSE(
        H().connection.Send(NetMessage(netwire::kLobby, WOID::Null(), 0, big.data(), 1100, true), Id(C(0)), 0));
    // Succeeds because the refused message left nothing behind in the queue that could fail now.
    EXPECT_TRUE(H().connection.ProcessOutgoing());
    Pump();
    EXPECT_TRUE(C(0).owner.lobby.empty());
}

// Both send paths drop a player the transport calls gone, and the
// immediate one says it failed.
TEST_F(Session, ASendToAPlayerWhoIsGoneDropsThem) {
    Start(2);
    // The mode is both the last argument of Send and the index of the client, so each way of
    // sending gets a client that has not been dropped yet.
    for (int mode : {0, 1}) {
        Peer& gone = C(mode);
        const int id = Id(gone);
        gone.connection.Transport()->CloseSession();  // before the host hears of it
        const NetMessage m(netwire::kExplode, WOID::Null(), 0, nullptr, 0, false);
        if (mode == 0) {
            EXPECT_FALSE(H().connection.Send(m, id, 0));
        } else {
            // Queueing succeeds because nothing has touched the link yet; the failure shows when
            // ProcessOutgoing tries to send.
            EXPECT_TRUE(H().connection.Send(m, id, 1));
            EXPECT_FALSE(H().connection.ProcessOutgoing());
        }
        EXPECT_LT(H().connection.SlotIndex(id), 0) << mode;
        EXPECT_EQ(H().connection.LastError().Code(), NetError::kPlayerDropped);
    }
}

// A player who left before the host heard of it quit the game, though the
// host learns it from a send that fails; only silence is a lost connection.
TEST_F(Session, APlayerGoneBeforeASendQuitTheGame) {
    Start(2);
    Fly();
    C(0).connection.Transport()->CloseSession();
    // Any send to all players would do here. Without a pump before it, the host has not read a's
    // leave and learns of it from this call.
    H().connection.SendGameEnd(1);
    ASSERT_FALSE(H().world.calls.empty());
    EXPECT_EQ(H().world.calls.front(), "Tell \"Player a quit the game\" on -1.0");
}

// ---- a hostile client

struct Hostile {
    const char* name;
    // The raw frames the hostile client hands over; own is its aircraft,
    // host and honest those of the others.
    std::function<std::vector<std::vector<uint8_t>>(const WOID& own, const WOID& host, const WOID& honest)> frames;
};

// The header is followed directly by the message, and from is written as given, so a row can put
// another player's id there.
std::vector<uint8_t> Frame(uint8_t kind, int to, const std::vector<uint8_t>& message, int from = 0) {
    std::vector<uint8_t> bytes(mplink::kFrameHeader + message.size());
    mplink::Frame frame{kind, from, to, 0, message.data(), static_cast<int>(message.size())};
    mplink::WriteFrame(frame, bytes.data());
    return bytes;
}

// The 9 bytes ahead of the payload hold the type (1), the sender (4) and the time (4). Building
// the bytes here allows types and lengths that the Send calls of a connection would not produce.
std::vector<uint8_t> Message(int type, const WOID& sender, std::vector<uint8_t> payload, uint32_t time = 0) {
    NetMessage m(static_cast<uint8_t>(type), sender, time, payload.data(), static_cast<int>(payload.size()), false);
    std::vector<uint8_t> bytes(9 + payload.size());
    int length = static_cast<int>(bytes.size());
    m.Serialise(bytes.data(), &length);
    return bytes;
}

std::vector<uint8_t> Word(uint32_t w) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &w, 4);
    return b;
}

std::vector<uint8_t> ToHost(const std::vector<uint8_t>& message) {
    return Frame(mplink::kFrameGuaranteed, mplink::kHostId, message);
}

// A 17-byte launch: the store at 0, the new weapon at 4, the launcher at 8 and the target, none,
// at 12. The last byte stays 0.
std::vector<uint8_t> Launch(const WOID& launcher, int32_t store) {
    std::vector<uint8_t> p(17, 0);
    std::memcpy(p.data(), &store, 4);
    const uint32_t fresh = Member(40, 0).Word(), l = launcher.Word(), none = WOID::Null().Word();
    std::memcpy(p.data() + 4, &fresh, 4);
    std::memcpy(p.data() + 8, &l, 4);
    std::memcpy(p.data() + 12, &none, 4);
    return p;
}

// All is in order but the first velocity component, so a refusal can be put down to that value.
// State(0) is a sound record, for rows where something else is wrong.
std::vector<uint8_t> State(float bad) {
    netwire::ObjectState s;
    s.matrix[0] = s.matrix[4] = s.matrix[8] = 1;
    s.velocity[0] = bad;
    std::vector<uint8_t> p(netwire::kStateLength);
    netwire::WriteState(s, p.data());
    return p;
}

// Pairs of message type and payload length. Types 7, 8 and 13 appear twice because they come in
// two lengths.
const int kFormLengths[][2] = {{1, 0},  {2, 0},  {3, 304}, {4, 0},  {5, 0},   {6, 0},    {7, 17},  {7, 15}, {8, 8},
                               {8, 1},  {9, 0},  {11, 1},  {12, 4}, {13, 12}, {13, 136}, {14, 69}, {15, 3}, {16, 5},
                               {17, 9}, {18, 8}, {19, 4},  {20, 4}, {21, 4},  {22, 1},   {23, 4},  {24, 12}};

const Hostile kHostile[] = {
    {"truncated frames",
     [](const WOID&, const WOID&, const WOID&) {
         return std::vector<std::vector<uint8_t>>{{}, {1}, std::vector<uint8_t>(12, 2)};
     }},
    {"datagrams under 9 bytes",
     [](const WOID&, const WOID&, const WOID&) {
         std::vector<std::vector<uint8_t>> f;
         // Lengths 0 to 8, each too short for the message header. The filler is 14, so the first
         // byte, where there is one, reads as a state message.
         for (int n = 0; n < 9; ++n)
             f.push_back(Frame(mplink::kFrameData, mplink::kHostId, std::vector<uint8_t>(n, 14)));
         return f;
     }},
    {"a frame over 1024",
     [](const WOID& own, const WOID&, const WOID&) {
         // 1016 bytes of payload and 9 of header make 1025, one more than allowed.
         return std::vector<std::vector<uint8_t>>{ToHost(Message(14, own, std::vector<uint8_t>(1016, 0)))};
     }},
    {"types 0 and 25",
     [](const WOID& own, const WOID&, const WOID&) {
         return std::vector<std::vector<uint8_t>>{ToHost(Message(0, own, {})), ToHost(Message(25, own, {}))};
     }},
    {"every type a byte short and a byte long",
     [](const WOID& own, const WOID&, const WOID&) {
         std::vector<std::vector<uint8_t>> f;
         for (auto [type, length] : kFormLengths)
             for (int n : {length - 1, length + 1})
                 if (n >= 0 && !netwire::FormFits(type, n))
                     f.push_back(ToHost(Message(type, own, std::vector<uint8_t>(n, 1))));
         return f;
     }},
    {"slot 8 in message 11",
     [](const WOID&, const WOID&, const WOID&) {
         // Eight slots are numbered from 0, so 8 is the first one past the end.
         return std::vector<std::vector<uint8_t>>{ToHost(Message(11, WOID::Null(), {8}))};
     }},
    {"a store index past the load",
     [](const WOID& own, const WOID&, const WOID&) {
         // One index beyond the load and one below zero. The launcher is the sender's own
         // aircraft, so the index alone is at fault.
         return std::vector<std::vector<uint8_t>>{ToHost(Message(7, WOID::Null(), Launch(own, 4))),
                                                  ToHost(Message(7, WOID::Null(), Launch(own, -1)))};
     }},
    {"non-finite states",
     [](const WOID& own, const WOID&, const WOID&) {
         return std::vector<std::vector<uint8_t>>{ToHost(Message(14, own, State(NAN))),
                                                  ToHost(Message(14, own, State(INFINITY)))};
     }},
    {"a forged from",
     [](const WOID&, const WOID&, const WOID& honest) {
         // Claims to be the honest client (the transport gives ids 1, 2, 3 in order).
         return std::vector<std::vector<uint8_t>>{
             Frame(mplink::kFrameData, mplink::kHostId, Message(9, honest, {}), 2)};
     }},
    {"kills, states, ship controls and explosions of others' objects",
     [](const WOID&, const WOID& host, const WOID& honest) {
         std::vector<std::vector<uint8_t>> f;
         // Each message has a valid length and sound contents, so ownership is the one reason left
         // to refuse it. Type 8 is tried in both forms, with killer and weapon and with a single
         // byte.
         for (const WOID& victim : {host, honest}) {
             std::vector<uint8_t> kill = Word(WOID::Null().Word());
             auto w = Word(victim.Word());
             kill.insert(kill.end(), w.begin(), w.end());
             f.push_back(ToHost(Message(8, victim, kill)));
             f.push_back(ToHost(Message(8, victim, {2})));
             f.push_back(ToHost(Message(14, victim, State(0))));
             f.push_back(ToHost(Message(24, victim, std::vector<uint8_t>(12, 0))));
             f.push_back(ToHost(Message(15, victim, {1, 0, 0})));
             f.push_back(ToHost(Message(9, victim, {})));
         }
         return f;
     }},
    {"the host's messages from a client",
     [](const WOID& own, const WOID&, const WOID&) {
         // The lengths all fit their types and slot 3 is in range; what is wrong is that a client
         // sends them.
         std::vector<std::vector<uint8_t>> f;
         f.push_back(ToHost(Message(2, WOID::Null(), {})));
         f.push_back(ToHost(Message(5, WOID::Null(), {}, 50000)));
         f.push_back(ToHost(Message(6, WOID::Null(), {})));
         f.push_back(ToHost(Message(11, WOID::Null(), {3})));
         f.push_back(ToHost(Message(12, own, Word(1))));
         f.push_back(ToHost(Message(22, WOID::Null(), {1})));
         f.push_back(ToHost(Message(23, own, Word(3))));
         return f;
     }},
    {"messages straight to an honest client",
     [](const WOID&, const WOID& host, const WOID& honest) {
         // Player 2 is the first honest client; the host forwards these
         // unread, the client's own checks stop them.
         std::vector<std::vector<uint8_t>> f;
         for (const WOID& victim : {host, honest}) {
             f.push_back(Frame(mplink::kFrameGuaranteed, 2, Message(9, victim, {})));
             f.push_back(Frame(mplink::kFrameGuaranteed, 2, Message(8, victim, {2})));
         }
         f.push_back(Frame(mplink::kFrameGuaranteed, 2, Message(22, WOID::Null(), {1})));
         f.push_back(Frame(mplink::kFrameGuaranteed, 2, Message(11, WOID::Null(), {3})));
         f.push_back(Frame(mplink::kFrameGuaranteed, 2, Message(5, WOID::Null(), {}, 7)));
         return f;
     }},
    {"20000 frames in one second",
     [](const WOID&, const WOID& host, const WOID&) {
         // The manual clocks do not move while these go out, so they all fall into the same
         // second. A single one taken as real would show up as an extra call at the host.
         std::vector<std::vector<uint8_t>> f(20000, ToHost(Message(9, host, {})));
         return f;
     }},
};

class HostileClient : public Session, public testing::WithParamInterface<Hostile> {};

TEST_P(HostileClient, ChangesNothingAndOnlyItMayBeDropped) {
    Start(3);  // a, b honest; c hostile
    Fly();
    Peer& bad = C(2);
    const auto frames = GetParam().frames(Aircraft(bad), Aircraft(H()), Aircraft(C(0)));
    // Raw frames go straight to the transport, so no check in the sender's own connection holds
    // them back.
    for (const auto& f : frames) bad.connection.Transport()->SendRawFrame(f.data(), static_cast<int>(f.size()));
    for (Peer* p : {&H(), &C(0), &C(1)}) p->world.calls.clear();
    {
        vextest::LogCapture log;
        Pump();
        // Each row must leave a trace in the log; dropping the frames silently is not enough.
        EXPECT_FALSE(log.lines().empty());
    }
    // Nothing changes but, when the transport closed the offender's link,
    // the loss of the offender's own aircraft.
    const std::vector<std::string> dropped{
        "Tell \"Player c quit the game\" on -1.0",
        "Kill " + Hex(Aircraft(bad)) + " weapon " + Hex(Aircraft(bad)) + " killer fffefff0"};
    // The host's slot table decides which outcome is expected, and the host and both honest
    // clients must then agree on it.
    const bool gone = H().connection.SlotIndex(Id(bad)) < 0;
    for (Peer* p : {&H(), &C(0), &C(1)}) {
        EXPECT_EQ(p->world.calls, gone ? dropped : std::vector<std::string>{})
            << testing::PrintToString(p->world.calls);
        p->world.calls.clear();
    }
    EXPECT_EQ(H().connection.State(), NetConnection::kHost);
    for (int honest : {0, 1}) {
        EXPECT_GE(H().connection.SlotIndex(Id(C(honest))), 0);
        EXPECT_EQ(C(honest).connection.State(), NetConnection::kClient);
        EXPECT_EQ(C(honest).world.simulatorState, 0);
    }
    // The honest still talk.
    C(0).connection.SendExplode(Aircraft(C(0)));
    Pump();
    EXPECT_EQ(C(1).world.calls, std::vector<std::string>{"Explode " + Hex(Aircraft(C(0)))});
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileClient, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<Hostile>& info) {
                             // Test names may hold just letters, digits and underscores, so "types
                             // 0 and 25" becomes types_0_and_25. They must also differ from each
                             // other after this change.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) name += std::isalnum(*c) ? *c : '_';
                             return name;
                         });

}  // namespace
