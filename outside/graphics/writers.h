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

// How a stroke design is drawn: the face it answers for, the line height in
// pixels, the weight recorded, the pen in pixels, the widening of every
// glyph, the slant (units right per unit up) and a fixed pitch in design
// units (0: proportional).
struct StrokeStyle {
    char face[Font::kFaceSize] = {};
    int height = 16, weight = 400, pen = 1;
    double wide = 1.0, slant = 0.0, mono = 0.0;
};
// A proportional font drawn from glyph strokes; an empty font, logged, when
// the source or the style is malformed.
Font FontFromStrokes(std::string_view strokes, const StrokeStyle& style);
// A fixed-cell font made proportional under a face: each glyph as wide as
// its pixels and one column more, blank ones half a cell.
Font ProportionalFont(const Font& cells, const char* face, int weight);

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
