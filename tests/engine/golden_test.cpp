// A 640 x 480 frame with known pixels at 8 and 16 bits, drawn through a
// full-screen flip chain and caught by the present hook, against a frame
// built here from the rectangles it should have and against the golden BMP
// kept in tests/engine/golden/ (VEX_UPDATE_GOLDEN=1 writes it anew).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/display.h"
#include "platform/bmp.h"
#include "tests/engine/disptest.h"
#include "tests/support/testsupport.h"

namespace {

using disptest::DisplayTest;
using disptest::Format;

constexpr int kWidth = 640, kHeight = 480;

// The first four values are what the test passes to the display functions, the last four the raw
// pixels it expects to find for them. At 8 bits the two sets are equal, since a colour is a
// palette index.
struct Colours {
    uint32_t background, corner, farCorner, text;  // as the device is given them
    uint32_t backgroundPixel, cornerPixel, farCornerPixel, textPixel;
};

struct Depth {
    int bits;
    const char* golden;
    Colours colours;
};

// Keeps the top 5, 6 and 5 bits of channels that must lie in 0 to 255; a larger value would spill
// into its neighbour. Entry 16 of the ramp, (16, 239, 112), gives 2, 59 and 14, packed as 0x176E.
uint32_t Pack565(uint32_t r, uint32_t g, uint32_t b) { return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3; }

// Red equals the index, so no two entries are alike. The blue product wraps in its byte: entry 40
// is (40, 215, 24), because 280 - 256 = 24.
PALETTEENTRY RampEntry(int i) {
    return {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(7 * i), 0};
}

// A checkerboard in which 0 marks the pixels to be left out and the others are never 0. At 16 bits
// the position is readable from the value: (5, 2) gives 0x8000 | 0xA0 | 2 = 0x80A2.
uint32_t SourcePixel(int bits, int x, int y) {
    if ((x + y) % 2 == 0) return 0;  // the key
    return bits == 8 ? 200u + x : 0x8000u | x << 5 | y;
}

// The frame as the drawing operations should leave it.
class Expected {
public:
    explicit Expected(int bits) : bits_(bits), pixels_(static_cast<size_t>(kWidth) * kHeight, 0) {}

    void Fill(int left, int top, int right, int bottom, uint32_t v) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) Put(x, y, v);
    }
    // Clipping happens here for each pixel, which lets Fill and Text take coordinates off the
    // screen.
    void Put(int x, int y, uint32_t v) {
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels_[static_cast<size_t>(y) * kWidth + x] = v;
    }
    // The top bit of a font row is its leftmost pixel. Clear bits write nothing, so whatever was
    // filled before shows between the strokes, and the cast keeps characters above 127 from
    // indexing below zero.
    void Text(int x, int y, const char* text, uint32_t v) {
        for (; *text; ++text, x += 8)
            for (int row = 0; row < 8; ++row)
                for (int col = 0; col < 8; ++col)
                    if (kDisplayFont8x8[static_cast<uint8_t>(*text)][row] & (0x80 >> col)) Put(x + col, y + row, v);
    }

    // Lays the pixels out low byte first with no gap between rows, then runs them through the
    // encoder that Catch uses, so that equal pictures give equal bytes. The palette must be the
    // same ramp that the test installs on the device.
    std::vector<uint8_t> Bmp() const {
        int bytes = bits_ / 8;
        std::vector<uint8_t> memory(static_cast<size_t>(kWidth) * kHeight * bytes);
        for (size_t i = 0; i < pixels_.size(); ++i)
            for (int b = 0; b < bytes; ++b) memory[i * bytes + b] = static_cast<uint8_t>(pixels_[i] >> (8 * b));
        platform::Picture p;
        p.width = kWidth;
        p.height = kHeight;
        p.bits = bits_;
        p.pitch = kWidth * bytes;
        p.pixels = memory.data();
        if (bits_ == 16) {
            p.masks[0] = 0xF800, p.masks[1] = 0x07E0, p.masks[2] = 0x001F;
        } else {
            p.hasPalette = true;
            for (int i = 0; i < 256; ++i) p.palette[i] = RampEntry(i);
        }
        return platform::EncodeBmp(p);
    }

private:
    int bits_;
    std::vector<uint32_t> pixels_;
};

// The user pointer must be a byte vector. Each call replaces its contents, so the last picture
// presented is the one kept.
void Catch(const platform::Picture& front, void* user) {
    *static_cast<std::vector<uint8_t>*>(user) = platform::EncodeBmp(front);
}

class DisplayGolden : public DisplayTest, public ::testing::WithParamInterface<Depth> {};

TEST_P(DisplayGolden, FrameMatchesItsRectanglesAndTheKeptFile) {
    const Depth& depth = GetParam();
    const Colours& c = depth.colours;
    DisplayOpenParams p{};
    p.flags = (depth.bits == 8 ? kOpenFormat8 : kOpenFormat16) | kOpenSizeFromBlock;
    p.width = kWidth;
    p.height = kHeight;
    p.window = window;
    DisplayDevice* d = nullptr;
    ASSERT_EQ(Open(p, &d), kStatusOk);
    // The picture is caught when the swap presents it, so the test needs a device that really
    // flips.
    ASSERT_TRUE(d->state->flags & kDisplayStateFlipChain);
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i) {
        PALETTEENTRY e = RampEntry(i);
        palette.insert(palette.end(), {e.peRed, e.peGreen, e.peBlue, 0});
    }
    ASSERT_EQ(DisplayDeviceSetPalette(d, palette.data(), 256), kStatusOk);

    IDirectDrawSurface* source = Surface(8, 8, Format(depth.bits), DDSCAPS_OFFSCREENPLAIN);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(source->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Rows are stepped by the pitch the lock returned, which may be wider than eight
            // pixels.
            BYTE* at = static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * (depth.bits / 8);
            uint32_t v = SourcePixel(depth.bits, x, y);
            at[0] = static_cast<BYTE>(v);
            if (depth.bits == 16) at[1] = static_cast<BYTE>(v >> 8);
        }
    source->Unlock(nullptr);
    // The range 0 to 0 makes the zero squares of the checkerboard the transparent ones.
    DDCOLORKEY key{0, 0};
    source->SetColorKey(DDCKEY_SRCBLT, &key);

    std::vector<uint8_t> frame;
    platform::SetPresentHook(Catch, &frame);
    ASSERT_EQ(DisplayDeviceClear(d, c.background), kStatusOk);
    // The rectangles are left, top, width and height. This one keeps 10 x 10 pixels on the screen,
    // and the next is cut from 100 x 100 to 40 x 80.
    ASSERT_EQ(DisplayDeviceClearRect(d, -10, -10, 20, 20, c.corner), kStatusOk);
    ASSERT_EQ(DisplayDeviceClearRect(d, 600, 400, 100, 100, c.farCorner), kStatusOk);
    ASSERT_EQ(DisplayDeviceClearRect(d, 700, 10, 20, 20, c.corner), kStatusOk);  // wholly outside
    ASSERT_EQ(DisplayDeviceBlitSurface(d, -4, 0, 8, 8, source, 1), kStatusOk);
    ASSERT_EQ(DisplayDeviceDrawText(d, 40, 100, c.text, "VEX 22"), kStatusOk);
    ASSERT_EQ(DisplayDeviceDrawText(d, 620, 200, c.text, "CLIP"), kStatusOk);
    ASSERT_EQ(DisplayDeviceDrawText(d, -3, 300, c.text, "edge"), kStatusOk);
    ASSERT_EQ(DisplayDeviceDrawPaletteChart(d), kStatusOk);
    ASSERT_EQ(DisplayDeviceSwap(d), kStatusOk);
    platform::SetPresentHook(nullptr, nullptr);
    ASSERT_FALSE(frame.empty()) << "the flip presented nothing";

    Expected e(depth.bits);
    e.Fill(0, 0, kWidth, kHeight, c.backgroundPixel);
    e.Fill(0, 0, 10, 10, c.cornerPixel);
    e.Fill(600, 400, kWidth, kHeight, c.farCornerPixel);
    // The blit began at x = -4, so source columns 4 to 7 land on 0 to 3. It came after the corner
    // rectangle, whose colour must show through the zero pixels.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            if (uint32_t v = SourcePixel(depth.bits, x + 4, y)) e.Put(x, y, v);
    e.Text(40, 100, "VEX 22", c.textPixel);
    e.Text(620, 200, "CLIP", c.textPixel);
    e.Text(-3, 300, "edge", c.textPixel);
    // The chart is 16 x 16 cells of 8 pixels, from column 511 to 638, which leaves column 639 as
    // background. Row 20, column 35 of it lies in cell 16 * 2 + 4 = 36.
    for (int r = 0; r < 128; ++r)
        for (int col = 0; col < 128; ++col) {
            int index = 16 * (r / 8) + col / 8;
            PALETTEENTRY pe = RampEntry(index);
            e.Put(kWidth - 129 + col, r, depth.bits == 8 ? index : Pack565(pe.peRed, pe.peGreen, pe.peBlue));
        }
    std::vector<uint8_t> expected = e.Bmp();
    EXPECT_TRUE(frame == expected) << "the frame differs from its rectangles";

    std::string path = vextest::SourceDir() + "/tests/engine/golden/" + depth.golden;
    // The write comes before the read, so an updating run passes the last comparison by
    // construction; in such a run the comparison with the built frame is the one that tests the
    // drawing.
    if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1')
        vextest::WriteFile(path, std::string(frame.begin(), frame.end()));
    EXPECT_TRUE(vextest::ReadFile(path) == std::string(frame.begin(), frame.end())) << "differs from " << path;
}

// At 16 bits the device colours hold red, green and blue from the top byte down: 0x00408000 has
// green 0x40 and blue 0x80, which become 16 << 5 | 16 = 0x0210.
INSTANTIATE_TEST_SUITE_P(
    Depths, DisplayGolden,
    ::testing::Values(Depth{8, "display8.bmp", {0x01, 0x07, 0x09, 0x0F, 0x01, 0x07, 0x09, 0x0F}},
                      Depth{16, "display16.bmp",
                            {0x00408000, 0xFF000000, 0x00FF0000, 0xFFFFFF00, 0x0210, 0xF800, 0x07E0, 0xFFFF}}),
    [](const ::testing::TestParamInfo<Depth>& info) { return "Bits" + std::to_string(info.param.bits); });

}  // namespace
