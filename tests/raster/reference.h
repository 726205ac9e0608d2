// A slow reference of both walks, written from their definitions: the row
// range, the edges stepped from their first rows, the columns by exact
// floor division, and the values stepped from the long edge's pixel. It
// knows nothing of targets: it lists every covered pixel inside a window.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/raster.h"

namespace rastertest {

struct Sample {
    int64_t x, y;
    uint32_t u, v, shade, alpha;  // 16.16
};

struct Window {
    int64_t left, top, right, bottom;  // right and bottom exclusive
};

struct ReferenceResult {
    std::vector<Sample> samples;
    int ditherLevel = 0;      // 8-bit walk with dither
    bool rightwards = false;  // 8-bit walk: the long edge is on the left
};

// The 16-bit walk: values interpolates u, v and shade with the sliver rule;
// without it the triangle is filled flat.
ReferenceResult Reference16(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, bool values,
                            const Window& window);

// The 8-bit edge set-up: shade and alpha slots interpolated when asked; the
// blend set-up limits u first.
struct Setup8 {
    bool shade = false, alpha = false, dither = false, blendLimit = false;
};
ReferenceResult Reference8(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, const Setup8& setup,
                           const Window& window);

}  // namespace rastertest
