// A frame's clear and lock of a 1024 x 768 16-bit display device, beside a
// plain memset of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/engine/benchdevice.h"
#include "engine/display.h"
#include "engine/system.h"
#include "platform/ddraw.h"
#include "platform/user.h"

namespace {

using enginebench::Frame;
using enginebench::kWidth;
using enginebench::kHeight;
// Compares clearing and locking a display device with a memset of a frame of equal size. The
// device benchmarks each open their own Frame outside the timed loop and skip with an error if it
// has no device. Clear and memset report through Pixels, so their figures share a unit; the lock
// reports calls.
constexpr double kPixels = double{kWidth} * kHeight;

void Pixels(benchmark::State& state) {
    // This counter kind multiplies the value by the iterations and divides by the time, so the
    // pixels of one frame become pixels per second.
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
    // Two bytes per pixel: 1024 * 768 * 2 = 1572864 bytes.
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
