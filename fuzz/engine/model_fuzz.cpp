// Fuzzes geometry blocks in offset form: a block the check accepts is
// relocated in place, walked, given its bounds and drawn through recording
// slots; one it refuses must be left untouched.
#include <cstdlib>
#include <cstring>

#include "engine/material.h"
#include "engine/mdraw.h"
#include "engine/model.h"
#include "engine/node.h"
#include "engine/nodemodel.h"
#include "engine/rcontext.h"
#include "engine/system.h"
#include "engine/tscene.h"
#include "platform/arena.h"

namespace {

// Stands in the triangle slot and draws nothing; it checks the three corner pointers and reports
// success so that rendering goes on.
EngineStatus Record(RenderContext*, TerrainScene*, const Material*, ClipVertex** v) {
    // Every corner handed on must be a vertex of this frame.
    if (!v[0] || !v[1] || !v[2]) std::abort();
    return kStatusOk;
}
EngineStatus RecordLine(RenderContext*, TerrainScene*, const Material*, ClipVertex** v) {
    if (!v[0] || !v[1]) std::abort();
    return kStatusOk;
}
EngineStatus RecordOne(RenderContext*, TerrainScene*, const Material*, ClipVertex** v) {
    if (!v[0]) std::abort();
    return kStatusOk;
}

// One engine, context, scene and camera for the whole run; a node per input.
struct Stage {
    EngineSystem* engine = nullptr;
    RenderContext* context = nullptr;
    TerrainScene* scene = nullptr;
    SceneNode* camera = nullptr;
    Material materials[4] = {};
    Material* table[4] = {};

    Stage() {
        // Any status other than zero counts as failure and ends the run, as no model could be
        // drawn without these objects.
        if (EngineSystemCreate(&engine) || RenderContextCreate(engine, &context) ||
            RenderContextUseSoftwarePrimitives(context, 1) || TerrainSceneCreate(engine, &scene) ||
            NodeCreate(kNodeCamera, &camera))
            std::abort();
        // Set after the software primitives are chosen, so the slots hold the recorders when a
        // frame is drawn.
        context->slots.triangle = &Record;
        context->slots.point = &RecordOne;
        context->slots.line = &RecordLine;
        scene->flags |= kSceneOpen;
        CameraSetProjection(camera, 60.0f, 4.0f / 3.0f, 0.5f, 2000.0f);
        CameraSetViewport(camera, 0, 0, 64, 48);
        // The eye looks along +y from y = -8, which puts the origin 8 units ahead and 1 below.
        const double eye[3] = {0, -8, 1};
        NodeSetPosition(camera, eye);
        const float forward[3] = {0, 1, 0}, up[3] = {0, 0, 1};
        NodeSetDirection(camera, forward, up);
        NodeUpdateTransform(camera);
        for (int i = 0; i < 4; ++i) table[i] = &materials[i];
    }
};

// Puts the model on a new node, adds that to the lasting scene and renders one frame. A step that
// fails skips the rest but still reaches NodeDestroy.
void Draw(GeometryModel* model) {
    static Stage stage;
    SceneNode* node = nullptr;
    if (NodeCreate(kNodeGeometry, &node)) return;
    if (NodeSetModel(node, model) == kStatusOk) {
        auto* data = static_cast<GeometryNodeData*>(node->typeData);
        data->materials = stage.table;
        data->materialCount = 4;
        NodeUpdateTransform(node);
        NodeAllocHardpoints(node, -1);
        if (TerrainSceneAddNode(stage.scene, node) == kStatusOk) {
            TerrainSceneRender(stage.context, stage.scene, stage.camera);
            // Every matrix pushed during the frame must have been popped again.
            if (stage.context->matrixDepth != 0) std::abort();
        }
    }
    // The node goes before the caller frees the model block it was given.
    NodeDestroy(node);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    // An empty input still asks for one byte, so a null block means only that the allocation
    // failed.
    void* block = platform::LowAlloc(size ? size : 1);
    if (!block) return 0;
    std::memcpy(block, bytes, size);
    // The check has to come first: relocation turns the block's offsets into pointers, and a bad
    // offset would become a wild one.
    if (ModelCheckBlock(block, size) == kStatusOk) {
        auto* model = static_cast<GeometryModel*>(block);
        ModelToPointers(model);
        if (ModelBlockSize(model) < 60) std::abort();
        ModelUpdateBounds(model);
        Draw(model);
    } else if (std::memcmp(block, bytes, size) != 0) {
        std::abort();
    }
    platform::LowFree(block);
    return 0;
}
