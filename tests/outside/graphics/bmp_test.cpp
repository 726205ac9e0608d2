#include <gtest/gtest.h>

#include "outside/graphics/fileio.h"
#include "outside/graphics/headless.h"
#include "tests/outside/graphics/gfxtest.h"
#include "tests/support/testsupport.h"

namespace {

using graphics::Get16;
using graphics::Get32;

// Just enough of a BMP reader to check what SaveToFile wrote.
struct Bitmap {
    int width = 0, height = 0, bits = 0;
    uint32_t compression = 0;
    uint32_t masks[3] = {};
    std::vector<PaletteEntry> colours;
    std::vector<uint32_t> pixels;  // top row first
};

Bitmap ReadBitmap(const std::string& path) {
    std::string file = vextest::ReadFile(path);
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    Bitmap bmp;
    EXPECT_GE(file.size(), 54u);
    if (file.size() < 54 || p[0] != 'B' || p[1] != 'M') return bmp;
    EXPECT_EQ(Get32(p + 2), file.size());
    uint32_t offset = Get32(p + 10);
    EXPECT_EQ(Get32(p + 14), 40u);
    bmp.width = static_cast<int>(Get32(p + 18));
    bmp.height = static_cast<int>(Get32(p + 22));
    bmp.bits = static_cast<int>(Get16(p + 28));
    bmp.compression = Get32(p + 30);
    const uint8_t* table = p + 54;
    if (bmp.bits == 8)
        for (int i = 0; i < 256; ++i)
            bmp.colours.push_back({table[i * 4 + 2], table[i * 4 + 1], table[i * 4], table[i * 4 + 3]});
    if (bmp.compression == 3)
        for (int i = 0; i < 3; ++i) bmp.masks[i] = Get32(table + i * 4);
    int bytes = bmp.bits / 8;
    size_t row = (static_cast<size_t>(bmp.width) * bytes + 3) & ~size_t{3};
    EXPECT_EQ(file.size(), offset + row * bmp.height);
    if (file.size() < offset + row * bmp.height) return bmp;
    for (int y = bmp.height - 1; y >= 0; --y)
        for (int x = 0; x < bmp.width; ++x) {
            const uint8_t* px = p + offset + y * row + x * bytes;
            bmp.pixels.push_back(bytes == 1 ? px[0] : Get16(px));
        }
    return bmp;
}

std::vector<uint32_t> Contents(Buffer& b) {
    std::vector<uint32_t> out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) out.push_back(gfxtest::At(b, x, y));
    return out;
}

TEST(Bmp, EightBitPrimaryReadsBackWithItsPalette) {
    vextest::TempDir dir;
    Palette palette = gfxtest::Ramp();
    PrimaryBuffer screen(5, 3, 8, false, true);  // odd width: rows are padded
    screen.SetPalette(&palette);
    gfxtest::Number(screen);
    std::string path = dir.file("vex00000.bmp");
    ASSERT_TRUE(screen.SaveToFile(path.c_str()));
    Bitmap bmp = ReadBitmap(path);
    EXPECT_EQ(bmp.width, 5);
    EXPECT_EQ(bmp.height, 3);
    EXPECT_EQ(bmp.bits, 8);
    EXPECT_EQ(bmp.compression, 0u);
    EXPECT_EQ(bmp.pixels, Contents(screen));
    ASSERT_EQ(bmp.colours.size(), 256u);
    EXPECT_EQ(bmp.colours[200], (PaletteEntry{200, 55, 100, 0}));
}

// 5-6-5 needs its bit masks; 5-5-5 is what a plain 16-bit BMP means.
TEST(Bmp, SixteenBitPrimaryKeepsItsPixelFormat) {
    const struct {
        int format;
        uint32_t compression;
        uint32_t masks[3];
    } cases[] = {{kFormat565, 3, {0xF800, 0x07E0, 0x001F}}, {kFormat555, 0, {0, 0, 0}}};
    vextest::TempDir dir;
    for (const auto& c : cases) {
        graphics::SetDisplayFormat16(c.format);
        PrimaryBuffer screen(3, 2, 16, false, false);
        gfxtest::Number(screen, 0x7000);
        std::string path = dir.file("shot.bmp");
        ASSERT_TRUE(screen.SaveToFile(path.c_str()));
        Bitmap bmp = ReadBitmap(path);
        EXPECT_EQ(bmp.width, 3);
        EXPECT_EQ(bmp.height, 2);
        EXPECT_EQ(bmp.bits, 16);
        EXPECT_EQ(bmp.pixels, Contents(screen));
        EXPECT_EQ(bmp.compression, c.compression);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(bmp.masks[i], c.masks[i]);
    }
    graphics::SetDisplayFormat16(kFormat565);
}

TEST(Bmp, UnwritablePathOrEmptyBufferIsReportedNotWritten) {
    gfxtest::LogCapture log;
    MemoryBuffer b(2, 2, 8), empty(0, 0, 8);
    EXPECT_FALSE(b.SaveToFile("/nonexistent/folder/vex00001.bmp"));
    EXPECT_FALSE(empty.SaveToFile("x.bmp"));
    EXPECT_TRUE(log.Has("ERROR: Buffer::SaveToFile: cannot create /nonexistent/folder/vex00001.bmp"));
    EXPECT_TRUE(log.Has("ERROR: Buffer::SaveToFile: x.bmp: the buffer is empty"));
}

}  // namespace
