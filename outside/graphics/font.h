// Bitmap fonts, fixed-cell or proportional (file format in README.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct Font {
    static constexpr int kMaxWidth = 32;
    static constexpr int kMaxHeight = 64;

    static constexpr int kFaceSize = 32;

    int16_t charWidth = 0;  // every glyph's cell, and the advance of a fixed-cell font
    int16_t charHeight = 0;
    int firstChar = 0;  // glyphs cover codes firstChar .. firstChar + charCount - 1
    int charCount = 0;
    std::vector<uint8_t> bits;    // per glyph charHeight rows of RowBytes(), leftmost pixel in the top bit
    std::vector<uint8_t> widths;  // a proportional font's advance per glyph (1..charWidth); empty: fixed cell
    char face[kFaceSize] = {};    // the face a proportional font answers for, e.g. "Arial"
    int weight = 400;             // how heavy its glyphs are drawn (700 bold)

    // A blank font of the given cells; an empty one (logged) for bad sizes.
    static Font Blank(int width, int height, int first, int count);

    int RowBytes() const { return (charWidth + 7) / 8; }
    bool Covers(unsigned char code) const { return code >= firstChar && code < firstChar + charCount; }
    bool Pixel(unsigned char code, int x, int y) const;
    // How far the pen moves after the glyph: its own width in a proportional
    // font, else the cell (also for codes outside the font).
    int Advance(unsigned char code) const;
    bool Proportional() const { return !widths.empty(); }
    void SetPixel(unsigned char code, int x, int y, bool on);
    // Rows of '#' (set) and anything else (clear), top row first.
    void SetGlyph(unsigned char code, const std::vector<std::string_view>& rows);
};

// A font from the bytes of a font file; null, logged, when the bytes do not
// hold exactly what their header says.
Font* SetFont(const void* data, size_t size);
// A font from a file; null, logged, when it is missing or malformed.
Font* LoadFont(const char* path);
void FreeFont(Font* font);
