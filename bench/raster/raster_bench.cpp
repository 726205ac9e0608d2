// Fill rate of every filler family on a 1024x768 target, as two full-screen
// triangles and as a mesh of 32-pixel triangles, beside memset and memcpy of
// the same bytes and, for each kind of per-pixel work, the plain scalar loop
// that does that work over the same pixel count: texel and palette (unlit),
// the same with a compare and skip (keyed), the light-table lookups (lit),
// the blend-table lookups with the destination read (translucent, blend).
// Figures are pixels per second; a filler's ratio is its loop's rate over
// its own.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// ---- plain loops: one per kind of per-pixel work ---------------------------------
// Each steps u and v (16.16) along a row as the fillers do on the triangles
// above (a quarter texel a pixel), and shade and opacity at the vertices'
// values, every step read at run time as a filler reads its gradients, then
// does its kind's work in the simplest loop, its tables in locals.

struct Row {
    uint32_t u, v, shade, alpha;
    uint32_t du, dv, dshade, dalpha;
};

// The triangles' steps, read at run time.
volatile uint32_t g_du = 0x4000, g_dv = 0, g_flatStep = 0;

template <class Pixel, class Work>
void PlainLoop(benchmark::State& state, Work work) {
    std::vector<Pixel> pixels(kPixels, Pixel(3));
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            Row r{0, uint32_t(y) << 14, 8u << 16, 128u << 16, g_du, g_dv, g_flatStep, g_flatStep};
            work(pixels.data() + size_t(y) * kWidth, y, r);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

inline uint32_t Texel256(uint32_t u, uint32_t v) { return ((v >> 16) & 255) << 8 | ((u >> 16) & 255); }

inline uint16_t Lit565(const uint8_t* row, uint32_t c) {
    return uint16_t(row[c >> 11] << 11 | row[32 + ((c >> 5) & 63)] << 5 | row[96 + (c & 31)]);
}

inline uint32_t Add565(uint32_t a, uint32_t b) {
    return std::min((a >> 11) + (b >> 11), 31u) << 11 | std::min(((a >> 5) & 63) + ((b >> 5) & 63), 63u) << 5 |
           std::min((a & 31) + (b & 31), 31u);
}

// The loop a filler's inner loop was first measured against: u and v
// stepped by constants, one texel fetch, one palette fetch, one store.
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

// Unlit 16-bit: texel, palette, store.
void BM_PlainUnlit16(benchmark::State& state) {
    PlainLoop<uint16_t>(state, [](uint16_t* out, int, Row r) {
        const uint8_t* texels = TheData().texels.data();
        const uint16_t* palette = TheData().palette.data();
        for (int x = 0; x < kWidth; ++x, r.u += r.du, r.v += r.dv) out[x] = palette[texels[Texel256(r.u, r.v)]];
    });
}
BENCHMARK(BM_PlainUnlit16);

// Keyed: the same with a compare and skip.
void BM_PlainKeyed16(benchmark::State& state) {
    PlainLoop<uint16_t>(state, [](uint16_t* out, int, Row r) {
        const uint8_t* texels = TheData().texels.data();
        const uint16_t* palette = TheData().palette.data();
        for (int x = 0; x < kWidth; ++x, r.u += r.du, r.v += r.dv) {
            uint8_t t = texels[Texel256(r.u, r.v)];
            if (t) out[x] = palette[t];
        }
    });
}
BENCHMARK(BM_PlainKeyed16);

// Lit 16-bit: the light row of the shade, one lookup per channel.
void BM_PlainLit16(benchmark::State& state) {
    PlainLoop<uint16_t>(state, [](uint16_t* out, int, Row r) {
        const uint8_t* texels = TheData().texels.data();
        const uint16_t* palette = TheData().palette.data();
        const uint8_t* light = TheData().light16.data();
        for (int x = 0; x < kWidth; ++x, r.u += r.du, r.v += r.dv, r.shade += r.dshade)
            out[x] = Lit565(light + 256 * ((r.shade >> 16) & 255), palette[texels[Texel256(r.u, r.v)]]);
    });
}
BENCHMARK(BM_PlainLit16);

void BM_PlainLitKeyed16(benchmark::State& state) {
    PlainLoop<uint16_t>(state, [](uint16_t* out, int, Row r) {
        const uint8_t* texels = TheData().texels.data();
        const uint16_t* palette = TheData().palette.data();
        const uint8_t* light = TheData().light16.data();
        for (int x = 0; x < kWidth; ++x, r.u += r.du, r.v += r.dv, r.shade += r.dshade) {
            uint8_t t = texels[Texel256(r.u, r.v)];
            if (t) out[x] = Lit565(light + 256 * ((r.shade >> 16) & 255), palette[t]);
        }
    });
}
BENCHMARK(BM_PlainLitKeyed16);

// Direct colour: the texel is the pixel.
void BM_PlainDirect16(benchmark::State& state) {
    PlainLoop<uint16_t>(state, [](uint16_t* out, int, Row r) {
        const uint16_t* texels = TheData().texels16.data();
        for (int x = 0; x < kWidth; ++x, r.u += r.du, r.v += r.dv) out[x] = texels[Texel256(r.u, r.v)];
    });
}
BENCHMARK(BM_PlainDirect16);

// Shaded flat 16-bit: one colour through the light row of the shade; the
// table member also reads the row's first byte.
void BM_PlainShadedFlat16(benchmark::State& state) {
    PlainLoop<uint16_t>(state, [](uint16_t* out, int, Row r) {
        const uint8_t* light = TheData().light16.data();
        uint32_t colour = TheData().colour16;
        for (int x = 0; x < kWidth; ++x, r.shade += r.dshade) out[x] = Lit565(light + 256 * ((r.shade >> 16) & 255), colour);
    });
}
BENCHMARK(BM_PlainShadedFlat16);

void BM_PlainTable16(benchmark::State& state) {
    PlainLoop<uint16_t>(state, [](uint16_t* out, int, Row r) {
        const uint8_t* light = TheData().light16.data();
        uint32_t colour = TheData().colour16;
        for (int x = 0; x < kWidth; ++x, r.shade += r.dshade) {
            uint32_t level = (r.shade >> 16) & 255;
            if (light[level]) out[x] = Lit565(light + 256 * level, colour);
        }
    });
}
BENCHMARK(BM_PlainTable16);

void BM_PlainFlat16(benchmark::State& state) {
    PlainLoop<uint16_t>(state, [](uint16_t* out, int, Row) {
        uint16_t colour = TheData().colour16;
        for (int x = 0; x < kWidth; ++x) out[x] = colour;
    });
}
BENCHMARK(BM_PlainFlat16);

// Unlit 8-bit: the texel is the pixel; keyed skips texel 0.
void BM_PlainUnlit8(benchmark::State& state) {
    PlainLoop<uint8_t>(state, [](uint8_t* out, int, Row r) {
        const uint8_t* texels = TheData().texels.data();
        for (int x = 0; x < kWidth; ++x, r.u += r.du, r.v += r.dv) out[x] = texels[Texel256(r.u, r.v)];
    });
}
BENCHMARK(BM_PlainUnlit8);

void BM_PlainKeyed8(benchmark::State& state) {
    PlainLoop<uint8_t>(state, [](uint8_t* out, int, Row r) {
        const uint8_t* texels = TheData().texels.data();
        for (int x = 0; x < kWidth; ++x, r.u += r.du, r.v += r.dv) {
            uint8_t t = texels[Texel256(r.u, r.v)];
            if (t) out[x] = t;
        }
    });
}
BENCHMARK(BM_PlainKeyed8);

// Lit 8-bit: one light-table lookup per texel.
void BM_PlainLit8(benchmark::State& state) {
    PlainLoop<uint8_t>(state, [](uint8_t* out, int, Row r) {
        const uint8_t* texels = TheData().texels.data();
        const uint8_t* light = TheData().light8.data();
        for (int x = 0; x < kWidth; ++x, r.u += r.du, r.v += r.dv, r.shade += r.dshade)
            out[x] = light[((r.shade >> 16) & 15) * 256 + texels[Texel256(r.u, r.v)]];
    });
}
BENCHMARK(BM_PlainLit8);

void BM_PlainLitKeyed8(benchmark::State& state) {
    PlainLoop<uint8_t>(state, [](uint8_t* out, int, Row r) {
        const uint8_t* texels = TheData().texels.data();
        const uint8_t* light = TheData().light8.data();
        for (int x = 0; x < kWidth; ++x, r.u += r.du, r.v += r.dv, r.shade += r.dshade) {
            uint8_t t = texels[Texel256(r.u, r.v)];
            if (t) out[x] = light[((r.shade >> 16) & 15) * 256 + t];
        }
    });
}
BENCHMARK(BM_PlainLitKeyed8);

// At a quarter texel a pixel the dither and blend members take the 2x2
// offsets.
constexpr uint32_t kOffsets2[2][2] = {{0x0000, 0x8000}, {0x4000, 0xC000}};

void BM_PlainDither8(benchmark::State& state) {
    PlainLoop<uint8_t>(state, [](uint8_t* out, int y, Row r) {
        const uint8_t* texels = TheData().texels.data();
        const uint32_t* offsets = kOffsets2[y & 1];
        for (int x = 0; x < kWidth; ++x, r.u += r.du, r.v += r.dv) {
            uint32_t o = offsets[x & 1];
            out[x] = texels[((r.v + o) >> 16 & 511) << 9 | ((r.u + o) >> 16 & 511)];
        }
    });
}
BENCHMARK(BM_PlainDither8);

// Translucent 8-bit: the texel's colour at opacity x shade and the
// destination's at the rest, added and mapped back to an index.
void BM_PlainTranslucent8(benchmark::State& state) {
    PlainLoop<uint8_t>(state, [](uint8_t* out, int, Row r) {
        const uint8_t* texels = TheData().texels.data();
        const uint16_t* shade16 = TheData().shade16.data();
        const uint8_t* index = TheData().colourIndex.data();
        for (int x = 0; x < kWidth; ++x, r.u += r.du, r.v += r.dv, r.shade += r.dshade, r.alpha += r.dalpha) {
            uint8_t t = texels[Texel256(r.u, r.v)];
            if (!t) continue;
            int32_t alpha = int32_t(r.alpha), shade = int32_t(r.shade);
            int64_t level = ((int64_t{alpha >> 8} * (shade >> 8)) >> 20) & 255;
            int32_t keep = (255 - (alpha >> 16)) & 255;
            out[x] = index[Add565(shade16[level * 256 + t], shade16[keep * 256 + out[x]])];
        }
    });
}
BENCHMARK(BM_PlainTranslucent8);

// Blend 8-bit: a texel of the four-texel strip and the destination, at the
// opacity and its rest.
void BM_PlainBlend8(benchmark::State& state) {
    PlainLoop<uint8_t>(state, [](uint8_t* out, int y, Row r) {
        const uint8_t* texels = TheData().texels.data();
        const uint16_t* shade16 = TheData().shade16.data();
        const uint8_t* index = TheData().colourIndex.data();
        const uint32_t* offsets = kOffsets2[y & 1];
        for (int x = 0; x < kWidth; ++x, r.u += r.du, r.alpha += r.dalpha) {
            uint8_t t = texels[((r.u + offsets[x & 1]) >> 16) & 3];
            if (!t) continue;
            int32_t a = int32_t(r.alpha) >> 16;
            out[x] = index[Add565(shade16[((255 - a) & 255) * 256 + out[x]], shade16[(a & 255) * 256 + t])];
        }
    });
}
BENCHMARK(BM_PlainBlend8);

// Shaded flat 8-bit: the ramp entry of the shade; the table member skips 0.
void BM_PlainShadedFlat8(benchmark::State& state) {
    PlainLoop<uint8_t>(state, [](uint8_t* out, int, Row r) {
        const uint8_t* ramp = TheData().ramp.data();
        for (int x = 0; x < kWidth; ++x, r.shade += r.dshade) out[x] = ramp[(r.shade >> 16) & 15];
    });
}
BENCHMARK(BM_PlainShadedFlat8);

void BM_PlainTable8(benchmark::State& state) {
    PlainLoop<uint8_t>(state, [](uint8_t* out, int, Row r) {
        const uint8_t* ramp = TheData().ramp.data();
        for (int x = 0; x < kWidth; ++x, r.shade += r.dshade) {
            uint8_t index = ramp[(r.shade >> 16) & 15];
            if (index) out[x] = index;
        }
    });
}
BENCHMARK(BM_PlainTable8);

void BM_PlainFlat8(benchmark::State& state) {
    PlainLoop<uint8_t>(state, [](uint8_t* out, int, Row) {
        uint8_t colour = TheData().colour8;
        for (int x = 0; x < kWidth; ++x) out[x] = colour;
    });
}
BENCHMARK(BM_PlainFlat8);

}  // namespace

BENCHMARK_MAIN();
