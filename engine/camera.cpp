// Cameras and lights: projection, viewport and sub-window, light kinds and
// the scene's per-normal light table.
#include <cstring>

#include "engine/alloc.h"
#include "engine/node.h"
#include "engine/tscene.h"

// Stores what a camera or light node is told and derives the values that projection needs from it.
// Each setter and getter first asks the node for its camera or light data and returns
// kStatusWrongNodeKind, with nothing written, when there is none. The viewport and window setters
// turn pixels and 0..1 fractions into the scale, offset and bounds read when vertices are
// projected. LightUpdateShadeTable works on a scene instead: it fills one brightness per scene
// normal and must run again for the table to follow a light that has turned.
EngineStatus CameraSetProjection(SceneNode* camera, float viewAngle, float aspect, float nearDistance,
                                 float farDistance) {
    CameraData* data = NodeCameraData(camera);
    if (!data) return kStatusWrongNodeKind;
    data->viewAngle = viewAngle;
    data->aspect = aspect;
    data->nearDistance = nearDistance;
    data->farDistance = farDistance;
    data->nominalFar = farDistance;
    return kStatusOk;
}

EngineStatus CameraSetViewport(SceneNode* camera, int32_t x, int32_t y, uint32_t width, uint32_t height) {
    CameraData* data = NodeCameraData(camera);
    // Any other node's type data is not a camera's to write into.
    if (!data) return kStatusWrongNodeKind;
    // Both copies take the origin; CameraGetViewport answers from setOriginX and setOriginY.
    data->originX = data->setOriginX = x;
    data->originY = data->setOriginY = y;
    data->width = width;
    data->height = height;
    data->flags = (data->flags | kCameraViewportSet) & ~kCameraScreenMapped;
    // Projection computes offsetX + scaleX * (x + 1), which maps -1..1 onto pixel centres. With x
    // 0 and width 640, scaleX is 319.5 and offsetX 0.5, so the edges land on 0.5 and 639.5.
    data->scaleX = (float(width) - 1.0f) * 0.5f;
    data->scaleY = (float(height) - 1.0f) * 0.5f;
    data->offsetX = float(x) + 0.5f;
    data->offsetY = float(y) + 0.5f;
    return kStatusOk;
}

EngineStatus CameraGetViewport(const SceneNode* camera, int32_t* x, int32_t* y, uint32_t* width, uint32_t* height) {
    const CameraData* data = NodeCameraData(camera);
    if (!data) return kStatusWrongNodeKind;
    *x = data->setOriginX;
    *y = data->setOriginY;
    *width = data->width;
    *height = data->height;
    return kStatusOk;
}

EngineStatus CameraSetWindow(SceneNode* camera, float x0, float x1, float y0, float y1) {
    CameraData* data = NodeCameraData(camera);
    if (!data) return kStatusWrongNodeKind;
    // The bounds are kept in -1..1, so 0.25 to 0.75 becomes -0.5 to 0.5. An empty or reversed
    // range turns the window off but leaves the old bounds stored, so readers must test
    // kCameraWindow first.
    if (x0 < x1 && y0 < y1) {
        data->windowX0 = 2.0f * x0 - 1.0f;
        data->windowX1 = 2.0f * x1 - 1.0f;
        data->windowY0 = 2.0f * y0 - 1.0f;
        data->windowY1 = 2.0f * y1 - 1.0f;
        data->flags |= kCameraWindow;
    } else {
        data->flags &= ~kCameraWindow;
    }
    data->flags &= ~kCameraScreenMapped;
    return kStatusOk;
}

EngineStatus CameraGetWindow(const SceneNode* camera, float* x0, float* x1, float* y0, float* y1) {
    const CameraData* data = NodeCameraData(camera);
    if (!data) return kStatusWrongNodeKind;
    if (data->flags & kCameraWindow) {
        *x0 = (data->windowX0 + 1.0f) * 0.5f;
        *x1 = (data->windowX1 + 1.0f) * 0.5f;
        *y0 = (data->windowY0 + 1.0f) * 0.5f;
        *y1 = (data->windowY1 + 1.0f) * 0.5f;
    } else {
        *x0 = 0.0f, *x1 = 1.0f, *y0 = 0.0f, *y1 = 1.0f;
    }
    return kStatusOk;
}

EngineStatus LightSetKind(SceneNode* light, int32_t kind, float intensity) {
    LightData* data = NodeLightData(light);
    if (!data) return kStatusWrongNodeKind;
    data->kind = kind;
    data->intensity = intensity;
    return kStatusOk;
}

EngineStatus LightGetKind(const SceneNode* light, float* intensity, int32_t* kind) {
    const LightData* data = NodeLightData(light);
    if (!data) return kStatusWrongNodeKind;
    *intensity = data->intensity;
    *kind = data->kind;
    return kStatusOk;
}

namespace {

bool HasTable(float** table) {
    // Allocated on first need and reused afterwards; after a failed allocation the pointer stays
    // null and the next call tries again.
    if (!*table) *table = static_cast<float*>(EngineMallocZeroed(kSceneNormals, sizeof(float)));
    return *table != nullptr;
}

}  // namespace

EngineStatus LightUpdateShadeTable(TerrainScene* scene, const SceneNode* light) {
    TerrainScene* layer = (scene->flags & kSceneHasLayer) ? scene->linkedScene : nullptr;
    // One flag on either scene is enough to have both tables filled.
    bool wanted = (scene->flags & kScenePerNormalLight) || (layer && (layer->flags & kScenePerNormalLight));
    if (!wanted) return kStatusOk;
    if (!HasTable(&scene->perNormalLight)) return kStatusNoMemory;
    if (layer && !HasTable(&layer->perNormalLight)) return kStatusNoMemory;
    // Towards the light: minus the light vector.
    const float d[3] = {-light->forward[0], -light->forward[1], -light->forward[2]};
    for (int i = 0; i < kSceneNormals; ++i) {
        const float* n = scene->normals[i];
        // The horizontal and vertical parts are kept apart so that the layer can reuse them. With
        // normal and light direction both (0.6, 0, 0.8), across is 0.36 and up 0.64: the scene
        // gets 1.0 and the layer 0.28.
        float across = n[0] * d[0] + n[1] * d[1];
        float up = n[2] * d[2];
        float lit = across + up;
        scene->perNormalLight[i] = lit > 0.0f ? lit : 0.0f;
        // The layer is seen from below: its normals' horizontal parts turn.
        if (layer) layer->perNormalLight[i] = up - across > 0.0f ? up - across : 0.0f;
    }
    return kStatusOk;
}
