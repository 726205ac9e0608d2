/*
 * Checks the display calls behind Buffer: opening a device, asking for modes, exclusive access,
 * the 16-bit pixel format and the DirectDraw surface of a primary. The tests first set up a
 * pretend display through the graphics and platform helpers, then call Buffer's static functions
 * and look at their results, the recorded state or the log. That state is global, so the fixture
 * resets it around each of its tests. The mode queries work only between CreateDD and DestroyDD.
 */
#include "platform/display.h"

#include <gtest/gtest.h>

#include <cstring>

#include "outside/graphics/headless.h"
#include "platform/ddraw.h"
#include "tests/outside/graphics/gfxtest.h"

namespace {

class Display : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Two separate resets, one for the recorded devices and calls and one for the desktop and its
    // modes. It runs before a test as well as after, so state left by tests outside this fixture
    // does not matter either.
    static void Reset() {
        graphics::ResetDisplay();
        platform::ResetDisplay();
    }
};

TEST_F(Display, IsResAvailAnswersFromTheModesOnOffer) {
    // A mode is offered only if width, height and depth all match one entry. 1024x768 exists at 16
    // bits, so the same size at 8 or 32 is refused.
    platform::SetDisplayModes({{640, 480, 8}, {800, 600, 16}, {1024, 768, 16}});
    Buffer::CreateDD(true);
    const struct {
        int w, h, bits;
        bool offered;
    } cases[] = {
        {1024, 768, 16, true}, {1024, 768, 8, false}, {800, 600, 16, true},    {800, 600, 8, false},
        {640, 480, 8, true},   {640, 480, 16, false}, {1280, 1024, 16, false}, {1024, 768, 32, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Buffer::IsResAvail(c.w, c.h, c.bits, false), c.offered) << c.w << "x" << c.h << "x" << c.bits;
    EXPECT_TRUE(Buffer::IsResAvail(1024, 768, 16, true)) << "the flag changes nothing";
}

TEST_F(Display, ModeQueriesNeedAnOpenDevice) {
    gfxtest::LogCapture log;
    // The -1 marks show that a failed query leaves the caller's variables alone.
    int w = -1, h = -1, bits = -1;
    EXPECT_FALSE(Buffer::IsResAvail(1024, 768, 16, false));
    EXPECT_FALSE(Buffer::GetDisplayMode(&w, &h, &bits));
    EXPECT_EQ(w, -1);
    EXPECT_TRUE(log.Has("WARNING: Buffer::IsResAvail without an open display device"));
    Buffer::CreateDD(true);
    // Closing the device has to bring back the refusal, so having opened one earlier is not
    // enough.
    Buffer::DestroyDD();
    EXPECT_FALSE(Buffer::IsResAvail(1024, 768, 16, false));
}

TEST_F(Display, GetDisplayModeReadsTheDesktopOrFails) {
    platform::SetDesktopMode({800, 600, 8});
    Buffer::CreateDD(true);
    int w = 0, h = 0, bits = 0;
    ASSERT_TRUE(Buffer::GetDisplayMode(&w, &h, &bits));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(bits, 8);
    // A desktop whose mode cannot be read.
    platform::SetDesktopMode({0, 0, 0});
    // Overwrites the values from the successful query, so that leftovers cannot pass for an
    // untouched result.
    w = h = bits = -1;
    EXPECT_FALSE(Buffer::GetDisplayMode(&w, &h, &bits));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(bits, -1);
}

TEST_F(Display, CreateDDOpensTheSpecifiedDeviceOrThePrimaryDriver) {
    graphics::SetDevices({{"Voodoo Graphics", DEVHW_HARDWARE}, {"RGB Emulation", DEVHW_SOFTWARE}});
    // With true the primary display driver is opened, which is recorded as an empty device name.
    Buffer::CreateDD(true);
    EXPECT_TRUE(graphics::Display().open);
    EXPECT_EQ(graphics::Display().device, "");
    // Differs from the listed name only in case and must still find "Voodoo Graphics".
    std::strcpy(Buffer::specifiedDev, "voodoo graphics");
    Buffer::CreateDD(false);
    EXPECT_EQ(graphics::Display().device, "Voodoo Graphics");
    gfxtest::LogCapture log;
    std::strcpy(Buffer::specifiedDev, "Permedia");
    // An unknown name does not fail the call. The primary driver is opened instead and the log
    // names the device that was missing.
    Buffer::CreateDD(false);
    EXPECT_EQ(graphics::Display().device, "");
    EXPECT_TRUE(log.Has("WARNING: display device \"Permedia\" not found, using the primary display driver"));
    // Fills the whole array, so a search for the end of the string finds none inside it. The check
    // is that CreateDD still ends up with an open device.
    std::memset(Buffer::specifiedDev, 'x', sizeof Buffer::specifiedDev);  // no terminator at all
    Buffer::CreateDD(false);
    EXPECT_TRUE(graphics::Display().open);
}

TEST_F(Display, EnumAvailableDevicesReportsEachDeviceInOrder) {
    // Static because the callback is a lambda without captures and could not reach a local. It is
    // cleared before each enumeration, as the callback only appends.
    static std::vector<std::pair<std::string, DEVHWMODE>> seen;
    seen.clear();
    auto collect = [](const char* name, DEVHWMODE mode) { seen.emplace_back(name, mode); };
    // Without SetDevices there is one default device. An empty list set explicitly, as further
    // down, means none at all.
    EXPECT_EQ(Buffer::EnumAvailableDevices(collect), 1);
    EXPECT_EQ(seen.at(0).first, graphics::kDefaultDevice);
    graphics::SetDevices({{"A", DEVHW_SOFTWARE}, {"B", DEVHW_HARDWARE}});
    seen.clear();
    EXPECT_EQ(Buffer::EnumAvailableDevices(collect), 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::pair<std::string, DEVHWMODE>{"A", DEVHW_SOFTWARE}));
    EXPECT_EQ(seen[1], (std::pair<std::string, DEVHWMODE>{"B", DEVHW_HARDWARE}));
    graphics::SetDevices({});
    seen.clear();
    EXPECT_EQ(Buffer::EnumAvailableDevices(collect), 0);
    EXPECT_TRUE(seen.empty());
}

// The calls of a front end followed by a flight, as the program makes them.
TEST_F(Display, CallsAreRecordedInOrderWithTheirState) {
    // Not a real window. The test only checks that the same value comes back in ddWnd and is gone
    // after DestroyDD.
    auto window = reinterpret_cast<HWND>(0x1234);
    Buffer::WindowsGetSysColors();
    Buffer::WindowsSetSystemPaletteUse(2);
    Buffer::CreateDD(true);
    Buffer::SetDDAccess(window, true);
    EXPECT_EQ(Buffer::ddWnd, window);
    EXPECT_TRUE(graphics::Display().exclusive);
    EXPECT_EQ(graphics::Display().systemPaletteUse, 2);
    Buffer::ForceGDI(true);
    EXPECT_TRUE(Buffer::GDIForced());
    Buffer::SetDDAccess(Buffer::ddWnd, false);
    Buffer::DestroyDD();
    EXPECT_EQ(Buffer::ddWnd, nullptr);
    EXPECT_FALSE(graphics::Display().open);
    Buffer::WindowsSetSystemPaletteUse(1);
    Buffer::WindowsSetSysColors();
    // Only calls that change something are in the list. The GDIForced query made in between leaves
    // no entry, and the arguments are part of the recorded text.
    const std::vector<std::string> expected = {
        "WindowsGetSysColors", "WindowsSetSystemPaletteUse(2)",
        "CreateDD(true)",      "SetDDAccess(true)",
        "ForceGDI(true)",      "SetDDAccess(false)",
        "DestroyDD",           "WindowsSetSystemPaletteUse(1)",
        "WindowsSetSysColors",
    };
    EXPECT_EQ(graphics::DisplayCalls(), expected);
}

TEST_F(Display, SixteenBitFormatComesFromTheDisplay) {
    graphics::SetDisplayFormat16(kFormat555);
    PrimaryBuffer screen(4, 4, 16, false, false);
    EXPECT_EQ(screen.Format(), kFormat555);
    EXPECT_EQ(Buffer::CheckFormat(), kFormat555);
    Palette palette = gfxtest::Ramp();
    // Switches the palette to the screen's 5-5-5 format before the image is blitted through it.
    palette.SwapFormat(Buffer::CheckFormat());
    MemoryBuffer image(1, 1, 8);
    gfxtest::Put(image, 0, 0, 40);
    image.SetPalette(&palette);
    image.SetTarget(&screen);
    image.Blit();
    EXPECT_EQ(gfxtest::At16(screen, 0, 0), PackPixel(kFormat555, 40, 215, 20));
    // The new setting applies to buffers created from now on, which is why a fresh one is made to
    // check it.
    graphics::SetDisplayFormat16(kFormat565);
    MemoryBuffer later(1, 1, 16);
    EXPECT_EQ(later.Format(), kFormat565);
}

}  // namespace

namespace {

TEST(PrimaryBufferSurface, HandsOutADirectDrawSurfaceOverItsPixels) {
    for (int bits : {8, 16}) {
        PrimaryBuffer screen(32, 16, bits, true, true);
        Palette palette;
        // One recognisable entry, whose green value 20 is read back through the DirectDraw palette
        // below.
        palette.SetEntry(3, {10, 20, 30, 0});
        screen.SetPalette(&palette);
        IDirectDrawSurface* surface = screen.Surface();
        ASSERT_NE(surface, nullptr);
        ASSERT_NE(screen.DirectDraw(), nullptr);
        DDSURFACEDESC d{};
        // DirectDraw needs the size filled in by the caller before Lock, as it identifies the
        // version of the structure.
        d.dwSize = sizeof d;
        ASSERT_EQ(surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        // The surface has to expose the buffer's own memory and not a copy, so that drawing
        // through either one reaches the same pixels.
        EXPECT_EQ(d.lpSurface, screen.GetMemoryPtr(true, true));
        EXPECT_EQ(d.dwWidth, 32u);
        EXPECT_EQ(d.lPitch, screen.Pitch());
        EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, static_cast<DWORD>(bits));
        EXPECT_TRUE(d.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
        ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
        IDirectDrawSurface2* second = nullptr;
        // QueryInterface, GetDDInterface and GetPalette each hand out a counted reference, so each
        // pointer obtained here needs its own Release.
        ASSERT_EQ(surface->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&second)), DD_OK);
        IDirectDraw* owner = nullptr;
        ASSERT_EQ(second->GetDDInterface(reinterpret_cast<void**>(&owner)), DD_OK);
        EXPECT_EQ(owner, screen.DirectDraw());
        owner->Release();
        second->Release();
        IDirectDrawPalette* ddPalette = nullptr;
        if (bits == 8) {
            ASSERT_EQ(surface->GetPalette(&ddPalette), DD_OK);
            PALETTEENTRY e{};
            ddPalette->GetEntries(0, 3, 1, &e);
            EXPECT_EQ(e.peGreen, 20);
            ddPalette->Release();
        } else {
            // At 16 bits the surface reports no palette, even though SetPalette was called on the
            // buffer above.
            EXPECT_EQ(surface->GetPalette(&ddPalette), DDERR_NOPALETTEATTACHED);
        }
    }
    // Both screens are gone by now, so a count above zero would mean that some reference was not
    // released.
    EXPECT_EQ(platform::DirectDrawObjectsAlive(), 0);
}

}  // namespace
