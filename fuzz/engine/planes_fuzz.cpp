// Fuzzes the reader of a two-plane image's second plane and palette file.
// An input is: one byte of image width (1-64), one of height (1-64), the
// image file from its first plane on, a line "%%", and the palette file
// "p.pal" that the image file may name.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/alloc.h"
#include "engine/material.h"
#include "engine/search.h"
#include "engine/system.h"
#include "fuzz/support/scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static EngineSystem* engine = [] {
        EngineSystem* e = nullptr;
        EngineSystemCreate(&e);
        return e;
    }();
    static SearchPath* path = [] {
        SearchPath* p = nullptr;
        SearchPathCreate(engine, vexfuzz::ScratchFolder(), 0, &p);
        return p;
    }();
    if (size < 2 || !engine || !path) return 0;
    int width = 1 + data[0] % 64, height = 1 + data[1] % 64;
    std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    size_t split = input.find("\n%%\n");
    std::string image = vexfuzz::WriteScratch("image", split == std::string_view::npos ? input : input.substr(0, split));
    vexfuzz::WriteScratch("p.pal", split == std::string_view::npos ? std::string_view() : input.substr(split + 4));

    auto* texture = EngineNewRecord<TextureImage>();
    auto* pixels = EngineNewRecord<TexturePixels>();
    texture->format = 2;
    texture->width = width;
    texture->height = height;
    texture->rowSize = width;
    texture->pixels = pixels;
    pixels->data = static_cast<uint8_t*>(EngineMalloc(size_t(width) * height));
    if (std::FILE* f = std::fopen(image.c_str(), "rb")) {
        TextureImageReadPlaneAndPalette(path, f, texture);
        std::fclose(f);
    }
    TexturePaletteRelease(pixels->palette);
    EngineFree(pixels->data);
    EngineFree(pixels);
    EngineFree(texture);
    return 0;
}
