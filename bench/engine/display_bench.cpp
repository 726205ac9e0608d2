// A frame's clear and lock of a 1024 x 768 16-bit display device, beside a
// plain memset of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/display.h"
#include "engine/system.h"
#include "platform/ddraw.h"
#include "platform/user.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr double kPixels = double{kWidth} * kHeight;

// A device of pixel class 4 on a 5-6-5 surface of its own.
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
    ~Frame() {
        DisplayDeviceClose(device_);
        surface_->Release();
        dd_->Release();
        DestroyWindow(window_);
        EngineSystemDestroy(engine_);
    }
    DisplayDevice* device() { return device_; }

private:
    EngineSystem* engine_ = nullptr;
    IDirectDraw* dd_ = nullptr;
    IDirectDrawSurface* surface_ = nullptr;
    HWND window_ = nullptr;
    DisplayDevice* device_ = nullptr;
};

void Pixels(benchmark::State& state) {
    state.counters["pixels"] = benchmark::Counter(kPixels, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DisplayDeviceClear(benchmark::State& state) {
    Frame frame;
    if (!frame.device()) return state.SkipWithError("no device");
    for (auto _ : state) benchmark::DoNotOptimize(DisplayDeviceClear(frame.device(), 0x40608000));
    Pixels(state);
}
BENCHMARK(BM_DisplayDeviceClear);

void BM_MemsetFrame(benchmark::State& state) {
    std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 2);
    for (auto _ : state) {
        std::memset(frame.data(), 0x42, frame.size());
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(BM_MemsetFrame);

void BM_DisplayDeviceLockUnlock(benchmark::State& state) {
    Frame frame;
    if (!frame.device()) return state.SkipWithError("no device");
    uint8_t* pixels = nullptr;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DisplayDeviceLock(frame.device(), &pixels));
        benchmark::DoNotOptimize(DisplayDeviceUnlock(frame.device()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DisplayDeviceLockUnlock);

}  // namespace
BENCHMARK_MAIN();
