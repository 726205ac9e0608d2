// Fuzzes the transport's frame reader: the input is a stream of frames,
// each a 2-byte length and its bytes, read one by one and handed by a
// client to a loopback host, which drains what it took.
#include <cstdint>
#include <cstring>

#include "outside/corekit/corekit.h"
#include "outside/mplink5/mplink5.h"

namespace {

void Quiet(const char*, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (debug_set_sink(&Quiet, nullptr), true);
    (void)quiet;
    CQxMulti host, client;
    host.InitService(2, "fuzz");
    client.InitService(2, "fuzz");
    QxMSession_Struct session{};
    session.maxPlayers = 8;
    QxMPlayer_Struct hostPlayer{}, clientPlayer{};
    if (host.CreateAndJoin(&session, &hostPlayer) != mplink::kOk) return 0;
    if (client.OpenAndJoin(session.id, nullptr, &clientPlayer) != mplink::kOk) return 0;
    size_t at = 0;
    while (at + 2 <= size) {
        const int length = data[at] | (data[at + 1] << 8);
        at += 2;
        const int take = static_cast<int>(size - at) < length ? static_cast<int>(size - at) : length;
        mplink::Frame frame;
        mplink::ReadFrame(data + at, take, &frame);
        client.SendRawFrame(data + at, take);
        at += static_cast<size_t>(take);
    }
    host.ReceiveAll(0);
    uint8_t buffer[1024];
    for (int guard = 0; guard < 100000; ++guard) {
        int length = sizeof buffer, from = 0, to = 0;
        uint32_t stamp = 0;
        if (host.GetTop(buffer, &length, &from, &to, &stamp) == mplink::kEmpty) break;
    }
    return 0;
}
