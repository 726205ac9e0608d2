// The loopback session transport: frames, sessions, joins and the host's
// stamping of senders.
#include "outside/mplink5/mplink5.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

// Joining needs the same application id as the host's; a node set up with another one gets
// kWrongApplication.
constexpr char kApp[] = "00000000-0000-0000-0000-000000000054";

// Builds a frame of exactly kFrameHeader + payload bytes. The Frame itself names no payload (null,
// length 0); the size of the buffer is what the rows below vary.
std::vector<uint8_t> FrameBytes(uint8_t kind, int from, int to, int payload) {
    std::vector<uint8_t> bytes(mplink::kFrameHeader + payload, 0x5A);
    mplink::Frame frame{kind, from, to, 0, nullptr, 0};
    mplink::WriteFrame(frame, bytes.data());
    return bytes;
}

TEST(Frame, TheReaderRefusesWhatNoPeerSends) {
    struct Row {
        std::vector<uint8_t> bytes;
        bool sound;
    };
    // The rows sit on both sides of each limit: 9 bytes is the least a datagram may carry, 1024
    // the most, and kind 3 takes 8 bytes but not 9.
    const Row rows[] = {
        {{}, false},
        {std::vector<uint8_t>(12, 1), false},  // under the header
        {FrameBytes(1, 2, 3, 8), false},       // a datagram under a message header
        {FrameBytes(1, 2, 3, 9), true},
        {FrameBytes(2, 2, 3, 1024), true},
        {FrameBytes(2, 2, 3, 1025), false},  // over the cap
        {FrameBytes(3, 2, 3, 8), true},
        {FrameBytes(3, 2, 3, 9), false},
        {FrameBytes(0, 2, 3, 9), false},  // unknown kinds
        {FrameBytes(4, 2, 3, 9), false},
    };
    for (const Row& row : rows) {
        mplink::Frame frame;
        // ReadFrame returns null for a sound frame and otherwise a text naming the fault, which is
        // printed if the row fails.
        const char* fault = mplink::ReadFrame(row.bytes.data(), static_cast<int>(row.bytes.size()), &frame);
        EXPECT_EQ(fault == nullptr, row.sound) << row.bytes.size() << " " << (fault ? fault : "");
    }
}

// One player with a transport of its own on service 2. Here the nodes share one thread: a join
// returns without the host being served meanwhile, unlike with NetNode below.
struct Node {
    CQxMulti transport;
    QxMPlayer_Struct player{};
    explicit Node(const char* call) {
        transport.InitService(2, kApp);
        // The struct starts zeroed and one byte is held back, so a call sign that is too long is
        // cut and still ends in a zero.
        std::strncpy(player.callSign, call, sizeof player.callSign - 1);
    }
    // Takes in what has arrived without waiting, then reads until kEmpty. The result counts data
    // and system items alike, while data and from receive the data items only. Tests also call it
    // just to clear the notices left by a join, so that later counts start from nothing.
    int Drain(std::vector<std::vector<uint8_t>>* data = nullptr, std::vector<int>* from = nullptr) {
        transport.ReceiveAll(0);
        int items = 0;
        for (;;) {
            uint8_t buffer[1024];
            // Set anew for each item, because GetTop takes the buffer's capacity in length and
            // gives back the item's size there.
            int length = sizeof buffer, sender = 0, to = 0;
            uint32_t stamp = 0;
            const int top = transport.GetTop(buffer, &length, &sender, &to, &stamp);
            if (top == mplink::kEmpty) return items;
            ++items;
            if (top == mplink::kOk && data) data->emplace_back(buffer, buffer + length);
            if (top == mplink::kOk && from) from->push_back(sender);
        }
    }
};

int Host(Node& host, int maxPlayers, const char* password = "") {
    QxMSession_Struct session{};
    std::strcpy(session.name, "session");
    session.maxPlayers = maxPlayers;
    std::strncpy(session.password, password, sizeof session.password - 1);
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function must return
    // one. CreateAndJoin fills in session.id, which the other nodes join by.
    EXPECT_EQ(host.transport.CreateAndJoin(&session, &host.player), mplink::kOk);
    return session.id;
}

// The second argument is the list handed to EnumSessions. The record is copied, so the list does
// not depend on the pointer after the callback returns.
int CollectSessions(const void* record, void* list, int) {
    static_cast<std::vector<QxMSession_Struct>*>(list)->push_back(*static_cast<const QxMSession_Struct*>(record));
    return 1;
}

TEST(Loopback, EnumeratorsNeverSeeThePassword) {
    Node host("host");
    const int id = Host(host, 4, "swordfish");
    Node other("other");
    std::vector<QxMSession_Struct> sessions;
    ASSERT_EQ(other.transport.EnumSessions(&CollectSessions, &sessions, 0), mplink::kOk);
    bool seen = false;
    for (const auto& s : sessions) {
        // Other sessions in the list are passed over; seen then makes sure that the loop checked
        // this one at all.
        if (s.id != id) continue;
        seen = true;
        EXPECT_STREQ(s.name, "session");
        EXPECT_EQ(s.password[0], 0);
    }
    EXPECT_TRUE(seen);
}

TEST(Loopback, ANinthPlayerAndALockedSessionAreRefused) {
    Node host("host");
    // Asks for 12 places, yet the session is full at eight: the host and the seven clients below.
    const int id = Host(host, 12);
    // Held by pointer, so that a growing vector moves the pointers and leaves each Node where it
    // is.
    std::vector<std::unique_ptr<Node>> clients;
    for (int i = 0; i < 7; ++i) {
        clients.push_back(std::make_unique<Node>("c"));
        ASSERT_EQ(clients.back()->transport.OpenAndJoin(id, nullptr, &clients.back()->player), mplink::kOk);
        EXPECT_NE(clients.back()->player.id, -1);
        EXPECT_NE(clients.back()->player.id, mplink::kHostId);
    }
    Node ninth("ninth");
    EXPECT_EQ(ninth.transport.OpenAndJoin(id, nullptr, &ninth.player), mplink::kSessionFull);
    // Frees a place first; otherwise the next refusal could come from the session being full and
    // would not show the lock.
    clients.back()->transport.CloseSession();
    EXPECT_EQ(host.transport.StopJoin(), mplink::kOk);
    EXPECT_EQ(ninth.transport.OpenAndJoin(id, nullptr, &ninth.player), mplink::kSessionLocked);
    Node stranger("stranger");
    // The session is still locked here, so this also shows that a foreign application is reported
    // ahead of the lock.
    stranger.transport.InitService(2, "another-application");
    EXPECT_EQ(stranger.transport.OpenAndJoin(id, nullptr, &stranger.player), mplink::kWrongApplication);
}

TEST(Loopback, TheHostStampsTheSenderAndForwardsBetweenClients) {
    Node host("host"), a("a"), b("b");
    const int id = Host(host, 8);
    ASSERT_EQ(a.transport.OpenAndJoin(id, nullptr, &a.player), mplink::kOk);
    ASSERT_EQ(b.transport.OpenAndJoin(id, nullptr, &b.player), mplink::kOk);
    // Clears the notices of the joins, so the counts below cover the two messages alone.
    host.Drain(), a.Drain(), b.Drain();
    // a claims to be b; the host's link says otherwise.
    const uint8_t message[9] = {19};
    // The first argument is the claimed sender, the second the receiver, and the last one asks for
    // guaranteed delivery. Nine bytes is the shortest message ReadFrame accepts.
    ASSERT_EQ(a.transport.Send(b.player.id, b.player.id, message, sizeof message, 0, false), mplink::kOk);
    ASSERT_EQ(a.transport.Send(b.player.id, mplink::kHostId, message, sizeof message, 0, true), mplink::kOk);
    std::vector<int> fromAtHost, fromAtB;
    // Two messages were sent but the host reads one: what is meant for b is passed on and does not
    // turn up among the host's own items.
    EXPECT_EQ(host.Drain(nullptr, &fromAtHost), 1);
    EXPECT_EQ(b.Drain(nullptr, &fromAtB), 1);
    EXPECT_EQ(fromAtHost, std::vector<int>{a.player.id});
    EXPECT_EQ(fromAtB, std::vector<int>{a.player.id});
}

TEST(Loopback, BadFramesAreDroppedAndRepeatedOnesCloseTheLink) {
    Node host("host"), bad("bad"), good("good");
    const int id = Host(host, 8);
    ASSERT_EQ(bad.transport.OpenAndJoin(id, nullptr, &bad.player), mplink::kOk);
    ASSERT_EQ(good.transport.OpenAndJoin(id, nullptr, &good.player), mplink::kOk);
    host.Drain(), bad.Drain(), good.Drain();
    vextest::LogCapture log;
    const std::vector<uint8_t> shortFrame(5, 1);
    // Stops one short of the limit: each frame is dropped with a log line of its own, the host's
    // reader gets no item and the link stays open.
    for (int i = 0; i < mplink::kBadFrameLimit - 1; ++i)
        bad.transport.SendRawFrame(shortFrame.data(), static_cast<int>(shortFrame.size()));
    EXPECT_EQ(host.Drain(), 0);
    EXPECT_EQ(log.With("--NETWORK ERROR-- mplink5").size(), static_cast<size_t>(mplink::kBadFrameLimit - 1))
        << log.All();
    // This one reaches kBadFrameLimit. The host closes the link, and both the host and good read
    // one item about it.
    bad.transport.SendRawFrame(shortFrame.data(), static_cast<int>(shortFrame.size()));
    EXPECT_EQ(host.Drain(), 1);  // the system item: bad was lost
    EXPECT_TRUE(log.Has("closed after")) << log.All();
    EXPECT_EQ(good.Drain(), 1);
    const uint8_t message[9] = {1};
    // The closed side learns of it by the result of its next Send.
    EXPECT_EQ(bad.transport.Send(0, mplink::kHostId, message, 9, 0, true), mplink::kPlayerGone);
}

TEST(Loopback, ADatagramIsNeverCutToItsBuffer) {
    Node host("host"), client("client");
    const int id = Host(host, 8);
    ASSERT_EQ(client.transport.OpenAndJoin(id, nullptr, &client.player), mplink::kOk);
    host.Drain();
    const std::vector<uint8_t> message(100, 3);
    // 100 bytes do not fit the 50-byte buffer below and 20 do. The order matters: the large one
    // must be at the front.
    client.transport.Send(0, mplink::kHostId, message.data(), 100, 0, true);
    client.transport.Send(0, mplink::kHostId, message.data(), 20, 0, true);
    host.transport.ReceiveAll(0);
    uint8_t small[50];
    int length = sizeof small, from, to;
    uint32_t stamp;
    vextest::LogCapture log;
    // kTooBig also takes the datagram off the queue, since the next call returns the 20-byte one
    // behind it.
    EXPECT_EQ(host.transport.GetTop(small, &length, &from, &to, &stamp), mplink::kTooBig);
    // Holds the capacity again; GetTop may have changed it.
    length = sizeof small;
    EXPECT_EQ(host.transport.GetTop(small, &length, &from, &to, &stamp), mplink::kOk);
    EXPECT_EQ(length, 20);
    // One byte over the cap is refused by the sender already.
    EXPECT_EQ(client.transport.Send(0, mplink::kHostId, message.data(), 1025, 0, true), mplink::kTooBig);
}

TEST(Loopback, TheHostLeavingIsALossForEveryClient) {
    auto host = std::make_unique<Node>("host");
    Node client("client");
    const int id = Host(*host, 8);
    ASSERT_EQ(client.transport.OpenAndJoin(id, nullptr, &client.player), mplink::kOk);
    client.Drain();
    // Destroys the transport without a call to CloseSession; the client must be told all the same.
    host.reset();
    client.transport.ReceiveAll(0);
    uint8_t buffer[1024];
    int length = sizeof buffer, from, to;
    uint32_t stamp;
    ASSERT_EQ(client.transport.GetTop(buffer, &length, &from, &to, &stamp), mplink::kSystemItem);
    // A system item begins with two 32-bit numbers, the kind of event and the player it concerns.
    // They are copied out because a byte buffer need not be aligned for an int32_t.
    int32_t kind, who;
    std::memcpy(&kind, buffer, 4);
    std::memcpy(&who, buffer + 4, 4);
    EXPECT_EQ(kind, mplink::kPlayerLost);
    EXPECT_EQ(who, mplink::kHostId);
    // With the host lost there is nobody left to send to, guaranteed or not.
    EXPECT_EQ(client.transport.Send(0, mplink::kHostId, buffer, 9, 0, true), mplink::kPlayerGone);
}

}  // namespace

namespace {

// Over ENet on 127.0.0.1, on ports of this process's own: the Loopback
// service (0) and the LAN service (1) bound to that address.
class Network : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // Gives each process a block of 8 ports, so that test programs running side by side seldom
        // meet. Process 4321 gets 30000 + 1321 * 8 = 40568; the highest base is 53992, well within
        // the port range.
        const std::string base = std::to_string(30000 + (getpid() % 3000) * 8);
        setenv("VEXNETPORT", base.c_str(), 1);
        if (GetParam() == 1) setenv("VEXNETLAN", "127.0.0.1", 1);
    }
    // The environment belongs to the whole process, so these settings would otherwise reach the
    // tests that run later.
    void TearDown() override {
        unsetenv("VEXNETPORT");
        unsetenv("VEXNETLAN");
    }
};

// Like Node, but over sockets, where items take time to arrive; tests therefore wait for a number
// of items where Node can simply drain.
struct NetNode {
    CQxMulti transport;
    QxMPlayer_Struct player{};
    explicit NetNode(const char* call, int service = 0) {
        EXPECT_EQ(transport.InitService(service, kApp), mplink::kOk);
        std::strncpy(player.callSign, call, sizeof player.callSign - 1);
    }
    // Waits (real time) until count items arrived; the data items' senders.
    std::vector<int> Wait(int count, std::vector<int>* kinds = nullptr) {
        std::vector<int> from;
        int got = 0;
        // Bounds the wait at 200 rounds, so a missing item gives a short result and not a hang.
        // The inner loop empties the queue each round and may thus take more than count items.
        for (int round = 0; round < 200 && got < count; ++round) {
            transport.ReceiveAll(10);
            for (;;) {
                uint8_t buffer[1024];
                int length = sizeof buffer, sender = 0, to = 0;
                uint32_t stamp = 0;
                const int top = transport.GetTop(buffer, &length, &sender, &to, &stamp);
                if (top == mplink::kEmpty) break;
                // System items count towards count as well, though only data items leave a sender
                // in the result.
                ++got;
                if (top == mplink::kOk) from.push_back(sender);
                if (top == mplink::kSystemItem && kinds) {
                    int32_t kind;
                    std::memcpy(&kind, buffer, 4);
                    kinds->push_back(kind);
                }
            }
        }
        return from;
    }
};

int Collect(const void* record, void* list, int) {
    static_cast<std::vector<QxMSession_Struct>*>(list)->push_back(*static_cast<const QxMSession_Struct*>(record));
    return 1;
}

TEST_P(Network, AClientFindsJoinsAndTalksToItsHost) {
    NetNode host("host", GetParam());
    QxMSession_Struct session{};
    std::strcpy(session.name, "over enet");
    std::strcpy(session.password, "hidden");
    session.maxPlayers = 2;
    ASSERT_EQ(host.transport.CreateAndJoin(&session, &host.player), mplink::kOk);
    // Takes the notice of the host's own arrival, so it is not mistaken for a later event.
    host.Wait(1);
    NetNode a("a", GetParam()), b("b", GetParam()), c("c", GetParam());
    std::vector<QxMSession_Struct> found;
    {
        // EnumSessions holds this thread while it waits for answers, so a second thread keeps the
        // host receiving. It is joined before the host is used here again, which leaves each
        // transport to one thread at a time.
        std::thread answer([&] { host.Wait(1); });
        EXPECT_EQ(a.transport.EnumSessions(&Collect, &found, 0), mplink::kOk);
        answer.join();
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_STREQ(found[0].name, "over enet");
    EXPECT_EQ(found[0].password[0], 0);
    // The host is served while the joiner waits for its answer.
    std::thread serve([&] { host.Wait(1); });
    ASSERT_EQ(a.transport.OpenAndJoin(found[0].id, nullptr, &a.player), mplink::kOk);
    serve.join();
    EXPECT_NE(a.player.id, host.player.id);
    // The joiner's copy of the session never held the password, and its
    // stamps go by the host's clock.
    QxMSession_Struct joined{};
    ASSERT_EQ(a.transport.CurrentSession(&joined), mplink::kOk);
    EXPECT_EQ(joined.password[0], 0);
    EXPECT_STREQ(joined.name, "over enet");
    // The signed cast lets the difference go either way: a clock 5 behind gives -5, and abs makes
    // that 5.
    EXPECT_LT(std::abs(static_cast<int32_t>(a.transport.Now() - host.transport.Now())), 50);
    std::vector<int> kinds;
    a.Wait(1, &kinds);
    EXPECT_EQ(kinds, std::vector<int>{mplink::kPlayerAdded});
    // A second joiner finds the session full (a LAN session's id is the
    // one its own look-up gave).
    std::vector<QxMSession_Struct> seen;
    {
        std::thread answer([&] { host.Wait(1); });
        EXPECT_EQ(b.transport.EnumSessions(&Collect, &seen, 0), mplink::kOk);
        answer.join();
    }
    ASSERT_EQ(seen.size(), 1u);
    std::thread serve2([&] { host.Wait(1); });
    // maxPlayers is 2, and the host and a already take both places.
    EXPECT_EQ(b.transport.OpenAndJoin(seen[0].id, nullptr, &b.player), mplink::kSessionFull);
    serve2.join();
    // Both ways, guaranteed and not; the sender is the link's.
    const uint8_t message[9] = {14};
    // 77 is a made-up sender; the host must see a's id in its place.
    ASSERT_EQ(a.transport.Send(77, mplink::kHostId, message, 9, 0, true), mplink::kOk);
    ASSERT_EQ(a.transport.Send(77, mplink::kHostId, message, 9, 0, false), mplink::kOk);
    // Both messages have the same sender, so the check does not depend on which of the two arrives
    // first.
    EXPECT_EQ(host.Wait(2), (std::vector<int>{a.player.id, a.player.id}));
    ASSERT_EQ(host.transport.Send(0, a.player.id, message, 9, 0, true), mplink::kOk);
    EXPECT_EQ(a.Wait(1), std::vector<int>{host.player.id});
    // A hostile frame is dropped; the link stays.
    const uint8_t junk[3] = {1, 2, 3};
    a.transport.SendRawFrame(junk, 3);
    // Since no item is expected, this Wait normally runs through all its rounds before it returns.
    EXPECT_TRUE(host.Wait(1).empty());
    // The client leaves: the host hears it lost.
    a.transport.CloseSession();
    // Still holds the kPlayerAdded from a's join.
    kinds.clear();
    host.Wait(1, &kinds);
    EXPECT_EQ(kinds, std::vector<int>{mplink::kPlayerLost});
}

TEST_P(Network, LosingTheHostIsALoss) {
    // Held by pointer so that the host can be destroyed in the middle of the test.
    auto host = std::make_unique<NetNode>("host", GetParam());
    QxMSession_Struct session{};
    session.maxPlayers = 4;
    ASSERT_EQ(host->transport.CreateAndJoin(&session, &host->player), mplink::kOk);
    host->Wait(1);  // its own arrival
    NetNode a("a", GetParam());
    std::vector<QxMSession_Struct> found;
    {
        std::thread answer([&] { host->Wait(1); });
        EXPECT_EQ(a.transport.EnumSessions(&Collect, &found, 0), mplink::kOk);
        answer.join();
    }
    ASSERT_EQ(found.size(), 1u);
    // Asks for two items, so the host goes on receiving after the first one while a is still
    // joining.
    std::thread serve([&] { host->Wait(2); });
    ASSERT_EQ(a.transport.OpenAndJoin(found[0].id, nullptr, &a.player), mplink::kOk);
    serve.join();
    a.Wait(1);
    // The host's last frame, taken in but not yet read when the host goes,
    // comes before the loss and is still the host's.
    const int hostId = host->player.id;
    const uint8_t last[9] = {22};
    ASSERT_EQ(host->transport.Send(0, a.player.id, last, 9, 0, true), mplink::kOk);
    // Stops as soon as ReceiveAll reports something taken in. GetTop is deliberately not called,
    // so the frame is still queued when the host goes.
    for (int round = 0; round < 50 && a.transport.ReceiveAll(10) != mplink::kOk; ++round) {
    }
    host.reset();
    std::vector<int> order, kinds;
    for (int round = 0; round < 200 && order.size() < 2; ++round) {
        a.transport.ReceiveAll(10);
        uint8_t buffer[1024];
        int length = sizeof buffer, sender = 0, to = 0;
        uint32_t stamp = 0;
        // GetTop overwrites length, so the loop restores the capacity before each further call.
        for (int top; (top = a.transport.GetTop(buffer, &length, &sender, &to, &stamp)) != mplink::kEmpty;
             length = sizeof buffer) {
            order.push_back(top);
            if (top == mplink::kOk) {
                EXPECT_EQ(sender, hostId);
                // Although the host is gone by now, it stays the session's host until the loss
                // itself is read.
                EXPECT_EQ(a.transport.HostPlayer(), hostId);
            } else {
                int32_t kind;
                std::memcpy(&kind, buffer, 4);
                kinds.push_back(kind);
            }
        }
    }
    EXPECT_EQ(order, (std::vector<int>{mplink::kOk, mplink::kSystemItem}));
    EXPECT_EQ(kinds, std::vector<int>{mplink::kPlayerLost});
    const uint8_t message[9] = {1};
    EXPECT_EQ(a.transport.Send(0, mplink::kHostId, message, 9, 0, true), mplink::kPlayerGone);
}

INSTANTIATE_TEST_SUITE_P(Services, Network, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) { return info.param ? "Lan" : "Loopback"; });

// Copies the name into a string of its own, so nothing refers to the record after the callback
// returns.
int Services(const void* record, void* list, int) {
    static_cast<std::vector<std::string>*>(list)->push_back(static_cast<const QxMService_Struct*>(record)->name);
    return 1;
}

// An IPv4 address of this machine on an interface with a broadcast
// address; empty when there is none.
std::string BroadcastInterfaceAddress() {
    std::string found;
    ifaddrs* list = nullptr;
    // On failure no list was allocated, so there is nothing to free.
    if (getifaddrs(&list) != 0) return found;
    // Ends at the first address found.
    for (ifaddrs* at = list; at && found.empty(); at = at->ifa_next) {
        // An interface may have no address at all, so the null test must come before its family is
        // read. The family in turn must be AF_INET before the cast to sockaddr_in below.
        if (!at->ifa_addr || at->ifa_addr->sa_family != AF_INET || !(at->ifa_flags & IFF_BROADCAST) ||
            !(at->ifa_flags & IFF_UP) || !at->ifa_broadaddr)
            continue;
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr, text, sizeof text))
            found = text;
    }
    freeifaddrs(list);
    return found;
}

// On an interface with a broadcast address the query goes there, and the
// host's socket on that address answers it.
class LanBroadcast : public Network {};

TEST_P(LanBroadcast, AQueryFindsTheHost) {
    const std::string address = BroadcastInterfaceAddress();
    if (address.empty()) GTEST_SKIP() << "no interface with a broadcast address";
    setenv("VEXNETLAN", address.c_str(), 1);
    NetNode host("host", 1);
    QxMSession_Struct session{};
    std::strcpy(session.name, "on the lan");
    session.maxPlayers = 2;
    ASSERT_EQ(host.transport.CreateAndJoin(&session, &host.player), mplink::kOk);
    host.Wait(1);
    NetNode a("a", 1);
    std::vector<QxMSession_Struct> found;
    {
        std::thread answer([&] { host.Wait(1); });
        EXPECT_EQ(a.transport.EnumSessions(&Collect, &found, 0), mplink::kOk);
        answer.join();
    }
    ASSERT_EQ(found.size(), 1u) << "on " << address;
    EXPECT_STREQ(found[0].name, "on the lan");
    std::thread serve([&] { host.Wait(1); });
    EXPECT_EQ(a.transport.OpenAndJoin(found[0].id, nullptr, &a.player), mplink::kOk);
    serve.join();
}

INSTANTIATE_TEST_SUITE_P(Lan, LanBroadcast, testing::Values(1));

TEST(LanService, IsOffUntilItsAddressIsGiven) {
    unsetenv("VEXNETLAN");
    CQxMulti transport;
    std::vector<std::string> names;
    // Without VEXNETLAN the LAN service is neither listed nor can it be started.
    transport.EnumServices(&Services, &names, 0);
    EXPECT_EQ(names, std::vector<std::string>{"Loopback"});
    EXPECT_EQ(transport.InitService(1, kApp), mplink::kNoService);
    // An empty text, a word and an address with a part above 255 are all refused like a missing
    // one.
    for (const char* bad : {"", "lan", "300.1.2.3"}) {
        setenv("VEXNETLAN", bad, 1);
        EXPECT_EQ(transport.InitService(1, kApp), mplink::kNoService) << bad;
    }
    setenv("VEXNETLAN", "127.0.0.1", 1);
    names.clear();
    // The same transport lists the LAN service now, so the variable is looked up again and not
    // just once when the transport is made.
    transport.EnumServices(&Services, &names, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"Loopback", "LAN"}));
    // The refused attempts above do not keep this object from starting the service later.
    ASSERT_EQ(transport.InitService(1, kApp), mplink::kOk);
    QxMService_Struct service{};
    transport.CurrentService(&service);
    EXPECT_STREQ(service.name, "LAN");
    EXPECT_EQ(service.index, 1);
    unsetenv("VEXNETLAN");
}

}  // namespace

namespace {

class Faults : public testing::Test {
protected:
    // Left set, the faults would disturb the unguaranteed messages of later tests.
    void TearDown() override { unsetenv("VEXNETFAULTS"); }
};

TEST_F(Faults, UnguaranteedFramesAreDroppedDoubledAndDelayed) {
    Node host("host"), client("client");
    const int id = Host(host, 8);
    ASSERT_EQ(client.transport.OpenAndJoin(id, nullptr, &client.player), mplink::kOk);
    host.Drain();
    const uint8_t message[9] = {14};
    // Set after the join, and changed twice below: the nodes take up new fault settings while
    // connected.
    setenv("VEXNETFAULTS", "drop=3,dup=2", 1);
    // Message 6 is due for both dropping and doubling; the total of 7 shows that dropping wins.
    for (int i = 0; i < 6; ++i) client.transport.Send(0, mplink::kHostId, message, 9, 0, false);
    client.transport.Send(0, mplink::kHostId, message, 9, 0, true);  // guaranteed: untouched
    // 1, 2 twice, 4 twice, 5; 3 and 6 lost; and the guaranteed one.
    EXPECT_EQ(host.Drain(), 7);
    setenv("VEXNETFAULTS", "delay=40", 1);
    client.transport.Send(0, mplink::kHostId, message, 9, 0, false);
    // Read at once, well before the 40 ms are over, so the message must still be held back.
    EXPECT_EQ(host.Drain(), 0);
    // 60 ms, which leaves 20 ms beyond the delay.
    usleep(60000);
    EXPECT_EQ(host.Drain(), 1);
    // A spread of delays: held, then all there, none lost.
    setenv("VEXNETFAULTS", "delay=20-60", 1);
    for (int i = 0; i < 3; ++i) client.transport.Send(0, mplink::kHostId, message, 9, 0, false);
    EXPECT_EQ(host.Drain(), 0);
    // 100 ms lies past the longest delay of the range, 60 ms, so all three are due whatever delay
    // each one got.
    usleep(100000);
    EXPECT_EQ(host.Drain(), 3);
}

}  // namespace
