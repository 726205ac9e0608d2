// Terrain lookups and the clipper: per point, per page lookup and per
// polygon.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <vector>

#include "engine/alloc.h"
#include "engine/clipper.h"
#include "engine/lod.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/system.h"
#include "engine/tpage.h"
#include "engine/tscene.h"

namespace {

// A context with prepared tables for a four-level scene of 100-unit pages.
struct LodBench {
    EngineSystem* engine = nullptr;
    RenderContext* context = nullptr;
    TerrainScene* scene = nullptr;
    LodBench() {
        EngineSystemCreate(&engine);
        RenderContextCreate(engine, &context);
        TerrainSceneCreate(engine, &scene);
        scene->pageSize = 100.0f;
        scene->samples = 17;
        scene->levels = 4;
        TerrainLodTablesPrepare(context, scene);
        context->lodTables->distanceFactor = 0.01f;
    }
    ~LodBench() {
        TerrainSceneDestroy(scene);
        RenderContextDestroy(context);
        EngineSystemDestroy(engine);
    }
};

// Points across a 2 km square around the camera.
std::vector<float> Points(int n) {
    std::vector<float> points;
    uint32_t seed = 24;
    for (int i = 0; i < 2 * n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        points.push_back(float(seed >> 8) / float(1 << 24) * 2000.0f - 1000.0f);
    }
    return points;
}

void BM_TerrainMeshLevelAt(benchmark::State& state) {
    LodBench b;
    std::vector<float> points = Points(1024);
    int32_t level = 0;
    float weight = 0.0f;
    for (auto _ : state) {
        for (size_t i = 0; i < points.size(); i += 2) {
            TerrainMeshLevelAt(b.context, b.scene, points[i], points[i + 1], &level, &weight);
            benchmark::DoNotOptimize(level);
            benchmark::DoNotOptimize(weight);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size() / 2));
}
BENCHMARK(BM_TerrainMeshLevelAt);

// The plain way: the level from the logarithm of the scaled distance.
void BM_MeshLevelByLogarithm(benchmark::State& state) {
    std::vector<float> points = Points(1024);
    for (auto _ : state) {
        for (size_t i = 0; i < points.size(); i += 2) {
            float c = (points[i] * points[i] + points[i + 1] * points[i + 1]) * 0.01f;
            int level = c < 1.0f ? 0 : int(std::floor(std::log2(std::sqrt(c)))) + 1;
            benchmark::DoNotOptimize(level > 4 ? 4 : level);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size() / 2));
}
BENCHMARK(BM_MeshLevelByLogarithm);

// A 32 x 32 world with every page present and a 16 x 16 window on its
// centre; lookups inside the window, or outside it through the list.
struct PageBench {
    TerrainScene* scene = nullptr;
    PageBench() {
        TerrainSceneCreate(nullptr, &scene);
        scene->worldColumns = scene->worldRows = 32;
        scene->pageSize = 100.0f;
        scene->flags |= kSceneOpen;
        for (int row = 0; row < 32; ++row) {
            for (int column = 0; column < 32; ++column) {
                TerrainPage* page = nullptr;
                TerrainPageCreate(&page);
                TerrainSceneLinkPage(scene, page, column, row);
                page->flags |= kPageLoaded;
            }
        }
        TerrainSceneFillPageWindow(scene, 16, 16);
    }
    ~PageBench() { TerrainSceneDestroy(scene); }
};

void GetPages(benchmark::State& state, int offset) {
    PageBench b;
    for (auto _ : state) {
        for (int row = 8; row < 24; ++row) {
            for (int column = 8; column < 24; ++column) {
                TerrainPage* page = nullptr;
                TerrainSceneGetPage(b.scene, &page, column + offset, row + offset, 0);
                benchmark::DoNotOptimize(page);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
void BM_TerrainSceneGetPageByWindow(benchmark::State& state) { GetPages(state, 0); }
void BM_TerrainSceneGetPageByList(benchmark::State& state) { GetPages(state, 16); }
BENCHMARK(BM_TerrainSceneGetPageByWindow);
BENCHMARK(BM_TerrainSceneGetPageByList);

// A 90-degree camera on a 1024 x 768 software context.
struct ClipBench {
    EngineSystem* engine = nullptr;
    RenderContext* context = nullptr;
    TerrainScene* scene = nullptr;
    SceneNode* camera = nullptr;
    ClipBench() {
        EngineSystemCreate(&engine);
        RenderContextCreate(engine, &context);
        context->flags |= kContextSoftware;
        TerrainSceneCreate(engine, &scene);
        NodeCreate(kNodeCamera, &camera);
        CameraSetProjection(camera, 90.0f, 4.0f / 3.0f, 1.0f, 1000.0f);
        CameraSetViewport(camera, 0, 0, 1024, 768);
        RenderContextSetCamera(context, camera);
        RenderContextSetView(context, camera);
        RenderContextBuildFrustum(context);
        // Grow the pool to one large block, so that starting it again is
        // rare enough not to count.
        for (int i = 0; i < (1 << 16); ++i) {
            ClipVertex* v = nullptr;
            RenderContextAllocClipVertex(context, &v);
        }
        RenderContextResetVertexPool(context);
    }
    ~ClipBench() {
        NodeDestroy(camera);
        TerrainSceneDestroy(scene);
        RenderContextDestroy(context);
        EngineSystemDestroy(engine);
    }
    ClipVertex* Vertex(float x, float y, float z) {
        ClipVertex* v = nullptr;
        RenderContextAllocClipVertex(context, &v);
        v->x = x, v->y = y, v->z = z;
        v->flags = kClipUnprojected;
        ClipVertexProject(context, v);
        return v;
    }
};

void ClipAcross(benchmark::State& state, float behind) {
    ClipBench b;
    ClipVertex* corners[3] = {b.Vertex(-2, -1, -4), b.Vertex(2, -1, -4), b.Vertex(0, 1, behind)};
    if (bool(corners[2]->flags & kOutNear) != (behind > 0.0f)) {
        state.SkipWithError("the camera does not see the triangle as meant");
        return;
    }
    for (auto _ : state) {
        ClipPolygon polygon{3, {corners[0], corners[1], corners[2]}};
        ClipPolygonPlane(b.context, &polygon, kPlaneNear);
        benchmark::DoNotOptimize(polygon.count);
        // Start the pool again when it runs short, as a frame would.
        if (b.context->nextClipVertex + 2 > b.context->clipBlocks[0] + b.context->clipBlockSize)
            RenderContextResetVertexPool(b.context);
    }
    state.SetItemsProcessed(state.iterations());
}
// One corner behind the near plane: two new vertices.
void BM_ClipPolygonPlane(benchmark::State& state) { ClipAcross(state, 2.0f); }
// The same triangle wholly inside: only the outcode test.
void BM_ClipPolygonPlaneInside(benchmark::State& state) { ClipAcross(state, -6.0f); }
BENCHMARK(BM_ClipPolygonPlane);
BENCHMARK(BM_ClipPolygonPlaneInside);

}  // namespace

BENCHMARK_MAIN();
