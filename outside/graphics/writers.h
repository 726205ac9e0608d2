// Writers of the formats the library reads, for the data-set builder and for
// tests (formats in README.md). Each returns the file's bytes; the Save forms
// write them (false, logged, on failure).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"

// ---- fonts --------------------------------------------------------------------

std::vector<uint8_t> WriteFontFile(const Font& font);
bool SaveFontFile(const char* path, const Font& font);
// A font from its readable source; an empty font, logged, when malformed.
Font FontFromText(std::string_view text);

// ---- palettes -----------------------------------------------------------------

// The raw palette data Palette::FromBinary(data, count, 1) reads.
std::vector<uint8_t> WritePaletteData(const std::vector<PaletteEntry>& entries);

// ---- raw images -----------------------------------------------------------------

// The raw image record: nine 32-bit words, then the pixels.
constexpr int kRawImageHeaderSize = 36;
constexpr int kRawImageWidthWord = 2;
constexpr int kRawImageHeightWord = 3;
constexpr int kRawImageParamWord = 4;
constexpr int kRawImagePixelWord = 7;  // offset of the pixels, relocated by the archive

// width x height 8-bit indices, top row first; param as for Primitives::Image.
std::vector<uint8_t> WriteRawImage(int width, int height, int param, const std::vector<uint8_t>& pixels);

// ---- TGA --------------------------------------------------------------------------

struct TgaPicture {
    int width = 0, height = 0;
    int type = 2;   // 1 colour-mapped, 2 true colour, 3 grey
    int bits = 24;  // true colour: 8 (2-2-2), 16 (5-5-5), 24 or 32
    bool rle = false;
    bool topDown = false;               // rows stored top row first
    std::vector<PaletteEntry> map;      // type 1: the colour map, from index mapFirst
    int mapBits = 24;                   // colour-map entries: 16 (5-5-5), 24 or 32
    int mapFirst = 0;
    std::vector<uint8_t> indices;       // types 1 and 3: width * height, top row first
    std::vector<PaletteEntry> colours;  // type 2: width * height, top row first
};

std::vector<uint8_t> WriteTGA(const TgaPicture& picture);
