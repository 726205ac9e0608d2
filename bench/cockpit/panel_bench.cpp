// The attitude ball's per-frame drawing for a 128-pixel placement in 8 and
// 16 bits, beside the rasterizer benchmark's plain span loop (a texel and a
// palette lookup a pixel) over the ball's 128 x 128 square; the buttons'
// per-frame update over panels 0-10.
#include <benchmark/benchmark.h>

#include <vector>

#include "cockpit/buttons.h"
#include "cockpit/flightball.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/headless.h"
#include "outside/graphics/palette.h"
#include "render/rendman.h"
#include "tests/cockpit/cockpittest.h"
#include "tools/cockpit/cockpitwriter.h"

namespace {

// Measures the attitude ball and the panel buttons separately, with a plain texture loop as the
// ball's yardstick. The loop and the ball both report kPixels, 16384, items a frame, so their
// rates compare directly; the button run reports time only. For the ball, the global palette and
// 16-bit format are set before the instrument is built from two hemisphere maps.
constexpr int kSide = 128;
constexpr int64_t kPixels = int64_t{kSide} * kSide;

void BM_ScalarTexturedSpan128(benchmark::State& state) {
    std::vector<uint8_t> texels(static_cast<size_t>(kPixels));
    std::vector<uint16_t> palette(256), pixels(static_cast<size_t>(kPixels));
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 7 + i / 128);
    // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535.
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = uint16_t(i * 257);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pixels.data());
        for (int y = 0; y < kSide; ++y) {
            uint16_t* out = pixels.data() + size_t(y) * kSide;
            // Both coordinates are 16.16 fixed point: a row starts a quarter texel further down in
            // v, and each pixel moves a quarter texel in u and 1/256 in v.
            uint32_t u = 0, v = uint32_t(y) << 14;
            for (int x = 0; x < kSide; ++x) {
                // The masks wrap both coordinates at 128, keeping the index inside the 16384
                // texels; v picks the row and u the column.
                out[x] = palette[texels[((v >> 16) & 127) << 7 | ((u >> 16) & 127)]];
                u += 0x4000;
                v += 0x100;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_ScalarTexturedSpan128);

HemisphereMap Map(bool upper) {
    const std::vector<uint8_t> bytes = cockpitwriter::BallMap(upper);
    HemisphereMap map;
    const char* reason = "";
    flightball::ParseMap(bytes.data(), bytes.size(), map, &reason);
    return map;
}

void BallBench(benchmark::State& state, int bits) {
    Palette palette;
    for (int i = 0; i < 256; ++i) palette.SetEntry(i, {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    g_FlightPalette = &palette;
    graphics::SetDisplayFormat16(kFormat565);
    // Declared before the ball, which receives their addresses, so they are destroyed after it.
    const HemisphereMap top = Map(true), bottom = Map(false);
    CockpitFlightBallInstrument ball(nullptr, {0, 0, kSide, kSide}, &top, &bottom, false, bits);
    ball.Layout({0, 0, kSide, kSide});
    float pitch = 0.0f;
    for (auto _ : state) {
        // The pitch moves on with each frame, so the ball is not asked to draw the same attitude
        // again and again.
        pitch += 0.001f;
        ball.SetAttitude(pitch, 0.35f);
        ball.Render();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    g_FlightPalette = nullptr;
}
void BM_FlightBallDraw8(benchmark::State& state) { BallBench(state, 8); }
void BM_FlightBallDraw16(benchmark::State& state) { BallBench(state, 16); }
BENCHMARK(BM_FlightBallDraw8);
BENCHMARK(BM_FlightBallDraw16);

// Panels 0-10 with 30 elements each, on the controller's defaults.
void BM_ButtonsUpdate(benchmark::State& state) {
    // Declared first, so the memory the placements come from lasts until the buttons are deleted.
    cockpittest::Low low;
    std::vector<InstrumentPlacement*> panels;
    for (int n = 0; n <= 10; ++n) {
        InstrumentPlacement* p = cockpittest::Placement(low, {0, 0, 400, 40}, 30, 4);
        auto* parameter = low.Make<int32_t>();
        *parameter = n;
        p->parameter.set(parameter);
        panels.push_back(p);
    }
    ButtonInstrument* buttons = new ButtonInstrument(nullptr);
    float now = 0.0f;
    for (auto _ : state) {
        now += 0.033f;
        // All eleven panels are stepped with the same time, one frame being 0.033 later than the
        // last.
        for (InstrumentPlacement* p : panels) buttons->Step(*p, now);
        benchmark::ClobberMemory();
    }
    delete buttons;
}
BENCHMARK(BM_ButtonsUpdate);

}  // namespace

BENCHMARK_MAIN();
