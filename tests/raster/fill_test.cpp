// The fill convention, shared by every member: which rows and columns a
// triangle covers, and the sliver rule.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "raster/fillers.h"
#include "tests/raster/harness.h"

namespace rastertest {
namespace {

using Pixels = std::set<std::pair<int, int>>;  // (x, y)

struct Member {
    const char* name;
    TriangleFiller filler;
    int bytes;
};

// Members of each walk: the 16-bit walk (textured and flat, both depths)
// and the 8-bit set-up.
const Member kMembers[] = {
    {"TexTri16UnlitOpaque16x16", TexTri16UnlitOpaque16x16, 2}, {"TexTri16LitOpaque32x32", TexTri16LitOpaque32x32, 2},
    {"TexTri16Direct16x16", TexTri16Direct16x16, 2},          {"RasterFlatTriangle16", RasterFlatTriangle16, 2},
    {"ShadedFlatTri16", ShadedFlatTri16, 2},                  {"RasterFlatTriangle8", RasterFlatTriangle8, 1},
    {"ShadedFlatTri8", ShadedFlatTri8, 1},                    {"TexTri8UnlitOpaque16x16", TexTri8UnlitOpaque16x16, 1},
    {"TexTri8LitKeyed64x64", TexTri8LitKeyed64x64, 1},        {"TexTri8Translucent32x32", TexTri8Translucent32x32, 1},
    {"TexTri8Dither32x32", TexTri8Dither32x32, 1},            {"BlendTri8", BlendTri8, 1},
};

// Data every member reads, chosen so that every covered pixel changes.
struct Data {
    std::vector<uint8_t> texels = std::vector<uint8_t>(512 * 512, 7);
    std::vector<uint16_t> texels16 = std::vector<uint16_t>(512 * 512, 0x0841);
    std::vector<uint8_t> ramp = std::vector<uint8_t>(16, 9);
    uint16_t colour16 = 0x1234;
    uint8_t index8 = 200;
    uint8_t bright[256 * 256];
    Data() { std::fill(std::begin(bright), std::end(bright), 3); }
};

Pixels Draw(const Member& m, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, int w = 40,
            int h = 30, uint16_t* drawnValue = nullptr) {
    static Data data;
    const Tables& t = SharedTables();
    std::string n = m.name;
    bool direct = n.find("Direct") != std::string::npos;
    MemoryTarget target(w, h, m.bytes, direct);
    const uint32_t background = m.bytes == 1 ? 0xEE : 0xEEEE;
    target.Fill(background);
    const void* texels = direct ? static_cast<const void*>(data.texels16.data()) : data.texels.data();
    const void* table = n.find("Shaded") != std::string::npos ? (m.bytes == 1 ? static_cast<const void*>(data.ramp.data()) : data.bright)
                        : n.find("Lit") != std::string::npos ? (m.bytes == 1 ? static_cast<const void*>(t.light8.data()) : data.bright)
                        : n.find("Trans") != std::string::npos || n.find("Blend") != std::string::npos ? static_cast<const void*>(t.shade16.data())
                                                                                                        : nullptr;
    const void* extra = n.find("Flat") != std::string::npos ? (m.bytes == 1 ? static_cast<const void*>(&data.index8) : &data.colour16)
                        : n.find("Trans") != std::string::npos || n.find("Blend") != std::string::npos ? static_cast<const void*>(t.colourIndex.data())
                        : m.bytes == 2 ? static_cast<const void*>(t.palette565.data())
                                       : nullptr;
    // Full opacity, full shade: the blend and translucent members change the pixel.
    RasterVertex va = a, vb = b, vc = c;
    for (RasterVertex* v : {&va, &vb, &vc}) v->shade = 16 * 32, v->opacity = 255 * 32;
    m.filler(&va, &vb, &vc, &target.target(), texels, table, extra);
    EXPECT_TRUE(target.GuardsIntact()) << m.name;
    Pixels out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (target.At(x, y) != background) {
                out.insert({x, y});
                if (drawnValue) *drawnValue = static_cast<uint16_t>(target.At(x, y));
            }
    return out;
}

// The pixels of rows first..last with columns from(row)..to(row).
template <class From, class To>
Pixels Rows(int first, int last, From from, To to) {
    Pixels p;
    for (int y = first; y <= last; ++y)
        for (int x = from(y); x <= to(y); ++x) p.insert({x, y});
    return p;
}

class FillRule : public testing::TestWithParam<Member> {};

TEST_P(FillRule, RightTriangleCoversRowsZeroToNineAndNothingReversed) {
    Pixels drawn = Draw(GetParam(), Vertex(0, 0), Vertex(320, 0), Vertex(0, 320));
    EXPECT_EQ(drawn, Rows(0, 9, [](int) { return 0; }, [](int r) { return 10 - r; }));
    EXPECT_EQ(drawn.size(), 65u);
    EXPECT_TRUE(Draw(GetParam(), Vertex(0, 0), Vertex(0, 320), Vertex(320, 0)).empty());
}

TEST_P(FillRule, TopEdgeOnARowIsInAndBottomEdgeOnARowIsOut) {
    Pixels top = Draw(GetParam(), Vertex(0, 64), Vertex(320, 64), Vertex(0, 320));
    EXPECT_EQ(top.begin()->second, 2);
    Pixels bottom = Draw(GetParam(), Vertex(0, 0), Vertex(320, 64), Vertex(0, 64));
    EXPECT_FALSE(bottom.empty());
    EXPECT_EQ(bottom.rbegin()->second, 1);
    for (const auto& p : bottom) EXPECT_LT(p.second, 2);
}

// The rows each covers, and the columns of the row on the flat side (the
// sloped edges' columns follow each walk's own slope arithmetic).
std::set<int> RowsOf(const Pixels& p) {
    std::set<int> rows;
    for (const auto& xy : p) rows.insert(xy.second);
    return rows;
}

Pixels Row(const Pixels& p, int y) {
    Pixels out;
    for (const auto& xy : p)
        if (xy.second == y) out.insert(xy);
    return out;
}

TEST_P(FillRule, FlatTopAndFlatBottomDrawOneHalfEach) {
    const std::set<int> rows{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    Pixels flatTop = Draw(GetParam(), Vertex(0, 0), Vertex(640, 0), Vertex(320, 320));
    EXPECT_EQ(RowsOf(flatTop), rows);
    EXPECT_EQ(Row(flatTop, 0), Rows(0, 0, [](int) { return 0; }, [](int) { return 20; }));
    Pixels flatBottom = Draw(GetParam(), Vertex(320, 0), Vertex(640, 320), Vertex(0, 320));
    EXPECT_EQ(RowsOf(flatBottom), rows);
    EXPECT_EQ(Row(flatBottom, 0), Rows(0, 0, [](int) { return 10; }, [](int) { return 10; }));
}

TEST_P(FillRule, ATriangleBetweenTwoRowsDrawsNothing) {
    EXPECT_TRUE(Draw(GetParam(), Vertex(0, 33), Vertex(320, 40), Vertex(0, 60)).empty());
}

TEST_P(FillRule, FromSixtyFourToNinetySixFillsRowTwoAndEdgesOnAColumnIncludeIt) {
    // Left edge on x = 10 pixels, then right edge on x = 10 pixels.
    EXPECT_EQ(Draw(GetParam(), Vertex(320, 64), Vertex(640, 64), Vertex(320, 96)),
              Rows(2, 2, [](int) { return 10; }, [](int) { return 20; }));
    EXPECT_EQ(Draw(GetParam(), Vertex(0, 64), Vertex(320, 64), Vertex(320, 96)),
              Rows(2, 2, [](int) { return 0; }, [](int) { return 10; }));
}

INSTANTIATE_TEST_SUITE_P(Members, FillRule, testing::ValuesIn(kMembers),
                         [](const testing::TestParamInfo<Member>& info) { return std::string(info.param.name); });

// A sliver is drawn in the top vertex's texel, by both walks; the flat
// members fill the same pixels.
TEST(FillRuleSliver, ShowsTheTopTexelAndFlatMembersCoverTheSamePixels) {
    std::vector<uint8_t> texels(16 * 16);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i + 1);
    const RasterVertex t = Vertex(0, 0, 3 * 32 + 5, 5 * 32), m = Vertex(0, 8, 9 * 32, 1 * 32), b = Vertex(6400, 96, 15 * 32, 12 * 32);
    const Tables& tables = SharedTables();
    for (int bytes : {1, 2}) {
        MemoryTarget target(220, 8, bytes);
        target.Fill(0xEE);
        if (bytes == 2) TexTri16UnlitOpaque16x16(&t, &b, &m, &target.target(), texels.data(), nullptr, tables.palette565.data());
        else TexTri8UnlitOpaque16x16(&t, &b, &m, &target.target(), texels.data(), nullptr, nullptr);
        uint32_t topTexel = texels[5 * 16 + 3];
        uint32_t want = bytes == 2 ? tables.palette565[topTexel] : topTexel;
        Pixels textured;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 220; ++x)
                if (target.At(x, y) != 0xEE) {
                    EXPECT_EQ(target.At(x, y), want) << bytes << " (" << x << ", " << y << ")";
                    textured.insert({x, y});
                }
        EXPECT_GT(textured.size(), 10u);
        Member flat = bytes == 2 ? Member{"RasterFlatTriangle16", RasterFlatTriangle16, 2} : Member{"RasterFlatTriangle8", RasterFlatTriangle8, 1};
        EXPECT_EQ(Draw(flat, t, b, m, 220, 8), textured) << bytes;
    }
}

}  // namespace
}  // namespace rastertest

namespace rastertest {
namespace {

// Triangles thousands of pixels across, which overflow 32-bit products,
// still cover every pixel they should; a vertex past the coordinate limit
// draws nothing.
TEST(FillRuleLimits, HugeTrianglesCoverTheTargetAndVerticesPastTheLimitDrawNothing) {
    const int32_t limit = 1 << 24;
    for (const Member& m : kMembers) {
        Pixels all = Draw(m, Vertex(-limit, -limit), Vertex(limit, -limit / 2), Vertex(-limit / 2, limit), 40, 30);
        EXPECT_EQ(all.size(), 40u * 30u) << m.name;
        EXPECT_TRUE(Draw(m, Vertex(-limit - 1, -limit), Vertex(limit, -limit / 2), Vertex(-limit / 2, limit), 40, 30).empty())
            << m.name;
        EXPECT_TRUE(Draw(m, Vertex(INT32_MIN, 0), Vertex(INT32_MAX, 0), Vertex(0, INT32_MAX), 40, 30).empty()) << m.name;
    }
}

}  // namespace
}  // namespace rastertest

namespace rastertest {
namespace {

// Far from its vertices an edge of a triangle tens of thousands of pixels
// tall stays where it is: both walks agree to a pixel a row.
TEST(FillRuleLimits, EdgesOfVeryTallTrianglesStayInPlace) {
    const Member walk16{"TexTri16UnlitOpaque16x16", TexTri16UnlitOpaque16x16, 2};
    const Member walk8{"TexTri8UnlitOpaque16x16", TexTri8UnlitOpaque16x16, 1};
    for (int32_t tall : {3000, 40000, 300000}) {
        // The hypotenuse passes through the middle of the target.
        RasterVertex a = Vertex(32 * (20 - tall), 32 * (15 - tall)), b = Vertex(32 * (20 + tall), 32 * (15 + tall)),
                     c = Vertex(32 * (20 - tall), 32 * (15 + tall));
        Pixels p16 = Draw(walk16, a, b, c), p8 = Draw(walk8, a, b, c);
        for (int y = 0; y < 30; ++y) {
            Pixels r16 = Row(p16, y), r8 = Row(p8, y);
            ASSERT_FALSE(r16.empty()) << tall << " " << y;
            EXPECT_LE(std::abs(r16.rbegin()->first - r8.rbegin()->first), 1) << tall << " row " << y;
            EXPECT_LE(std::abs(r16.rbegin()->first - (20 + y - 15)), 1) << tall << " row " << y;
        }
    }
}

}  // namespace
}  // namespace rastertest
