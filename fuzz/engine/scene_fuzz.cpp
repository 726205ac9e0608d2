// Builds a scene from the input and runs the frame's placement and depth
// sort over it. An input is: the world periods, the view direction, the
// camera position and the scene option word, then records of a node's
// centre, half sizes, reach, priority and option word. Values are taken as
// they come, NaN and infinities included. A node may carry a trail (its
// capacity, interval and wrap from the option word, its width the reach),
// and every frame moves by its half sizes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/group.h"
#include "engine/node.h"
#include "engine/nodesort.h"
#include "engine/rcontext.h"
#include "engine/system.h"
#include "engine/trail.h"
#include "engine/tscene.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    template <typename T>
    bool Take(T* out) {
        if (size < sizeof(T)) return false;
        std::memcpy(out, data, sizeof(T));
        data += sizeof(T);
        size -= sizeof(T);
        return true;
    }
};

uint32_t& Now() {
    static uint32_t now = 0;
    return now;
}
uint32_t Clock() { return Now(); }

struct Moving {
    SceneNode* node;
    float step[3];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static EngineSystem* engine = [] {
        EngineSystem* e = nullptr;
        EngineSystemCreate(&e);
        return e;
    }();
    Reader in{data, size};
    float periods[2], view[3], camera[3];
    uint32_t sceneOptions = 0;
    if (!in.Take(&periods) || !in.Take(&view) || !in.Take(&camera) || !in.Take(&sceneOptions)) return 0;
    RenderContext* context = nullptr;
    TerrainScene* scene = nullptr;
    SceneNode* eye = nullptr;
    if (RenderContextCreate(engine, &context) || TerrainSceneCreate(engine, &scene) || NodeCreate(kNodeCamera, &eye)) {
        if (eye) NodeDestroy(eye);
        TerrainSceneDestroy(scene);
        if (context) RenderContextDestroy(context);
        return 0;
    }
    CameraSetProjection(eye, 60.0f, 1.0f, 1.0f, 2000.0f);
    TerrainSceneSetClock(scene, &Clock);
    Now() = 1;
    std::vector<Moving> moving;
    context->cameraData = NodeCameraData(eye);
    scene->worldSizeX = periods[0];
    scene->worldSizeY = periods[1];
    TerrainSceneSetOptions(scene, sceneOptions & 0xFFFF0000u);
    for (int i = 0; i < 3; ++i) {
        context->viewDirection[i] = view[i];
        context->cameraPosition[i] = camera[i];
    }
    // A view volume along the view direction; its shape matters less than
    // every node meeting it.
    for (int p = 0; p < 6; ++p) {
        for (int i = 0; i < 3; ++i) context->planes[p][i] = (p & 1 ? 1.0f : -1.0f) * view[i];
        context->planes[p][3] = p == 1 ? 2000.0f : 1.0f;
    }
    SceneNode* group = nullptr;
    // Children hang from groups, not from the scene, and outlive a group
    // freed by placement.
    std::vector<SceneNode*> children;
    int count = 0;
    for (;;) {
        float centre[3], half[3], reach, priority;
        uint32_t options;
        if (!in.Take(&centre) || !in.Take(&half) || !in.Take(&reach) || !in.Take(&priority) || !in.Take(&options))
            break;
        if (++count > 300) break;
        SceneNode* node = nullptr;
        bool child = (options & 0x80000000u) && group;
        if (NodeCreate((options & 0x40000000u) ? kNodeGroup : kNodeGeometry, &node)) break;
        double p[3] = {centre[0], centre[1], centre[2]};
        NodeSetPosition(node, p);
        node->reach = node->radius = reach;
        node->drawPriority = priority;
        if (node->type == kNodeGeometry) {
            auto* d = static_cast<GeometryNodeData*>(node->typeData);
            for (int k = 0; k < 8; ++k) {
                for (int i = 0; i < 3; ++i) d->corners[k][i] = centre[i] + ((k >> i) & 1 ? half[i] : -half[i]);
            }
        }
        // Removal and release bits are the program's to set on attached
        // nodes; the rest as given.
        NodeSetFlags(node, options & 0xF1FFu & ~kNodeStorageNotOwned);
        if (options & 0x10000000u) {
            ParticleSystem* trail = nullptr;
            if (ParticleSystemCreate(&trail) == kStatusOk) {
                ParticleSystemSetCapacity(trail, int32_t(options >> 16 & 0x3F));
                ParticleSystemSetInterval(trail, options >> 22 & 0xF);
                ParticleSystemSetWidth(trail, reach);
                ParticleSystemSetWrap(trail, !(options & 0x200u));
                if (options & 0x400u) ParticleSystemSetGrowth(trail, priority);
                if (options & 0x800u) ParticleSystemSetFadeAge(trail, int32_t(options >> 12 & 0xF));
                ParticleSystemAttach(trail, node);
                // A released node, or one marked for removal, is freed by
                // the first placement.
                if (child || !((options & 0x20000000u) || (node->options & kNodeRemovalPending))) moving.push_back({node, {half[0], half[1], half[2]}});
            }
        }
        if (child) {
            NodeAddChild(group, node, p);
            NodeUpdateBounds(group);
            children.push_back(node);
            continue;
        }
        TerrainSceneAddNode(scene, node);
        if (node->type == kNodeGroup) group = node;
        if (options & 0x20000000u) NodeRelease(node);
    }
    for (int frame = 0; frame < 4; ++frame) {
        Now() += 16;
        TerrainScenePlaceNodes(context, scene);
        TerrainSceneSortNodes(context, scene, nullptr);
        TerrainSceneClearFrameNodes(scene);
        RenderContextResetVertexPool(context);
        for (const Moving& m : moving) {
            double q[3];
            for (int i = 0; i < 3; ++i) q[i] = m.node->position[i] + m.step[i];
            NodeSetPosition(m.node, q);
        }
    }
    context->cameraData = nullptr;
    NodeDestroy(eye);
    TerrainSceneDestroy(scene);
    for (SceneNode* c : children) NodeDestroy(c);
    RenderContextDestroy(context);
    return 0;
}
