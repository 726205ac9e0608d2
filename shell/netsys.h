// The network callback exports: what the user-interface modules call
// (through hostlink's network table, in this order) to set up a
// multiplayer session. Each forwards to the program's one network
// connection.
#pragma once

struct QxMService_Struct;
struct QxMSession_Struct;
struct QxMPlayer_Struct;
struct _UM_MESSAGE;

// The user-interface message: 304 bytes, the destination player id in the
// int32 at byte 8 (0xFFFD: every player).
constexpr int kUIMessageSize = 304;
constexpr int kUIMessageDestination = 8;

extern "C" {
bool NetConnectionNetworkExists();
const QxMService_Struct* NetConnectionGetServices(int* count);
bool NetConnectionOpenService(int index);
void NetConnectionCloseService();
const QxMSession_Struct* NetConnectionGetSessions(int* count);
const QxMSession_Struct* NetConnectionGetSessionInfo(int sessionId);
const QxMPlayer_Struct* NetConnectionGetSessionPlayers(int sessionId, int* count);
const QxMPlayer_Struct* NetConnectionGetCurrentPlayers(int* count);
bool NetConnectionSessionFull(int sessionId);
int NetConnectionCreateNewSession(const char* name, int maxPlayers, int value1, const char* password, int value2,
                                  int value3, int value4, const char* pilotName, const char* callSign);
// True only on the host, which then takes no further players.
bool NetConnectionLockSession();
int NetConnectionJoinSession(int sessionId, const char* pilotName, const char* callSign);
int NetConnectionCloseSession();
int NetConnectionConnectedAs();  // 0 none, 1 client, 2 host
bool NetConnectionConnected();
const QxMService_Struct* NetConnectionServiceInfo();
const QxMSession_Struct* NetConnectionSessionInfo();
const QxMPlayer_Struct* NetConnectionPlayerInfo();
int NetConnectionProcessIncoming(int budgetMs);
bool NetConnectionProcessOutgoing();
// Sends the record at once, guaranteed, as network message 3; the caller
// keeps the record. The references left on the message (0).
int NetConnectionSendMessage(const _UM_MESSAGE* message);
// The last network error's text; the error is cleared.
const char* NetConnectionLastError();
}
