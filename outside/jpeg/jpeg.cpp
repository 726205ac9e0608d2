/*
 * Decodes JPEG images from memory into blocks of 8-bit indices, at once through DecodeJpeg or
 * later through JpegQueue. Process takes sources from the front of waiting_ and hands each to
 * DecodeJpeg, which blackens the destination and lends Decode a row buffer. Decode shrinks the
 * image when needed, maps pixels with JpegIndexOf and leaves an error's text in the ErrorManager.
 * The queue stores pointers, so data, destination and palette must outlive the wait.
 */
#include "outside/jpeg/jpeg.h"

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "outside/corekit/corekit.h"
#include "outside/graphics/palette.h"
#include "outside/jpeg/jpegerr.h"

namespace {

// What libjpeg may allocate for one image (a 1024 x 1024 progressive image
// needs about 6 MB).
constexpr long kMaxMemory = 32L << 20;
// Ascending, so that ReductionFor meets the least reduction first.
constexpr int kScales[] = {1, 2, 4, 8};

// The smallest of libjpeg's reductions that fits the image into the
// destination; 0 when even 1/8 does not.
int ReductionFor(JDIMENSION width, JDIMENSION height, int destWidth, int destHeight) {
    for (int denominator : kScales) {
        // Divides rounding up, as libjpeg does for its output size. A 1000 x 600 image for a 300 x
        // 300 block fails at 1 and 2 (500 wide) and fits at 4 (250 x 150).
        if ((width + denominator - 1) / denominator <= JDIMENSION(destWidth) &&
            (height + denominator - 1) / denominator <= JDIMENSION(destHeight))
            return denominator;
    }
    return 0;
}

// libjpeg's part. An error jumps back here, so nothing that needs a
// destructor may live in this function; the caller owns the row buffer,
// which is at least destination width x 3 bytes.
bool Decode(const JpegQueue::Source& s, JSAMPLE* row, jpeg::ErrorManager& err) {
    jpeg_decompress_struct info;
    info.err = jpeg::InstallErrorManager(err);
    // Set before jpeg_create_decompress, since that call can already raise an error, and
    // error_exit needs a valid place to jump to.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxMemory;
    jpeg_mem_src(&info, s.data, static_cast<unsigned long>(s.size));
    jpeg_read_header(&info, TRUE);
    const int reduction = ReductionFor(info.image_width, info.image_height, s.width, s.height);
    if (!reduction) {
        std::snprintf(err.message, sizeof err.message, "a %ux%u image does not fit %dx%d", info.image_width,
                      info.image_height, s.width, s.height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(reduction);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The row buffer and the destination are sized from the source, so the real output size is
    // checked before a row is written.
    if (info.output_width > JDIMENSION(s.width) || info.output_height > JDIMENSION(s.height) ||
        info.output_components != 3) {
        std::snprintf(err.message, sizeof err.message, "unexpected output of %ux%u", info.output_width,
                      info.output_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        // Rows are a full destination width apart. An image smaller than the block fills its top
        // left corner and leaves the rest black.
        uint8_t* out = s.destination + size_t(info.output_scanline) * size_t(s.width);
        JSAMPROW rows[1] = {row};
        // Leaving early does not count as success: jpeg_finish_decompress raises an error when
        // rows are missing.
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        for (JDIMENSION x = 0; x < info.output_width; ++x)
            out[x] = JpegIndexOf(s.palette, row[3 * x], row[3 * x + 1], row[3 * x + 2]);
    }
    jpeg_finish_decompress(&info);
    // libjpeg mends a cut-off or damaged stream with a warning and goes on;
    // such an image is not the one that was stored.
    const bool whole = info.err->num_warnings == 0;
    jpeg_destroy_decompress(&info);
    return whole;
}

}  // namespace

uint8_t JpegIndexOf(const Palette* palette, int r, int g, int b) {
    if (palette) return palette->Nearest(PackPixel(kFormat565, r, g, b), kFormat565);
    // Integer luma with weights that add up to 1000, the 500 rounding to nearest: pure red gives
    // (76245 + 500) / 1000 = 76, white gives 255.
    return static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

bool DecodeJpeg(const JpegQueue::Source& s) {
    if (!s.data || s.size == 0 || !s.destination || s.width <= 0 || s.height <= 0) {
        debug("ERROR: jpeg: nothing to decode");
        return false;
    }
    const uint8_t black = JpegIndexOf(s.palette, 0, 0, 0);
    const size_t bytes = size_t(s.width) * size_t(s.height);
    std::memset(s.destination, black, bytes);
    std::vector<JSAMPLE> row(size_t(s.width) * 3);
    jpeg::ErrorManager err;
    if (Decode(s, row.data(), err)) return true;
    // Wipes the rows written before the failure, so a failed image leaves a black block and not
    // half a picture.
    std::memset(s.destination, black, bytes);
    debug("ERROR: jpeg: cannot decode the image (%zu bytes): %s", s.size,
          err.message[0] ? err.message : "damaged data");
    return false;
}

bool JpegQueue::AddSource(const Source& source) {
    if (!source.data || source.size == 0 || !source.destination || source.width <= 0 || source.height <= 0) {
        debug("ERROR: JpegQueue: a source needs data, a size and a destination");
        return false;
    }
    waiting_.push_back(source);
    return true;
}

int JpegQueue::Process(int maxSources, int64_t budgetMicroseconds) {
    const auto start = std::chrono::steady_clock::now();
    int finished = 0;
    while (finished < maxSources && !waiting_.empty()) {
        const auto spent = std::chrono::steady_clock::now() - start;
        // Tested between images, so one long decode can overrun the budget. A budget of 0 decodes
        // nothing.
        if (std::chrono::duration_cast<std::chrono::microseconds>(spent).count() >= budgetMicroseconds) break;
        // The source is copied and taken out before decoding, so a callback may add to or cancel
        // from the queue without disturbing this one.
        const Source source = waiting_.front();
        waiting_.pop_front();
        const bool decoded = DecodeJpeg(source);
        // Failed images count as finished too.
        ++finished;
        if (source.callback) source.callback(source.user, decoded);
        if (source.indexCallback) source.indexCallback(source.index, source.user, decoded);
    }
    return finished;
}

bool JpegQueue::Cancel(void* user) {
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if (it->user == user) {
            // Erasing invalidates the iterator, so the search ends with the first match; another
            // source of the same user stays queued.
            waiting_.erase(it);
            return true;
        }
    }
    return false;
}

bool JpegQueue::Add(const uint8_t* data, size_t size, uint8_t* destination, int width, int height,
                    const Palette* palette, int32_t index, void* user, IndexCallback callback) {
    Source source;
    source.data = data;
    source.size = size;
    source.destination = destination;
    source.width = width;
    source.height = height;
    source.palette = palette;
    source.user = user;
    source.index = index;
    source.indexCallback = callback;
    return AddSource(source);
}

const uint8_t* JpegQueue::DataOf(int32_t index) const {
    for (const Source& s : waiting_)
        if (s.indexCallback && s.index == index) return s.data;
    return nullptr;
}

bool JpegQueue::RemoveFromQueue(int32_t index) {
    const size_t before = waiting_.size();
    // Sources without an indexCallback are passed over, since their index is merely the default.
    std::erase_if(waiting_, [index](const Source& s) { return s.indexCallback && s.index == index; });
    return waiting_.size() != before;
}
