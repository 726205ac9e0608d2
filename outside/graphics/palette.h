// Palettes: up to 256 colour entries, with the 16-bit pixel of every entry
// kept ready for drawing 8-bit images onto 16-bit buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Colour formats. 1 is the raw entry format (0x00BBGGRR read as a
// little-endian word); 3 and 4 are the 16-bit pixel formats.
enum ColorFormat : int {
    kFormatIndexed = 0,  // 8-bit palette indices (an 8-bit buffer)
    kFormatRGB = 1,      // 0x00BBGGRR
    kFormat565 = 3,
    kFormat555 = 4,
};

struct PaletteEntry {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const PaletteEntry&) const = default;
};

uint16_t PackPixel(int format, int r, int g, int b);   // format 3 or 4
PaletteEntry UnpackPixel(int format, uint16_t pixel);  // format 3 or 4

class Palette {
public:
    static constexpr int kMaxEntries = 256;

    // count entries of 4 bytes (R, G, B, flags) in format 1. The sized form
    // refuses data shorter than count * 4 bytes; the other trusts the caller.
    // Null (with a logged error) for bad arguments.
    static Palette* FromBinary(const void* data, int count, int format);
    static Palette* FromBinary(const void* data, int count, int format, size_t size);
    static void Destroy(Palette* palette);

    // The master number the program hands out to palettes it shows; callers
    // take it and increment it.
    static int palMaster;

    explicit Palette(int count = kMaxEntries);

    int Count() const { return count_; }
    int Format() const { return format_; }
    int Master() const { return master_; }
    void SetMaster(int number) { master_ = number; }

    PaletteEntry GetEntry(int index) const;  // zero entry when out of range
    void SetEntry(int index, PaletteEntry entry);

    // Switches the colour data to a 16-bit pixel format (3 or 4), or back to
    // 1. The entries themselves are unchanged.
    void SwapFormat(int format);

    // The 16-bit pixel of every entry in the palette's format (5-6-5 while
    // the format is 1), or in the given 16-bit format.
    const uint16_t* ColorData() const;
    const uint16_t* ColorData(int format) const;

    // The nearest entry (squared RGB distance; the first of equals wins)
    // among indices 0 .. limit to a colour given in format 1, 3 or 4.
    int MatchColor(uint32_t colour, int format, int limit) const;
    // MatchColor over every entry for a 16-bit pixel, remembered per pixel
    // until an entry changes.
    uint8_t Nearest(uint16_t pixel, int format) const;

private:
    // Remembered matches per 16-bit format, -1 while unknown; a copy of the
    // palette starts without them.
    struct NearestCache {
        std::unique_ptr<int16_t[]> table[2];
        NearestCache() = default;
        NearestCache(const NearestCache&) {}
        NearestCache& operator=(const NearestCache&) {
            Forget();
            return *this;
        }
        void Forget() {
            table[0].reset();
            table[1].reset();
        }
    };

    int count_;
    int format_ = kFormatRGB;
    int master_ = 0;
    PaletteEntry entries_[kMaxEntries] = {};
    uint16_t colors565_[kMaxEntries] = {};
    uint16_t colors555_[kMaxEntries] = {};
    mutable NearestCache nearest_;
};
