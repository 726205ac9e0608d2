// Render context costs per vertex, per node and per frame, and the set-up
// cost of the colour-index table.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/display.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/system.h"
#include "engine/tscene.h"
#include "platform/ddraw.h"
#include "platform/user.h"

namespace {

// A software context on a 1024 x 768 16-bit display device.
struct Bench {
    EngineSystem* engine = nullptr;
    RenderContext* context = nullptr;
    IDirectDraw* directDraw = nullptr;
    IDirectDrawSurface* surface = nullptr;
    HWND window = nullptr;
    DisplayDevice* device = nullptr;
    std::vector<uint8_t> palette;
    // Camera, its data and the scene are plain members set up by hand, not made by the engine's
    // create calls, so they must not be passed to its destroy calls.
    SceneNode camera{};
    CameraData data{};
    TerrainScene scene{};

    Bench() {
        EngineSystemCreate(&engine);
        DirectDrawCreate(nullptr, &directDraw, nullptr);
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = 1024;
        d.dwHeight = 768;
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        // A 5-6-5 layout: the masks give red the top five bits, green the middle six and blue the
        // low five.
        d.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
        directDraw->CreateSurface(&d, &surface, nullptr);
        window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1024, 768, nullptr, nullptr, nullptr, nullptr);
        DisplayOpenParams p{};
        p.flags = kOpenCallerSurfaces | kOpenFormat16 | kOpenSizeFromBlock;
        p.width = 1024;
        p.height = 768;
        p.window = window;
        // The device is opened on a surface made here, so Bench keeps its own reference and
        // releases it after closing the device.
        p.front = surface;
        DisplayDeviceOpen(engine, &device, &p);
        for (int i = 0; i < 256; ++i) {
            // The products wrap at 256: entry 10 becomes 114, 142, 130. Since the multipliers are
            // odd, each channel takes every value from 0 to 255 once across the palette.
            palette.insert(palette.end(), {uint8_t(i * 37), uint8_t(i * 91), uint8_t(i * 13), 0});
        }
        DisplayDeviceSetPalette(device, palette.data(), 256);
        RenderContextCreate(engine, &context);
        RenderContextAttachDevice(context, device);
        RenderContextUseSoftwarePrimitives(context, 1);
        camera.type = kNodeCamera;
        camera.typeData = &data;
        Matrix44Identity(&camera.matrix);
        // The values are matched to CameraData by position, so a field added or moved there would
        // silently shift them.
        data = {0, 60.0f, 4.0f / 3.0f, 0.05f, 20000.0f, 20000.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, -1, -1};
    }
    ~Bench() {
        // Teardown runs against the order of creation: the context before the device it is
        // attached to, the device before its surface, and the engine last.
        RenderContextDestroy(context);
        DisplayDeviceClose(device);
        surface->Release();
        directDraw->Release();
        DestroyWindow(window);
        EngineSystemDestroy(engine);
    }
};

void BM_AllocClipVertex(benchmark::State& state) {
    Bench b;
    const int perFrame = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < perFrame; ++i) {
            ClipVertex* vertex;
            RenderContextAllocClipVertex(b.context, &vertex);
            benchmark::DoNotOptimize(vertex);
        }
        // Without this the pool would keep growing with the number of iterations. Its cost is
        // inside the timing, shared among perFrame allocations.
        RenderContextResetVertexPool(b.context);
    }
    state.SetItemsProcessed(state.iterations() * perFrame);
}
BENCHMARK(BM_AllocClipVertex)->Arg(1000)->Arg(20000);

// Baseline: a plain bump through an array of the same records.
void BM_PlainVertexBump(benchmark::State& state) {
    const int perFrame = int(state.range(0));
    // Sized before the loop, so the baseline never has to grow or check for space.
    std::vector<ClipVertex> pool(perFrame);
    for (auto _ : state) {
        ClipVertex* next = pool.data();
        for (int i = 0; i < perFrame; ++i) {
            ClipVertex* vertex = next++;
            // Writing one field makes the bump touch each record's memory, not just move a
            // pointer.
            vertex->flags = 0;
            benchmark::DoNotOptimize(vertex);
        }
    }
    state.SetItemsProcessed(state.iterations() * perFrame);
}
BENCHMARK(BM_PlainVertexBump)->Arg(1000)->Arg(20000);

void BM_PushPopRigid(benchmark::State& state) {
    Bench b;
    RenderContextSetTransformMode(b.context, 2);
    Matrix44 node;
    Matrix44Identity(&node);
    // A quarter turn about z, taking (1, 0, 0) to (0, 1, 0), plus a translation. The rows stay
    // orthonormal, so the matrix is rigid; a scale here would break that.
    node(0, 0) = 0.0f, node(0, 1) = 1.0f, node(1, 0) = -1.0f, node(1, 1) = 0.0f;
    node(3, 0) = 10.0f, node(3, 1) = -4.0f, node(3, 2) = 2.5f;
    for (auto _ : state) {
        // Each push is undone at once, so the stack is equally deep at the start of every pass and
        // cannot overflow.
        RenderContextPushMatrix(b.context, &node);
        RenderContextPopMatrix(b.context);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PushPopRigid);

// Baseline: the two products a push must make, and nothing else.
void BM_PlainTwoProducts(benchmark::State& state) {
    Matrix44 node, parent, viewProjection, top, mvp;
    Matrix44Identity(&node);
    Matrix44Identity(&parent);
    Matrix44Identity(&viewProjection);
    for (auto _ : state) {
        Matrix44MultiplyAffine(&top, &node, &parent);
        // Takes the first product as input, so keeping mvp alive also stops the compiler from
        // dropping the multiplication before it.
        Matrix44MultiplyAffineFull(&mvp, &top, &viewProjection);
        benchmark::DoNotOptimize(mvp);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainTwoProducts);

void BM_StartEndScene(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        // The scene is zero-initialised and holds no terrain or nodes, so this measures the fixed
        // cost of a frame with nothing drawn.
        RenderContextStartScene(b.context, &b.scene, &b.camera);
        RenderContextResetVertexPool(b.context);
        RenderContextEndScene(b.context);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StartEndScene);

void BM_ColourIndexTable(benchmark::State& state) {
    Bench b;
    for (auto _ : state) RenderContextBuildColourIndexTable(b.context);
    // Counts 65536 items for each build, one for every 16-bit value, so the rate reads as table
    // entries per second.
    state.SetItemsProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_ColourIndexTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
