/*
 * Passes plain C calls on to the network connection object, with arguments and results unchanged
 * in nearly all of them. Three do a little more: one reduces the connection state to a yes or no,
 * one wraps a raw record in a network message, and one keeps the last error so that its text can
 * be returned.
 */
#include "shell/netsys.h"

#include <cstdint>
#include <cstring>

#include "net/msg.h"
#include "net/netconn.h"

namespace {

// Read afresh on each call; the connection must exist before any of these functions is used.
NetConnection* N() { return g_NetConnection; }

}  // namespace

bool NetConnectionNetworkExists() { return N()->NetworkExists(); }
const QxMService_Struct* NetConnectionGetServices(int* count) { return N()->GetServices(count); }
bool NetConnectionOpenService(int index) { return N()->OpenService(index); }
void NetConnectionCloseService() { N()->CloseService(); }
const QxMSession_Struct* NetConnectionGetSessions(int* count) { return N()->GetSessions(count); }
const QxMSession_Struct* NetConnectionGetSessionInfo(int sessionId) { return N()->GetSessionInfo(sessionId); }
const QxMPlayer_Struct* NetConnectionGetSessionPlayers(int sessionId, int* count) {
    return N()->GetSessionPlayers(sessionId, count);
}
const QxMPlayer_Struct* NetConnectionGetCurrentPlayers(int* count) { return N()->GetCurrentPlayers(count); }
bool NetConnectionSessionFull(int sessionId) { return N()->SessionFull(sessionId); }

int NetConnectionCreateNewSession(const char* name, int maxPlayers, int value1, const char* password, int value2,
                                  int value3, int value4, const char* pilotName, const char* callSign) {
    return N()->CreateSession(name, maxPlayers, value1, password, value2, value3, value4, pilotName, callSign);
}

bool NetConnectionLockSession() { return N()->LockSession(); }
int NetConnectionJoinSession(int sessionId, const char* pilotName, const char* callSign) {
    return N()->JoinSession(sessionId, pilotName, callSign);
}
int NetConnectionCloseSession() { return N()->CloseSession(); }
int NetConnectionConnectedAs() { return N()->State(); }
// True for a client and for the host alike.
bool NetConnectionConnected() { return N()->State() != NetConnection::kNotConnected; }
const QxMService_Struct* NetConnectionServiceInfo() { return N()->ServiceInfo(); }
const QxMSession_Struct* NetConnectionSessionInfo() { return N()->SessionInfo(); }
const QxMPlayer_Struct* NetConnectionPlayerInfo() { return N()->PlayerInfo(); }
int NetConnectionProcessIncoming(int budgetMs) { return N()->ProcessIncoming(budgetMs); }
bool NetConnectionProcessOutgoing() { return N()->ProcessOutgoing(); }

int NetConnectionSendMessage(const _UM_MESSAGE* message) {
    const auto* record = reinterpret_cast<const uint8_t*>(message);
    int32_t destination;
    // Copied out bytewise, so the record needs no particular alignment. The destination also stays
    // in the record, which is sent whole, so the pointer must cover all 304 bytes.
    std::memcpy(&destination, record + kUIMessageDestination, sizeof destination);
    NetMessage sent(NetMessage::kUserInterface, WOID::Null(), 0, record, kUIMessageSize, true);
    N()->Send(sent, destination, 0);
    return sent.Release();
}

const char* NetConnectionLastError() {
    // Static, so that text held inside the error outlives the call; the next call overwrites it,
    // so use the text before asking again.
    static NetError last;
    last = N()->LastError();
    return last.GetString();
}
