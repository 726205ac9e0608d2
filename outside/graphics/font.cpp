/*
 * Moves bitmap fonts between three forms: the bytes of a font file, a text source of '#' and '.'
 * rows, and the Font in memory. Blank checks the cell sizes and allocates the bits for both
 * readers; SetFont then copies the file's bits over them, while FontFromText draws through
 * SetGlyph and SetPixel. LoadFont is a file read followed by SetFont, and SaveFontFile checks a
 * font before WriteFontFile lays it out in the order SetFont expects. Fonts from SetFont and
 * LoadFont are on the heap and belong to the caller, who ends them with FreeFont.
 */
#include "outside/graphics/font.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "outside/corekit/corekit.h"
#include "outside/graphics/fileio.h"

namespace {

constexpr char kMagic[4] = {'V', 'X', 'F', 'N'};
constexpr unsigned kVersion = 1;
constexpr unsigned kProportionalVersion = 2;
// Four magic bytes and six 16-bit fields: version, width, height, first code, count and a field
// written as 0.
constexpr size_t kHeaderSize = 16;
constexpr size_t kFaceBlock = Font::kFaceSize + 4;  // face, weight, reserved
// Well above the largest valid font: 256 glyphs of 64 rows of 4 bytes make 65536 bytes, and
// header, face block and widths add 308.
constexpr size_t kFileLimit = 1 << 20;

// The sum keeps every code within an unsigned char: a font that starts at 32 can hold at most 224
// glyphs.
bool ValidCells(int width, int height, int first, int count) {
    return width >= 1 && width <= Font::kMaxWidth && height >= 1 && height <= Font::kMaxHeight && first >= 0 &&
           count >= 1 && first + count <= 256;
}

size_t GlyphBytes(const Font& font) { return static_cast<size_t>(font.charHeight) * font.RowBytes(); }

}  // namespace

Font Font::Blank(int width, int height, int first, int count) {
    Font font;
    // The font returned on refusal has no glyphs, so Covers is false for every code and Pixel and
    // SetPixel leave its empty bits alone.
    if (!ValidCells(width, height, first, count)) {
        debug("ERROR: font of %dx%d cells for %d codes from %d refused", width, height, count, first);
        return font;
    }
    font.charWidth = static_cast<int16_t>(width);
    font.charHeight = static_cast<int16_t>(height);
    font.firstChar = first;
    font.charCount = count;
    font.bits.assign(GlyphBytes(font) * count, 0);
    return font;
}

bool Font::Pixel(unsigned char code, int x, int y) const {
    if (!Covers(code) || x < 0 || y < 0 || x >= charWidth || y >= charHeight) return false;
    // With cells of 12x16 a row takes 2 bytes and a glyph 32. Pixel (9, 2) of the second glyph is
    // then in byte 32 + 4 + 1 = 37, under mask 0x80 >> 1 = 0x40.
    size_t at = (code - firstChar) * GlyphBytes(*this) + static_cast<size_t>(y) * RowBytes() + x / 8;
    return bits[at] & (0x80 >> (x % 8));
}

int Font::Advance(unsigned char code) const {
    if (widths.empty() || !Covers(code)) return charWidth;
    return widths[code - firstChar];
}

void Font::SetPixel(unsigned char code, int x, int y, bool on) {
    if (!Covers(code) || x < 0 || y < 0 || x >= charWidth || y >= charHeight) return;
    size_t at = (code - firstChar) * GlyphBytes(*this) + static_cast<size_t>(y) * RowBytes() + x / 8;
    auto mask = static_cast<uint8_t>(0x80 >> (x % 8));
    bits[at] = on ? bits[at] | mask : bits[at] & ~mask;
}

// Visits the whole cell, so missing rows and short rows are cleared and anything beyond the cell
// is ignored. Nothing of an earlier glyph remains.
void Font::SetGlyph(unsigned char code, const std::vector<std::string_view>& rows) {
    for (int y = 0; y < charHeight; ++y)
        for (int x = 0; x < charWidth; ++x)
            SetPixel(code, x, y,
                     y < static_cast<int>(rows.size()) && x < static_cast<int>(rows[y].size()) && rows[y][x] == '#');
}

Font* SetFont(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    // The version is read only when a full header is there; otherwise it is 0, which matches
    // neither known version.
    const unsigned version = p && size >= kHeaderSize ? graphics::Get16(p + 4) : 0;
    if (!p || size < kHeaderSize || std::memcmp(p, kMagic, 4) != 0 ||
        (version != kVersion && version != kProportionalVersion)) {
        debug("ERROR: SetFont: not a font (%zu bytes)", size);
        return nullptr;
    }
    int width = graphics::Get16(p + 6), height = graphics::Get16(p + 8);
    int first = graphics::Get16(p + 10), count = graphics::Get16(p + 12);
    if (!ValidCells(width, height, first, count)) {
        debug("ERROR: SetFont: bad cells %dx%d for %d codes from %d", width, height, count, first);
        return nullptr;
    }
    // From here on the font is held by a plain pointer, so each failing path has to delete it
    // before returning.
    auto* font = new Font(Font::Blank(width, height, first, count));
    const bool proportional = version == kProportionalVersion;
    // Two 8x8 glyphs take 16 + 16 = 32 bytes in a fixed-cell file, and 36 + 2 more, 70 in all, in
    // a proportional one. The copies below rely on this exact match to stay inside the data.
    const size_t expected = kHeaderSize + font->bits.size() + (proportional ? kFaceBlock + count : 0);
    if (size != expected) {
        debug("ERROR: SetFont: %zu bytes where the header gives %zu", size, expected);
        delete font;
        return nullptr;
    }
    const uint8_t* at = p + kHeaderSize;
    if (proportional) {
        std::memcpy(font->face, at, Font::kFaceSize);
        const int weight = graphics::Get16(at + Font::kFaceSize);
        // The last byte of the field must be zero, so that the face can be used as a C string.
        if (font->face[0] == '\0' || font->face[Font::kFaceSize - 1] != '\0' || weight < 1 || weight > 1000) {
            debug("ERROR: SetFont: a proportional font without a face or with weight %d", weight);
            delete font;
            return nullptr;
        }
        font->weight = weight;
        at += kFaceBlock;
    }
    std::memcpy(font->bits.data(), at, font->bits.size());
    if (proportional) {
        at += font->bits.size();
        font->widths.assign(at, at + count);
        for (uint8_t w : font->widths)
            if (w < 1 || w > width) {
                debug("ERROR: SetFont: a glyph %d wide in cells of %d", w, width);
                delete font;
                return nullptr;
            }
    }
    return font;
}

Font* LoadFont(const char* path) {
    std::vector<uint8_t> bytes;
    if (!graphics::ReadWholeFile(path, kFileLimit, "LoadFont", bytes)) return nullptr;
    Font* font = SetFont(bytes.data(), bytes.size());
    // SetFont has already logged the reason but does not know the path, so it is named here.
    if (!font) debug("ERROR: LoadFont: %s is not a usable font", path);
    return font;
}

void FreeFont(Font* font) { delete font; }

// Checks nothing itself: sizes that disagree with the header fields would be written as they are.
// SaveFontFile does the checking first.
std::vector<uint8_t> WriteFontFile(const Font& font) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    graphics::Put16(out, font.Proportional() ? kProportionalVersion : kVersion);
    graphics::Put16(out, font.charWidth);
    graphics::Put16(out, font.charHeight);
    graphics::Put16(out, font.firstChar);
    graphics::Put16(out, font.charCount);
    graphics::Put16(out, 0);
    if (font.Proportional()) {
        char face[Font::kFaceSize] = {};
        // Copying one byte less than the field leaves the final zero that SetFont insists on.
        std::memcpy(face, font.face, Font::kFaceSize - 1);
        out.insert(out.end(), face, face + Font::kFaceSize);
        graphics::Put16(out, font.weight);
        graphics::Put16(out, 0);
    }
    out.insert(out.end(), font.bits.begin(), font.bits.end());
    out.insert(out.end(), font.widths.begin(), font.widths.end());
    return out;
}

bool SaveFontFile(const char* path, const Font& font) {
    if (!ValidCells(font.charWidth, font.charHeight, font.firstChar, font.charCount) ||
        font.bits.size() != GlyphBytes(font) * font.charCount ||
        (font.Proportional() && (font.widths.size() != size_t(font.charCount) || font.face[0] == '\0'))) {
        debug("ERROR: SaveFontFile: the font is empty or inconsistent");
        return false;
    }
    return graphics::WriteWholeFile(path, WriteFontFile(font), "SaveFontFile");
}

namespace {

struct TextGlyph {
    int code;
    std::vector<std::string> rows;
};

// Takes one line off the front of text and returns it as a view of the same characters, without
// its '\n' or a '\r' before it. Text that is not empty always shrinks, so loops over it end.
std::string_view NextLine(std::string_view& text) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Succeeds only when s holds exactly n numbers with nothing but spaces around them. Numbers read
// before a failure stay in values.
bool ReadInts(std::string_view s, int* values, int n) {
    const char* p = s.data();
    const char* end = s.data() + s.size();
    for (int i = 0; i < n; ++i) {
        while (p < end && *p == ' ') ++p;
        auto [next, ec] = std::from_chars(p, end, values[i]);
        if (ec != std::errc()) return false;
        p = next;
    }
    while (p < end && *p == ' ') ++p;
    return p == end;
}

// "65" or "'A'".
bool ReadCode(std::string_view s, int& code) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    // The quoted form is tried first, so '7' in quotes is code 55 while a bare 7 is code 7.
    if (s.size() == 3 && s[0] == '\'' && s[2] == '\'') {
        code = static_cast<unsigned char>(s[1]);
        return true;
    }
    return ReadInts(s, &code, 1) && code >= 0 && code <= 255;
}

}  // namespace

Font FontFromText(std::string_view text) {
    int cell[2] = {0, 0};
    std::vector<TextGlyph> glyphs;
    int lineNumber = 0;
    // Captures lineNumber by reference, so the message names the line reached at the time of the
    // failure.
    auto fail = [&](const char* why) {
        debug("ERROR: font source line %d: %s", lineNumber, why);
        return Font{};
    };
    while (!text.empty()) {
        std::string_view line = NextLine(text);
        ++lineNumber;
        if (line.empty() || line[0] == ';') continue;
        if (line.substr(0, 5) == "cell ") {
            // Only the size can be judged here, so the check uses a stand-alone range of one code;
            // the real range is known after the last glyph.
            if (!ReadInts(line.substr(5), cell, 2) || !ValidCells(cell[0], cell[1], 0, 1)) return fail("bad cell size");
        } else if (line.substr(0, 5) == "char ") {
            TextGlyph glyph;
            // A width of 0 means that no cell line has been accepted yet, since a bad one ends the
            // reading.
            if (cell[0] == 0) return fail("char before cell");
            if (!ReadCode(line.substr(5), glyph.code)) return fail("bad character code");
            for (int y = 0; y < cell[1]; ++y) {
                if (text.empty()) return fail("glyph cut short");
                std::string_view row = NextLine(text);
                ++lineNumber;
                if (static_cast<int>(row.size()) != cell[0] || row.find_first_not_of(".#") != std::string_view::npos)
                    return fail("glyph row of the wrong width or with other than '.' and '#'");
                glyph.rows.emplace_back(row);
            }
            glyphs.push_back(std::move(glyph));
        } else {
            return fail("expected cell, char or a ';' comment");
        }
    }
    if (glyphs.empty()) return fail("no glyphs");
    // The font spans the lowest to the highest code: glyphs for 65 and 70 give six cells, and 66
    // to 69 stay blank.
    int first = 255, last = 0;
    for (const TextGlyph& g : glyphs) first = std::min(first, g.code), last = std::max(last, g.code);
    Font font = Font::Blank(cell[0], cell[1], first, last - first + 1);
    // Drawn in source order, so when a code is repeated the last glyph replaces the earlier ones.
    for (const TextGlyph& g : glyphs) {
        std::vector<std::string_view> rows(g.rows.begin(), g.rows.end());
        font.SetGlyph(static_cast<unsigned char>(g.code), rows);
    }
    return font;
}
