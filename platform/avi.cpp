/*
 * Turns an 8-bit RIFF AVI clip into fully decoded frames in memory. Walk and Chunk call each other
 * down the nested lists and gather headers, colour table and frame spans in one AviScan. Counts
 * and sizes are checked and the frames decoded in order once the whole walk has passed. The spans
 * point into the caller's bytes, so these must stay in place until ReadAvi returns. A refusal at
 * any stage logs its reason and leaves the clip empty.
 */
#include "platform/avi.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "outside/corekit/corekit.h"
#include "platform/path.h"

namespace platform {

namespace {

// Packs the first character into the low byte, so the result equals what U32 reads from the file:
// "LIST" becomes 0x5453494C. The array of five accepts just four characters and their terminator.
constexpr uint32_t Code(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

// The main header and stream header, as far as the control needs them.
constexpr size_t kMainHeaderSize = 56;
constexpr size_t kStreamHeaderSize = 48;  // up to the rectangle, which is not read
constexpr size_t kTotalFramesAt = 16;
constexpr size_t kScaleAt = 20, kRateAt = 24;

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

struct Span {
    const uint8_t* data;
    size_t size;
};

// What the walk found; the first fault ends it with its text.
struct AviScan {
    // inVideo holds while the last stream header read was the chosen video stream's. A strf chunk
    // carries no stream number, so this order is what ties it to its header.
    bool haveMain = false, haveFormat = false, inVideo = false;
    uint32_t mainPeriod = 0, totalFrames = 0;
    uint32_t scale = 0, rate = 0;
    int videoStream = -1, streams = 0;
    BITMAPINFOHEADER format{};
    std::vector<RGBQUAD> colours;
    std::vector<Span> frames;
    std::string fault;
};

// Returns false so that a caller can record the reason and give up in one statement.
bool Fault(AviScan& s, std::string text) {
    if (s.fault.empty()) s.fault = std::move(text);
    return false;
}

bool ReadFormat(AviScan& s, Span chunk) {
    if (chunk.size < sizeof(BITMAPINFOHEADER)) return Fault(s, "the video format is shorter than a bitmap header");
    std::memcpy(&s.format, chunk.data, sizeof s.format);
    const BITMAPINFOHEADER& f = s.format;
    // The header may be longer than the structure copied here; the colour table starts after
    // biSize bytes, so biSize itself must lie within the chunk.
    if (f.biSize < sizeof(BITMAPINFOHEADER) || f.biSize > chunk.size)
        return Fault(s, "the bitmap header's size " + std::to_string(f.biSize) + " does not fit its chunk");
    if (f.biBitCount != 8) return Fault(s, std::to_string(f.biBitCount) + "-bit frames (only 8-bit ones play)");
    if (f.biCompression != BI_RGB && f.biCompression != BI_RLE8)
        return Fault(s, "frame compression " + std::to_string(f.biCompression) + " (only none and RLE8 play)");
    const long height = f.biHeight < 0 ? -long(f.biHeight) : long(f.biHeight);
    if (f.biWidth < 1 || f.biWidth > kAviMaxSide || height < 1 || height > kAviMaxSide)
        return Fault(s, "frames of " + std::to_string(f.biWidth) + " x " + std::to_string(f.biHeight) + " pixels");
    if (f.biCompression == BI_RLE8 && f.biHeight < 0) return Fault(s, "top-down RLE8 frames");
    // Zero means the full table. With a 40-byte header the chunk then needs 40 + 256 * 4 = 1064
    // bytes.
    const uint32_t count = f.biClrUsed ? f.biClrUsed : 256;
    if (count > 256 || f.biSize + size_t(count) * sizeof(RGBQUAD) > chunk.size)
        return Fault(s, "a colour table of " + std::to_string(count) + " entries that does not fit its chunk");
    s.colours.resize(count);
    std::memcpy(s.colours.data(), chunk.data + f.biSize, count * sizeof(RGBQUAD));
    s.haveFormat = true;
    return true;
}

bool Walk(AviScan& s, Span list, int depth);

bool Chunk(AviScan& s, uint32_t id, Span body, int depth) {
    if (id == Code("LIST")) {
        if (body.size < 4) return Fault(s, "a LIST without its type");
        // Lists directly inside the RIFF chunk arrive with depth 0, so four levels pass and a
        // fifth is refused. This bounds the recursion whatever the input holds.
        if (depth > 3) return Fault(s, "lists nested too deep");
        return Walk(s, {body.data + 4, body.size - 4}, depth + 1);
    }
    if (id == Code("avih")) {
        if (body.size < kMainHeaderSize) return Fault(s, "the main header is short");
        s.haveMain = true;
        s.mainPeriod = U32(body.data);
        s.totalFrames = U32(body.data + kTotalFramesAt);
        return true;
    }
    if (id == Code("strh")) {
        if (body.size < kStreamHeaderSize) return Fault(s, "a stream header is short");
        // The first video stream wins; a later one clears inVideo, so its format is passed over.
        // With sound as stream 0 and video as stream 1, the frames taken are those named "01db" or
        // "01dc".
        s.inVideo = s.videoStream < 0 && U32(body.data) == Code("vids");
        if (s.inVideo) {
            s.videoStream = s.streams;
            s.scale = U32(body.data + kScaleAt);
            s.rate = U32(body.data + kRateAt);
        }
        ++s.streams;
        return true;
    }
    if (id == Code("strf")) return s.inVideo && !s.haveFormat ? ReadFormat(s, body) : true;
    // Frame chunks are "NNdb" (plain) or "NNdc" (compressed), NN the stream.
    const char tens = char(id & 0xFF), ones = char(id >> 8 & 0xFF);
    // The id was read low byte first, so the two digits sit in its lower half and the two letters
    // in its upper half.
    const uint16_t kind = uint16_t(id >> 16);
    constexpr uint16_t kPlain = 'd' | 'b' << 8, kPacked = 'd' | 'c' << 8;
    if (s.videoStream >= 0 && (kind == kPlain || kind == kPacked)) {
        if (tens >= '0' && tens <= '9' && ones >= '0' && ones <= '9' && (tens - '0') * 10 + (ones - '0') == s.videoStream)
            s.frames.push_back(body);
    }
    return true;
}

bool Walk(AviScan& s, Span list, int depth) {
    size_t at = 0;
    while (at < list.size) {
        if (list.size - at < 8) return Fault(s, "truncated: a chunk header is cut off");
        const uint32_t id = U32(list.data + at), size = U32(list.data + at + 4);
        at += 8;
        // Compared with what is left instead of adding size to at, so a huge size cannot wrap
        // round and pass.
        if (size > list.size - at) return Fault(s, "truncated: a chunk of " + std::to_string(size) + " bytes runs past the end");
        if (!Chunk(s, id, {list.data + at, size}, depth)) return false;
        // Chunks start on even offsets: a size of 5 advances 6. When the last chunk lacks its pad
        // byte, at ends one past the list and the loop simply stops.
        at += size + (size & 1);
    }
    return true;
}

bool DecodePlain(const AviScan& s, Span body, std::vector<uint8_t>& frame, int width, int height) {
    // Stored rows are padded to 4 bytes, the decoded frame's are not: a width of 5 is read in
    // steps of 8 and written in steps of 5.
    const size_t stride = (size_t(width) + 3) & ~size_t(3);
    if (body.size < stride * size_t(height)) return false;
    const bool bottomUp = s.format.biHeight > 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = body.data + stride * size_t(bottomUp ? height - 1 - y : y);
        std::memcpy(frame.data() + size_t(y) * size_t(width), row, size_t(width));
    }
    return true;
}

// Onto the frame as it stands (the previous one): runs, literal runs, line
// ends, moves and the end; rows count from the bottom.
bool DecodeRle8(Span body, std::vector<uint8_t>& frame, int width, int height) {
    size_t at = 0;
    int x = 0, y = 0;
    // Does no checking of its own: each run below is tested against the row's width and the
    // frame's height before its first pixel.
    auto put = [&](uint8_t value) { frame[size_t(height - 1 - y) * size_t(width) + size_t(x++)] = value; };
    // An empty body skips the loop and counts as decoded, which repeats the previous frame. A
    // single byte left over stops the loop short of the size and fails the frame.
    while (at + 2 <= body.size) {
        const uint8_t count = body.data[at], value = body.data[at + 1];
        at += 2;
        if (count > 0) {
            if (y >= height || x + count > width) return false;
            for (int i = 0; i < count; ++i) put(value);
            continue;
        }
        if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (at + 2 > body.size) return false;
            // A move may end exactly at the right edge or past the last row, since that is only a
            // position; a run that would write there is refused above or below.
            x += body.data[at], y += body.data[at + 1];
            at += 2;
            if (x > width || y > height) return false;
        } else {
            if (y >= height || x + value > width || at + value > body.size) return false;
            for (int i = 0; i < value; ++i) put(body.data[at + size_t(i)]);
            // Literal runs are padded to an even length: 3 values take up 4 bytes.
            at += value + (value & 1);
        }
    }
    // Without the end marker the frame must still end on a line end.
    return at == body.size;
}

}  // namespace

bool ReadAvi(const uint8_t* data, size_t size, const char* name, AviClip* clip) {
    *clip = {};
    if (!name) name = "AVI";
    auto refuse = [&](const std::string& why) {
        debug("ERROR: %s: not a playable AVI clip: %s", name, why.c_str());
        *clip = {};
        return false;
    };
    if (!data || size < 12) return refuse("truncated: shorter than its RIFF header");
    if (U32(data) != Code("RIFF") || U32(data + 8) != Code("AVI ")) return refuse("no RIFF AVI header");
    const uint32_t riff = U32(data + 4);
    // The RIFF size counts the four bytes of "AVI " too, hence the minimum of 4 and the riff - 4
    // handed to Walk. Bytes after the RIFF chunk are not looked at.
    if (riff < 4 || riff > size - 8) return refuse("truncated: the RIFF chunk says " + std::to_string(riff) + " bytes");
    AviScan s;
    if (!Walk(s, {data + 12, riff - 4}, 0)) return refuse(s.fault);
    if (!s.haveMain) return refuse("no main header");
    if (s.videoStream < 0 || !s.haveFormat) return refuse("no video stream with its format");
    if (s.frames.empty()) return refuse("no frames");
    if (s.frames.size() != s.totalFrames)
        return refuse("truncated: " + std::to_string(s.frames.size()) + " frames of the " + std::to_string(s.totalFrames) +
                      " its header counts");
    const int width = int(s.format.biWidth);
    const int height = int(s.format.biHeight < 0 ? -s.format.biHeight : s.format.biHeight);
    const size_t frameBytes = size_t(width) * size_t(height);
    // Tested before any frame is allocated or decoded.
    if (frameBytes * s.frames.size() > kAviMaxDecoded)
        return refuse(std::to_string(s.frames.size()) + " frames are too large to play");
    // Microseconds become whole milliseconds, 66667 giving 66. Below 1000 the result is 0 and the
    // stream's own scale over rate is used: 1 over 15 gives 1000 / 15 = 66.
    uint64_t period = s.mainPeriod / 1000;
    if (period == 0 && s.rate > 0) period = uint64_t(s.scale) * 1000 / s.rate;
    if (period == 0 || period > 60000) return refuse("a frame time of " + std::to_string(s.mainPeriod) + " microseconds");

    clip->width = width;
    clip->height = height;
    clip->frameMilliseconds = int(period);
    clip->colours = s.colours;
    // One buffer lives through the whole loop, because an RLE8 frame changes only the pixels it
    // names. The first frame is decoded over colour index 0.
    std::vector<uint8_t> frame(frameBytes, 0);
    for (size_t i = 0; i < s.frames.size(); ++i) {
        const bool ok = s.format.biCompression == BI_RLE8 ? DecodeRle8(s.frames[i], frame, width, height)
                                                          : DecodePlain(s, s.frames[i], frame, width, height);
        if (!ok) return refuse("frame " + std::to_string(i) + " does not decode");
        clip->frames.push_back(frame);
    }
    return true;
}

bool LoadAvi(const char* path, AviClip* clip) {
    *clip = {};
    if (!path || !*path) {
        debug("ERROR: AVI: no file name");
        return false;
    }
    const std::string host = MapPath(path);
    FILE* file = std::fopen(host.c_str(), "rb");
    if (!file) {
        debug("ERROR: %s: cannot be opened", path);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        bytes.insert(bytes.end(), block, block + got);
        // Stops a huge file from filling memory; ReadAvi then judges the part that was read.
        if (bytes.size() > kAviMaxDecoded * 2) break;
    }
    std::fclose(file);
    return ReadAvi(bytes.data(), bytes.size(), path, clip);
}

}  // namespace platform
