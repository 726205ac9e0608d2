// The default terrain world from its readable source (README.md): heights
// from closed-form features over a world that repeats, one texture set per
// page with its border and number drawn in, and the descriptor naming all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/terrain/terrwriter.h"

namespace terrwriter {

struct WorldSpec {
    int columns = 16, rows = 16;
    int pageSize = 1000;
    int samples = 33;
    int heightScale = 2550;
    int ground = 20;  // height byte of the open ground
    struct Box {
        int column0 = 0, row0 = 0, column1 = 0, row1 = 0;  // pages [column0, column1) x [row0, row1)
    };
    Box plateau;
    int plateauHeight = 0, plateauRamp = 1;  // byte; ramp width in samples
    int ridgeCentre = -1, ridgeHalfWidth = 0;  // global sample column; rises one byte a sample
    Box hills;
    int hillAmplitude = 0, hillPeriod = 64;  // bytes; samples
    int fineColumn = -1, fineRow = -1, fineBump = 0;  // the page stored at twice the samples
    int tgaColumn = -1, tgaRow = -1;
    int twoPlaneColumn = -1, twoPlaneRow = -1;
};

// false, with the line and why, on a malformed source.
bool ParseWorld(std::string_view text, WorldSpec& spec, std::string& error);

// The height byte at global sample (x, y), the world repeating.
int WorldHeight(const WorldSpec& spec, int x, int y);
// The samples of the fine page at twice the resolution (side 2 (samples - 1) + 1).
std::vector<uint8_t> FinePageHeights(const WorldSpec& spec);
// The height id of a page; pages flat at one byte share one id.
int WorldHeightId(const WorldSpec& spec, int column, int row);
int WorldTextureId(const WorldSpec& spec, int column, int row);

// The 256-entry palette of the world.
std::vector<Colour> WorldPalette();
// The side x side index picture of a page's texture level: a checkerboard
// with the page's border and number, or for water the sea's swell.
std::vector<uint8_t> PageTexture(int column, int row, int side, bool water = false);

struct WorldFile {
    std::string name;
    std::vector<uint8_t> bytes;
};
// Every file of the world; "world.ter" is the descriptor.
std::vector<WorldFile> BuildWorld(const WorldSpec& spec);

}  // namespace terrwriter
