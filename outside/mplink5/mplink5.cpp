/*
 * Lets players exchange datagrams and system items through a host, either between endpoints of one
 * process or over ENet on loopback or a LAN. Both routes carry the same frame bytes, so TakeInbox
 * reads them alike. Send passes a client's frame to the host, which checks and relays it;
 * ReceiveAll turns what arrived into items, and GetTop takes these one at a time. Hosted sessions
 * and in-process endpoints meet in one hub under one lock, while a network client works on a copy
 * that the host's rosters refresh. InitService must come before a session is created or joined.
 */
#include "outside/mplink5/mplink5.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"

namespace mplink {

namespace {

// Copies instead of casting the pointer: the header's fields sit at offsets 1, 5 and 9, where a
// direct 32-bit read would be misaligned. The value is in the machine's own byte order.
template <class T>
T Get(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Counterpart of Get, with the same unaligned offsets and byte order; the two must change
// together.
template <class T>
void Put(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

}  // namespace

namespace {

// Returns null on success or a text naming the fault, so callers test for null to go on. The
// payload is not copied: it points into bytes, which must outlive the frame.
const char* ReadHeader(const uint8_t* bytes, int length, Frame* frame) {
    if (!bytes || length < kFrameHeader) return "shorter than its header";
    // The sum cannot go negative below, and the payload length that readers see is between 0 and
    // kMaxPayload.
    if (length > kFrameHeader + kMaxPayload) return "over the size cap";
    frame->kind = bytes[0];
    frame->from = Get<int32_t>(bytes + 1);
    frame->to = Get<int32_t>(bytes + 5);
    frame->stamp = Get<uint32_t>(bytes + 9);
    // Kind, from, to and stamp take 1 + 4 + 4 + 4 bytes, so the fixed fields end at offset 13 and
    // the payload starts at kFrameHeader.
    frame->payload = bytes + kFrameHeader;
    frame->length = length - kFrameHeader;
    return nullptr;
}

}  // namespace

// The frames of the join handshake and the roster (kinds 4-7), which only
// the network paths read; their payloads are checked where they are read.
const char* ReadControlFrame(const uint8_t* bytes, int length, Frame* frame) {
    if (const char* fault = ReadHeader(bytes, length, frame)) return fault;
    return frame->kind >= 4 && frame->kind <= 7 ? nullptr : "of an unknown kind";
}

// Reads the kinds that may stand in an inbox. Handshake and roster kinds fall to the default case,
// so a player who sends one after joining has it counted as a bad frame by the host.
const char* ReadFrame(const uint8_t* bytes, int length, Frame* frame) {
    if (const char* fault = ReadHeader(bytes, length, frame)) return fault;
    switch (frame->kind) {
        case kFrameData:
        case kFrameGuaranteed:
            return frame->length < kMinMessage ? "a datagram shorter than a message header" : nullptr;
        case kFrameSystem: return frame->length == 8 ? nullptr : "a system item of the wrong size";
        default: return "of an unknown kind";
    }
}

// The caller provides kFrameHeader + frame.length bytes at out; nothing here checks the room. A
// null payload is fine as long as the length is 0.
void WriteFrame(const Frame& frame, uint8_t* out) {
    out[0] = frame.kind;
    Put<int32_t>(out + 1, frame.from);
    Put<int32_t>(out + 5, frame.to);
    Put<uint32_t>(out + 9, frame.stamp);
    if (frame.length > 0) std::memcpy(out + kFrameHeader, frame.payload, frame.length);
}

// Milliseconds cut to 32 bits, which wrap after about 49.7 days. Times must therefore be compared
// by subtraction, never with a plain less-than. Seconds are widened to 64 bits before the
// multiplication; 5 s and 250,000,000 ns give 5250.
uint32_t Clock::Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

void Clock::Sleep(int ms) {
    if (ms <= 0) return;
    // 1500 ms becomes 1 s and 500,000,000 ns; the split is needed because nanosleep rejects a
    // nanosecond part of a second or more.
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&wait, nullptr);
}

}  // namespace mplink

using namespace mplink;

namespace {

constexpr char kLoopbackName[] = "Loopback";
constexpr char kLanName[] = "LAN";
constexpr char kInProcessName[] = "In-process";
constexpr int kLoopbackService = 0;
constexpr int kLanService = 1;
constexpr int kInProcess = 2;
// Ids of sessions over the network: a host's own is its base + its port; a
// joiner numbers the LAN sessions it found from kFoundBase.
constexpr int kNetSessionBase = 0x10000;
// Ports stay below 0x10000, so the three id ranges cannot overlap. Port 28800 is 0x7080: a
// loopback host there has id 0x17080, a LAN host 0x37080, and both lie below kFoundBase.
constexpr int kLanSessionBase = 0x30000;
constexpr int kFoundBase = 0x50000;
constexpr int kDefaultPort = 28800;
// Hosts take the first free port of this many from the base port, and queries go to the same
// range. Both sides must agree on it or joiners miss hosts.
constexpr int kPorts = 8;
constexpr uint32_t kJoinMagic = 0x4A584556;    // "VEXJ"
constexpr uint32_t kQueryMagic = 0x51584556;   // "VEXQ"
constexpr uint32_t kAnswerMagic = 0x41584556;  // "VEXA"
constexpr int kApplicationField = 40;
// Layout of the join request: magic at 0, version at 4, application at 8, wanted session id at 48,
// player record at 52. OpenAndJoin writes these offsets and HostEvent reads them.
constexpr int kJoinLength = 4 + 4 + kApplicationField + 4 + static_cast<int>(sizeof(QxMPlayer_Struct));
constexpr uint32_t kConnectWait = 3000;
constexpr uint32_t kBandwidth = 256 * 1024;  // bytes a second each way, per host

// Frames of the join handshake and the host's roster (network sessions).
enum : uint8_t { kFrameJoin = 4, kFrameAccept = 5, kFrameRefuse = 6, kFrameRoster = 7 };

// Raw frame bytes as they arrived, not yet checked; TakeInbox validates them and uses link, not
// the frame's own sender field, to tell who sent them.
struct Packet {
    int link;  // the player id of the peer that handed it over
    std::vector<uint8_t> bytes;
};

// A checked message waiting for GetTop, which returns result to its caller: kSystemItem for news
// of players, kOk for a datagram.
struct Item {
    int result;
    int from;
    int to;
    uint32_t stamp;
    std::vector<uint8_t> bytes;
};

// At most one of peer and link is set, and PostNow picks the route by it. In a network client's
// copy the other players have neither, since the client reaches them through the host.
struct Member {
    CQxMulti::Impl* peer = nullptr;  // a transport of this process
    ENetPeer* link = nullptr;        // or a peer over the network
    QxMPlayer_Struct record{};
};

struct Session {
    QxMSession_Struct record{};
    std::string application;
    int hostId = 0;
    // Set by StopJoin and not cleared again; Admit then refuses newcomers until the session ends.
    bool locked = false;
    // Counts up and is not wound back when a player leaves, so an id is not handed out twice in
    // one session. The host takes the first, 1.
    int nextId = 1;
    std::map<int, Member> members;  // by player id, the host among them
};

// Every in-process endpoint and every session this process hosts meet
// here; one lock for all.
struct Hub {
    // Not recursive. Helpers that take a Hub& expect the caller to hold it, and public methods
    // that lock it call CloseSession before locking, because CloseSession locks it too.
    std::mutex lock;
    // Shared by all endpoints, so a wake-up may be meant for another inbox; a waiter has to check
    // its own.
    std::condition_variable arrived;
    std::map<int, Session> sessions;
    // Numbers in-process sessions from 1. Network sessions use ids from kNetSessionBase up, and
    // code that looks for in-process sessions filters on that bound.
    int nextSession = 1;
};

// A function-local static is built once on first use, even when several threads arrive together.
Hub& TheHub() {
    static Hub hub;
    return hub;
}

// The bound leaves room for the whole range: the highest accepted base is 65527, whose last port
// is 65534. Text that is no number reads as 0 and gives the default.
int BasePort() {
    const char* text = std::getenv("VEXNETPORT");
    const int port = text ? std::atoi(text) : 0;
    return port > 0 && port < 65536 - kPorts ? port : kDefaultPort;
}

// ENet is started once per process, on first need. A failed start is remembered and not tried
// again.
bool EnetReady() {
    static const bool ready = enet_initialize() == 0;
    return ready;
}

// ENet keeps the host part in network byte order but the port in the machine's order, so the port
// is stored without conversion. Port 0 lets the system choose.
ENetAddress Loopback(int port) {
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(port);
    return address;
}

// The LAN service's address (VEXNETLAN, an IPv4 address of this machine);
// false when the variable is unset or names none: the service is off.
bool LanAddress(ENetAddress* address) {
    const char* text = std::getenv("VEXNETLAN");
    in_addr parsed{};
    if (!text || !*text || inet_pton(AF_INET, text, &parsed) != 1) return false;
    *address = ENetAddress{};
    // Both s_addr and ENet's host field are in network byte order, so the value is copied as it
    // is.
    address->host = parsed.s_addr;
    return true;
}

// Where a LAN query goes: the broadcast address of the interface that holds
// the LAN address, or that address itself on an interface without one.
enet_uint32 QueryTarget(enet_uint32 own) {
    // Falls back to the own address when the interface list cannot be read, no interface matches
    // or the match has no broadcast address.
    enet_uint32 target = own;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return target;
    for (ifaddrs* at = list; at; at = at->ifa_next) {
        // Interfaces may be listed without an address, and a null one must be skipped before its
        // family is read.
        if (!at->ifa_addr || at->ifa_addr->sa_family != AF_INET) continue;
        if (reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr.s_addr != own) continue;
        if ((at->ifa_flags & IFF_BROADCAST) && at->ifa_broadaddr)
            target = reinterpret_cast<const sockaddr_in*>(at->ifa_broadaddr)->sin_addr.s_addr;
        break;
    }
    freeifaddrs(list);
    return target;
}

// Makes a fixed-size field readable as a C string whatever bytes came in. Text that fills the
// field loses its last character; size must be above 0.
void Terminate(char* text, size_t size) { text[size - 1] = '\0'; }

}  // namespace

// State of one endpoint, either host or client. In-process members of a hub session are raw
// pointers to this, so it must leave its session before it is destroyed, which the destructor does
// through CloseService.
struct CQxMulti::Impl {
    Clock ownClock;
    // SetClock may put another clock here for stamps and budgets. Time limits on network waits use
    // ownClock instead, so they still run out when this one stands still.
    Clock* clock = &ownClock;
    int service = -1;
    std::string application;
    int sessionId = 0;  // 0: none; -1: joined, host gone
    // The id the host had once it is gone: what it sent before it left is
    // still read as the host's.
    int lostHost = -1;
    // The player id in the current session, or -1. It is kept after the host is lost, until
    // CloseSession resets it.
    int localId = -1;
    bool host = false;
    std::deque<Packet> inbox;  // under the hub's lock
    // Filled by Keep and by ClientEvent's notice of a lost host; GetTop empties it from the front.
    std::deque<Item> items;
    // The host's tally for one player. Frames and flooded belong to a window of a second that
    // starts at second, while bad adds up over the whole session.
    struct Link {
        int bad = 0;
        uint32_t second = 0;
        int frames = 0;
        bool flooded = false;
    };
    std::map<int, Link> links;
    // Over the network: this endpoint's ENet host; a client's link to its
    // host and its copy of the host's session.
    ENetHost* enet = nullptr;
    ENetPeer* hostLink = nullptr;
    // True once a host over the network has admitted this client. Joined then answers with the
    // copy instead of looking in the hub, whose sessions belong to hosts and in-process players.
    bool remote = false;
    Session copy;
    // A LAN host's socket on its interface's broadcast address and port: a
    // socket bound to the host's own address never sees broadcast queries.
    ENetSocket discovery = ENET_SOCKET_NULL;
    // The service's address (port 0); the LAN sessions found, by the id
    // handed out: the host's address and its own id of the session.
    ENetAddress address{};
    struct Found {
        ENetAddress host;
        int id;
    };
    // Outlives one search, so a session found again keeps its id; InitService empties it.
    std::map<int, Found> found;
    int nextFound = kFoundBase;
    // A LAN client's difference to its host's clock, measured at the join:
    // every stamp is on the host's clock.
    int32_t offset = 0;

    // Adding modulo 2^32 makes a negative offset work: with the clock at 1000, an offset of 500
    // gives 1500 and one of -200 gives 800. A host's offset is 0.
    uint32_t Stamp() { return clock->Now() + static_cast<uint32_t>(offset); }
    ENetAddress At(int port) const {
        ENetAddress at = address;
        at.port = static_cast<enet_uint16>(port);
        return at;
    }
    int HostBase() const { return service == kLanService ? kLanSessionBase : kNetSessionBase; }

    // Null outside a session and after the host is gone, as neither 0 nor -1 is a key in the hub.
    // The result points into the hub or the copy, so it may be used only while the session exists
    // and, for hub sessions, the lock is held.
    Session* Joined(Hub& hub) {
        if (remote) return sessionId > 0 ? &copy : nullptr;
        auto found = hub.sessions.find(sessionId);
        return found == hub.sessions.end() ? nullptr : &found->second;
    }
    void TakeInbox(Hub& hub);
    void OpenDiscovery(int port);
    void AnswerBroadcasts(Hub& hub);
    void Keep(const Frame& frame);
    void Service(Hub& hub, int waitMs);
    void HostEvent(Hub& hub, const ENetEvent& event);
    void ClientEvent(const ENetEvent& event);
    void CloseNet();
};

namespace {

// Copies the frame into the packet, so the payload may live on the caller's stack. The caller
// holds the hub's lock, which guards the inbox.
void Deliver(Hub& hub, CQxMulti::Impl* to, int link, const Frame& frame) {
    Packet packet{link, std::vector<uint8_t>(kFrameHeader + frame.length)};
    WriteFrame(frame, packet.bytes.data());
    to->inbox.push_back(std::move(packet));
    hub.arrived.notify_all();
}

// Guaranteed frames go on the reliable channel 0, the others on the
// unreliable sequenced channel 1.
void SendOver(ENetPeer* link, const Frame& frame) {
    std::vector<uint8_t> bytes(kFrameHeader + frame.length);
    WriteFrame(frame, bytes.data());
    const bool reliable = frame.kind != kFrameData;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    // A successful send passes the packet to ENet; after a failure it is still ours and must be
    // destroyed here. Sending only queues it, so callers flush or service the host for it to
    // leave.
    if (packet && enet_peer_send(link, reliable ? 0 : 1, packet) < 0) enet_packet_destroy(packet);
}

// The link number is used in-process only; over the network the receiver knows the sender by its
// ENet peer. A member with neither route is skipped.
void PostNow(Hub& hub, const Member& member, int link, const Frame& frame) {
    if (member.link)
        SendOver(member.link, frame);
    else if (member.peer)
        Deliver(hub, member.peer, link, frame);
}

#ifdef VEX_NET_FAULTS
// Test builds: VEXNETFAULTS="drop=N,dup=N,delay=MS" drops and doubles every
// Nth unguaranteed frame and holds every one back for MS milliseconds;
// "delay=LO-HI" holds each for a time spread evenly over LO..HI, in the
// order sent (a sequenced channel delivers nothing older than it has).
struct Faults {
    int drop = 0, dup = 0, delay = 0, delayTop = 0;
    int count = 0;
    // Keeps its own copy of the bytes, since the sender's payload may be gone when the frame falls
    // due. The member inside holds raw pointers, which ForgetHeld must clear out before they go
    // stale.
    struct Held {
        uint32_t due;
        Member to;
        int link;
        std::vector<uint8_t> bytes;
    };
    std::deque<Held> held;
};

// Read again whenever the variable changes (the tests change it).
Faults& TheFaults() {
    static Faults faults;
    static std::string seen;
    const char* text = std::getenv("VEXNETFAULTS");
    if ((text ? text : "") != seen) {
        seen = text ? text : "";
        // The count restarts too, so every Nth is counted from the moment of the change. Frames
        // already held stay in the queue.
        faults.drop = faults.dup = faults.delay = faults.delayTop = faults.count = 0;
        const char* d;
        if ((d = std::strstr(seen.c_str(), "drop="))) std::sscanf(d, "drop=%d", &faults.drop);
        if ((d = std::strstr(seen.c_str(), "dup="))) std::sscanf(d, "dup=%d", &faults.dup);
        // A single number fills only the first value, so sscanf returns 1 and the top is set
        // equal: "delay=50" means 50 to 50, "delay=20-80" means 20 to 80.
        if ((d = std::strstr(seen.c_str(), "delay=")) &&
            std::sscanf(d, "delay=%d-%d", &faults.delay, &faults.delayTop) < 2)
            faults.delayTop = faults.delay;
        faults.drop = std::clamp(faults.drop, 0, 1000000);
        faults.dup = std::clamp(faults.dup, 0, 1000000);
        faults.delay = std::clamp(faults.delay, 0, 60000);
        // The lower bound is the delay itself, so a reversed range such as 80-20 becomes 80-80 and
        // the spread in Post is at least 1, never a zero divisor.
        faults.delayTop = std::clamp(faults.delayTop, faults.delay, 60000);
    }
    return faults;
}

void ReleaseHeld(Hub& hub, uint32_t now) {
    Faults& f = TheFaults();
    // Looks at the front only: a frame due earlier waits behind one due later, which keeps the
    // sending order. The signed difference survives the clock's wrap: due 0xFFFFFFF0 and now 0x10
    // differ by 32, so the frame is released.
    while (!f.held.empty() && static_cast<int32_t>(now - f.held.front().due) >= 0) {
        Faults::Held held = std::move(f.held.front());
        f.held.pop_front();
        Frame frame;
        // Goes to PostNow and not Post, or a released frame would be counted, dropped or held a
        // second time.
        if (!ReadFrame(held.bytes.data(), static_cast<int>(held.bytes.size()), &frame))
            PostNow(hub, held.to, held.link, frame);
    }
}

// A peer that goes takes the frames held for it.
void ForgetHeld(const CQxMulti::Impl* peer, const ENetPeer* link) {
    auto& held = TheFaults().held;
    // Runs from the back so that an erase does not shift entries still to be looked at. A null
    // argument matches nothing, which lets callers pass just the one they have.
    for (size_t i = held.size(); i-- > 0;)
        if ((peer && held[i].to.peer == peer) || (link && held[i].to.link == link))
            held.erase(held.begin() + static_cast<long>(i));
}
#else
// Without the fault switch nothing is ever held, so both calls do nothing and callers need no
// condition of their own.
void ReleaseHeld(Hub&, uint32_t) {}
void ForgetHeld(const CQxMulti::Impl*, const ENetPeer*) {}
#endif

// The way out for relayed frames, system items and sends to other members. Only kFrameData can be
// dropped, doubled or held here; the other kinds go straight to PostNow.
void Post(Hub& hub, Member& member, int link, const Frame& frame) {
#ifdef VEX_NET_FAULTS
    Faults& f = TheFaults();
    if (frame.kind == kFrameData && (f.drop || f.dup || f.delay)) {
        ++f.count;
        // Dropping is tested before doubling. With drop=3 the frames counted 3, 6 and 9 vanish;
        // with dup=2 as well, frame 6 is dropped, not doubled.
        if (f.drop && f.count % f.drop == 0) return;
        const int copies = f.dup && f.count % f.dup == 0 ? 2 : 1;
        for (int i = 0; i < copies; ++i) {
            if (f.delay) {
                std::vector<uint8_t> bytes(kFrameHeader + frame.length);
                WriteFrame(frame, bytes.data());
                const int spread = f.delayTop - f.delay + 1;
                // Derived from the count and not from a random source, so a run can be repeated.
                // For 20-80 the spread is 61: frame 1 gives 7919 % 61 = 50, a delay of 70 ms, and
                // frame 2 gives 39, a delay of 59. Both copies of a doubled frame get the same
                // delay.
                const int delay = f.delay + static_cast<int>((static_cast<unsigned>(f.count) * 7919u) % spread);
                f.held.push_back(
                    Faults::Held{frame.stamp + static_cast<uint32_t>(delay), member, link, std::move(bytes)});
            } else {
                PostNow(hub, member, link, frame);
            }
        }
        return;
    }
#endif
    PostNow(hub, member, link, frame);
}

// One system item, kind and player, from the session's host.
void SystemItem(Hub& hub, const Session& session, Member& to, int toId, int kind, int player, uint32_t now) {
    uint8_t item[8];
    std::memcpy(item, &kind, 4);
    std::memcpy(item + 4, &player, 4);
    // The payload is this function's stack buffer, which is fine because every route out of Post
    // copies the bytes before it returns.
    Frame frame{kFrameSystem, session.hostId, toId, now, item, 8};
    Post(hub, to, session.hostId, frame);
}

// The session record and every player, to each member over the network.
void SendRoster(Session& session, uint32_t now) {
    std::vector<uint8_t> roster(sizeof(QxMSession_Struct));
    QxMSession_Struct record = session.record;
    // Done on a copy: the host's own record keeps its password.
    std::memset(record.password, 0, sizeof record.password);
    std::memcpy(roster.data(), &record, sizeof record);
    for (auto& [id, member] : session.members) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&member.record);
        roster.insert(roster.end(), bytes, bytes + sizeof member.record);
    }
    for (auto& [id, member] : session.members) {
        if (!member.link) continue;
        Frame frame{kFrameRoster, session.hostId, id, now, roster.data(), static_cast<int>(roster.size())};
        SendOver(member.link, frame);
    }
}

// Tells every member of the session (the host too) of a player's arrival
// or loss.
void Announce(Hub& hub, Session& session, int kind, int player, uint32_t now) {
    SendRoster(session, now);
    for (auto& [id, member] : session.members) SystemItem(hub, session, member, id, kind, player, now);
}

// Takes a player out of its session and tells the others; the player
// loses the host.
void Remove(Hub& hub, Session& session, int player, uint32_t now) {
    auto found = session.members.find(player);
    if (found == session.members.end()) return;
    Member member = found->second;
    session.members.erase(found);
    session.record.currentPlayers = static_cast<int32_t>(session.members.size());
    Announce(hub, session, kPlayerLost, player, now);
    SystemItem(hub, session, member, player, kPlayerLost, kHostId, now);
    if (member.peer) {
        // -1 and not 0: the player was in a session and lost its host, so Send reports kPlayerGone
        // and frames still in its inbox are accepted.
        member.peer->sessionId = -1;
        member.peer->lostHost = session.hostId;
    }
    ForgetHeld(nullptr, member.link);
    if (member.link) {
        // Cleared so that the disconnect event that follows finds id 0 and HostEvent does not
        // remove the player again. The delayed disconnect lets the queued loss item reach the
        // player first.
        member.link->data = nullptr;
        enet_peer_disconnect_later(member.link, 0);
    }
}

// Decides whether a player may enter and gives out its id, but does not add it to the members; the
// caller does that. On refusal the player record is left untouched.
int Admit(Hub& hub, Session& session, const std::string& application, QxMPlayer_Struct* player) {
    if (session.application != application) return kWrongApplication;
    if (session.locked) return kSessionLocked;
    // A limit of 0, a negative one or one above kMaxPlayers counts as kMaxPlayers. The host is a
    // member too, so a limit of 4 leaves room for 3 joiners.
    const int room = session.record.maxPlayers > 0 && session.record.maxPlayers < kMaxPlayers
                         ? session.record.maxPlayers
                         : kMaxPlayers;
    if (static_cast<int>(session.members.size()) >= room) return kSessionFull;
    (void)hub;
    player->id = session.nextId++;
    Terminate(player->callSign, sizeof player->callSign);
    Terminate(player->pilotName, sizeof player->pilotName);
    return kOk;
}

}  // namespace

CQxMulti::CQxMulti() : impl_(std::make_unique<Impl>()) {}

// Leaves the session while impl_ still exists, since other endpoints reach it through the hub.
CQxMulti::~CQxMulti() { CloseService(); }

// The callback returns false to stop the listing. The in-process service is not offered here,
// though InitService accepts its index.
int CQxMulti::EnumServices(QxEnumCallback callback, void* list, int value) {
    QxMService_Struct service{};
    std::memcpy(service.name, kLoopbackName, sizeof kLoopbackName);
    service.index = kLoopbackService;
    if (callback && !callback(&service, list, value)) return kOk;
    ENetAddress lan;
    if (!LanAddress(&lan)) return kOk;
    service = {};
    std::memcpy(service.name, kLanName, sizeof kLanName);
    service.index = kLanService;
    if (callback) callback(&service, list, value);
    return kOk;
}

// Arguments and addresses are checked before CloseService, so a call that fails leaves the current
// service and session as they were.
int CQxMulti::InitService(int index, const char* applicationId) {
    if (index < kLoopbackService || index > kInProcess || !applicationId) return kBadArguments;
    ENetAddress address = Loopback(0);
    if (index == kLanService && !LanAddress(&address)) return kNoService;
    if (index != kInProcess && !EnetReady()) return kNoService;
    CloseService();
    impl_->address = address;
    impl_->found.clear();
    // Cut to 39 characters, so the name and its terminator fit the 40-byte field on the wire. A
    // longer name would reach the host shortened and fail the comparison with the host's own.
    impl_->application = std::string(applicationId).substr(0, kApplicationField - 1);
    impl_->service = index;
    return kOk;
}

int CQxMulti::CurrentService(QxMService_Struct* service) {
    if (impl_->service < 0) return kNoService;
    if (service) {
        *service = {};
        const char* name = impl_->service == kLoopbackService ? kLoopbackName
                           : impl_->service == kLanService    ? kLanName
                                                              : kInProcessName;
        // The record was zeroed and one byte is left out of the copy, so the name stays
        // terminated.
        std::strncpy(service->name, name, sizeof service->name - 1);
        service->index = impl_->service;
    }
    return kOk;
}

// Leaves the session first, then marks the service as closed; calling it with nothing open is
// harmless.
int CQxMulti::CloseService() {
    CloseSession();
    impl_->service = -1;
    return kOk;
}

// Collects the records first and calls back afterwards, without the hub's lock, so a callback may
// use this object again. Over the network the call takes about 200 ms, or less if waiting on the
// socket fails.
int CQxMulti::EnumSessions(QxEnumCallback callback, void* list, int value) {
    if (impl_->service < 0) return kNoService;
    std::vector<QxMSession_Struct> found;
    if (impl_->service == kInProcess) {
        Hub& hub = TheHub();
        std::lock_guard<std::mutex> hold(hub.lock);
        for (auto& [id, session] : hub.sessions) {
            // Network sessions hosted by this process stand in the same map but cannot be joined
            // in-process, so ids from kNetSessionBase up are left out.
            if (session.application != impl_->application || id >= kNetSessionBase) continue;
            QxMSession_Struct record = session.record;
            std::memset(record.password, 0, sizeof record.password);
            found.push_back(record);
        }
    } else {
        // One query a port; a host answers with its record, never the
        // password.
        ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        if (socket == ENET_SOCKET_NULL) return kNoService;
        ENetAddress target = impl_->address;
        if (impl_->service == kLanService) {
            ENetAddress own = impl_->address;
            own.port = 0;
            // Binding to the LAN address with port 0 sends the queries from that address and on a
            // free port, to which the answers come back.
            enet_socket_bind(socket, &own);
            // The system refuses to send to a broadcast address unless the socket has this option.
            enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1);
            target.host = QueryTarget(impl_->address.host);
        }
        // Zero-filled, so the copied name is padded and terminated. IsQuery on the host wants
        // exactly these 44 bytes.
        uint8_t query[4 + kApplicationField] = {};
        std::memcpy(query, &kQueryMagic, 4);
        std::strncpy(reinterpret_cast<char*>(query + 4), impl_->application.c_str(), kApplicationField - 1);
        const int base = BasePort();
        for (int port = base; port < base + kPorts; ++port) {
            ENetAddress to = target;
            to.port = static_cast<enet_uint16>(port);
            ENetBuffer buffer{query, sizeof query};
            enet_socket_send(socket, &to, &buffer, 1);
        }
        const uint32_t start = impl_->ownClock.Now();
        for (;;) {
            // Measured anew on each round, so many answers cannot stretch the search: with 150 ms
            // spent the next wait is 50 ms at most.
            const uint32_t spent = impl_->ownClock.Now() - start;
            if (spent >= 200) break;
            enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
            if (enet_socket_wait(socket, &wait, 200 - spent) < 0 || !(wait & ENET_SOCKET_WAIT_RECEIVE)) break;
            // Larger than a valid answer, so an overlong datagram is not cut to the right length
            // and taken for one.
            uint8_t answer[64 + sizeof(QxMSession_Struct)];
            ENetBuffer buffer{answer, sizeof answer};
            ENetAddress from{};
            const int length = enet_socket_receive(socket, &from, &buffer, 1);
            if (length <= 0) continue;
            uint32_t magic;
            std::memcpy(&magic, answer, 4);
            if (length != static_cast<int>(4 + sizeof(QxMSession_Struct)) || magic != kAnswerMagic) continue;
            QxMSession_Struct record;
            std::memcpy(&record, answer + 4, sizeof record);
            Terminate(record.name, sizeof record.name);
            Terminate(record.typeName, sizeof record.typeName);
            std::memset(record.password, 0, sizeof record.password);
            if (impl_->service == kLanService) {
                // Numbered here: the host's own id and its address are
                // what the join needs.
                int id = 0;
                // Address, port and the host's own id together identify a session, so repeated
                // searches give it the same number. 0 can stand for not found because numbers
                // start at kFoundBase.
                for (const auto& [known, where] : impl_->found)
                    if (where.host.host == from.host && where.host.port == from.port && where.id == record.id)
                        id = known;
                if (!id) {
                    id = impl_->nextFound++;
                    impl_->found[id] = Impl::Found{from, record.id};
                }
                record.id = id;
            } else {
                // The host answers from its ENet socket, so the sender's port is the one to
                // connect to. Port 28801 gives 0x17081, the same id the host gave itself.
                record.id = kNetSessionBase + from.port;
            }
            found.push_back(record);
        }
        enet_socket_destroy(socket);
    }
    for (const auto& record : found)
        if (callback && !callback(&record, list, value)) break;
    return kOk;
}

// For its own network session a client reads the copy; otherwise the id must belong to a session
// in this process's hub with the same application. Records are copied under the lock and the
// callback runs after its release.
int CQxMulti::EnumPlayers(int sessionId, QxEnumCallback callback, void* list, int value) {
    if (impl_->service < 0) return kNoService;
    Hub& hub = TheHub();
    std::vector<QxMPlayer_Struct> found;
    {
        std::lock_guard<std::mutex> hold(hub.lock);
        Session* session = nullptr;
        if (impl_->remote && sessionId == impl_->sessionId) {
            session = &impl_->copy;
        } else {
            auto s = hub.sessions.find(sessionId);
            if (s != hub.sessions.end() && s->second.application == impl_->application) session = &s->second;
        }
        if (!session) return kNoSession;
        for (auto& [id, member] : session->members) found.push_back(member.record);
    }
    for (const auto& record : found)
        if (callback && !callback(&record, list, value)) break;
    return kOk;
}

namespace {

// True for the bytes of a discovery query.
bool IsQuery(const uint8_t* data, size_t length) {
    if (length != 4 + kApplicationField) return false;
    uint32_t magic;
    std::memcpy(&magic, data, 4);
    return magic == kQueryMagic;
}

// Answers a query of the session's application with its record, never the
// password, on socket (the host's own, so the answer comes from its
// address).
void Answer(const Session& session, ENetSocket socket, const ENetAddress& to, const uint8_t* query) {
    char application[kApplicationField];
    std::memcpy(application, query + 4, kApplicationField);
    Terminate(application, sizeof application);
    if (session.application != application) return;
    uint8_t answer[4 + sizeof(QxMSession_Struct)];
    QxMSession_Struct record = session.record;
    std::memset(record.password, 0, sizeof record.password);
    std::memcpy(answer, &kAnswerMagic, 4);
    std::memcpy(answer + 4, &record, sizeof record);
    ENetBuffer buffer{answer, sizeof answer};
    enet_socket_send(socket, &to, &buffer, 1);
}

// Discovery queries reach the host's socket beside ENet's own traffic.
int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*) {
    if (!IsQuery(host->receivedData, host->receivedDataLength)) return 0;
    Hub& hub = TheHub();
    // The session this ENet host serves (the caller holds the lock).
    auto found = hub.sessions.begin();
    for (; found != hub.sessions.end(); ++found) {
        auto hostMember = found->second.members.find(found->second.hostId);
        if (hostMember != found->second.members.end() && hostMember->second.peer &&
            hostMember->second.peer->enet == host)
            break;
    }
    if (found != hub.sessions.end()) Answer(found->second, host->socket, host->receivedAddress, host->receivedData);
    // A query is taken even if no session matched, as while the host is closing; it is no ENet
    // packet.
    return 1;
}

}  // namespace

// Opens a session with the caller as host and player 1. The record comes back with its id and
// player count and the player with its id. A previous session is closed first, before the lock is
// taken.
int CQxMulti::CreateAndJoin(QxMSession_Struct* record, QxMPlayer_Struct* player) {
    if (impl_->service < 0) return kNoService;
    if (!record || !player) return kBadArguments;
    CloseSession();
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> hold(hub.lock);
    int id = 0;
    if (impl_->service == kInProcess) {
        id = hub.nextSession++;
    } else {
        // The first free port of the range.
        const int base = BasePort();
        // Creation fails when the port is in use, so the loop moves to the next one; with 28800
        // taken the host gets 28801. No free port in the range gives kNoService.
        for (int port = base; port < base + kPorts && !impl_->enet; ++port) {
            ENetAddress address = impl_->At(port);
            // Has more peer slots than the session can hold players, so a joiner to a full session
            // can still connect and be told why it is refused. The two channels are those SendOver
            // uses.
            impl_->enet = enet_host_create(&address, kMaxPlayers + 2, 2, kBandwidth, kBandwidth);
            if (impl_->enet) id = impl_->HostBase() + port;
        }
        if (!impl_->enet) return kNoService;
        impl_->enet->intercept = &Intercept;
        if (impl_->service == kLanService) impl_->OpenDiscovery(impl_->enet->address.port);
    }
    Session& session = hub.sessions[id];
    session.record = *record;
    Terminate(session.record.name, sizeof session.record.name);
    Terminate(session.record.typeName, sizeof session.record.typeName);
    Terminate(session.record.password, sizeof session.record.password);
    session.record.id = id;
    session.application = impl_->application;
    session.hostId = session.nextId++;
    player->id = session.hostId;
    session.members[session.hostId] = Member{impl_.get(), nullptr, *player};
    session.record.currentPlayers = 1;
    impl_->sessionId = id;
    impl_->localId = session.hostId;
    impl_->host = true;
    impl_->remote = false;
    impl_->links.clear();
    *record = session.record;
    // Comes last because it needs the member entry in place: the host, too, receives the news of
    // its own arrival through its inbox.
    Announce(hub, session, kPlayerAdded, session.hostId, impl_->clock->Now());
    return kOk;
}

// Fills in the player's id on success. In-process the join is settled at once under the lock; over
// the network it blocks until the host answers, the link ends or kConnectWait runs out.
int CQxMulti::OpenAndJoin(int sessionId, const char*, QxMPlayer_Struct* player) {
    if (impl_->service < 0) return kNoService;
    if (!player) return kBadArguments;
    CloseSession();
    Hub& hub = TheHub();
    if (impl_->service == kInProcess) {
        std::lock_guard<std::mutex> hold(hub.lock);
        auto found = hub.sessions.find(sessionId);
        if (found == hub.sessions.end() || sessionId >= kNetSessionBase) return kNoSession;
        Session& session = found->second;
        const int admitted = Admit(hub, session, impl_->application, player);
        if (admitted != kOk) return admitted;
        // The newcomer must be among the members before Announce, or it would not hear of its own
        // arrival.
        session.members[player->id] = Member{impl_.get(), nullptr, *player};
        session.record.currentPlayers = static_cast<int32_t>(session.members.size());
        impl_->sessionId = sessionId;
        impl_->localId = player->id;
        impl_->host = false;
        Announce(hub, session, kPlayerAdded, player->id, impl_->clock->Now());
        return kOk;
    }
    // Over the network: connect, then the join request; the answer admits
    // or refuses.
    ENetAddress address;
    // The id the host knows its session by. On a LAN it differs from sessionId, which is this
    // endpoint's own number for the session.
    int wanted = sessionId;
    if (impl_->service == kLanService) {
        auto where = impl_->found.find(sessionId);
        if (where == impl_->found.end()) return kNoSession;
        address = where->second.host;
        wanted = where->second.id;
    } else {
        const int port = sessionId - kNetSessionBase;
        if (port <= 0 || port >= 65536) return kNoSession;
        address = impl_->At(port);
    }
    const int port = address.port;
    // No lock while waiting: a host of this process must be served meanwhile,
    // and nothing else reaches a client over the network.
    ENetAddress own = impl_->At(0);
    impl_->enet = enet_host_create(impl_->service == kLanService ? &own : nullptr, 1, 2, kBandwidth, kBandwidth);
    if (!impl_->enet) return kNoService;
    impl_->hostLink = enet_host_connect(impl_->enet, &address, 2, 0);
    // Stays the result when the host does not answer in time or the link ends before an answer.
    int result = kNoSession;
    ENetEvent event;
    const uint32_t start = impl_->ownClock.Now();
    bool connected = false, answered = false;
    while (impl_->hostLink && !answered && impl_->ownClock.Now() - start < kConnectWait) {
        // Waits in slices of 50 ms so that the time limit is checked again between them.
        if (enet_host_service(impl_->enet, &event, 50) <= 0) continue;
        // Connecting only opens the link; the host disconnects a peer whose first frame is not a
        // join request, so this goes out at once, flushed.
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
            connected = true;
            uint8_t join[kJoinLength] = {};
            const int32_t version = CQxMulti::kVersion;
            std::memcpy(join, &kJoinMagic, 4);
            std::memcpy(join + 4, &version, 4);
            std::strncpy(reinterpret_cast<char*>(join + 8), impl_->application.c_str(), kApplicationField - 1);
            std::memcpy(join + 8 + kApplicationField, &wanted, 4);
            std::memcpy(join + 12 + kApplicationField, player, sizeof *player);
            Frame frame{kFrameJoin, -1, kHostId, impl_->clock->Now(), join, kJoinLength};
            SendOver(impl_->hostLink, frame);
            enet_host_flush(impl_->enet);
        } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            Frame frame;
            const char* fault =
                ReadControlFrame(event.packet->data, static_cast<int>(event.packet->dataLength), &frame);
            if (!fault && frame.kind == kFrameRefuse && frame.length == 4) {
                std::memcpy(&result, frame.payload, 4);
                answered = true;
            } else if (!fault && frame.kind == kFrameAccept &&
                       frame.length >= static_cast<int>(4 + sizeof(QxMSession_Struct))) {
                int32_t id;
                std::memcpy(&id, frame.payload, 4);
                player->id = id;
                // On a LAN the stamps go by the host's clock: it stamped
                // this answer half a round trip ago.
                if (impl_->service == kLanService)
                    impl_->offset = static_cast<int32_t>(frame.stamp + impl_->hostLink->roundTripTime / 2 -
                                                         impl_->clock->Now());
                // The session as the host has it, until its roster comes.
                std::memcpy(&impl_->copy.record, frame.payload + 4, sizeof impl_->copy.record);
                Terminate(impl_->copy.record.name, sizeof impl_->copy.record.name);
                Terminate(impl_->copy.record.typeName, sizeof impl_->copy.record.typeName);
                // The host's record carries the host's id; callers here know the session by the
                // number they joined with.
                impl_->copy.record.id = sessionId;
                impl_->copy.hostId = frame.from;
                // Send finds its way out through the host's member entry, so the link must be
                // there even before the first roster arrives.
                impl_->copy.members[frame.from].link = impl_->hostLink;
                impl_->copy.members[id].record = *player;
                impl_->localId = id;
                impl_->sessionId = sessionId;
                impl_->remote = true;
                impl_->host = false;
                answered = true;
                result = kOk;
            }
            // ClientEvent copies what it keeps, so the packet can be destroyed right after. Frames
            // that follow the acceptance stay in ENet until the next Service call.
            if (!answered) impl_->ClientEvent(event);
            enet_packet_destroy(event.packet);
        } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
            break;
        }
    }
    // A failed join must leave no half-open link, as a set enet would be serviced by later
    // ReceiveAll calls.
    if (result != kOk) {
        if (!connected) debug("--NETWORK ERROR-- mplink5: no host answers on port %d\n", port);
        impl_->CloseNet();
        impl_->sessionId = 0;
        impl_->remote = false;
    }
    return result;
}

int CQxMulti::CurrentSession(QxMSession_Struct* record) {
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> hold(hub.lock);
    Session* session = impl_->Joined(hub);
    if (!session) return kNoSession;
    if (record) *record = session->record;
    return kOk;
}

// For the host only. Players already in stay; later joiners get kSessionLocked.
int CQxMulti::StopJoin() {
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> hold(hub.lock);
    Session* session = impl_->Joined(hub);
    if (!session || !impl_->host) return kNoSession;
    session->locked = true;
    return kOk;
}

// Closes sockets and links and can be called with nothing open. The discovery socket goes first
// because it may need closing whatever the state of enet.
void CQxMulti::Impl::CloseNet() {
    if (discovery != ENET_SOCKET_NULL) enet_socket_destroy(discovery);
    discovery = ENET_SOCKET_NULL;
    if (!enet) return;
    // Held frames point at these peers, whose memory is freed with the ENet host.
    for (size_t i = 0; i < enet->peerCount; ++i) ForgetHeld(nullptr, &enet->peers[i]);
    // What was sent last (a game's end) is delivered before the link goes:
    // a disconnection at once would have the far end drop what it has not
    // handed on yet. A link that does not end within 300 ms is cut.
    size_t open = 0;
    for (size_t i = 0; i < enet->peerCount; ++i)
        if (enet->peers[i].state == ENET_PEER_STATE_CONNECTED) {
            enet_peer_disconnect_later(&enet->peers[i], 0);
            ++open;
        }
    // Uses ownClock, since a replaced clock need not advance during this loop. The signed
    // difference keeps the limit right across a wrap.
    const uint32_t until = ownClock.Now() + 300;
    ENetEvent event;
    while (open > 0 && static_cast<int32_t>(until - ownClock.Now()) > 0) {
        if (enet_host_service(enet, &event, 10) <= 0) continue;
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) --open;
    }
    enet_host_flush(enet);
    // Takes the links that did not end in time and those that were never fully connected.
    for (size_t i = 0; i < enet->peerCount; ++i)
        if (enet->peers[i].state != ENET_PEER_STATE_DISCONNECTED) enet_peer_disconnect_now(&enet->peers[i], 0);
    enet_host_flush(enet);
    enet_host_destroy(enet);
    enet = nullptr;
    hostLink = nullptr;
}

// Ends the session for a host or leaves it for a client, then resets the state; service,
// application and found sessions stay for the next one. The lock is held through CloseNet as well,
// because a host's socket may call Intercept there.
int CQxMulti::CloseSession() {
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> hold(hub.lock);
    Session* session = impl_->Joined(hub);
    if (session) {
        const uint32_t now = impl_->clock->Now();
        if (impl_->host) {
            // Every client loses the host; the session ends with it.
            session->members.erase(impl_->localId);
            for (auto& [id, member] : session->members) {
                // Queued before CloseNet, whose delayed disconnect delivers it ahead of the link's
                // end.
                SystemItem(hub, *session, member, id, kPlayerLost, kHostId, now);
                if (member.peer) {
                    member.peer->sessionId = -1;  // joined, host gone
                    member.peer->lostHost = session->hostId;
                }
            }
            hub.sessions.erase(impl_->sessionId);
        } else if (!impl_->remote) {
            // Remove sets this endpoint's session to -1 and posts it a loss item; the resets below
            // wipe both. A network client skips this: its disconnect in CloseNet makes the host
            // remove it.
            Remove(hub, *session, impl_->localId, now);
        }
    }
    ForgetHeld(impl_.get(), nullptr);
    impl_->CloseNet();
    impl_->sessionId = 0;
    impl_->host = false;
    impl_->remote = false;
    impl_->offset = 0;
    impl_->copy = Session{};
    impl_->lostHost = -1;
    impl_->localId = -1;
    impl_->inbox.clear();
    impl_->items.clear();
    return kOk;
}

// For the host only, and not for itself. An id that is not in the session changes nothing and
// still returns kOk.
int CQxMulti::DestroyPlayer(int player) {
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> hold(hub.lock);
    Session* session = impl_->Joined(hub);
    if (!session || !impl_->host || player == impl_->localId) return kBadArguments;
    Remove(hub, *session, player, impl_->clock->Now());
    if (impl_->enet) enet_host_flush(impl_->enet);
    return kOk;
}

// Handles one ENet event for the host. The peer's data pointer holds its player id; 0 marks a peer
// that has not been admitted, whose first frame must be a join request.
void CQxMulti::Impl::HostEvent(Hub& hub, const ENetEvent& event) {
    Session* session = Joined(hub);
    const uint32_t now = clock->Now();
    ENetPeer* peer = event.peer;
    const int id = static_cast<int>(reinterpret_cast<intptr_t>(peer->data));
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        if (session && id > 0) Remove(hub, *session, id, now);
        return;
    }
    if (event.type != ENET_EVENT_TYPE_RECEIVE) return;
    const uint8_t* bytes = event.packet->data;
    const int length = static_cast<int>(event.packet->dataLength);
    if (id > 0) {
        // Queued unread: TakeInbox does the checking, limits and relaying, the same for network
        // and in-process players.
        inbox.push_back(Packet{id, std::vector<uint8_t>(bytes, bytes + length)});
        return;
    }
    // A peer without a player id: only its join request counts.
    Frame frame;
    const char* fault = ReadControlFrame(bytes, length, &frame);
    // Requires the exact length, so the fixed offsets read below all lie within the payload.
    if (!fault && (frame.kind != kFrameJoin || frame.length != kJoinLength)) fault = "not a join request";
    uint32_t magic = 0;
    int32_t version = 0, wanted = 0;
    if (!fault) {
        std::memcpy(&magic, frame.payload, 4);
        std::memcpy(&version, frame.payload + 4, 4);
        std::memcpy(&wanted, frame.payload + 8 + kApplicationField, 4);
        if (magic != kJoinMagic) fault = "not a join request";
    }
    if (fault || !session) {
        debug("--NETWORK ERROR-- mplink5: a peer's first frame dropped: %s\n", fault ? fault : "no session");
        enet_peer_disconnect_later(peer, 0);
        return;
    }
    char application[kApplicationField];
    std::memcpy(application, frame.payload + 8, kApplicationField);
    Terminate(application, sizeof application);
    QxMPlayer_Struct player;
    std::memcpy(&player, frame.payload + 12 + kApplicationField, sizeof player);
    // The wanted session is checked before the version, and a different version is reported as
    // kWrongApplication. Admit runs only if both match.
    int result = wanted != session->record.id ? kNoSession : (version != CQxMulti::kVersion ? kWrongApplication : kOk);
    if (result == kOk) result = Admit(hub, *session, application, &player);
    if (result != kOk) {
        Frame refuse{kFrameRefuse, localId, -1, now, reinterpret_cast<const uint8_t*>(&result), 4};
        SendOver(peer, refuse);
        // The delayed form lets the refusal leave before the link closes; an immediate one could
        // lose it, and the joiner would see only kNoSession.
        enet_peer_disconnect_later(peer, 0);
        return;
    }
    // From here on the peer counts as this player, and its frames go to the inbox.
    peer->data = reinterpret_cast<void*>(static_cast<intptr_t>(player.id));
    session->members[player.id] = Member{nullptr, peer, player};
    session->record.currentPlayers = static_cast<int32_t>(session->members.size());
    const int32_t given = player.id;
    Frame accept{kFrameAccept, localId, given, now, nullptr, 0};
    std::vector<uint8_t> payload(4 + sizeof(QxMSession_Struct));
    std::memcpy(payload.data(), &given, 4);
    QxMSession_Struct record = session->record;
    std::memset(record.password, 0, sizeof record.password);  // never on the wire
    std::memcpy(payload.data() + 4, &record, sizeof record);
    accept.payload = payload.data();
    accept.length = static_cast<int>(payload.size());
    // Must go before Announce: both use the reliable channel, and the joiner needs its id and the
    // session from this frame before rosters and items make sense to it.
    SendOver(peer, accept);
    Announce(hub, *session, kPlayerAdded, player.id, now);
}

// Handles one ENet event for a network client: a lost host, a roster, which is applied at once, or
// a frame for the inbox.
void CQxMulti::Impl::ClientEvent(const ENetEvent& event) {
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        // The host is gone, after what it sent before leaving: a game's end
        // and the close come together.
        std::deque<Packet> last;
        // What is still in the inbox goes to the items before the notice of loss, so the reader
        // gets the host's last messages first. Frames that do not read are dropped.
        last.swap(inbox);
        for (Packet& packet : last) {
            Frame frame;
            if (!ReadFrame(packet.bytes.data(), static_cast<int>(packet.bytes.size()), &frame)) Keep(frame);
        }
        lostHost = copy.hostId;
        const int kind = kPlayerLost, who = kHostId;
        uint8_t item[8];
        std::memcpy(item, &kind, 4);
        std::memcpy(item + 4, &who, 4);
        items.push_back(Item{kSystemItem, copy.hostId, localId, clock->Now(), std::vector<uint8_t>(item, item + 8)});
        hostLink = nullptr;
        // Joined now returns null and Send reports kPlayerGone, while the items stay readable
        // until CloseSession.
        sessionId = -1;
        return;
    }
    if (event.type != ENET_EVENT_TYPE_RECEIVE) return;
    Frame frame;
    if (!ReadControlFrame(event.packet->data, static_cast<int>(event.packet->dataLength), &frame) &&
        frame.kind == kFrameRoster) {
        const int size = static_cast<int>(sizeof(QxMSession_Struct)),
                  player = static_cast<int>(sizeof(QxMPlayer_Struct));
        // Requires a full session record and a whole number of player records, so the loop below
        // cannot read past the end. For three players the rest is exactly three record sizes; one
        // byte more and the roster is dropped.
        if (frame.length < size || (frame.length - size) % player != 0 ||
            (frame.length - size) / player > kMaxPlayers) {
            debug("--NETWORK ERROR-- mplink5: the host's roster of %d bytes dropped\n", frame.length);
            return;
        }
        std::memcpy(&copy.record, frame.payload, size);
        Terminate(copy.record.name, sizeof copy.record.name);
        Terminate(copy.record.typeName, sizeof copy.record.typeName);
        copy.record.id = sessionId > 0 ? sessionId : copy.record.id;
        copy.hostId = frame.from;
        // The roster is the full list, so rebuilding from nothing is what makes departed players
        // disappear.
        copy.members.clear();
        for (int at = size; at < frame.length; at += player) {
            Member member;
            std::memcpy(&member.record, frame.payload + at, player);
            Terminate(member.record.callSign, sizeof member.record.callSign);
            Terminate(member.record.pilotName, sizeof member.record.pilotName);
            copy.members[member.record.id] = member;
        }
        // The clear above also dropped the link to the host; without it Send would post to a
        // member with no route.
        copy.members[copy.hostId].link = hostLink;
        return;
    }
    const int link = copy.hostId;
    inbox.push_back(
        Packet{link, std::vector<uint8_t>(event.packet->data, event.packet->data + event.packet->dataLength)});
}

// Needed only where broadcast and own address differ. Failure is not fatal: the session runs on
// and can still be queried at its own address.
void CQxMulti::Impl::OpenDiscovery(int port) {
    ENetAddress at = At(port);
    at.host = QueryTarget(address.host);
    if (at.host == address.host) return;  // queries come to the host's own address
    discovery = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (discovery == ENET_SOCKET_NULL) return;
    enet_socket_set_option(discovery, ENET_SOCKOPT_REUSEADDR, 1);
    // AnswerBroadcasts reads until the socket is empty, and a blocking socket would stop it there
    // with the hub's lock held.
    enet_socket_set_option(discovery, ENET_SOCKOPT_NONBLOCK, 1);
    if (enet_socket_bind(discovery, &at) < 0) {
        debug("WARNING: mplink5: no socket for discovery queries on port %d; joiners must find this host otherwise\n",
              port);
        enet_socket_destroy(discovery);
        discovery = ENET_SOCKET_NULL;
    }
}

void CQxMulti::Impl::AnswerBroadcasts(Hub& hub) {
    if (discovery == ENET_SOCKET_NULL || !enet) return;
    Session* session = Joined(hub);
    // Limits the work of one call, so a stream of queries cannot keep the host here; the rest
    // waits for the next call.
    for (int i = 0; i < 64; ++i) {
        uint8_t query[64];
        ENetBuffer buffer{query, sizeof query};
        ENetAddress from{};
        const int length = enet_socket_receive(discovery, &from, &buffer, 1);
        if (length <= 0) break;
        // Answers from the ENet socket and not from this one, because the joiner takes the
        // sender's address and port as the place to connect to.
        if (session && IsQuery(query, static_cast<size_t>(length))) Answer(*session, enet->socket, from, query);
    }
}

void CQxMulti::Impl::Service(Hub& hub, int waitMs) {
    if (!enet) return;
    AnswerBroadcasts(hub);
    ENetEvent event;
    int wait = waitMs;
    while (enet && enet_host_service(enet, &event, static_cast<enet_uint32>(wait)) > 0) {
        // Only the first call may wait; after an event the loop just drains what has already
        // arrived.
        wait = 0;
        if (host)
            HostEvent(hub, event);
        else
            ClientEvent(event);
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    }
}

// Collects what has arrived and returns kOk if items are waiting for GetTop, kNothing otherwise.
// It waits, up to budgetMs, only when inbox and items are both empty.
int CQxMulti::ReceiveAll(int budgetMs) {
    Hub& hub = TheHub();
    std::unique_lock<std::mutex> hold(hub.lock);
    ReleaseHeld(hub, impl_->clock->Now());
    impl_->Service(hub, 0);
    if (impl_->inbox.empty() && impl_->items.empty() && budgetMs > 0) {
        if (impl_->clock->Manual()) {
            // The lock is released around the sleep so that other endpoints can deliver in the
            // meantime.
            hold.unlock();
            impl_->clock->Sleep(budgetMs);
            hold.lock();
            impl_->Service(hub, 0);
        } else if (impl_->enet) {
            impl_->Service(hub, budgetMs);
        } else {
            // Waiting releases the lock, which lets another endpoint fill the inbox; the condition
            // ignores wake-ups meant for others.
            hub.arrived.wait_for(hold, std::chrono::milliseconds(budgetMs), [&] { return !impl_->inbox.empty(); });
        }
    }
    // Two passes: closing a link hands the host its own system item.
    for (int pass = 0; pass < 2 && !impl_->inbox.empty(); ++pass) impl_->TakeInbox(hub);
    // Sends the relayed frames and announcements that TakeInbox has just queued.
    if (impl_->enet) enet_host_flush(impl_->enet);
    return impl_->items.empty() ? kNothing : kOk;
}

// Checks the packets and keeps those meant for this endpoint; a host also applies the limits and
// passes frames on to other players.
void CQxMulti::Impl::TakeInbox(Hub& hub) {
    std::deque<Packet> packets;
    // Works on a swapped-out queue because Remove and Announce may add to the inbox during the
    // loop; those packets wait for the next pass.
    packets.swap(inbox);
    Session* session = Joined(hub);
    const uint32_t now = clock->Now();
    for (Packet& packet : packets) {
        if (host && packet.link == localId) {
            // What the host sent itself.
            Frame frame;
            if (!ReadFrame(packet.bytes.data(), static_cast<int>(packet.bytes.size()), &frame)) Keep(frame);
            continue;
        }
        Frame frame;
        const char* fault = ReadFrame(packet.bytes.data(), static_cast<int>(packet.bytes.size()), &frame);
        // Clients accept frames from the host's link alone. With no session, -2 matches no player
        // id; after the host's loss (-1) the check is waived so that its last frames still count.
        if (!fault && !host && packet.link != (session ? session->hostId : -2) && sessionId != -1)
            fault = "not from the host";
        if (!fault && host && frame.kind == kFrameSystem) fault = "a system item from a client";
        if (host) {
            Impl::Link& link = links[packet.link];
            // Starts a new window but carries the bad count over. With a window from 10000, a
            // frame at 10999 still counts in it and one at 11000 opens the next.
            if (now - link.second >= 1000) link = Impl::Link{link.bad, now, 0, false};
            if (!fault && ++link.frames > kFramesPerSecond) {
                if (!link.flooded)
                    debug("--NETWORK ERROR-- mplink5: player %d sends over %d frames a second; dropped\n", packet.link,
                          kFramesPerSecond);
                link.flooded = true;
                // An empty text still marks the frame as bad, and so counts towards the limit, but
                // it skips the log line below; flooding is logged once a window.
                fault = "";
            }
            if (fault) {
                if (*fault)
                    debug("--NETWORK ERROR-- mplink5: frame of %d bytes from player %d dropped: %s\n",
                          static_cast<int>(packet.bytes.size()), packet.link, fault);
                // Compares for equality, so the player is closed once, when the count reaches the
                // limit, and not again for packets left in this batch.
                if (++link.bad == kBadFrameLimit && session && session->members.count(packet.link)) {
                    debug("--NETWORK ERROR-- mplink5: player %d closed after %d bad frames\n", packet.link,
                          kBadFrameLimit);
                    Remove(hub, *session, packet.link, now);
                }
                continue;
            }
            // The sender may have been removed by an earlier packet of this same batch.
            if (!session || !session->members.count(packet.link)) continue;
            frame.from = packet.link;  // no peer names another as sender
            // A frame for everyone goes to the others and then falls through to Keep for the host;
            // one for a single other player is passed on and not kept.
            if (frame.to != localId && frame.to != kHostId) {
                if (frame.to == kEveryone) {
                    for (auto& [id, member] : session->members)
                        if (id != packet.link && id != localId) Post(hub, member, localId, frame);
                } else {
                    auto other = session->members.find(frame.to);
                    // The link given is the host's id, which the receiving client checks, while
                    // frame.from still names the player who sent it. An unknown addressee or the
                    // sender itself gets nothing.
                    if (other != session->members.end() && frame.to != packet.link)
                        Post(hub, other->second, localId, frame);
                    continue;
                }
            }
        } else if (fault) {
            debug("--NETWORK ERROR-- mplink5: frame of %d bytes from the host dropped: %s\n",
                  static_cast<int>(packet.bytes.size()), fault);
            continue;
        }
        Keep(frame);
    }
}

// Copies the payload, because the frame points into a packet that is freed after the loop.
void CQxMulti::Impl::Keep(const Frame& frame) {
    items.push_back(Item{frame.kind == kFrameSystem ? kSystemItem : kOk, frame.from, frame.to, frame.stamp,
                         std::vector<uint8_t>(frame.payload, frame.payload + frame.length)});
}

// Nothing is left to push out: Send flushes the ENet host itself.
int CQxMulti::Flush() { return kOk; }

// Takes the oldest item; when there is none, the arguments are left untouched.
int CQxMulti::GetTop(void* buffer, int* length, int* from, int* to, uint32_t* stamp) {
    if (impl_->items.empty()) return kEmpty;
    Item item = std::move(impl_->items.front());
    // Removed before the size check, so an item that does not fit is lost and cannot block the
    // ones behind it. The caller learns its size through length.
    impl_->items.pop_front();
    const int size = static_cast<int>(item.bytes.size());
    if (!buffer || !length || *length < size) {
        debug("--NETWORK ERROR-- mplink5: datagram of %d bytes does not fit its buffer; dropped\n", size);
        if (length) *length = size;
        return kTooBig;
    }
    std::memcpy(buffer, item.bytes.data(), size);
    *length = size;
    if (from) *from = item.from;
    if (to) *to = item.to;
    if (stamp) *stamp = item.stamp;
    return item.result;
}

uint32_t CQxMulti::Now() { return impl_->Stamp(); }

// A client hands the frame to the host, whatever the addressee; the host delivers directly. A
// frame the host sends to everyone does not come back to it.
int CQxMulti::Send(int from, int to, const void* data, int length, int, bool guaranteed) {
    (void)from;  // the link names the sender
    if (!data || length < 0 || length > kMaxPayload) return kTooBig;
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> hold(hub.lock);
    // Tested before Joined, which is also null in this state, so the caller can tell a lost host
    // from no session.
    if (impl_->sessionId == -1) return kPlayerGone;
    Session* session = impl_->Joined(hub);
    if (!session) return kNoSession;
    Frame frame{guaranteed ? kFrameGuaranteed : kFrameData, impl_->localId, to, impl_->Stamp(),
                static_cast<const uint8_t*>(data),          length};
    if (!impl_->host) {
        // An early check against the client's current list of players; the host looks the
        // addressee up again when it relays.
        if (to != kHostId && to != kEveryone && !session->members.count(to)) return kPlayerGone;
        auto host = session->members.find(session->hostId);
        if (host == session->members.end()) return kPlayerGone;
        Post(hub, host->second, impl_->localId, frame);
        if (impl_->enet) enet_host_flush(impl_->enet);
        return kOk;
    }
    if (to == kHostId || to == impl_->localId) {
        // Goes through the host's own inbox, so it is read in order with the other packets and not
        // inside this call.
        Deliver(hub, impl_.get(), impl_->localId, frame);
        return kOk;
    }
    if (to == kEveryone) {
        for (auto& [id, member] : session->members)
            if (id != impl_->localId) Post(hub, member, impl_->localId, frame);
    } else {
        auto found = session->members.find(to);
        if (found == session->members.end()) return kPlayerGone;
        Post(hub, found->second, impl_->localId, frame);
    }
    if (impl_->enet) enet_host_flush(impl_->enet);
    return kOk;
}

// Null restores the built-in clock. The pointer is stored and not owned, so the clock must outlive
// its use here.
void CQxMulti::SetClock(Clock* clock) { impl_->clock = clock ? clock : &impl_->ownClock; }

// Sends a client's bytes to the host without building a frame, so they meet the host's checks as
// they are. For clients in a session only.
int CQxMulti::SendRawFrame(const void* bytes, int length) {
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> hold(hub.lock);
    Session* session = impl_->Joined(hub);
    if (!session || impl_->host || length < 0) return kNoSession;
    auto host = session->members.find(session->hostId);
    if (host == session->members.end()) return kPlayerGone;
    if (host->second.link) {
        ENetPacket* packet = enet_packet_create(bytes, static_cast<size_t>(length), ENET_PACKET_FLAG_RELIABLE);
        if (packet && enet_peer_send(host->second.link, 0, packet) < 0) enet_packet_destroy(packet);
        enet_host_flush(impl_->enet);
        return kOk;
    }
    if (!host->second.peer) return kPlayerGone;
    // Same steps as Deliver, without WriteFrame, since the bytes are already the whole packet.
    Packet packet{impl_->localId, std::vector<uint8_t>(static_cast<const uint8_t*>(bytes),
                                                       static_cast<const uint8_t*>(bytes) + length)};
    host->second.peer->inbox.push_back(std::move(packet));
    hub.arrived.notify_all();
    return kOk;
}

int CQxMulti::LocalId() const { return impl_->localId; }

// After the host is gone this still gives its former id, so frames it sent earlier can be
// recognised; -1 means there is no session.
int CQxMulti::HostPlayer() const {
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> hold(hub.lock);
    Session* session = impl_->Joined(hub);
    if (session) return session->hostId;
    return impl_->sessionId == -1 ? impl_->lostHost : -1;
}
