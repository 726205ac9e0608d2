/*
 * Checks fonts on their way from source text to drawn pixels. A font is built from a text picture
 * or from strokes, turned into file bytes by WriteFontFile or SaveFontFile, read back by SetFont
 * or LoadFont, and drawn into a MemoryBuffer whose pixels are then examined. The loaders return a
 * pointer that FontPtr frees, and they report a refusal as null plus an ERROR line in the log. The
 * two text builders return a Font by value, so there a refusal shows as charCount 0 with its own
 * ERROR line.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "outside/graphics/writers.h"
#include "tests/outside/graphics/gfxtest.h"
#include "tests/support/testsupport.h"

namespace {

using gfxtest::At;

// Code 67 is 'C', so 'B' (66) lies between the two glyphs without being drawn here. The font
// therefore spans three codes, 65 to 67, and the byte offsets and sizes in the malformed-file test
// count on that.
constexpr const char* kSource =
    "; two glyphs of an 8 x 8 font\n"
    "cell 8 8\n"
    "char 'A'\n"
    "...##...\n"
    "..#..#..\n"
    ".#....#.\n"
    ".######.\n"
    ".#....#.\n"
    ".#....#.\n"
    ".#....#.\n"
    "........\n"
    "char 67\n"
    "..####..\n"
    ".#......\n"
    ".#......\n"
    ".#......\n"
    ".#......\n"
    ".#......\n"
    "..####..\n"
    "........\n";

// Fonts from LoadFont and SetFont go back through FreeFont, not through a plain delete.
struct FontDeleter {
    void operator()(Font* f) const { FreeFont(f); }
};
using FontPtr = std::unique_ptr<Font, FontDeleter>;

// The font as the data set holds it: written to a file and loaded back.
FontPtr Loaded(const vextest::TempDir& dir) {
    Font source = FontFromText(kSource);
    std::string path = dir.file("E_FONT01.FNT");
    // EXPECT, not ASSERT: the fatal macros need a function returning void. If saving fails,
    // LoadFont fails too and the caller's null check stops the test.
    EXPECT_TRUE(SaveFontFile(path.c_str(), source));
    return FontPtr(LoadFont(path.c_str()));
}

// Every pixel of the buffer is either the ink where the glyph is set or the
// background.
void ExpectText(Buffer& b, const Font& font, const char* text, int x, int y, uint32_t ink, uint32_t paper) {
    for (int py = 0; py < b.Height(); ++py)
        for (int px = 0; px < b.Width(); ++px) {
            // Pixels left of the text need their own case because integer division rounds toward
            // zero. With x = 5 and px = 2, -3 / 8 is 0, which would wrongly count as the first
            // cell.
            int cell = px - x >= 0 ? (px - x) / font.charWidth : -1;
            // There is no check against the bottom of the text: with y = 3 in a buffer 12 high, py
            // = 11 asks for row 8 of an 8-row glyph. The helper relies on Pixel answering false
            // there.
            bool set = cell >= 0 && cell < static_cast<int>(strlen(text)) && py >= y &&
                       font.Pixel(static_cast<unsigned char>(text[cell]), px - x - cell * font.charWidth, py - y);
            // A failed ASSERT leaves only this helper, not the test that called it, so one wrong
            // pixel gives one message instead of hundreds.
            ASSERT_EQ(At(b, px, py), set ? ink : paper) << "at " << px << "," << py;
        }
}

TEST(Font, LoadedFontHasTheCellsOfItsSource) {
    vextest::TempDir dir;
    FontPtr font = Loaded(dir);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->charWidth, 8);
    EXPECT_EQ(font->charHeight, 8);
    EXPECT_TRUE(font->Covers('A'));
    EXPECT_TRUE(font->Covers('B')) << "the codes between two glyphs are blank glyphs";
    EXPECT_FALSE(font->Covers('D'));
    // Row 0 of 'A' is "...##...", so column 3 is the first set pixel and column 2 the last clear
    // one before it. A glyph stored mirrored or shifted by one bit would fail one of the two
    // checks.
    EXPECT_TRUE(font->Pixel('A', 3, 0));
    EXPECT_FALSE(font->Pixel('A', 2, 0));
}

TEST(Font, TextAtColour255LandsInItsCellsOnEightBits) {
    vextest::TempDir dir;
    FontPtr font = Loaded(dir);
    ASSERT_NE(font, nullptr);
    // The buffer is not cleared first, so expecting 0 around the text also relies on a new
    // MemoryBuffer starting out as zeros.
    MemoryBuffer b(40, 12, 8);
    DrawingSurface s = DrawingSurface::Of(b, nullptr);
    // The cells start at x = 5, 13 and 21. The blank 'B' comes last and must leave its cell, 21 to
    // 28, as background.
    s.primitives->Text(s, "ACB", font.get(), 5, 3, 255);
    b.Finish();
    ExpectText(b, *font, "ACB", 5, 3, 255, 0);
}

TEST(Font, TextOnSixteenBitsTakesTheColourOfTheIndex) {
    vextest::TempDir dir;
    FontPtr font = Loaded(dir);
    ASSERT_NE(font, nullptr);
    Palette palette = gfxtest::Ramp();
    MemoryBuffer b(20, 10, 16);
    DrawingSurface s = DrawingSurface::Of(b, &palette);
    EXPECT_EQ(s.primitives, PrimitiveManager::s_primitives16);
    s.primitives->Text(s, "CA", font.get(), 2, 1, 255);
    // The ink expected is the palette's entry 255 converted to the buffer's own pixel format, not
    // the number 255.
    ExpectText(b, *font, "CA", 2, 1, palette.ColorData(b.Format())[255], 0);
}

// Text hanging over any edge draws only what is inside (ASan watches the
// rest), and a clip rectangle limits it further.
TEST(Font, TextIsClippedToTheSurfaceAndTheClipRectangle) {
    vextest::TempDir dir;
    FontPtr font = Loaded(dir);
    ASSERT_NE(font, nullptr);
    MemoryBuffer reference(60, 40, 8);
    const struct {
        int x, y;
    } places[] = {{15, 16}, {22, 10}, {28, 16}, {22, 22}, {14, 10}, {30, 22}, {-100, -100}, {1000, 5}};
    for (const auto& at : places) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        MemoryBuffer small(16, 12, 8);
        DrawingSurface s = DrawingSurface::Of(small, nullptr);
        s.primitives->Text(s, "AC", font.get(), at.x - 20, at.y - 14, 255);
        // The same text drawn whole on a larger buffer, seen through the
        // small buffer's window at (20, 14).
        reference.Clear(0);
        DrawingSurface r = DrawingSurface::Of(reference, nullptr);
        r.primitives->Text(r, "AC", font.get(), at.x, at.y, 255);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(At(small, x, y), At(reference, x + 20, y + 14)) << x << "," << y;
    }
    MemoryBuffer clipped(30, 10, 8);
    DrawingSurface s = DrawingSurface::Of(clipped, nullptr);
    // The rectangle is left, top, right, bottom, with the right edge outside it: column 11 may be
    // inked, column 12 may not. Its bottom of 50 lies below the 10-row buffer, so the surface's
    // own edge has to hold there as well.
    s.primitives->ClippedText(s, "AAA", font.get(), 0, 0, 255, {4, 2, 12, 50});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x)
            if (x < 4 || x >= 12 || y < 2) {
                EXPECT_EQ(At(clipped, x, y), 0u) << x << "," << y;
            }
    EXPECT_EQ(At(clipped, 4, 3), 255u);  // 'A' row 3 is ".######." and cell 0 column 4
}

TEST(Font, MissingCodesAndNullsDrawNothing) {
    vextest::TempDir dir;
    FontPtr font = Loaded(dir);
    MemoryBuffer b(16, 8, 8);
    // Neither 0 nor the ink 255, so a call that painted background would show up as clearly as one
    // that painted ink.
    b.Clear(9);
    DrawingSurface s = DrawingSurface::Of(b, nullptr);
    s.primitives->Text(s, "zz", font.get(), 0, 0, 255);
    s.primitives->Text(s, nullptr, font.get(), 0, 0, 255);
    s.primitives->Text(s, "A", nullptr, 0, 0, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(At(b, x, y), 9u);
}

TEST(Font, MalformedFontFilesAreRefused) {
    const std::vector<uint8_t> good = WriteFontFile(FontFromText(kSource));
    // A 16-byte header, then 3 glyphs of 8 rows at one byte per row, 40 bytes in all. ASSERT,
    // because the cases below patch fixed offsets and would mean something else in another layout.
    ASSERT_EQ(good.size(), 16u + 3 * 8);
    // Copies the good file and changes one byte, so a refusal can be put down to that byte.
    auto with = [&](size_t at, uint8_t value) {
        auto bytes = good;
        bytes[at] = value;
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"one byte over",
         [&] {
             auto b = good;
             b.push_back(0);
             return b;
         }()},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 16)},
        {"shorter than a header", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"empty", {}},
        {"bad magic", with(0, 'Q')},
        {"unknown version", with(4, 2)},
        {"more characters than stored", with(12, 4)},
        {"taller than stored", with(8, 9)},
        {"zero width", with(6, 0)},
        {"too wide", with(6, 33)},
        {"too tall", with(8, 65)},
        {"codes past 255", with(10, 0xFF)},
        {"no characters", with(12, 0)},
    };
    vextest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gfxtest::LogCapture log;
        EXPECT_EQ(SetFont(c.bytes.data(), c.bytes.size()), nullptr);
        std::string path = dir.file("bad.fnt");
        // The same bytes go through a file as well, because LoadFont must refuse them too and log
        // a line under its own name.
        vextest::WriteFile(path, std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(LoadFont(path.c_str()), nullptr);
        EXPECT_TRUE(log.Has("ERROR: SetFont"));
        EXPECT_TRUE(log.Has("ERROR: LoadFont"));
    }
    // The untouched bytes must load, or the refusals above would prove nothing about the changes
    // made.
    FontPtr ok(SetFont(good.data(), good.size()));
    EXPECT_NE(ok, nullptr);
}

TEST(Font, MissingFileOrNoNameIsRefused) {
    gfxtest::LogCapture log;
    EXPECT_EQ(LoadFont(nullptr), nullptr);
    EXPECT_EQ(LoadFont("/nonexistent/E_FONT01.FNT"), nullptr);
    EXPECT_TRUE(log.Has("ERROR: LoadFont: no file name"));
    EXPECT_TRUE(log.Has("ERROR: LoadFont: cannot open /nonexistent/E_FONT01.FNT"));
}

TEST(Font, MalformedSourceGivesAnEmptyFont) {
    // In order: no text at all, a glyph before any cell size, one row where eight are due, a row
    // of three columns in a cell of four, a character other than '.' and '#', a code past 255, a
    // cell of no width, and an unknown keyword.
    const char* bad[] = {
        "",
        "char 'A'\n........\n",
        "cell 8 8\nchar 'A'\n........\n",
        "cell 4 1\nchar 'A'\n.##\n",
        "cell 4 1\nchar 'A'\n.#x.\n",
        "cell 4 1\nchar 300\n.##.\n",
        "cell 0 8\n",
        "glyph 'A'\n",
    };
    for (const char* text : bad) {
        gfxtest::LogCapture log;
        Font f = FontFromText(text);
        EXPECT_EQ(f.charCount, 0) << text;
        EXPECT_TRUE(log.Has("ERROR: font source line")) << text;
    }
}

}  // namespace

namespace {

// A line gives the code, the glyph's width, and after the colon its strokes as x y pairs, with '|'
// starting a new stroke. The y axis points down: 'A' rises from (0, 6) to its tip at (2, 0), falls
// to (4, 6) and gets its bar at y = 4.
constexpr const char* kStrokes =
    "; two glyphs\n"
    "'l' 0 : 0 0 0 6\n"
    "'A' 4 : 0 6 2 0 4 6 | 0.8 4 3.2 4\n";

StrokeStyle StyleOf(const char* face, int height, int pen) {
    StrokeStyle style;
    // strncpy fills the rest of its range with zeros when the name is shorter, which ends the
    // names used here. The field's last byte is left as StrokeStyle set it.
    std::strncpy(style.face, face, sizeof style.face - 1);
    style.height = height;
    style.pen = pen;
    return style;
}

}  // namespace

TEST(Font, AProportionalFontKeepsItsWidthsFaceAndWeightThroughItsFile) {
    StrokeStyle style = StyleOf("Arial", 16, 1);
    style.weight = 700;
    const Font made = FontFromStrokes(kStrokes, style);
    ASSERT_TRUE(made.Proportional());
    EXPECT_EQ(made.charHeight, 16);
    EXPECT_LT(made.Advance('l'), made.Advance('A'));
    EXPECT_EQ(made.Advance('z'), made.charWidth);  // outside the font: the cell
    const std::vector<uint8_t> bytes = WriteFontFile(made);
    FontPtr loaded(SetFont(bytes.data(), bytes.size()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->face, "Arial");
    EXPECT_EQ(loaded->weight, 700);
    EXPECT_EQ(loaded->widths, made.widths);
    EXPECT_EQ(loaded->bits, made.bits);
    // Drawn, the 'A' starts where the 'l' ends.
    MemoryBuffer b(40, 16, 8);
    DrawingSurface s = DrawingSurface::Of(b, nullptr);
    s.primitives->Text(s, "lA", loaded.get(), 0, 0, 255);
    b.Finish();
    int firstOfA = -1;
    // The outer loop stops at the first column holding ink. As the search begins at the advance of
    // 'l', the lower bound checked next can fail only if no ink was found and firstOfA is still
    // -1; the upper bound allows a gap of at most two columns.
    for (int x = loaded->Advance('l'); x < 40 && firstOfA < 0; ++x)
        for (int y = 0; y < 16; ++y)
            if (At(b, x, y) == 255) firstOfA = x;
    EXPECT_GE(firstOfA, loaded->Advance('l'));
    EXPECT_LT(firstOfA, loaded->Advance('l') + 3);
    // The pen decides the strokes' weight.
    const Font heavy = FontFromStrokes(kStrokes, StyleOf("Arial Black", 16, 3));
    // Counts the set pixels of 'l' over the whole cell, each true adding 1. 'l' is one straight
    // vertical stroke, so a pen of 3 in place of 1 must give at least three times the ink.
    auto inked = [](const Font& f) {
        int n = 0;
        for (int y = 0; y < f.charHeight; ++y)
            for (int x = 0; x < f.charWidth; ++x) n += f.Pixel('l', x, y);
        return n;
    };
    EXPECT_GE(inked(heavy), 3 * inked(made));
}

TEST(Font, MalformedProportionalFilesAreRefused) {
    const Font made = FontFromStrokes(kStrokes, StyleOf("Arial", 16, 1));
    const std::vector<uint8_t> good = WriteFontFile(made);
    // In a proportional file the face name follows the 16-byte header, the weight follows the
    // name, and the widths, one byte per character, close the file. Counting back from the end
    // finds the first width without knowing the size of the glyph rows.
    const size_t widths = good.size() - size_t(made.charCount), face = 16, weight = 16 + Font::kFaceSize;
    auto with = [&](size_t at, uint8_t value) {
        auto bytes = good;
        bytes[at] = value;
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"widths cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"a glyph of no width", with(widths, 0)},
        {"a glyph wider than its cell", with(widths, uint8_t(made.charWidth + 1))},
        {"no face", with(face, 0)},
        {"a face without its end", [&] {
             auto b = good;
             // Overwrites the whole name field, leaving no zero byte to end the string.
             for (int i = 0; i < Font::kFaceSize; ++i) b[face + size_t(i)] = 'x';
             return b;
         }()},
        {"weight 0", [&] {
             auto b = with(weight, 0);
             // The weight takes two bytes and both must be cleared: 700 is 0x02BC, and zeroing one
             // byte of it would still leave a weight above 0.
             b[weight + 1] = 0;
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gfxtest::LogCapture log;
        EXPECT_EQ(SetFont(c.bytes.data(), c.bytes.size()), nullptr);
        EXPECT_TRUE(log.Has("ERROR: SetFont"));
    }
}

TEST(Font, MalformedStrokesOrStylesGiveAnEmptyFont) {
    // The last five are an odd count of coordinates, a width that is no number, a code past 255, a
    // y far below the cell and a glyph too wide. The third lacks its colon.
    const char* bad[] = {"", "; nothing\n", "'A' 4 0 6 2 0\n", "'A' 4 : 0 6 2\n", "'A' x : 0 6\n",
                         "300 4 : 0 6\n", "'A' 4 : 0 99\n", "'A' 40 : 0 0 40 6\n"};
    for (const char* text : bad) {
        gfxtest::LogCapture log;
        EXPECT_EQ(FontFromStrokes(text, StyleOf("Arial", 16, 1)).charCount, 0) << text;
        EXPECT_TRUE(log.Has("ERROR: stroke font")) << text;
    }
    // The strokes are the good ones here, so only the style can be the cause: no face name, a
    // height of 2, or a pen of 0.
    for (StrokeStyle style : {StyleOf("", 16, 1), StyleOf("Arial", 2, 1), StyleOf("Arial", 16, 0)}) {
        gfxtest::LogCapture log;
        EXPECT_EQ(FontFromStrokes(kStrokes, style).charCount, 0);
        EXPECT_TRUE(log.Has("ERROR: stroke font"));
    }
}
