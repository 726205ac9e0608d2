// The network connection: the program's one way into a multiplayer session.
// First form: the life cycle and the state of a connection that has no
// transport yet, so no service, session or player list; services,
// sessions and messages come with the network layer.
#pragma once

#include "net/neterror.h"

class NetConnectionOwner;
class NetMessage;
class WOID;
class WOPosition;
class WorldObject;
// The session transport's records (service 52 bytes, session 128, player
// 88).
struct QxMService_Struct;
struct QxMSession_Struct;
struct QxMPlayer_Struct;

class NetConnection {
public:
    enum { kNotConnected = 0, kClient = 1, kHost = 2 };

    explicit NetConnection(NetConnectionOwner* owner);
    virtual ~NetConnection();
    NetConnection(const NetConnection&) = delete;
    NetConnection& operator=(const NetConnection&) = delete;

    // 0 not connected, 1 client, 2 host.
    int State() const { return state_; }
    bool InFlight() const { return inFlight_; }
    NetConnectionOwner* Owner() const { return owner_; }

    // Services and sessions of the transport; without one every list is
    // empty (count 0, null) and nothing can be opened, created or joined.
    bool NetworkExists();
    const QxMService_Struct* GetServices(int* count);
    bool OpenService(int index, const char* applicationId);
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
    // Leaves the joined session: none can be joined yet.
    bool CloseSession();
    // The open service, the joined session and the local player; null
    // without them.
    const QxMService_Struct* ServiceInfo() const { return nullptr; }
    const QxMSession_Struct* SessionInfo() const { return nullptr; }
    const QxMPlayer_Struct* PlayerInfo() const { return nullptr; }
    // Per-frame passes; nothing arrives or leaves without a session.
    int ProcessIncoming(int budgetMs);
    bool ProcessOutgoing();
    // Mode 0 sends at once, 1 queues; nothing is sent without a session.
    void Send(NetMessage* message, int destination, int mode);
    // Message 19: the sender collided with the other object. Nothing is sent
    // without a session.
    void SendCollision(WorldObject* sender, WorldObject* other) { (void)sender, (void)other; }
    // The kill manager's and the creation manager's messages; nothing is
    // sent without a session. Message 7: an effect (variant 0) or an
    // explosion (1) of type at position.
    void SendEffect(int type, const WOPosition& position, int variant) { (void)type, (void)position, (void)variant; }
    // Message 8: victim was killed by aggressor with weapon (either may be
    // null).
    void SendKill(WorldObject* victim, WorldObject* weapon, WorldObject* aggressor) {
        (void)victim, (void)weapon, (void)aggressor;
    }
    // Message 8, one byte: the object was destroyed at board level, side
    // (the byte) credited.
    void SendDamageState(WorldObject* object, int byte) { (void)object, (void)byte; }
    // Message 9: the object explodes.
    void SendExplode(WorldObject* object) { (void)object; }
    // Message 15: the object's damage state and damage.
    void SendObjectState(WorldObject* object) { (void)object; }
    // A copy of the last error, which is cleared.
    NetError LastError();

    // The flight's synchronisation. First forms: without a session there is
    // nobody to wait for or to register with, so each succeeds at once.
    bool SyncPlayers() { return true; }
    void StartTimers(bool on) { (void)on; }
    void SetInFlight(bool on) { inFlight_ = on; }
    bool RegisterPlayerObjectID(const WOID& id) {
        (void)id;
        return true;
    }

protected:
    // The session steps set it (create: host, join: client, leave: none).
    void SetState(int state) { state_ = state; }

private:
    NetConnectionOwner* owner_;
    int state_ = kNotConnected;
    bool inFlight_ = false;
    NetError lastError_;
};

// The program's connection, made by the main window.
extern NetConnection* g_NetConnection;

// A network game runs: the program's connection is a client or the host.
inline bool InNetworkGame() { return g_NetConnection && g_NetConnection->State() != NetConnection::kNotConnected; }
