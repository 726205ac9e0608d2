// Loading a geometry block: the check and the relocation, per load, beside
// a plain copy of the same bytes. Drawing a 500-polygon model: the whole
// node, its vertex transform per vertex and its polygons one by one, beside
// a plain float transform of the same vertices.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench/engine/benchdevice.h"
#include "engine/material.h"
#include "engine/mdraw.h"
#include "engine/model.h"
#include "engine/node.h"
#include "engine/nodemodel.h"
#include "engine/rcontext.h"
#include "engine/tscene.h"
#include "platform/arena.h"
#include "tests/engine/modelfixture.h"

namespace {

// The ship block, and a copy in the low arena reset before each load.
struct Load {
    // Members are built in declaration order, so the written bytes must stay above the block that
    // is built from them.
    std::string written = geom::WriteBlock(modeltest::DataSetModel("ship"));
    modeltest::LowBlock block{written};
};

void BM_ModelCheckBlockAndToPointers(benchmark::State& state) {
    Load load;
    for (auto _ : state) {
        // Relocation changes the block in place, so every pass has to start from the unrelocated
        // bytes again. The copy falls inside the timed region, and BM_BlockCopyOnly times the same
        // copy alone so that it can be subtracted.
        std::memcpy(load.block.bytes(), load.written.data(), load.written.size());
        if (ModelCheckBlock(load.block.bytes(), load.block.size()) != kStatusOk) state.SkipWithError("refused");
        ModelToPointers(load.block.model());
        benchmark::DoNotOptimize(load.block.bytes());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(load.written.size()));
}
BENCHMARK(BM_ModelCheckBlockAndToPointers);

void BM_BlockCopyOnly(benchmark::State& state) {
    Load load;
    for (auto _ : state) {
        std::memcpy(load.block.bytes(), load.written.data(), load.written.size());
        benchmark::DoNotOptimize(load.block.bytes());
    }
    // Bytes are counted as in the benchmark above, so the two throughput figures compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(load.written.size()));
}
BENCHMARK(BM_BlockCopyOnly);

// The triangle slot takes a plain function with no user argument, so the count has to live at
// namespace scope. Each benchmark that reports it must zero it first.
int64_t gTriangles = 0;

// Stands in for a rasteriser: a triangle that reaches the slot costs one increment, so frame
// timings leave out the filling of pixels. The OK status lets the caller carry on as after a real
// draw.
EngineStatus CountTriangle(RenderContext*, TerrainScene*, const Material*, ClipVertex**) {
    ++gTriangles;
    return kStatusOk;
}

// A closed band of 250 quads (500 triangles) round the z axis: a drum seen
// from the side, half its polygons facing the eye.
GeometryModel* Drum() {
    GeometryModel* model = ModelCreate();
    int32_t at = ModelFindOrAddLod(model, 0.0f);
    ModelLod* level = &model->levels.get()[at];
    // Three rings of 125 give 375 positions. The two strips between them hold 125 quads each, and
    // at two triangles a quad that makes 2 * 125 * 2 = 500.
    const int sides = 125, rings = 3;
    for (int r = 0; r < rings; ++r)
        for (int k = 0; k < sides; ++k) {
            float a = 6.2831853f * float(k) / float(sides);
            // Rings lie at z = -1, 0 and 1. Position and normal are added in pairs, so vertex r *
            // 125 + k has the same index in both arrays.
            SubObjectAddPosition(&level->root, {std::cos(a), std::sin(a), float(r) - 1.0f});
            SubObjectAddNormal(&level->root, {std::cos(a), std::sin(a), 0.0f});
        }
    // Polygons below fill in only their position and normal indices and leave the rest zero, so a
    // single coordinate at index 0 is enough.
    SubObjectAddTexCoord(&level->root, {0, 0});
    SubObjectFitArrays(&level->root);
    PolygonSet* set = PolygonSetCreate();
    std::vector<ModelPolygon> polygons;
    for (int r = 0; r + 1 < rings; ++r)
        for (int k = 0; k < sides; ++k) {
            // a and b are neighbours on ring r, and c and d sit above them on the next ring. The
            // modulo closes the band: for r = 0, k = 124 it gives a = 124, b = 0, c = 249, d =
            // 125.
            int32_t a = r * sides + k, b = r * sides + (k + 1) % sides, c = a + sides, d = b + sides;
            // The triangles run along their shared edge in opposite directions, c to b and then b
            // to c, so both wind the same way round. Reordering one alone would turn it away from
            // its neighbour.
            for (const auto& t : {std::array<int32_t, 3>{a, c, b}, std::array<int32_t, 3>{b, c, d}}) {
                ModelPolygon p{};
                for (int i = 0; i < 3; ++i) p.position[i] = t[i], p.normal[i] = t[i];
                polygons.push_back(p);
            }
        }
    set->polygonCount = int32_t(polygons.size());
    // The vector frees its storage on return, so the polygons move to an engine allocation that
    // lives on with the set.
    auto* stored = static_cast<ModelPolygon*>(EngineMalloc(polygons.size() * sizeof(ModelPolygon)));
    std::memcpy(stored, polygons.data(), polygons.size() * sizeof(ModelPolygon));
    set->polygons.set(stored);
    LodAppendPolygonSet(level, set);
    // Bounds are taken last, once all positions are in place.
    ModelUpdateBounds(model);
    return model;
}

// The drum in front of a camera, in a scene without terrain, drawn into a
// counting slot.
class DrumFrame {
public:
    DrumFrame() {
        EngineSystem* engine = frame_.engine();
        RenderContextCreate(engine, &context_);
        RenderContextAttachDevice(context_, frame_.device());
        RenderContextUseSoftwarePrimitives(context_, 1);
        // Set after the device and primitive calls, so it replaces whatever they left in the slot.
        context_->slots.triangle = &CountTriangle;
        TerrainSceneCreate(engine, &scene_);
        scene_->flags |= kSceneOpen;
        NodeCreate(kNodeCamera, &camera_);
        CameraSetProjection(camera_, 60.0f, 4.0f / 3.0f, 0.5f, 2000.0f);
        const double eye[3] = {0, 0, 0};
        NodeSetPosition(camera_, eye);
        const float forward[3] = {0, 1, 0}, up[3] = {0, 0, 1};
        NodeSetDirection(camera_, forward, up);
        NodeUpdateTransform(camera_);
        model_ = Drum();
        NodeCreate(kNodeGeometry, &node_);
        NodeSetModel(node_, model_);
        // The drum has radius 1 and its centre is 6 units along the view direction, so its nearest
        // side is 5 units away. That is well past the near distance of 0.5, and the whole drum
        // fits in the 60-degree view.
        const double at[3] = {0, 6, 0};
        NodeSetPosition(node_, at);
        NodeUpdateTransform(node_);
        auto* data = static_cast<GeometryNodeData*>(node_->typeData);
        // The node is given a pointer to this object's own table, so table_ and material_ must
        // live as long as the node is drawn.
        data->materials = table_;
        data->materialCount = 1;
        table_[0] = &material_;
        TerrainSceneAddNode(scene_, node_);
    }
    ~DrumFrame() {
        // The scene goes before the model because its node still refers to model_. As a member,
        // frame_ is destroyed only after this body, so the engine and device outlast the context
        // and scene.
        TerrainSceneDestroy(scene_);
        RenderContextDestroy(context_);
        ModelFree(model_);
    }
    EngineStatus Draw() { return TerrainSceneRender(context_, scene_, camera_); }
    RenderContext* context() { return context_; }
    TerrainScene* scene() { return scene_; }
    SceneNode* node() { return node_; }
    GeometryModel* model() { return model_; }

private:
    enginebench::Frame frame_;
    RenderContext* context_ = nullptr;
    TerrainScene* scene_ = nullptr;
    SceneNode* camera_ = nullptr;
    SceneNode* node_ = nullptr;
    GeometryModel* model_ = nullptr;
    Material material_{};
    Material* table_[1] = {};
};

// Per node: the frame of one drum, less the frame of an empty scene.
void BM_NodeRender(benchmark::State& state) {
    DrumFrame drum;
    gTriangles = 0;
    // This untimed draw reports a failing status before measurement starts, and keeps first-frame
    // work out of the loop. Its triangles are then cleared, so the counter averages timed frames
    // only.
    if (EngineStatus status = drum.Draw()) state.SkipWithError(std::to_string(status).c_str());
    gTriangles = 0;
    for (auto _ : state) drum.Draw();
    state.counters["triangles"] = double(gTriangles) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_NodeRender)->Unit(benchmark::kMicrosecond);

void BM_EmptySceneFrame(benchmark::State& state) {
    DrumFrame drum;
    // Hiding the node rather than leaving it out keeps camera, context and scene the same as in
    // BM_NodeRender, so the difference between the two is the cost of the node.
    drum.node()->options |= kNodeHidden;
    for (auto _ : state) drum.Draw();
}
BENCHMARK(BM_EmptySceneFrame)->Unit(benchmark::kMicrosecond);

// Inside a frame's state: the node's matrix pushed, its tables begun.
struct InsideDraw {
    DrumFrame drum;
    GeometryNodeData* data;
    ModelLod* level;
    InsideDraw() {
        // A full frame comes first so that the camera's matrices are set in the context. The
        // node's matrix is then pushed on top of them, which gives the vertex steps a usable
        // modelViewProjection.
        drum.Draw();
        data = static_cast<GeometryNodeData*>(drum.node()->typeData);
        level = &drum.model()->levels.get()[0];
        RenderContext* context = drum.context();
        context->flags |= kContextRigidInverse;
        RenderContextPushMatrix(context, &drum.node()->matrix);
        data->currentObject = &level->root;
    }
    // Runs before the drum member is destroyed, so the context is still alive when its matrix
    // stack is reset.
    ~InsideDraw() { RenderContextResetMatrices(drum.context()); }
};

void BM_NodeTransformVertices(benchmark::State& state) {
    InsideDraw inside;
    for (auto _ : state) {
        // Starting the pool is timed with the transform, so the per-vertex figure carries a small
        // share of it, spread over the root's positions.
        NodePoolBegin(inside.drum.context(), inside.drum.node());
        NodeTransformVertices(inside.drum.context(), inside.drum.node());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * inside.level->root.positionCount);
}
BENCHMARK(BM_NodeTransformVertices);

// The plain transform the vertex step stands beside: 4 x 4 by point and a
// divide.
void BM_PlainVertexTransform(benchmark::State& state) {
    InsideDraw inside;
    // This is the product left by the push in InsideDraw, so the baseline works with the same
    // matrix and positions as the vertex step.
    const Matrix44& m = inside.drum.context()->modelViewProjection;
    const ModelVec3* p = inside.level->root.positions.get();
    int32_t n = inside.level->root.positionCount;
    std::vector<float> out(size_t(n) * 2);
    for (auto _ : state) {
        for (int32_t i = 0; i < n; ++i) {
            // Points are row vectors: the translation is in elements 12 to 15, and w comes from 3,
            // 7, 11 and 15. Depth is not computed, so each vertex yields two floats.
            float w = m.m[15] + p[i].x * m.m[3] + p[i].y * m.m[7] + p[i].z * m.m[11];
            out[2 * i] = (m.m[12] + p[i].x * m.m[0] + p[i].y * m.m[4] + p[i].z * m.m[8]) / w;
            out[2 * i + 1] = (m.m[13] + p[i].x * m.m[1] + p[i].y * m.m[5] + p[i].z * m.m[9]) / w;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_PlainVertexTransform);

void BM_ModelDrawPolygon(benchmark::State& state) {
    InsideDraw inside;
    RenderContext* context = inside.drum.context();
    NodePoolBegin(context, inside.drum.node());
    NodeTransformVertices(context, inside.drum.node());
    NodeLightVertices(context, inside.drum.scene(), inside.drum.node());
    // Drum appends a single polygon set, so the first element holds all the polygons.
    const PolygonSet* set = static_cast<const PolygonSet*>(inside.level->elements.get()->data.get());
    const ModelPolygon* polygons = set->polygons.get();
    int32_t i = 0;
    for (auto _ : state) {
        // True on the first pass and after each full round of the set. The reset is timed too, but
        // its cost is spread over polygonCount polygons.
        if (i == 0) {
            // A fresh pool and cleared keys, as at a frame's start.
            RenderContextResetVertexPool(context);
            auto** tables = static_cast<TransformedVertex**>(inside.data->partWork[0]);
            TransformedVertex* t = tables[inside.data->partCount];
            for (int32_t k = 0; k < inside.level->root.positionCount; ++k) t[k].key = 0;
        }
        ModelDrawPolygon(context, inside.drum.scene(), inside.drum.node(), &polygons[i]);
        i = (i + 1) % set->polygonCount;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ModelDrawPolygon);

}  // namespace

BENCHMARK_MAIN();
