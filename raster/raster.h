// The records every triangle filler reads and the filler signature.
//
// These records live in memory only, so they are native: the target holds a
// real pointer, and the display device and the cockpit's own targets begin
// with a RasterTarget.
#pragma once

#include <cstdint>

// One screen-space vertex. Positions are in 1/32 pixel (column c is sampled
// at x = 32 c, row r at y = 32 r, y growing downwards); u, v and shade are in
// 1/32 units and truncated toward zero by the fillers.
struct RasterVertex {
    int32_t x;
    int32_t y;
    float q;        // 1/w, for the front ends' subdivision; no filler reads it
    float u;        // 1/32 texel
    float v;        // 1/32 texel
    float shade;    // 1/32 level; shade / 32 picks the table row
    float opacity;  // 1/32 level, read by the translucent and blend set-ups
};
static_assert(sizeof(RasterVertex) == 28);

// The locked buffer drawn into. Only the 16-bit lit, lit keyed, shaded-flat
// and table members read the channel fields; width and height bound every
// write (members clip to them).
struct RasterTarget {
    uint8_t* pixels;   // first pixel of the top row
    int32_t pitch;     // bytes between rows (pixels, for the direct-colour members)
    int32_t bits1, mask1, shift1;
    int32_t bits2, mask2, shift2;
    int32_t bits3, mask3, shift3;
    int32_t width;     // pixels per row
    int32_t height;    // rows
};

// Draws one triangle, or nothing when it faces away, has no area or covers
// no sample row. texels, table and extra carry what the member's kind reads
// (see fillers.h); the result means nothing.
using TriangleFiller = int32_t (*)(const RasterVertex* v0, const RasterVertex* v1, const RasterVertex* v2,
                                   const RasterTarget* target, const void* texels, const void* table,
                                   const void* extra);

// The key under which a textured member of a given texture size is found.
constexpr uint32_t TextureSizeKey(uint32_t width, uint32_t height) { return width | height << 10; }
