/*
 * Takes what the transport has received, checks each message against the session and the world,
 * and applies the accepted ones. Process drains the transport's queue, sending system records to
 * SystemMessage and parsed datagrams to Dispatch. Dispatch lets Check decide first, and only then
 * runs Handle and, on the host, the relay to the other players. Handle reads payloads without
 * testing them again, so a new message type needs its rules in Check before it gets a case there.
 * Refused messages are counted and logged, and do not stop the loop.
 */
#include "net/demux.h"

#include <cmath>
#include <cstring>

#include "net/netconn.h"
#include "net/networld.h"
#include "net/wire.h"
#include "outside/corekit/corekit.h"
#include "outside/mplink5/mplink5.h"
#include "shell/wopos.h"

using namespace netwire;

namespace {

WOID IdAt(const NetMessage& message, int offset) { return WOID::FromWord(Get<uint32_t>(message.Payload() + offset)); }

// Reads twelve bytes, three raw 32-bit coordinates in a row.
WOPosition PositionAt(const uint8_t* at) {
    return WOPosition::FromRaw(Get<int32_t>(at), Get<int32_t>(at + 4), Get<int32_t>(at + 8));
}

}  // namespace

Demux::Demux(NetConnection* owner, CQxMulti* transport, bool host)
    : owner_(owner), transport_(transport), host_(host) {}

Demux::~Demux() = default;

// The budget applies to receiving only; the loop below runs until the queue is empty or the
// connection is gone.
void Demux::Process(int budgetMs) {
    if (!transport_ || !owner_) return;
    const int result = transport_->ReceiveAll(budgetMs);
    transport_->Flush();
    // An empty result is no error: items queued earlier may still be waiting, so the loop runs
    // anyway.
    if (result != mplink::kOk && result != mplink::kEmpty && result != mplink::kNothing) {
        debug("--DEMUX-- Demux::Process() - CQxMulti::ReceiveAll returned an error\n");
        return;
    }
    uint8_t* buffer = buffer_;
    for (;;) {
        std::memset(buffer_, 0, sizeof buffer_);
        // GetTop gets the length by pointer, so it is set back to the full buffer size for each
        // item.
        int length = kBuffer, from = 0, to = 0;
        uint32_t stamp = 0;
        const int top = transport_->GetTop(buffer, &length, &from, &to, &stamp);
        if (top == mplink::kEmpty) break;
        if (top == mplink::kSystemItem) {
            // System records addressed to the host id are skipped; the others report players
            // joining or leaving.
            if (to != mplink::kHostId) SystemMessage(buffer);
        } else if (top == mplink::kOk) {
            const uint32_t now = transport_->Now();
            NetMessage message = NetMessage::Parse(buffer, length);
            if (message.Empty()) {
                debug("--NETWORK ERROR-- datagram of %d bytes from player %d dropped: shorter than a message\n", length,
                      from);
                ++refused_;
                continue;
            }
            // A stamp ahead of the local clock counts as no delay. Without the test, a stamp of
            // 1005 at time 1000 would give 4294967291 instead of 0.
            Dispatch(message, from, to, stamp < now ? now - stamp : 0);
        }
        // Handling an item can end the connection, and what is still queued must then not be
        // applied.
        if (owner_->State() == NetConnection::kNotConnected) break;
    }
}

// The record starts with two 32-bit values, the kind and the player. Kinds other than lost and
// added are ignored.
void Demux::SystemMessage(const uint8_t* record) {
    const int32_t kind = Get<int32_t>(record);
    const int32_t player = Get<int32_t>(record + 4);
    if (kind == mplink::kPlayerLost)
        owner_->PlayerRemoved(player);
    else if (kind == mplink::kPlayerAdded)
        owner_->PlayerAdded(player);
}

// Returns null when the sender may speak for the object, otherwise the reason for the log. The
// test for local simulation comes before the host exception, so even the host cannot overrule an
// object simulated here.
const char* Demux::CheckOwned(const WOID& id, int from) {
    const NetWorld::Object object = owner_->World()->Find(id);
    if (!object.exists) return "no such object";
    if (object.local) return "the object is simulated here";
    // The host relays only what it checked; another client speaks only for
    // its own objects.
    if (!host_ && from == transport_->HostPlayer()) return nullptr;
    if (owner_->OwnerOf(id) != from) return "the object is not the sender's";
    return nullptr;
}

// Returns null to accept, or the reason for refusal. The order matters: the length test comes
// before the payload reads below, which rely on it and do not test the length themselves.
const char* Demux::Check(const NetMessage& message, int from, int destination) {
    const int type = message.Type();
    const int length = message.Length();
    if (type < 1 || type > kLastType) return "unknown type";
    if (!FormFits(type, length)) return "payload length fits no form of its type";
    if (FromHostOnly(type)) {
        if (host_) return "only the host sends it";
        if (from != transport_->HostPlayer()) return "not from the host";
    }
    NetWorld* world = owner_->World();
    const uint8_t* p = message.Payload();
    switch (type) {
        case kReady:
        case kClockRequest:
            if (!host_) return "only the host takes it";
            if (!owner_->IsCurrentPlayer(from)) return "the sender is not in the session";
            return nullptr;
        case kLobby:
            if (destination != owner_->LocalId() && destination != mplink::kEveryone) return "not addressed here";
            return nullptr;
        case kClock: {
            const uint32_t now = world->GameTime();
            const uint32_t time = message.Time();
            // The larger value is always the one subtracted from, because the unsigned difference
            // would wrap otherwise: 5000 against 7000 is 2000 apart in both directions.
            const uint32_t apart = time > now ? time - now : now - time;
            if (apart > kClockJumpLimit) return "the clock is over 60 s away";
            return nullptr;
        }
        case kSlot:
            if (p[0] >= NetConnection::kSlots) return "slot index out of range";
            if (owner_->InFlight()) return "slots are fixed in flight";
            return nullptr;
        case kSlotBinding: {
            // The payload names the player and the sender field names the flight member to bind.
            // The local player is refused, so no message can change this machine's own binding.
            const int player = Get<int32_t>(p);
            if (!owner_->IsCurrentPlayer(player) || player == owner_->LocalId()) return "not another session player";
            const WOID& id = message.Sender();
            if (id.GroupType() != 1 || id.IsRuntime() || id.Member() >= WOID::kGroupMember)
                return "not a flight member";
            return nullptr;
        }
        case kCreate: {
            // The length tells the two forms apart. A launch holds the store index at 0, the new
            // id at 4, the launcher at 8, the target at 12 and one more byte at 16. The other form
            // holds the effect type at 0, the position at 2 and the variant at 14.
            if (length == kLaunchLength) {
                const WOID launcher = IdAt(message, 8);
                if (const char* fault = CheckOwned(launcher, from)) return fault;
                const int store = Get<int32_t>(p);
                // With four stores on the launcher, indexes 0 to 3 pass.
                if (store < 0 || store >= world->Find(launcher).stores) return "store index past the load";
                // Here the id must not exist yet, the opposite of the rule for the launcher.
                if (world->Find(IdAt(message, 4)).exists) return "the new id is in use";
                return nullptr;
            }
            const int effect = Get<uint16_t>(p);
            // 0xFFFF is let through without a lookup in the world's effect types.
            if (effect != 0xFFFF && !world->EffectKnown(effect)) return "unknown effect type";
            if (PositionAt(p + 2) == WOPosition::Invalid) return "no position";
            if (p[14] > 1) return "unknown variant";
            return nullptr;
        }
        case kKill:
            if (const char* fault = CheckOwned(message.Sender(), from)) return fault;
            // Only the short form carries a side; the long form names a killer and a weapon, which
            // Handle looks up itself.
            if (length == kSideLength && (p[0] < 1 || p[0] > 7)) return "side out of range";
            return nullptr;
        case kExplode:
        case kShipControls: return CheckOwned(message.Sender(), from);
        case kObjectState: {
            // Decoded only to test the values; the object later receives the whole message and not
            // this copy.
            ObjectState state;
            if (!ReadState(p, length, &state)) return "a state that is not finite";
            return CheckOwned(message.Sender(), from);
        }
        case kDamageStatus:
            if (const char* fault = CheckOwned(message.Sender(), from)) return fault;
            if (p[0] >= world->DamageStates()) return "damage state out of range";
            return nullptr;
        case kFlightConfig: {
            if (const char* fault = CheckOwned(message.Sender(), from)) return fault;
            // The table belongs to the object in the sender field, so its existence has to be
            // established first, as CheckOwned does above.
            const int item = Get<int32_t>(p);
            if (item < 0 || item >= world->Find(message.Sender()).items) return "item past the flight's table";
            return nullptr;
        }
        case kRadio: {
            // Both radio forms end with the frequency, so it is found from the end of the payload.
            const float frequency = Get<float>(p + length - 4);
            if (!std::isfinite(frequency)) return "frequency not finite";
            return nullptr;
        }
        case kWeaponLock:
        case kCollision:
        case kDetected:
        case kDesignate:
        case kRadarSignal:
            if (!world->Find(message.Sender()).exists) return "no such object";
            return nullptr;
        case kGameEnd:
            if (!owner_->InFlight()) return "not in flight";
            if (world->GenerationType() != 5 && world->GenerationType() != 6) return "not a flag or cooperative game";
            return nullptr;
        case kFlightState:
            if (!world->Find(message.Sender()).exists) return "no such object";
            return nullptr;
        default: return nullptr;
    }
}

void Demux::Dispatch(const NetMessage& message, int from, int destination, uint32_t delay) {
    NetWorld* world = owner_->World();
    // Runs before the check, so a refused message still marks its sender as heard.
    owner_->MarkHeard(from);
    if (const char* fault = Check(message, from, destination)) {
        debug("--NETWORK ERROR-- message %d from player %d dropped: %s (object %lu)\n", message.Type(), from, fault,
              static_cast<unsigned long>(message.Sender().Word()));
        ++refused_;
        return;
    }
    ++received_;
    // A message from more than 100 ahead of the local game time suggests that this clock lags, so
    // a new one is requested. At game time 1300, a message time of 1400 passes and 1401 triggers
    // it. The first ten frames are exempt.
    if (message.Time() > world->GameTime() + 100 && world->FrameCount() > 10) owner_->RequestClock();
    Handle(message, from, destination, delay);
    // The state is read after Handle, which may have changed it. Since refused messages returned
    // above, only checked ones are passed on.
    if (host_ && Relayed(message.Type()) && owner_->State() == NetConnection::kHost) {
        // The guarantee flag is changed on a copy because the received message is const. Radio is
        // relayed without the guarantee, other types with it.
        NetMessage relay = message;
        relay.SetGuaranteed(message.Type() != kRadio);
        owner_->Broadcast(relay, from, 1);
    }
}

void Demux::Handle(const NetMessage& message, int from, int destination, uint32_t delay) {
    NetWorld* world = owner_->World();
    const uint8_t* p = message.Payload();
    const int length = message.Length();
    switch (message.Type()) {
        case kReady: owner_->OnReady(from, message.Sender()); return;
        case kAllSynced: owner_->OnAllSynced(); return;
        case kLobby: {
            // The lobby reads text fields: a copy with both terminated.
            uint8_t copy[kLobbyLength];
            std::memcpy(copy, p, sizeof copy);
            copy[47] = 0;
            copy[303] = 0;
            owner_->DeliverLobbyMessage(NetMessage(kLobby, message.Sender(), message.Time(), copy, sizeof copy, true),
                                        from);
            return;
        }
        case kClockRequest: owner_->SendClock(from); return;
        // The time spent in transit is added: a clock of 5000 that took 40 to arrive is taken as
        // 5040.
        case kClock: owner_->OnClock(message.Time() + delay); return;
        case kHostHello: owner_->OnHostHello(from); return;
        case kCreate:
            if (length == kLaunchLength) {
                const WOID target = IdAt(message, 12);
                world->Launch(IdAt(message, 8), Get<int32_t>(p), target, IdAt(message, 4), p[16]);
            } else if (p[14] == 0) {
                world->CreateEffect(Get<uint16_t>(p), PositionAt(p + 2));
            } else {
                world->CreateExplosion(PositionAt(p + 2), Get<uint16_t>(p));
            }
            return;
        case kKill:
            if (length == kKillLength) {
                const WOID killer = IdAt(message, 0), weapon = IdAt(message, 4);
                // A weapon or killer that does not exist here is replaced by the null id; the kill
                // itself still takes place.
                world->Kill(message.Sender(), world->Find(weapon).exists ? weapon : WOID::Null(),
                            world->Find(killer).exists ? killer : WOID::Null());
            } else {
                world->KillBySide(message.Sender(), p[0]);
            }
            return;
        case kExplode: world->Explode(message.Sender()); return;
        case kSlot: world->SetNetIdsPlayer(p[0]); return;
        case kSlotBinding:
            // A binding addressed to the host id is accepted but not applied.
            if (destination != mplink::kHostId) owner_->SetPlayerObjectID(Get<int32_t>(p), message.Sender());
            return;
        case kRadio: {
            const WOID speaker = IdAt(message, 0);
            const float frequency = Get<float>(p + length - 4);
            if (length == kRadioCallLength) {
                world->RadioCall(frequency, speaker, message.Sender(), Get<int32_t>(p + 4));
            } else {
                // The text field need not be terminated on the wire, so the copy has one extra
                // byte for the terminator.
                char text[kRadioTextField + 1];
                std::memcpy(text, p + 4, kRadioTextField);
                text[kRadioTextField] = 0;
                world->RadioText(frequency, speaker, message.Sender(), text);
            }
            return;
        }
        case kGameEnd:
            // Check lets only types 5 and 6 through, so the else branch is type 6. For type 5 the
            // first payload byte is compared with the player's side to choose the state.
            if (world->GenerationType() == 5)
                world->SetSimulatorState(p[0] == world->PlayerSide() ? 13 : 14);
            else
                world->SetSimulatorState(12);
            return;
        case kDetected:
        case kDesignate:
        case kRadarSignal:
            // Only the machine that simulates the target acts on it; the
            // others see the relay pass.
            if (world->Find(message.Sender()).local) world->Deliver(message.Sender(), message);
            return;
        case kObjectState:
        case kDamageStatus:
        case kFlightConfig:
        case kWeaponLock:
        case kCollision:
        case kFlightState:
        // These go to the object named in the sender field, which reads the payload itself.
        case kShipControls: world->Deliver(message.Sender(), message); return;
        default: return;
    }
}
