#include "outside/mplink5/mplink5.h"

#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"

namespace mplink {

namespace {

template <class T>
T Get(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class T>
void Put(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

}  // namespace

const char* ReadFrame(const uint8_t* bytes, int length, Frame* frame) {
    if (!bytes || length < kFrameHeader) return "shorter than its header";
    if (length > kFrameHeader + kMaxPayload) return "over the size cap";
    frame->kind = bytes[0];
    frame->from = Get<int32_t>(bytes + 1);
    frame->to = Get<int32_t>(bytes + 5);
    frame->stamp = Get<uint32_t>(bytes + 9);
    frame->payload = bytes + kFrameHeader;
    frame->length = length - kFrameHeader;
    switch (frame->kind) {
        case kFrameData:
        case kFrameGuaranteed:
            return frame->length < kMinMessage ? "a datagram shorter than a message header" : nullptr;
        case kFrameSystem: return frame->length == 8 ? nullptr : "a system item of the wrong size";
        default: return "of an unknown kind";
    }
}

void WriteFrame(const Frame& frame, uint8_t* out) {
    out[0] = frame.kind;
    Put<int32_t>(out + 1, frame.from);
    Put<int32_t>(out + 5, frame.to);
    Put<uint32_t>(out + 9, frame.stamp);
    if (frame.length > 0) std::memcpy(out + kFrameHeader, frame.payload, frame.length);
}

uint32_t Clock::Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

void Clock::Sleep(int ms) {
    if (ms <= 0) return;
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&wait, nullptr);
}

}  // namespace mplink

using namespace mplink;

namespace {

constexpr char kServiceName[] = "Loopback";

struct Packet {
    int link;  // the player id of the peer that handed it over
    std::vector<uint8_t> bytes;
};

struct Item {
    int result;
    int from;
    int to;
    uint32_t stamp;
    std::vector<uint8_t> bytes;
};

struct Member {
    CQxMulti::Impl* peer;
    QxMPlayer_Struct record;
};

struct Session {
    QxMSession_Struct record{};
    std::string application;
    int hostId = 0;
    bool locked = false;
    int nextId = 1;
    std::map<int, Member> members;  // by player id, the host among them
};

// Every loopback endpoint of the process meets here; one lock for all.
struct Hub {
    std::mutex lock;
    std::condition_variable arrived;
    std::map<int, Session> sessions;
    int nextSession = 1;
};

Hub& TheHub() {
    static Hub hub;
    return hub;
}

}  // namespace

struct CQxMulti::Impl {
    Clock ownClock;
    Clock* clock = &ownClock;
    bool serviceOpen = false;
    std::string application;
    int sessionId = 0;  // 0: none
    int localId = -1;
    bool host = false;
    std::deque<Packet> inbox;  // under the hub's lock
    std::deque<Item> items;
    struct Link {
        int bad = 0;
        uint32_t second = 0;
        int frames = 0;
        bool flooded = false;
    };
    std::map<int, Link> links;

    void TakeInbox(Hub& hub);
    void Keep(const Frame& frame);

    Session* Joined(Hub& hub) {
        auto found = hub.sessions.find(sessionId);
        return found == hub.sessions.end() ? nullptr : &found->second;
    }
};

namespace {

void Deliver(Hub& hub, CQxMulti::Impl* to, int link, const Frame& frame) {
    Packet packet{link, std::vector<uint8_t>(kFrameHeader + frame.length)};
    WriteFrame(frame, packet.bytes.data());
    to->inbox.push_back(std::move(packet));
    hub.arrived.notify_all();
}

// One system item, kind and player, from the session's host.
void SystemItem(Hub& hub, const Session& session, CQxMulti::Impl* to, int toId, int kind, int player) {
    uint8_t item[8];
    std::memcpy(item, &kind, 4);
    std::memcpy(item + 4, &player, 4);
    Frame frame{kFrameSystem, session.hostId, toId, to->clock->Now(), item, 8};
    Deliver(hub, to, session.hostId, frame);
}

// Tells every member of the session (the host too) of a player's arrival
// or loss.
void Announce(Hub& hub, Session& session, int kind, int player) {
    for (auto& [id, member] : session.members) SystemItem(hub, session, member.peer, id, kind, player);
}

// Takes a player out of its session and tells the others.
void Remove(Hub& hub, Session& session, int player) {
    auto found = session.members.find(player);
    if (found == session.members.end()) return;
    CQxMulti::Impl* peer = found->second.peer;
    session.members.erase(found);
    session.record.currentPlayers = static_cast<int32_t>(session.members.size());
    Announce(hub, session, kPlayerLost, player);
    // A player closed by the host loses the host (one that left clears
    // what it had anyway).
    SystemItem(hub, session, peer, player, kPlayerLost, kHostId);
    peer->sessionId = -1;
}

void Terminate(char* text, size_t size) { text[size - 1] = '\0'; }

}  // namespace

CQxMulti::CQxMulti() : impl_(std::make_unique<Impl>()) {}

CQxMulti::~CQxMulti() { CloseService(); }

int CQxMulti::EnumServices(QxEnumCallback callback, void* list, int value) {
    QxMService_Struct service{};
    std::memcpy(service.name, kServiceName, sizeof kServiceName);
    service.index = 0;
    if (callback) callback(&service, list, value);
    return kOk;
}

int CQxMulti::InitService(int index, const char* applicationId) {
    if (index != 0 || !applicationId) return kBadArguments;
    impl_->application = applicationId;
    impl_->serviceOpen = true;
    return kOk;
}

int CQxMulti::CurrentService(QxMService_Struct* service) {
    if (!impl_->serviceOpen) return kNoService;
    if (service) {
        *service = {};
        std::memcpy(service->name, kServiceName, sizeof kServiceName);
    }
    return kOk;
}

int CQxMulti::CloseService() {
    CloseSession();
    impl_->serviceOpen = false;
    return kOk;
}

int CQxMulti::EnumSessions(QxEnumCallback callback, void* list, int value) {
    if (!impl_->serviceOpen) return kNoService;
    Hub& hub = TheHub();
    std::vector<QxMSession_Struct> found;
    {
        std::lock_guard<std::mutex> hold(hub.lock);
        for (auto& [id, session] : hub.sessions) {
            if (session.application != impl_->application) continue;
            QxMSession_Struct record = session.record;
            std::memset(record.password, 0, sizeof record.password);
            found.push_back(record);
        }
    }
    for (const auto& record : found)
        if (callback && !callback(&record, list, value)) break;
    return kOk;
}

int CQxMulti::EnumPlayers(int sessionId, QxEnumCallback callback, void* list, int value) {
    if (!impl_->serviceOpen) return kNoService;
    Hub& hub = TheHub();
    std::vector<QxMPlayer_Struct> found;
    {
        std::lock_guard<std::mutex> hold(hub.lock);
        auto session = hub.sessions.find(sessionId);
        if (session == hub.sessions.end() || session->second.application != impl_->application) return kNoSession;
        for (auto& [id, member] : session->second.members) found.push_back(member.record);
    }
    for (const auto& record : found)
        if (callback && !callback(&record, list, value)) break;
    return kOk;
}

int CQxMulti::CreateAndJoin(QxMSession_Struct* record, QxMPlayer_Struct* player) {
    if (!impl_->serviceOpen) return kNoService;
    if (!record || !player) return kBadArguments;
    CloseSession();
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> hold(hub.lock);
    const int id = hub.nextSession++;
    Session& session = hub.sessions[id];
    session.record = *record;
    Terminate(session.record.name, sizeof session.record.name);
    Terminate(session.record.typeName, sizeof session.record.typeName);
    Terminate(session.record.password, sizeof session.record.password);
    session.record.id = id;
    session.application = impl_->application;
    session.hostId = session.nextId++;
    player->id = session.hostId;
    session.members[session.hostId] = Member{impl_.get(), *player};
    session.record.currentPlayers = 1;
    impl_->sessionId = id;
    impl_->localId = session.hostId;
    impl_->host = true;
    impl_->links.clear();
    *record = session.record;
    Announce(hub, session, kPlayerAdded, session.hostId);
    return kOk;
}

int CQxMulti::OpenAndJoin(int sessionId, const char*, QxMPlayer_Struct* player) {
    if (!impl_->serviceOpen) return kNoService;
    if (!player) return kBadArguments;
    CloseSession();
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> hold(hub.lock);
    auto found = hub.sessions.find(sessionId);
    if (found == hub.sessions.end()) return kNoSession;
    Session& session = found->second;
    if (session.application != impl_->application) return kWrongApplication;
    if (session.locked) return kSessionLocked;
    const int room = session.record.maxPlayers > 0 && session.record.maxPlayers < kMaxPlayers
                         ? session.record.maxPlayers
                         : kMaxPlayers;
    if (static_cast<int>(session.members.size()) >= room) return kSessionFull;
    player->id = session.nextId++;
    Terminate(player->callSign, sizeof player->callSign);
    Terminate(player->pilotName, sizeof player->pilotName);
    session.members[player->id] = Member{impl_.get(), *player};
    session.record.currentPlayers = static_cast<int32_t>(session.members.size());
    impl_->sessionId = sessionId;
    impl_->localId = player->id;
    impl_->host = false;
    Announce(hub, session, kPlayerAdded, player->id);
    return kOk;
}

int CQxMulti::CurrentSession(QxMSession_Struct* record) {
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> hold(hub.lock);
    Session* session = impl_->Joined(hub);
    if (!session) return kNoSession;
    if (record) *record = session->record;
    return kOk;
}

int CQxMulti::StopJoin() {
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> hold(hub.lock);
    Session* session = impl_->Joined(hub);
    if (!session || !impl_->host) return kNoSession;
    session->locked = true;
    return kOk;
}

int CQxMulti::CloseSession() {
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> hold(hub.lock);
    Session* session = impl_->Joined(hub);
    if (session) {
        if (impl_->host) {
            // Every client loses the host; the session ends with it.
            session->members.erase(impl_->localId);
            for (auto& [id, member] : session->members) {
                SystemItem(hub, *session, member.peer, id, kPlayerLost, kHostId);
                member.peer->sessionId = -1;  // joined, host gone
            }
            hub.sessions.erase(impl_->sessionId);
        } else {
            Remove(hub, *session, impl_->localId);
        }
    }
    impl_->sessionId = 0;
    impl_->host = false;
    impl_->localId = -1;
    impl_->inbox.clear();
    impl_->items.clear();
    return kOk;
}

int CQxMulti::DestroyPlayer(int player) {
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> hold(hub.lock);
    Session* session = impl_->Joined(hub);
    if (!session || !impl_->host || player == impl_->localId) return kBadArguments;
    Remove(hub, *session, player);
    return kOk;
}

int CQxMulti::ReceiveAll(int budgetMs) {
    Hub& hub = TheHub();
    std::unique_lock<std::mutex> hold(hub.lock);
    if (impl_->inbox.empty() && impl_->items.empty() && budgetMs > 0) {
        if (impl_->clock->Manual()) {
            hold.unlock();
            impl_->clock->Sleep(budgetMs);
            hold.lock();
        } else {
            hub.arrived.wait_for(hold, std::chrono::milliseconds(budgetMs), [&] { return !impl_->inbox.empty(); });
        }
    }
    // Two passes: closing a link hands the host its own system item.
    for (int pass = 0; pass < 2 && !impl_->inbox.empty(); ++pass) impl_->TakeInbox(hub);
    return impl_->items.empty() ? kNothing : kOk;
}

void CQxMulti::Impl::TakeInbox(Hub& hub) {
    std::deque<Packet> packets;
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
        if (!fault && !host && packet.link != (session ? session->hostId : -2) && sessionId != -1)
            fault = "not from the host";
        if (!fault && host && frame.kind == kFrameSystem) fault = "a system item from a client";
        if (host) {
            Impl::Link& link = links[packet.link];
            if (now - link.second >= 1000) link = Impl::Link{link.bad, now, 0, false};
            if (!fault && ++link.frames > kFramesPerSecond) {
                if (!link.flooded) debug("--NETWORK ERROR-- mplink5: player %d sends over %d frames a second; dropped\n",
                                         packet.link, kFramesPerSecond);
                link.flooded = true;
                fault = "";
            }
            if (fault) {
                if (*fault)
                    debug("--NETWORK ERROR-- mplink5: frame of %d bytes from player %d dropped: %s\n",
                          static_cast<int>(packet.bytes.size()), packet.link, fault);
                if (++link.bad == kBadFrameLimit && session && session->members.count(packet.link)) {
                    debug("--NETWORK ERROR-- mplink5: player %d closed after %d bad frames\n", packet.link,
                          kBadFrameLimit);
                    Remove(hub, *session, packet.link);
                }
                continue;
            }
            if (!session || !session->members.count(packet.link)) continue;
            frame.from = packet.link;  // no peer names another as sender
            if (frame.to != localId && frame.to != kHostId) {
                if (frame.to == kEveryone) {
                    for (auto& [id, member] : session->members)
                        if (id != packet.link && id != localId) Deliver(hub, member.peer, localId, frame);
                } else {
                    auto other = session->members.find(frame.to);
                    if (other != session->members.end() && frame.to != packet.link)
                        Deliver(hub, other->second.peer, localId, frame);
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

void CQxMulti::Impl::Keep(const Frame& frame) {
    items.push_back(Item{frame.kind == kFrameSystem ? kSystemItem : kOk, frame.from, frame.to, frame.stamp,
                         std::vector<uint8_t>(frame.payload, frame.payload + frame.length)});
}

int CQxMulti::Flush() { return kOk; }

int CQxMulti::GetTop(void* buffer, int* length, int* from, int* to, uint32_t* stamp) {
    if (impl_->items.empty()) return kEmpty;
    Item item = std::move(impl_->items.front());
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

uint32_t CQxMulti::Now() { return impl_->clock->Now(); }

int CQxMulti::Send(int from, int to, const void* data, int length, int, bool guaranteed) {
    (void)from;  // the link names the sender
    if (!data || length < 0 || length > kMaxPayload) return kTooBig;
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> hold(hub.lock);
    if (impl_->sessionId == -1) return kPlayerGone;
    Session* session = impl_->Joined(hub);
    if (!session) return kNoSession;
    Frame frame{guaranteed ? kFrameGuaranteed : kFrameData, impl_->localId, to, impl_->clock->Now(),
                static_cast<const uint8_t*>(data), length};
    if (!impl_->host) {
        if (to != kHostId && to != kEveryone && !session->members.count(to)) return kPlayerGone;
        auto host = session->members.find(session->hostId);
        if (host == session->members.end()) return kPlayerGone;
        Deliver(hub, host->second.peer, impl_->localId, frame);
        return kOk;
    }
    if (to == kHostId || to == impl_->localId) {
        Deliver(hub, impl_.get(), impl_->localId, frame);
        return kOk;
    }
    for (auto& [id, member] : session->members) {
        if (id == impl_->localId || (to != kEveryone && id != to)) continue;
        Deliver(hub, member.peer, impl_->localId, frame);
        if (to != kEveryone) return kOk;
    }
    return to == kEveryone ? kOk : kPlayerGone;
}

void CQxMulti::SetClock(Clock* clock) { impl_->clock = clock ? clock : &impl_->ownClock; }

int CQxMulti::SendRawFrame(const void* bytes, int length) {
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> hold(hub.lock);
    Session* session = impl_->Joined(hub);
    if (!session || impl_->host || length < 0) return kNoSession;
    auto host = session->members.find(session->hostId);
    if (host == session->members.end()) return kPlayerGone;
    Packet packet{impl_->localId, std::vector<uint8_t>(static_cast<const uint8_t*>(bytes),
                                                       static_cast<const uint8_t*>(bytes) + length)};
    host->second.peer->inbox.push_back(std::move(packet));
    hub.arrived.notify_all();
    return kOk;
}

int CQxMulti::LocalId() const { return impl_->localId; }

int CQxMulti::HostPlayer() const {
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> hold(hub.lock);
    Session* session = impl_->Joined(hub);
    return session ? session->hostId : -1;
}
