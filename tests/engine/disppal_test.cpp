/*
 * Tests what DisplayDeviceSetPalette and DisplayDeviceSetSurface do with palettes. On an indexed
 * device the colours go to the device's copies, to the engine's texture palette and, where
 * allowed, to the DirectDraw palette; on a true colour device they become a lookup table of packed
 * pixels. Most tests feed in the same ramp of colours, so the expected value of an entry can be
 * worked out from its index. Failure cases check which state has already changed and which must be
 * left as it was.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/display.h"
#include "tests/engine/disptest.h"
#include "tests/engine/failalloc.h"

namespace {

using disptest::DisplayTest;
using disptest::Format;

// Colour i: red i, green 255 - i, blue 7 i.
std::vector<uint8_t> Ramp(int count) {
    // Colour i starts at byte 4 * i, and the fourth byte is always 0. Blue wraps at 256: colour 37
    // has 7 * 37 = 259, stored as 3.
    std::vector<uint8_t> c;
    for (int i = 0; i < count; ++i) {
        c.push_back(static_cast<uint8_t>(i));
        c.push_back(static_cast<uint8_t>(255 - i));
        c.push_back(static_cast<uint8_t>(7 * i));
        c.push_back(0);
    }
    return c;
}

class DisplayPalette : public DisplayTest {
protected:
    // A windowed or full-screen 8-bit device with a palette of its own.
    DisplayDevice* Indexed(bool windowed) {
        // Replaces the fixture's 16-bit desktop, because a windowed 8-bit device opens only on a
        // desktop of the same depth. It has to be set before the open.
        platform::SetDesktopMode({640, 480, 8});
        DisplayOpenParams p{};
        p.flags = (windowed ? kOpenWindowed : kOpenSizeFromBlock) | kOpenFormat8;
        p.width = 640;
        p.height = 480;
        p.window = window;
        DisplayDevice* d = nullptr;
        EXPECT_EQ(Open(p, &d), kStatusOk);
        return d;
    }
    // Reads the palette DirectDraw itself holds, not the copies kept by the device, so the result
    // shows what really reached it.
    static std::vector<PALETTEENTRY> Entries(DisplayDevice* d) {
        std::vector<PALETTEENTRY> e(256);
        EXPECT_EQ(d->state->palette->GetEntries(0, 0, 256, e.data()), DD_OK);
        return e;
    }
};

// The range is half open: first takes the caller's colour and end does not.
struct Range {
    bool windowed;
    int count;
    int first, end;  // the entries that take the caller's colours
};

class DisplayPaletteRange : public DisplayPalette, public ::testing::WithParamInterface<Range> {};

// Inside the range an entry must hold the ramp's colour for its own index, and outside it the
// system's colour. Colours that fall on reserved entries are dropped, not moved along: in a window
// entry 10 gets colour 10, never colour 0.
TEST_P(DisplayPaletteRange, ChangesOnlyTheFreeEntries) {
    const Range& r = GetParam();
    DisplayDevice* d = Indexed(r.windowed);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(DisplayDeviceSetPalette(d, Ramp(r.count).data(), r.count), kStatusOk);
    std::vector<PALETTEENTRY> e = Entries(d);
    PALETTEENTRY system[256];
    HDC screen = GetDC(nullptr);
    GetSystemPaletteEntries(screen, 0, 256, system);
    ReleaseDC(nullptr, screen);
    for (int i = 0; i < 256; ++i) {
        bool mine = i >= r.first && i < r.end;
        EXPECT_EQ(e[i].peRed, mine ? i : system[i].peRed) << i;
        EXPECT_EQ(e[i].peGreen, mine ? 255 - i : system[i].peGreen) << i;
    }
    // The count is the one the caller passed, not the number of entries changed. For 256 colours
    // in a window only 236 entries change, yet the device and the engine both record 256, and the
    // engine's last texture colour is still the caller's.
    EXPECT_EQ(d->paletteCount, r.count);
    EXPECT_EQ(engine->texturePaletteCount, r.count);
    EXPECT_EQ(engine->texturePalette[r.count - 1].peRed, r.count - 1);
    IDirectDrawPalette* attached = nullptr;
    ASSERT_EQ(d->state->front->GetPalette(&attached), DD_OK);
    EXPECT_EQ(attached, d->state->palette);
    // GetPalette adds a reference. Without this release the fixture's count of live objects would
    // not reach zero.
    attached->Release();
}

// A window leaves ten entries at each end to the system, so 256 colours fill 10 to 245 and 100
// colours fill 10 to 99. Full screen has no such reserve, and 16 colours fill 0 to 15.
INSTANTIATE_TEST_SUITE_P(Devices, DisplayPaletteRange,
                         ::testing::Values(Range{true, 256, 10, 246}, Range{true, 100, 10, 100},
                                           Range{false, 16, 0, 16}));

TEST_F(DisplayPalette, CountsOutsideOneTo256AreRefused) {
    DisplayDevice* d = OnSurface(Surface(8, 8, Format(16)), kOpenFormat16);
    std::vector<uint8_t> colours = Ramp(256);
    // Gives the largest count tried here real memory behind it, so a count wrongly accepted shows
    // up as a wrong status and not as a read past the buffer.
    colours.resize(300 * 4);
    for (int count : {0, -1, 257, 300}) EXPECT_EQ(DisplayDeviceSetPalette(d, colours.data(), count), kStatusUnsupported);
    // A refused count must return before a lookup is built.
    EXPECT_EQ(d->pixelLookup, nullptr);
}

TEST_F(DisplayPalette, TrueColourLookupPacksAndKeepsZeroForIndexZero) {
    DisplayDevice* d = OnSurface(Surface(8, 8, Format(16)), kOpenFormat16);
    std::vector<uint8_t> colours(8 * 4, 0);
    colours[1 * 4 + 0] = colours[1 * 4 + 1] = colours[1 * 4 + 2] = 8;  // (8, 8, 8)
    colours[2 * 4 + 0] = 255;                                           // red
    ASSERT_EQ(DisplayDeviceSetPalette(d, colours.data(), 8), kStatusOk);
    auto* lookup = static_cast<const uint16_t*>(d->pixelLookup);
    EXPECT_EQ(lookup[0], 0);
    // Packs (8, 8, 8) as 5-6-5: 8 >> 3 = 1 for red and blue, 8 >> 2 = 2 for green, together
    // 0x0841.
    EXPECT_EQ(lookup[1], (1 << 11) | (2 << 5) | 1);
    EXPECT_EQ(lookup[2], 0xF800);
    // 0x0821 has the lowest bit of every channel set, the darkest colour with no channel at zero.
    // Index 0 holds the same black in the input but keeps the value 0.
    EXPECT_EQ(lookup[5], 0x0821);  // black, but not the transparent 0
    for (int i = 8; i < 256; ++i) EXPECT_EQ(lookup[i], 0) << i;  // every index can be looked up
    // A second palette replaces the lookup; the sanitizers see the old one freed.
    const void* first = d->pixelLookup;
    ASSERT_EQ(DisplayDeviceSetPalette(d, colours.data(), 3), kStatusOk);
    EXPECT_NE(d->pixelLookup, nullptr);
    (void)first;
    // Index 5 held 0x0821 in the first table. It lies beyond the three new colours, so a 0 here
    // shows that nothing of the old table was carried over.
    EXPECT_EQ(static_cast<const uint16_t*>(d->pixelLookup)[5], 0);
}

TEST_F(DisplayPalette, CallersPaletteIsNeverChangedUnderFlag8) {
    IDirectDrawSurface* s = Surface(16, 16, Format(8));
    PALETTEENTRY theirs[256];
    for (int i = 0; i < 256; ++i) theirs[i] = {1, 2, 3, 0};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE, theirs, &palette, nullptr), DD_OK);
    ASSERT_EQ(s->SetPalette(palette), DD_OK);
    DisplayDevice* d = OnSurface(s, kOpenCallerPalette | kOpenNo3D | kOpenFormat8);
    ASSERT_NE(d, nullptr);
    // Counted after the surface and device are set up, so only calls made by
    // DisplayDeviceSetPalette could change the sum.
    int sets = platform::DirectDrawCalls("SetEntries") + platform::DirectDrawCalls("SetPalette");
    ASSERT_EQ(DisplayDeviceSetPalette(d, Ramp(256).data(), 256), kStatusOk);
    EXPECT_EQ(platform::DirectDrawCalls("SetEntries") + platform::DirectDrawCalls("SetPalette"), sets);
    PALETTEENTRY e{};
    palette->GetEntries(0, 77, 1, &e);
    EXPECT_EQ(e.peRed, 1);
    EXPECT_EQ(d->paletteColours[77 * 4], 77);  // the device's copies do change
    EXPECT_EQ(d->state->paletteEntries[77].peRed, 77);
    // The test keeps its own reference until here because it still reads the palette above.
    palette->Release();
}

TEST_F(DisplayPalette, PaletteEntriesThatCannotBeSetGive265) {
    DisplayDevice* d = Indexed(false);
    // A first call that succeeds shows that the later failure comes from SetEntries and not from
    // the device or the colours.
    ASSERT_EQ(DisplayDeviceSetPalette(d, Ramp(4).data(), 4), kStatusOk);
    platform::FailDirectDrawCall("SetEntries", DDERR_GENERIC, 2);
    EXPECT_EQ(DisplayDeviceSetPalette(d, Ramp(4).data(), 4), kStatusPaletteFailed);
    EXPECT_EQ(d->paletteColours[3 * 4 + 2], 21);  // the copies are made first
}

TEST_F(DisplayPalette, SurfaceThatCannotBeDescribedKeepsTheOldBinding) {
    IDirectDrawSurface* s = Surface(32, 32, Format(8));
    IDirectDrawPalette* palette = nullptr;
    PALETTEENTRY entries[256] = {};
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE, entries, &palette, nullptr), DD_OK);
    s->SetPalette(palette);
    palette->Release();
    DisplayDevice* main = OnSurface(s, kOpenCallerPalette | kOpenNo3D | kOpenFormat8);
    DisplayOpenParams p{};
    p.flags = 0x3701003;
    p.window = window;
    p.sharedState = main->state;
    DisplayDevice* flir = nullptr;
    ASSERT_EQ(Open(p, &flir), kStatusOk);
    DisplaySurfaceBinding first{flir, nullptr, s};
    ASSERT_EQ(DisplayDeviceSetSurface(&first), kStatusOk);
    EXPECT_EQ(flir->target.width, 32);

    IDirectDrawSurface* other = Surface(16, 16, Format(8));
    // With the palette in place, the loss of the surface is the only reason left for the binding
    // to fail.
    other->SetPalette(main->state->palette);
    platform::LoseSurface(other);
    DisplaySurfaceBinding binding{flir, nullptr, other};
    EXPECT_EQ(DisplayDeviceSetSurface(&binding), kStatusLockFailed);
    EXPECT_EQ(flir->state->front, s);
    // The width stays 32, not the 16 of the refused surface: front and target must keep describing
    // the same surface after a failure.
    EXPECT_EQ(flir->target.width, 32);

    IDirectDrawSurface* bare = Surface(16, 16, Format(8));
    DisplaySurfaceBinding noPalette{flir, nullptr, bare};
    EXPECT_EQ(DisplayDeviceSetSurface(&noPalette), kStatusNoPalette);  // 8 bits without a palette
    // Only a shared device may be rebound.
    DisplaySurfaceBinding own{main, nullptr, s};
    EXPECT_EQ(DisplayDeviceSetSurface(&own), kStatusUnsupported);
}

TEST_F(DisplayPalette, AllocationFailuresOfAPaletteGiveOne) {
    // The device's blocks come and go through the test's table.
    enginetest::FailingAllocator outer;
    // Opened while outer is in force, so the device's own blocks come from that allocator.
    DisplayDevice* d = OnSurface(Surface(8, 8, Format(16)), kOpenFormat16);
    // The number of live blocks is ignored here, because the device stays open during all the runs
    // and holds blocks of its own.
    enginetest::EveryAllocationFails(
        [&] { return DisplayDeviceSetPalette(d, Ramp(16).data(), 16); },
        [&](EngineStatus st, int, int n) { EXPECT_EQ(st, kStatusNoMemory) << n; });
    // Closed here and not in TearDown, because outer is destroyed when the test body ends and the
    // device's blocks belong to it.
    Close(d);
}

}  // namespace
