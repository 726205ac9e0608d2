// What the Direct3D tests share: the software OpenGL driver, a DirectDraw
// object, 16-bit render targets and texture surfaces, a device and its
// viewport over a target, and vertices.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/d3d.h"
#include "tests/platform/surface.h"

namespace d3dtest {

// Mesa's llvmpipe draws the same pixels on every machine.
inline const bool kSoftwareDriver = (setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1), true);

inline DDPIXELFORMAT Rgb565() { return platform::TextureFormat565(); }
// Starts from the 5-6-5 format and moves red to bits 10-14 and green to bits 5-9. The other fields
// stay as they were, so bit 15 belongs to neither mask.
inline DDPIXELFORMAT Rgb555() {
    DDPIXELFORMAT f = platform::TextureFormat565();
    f.dwRBitMask = 0x7C00;
    f.dwGBitMask = 0x03E0;
    return f;
}

// A D3DTLVERTEX is already in screen coordinates, so no transform applies. Depth is fixed at 0,
// and rhw 1 means no perspective. The alpha of specular is the fog factor, and 0xFF means no fog.
inline D3DTLVERTEX Vertex(float x, float y, D3DCOLOR colour = 0xFFFFFFFF, float u = 0, float v = 0,
                          D3DCOLOR specular = 0xFF000000, float rhw = 1) {
    return {x, y, 0, rhw, colour, specular, u, v};
}

// Scales 0..255 channels with rounding to nearest: 128 gives (128 * 31 + 127) / 255 = 16 for red.
// A larger input would spill into the neighbouring field.
inline uint16_t Pack565(int r, int g, int b) {
    auto q = [](int c, int top) { return static_cast<uint16_t>((c * top + 127) / 255); };
    return static_cast<uint16_t>(q(r, 31) << 11 | q(g, 63) << 5 | q(b, 31));
}

class Direct3DTest : public ::testing::Test {
protected:
    // DirectDraw is created before the skip, because TearDown still runs after a skipped SetUp and
    // releases dd.
    void SetUp() override {
        platform::ResetDirectDraw();
        platform::ResetDirect3D();
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        if (!platform::Direct3DDrawingAvailable()) GTEST_SKIP() << "no OpenGL drawing on this machine";
        ASSERT_EQ(dd->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&d3d)), DD_OK);
    }
    void TearDown() override {
        // These stay null in a test that was skipped or never called Open.
        if (viewport) viewport->Release();
        if (device) device->Release();
        for (IUnknown* o : objects) o->Release();
        if (d3d) d3d->Release();
        dd->Release();
        // A reference that a test forgot to release shows up here, before the resets.
        EXPECT_EQ(platform::Direct3DObjectsAlive(), 0);
        EXPECT_EQ(platform::DirectDrawObjectsAlive(), 0);
        platform::ResetDirect3D();
        platform::ResetDirectDraw();
    }

    // The fixture owns the surface and releases it in TearDown, so a test must not release it too.
    IDirectDrawSurface* Surface(int width, int height, const DDPIXELFORMAT& format, DWORD caps) {
        IDirectDrawSurface* s = ddtest::MakeSurface(dd, width, height, format, caps);
        if (s) objects.push_back(s);
        return s;
    }
    IDirectDrawSurface* Target(int width, int height, const DDPIXELFORMAT& format = Rgb565()) {
        return Surface(width, height, format, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    }
    // A HAL device drawing into the target through a viewport over all of it.
    void Open(IDirectDrawSurface* target) {
        platform::SurfaceMemory m;
        platform::SurfaceMemoryOf(target, m);
        ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target, &device), DD_OK);
        ASSERT_EQ(d3d->CreateViewport(&viewport, nullptr), DD_OK);
        ASSERT_EQ(device->AddViewport(viewport), DD_OK);
        // Zero origin and the target's full size, the same size for the clip volume, and depth 0
        // to 1. AddViewport has to come first, since a device accepts only its own viewports as
        // current.
        D3DVIEWPORT2 v{sizeof v, 0, 0, DWORD(m.width), DWORD(m.height), 0, 0, float(m.width), float(m.height), 0, 1};
        ASSERT_EQ(viewport->SetViewport2(&v), DD_OK);
        ASSERT_EQ(device->SetCurrentViewport(viewport), DD_OK);
        this->target = target;
    }
    // Needs Open first, and a vertex count that is a multiple of three.
    void Triangles(std::vector<D3DTLVERTEX> v) {
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, v.data(), DWORD(v.size()), D3DDP_WAIT), DD_OK);
    }
    // Two triangles over [x0, x1) x [y0, y1), both clockwise on the screen.
    void Rect(float x0, float y0, float x1, float y1, D3DCOLOR colour) {
        Triangles({Vertex(x0, y0, colour), Vertex(x1, y0, colour), Vertex(x1, y1, colour), Vertex(x0, y0, colour),
                   Vertex(x1, y1, colour), Vertex(x0, y1, colour)});
    }
    // The target's pixels, read through a lock.
    std::vector<uint16_t> Pixels(IDirectDrawSurface* surface = nullptr) {
        // The result is packed without the pitch's padding, so pixel (x, y) is at y * width + x.
        // The surface must have 16-bit pixels.
        surface = surface ? surface : target;
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        EXPECT_EQ(surface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        std::vector<uint16_t> out;
        for (DWORD y = 0; y < d.dwHeight; ++y) {
            auto* row = reinterpret_cast<const uint16_t*>(static_cast<BYTE*>(d.lpSurface) + y * d.lPitch);
            out.insert(out.end(), row, row + d.dwWidth);
        }
        surface->Unlock(nullptr);
        return out;
    }
    // The value is a raw pixel in the surface's own format, such as one from Pack565, not a
    // D3DCOLOR.
    void Fill(IDirectDrawSurface* surface, uint16_t value) {
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = value;
        ASSERT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }

    IDirectDraw* dd = nullptr;
    IDirect3D2* d3d = nullptr;
    IDirect3DDevice2* device = nullptr;
    IDirect3DViewport2* viewport = nullptr;
    IDirectDrawSurface* target = nullptr;
    // Released in the order they were added; anything pushed here hands its reference to the
    // fixture.
    std::vector<IUnknown*> objects;
};

}  // namespace d3dtest
