// Full-screen blits and presents, the per-frame work of the flight screens.
#include <benchmark/benchmark.h>

#include "outside/graphics/graphics.h"

namespace {

// Times two full-screen jobs on 16-bit screens, each reported in pixels per second: drawing a
// 640x480 8-bit picture through its palette, and clearing then presenting a 1024x768 screen.
// Buffers, palette and rectangles are set up before the loop, so only the drawing calls are timed.
void Blit8To16Fullscreen(benchmark::State& state) {
    Palette palette(256);
    for (int i = 0; i < 256; ++i) palette.SetEntry(i, {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 0});
    PrimaryBuffer screen(640, 480, 16, false, false);
    MemoryBuffer picture(640, 480, 8);
    auto* p = static_cast<uint8_t*>(picture.GetMemoryPtr(true, true));
    for (int i = 0; i < 640 * 480; ++i) p[i] = static_cast<uint8_t>(i * 7);
    picture.SetPalette(&palette);
    picture.SetTarget(&screen);
    picture.SetSrcRect(0, 0, 640, 480);
    picture.SetDestRect(0, 0, 640, 480);
    for (auto _ : state) {
        picture.Blit();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(Blit8To16Fullscreen)->Unit(benchmark::kMicrosecond);

void ClearAndPresent16(benchmark::State& state) {
    PrimaryBuffer screen(1024, 768, 16, false, false);
    uint32_t colour = 0;
    for (auto _ : state) {
        // The colour changes every frame and wraps within 16 bits. The time reported covers the
        // clear and the present together.
        screen.Clear(colour++ & 0xFFFF);
        screen.Blit();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(ClearAndPresent16)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
