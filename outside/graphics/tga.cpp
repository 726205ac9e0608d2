// TGA images: the reader behind MemoryBuffer::FromTGAData and its writer.
#include <algorithm>
#include <cstring>
#include <memory>

#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/fileio.h"
#include "outside/graphics/writers.h"

namespace {

constexpr size_t kHeaderSize = 18;
constexpr size_t kFileLimit = size_t{256} << 20;

// Two-byte colours hold five bits each, red highest, and the top bit is ignored. Copying the high
// bits into the low ones makes 31 widen to 255 and 16 to 132. Longer colours are stored blue
// first.
PaletteEntry Colour(const uint8_t* p, int bytes) {
    if (bytes == 2) {
        unsigned v = graphics::Get16(p);
        auto widen = [](unsigned c) { return static_cast<uint8_t>(c << 3 | c >> 2); };
        return {widen(v >> 10 & 31), widen(v >> 5 & 31), widen(v & 31), 0};
    }
    return {p[2], p[1], p[0], static_cast<uint8_t>(bytes == 4 ? p[3] : 0)};
}

// Result of Decode. Rows stay in file order, and topDown tells FromTGAData whether to flip them;
// palette stays null for true-colour images.
struct Decoded {
    int width = 0, height = 0, bytes = 1;
    std::vector<uint8_t> pixels;  // stored pixels, bytes each, in file order
    bool topDown = false;
    std::unique_ptr<Palette> palette;
};

bool Fail(const char* why, size_t size) {
    debug("ERROR: TGA data refused (%zu bytes): %s", size, why);
    return false;
}

// The stored pixel stream, unpacked from runs when the image has them.
bool ReadPixels(const uint8_t* p, size_t size, size_t pos, bool rle, Decoded& d) {
    size_t count = static_cast<size_t>(d.width) * d.height;
    size_t bytes = d.bytes;
    if (!rle) {
        // Decode has made sure that pos does not exceed size, so this subtraction cannot wrap.
        if (size - pos < count * bytes) return Fail("pixel data truncated", size);
        d.pixels.assign(p + pos, p + pos + count * bytes);
        return true;
    }
    // Each packet holds at most 128 pixels: refuse before allocating when
    // the data cannot possibly fill the image.
    if ((size - pos) / (1 + bytes) < (count + 127) / 128) return Fail("run-length data truncated", size);
    // For example, 300 pixels of two bytes need at least three packets of three bytes, so fewer
    // than 9 bytes of data never get as far as this allocation.
    d.pixels.resize(count * bytes);
    size_t have = 0;
    while (have < count) {
        if (pos >= size) return Fail("run-length data truncated", size);
        uint8_t head = p[pos++];
        // The low seven bits hold the length minus one. Head 0x83 repeats the one pixel that
        // follows four times; 0x03 is followed by four separate pixels.
        size_t n = (head & 0x7F) + 1u;
        // A packet may cross from one row into the next but not pass the end of the image. This
        // check keeps the copies below inside the buffer.
        if (have + n > count) return Fail("run-length packet beyond the image", size);
        size_t need = head & 0x80 ? bytes : n * bytes;
        if (size - pos < need) return Fail("run-length data truncated", size);
        uint8_t* out = d.pixels.data() + have * bytes;
        if (head & 0x80) {
            for (size_t i = 0; i < n; ++i) std::memcpy(out + i * bytes, p + pos, bytes);
        } else {
            std::memcpy(out, p + pos, need);
        }
        pos += need;
        have += n;
    }
    return true;
}

bool Decode(const void* data, size_t size, Decoded& d) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p || size < kHeaderSize) return Fail("no header", size);
    int idLength = p[0], mapType = p[1], type = p[2];
    int mapFirst = graphics::Get16(p + 3), mapLength = graphics::Get16(p + 5), mapBits = p[7];
    d.width = graphics::Get16(p + 12);
    d.height = graphics::Get16(p + 14);
    int depth = p[16];
    d.topDown = p[17] & 0x20;
    int kind = type & 7;
    bool rle = type & 8;
    // The mask lets through only bits 0, 1 and 3, which with the kind test leaves types 1 to 3 and
    // their run-length forms 9 to 11.
    if ((type & ~0xB) != 0 || kind < 1 || kind > 3) return Fail("unsupported image type", size);
    if (d.width < 1 || d.height < 1 || d.width > Buffer::kMaxSide || d.height > Buffer::kMaxSide)
        return Fail("bad size", size);
    if (mapType > 1 || (kind == 1 && mapType != 1)) return Fail("bad colour-map type", size);
    if (kind == 2 ? depth != 15 && depth != 16 && depth != 24 && depth != 32 : depth != 8)
        return Fail("unsupported pixel depth", size);
    // Rounds up to whole bytes, so depths 15 and 16 both take two.
    d.bytes = (depth + 7) / 8;

    size_t pos = kHeaderSize + idLength;
    if (pos > size) return Fail("image id truncated", size);
    // A colour map may come with any accepted kind. It is loaded only for indexed images, but its
    // bytes are always stepped over so that pos reaches the pixels.
    if (mapType == 1) {
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
            return Fail("bad colour-map entry size", size);
        size_t entryBytes = (mapBits + 7) / 8;
        size_t mapBytes = entryBytes * mapLength;
        if (size - pos < mapBytes) return Fail("colour map truncated", size);
        if (kind == 1) {
            if (mapFirst + mapLength > Palette::kMaxEntries) return Fail("colour map beyond 256 entries", size);
            d.palette = std::make_unique<Palette>(Palette::kMaxEntries);
            for (int i = 0; i < mapLength; ++i)
                d.palette->SetEntry(mapFirst + i, Colour(p + pos + i * entryBytes, static_cast<int>(entryBytes)));
        }
        pos += mapBytes;
    }
    // The grey ramp makes each stored grey byte its own palette index, so grey images share the
    // 8-bit path of indexed ones.
    if (kind == 3) {
        d.palette = std::make_unique<Palette>(Palette::kMaxEntries);
        for (int i = 0; i < Palette::kMaxEntries; ++i) {
            auto v = static_cast<uint8_t>(i);
            d.palette->SetEntry(i, {v, v, v, 0});
        }
    }
    return ReadPixels(p, size, pos, rle, d);
}

}  // namespace

// Returns a new buffer that the caller owns, or null when Decode refuses the data. True-colour
// images of every depth end up as 16-bit pixels.
MemoryBuffer* MemoryBuffer::FromTGAData(const void* data, size_t size) {
    Decoded d;
    if (!Decode(data, size, d)) return nullptr;
    auto* buffer = new MemoryBuffer(d.width, d.height, d.bytes == 1 ? 8 : 16, "TGA image");
    uint8_t* out = buffer->Pixels();
    size_t rowIn = static_cast<size_t>(d.width) * d.bytes;
    for (int row = 0; row < d.height; ++row) {
        // The buffer is filled from the top row down. In a bottom-up image of height 4, row 0
        // comes from stored row 3.
        const uint8_t* in = d.pixels.data() + (d.topDown ? row : d.height - 1 - row) * rowIn;
        if (d.bytes == 1) {
            std::memcpy(out + static_cast<size_t>(row) * d.width, in, d.width);
        } else {
            auto* px = reinterpret_cast<uint16_t*>(out) + static_cast<size_t>(row) * d.width;
            for (int x = 0; x < d.width; ++x) {
                PaletteEntry c = Colour(in + x * d.bytes, d.bytes);
                // Packs for the format the new buffer reports, not the file's own layout; alpha is
                // dropped.
                px[x] = PackPixel(buffer->Format(), c.r, c.g, c.b);
            }
        }
    }
    // The buffer takes ownership first, then SetPalette gets the pointer it now holds, which is
    // null for true-colour images.
    buffer->ownedPalette_ = std::move(d.palette);
    buffer->SetPalette(buffer->ownedPalette_.get());
    return buffer;
}

MemoryBuffer* MemoryBuffer::FromTGAFile(const char* path) {
    std::vector<uint8_t> bytes;
    if (!graphics::ReadWholeFile(path, kFileLimit, "MemoryBuffer::FromTGAFile", bytes)) return nullptr;
    return FromTGAData(bytes.data(), bytes.size());
}

std::vector<uint8_t> WriteTGA(const TgaPicture& t) {
    // Bytes per stored pixel; types other than 2 store one index or grey byte.
    int bytes = t.type == 2 ? (t.bits + 7) / 8 : 1;
    std::vector<uint8_t> out(kHeaderSize, 0);
    out[1] = t.type == 1 ? 1 : 0;
    out[2] = static_cast<uint8_t>(t.type | (t.rle ? 8 : 0));
    if (t.type == 1) {
        // Two-byte fields are written low byte first: 300 becomes 44, then 1.
        out[3] = static_cast<uint8_t>(t.mapFirst);
        out[4] = static_cast<uint8_t>(t.mapFirst >> 8);
        out[5] = static_cast<uint8_t>(t.map.size());
        out[6] = static_cast<uint8_t>(t.map.size() >> 8);
        out[7] = static_cast<uint8_t>(t.mapBits);
    }
    out[12] = static_cast<uint8_t>(t.width);
    out[13] = static_cast<uint8_t>(t.width >> 8);
    out[14] = static_cast<uint8_t>(t.height);
    out[15] = static_cast<uint8_t>(t.height >> 8);
    out[16] = static_cast<uint8_t>(t.type == 2 ? t.bits : 8);
    out[17] = t.topDown ? 0x20 : 0;
    if (t.type == 1) {
        for (const PaletteEntry& e : t.map) {
            if (t.mapBits == 16) {
                graphics::Put16(out, (e.r >> 3) << 10 | (e.g >> 3) << 5 | e.b >> 3);
                continue;
            }
            out.insert(out.end(), {e.b, e.g, e.r});
            if (t.mapBits == 32) out.push_back(e.a);
        }
    }

    // The stored pixel stream.
    std::vector<uint8_t> stream;
    for (int row = 0; row < t.height; ++row) {
        // The picture's arrays run from the top row down, so bottom-up output reads them in
        // reverse row order.
        int y = t.topDown ? row : t.height - 1 - row;
        for (int x = 0; x < t.width; ++x) {
            size_t i = static_cast<size_t>(y) * t.width + x;
            if (t.type != 2) {
                // A picture with too few indices is filled up with 0, and missing colours likewise
                // become zero entries.
                stream.push_back(i < t.indices.size() ? t.indices[i] : 0);
                continue;
            }
            PaletteEntry c = i < t.colours.size() ? t.colours[i] : PaletteEntry{};
            if (bytes == 1)
                stream.push_back(static_cast<uint8_t>((c.r >> 6) << 4 | (c.g >> 6) << 2 | c.b >> 6));
            else if (bytes == 2)
                graphics::Put16(stream, (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3);
            else
                stream.insert(stream.end(), {c.b, c.g, c.r});
            if (bytes == 4) stream.push_back(c.a);
        }
    }
    if (!t.rle) {
        out.insert(out.end(), stream.begin(), stream.end());
        return out;
    }
    // Runs of equal pixels become run packets, everything else raw packets.
    size_t count = stream.size() / bytes;
    // Compares stored bytes, so colours that differ only in bits lost by packing still join one
    // run.
    auto same = [&](size_t a, size_t b) { return std::memcmp(&stream[a * bytes], &stream[b * bytes], bytes) == 0; };
    for (size_t i = 0; i < count;) {
        size_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run)) ++run;
        // Runs stop at 128 pixels, the most a packet can hold: 130 equal pixels become packets of
        // 128 and 2.
        if (run > 1) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), stream.begin() + i * bytes, stream.begin() + (i + 1) * bytes);
            i += run;
            continue;
        }
        // The first pixel is known to differ from its successor. The raw packet then grows until a
        // pair of equal pixels begins, which is left for a run: A A A B C C becomes a run of 3,
        // one raw pixel and a run of 2.
        size_t raw = 1;
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) ++raw;
        out.push_back(static_cast<uint8_t>(raw - 1));
        out.insert(out.end(), stream.begin() + i * bytes, stream.begin() + (i + raw) * bytes);
        i += raw;
    }
    return out;
}
