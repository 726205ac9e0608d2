// Writes theatre-description archives into the fuzz corpus folder given as
// argument: the data set's own, and one with every game type's files,
// songs and render-part tables.
#include <cstdio>
#include <string>

#include "tools/lib/vextools.h"
#include "tools/theatre/descwriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: theatdesc_seeds <corpus folder>\n");
        return 2;
    }
    std::string text, error;
    descwriter::Description data;
    if (!vextools::ReadFile(std::string(VEX_SOURCE_DIR) + "/data/theatre/theatdesc.txt", text) ||
        !descwriter::Parse(text, data, &error)) {
        std::fprintf(stderr, "theatdesc_seeds: the data set's description: %s\n", error.c_str());
        return 1;
    }
    // The data set's ground map as theatretool makes it, over a slope.
    if (data.groundMapFromTerrain)
        descwriter::FillGroundMap(data, [](double x, double y, void*) { return int(x + y) / 4000 % 256; }, nullptr);
    descwriter::Description full = data;
    for (int t = 0; t < descwriter::Description::kGameTypes; ++t) {
        full.theatreFiles[t] = "t" + std::to_string(t) + ".thr";
        full.overlayFiles[t] = "o" + std::to_string(t) + ".thr";
        full.nodeGridFiles[t] = "g" + std::to_string(t) + ".bin";
    }
    full.languageFormat = "lang%s.dll";
    full.sideTableArchive = "sides.nob";
    full.songs = {{"one.mds", 1}, {"two.mds", 2}, {"three.mds", 3}};
    // Every table of the render part: an inline page table, a height image,
    // a ramp and a moving map.
    full.pageTable.assign(2 * size_t(full.uniqueColumns) * size_t(full.uniqueRows), 3);
    full.groundMapId = 700, full.mapImageWidth = 32, full.mapImageHeight = 16;
    full.heightImage.assign(32 * 16, 9);
    full.mapRamp = {40, 41, 42, 43};
    full.movingMapArchive = "map01.nob";
    full.mapTileRows = 3, full.mapTileColumns = 4, full.mapTileBase = 80000;
    const std::string folder = argv[1];
    int n = 0;
    for (const descwriter::Description* d : {&data, &full})
        if (!descwriter::BuildArchive(*d).Write(folder + "/desc" + std::to_string(n++) + ".nob", &error)) {
            std::fprintf(stderr, "theatdesc_seeds: %s\n", error.c_str());
            return 1;
        }
    return 0;
}
