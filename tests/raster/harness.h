// A memory target with guard bytes all round (before, after and at the end
// of every row), the palette-derived tables as the render context builds
// them, and small helpers the raster tests share.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/raster.h"

namespace rastertest {

constexpr uint8_t kGuard = 0xA5;

class MemoryTarget {
public:
    // pitchInPixels: the pitch field counts pixels (direct-colour members).
    MemoryTarget(int width, int height, int bytesPerPixel, bool pitchInPixels = false, int rowPad = 12);

    RasterTarget& target() { return target_; }
    const RasterTarget& target() const { return target_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Sets every pixel to value and every guard byte to the guard pattern.
    void Fill(uint32_t value);
    bool GuardsIntact() const;
    uint32_t At(int x, int y) const;
    void Set(int x, int y, uint32_t value);
    // The pixels, rows packed.
    std::vector<uint8_t> Packed() const;

private:
    uint8_t* Row(int y) { return memory_.data() + start_ + static_cast<size_t>(y) * rowBytes_; }
    const uint8_t* Row(int y) const { return memory_.data() + start_ + static_cast<size_t>(y) * rowBytes_; }

    int width_, height_, bytes_;
    size_t start_;
    int rowBytes_;
    std::vector<uint8_t> memory_;
    RasterTarget target_{};
};

void SetChannels565(RasterTarget& t);
void SetChannels555(RasterTarget& t);

// ---- the palette-derived tables -------------------------------------------------------

struct Rgb {
    uint8_t r, g, b;
};

// A fixed palette: a colour cube, a grey ramp and a few strong colours.
const std::vector<Rgb>& TestPalette();
// The palette as 16-bit pixels (5-6-5 or 5-5-5).
std::vector<uint16_t> Palette16(const std::vector<Rgb>& palette, bool is565);
// 256 rows of channel ramps for channel widths r, g, b bits.
std::vector<uint8_t> LightTable16(int rbits, int gbits, int bbits);
// 16 steps of the palette brightened by 1 + s L / 15, mapped to the nearest entry.
std::vector<uint8_t> LightTable8(const std::vector<Rgb>& palette, float level);
// Every palette entry at 256 intensities as 5-6-5 pixels.
std::vector<uint16_t> ShadeTable16(const std::vector<Rgb>& palette);
// Every 5-6-5 colour mapped to its nearest palette entry.
std::vector<uint8_t> ColourIndexTable(const std::vector<Rgb>& palette);

// The shared tables, built once.
struct Tables {
    std::vector<uint16_t> palette565;
    std::vector<uint8_t> light565;
    std::vector<uint8_t> light8;
    std::vector<uint16_t> shade16;
    std::vector<uint8_t> colourIndex;
};
const Tables& SharedTables();

// A vertex from pixel-free 1/32 units.
inline RasterVertex Vertex(int32_t x, int32_t y, float u = 0, float v = 0, float shade = 0, float opacity = 0) {
    return {x, y, 0.0f, u, v, shade, opacity};
}

}  // namespace rastertest
