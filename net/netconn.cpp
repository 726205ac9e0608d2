/*
 * Runs a multiplayer session over the transport: CreateSession or JoinSession enters it and builds
 * a dispenser for sending and a demultiplexer for receiving, and CloseSession resets the state
 * they filled. Outgoing calls pack a payload, pick a destination by role and go through Send,
 * either at once or queued until ProcessOutgoing flushes. Incoming traffic is pulled by
 * ProcessIncoming, or by the barrier loop in Wait, and the demultiplexer's handlers then change
 * the state kept here. The slot table, the player list, the role and the host id are shared by
 * nearly all of it, so the order in which they are set or cleared matters.
 */
#include "net/netconn.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/demux.h"
#include "net/dispensr.h"
#include "net/networld.h"
#include "net/uinetman.h"
#include "net/wire.h"
#include "outside/corekit/corekit.h"
#include "shell/wopos.h"

NetConnection* g_NetConnection = nullptr;

using namespace netwire;

namespace {

// At most size - 1 characters and a NUL: the screens read these as text.
void CopyField(char* field, size_t size, const char* text) {
    // strncpy adds no NUL when the text fills the room it is given, so the terminator comes from
    // this clearing. With size 8 and a text of ten letters, seven are copied and the eighth byte
    // stays 0. A null text leaves the field empty.
    std::memset(field, 0, size);
    if (text) std::strncpy(field, text, size - 1);
}

// Callback for the transport's enumerations. Both casts are unchecked, so Record has to match the
// element type of the vector handed over as the list. The record is copied, and the vector then
// owns its own data.
template <class Record>
int Append(const void* record, void* list, int) {
    static_cast<std::vector<Record>*>(list)->push_back(*static_cast<const Record*>(record));
    return 1;
}

// Puts the guaranteed flag ahead of the payload, so that messages without a payload can leave out
// the last two arguments.
NetMessage Message(uint8_t type, const WOID& sender, uint32_t time, bool guaranteed, const void* payload = nullptr,
                   int length = 0) {
    return NetMessage(type, sender, time, payload, length, guaranteed);
}

}  // namespace

// The dispenser and the demultiplexer stay null until MakePair runs, which is why Send and
// ProcessIncoming test for them. The owner may be null: it is tested before each callback.
NetConnection::NetConnection(NetConnectionOwner* owner)
    : owner_(owner), world_(NetWorld::Program()), transport_(std::make_unique<CQxMulti>()) {}

// Leaves the session and the service while the transport still exists, then destroys the two
// objects that were given the transport's pointer before the transport itself goes.
NetConnection::~NetConnection() {
    CloseService();
    demux_.reset();
    dispenser_.reset();
}

void NetConnection::SetWorld(NetWorld* world) { world_ = world ? world : NetWorld::Program(); }

// The variable is read at each call and searched for a word, so one value such as "NETCON NETPOS"
// switches on both this and LogsPositions.
bool NetConnection::Debug() const {
    const char* value = std::getenv("DEBUG_NETWORK");
    return value && std::strstr(value, "NETCON");
}

bool NetConnection::LogsPositions() {
    const char* value = std::getenv("DEBUG_NETWORK");
    return value && std::strstr(value, "NETPOS");
}

// ---- services and sessions

bool NetConnection::NetworkExists() {
    int count = 0;
    GetServices(&count);
    return count > 0;
}

// Asks the transport only while the cached list is empty, so a call that found nothing is repeated
// next time. The pointer returned leads into services_ and becomes invalid when CloseService
// clears it. The count must not be null.
const QxMService_Struct* NetConnection::GetServices(int* count) {
    if (services_.empty()) transport_->EnumServices(&Append<QxMService_Struct>, &services_, 0);
    *count = static_cast<int>(services_.size());
    return services_.empty() ? nullptr : services_.data();
}

bool NetConnection::OpenService(int index, const char*) {
    const int result = transport_->InitService(index, kApplicationId);
    if (result != mplink::kOk) {
        lastError_.Set(result);
        return false;
    }
    service_ = std::make_unique<QxMService_Struct>();
    transport_->CurrentService(service_.get());
    return true;
}

// The session is left before the service under it closes. Clearing the list makes the next
// GetServices ask the transport again.
void NetConnection::CloseService() {
    CloseSession();
    transport_->CloseService();
    services_.clear();
    service_.reset();
}

// Each call replaces the list, so pointers from an earlier GetSessions or GetSessionInfo become
// invalid. Null has two meanings: after a failure an error is recorded, while an empty list leaves
// lastError_ as it was.
const QxMSession_Struct* NetConnection::GetSessions(int* count) {
    sessions_.clear();
    *count = 0;
    const int result = transport_->EnumSessions(&Append<QxMSession_Struct>, &sessions_, 0);
    // Result -2 counts as a finished listing: the records collected so far are kept and
    // sessionsListed_ is set.
    if (result != mplink::kOk && result != -2) {
        sessions_.clear();
        lastError_.Set(result);
        return nullptr;
    }
    sessionsListed_ = true;
    *count = static_cast<int>(sessions_.size());
    return sessions_.empty() ? nullptr : sessions_.data();
}

// Lists the sessions only if none are cached, so repeated lookups work on the same snapshot.
// Without a listing, null comes with kNoSessionList; an id that is simply not in the list gives
// null and records nothing.
const QxMSession_Struct* NetConnection::GetSessionInfo(int sessionId) {
    if (sessions_.empty()) {
        int count = 0;
        GetSessions(&count);
    }
    if (!sessionsListed_) {
        lastError_.SetRaw(NetError::kNoSessionList);
        return nullptr;
    }
    for (const auto& session : sessions_)
        if (session.id == sessionId) return &session;
    return nullptr;
}

const QxMPlayer_Struct* NetConnection::GetSessionPlayers(int sessionId, int* count) {
    sessionPlayers_.clear();
    *count = 0;
    if (transport_->EnumPlayers(sessionId, &Append<QxMPlayer_Struct>, &sessionPlayers_, 0) != mplink::kOk) {
        lastError_.SetRaw(NetError::kNoPlayerList);
        return nullptr;
    }
    *count = static_cast<int>(sessionPlayers_.size());
    return sessionPlayers_.empty() ? nullptr : sessionPlayers_.data();
}

const QxMPlayer_Struct* NetConnection::GetCurrentPlayers(int* count) {
    *count = 0;
    if (!session_) {
        lastError_.SetRaw(NetError::kNoPlayerList);
        return nullptr;
    }
    *count = static_cast<int>(currentPlayers_.size());
    return currentPlayers_.empty() ? nullptr : currentPlayers_.data();
}

// An unknown session counts as full, so a caller that trusts the answer does not try to join it.
// The slot table is a second limit: a session made for 16 players is full here once 8 are in it.
bool NetConnection::SessionFull(int sessionId) {
    const QxMSession_Struct* session = GetSessionInfo(sessionId);
    if (!session) return true;
    return session->currentPlayers >= session->maxPlayers || session->currentPlayers >= kSlots;
}

// Replaces the pair of the previous session. CloseSession leaves the old pair alive, so a handler
// called from inside Demux::Process can close the session without destroying the object that is
// still running.
void NetConnection::MakePair(bool host) {
    sent_ = 0;
    demux_.reset();
    dispenser_.reset();
    if (host)
        dispenser_ = std::make_unique<HostDispenser>(this, transport_.get());
    else
        dispenser_ = std::make_unique<ClientDispenser>(this, transport_.get());
    demux_ = std::make_unique<Demux>(this, transport_.get(), host);
}

bool NetConnection::CreateSession(const char* name, int maxPlayers, int value1, const char* password, int value2,
                                  int value3, int value4, const char* pilotName, const char* callSign) {
    if (!name || !pilotName || !callSign || maxPlayers == 0) {
        lastError_.SetRaw(NetError::kBadArguments);
        return false;
    }
    QxMSession_Struct session{};
    CopyField(session.name, sizeof session.name, name);
    CopyField(session.typeName, sizeof session.typeName, kSessionType);
    session.maxPlayers = maxPlayers;
    if (password) CopyField(session.password, sizeof session.password, password);
    session.value[0] = value1;
    session.value[1] = value2;
    session.value[2] = value3;
    session.value[3] = value4;
    QxMPlayer_Struct player{};
    CopyField(player.callSign, sizeof player.callSign, callSign);
    CopyField(player.pilotName, sizeof player.pilotName, pilotName);
    const int result = transport_->CreateAndJoin(&session, &player);
    // Only negative results are failures here, unlike in OpenService, where everything but kOk is
    // one.
    if (result < 0) {
        lastError_.Set(result);
        return false;
    }
    // Copied after the call: the transport receives both records by pointer, and the player id
    // used from here on is read from the record as the call left it.
    session_ = std::make_unique<QxMSession_Struct>(session);
    player_ = std::make_unique<QxMPlayer_Struct>(player);
    state_ = kHost;
    hostId_ = player.id;
    RefreshPlayers();
    // Claims the host's own slot, which is slot 0 in an empty table. OwnerOf reads the player
    // number in a run-time id as a slot index, so the number given to the world has to be this
    // slot.
    const int slot = FindPlayerSlot(player.id);
    world_->SetNetIdsPlayer(slot == kNoSlot ? 0 : slot);
    MakePair(true);
    RefreshPlayers();
    return true;
}

bool NetConnection::JoinSession(int sessionId, const char* pilotName, const char* callSign) {
    if (!pilotName || !callSign) {
        lastError_.SetRaw(NetError::kBadArguments);
        return false;
    }
    QxMPlayer_Struct player{};
    CopyField(player.callSign, sizeof player.callSign, callSign);
    CopyField(player.pilotName, sizeof player.pilotName, pilotName);
    world_->Sleep(100);
    const int result = transport_->OpenAndJoin(sessionId, nullptr, &player);
    if (result < 0) {
        lastError_.Set(result);
        return false;
    }
    // The client starts with nothing but an id, so the transport supplies the full record. It must
    // be in place before RefreshPlayers, which enumerates by session_->id and leaves the list
    // empty without a session.
    session_ = std::make_unique<QxMSession_Struct>();
    transport_->CurrentSession(session_.get());
    player_ = std::make_unique<QxMPlayer_Struct>(player);
    // The transport knows the host from the join: the lobby's records from
    // it count before its hello comes (or if the hello is lost).
    hostId_ = transport_->HostPlayer();
    RefreshPlayers();
    state_ = kClient;
    MakePair(false);
    return true;
}

bool NetConnection::LockSession() {
    if (state_ != kHost) return false;
    transport_->StopJoin();
    return true;
}

// A second call finds kNotConnected and returns false without touching anything. The log line
// comes first because it needs the role, which is reset below.
bool NetConnection::CloseSession() {
    if (state_ == kNotConnected) return false;
    debug("STATUS: NetConnection: left the session as %s: %d messages sent, %d received, %d refused\n",
          state_ == kHost ? "host" : "client", sent_, demux_ ? demux_->Received() : 0, demux_ ? demux_->Refused() : 0);
    transport_->CloseSession();
    session_.reset();
    player_.reset();
    state_ = kNotConnected;
    localObject_ = WOID::Null();
    allSynced_ = inFlight_ = false;
    barriers_ = 0;
    loggedSecond_ = 0;
    ready_.clear();
    nextSilence_ = nextClock_ = 0;
    hostId_ = -1;
    for (auto& slot : slots_) slot = PlayerSlot{};
    // The session's errors go with it, so a caller that wants the reason for a loss has to call
    // LastError before closing.
    lastError_.Clear();
    sessions_.clear();
    sessionsListed_ = false;
    sessionPlayers_.clear();
    currentPlayers_.clear();
    return true;
}

// Rebuilds the vector, which invalidates pointers and iterators into it. Code that may reach this
// call while using a record therefore works on a copy, as Broadcast and PlayerRemoved do.
void NetConnection::RefreshPlayers() {
    currentPlayers_.clear();
    if (session_) transport_->EnumPlayers(session_->id, &Append<QxMPlayer_Struct>, &currentPlayers_, 0);
}

// session_ is a snapshot taken on entering the session, so its player count is brought up to date
// here by hand.
void NetConnection::UpdateSessionCount() {
    if (session_) session_->currentPlayers = static_cast<int32_t>(currentPlayers_.size());
}

bool NetConnection::IsCurrentPlayer(int player) const {
    for (const auto& record : currentPlayers_)
        if (record.id == player) return true;
    return false;
}

// ---- player slots

int NetConnection::FindPlayerSlot(int player) {
    // A free slot met on the way is claimed at once, so this is not a plain lookup; SlotIndex is
    // the one that changes nothing. When the eight slots are taken by others the result is kNoSlot
    // (255), whereas SlotIndex reports a miss as -1, and callers that mix the two have to test for
    // both.
    for (int i = 0; i < kSlots; ++i) {
        if (slots_[i].player == player) return i;
        if (slots_[i].player == -1) {
            slots_[i].player = player;
            slots_[i].active = true;
            // A fresh slot counts as heard now: the silence check runs on
            // real time, so a player is never dropped for a silence it had
            // no chance to break.
            slots_[i].heard = world_->RealTime();
            return i;
        }
    }
    return kNoSlot;
}

// Free slots hold -1, so asking for player -1 would match the first free slot instead of failing.
int NetConnection::SlotIndex(int player) const {
    for (int i = 0; i < kSlots; ++i)
        if (slots_[i].player == player) return i;
    return -1;
}

// Only this entry is reset and the others keep their places, because a slot's index also serves as
// the player number in run-time ids.
void NetConnection::FreePlayerSlot(int player) {
    const int slot = SlotIndex(player);
    if (slot >= 0) slots_[slot] = PlayerSlot{};
}

WOID NetConnection::GetPlayerSlotObject(int player) const {
    const int slot = SlotIndex(player);
    return slot < 0 ? WOID::Null() : slots_[slot].object;
}

// The slot binding is tested before the id itself, so an aircraft that a player flies belongs to
// that player whichever machine made its id. A run-time id made by player number 2 belongs to the
// player in slot 2, and the result is -1 if that slot is free.
int NetConnection::OwnerOf(const WOID& id) const {
    for (const auto& slot : slots_)
        if (slot.player != -1 && !slot.object.IsNull() && slot.object == id) return slot.player;
    if (id.IsRuntime()) {
        const int number = id.RuntimePlayer();
        return number < kSlots ? slots_[number].player : -1;
    }
    return state_ == kHost ? LocalId() : hostId_;
}

void NetConnection::SetPlayerObjectID(int player, const WOID& id) {
    if (Debug())
        debug("-NC- Player %ld is object %lu\n", static_cast<long>(player), static_cast<unsigned long>(id.Word()));
    // Another player may not take the object that this machine's player flies; the claim is logged
    // and the table stays as it was.
    if (id == localObject_ && player != LocalId()) {
        debug("Player WOId conflicts with local player's WOId (%lu)\n", static_cast<unsigned long>(id.Word()));
        return;
    }
    int slot = SlotIndex(player);
    // A client learns of other players through their bindings, so it claims a slot for one it has
    // not met. The host gives no slot here: a player without one gets no binding.
    if (state_ != kHost && slot < 0) slot = FindPlayerSlot(player);
    // Both miss values can arrive here: -1 from SlotIndex on the host and kNoSlot from a client
    // whose table is full.
    if (slot < 0 || slot == kNoSlot) {
        debug("FindPlayerSlot(playerID) failed!  can't set playerObjectID\n");
        return;
    }
    slots_[slot].object = id;
    // The binding is already stored at this point and stays even if the world cannot convert the
    // object. The local player's own object is not converted.
    if (player != LocalId() && !world_->SetRemotePlayer(id))
        debug("--NETWORK ERROR-- Cannot convert player to predictor! pID = %lu\n",
              static_cast<unsigned long>(id.Word()));
}

// ---- joins and leaves

void NetConnection::PlayerAdded(int player) {
    RefreshPlayers();
    world_->Sleep(1000);
    for (auto& record : currentPlayers_) {
        if (record.id != player) continue;
        // The owner gets a copy, so a refresh of the list during the callback cannot leave it with
        // a dangling pointer. The loop ends right afterwards and does not touch its iterator
        // again.
        QxMPlayer_Struct copy = record;
        if (owner_) owner_->PlayerJoined(&copy);
        break;
    }
    // FindPlayerSlot does the work of admitting the player here, as it claims the slot while the
    // condition is evaluated. A ninth player finds no slot and gets no hello.
    if (state_ == kHost && player != LocalId() && FindPlayerSlot(player) != kNoSlot)
        Send(Message(kHostHello, WOID::Null(), 0, true), player, 0);
    UpdateSessionCount();
}

void NetConnection::PlayerRemoved(int player) {
    // Losing the host ends the game for a client, so no single player is removed: the list and the
    // slots stay until CloseSession clears them.
    if (player == mplink::kHostId || (state_ == kClient && player == hostId_)) {
        if (owner_) owner_->ConnectionLost();
        // Holds only for a loss that came through DropPlayer, which sets this code. ConnectionLost
        // has run by now, and if the owner called LastError or CloseSession in it, the code is
        // cleared and the simulator state is left alone.
        if (lastError_.Code() == NetError::kPlayerDropped && world_->SimulatorState() == 0 && inFlight_)
            world_->SetSimulatorState(11);
        UpdateSessionCount();
        return;
    }
    const QxMPlayer_Struct* found = nullptr;
    for (const auto& record : currentPlayers_)
        if (record.id == player) found = &record;
    if (!found) {
        // Gone from the list already (it left while others joined): its
        // slot must not stay taken from the next player.
        FreePlayerSlot(player);
        UpdateSessionCount();
        return;
    }
    // Copied because RefreshPlayers below, and perhaps the owner's callback, rebuild the vector
    // that found points into.
    QxMPlayer_Struct record = *found;
    if (inFlight_) {
        const WOID object = GetPlayerSlotObject(player);
        if (!object.IsNull() && world_->Find(object).exists) {
            char text[96];
            std::snprintf(
                text, sizeof text,
                player == silent_ ? "Player %s lost connection" : "Player %s quit the game",
                record.callSign);
            debug("STATUS: NetConnection: %s\n", text);
            world_->TellPlayer(text, -1.0f);
            world_->Kill(object, object, WOID::Null());
        }
    }
    // The owner hears of it while the slot is still bound, so it can still ask GetPlayerSlotObject
    // for the aircraft. The slot is freed only afterwards.
    if (owner_) owner_->PlayerQuit(&record);
    RefreshPlayers();
    FreePlayerSlot(player);
    UpdateSessionCount();
}

void NetConnection::DropPlayer(int player) {
    // Set before PlayerRemoved runs, which uses this code to tell a dropped host from one that
    // left.
    lastError_.SetRaw(NetError::kPlayerDropped);
    const int slot = SlotIndex(player);
    if (state_ == kHost && slot >= 0) {
        const WOID object = slots_[slot].object;
        debug("-NETCON- Invalid player %lu - killing them off\n", static_cast<unsigned long>(object.Word()));
        // Out of the broadcast first: a send to the lost player must not
        // drop it again.
        slots_[slot].active = false;
        if (!object.IsNull() && world_->Find(object).exists) {
            uint8_t payload[8];
            Put(payload, WOID::Null().Word());
            Put(payload + 4, object.Word());
            Broadcast(Message(kKill, object, world_->GameTime(), true, payload, 8), player, 0);
        }
        // Its link closes: every other machine hears that it was lost.
        transport_->DestroyPlayer(player);
    }
    PlayerRemoved(player);
}

// ---- barriers

bool NetConnection::ReadyDone() const {
    // A ready report counts only while its player is in the list. With the host and players 7 and
    // 9 present and only 7 ready, the count is 2 of 3 and the barrier holds; if 9 then leaves, 2
    // of 2 passes. A host alone passes at once.
    size_t count = 1;  // the host itself
    for (int player : ready_)
        if (player != LocalId() && IsCurrentPlayer(player)) ++count;
    return count >= currentPlayers_.size();
}

void NetConnection::OnReady(int player, const WOID& sender) {
    if (state_ != kHost) return;
    // A null sender is a plain report from SyncPlayers; one with an object comes from
    // RegisterPlayerObjectID. If another player's slot already holds that object, the whole report
    // is ignored and the player does not count as ready.
    if (!sender.IsNull()) {
        for (int i = 0; i < kSlots; ++i) {
            if (slots_[i].player != player && slots_[i].player != -1 && !slots_[i].object.IsNull() &&
                slots_[i].object == sender) {
                debug("--NETWORK ERROR-- message 1 from player %d dropped: object %lu is another player's\n", player,
                      static_cast<unsigned long>(sender.Word()));
                return;
            }
        }
    }
    ready_.insert(player);
    if (!sender.IsNull()) SetPlayerObjectID(player, sender);
}

// Pumps the demultiplexer until the condition holds, because it is the arriving messages that make
// it true. The condition is tested ahead of the timeout, so a report that came in during the last
// pass still counts.
bool NetConnection::Wait(bool progress, int budget, bool (NetConnection::*done)() const) {
    const uint32_t start = world_->RealTime();
    bool shown = false;
    int lastSecond = -1;
    bool ok = false;
    for (;;) {
        if ((this->*done)()) {
            ok = true;
            break;
        }
        // Unsigned subtraction gives the right span even if the millisecond counter wraps during
        // the wait.
        const uint32_t elapsed = world_->RealTime() - start;
        if (elapsed >= kBarrierTimeout || !demux_) break;
        // Rounded up to whole seconds: the display starts at 120, and with 500 ms left (500 + 999)
        // / 1000 still shows 1, so 0 does not appear while the wait goes on.
        const int left = static_cast<int>((kBarrierTimeout - elapsed + 999) / 1000);
        if (progress && left != lastSecond) {
            world_->Progress(39013, left);
            lastSecond = left;
            shown = true;
        }
        demux_->Process(budget);
    }
    if (shown) world_->Progress(ok ? 39014 : 39015, 0);
    return ok;
}

bool NetConnection::WaitAllSynced(bool progress) { return Wait(progress, 100, &NetConnection::SyncedDone); }

// The reports are cleared after the wait and not before it, so a client that reaches the barrier
// ahead of the host is still counted. They are cleared on failure too, which keeps them out of the
// next barrier.
bool NetConnection::WaitAllReady(bool progress) {
    const bool ok = Wait(progress, 10, &NetConnection::ReadyDone);
    ready_.clear();
    return ok;
}

bool NetConnection::SyncPlayers() {
    if (state_ == kNotConnected) return true;
    bool ok;
    if (state_ == kClient) {
        // Cleared before the report goes out: an answer left from an earlier barrier must not pass
        // this one, and the new answer must not be wiped.
        allSynced_ = false;
        Send(Message(kReady, WOID::Null(), 0, true), mplink::kHostId, 0);
        ok = WaitAllSynced(true);
    } else {
        ok = WaitAllReady(true);
        // Sent only on success. If the host's wait fails, the clients hear nothing from here and
        // run into their own timeout.
        if (ok) Broadcast(Message(kAllSynced, WOID::Null(), 0, true), -1, 0);
    }
    LogBarrier(ok);
    return ok;
}

void NetConnection::LogBarrier(bool passed) {
    ++barriers_;
    debug("STATUS: NetConnection: barrier %d %s\n", barriers_, passed ? "passed" : "failed");
}

bool NetConnection::RegisterPlayerObjectID(const WOID& id) {
    // Set first, because SetPlayerObjectID checks other players' claims against it while the
    // reports come in.
    localObject_ = id;
    bool ok;
    if (state_ == kClient) {
        SetPlayerObjectID(LocalId(), id);
        allSynced_ = false;
        Send(Message(kReady, id, 0, true), mplink::kHostId, 0);
        ok = WaitAllSynced(true);
    } else {
        FindPlayerSlot(LocalId());
        SetPlayerObjectID(LocalId(), id);
        ok = WaitAllReady(true);
        if (ok) {
            size_t handled = 0;
            // Slots can have gaps, so the loop counts the occupied ones and stops when it has met
            // as many as there are players. With slots 0, 1 and 3 taken by three players it ends
            // after index 3.
            for (int i = 0; i < kSlots && handled < currentPlayers_.size(); ++i) {
                const PlayerSlot& slot = slots_[i];
                if (slot.player == -1) continue;
                ++handled;
                if (slot.object.IsNull()) {
                    if (Debug()) debug("-NC- Skipping empty slot %d\n", i);
                    continue;
                }
                uint8_t payload[4];
                Put<int32_t>(payload, slot.player);
                if (Debug())
                    debug("-NC- Broadcast %lu (%d) controls %lu\n", static_cast<unsigned long>(slot.player), i,
                          static_cast<unsigned long>(slot.object.Word()));
                // The player itself is left out, as it bound its own object before it reported
                // ready.
                Broadcast(Message(kSlotBinding, slot.object, 0, true, payload, 4), slot.player, 0);
                if (slot.player == LocalId()) continue;
                const uint8_t index = static_cast<uint8_t>(i);
                if (Debug()) debug("-NC- Tell %lu to use slot %d\n", static_cast<unsigned long>(slot.player), i);
                Send(Message(kSlot, WOID::Null(), 0, true, &index, 1), slot.player, 0);
            }
            // Goes out after the bindings and slot numbers, since it is what releases the clients
            // from their wait.
            Broadcast(Message(kAllSynced, WOID::Null(), 0, true), -1, 0);
        }
    }
    debug(ok ? "-NC- RegisterPlayerObjectID successful\n" : "-NC- RegisterPlayerObjectID failed\n");
    LogBarrier(ok);
    return ok;
}

void NetConnection::StartTimers(bool on) {
    // Zero means off for both timers. Silence is measured in real time, because game time can be
    // changed by a clock message.
    nextSilence_ = on ? world_->RealTime() + kSilenceInterval : 0;
    nextClock_ = on ? world_->GameTime() + kClockInterval : 0;
}

// ---- clock and silence

void NetConnection::OnClock(uint32_t time) {
    world_->SetGameTime(time);
    clockRequest_ = true;
}

void NetConnection::OnHostHello(int player) {
    hostId_ = player;
    // Gives the host a slot on the client, which CheckSilence needs before it can notice that the
    // host has gone quiet.
    FindPlayerSlot(player);
}

void NetConnection::SendClock(int requester) {
    Send(Message(kClock, WOID::Null(), world_->GameTime(), true), requester, 0);
}

// At most one request goes out per permission: the flag is cleared here even if nothing was sent,
// and is set again by OnClock or, on the host, by each ProcessIncoming. The host has no one to ask
// and sends its own time to the others instead.
void NetConnection::RequestClock() {
    if (clockRequest_ && inFlight_) {
        if (state_ == kClient)
            Send(Message(kClockRequest, WOID::Null(), world_->GameTime(), true), mplink::kHostId, 0);
        else if (state_ == kHost)
            Broadcast(Message(kClock, WOID::Null(), world_->GameTime(), true), -1, 0);
    }
    clockRequest_ = false;
}

void NetConnection::MarkHeard(int player) {
    const int slot = SlotIndex(player);
    if (slot >= 0) slots_[slot].heard = world_->RealTime();
}

void NetConnection::CheckSilence() {
    const uint32_t now = world_->RealTime();
    // Without this test the subtraction below would wrap during the first 20 seconds and make
    // everyone look silent.
    if (now < kSilenceLimit) return;
    // At 50000 the limit is 30000: a player last heard at 29999 is dropped and one heard at 30000
    // stays. As the check runs every 30 seconds, a loss shows roughly 20 to 50 seconds after the
    // last message.
    const uint32_t cutOff = now - kSilenceLimit;
    if (state_ == kClient) {
        if (hostId_ < 0) return;
        const int slot = SlotIndex(hostId_);
        if (slot >= 0 && slots_[slot].heard < cutOff) DropPlayer(hostId_);
        return;
    }
    const int n = static_cast<int>(currentPlayers_.size()) < kSlots ? static_cast<int>(currentPlayers_.size()) : kSlots;
    for (int i = 0; i < n; ++i) {
        // A copy, because DropPlayer resets the table entry and the id is still in use during that
        // call.
        const PlayerSlot slot = slots_[i];
        if (slot.active && slot.player != LocalId() && slot.heard < cutOff) {
            // Set only for the length of the drop, so that PlayerRemoved reports a lost connection
            // here and a quit at other times.
            silent_ = slot.player;
            DropPlayer(slot.player);
            silent_ = -1;
        }
    }
}

int NetConnection::ProcessIncoming(int) {
    if (state_ == kNotConnected || !demux_) return 0;
    if (state_ == kHost) {
        // The due time moves on by fixed steps. If it stands at 5000 when game time is 16000, the
        // next three calls each send the clock until it reaches 20000.
        if (nextClock_ && nextClock_ < world_->GameTime()) {
            Broadcast(Message(kClock, WOID::Null(), world_->GameTime(), true), -1, 0);
            nextClock_ += kClockInterval;
        }
        clockRequest_ = true;
    }
    // The frame takes what has arrived and never waits for more.
    demux_->Process(0);
    // The state is tested again because a handler may have closed the session during Process.
    // Checking after the messages are taken lets those that piled up during a long frame count as
    // heard.
    if (state_ != kNotConnected && nextSilence_ && nextSilence_ < world_->RealTime()) {
        CheckSilence();
        nextSilence_ += kSilenceInterval;
    }
    return 0;
}

bool NetConnection::ProcessOutgoing() {
    if (inFlight_ && state_ != kNotConnected && LogsPositions()) {
        const uint32_t now = world_->GameTime();
        // Storing the second plus one keeps 0 for "nothing logged yet", so second 0 is logged too:
        // times 0 to 999 give 1, and 1000 gives 2.
        if (now / 1000 + 1 != loggedSecond_) {
            loggedSecond_ = now / 1000 + 1;
            world_->LogAircraft(now);
        }
    }
    return dispenser_ ? dispenser_->Flush() : true;
}

// ---- sending

bool NetConnection::Send(const NetMessage& message, int destination, int mode) {
    // The dispenser outlives the session, so its presence alone does not show that there is one to
    // send to.
    if (!dispenser_ || state_ == kNotConnected) return false;
    const bool sent = mode == 0 ? dispenser_->SendNow(message, destination) : dispenser_->Queue(message, destination);
    sent_ += sent;
    return sent;
}

void NetConnection::Broadcast(const NetMessage& message, int excluded, int mode) {
    // A copy: a send that drops a player refreshes the list.
    const std::vector<QxMPlayer_Struct> players = currentPlayers_;
    for (const auto& record : players) {
        const int slot = SlotIndex(record.id);
        // The slot is looked up afresh for each record of the copied list, so a player dropped by
        // an earlier send in this loop is skipped.
        if (slot < 0 || !slots_[slot].active || record.id == LocalId() || record.id == excluded) continue;
        Send(message, record.id, mode);
    }
}

void NetConnection::ToHost(const NetMessage& message, int mode) {
    if (state_ == kClient)
        Send(message, mplink::kHostId, mode);
    else if (state_ == kHost)
        Broadcast(message, -1, mode);
}

// The fields take 17 bytes: store, weapon, launcher and target at offsets 0, 4, 8 and 12, then the
// option cut to one byte. The launch is not guaranteed and can be lost.
void NetConnection::SendWeaponLaunch(int store, const WOID& weapon, const WOID& launcher, const WOID& target,
                                     int option) {
    if (state_ == kNotConnected) return;
    uint8_t payload[kLaunchLength];
    Put<int32_t>(payload, store);
    Put(payload + 4, weapon.Word());
    Put(payload + 8, launcher.Word());
    Put(payload + 12, target.Word());
    payload[16] = static_cast<uint8_t>(option);
    ToHost(Message(kCreate, WOID::Null(), world_->GameTime(), false, payload, sizeof payload), 0);
}

namespace {

// Writes 15 bytes: a 16-bit type, three raw 32-bit coordinates from offset 2, and the variant at
// 14. That last byte is what tells an effect (0) from an explosion (1), since both go out as
// kCreate.
void EffectPayload(uint8_t* payload, int type, const WOPosition& position, uint8_t variant) {
    Put<uint16_t>(payload, static_cast<uint16_t>(type));
    Put<int32_t>(payload + 2, position.x.Raw());
    Put<int32_t>(payload + 6, position.y.Raw());
    Put<int32_t>(payload + 10, position.z.Raw());
    payload[14] = variant;
}

}  // namespace

void NetConnection::SendEffect(int type, const WOPosition& position) {
    if (state_ == kNotConnected) return;
    uint8_t payload[kEffectLength];
    EffectPayload(payload, type, position, 0);
    ToHost(Message(kCreate, WOID::Null(), world_->GameTime(), false, payload, sizeof payload), 0);
}

void NetConnection::SendExplosion(int type, const WOPosition& position) {
    if (state_ == kNotConnected) return;
    uint8_t payload[kEffectLength];
    EffectPayload(payload, type, position, 1);
    ToHost(Message(kCreate, WOID::Null(), world_->GameTime(), false, payload, sizeof payload), 0);
}

void NetConnection::SendKill(const WOID& killed, const WOID& killer, const WOID& weapon) {
    if (state_ == kNotConnected || killed.IsNull()) return;
    uint8_t payload[kKillLength];
    Put(payload, killer.Word());
    Put(payload + 4, weapon.Word());
    ToHost(Message(kKill, killed, world_->GameTime(), true, payload, sizeof payload), 0);
}

// Shares the kKill type with SendKill, but carries a single byte for the side where that one
// carries the killer and the weapon. The destroyed object travels as the message's sender in both.
void NetConnection::SendDamageState(const WOID& object, int side) {
    if (state_ == kNotConnected || object.IsNull()) return;
    const uint8_t byte = static_cast<uint8_t>(side);
    ToHost(Message(kKill, object, world_->GameTime(), true, &byte, 1), 0);
}

void NetConnection::SendExplode(const WOID& object) {
    if (state_ == kNotConnected || object.IsNull()) return;
    ToHost(Message(kExplode, object, world_->GameTime(), false), 0);
}

// Only the low 16 bits of the damage are sent, so 65536 would arrive as 0.
void NetConnection::SendDamageStatus(const WOID& object, int damageState, int damage) {
    if (state_ == kNotConnected || object.IsNull()) return;
    uint8_t payload[3];
    payload[0] = static_cast<uint8_t>(damageState);
    Put<uint16_t>(payload + 1, static_cast<uint16_t>(damage));
    ToHost(Message(kDamageStatus, object, world_->GameTime(), false, payload, sizeof payload), 0);
}

void NetConnection::SendCollision(const WOID& object, const WOID& other) {
    if (state_ == kNotConnected || object.IsNull()) return;
    uint8_t payload[4];
    Put(payload, other.Word());
    ToHost(Message(kCollision, object, world_->GameTime(), false, payload, sizeof payload), 0);
}

void NetConnection::SendDesignation(const WOID& recipient, const WOID& target) {
    if (state_ == kNotConnected || recipient.IsNull() || target.IsNull()) return;
    uint8_t payload[4];
    Put(payload, target.Word());
    ToHost(Message(kDesignate, recipient, world_->GameTime(), false, payload, sizeof payload), 0);
}

// Queued, unlike the combat messages above, so it leaves with the next ProcessOutgoing.
void NetConnection::SendRadioCall(const WOID& speaker, const WOID& recipient, int messageId, int frequency) {
    if (state_ == kNotConnected) return;
    uint8_t payload[kRadioCallLength];
    Put(payload, speaker.Word());
    Put<int32_t>(payload + 4, messageId);
    Put<float>(payload + 8, static_cast<float>(frequency));
    ToHost(Message(kRadio, recipient, world_->GameTime(), false, payload, sizeof payload), 1);
}

void NetConnection::SendRadioText(const WOID& speaker, const WOID& recipient, const char* text, int frequency) {
    if (state_ == kNotConnected) return;
    // Zeroed so that the text field ends in a NUL and its unused tail carries no stray stack
    // bytes. A null text sends an empty field.
    uint8_t payload[kRadioTextLength] = {};
    Put(payload, speaker.Word());
    if (text) std::strncpy(reinterpret_cast<char*>(payload + 4), text, kRadioTextField - 1);
    Put<float>(payload + 4 + kRadioTextField, static_cast<float>(frequency));
    ToHost(Message(kRadio, recipient, world_->GameTime(), false, payload, sizeof payload), 1);
}

void NetConnection::SendFlightConfig(const WOID& firstMember, int item, bool removed) {
    if (state_ == kNotConnected) return;
    uint8_t payload[5];
    Put<int32_t>(payload, item);
    payload[4] = removed ? 1 : 0;
    ToHost(Message(kFlightConfig, firstMember, world_->GameTime(), false, payload, sizeof payload), 1);
}

void NetConnection::SendGameEnd(int side) {
    if (state_ != kHost) return;
    const uint8_t byte = static_cast<uint8_t>(side);
    Broadcast(Message(kGameEnd, WOID::Null(), world_->GameTime(), true, &byte, 1), -1, 0);
}

void NetConnection::SendFlightState(const WOID& member, int state) {
    if (state_ != kHost) return;
    uint8_t payload[4];
    Put<int32_t>(payload, state);
    Broadcast(Message(kFlightState, member, world_->GameTime(), false, payload, sizeof payload), -1, 1);
}

// A record of any other length is dropped without an error. The time comes from the caller, so the
// message can carry the moment the state belongs to and not the moment of sending.
void NetConnection::SendObjectState(const WOID& object, uint32_t time, const uint8_t* record, int length) {
    if (state_ == kNotConnected || length != kStateLength) return;
    ToHost(Message(kObjectState, object, time, false, record, length), 1);
}

// Uses Broadcast and not ToHost, so a client also sends straight to each player with an active
// slot and not just to the host.
void NetConnection::SendShipControls(const WOID& ship, const int32_t values[3]) {
    if (state_ == kNotConnected) return;
    uint8_t payload[12];
    for (int i = 0; i < 3; ++i) Put<int32_t>(payload + 4 * i, values[i]);
    Broadcast(Message(kShipControls, ship, world_->GameTime(), false, payload, sizeof payload), -1, 1);
}

void NetConnection::DeliverLobbyMessage(const NetMessage& message, int player) {
    if (owner_) owner_->ReceiveMessage(message, player);
}

// Reading clears the error, so a second call in a row returns the cleared value. A caller that
// needs it twice has to keep the copy.
NetError NetConnection::LastError() {
    const NetError error = lastError_;
    lastError_.Clear();
    return error;
}
