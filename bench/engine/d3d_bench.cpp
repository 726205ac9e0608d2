// The Direct3D device on Mesa's software driver at 1024 x 768 x 16: vertex
// conversion with the triangle emitter (beside a plain copy of the three
// vertices), the flush of a full batch, the fill rate of textured
// triangles, the read-back of a frame and the binding of a resident texture.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/alloc.h"
#include "engine/d3ddev.h"
#include "engine/display.h"
#include "engine/material.h"
#include "engine/system.h"
#include "platform/d3d.h"
#include "platform/display.h"
#include "platform/user.h"

namespace {

// Times the stages of the Direct3D path on one shared Scene: converting vertices into a batch,
// flushing it, filling the frame, reading it back and switching textures. The Scene is built at
// the first call of S() and holds a device, a render context and two textured materials. Each
// Direct3D benchmark first checks Ready(), because Device() follows the context pointer without a
// test. Drawing calls stand between Direct3DBeginScene and Direct3DEndScene, after a texture has
// been bound, and the display is locked only once the scene has ended.
constexpr int kWidth = 1024, kHeight = 768;

class Scene {
public:
    Scene() {
        // Mesa reads this variable when its driver is loaded, so it has to be set before a device
        // is opened.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        platform::SetDesktopMode({kWidth, kHeight, 16});
        EngineSystemCreate(&engine_);
        window_ = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                  nullptr, nullptr);
        DisplayOpenParams p{};
        p.flags = kOpenFormat16With3D | kOpenSizeFromBlock;
        p.width = kWidth;
        p.height = kHeight;
        p.window = window_;
        DisplayDeviceOpen(engine_, &display_, &p);
        std::vector<uint8_t> ramp;
        // Four bytes per entry, 1024 in all; entry 100 is 100, 155, 50, 0.
        for (int i = 0; i < 256; ++i) ramp.insert(ramp.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0});
        // A failed open leaves no display to set up; the materials are still made, and Ready() is
        // where a benchmark learns of the missing device.
        if (display_) DisplayDeviceSetPalette(display_, ramp.data(), 256);
        RenderContextCreate(engine_, &context_);
        if (display_) RenderContextAttachDevice(context_, display_);
        for (int i = 0; i < 2; ++i) {
            // Seeds 0 and 7 give the two textures different texels.
            image_[i] = Image(uint8_t(i * 7));
            material_[i] = EngineNewRecord<Material>();
            material_[i]->colour = {0, 255, 255, 255};
            material_[i]->ambient = 1.0f;
            material_[i]->image.set(image_[i]);
            EngineSystemPrepareMaterial(engine_, material_[i]);
        }
    }
    ~Scene() {
        RenderContextDestroy(context_);
        for (int i = 0; i < 2; ++i) {
            MaterialFree(material_[i]);
            TextureImageReleaseDevice(image_[i]);
            TexturePaletteRelease(image_[i]->pixels->palette);
            EngineFree(image_[i]->pixels->data);
            EngineFree(image_[i]->pixels);
            EngineFree(image_[i]);
        }
        DisplayDeviceClose(display_);
        DestroyWindow(window_);
        EngineSystemDestroy(engine_);
    }
    bool Ready() const { return context_ && context_->direct3D; }
    RenderContext* Context() const { return context_; }
    Direct3DDevice* Device() const { return context_->direct3D; }
    Material* MaterialAt(int i) const { return material_[i]; }
    DisplayDevice* Display() const { return display_; }

private:
    // Builds a 256 x 256 paletted image out of separate allocations for the image, its pixel
    // record, the texels and the palette, so each needs its own release.
    static TextureImage* Image(uint8_t seed) {
        auto* image = EngineNewRecord<TextureImage>();
        image->format = 2;
        image->width = image->height = 256;
        image->rowSize = 256;
        image->pixels = EngineNewRecord<TexturePixels>();
        image->pixels->data = static_cast<uint8_t*>(EngineMallocZeroed(256, 256));
        // The byte wraps at 256. As 256 * 13 is a multiple of 256, all rows would be alike without
        // the term i / 256, which shifts each row by one. With seed 7, texel 257 is 3341 + 7 + 1 =
        // 3349, stored as 21.
        for (int i = 0; i < 256 * 256; ++i) image->pixels->data[i] = uint8_t(i * 13 + seed + i / 256);
        auto* palette = EngineNewRecord<TexturePalette>();
        palette->entries = static_cast<uint8_t*>(EngineMallocZeroed(256, 4));
        for (int i = 0; i < 256; ++i) palette->entries[4 * i] = palette->entries[4 * i + 1] = uint8_t(i);
        palette->count = 256;
        palette->references = 1;
        image->pixels->palette = palette;
        return image;
    }

    EngineSystem* engine_ = nullptr;
    HWND window_ = nullptr;
    DisplayDevice* display_ = nullptr;
    RenderContext* context_ = nullptr;
    TextureImage* image_[2] = {};
    Material* material_[2] = {};
};

// Created once and never deleted, so the benchmarks share one device, and its set-up falls outside
// their timed loops.
Scene& S() {
    static Scene* scene = new Scene;
    return *scene;
}

// Spreads vertices over the frame by remainders: vertex 28 has x = 1036 % 1024 = 12 and y = 1484 %
// 768 = 716. Fields not set here stay zero through the memset, and rhw = 1 means no perspective.
std::vector<ClipVertex> Vertices(int count) {
    std::vector<ClipVertex> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ClipVertex& c = v[size_t(i)];
        std::memset(&c, 0, sizeof c);
        c.screenX = float((i * 37) % kWidth);
        c.screenY = float((i * 53) % kHeight);
        c.rhw = 1.0f;
        c.u = float(i % 7) / 7.0f;
        c.v = float(i % 5) / 5.0f;
        c.light = 0.5f;
        c.fog = 1.0f;
    }
    return v;
}

void BM_PlainCopyOfThreeVertices(benchmark::State& state) {
    std::vector<D3DTLVERTEX> from(3 * 1024), to(3 * 1024);
    size_t i = 0;
    for (auto _ : state) {
        std::memcpy(&to[i], &from[i], 3 * sizeof(D3DTLVERTEX));
        benchmark::DoNotOptimize(to.data());
        // The index steps through multiples of 3 and wraps at 3069, so the last copy starts at
        // 3066 and ends inside the 3072 vertices.
        i = (i + 3) % (3 * 1023);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainCopyOfThreeVertices);

void BM_ConvertAndEmitTriangle(benchmark::State& state) {
    if (!S().Ready()) return state.SkipWithError("no Direct3D device");
    RenderContext* c = S().Context();
    Direct3DDevice* d = S().Device();
    Direct3DBeginScene(c);
    Direct3DBindTexture(c, S().MaterialAt(0), c->renderOptions);
    // 340 whole triangles: the size is a multiple of 3, so i meets v.size() exactly and the test
    // for equality is enough.
    std::vector<ClipVertex> v = Vertices(3 * 340);
    size_t i = 0;
    for (auto _ : state) {
        Direct3DEmitTriangle(c, &v[i], &v[i + 1], &v[i + 2]);
        i += 3;
        if (i == v.size()) {
            // The batch is drawn elsewhere: only conversion is timed.
            state.PauseTiming();
            // The batch is emptied and the stamp raised by hand, then i returns to the first
            // triangle. This happens once in 340 triangles, so the cost of pausing the timer is
            // spread thin.
            Direct3DBatchReset(d);
            ++d->flushStamp;
            i = 0;
            state.ResumeTiming();
        }
    }
    // Discards what the last, partly filled round left in the batch before the scene ends.
    Direct3DBatchReset(d);
    Direct3DEndScene(c);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertAndEmitTriangle);

void BM_BatchFlushOfAFullBatch(benchmark::State& state) {
    if (!S().Ready()) return state.SkipWithError("no Direct3D device");
    RenderContext* c = S().Context();
    Direct3DDevice* d = S().Device();
    Direct3DBeginScene(c);
    Direct3DBindTexture(c, S().MaterialAt(0), c->renderOptions);
    // 682 small triangles of 1024 vertices over the frame.
    std::vector<ClipVertex> v = Vertices(1024);
    // k runs 0, 3, up to 1020, which makes 341 triangles from 1023 vertices. Each becomes a right
    // triangle with legs of 12 pixels, an area of 72, so that filling stays small beside the
    // flush.
    for (int k = 0; k + 2 < 1024; k += 3) {
        v[size_t(k + 1)].screenX = v[size_t(k)].screenX + 12;
        v[size_t(k + 2)].screenY = v[size_t(k)].screenY + 12;
        v[size_t(k + 1)].screenY = v[size_t(k)].screenY;
        v[size_t(k + 2)].screenX = v[size_t(k)].screenX;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Refilling is untimed, since each flush needs a full batch again. The order k, k + 2, k +
        // 1 runs counter-clockwise on the screen, where y grows downwards.
        for (int k = 0; k + 2 < 1024; k += 3) Direct3DEmitTriangle(c, &v[size_t(k)], &v[size_t(k + 2)], &v[size_t(k + 1)]);
        state.ResumeTiming();
        Direct3DBatchFlush(d);
    }
    Direct3DEndScene(c);
    // The drawing itself finishes at the read-back.
    uint8_t* pixels = nullptr;
    // Unlocked only if the lock succeeded. This comes after the loop, so the wait is not part of
    // the measured time.
    if (DisplayDeviceLock(S().Display(), &pixels) == kStatusOk) DisplayDeviceUnlock(S().Display());
    state.SetItemsProcessed(state.iterations() * 341);
}
BENCHMARK(BM_BatchFlushOfAFullBatch)->UseRealTime();

// Full-frame textured quads, then the read-back that a DirectDraw access
// forces (which also waits for the drawing).
void BM_TexturedFillAndReadBack(benchmark::State& state) {
    if (!S().Ready()) return state.SkipWithError("no Direct3D device");
    RenderContext* c = S().Context();
    const int quads = int(state.range(0));
    std::vector<ClipVertex> v = Vertices(4);
    // Each row is x, y, u, v. The 256-texel texture repeats 1024 / 256 = 4 times across and 768 /
    // 256 = 3 times down, which is one texel per pixel.
    const float corners[4][4] = {{0, 0, 0, 0}, {kWidth, 0, 4, 0}, {kWidth, kHeight, 4, 3}, {0, kHeight, 0, 3}};
    for (int i = 0; i < 4; ++i) {
        v[size_t(i)].screenX = corners[i][0];
        v[size_t(i)].screenY = corners[i][1];
        v[size_t(i)].u = corners[i][2];
        v[size_t(i)].v = corners[i][3];
    }
    uint8_t* pixels = nullptr;
    for (auto _ : state) {
        Direct3DBeginScene(c);
        Direct3DBindTexture(c, S().MaterialAt(0), c->renderOptions);
        for (int q = 0; q < quads; ++q) {
            Direct3DEmitTriangle(c, &v[0], &v[2], &v[1]);
            Direct3DEmitTriangle(c, &v[0], &v[3], &v[2]);
            // Flushing after each quad makes it a batch of its own, so the argument sets the
            // number of draws as well as the area.
            Direct3DBatchFlush(S().Device());
        }
        Direct3DEndScene(c);
        DisplayDeviceLock(S().Display(), &pixels);
        benchmark::DoNotOptimize(pixels);
        DisplayDeviceUnlock(S().Display());
    }
    // Four quads count 4 * 786432 pixels, about 3.15 Mpixel per iteration; the rate includes the
    // time of the read-back.
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(quads) * kWidth * kHeight * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
// The drawing runs on the driver's threads: wall-clock time.
BENCHMARK(BM_TexturedFillAndReadBack)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The read-back of a whole frame after a draw of a few pixels.
void BM_ReadBackOfAFrame(benchmark::State& state) {
    if (!S().Ready()) return state.SkipWithError("no Direct3D device");
    RenderContext* c = S().Context();
    std::vector<ClipVertex> v = Vertices(3);
    // A triangle with legs of 4 pixels covers about 8 pixels, so nearly all the time goes to the
    // lock.
    v[0].screenX = 10, v[0].screenY = 10;
    v[1].screenX = 14, v[1].screenY = 10;
    v[2].screenX = 14, v[2].screenY = 14;
    uint8_t* pixels = nullptr;
    for (auto _ : state) {
        Direct3DBeginScene(c);
        Direct3DBindTexture(c, S().MaterialAt(0), c->renderOptions);
        Direct3DEmitTriangle(c, &v[0], &v[2], &v[1]);
        Direct3DEndScene(c);
        DisplayDeviceLock(S().Display(), &pixels);
        benchmark::DoNotOptimize(pixels);
        DisplayDeviceUnlock(S().Display());
    }
}
BENCHMARK(BM_ReadBackOfAFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BindResidentTexture(benchmark::State& state) {
    if (!S().Ready()) return state.SkipWithError("no Direct3D device");
    RenderContext* c = S().Context();
    Direct3DBeginScene(c);
    // Both textures are bound once before the loop, so that first-use work is not timed. The loop
    // starts with material 0 while 1 is bound, and then alternates, so each timed bind is a real
    // change.
    Direct3DBindTexture(c, S().MaterialAt(0), c->renderOptions);
    Direct3DBindTexture(c, S().MaterialAt(1), c->renderOptions);
    int which = 0;
    for (auto _ : state) {
        Direct3DBindTexture(c, S().MaterialAt(which), c->renderOptions);
        which ^= 1;
    }
    Direct3DEndScene(c);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BindResidentTexture);

}  // namespace

BENCHMARK_MAIN();
