// Object triangles through SoftwareTriangle and the real fillers at 8 and
// 16 bits: a receding textured floor (split for perspective), lit, fogged,
// translucent, flat and shaded-flat triangles, against the frames kept in
// tests/engine/golden/.
#include <gtest/gtest.h>

#include <string>

#include "engine/swprim.h"
#include "platform/bmp.h"
#include "tests/engine/goldenframe.h"
#include "tests/engine/frontfixture.h"

namespace enginetest {
namespace {

// Every vertex in the test lies inside this size. A row takes 160 bytes at 8 bits and 320 at 16,
// both multiples of four, so tightly packed rows already meet the row alignment of BMP.
constexpr int kWidth = 160, kHeight = 120;

struct Depth {
    bool sixteen;
    const char* golden;
};

class ObjectFrame : public FrontTest, public ::testing::WithParamInterface<Depth> {
protected:
    // Counter-clockwise on the screen, as object triangles fill.
    void Quad(const Material* m, ClipVertex (&v)[4]) {
        // The corners are given in order round the quad and the split runs along v[1]-v[3]. Both
        // halves keep the winding: for the floor the first goes top left, bottom left, top right.
        ClipVertex* first[3] = {&v[0], &v[3], &v[1]};
        ClipVertex* second[3] = {&v[1], &v[3], &v[2]};
        ASSERT_EQ(SoftwareTriangle(context_, nullptr, m, first), kStatusOk);
        ASSERT_EQ(SoftwareTriangle(context_, nullptr, m, second), kStatusOk);
    }
    // Squares of eight texels alternate between index 30 and a diagonal gradient from 180 to 195:
    // (9, 0) gives 30, (9, 8) gives 180 + 17 % 16 = 181. The side doubles as the row stride, so it
    // must equal the texture's width.
    static void Checker(TestMaterial& m, int side) {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                m.texels()[size_t(y) * side + x] = ((x / 8 + y / 8) % 2) ? 30 : uint8_t(180 + (x + y) % 16);
    }
    std::vector<uint8_t> Bmp(const FrontDevice& d) const {
        std::vector<uint8_t> packed = d.memory.Packed();
        platform::Picture p;
        p.width = kWidth;
        p.height = kHeight;
        p.bits = d.sixteen() ? 16 : 8;
        p.pitch = kWidth * p.bits / 8;
        // The picture only points into packed, which therefore has to stay alive until EncodeBmp
        // has run.
        p.pixels = packed.data();
        if (d.sixteen()) {
            p.masks[0] = 0xF800, p.masks[1] = 0x07E0, p.masks[2] = 0x001F;
        } else {
            p.hasPalette = true;
            const auto& palette = rastertest::TestPalette();
            for (int i = 0; i < 256; ++i) p.palette[i] = {palette[size_t(i)].r, palette[size_t(i)].g, palette[size_t(i)].b, 0};
        }
        return platform::EncodeBmp(p);
    }
};

TEST_P(ObjectFrame, MatchesTheKeptFrame) {
    const bool sixteen = GetParam().sixteen;
    FrontDevice d(kWidth, kHeight, sixteen);
    Use(d);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Squares of ten pixels. The 16-bit words are greys, (4, 8, 4) and (8, 16, 8) in 5-6-5
            // channels; the 8-bit values are neighbouring palette indices.
            bool dark = (x / 10 + y / 10) % 2;
            d.memory.Set(x, y, sixteen ? (dark ? 0x2104u : 0x4208u) : (dark ? 216u : 217u));
        }
    context_->renderOptions |= kOptionPerspective;

    // The floor: its far edge ten times as deep as its near one.
    TestMaterial floor(3, 64, 64);
    Checker(floor, 64);
    // The seventh argument is the reciprocal of depth: 0.1 on the top edge against 1.0 on the
    // bottom one gives the ratio of ten. The corners run clockwise from the top left, as Quad
    // expects.
    ClipVertex f[4] = {ScreenVertex(60, 8, 0, 0, 1, 0, 0.1f), ScreenVertex(100, 8, 1, 0, 1, 0, 0.1f),
                       ScreenVertex(158, 70, 1, 1, 1, 0, 1.0f), ScreenVertex(2, 70, 0, 1, 1, 0, 1.0f)};
    Quad(floor.get(), f);

    // Lit texture: light rising across the triangle.
    TestMaterial lit(4, 32, 32);
    Checker(lit, 32);
    // At 8 bits mode 4 shades through this ramp and is refused without one; at 16 bits it uses the
    // context's light table instead.
    lit.SetRamp(rastertest::SharedTables().light8);
    ClipVertex l[3] = {ScreenVertex(4, 74, 0, 0, 0.1f, kClipLit), ScreenVertex(10, 116, 0, 1, 0.5f, kClipLit),
                       ScreenVertex(50, 90, 1, 0.5f, 1.0f, kClipLit)};
    ClipVertex* lt[3] = {&l[0], &l[1], &l[2]};
    ASSERT_EQ(SoftwareTriangle(context_, nullptr, lit.get(), lt), kStatusOk);

    // Fogged texture: thick fog at one corner.
    ClipVertex g[3] = {ScreenVertex(54, 74, 0, 0, 1, kClipFogged, 1, 1.0f),
                       ScreenVertex(60, 116, 0, 1, 1, kClipFogged, 1, 0.6f),
                       ScreenVertex(100, 90, 1, 0.5f, 1, kClipFogged, 1, 0.0f)};
    ClipVertex* gt[3] = {&g[0], &g[1], &g[2]};
    ASSERT_EQ(SoftwareTriangle(context_, nullptr, lit.get(), gt), kStatusOk);

    // Translucent texture over the background (opaque on RGB targets).
    TestMaterial glass(kModeTranslucent | 3, 32, 32);
    Checker(glass, 32);
    ClipVertex t[3] = {ScreenVertex(104, 74, 0, 0, 1), ScreenVertex(110, 116, 0, 1, 1),
                       ScreenVertex(156, 90, 1, 0.5f, 1)};
    // Alpha is not among the arguments passed to ScreenVertex, so it is set before the pointers go
    // to the filler.
    t[0].alpha = 40, t[1].alpha = 160, t[2].alpha = 255;
    ClipVertex* tt[3] = {&t[0], &t[1], &t[2]};
    ASSERT_EQ(SoftwareTriangle(context_, nullptr, glass.get(), tt), kStatusOk);

    // Flat and shaded flat.
    TestMaterial flat(1, 0, 0, 200), shaded(2, 0, 0, 190);
    std::vector<uint8_t> ramp(16);
    // Runs 216, 218 and so on to 246, so it never wraps a byte.
    for (int i = 0; i < 16; ++i) ramp[size_t(i)] = uint8_t(216 + i * 2);
    shaded.SetRamp(ramp);
    ClipVertex a[3] = {ScreenVertex(2, 2), ScreenVertex(2, 30), ScreenVertex(30, 2)};
    ClipVertex* at[3] = {&a[0], &a[1], &a[2]};
    ASSERT_EQ(SoftwareTriangle(context_, nullptr, flat.get(), at), kStatusOk);
    ClipVertex s[3] = {ScreenVertex(158, 2, 0, 0, 0.0f, kClipLit), ScreenVertex(120, 30, 0, 0, 0.5f, kClipLit),
                       ScreenVertex(158, 40, 0, 0, 1.0f, kClipLit)};
    ClipVertex* st[3] = {&s[0], &s[1], &s[2]};
    ASSERT_EQ(SoftwareTriangle(context_, nullptr, shaded.get(), st), kStatusOk);

    // Two for the floor and one for each of the other five. The pieces made by the perspective
    // split do not count.
    EXPECT_EQ(context_->objectTriangles, 7u);
    // Catches writes outside the picture, which the comparison of 160 x 120 pixels cannot show.
    EXPECT_TRUE(d.memory.GuardsIntact());
    ExpectKeptFrame(GetParam().golden, Bmp(d));
}

INSTANTIATE_TEST_SUITE_P(Depths, ObjectFrame,
                         ::testing::Values(Depth{false, "objects8.bmp"}, Depth{true, "objects16.bmp"}),
                         [](const ::testing::TestParamInfo<Depth>& info) {
                             return std::string(info.param.sixteen ? "Sixteen" : "Eight");
                         });

}  // namespace
}  // namespace enginetest
