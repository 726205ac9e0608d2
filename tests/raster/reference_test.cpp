// Both walks against the slow reference on seeded random triangles, and
// clipped draws against the inside of the same draw into a larger target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "raster/fillers.h"
#include "raster/span8.h"
#include "tests/raster/harness.h"
#include "tests/raster/reference.h"

namespace rastertest {
namespace {

// VEXRASTERCOUNT sets another count (the full count takes some 25 s under
// the sanitizers).
int TriangleCount() {
    // The seed is fixed, so a smaller count runs the first part of the same sequence.
    if (const char* count = std::getenv("VEXRASTERCOUNT")) return std::atoi(count);
    return 100000;
}

// Random triangles of every shape the walks must survive.
class TriangleSource {
public:
    explicit TriangleSource(uint32_t seed) : rng_(seed) {}

    // Each value takes the next numbers of rng_, so adding or reordering a draw changes the later
    // triangles of a seed. One time in three the attribute range is 2^19, or 16384 texels;
    // otherwise it lies between 32 and 4096, or 1 and 128 texels.
    void Next(RasterVertex (&v)[3]) {
        int shape = static_cast<int>(rng_() % 8);
        // Wide attribute ranges, or narrow ones that magnify the texture.
        int range = rng_() % 3 == 0 ? 1 << 19 : 32 << (rng_() % 8);
        for (RasterVertex& p : v) {
            p.q = 1.0f;
            p.u = Attribute(range);
            p.v = Attribute(range);
            p.shade = Attribute(9000);
            p.opacity = Attribute(8200);
        }
        switch (shape) {
        case 0:  // small, around the target
        case 1:
            for (RasterVertex& p : v) p.x = Coord(-16 * 32, 64 * 32), p.y = Coord(-16 * 32, 56 * 32);
            break;
        case 2:  // medium
            for (RasterVertex& p : v) p.x = Coord(-300 * 32, 300 * 32), p.y = Coord(-300 * 32, 300 * 32);
            break;
        case 3:  // huge, up to the coordinate limit and a little past it
            // A corner past 2^24 leaves the reference without samples, so the draw must then leave
            // the target as it was.
            for (RasterVertex& p : v) p.x = Coord(-(1 << 24) - 4, (1 << 24) + 4), p.y = Coord(-(1 << 24) - 4, (1 << 24) + 4);
            break;
        case 4: {  // a sliver along a line
            int64_t x0 = Coord(-400, 2000), y0 = Coord(-400, 1800), x1 = Coord(-400, 2000), y1 = Coord(-400, 1800);
            double f = (rng_() % 1000) / 1000.0;
            v[0].x = int32_t(x0), v[0].y = int32_t(y0), v[1].x = int32_t(x1), v[1].y = int32_t(y1);
            // The third corner stays within about 20 / 32 of a pixel of the line in each axis. The
            // area tends to be small against the extent, which brings the sliver bounds of both
            // references into play.
            v[2].x = int32_t(x0 + (x1 - x0) * f) + Coord(-20, 20);
            v[2].y = int32_t(y0 + (y1 - y0) * f) + Coord(-20, 20);
            break;
        }
        case 5:  // degenerate: two equal corners
            for (RasterVertex& p : v) p.x = Coord(-200, 1800), p.y = Coord(-200, 1600);
            // The two picks are independent, so v[2] may also take x from one corner and y from
            // the other, which gives a triangle with one level and one upright side.
            v[2].x = v[rng_() % 2].x, v[2].y = v[rng_() % 2].y;
            break;
        case 6: {  // within one or two rows
            int32_t y = Coord(-64, 1400);
            // The corners lie within 40 units, or 1.25 rows, so a triangle crosses two rows, one
            // or none. With none the references return early.
            for (RasterVertex& p : v) p.x = Coord(-400, 2000), p.y = y + Coord(0, 40);
            break;
        }
        default:  // long and thin, crossing the target
            for (RasterVertex& p : v) p.x = Coord(-20000, 20000), p.y = Coord(-3000, 4000);
            break;
        }
    }

private:
    // Both ends can occur, hence the + 1; hi must not be below lo.
    int32_t Coord(int64_t lo, int64_t hi) { return int32_t(lo + int64_t(rng_() % uint64_t(hi - lo + 1))); }
    float Attribute(int range) {
        // Three picks in 64 give values that an int32_t cannot hold, to reach the limits in
        // Truncate: NaN becomes 0, infinity 2^24 and -3e9 becomes -2^24. The others have fractions
        // in steps of 1/32, which Truncate drops toward zero.
        uint32_t pick = rng_() % 64;
        if (pick == 0) return std::numeric_limits<float>::quiet_NaN();
        if (pick == 1) return std::numeric_limits<float>::infinity();
        if (pick == 2) return -3e9f;
        return static_cast<float>(int64_t(rng_() % uint32_t(2 * range)) - range) + (rng_() % 32) / 32.0f;
    }
    std::mt19937 rng_;
};

// A member and how the reference predicts its pixels.
struct Subject {
    std::string name;
    TriangleFiller filler;
    int bytes;
    // Selects Reference16; setup matters only when this is false.
    bool walk16;
    Setup8 setup;
    // The pixel the member writes for a sample over the old pixel.
    std::function<uint32_t(const Sample&, uint32_t old, const ReferenceResult&)> pixel;
    // These three go to the filler in this order. DrawMatches replaces a null extra with the
    // address of the flat colour.
    const void* texels;
    const void* table;
    const void* extra;
};

const std::vector<uint8_t>& Texels(int n) {
    // Built once and kept for the whole run, because Subjects hands out pointers into it. The size
    // fits the largest texture, 512 x 512, and smaller ones read its start. At least about a fifth
    // of the bytes are 0, so keyed members often skip pixels.
    static std::vector<uint8_t> texels = [] {
        std::vector<uint8_t> t(512 * 512);
        std::mt19937 rng(99);
        for (uint8_t& b : t) b = static_cast<uint8_t>(rng() % 5 == 0 ? 0 : rng());
        return t;
    }();
    (void)n;
    return texels;
}

uint32_t Index(uint32_t u, uint32_t v, int lw, int lh) {
    // The masks wrap both ways, also for negative values held modulo 2^32: with lw 6 and lh 5, u =
    // 65.0 gives column 1 and v = -1.0 gives row 31, so the index is 31 * 64 + 1 = 1985.
    return (((v >> 16) & ((1u << lh) - 1)) << lw) | ((u >> 16) & ((1u << lw) - 1));
}

uint32_t Lit565(const std::vector<uint8_t>& light, uint32_t shade, uint32_t colour) {
    // A shade level has a row of 256 bytes, with red looked up from 0, green from 32 and blue from
    // 96.
    const uint8_t* row = light.data() + 256 * ((shade >> 16) & 0xFF);
    return uint32_t(row[colour >> 11]) << 11 | uint32_t(row[32 + ((colour >> 5) & 63)]) << 5 | row[96 + (colour & 31)];
}

uint32_t Add565(uint32_t a, uint32_t b) {
    // Channels are added apart and stop at their maximum: green 60 + 10 gives 63 and does not
    // carry into red.
    uint32_t r = std::min((a >> 11) + (b >> 11), 31u), g = std::min(((a >> 5) & 63) + ((b >> 5) & 63), 63u),
             bl = std::min((a & 31) + (b & 31), 31u);
    return r << 11 | g << 5 | bl;
}

// The lambdas use tex and t after this returns, so the texels and tables must outlive the list. A
// member's position decides which triangles it draws, since the tests pick by i modulo the size.
std::vector<Subject> Subjects() {
    const Tables& t = SharedTables();
    const uint8_t* tex = Texels(0).data();
    std::vector<Subject> s;
    s.push_back({"TexTri16UnlitOpaque256x256", TexTri16UnlitOpaque256x256, 2, true, {},
                 [tex, &t](const Sample& p, uint32_t, const ReferenceResult&) {
                     return uint32_t(t.palette565[tex[Index(p.u, p.v, 8, 8)]]);
                 },
                 tex, nullptr, t.palette565.data()});
    s.push_back({"TexTri16LitKeyed64x32", TexTri16LitKeyed64x32, 2, true, {},
                 [tex, &t](const Sample& p, uint32_t old, const ReferenceResult&) {
                     uint8_t texel = tex[Index(p.u, p.v, 6, 5)];
                     return texel ? Lit565(t.light565, p.shade, t.palette565[texel]) : old;
                 },
                 tex, t.light565.data(), t.palette565.data()});
    s.push_back({"TexTri8LitOpaque128x64", TexTri8LitOpaque128x64, 1, false, {true, false, false, false},
                 [tex, &t](const Sample& p, uint32_t, const ReferenceResult&) {
                     return uint32_t(t.light8[((p.shade >> 16) & 15) * 256 + tex[Index(p.u, p.v, 7, 6)]]);
                 },
                 tex, t.light8.data(), nullptr});
    s.push_back({"TexTri8Translucent64x64", TexTri8Translucent64x64, 1, false, {true, true, false, false},
                 [tex, &t](const Sample& p, uint32_t old, const ReferenceResult&) {
                     uint8_t texel = tex[Index(p.u, p.v, 6, 6)];
                     if (!texel) return old;
                     int32_t alpha = int32_t(p.alpha), shade = int32_t(p.shade);
                     // Each factor keeps 8 fraction bits, so dropping 20 bits from the product
                     // divides it by a further 16: alpha 128 and shade 8 give level 64, and keep
                     // is then 127.
                     int64_t level = ((int64_t(alpha >> 8) * (shade >> 8)) >> 20) & 255;
                     int32_t keep = (255 - (alpha >> 16)) & 255;
                     return uint32_t(t.colourIndex[Add565(t.shade16[level * 256 + texel], t.shade16[keep * 256 + old])]);
                 },
                 tex, t.shade16.data(), t.colourIndex.data()});
    s.push_back({"TexTri8Dither512x512", TexTri8Dither512x512, 1, false, {false, false, true, false},
                 [tex](const Sample& p, uint32_t, const ReferenceResult& r) {
                     static const int m2[2][2] = {{0, 8}, {4, 12}};
                     static const int m4[4][4] = {{15, 7, 13, 5}, {3, 11, 1, 9}, {12, 4, 14, 6}, {0, 8, 2, 10}};
                     // Offsets are sixteenths of a texel, so entry 15 adds 0xF000, just under one
                     // texel. The cell depends on the target's coordinates, not on the triangle,
                     // and u and v get the same offset.
                     uint32_t d = r.ditherLevel == 2 ? 0x1000u * m4[p.y & 3][p.x & 3]
                                  : r.ditherLevel == 1 ? 0x1000u * m2[p.y & 1][p.x & 1]
                                                       : 0;
                     return uint32_t(tex[Index(p.u + d, p.v + d, 9, 9)]);
                 },
                 tex, nullptr, nullptr});
    s.push_back({"BlendTri8", BlendTri8, 1, false, {false, true, true, true},
                 [tex, &t](const Sample& p, uint32_t old, const ReferenceResult& r) {
                     static const int m2[2][2] = {{0, 8}, {4, 12}};
                     // The 4 x 4 matrix differs from the one in TexTri8Dither512x512, so the two
                     // cannot be merged.
                     static const int m4[4][4] = {{15, 2, 8, 5}, {3, 14, 4, 9}, {12, 1, 11, 6}, {0, 13, 7, 10}};
                     uint32_t d = r.ditherLevel == 2 ? 0x1000u * m4[p.y & 3][p.x & 3]
                                  : r.ditherLevel == 1 ? 0x1000u * m2[p.y & 1][p.x & 1]
                                                       : 0;
                     uint8_t texel = tex[((p.u + d) >> 16) & 3];
                     if (!texel) return old;
                     int32_t a = int32_t(p.alpha) >> 16;
                     // The masks keep both rows within 0 to 255: at a = 256 the old pixel gets row
                     // -1 & 255 = 255 and the texel row 0.
                     return uint32_t(t.colourIndex[Add565(t.shade16[((255 - a) & 255) * 256 + old], t.shade16[(a & 255) * 256 + texel])]);
                 },
                 tex, t.shade16.data(), t.colourIndex.data()});
    s.push_back({"RasterFlatTriangle16", RasterFlatTriangle16, 2, true, {},
                 [](const Sample&, uint32_t, const ReferenceResult&) { return 0x1234u; }, nullptr, nullptr, nullptr});
    return s;
}

// Neighbouring pixels differ, so a misplaced write shows. As the value depends only on the
// position, the old pixel can be computed again after the draw has replaced it.
uint32_t Background(int bytes, int x, int y) { return bytes == 1 ? uint32_t((x * 7 + y * 13) & 255) : uint32_t(x * 977 + y * 131) & 0xFFFF; }

// Draws into a w x h target and checks every pixel and guard byte against
// the reference; returns false (with a message) at the first difference.
::testing::AssertionResult DrawMatches(const Subject& s, const RasterVertex (&v)[3], int w, int h) {
    // Must equal the constant that the RasterFlatTriangle16 subject predicts.
    static const uint16_t kFlat = 0x1234;
    MemoryTarget target(w, h, s.bytes);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) target.Set(x, y, Background(s.bytes, x, y));
    const void* extra = s.extra ? s.extra : &kFlat;
    s.filler(&v[0], &v[1], &v[2], &target.target(), s.texels, s.table, extra);
    if (!target.GuardsIntact()) return ::testing::AssertionFailure() << s.name << ": a guard byte changed";
    Window window{0, 0, w, h};
    // The name decides whether values are interpolated, so renaming the flat subject means
    // changing this string too.
    ReferenceResult ref = s.walk16 ? Reference16(v[0], v[1], v[2], s.name != "RasterFlatTriangle16", window)
                                   : Reference8(v[0], v[1], v[2], s.setup, window);
    std::vector<uint8_t> covered(size_t(w) * h, 0);
    for (const Sample& p : ref.samples) {
        covered[p.y * w + p.x] = 1;
        uint32_t want = s.pixel(p, Background(s.bytes, int(p.x), int(p.y)), ref);
        uint32_t got = target.At(int(p.x), int(p.y));
        if (want != got)
            return ::testing::AssertionFailure() << s.name << ": pixel (" << p.x << ", " << p.y << ") is " << got
                                                 << ", the reference gives " << want;
    }
    // Pixels that the reference did not list must still hold the background. For a refused or
    // culled triangle this loop is the whole pixel check.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!covered[y * w + x] && target.At(x, y) != Background(s.bytes, x, y))
                return ::testing::AssertionFailure() << s.name << ": pixel (" << x << ", " << y << ") is outside the triangle but changed";
    return ::testing::AssertionSuccess();
}

// The six decimals of to_string show steps of 1/32 exactly, so a printed triangle can be entered
// again as it was.
std::string Describe(const RasterVertex (&v)[3]) {
    std::string out;
    for (const RasterVertex& p : v)
        out += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + "; " + std::to_string(p.u) + ", " +
               std::to_string(p.v) + ", " + std::to_string(p.shade) + ", " + std::to_string(p.opacity) + ") ";
    return out;
}

TEST(RasterReference, BothWalksAgreeWithTheReferenceOnRandomTriangles) {
    std::vector<Subject> subjects = Subjects();
    TriangleSource source(20261217);
    int count = TriangleCount();
    for (int i = 0; i < count; ++i) {
        RasterVertex v[3];
        source.Next(v);
        // The seven members take turns, so 100000 triangles give each about 14285.
        const Subject& s = subjects[i % subjects.size()];
        ASSERT_TRUE(DrawMatches(s, v, 48, 40)) << "triangle " << i << ": " << Describe(v);
    }
}

// A target wider and taller than one span list, so the 8-bit entries draw in
// windows of rows.
TEST(RasterReference, TallTargetsDrawInWindowsOfRows) {
    std::vector<Subject> subjects = Subjects();
    TriangleSource source(77);
    for (int i = 0; i < 60; ++i) {
        RasterVertex v[3];
        source.Next(v);
        // The remainder keeps its sign, so x stays within 40 pixels and y within 1800 on either
        // side of the origin.
        for (RasterVertex& p : v) p.x = p.x % (40 * 32), p.y = (p.y % (1800 * 32));
        // Every third triangle reaches from row -10 to row 1790, past both ends of the 1700 rows.
        // As 3 and 7 share no factor, each member gets some of these.
        if (i % 3 == 0) v[0].y = -10 * 32, v[1].y = 1790 * 32;
        ASSERT_TRUE(DrawMatches(subjects[i % subjects.size()], v, 40, 1700)) << "triangle " << i << ": " << Describe(v);
    }
}

// What a member draws into a small target equals the same part of its draw
// into a target that holds the whole triangle.
TEST(RasterReference, ClippedDrawsEqualTheInsideOfAWholeDraw) {
    std::vector<Subject> subjects = Subjects();
    std::mt19937 rng(5);
    for (int i = 0; i < 600; ++i) {
        const Subject& s = subjects[i % subjects.size()];
        RasterVertex v[3];
        for (RasterVertex& p : v) {
            p = Vertex(int32_t(rng() % (200 * 32)), int32_t(rng() % (150 * 32)), float(rng() % 20000), float(rng() % 20000),
                       float(rng() % 500), float(rng() % 8000));
        }
        const uint16_t flat = 0x1234;
        const void* extra = s.extra ? s.extra : &flat;
        // Neither target is filled with Background here. The comparison relies on both starting
        // with the same contents, for uncovered pixels and for members that mix in the old pixel.
        MemoryTarget whole(200, 150, s.bytes);
        s.filler(&v[0], &v[1], &v[2], &whole.target(), s.texels, s.table, extra);
        // A window of the whole target at an offset: the same pixels, with
        // the vertices moved by whole pixels.
        int ox = 4 * int(rng() % 38), oy = 4 * int(rng() % 28), w = 1 + int(rng() % 50), h = 1 + int(rng() % 40);
        MemoryTarget part(w, h, s.bytes);
        RasterVertex moved[3];
        // A pixel is 32 units. The offsets are multiples of 4 because the dither matrices repeat
        // every 4 pixels: moved by 2, column 0 of the part would use matrix column 0 where the
        // whole draw used column 2.
        for (int k = 0; k < 3; ++k) moved[k] = v[k], moved[k].x -= 32 * ox, moved[k].y -= 32 * oy;
        // Every value is counted from the top vertex, so moving all three by
        // whole pixels (by whole dither cells) moves the picture unchanged.
        s.filler(&moved[0], &moved[1], &moved[2], &part.target(), s.texels, s.table, extra);
        ASSERT_TRUE(part.GuardsIntact()) << s.name;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Keeps the lookup inside the whole target; with the ranges above the furthest
                // pixel compared is (148 + 49, 108 + 39) = (197, 147).
                if (ox + x >= 200 || oy + y >= 150) continue;
                ASSERT_EQ(part.At(x, y), whole.At(ox + x, oy + y)) << s.name << " triangle " << i << " at (" << x << ", " << y << ") of a window at ("
                                               << ox << ", " << oy << ")";
            }
    }
}

}  // namespace
}  // namespace rastertest
