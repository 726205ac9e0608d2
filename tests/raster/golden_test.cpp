// One scene per filler family against a stored image, pixel for pixel. The
// images are BMP files written by the graphics library; a mismatch keeps the
// actual image beside the build. VEXRASTERGOLDEN=write rewrites the stored
// images from this code (after a deliberate change, checked by eye).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "outside/graphics/buffer.h"
#include "outside/graphics/headless.h"
#include "outside/graphics/palette.h"
#include "raster/fillers.h"
#include "tests/raster/harness.h"
#include "tests/support/testsupport.h"

namespace rastertest {
namespace {

// Vertices use 1/32 pixel units, so this target spans 3072 by 2304 of them. Changing the size
// changes what the scene clips and makes the stored images stale.
constexpr int kWidth = 96, kHeight = 72;

struct Family {
    const char* name;
    TriangleFiller filler;
    int bytes;
    int log2Size;  // square texture side; 0 without a texture
    // True makes the target count its pitch in pixels and makes Render pass 16-bit texels instead
    // of palette indices.
    bool direct;
};

// The name does more than label a row: it is the test's name and the image's file name, and Render
// searches it to choose the tables. Renaming a family can therefore change what its filler is
// given.
const Family kFamilies[] = {
    {"TexTri16UnlitOpaque", TexTri16UnlitOpaque32x32, 2, 5, false},
    {"TexTri16UnlitKeyed", TexTri16UnlitKeyed32x32, 2, 5, false},
    {"TexTri16LitOpaque", TexTri16LitOpaque32x32, 2, 5, false},
    {"TexTri16LitKeyed", TexTri16LitKeyed32x32, 2, 5, false},
    {"TexTri16Direct", TexTri16Direct32x32, 2, 5, true},
    {"ShadedFlatTri16", ShadedFlatTri16, 2, 0, false},
    {"TableTri16", TableTri16, 2, 0, false},
    {"RasterFlatTriangle16", RasterFlatTriangle16, 2, 0, false},
    {"TexTri8UnlitOpaque", TexTri8UnlitOpaque32x32, 1, 5, false},
    {"TexTri8LitOpaque", TexTri8LitOpaque32x32, 1, 5, false},
    {"TexTri8UnlitKeyed", TexTri8UnlitKeyed32x32, 1, 5, false},
    {"TexTri8LitKeyed", TexTri8LitKeyed32x32, 1, 5, false},
    {"TexTri8Dither", TexTri8Dither32x32, 1, 5, false},
    {"TexTri8Translucent", TexTri8Translucent32x32, 1, 5, false},
    {"BlendTri8", BlendTri8, 1, 5, false},
    {"ShadedFlatTri8", ShadedFlatTri8, 1, 0, false},
    {"TableTri8", TableTri8, 1, 0, false},
    {"RasterFlatTriangle8", RasterFlatTriangle8, 1, 0, false},
};

// A 32x32 texture: a checker of two colours with a diagonal stripe, and
// key-colour holes.
std::vector<uint8_t> Texture() {
    std::vector<uint8_t> t(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t c = ((x / 8 + y / 8) % 2) ? 30 : 180;
            if ((x + y) % 16 < 3) c = 215;
            // Written last so that a hole wins over the checker and the stripe. The four holes lie
            // where x and y are each 5 or 21, and index 0 is the value the keyed fillers skip.
            if (x % 16 == 5 && y % 16 == 5) c = 0;
            t[y * 32 + x] = c;
        }
    return t;
}

// The scene: a large triangle with shade and opacity running across it, a
// magnified one, one crossing the target's corner and a small one.
std::vector<RasterVertex> Scene() {
    // Positions are already in 1/32 pixels, while texels, shade and opacity are given in whole
    // units and scaled by 32 here. Shade 255 becomes 8160.
    auto v = [](int x, int y, float u, float vv, float shade, float opacity) {
        return RasterVertex{x, y, 1.0f, u * 32, vv * 32, shade * 32, opacity * 32};
    };
    return {
        v(64, 64, 0, 0, 255, 250), v(2900, 300, 64, 8, 120, 160), v(300, 2200, 4, 60, 10, 40),
        v(1600, 1200, 2, 2, 200, 200), v(3000, 1400, 6, 2, 150, 120), v(2200, 2280, 3, 9, 90, 60),
        v(-400, 1800, 0, 0, 13, 255), v(1200, 2100, 30, 0, 9, 200), v(-300, 2600, 0, 30, 3, 100),
        v(2600, 80, 0, 0, 240, 255), v(2800, 120, 4, 0, 240, 255), v(2700, 300, 2, 4, 240, 255),
    };
}

// Draws the scene with one filler into guarded memory, copies the pixels to a graphics buffer and
// returns the bytes of the BMP saved from it. The comparison thus covers the file's header and
// palette as well as its pixels.
std::vector<uint8_t> Render(const Family& f) {
    const Tables& t = SharedTables();
    static const std::vector<uint8_t> texture = Texture();
    std::vector<uint16_t> texels16;
    for (uint8_t i : texture) texels16.push_back(t.palette565[i]);
    uint8_t ramp[16];
    // Levels 0 to 2 are zero, which TableTri8 leaves undrawn; levels 3 to 15 give entries 222 to
    // 246.
    for (int i = 0; i < 16; ++i) ramp[i] = static_cast<uint8_t>(i < 3 ? 0 : 216 + i * 2);
    std::vector<uint8_t> table16 = t.light565;
    // Row 0 of the light table is all zero, and with such a row TableTri16 draws nothing. The 128
    // bytes are the 32 + 64 + 32 ramp entries of a 5-6-5 row. The change is made on a local copy
    // because the shared tables serve the other tests too.
    if (std::string(f.name) == "TableTri16") std::fill(table16.begin(), table16.begin() + 128, 1);  // row 0 open
    uint16_t colour16 = 0xFD20;
    uint8_t colour8 = 190;

    std::string name = f.name;
    const void* texels = f.direct ? static_cast<const void*>(texels16.data()) : texture.data();
    const void* table = nullptr;
    const void* extra = nullptr;
    // The search is case-sensitive, so "Unlit" does not match "Lit". The 8-bit unlit and dither
    // families match no branch and keep both pointers null.
    if (f.bytes == 2) {
        table = table16.data();
        extra = f.log2Size ? static_cast<const void*>(t.palette565.data()) : &colour16;
    } else if (name.find("Translucent") != std::string::npos || name.find("Blend") != std::string::npos) {
        table = t.shade16.data();
        extra = t.colourIndex.data();
    } else if (name.find("Lit") != std::string::npos) {
        table = t.light8.data();
    } else if (!f.log2Size) {
        table = ramp;
        extra = &colour8;
    }
    MemoryTarget target(kWidth, kHeight, f.bytes, f.direct);
    // A checker of 12-pixel squares as background, so that keyed holes and translucent pixels show
    // what lies beneath them.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) target.Set(x, y, f.bytes == 1 ? 216 + (x / 12 + y / 12) % 2 : ((x / 12 + y / 12) % 2 ? 0x4208 : 0x2104));
    // This is a fresh copy, so the rescaling for 8-bit families stays within this call. Shade 8160
    // becomes 8160 * 15 / 255 + 16 = 496, which is level 15.5; the added 16 is half a level.
    std::vector<RasterVertex> scene = Scene();
    // 8-bit tables have 16 levels.
    if (f.bytes == 1)
        for (RasterVertex& v : scene) v.shade = v.shade * 15 / 255 + 16;
    // Three vertices make a triangle. They go to the same target in scene order, so a blending
    // filler sees the earlier triangles under the later ones.
    for (size_t i = 0; i + 2 < scene.size(); i += 3)
        f.filler(&scene[i], &scene[i + 1], &scene[i + 2], &target.target(), texels, table, extra);
    EXPECT_TRUE(target.GuardsIntact()) << f.name;

    graphics::SetDisplayFormat16(kFormat565);
    MemoryBuffer buffer(kWidth, kHeight, f.bytes * 8);
    Palette palette;
    for (int i = 0; i < 256; ++i) palette.SetEntry(i, {TestPalette()[i].r, TestPalette()[i].g, TestPalette()[i].b, 0});
    buffer.SetPalette(&palette);
    std::vector<uint8_t> packed = target.Packed();
    // One block copy lays the rows end to end, 6912 bytes at 8 bits and 13824 at 16, so it relies
    // on the buffer having no gap between rows.
    std::memcpy(buffer.GetMemoryPtr(false, true), packed.data(), packed.size());
    buffer.Finish();
    vextest::TempDir dir;
    std::string file = dir.file("scene.bmp");
    EXPECT_TRUE(buffer.SaveToFile(file.c_str()));
    std::string bytes = vextest::ReadFile(file);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

class Golden : public testing::TestWithParam<Family> {};

TEST_P(Golden, SceneMatchesTheStoredImage) {
    const Family& f = GetParam();
    std::vector<uint8_t> actual = Render(f);
    std::string stored = vextest::SourceDir() + "/tests/raster/golden/" + f.name + ".bmp";
    const char* mode = std::getenv("VEXRASTERGOLDEN");
    // In this mode nothing is compared: the test passes unless a check inside Render fails.
    if (mode && std::string(mode) == "write") {
        vextest::WriteFile(stored, std::string(actual.begin(), actual.end()));
        return;
    }
    std::string expected = vextest::ReadFile(stored);
    if (expected == std::string(actual.begin(), actual.end())) return;
    std::string kept = vextest::BuildDir() + "/raster_golden_actual";
    std::filesystem::create_directories(kept);
    kept += std::string("/") + f.name + ".bmp";
    vextest::WriteFile(kept, std::string(actual.begin(), actual.end()));
    ADD_FAILURE() << f.name << " differs from " << stored << " (" << expected.size() << " bytes stored); the actual image is "
                  << kept;
}

INSTANTIATE_TEST_SUITE_P(Families, Golden, testing::ValuesIn(kFamilies),
                         [](const testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rastertest
