// What the terrain file fuzz targets share: a quiet log, an engine root, a
// search path over a private folder, and a check that every engine block
// made for an input went again.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/search.h"
#include "engine/system.h"
#include "outside/corekit/corekit.h"
#include "platform/arena.h"

namespace fuzzfiles {

struct Folder {
    std::string path;
    EngineSystem* engine = nullptr;
    SearchPath* search = nullptr;

    Folder() {
        debug_open("/dev/null", false, 0);
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        path = std::string(base) + "/vexfuzz." + std::to_string(getpid());
        std::string command = "mkdir -p " + path;
        if (std::system(command.c_str()) != 0 || EngineSystemCreate(&engine) != kStatusOk ||
            SearchPathCreate(engine, (path + "/").c_str(), 0, &search) != kStatusOk)
            std::abort();
    }

    void Write(const char* name, const uint8_t* bytes, size_t size) const {
        FILE* file = std::fopen((path + "/" + name).c_str(), "wb");
        if (!file || std::fwrite(bytes, 1, size, file) != size) std::abort();
        std::fclose(file);
    }
};

inline const Folder& TheFolder() {
    static const Folder folder;
    return folder;
}

// Aborts when an input left engine blocks behind.
class NoLeftovers {
public:
    NoLeftovers() : before_(platform::LowArenaStatistics().liveBlocks) {}
    ~NoLeftovers() {
        if (platform::LowArenaStatistics().liveBlocks != before_) std::abort();
    }

private:
    size_t before_;
};

}  // namespace fuzzfiles
