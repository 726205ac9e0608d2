// The TGA reader: header, image id and colour map at open, then any run of
// pixels decoded to red, green, blue, alpha. Run-length packets may run
// across rows, so a row's start remembers the packet it falls in.
#include <cstring>

#include "engine/alloc.h"
#include "engine/teximage.h"

namespace {

constexpr int kHeaderSize = 18;

// 5-bit and 2-bit channels widen to the top of their step; 0 stays black.
uint8_t Widen5(unsigned v) { return v ? static_cast<uint8_t>(v * 8 + 7) : 0; }
uint8_t Widen2(unsigned v) { return v ? static_cast<uint8_t>(v * 64 + 63) : 0; }

// Bytes are written one by one, so a pixel lies in memory as red, green, blue, alpha on a machine
// of either byte order.
void Set(uint8_t* out, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    out[0] = r, out[1] = g, out[2] = b, out[3] = a;
}

// Red sits in bits 10 to 14, green in 5 to 9 and blue in 0 to 4; bit 15 is ignored and alpha is
// full. 0x7C00 gives 255, 0, 0, 255.
void From555(uint8_t* out, unsigned word) {
    Set(out, Widen5(word >> 10 & 31), Widen5(word >> 5 & 31), Widen5(word & 31), 255);
}

// Counts what really arrived, so filePosition matches the stream even after a short read; MoveTo
// and the saved row starts rely on it.
bool ReadBytes(TgaReader* t, void* to, size_t n) {
    size_t got = std::fread(to, 1, n, t->file);
    t->filePosition += static_cast<long>(got);
    return got == n;
}

// Rounds up to whole bytes, so a depth of 15 takes 2. For a mapped image this is the size of an
// index.
int BytesPerPixel(const TgaReader* t) { return (t->depth + 7) / 8; }

// One stored pixel value into t->last.
bool ReadPixel(TgaReader* t) {
    uint8_t p[4];
    if (t->mapped) {
        int32_t index;
        if (t->depth == 8) {
            if (!ReadBytes(t, p, 1)) return false;
            index = p[0];
        } else if (t->depth == 16) {
            if (!ReadBytes(t, p, 2)) return false;
            index = p[0] | p[1] << 8;
        } else {
            return false;
        }
        // Stored indices count from mapFirst while the map array starts at 0: with mapFirst 16 a
        // stored 20 picks entry 4. An index outside the map fails the read.
        index -= t->mapFirst;
        if (index < 0 || index >= t->mapLength) return false;
        int entry = (t->mapEntryBits + 7) / 8;
        const uint8_t* e = t->map + static_cast<size_t>(index) * entry;
        switch (t->mapEntryBits) {
            case 16: From555(t->last, e[0] | e[1] << 8); return true;
            case 24: Set(t->last, e[2], e[1], e[0], 255); return true;
            case 32: Set(t->last, e[2], e[1], e[0], e[3]); return true;
            default: return false;
        }
    }
    if (t->grey && t->depth == 8) {
        if (!ReadBytes(t, p, 1)) return false;
        Set(t->last, p[0], p[0], p[0], 255);
        return true;
    }
    switch (t->depth) {
        // Neither grey nor mapped: two bits each of red, green and blue from bit 5 down, the top
        // two bits ignored. 0x34 gives red 255, green 127, blue 0.
        case 8:
            if (!ReadBytes(t, p, 1)) return false;
            Set(t->last, Widen2(p[0] >> 4 & 3), Widen2(p[0] >> 2 & 3), Widen2(p[0] & 3), 255);
            return true;
        case 15:
        case 16:
            if (!ReadBytes(t, p, 2)) return false;
            From555(t->last, p[0] | p[1] << 8);
            return true;
        case 24:
            if (!ReadBytes(t, p, 3)) return false;
            Set(t->last, p[2], p[1], p[0], 255);
            return true;
        case 32:
            if (!ReadBytes(t, p, 4)) return false;
            Set(t->last, p[2], p[1], p[0], p[3]);
            return true;
        default:
            return false;
    }
}

// Decodes count pixels at the stream position; destination may be null
// (pixels dropped).
bool Decode(TgaReader* t, int64_t count, uint32_t* destination) {
    for (int64_t i = 0; i < count; ++i) {
        if (!t->runLength) {
            if (!ReadPixel(t)) return false;
        } else if (t->packetLeft == 0) {
            // A new packet: the top bit marks a repeat, the low seven bits hold the length less
            // one. 0x83 is one stored pixel used 4 times, 0x02 is three separate pixels. What is
            // left of a packet stays in the reader for the next call.
            uint8_t head;
            if (!ReadBytes(t, &head, 1)) return false;
            t->repeat = head & 0x80;
            t->packetLeft = (head & 0x7F) + 1;
            if (!ReadPixel(t)) return false;
        } else if (!t->repeat) {
            if (!ReadPixel(t)) return false;
        }
        if (t->runLength) --t->packetLeft;
        ++t->decoded;
        if (destination) std::memcpy(destination + i, t->last, 4);
    }
    return true;
}

bool MoveTo(TgaReader* t, long offset) {
    if (offset == t->filePosition) return true;
    if (std::fseek(t->file, offset, SEEK_SET) != 0) return false;
    t->filePosition = offset;
    return true;
}

// The last pixel is saved too: a repeat packet that crosses into this row has its pixel stored
// before offset, where a restored stream would not read it again.
void SaveRowStart(TgaReader* t, int32_t row) {
    TgaRowStart& s = t->rowStarts[row];
    s.offset = t->filePosition;
    s.packetLeft = t->packetLeft;
    s.repeat = t->repeat;
    std::memcpy(s.last, t->last, 4);
}

// Valid only for rows below rowsKnown. Sets decoded to match, since SeekPixel compares it with its
// target.
bool RestoreRowStart(TgaReader* t, int32_t row) {
    const TgaRowStart& s = t->rowStarts[row];
    if (!MoveTo(t, s.offset)) return false;
    t->packetLeft = s.packetLeft;
    t->repeat = s.repeat;
    std::memcpy(t->last, s.last, 4);
    t->decoded = static_cast<int64_t>(row) * t->width;
    return true;
}

// Positions the stream at pixel x of the requested row (rows from the top).
bool SeekPixel(TgaReader* t, int32_t x, int32_t row) {
    // Without descriptor bit 0x20 the bottom row is stored first, so in an image 100 high row 0 is
    // stored row 99.
    int32_t stored = t->descriptor & 0x20 ? row : t->height - 1 - row;
    int64_t target = x + static_cast<int64_t>(t->width) * stored;
    // Without packets the offset is plain arithmetic: at width 10 and 3 bytes a pixel, x 2 of
    // stored row 1 is pixel 12, 36 bytes after dataStart.
    if (!t->runLength) {
        t->decoded = target;
        return MoveTo(t, t->dataStart + static_cast<long>(BytesPerPixel(t) * target));
    }
    if (target == t->decoded) return true;
    // A packed file can be entered only at a saved row start. Beyond the known ones, decoding
    // resumes at the last saved row and drops pixels, saving each start on the way. Row 0 is saved
    // at open, so rowsKnown - 1 is a valid index.
    if (stored < t->rowsKnown) {
        if (!RestoreRowStart(t, stored)) return false;
    } else {
        if (!RestoreRowStart(t, t->rowsKnown - 1)) return false;
        while (t->rowsKnown <= stored) {
            if (!Decode(t, t->width, nullptr)) return false;
            SaveRowStart(t, t->rowsKnown++);
        }
    }
    return Decode(t, x, nullptr);
}

// Records the start of the row after every row the stream finished.
bool DecodeRow(TgaReader* t, int32_t x, int32_t row, int32_t count, uint32_t* destination) {
    if (!SeekPixel(t, x, row) || !Decode(t, count, destination)) return false;
    // Only the first unknown row is added, which keeps rowStarts free of gaps; the test against
    // height stops a write past the array after the last row.
    if (t->runLength && t->decoded % t->width == 0) {
        int64_t next = t->decoded / t->width;
        if (next == t->rowsKnown && next < t->height) SaveRowStart(t, t->rowsKnown++);
    }
    return true;
}

bool ReadHeader(TgaReader* t) {
    uint8_t h[kHeaderSize];
    if (!ReadBytes(t, h, kHeaderSize)) return false;
    auto word = [&](int at) { return static_cast<uint16_t>(h[at] | h[at + 1] << 8); };
    t->idLength = h[0];
    t->mapType = h[1];
    t->imageType = h[2];
    t->mapFirst = word(3);
    t->mapLength = word(5);
    t->mapEntryBits = h[7];
    t->originX = word(8);
    t->originY = word(10);
    // A size above 32767 turns negative here and is refused by the range check below.
    t->width = static_cast<int16_t>(word(12));
    t->height = static_cast<int16_t>(word(14));
    t->depth = h[16];
    t->descriptor = h[17];
    switch (t->imageType) {
        case 1: case 2: case 3: case 9: case 10: case 11: break;
        default: return false;
    }
    t->mapped = t->imageType == 1 || t->imageType == 9;
    t->grey = t->imageType == 3 || t->imageType == 11;
    t->runLength = t->imageType >= 9;
    if (t->width <= 0 || t->height <= 0 || t->width > kImageMaxSide || t->height > kImageMaxSide) return false;
    if (t->mapped && t->mapLength == 0) return false;

    t->id = static_cast<char*>(EngineMalloc(t->idLength + 1u));
    if (!t->id || !ReadBytes(t, t->id, t->idLength)) return false;
    t->id[t->idLength] = 0;
    // The map is read even when the pixels do not use it, so that dataStart lies behind it.
    if (t->mapLength) {
        size_t bytes = static_cast<size_t>(t->mapLength) * ((t->mapEntryBits + 7) / 8);
        t->map = static_cast<uint8_t*>(EngineMalloc(bytes ? bytes : 1));
        if (!t->map || !ReadBytes(t, t->map, bytes)) return false;
    }
    t->dataStart = t->filePosition;
    t->rowStarts = static_cast<TgaRowStart*>(EngineMallocZeroed(t->height, sizeof(TgaRowStart)));
    if (!t->rowStarts) return false;
    SaveRowStart(t, 0);
    t->rowsKnown = 1;
    return true;
}

}  // namespace

// Takes over file: a failed open closes it through TgaClose. The stream must stand at the start of
// the file, since filePosition begins at 0 and MoveTo seeks from the start.
int32_t TgaOpenStream(TgaReader* reader, const char* path, FILE* file) {
    std::memset(reader, 0, sizeof *reader);
    reader->file = file;
    size_t length = std::strlen(path);
    reader->path = static_cast<char*>(EngineMalloc(length + 1));
    if (reader->path) std::memcpy(reader->path, path, length + 1);
    if (!reader->path || !ReadHeader(reader)) {
        TgaClose(reader);
        return -1;
    }
    return 0;
}

int32_t TgaOpenFile(TgaReader* reader, const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::memset(reader, 0, sizeof *reader);
        return -1;
    }
    return TgaOpenStream(reader, path, file);
}

// The run wraps into the rows below and is split in three: with width 10, x 7 and count 25, first
// is 3, full is 2 and rest is 2, written at destination + 23. After a failure read is 0, though
// some pixels may have been written.
int32_t TgaReadImage(TgaReader* reader, int32_t x, int32_t row, int32_t count, int32_t* read, uint32_t* destination) {
    TgaReader* t = reader;
    if (read) *read = 0;
    int32_t w = t->width;
    if (!t->file || x < 0 || x >= w || row < 0 || count < 0) return -1;
    int32_t first = w - x < count ? w - x : count;
    int32_t full = (count - first) / w;
    int32_t rest = count - first - full * w;
    // The last row touched must lie inside the image. A count of 0 skips the test and succeeds.
    if (count > 0 && static_cast<int64_t>(row) + full + (rest ? 1 : 0) >= t->height) return -1;
    // Last row first: a bottom-up file then streams front to back.
    if (rest && !DecodeRow(t, 0, row + full + 1, rest, destination + (count - rest))) return -1;
    for (int32_t i = full - 1; i >= 0; --i)
        if (!DecodeRow(t, 0, row + 1 + i, w, destination + first + static_cast<int64_t>(i) * w)) return -1;
    if (first && !DecodeRow(t, x, row, first, destination)) return -1;
    if (read) *read = count;
    return 0;
}

int32_t TgaClose(TgaReader* reader) {
    if (reader->file) std::fclose(reader->file);
    EngineFree(reader->path);
    EngineFree(reader->rowStarts);
    EngineFree(reader->map);
    EngineFree(reader->id);
    std::memset(reader, 0, sizeof *reader);
    return 0;
}

// Case matters, so a name ending in .TGA is refused, as is a null name.
bool TgaIsTgaName(const char* name) {
    size_t length = name ? std::strlen(name) : 0;
    return length >= 4 && std::strcmp(name + length - 4, ".tga") == 0;
}
