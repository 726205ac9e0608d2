// A render context on a memory display device, for the render context tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/alloc.h"
#include "engine/display.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/system.h"
#include "engine/tscene.h"
#include "platform/d3d.h"
#include "platform/ddraw.h"
#include "platform/user.h"
#include "raster/enginemem.h"

namespace enginetest {

// An allocator table that gives nothing, for the life of the object.
class RefuseAll {
public:
    RefuseAll() : scope_(Table()) {}

private:
    static EngineAllocator Table() {
        return {[](size_t) -> void* { return nullptr; }, [](size_t, size_t) -> void* { return nullptr; },
                [](void*, size_t) -> void* { return nullptr; }, [](void*) {}};
    }
    EngineAllocatorScope scope_;
};

// A display device opened on a surface over a buffer of the test's own:
// 8-bit indexed (class 0) or 16-bit 5-6-5 without a 3-D device (class 4).
struct MemoryDevice {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;  // red, green, blue, unused
    IDirectDraw* directDraw = nullptr;
    IDirectDrawSurface* surface = nullptr;
    HWND window = nullptr;
    DisplayDevice* opened = nullptr;
    DisplayDevice& device;

    MemoryDevice(EngineSystem* engine, int pixelClass, int width, int height)
        : device(*Open(engine, pixelClass, width, height)) {}
    ~MemoryDevice() {
        platform::ResetDirect3D();
        // A context that outlives its device in a test forgets it first.
        if (opened && opened->renderContext) opened->renderContext->device = nullptr;
        DisplayDeviceClose(opened);
        surface->Release();
        directDraw->Release();
        DestroyWindow(window);
    }
    MemoryDevice(const MemoryDevice&) = delete;
    MemoryDevice& operator=(const MemoryDevice&) = delete;

    // Installs the colours, given as red, green, blue triples.
    void SetPalette(const std::vector<uint8_t>& rgb) {
        palette.clear();
        for (size_t i = 0; i + 2 < rgb.size(); i += 3) palette.insert(palette.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 0});
        EXPECT_EQ(DisplayDeviceSetPalette(opened, palette.data(), int32_t(palette.size() / 4)), kStatusOk);
    }
    void SetDriverText(const char* text) {
        EngineFree(device.state->driverText);
        device.state->driverText = nullptr;
        if (!text) return;
        device.state->driverText = static_cast<char*>(EngineMallocZeroed(std::strlen(text) + 1, 1));
        std::memcpy(device.state->driverText, text, std::strlen(text));
    }

private:
    DisplayDevice* Open(EngineSystem* engine, int pixelClass, int width, int height) {
        // The software contexts these tests look at: DirectDraw offers no
        // Direct3D, so no device is ever made.
        platform::Direct3DConfig noDirect3D = platform::DefaultDirect3DConfig();
        noDirect3D.offered = false;
        platform::SetDirect3DConfig(noDirect3D);
        int bits = pixelClass == kPixelIndexed ? 8 : 16;
        int pitch = width * bits / 8;
        pixels.assign(size_t(pitch) * height, 0);
        EXPECT_EQ(DirectDrawCreate(nullptr, &directDraw, nullptr), DD_OK);
        window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                                 nullptr, nullptr);
        DDPIXELFORMAT format{};
        format.dwSize = sizeof format;
        format.dwFlags = DDPF_RGB | (bits == 8 ? DDPF_PALETTEINDEXED8 : 0);
        format.dwRGBBitCount = DWORD(bits);
        if (bits == 16) format.dwRBitMask = 0xF800, format.dwGBitMask = 0x07E0, format.dwBBitMask = 0x001F;
        EXPECT_EQ(platform::CreateSurfaceOver(directDraw, pixels.data(), width, height, pitch, format,
                                              DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, &surface),
                  DD_OK);
        if (bits == 8) {
            // An 8-bit surface of the caller's comes with its palette.
            PALETTEENTRY entries[256] = {};
            IDirectDrawPalette* surfacePalette = nullptr;
            EXPECT_EQ(directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE, entries, &surfacePalette, nullptr),
                      DD_OK);
            surface->SetPalette(surfacePalette);
            surfacePalette->Release();
        }
        DisplayOpenParams p{};
        p.flags = kOpenCallerSurfaces | kOpenSizeFromBlock | (bits == 8 ? kOpenFormat8 : kOpenFormat16);
        p.width = width;
        p.height = height;
        p.window = window;
        p.front = surface;
        EXPECT_EQ(DisplayDeviceOpen(engine, &opened, &p), kStatusOk);
        return opened;
    }
};

// A camera node with the defaults of a new camera.
struct TestCamera {
    SceneNode node{};
    CameraData data{};

    TestCamera() {
        node.type = kNodeCamera;
        node.typeData = &data;
        Matrix44Identity(&node.matrix);
        data.viewAngle = 40.0f;
        data.aspect = 1.0f;
        data.nearDistance = 0.001f;
        data.farDistance = 1.0f;
        data.nominalFar = 1.0f;
        data.windowX1 = data.windowY1 = 1.0f;
        data.windowX0 = data.windowY0 = -1.0f;
    }
};

// An engine root and a context, destroyed in order.
class ContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(EngineSystemCreate(&engine_), kStatusOk);
        ASSERT_EQ(RenderContextCreate(engine_, &context_), kStatusOk);
    }
    void TearDown() override {
        RenderContextDestroy(context_);
        EngineSystemDestroy(engine_);
    }

    EngineSystem* engine_ = nullptr;
    RenderContext* context_ = nullptr;
};

}  // namespace enginetest
