// The network connection: the program's one way into a multiplayer
// session. It opens a service of the session transport, lists, creates or
// joins sessions, keeps the players and the eight player slots that bind
// each player to the aircraft it flies, runs the start-of-flight barriers,
// keeps the machines' game clocks together, drops silent players and
// offers one send operation per game message.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "net/msg.h"
#include "net/neterror.h"
#include "outside/mplink5/mplink5.h"
#include "shell/woid.h"

class NetConnectionOwner;
class NetWorld;
class Demux;
class Dispenser;
class WOPosition;

class NetConnection {
public:
    enum { kNotConnected = 0, kClient = 1, kHost = 2 };
    static constexpr int kSlots = 8;
    static constexpr int kNoSlot = 255;
    static constexpr uint32_t kBarrierTimeout = 120000;
    static constexpr uint32_t kSilenceInterval = 30000;
    static constexpr uint32_t kSilenceLimit = 20000;
    static constexpr uint32_t kClockInterval = 5000;
    // The session protocol's application id, the same on every machine.
    static constexpr char kApplicationId[] = "5c1e0a3d-7b42-4f0e-9a6d-2e8b61c4f7a9";
    static constexpr char kSessionType[] = "Vornsim Session";

    struct PlayerSlot {
        int player = -1;  // transport id; -1 free
        uint32_t heard = 0;
        bool active = false;
        WOID object;
    };

    explicit NetConnection(NetConnectionOwner* owner);
    virtual ~NetConnection();
    NetConnection(const NetConnection&) = delete;
    NetConnection& operator=(const NetConnection&) = delete;

    // 0 not connected, 1 client, 2 host.
    int State() const { return state_; }
    bool InFlight() const { return inFlight_; }
    NetConnectionOwner* Owner() const { return owner_; }
    // The handlers' way into the program (the program's own when null).
    void SetWorld(NetWorld* world);
    NetWorld* World() const { return world_; }
    CQxMulti* Transport() const { return transport_.get(); }

    bool NetworkExists();
    const QxMService_Struct* GetServices(int* count);
    // The second argument is ignored: the connection opens every service
    // under its own application id.
    bool OpenService(int index, const char* unused = nullptr);
    void CloseService();
    const QxMSession_Struct* GetSessions(int* count);
    const QxMSession_Struct* GetSessionInfo(int sessionId);
    const QxMPlayer_Struct* GetSessionPlayers(int sessionId, int* count);
    const QxMPlayer_Struct* GetCurrentPlayers(int* count);
    // True for a session that is not in the list or has no room left.
    bool SessionFull(int sessionId);
    bool CreateSession(const char* name, int maxPlayers, int value1, const char* password, int value2, int value3,
                       int value4, const char* pilotName, const char* callSign);
    bool JoinSession(int sessionId, const char* pilotName, const char* callSign);
    // Only the host can: stops further joins; false otherwise.
    bool LockSession();
    bool CloseSession();
    const QxMService_Struct* ServiceInfo() const { return service_.get(); }
    const QxMSession_Struct* SessionInfo() const { return session_.get(); }
    const QxMPlayer_Struct* PlayerInfo() const { return player_.get(); }
    int LocalId() const { return player_ ? player_->id : -1; }
    int HostId() const { return hostId_; }

    int ProcessIncoming(int budgetMs);
    bool ProcessOutgoing();
    // Mode 0 sends at once, 1 queues; nothing without a session. False
    // when the message did not go.
    bool Send(const NetMessage& message, int destination, int mode);
    // To every player holding an active slot but the local one and the
    // excluded id.
    void Broadcast(const NetMessage& message, int excluded, int mode);

    // The game messages; each sends nothing when not connected. The
    // forms that take world objects or a flight read their ids where they
    // are called.
    void SendWeaponLaunch(int store, const WOID& weapon, const WOID& launcher, const WOID& target, int option);
    void SendEffect(int type, const WOPosition& position);
    void SendExplosion(int type, const WOPosition& position);
    // killed by killer with weapon (either may be null).
    void SendKill(const WOID& killed, const WOID& killer, const WOID& weapon);
    template <class Object>
    void SendKill(Object* killed, Object* killer, Object* weapon) {
        if (killed) SendKill(killed->Id(), IdOf(killer), IdOf(weapon));
    }
    // The object was destroyed at board level, side credited.
    void SendDamageState(const WOID& object, int side);
    template <class Object>
    void SendDamageState(Object* object, int side) {
        if (object) SendDamageState(object->Id(), side);
    }
    void SendExplode(const WOID& object);
    template <class Object>
    void SendExplode(Object* object) {
        if (object) SendExplode(object->Id());
    }
    void SendDamageStatus(const WOID& object, int damageState, int damage);
    template <class Object>
    void SendDamageStatus(Object* object) {
        if (object) SendDamageStatus(object->Id(), object->GetDamageState(), object->Damage());
    }
    void SendCollision(const WOID& object, const WOID& other);
    template <class Object>
    void SendCollision(Object* object, Object* other) {
        if (object) SendCollision(object->Id(), IdOf(other));
    }
    void SendDesignation(const WOID& recipient, const WOID& target);
    void SendRadioCall(const WOID& speaker, const WOID& recipient, int messageId, int frequency);
    // At most 127 characters of the text go.
    void SendRadioText(const WOID& speaker, const WOID& recipient, const char* text, int frequency);
    void SendFlightConfig(const WOID& firstMember, int item, bool removed);
    template <class Group>
    void SendFlightConfig(Group* flight, int item, bool removed) {
        if (flight && flight->FirstMember()) SendFlightConfig(flight->FirstMember()->Id(), item, removed);
    }
    void SendGameEnd(int side);
    void SendFlightState(const WOID& member, int state);
    // Type 14: the object's state record (the ghost's).
    void SendObjectState(const WOID& object, uint32_t time, const uint8_t* record, int length);
    void SendShipControls(const WOID& ship, const int32_t values[3]);

    // A copy of the last error, which is cleared.
    NetError LastError();
    void RecordError(int code) { lastError_.Set(code); }

    // The flight's synchronisation.
    bool SyncPlayers();
    void StartTimers(bool on);
    void SetInFlight(bool on) { inFlight_ = on; }
    bool RegisterPlayerObjectID(const WOID& id);
    WOID GetPlayerSlotObject(int player) const;
    const PlayerSlot& Slot(int index) const { return slots_[index]; }
    bool AllSynced() const { return allSynced_; }

    // Handlers of the demultiplexer.
    void PlayerAdded(int player);
    void PlayerRemoved(int player);
    void DropPlayer(int player);
    void OnReady(int player, const WOID& sender);
    void OnAllSynced() { allSynced_ = true; }
    void OnClock(uint32_t time);
    void OnHostHello(int player);
    void SendClock(int requester);
    void RequestClock();
    void MarkHeard(int player);
    void SetPlayerObjectID(int player, const WOID& id);
    void DeliverLobbyMessage(const NetMessage& message, int player);
    bool IsCurrentPlayer(int player) const;
    int FindPlayerSlot(int player);
    int SlotIndex(int player) const;
    // The player whose machine simulates the object: the one bound to its
    // slot, the maker of a run-time id, else the host.
    int OwnerOf(const WOID& id) const;

protected:
    void SetState(int state) { state_ = state; }

    template <class Object>
    static WOID IdOf(Object* object) {
        return object ? object->Id() : WOID::Null();
    }

private:
    void RefreshPlayers();
    void FreePlayerSlot(int player);
    void UpdateSessionCount();
    bool WaitAllSynced(bool progress);
    bool WaitAllReady(bool progress);
    bool Wait(bool progress, int budget, bool (NetConnection::*done)() const);
    bool SyncedDone() const { return allSynced_; }
    bool ReadyDone() const;
    void CheckSilence();
    void MakePair(bool host);
    // To the host from a client, to every player from the host.
    void ToHost(const NetMessage& message, int mode);
    bool Debug() const;
    // DEBUG_NETWORK holds "NETPOS": every aircraft's position once a
    // simulated second in flight.
    static bool LogsPositions();
    // "STATUS: NetConnection: barrier N passed" (or failed).
    void LogBarrier(bool passed);

    NetConnectionOwner* owner_;
    NetWorld* world_;
    int state_ = kNotConnected;
    std::unique_ptr<QxMService_Struct> service_;
    std::unique_ptr<QxMSession_Struct> session_;
    std::unique_ptr<QxMPlayer_Struct> player_;
    WOID localObject_;
    std::unique_ptr<CQxMulti> transport_;
    std::unique_ptr<Dispenser> dispenser_;
    std::unique_ptr<Demux> demux_;
    std::vector<QxMService_Struct> services_;
    std::vector<QxMSession_Struct> sessions_;
    bool sessionsListed_ = false;
    std::vector<QxMPlayer_Struct> sessionPlayers_;
    std::vector<QxMPlayer_Struct> currentPlayers_;
    bool allSynced_ = false;
    bool inFlight_ = false;
    int barriers_ = 0;  // of this session, for the log
    uint32_t loggedSecond_ = 0;  // the last second whose positions were logged, + 1
    PlayerSlot slots_[kSlots];
    NetError lastError_;
    // The players whose ready report the host has seen since its last
    // barrier ended.
    std::set<int> ready_;
    uint32_t nextSilence_ = 0;
    uint32_t nextClock_ = 0;
    bool clockRequest_ = true;
    int hostId_ = -1;
    // The player the silence check drops (it lost its connection); one the
    // transport reports gone left the session: it quit.
    int silent_ = -1;
    int sent_ = 0;  // messages sent or queued in this session
};

// The program's connection, made by the main window.
extern NetConnection* g_NetConnection;

// A network game runs: the program's connection is a client or the host.
inline bool InNetworkGame() { return g_NetConnection && g_NetConnection->State() != NetConnection::kNotConnected; }
