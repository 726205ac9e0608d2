// Fuzzes height files: each input is loaded as the heights of a page of a
// 33-sample terrain, attached to a second page, and released.
#include "engine/terrfile.h"
#include "fuzz/engine/fuzzfiles.h"
#include "tools/terrain/terrwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const fuzzfiles::Folder& folder = fuzzfiles::TheFolder();
    // The palette and descriptor are the writer's own and are saved once per process; only
    // page.hgt changes with the input. Height number 1 names that file and is the number both
    // loads below ask for.
    static const bool ready = [&] {
        terrwriter::Descriptor d;
        d.heights = {{1, "page.hgt"}};
        return terrwriter::SaveFile(folder.path + "/world.pal", terrwriter::WritePalette({{}})) &&
               terrwriter::SaveFile(folder.path + "/world.ter", terrwriter::WriteDescriptor(d));
    }();
    if (!ready) std::abort();
    folder.Write("page.hgt", bytes, size);
    // Counts blocks before the scene allocates any; its destructor compares on return, after the
    // tables and window are freed.
    fuzzfiles::NoLeftovers check;
    TerrainScene scene{};
    scene.engine = folder.engine;
    scene.samples = 2, scene.levels = 4;
    scene.window.width = scene.window.height = 16;
    scene.window.columnMask = scene.window.rowMask = 15;
    if (TerrainSceneAllocPageWindow(&scene) != kStatusOk) std::abort();
    if (TerrainSceneOpen(&scene, folder.search, "world.ter") != kStatusOk) std::abort();
    TerrainPage a{}, b{};
    if (TerrainPageLoadHeights(&scene, &a, 1) == kStatusOk) {
        const TerrainHeightData* d = a.heightData;
        if (d->side != 33) std::abort();
        unsigned sum = 0;
        // Reads all 1089 heights and normals, so that a block shorter than 33 * 33 shows up under
        // a sanitizer.
        for (int i = 0; i < 33 * 33; ++i) sum += d->heights->bytes[i] + d->normals->bytes[i];
        // The second page must share the first one's height block, not get its own.
        if (TerrainPageLoadHeights(&scene, &b, 1) != kStatusOk || b.heightData->heights != d->heights) std::abort();
        TerrainPageDetachHeights(&scene, &b);
        TerrainPageDetachHeights(&scene, &a);
        (void)sum;
    } else if (a.heightEntry || (a.flags & kPageLoaded)) {
        std::abort();
    }
    // Runs for accepted and refused files alike, or the block count would not match.
    TerrainSceneFreeFileTables(&scene);
    TerrainSceneFreePageWindow(&scene);
    return 0;
}
