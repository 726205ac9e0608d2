// Presenting a 1024x768 8-bit frame: the palette conversion alone, the
// whole present into an SDL window (conversion and upload; needs DISPLAY),
// and a memcpy of the converted pixels as the baseline.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/sdldev.h"

namespace {

// Times three ways of handling one 1024x768 frame: copying pixels already converted, converting
// palette indices to 32-bit pixels, and presenting the indexed picture to a window. The last two
// use the same Frame, so the gap between them is what presenting costs beyond conversion.
constexpr int kW = 1024, kH = 768;

struct Frame {
    std::vector<BYTE> pixels = std::vector<BYTE>(static_cast<size_t>(kW) * kH);
    platform::Picture picture;
    Frame() {
        // The i >> 10 term is the row number. Without it all rows would be equal, since 1024 * 131
        // is a multiple of 256.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i * 131 + (i >> 10));
        picture.width = kW;
        picture.height = kH;
        picture.bits = 8;
        picture.pitch = kW;
        // Points into this Frame's own vector, so a copied Frame would still refer to the
        // original's pixels.
        picture.pixels = pixels.data();
        picture.hasPalette = true;
        for (int i = 0; i < 256; ++i) picture.palette[i] = {BYTE(i), BYTE(i * 3), BYTE(255 - i), 0};
    }
};

void BM_MemcpyConverted(benchmark::State& state) {
    std::vector<uint32_t> from(static_cast<size_t>(kW) * kH, 0x12345678), to(from.size());
    for (auto _ : state) {
        // Four bytes a pixel, 3,145,728 in all, the same amount the conversion writes.
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyConverted);

void BM_PaletteConversion(benchmark::State& state) {
    Frame f;
    std::vector<uint32_t> out(static_cast<size_t>(kW) * kH);
    for (auto _ : state) {
        platform::sdl::ToArgb(f.picture, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaletteConversion);

void BM_PresentToWindow(benchmark::State& state) {
    platform::devices::Backends b;
    std::string why;
    if (!platform::sdl::Open(b, why)) {
        state.SkipWithError(("no window: " + why).c_str());
        // After SkipWithError this loop runs no iterations.
        for (auto _ : state) {
        }
        return;
    }
    Frame f;
    for (auto _ : state) b.display->Present(f.picture);
}
BENCHMARK(BM_PresentToWindow);

}  // namespace

BENCHMARK_MAIN();
