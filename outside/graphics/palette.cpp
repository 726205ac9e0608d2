/*
 * Converts colours between 8-bit channels and the 16-bit 565 and 555 layouts, and finds the
 * palette entry closest to a colour. SetEntry keeps each entry and its two packed forms in step,
 * and FromBinary fills a new palette through it. ColorData hands out one of the packed tables, by
 * default the one SwapFormat chose. Nearest puts a cache in front of MatchColor's linear search.
 */
#include "outside/graphics/palette.h"

#include <algorithm>

#include "outside/corekit/corekit.h"

int Palette::palMaster = 0;

// Red 255, green 128, blue 0 packs to 0xFC00 in 565 and to 0x7E00 in 555. A format other than 555
// is treated as 565.
uint16_t PackPixel(int format, int r, int g, int b) {
    if (format == kFormat555) return static_cast<uint16_t>((r & 0xF8) << 7 | (g & 0xF8) << 2 | (b & 0xFF) >> 3);
    return static_cast<uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | (b & 0xFF) >> 3);
}

PaletteEntry UnpackPixel(int format, uint16_t pixel) {
    // Widen by repeating the top bits, so that white stays 255.
    auto widen5 = [](int v) { return static_cast<uint8_t>(v << 3 | v >> 2); };
    auto widen6 = [](int v) { return static_cast<uint8_t>(v << 2 | v >> 4); };
    if (format == kFormat555) return {widen5(pixel >> 10 & 31), widen5(pixel >> 5 & 31), widen5(pixel & 31), 0};
    return {widen5(pixel >> 11 & 31), widen6(pixel >> 5 & 63), widen5(pixel & 31), 0};
}

Palette::Palette(int count) : count_(std::clamp(count, 1, kMaxEntries)) {}

Palette* Palette::FromBinary(const void* data, int count, int format) {
    // Without a size the caller vouches for 4 bytes per entry. A negative count becomes size 0
    // here and is refused by the count check.
    return FromBinary(data, count, format, static_cast<size_t>(std::max(count, 0)) * 4);
}

Palette* Palette::FromBinary(const void* data, int count, int format, size_t size) {
    if (!data || count < 1 || count > kMaxEntries) {
        debug("ERROR: Palette::FromBinary: no data or bad entry count %d", count);
        return nullptr;
    }
    if (format != kFormatRGB) {
        debug("ERROR: Palette::FromBinary: unknown entry format %d", format);
        return nullptr;
    }
    if (size < static_cast<size_t>(count) * 4) {
        debug("ERROR: Palette::FromBinary: %zu bytes for %d entries of 4 bytes", size, count);
        return nullptr;
    }
    auto* palette = new Palette(count);
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int i = 0; i < count; ++i, bytes += 4) palette->SetEntry(i, {bytes[0], bytes[1], bytes[2], bytes[3]});
    return palette;
}

void Palette::Destroy(Palette* palette) { delete palette; }

PaletteEntry Palette::GetEntry(int index) const {
    if (index < 0 || index >= count_) return {};
    return entries_[index];
}

void Palette::SetEntry(int index, PaletteEntry entry) {
    if (index < 0 || index >= count_) {
        debug("WARNING: Palette::SetEntry: index %d outside %d entries", index, count_);
        return;
    }
    entries_[index] = entry;
    // Any changed entry can alter which one is nearest, so the remembered matches have to go with
    // it.
    nearest_.Forget();
    colors565_[index] = PackPixel(kFormat565, entry.r, entry.g, entry.b);
    colors555_[index] = PackPixel(kFormat555, entry.r, entry.g, entry.b);
}

void Palette::SwapFormat(int format) {
    if (format != kFormatRGB && format != kFormat565 && format != kFormat555) {
        debug("WARNING: Palette::SwapFormat: unknown colour format %d", format);
        return;
    }
    // Nothing is converted, since both packed tables are kept current; only the default choice
    // changes.
    format_ = format;
}

const uint16_t* Palette::ColorData() const { return ColorData(format_); }

const uint16_t* Palette::ColorData(int format) const { return format == kFormat555 ? colors555_ : colors565_; }

// The limit is the last index tried, not a count, and equal distances go to the lowest index.
// Outside the two 16-bit formats red is the low byte, so 0x0000FF is pure red.
int Palette::MatchColor(uint32_t colour, int format, int limit) const {
    PaletteEntry want;
    if (format == kFormat565 || format == kFormat555) {
        want = UnpackPixel(format, static_cast<uint16_t>(colour));
    } else {
        want = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour >> 16), 0};
    }
    int last = std::min(limit, count_ - 1);
    int best = 0;
    int bestDistance = -1;
    for (int i = 0; i <= last; ++i) {
        int dr = entries_[i].r - want.r, dg = entries_[i].g - want.g, db = entries_[i].b - want.b;
        int distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Each format has its own table, made on first use, where -1 marks a pixel not yet searched; slots
// are 16 bits wide to hold that beside 0 to 255. Though const, the call writes to this cache, so
// threads sharing a palette need a lock.
uint8_t Palette::Nearest(uint16_t pixel, int format) const {
    std::unique_ptr<int16_t[]>& table = nearest_.table[format == kFormat555 ? 1 : 0];
    if (!table) {
        table = std::make_unique<int16_t[]>(65536);
        std::fill_n(table.get(), 65536, int16_t{-1});
    }
    int16_t& slot = table[pixel];
    if (slot < 0) slot = static_cast<int16_t>(MatchColor(pixel, format == kFormat555 ? kFormat555 : kFormat565, 255));
    return static_cast<uint8_t>(slot);
}
