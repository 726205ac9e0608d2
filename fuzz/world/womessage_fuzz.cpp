// Fuzzes network message handling: each input is a type byte and a payload,
// handed to a local object with a controller and to a remote player's one.
#include <cstdint>

#include "control/static.h"
#include "net/msg.h"
#include "outside/corekit/corekit.h"
#include "tests/world/thing.h"

namespace {

void Quiet(const char*, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (debug_set_sink(&Quiet, nullptr), true);
    (void)quiet;
    if (size == 0) return 0;
    const NetMessage message(data[0], WOID(), 0, data + 1, static_cast<int>(size - 1), false);
    Static controller(nullptr, nullptr);
    wotest::Thing local(1, &controller, nullptr, nullptr);
    wotest::Thing remote(1, &controller, nullptr, nullptr);
    remote.Flags().SetState(WOFlags::kLocal, false);
    remote.Flags().SetState(WOFlags::kPlayer, true);
    local.ReceiveMessage(message);
    remote.ReceiveMessage(message);
    return 0;
}
