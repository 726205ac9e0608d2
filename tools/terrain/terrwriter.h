// Writers of the engine's terrain and image files (formats in README.md),
// for the data-set builder and for tests. Every field is written as given,
// so tests can also make the malformed files the readers must refuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace terrwriter {

// One palette entry as the files store it: red, green, blue, flags.
struct Colour {
    uint8_t r = 0, g = 0, b = 0, flags = 0;
};

struct HeightRef {
    int id = 0;
    std::string file;
};

struct TextureRef {
    int id = 0;
    std::vector<std::string> files;  // level 0 first
    int count = -1;                  // the level count written; -1: files.size()
};

struct Descriptor {
    std::vector<std::string> preamble;  // lines before the start line
    std::string startLine = "START";
    std::string palette = "world.pal";
    std::string pageSize = "1000";
    std::string heightScale = "2550";
    std::string samples = "33";
    std::string unused = "0";
    std::string columns = "16";
    std::string rows = "16";
    std::vector<HeightRef> heights;
    std::vector<TextureRef> textures;
    std::string trailer;  // written as it stands after the entries
};

std::string WriteDescriptor(const Descriptor& d);

// A count byte (entries - 1), then the entries; `count` overrides the byte.
std::vector<uint8_t> WritePalette(const std::vector<Colour>& entries, int count = -1);

// A side byte, then the heights as given (side x side, row-major, row = y).
std::vector<uint8_t> WriteHeights(int sideByte, const std::vector<uint8_t>& heights);

struct NativeImage {
    uint32_t format = 2;  // code in bits 0-15; 0x100000 two planes
    int32_t width = 0, height = 0, rowSize = 0;
    std::vector<uint8_t> plane1;  // height x row size bytes
    std::vector<uint8_t> plane2;  // two-plane images only
    std::string paletteName;      // two-plane images only
};

std::vector<uint8_t> WriteNativeImage(const NativeImage& image);

// Two log2 side bytes, then the indices as given.
std::vector<uint8_t> WriteBinImage(int log2Width, int log2Height, const std::vector<uint8_t>& indices);

// A material in its own file: the eight 32-bit header words (flags, colour
// index, blue, green, red, image word, ambient, diffuse, ramp size, the
// ramp's bytes per entry, device state word), then the ramp data, then the
// image name on a line of its own when the image word is not 0.
struct MaterialFile {
    uint32_t flags = 0;
    Colour colour;  // r, g, b; flags is the palette index
    uint32_t imageWord = 0;
    float ambient = 0.5f, diffuse = 0.5f;
    int32_t rampSize = 0;
    uint32_t rampUnit = 0;
    std::vector<uint8_t> ramp;
    std::string imageName;
};

std::vector<uint8_t> WriteMaterialFile(const MaterialFile& material);

bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool SaveFile(const std::string& path, const std::string& text);

}  // namespace terrwriter
