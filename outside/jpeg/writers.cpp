/*
 * Compresses a picture of grey or RGB samples into a JPEG byte vector. WriteJpeg checks the
 * picture and owns everything with a destructor; Compress makes the libjpeg calls, where an error
 * jumps back to its setjmp.
 */
#include "outside/jpeg/writers.h"

#include <cstdlib>

#include "outside/corekit/corekit.h"
#include "outside/jpeg/jpegerr.h"

namespace {

// libjpeg's part; nothing with a destructor lives here (an error jumps
// back). The memory libjpeg wrote goes to out, for the caller to free.
bool Compress(const JpegPicture& p, unsigned char** out, unsigned long* size, jpeg::ErrorManager& err) {
    jpeg_compress_struct info;
    info.err = jpeg::InstallErrorManager(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = static_cast<JDIMENSION>(p.width);
    info.image_height = static_cast<JDIMENSION>(p.height);
    info.input_components = p.components;
    info.in_color_space = p.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, p.quality, TRUE);
    if (p.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const size_t pitch = size_t(p.width) * size_t(p.components);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes a non-const row pointer but does not write to it when compressing.
        JSAMPROW row = const_cast<JSAMPLE*>(p.samples.data() + info.next_scanline * pitch);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

std::vector<uint8_t> WriteJpeg(const JpegPicture& p) {
    // Compress reads rows by width and components without looking at the vector's size, so the
    // sizes must agree exactly: 4 x 2 in RGB needs 24 samples.
    if (p.width <= 0 || p.height <= 0 || (p.components != 1 && p.components != 3) ||
        p.samples.size() != size_t(p.width) * size_t(p.height) * size_t(p.components)) {
        debug("ERROR: WriteJpeg: the picture's size and samples do not agree");
        return {};
    }
    // A null buffer with size 0 makes jpeg_mem_dest allocate one with malloc, hence std::free and
    // not delete.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg::ErrorManager err;
    const bool written = Compress(p, &out, &size, err);
    std::vector<uint8_t> bytes;
    if (written) bytes.assign(out, out + size);
    else debug("ERROR: WriteJpeg: %s", err.message);
    std::free(out);
    return bytes;
}
