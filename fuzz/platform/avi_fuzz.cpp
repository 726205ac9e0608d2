// Fuzzes the AVI reader: each input is a clip file, read and, when it
// reads, every frame's pixels touched.
#include <cstdint>

#include "outside/corekit/corekit.h"
#include "platform/avi.h"

namespace {
void Quiet(const char*, void*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        debug_set_sink(Quiet, nullptr);
        return true;
    }();
    (void)once;
    platform::AviClip clip;
    if (!platform::ReadAvi(data, size, "fuzz", &clip)) return 0;
    unsigned sum = 0;
    for (const auto& frame : clip.frames) {
        if (frame.size() != size_t(clip.width) * size_t(clip.height)) __builtin_trap();
        for (uint8_t p : frame) sum += p;
    }
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
