// What the display device tests share: a fresh DirectDraw and display, an
// engine root, caller surfaces and a window.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/display.h"
#include "engine/system.h"
#include "platform/ddraw.h"
#include "platform/display.h"
#include "platform/user.h"
#include "tests/platform/surface.h"

namespace disptest {

// An 8-bit format is marked as palette indexed and keeps zero masks. Any other depth gets 16-bit
// masks, 5-6-5 unless is555 is set.
inline DDPIXELFORMAT Format(int bits, bool is555 = false) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_RGB;
    f.dwRGBBitCount = static_cast<DWORD>(bits);
    if (bits == 8) {
        f.dwFlags |= DDPF_PALETTEINDEXED8;
    } else {
        f.dwRBitMask = is555 ? 0x7C00 : 0xF800;
        f.dwGBitMask = is555 ? 0x03E0 : 0x07E0;
        f.dwBBitMask = 0x001F;
    }
    return f;
}

// Gives each test a new engine, DirectDraw object and window, and keeps lists of the devices and
// surfaces it makes. TearDown clears those lists' contents and then checks that no DirectDraw
// object is left, so a missing release in a test or in the engine fails that test.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetDirectDraw();
        platform::ResetDisplay();
        platform::SetDesktopMode({1024, 768, 16});
        ASSERT_EQ(EngineSystemCreate(&engine), kStatusOk);
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        // A popup without a border has a client area of the full 320 by 240, the size a windowed
        // device takes over.
        window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // Devices go first, because they may still use the surfaces, the DirectDraw object and the
        // engine; the engine's primary display pointer, for one, is cleared by a close. The live
        // count is read only after the last release.
        for (DisplayDevice* d : devices) DisplayDeviceClose(d);
        for (IDirectDrawSurface* s : surfaces) s->Release();
        dd->Release();
        EXPECT_EQ(platform::DirectDrawObjectsAlive(), 0) << "DirectDraw objects leaked";
        DestroyWindow(window);
        EngineSystemDestroy(engine);
        platform::ResetDirectDraw();
        platform::ResetDisplay();
        platform::SetRefuseNoTearing(false);
    }

    // An offscreen surface of the test's own, released at the end.
    IDirectDrawSurface* Surface(int width, int height, const DDPIXELFORMAT& format,
                                DWORD caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE) {
        IDirectDrawSurface* s = ddtest::MakeSurface(dd, width, height, format, caps);
        // A failed creation is not recorded, so TearDown can release every entry without a null
        // check.
        if (s) surfaces.push_back(s);
        return s;
    }

    // Takes the block by value and lists the device for TearDown. On failure the caller gets
    // whatever DisplayDeviceOpen left in d, so tests can check that it is null.
    EngineStatus Open(DisplayOpenParams p, DisplayDevice** out = nullptr) {
        DisplayDevice* d = nullptr;
        EngineStatus st = DisplayDeviceOpen(engine, &d, &p);
        if (d) devices.push_back(d);
        if (out) *out = d;
        return st;
    }
    // A device on a surface of the caller's (front only), as the world view opens one.
    DisplayDevice* OnSurface(IDirectDrawSurface* front, uint32_t flags) {
        DisplayOpenParams p{};
        p.flags = flags | kOpenCallerSurfaces;
        p.window = window;
        p.front = front;
        DisplayDevice* d = nullptr;
        // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
        // value. After a failed open the caller may therefore receive null.
        EXPECT_EQ(Open(p, &d), kStatusOk);
        return d;
    }
    void Close(DisplayDevice* d) {
        // Taken off the list first, or TearDown would close the same device a second time.
        std::erase(devices, d);
        DisplayDeviceClose(d);
    }

    static uint32_t Pixel(IDirectDrawSurface* s, int x, int y) {
        platform::Picture p = platform::ImageOf(s);
        // The pitch is in bytes while x counts pixels, so only x is scaled. Two-byte pixels are
        // stored low byte first: 00 F8 reads as 0xF800.
        const BYTE* at = p.pixels + y * p.pitch + x * (p.bits / 8);
        return p.bits == 8 ? at[0] : static_cast<uint32_t>(at[0] | at[1] << 8);
    }
    static int Count(IDirectDrawSurface* s, uint32_t value) {
        platform::Picture p = platform::ImageOf(s);
        int n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) n += Pixel(s, x, y) == value;
        return n;
    }

    EngineSystem* engine = nullptr;
    IDirectDraw* dd = nullptr;
    HWND window = nullptr;
    std::vector<DisplayDevice*> devices;
    std::vector<IDirectDrawSurface*> surfaces;
};

}  // namespace disptest
