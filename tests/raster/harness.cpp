/*
 * Provides the memory that fillers draw into and the lookup tables they read. A target is one byte
 * vector holding margins, padded rows and pixels; its constructor aligns the first row and points
 * the raster descriptor into the vector, and its accessors reach pixels through the same row
 * arithmetic. The tables all derive from one fixed palette, and the shared set is computed on
 * first use and then reused, because the nearest-colour searches are long.
 */
#include "tests/raster/harness.h"

#include <algorithm>
#include <cmath>

namespace rastertest {

namespace {
constexpr size_t kMargin = 64;
}

MemoryTarget::MemoryTarget(int width, int height, int bytesPerPixel, bool pitchInPixels, int rowPad)
    : width_(width), height_(height), bytes_(bytesPerPixel) {
    // Rows are rounded up to a multiple of four bytes, so the pitch also divides evenly for 2-byte
    // pixels. A 96-pixel row at 1 byte with the default pad takes 96 + 12 = 108 bytes, the last 12
    // of them guards.
    rowBytes_ = (width * bytesPerPixel + rowPad + 3) & ~3;
    memory_.assign(2 * kMargin + 16 + static_cast<size_t>(rowBytes_) * height, kGuard);
    size_t misalign = reinterpret_cast<uintptr_t>(memory_.data() + kMargin) & 15;
    // Moves the first pixel up to a 16-byte boundary. The shift is at most 15, which the 16 spare
    // bytes in the allocation absorb, so at least 64 guard bytes remain on either side.
    start_ = kMargin + (misalign ? 16 - misalign : 0);
    // The descriptor points into memory_, so the vector must not be resized after this.
    target_.pixels = memory_.data() + start_;
    target_.pitch = pitchInPixels ? rowBytes_ / bytesPerPixel : rowBytes_;
    target_.width = width;
    target_.height = height;
    SetChannels565(target_);
    Fill(0);
}

void MemoryTarget::Fill(uint32_t value) {
    // Guards go over the whole block first and pixels second; the other order would wipe the
    // pixels.
    std::fill(memory_.begin(), memory_.end(), kGuard);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) Set(x, y, value);
}

bool MemoryTarget::GuardsIntact() const {
    const uint8_t* first = Row(0);
    for (const uint8_t* p = memory_.data(); p < first; ++p)
        if (*p != kGuard) return false;
    for (int y = 0; y < height_; ++y) {
        const uint8_t* row = Row(y);
        for (int i = width_ * bytes_; i < rowBytes_; ++i)
            if (row[i] != kGuard) return false;
    }
    // Starts after the last row's padding, which the loop above has covered, and runs to the end
    // of the allocation.
    for (const uint8_t* p = Row(0) + static_cast<size_t>(rowBytes_) * height_; p < memory_.data() + memory_.size(); ++p)
        if (*p != kGuard) return false;
    return true;
}

// Coordinates are not checked: x and y must lie inside the target, or the read lands in guard
// bytes or outside the block.
uint32_t MemoryTarget::At(int x, int y) const {
    const uint8_t* p = Row(y) + x * bytes_;
    if (bytes_ == 1) return *p;
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void MemoryTarget::Set(int x, int y, uint32_t value) {
    uint8_t* p = Row(y) + x * bytes_;
    if (bytes_ == 1) {
        *p = static_cast<uint8_t>(value);
    } else {
        uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(p, &v, 2);
    }
}

std::vector<uint8_t> MemoryTarget::Packed() const {
    std::vector<uint8_t> out;
    for (int y = 0; y < height_; ++y) out.insert(out.end(), Row(y), Row(y) + width_ * bytes_);
    return out;
}

void SetChannels565(RasterTarget& t) {
    t.bits1 = 5, t.mask1 = 0xF800, t.shift1 = 11;
    t.bits2 = 6, t.mask2 = 0x07E0, t.shift2 = 5;
    t.bits3 = 5, t.mask3 = 0x001F, t.shift3 = 0;
}

void SetChannels555(RasterTarget& t) {
    t.bits1 = 5, t.mask1 = 0x7C00, t.shift1 = 10;
    t.bits2 = 5, t.mask2 = 0x03E0, t.shift2 = 5;
    t.bits3 = 5, t.mask3 = 0x001F, t.shift3 = 0;
}

// Cube entry (r, g, b) sits at 36r + 6g + b, so 0 is black and 215 is white; tests use these
// indices directly. The remaining 40 entries follow, and their grey value wraps at 8 bits: i = 37
// gives 262, stored as 6.
const std::vector<Rgb>& TestPalette() {
    static const std::vector<Rgb> palette = [] {
        std::vector<Rgb> p;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) p.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)});
        for (int i = 0; p.size() < 256; ++i) {
            uint8_t grey = uint8_t(i * 7 + 3);
            p.push_back(i % 4 == 3 ? Rgb{uint8_t(255 - grey), grey, uint8_t(grey / 2)} : Rgb{grey, grey, grey});
        }
        return p;
    }();
    return palette;
}

std::vector<uint16_t> Palette16(const std::vector<Rgb>& palette, bool is565) {
    std::vector<uint16_t> out;
    for (const Rgb& c : palette) {
        out.push_back(is565 ? uint16_t((c.r & 0xF8) << 8 | (c.g & 0xFC) << 3 | c.b >> 3)
                            : uint16_t((c.r & 0xF8) << 7 | (c.g & 0xF8) << 2 | c.b >> 3));
    }
    return out;
}

std::vector<uint8_t> LightTable16(int rbits, int gbits, int bbits) {
    std::vector<uint8_t> table(256 * 256, 0);
    for (int k = 0; k < 256; ++k) {
        float h = static_cast<float>(k) / 255.0f;
        uint8_t* row = table.data() + 256 * k;
        int at = 0;
        // Appends one channel's ramp to the row. In row 128, entry 31 becomes 31 * 128 / 255 =
        // 15.56, cut to 15. The third ramp starts after the first two, at 96 for 5-6-5 and at 64
        // for 5-5-5.
        auto ramp = [&](int entries, int bits) {
            int largest = (1 << bits) - 1;
            for (int j = 0; j < entries; ++j)
                row[at++] = static_cast<uint8_t>(std::min(static_cast<int>(static_cast<float>(j) * h), largest));
        };
        ramp(1 << rbits, rbits);
        ramp(1 << gbits, gbits);
        ramp(32, bbits);
    }
    return table;
}

namespace {

// Uses the sum of channel differences. The strict comparison keeps the lowest index among equals,
// so a duplicate colour resolves to its first entry.
int NearestColour(const std::vector<Rgb>& palette, int r, int g, int b) {
    double best = 4294967295.0;
    int found = 0;
    for (size_t i = 0; i < palette.size(); ++i) {
        double d = std::abs(palette[i].r - r) + std::abs(palette[i].g - g) + std::abs(palette[i].b - b);
        if (d < best) {
            best = d;
            found = static_cast<int>(i);
            if (d == 0) break;
        }
    }
    return found;
}

}  // namespace

std::vector<uint8_t> LightTable8(const std::vector<Rgb>& palette, float level) {
    std::vector<uint8_t> table(16 * 256, 0);
    for (int s = 0; s < 16; ++s) {
        float f = 1.0f - (static_cast<float>(s) * level) / -15.0f;
        auto scale = [f](uint8_t c) {
            int v = static_cast<int>(static_cast<float>(c) * f);
            return v >= 255 ? 255 : v;
        };
        for (size_t i = 0; i < palette.size(); ++i) {
            const Rgb& c = palette[i];
            table[s * 256 + i] = static_cast<uint8_t>(NearestColour(palette, scale(c.r), scale(c.g), scale(c.b)));
        }
    }
    return table;
}

std::vector<uint16_t> ShadeTable16(const std::vector<Rgb>& palette) {
    std::vector<uint16_t> table(256 * 256, 0);
    for (int i = 0; i < 256; ++i) {
        uint32_t r = palette[i].r, g = palette[i].g, b = palette[i].b;
        for (uint32_t j = 0; j < 255; ++j)
            table[j * 256 + i] = static_cast<uint16_t>(((r * j) & 0xF800) | (((g * j) >> 5) & 0x7E0) | ((b * j) >> 11));
        // Full intensity gets its own formula so that it keeps the colour exactly. A red of 8
        // times 255 is 2040, which the 0xF800 mask would turn into 0 instead of 0x0800.
        table[255 * 256 + i] = static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
    }
    return table;
}

std::vector<uint8_t> ColourIndexTable(const std::vector<Rgb>& palette) {
    std::vector<uint8_t> table(65536);
    for (uint32_t v = 0; v < 65536; ++v) {
        int r = (v >> 8) & 0xF8, g = (v >> 3) & 0xFC, b = (v & 0x1F) * 8;
        // 0x30000 is 196608, above the largest possible distance of 3 * 255 * 255 = 195075, so the
        // first entry always replaces it. Distances here are squared, unlike in NearestColour.
        int best = 0x30000, found = 0;
        for (int i = 0; i < 256; ++i) {
            int dr = palette[i].r - r, dg = palette[i].g - g, db = palette[i].b - b;
            int d = dr * dr + dg * dg + db * db;
            if (d < best) best = d, found = i;
        }
        table[v] = static_cast<uint8_t>(found);
    }
    return table;
}

const Tables& SharedTables() {
    static const Tables tables = [] {
        const std::vector<Rgb>& p = TestPalette();
        return Tables{Palette16(p, true), LightTable16(5, 6, 5), LightTable8(p, 1.0f), ShadeTable16(p), ColourIndexTable(p)};
    }();
    return tables;
}

}  // namespace rastertest
