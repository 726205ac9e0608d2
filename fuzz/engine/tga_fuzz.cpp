// Fuzzes TGA files: the whole picture through the image loader, then reads
// from starts the input's first bytes pick.
#include <vector>

#include "engine/material.h"
#include "engine/teximage.h"
#include "fuzz/engine/fuzzfiles.h"

// The input is written to disk once and read by two routes: the loader, whose picture must come
// out with four bytes a pixel and format 0, and then a TgaReader that is opened once and asked for
// several stretches. A refused file is a normal result on both routes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const fuzzfiles::Folder& folder = fuzzfiles::TheFolder();
    folder.Write("picture.tga", bytes, size);
    fuzzfiles::NoLeftovers check;
    TextureImage* image = nullptr;
    if (TextureImageLoad(folder.search, "picture.tga", &image) == kStatusOk) {
        if (image->rowSize != 4 * image->width || image->format != 0) std::abort();
        TextureImageRelease(image);
    }
    TgaReader reader;
    std::string path = folder.path + "/picture.tga";
    if (TgaOpenFile(&reader, path.c_str()) != 0) return 0;
    int32_t w = reader.width, h = reader.height;
    // Multiplied in 64 bits so that large sides cannot overflow. A picture of 1024 by 1024 still
    // passes.
    if (int64_t(w) * h > (1 << 20)) {
        TgaClose(&reader);
        return 0;
    }
    std::vector<uint32_t> out(size_t(w) * h);
    for (size_t i = 0; i + 2 < size && i < 12; i += 3) {
        int32_t x = bytes[i] % w, row = bytes[i + 1] % h;
        // The modulus is the pixels left from the start plus one, so count runs from 0 to exactly
        // the rest. With w 4, h 2, x 1 and row 1, three are left, and a byte of 255 gives 15 % 4 =
        // 3.
        int32_t count = int32_t(bytes[i + 2]) * w / 64 % (w * (h - row) - x + 1);
        int32_t read = 0;
        TgaReadImage(&reader, x, row, count, &read, out.data());
    }
    TgaClose(&reader);
    return 0;
}
