// Helpers shared by the graphics tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/graphics/graphics.h"
#include "tests/support/testsupport.h"

namespace gfxtest {

using vextest::LogCapture;

inline uint8_t At8(Buffer& b, int x, int y) {
    return static_cast<uint8_t*>(b.GetMemoryPtr(true, true))[static_cast<size_t>(y) * b.Width() + x];
}
inline uint16_t At16(Buffer& b, int x, int y) {
    uint16_t v;
    std::memcpy(&v, static_cast<uint8_t*>(b.GetMemoryPtr(true, true)) + (static_cast<size_t>(y) * b.Width() + x) * 2,
                2);
    return v;
}
inline uint32_t At(Buffer& b, int x, int y) { return b.BytesPerPixel() == 1 ? At8(b, x, y) : At16(b, x, y); }
inline void Put(Buffer& b, int x, int y, uint32_t v) {
    auto* p = static_cast<uint8_t*>(b.GetMemoryPtr(true, true));
    if (b.BytesPerPixel() == 1)
        p[static_cast<size_t>(y) * b.Width() + x] = static_cast<uint8_t>(v);
    else
        std::memcpy(p + (static_cast<size_t>(y) * b.Width() + x) * 2, &v, 2);  // little-endian low half
}

// Gives every pixel a value that tells where it came from.
inline void Number(Buffer& b, uint32_t base = 1) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            Put(b, x, y, (base + y * 16 + x) & (b.BytesPerPixel() == 1 ? 0xFF : 0xFFFF));
}

// A palette whose entry i is (i, 255 - i, i / 2).
inline Palette Ramp() {
    Palette p(256);
    for (int i = 0; i < 256; ++i) p.SetEntry(i, {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0});
    return p;
}

}  // namespace gfxtest
