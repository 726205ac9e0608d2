/*
 * Drives the DirectDraw implementation through its COM interfaces and checks both the result codes
 * and the pixels that end up in memory. The fixture starts from a reset state with a 640x480
 * desktop at 16 bits, so surfaces made without a format hold 16-bit pixels, which the pixel
 * helpers rely on. Tests write through Lock or Blt and mostly read back through the platform's
 * image of the surface, which needs no lock. Hooks in the platform layer stand in for conditions
 * that are hard to provoke, such as lost surfaces, full video memory and failing calls. Each
 * fixture test has to release what it creates, because teardown expects no object to be left. The
 * last tests use no DirectDraw and check window, palette and string calls.
 */
#include "platform/ddraw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/display.h"
#include "platform/user.h"
#include "tests/support/testsupport.h"

namespace {

class DirectDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetDirectDraw();
        // The mode is set before any surface exists, since a primary surface takes its size and
        // format from it.
        platform::SetDesktopMode({640, 480, 16});
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    }
    void TearDown() override {
        // Null when a test has already given up its own reference to see what the last release
        // does.
        if (dd) dd->Release();
        EXPECT_EQ(platform::DirectDrawObjectsAlive(), 0);
        platform::ResetDirectDraw();
        platform::ResetDisplay();
    }

    // dwFlags tells DirectDraw which fields count. Width and height are written even when zero,
    // but matter only if the flags name them, so a primary surface can pass caps alone.
    static DDSURFACEDESC Desc(DWORD flags, DWORD caps, DWORD width = 0, DWORD height = 0) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = flags;
        d.ddsCaps.dwCaps = caps;
        d.dwWidth = width;
        d.dwHeight = height;
        return d;
    }
    // The caller owns the returned reference and must release it. No pixel format is given, so the
    // surface takes the display's.
    IDirectDrawSurface* Offscreen(DWORD width, DWORD height, DWORD caps = DDSCAPS_OFFSCREENPLAIN) {
        DDSURFACEDESC d = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, caps, width, height);
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
        return s;
    }
    // The pitch counts bytes while x counts 16-bit pixels, so the row is found on a byte pointer
    // before the cast. The reference is good only between Lock and Unlock.
    static uint16_t& At(const DDSURFACEDESC& d, int x, int y) {
        return reinterpret_cast<uint16_t*>(static_cast<BYTE*>(d.lpSurface) + y * d.lPitch)[x];
    }
    // Works on a surface that is not locked and checks no bounds; the caller keeps x and y inside.
    static uint16_t Pixel(IDirectDrawSurface* s, int x, int y) {
        platform::Picture p = platform::ImageOf(s);
        return reinterpret_cast<const uint16_t*>(p.pixels + y * p.pitch)[x];
    }
    // Takes a plain function pointer, so a lambda passed here cannot capture. The surface must be
    // neither locked nor lost, or the first assertion ends the painting.
    static void Paint(IDirectDrawSurface* s, uint16_t (*f)(int, int)) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        for (DWORD y = 0; y < d.dwHeight; ++y)
            for (DWORD x = 0; x < d.dwWidth; ++x) At(d, x, y) = f(x, y);
        ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    }
    // Walks the visible width only, so bytes in the pitch's padding are never counted.
    static int Count(IDirectDrawSurface* s, uint16_t value) {
        platform::Picture p = platform::ImageOf(s);
        int n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) n += Pixel(s, x, y) == value;
        return n;
    }

    IDirectDraw* dd = nullptr;
};

TEST_F(DirectDrawTest, FlipShowsTheBackBufferAndTheDumpHookWritesIt) {
    vextest::TempDir dir;
    // Set before the flip so that the first present is already written to the folder.
    platform::DumpPresentsTo(dir.path());
    DDSURFACEDESC d = Desc(DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
                           DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
    d.dwBackBufferCount = 1;
    IDirectDrawSurface* front = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &front, nullptr), DD_OK);
    DDSCAPS backCaps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(&backCaps, &back), DD_OK);
    // Desc left width and height at zero, so the 640x480 and the 5-6-5 red mask read here come
    // from the desktop mode.
    ASSERT_EQ(front->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 640u);
    EXPECT_EQ(d.dwHeight, 480u);
    EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, 0xF800u);
    EXPECT_TRUE(d.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);

    Paint(back, [](int x, int y) { return static_cast<uint16_t>(x ^ y); });
    // Flip exchanges the memory behind the two surfaces, not the interface pointers. front
    // therefore reads 5 ^ 3 = 6 afterwards, while back holds the old, still black front.
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(Pixel(front, 5, 3), 5 ^ 3);
    EXPECT_EQ(Pixel(back, 5, 3), 0);  // the old front went to the back
    EXPECT_EQ(platform::PresentCount(), 1u);
    // Encoding the front after the flip gives the exact bytes the dump must hold, so the file is
    // compared whole. Frame numbers start at 1.
    std::vector<uint8_t> expected = platform::EncodeBmp(platform::ImageOf(front));
    EXPECT_EQ(vextest::ReadFile(dir.file("frame00001.bmp")), std::string(expected.begin(), expected.end()));
    // Only the front of a chain can be flipped.
    EXPECT_EQ(back->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
    // GetAttachedSurface added a reference, so back is released apart from front.
    back->Release();
    front->Release();
}

TEST_F(DirectDrawTest, SecondLockIsBusyAndLostSurfacesComeBackThroughRestore) {
    IDirectDrawSurface* s = Offscreen(16, 8);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    DDSURFACEDESC again{};
    again.dwSize = sizeof again;
    // DDLOCK_WAIT does not wait for a lock the caller itself holds; that would never end. A fill
    // is refused for the same reason until Unlock.
    EXPECT_EQ(s->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);

    // Makes the surface lost as a mode switch would. Lock then fails until Restore brings the
    // memory back.
    platform::LoseSurface(s);
    EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(s->Restore(), DD_OK);
    EXPECT_EQ(s->IsLost(), DD_OK);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    s->Release();
}

TEST_F(DirectDrawTest, ColourFillIsClippedToTheSurface) {
    IDirectDrawSurface* s = Offscreen(64, 32);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0xF800;
    // Clipping leaves 0..10 in both directions, which is 10 * 10 = 100 pixels. Right and bottom
    // are exclusive, so (9, 9) is filled and (10, 9) is not.
    RECT r{-10, -10, 10, 10};
    ASSERT_EQ(s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    EXPECT_EQ(Count(s, 0xF800), 100);
    EXPECT_EQ(Pixel(s, 9, 9), 0xF800);
    EXPECT_EQ(Pixel(s, 10, 9), 0);
    RECT outside{100, 0, 120, 10};
    // A rectangle wholly outside is a success that draws nothing, so the count stays at 100.
    ASSERT_EQ(s->Blt(&outside, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(Count(s, 0xF800), 100);
    s->Release();
}

TEST_F(DirectDrawTest, BlitStretchesKeysAndClips) {
    IDirectDrawSurface* src = Offscreen(2, 2);
    IDirectDrawSurface* dst = Offscreen(8, 8);
    Paint(src, [](int x, int y) { return static_cast<uint16_t>(1 + x + 2 * y); });  // 1 2 / 3 4
    // Each source pixel becomes a 2x2 block: (2, 1) comes from source (1, 0), which is 2, and (1,
    // 3) from source (0, 1), which is 3.
    RECT stretch{0, 0, 4, 4};
    ASSERT_EQ(dst->Blt(&stretch, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel(dst, 1, 1), 1);
    EXPECT_EQ(Pixel(dst, 2, 1), 2);
    EXPECT_EQ(Pixel(dst, 1, 3), 3);
    EXPECT_EQ(Pixel(dst, 3, 3), 4);
    EXPECT_EQ(Pixel(dst, 4, 4), 0);

    // Key 2 leaves those destination pixels alone.
    DDCOLORKEY key{2, 2};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    // The same size as the source, so nothing is scaled. Destination (7, 6) would take source
    // value 2, which is the key, and keeps its 0.
    RECT at{6, 6, 8, 8};
    ASSERT_EQ(dst->Blt(&at, src, nullptr, DDBLT_KEYSRC, nullptr), DD_OK);
    EXPECT_EQ(Pixel(dst, 6, 6), 1);
    EXPECT_EQ(Pixel(dst, 7, 6), 0);
    EXPECT_EQ(Pixel(dst, 7, 7), 4);

    // Half off the left edge: source column 1 lands in column 0.
    RECT left{-1, 4, 1, 6};
    // The key is still set on the source, but without DDBLT_KEYSRC it is ignored, so value 2 is
    // copied this time.
    ASSERT_EQ(dst->Blt(&left, src, nullptr, 0, nullptr), DD_OK);
    EXPECT_EQ(Pixel(dst, 0, 4), 2);
    EXPECT_EQ(Pixel(dst, 0, 5), 4);

    RECT bad{0, 0, 3, 3};  // beyond the 2x2 source
    // A source rectangle is not clipped as a destination is; one that reaches past the surface is
    // an error.
    EXPECT_EQ(dst->Blt(nullptr, src, &bad, 0, nullptr), DDERR_INVALIDRECT);
    // A null key removes the one set before, and asking for a keyed blit is then an error rather
    // than a plain copy.
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, nullptr), DD_OK);
    EXPECT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_KEYSRC, nullptr), DDERR_COLORKEYNOTSET);
    src->Release();
    dst->Release();
}

TEST_F(DirectDrawTest, ClipperLimitsBlitsToTheWindowsClientArea) {
    // A popup without a border has a client area equal to its whole rectangle, here 40x30 at (100,
    // 50).
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 100, 50, 40, 30, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    DDSURFACEDESC d = Desc(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
    IDirectDrawSurface* front = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &front, nullptr), DD_OK);
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
    ASSERT_EQ(front->SetClipper(clipper), DD_OK);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 7;
    // A null destination means the whole 640x480 primary, so the clipper alone cuts the fill down
    // to 1200 pixels.
    ASSERT_EQ(front->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(Count(front, 7), 40 * 30);
    EXPECT_EQ(Pixel(front, 100, 50), 7);
    EXPECT_EQ(Pixel(front, 99, 50), 0);
    EXPECT_EQ(platform::PresentCount(), 1u);  // a blit onto the primary is a present
    IDirectDrawSurface* src = Offscreen(4, 4);
    // BltFast cannot clip, so a destination with a clipper refuses it even where the pixels would
    // fit.
    EXPECT_EQ(front->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_BLTFASTCANTCLIP);
    src->Release();
    clipper->Release();
    front->Release();
    DestroyWindow(window);
}

TEST_F(DirectDrawTest, VideoMemoryIsABudget) {
    // 64 * 64 pixels of two bytes are 8192 bytes, exactly one of the surfaces below.
    platform::SetVideoMemoryBudget(64 * 64 * 2);
    IDirectDrawSurface* first = Offscreen(64, 64);
    EXPECT_EQ(platform::VideoMemoryFree(), 0u);
    IDirectDrawSurface* second = Offscreen(64, 64);  // no room: system memory
    DDSCAPS caps{};
    ASSERT_EQ(second->GetCaps(&caps), DD_OK);
    EXPECT_TRUE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    // Asking for video memory by name rules out the fallback to system memory that the second
    // surface took, so even 8x8 pixels fail and the out pointer stays null.
    DDSURFACEDESC d = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, 8, 8);
    IDirectDrawSurface* third = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &third, nullptr), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(third, nullptr);
    IDirectDraw2* dd2 = nullptr;
    ASSERT_EQ(dd->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd2)), DD_OK);
    // free starts at 1 so that the 0 expected below must have been written by the call.
    DWORD total = 0, free = 1;
    ASSERT_EQ(dd2->GetAvailableVidMem(&caps, &total, &free), DD_OK);
    EXPECT_EQ(total, 64u * 64 * 2);
    EXPECT_EQ(free, 0u);
    first->Release();
    // The full budget is back although second is still alive, because a surface in system memory
    // takes nothing from it.
    EXPECT_EQ(platform::VideoMemoryFree(), 64u * 64 * 2);
    dd2->Release();
    second->Release();
}

TEST_F(DirectDrawTest, PaddedPitchKeepsFillsInsideTheRows) {
    // Ten 16-bit pixels take 20 bytes, and 12 of padding make a pitch of 32. The padding must be
    // set before the surface is created.
    platform::SetSurfacePitchPadding(12);
    IDirectDrawSurface* s = Offscreen(10, 4);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(s->Lock(nullptr, &d, 0, nullptr), DD_OK);
    EXPECT_EQ(d.lPitch, 10 * 2 + 12);
    // Marks pixels and padding alike, so the fill with colour 0 shows exactly which bytes it
    // touched. Byte 20 is the first one after the last pixel of a row.
    std::memset(d.lpSurface, 0xAB, static_cast<size_t>(d.lPitch) * 4);
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    platform::Picture p = platform::ImageOf(s);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(Pixel(s, 9, y), 0);
        EXPECT_EQ(p.pixels[y * p.pitch + 20], 0xAB) << "padding of row " << y;
    }
    s->Release();
}

TEST_F(DirectDrawTest, RecordSizesAreChecked) {
    DDSURFACEDESC d = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN, 4, 4);
    // DirectDraw tells record versions apart by dwSize, so a wrong size is refused before the
    // other fields are used. The same short record is passed to three calls.
    d.dwSize = sizeof d - 4;
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_INVALIDPARAMS);
    s = Offscreen(4, 4);
    EXPECT_EQ(s->Lock(nullptr, &d, 0, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(s->GetSurfaceDesc(&d), DDERR_INVALIDPARAMS);
    // dwSize is left at zero here and in caps below; setting it is what makes GetCaps succeed.
    DDBLTFX fx{};
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDPARAMS);
    DDCAPS caps{};
    EXPECT_EQ(dd->GetCaps(&caps, nullptr), DDERR_INVALIDPARAMS);
    caps.dwSize = sizeof caps;
    EXPECT_EQ(dd->GetCaps(&caps, nullptr), DD_OK);
    EXPECT_TRUE(caps.dwCaps & DDCAPS_3D);
    s->Release();
}

TEST_F(DirectDrawTest, InjectedFailuresAnswerAndCallsAreCounted) {
    IDirectDrawSurface* s = Offscreen(4, 4);
    // Lets one call pass, then fails the next two. The fourth Lock works again.
    platform::FailDirectDrawCall("Lock", DDERR_WASSTILLDRAWING, 2, 1);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(s->Lock(nullptr, &d, 0, nullptr), DD_OK);  // skipped
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Lock(nullptr, &d, 0, nullptr), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(s->Lock(nullptr, &d, 0, nullptr), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(s->Lock(nullptr, &d, 0, nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    // Failed calls are counted too: two good and two refused.
    EXPECT_EQ(platform::DirectDrawCalls("Lock"), 4);
    EXPECT_EQ(platform::DirectDrawCalls("Unlock"), 2);
    platform::FailDirectDrawCall("DirectDrawCreate", DDERR_GENERIC);
    IDirectDraw* other = nullptr;
    EXPECT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DDERR_GENERIC);
    EXPECT_EQ(other, nullptr);
    s->Release();
}

// What the enumeration callback saw, and after how many drivers it asks to stop. The default of 99
// is far more than the tests list.
struct Seen {
    std::vector<bool> guids;
    std::vector<std::string> names;
    int stopAfter = 99;
};

BOOL Enumerated(GUID* guid, LPSTR description, LPSTR name, LPVOID context) {
    auto* seen = static_cast<Seen*>(context);
    seen->guids.push_back(guid != nullptr);
    // Copies the texts into strings, so nothing depends on the caller's buffers after the callback
    // returns.
    seen->names.push_back(std::string(name) + "/" + description);
    // TRUE asks for the next driver. With stopAfter 2 the first call compares 1 < 2 and goes on,
    // the second 2 < 2 and stops.
    return static_cast<int>(seen->names.size()) < seen->stopAfter;
}

TEST_F(DirectDrawTest, DriversEnumeratePrimaryFirstAndOpenByGuid) {
    platform::DirectDrawDriver card = platform::DefaultDirectDrawDriver();
    card.hasGuid = true;
    card.guid = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    card.name = "card";
    card.description = "Vex 3-D card";
    card.driverCaps.dwCaps2 |= DDCAPS2_NONLOCALVIDMEM;
    platform::DirectDrawDriver spare = card;
    spare.guid.Data1 = 99;
    platform::SetDirectDrawDrivers({platform::DefaultDirectDrawDriver(), card, spare});
    Seen seen;
    seen.stopAfter = 2;
    ASSERT_EQ(DirectDrawEnumerateA(Enumerated, &seen), DD_OK);
    // The primary driver is reported with a null GUID and comes first. The spare is registered but
    // not reached, since the callback stopped at two.
    EXPECT_EQ(seen.guids, (std::vector<bool>{false, true}));
    EXPECT_EQ(seen.names[1], "card/Vex 3-D card");

    IDirectDraw* opened = nullptr;
    ASSERT_EQ(DirectDrawCreate(&card.guid, &opened, nullptr), DD_OK);
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(opened->GetCaps(&caps, nullptr), DD_OK);
    EXPECT_TRUE(caps.dwCaps2 & DDCAPS2_NONLOCALVIDMEM);
    opened->Release();
    // Matches no registered driver, so creation fails instead of falling back to the primary.
    GUID unknown{7, 7, 7, {}};
    EXPECT_EQ(DirectDrawCreate(&unknown, &opened, nullptr), DDERR_INVALIDDIRECTDRAWGUID);
}

TEST_F(DirectDrawTest, ReferencesHoldWhatIsAttached) {
    DDSURFACEDESC d = Desc(DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
                           DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
    d.dwBackBufferCount = 1;
    IDirectDrawSurface* front = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &front, nullptr), DD_OK);
    IDirectDrawSurface* second = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
    IDirectDrawSurface2* front2 = nullptr;
    ASSERT_EQ(front->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&front2)), DD_OK);
    IDirectDraw* owner = nullptr;
    // Returns the same object as dd with one more reference, which has to be released separately.
    ASSERT_EQ(front2->GetDDInterface(reinterpret_cast<void**>(&owner)), DD_OK);
    EXPECT_EQ(owner, dd);
    EXPECT_EQ(front2->PageLock(0), DD_OK);
    EXPECT_EQ(platform::PageLocks(front), 1);
    EXPECT_EQ(front2->PageUnlock(0), DD_OK);
    EXPECT_EQ(front2->PageUnlock(0), DDERR_NOTLOCKED);
    front2->Release();

    PALETTEENTRY entries[256] = {};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE, entries, &palette, nullptr), DD_OK);
    EXPECT_EQ(front->SetPalette(palette), DDERR_NOTPALETTIZED);  // a 16-bit display
    IDirectDrawPalette* none = nullptr;
    EXPECT_EQ(front->GetPalette(&none), DDERR_NOPALETTEATTACHED);
    PALETTEENTRY red{255, 0, 0, 0};
    // Entries 255 and 256 are asked for, but the palette ends at 255. The whole call is refused,
    // so the single record behind the pointer is enough.
    EXPECT_EQ(palette->SetEntries(0, 255, 2, &red), DDERR_INVALIDPARAMS);
    ASSERT_EQ(palette->SetEntries(0, 200, 1, &red), DD_OK);
    PALETTEENTRY back{};
    ASSERT_EQ(palette->GetEntries(0, 200, 1, &back), DD_OK);
    EXPECT_EQ(back.peRed, 255);

    // The DirectDraw object lives while its surfaces do.
    dd->Release();
    // Keeps TearDown from releasing it a second time.
    dd = nullptr;
    owner->Release();
    // Both references held by the test are gone, yet the palette and the front surface are still
    // there. TearDown checks that their release brings the count to zero.
    EXPECT_GT(platform::DirectDrawObjectsAlive(), 0);
    palette->Release();
    front->Release();
}

TEST_F(DirectDrawTest, SurfaceOverForeignMemoryDrawsIntoIt) {
    // The surface draws straight into this vector, so it must outlive the surface and must not be
    // resized meanwhile.
    std::vector<uint8_t> pixels(8 * 4, 0);
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    format.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    format.dwRGBBitCount = 8;
    IDirectDrawSurface* s = nullptr;
    ASSERT_EQ(platform::CreateSurfaceOver(dd, pixels.data(), 8, 4, 8, format, DDSCAPS_PRIMARYSURFACE, &s), DD_OK);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 9;
    // Row 1, columns 2 and 3: with a pitch of 8 these are bytes 10 and 11, and byte 12 must stay
    // 0.
    RECT r{2, 1, 4, 2};
    ASSERT_EQ(s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(pixels[1 * 8 + 2], 9);
    EXPECT_EQ(pixels[1 * 8 + 3], 9);
    EXPECT_EQ(pixels[1 * 8 + 4], 0);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(s->Lock(nullptr, &d, 0, nullptr), DD_OK);
    EXPECT_EQ(d.lpSurface, pixels.data());
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    s->Release();
}

TEST_F(DirectDrawTest, DisplayModeChangesWhatTheScreenReports) {
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Exclusive mode is valid only together with DDSCL_FULLSCREEN.
    EXPECT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE), DD_OK);
    // The flags are kept as given: 0x1 full screen, 0x2 allow reboot and 0x10 exclusive.
    EXPECT_EQ(platform::CooperativeLevel(dd), 0x13u);
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 12), DDERR_INVALIDMODE);
    ASSERT_EQ(dd->SetDisplayMode(800, 600, 8), DD_OK);
    // The same DC is asked again after the mode goes back, so it has to report the current mode
    // and not the one it was opened in.
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
    EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
    DDSURFACEDESC d = Desc(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
    IDirectDrawSurface* front = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &front, nullptr), DD_OK);
    ASSERT_EQ(front->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 800u);
    EXPECT_TRUE(d.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8);
    // Has to go before dd, because a surface keeps its DirectDraw object alive and the mode would
    // stay.
    front->Release();
    dd->Release();
    dd = nullptr;  // the last release goes back to the desktop's mode
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
    ReleaseDC(nullptr, screen);
    DestroyWindow(window);
}

TEST(WindowsScreen, SystemPaletteHasTheStaticColoursAtBothEnds) {
    HDC screen = GetDC(nullptr);
    PALETTEENTRY e[256];
    // A pattern that is neither black nor a static colour, so entries the call failed to write
    // would show.
    std::memset(e, 0x55, sizeof e);
    ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, e), 256u);
    EXPECT_EQ(e[0].peRed + e[0].peGreen + e[0].peBlue, 0);
    EXPECT_EQ(e[7].peRed, 192);
    // Windows keeps ten static colours at each end, 0-9 and 246-255. The entries between them are
    // black here.
    EXPECT_EQ(e[100].peRed + e[100].peGreen + e[100].peBlue, 0);
    EXPECT_EQ(e[249].peRed, 255);
    EXPECT_EQ(e[249].peGreen, 0);
    EXPECT_EQ(e[255].peBlue, 255);
    // Only 250 to 255 exist, so six of the ten entries asked for are returned.
    EXPECT_EQ(GetSystemPaletteEntries(screen, 250, 10, e), 6u);
    ReleaseDC(nullptr, screen);
}

TEST(WindowsScreen, LoadStringCopiesRegisteredTextsWithinTheBuffer) {
    auto module = reinterpret_cast<HINSTANCE>(0x4000);
    platform::RegisterString(module, 20, "Vex engine window");
    char buffer[8];
    // Eight bytes hold seven characters and the terminator, and the terminator is not in the
    // returned length.
    EXPECT_EQ(LoadStringA(module, 20, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "Vex eng");
    // An unknown id returns 0 and also empties the buffer, so the earlier text cannot be taken for
    // a result.
    EXPECT_EQ(LoadStringA(module, 21, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    platform::ClearStrings();
    EXPECT_EQ(LoadStringA(module, 20, buffer, sizeof buffer), 0);
}

TEST(WindowsScreen, ClientPointsMoveByTheWindowsPosition) {
    auto menu = reinterpret_cast<HMENU>(0x77);
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 30, 40, 64, 48, nullptr, menu, nullptr, nullptr);
    // The popup has no frame, so its client origin is its position: 30 + 5 and 40 + 6.
    POINT p{5, 6};
    ASSERT_TRUE(ClientToScreen(window, &p));
    EXPECT_EQ(p.x, 35);
    EXPECT_EQ(p.y, 46);
    EXPECT_EQ(GetMenu(window), menu);
    RECT r{0, 0, 64, 48};
    ASSERT_TRUE(AdjustWindowRectEx(&r, WS_CAPTION | WS_THICKFRAME, FALSE, 0));
    EXPECT_EQ(r.right, 64);  // no frame here
    DestroyWindow(window);
    EXPECT_FALSE(ClientToScreen(window, &p));
}

}  // namespace
