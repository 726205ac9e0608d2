/*
 * Drives the drawing side of a display device: clears, rectangle fills, surface and image blits,
 * text, the palette chart and the swap. Tests build a device on a DirectDraw surface, draw through
 * it, and read the result back with Pixel and Count. The platform layer can make a named
 * DirectDraw call fail and counts calls and live objects, so retries, fallbacks and cleanup can be
 * checked too. Those counters are mostly compared with a value taken earlier in the same test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/display.h"
#include "engine/material.h"
#include "tests/engine/disptest.h"

namespace {

using disptest::DisplayTest;
using disptest::Format;

class DisplayDraw : public DisplayTest {
protected:
    // A 5-6-5 device of pixel class 4 (or an 8-bit one) on a surface of its own.
    DisplayDevice* Device(int width, int height, int bits = 16) {
        // Replaces the member on each call, so a test with two devices must check the first
        // surface, or save its pointer, before making the second.
        surface = Surface(width, height, Format(bits));
        if (bits == 8) {
            // All entries are black. Tests on such a device compare palette indices, not colours.
            PALETTEENTRY entries[256] = {};
            IDirectDrawPalette* palette = nullptr;
            EXPECT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE, entries, &palette, nullptr), DD_OK);
            surface->SetPalette(palette);
            // The surface holds its own reference after SetPalette, so dropping this one leaves
            // the palette alive for as long as the surface needs it.
            palette->Release();
        }
        return OnSurface(surface, bits == 8 ? kOpenFormat8 : kOpenFormat16);
    }
    IDirectDrawSurface* surface = nullptr;
};

TEST_F(DisplayDraw, ClearPacksTheColourOrTakesTheIndex) {
    DisplayDevice* d = Device(40, 30);
    // Red sits in the top byte, then green, then blue. 0xFF000000 fills the five red bits of a
    // 5-6-5 pixel, giving 0xF800.
    ASSERT_EQ(DisplayDeviceClear(d, 0xFF000000), kStatusOk);
    EXPECT_EQ(Count(surface, 0xF800), 40 * 30);
    DisplayDevice* indexed = Device(20, 10, 8);
    // On an 8-bit device the value 7 is used as the palette index itself, with no colour matching.
    ASSERT_EQ(DisplayDeviceClear(indexed, 0x00000007), kStatusOk);
    EXPECT_EQ(Count(surface, 7), 20 * 10);
}

TEST_F(DisplayDraw, ClearEndsALockFirstAndAFailedFillZeroesThroughTheLock) {
    DisplayDevice* d = Device(16, 8);
    uint8_t* pixels = nullptr;
    ASSERT_EQ(DisplayDeviceLock(d, &pixels), kStatusOk);
    // 16 pixels of 2 bytes over 8 rows, all set to ones, so that a clear which did nothing would
    // show.
    std::memset(pixels, 0xFF, 16 * 2 * 8);
    ASSERT_EQ(DisplayDeviceClear(d, 0x00FF0000), kStatusOk);  // unlocked first, else the blit is refused
    EXPECT_FALSE(d->state->flags & kDisplayStateLocked);
    EXPECT_EQ(Count(surface, 0x07E0), 16 * 8);
    // With the blit refused, the device is cleared to 0 instead of the requested 0x07E0, and the
    // call still reports kStatusLockFailed. The lock used for this must not be left held.
    platform::FailDirectDrawCall("Blt", DDERR_GENERIC);
    EXPECT_EQ(DisplayDeviceClear(d, 0x00FF0000), kStatusLockFailed);
    EXPECT_EQ(Count(surface, 0), 16 * 8);
    EXPECT_FALSE(d->state->flags & kDisplayStateLocked);
}

struct ClearCase {
    int x, y, width, height;
    RECT filled;  // what the device shows filled; empty for nothing
};

class DisplayClearRect : public DisplayDraw, public ::testing::WithParamInterface<ClearCase> {};

// Every pixel of the device is compared, so a fill that spills outside the rectangle fails as well
// as one that falls short.
TEST_P(DisplayClearRect, FillsTheRectangleInsideTheDevice) {
    const ClearCase& c = GetParam();
    DisplayDevice* d = Device(64, 48);
    ASSERT_EQ(DisplayDeviceClearRect(d, c.x, c.y, c.width, c.height, 0x0000FF00), kStatusOk);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            bool in = x >= c.filled.left && x < c.filled.right && y >= c.filled.top && y < c.filled.bottom;
            // ASSERT stops at the first wrong pixel instead of reporting up to 64 * 48 = 3072 of
            // them.
            ASSERT_EQ(Pixel(surface, x, y), in ? 0x001Fu : 0u) << x << "," << y;
        }
}

// The first case ends at -10 + 20 = 10 on both axes, leaving 10 by 10 pixels. The second is cut
// from 70 to 64 and from 50 to 48. In the last, x + width exceeds the range of int and would wrap
// to -17 in 32 bits; nothing may be filled.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, DisplayClearRect,
    ::testing::Values(ClearCase{-10, -10, 20, 20, {0, 0, 10, 10}}, ClearCase{60, 40, 10, 10, {60, 40, 64, 48}},
                      ClearCase{5, 5, 0, 10, {}},               // no width
                      ClearCase{70, 5, 10, 10, {}},             // wholly right of the device
                      ClearCase{5, 50, 10, 10, {}},             // wholly below it
                      ClearCase{-100, -100, 20, 20, {}},        // wholly above and left
                      ClearCase{0x7FFFFFF0, 0, 0x7FFFFFFF, 10, {}}));

TEST_F(DisplayDraw, RectangleFillsStopAskingForNoTearingAfterARefusal) {
    DisplayDevice* d = Device(16, 16);
    platform::SetRefuseNoTearing(true);
    // The counter already includes earlier blits, so only the difference is checked.
    int blits = platform::DirectDrawCalls("Blt");
    ASSERT_EQ(DisplayDeviceClearRect(d, 0, 0, 4, 4, 0xFF000000), kStatusOk);
    ASSERT_EQ(DisplayDeviceClearRect(d, 4, 4, 4, 4, 0xFF000000), kStatusOk);
    // The first fill takes two calls, the refused one and its plain repeat. The second takes one,
    // because the refusal is remembered.
    EXPECT_EQ(platform::DirectDrawCalls("Blt") - blits, 3);  // one refusal, then plain fills
    EXPECT_EQ(Count(surface, 0xF800), 32);
}

TEST_F(DisplayDraw, KeyedBlitOffTheLeftEdgeCopiesTheRightColumns) {
    DisplayDevice* d = Device(32, 16);
    IDirectDrawSurface* source = Surface(8, 8, Format(16));
    DDSURFACEDESC desc{};
    // DirectDraw requires the size to be set before the structure is passed in.
    desc.dwSize = sizeof desc;
    ASSERT_EQ(source->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // Column x holds 100 + x, so a pixel tells which source column it came from. Column 6 holds 0,
    // the key. Rows are lPitch bytes apart, which may be more than 16, so the row offset is added
    // to a byte pointer before the cast.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<uint16_t*>(static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch)[x] =
                static_cast<uint16_t>(x == 6 ? 0 : 100 + x);
    source->Unlock(nullptr);
    // Low and high ends of the key range are both 0, so only the value 0 is transparent.
    DDCOLORKEY key{0, 0};
    source->SetColorKey(DDCKEY_SRCBLT, &key);
    ASSERT_EQ(DisplayDeviceClear(d, 0x0000FF00), kStatusOk);
    ASSERT_EQ(DisplayDeviceBlitSurface(d, -4, 0, 8, 8, source, 1), kStatusOk);
    // Placed at -4, device column x shows source column x + 4: 104, 105, the key, 107. At x = 2
    // the key lets the blue background 0x1F through.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(surface, x, 3), x == 2 ? 0x1Fu : 104u + x) << x;
    // The image ends at -4 + 8 = 4, so this column keeps the background.
    EXPECT_EQ(Pixel(surface, 4, 3), 0x1Fu);
    EXPECT_EQ(DisplayDeviceBlitSurface(d, 40, 0, 8, 8, source, 0), kStatusOk);  // wholly outside: nothing
}

TEST_F(DisplayDraw, SwapFlipsAChainOrBlitsIntoTheWindow) {
    platform::SetDesktopMode({640, 480, 16});
    DisplayOpenParams p{};
    p.flags = kOpenFormat16 | kOpenSizeFromBlock;
    p.width = 640;
    p.height = 480;
    p.window = window;
    DisplayDevice* full = nullptr;
    ASSERT_EQ(Open(p, &full), kStatusOk);
    uint8_t* pixels = nullptr;
    // Locked on purpose, so that the swap has to release the surface before it can flip.
    ASSERT_EQ(DisplayDeviceLock(full, &pixels), kStatusOk);
    ASSERT_EQ(DisplayDeviceSwap(full), kStatusOk);  // unlocks first
    EXPECT_EQ(platform::DirectDrawCalls("Flip"), 1);
    // Three refusals and one success make four more flips: 1 + 4 = 5.
    platform::FailDirectDrawCall("Flip", DDERR_WASSTILLDRAWING, 3);
    ASSERT_EQ(DisplayDeviceSwap(full), kStatusOk);  // still drawing, then shown
    EXPECT_EQ(platform::DirectDrawCalls("Flip"), 5);
    // Enough refusals that the flip never succeeds within the test, so the swap's retries must
    // have a limit for this call to return.
    platform::FailDirectDrawCall("Flip", DDERR_WASSTILLDRAWING, 1 << 30);
    EXPECT_EQ(DisplayDeviceSwap(full), kStatusSwapFailed);  // never shown: gives up
    Close(full);

    // The window covers columns 100 to 419 (100 + 320 - 1) and rows 60 to 299. The width and
    // height left in p are still 640 by 480, but the checks below expect the window's extent.
    MoveWindow(window, 100, 60, 320, 240, FALSE);
    p.flags = kOpenWindowed | kOpenFormat16;
    DisplayDevice* windowed = nullptr;
    ASSERT_EQ(Open(p, &windowed), kStatusOk);
    ASSERT_EQ(DisplayDeviceClear(windowed, 0xFF000000), kStatusOk);
    ASSERT_EQ(DisplayDeviceSwap(windowed), kStatusOk);
    IDirectDrawSurface* front = windowed->state->front;
    // The two far corners inside the window are filled, and the pixels just left and right of it
    // are untouched.
    EXPECT_EQ(Pixel(front, 100, 60), 0xF800u);
    EXPECT_EQ(Pixel(front, 419, 299), 0xF800u);
    EXPECT_EQ(Pixel(front, 99, 60), 0u);
    EXPECT_EQ(Pixel(front, 420, 60), 0u);
    platform::FailDirectDrawCall("Blt", DDERR_GENERIC);
    EXPECT_EQ(DisplayDeviceSwap(windowed), kStatusSwapFailed);
}

TEST_F(DisplayDraw, TextIsClippedAndAnIndexedDeviceStaysLocked) {
    DisplayDevice* indexed = Device(20, 12, 8);
    // The second Device call below replaces the member, so the indexed surface is kept here.
    IDirectDrawSurface* s8 = surface;
    // From (14, 6) only 20 - 14 = 6 columns and 12 - 6 = 6 rows of the first letter fit. The
    // second letter would start at column 22, wholly outside.
    ASSERT_EQ(DisplayDeviceDrawText(indexed, 14, 6, 0x0000000F, "HH"), kStatusOk);
    // Drawing text leaves an indexed device locked, so the test unlocks it before reading pixels.
    // The 16-bit device below comes back unlocked.
    EXPECT_TRUE(indexed->state->flags & kDisplayStateLocked);
    ASSERT_EQ(DisplayDeviceUnlock(indexed), kStatusOk);
    int expected = 0;  // the 'H' cell's set bits inside columns 14-19 and rows 6-11
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 6; ++col) expected += (kDisplayFont8x8[int{'H'}][row] & (0x80 >> col)) != 0;
    EXPECT_EQ(Count(s8, 15), expected);

    DisplayDevice* d = Device(16, 8);
    // At (-4, -2) the letter loses its first four columns and first two rows, which leaves columns
    // 4-7 and rows 2-7 of the cell.
    ASSERT_EQ(DisplayDeviceDrawText(d, -4, -2, 0xFFFFFF00, "A"), kStatusOk);
    EXPECT_FALSE(d->state->flags & kDisplayStateLocked);
    int set = 0;
    for (int row = 2; row < 8; ++row)
        for (int col = 4; col < 8; ++col) set += (kDisplayFont8x8[int{'A'}][row] & (0x80 >> col)) != 0;
    EXPECT_EQ(Count(surface, 0xFFFF), set);
}

TEST_F(DisplayDraw, PaletteChartStaysInsideASmallDevice) {
    // The chart is 129 pixels wide, so on 100 pixels it starts at 100 - 129 = -29. Its cells are 8
    // pixels wide and high, 16 to a row.
    DisplayDevice* d = Device(100, 50, 8);
    ASSERT_EQ(DisplayDeviceDrawPaletteChart(d), kStatusOk);
    // Its first column would be 29 pixels left of the device: column 0 shows chart column 29.
    EXPECT_EQ(Pixel(surface, 0, 0), 3u);
    // Chart column 98 + 29 = 127 is the last one of cell 15.
    EXPECT_EQ(Pixel(surface, 98, 0), 15u);
    EXPECT_EQ(Pixel(surface, 99, 0), 0u);  // 129 pixels from the end: the last column stays
    // Row 49 / 8 = 6 and column 29 / 8 = 3 give index 16 * 6 + 3 = 99.
    EXPECT_EQ(Pixel(surface, 0, 49), 16u * 6 + 3);
    EXPECT_FALSE(d->state->flags & kDisplayStateLocked);
}

// A 4 x 4 image of palette indices 1-3 (index 0 where zero is set), rows
// padded to 6 bytes.
struct Image {
    // The padding bytes are 0xEE, which no texel uses, so reading rows as if they were 4 bytes
    // apart gives visibly wrong pixels.
    explicit Image(uint32_t format = 2, bool zeroAt11 = false) : texels(6 * 4, 0xEE) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) texels[r * 6 + c] = uint8_t(1 + (r * 4 + c) % 3);
        if (zeroAt11) texels[1 * 6 + 1] = 0;
        pixels.data = texels.data();
        image.format = format;
        image.width = image.height = 4;
        image.rowSize = 6;
        // The image points at this object's own members, so a copy of an Image would still refer
        // to the original's pixels.
        image.pixels = &pixels;
    }
    // Also runs for images whose surface was never made or has already been freed by the test.
    ~Image() { DisplayDeviceFreeImageSurface(&image); }
    uint8_t Texel(int c, int r) const { return texels[r * 6 + c]; }
    std::vector<uint8_t> texels;
    TexturePixels pixels{};
    TextureImage image{};
};

// The parameter is the device's depth, so each test runs once with palette indices and once with
// 5-6-5 pixels.
class DisplayImage : public DisplayDraw, public ::testing::WithParamInterface<int> {
protected:
    // Palette 1 red, 2 green, 3 blue: 16-bit pixels 0xF800, 0x07E0, 0x001F.
    DisplayDevice* PalettedDevice(int width, int height) {
        DisplayDevice* d = Device(width, height, GetParam());
        // Four bytes per entry, in the order red, green, blue and an unused 0. Index 0 is black.
        const uint8_t colours[16] = {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
        EXPECT_EQ(DisplayDeviceSetPalette(d, colours, 4), kStatusOk);
        return d;
    }
    // The pixel value to expect for a texel: the index itself at 8 bits, its packed palette colour
    // at 16.
    uint32_t Shown(uint8_t index) const {
        static const uint32_t k565[4] = {0, 0xF800, 0x07E0, 0x001F};
        return GetParam() == 8 ? index : k565[index];
    }
};

TEST_P(DisplayImage, BlitLandsTheTexelsCutAtTheEdges) {
    DisplayDevice* d = PalettedDevice(6, 8);
    Image img;
    // Image columns 1-3 land on device columns 0-2, and rows 0-2 on device rows 5-7.
    ASSERT_EQ(DisplayDeviceBlitImage(d, -1, 5, 4, 4, &img.image), kStatusOk);  // off the left and bottom
    // Only columns 0-1 of image row 3 remain, at device columns 4-5 of row 0.
    ASSERT_EQ(DisplayDeviceBlitImage(d, 4, -3, 4, 4, &img.image), kStatusOk);  // off the right and top
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x) {
            uint32_t expected = 0;
            if (x < 3 && y >= 5) expected = Shown(img.Texel(x + 1, y - 5));
            if (x >= 4 && y < 1) expected = Shown(img.Texel(x - 4, y + 3));
            ASSERT_EQ(Pixel(surface, x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(DisplayDeviceBlitImage(d, 6, 0, 4, 4, &img.image), kStatusOk);  // wholly outside
}

TEST_P(DisplayImage, AKeyedImageLeavesIndexZeroUndrawn) {
    DisplayDevice* d = PalettedDevice(8, 8);
    // Both values show as blue, the colour of index 3, so Shown(3) is the background at either
    // depth.
    ASSERT_EQ(DisplayDeviceClear(d, GetParam() == 8 ? 3 : 0x0000FF00), kStatusOk);
    Image keyed(2 | kImageKeyed, true);
    ASSERT_EQ(DisplayDeviceBlitImage(d, 2, 2, 4, 4, &keyed.image), kStatusOk);
    // The image starts at (2, 2), so this is texel (1, 1), the one set to index 0.
    EXPECT_EQ(Pixel(surface, 3, 3), Shown(3));  // the background shows through
    EXPECT_EQ(Pixel(surface, 2, 2), Shown(keyed.Texel(0, 0)));
    EXPECT_EQ(Pixel(surface, 4, 3), Shown(keyed.Texel(2, 1)));
}

TEST_P(DisplayImage, TheSurfaceIsMadeOnceAndFreed) {
    DisplayDevice* d = PalettedDevice(8, 8);
    // Taken after the device exists, so the difference covers only the image's surface and
    // palette.
    int alive = platform::DirectDrawObjectsAlive();
    Image img;
    ASSERT_EQ(DisplayDeviceMakeImageSurface(d, &img.image), kStatusOk);
    ASSERT_NE(img.pixels.deviceTexture, nullptr);
    // Read after the first make. Neither making the surface again nor blitting may create another.
    int made = platform::DirectDrawCalls("CreateSurface");
    ASSERT_EQ(DisplayDeviceMakeImageSurface(d, &img.image), kStatusOk);
    ASSERT_EQ(DisplayDeviceBlitImage(d, 0, 0, 4, 4, &img.image), kStatusOk);
    EXPECT_EQ(platform::DirectDrawCalls("CreateSurface"), made);
    if (GetParam() == 8) {  // only an indexed surface takes a palette
        ASSERT_EQ(DisplayDeviceSetImagePalette(d, img.pixels.deviceTexture), kStatusOk);
        EXPECT_NE(img.pixels.deviceTexture->palette, nullptr);
    }
    EXPECT_EQ(DisplayDeviceFreeImageSurface(&img.image), kStatusOk);
    EXPECT_EQ(img.pixels.deviceTexture, nullptr);
    EXPECT_EQ(platform::DirectDrawObjectsAlive(), alive);  // the palette went too
}

INSTANTIATE_TEST_SUITE_P(Depths, DisplayImage, ::testing::Values(8, 16));

TEST_F(DisplayDraw, AHiddenImageIsNotBlitted) {
    DisplayDevice* d = Device(8, 8);
    Image hidden(2 | kImageHidden);
    // A hidden image must not even get a surface, and the blit still returns kStatusOk.
    int made = platform::DirectDrawCalls("CreateSurface");
    ASSERT_EQ(DisplayDeviceBlitImage(d, 0, 0, 4, 4, &hidden.image), kStatusOk);
    EXPECT_EQ(platform::DirectDrawCalls("CreateSurface"), made);
    EXPECT_EQ(hidden.pixels.deviceTexture, nullptr);
    EXPECT_EQ(Count(surface, 0), 64);
}

// A DirectDraw method to make fail, and the status the image call must then return.
struct ImageFailure {
    const char* method;
    EngineStatus status;
};

class DisplayImageFailure : public DisplayDraw, public ::testing::WithParamInterface<ImageFailure> {};

TEST_P(DisplayImageFailure, GivesItsStatusAndLeavesNothing) {
    DisplayDevice* d = Device(8, 8, 8);
    int alive = platform::DirectDrawObjectsAlive();
    Image img;
    // The palette calls are exercised through DisplayDeviceSetImagePalette, which needs a surface.
    // It is therefore made before the failure is switched on; the other cases let the blit try to
    // make it.
    bool palette = std::strcmp(GetParam().method, "CreatePalette") == 0 ||
                   std::strcmp(GetParam().method, "SetPalette") == 0;
    if (palette) {
        ASSERT_EQ(DisplayDeviceMakeImageSurface(d, &img.image), kStatusOk);
    }
    // The failure is set to last, so a retry cannot get past it.
    platform::FailDirectDrawCall(GetParam().method, DDERR_GENERIC, 1 << 30);
    if (palette) {
        EXPECT_EQ(DisplayDeviceSetImagePalette(d, img.pixels.deviceTexture), GetParam().status);
        EXPECT_EQ(img.pixels.deviceTexture->palette, nullptr);
        // A failed palette leaves the image surface in place, so it is freed here before the live
        // objects are counted.
        DisplayDeviceFreeImageSurface(&img.image);
    } else {
        EXPECT_EQ(DisplayDeviceBlitImage(d, 0, 0, 4, 4, &img.image), GetParam().status);
        EXPECT_EQ(img.pixels.deviceTexture, nullptr);
    }
    EXPECT_EQ(platform::DirectDrawObjectsAlive(), alive);
    // Ends the lasting failure, which would otherwise still be in force when the test is taken
    // down.
    platform::ResetDirectDraw();
}

INSTANTIATE_TEST_SUITE_P(Calls, DisplayImageFailure,
                         ::testing::Values(ImageFailure{"CreateSurface", kStatusSurfaceFailed},
                                           ImageFailure{"Lock", kStatusLockFailed},  // never locks: no hang
                                           ImageFailure{"CreatePalette", kStatusSurfaceFailed},
                                           ImageFailure{"SetPalette", kStatusSurfaceFailed}));

}  // namespace
