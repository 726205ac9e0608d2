// One frame of a terrain scene, from the camera's set-up to the frame's end.
#include <cmath>
#include <cstring>

#include "engine/detail.h"
#include "engine/display.h"
#include "engine/lod.h"
#include "engine/node.h"
#include "engine/occluder.h"
#include "engine/rcontext.h"
#include "engine/sceneseam.h"
#include "engine/timer.h"
#include "engine/tpage.h"
#include "engine/tscene.h"

namespace {

// The low 24 bits of the context's sequence count frames; the bits above them carry the context's
// slot.
constexpr uint32_t kSequenceMask = 0xFFFFFF;

// Sign -1 moves the camera into the scene's own coordinates and 1 moves it back. Each return of
// TerrainSceneRender after the first shift makes the second, so the origin and its flag must not
// change during a frame.
void ShiftCamera(const TerrainScene* scene, SceneNode* camera, double sign) {
    if (!(scene->flags & kSceneHasOrigin)) return;
    for (int i = 0; i < 3; ++i) camera->position[i] += sign * scene->origin[i];
}

// Either of the two option bits is enough, but the layer must lie strictly below the camera. The
// camera is already shifted here, so the height is compared in the scene's own coordinates.
bool LayerHidesGround(const TerrainScene* scene, const SceneNode* camera) {
    return (scene->flags & kSceneHasLayer) && (scene->layerOptions & kLayerHidesGround) &&
           scene->layerHeight < camera->position[2];
}

// Ends the frame after a failure: the frame is always closed and the
// camera always put back.
EngineStatus FailFrame(RenderContext* context, TerrainScene* scene, SceneNode* camera, EngineStatus status) {
    if (!(scene->flags & kSceneIsLayer)) {
        TerrainSceneClearFrameNodes(scene);
        RenderContextResetVertexPool(context);
    }
    RenderContextEndScene(context);
    scene->flags &= ~kSceneRendering;
    ShiftCamera(scene, camera, 1.0);
    return status;
}

EngineStatus DrawTerrain(RenderContext* context, TerrainScene* scene, SceneNode* camera) {
    int32_t column = TerrainSceneCameraPage(camera->position[0], scene->pageSize);
    int32_t row = TerrainSceneCameraPage(camera->position[1], scene->pageSize);
    TerrainPageWindow& window = scene->window;
    // The window is refilled when the camera enters another page, or when valid was cleared
    // elsewhere, as TerrainSceneClose does.
    if (!window.slots || window.centreColumn != column || window.centreRow != row) {
        window.valid = 0;
        window.centreColumn = column;
        window.centreRow = row;
    }
    if (!window.valid) {
        if (EngineStatus status = TerrainSceneFillPageWindow(scene, column, row)) return status;
    }
    // Tested after the window is filled, so the pages follow the camera even in frames that draw
    // no ground.
    if (LayerHidesGround(scene, camera)) return kStatusOk;
    bool swap = scene->flags & kSceneAlternateFog;
    if (swap) TerrainSceneSwapFog(context, scene);
    EngineStatus status = TerrainDraw(context, scene);
    // Runs before the status is returned, so a failed draw also gives the context its own fog
    // back.
    if (swap) TerrainSceneSwapFog(context, scene);
    return status;
}

}  // namespace

// With pages of 10 units, 25 gives 2 and 5 gives 0, while -5 truncates to 0 and then drops to -1,
// so the pages on either side of zero stay distinct.
int32_t TerrainSceneCameraPage(double coordinate, float pageSize) {
    auto page = int32_t(coordinate / pageSize);
    return coordinate < 0.0 ? page - 1 : page;
}

void TerrainSceneSwapFog(RenderContext* context, TerrainScene* scene) {
    // Both calls of a pair meet this test, so these flags must not change between them or the fog
    // would stay exchanged.
    if ((context->device && (context->device->flags & kDisplayOffscreen)) ||
        (context->flags & (kContextFogAll | kContextExplicitFrame)))
        return;
    float distance = context->fogDistance;
    context->fogDistance = scene->altFogDistance;
    scene->altFogDistance = distance;
    context->inverseFogDistance = context->fogDistance != 0.0f ? 1.0f / context->fogDistance : 0.0f;
    uint32_t colour;
    std::memcpy(&colour, &context->fogColour, sizeof colour);
    std::memcpy(&context->fogColour, &scene->altFogColour, sizeof colour);
    scene->altFogColour = colour;
    uint8_t* table = context->fogTable;
    context->fogTable = scene->altFogTable;
    scene->altFogTable = table;
    RenderContextApplyFogToDevice(context);
}

// Joins the camera to the scene, shifts it, places the nodes, then draws the ground or the nodes
// alone between the layer's two passes. Once kSceneRendering is set, a failure leaves through
// FailFrame.
EngineStatus TerrainSceneRender(RenderContext* context, TerrainScene* scene, SceneNode* camera) {
    if (camera->scene != scene) {
        NodeDetach(camera);
        if (EngineStatus status = TerrainSceneAddNode(scene, camera)) return status;
    }
    ShiftCamera(scene, camera, -1.0);
    if (EngineStatus status = RenderContextSetCamera(context, camera)) {
        ShiftCamera(scene, camera, 1.0);
        return status;
    }
    NodePlaceFixed(context, scene, camera);
    if (!(scene->flags & kSceneIsLayer)) TerrainScenePlaceNodes(context, scene);
    // A stamp of 0 would match every cleared cache entry, so the counter
    // restarts at 1.
    context->sequence += 1;
    // In slot 2 the step from 0x02FFFFFE ends at 0x02000001; counting on past the mask would carry
    // into the slot bits.
    if ((context->sequence & kSequenceMask) == kSequenceMask) context->sequence = uint32_t(context->slot) << 24 | 1;
    if (scene->flags & kSceneHasLayer) TerrainSceneRenderLayerBefore(context, scene, camera);
    // The flag belongs to a frame still under way, so it stays set here, and FailFrame is avoided
    // because it would end that frame.
    if (scene->flags & kSceneRendering) {
        ShiftCamera(scene, camera, 1.0);
        return kStatusInFrame;
    }
    scene->flags |= kSceneRendering;
    if (!(scene->flags & kSceneOpen)) return FailFrame(context, scene, camera, kStatusNoTerrain);
    if (!context->lodTables) {
        if (EngineStatus status = TerrainLodTablesPrepare(context, scene))
            return FailFrame(context, scene, camera, status);
    }
    if (EngineStatus status = RenderContextStartScene(context, scene, camera))
        return FailFrame(context, scene, camera, status);
    RenderContextBuildFrustum(context);
    if (context->flags & kContextBackgroundShown) RenderContextDrawBackground(context, scene);
    if (scene->occluderRoot) OccluderUpdate(scene->occluderRoot, context->cameraPosition, 0);
    EngineStatus status = kStatusOk;
    if (scene->flags & kSceneHasHeights) {
        status = DrawTerrain(context, scene, camera);
    } else if (!LayerHidesGround(scene, camera)) {
        status = TerrainSceneDrawNodesOnly(context, scene);
    }
    if (status != kStatusOk) return FailFrame(context, scene, camera, status);
    scene->flags &= ~kSceneRendering;
    if (scene->flags & kSceneHasLayer) TerrainSceneRenderLayerAfter(context, scene, camera);
    EngineStatus result = kStatusOk;
    // A layer stops short of ending the frame and leaves the frame nodes and the vertex pool as
    // they are.
    if (!(scene->flags & kSceneIsLayer)) {
        TerrainSceneClearFrameNodes(scene);
        RenderContextResetVertexPool(context);
        const TerrainDetailRegulator* r = scene->detailRegulator;
        // Stopped before the scene is ended, so the time spent in RenderContextEndScene is not
        // measured.
        if (r && r->timer && (r->flags & kRegulatorFrameTime)) CycleTimerStop(r->timer);
        result = RenderContextEndScene(context);
    }
    ShiftCamera(scene, camera, 1.0);
    return result;
}
