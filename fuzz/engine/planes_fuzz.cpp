// Fuzzes the reader of a two-plane image's second plane and palette file.
// An input is: one byte of image width (1-64), one of height (1-64), the
// image file from its first plane on, a line "%%", and the palette file
// "p.pal" that the image file may name.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/alloc.h"
#include "engine/material.h"
#include "engine/search.h"
#include "engine/system.h"

namespace {

char folder[] = "/tmp/vexplanesfuzz.XXXXXX";

const char* Folder() {
    static const bool made = [] {
        if (!mkdtemp(folder)) return false;
        std::atexit([] {
            for (const char* file : {"/image", "/p.pal"}) std::remove((std::string(folder) + file).c_str());
            rmdir(folder);
        });
        return true;
    }();
    return made ? folder : "/tmp";
}

std::string Write(const char* name, std::string_view bytes) {
    std::string path = std::string(Folder()) + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static EngineSystem* engine = [] {
        EngineSystem* e = nullptr;
        EngineSystemCreate(&e);
        return e;
    }();
    static SearchPath* path = [] {
        SearchPath* p = nullptr;
        SearchPathCreate(engine, Folder(), 0, &p);
        return p;
    }();
    if (size < 2 || !engine || !path) return 0;
    int width = 1 + data[0] % 64, height = 1 + data[1] % 64;
    std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    size_t split = input.find("\n%%\n");
    std::string image = Write("image", split == std::string_view::npos ? input : input.substr(0, split));
    Write("p.pal", split == std::string_view::npos ? std::string_view() : input.substr(split + 4));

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
