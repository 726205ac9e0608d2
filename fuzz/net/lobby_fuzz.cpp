// Fuzzes the lobby messages: each input becomes a 304-byte lobby message of
// one of the subtypes 0-8 (or any, or of another length), handed to the
// network manager of a host that controls the game and of a client, each
// with its own lobby objects, as if from the other.
#include <cstdint>
#include <cstring>

#include "net/uinetman.h"
#include "outside/corekit/corekit.h"
#include "outside/lobbykit/lobbykit.h"
#include "tests/net/peers.h"

namespace {

void Quiet(const char*, void*) {}

struct Machine {
    explicit Machine(const char* call) : peer(call, &manager) { manager.SetNetConnection(&peer.connection); }
    UINetManager manager;
    nettest::Peer peer;
};

struct Lobbies {
    Machine host{"host"};
    Machine client{"client"};
    Lobbies() {
        host.peer.Host();
        client.peer.Join();
        for (int i = 0; i < 3; ++i)
            for (Machine* m : {&host, &client}) m->peer.Pump();
        NetPlayer* me = host.manager.Game()->PlayerJoinedSession(host.peer.connection.LocalId(), "p", "host", true);
        if (me) me->SetController(true);
        host.manager.Game()->PlayerJoinedSession(client.peer.connection.LocalId(), "p", "client", true);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (debug_set_sink(&Quiet, nullptr), true);
    (void)quiet;
    static Lobbies lobbies;
    if (size < 2) return 0;
    uint8_t message[lobby::kMessageSize + 8] = {};
    const size_t body = size - 2 < sizeof message - 4 ? size - 2 : sizeof message - 4;
    std::memcpy(message + 4, data + 2, body);
    // Mostly a well-formed subtype to everyone, so the records are reached.
    const int32_t subtype = data[0] < 230 ? data[0] % 9 : static_cast<int32_t>(data[0]) * 1000;
    std::memcpy(message, &subtype, 4);
    if (data[1] & 1) {
        const int32_t everyone = lobby::kEveryone;
        std::memcpy(message + 8, &everyone, 4);
    }
    const int length = (data[1] & 2) ? static_cast<int>(body + 4) : lobby::kMessageSize;
    const NetMessage lobbyMessage(NetMessage::kUserInterface, WOID::Null(), 0, message, length, true);
    const int host = lobbies.host.peer.connection.LocalId();
    const int client = lobbies.client.peer.connection.LocalId();
    lobbies.host.manager.ReceiveMessage(lobbyMessage, client);
    lobbies.client.manager.ReceiveMessage(lobbyMessage, host);
    for (int i = 0; i < 2; ++i)
        for (Machine* m : {&lobbies.host, &lobbies.client}) {
            m->peer.connection.ProcessOutgoing();
            m->peer.Pump();
        }
    lobbies.host.manager.Chat()->Reset();
    lobbies.client.manager.Chat()->Reset();
    return 0;
}
