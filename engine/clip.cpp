// Projection of clip vertices.
#include "engine/clipvert.h"
#include "engine/node.h"
#include "engine/rcontext.h"

namespace {

// Column c of m applied to (x, y, z, 1).
float Column(const Matrix44& m, int c, float x, float y, float z) {
    // The matrix is flat in rows of four with the translation in elements 12 to 15, so column 3,
    // which gives w, reads elements 3, 7, 11 and 15.
    return m.m[12 + c] + x * m.m[c] + y * m.m[4 + c] + z * m.m[8 + c];
}

constexpr float kNearLimit = -0.0001f;
constexpr float kEdge = 1.0001f;

}  // namespace

EngineStatus ClipVertexProject(RenderContext* context, ClipVertex* vertex) {
    if (!(vertex->flags & kClipUnprojected)) return kStatusOk;
    const CameraData* camera = context->cameraData;
    // Without a camera the vertex stays marked unprojected, so a later call can still do the work.
    if (!camera) return kStatusOk;
    vertex->flags &= ~kClipUnprojected;
    const Matrix44& m = context->modelViewProjection;
    float h = Column(m, 2, vertex->x, vertex->y, vertex->z);
    // This comes before any division by w. A vertex behind the near limit gets only kOutNear; its
    // screen position, depth and rhw are not written and must not be read.
    if (h <= kNearLimit) {
        vertex->flags |= kOutNear;
        return kStatusOk;
    }
    float far = camera->farDistance;
    if ((context->flags & kContextFogActive) && context->fogDistance > 0.0f) {
        if (h >= far) {
            vertex->fog = 0.0f;
            vertex->flags |= kClipFogged;
        } else {
            // Fog falls from 1 to 0 on the way to the far distance. With far 1000 and
            // inverseFogDistance 0.01, h 950 gives 0.5, while h 900 gives 1.0 and clears the fog
            // flag.
            float f = (far - h) * context->inverseFogDistance;
            if (f >= 1.0f) {
                vertex->fog = 1.0f;
                vertex->flags &= ~kClipFogged;
            } else {
                vertex->fog = f;
                vertex->flags |= kClipFogged;
            }
        }
    } else {
        vertex->fog = 1.0f;
    }
    vertex->flags &= ~kOutViewPlanes;
    float w = Column(m, 3, vertex->x, vertex->y, vertex->z);
    if (w > far) vertex->flags |= kOutFar;
    float x = Column(m, 0, vertex->x, vertex->y, vertex->z) / w;
    float y = Column(m, 1, vertex->x, vertex->y, vertex->z) / w;
    float x0 = -kEdge, x1 = kEdge, y0 = -kEdge, y1 = kEdge;
    // A camera window replaces the default bounds exactly, without the small margin of kEdge.
    if (camera->flags & kCameraWindow) {
        x0 = camera->windowX0;
        x1 = camera->windowX1;
        y0 = camera->windowY0;
        y1 = camera->windowY1;
    }
    if (x < x0) vertex->flags |= kOutLeft;
    if (y < y0) vertex->flags |= kOutBelow;
    if (x > x1) vertex->flags |= kOutRight;
    if (y > y1) vertex->flags |= kOutAbove;
    vertex->screenX = camera->offsetX + camera->scaleX * (x + 1.0f);
    vertex->screenY = camera->offsetY + camera->scaleY * (y + 1.0f);
    float depth = h / w;
    // The near limit lets h be slightly negative, so depth is held at 0 from below.
    vertex->depth = depth >= 0.0f ? depth : 0.0f;
    vertex->rhw = 1.0f / w;
    if (context->flags & kContextFogAll) vertex->flags |= kClipFogged;
    return kStatusOk;
}
