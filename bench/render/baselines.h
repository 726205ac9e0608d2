// The plain baselines the render benchmarks are read beside: one copy of
// the frame, and the rasterizer benchmark's scalar loop (u and v stepped
// along each row, one texel fetch, one store) over an 8-bit frame.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace renderbench {

inline void FrameCopy(benchmark::State& state, int pixels) {
    const size_t bytes = static_cast<size_t>(pixels);
    std::vector<uint8_t> from(bytes, 3), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}

inline void ScalarTexturedSpan(benchmark::State& state, int width, int height) {
    std::vector<uint8_t> texels(256 * 256), pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 13);
    for (auto _ : state) {
        for (int y = 0; y < height; ++y) {
            uint8_t* out = pixels.data() + size_t(y) * size_t(width);
            uint32_t u = 0, v = uint32_t(y) << 14;
            for (int x = 0; x < width; ++x) {
                out[x] = texels[((v >> 16) & 255) << 8 | ((u >> 16) & 255)];
                u += 0x4000;
                v += 0x100;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}

}  // namespace renderbench
