// Fuzzes the object-type table reader: each input is an archive, mounted,
// its resource 2001 loaded as the database loads it and read into the type
// table, which is then freed.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/support/resstart.h"
#include "shell/resource.h"
#include "world/wod.h"

namespace {

std::string ArchivePath() {
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/vexfuzz.wod." + std::to_string(getpid()) + ".nob";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = ArchivePath();
    if (!vexfuzz::StartResources()) return 0;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    if (ResAdd(path.c_str(), 0) >= 0) {
        if (void* resource = ResLoad(WOD::kTableResource)) {
            const char* error = nullptr;
            WOD::ReadTable(resource, static_cast<size_t>(ResSize(WOD::kTableResource)), &error);
            WOD::FreeTable();
            ResFree(resource);
        }
        ResRemove(path.c_str());
    }
    unlink(path.c_str());
    return 0;
}
