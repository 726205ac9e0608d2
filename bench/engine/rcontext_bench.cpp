// Render context costs per vertex, per node and per frame, and the set-up
// cost of the colour-index table.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/display.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/system.h"
#include "engine/tscene.h"

namespace {

struct Bench {
    EngineSystem* engine = nullptr;
    RenderContext* context = nullptr;
    DisplayDevice device{};
    DisplayState state{};
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;
    SceneNode camera{};
    CameraData data{};
    TerrainScene scene{};

    Bench() {
        EngineSystemCreate(&engine);
        RenderContextCreate(engine, &context);
        device.width = 1024;
        device.height = 768;
        device.pixelClass = kPixelClassSoftware;
        device.bitsPerPixel = 16;
        device.flags = kDeviceNo3D;
        device.state = &state;
        device.target = {nullptr, 2048, 5, 0xF800, 11, 6, 0x7E0, 5, 5, 0x1F, 0, 1024, 768};
        pixels.assign(2048 * 768, 0);
        device.target.pixels = pixels.data();
        for (int i = 0; i < 256; ++i) {
            palette.insert(palette.end(), {uint8_t(i * 37), uint8_t(i * 91), uint8_t(i * 13), 0});
        }
        device.paletteColours = palette.data();
        device.paletteCount = 256;
        RenderContextAttachDevice(context, &device);
        RenderContextUseSoftwarePrimitives(context, 1);
        camera.type = kNodeCamera;
        camera.typeData = &data;
        Matrix44Identity(&camera.matrix);
        data = {0, 60.0f, 4.0f / 3.0f, 0.05f, 20000.0f, 20000.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, -1, -1};
    }
    ~Bench() {
        RenderContextDestroy(context);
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
        RenderContextResetVertexPool(b.context);
    }
    state.SetItemsProcessed(state.iterations() * perFrame);
}
BENCHMARK(BM_AllocClipVertex)->Arg(1000)->Arg(20000);

// Baseline: a plain bump through an array of the same records.
void BM_PlainVertexBump(benchmark::State& state) {
    const int perFrame = int(state.range(0));
    std::vector<ClipVertex> pool(perFrame);
    for (auto _ : state) {
        ClipVertex* next = pool.data();
        for (int i = 0; i < perFrame; ++i) {
            ClipVertex* vertex = next++;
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
    node(0, 0) = 0.0f, node(0, 1) = 1.0f, node(1, 0) = -1.0f, node(1, 1) = 0.0f;
    node(3, 0) = 10.0f, node(3, 1) = -4.0f, node(3, 2) = 2.5f;
    for (auto _ : state) {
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
        Matrix44MultiplyAffineFull(&mvp, &top, &viewProjection);
        benchmark::DoNotOptimize(mvp);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainTwoProducts);

void BM_StartEndScene(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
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
    state.SetItemsProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_ColourIndexTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
