// Fuzzes native and .bin image files: the first byte picks the file kind
// (bit 0: .bin) and the primary display (bit 1: true colour, bit 2: none);
// the rest is the file. A two-plane image finds "own.pal", or the palette
// its bytes name.
#include <cstring>

#include "engine/display.h"
#include "engine/material.h"
#include "engine/teximage.h"
#include "fuzz/engine/fuzzfiles.h"
#include "tools/terrain/terrwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const fuzzfiles::Folder& folder = fuzzfiles::TheFolder();
    static const bool ready = terrwriter::SaveFile(folder.path + "/own.pal", terrwriter::WritePalette(std::vector<terrwriter::Colour>(256)));
    if (!ready || size < 1) return 0;
    const char* name = bytes[0] & 1 ? "image.bin" : "image.img";
    folder.Write(name, bytes + 1, size - 1);
    static DisplayState display{};
    display.bitsPerPixel = bytes[0] & 2 ? 16 : 8;
    folder.engine->primaryDisplay = bytes[0] & 4 ? nullptr : &display;
    fuzzfiles::NoLeftovers check;
    TextureImage* image = nullptr;
    if (TextureImageLoad(folder.search, name, &image) == kStatusOk) {
        if (!image || image->width < 1 || image->height < 1 || image->rowSize < image->width || image->references != 1)
            std::abort();
        size_t bytesInImage = size_t(image->height) * image->rowSize;
        unsigned sum = image->pixels->data[0] + image->pixels->data[bytesInImage - 1];
        if (TexturePalette* p = image->pixels->palette) sum += p->entries[4 * p->count - 1];
        (void)sum;
        TextureImageRelease(image);
    } else if (image) {
        std::abort();
    }
    folder.engine->primaryDisplay = nullptr;
    return 0;
}
