// Fuzzes the receive path: each input is one datagram, parsed and handed to
// the demultiplexer of a host and of a client (with doubles of the world),
// as if from a client and from the host.
#include <cstdint>
#include <memory>

#include "net/demux.h"
#include "net/msg.h"
#include "outside/corekit/corekit.h"
#include "tests/net/peers.h"

namespace {

void Quiet(const char*, void*) {}

struct Peers {
    nettest::Peer host{"host"};
    nettest::Peer client{"client"};
    nettest::Peer other{"other"};
    std::unique_ptr<Demux> hostDemux, clientDemux;
    Peers() {
        host.Host();
        client.Join();
        other.Join();
        for (int i = 0; i < 3; ++i)
            for (nettest::Peer* p : {&host, &client, &other}) p->Pump();
        for (nettest::Peer* p : {&host, &client, &other}) {
            p->world.Add(nettest::Member(10, 0), p == &host);
            p->world.Add(nettest::Member(11, 0), p == &client);
            p->world.Add(nettest::Member(12, 0), p == &other);
            p->connection.SetInFlight(true);
            p->world.generation = 5;
        }
        host.connection.SetPlayerObjectID(client.connection.LocalId(), nettest::Member(11, 0));
        host.connection.SetPlayerObjectID(other.connection.LocalId(), nettest::Member(12, 0));
        hostDemux = std::make_unique<Demux>(&host.connection, host.connection.Transport(), true);
        clientDemux = std::make_unique<Demux>(&client.connection, client.connection.Transport(), false);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (debug_set_sink(&Quiet, nullptr), true);
    (void)quiet;
    static Peers peers;
    const NetMessage message = NetMessage::Parse(data, static_cast<int>(size));
    if (message.Empty()) return 0;
    const int client = peers.client.connection.LocalId();
    const int host = peers.host.connection.LocalId();
    peers.hostDemux->Dispatch(message, client, host, 0);
    peers.clientDemux->Dispatch(message, host, client, 0);
    peers.clientDemux->Dispatch(message, peers.other.connection.LocalId(), client, 0);
    // What the host relayed leaves, and the others drain it.
    peers.host.connection.ProcessOutgoing();
    peers.client.connection.ProcessOutgoing();
    peers.other.Pump();
    peers.client.Pump();
    for (nettest::Peer* p : {&peers.host, &peers.client, &peers.other}) {
        p->world.calls.clear();
        p->world.progress.clear();
    }
    return 0;
}
