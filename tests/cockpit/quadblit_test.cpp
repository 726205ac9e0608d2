/*
 * Checks the cockpit's quad blitter and the triangle filler by drawing into small in-memory
 * surfaces and comparing pixels. Most tests follow one path: a texture of known texels and a
 * cleared or prefilled screen are made, a surface is wrapped round the screen, a quad is blitted,
 * then the screen's bytes are read back. The quad tests own their pixels in vectors which the
 * surfaces merely point into, while the triangle test draws into memory buffers. Rectangles are
 * half open: left and top belong to them, right and bottom do not.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cockpit/quadblit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "tests/outside/graphics/gfxtest.h"

namespace {

// The surface borrows the vector's storage, so the vector must outlive it and must not be resized
// while it is in use. At one byte per pixel the pitch in bytes and in pixels are both the width.
DrawingSurface Surface8(std::vector<uint8_t>& pixels, int width, int height) {
    DrawingSurface s;
    s.memory = pixels.data();
    s.primitives = PrimitiveManager::s_primitives8;
    s.width = width, s.height = height, s.pitch = width, s.pitchPixels = width, s.bytesPerPixel = 1;
    return s;
}

// A texture whose texel (u, v) holds (u * 7 + v * 13) % 251 + 1, never 0.
std::vector<uint8_t> Texture(int width, int height) {
    // A step of one texel changes the value by 7 across or 13 down, modulo 251, so a copy that is
    // off by one shows. Texel (20, 30) holds (140 + 390) % 251 + 1 = 29.
    std::vector<uint8_t> t(size_t(width) * size_t(height));
    for (int v = 0; v < height; ++v)
        for (int u = 0; u < width; ++u) t[size_t(v) * size_t(width) + size_t(u)] = uint8_t((u * 7 + v * 13) % 251 + 1);
    return t;
}

// An axis-aligned quad of a 128-wide buffer is the source rectangle,
// texel for pixel, and nothing around it.
TEST(QuadBlit, AnAxisAlignedQuadCopiesTheSourceRectangleExactly) {
    const std::vector<uint8_t> texture = Texture(128, 100);
    std::vector<uint8_t> screen(200 * 120, 0);
    const DrawingSurface s = Surface8(screen, 200, 120);
    // Source and quad are both 60 by 40, so nothing is scaled: screen pixel (10, 5) must show
    // texel (20, 30), and (69, 44) must show texel (79, 69).
    const CockpitRect source{20, 30, 80, 70};
    const CockpitPoint corners[4] = {{10, 5}, {70, 5}, {70, 45}, {10, 45}};
    ASSERT_TRUE(QuadBlit(s, corners, 4, texture.data(), 128, source));
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool inside = x >= 10 && x < 70 && y >= 5 && y < 45;
            const uint8_t want = inside ? texture[size_t(y - 5 + 30) * 128 + size_t(x - 10 + 20)] : 0;
            ASSERT_EQ(screen[size_t(y) * 200 + size_t(x)], want) << x << "," << y;
        }
}

// An unturned quad is its source rectangle texel for pixel at either depth,
// wherever it lies, and nothing around it; where the 8-bit fillers draw it
// exactly the row copy gives their pixels. (The 16-bit fillers draw such a
// quad a row late, and the 8-bit ones miss on a quad filling the surface.)
TEST(QuadBlit, AnUnturnedQuadIsCopiedTexelForPixel) {
    struct Case {
        CockpitRect source;
        CockpitPoint at;
        bool fillersExact;
    };
    // Besides plain placements, these reach the surface's limits: one texel on the last pixel (99,
    // 79), a column 63 high ending at the bottom row, a row 32 wide ending at the right edge, and
    // a quad filling all 100 by 80.
    const Case cases[] = {{{0, 0, 64, 64}, {0, 0}, true},  {{20, 30, 80, 70}, {10, 5}, true},
                          {{0, 0, 1, 1}, {99, 79}, true},  {{63, 1, 64, 64}, {0, 17}, true},
                          {{5, 7, 37, 8}, {68, 0}, true},  {{0, 0, 100, 80}, {0, 0}, false}};
    for (int bytes : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << bytes << " bytes, source " << c.source.left << "," << c.source.top
                                              << "," << c.source.right << "," << c.source.bottom);
            const int w = c.source.right - c.source.left, h = c.source.bottom - c.source.top;
            const CockpitPoint corners[4] = {{c.at.x, c.at.y}, {c.at.x + w, c.at.y}, {c.at.x + w, c.at.y + h}, {c.at.x, c.at.y + h}};
            // 128 x 128 texels of either depth, no byte 0.
            std::vector<uint8_t> texture(128 * 128 * 2);
            // Setting the low bit keeps each byte apart from the cleared screen's 0. The i / 251
            // term drifts the pattern, which would otherwise repeat every 256 bytes, or every two
            // rows at 8 bits.
            for (size_t i = 0; i < texture.size(); ++i) texture[i] = uint8_t(i * 37 + i / 251) | 1;
            std::vector<uint8_t> copied(100 * 2 * 80, 0), filled(100 * 2 * 80, 0), want(100 * 2 * 80, 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int b = 0; b < bytes; ++b)
                        want[(size_t(c.at.y + y) * 100 + size_t(c.at.x + x)) * size_t(bytes) + size_t(b)] =
                            texture[(size_t(c.source.top + y) * 128 + size_t(c.source.left + x)) * size_t(bytes) + size_t(b)];
            // All three buffers are sized for two bytes a pixel. At 8 bits the surface covers the
            // first half, and the second must stay 0.
            auto surface = [&](std::vector<uint8_t>& pixels) {
                DrawingSurface s;
                s.memory = pixels.data();
                s.width = 100, s.height = 80, s.pitch = 100 * bytes, s.pitchPixels = 100, s.bytesPerPixel = bytes;
                return s;
            };
            // The last argument picks the row copy when true and the fillers when false. The
            // texture's pitch is given in bytes, hence 128 * bytes.
            ASSERT_TRUE(QuadBlitFilled(surface(copied), corners, 4, texture.data(), 128 * bytes, c.source, true));
            ASSERT_TRUE(QuadBlitFilled(surface(filled), corners, 4, texture.data(), 128 * bytes, c.source, false));
            for (size_t i = 0; i < copied.size(); ++i)
                ASSERT_EQ(copied[i], want[i]) << "pixel " << i / size_t(bytes) % 100 << "," << i / size_t(bytes) / 100;
            // Elsewhere the fillers' pixels may differ from the row copy's, so there the test asks
            // no more of them than a true return.
            if (bytes == 1 && c.fillersExact) {
                EXPECT_EQ(copied, filled);
            }
        }
    }
}

TEST(QuadBlit, OnlyTheFillerWidthsDraw) {
    for (int width : {16, 32, 64, 100, 128, 256, 512, 1024}) {
        SCOPED_TRACE(width);
        const std::vector<uint8_t> texture = Texture(width, 16);
        std::vector<uint8_t> screen(64 * 64, 0);
        const DrawingSurface s = Surface8(screen, 64, 64);
        const CockpitPoint corners[4] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
        // The 16 by 16 source fits even the narrowest texture, so a refusal can come from the
        // width alone: 16 and 1024 are refused although they are powers of two.
        const bool drawn = QuadBlit(s, corners, 4, texture.data(), width, {0, 0, 16, 16});
        const bool filler = width == 32 || width == 64 || width == 128 || width == 256 || width == 512;
        EXPECT_EQ(drawn, filler);
        // Texel (0, 0) is 1, so a nonzero first pixel proves that something was drawn.
        EXPECT_EQ(screen[0] != 0, filler);
    }
}

// Turned quads read only texels inside the source rectangle: the texture
// holds 1 there and 0 elsewhere, so every drawn pixel is 1.
TEST(QuadBlit, ATurnedQuadReadsNoTexelPastItsRectangle) {
    std::vector<uint8_t> texture(64 * 64, 0);
    for (int v = 8; v < 24; ++v)
        for (int u = 4; u < 20; ++u) texture[size_t(v) * 64 + size_t(u)] = 1;
    // Three values tell the outcomes apart: 9 is an untouched pixel, 1 a texel from inside the
    // source, and 0 one read from outside it.
    std::vector<uint8_t> screen(64 * 64, 9);
    const DrawingSurface s = Surface8(screen, 64, 64);
    const CockpitPoint corners[4] = {{30, 3}, {61, 30}, {33, 60}, {3, 31}};
    ASSERT_TRUE(QuadBlit(s, corners, 4, texture.data(), 64, {4, 8, 20, 24}));
    int drawn = 0;
    for (uint8_t p : screen) {
        EXPECT_NE(p, 0);
        drawn += p == 1;
    }
    // The quad's area is about 1650 pixels. The bound leaves room for edge rounding but fails if
    // little or nothing is drawn.
    EXPECT_GT(drawn, 1000);
}

TEST(QuadBlit, CornersOutsideTheSurfaceOrNotFourDrawNothing) {
    const std::vector<uint8_t> texture = Texture(32, 32);
    std::vector<uint8_t> screen(32 * 32, 0);
    const DrawingSurface s = Surface8(screen, 32, 32);
    const CockpitPoint outside[4] = {{0, 0}, {40, 0}, {40, 16}, {0, 16}};
    EXPECT_FALSE(QuadBlit(s, outside, 4, texture.data(), 32, {0, 0, 16, 16}));
    // All four corners are valid here; the first call is refused for its count of 3, the second
    // for a source whose right edge, 40, passes the 32-texel row.
    const CockpitPoint three[4] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
    EXPECT_FALSE(QuadBlit(s, three, 3, texture.data(), 32, {0, 0, 16, 16}));
    EXPECT_FALSE(QuadBlit(s, three, 4, texture.data(), 32, {0, 0, 40, 16})) << "a source past the texture";
    // The three refused calls share one screen, so this single pass shows that none of them wrote
    // a pixel before returning false.
    for (uint8_t p : screen) ASSERT_EQ(p, 0);
}

TEST(QuadBlit, SixteenBitQuadsTakeSixteenBitTexels) {
    std::vector<uint16_t> texture(32 * 32, 0x1234);
    std::vector<uint16_t> screen(16 * 16, 0);
    DrawingSurface s;
    s.memory = screen.data();
    // Here the two pitches differ: 32 bytes a row, but 16 pixels. The texture's 32 texels a row
    // likewise make the 64 passed below.
    s.width = s.height = 16, s.pitch = 32, s.pitchPixels = 16, s.bytesPerPixel = 2;
    const CockpitPoint corners[4] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    ASSERT_TRUE(QuadBlit(s, corners, 4, texture.data(), 64, {0, 0, 8, 8}));
    EXPECT_EQ(screen[0], 0x1234);
    // Pixel (7, 7) is the last one inside the quad and (8, 8) the first past its corner, which
    // pins the exclusive right and bottom edges.
    EXPECT_EQ(screen[7 * 16 + 7], 0x1234);
    EXPECT_EQ(screen[8 * 16 + 8], 0);
}

TEST(DrawTriangle, SixteenBitSurfacesTakeThePaletteColour) {
    Palette palette = gfxtest::Ramp();
    MemoryBuffer b(16, 16, 16);
    b.Clear(0);
    DrawingSurface s = DrawingSurface::Of(b, &palette);
    ASSERT_NE(s.colors, nullptr);
    // If this entry were 0, a drawn pixel would look the same as the cleared buffer.
    ASSERT_NE(s.colors[7], 0);
    DrawTriangle(s, 7, 0, 0, 15, 0, 0, 15);
    const auto* pixels = static_cast<const uint16_t*>(s.memory);
    // Pixel (1, 1) lies inside the triangle, while (15, 15) is well beyond its slanted edge, where
    // x + y is 15.
    EXPECT_EQ(pixels[16 + 1], s.colors[7]);
    EXPECT_EQ(pixels[15 * 16 + 15], 0);
    b.Finish();
    MemoryBuffer b8(16, 16, 8);
    b8.Clear(0);
    // An 8-bit surface needs no palette here: the colour index 7 is itself the byte written.
    DrawingSurface s8 = DrawingSurface::Of(b8, nullptr);
    DrawTriangle(s8, 7, 0, 0, 15, 0, 0, 15);
    EXPECT_EQ(static_cast<const uint8_t*>(s8.memory)[16 + 1], 7);
    b8.Finish();
}

}  // namespace
