// The frame's node passes: placement plus depth sort of 500 nodes, the
// visibility test of one node, and one frame of a 125-segment trail.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/node.h"
#include "engine/nodesort.h"
#include "engine/rcontext.h"
#include "engine/system.h"
#include "engine/trail.h"
#include "engine/tscene.h"

namespace {

// 500 boxes ahead of a camera at the origin looking along +y.
struct NodeScene {
    EngineSystem* engine = nullptr;
    RenderContext* context = nullptr;
    TerrainScene* scene = nullptr;
    SceneNode* camera = nullptr;
    std::vector<SceneNode*> nodes;

    explicit NodeScene(int count) {
        EngineSystemCreate(&engine);
        RenderContextCreate(engine, &context);
        TerrainSceneCreate(engine, &scene);
        NodeCreate(kNodeCamera, &camera);
        CameraSetProjection(camera, 90.0f, 1.0f, 1.0f, 1000.0f);
        // The context borrows the camera's data, so this pointer must be cleared before the camera
        // is destroyed, as the destructor does.
        context->cameraData = NodeCameraData(camera);
        scene->worldSizeX = scene->worldSizeY = 10000.0f;
        context->viewDirection[1] = 1.0f;
        const float s = 0.70710678f;
        // Each row is an outward unit normal and a distance, with a point inside where n.p <= d.
        // At y = 10 the near row gives -10 <= -1 and the far row 10 <= 1000. The four side rows
        // lean 45 degrees, matching the 90-degree camera.
        const float planes[6][4] = {{0, -1, 0, -1},  {0, 1, 0, 1000}, {-s, -s, 0, 0},
                                    {0, -s, -s, 0}, {s, -s, 0, 0},   {0, -s, s, 0}};
        for (int p = 0; p < 6; ++p) {
            for (int i = 0; i < 4; ++i) context->planes[p][i] = planes[p][i];
        }
        // A fixed seed gives the same boxes on every run, so timings can be compared.
        std::mt19937 random(500);
        std::uniform_real_distribution<double> across(-400, 400), along(5, 990), up(-50, 50);
        std::uniform_real_distribution<float> size(0.5f, 20.0f);
        for (int n = 0; n < count; ++n) {
            SceneNode* node = nullptr;
            NodeCreate(kNodeGeometry, &node);
            double p[3] = {across(random), along(random), up(random)};
            NodeSetPosition(node, p);
            float h = size(random);
            auto* data = static_cast<GeometryNodeData*>(node->typeData);
            for (int k = 0; k < 8; ++k) {
                // Bit i of k picks the side on axis i: k = 5 is binary 101, which gives +x, -y,
                // +z.
                for (int i = 0; i < 3; ++i) data->corners[k][i] = float(p[i]) + ((k >> i) & 1 ? h : -h);
            }
            // Distance from centre to corner of a cube of half-size h is h times the square root
            // of 3; h = 20 gives about 34.6.
            node->reach = h * 1.7320508f;
            TerrainSceneAddNode(scene, node);
            nodes.push_back(node);
        }
    }
    ~NodeScene() {
        context->cameraData = nullptr;
        NodeDestroy(camera);
        TerrainSceneDestroy(scene);
        RenderContextDestroy(context);
        EngineSystemDestroy(engine);
    }
};

void BM_PlaceAndSort500(benchmark::State& state) {
    NodeScene world(500);
    for (auto _ : state) {
        TerrainScenePlaceNodes(world.context, world.scene);
        benchmark::DoNotOptimize(TerrainSceneSortNodes(world.context, world.scene, nullptr));
    }
}
BENCHMARK(BM_PlaceAndSort500)->Unit(benchmark::kMicrosecond);

void BM_NodeCullTest(benchmark::State& state) {
    NodeScene world(64);
    // Placed once, outside the loop, so that only the test is timed.
    TerrainScenePlaceNodes(world.context, world.scene);
    size_t i = 0;
    // The mask wraps the index over the 64 nodes, so it depends on the count passed above being a
    // power of two.
    for (auto _ : state) benchmark::DoNotOptimize(NodeCullTest(world.context, world.scene, world.nodes[i++ & 63]));
}
BENCHMARK(BM_NodeCullTest);

// The clock callback takes no argument, so the time is a global that each trail frame moves on by
// 16.
uint32_t gNow = 1;
uint32_t BenchClock() { return gNow; }

// A missile's trail: 125 segments, a step a frame, the owner flying along
// +x ahead of the camera, every segment built into a ribbon.
void BM_ParticleSystemUpdate125(benchmark::State& state) {
    NodeScene world(0);
    TerrainSceneSetClock(world.scene, &BenchClock);
    SceneNode* owner = nullptr;
    NodeCreate(kNodeGeometry, &owner);
    TerrainSceneAddNode(world.scene, owner);
    ParticleSystem* trail = nullptr;
    ParticleSystemCreate(&trail);
    ParticleSystemSetCapacity(trail, 125);
    ParticleSystemSetWidth(trail, 4.0f);
    ParticleSystemAttach(trail, owner);
    double x = -500.0;
    auto frame = [&] {
        gNow += 16;
        // Last frame's nodes are cleared and the pool restarted before the trail is built again,
        // otherwise both would pile up from pass to pass.
        TerrainSceneClearFrameNodes(world.scene);
        RenderContextResetVertexPool(world.context);
        x += 8.0;
        // Going back to the start keeps the owner ahead of the camera however long the run. With
        // steps of 8 from -500 to 500 it visits 126 positions before repeating.
        if (x > 500.0) x = -500.0;
        const double p[3] = {x, 300.0, 20.0};
        NodeSetPosition(owner, p);
        return ParticleSystemUpdate(world.context, world.scene, trail);
    };
    for (int i = 0; i < 200; ++i) frame();  // the ring full and the pool grown
    for (auto _ : state) benchmark::DoNotOptimize(frame());
    state.counters["segments"] = double(trail->live);
    // Empties the frame list left by the last pass before the world is torn down.
    TerrainSceneClearFrameNodes(world.scene);
}
BENCHMARK(BM_ParticleSystemUpdate125)->Unit(benchmark::kMicrosecond);

}  // namespace
