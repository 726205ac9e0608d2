#include "net/netconn.h"

NetConnection* g_NetConnection = nullptr;

NetConnection::NetConnection(NetConnectionOwner* owner) : owner_(owner) {}

NetConnection::~NetConnection() { CloseSession(); }

bool NetConnection::NetworkExists() {
    int count = 0;
    GetServices(&count);
    return count > 0;
}

const QxMService_Struct* NetConnection::GetServices(int* count) {
    *count = 0;
    return nullptr;
}

bool NetConnection::OpenService(int, const char*) { return false; }

void NetConnection::CloseService() { CloseSession(); }

const QxMSession_Struct* NetConnection::GetSessions(int* count) {
    *count = 0;
    return nullptr;
}

const QxMSession_Struct* NetConnection::GetSessionInfo(int) {
    lastError_.SetRaw(NetError::kNoSessionList);
    return nullptr;
}

const QxMPlayer_Struct* NetConnection::GetSessionPlayers(int, int* count) {
    *count = 0;
    lastError_.SetRaw(NetError::kNoPlayerList);
    return nullptr;
}

const QxMPlayer_Struct* NetConnection::GetCurrentPlayers(int* count) {
    *count = 0;
    lastError_.SetRaw(NetError::kNoPlayerList);
    return nullptr;
}

bool NetConnection::SessionFull(int) { return true; }

// Without a transport a session can be neither created nor joined: the
// error of bad arguments, as for a missing name.
bool NetConnection::CreateSession(const char*, int, int, const char*, int, int, int, const char*, const char*) {
    lastError_.SetRaw(NetError::kBadArguments);
    return false;
}

bool NetConnection::JoinSession(int, const char*, const char*) {
    lastError_.SetRaw(NetError::kBadArguments);
    return false;
}

bool NetConnection::LockSession() {
    // The transport's StopJoin comes with it; a host has nothing to stop yet.
    return state_ == kHost;
}

bool NetConnection::CloseSession() { return false; }

int NetConnection::ProcessIncoming(int) { return 0; }

bool NetConnection::ProcessOutgoing() { return true; }

void NetConnection::Send(NetMessage*, int, int) {}

NetError NetConnection::LastError() {
    const NetError error = lastError_;
    lastError_.Clear();
    return error;
}
