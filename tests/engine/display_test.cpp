/*
 * Tests how display devices open, lock, swap, rebind and close, using a DirectDraw layer whose
 * calls can be counted, made to fail and made to lose surfaces. Most tests fill a
 * DisplayOpenParams, open through the DisplayTest fixture and compare the device's flags, its
 * target and its shared or private state with what was asked for. The fixture closes any device
 * still on its list at the end, so a test closes one itself only when the effects of closing, or
 * the lifetime of something the device uses, matter. Tests that count live allocations call
 * DisplayDeviceOpen directly and keep the device off that list.
 */
#include "engine/display.h"

#include <gtest/gtest.h>

#include "outside/graphics/buffer.h"
#include "tests/engine/disptest.h"
#include "tests/engine/failalloc.h"

namespace {

using disptest::DisplayTest;
using disptest::Format;
using enginetest::EveryAllocationFails;
using enginetest::FailingAllocator;

// One flags word that DisplayDeviceOpen must refuse. The parameter block gets it unchanged, so
// each value below has to carry its own format or window bits.
struct BadOpen {
    uint32_t flags;
};

class DisplayBadOpen : public DisplayTest, public ::testing::WithParamInterface<BadOpen> {};

// The allocator is constructed before the open, so live() covers the blocks the failed call took
// and must be back at 0. The open goes straight to DisplayDeviceOpen because the fixture's Open
// passes in a pointer that is already null.
TEST_P(DisplayBadOpen, FailsWithTwoAndLeavesNothing) {
    FailingAllocator allocator;
    DisplayOpenParams p{};
    p.flags = GetParam().flags;
    p.window = window;
    // A non-null start value shows that the failing open itself writes null; with a null start the
    // check below would pass even if the output were never touched.
    DisplayDevice* device = reinterpret_cast<DisplayDevice*>(1);
    EXPECT_EQ(DisplayDeviceOpen(engine, &device, &p), kStatusUnsupported);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(allocator.live(), 0);
    EXPECT_EQ(platform::DirectDrawObjectsAlive(), 1);  // the fixture's own object
}

INSTANTIATE_TEST_SUITE_P(Fields, DisplayBadOpen,
                         ::testing::Values(BadOpen{0x20 | kOpenFormat8}, BadOpen{0x8000}, BadOpen{0x2000},
                                           BadOpen{0x20000 | kOpenWindowed}));

// Neither a window nor kOpenSizeFromBlock is given, so both the size and the window have to come
// from the engine. The window then belongs to the device and must disappear with it, unlike a
// caller's window.
TEST_F(DisplayTest, WithoutWindowOrSizeItIs640By480InTheEnginesOwnWindow) {
    auto module = reinterpret_cast<HINSTANCE>(0x5000);
    platform::RegisterString(module, 30, "VexEngineWindow");
    platform::RegisterString(module, 20, "Vex");
    DisplayOpenParams p{};
    p.flags = kOpenFormat8;
    p.instance = module;
    p.showCommand = SW_SHOW;
    DisplayDevice* d = nullptr;
    ASSERT_EQ(Open(p, &d), kStatusOk);
    EXPECT_EQ(d->target.width, 640);
    EXPECT_EQ(d->target.height, 480);
    // The handle is copied because d must not be read after Close, yet the test still has to ask
    // whether the window is gone.
    HWND own = d->state->window;
    ASSERT_TRUE(IsWindow(own));
    RECT client;
    GetClientRect(own, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_FALSE(d->flags & kDisplayCallerWindow);
    EXPECT_EQ(platform::CooperativeLevel(d->state->directDraw), 0x13u);
    EXPECT_TRUE(d->state->flags & kDisplayStateFlipChain);
    EXPECT_NE(d->state->palette, nullptr);  // created for the 8-bit display, attached later
    // A full-screen open registers its state as the engine's primary display. The close has to
    // clear that pointer again, because the state goes away with the device.
    EXPECT_EQ(engine->primaryDisplay, d->state);
    Close(d);
    EXPECT_FALSE(IsWindow(own));
    EXPECT_EQ(engine->primaryDisplay, nullptr);  // no dangling primary display
    platform::ClearStrings();
}

// The fixture's desktop is 16 bits deep and the request is for 8. A windowed device has to live
// with the desktop's depth, so the open fails, and the caller's window must survive the failure.
TEST_F(DisplayTest, WindowedOpenOnADesktopOfAnotherDepthFails) {
    DisplayOpenParams p{};
    p.flags = kOpenWindowed | kOpenFormat8;
    p.window = window;
    DisplayDevice* d = nullptr;
    EXPECT_EQ(Open(p, &d), kStatusDirectDrawFailed);
    EXPECT_EQ(d, nullptr);
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(DisplayTest, WindowedOpenHasAFrontABackAndAClipper) {
    DisplayOpenParams p{};
    p.flags = kOpenWindowed | kOpenFormat16;
    p.window = window;
    DisplayDevice* d = nullptr;
    ASSERT_EQ(Open(p, &d), kStatusOk);
    EXPECT_TRUE(d->flags & kDisplayWindowed);
    // The size comes from the window, which the fixture makes 320 by 240 without a border. The
    // pitch is in bytes: 320 pixels of 2 bytes make 640.
    EXPECT_EQ(d->target.width, 320);
    EXPECT_EQ(d->target.pitch, 640);
    EXPECT_NE(d->state->clipper, nullptr);
    EXPECT_NE(d->state->front, d->state->back);
    EXPECT_EQ(platform::CooperativeLevel(d->state->directDraw), static_cast<DWORD>(DDSCL_NORMAL));
}

// The expected channels of one 16-bit format. Each triple is width, mask, shift, so {6, 0x7E0, 5}
// is six bits moved up by five: 0x3F << 5 = 0x7E0.
struct Layout {
    bool is555;
    ChannelTriple red, green, blue;
};

class DisplayTriples : public DisplayTest, public ::testing::WithParamInterface<Layout> {};

// The open flags are the same for both formats and only the surface's pixel format differs, so a
// device that assumed one fixed layout would fail one of the two cases.
TEST_P(DisplayTriples, ComeFromTheSurfaceMasks) {
    const Layout& l = GetParam();
    DisplayDevice* d = OnSurface(Surface(64, 32, Format(16, l.is555)), kOpenFormat16);
    ASSERT_NE(d, nullptr);
    const RasterTarget& t = d->target;
    EXPECT_EQ((ChannelTriple{t.bits1, t.mask1, t.shift1}.mask), l.red.mask);
    EXPECT_EQ(t.bits1, l.red.width);
    EXPECT_EQ(t.shift1, l.red.shift);
    EXPECT_EQ(t.bits2, l.green.width);
    EXPECT_EQ(t.mask2, l.green.mask);
    EXPECT_EQ(t.shift2, l.green.shift);
    EXPECT_EQ(t.bits3, l.blue.width);
    EXPECT_EQ(t.mask3, l.blue.mask);
    EXPECT_EQ(t.shift3, l.blue.shift);
    // The state points at the device's own triples and holds no copy, so the address is compared.
    // Code that reads channels therefore sees whatever the target currently holds, and bits1 must
    // stay the first field of the run.
    EXPECT_EQ(d->state->channels, &t.bits1);
}

// The two layouts differ in red and green. With 5-6-5, red starts at bit 11; with 5-5-5, green
// loses a bit and red moves down to bit 10, giving 0x1F << 10 = 0x7C00.
INSTANTIATE_TEST_SUITE_P(Formats, DisplayTriples,
                         ::testing::Values(Layout{false, {5, 0xF800, 11}, {6, 0x7E0, 5}, {5, 0x1F, 0}},
                                           Layout{true, {5, 0x7C00, 10}, {5, 0x3E0, 5}, {5, 0x1F, 0}}));

// Three drivers are offered in order: the default one, one with the 3-D capability removed, and
// one that keeps it. The open must try the second, reject it and settle on the third, which shows
// in the driver text and in the number of objects created.
TEST_F(DisplayTest, EnumerationSkipsThePrimaryDriverAndTakesTheFirst3DOne) {
    platform::DirectDrawDriver flat = platform::DefaultDirectDrawDriver();
    flat.hasGuid = true;
    flat.guid = {1, 0, 0, {}};
    flat.name = "flat";
    flat.description = "No 3-D";
    flat.driverCaps.dwCaps &= ~DDCAPS_3D;
    platform::DirectDrawDriver card = platform::DefaultDirectDrawDriver();
    card.hasGuid = true;
    card.guid = {2, 0, 0, {}};
    card.name = "vex3dfx";
    card.description = "Vex accelerator";
    // This capability is what the two flags checked at the end depend on: video memory that is not
    // local, and page locking of textures.
    card.driverCaps.dwCaps2 = DDCAPS2_NONLOCALVIDMEM;
    platform::SetDirectDrawDrivers({platform::DefaultDirectDrawDriver(), flat, card});
    // The fixture has already created a DirectDraw object of its own, so the count is taken here
    // and only the difference is compared.
    int created = platform::DirectDrawCalls("DirectDrawCreate");
    DisplayOpenParams p{};
    p.flags = kOpenFormat16With3D | kOpenSizeFromBlock;
    p.width = 640;
    p.height = 480;
    p.window = window;
    DisplayDevice* d = nullptr;
    ASSERT_EQ(Open(p, &d), kStatusOk);
    ASSERT_NE(d->state->driverText, nullptr);
    EXPECT_STREQ(d->state->driverText, "vex3dfx:::Vex accelerator");
    EXPECT_EQ(platform::DirectDrawCalls("DirectDrawCreate") - created, 2);  // flat and card, never the primary
    EXPECT_TRUE(d->flags & kDisplayNonLocalVideo);
    EXPECT_TRUE(d->flags & kDisplayPageLockTextures);
    EXPECT_EQ(d->pixelClass, kPixelTrueColour3D);
}

// Covers three paths of the lock: a lost surface that can be restored, a lock on a device that is
// already locked, and a lost surface that cannot be restored.
TEST_F(DisplayTest, LostBackSurfaceIsRestoredAndLockedAgain) {
    DisplayOpenParams p{};
    p.flags = kOpenWindowed | kOpenFormat16;
    p.window = window;
    DisplayDevice* d = nullptr;
    ASSERT_EQ(Open(p, &d), kStatusOk);
    platform::LoseSurface(d->state->back);
    int locks = platform::DirectDrawCalls("Lock"), restores = platform::DirectDrawCalls("Restore");
    uint8_t* pixels = nullptr;
    ASSERT_EQ(DisplayDeviceLock(d, &pixels), kStatusOk);
    EXPECT_NE(pixels, nullptr);
    EXPECT_EQ(d->target.pixels, pixels);
    // The first DirectDraw lock fails on the lost surface and the second succeeds after the
    // restore, hence two calls for one DisplayDeviceLock.
    EXPECT_EQ(platform::DirectDrawCalls("Lock") - locks, 2);
    EXPECT_GE(platform::DirectDrawCalls("Restore") - restores, 1);
    uint8_t* again = nullptr;
    ASSERT_EQ(DisplayDeviceLock(d, &again), kStatusOk);
    EXPECT_EQ(again, pixels);
    EXPECT_EQ(platform::DirectDrawCalls("Lock") - locks, 2);  // no second DirectDraw lock
    // One unlock for each successful lock. The locked flag is checked only after the second, so
    // the test does not fix what the flag is in between.
    EXPECT_EQ(DisplayDeviceUnlock(d), kStatusOk);
    EXPECT_EQ(DisplayDeviceUnlock(d), kStatusOk);
    EXPECT_FALSE(d->state->flags & kDisplayStateLocked);

    platform::LoseSurface(d->state->back);
    // With Restore failing, the lock cannot be repeated with success. The device must report this
    // and must not keep its locked flag, or a later lock could take the surface for one already
    // held.
    platform::FailDirectDrawCall("Restore", DDERR_GENERIC, 2);
    EXPECT_EQ(DisplayDeviceLock(d, &pixels), kStatusLockFailed);
    EXPECT_FALSE(d->state->flags & kDisplayStateLocked);
}

TEST_F(DisplayTest, ASurfaceThatStaysBusyGivesUpInsteadOfHanging) {
    DisplayDevice* d = OnSurface(Surface(32, 16, Format(16)), kOpenFormat16);
    // More than a thousand million busy answers are queued (1 << 30), so the test can end only if
    // the device limits its own retries.
    platform::FailDirectDrawCall("Lock", DDERR_WASSTILLDRAWING, 1 << 30);
    uint8_t* pixels = nullptr;
    EXPECT_EQ(DisplayDeviceLock(d, &pixels), kStatusLockFailed);
}

// The surface is locked directly through DirectDraw first, behind the device's back. The device
// has to hand out the same pixels, and its unlock must not end a lock it did not take.
TEST_F(DisplayTest, LockOfASurfaceSomebodyHoldsLeavesTheirLock) {
    IDirectDrawSurface* s = Surface(32, 16, Format(16));
    DisplayDevice* d = OnSurface(s, kOpenFormat16);
    DDSURFACEDESC theirs{};
    // DirectDraw requires the caller to fill in the size of the description before a call that
    // receives one.
    theirs.dwSize = sizeof theirs;
    ASSERT_EQ(s->Lock(nullptr, &theirs, DDLOCK_WAIT, nullptr), DD_OK);
    uint8_t* pixels = nullptr;
    ASSERT_EQ(DisplayDeviceLock(d, &pixels), kStatusOk);
    EXPECT_EQ(pixels, theirs.lpSurface);
    EXPECT_EQ(DisplayDeviceUnlock(d), kStatusOk);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);  // still theirs to end
}

TEST_F(DisplayTest, CallerFrontWithoutBackIsASingleSurface) {
    IDirectDrawSurface* s = Surface(48, 24, Format(16));
    DisplayDevice* d = OnSurface(s, kOpenFormat16With3D);
    ASSERT_NE(d, nullptr);
    // With no back surface given, the front serves as both, and pointer equality is what makes it
    // a single surface. The test's surfaces carry the 3-D capability by default, which is why the
    // true colour 3-D class is expected further down.
    EXPECT_EQ(d->state->front, s);
    EXPECT_EQ(d->state->back, s);
    EXPECT_TRUE(d->flags & kDisplaySingleSurface);
    EXPECT_EQ(d->target.width, 48);
    EXPECT_EQ(d->target.height, 24);
    EXPECT_EQ(d->pixelClass, kPixelTrueColour3D);
    EXPECT_EQ(DisplayDeviceSwap(d), kStatusOk);
    // The sum is compared with zero and not with an earlier count, so opening the device must not
    // have flipped or copied either.
    EXPECT_EQ(platform::DirectDrawCalls("Flip") + platform::DirectDrawCalls("BltFast"), 0);
    // A surface without the 3-D capability makes a device without it.
    DisplayDevice* plain = OnSurface(Surface(8, 8, Format(16), DDSCAPS_OFFSCREENPLAIN), kOpenFormat16With3D);
    EXPECT_TRUE(plain->flags & kDisplayNo3D);
    EXPECT_EQ(plain->pixelClass, kPixelTrueColour);
}

// Opens through Open and not OnSurface, because OnSurface expects every open to succeed.
TEST_F(DisplayTest, SurfaceOfAnotherDepthThanAskedIsRefused) {
    DisplayDevice* d = nullptr;
    DisplayOpenParams p{};
    p.flags = kOpenCallerSurfaces | kOpenFormat16;
    p.window = window;
    p.front = Surface(16, 16, Format(8));
    EXPECT_EQ(Open(p, &d), kStatusUnsupported);
    EXPECT_EQ(d, nullptr);
}

// A second device borrows the state of the first. The test follows it through opening, a palette
// change, rebinding and closing, and then checks that the first can still lock and draw.
TEST_F(DisplayTest, SharedCloseReleasesNothingOfTheMainDevice) {
    IDirectDrawSurface* s = Surface(64, 64, Format(8));
    IDirectDrawPalette* palette = nullptr;
    PALETTEENTRY entries[256] = {};
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE, entries, &palette, nullptr), DD_OK);
    ASSERT_EQ(s->SetPalette(palette), DD_OK);
    // The surface holds its own reference once the palette is attached, so the test can drop its
    // own here.
    palette->Release();
    // OnSurface ors kOpenCallerSurfaces into the flags it is given, so the device is opened with
    // that bit whatever the mask removes here.
    DisplayDevice* main = OnSurface(s, 0x701001 & ~kOpenCallerSurfaces);
    ASSERT_NE(main, nullptr);

    DisplayOpenParams p{};
    p.flags = 0x3701003;
    p.window = window;
    p.directDraw = main->state->directDraw;
    p.sharedState = main->state;
    DisplayDevice* flir = nullptr;
    ASSERT_EQ(Open(p, &flir), kStatusOk);
    EXPECT_TRUE(flir->flags & kDisplayShared);
    EXPECT_TRUE(flir->flags & kDisplayOffscreen);
    EXPECT_EQ(engine->primaryDisplay, main->state);  // offscreen: not the primary display
    EXPECT_EQ(flir->target.bits1, 0);                // triples wait for a surface
    EXPECT_NE(flir->state->paletteEntries, main->state->paletteEntries);

    // Its palette work stays in its own copy.
    PALETTEENTRY before = main->state->paletteEntries[100];
    // Four bytes a colour, all 0x33. If both devices wrote to one table, entry 100 of the main
    // device would change as well.
    std::vector<uint8_t> colours(256 * 4, 0x33);
    EXPECT_EQ(DisplayDeviceSetPalette(flir, colours.data(), 256), kStatusOk);
    EXPECT_EQ(main->state->paletteEntries[100].peRed, before.peRed);

    // Bound to another surface, it draws there.
    IDirectDrawSurface* other = Surface(32, 32, Format(8));
    // An 8-bit surface needs a palette before it can be bound; without one DisplayDeviceSetSurface
    // answers kStatusNoPalette.
    ASSERT_EQ(other->SetPalette(main->state->palette), DD_OK);
    DisplaySurfaceBinding binding{flir, nullptr, other};
    ASSERT_EQ(DisplayDeviceSetSurface(&binding), kStatusOk);
    EXPECT_EQ(flir->state->back, other);
    EXPECT_TRUE(flir->flags & kDisplaySingleSurface);
    EXPECT_EQ(flir->target.width, 32);

    // Counted after the binding, so an equal count after the close means the shared device
    // released none of the DirectDraw, surface or palette objects it was using.
    int alive = platform::DirectDrawObjectsAlive();
    Close(flir);
    EXPECT_EQ(platform::DirectDrawObjectsAlive(), alive);
    uint8_t* pixels = nullptr;
    EXPECT_EQ(DisplayDeviceLock(main, &pixels), kStatusOk);
    EXPECT_EQ(DisplayDeviceUnlock(main), kStatusOk);
    EXPECT_EQ(DisplayDeviceClear(main, 3), kStatusOk);
    EXPECT_EQ(Pixel(s, 5, 5), 3u);
}

// The device is put on a DirectDraw object and surface that belong to a PrimaryBuffer, once in 16
// and once in 8 bits, and must report the size, pitch and memory of that buffer.
TEST_F(DisplayTest, OpenOnTheGraphicsLibrarysPrimaryBuffer) {
    struct Case {
        int bits;
        uint32_t flags;
        int32_t pixelClass;
    };
    for (Case c : {Case{16, 0x304001, kPixelTrueColour3D}, Case{8, 0x701001, kPixelIndexed}}) {
        PrimaryBuffer screen(320, 200, c.bits, true, true);
        DisplayOpenParams p{};
        p.flags = c.flags;
        p.window = window;
        p.directDraw = screen.DirectDraw();
        p.front = screen.Surface();
        DisplayDevice* d = nullptr;
        ASSERT_EQ(Open(p, &d), kStatusOk) << c.bits;
        // Each start value differs from the expected answer, so a getter that leaves its output
        // alone is noticed.
        int32_t pixelClass = -1, bits = 0, w = 0, h = 0, pitch = 0;
        DisplayDeviceGetPixelClass(d, &pixelClass);
        DisplayDeviceGetBitsPerPixel(d, &bits);
        DisplayDeviceGetSize(d, &w, &h);
        DisplayDeviceGetPitch(d, &pitch);
        EXPECT_EQ(pixelClass, c.pixelClass);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 200);
        EXPECT_EQ(pitch, screen.Pitch());
        EXPECT_TRUE(d->flags & kDisplaySingleSurface);
        if (c.bits == 16) {
            // The red mask tells the two 16-bit layouts apart: 0xF800 is 5-6-5, where 5-5-5 would
            // give 0x7C00. Green has shift 5 in both.
            EXPECT_EQ(d->target.mask1, 0xF800);
            EXPECT_EQ(d->target.shift2, 5);
            EXPECT_EQ(d->target.bits3, 5);
        } else {
            EXPECT_NE(d->state->palette, nullptr);
            EXPECT_TRUE(d->flags & kDisplayCallerPalette);
        }
        uint8_t* pixels = nullptr;
        ASSERT_EQ(DisplayDeviceLock(d, &pixels), kStatusOk);
        EXPECT_EQ(pixels, screen.GetMemoryPtr(true, true));
        DisplayDeviceUnlock(d);
        // The buffer is destroyed at the end of each pass, so the device must be closed before
        // that; leaving it to TearDown would close it after its surface had gone.
        Close(d);
    }
}

// No window is given and none may be made, in contrast to the full-screen open without a window.
// Nor may an offscreen device become the engine's primary display.
TEST_F(DisplayTest, OffscreenSingleSurfaceIsItsOwnFront) {
    DisplayOpenParams p{};
    p.flags = kOpenOffscreen | kOpenSingleSurface | kOpenSystemBack | kOpenColourKey | kOpenSizeFromBlock | kOpenFormat16;
    p.width = 100;
    p.height = 50;
    DisplayDevice* d = nullptr;
    ASSERT_EQ(Open(p, &d), kStatusOk);
    EXPECT_EQ(d->state->front, d->state->back);
    EXPECT_TRUE(d->flags & kDisplaySingleSurface);
    EXPECT_TRUE(d->flags & kDisplayOffscreen);
    EXPECT_EQ(d->state->window, nullptr);
    EXPECT_EQ(engine->primaryDisplay, nullptr);
    // Starts at 9 so that a 0 afterwards must come from the surface's colour key.
    DDCOLORKEY key{9, 9};
    EXPECT_EQ(d->state->back->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0u);
}

// Repeats a complete open while one allocation after another is refused, and checks after each
// failure that neither memory nor DirectDraw objects remain.
TEST_F(DisplayTest, EveryAllocationFailureOfAnOpenGivesOneAndLeavesNothing) {
    IDirectDrawSurface* s = Surface(16, 16, Format(16));
    int alive = platform::DirectDrawObjectsAlive();
    int made = EveryAllocationFails(
        [&] {
            DisplayOpenParams p{};
            p.flags = kOpenCallerSurfaces | kOpenFormat16;
            p.window = window;
            p.front = s;
            DisplayDevice* d = nullptr;
            EngineStatus st = DisplayDeviceOpen(engine, &d, &p);
            // The run closes its own device. The fixture's Open would keep it until TearDown, and
            // a run that succeeds would then leave blocks and objects behind.
            if (d) DisplayDeviceClose(d);
            return st;
        },
        [&](EngineStatus st, int live, int n) {
            EXPECT_EQ(st, kStatusNoMemory) << "allocation " << n;
            EXPECT_EQ(live, 0) << "allocation " << n;
            EXPECT_EQ(platform::DirectDrawObjectsAlive(), alive) << "allocation " << n;
        });
    // Guards against an empty pass: if hardly any allocations went through the failing allocator,
    // the checks above would have had little or nothing to test.
    EXPECT_GE(made, 3);
}

}  // namespace
