// A display device of pixel class 4 on a 5-6-5 surface of its own, for the
// engine's benchmarks.
#pragma once

#include "engine/display.h"
#include "engine/system.h"
#include "platform/ddraw.h"
#include "platform/user.h"

namespace enginebench {

// Opens a 1024 x 768 display device on an off-screen surface of its own, with a window that is not
// shown. The constructor makes the engine, the surface and the window before the device, because
// the open parameters carry the last two. A benchmark holds one Frame for its whole run and tests
// device() for null before timing.
inline constexpr int kWidth = 1024, kHeight = 768;

class Frame {
public:
    Frame() {
        EngineSystemCreate(&engine_);
        DirectDrawCreate(nullptr, &dd_, nullptr);
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = kWidth;
        d.dwHeight = kHeight;
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        d.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
        dd_->CreateSurface(&d, &surface_, nullptr);
        window_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
        DisplayOpenParams p{};
        p.flags = kOpenCallerSurfaces | kOpenFormat16;
        p.window = window_;
        p.front = surface_;
        DisplayDeviceOpen(engine_, &device_, &p);
    }
    // The device is closed while its surface and window still exist, and the engine it was opened
    // on goes last.
    ~Frame() {
        DisplayDeviceClose(device_);
        surface_->Release();
        dd_->Release();
        DestroyWindow(window_);
        EngineSystemDestroy(engine_);
    }
    DisplayDevice* device() { return device_; }
    EngineSystem* engine() { return engine_; }

private:
    EngineSystem* engine_ = nullptr;
    IDirectDraw* dd_ = nullptr;
    IDirectDrawSurface* surface_ = nullptr;
    HWND window_ = nullptr;
    DisplayDevice* device_ = nullptr;
};

}  // namespace enginebench
