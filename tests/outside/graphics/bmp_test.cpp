/*
 * Checks that screenshots written by SaveToFile are valid BMP files and show the same colours as
 * the display. ReadBitmap parses the written file back into top-down pixels, which are compared
 * with the buffer. For the colour tests, a display backend that records what it is given is
 * installed before the blit, and both the shown picture and the file are turned into 0xRRGGBB
 * lists. The 16-bit format and the installed backend are global, so the tests that change them put
 * them back at the end.
 */
#include <gtest/gtest.h>

#include <memory>

#include "outside/graphics/fileio.h"
#include "outside/graphics/headless.h"
#include "platform/devices.h"
#include "tests/outside/graphics/gfxtest.h"
#include "tests/support/testsupport.h"

namespace {

using graphics::Get16;
using graphics::Get32;

// Just enough of a BMP reader to check what SaveToFile wrote.
struct Bitmap {
    int width = 0, height = 0, bits = 0;
    uint32_t compression = 0;
    // Red, green, blue. Left at zero unless the file carries its own masks.
    uint32_t masks[3] = {};
    std::vector<PaletteEntry> colours;
    std::vector<uint32_t> pixels;  // top row first
};

Bitmap ReadBitmap(const std::string& path) {
    std::string file = vextest::ReadFile(path);
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    Bitmap bmp;
    EXPECT_GE(file.size(), 54u);
    // The checks above only record a failure and carry on, and ASSERT cannot be used in a function
    // that returns a value. This return keeps the reads below inside the file.
    if (file.size() < 54 || p[0] != 'B' || p[1] != 'M') return bmp;
    EXPECT_EQ(Get32(p + 2), file.size());
    uint32_t offset = Get32(p + 10);
    EXPECT_EQ(Get32(p + 14), 40u);
    bmp.width = static_cast<int>(Get32(p + 18));
    bmp.height = static_cast<int>(Get32(p + 22));
    bmp.bits = static_cast<int>(Get16(p + 28));
    bmp.compression = Get32(p + 30);
    // The 14-byte file header and the 40-byte info header end at 54. What follows is either the
    // 256 colours of an 8-bit picture or the three masks of compression 3.
    const uint8_t* table = p + 54;
    if (bmp.bits == 8)
        for (int i = 0; i < 256; ++i)
            bmp.colours.push_back({table[i * 4 + 2], table[i * 4 + 1], table[i * 4], table[i * 4 + 3]});
    if (bmp.compression == 3)
        for (int i = 0; i < 3; ++i) bmp.masks[i] = Get32(table + i * 4);
    int bytes = bmp.bits / 8;
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels at 8 bits give (5 + 3) & ~3 = 8, and
    // 3 pixels at 16 bits give (6 + 3) & ~3 = 8.
    size_t row = (static_cast<size_t>(bmp.width) * bytes + 3) & ~size_t{3};
    EXPECT_EQ(file.size(), offset + row * bmp.height);
    // Stops before the pixel loop could read past the end of a short file.
    if (file.size() < offset + row * bmp.height) return bmp;
    // A positive height means that the bottom row is stored first. Reading from the last stored
    // row back to the first gives the order that Contents uses.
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
    // The expected masks of 5-5-5 are zeros because ReadBitmap fills them only for compression 3.
    const struct {
        int format;
        uint32_t compression;
        uint32_t masks[3];
    } cases[] = {{kFormat565, 3, {0xF800, 0x07E0, 0x001F}}, {kFormat555, 0, {0, 0, 0}}};
    vextest::TempDir dir;
    for (const auto& c : cases) {
        // Set before the screen is created, since a 16-bit buffer takes its format from the
        // display at that moment.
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

// A channel of a masked pixel widened to 8 bits.
uint32_t Channel(uint32_t v, uint32_t mask) {
    const int shift = __builtin_ctz(mask);
    // Scales by the channel's own maximum, so full intensity becomes 255 at either width. For mask
    // 0x07E0 the shift is 5 and the maximum 63: 0x07E0 gives 63 * 255 / 63 = 255, and 0x0400 gives
    // 32 * 255 / 63 = 129. The mask must not be zero, as the bit count and the division are
    // undefined for it.
    return ((v & mask) >> shift) * 255 / (mask >> shift);
}

// 0xRRGGBB of every pixel of a picture, as a window shows it: 8 bits
// through its palette (a grey ramp without one), else by its masks.
std::vector<uint32_t> Colours(const platform::Picture& p) {
    std::vector<uint32_t> out;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Rows are found by pitch and not by width, as they may be padded. The column offset
            // is in bytes: x = 3 at 16 bits is 3 * 16 / 8 = 6.
            const BYTE* px = p.pixels + static_cast<size_t>(y) * p.pitch + x * p.bits / 8;
            if (p.bits == 8) {
                const PALETTEENTRY e = p.hasPalette ? p.palette[*px] : PALETTEENTRY{*px, *px, *px, 0};
                out.push_back(uint32_t(e.peRed) << 16 | e.peGreen << 8 | e.peBlue);
            } else {
                const uint32_t v = Get16(px);
                out.push_back(Channel(v, p.masks[0]) << 16 | Channel(v, p.masks[1]) << 8 | Channel(v, p.masks[2]));
            }
        }
    return out;
}

std::vector<uint32_t> Colours(const Bitmap& bmp) {
    std::vector<uint32_t> out;
    // The 5-5-5 masks that a 16-bit BMP without masks of its own implies.
    const uint32_t plain[3] = {0x7C00, 0x03E0, 0x001F};
    const uint32_t* masks = bmp.compression == 3 ? bmp.masks : plain;
    for (uint32_t v : bmp.pixels) {
        if (bmp.bits == 8) {
            const PaletteEntry e = bmp.colours[v];
            out.push_back(uint32_t(e.r) << 16 | e.g << 8 | e.b);
        } else {
            out.push_back(Channel(v, masks[0]) << 16 | Channel(v, masks[1]) << 8 | Channel(v, masks[2]));
        }
    }
    return out;
}

// The display the frames go to, keeping the colours of the last one.
class Shown final : public platform::devices::DisplayBackend {
public:
    // The backends own the display after the move, so the plain pointer is taken first. The tests
    // read through it only before they call Stop.
    static Shown* Install() {
        auto shown = std::make_unique<Shown>();
        Shown* raw = shown.get();
        platform::devices::Backends backends;
        backends.display = std::move(shown);
        backends.name = "test display";
        platform::devices::Install(std::move(backends));
        return raw;
    }
    void Present(const platform::Picture& front) override {
        // Turns the picture into colours during the call and keeps no pointer to its pixels, so
        // later drawing cannot change what was recorded.
        colours = Colours(front);
        ++presents;
    }
    void ModeChanged(int, int) override {}
    std::vector<uint32_t> colours;
    int presents = 0;
};

// The window and the screenshot take the frame from one place: the same
// colours whether the screen has a palette or not.
TEST(Bmp, TheScreenshotHasTheColoursTheDisplayShows) {
    const struct {
        int bits, format;
        bool palette;
    } cases[] = {{8, kFormat565, true}, {8, kFormat565, false}, {16, kFormat565, false}, {16, kFormat555, false}};
    vextest::TempDir dir;
    Palette palette = gfxtest::Ramp();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, format " << c.format << (c.palette ? ", palette" : ""));
        graphics::SetDisplayFormat16(c.format);
        Shown* shown = Shown::Install();
        PrimaryBuffer screen(6, 4, c.bits, false, c.bits == 8);
        if (c.palette) screen.SetPalette(&palette);
        gfxtest::Number(screen, c.bits == 8 ? 1 : 0x3456);
        // A primary's Blit is its present, and this one hands the frame to the installed display.
        screen.Blit();
        const std::string path = dir.file("shot.bmp");
        ASSERT_TRUE(screen.SaveToFile(path.c_str()));
        const Bitmap bmp = ReadBitmap(path);
        EXPECT_EQ(bmp.bits, c.bits);
        ASSERT_EQ(shown->presents, 1);
        EXPECT_EQ(shown->colours, Colours(bmp));
        // Two black pictures would also be equal. This makes sure there was something to compare.
        EXPECT_NE(shown->colours, std::vector<uint32_t>(shown->colours.size(), 0));
        if (c.bits == 8) {
            // The frame on show tells the same colours.
            const Frame& f = PrimaryBuffer::LastFrame();
            // Samples both ends of the palette and two entries between them, including in the case
            // where no palette was set.
            for (int i : {0, 1, 18, 255}) EXPECT_EQ(f.palette[i], bmp.colours[i]) << i;
        }
        platform::devices::Stop();
    }
    graphics::SetDisplayFormat16(kFormat565);
}

// Without a palette 8-bit pixels show in grey, said once; a screen of
// colour 0 alone (a cleared one) has nothing to say.
TEST(Bmp, AScreenWithoutAPaletteWarnsOnceWhenItShowsSomething) {
    vextest::TempDir dir;
    gfxtest::LogCapture log;
    PrimaryBuffer screen(4, 2, 8, false, true);
    // The screen still holds only colour 0, so this present must log nothing.
    screen.Blit();
    EXPECT_TRUE(log.With("WARNING").empty()) << log.All();
    gfxtest::Put(screen, 1, 1, 200);
    screen.Blit();
    // A second present and the save after it pass through the same missing palette, and the
    // warning count must still be one.
    screen.Blit();
    ASSERT_TRUE(screen.SaveToFile(dir.file("shot.bmp").c_str()));
    EXPECT_EQ(log.With("WARNING: graphics: an 8-bit buffer of 4x2 without a palette is shown in shades of grey").size(),
              1u)
        << log.All();
    const Bitmap bmp = ReadBitmap(dir.file("shot.bmp"));
    ASSERT_EQ(bmp.colours.size(), 256u);
    EXPECT_EQ(bmp.colours[200], (PaletteEntry{200, 200, 200, 0}));
}

// A blit in mode 1 shows at once, in the colours the screen has now: the
// progress screen's pictures come between presents.
TEST(Bmp, ABlitInModeOneShowsOnTheDisplayAtOnce) {
    Shown* shown = Shown::Install();
    Palette palette = gfxtest::Ramp();
    PrimaryBuffer screen(4, 4, 8, false, true);
    screen.Blit();
    // Set after the first present, so the frame on show was made without this palette. The blit in
    // mode 1 must bring the new colours along.
    screen.SetPalette(&palette);
    MemoryBuffer picture(2, 2, 8);
    picture.Clear(7);
    picture.SetTarget(&screen);
    picture.SetDestRect(2, 2, 4, 4);
    picture.blitMode = 1;
    picture.Blit();
    // One present from screen.Blit and one from the picture's blit in mode 1.
    EXPECT_EQ(shown->presents, 2);
    ASSERT_EQ(shown->colours.size(), 16u);
    const PaletteEntry e = palette.GetEntry(7);
    // Pixel (3, 3) of the 4x4 screen is index 15, inside the square from 2 to 4 where the picture
    // was drawn.
    EXPECT_EQ(shown->colours[3 * 4 + 3], uint32_t(e.r) << 16 | e.g << 8 | e.b);
    EXPECT_EQ(PrimaryBuffer::LastFrame().palette[7], e);
    platform::devices::Stop();
}

TEST(Bmp, UnwritablePathOrEmptyBufferIsReportedNotWritten) {
    gfxtest::LogCapture log;
    MemoryBuffer b(2, 2, 8), empty(0, 0, 8);
    EXPECT_FALSE(b.SaveToFile("/nonexistent/folder/vex00001.bmp"));
    // The failure here comes from the buffer and not from the path, which is why the log line
    // names the empty buffer.
    EXPECT_FALSE(empty.SaveToFile("x.bmp"));
    EXPECT_TRUE(log.Has("ERROR: Buffer::SaveToFile: cannot create /nonexistent/folder/vex00001.bmp"));
    EXPECT_TRUE(log.Has("ERROR: Buffer::SaveToFile: x.bmp: the buffer is empty"));
}

}  // namespace
