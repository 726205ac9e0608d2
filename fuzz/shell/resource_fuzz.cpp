// Fuzzes mounting and loading: each input is an archive file, mounted with
// preload, every entry loaded, requested through the default queue and
// read into a caller's block, then unmounted.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "outside/corekit/corekit.h"
#include "platform/arena.h"
#include "platform/clock.h"
#include "shell/resqueue.h"
#include "shell/resource.h"

namespace {

std::string ArchivePath() {
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/vexfuzz." + std::to_string(getpid()) + ".nob";
}

// Reads every byte, so that the sanitizer sees any block that is too short.
unsigned Touch(const void* data, int32_t size) {
    unsigned sum = 0;
    for (int32_t i = 0; i < size; ++i) sum += static_cast<const unsigned char*>(data)[i];
    return sum;
}

volatile unsigned sink;

void Finished(int id, void* data, void*) {
    if (data) sink = Touch(data, ResSize(id));
    ResFree(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const std::string path = [] {
        debug_open("/dev/null", false, 0);
        ResInit(timeGetTime, false, 0x4000, 200000);
        return ArchivePath();
    }();
    static const size_t blocksBefore = platform::LowArenaStatistics().liveBlocks;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, bytes, size) != ssize_t(size)) abort();
    close(fd);
    if (ResAdd(path.c_str(), 1) != RES_OK) return 0;
    for (ResEnumCursor cursor; ResEnumerate(&cursor);) {
        if (void* data = ResLoad(cursor.id)) {
            sink = Touch(data, ResSize(cursor.id));
            ResFree(data);
        }
        ResRequest(cursor.id, Finished, nullptr);
        ResRequest(kResMarker, Finished, nullptr);
    }
    ResProcessQueue(0);
    ResEnumCursor first;
    if (ResEnumerate(&first)) {
        void* block = ResAllocBlock(first.id);
        if (void* data = ResLoadInto(first.id, block)) ResFree(data);
        platform::LowFree(block);
    }
    ResRemove(path.c_str());
    ResProcessQueue(0);
    // Whatever was loaded went with the archive.
    if (platform::LowArenaStatistics().liveBlocks != blocksBefore) abort();
    return 0;
}
