// The render archive (render.nob): resource 4011, the table of render-order
// ids; the render orders, entries of {uint32 kind, uint32 cell 0}; the
// flight palette (256 x R, G, B, flags); the colour-index table (a 4-byte
// header, then the palette index of every 5-6-5 colour) and the JPEG
// queue's table (the palette again). README.md gives the ids.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/nob/nobwriter.h"
#include "tools/terrain/terrwriter.h"

namespace renderwriter {

constexpr int32_t kIdBase = 4010;
constexpr int32_t kOrderTable = 4011, kOrder0 = 4013, kPalette = 4015, kColourIndex = 4017, kJpegTable = 4019;

// The order the flight runs: sun, virtual cockpit, world, cockpit, G-LOC,
// sound.
inline const std::vector<uint32_t> kDefaultOrder = {8, 4, 3, 5, 7, 6};

// The nearest palette entry of every 5-6-5 colour (squared distance, the
// first of equals).
std::vector<uint8_t> ColourIndexTable(const std::vector<terrwriter::Colour>& palette);

// The archive; orders beyond the first are written as they are given.
nob::Archive BuildArchive(const std::vector<terrwriter::Colour>& palette,
                          const std::vector<std::vector<uint32_t>>& orders = {kDefaultOrder});

}  // namespace renderwriter
