/*
 * Checks the drawing calls by painting into small MemoryBuffers and comparing single pixels or the
 * full list of lit ones. DrawingSurface::Of describes a buffer and picks the set of primitives for
 * its depth, and the calls then go through s.primitives with that surface as first argument.
 * Colours are palette indices: they land unchanged on 8 bits and are converted through the palette
 * on 16. Most buffers are first filled with a known value so that pixels left alone can be told
 * from drawn ones.
 */
#include <gtest/gtest.h>

#include "outside/graphics/writers.h"
#include "tests/outside/graphics/gfxtest.h"

namespace {

using gfxtest::At;

// A 4 x 3 image whose index 0 marks its transparent corners.
const std::vector<uint8_t> kImage = {0, 11, 12, 0, 13, 14, 15, 16, 0, 17, 18, 0};

TEST(Primitives, ImageDrawsIndicesLeavingTheKeyedIndexOut) {
    MemoryBuffer b(6, 5, 8);
    b.Clear(99);
    DrawingSurface s = DrawingSurface::Of(b, nullptr);
    EXPECT_EQ(s.primitives, PrimitiveManager::s_primitives8);
    // The flag says that a key is in use and the low part names the keyed index, here 0. That is
    // what tells "leave index 0 out" from a plain parameter of 0, which draws everything.
    s.primitives->Image(s, kImage.data(), 4, 3, kImageKeyed | 0, 1, 2);
    EXPECT_EQ(At(b, 1, 2), 99u);
    EXPECT_EQ(At(b, 2, 2), 11u);
    // (4, 4) is the image's last pixel, column 3 of row 2, another transparent corner.
    EXPECT_EQ(At(b, 4, 4), 99u);
    EXPECT_EQ(At(b, 1, 3), 13u);
    s.primitives->PlainImage(s, kImage.data(), 4, 3, 1, 2);
    EXPECT_EQ(At(b, 1, 2), 0u);
    s.primitives->Image(s, kImage.data(), 4, 3, 0, 0, 0);
    EXPECT_EQ(At(b, 0, 0), 0u) << "parameter 0 draws every pixel";
}

TEST(Primitives, ImageOnSixteenBitsConvertsThroughThePalette) {
    Palette palette = gfxtest::Ramp();
    MemoryBuffer b(4, 3, 16);
    // The ramp turns index 0 into pure green, so a corner drawn by mistake could not pass for this
    // background.
    b.Clear(0x0001);
    DrawingSurface s = DrawingSurface::Of(b, &palette);
    s.primitives->Image(s, kImage.data(), 4, 3, kImageKeyed | 0, 0, 0);
    const uint16_t* colors = palette.ColorData(b.Format());
    EXPECT_EQ(At(b, 0, 0), 0x0001u);
    EXPECT_EQ(At(b, 1, 0), colors[11]);
    // Column 2 of row 2 is kImage[2 * 4 + 2], which is 18.
    EXPECT_EQ(At(b, 2, 2), colors[18]);
}

// Images hanging over each edge draw exactly their visible part.
TEST(Primitives, ImageIsClippedAtEveryEdge) {
    const struct {
        int x, y;
    } places[] = {{-2, 1}, {1, -2}, {4, 1}, {1, 4}, {-3, -2}, {5, 4}, {-4, 0}, {6, 0}, {-1000000, 5}, {3, 1000000}};
    for (const auto& at : places) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        MemoryBuffer b(6, 5, 8);
        b.Clear(99);
        DrawingSurface s = DrawingSurface::Of(b, nullptr);
        s.primitives->PlainImage(s, kImage.data(), 4, 3, at.x, at.y);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                // Maps the buffer pixel back into the image, so the expected picture does not
                // depend on the clipping under test.
                int ix = x - at.x, iy = y - at.y;
                bool inside = ix >= 0 && ix < 4 && iy >= 0 && iy < 3;
                ASSERT_EQ(At(b, x, y), inside ? kImage[iy * 4 + ix] : 99u) << x << "," << y;
            }
    }
}

TEST(Primitives, UnusableSurfacesDrawNothing) {
    MemoryBuffer b(4, 4, 8);
    b.Clear(5);
    DrawingSurface s = DrawingSurface::Of(b, nullptr);
    // The copies share the buffer's memory and differ in one field. The 8-bit primitives are
    // called directly so that they really meet a surface claiming two bytes per pixel.
    DrawingSurface wrongDepth = s;
    wrongDepth.bytesPerPixel = 2;
    PrimitiveManager::s_primitives8->PlainImage(wrongDepth, kImage.data(), 4, 3, 0, 0);
    DrawingSurface shortPitch = s;
    // A pitch of 2 cannot hold a row of 4 pixels, so rows would overlap.
    shortPitch.pitch = 2;
    PrimitiveManager::s_primitives8->PlainImage(shortPitch, kImage.data(), 4, 3, 0, 0);
    s.primitives->PlainImage(s, nullptr, 4, 3, 0, 0);
    s.primitives->PlainImage(s, kImage.data(), -4, 3, 0, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(At(b, x, y), 5u);
}

TEST(Primitives, RawImageRecordHoldsSizeParameterAndPixelOffset) {
    auto record = WriteRawImage(4, 3, kImageKeyed | 0, kImage);
    ASSERT_EQ(record.size(), kRawImageHeaderSize + kImage.size());
    // Reads the low three bytes of a little-endian 32-bit word, enough for the values compared
    // here; the top byte is not looked at.
    auto word = [&](int i) { return record[i * 4] | record[i * 4 + 1] << 8 | record[i * 4 + 2] << 16; };
    EXPECT_EQ(word(kRawImageWidthWord), 4);
    EXPECT_EQ(word(kRawImageHeightWord), 3);
    EXPECT_EQ(word(kRawImageParamWord), kImageKeyed);
    // The pixel word is an offset from the start of the record: the pixels follow the header
    // directly.
    EXPECT_EQ(word(kRawImagePixelWord), kRawImageHeaderSize);
    EXPECT_EQ(record[kRawImageHeaderSize + 1], 11);
}

TEST(PrimitiveManager, CreateAndDestroyBracketUse) {
    EXPECT_TRUE(PrimitiveManager::Create());
    EXPECT_TRUE(PrimitiveManager::Created());
    PrimitiveManager::Destroy();
    EXPECT_FALSE(PrimitiveManager::Created());
    // Both sets stay available after Destroy, and the other tests here draw without calling Create
    // at all.
    EXPECT_NE(PrimitiveManager::s_primitives8, nullptr);
    EXPECT_NE(PrimitiveManager::s_primitives16, nullptr);
}

}  // namespace

namespace {

// The pixels of colour c as "x,y" pairs, row by row.
std::vector<std::pair<int, int>> Lit(MemoryBuffer& b, uint32_t c) {
    // Vectors compare element by element, so expected lists must also be written top row first and
    // left to right.
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (At(b, x, y) == c) out.push_back({x, y});
    return out;
}

using Points = std::vector<std::pair<int, int>>;

TEST(PrimitiveShapes, LinesIncludeBothEndsAndStayInsideTheClip) {
    MemoryBuffer b(8, 6, 8);
    b.Clear(0);
    DrawingSurface s = DrawingSurface::Of(b, nullptr);
    s.primitives->Line(s, 1, 1, 4, 1, 7);
    EXPECT_EQ(Lit(b, 7), (Points{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    b.Clear(0);
    s.primitives->Line(s, 0, 0, 3, 3, 7);
    EXPECT_EQ(Lit(b, 7), (Points{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    b.Clear(0);
    // The clip's right edge of 5 is outside, so the line across the whole surface keeps only
    // columns 2 to 4.
    s.primitives->ClippedLine(s, -5, 2, 20, 2, 7, BufferRect{2, 0, 5, 6});
    EXPECT_EQ(Lit(b, 7), (Points{{2, 2}, {3, 2}, {4, 2}}));
    b.Clear(0);
    // Far outside, huge or crossing every edge: only the surface is touched.
    s.primitives->Line(s, -2000000000, -5, 2000000000, 5, 7);
    s.primitives->Line(s, -100, -100, 100, 100, 7);
    // Six is the diagonal from (0, 0) to (5, 5) alone, so the huge line before it must add no
    // pixel off that diagonal. Its x span of 4,000,000,000 does not fit a 32-bit int.
    EXPECT_EQ(Lit(b, 7).size(), 6u);
}

TEST(PrimitiveShapes, DashedAndStyledLinesSkipTheirGaps) {
    MemoryBuffer b(10, 2, 8);
    b.Clear(0);
    DrawingSurface s = DrawingSurface::Of(b, nullptr);
    // A dash length of 2 means two pixels on, then two off. The styled line uses another row and
    // colour, so no clearing is needed in between.
    s.primitives->DashedLine(s, 0, 0, 9, 0, 2, 5, BufferRect{0, 0, 10, 2});
    EXPECT_EQ(Lit(b, 5), (Points{{0, 0}, {1, 0}, {4, 0}, {5, 0}, {8, 0}, {9, 0}}));
    // Bit i of the style stands for pixel i, lowest bit first: 0x5 has bits 0 and 2 set. The
    // pattern does not start over within these ten pixels.
    s.primitives->StyledLine(s, 0, 1, 9, 1, 0x5u, 6);
    EXPECT_EQ(Lit(b, 6), (Points{{0, 1}, {2, 1}}));
}

TEST(PrimitiveShapes, CirclesAreSymmetricAndFilledOnesCoverTheOutline) {
    MemoryBuffer b(21, 21, 8);
    b.Clear(0);
    DrawingSurface s = DrawingSurface::Of(b, nullptr);
    s.primitives->Circle(s, 10, 10, 6, 3);
    for (auto [x, y] : Lit(b, 3)) {
        // With the centre at 10 in a 21-pixel square, 20 - x is the mirror image, and swapping x
        // and y mirrors at the diagonal.
        EXPECT_EQ(At(b, 20 - x, y), 3u);
        EXPECT_EQ(At(b, y, x), 3u);
    }
    EXPECT_EQ(At(b, 10, 4), 3u);
    EXPECT_EQ(At(b, 16, 10), 3u);
    EXPECT_EQ(At(b, 10, 10), 0u);
    // Drawn over the outline without clearing and in another colour, so an outline pixel missed by
    // the fill would still read 3.
    s.primitives->FilledCircle(s, 10, 10, 6, 4);
    EXPECT_TRUE(Lit(b, 3).empty()) << "the fill covers the outline";
    EXPECT_EQ(At(b, 10, 10), 4u);
    b.Clear(0);
    s.primitives->ClippedFilledCircle(s, 10, 10, 6, 4, BufferRect{10, 0, 21, 21});
    EXPECT_EQ(At(b, 9, 10), 0u);
    EXPECT_EQ(At(b, 10, 10), 4u);
    // The corner pixel is about 4.24 from the centre, sqrt(18), and so inside the radius of 5.
    s.primitives->FilledCircle(s, -3, -3, 5, 4);  // hangs off the corner
    EXPECT_EQ(At(b, 0, 0), 4u);
}

TEST(PrimitiveShapes, BoxesRectanglesAndSixteenBitInk) {
    Palette palette = gfxtest::Ramp();
    MemoryBuffer b(6, 5, 16);
    b.Clear(0);
    DrawingSurface s = DrawingSurface::Of(b, &palette);
    const uint16_t* colors = palette.ColorData(b.Format());
    // The last two coordinates are the opposite corner and belong to the box: 2 columns by 3 rows.
    s.primitives->FilledBox(s, 1, 1, 2, 3, 9);
    EXPECT_EQ(Lit(b, colors[9]), (Points{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}}));
    b.Clear(0);
    s.primitives->Rectangle(s, 0, 0, 5, 4, 9);
    // Two rows of 6 plus two sides of 3, the corners counted once.
    EXPECT_EQ(Lit(b, colors[9]).size(), 18u);
    EXPECT_EQ(At(b, 2, 2), 0u);
    // Different indices may pack to the same 16-bit colour. If these did, Lit could not tell the
    // pixel from the rectangle.
    ASSERT_NE(colors[200], colors[9]);
    s.primitives->Pixel(s, 2, 2, 200);
    // Without a check on x, column 6 of row 2 would land on column 0 of row 3, and the list below
    // would show it.
    s.primitives->Pixel(s, 6, 2, 200);  // outside: nothing
    EXPECT_EQ(Lit(b, colors[200]), (Points{{2, 2}}));
}

TEST(PrimitiveShapes, VerticalTextAndSprites) {
    Font font = Font::Blank(2, 2, 'A', 2);
    font.SetGlyph('A', {"##", "##"});
    font.SetGlyph('B', {"#.", ".."});
    MemoryBuffer b(4, 6, 8);
    b.Clear(0);
    DrawingSurface s = DrawingSurface::Of(b, nullptr);
    // The step down is the cell height of 2, so 'B' starts at y = 3 and its single pixel is (1,
    // 3).
    s.primitives->VerticalText(s, "AB", &font, 1, 1, 5);
    EXPECT_EQ(Lit(b, 5), (Points{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}}));
    const uint8_t sprite[] = {0, 7, 7, 0};
    b.Clear(1);
    // Sprite takes no key parameter and leaves index 0 out by itself.
    s.primitives->Sprite(s, sprite, 2, 2, 0, 0);
    EXPECT_EQ(At(b, 0, 0), 1u);
    EXPECT_EQ(At(b, 1, 0), 7u);
}

}  // namespace
