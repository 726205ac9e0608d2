// Fill rate of every filler family on a 1024x768 target, as two full-screen
// triangles and as a mesh of 32-pixel triangles, beside memset and memcpy of
// the same bytes and a scalar textured span loop (texel, 16-bit palette,
// store) over the same pixel count. Figures are pixels per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "raster/fillers.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

struct Scene {
    std::vector<RasterVertex> vertices;  // three per triangle
};

RasterVertex At(int x, int y) {
    // u and v one texel for every four pixels, shade and opacity mid-way.
    return {32 * x, 32 * y, 1.0f, 8.0f * x, 8.0f * y, 8 * 32, 128 * 32};
}

Scene FullScreen() {
    Scene s;
    s.vertices = {At(0, 0), At(kWidth, 0), At(kWidth, kHeight), At(0, 0), At(kWidth, kHeight), At(0, kHeight)};
    return s;
}

// 8x8-pixel squares split in two: 32 pixels a triangle.
Scene Mesh32() {
    Scene s;
    for (int y = 0; y < kHeight; y += 8)
        for (int x = 0; x < kWidth; x += 8) {
            RasterVertex a = At(x, y), b = At(x + 8, y), c = At(x + 8, y + 8), d = At(x, y + 8);
            s.vertices.insert(s.vertices.end(), {a, b, c, a, c, d});
        }
    return s;
}

struct Data {
    std::vector<uint8_t> texels = std::vector<uint8_t>(512 * 512);
    std::vector<uint16_t> texels16 = std::vector<uint16_t>(512 * 512);
    std::vector<uint16_t> palette = std::vector<uint16_t>(256);
    std::vector<uint8_t> light16 = std::vector<uint8_t>(256 * 256);
    std::vector<uint8_t> light8 = std::vector<uint8_t>(16 * 256);
    std::vector<uint16_t> shade16 = std::vector<uint16_t>(256 * 256);
    std::vector<uint8_t> colourIndex = std::vector<uint8_t>(65536);
    std::vector<uint8_t> ramp = std::vector<uint8_t>(16);
    uint16_t colour16 = 0x7BEF;
    uint8_t colour8 = 77;
    Data() {
        std::mt19937 rng(1);
        for (auto& t : texels) t = static_cast<uint8_t>(rng() % 7 == 0 ? 0 : rng());
        for (auto& t : texels16) t = static_cast<uint16_t>(rng());
        for (auto& p : palette) p = static_cast<uint16_t>(rng());
        for (int k = 0; k < 256; ++k)
            for (int j = 0; j < 256; ++j) light16[k * 256 + j] = static_cast<uint8_t>((j & 63) * k / 255);
        for (auto& l : light8) l = static_cast<uint8_t>(rng());
        for (auto& s : shade16) s = static_cast<uint16_t>(rng() & 0x7BEF);
        for (auto& c : colourIndex) c = static_cast<uint8_t>(rng());
        for (auto& r : ramp) r = static_cast<uint8_t>(rng() | 1);
    }
};

const Data& TheData() {
    static const Data data;
    return data;
}

struct Family {
    TriangleFiller filler;
    int bytes;
    bool direct;
    const void* texels;
    const void* table;
    const void* extra;
};

void Fill(benchmark::State& state, Family f, const Scene& scene) {
    int rowBytes = kWidth * f.bytes;
    std::vector<uint8_t> pixels(size_t(rowBytes) * kHeight);
    RasterTarget target{pixels.data(), f.direct ? kWidth : rowBytes, 5, 0xF800, 11, 6, 0x7E0, 5, 5, 0x1F, 0, kWidth, kHeight};
    const RasterVertex* v = scene.vertices.data();
    size_t triangles = scene.vertices.size() / 3;
    for (auto _ : state) {
        for (size_t i = 0; i < triangles; ++i)
            f.filler(&v[3 * i], &v[3 * i + 1], &v[3 * i + 2], &target, f.texels, f.table, f.extra);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

#define VEX_FAMILY(name, bytes, direct, texels, table, extra)                                            \
    void BM_##name(benchmark::State& state) {                                                            \
        const Data& d = TheData();                                                                       \
        static const Scene scenes[2] = {FullScreen(), Mesh32()};                                          \
        Fill(state, {name, bytes, direct, texels, table, extra}, scenes[state.range(0)]);                 \
    }                                                                                                    \
    BENCHMARK(BM_##name)->ArgName("mesh32")->Arg(0)->Arg(1);

VEX_FAMILY(TexTri16UnlitOpaque256x256, 2, false, d.texels.data(), nullptr, d.palette.data())
VEX_FAMILY(TexTri16UnlitKeyed256x256, 2, false, d.texels.data(), nullptr, d.palette.data())
VEX_FAMILY(TexTri16LitOpaque256x256, 2, false, d.texels.data(), d.light16.data(), d.palette.data())
VEX_FAMILY(TexTri16LitKeyed256x256, 2, false, d.texels.data(), d.light16.data(), d.palette.data())
VEX_FAMILY(TexTri16Direct256x256, 2, true, d.texels16.data(), nullptr, nullptr)
VEX_FAMILY(ShadedFlatTri16, 2, false, nullptr, d.light16.data(), &d.colour16)
VEX_FAMILY(TableTri16, 2, false, nullptr, d.light16.data(), &d.colour16)
VEX_FAMILY(RasterFlatTriangle16, 2, false, nullptr, nullptr, &d.colour16)
VEX_FAMILY(TexTri8UnlitOpaque256x256, 1, false, d.texels.data(), nullptr, nullptr)
VEX_FAMILY(TexTri8LitOpaque256x256, 1, false, d.texels.data(), d.light8.data(), nullptr)
VEX_FAMILY(TexTri8UnlitKeyed256x256, 1, false, d.texels.data(), nullptr, nullptr)
VEX_FAMILY(TexTri8LitKeyed256x256, 1, false, d.texels.data(), d.light8.data(), nullptr)
VEX_FAMILY(TexTri8Dither512x512, 1, false, d.texels.data(), nullptr, nullptr)
VEX_FAMILY(TexTri8Translucent256x256, 1, false, d.texels.data(), d.shade16.data(), d.colourIndex.data())
VEX_FAMILY(BlendTri8, 1, false, d.texels.data(), d.shade16.data(), d.colourIndex.data())
VEX_FAMILY(ShadedFlatTri8, 1, false, nullptr, d.ramp.data(), nullptr)
VEX_FAMILY(TableTri8, 1, false, nullptr, d.ramp.data(), nullptr)
VEX_FAMILY(RasterFlatTriangle8, 1, false, nullptr, nullptr, &d.colour8)

// ---- baselines over the same bytes and pixel count ----------------------------------

void BM_Memset(benchmark::State& state) {
    std::vector<uint8_t> pixels(size_t(kPixels) * state.range(0));
    for (auto _ : state) {
        std::memset(pixels.data(), 0x5A, pixels.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_Memset)->ArgName("bytes")->Arg(1)->Arg(2);

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(kPixels) * state.range(0), 3), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_Memcpy)->ArgName("bytes")->Arg(1)->Arg(2);

// The plain loop a filler's inner loop is measured against: u and v stepped
// along each row, one texel fetch, one palette fetch, one store.
void BM_ScalarTexturedSpan(benchmark::State& state) {
    const Data& d = TheData();
    std::vector<uint16_t> pixels(kPixels);
    const uint8_t* texels = d.texels.data();
    const uint16_t* palette = d.palette.data();
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            uint16_t* out = pixels.data() + size_t(y) * kWidth;
            uint32_t u = 0, v = uint32_t(y) << 14;
            for (int x = 0; x < kWidth; ++x) {
                out[x] = palette[texels[((v >> 16) & 255) << 8 | ((u >> 16) & 255)]];
                u += 0x4000;
                v += 0x100;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_ScalarTexturedSpan);

}  // namespace

BENCHMARK_MAIN();
