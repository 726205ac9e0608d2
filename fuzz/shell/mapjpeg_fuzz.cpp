// Fuzzes the JPEG reader of the theatre map's tiles: each input is decoded
// into a tile of the map's size, at once and through the queue.
#include <cstdint>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/jpeg/jpeg.h"

namespace {

constexpr int kTileSide = 128;

void Done(void* user, bool) { ++*static_cast<int*>(user); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const bool quiet = [] {
        debug_set_sink([](const char*, void*) {}, nullptr);
        return true;
    }();
    (void)quiet;
    std::vector<uint8_t> tile(kTileSide * kTileSide);
    JpegQueue::Source source;
    source.data = bytes;
    source.size = size;
    source.destination = tile.data();
    source.width = source.height = kTileSide;
    DecodeJpeg(source);
    int calls = 0;
    source.callback = Done;
    source.user = &calls;
    JpegQueue queue;
    if (queue.AddSource(source)) {
        while (queue.Pending() > 0) queue.Process(1, 5000000);
        if (calls != 1) __builtin_trap();
    }
    return 0;
}
