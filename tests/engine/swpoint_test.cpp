/*
 * Draws points, lines and sky fans into small in-memory targets and compares the pixels with
 * values worked out by hand. The line plotters and fixed-point multiplies are called directly,
 * while SoftwarePoint, SoftwareLine and SoftwareSkyFan run through the fixture's context, which
 * has to be given a device with Use before the first draw. Coverage is judged by the pixels that
 * differ from the background, so a test clears its target to 0 and draws in other values. Guard
 * checks after the drawing catch writes outside the target.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "engine/skyseam.h"
#include "engine/swprim.h"
#include "tests/engine/frontfixture.h"

namespace enginetest {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Returns the (x, y) pairs whose value differs from the background. A pixel drawn in the
// background's own value counts as untouched, and the set makes the comparison independent of
// drawing order.
Pixels Written(const rastertest::MemoryTarget& t, uint32_t background) {
    Pixels out;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x)
            if (t.At(x, y) != background) out.insert({x, y});
    return out;
}

// In these rows the pixel left out is the one at the right end, whichever way the line is given:
// (10, 2) to (0, 2) covers x 0 to 9. A line of no length plots nothing. On the two slanted rows
// the shorter axis moves after every second pixel, so (0, 0) to (2, 4) has x 0, 0, 1, 1.
TEST(DrawLineTest, PlotsFromTheStartUpToTheEnd) {
    struct Row {
        int x0, y0, x1, y1;
        Pixels pixels;
    } rows[] = {
        {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
        {10, 2, 0, 2, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}}},
        {5, 5, 5, 5, {}},
        {0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {4, 0, 0, 2, {{0, 2}, {1, 2}, {2, 1}, {3, 1}}},
    };
    // Both depths must cover the same pixels; only the bytes per pixel, the third argument of the
    // target, and the plotter change.
    for (bool sixteen : {false, true}) {
        for (const Row& r : rows) {
            rastertest::MemoryTarget t(16, 16, sixteen ? 2 : 1);
            t.Fill(0);
            RasterTarget& rt = t.target();
            if (sixteen) {
                DrawLine16(r.x0, r.y0, r.x1, r.y1, 0xBEEF, rt.pixels, rt.pitch, rt.width, rt.height);
            } else {
                DrawLine8(r.x0, r.y0, r.x1, r.y1, 9, rt.pixels, rt.pitch, rt.width, rt.height);
            }
            EXPECT_EQ(Written(t, 0), r.pixels) << r.x0 << "," << r.y0 << " " << r.x1 << "," << r.y1;
        }
    }
}

TEST(DrawLineTest, HalfOutsidePlotsOnlyInside) {
    rastertest::MemoryTarget t(20, 10, 1);
    t.Fill(0);
    RasterTarget& rt = t.target();
    DrawLine8(15, 3, 40, 3, 9, rt.pixels, rt.pitch, rt.width, rt.height);
    DrawLine8(2, 5, 2, 30, 9, rt.pixels, rt.pitch, rt.width, rt.height);
    // The part before (0, 0) is dropped without bending the line, and (3, 3) is left out as its
    // end, so (0, 0), (1, 1) and (2, 2) remain.
    DrawLine8(-5, -5, 3, 3, 9, rt.pixels, rt.pitch, rt.width, rt.height);
    Pixels expected = {{15, 3}, {16, 3}, {17, 3}, {18, 3}, {19, 3}, {2, 5}, {2, 6}, {2, 7}, {2, 8}, {2, 9},
                       {0, 0},  {1, 1},  {2, 2}};
    EXPECT_EQ(Written(t, 0), expected);
    EXPECT_TRUE(t.GuardsIntact());
}

TEST(DrawLineTest, OutlineDrawsTheThreeEdges) {
    rastertest::MemoryTarget t(16, 16, 1);
    t.Fill(0);
    RasterTarget& rt = t.target();
    // The colour follows the pitch here, whereas DrawLine8 takes it before the pixels. Corner (4,
    // 0) is not among the points checked: it is the right end of both edges that meet there, and
    // lines leave that end out.
    DrawTriangleOutline8({0, 0}, {4, 0}, {0, 4}, rt.pixels, rt.pitch, 127, rt.width, rt.height);
    Pixels p = Written(t, 0);
    for (auto xy : {std::pair{0, 0}, {1, 0}, {3, 0}, {0, 3}, {1, 3}, {3, 1}}) EXPECT_TRUE(p.count(xy)) << xy.first;
    EXPECT_EQ(t.At(0, 0), 127u);
}

TEST(FixMulTest, ShiftsTheWideProduct) {
    // The product needs 64 bits before the shift: 2^20 x 2^20 = 2^40, and shifting by 10 gives
    // 2^30. The -1 case rounds down to -1 rather than to 0.
    EXPECT_EQ(FixMul10(1 << 20, 1 << 20), 1 << 30);
    EXPECT_EQ(FixMul20(3 << 20, 5 << 20), 15 << 20);
    EXPECT_EQ(FixMul20(-1, 1), -1);  // arithmetic shift
    EXPECT_EQ(FixMul10(1 << 30, 1 << 30), 0);  // 2^50: the low 32 bits
}

class Points : public FrontTest {};

TEST_F(Points, EightBitPointsThroughTheTables) {
    FrontDevice d(32, 32, false);
    Use(d);
    d.memory.Fill(0);
    TestMaterial m(1, 0, 0, 40);
    // The level is (light x diffuse + ambient) x 480, here (1.0 x 0.5 + 0.5) x 480 = 480. A table
    // row spans 32 levels, so 479 falls in row 14 where 480 would have picked row 15.
    m->ambient = 0.5f;
    m->diffuse = 0.5f;
    // Level S (= 480) becomes S - 1: row 14.
    ClipVertex lit = ScreenVertex(3, 4, 0, 0, 1.0f, kClipLit);
    ClipVertex* list[1] = {&lit};
    ASSERT_EQ(SoftwarePoint(context_, nullptr, m.get(), list), kStatusOk);
    EXPECT_EQ(d.memory.At(3, 4), rastertest::SharedTables().light8[14 * 256 + 40]);
    // Fog: (1 - 0.5) x 480 = 240, row 7 of the fog table.
    ClipVertex fogged = ScreenVertex(5, 6, 0, 0, 1, kClipFogged, 1, 0.5f);
    list[0] = &fogged;
    ASSERT_EQ(SoftwarePoint(context_, nullptr, m.get(), list), kStatusOk);
    // 240 / 32 is 7.5, cut to row 7, so colour 40 becomes 40 + 119 = 159. The material's ambient
    // and diffuse play no part in the fog level.
    EXPECT_EQ(d.memory.At(5, 6), uint32_t((40 + 17 * 7) % 256));
    // Plain, and a texel at u = v = 1 clamped to the last column and row.
    TestMaterial textured(3, 16, 8);
    ClipVertex plain = ScreenVertex(7, 8, 1, 1);
    list[0] = &plain;
    ASSERT_EQ(SoftwarePoint(context_, nullptr, textured.get(), list), kStatusOk);
    EXPECT_EQ(d.memory.At(7, 8), textured.texels()[7 * 16 + 15]);
    // Negative positions and positions beyond the target draw nothing.
    for (auto [x, y] : {std::pair{-1.0f, 3.0f}, {3.0f, -0.5f}, {40.0f, 3.0f}, {3.0f, 32.0f}, {NAN, 1.0f}}) {
        ClipVertex v = ScreenVertex(x, y);
        list[0] = &v;
        ASSERT_EQ(SoftwarePoint(context_, nullptr, m.get(), list), kStatusOk);
    }
    // The lit, the fogged and the textured point, and nothing from the rejected positions.
    EXPECT_EQ(Written(d.memory, 0).size(), 3u);
    EXPECT_TRUE(d.memory.GuardsIntact());
}

TEST_F(Points, RgbPointsAndLines) {
    FrontDevice d(32, 32, true);
    Use(d);
    d.memory.Fill(0);
    TestMaterial m(1);  // red 200, green 120, blue 60
    ClipVertex v = ScreenVertex(2, 3);
    ClipVertex* list[2] = {&v, nullptr};
    ASSERT_EQ(SoftwarePoint(context_, nullptr, m.get(), list), kStatusOk);
    // The channels become 25, 30 and 7, which pack to 0xCBC7.
    uint32_t packed = (200u >> 3) << 11 | (120u >> 2) << 5 | 60u >> 3;
    EXPECT_EQ(d.memory.At(2, 3), packed);
    // Lit: each channel through its section of the level's row.
    ClipVertex lit = ScreenVertex(4, 3, 0, 0, 0.5f, kClipLit);  // (0.5 x 0.5 + 0.25) x 8160 = 4080: row 127
    list[0] = &lit;
    ASSERT_EQ(SoftwarePoint(context_, nullptr, m.get(), list), kStatusOk);
    // 4080 / 32 is 127.5, cut to row 127. Each row holds 32 red entries, then 64 green ones, then
    // blue from offset 96, so this colour reads entries 25, 62 and 103.
    const uint8_t* row = rastertest::SharedTables().light565.data() + 127 * 256;
    uint32_t r = row[200 >> 3] & 31, g = row[32 + (120 >> 2)] & 63, b = row[32 + 64 + (60 >> 3)] & 31;
    EXPECT_EQ(d.memory.At(4, 3), r << 11 | g << 5 | b);
    // A textured point through the device's lookup.
    TestMaterial textured(3, 4, 4);
    ClipVertex t = ScreenVertex(6, 3, 0, 0);
    list[0] = &t;
    ASSERT_EQ(SoftwarePoint(context_, nullptr, textured.get(), list), kStatusOk);
    EXPECT_EQ(d.memory.At(6, 3), d.lookup[textured.texels()[0]]);
    // A line, shaded by its first vertex.
    ClipVertex a = ScreenVertex(0, 10), e = ScreenVertex(5, 10, 0, 0, 0, kClipLit);
    list[0] = &a;
    list[1] = &e;
    ASSERT_EQ(SoftwareLine(context_, nullptr, m.get(), list), kStatusOk);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(d.memory.At(x, 10), packed) << x;
    EXPECT_EQ(d.memory.At(5, 10), 0u);
    // Another RGB depth: 2.
    d.device.bitsPerPixel = 32;
    EXPECT_EQ(SoftwarePoint(context_, nullptr, m.get(), list), kStatusUnsupported);
    EXPECT_EQ(SoftwareLine(context_, nullptr, m.get(), list), kStatusUnsupported);
    EXPECT_TRUE(d.memory.GuardsIntact());
}

TEST_F(Points, LinesConvertNegativeEndsToZeroAndStayInside) {
    FrontDevice d(32, 16, false);
    Use(d);
    d.memory.Fill(0);
    TestMaterial m(1, 0, 0, 40);
    // The line starts left of the target and shows x 0 to 3, with its end at 4 left out. A point
    // at a negative position would draw nothing at all.
    ClipVertex a = ScreenVertex(-3, 2), b = ScreenVertex(4, 2);
    ClipVertex* list[2] = {&a, &b};
    ASSERT_EQ(SoftwareLine(context_, nullptr, m.get(), list), kStatusOk);
    // Runs past the right edge of a target 32 wide, so it stops at x 31.
    ClipVertex c = ScreenVertex(28, 5), e = ScreenVertex(50, 5);
    list[0] = &c;
    list[1] = &e;
    ASSERT_EQ(SoftwareLine(context_, nullptr, m.get(), list), kStatusOk);
    Pixels expected = {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {28, 5}, {29, 5}, {30, 5}, {31, 5}};
    EXPECT_EQ(Written(d.memory, 0), expected);
    EXPECT_TRUE(d.memory.GuardsIntact());
}

class SkyFan : public FrontTest {
protected:
    // Builds a fan of pointers into the caller's vector, so the vector must not be resized during
    // the call. The status must be kStatusOk even where nothing is drawn.
    void Draw(std::vector<ClipVertex>& vertices) {
        ClipFan fan{};
        fan.count = int32_t(vertices.size());
        for (size_t i = 0; i < vertices.size() && i < kFanMaxVertices; ++i) fan.vertices[i] = &vertices[i];
        ASSERT_EQ(SoftwareSkyFan(context_, &fan), kStatusOk);
    }
    // Entry i holds base + i, so a pixel minus the base tells which entry was used. The largest
    // value needed here is 100 + 63 = 163, within a byte.
    std::vector<uint8_t> Ramp(int n, uint8_t base) {
        std::vector<uint8_t> ramp(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) ramp[size_t(i)] = uint8_t(base + i);
        return ramp;
    }
};

TEST_F(SkyFan, IntensityOneSitsAtTheRampsLastEntry) {
    FrontDevice d(32, 32, false);
    Use(d);
    d.memory.Fill(0);
    std::vector<uint8_t> sky = Ramp(64, 100), ground = Ramp(8, 10);
    ASSERT_EQ(RenderContextSetSkyRamp(context_, sky.data(), 64), kStatusOk);
    ASSERT_EQ(RenderContextSetGroundRamp(context_, ground.data(), 8), kStatusOk);
    std::vector<ClipVertex> full = {ScreenVertex(0, 0, 0, 0, 1), ScreenVertex(31, 0, 0, 0, 1),
                                    ScreenVertex(31, 31, 0, 0, 1), ScreenVertex(0, 31, 0, 0, 1)};
    Draw(full);
    // 163 is entry 63 of the 64. Two pixels are read so that the dither pattern gets a chance to
    // push one of them off the end.
    EXPECT_EQ(d.memory.At(5, 5), 163u);
    EXPECT_EQ(d.memory.At(20, 25), 163u);
    // Intensity 0 stays on entry 0 however the dither falls; the ground ramp
    // while its flag is set.
    for (ClipVertex& v : full) v.light = 0;
    // Both ramps were set beforehand; this flag alone moves the fan to the ground ramp, whose
    // entry 0 is 10. The target is not cleared, so the second fan has to overwrite the 163s.
    context_->background.flags |= kBackgroundGroundRamp;
    Draw(full);
    EXPECT_EQ(d.memory.At(5, 5), 10u);
    EXPECT_EQ(d.memory.At(20, 25), 10u);
    EXPECT_TRUE(d.memory.GuardsIntact());
}

TEST_F(SkyFan, GradientIsDitheredBetweenNeighbouringEntries) {
    FrontDevice d(64, 64, false);
    Use(d);
    d.memory.Fill(0);
    std::vector<uint8_t> sky = Ramp(16, 50);
    ASSERT_EQ(RenderContextSetSkyRamp(context_, sky.data(), 16), kStatusOk);
    // Intensity climbs from 0 to 1 over 63 rows and 15 steps of the ramp. Row 2 sits near 0.5, on
    // entries 0 and 1, and row 60 near 14.3, on entries 14 and 15, so the last comparison holds
    // wherever the dither falls.
    std::vector<ClipVertex> band = {ScreenVertex(0, 0, 0, 0, 0), ScreenVertex(63, 0, 0, 0, 0),
                                    ScreenVertex(63, 63, 0, 0, 1), ScreenVertex(0, 63, 0, 0, 1)};
    Draw(band);
    // Rows darken to lighten downwards; every pixel of a row is one of two
    // neighbouring entries.
    for (int y = 0; y < 63; y += 7) {
        uint32_t lo = 255, hi = 0;
        for (int x = 1; x < 62; ++x) lo = std::min(lo, d.memory.At(x, y)), hi = std::max(hi, d.memory.At(x, y));
        EXPECT_LE(hi - lo, 1u) << y;
        EXPECT_GE(lo, 50u);
        EXPECT_LE(hi, 65u);
    }
    EXPECT_LT(d.memory.At(30, 2), d.memory.At(30, 60));
}

TEST_F(SkyFan, EmptyRampsShortFansAndOtherTargetsDrawNothing) {
    FrontDevice d(32, 32, false);
    Use(d);
    d.memory.Fill(0);
    std::vector<ClipVertex> full = {ScreenVertex(0, 0), ScreenVertex(31, 0), ScreenVertex(31, 31)};
    Draw(full);  // no ramp yet
    std::vector<uint8_t> sky = Ramp(4, 100);
    ASSERT_EQ(RenderContextSetSkyRamp(context_, sky.data(), 4), kStatusOk);
    std::vector<ClipVertex> two = {ScreenVertex(0, 0), ScreenVertex(31, 31)};
    Draw(two);
    // A vertex at x = 31000 is too far out: the triangle is dropped whole, not clipped. The single
    // check below covers all three fans, as the target is not cleared between them.
    std::vector<ClipVertex> far = {ScreenVertex(0, 0), ScreenVertex(31000, 0), ScreenVertex(31, 31)};
    Draw(far);
    EXPECT_TRUE(Written(d.memory, 0).empty());
    // Wire-frame debug output outlines each triangle in 127.
    engine_->debugFlags |= kEngineDebugWireFrame3D;
    std::vector<ClipVertex> tri = {ScreenVertex(0, 0, 0, 0, 0), ScreenVertex(31, 0, 0, 0, 0),
                                   ScreenVertex(0, 31, 0, 0, 0)};
    Draw(tri);
    // (10, 0) lies on the top edge and takes the outline; (5, 5) is inside and keeps entry 0 of
    // the sky ramp, 100.
    EXPECT_EQ(d.memory.At(10, 0), 127u);
    EXPECT_EQ(d.memory.At(5, 5), 100u);
    EXPECT_TRUE(d.memory.GuardsIntact());
}

}  // namespace
}  // namespace enginetest
