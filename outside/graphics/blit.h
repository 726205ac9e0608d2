// The pixel loops behind buffer blits and clears (internal to the library).
#pragma once

#include <cstdint>

#include "outside/graphics/buffer.h"

namespace graphics {

// Packed top-down rows: pitch = width * bytes.
struct PixelRows {
    uint8_t* data = nullptr;
    int width = 0, height = 0, bytes = 1;
};

struct BlitColors {
    const uint16_t* colors = nullptr;  // 8-bit source onto a 16-bit target
    const uint8_t* skip = nullptr;     // 8-bit source: non-zero for keyed indices
    int key16 = -1;                    // 16-bit source: the keyed pixel, -1 none
    const Palette* nearest = nullptr;  // 16-bit source onto an 8-bit target
    int format16 = kFormat565;         // the 16-bit source's format
};

// Copies source rectangle s onto destination rectangle d, scaling (nearest
// pixel) when their sizes differ. Only pixels inside both buffers are read
// or written. Supported: 8 onto 8, 8 onto 16 (through colors), 16 onto 16,
// 16 onto 8 (the nearest palette entry).
void BlitPixels(const PixelRows& src, BufferRect s, const PixelRows& dst, BufferRect d, const BlitColors& c);

// Fills rectangle r (clipped to the rows) with the pixel.
void FillPixels(const PixelRows& dst, BufferRect r, uint32_t pixel);

}  // namespace graphics
