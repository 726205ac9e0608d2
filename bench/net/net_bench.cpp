// The network work of a frame: a message's wire form both ways beside a
// plain copy, the receive path over 1,000 datagrams with every check, and a
// flush of 8 players' states.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "net/demux.h"
#include "net/wire.h"
#include "outside/corekit/corekit.h"
#include "tests/net/peers.h"

namespace {

// Times the wire form of messages and the host's receive and send paths over peers in one process.
// Session connects a host and its clients and gives each an object; the benchmarks then queue
// states, time one step, and drain the results with the clock paused, so that no queue grows from
// round to round. Debug output goes to the empty sink here, which keeps printing out of the
// figures.
void Quiet(const char*, void*) {}

// Type 14 carries an object state with an identity matrix, so its content is a well-formed
// rotation; any other type gets a lobby-sized payload filled with ones.
std::vector<uint8_t> Payload(int type) {
    std::vector<uint8_t> payload(type == 14 ? netwire::kStateLength : netwire::kLobbyLength, 1);
    if (type == 14) {
        netwire::ObjectState s;
        s.matrix[0] = s.matrix[4] = s.matrix[8] = 1;
        netwire::WriteState(s, payload.data());
    }
    return payload;
}

void BM_SerialiseParse(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    const std::vector<uint8_t> payload = Payload(type);
    uint8_t wire[1024];
    for (auto _ : state) {
        NetMessage m(static_cast<uint8_t>(type), WOID::FromWord(0x160011), 1234, payload.data(),
                     static_cast<int>(payload.size()), false);
        // Goes in as the room in the buffer and comes back as the bytes used, which Parse then
        // takes as the message's length.
        int length = sizeof wire;
        m.Serialise(wire, &length);
        NetMessage back = NetMessage::Parse(wire, length);
        benchmark::DoNotOptimize(back.Payload());
    }
}
BENCHMARK(BM_SerialiseParse)->Arg(14)->Arg(3);

// The plain baseline: the same bytes copied out and back.
void BM_Memcpy(benchmark::State& state) {
    const std::vector<uint8_t> payload = Payload(static_cast<int>(state.range(0)));
    uint8_t wire[1024], back[1024];
    for (auto _ : state) {
        std::memcpy(wire + 9, payload.data(), payload.size());
        std::memcpy(back, wire, payload.size() + 9);
        benchmark::DoNotOptimize(back);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy)->Arg(14)->Arg(3);

struct Session {
    std::unique_ptr<nettest::Peer> host;
    std::vector<std::unique_ptr<nettest::Peer>> clients;
    explicit Session(int clientCount) {
        host = std::make_unique<nettest::Peer>("host");
        host->Host();
        for (int i = 0; i < clientCount; ++i) {
            clients.push_back(std::make_unique<nettest::Peer>("c"));
            clients.back()->Join();
            // Two rounds after each join let requests and answers pass both ways before the next
            // client comes.
            for (int round = 0; round < 2; ++round) {
                host->Pump();
                for (auto& c : clients) c->Pump();
            }
        }
        std::vector<nettest::Peer*> all{host.get()};
        for (auto& c : clients) all.push_back(c.get());
        // Every peer's world gets every peer's object, with the flag set for its own. The host has
        // member 10 and client k has 11 + k, which is why the benchmarks below send 11 from the
        // first client and 10 from the host.
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = 0; j < all.size(); ++j)
                all[j]->world.Add(nettest::Member(10 + static_cast<int>(i), 0), i == j);
        // Starts at 1, as entry 0 is the host itself.
        for (size_t i = 1; i < all.size(); ++i)
            host->connection.SetPlayerObjectID(all[i]->connection.LocalId(),
                                               nettest::Member(10 + static_cast<int>(i), 0));
    }
};

// 1,000 states from one client to a host, each checked, handed on and
// queued for the relay to the six other clients.
void BM_DemuxProcess(benchmark::State& state) {
    debug_set_sink(&Quiet, nullptr);
    Session session(7);
    nettest::Peer& sender = *session.clients[0];
    const std::vector<uint8_t> payload = Payload(14);
    const NetMessage m(14, nettest::Member(11, 0), 0, payload.data(), static_cast<int>(payload.size()), false);
    for (auto _ : state) {
        state.PauseTiming();
        // Sending is left out of the time; the host's Pump alone is measured.
        for (int i = 0; i < 1000; ++i) sender.connection.Send(m, mplink::kHostId, 0);
        state.ResumeTiming();
        session.host->Pump();
        state.PauseTiming();
        // Flushes the relayed states and lets the clients take them, so the next round starts with
        // empty queues.
        session.host->connection.ProcessOutgoing();
        for (auto& c : session.clients) c->Pump();
        session.host->clock.now += 1000;  // a second per round: under the flood cap
        state.ResumeTiming();
    }
}

// The host's flush of 50 queued states to each of 7 clients (8 players).
void BM_Flush(benchmark::State& state) {
    debug_set_sink(&Quiet, nullptr);
    Session session(7);
    const std::vector<uint8_t> payload = Payload(14);
    const NetMessage m(14, nettest::Member(10, 0), 0, payload.data(), static_cast<int>(payload.size()), false);
    for (auto _ : state) {
        state.PauseTiming();
        // Queues the states without timing them; the flush below is what is measured.
        for (int i = 0; i < 50; ++i) session.host->connection.Broadcast(m, -1, 1);
        state.ResumeTiming();
        session.host->connection.ProcessOutgoing();
        state.PauseTiming();
        for (auto& c : session.clients) c->Pump();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_DemuxProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Flush)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
