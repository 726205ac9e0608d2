// What each kind writes: one table of cases per kind, over the tables the
// render context builds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "raster/fillers.h"
#include "raster/span8.h"
#include "tests/raster/harness.h"

namespace rastertest {
namespace {

// A square of size x size pixels from (0, 0) as two clockwise triangles,
// with u and v running 0..tu and 0..tv texels across it.
template <class Draw>
void Square(int size, float tu, float tv, float shade, float opacity, Draw draw) {
    // Converts pixels and texels to 1/32 units and calls draw twice, for the halves above and
    // below the diagonal from a to c. Shade and opacity are passed through unscaled, so callers
    // multiply levels by 32 themselves. The corners are named variables because the callbacks take
    // their addresses.
    int32_t s = 32 * size;
    float u = tu * 32, v = tv * 32;
    RasterVertex a = Vertex(0, 0, 0, 0, shade, opacity), b = Vertex(s, 0, u, 0, shade, opacity),
                 c = Vertex(s, s, u, v, shade, opacity), d = Vertex(0, s, 0, v, shade, opacity);
    draw(a, b, c);
    draw(a, c, d);
}

// One named case; run holds the drawing and its assertions. The name becomes part of the test's
// name, so within a table it must be unique and made of letters, digits or underscores.
struct KindCase {
    const char* name;
    std::function<void()> run;
};

std::string CaseName(const testing::TestParamInfo<KindCase>& info) { return info.param.name; }

// Values run from 1 to 200. Zero does not occur, so a keyed filler has no texel to skip here, and
// all values lie inside the palette's colour cube.
std::vector<uint8_t> Stripes(int w, int h) {
    std::vector<uint8_t> t(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t[y * w + x] = static_cast<uint8_t>(1 + (x + 3 * y) % 200);
    return t;
}

// ---- 16-bit textured -------------------------------------------------------------------

const KindCase kTextured16[] = {
    {"KeyedIndexZeroKeepsTheBackground",
     [] {
         const Tables& t = SharedTables();
         std::vector<uint8_t> texels(16 * 16, 0);
         // The width is even, so even columns hold 9 and odd columns hold 0 in each row.
         for (int i = 0; i < 256; i += 2) texels[i] = 9;
         for (TriangleFiller f : {TexTri16UnlitKeyed16x16, TexTri16LitKeyed16x16}) {
             MemoryTarget target(16, 16, 2);
             target.Fill(0x5555);
             // Shade 255 selects the light table's last row, which leaves channels unchanged. The
             // lit member must therefore write the same palette colour as the unlit one, and a
             // single expectation serves both.
             Square(16, 16, 16, 255 * 32, 0, [&](auto& a, auto& b, auto& c) {
                 f(&a, &b, &c, &target.target(), texels.data(), t.light565.data(), t.palette565.data());
             });
             for (int y = 0; y < 16; ++y)
                 for (int x = 0; x < 16; ++x)
                     EXPECT_EQ(target.At(x, y), texels[y * 16 + x] ? t.palette565[9] : 0x5555u) << x << " " << y;
         }
         // The unlit member draws entry 0 there.
         MemoryTarget target(16, 16, 2);
         target.Fill(0x5555);
         Square(16, 16, 16, 0, 0, [&](auto& a, auto& b, auto& c) {
             TexTri16UnlitOpaque16x16(&a, &b, &c, &target.target(), texels.data(), nullptr, t.palette565.data());
         });
         // Column 1 holds index 0, so an opaque filler must replace the background with entry 0,
         // which is black.
         EXPECT_EQ(target.At(1, 0), t.palette565[0]);
     }},
    {"LitLevel255KeepsTheColourAndLevel0IsBlack",
     [] {
         const Tables& t = SharedTables();
         std::vector<uint8_t> texels = Stripes(32, 32);
         for (float level : {255.0f, 0.0f}) {
             MemoryTarget target(32, 32, 2);
             // The extra 16 places the shade half a level inside its row, so a small rounding
             // error in interpolation does not select the neighbouring row. Row 0 is all zeros and
             // gives black.
             Square(32, 32, 32, level * 32 + 16, 0, [&](auto& a, auto& b, auto& c) {
                 TexTri16LitOpaque32x32(&a, &b, &c, &target.target(), texels.data(), t.light565.data(), t.palette565.data());
             });
             for (int y = 0; y < 32; ++y)
                 for (int x = 0; x < 32; ++x)
                     ASSERT_EQ(target.At(x, y), level ? t.palette565[texels[y * 32 + x]] : 0u) << x << " " << y;
         }
     }},
    {"On555TheThirdChannelStartsAt64",
     [] {
         // A 5-5-5 row has 32 red and 32 green entries, which puts blue at 64. Only those blue
         // entries are set, and in reverse order, so a filler that looked for blue at 96, as for
         // 5-6-5, would write 0. Palette entry 200 has blue 102, or 12 in five bits, so the
         // expected pixel is 31 - 12 = 19.
         std::vector<uint16_t> palette = Palette16(TestPalette(), false);
         std::vector<uint8_t> light(256 * 256, 0);
         // Row 40: red and green ramps dark, blue entries from 64 marked.
         uint8_t* row = light.data() + 256 * 40;
         for (int j = 0; j < 32; ++j) row[64 + j] = static_cast<uint8_t>(31 - j);
         std::vector<uint8_t> texels(16 * 16, 200);
         MemoryTarget target(16, 16, 2);
         // The constructor sets up 5-6-5 channels, so this has to come after it and before
         // drawing.
         SetChannels555(target.target());
         Square(16, 16, 16, 40 * 32 + 16, 0, [&](auto& a, auto& b, auto& c) {
             TexTri16LitOpaque16x16(&a, &b, &c, &target.target(), texels.data(), light.data(), palette.data());
         });
         EXPECT_EQ(target.At(3, 3), static_cast<uint32_t>(31 - (palette[200] & 31)));
     }},
    {"UToFortyRepeatsASixteenWideTexture",
     [] {
         const Tables& t = SharedTables();
         std::vector<uint8_t> texels = Stripes(16, 16);
         MemoryTarget target(40, 1, 2);
         // One row, u from 0 to 40 texels over 40 pixels.
         RasterVertex a = Vertex(0, 0, 0, 0), b = Vertex(40 * 32, 0, 40 * 32, 0), c = Vertex(0, 32, 0, 0);
         TexTri16UnlitOpaque16x16(&a, &b, &c, &target.target(), texels.data(), nullptr, t.palette565.data());
         for (int x = 0; x < 40; ++x) {
             // The sliver rule does not apply (the area is large); u steps one texel a pixel.
             EXPECT_EQ(target.At(x, 0), t.palette565[texels[x % 16]]) << x;
         }
     }},
    {"DirectColourCoversThePalettisedPixelsAndDrawsTexelZeroBlack",
     [] {
         const Tables& t = SharedTables();
         std::vector<uint8_t> texels = Stripes(32, 32);
         std::vector<uint16_t> direct(32 * 32);
         // Each fifth texel is zero, to show that the direct member draws zero as black and does
         // not treat it as a key.
         for (size_t i = 0; i < direct.size(); ++i) direct[i] = i % 5 ? t.palette565[texels[i]] : 0;
         RasterVertex a = Vertex(37, 11, 0, 0), b = Vertex(900, 200, 800, 90), c = Vertex(100, 700, 30, 900);
         // Both targets have 76-byte rows, but the first reports a pitch of 76 and the second a
         // pitch of 38 pixels.
         MemoryTarget bytes(32, 32, 2), pixels(32, 32, 2, true);
         // 0x7777 marks untouched pixels. Its red field is 14, which none of the cube's colours
         // has in five bits, so a drawn pixel cannot be mistaken for background.
         bytes.Fill(0x7777);
         pixels.Fill(0x7777);
         TexTri16UnlitOpaque32x32(&a, &b, &c, &bytes.target(), texels.data(), nullptr, t.palette565.data());
         TexTri16Direct32x32(&a, &b, &c, &pixels.target(), direct.data(), nullptr, nullptr);
         int zeros = 0;
         for (int y = 0; y < 32; ++y)
             for (int x = 0; x < 32; ++x) {
                 // Compares coverage and not colour: the two members must touch the same pixels
                 // for the same vertices.
                 EXPECT_EQ(bytes.At(x, y) == 0x7777, pixels.At(x, y) == 0x7777) << x << " " << y;
                 zeros += pixels.At(x, y) == 0;
             }
         // The background is not zero, so a zero pixel must have been written by the filler.
         EXPECT_GT(zeros, 0);
         EXPECT_TRUE(pixels.GuardsIntact());
     }},
};

class Textured16 : public testing::TestWithParam<KindCase> {};
TEST_P(Textured16, Case) { GetParam().run(); }
INSTANTIATE_TEST_SUITE_P(Cases, Textured16, testing::ValuesIn(kTextured16), CaseName);

// ---- flat, shaded flat and table -----------------------------------------------------

const KindCase kFlat[] = {
    {"TableTri16WithAZeroFirstRowDrawsNothing",
     [] {
         const Tables& t = SharedTables();  // the render context's table: row 0 is zero
         uint16_t colour = 0xFFFF;
         MemoryTarget target(16, 16, 2);
         target.Fill(0x1111);
         // The light table's row 0 is zero, and that alone must stop the drawing; shade 200 would
         // otherwise select a row with non-zero entries.
         Square(16, 0, 0, 200 * 32, 0, [&](auto& a, auto& b, auto& c) {
             TableTri16(&a, &b, &c, &target.target(), nullptr, t.light565.data(), &colour);
         });
         EXPECT_EQ(target.At(5, 5), 0x1111u);
         // The shaded-flat member lights the colour by the same table.
         Square(16, 0, 0, 255 * 32 + 16, 0, [&](auto& a, auto& b, auto& c) {
             ShadedFlatTri16(&a, &b, &c, &target.target(), nullptr, t.light565.data(), &colour);
         });
         EXPECT_EQ(target.At(5, 5), 0xFFFFu);
     }},
    {"ShadedFlatTri8WrapsAtSixteen",
     [] {
         uint8_t ramp[16];
         for (int i = 0; i < 16; ++i) ramp[i] = static_cast<uint8_t>(100 + i);
         MemoryTarget target(8, 8, 1);
         // Level 19 is past the 16-entry ramp. It must wrap to 19 - 16 = 3, which holds 103.
         Square(8, 0, 0, 19 * 32 + 16, 0, [&](auto& a, auto& b, auto& c) {
             ShadedFlatTri8(&a, &b, &c, &target.target(), nullptr, ramp, nullptr);
         });
         EXPECT_EQ(target.At(4, 4), 103u);
     }},
    {"TableTri8LeavesRampEntriesZero",
     [] {
         uint8_t ramp[16] = {0, 0, 0, 0, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61};
         MemoryTarget target(32, 1, 1);
         target.Fill(7);
         // Shade 0 to 16 levels across one row.
         RasterVertex a = Vertex(0, 0, 0, 0, 0), b = Vertex(32 * 32, 0, 0, 0, 16 * 32), c = Vertex(0, 32, 0, 0, 0);
         TableTri8(&a, &b, &c, &target.target(), nullptr, ramp, nullptr);
         for (int x = 0; x < 32; ++x) {
             int level = x / 2;
             EXPECT_EQ(target.At(x, 0), level < 4 ? 7u : uint32_t(ramp[level])) << x;
         }
     }},
    {"FlatSpansChangeExactlyTheirPixels",
     [] {
         uint16_t colour = 0xABCD;
         uint8_t index = 0x5A;
         // Four start columns put the span at byte offsets 0, 2, 4 and 6 at 16 bits and 0 to 3 at
         // 8 bits, to exercise any special handling of unaligned ends.
         for (int start = 0; start < 4; ++start) {
             // A three-pixel span on row 1 at every alignment, and one pixel at 8 bits.
             MemoryTarget t16(12, 3, 2), t8(12, 3, 1);
             // The top edge lies exactly on row 1 and the tip is a quarter pixel lower, so no
             // other row is reached. The right end is inclusive: a vertex at column start + 2
             // gives three pixels.
             RasterVertex a = Vertex(32 * start, 32), b = Vertex(32 * (start + 2), 32), c = Vertex(32 * start, 40);
             RasterFlatTriangle16(&a, &b, &c, &t16.target(), nullptr, nullptr, &colour);
             // The top edge is a quarter pixel long, which still covers the one column it starts
             // in.
             RasterVertex d = Vertex(32 * start, 32), e = Vertex(32 * start + 8, 32), f = Vertex(32 * start, 40);
             RasterFlatTriangle8(&d, &e, &f, &t8.target(), nullptr, nullptr, &index);
             for (int y = 0; y < 3; ++y)
                 for (int x = 0; x < 12; ++x) {
                     EXPECT_EQ(t16.At(x, y), (y == 1 && x >= start && x <= start + 2) ? 0xABCDu : 0u) << start << " " << x;
                     EXPECT_EQ(t8.At(x, y), (y == 1 && x == start) ? 0x5Au : 0u) << start << " " << x;
                 }
             EXPECT_TRUE(t16.GuardsIntact());
             EXPECT_TRUE(t8.GuardsIntact());
         }
     }},
    {"ChannelsOutsideTheTableDrawNothing",
     [] {
         const Tables& t = SharedTables();
         std::vector<uint8_t> texels(16 * 16, 3);
         uint16_t colour = 0xFFFF;
         // Each entry breaks the channel description in one way, starting from valid 5-6-5
         // channels. The fillers must reject it before drawing, since such values would index past
         // a 256-byte table row or shift too far.
         auto bad = std::vector<std::function<void(RasterTarget&)>>{
             [](RasterTarget& r) { r.bits2 = 9; },                     // wider than 8 bits
             [](RasterTarget& r) { r.mask1 = 0xFC00; },                // mask beyond its bits
             [](RasterTarget& r) { r.bits1 = 8, r.mask1 = 0xFF00, r.shift1 = 8, r.bits2 = 8, r.mask2 = 0xFF; },  // 512 entries
             [](RasterTarget& r) { r.shift3 = 40; },
         };
         for (auto& spoil : bad) {
             // A new target for each entry, so that one spoiled description does not carry over
             // into the next.
             MemoryTarget target(16, 16, 2);
             target.Fill(0x1234);
             spoil(target.target());
             // Four members draw onto the same target, so a single changed pixel fails the entry
             // whichever of them wrote it.
             Square(16, 16, 16, 255 * 32, 0, [&](auto& a, auto& b, auto& c) {
                 TexTri16LitOpaque16x16(&a, &b, &c, &target.target(), texels.data(), t.light565.data(), t.palette565.data());
                 TexTri16LitKeyed16x16(&a, &b, &c, &target.target(), texels.data(), t.light565.data(), t.palette565.data());
                 ShadedFlatTri16(&a, &b, &c, &target.target(), nullptr, t.light565.data(), &colour);
                 TableTri16(&a, &b, &c, &target.target(), nullptr, t.light565.data(), &colour);
             });
             for (int y = 0; y < 16; ++y)
                 for (int x = 0; x < 16; ++x) ASSERT_EQ(target.At(x, y), 0x1234u);
         }
     }},
};

class Flat : public testing::TestWithParam<KindCase> {};
TEST_P(Flat, Case) { GetParam().run(); }
INSTANTIATE_TEST_SUITE_P(Cases, Flat, testing::ValuesIn(kFlat), CaseName);

// ---- 8-bit textured -------------------------------------------------------------------------

// The dither level the set-up reports for a 512x512 texture shown at the
// given magnification.
int DitherLevelAt(float magnification) {
    // Spreads 60 / magnification texels over 60 pixels along both axes, so magnification 6 gives
    // 10 texels. The level is the low two bits of the returned flags. The whole value must be
    // non-zero even at level 0, so some other bit has to be set for a visible triangle.
    MemoryTarget target(64, 64, 1);
    SpanList list;
    float texels = 60 / magnification;
    RasterVertex a = Vertex(0, 0, 0, 0), b = Vertex(60 * 32, 0, texels * 32, 0), c = Vertex(0, 60 * 32, 0, texels * 32);
    int32_t flags = EdgeSetupDither(&a, &b, &c, &target.target(), &list);
    EXPECT_NE(flags, 0);
    return flags & 3;
}

const KindCase kTextured8[] = {
    {"The256x32EntriesDrawA256x32Texture",
     [] {
         std::vector<uint8_t> texels = Stripes(256, 32);
         for (TriangleFiller f : {TexTri8UnlitOpaque256x32, TexTri8UnlitKeyed256x32}) {
             MemoryTarget target(64, 64, 1);
             // The square shows 64 of the texture's 256 columns and runs through its 32 rows
             // twice. A wrong row stride or a missing wrap in v would both change the picture.
             Square(64, 64, 64, 0, 0, [&](auto& a, auto& b, auto& c) { f(&a, &b, &c, &target.target(), texels.data(), nullptr, nullptr); });
             for (int y = 0; y < 64; ++y)
                 for (int x = 0; x < 64; ++x) ASSERT_EQ(target.At(x, y), texels[(y % 32) * 256 + x]) << x << " " << y;
         }
     }},
    {"DitherUnmagnifiedEqualsUnlit",
     [] {
         const Tables& t = SharedTables();
         std::vector<uint8_t> texels = Stripes(128, 128);
         MemoryTarget dither(64, 64, 1), unlit(64, 64, 1);
         // With 100 by 90 texels on 64 pixels, a texel is smaller than a pixel and dithering
         // should have no effect. Both members draw from the same vertices in the same callback,
         // so any difference comes from the filler.
         Square(64, 100, 90, 0, 0, [&](auto& a, auto& b, auto& c) {
             TexTri8Dither128x128(&a, &b, &c, &dither.target(), texels.data(), t.light8.data(), nullptr);
             TexTri8UnlitOpaque128x128(&a, &b, &c, &unlit.target(), texels.data(), nullptr, nullptr);
         });
         EXPECT_EQ(dither.Packed(), unlit.Packed());
     }},
    {"DitherLevelsAtMagnificationSixThreeAndOne",
     [] {
         EXPECT_EQ(DitherLevelAt(6), 2);
         EXPECT_EQ(DitherLevelAt(3), 1);
         EXPECT_EQ(DitherLevelAt(1), 0);
     }},
    {"AOneRowTriangleHasOneRowEntry",
     [] {
         MemoryTarget target(64, 8, 1);
         SpanList list;
         // Fills the list with a known pattern, so that an entry the set-up does not write still
         // reads 0x7F7F7F7F.
         std::memset(&list, 0x7F, sizeof list);
         // The y range 70 to 100 contains one multiple of 32, namely 96, which is row 3. There the
         // long edge is at x = 640 * (100 - 96) / 30 = 85.3, or 2.67 pixels.
         RasterVertex a = Vertex(0, 70), b = Vertex(640, 70), c = Vertex(0, 100);
         int32_t flags = EdgeSetupUnlit(&a, &b, &c, &target.target(), &list);
         // The long edge runs from (20, 2.19) to (0, 3.13) on the right: the
         // row starts at its floor, column 2, and runs leftwards to column 0.
         EXPECT_EQ(flags, kSpanLeftwards);
         EXPECT_EQ(list.first, 3);
         EXPECT_EQ(list.last, 3);
         // Entries are offsets from the start of the pixels, not columns. The pitch is 76, so the
         // row starts at 230 and ends at 228, both inclusive.
         EXPECT_EQ(list.rows[0].start, 3 * target.target().pitch + 2);
         EXPECT_EQ(list.rows[0].end, 3 * target.target().pitch);
         EXPECT_EQ(list.rows[1].start, 0x7F7F7F7F);  // nothing written past the row
     }},
    {"TranslucentAlpha255TakesNothingOfTheTargetAndAlpha0OnlyIt",
     [] {
         const Tables& t = SharedTables();
         std::vector<uint8_t> texels(32 * 32, 40);
         for (int old : {0, 17, 215}) {
             for (int alpha : {255, 0}) {
                 MemoryTarget target(8, 8, 1);
                 target.Fill(old);
                 Square(8, 8, 8, 16 * 32, alpha * 32, [&](auto& a, auto& b, auto& c) {
                     TexTri8Translucent32x32(&a, &b, &c, &target.target(), texels.data(), t.shade16.data(), t.colourIndex.data());
                 });
                 // The texel is weighted by alpha and the old pixel by 255 - alpha, each through
                 // its own row of the shade table. At either extreme one of them uses row 0, which
                 // is all zero and adds nothing. The result still passes through the colour index,
                 // so the expected value for alpha 0 is the old colour mapped back and not simply
                 // the old index.
                 uint32_t want = alpha ? t.colourIndex[t.shade16[255 * 256 + 40]] : t.colourIndex[t.shade16[255 * 256 + old]];
                 EXPECT_EQ(target.At(3, 3), want) << old << " " << alpha;
             }
         }
     }},
    {"SumsOfTwoColoursSaturateEachChannel",
     [] {
         // Two white halves: the sum would carry past 16 bits without saturation.
         std::vector<uint16_t> shade(256 * 256, 0xFFFF);
         std::vector<uint8_t> colourIndex(65536, 1);
         // With every shade entry at 0xFFFF, the saturated sum is 0xFFFF and maps to 99. A plain
         // 16-bit sum would wrap to 0xFFFE, which maps to 1.
         colourIndex[0xFFFF] = 99;
         std::vector<uint8_t> texels(64 * 64, 5);
         MemoryTarget target(8, 8, 1);
         target.Fill(3);
         Square(8, 8, 8, 16 * 32, 128 * 32, [&](auto& a, auto& b, auto& c) {
             TexTri8Translucent64x64(&a, &b, &c, &target.target(), texels.data(), shade.data(), colourIndex.data());
         });
         EXPECT_EQ(target.At(2, 2), 99u);
         // The first draw left 99 in the target, so without this reset the second check could pass
         // even if nothing were drawn.
         target.Fill(3);
         // Opacity 300 levels: the blend masks the level to 8 bits.
         Square(8, 8, 8, 0, 300 * 32, [&](auto& a, auto& b, auto& c) {
             BlendTri8(&a, &b, &c, &target.target(), texels.data(), shade.data(), colourIndex.data());
         });
         EXPECT_EQ(target.At(2, 2), 99u);
     }},
    {"BlendLimitsUOnItsOwnCopies",
     [] {
         const Tables& t = SharedTables();
         std::vector<uint8_t> texels = Stripes(64, 64);
         MemoryTarget wide(16, 16, 1), limited(16, 16, 1);
         // All three u values are above 92, which is 2.875 texels, so limiting should reduce each
         // of them to the same 92.
         RasterVertex a = Vertex(0, 0, 500, 0, 0, 200 * 32), b = Vertex(16 * 32, 0, 900, 0, 0, 200 * 32),
                      c = Vertex(0, 16 * 32, 200, 0, 0, 100 * 32);
         // Kept to compare byte for byte after the draw: a filler that limited u in the caller's
         // vertices would change them for whoever uses them next.
         RasterVertex before[3] = {a, b, c};
         BlendTri8(&a, &b, &c, &wide.target(), texels.data(), t.shade16.data(), t.colourIndex.data());
         EXPECT_EQ(std::memcmp(before, &a, sizeof a) | std::memcmp(before + 1, &b, sizeof b) | std::memcmp(before + 2, &c, sizeof c), 0);
         // The second draw is given the limited values directly, and the pictures must be
         // identical. The copies are taken after the first draw, which the check above has shown
         // to leave the originals alone.
         RasterVertex la = a, lb = b, lc = c;
         la.u = lb.u = lc.u = 92;
         BlendTri8(&la, &lb, &lc, &limited.target(), texels.data(), t.shade16.data(), t.colourIndex.data());
         EXPECT_EQ(wide.Packed(), limited.Packed());
     }},
};

class Textured8 : public testing::TestWithParam<KindCase> {};
TEST_P(Textured8, Case) { GetParam().run(); }
INSTANTIATE_TEST_SUITE_P(Cases, Textured8, testing::ValuesIn(kTextured8), CaseName);

// ---- the lookup ---------------------------------------------------------------------------

TEST(FillerLookup, FindsEachMemberByKindAndSize) {
    // Covers literal and computed keys, sizes a kind does not offer, and kinds that take no
    // texture size. The last group ignores the key, so 0 and 12345 both find their member.
    EXPECT_EQ(FindTriangleFiller(FillerKind::TexTri16UnlitOpaque, 16400), TexTri16UnlitOpaque16x16);
    EXPECT_EQ(FindTriangleFiller(FillerKind::TexTri16LitKeyed, TextureSizeKey(256, 64)), TexTri16LitKeyed256x64);
    EXPECT_EQ(FindTriangleFiller(FillerKind::TexTri8Translucent, 524800), TexTri8Translucent512x512);
    EXPECT_EQ(FindTriangleFiller(FillerKind::TexTri8Dither, TextureSizeKey(128, 128)), TexTri8Dither128x128);
    EXPECT_EQ(FindTriangleFiller(FillerKind::TexTri8Dither, TextureSizeKey(64, 64)), nullptr);
    EXPECT_EQ(FindTriangleFiller(FillerKind::TexTri16Direct, TextureSizeKey(64, 16)), nullptr);
    // 256x32 members exist by name but no selection finds them.
    EXPECT_EQ(FindTriangleFiller(FillerKind::TexTri8UnlitOpaque, 33024), nullptr);
    EXPECT_EQ(FindTriangleFiller(FillerKind::TexTri8UnlitOpaque, 0), nullptr);
    EXPECT_EQ(FindTriangleFiller(FillerKind::BlendTri8, 0), BlendTri8);
    EXPECT_EQ(FindTriangleFiller(FillerKind::RasterFlatTriangle16, 12345), RasterFlatTriangle16);
}

TEST(FillerLookup, EveryTexturedKindHasItsElevenSizes) {
    // The keys equal height * 1024 + width: 16400 is 16 * 1024 + 16, and 65792 is 64 * 1024 + 256,
    // the 256x64 size.
    const uint32_t keys[] = {16400, 32800, 65600, 131200, 262400, 524800, 32832, 65664, 32896, 131328, 65792};
    // TexTri8Dither is left out because it does not have all these sizes; the test above expects
    // null for it at 64x64.
    for (FillerKind kind : {FillerKind::TexTri16UnlitOpaque, FillerKind::TexTri16UnlitKeyed, FillerKind::TexTri16LitOpaque,
                            FillerKind::TexTri16LitKeyed, FillerKind::TexTri16Direct, FillerKind::TexTri8UnlitOpaque,
                            FillerKind::TexTri8LitOpaque, FillerKind::TexTri8UnlitKeyed, FillerKind::TexTri8LitKeyed,
                            FillerKind::TexTri8Translucent}) {
        std::vector<TriangleFiller> seen;
        for (uint32_t key : keys) {
            TriangleFiller f = FindTriangleFiller(kind, key);
            ASSERT_NE(f, nullptr) << int(kind) << " " << key;
            // Within a kind, different keys must give different functions, which catches a table
            // row entered twice. Members of different kinds are not compared with each other.
            for (TriangleFiller other : seen) EXPECT_NE(f, other);
            seen.push_back(f);
        }
    }
}

}  // namespace
}  // namespace rastertest
