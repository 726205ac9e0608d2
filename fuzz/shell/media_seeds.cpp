// Writes the data set's songs (song_fuzz) or its theatre map tiles
// (mapjpeg_fuzz) into the fuzz corpus folder given as argument.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "outside/corekit/corekit.h"
#include "platform/clock.h"
#include "shell/resource.h"

namespace {

bool Save(const std::string& path, const void* bytes, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// Every .mds file of the data set, as it stands.
int Songs(const std::string& data, const std::string& corpus) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        if (entry.path().extension() != ".mds") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!Save(corpus + "/" + entry.path().filename().string(), bytes.data(), bytes.size())) return 1;
        ++n;
    }
    return n > 0 ? 0 : 1;
}

// The JPEG tiles of the theatre map archive (ids base + 1, + 3, ...).
int MapTiles(const std::string& data, const std::string& corpus) {
    constexpr int kFirstTile = 80001;
    if (!ResInit(timeGetTime, false, 0x4000, 200000) || ResAdd((data + "/map01.nob").c_str(), 0) < 0) return 1;
    int n = 0;
    for (int id = kFirstTile; id < kFirstTile + 2 * 64; id += 2) {
        void* tile = ResLoad(id);
        if (!tile) break;
        const bool saved = Save(corpus + "/tile" + std::to_string(id) + ".jpg", tile, size_t(ResSize(id)));
        ResFree(tile);
        if (!saved) return 1;
        ++n;
    }
    ResTerm();
    return n > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string corpus = argv[1];
    const int result = std::string(VEX_SEEDS) == "songs" ? Songs(VEX_DATA_SET, corpus) : MapTiles(VEX_DATA_SET, corpus);
    if (result != 0) std::fprintf(stderr, "%s: nothing to seed from %s\n", argv[0], VEX_DATA_SET);
    return result;
}
