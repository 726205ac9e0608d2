// Fuzzes terrain descriptors with their palette: the first two bytes give
// the palette file's length, the palette follows, the rest is the
// descriptor. A scene that opens is closed again.
#include "engine/terrfile.h"
#include "fuzz/engine/fuzzfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const fuzzfiles::Folder& folder = fuzzfiles::TheFolder();
    if (size < 2) return 0;
    size_t palette = std::min<size_t>(bytes[0] | bytes[1] << 8, size - 2);
    folder.Write("world.pal", bytes + 2, palette);
    folder.Write("world.ter", bytes + 2 + palette, size - 2 - palette);
    fuzzfiles::NoLeftovers check;
    TerrainScene scene{};
    scene.samples = 2, scene.levels = 4;
    scene.window.width = scene.window.height = 16;
    scene.window.columnMask = scene.window.rowMask = 15;
    if (TerrainSceneAllocPageWindow(&scene) != kStatusOk) std::abort();
    EngineStatus status = TerrainSceneOpen(&scene, folder.search, "world.ter");
    if (status == kStatusOk) {
        if (!(scene.flags & kSceneOpen) || scene.samples < 2 || scene.samples > kTerrainMaxSamples ||
            scene.worldColumns < 1 || !(scene.pageSize > 0) || scene.paletteCount < 1 || scene.paletteCount > 256)
            std::abort();
    } else if (scene.heightTable || scene.textureTable || (scene.flags & kSceneOpen)) {
        std::abort();
    }
    TerrainSceneFreeFileTables(&scene);
    TerrainSceneFreePageWindow(&scene);
    return 0;
}
