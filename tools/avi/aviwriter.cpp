/*
 * Builds a complete AVI file in memory, little-endian. Write packs the frames, with EncodeRle8 or
 * as plain padded rows, then lays down the headers, the frame chunks and the index. Open leaves a
 * zero size and returns its offset, and Close fills it in once the contents stand, so an inner
 * chunk must be closed before the one around it. Both packers turn top-first rows into the
 * bottom-first order that the positive height in the format header calls for.
 */
#include "tools/avi/aviwriter.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace aviwriter {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutCode(std::vector<uint8_t>& out, const char* code) { out.insert(out.end(), code, code + 4); }
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Opens a chunk (a list when type is given); Close writes its size.
size_t Open(std::vector<uint8_t>& out, const char* id, const char* type = nullptr) {
    PutCode(out, id);
    const size_t sizeAt = out.size();
    Put32(out, 0);
    if (type) PutCode(out, type);
    return sizeAt;
}
// The size leaves out the id and the size field but takes in a list's type. The pad byte is added
// after the size is set: a 5-byte chunk records 5 and fills 6, while the enclosing chunk, closed
// later, counts the pad too.
void Close(std::vector<uint8_t>& out, size_t sizeAt) {
    Set32(out, sizeAt, uint32_t(out.size() - sizeAt - 4));
    if (out.size() & 1) out.push_back(0);
}

std::vector<uint8_t> Plain(const std::vector<uint8_t>& frame, int width, int height) {
    // Bitmap rows fill a multiple of four bytes: width 5 gives a stride of 8, the last three bytes
    // zero.
    const size_t stride = (size_t(width) + 3) & ~size_t(3);
    std::vector<uint8_t> out(stride * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + stride * size_t(height - 1 - y), frame.data() + size_t(y) * size_t(width), size_t(width));
    return out;
}

}  // namespace

std::vector<uint8_t> EncodeRle8(const std::vector<uint8_t>& frame, int width, int height) {
    std::vector<uint8_t> out;
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* row = frame.data() + size_t(y) * size_t(width);
        // Counts equal pixels from x, stopping at the row's end and at 255, the most a count byte
        // holds.
        auto runAt = [&](int x) {
            int n = 1;
            while (x + n < width && n < 255 && row[x + n] == row[x]) ++n;
            return n;
        };
        for (int x = 0; x < width;) {
            const int run = runAt(x);
            if (run >= 2) {
                out.push_back(uint8_t(run));
                out.push_back(row[x]);
                x += run;
                continue;
            }
            int literal = 1;
            while (x + literal < width && literal < 255 && runAt(x + literal) < 2) ++literal;
            // In RLE8 a zero followed by 0, 1 or 2 is an escape (line end, bitmap end, delta), so
            // one or two lone pixels go out as runs of one. The row 5 5 5 7 8 packs as 3 5, 1 7, 1
            // 8.
            if (literal < 3) {
                for (int i = 0; i < literal; ++i) {
                    out.push_back(1);
                    out.push_back(row[x + i]);
                }
            } else {
                out.push_back(0);
                out.push_back(uint8_t(literal));
                out.insert(out.end(), row + x, row + x + literal);
                // The pad keeps the codes on even offsets; the count still gives the unpadded
                // number.
                if (literal & 1) out.push_back(0);
            }
            x += literal;
        }
        out.push_back(0);
        out.push_back(y > 0 ? 0 : 1);
    }
    return out;
}

std::vector<uint8_t> Write(const Clip& clip) {
    std::vector<std::vector<uint8_t>> packed = clip.chunks;
    if (packed.empty())
        for (const std::vector<uint8_t>& frame : clip.frames)
        packed.push_back(clip.rle8 ? EncodeRle8(frame, clip.width, clip.height) : Plain(frame, clip.width, clip.height));
    size_t largest = 0;
    for (const auto& p : packed) largest = std::max(largest, p.size());
    const uint32_t counted = clip.countedFrames >= 0 ? uint32_t(clip.countedFrames) : uint32_t(packed.size());
    const uint32_t period = uint32_t(clip.frameMilliseconds) * 1000;

    std::vector<uint8_t> out;
    const size_t riff = Open(out, "RIFF", "AVI ");
    const size_t header = Open(out, "LIST", "hdrl");
    const size_t main = Open(out, "avih");
    Put32(out, period);
    // Bytes per second if each frame had the largest size; max avoids a division by zero.
    Put32(out, uint32_t(largest * 1000 / std::max(1, clip.frameMilliseconds)));
    Put32(out, 0);
    Put32(out, 0x10);  // has an index
    Put32(out, counted);
    Put32(out, 0);
    Put32(out, 1);  // streams
    Put32(out, uint32_t(largest));
    Put32(out, uint32_t(clip.width));
    Put32(out, uint32_t(clip.height));
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    Close(out, main);
    const size_t stream = Open(out, "LIST", "strl");
    const size_t streamHeader = Open(out, "strh");
    PutCode(out, "vids");
    PutCode(out, clip.rle8 ? "mrle" : "DIB ");
    Put32(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, uint32_t(clip.frameMilliseconds));  // scale
    Put32(out, 1000);                              // rate: frames per scale milliseconds
    Put32(out, 0);
    // The real number of chunks, even where countedFrames makes the main header say otherwise.
    Put32(out, uint32_t(packed.size()));
    Put32(out, uint32_t(largest));
    Put32(out, 0xFFFFFFFF);
    Put32(out, 0);
    for (int v : {0, 0, clip.width, clip.height}) Put16(out, uint16_t(v));
    Close(out, streamHeader);
    const size_t format = Open(out, "strf");
    Put32(out, 40);
    Put32(out, uint32_t(clip.width));
    Put32(out, uint32_t(clip.height));
    Put16(out, 1);
    Put16(out, 8);
    Put32(out, clip.rle8 ? 1 : 0);
    Put32(out, uint32_t(packed.empty() ? 0 : packed[0].size()));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, uint32_t(clip.colours.size()));
    Put32(out, 0);
    for (const Colour& c : clip.colours) {
        out.insert(out.end(), {c.b, c.g, c.r, 0});
    }
    Close(out, format);
    Close(out, stream);
    Close(out, header);

    const size_t movie = Open(out, "LIST", "movi");
    // Index offsets count from the list's type, just after its four-byte size. The first frame is
    // thus at 4; if it holds 5 bytes, the second is at 4 + 8 + 5 + 1 = 18.
    const size_t movieType = movie + 4;
    std::vector<uint8_t> index;
    for (const auto& p : packed) {
        const char* id = clip.rle8 ? "00dc" : "00db";
        PutCode(index, id);
        Put32(index, 0x10);  // a key frame
        // Taken before Open, so that it points at the chunk's id.
        Put32(index, uint32_t(out.size() - movieType));
        Put32(index, uint32_t(p.size()));
        const size_t frame = Open(out, id);
        out.insert(out.end(), p.begin(), p.end());
        Close(out, frame);
    }
    Close(out, movie);
    const size_t indexAt = Open(out, "idx1");
    out.insert(out.end(), index.begin(), index.end());
    Close(out, indexAt);
    Close(out, riff);
    return out;
}

}  // namespace aviwriter
