// Render context frames, camera and view, the matrix stack, the per-frame
// vertex pools and fog.
#include <cstring>

#include "engine/alloc.h"
#include "engine/detail.h"
#include "engine/display.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/rcseam.h"
#include "engine/system.h"
#include "engine/tscene.h"

namespace {

// Raster vertices are addressed by 16-bit indices.
constexpr int32_t kRasterIndexLimit = 65536;

// A zero or negative distance gives 0 instead of a division by zero, so fog at distance 0 has
// inverse 0 and fog at 200 has 0.005.
float InverseDistance(float distance) { return distance > 0.0f ? 1.0f / distance : 0.0f; }

// Both stacks at a new capacity; on failure the capacity stays and the
// stacks keep their contents (a grown one is merely larger).
bool GrowMatrixStacks(RenderContext* context, int32_t capacity) {
    // The resized pointer is stored before the second resize is tried, so a failure there leaves
    // the context pointing at the block it now has.
    auto* stack = static_cast<Matrix44*>(EngineResize(context->matrixStack, capacity * sizeof(Matrix44)));
    if (!stack) return false;
    context->matrixStack = stack;
    auto* inverses = static_cast<Matrix44*>(EngineResize(context->inverseStack, capacity * sizeof(Matrix44)));
    if (!inverses) return false;
    context->inverseStack = inverses;
    // Both stacks are indexed by the same depth, so the capacity rises only once both have the
    // room.
    context->matrixCapacity = capacity;
    return true;
}

// Only the product for the top level is kept, so a pop has to form it again here. Level 0 is the
// identity, which makes a plain copy enough there.
void ModelViewFromTop(RenderContext* context) {
    if (context->matrixDepth == 0) {
        context->modelViewProjection = context->viewProjection;
    } else {
        Matrix44MultiplyAffineFull(&context->modelViewProjection, &context->matrixStack[context->matrixDepth],
                                   &context->viewProjection);
    }
}

}  // namespace

// Installs the caller's fog for one explicit frame, which lasts until RenderContextEndScene puts
// the saved fog back. A second call before that returns kStatusOk and ignores its arguments. The
// fog colour must not be null, while the scene may be.
EngineStatus RenderContextBeginFrame(RenderContext* context, TerrainScene* scene, const EngineColour* fogColour,
                                     uint8_t* fogTable, float farDistance, float fogDistance, int clear) {
    if (context->flags & kContextExplicitFrame) return kStatusOk;
    EngineStatus status = kStatusOk;
    // The first failure is kept and the later steps still run, so the frame is marked open and its
    // fog installed whatever goes wrong.
    auto keep = [&status](EngineStatus step) {
        if (status == kStatusOk) status = step;
    };
    if (context->cameraNode) keep(RenderContextSetView(context, context->cameraNode));
    if (scene) TerrainSceneClearFrameNodes(scene);

    // Saved before the three fields are overwritten. The early return above keeps a repeated call
    // from saving the frame's own fog in place of the context's.
    context->savedFog = {context->fogColour, context->fogDistance, context->fogTable};
    context->fogTable = fogTable;
    context->fogColour = *fogColour;
    context->fogDistance = fogDistance;
    context->inverseFogDistance = InverseDistance(fogDistance);
    context->flags |= kContextFogActive;

    CameraData* camera = context->cameraData;
    if (camera) {
        camera->farDistance = farDistance;
        keep(RenderContextBuildFrustum(context));
        float x = float(camera->originX), y = float(camera->originY);
        float width = float(camera->width), height = float(camera->height);
        // Window edges run from -1 to 1 across the viewport. With origin 0, width 640 and a window
        // from -0.5 to 0.5, x is 0.5 * 640 * 0.5 = 160 and the width is 1 * 0.5 * 640 = 320.
        if (camera->flags & kCameraWindow) {
            x = (camera->windowX0 + 1.0f) * width * 0.5f + float(camera->originX);
            y = (camera->windowY0 + 1.0f) * height * 0.5f + float(camera->originY);
            width = (camera->windowX1 - camera->windowX0) * 0.5f * float(camera->width);
            height = (camera->windowY1 - camera->windowY0) * 0.5f * float(camera->height);
        }
        // The clear colour is the frame's fog colour, already installed above. Without a camera
        // there is no rectangle, and nothing is cleared.
        if (clear && context->device) {
            keep(DisplayDeviceClearRect(context->device, int32_t(x), int32_t(y), int32_t(width), int32_t(height),
                                        EngineColourWord(context->fogColour)));
        }
    }
    // The call is given only the context, so the fog fields have to be in place before it.
    if (context->direct3D) keep(Direct3DDeviceSetFogStates(context));
    // From here RenderContextSwapFog does nothing, and RenderContextEndScene knows that it has fog
    // to restore.
    context->flags |= kContextExplicitFrame;
    return status;
}

// Prepares the context, its camera and the device for drawing, in that order. A failing step
// returns at once with the earlier changes left in place, and kContextInScene is set here only
// when every step has succeeded.
EngineStatus RenderContextStartScene(RenderContext* context, TerrainScene* scene, SceneNode* camera) {
    // The per-scene counts go back to zero while the storage behind them stays, so raster indices
    // handed out in an earlier scene are used again.
    context->cellCounter = 0;
    context->matrixDepth = 0;
    context->rasterCount = 0;
    // A material freed since the last scene may come back at the same
    // address with other texels: select afresh.
    context->fillerState.material = nullptr;
    context->fillerState.mode = 0;
    Matrix44Identity(&context->matrixStack[0]);
    // This fills cameraPosition and cameraData, which the steps below read, and clears the
    // camera's screen mapping if the camera is new to the context.
    EngineStatus status = RenderContextSetCamera(context, camera);
    if (status != kStatusOk) return status;
    status = TerrainSceneDetailStep(context, scene);
    if (status != kStatusOk) return status;

    CameraData* data = context->cameraData;
    if (!data) return kStatusWrongNodeKind;
    // A camera without a viewport of its own takes the whole target. The flag marks the viewport
    // as set, so later scenes leave it alone.
    if (!(data->flags & kCameraViewportSet) && context->device) {
        data->originX = data->setOriginX = 0;
        data->originY = data->setOriginY = 0;
        data->width = uint32_t(context->device->target.width);
        data->height = uint32_t(context->device->target.height);
        data->flags |= kCameraViewportSet;
    }
    // The mapping is computed once and kept in the camera until RenderContextSetCamera clears the
    // flag on a change of camera.
    if (!(data->flags & kCameraScreenMapped)) {
        float w = float(data->width), h = float(data->height);
        float ox = float(data->originX), oy = float(data->originY);
        // Scale is half the viewport and offset its origin, in the units the primitives expect.
        // For width 640 and origin 10, software gets 10240 and 304, which are 320 and 9.5 pixels
        // in 1/32 steps; the half-pixel case gets 320 and 10.5, the plain one 320 and 10.
        if (context->flags & kContextSoftware) {
            // 1/32 pixel, on pixel centres.
            data->scaleX = w * 16.0f;
            data->scaleY = h * 16.0f;
            data->offsetX = ox * 32.0f - 16.0f;
            data->offsetY = oy * 32.0f - 16.0f;
        } else if (context->flags & kContextHalfPixel) {
            data->scaleX = w * 0.5f;
            data->scaleY = h * 0.5f;
            data->offsetX = ox + 0.5f;
            data->offsetY = oy + 0.5f;
        } else {
            data->scaleX = w * 0.5f;
            data->scaleY = h * 0.5f;
            data->offsetX = ox;
            data->offsetY = oy;
        }
        // The clamp reads the camera's origin and size, so it has to come after the default
        // viewport is filled in.
        RenderContextClampViewport(context, camera);
        data->flags |= kCameraScreenMapped;
    }
    // This also leaves modelViewProjection equal to viewProjection, which matches the matrix depth
    // of 0 set above.
    status = RenderContextSetView(context, camera);
    if (status != kStatusOk) return status;
    // Without Direct3D the target's pixels are locked for the length of the scene, unless
    // kContextBackgroundShown is set. RenderContextEndScene does the unlocking.
    if (!(context->flags & kContextBackgroundShown) && !context->direct3D && context->device) {
        status = DisplayDeviceLock(context->device, &context->device->target.pixels);
        if (status != kStatusOk) return status;
    }
    // The flag keeps a second start without an end between them from beginning the Direct3D scene
    // twice.
    if (context->direct3D && !(context->flags & kContextInScene)) {
        status = Direct3DBeginScene(context);
        if (status != kStatusOk) return status;
    }
    // Scratch memory is handed out afresh for each scene, so nothing placed there earlier may be
    // relied on after this point.
    if (context->engine) context->engine->scratchCursor = context->engine->scratch;
    context->flags |= kContextInScene;
    return kStatusOk;
}

// Closes the scene on the device and undoes RenderContextBeginFrame's fog. Every step runs even if
// an earlier one fails, and the Direct3D end or the unlock supplies the status returned.
EngineStatus RenderContextEndScene(RenderContext* context) {
    EngineStatus status = context->direct3D ? Direct3DEndScene(context) : kStatusOk;
    context->flags &= ~kContextInScene;
    if (context->flags & kContextExplicitFrame) {
        context->fogColour = context->savedFog.colour;
        context->fogDistance = context->savedFog.distance;
        context->fogTable = context->savedFog.table;
        context->inverseFogDistance = InverseDistance(context->fogDistance);
        // The saved setting holds colour, distance and table but not the active flag, so the flag
        // is derived from the distance: 0 turns fog off, 200 turns it on.
        if (context->fogDistance > 0.0f) {
            context->flags |= kContextFogActive;
        } else {
            context->flags &= ~kContextFogActive;
        }
        if (context->direct3D) Direct3DDeviceSetFogStates(context);
        // Until this is cleared, RenderContextBeginFrame returns without doing anything.
        context->flags &= ~kContextExplicitFrame;
    }
    if (!context->direct3D && context->device) {
        EngineStatus unlock = DisplayDeviceUnlock(context->device);
        if (status == kStatusOk) status = unlock;
    }
    return status;
}

// Refreshes position and view direction on every call, since the node may have moved. A node that
// is no camera is refused before the context is touched.
EngineStatus RenderContextSetCamera(RenderContext* context, SceneNode* camera) {
    CameraData* data = NodeCameraData(camera);
    if (!data) return kStatusWrongNodeKind;
    const float* m = camera->matrix.m;
    for (int i = 0; i < 3; ++i) {
        double position = camera->position[i];
        // The pivot offset is given along the node's own axes, which are the matrix rows, so each
        // row is scaled by its component and added. An offset of (0, 0, 2) with third row (1, 0,
        // 0) moves the position by 2 along x.
        if (camera->state & kNodePivotOffset) {
            position += camera->pivotOffset[0] * m[i] + camera->pivotOffset[1] * m[4 + i] +
                        camera->pivotOffset[2] * m[8 + i];
        }
        context->cameraPosition[i] = position;
        // The camera looks against its third axis: an unrotated one looks along (0, 0, -1).
        context->viewDirection[i] = -m[8 + i];
    }
    // Nodes are compared by address, so RenderContextForgetCamera has to clear cameraNode when a
    // camera goes away, or a new node at the same address would pass as the old one.
    if (camera != context->cameraNode) {
        context->cameraNode = camera;
        context->cameraData = data;
        if (context->direct3D) Direct3DDeviceSetFogStates(context);
        // The mapping lives in the camera but depends on this context's flags, so a camera
        // arriving from elsewhere must be mapped again.
        data->flags &= ~kCameraScreenMapped;
    }
    return kStatusOk;
}

// Builds the view from rotation and projection alone. No translation is included, so points must
// be made relative to cameraPosition before they go through viewProjection.
EngineStatus RenderContextSetView(RenderContext* context, SceneNode* camera) {
    CameraData* data = NodeCameraData(camera);
    if (!data) return kStatusWrongNodeKind;
    Matrix44 projection;
    Matrix44Perspective(&projection, data->viewAngle, data->aspect, data->nearDistance, data->farDistance);
    // The node's rows are its axes; their transpose takes camera-relative
    // world points onto the camera's axes.
    Matrix44 rotation;
    Matrix44Identity(&rotation);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rotation.m[4 * r + c] = camera->matrix.m[4 * c + r];
    // Direct3D receives the projection as built; the y flip below applies only to the context's
    // own matrix.
    if (context->direct3D) {
        EngineStatus status = Direct3DDeviceFrameHook(context);
        if (status == kStatusOk) status = Direct3DDeviceSetView(context, &rotation);
        if (status == kStatusOk) status = Direct3DDeviceSetProjection(context, &projection);
        if (status != kStatusOk) return status;
    }
    Matrix44MultiplyAffineFull(&context->viewProjection, &rotation, &projection);
    context->cameraRotation = rotation;
    // Screen y grows downward.
    for (int r = 0; r < 4; ++r) context->viewProjection.m[4 * r + 1] = -context->viewProjection.m[4 * r + 1];
    // Inverted after the flip, so that the inverse undoes exactly the matrix that points are put
    // through. If the inversion fails, modelViewProjection keeps its former value.
    EngineStatus status = Matrix44Invert(&context->inverseViewProjection, &context->viewProjection);
    if (status == kStatusOk) context->modelViewProjection = context->viewProjection;
    return status;
}

// When the viewport reaches past the target, narrows the camera's window to the visible part, in
// fractions of the viewport. With origin -160, width 640 and a target 640 wide, left is 160 / 640
// = 0.25 and right is 800 / 640 = 1.25, cut to 1.
EngineStatus RenderContextClampViewport(RenderContext* context, SceneNode* camera) {
    CameraData* data = NodeCameraData(camera);
    const DisplayDevice* device = context->device;
    // A zero size would divide by zero below, and without a device there is nothing to clamp to.
    if (!data || !device || data->width == 0 || data->height == 0) return kStatusOk;
    // Signed 64-bit values let a negative origin be added to an unsigned size and compared with
    // the target without wrapping.
    int64_t ox = data->originX, oy = data->originY;
    int64_t w = data->width, h = data->height;
    if (ox >= 0 && oy >= 0 && ox + w <= device->target.width && oy + h <= device->target.height) return kStatusOk;
    float left = float(-ox) / float(w), right = float(device->target.width - ox) / float(w);
    float top = float(-oy) / float(h), bottom = float(device->target.height - oy) / float(h);
    left = left > 0.0f ? left : 0.0f;
    top = top > 0.0f ? top : 0.0f;
    right = right < 1.0f ? right : 1.0f;
    bottom = bottom < 1.0f ? bottom : 1.0f;
    // An existing window is brought from -1..1 to 0..1 and intersected, so clamping never widens
    // it: an edge at -0.5 becomes 0.25.
    if (data->flags & kCameraWindow) {
        float x0 = (data->windowX0 + 1.0f) * 0.5f, x1 = (data->windowX1 + 1.0f) * 0.5f;
        float y0 = (data->windowY0 + 1.0f) * 0.5f, y1 = (data->windowY1 + 1.0f) * 0.5f;
        left = left > x0 ? left : x0;
        right = right < x1 ? right : x1;
        top = top > y0 ? top : y0;
        bottom = bottom < y1 ? bottom : y1;
    }
    return CameraSetWindow(camera, left, right, top, bottom);
}

// Mode 0 keeps no inverses, mode 2 uses the rigid inverse and any other value the general one. The
// mode cannot change while matrices are pushed, because the levels already there would lack the
// inverse the new mode promises.
EngineStatus RenderContextSetTransformMode(RenderContext* context, int mode) {
    if (context->matrixDepth != 0) return kStatusMatricesPushed;
    context->flags &= ~(kContextGeneralInverse | kContextRigidInverse);
    if (mode == 2) {
        context->flags |= kContextGeneralInverse | kContextRigidInverse;
    } else if (mode != 0) {
        context->flags |= kContextGeneralInverse;
    }
    return kStatusOk;
}

// Puts matrix times the current top on the stack, so a child's transform applies before its
// parent's. If the inverse fails, the status comes back with the level already pushed, and it
// still takes a pop to remove it.
EngineStatus RenderContextPushMatrix(RenderContext* context, const Matrix44* matrix) {
    int32_t depth = context->matrixDepth + 1;
    // Level 0 is taken by the identity, so a capacity of 8 holds 7 pushes; the eighth asks for
    // depth 8 and doubles the capacity to 16.
    if (depth >= context->matrixCapacity) {
        int32_t capacity = context->matrixCapacity;
        while (depth >= capacity) capacity *= 2;
        // A failed growth leaves the stack as it was, the push undone.
        if (!GrowMatrixStacks(context, capacity)) return kStatusNoMemory;
    }
    context->matrixDepth = depth;
    Matrix44* top = &context->matrixStack[depth];
    Matrix44MultiplyAffine(top, matrix, &context->matrixStack[depth - 1]);
    Matrix44MultiplyAffineFull(&context->modelViewProjection, top, &context->viewProjection);
    // Tested first because mode 2 sets both inverse flags.
    if (context->flags & kContextRigidInverse) return Matrix44RigidInverse(&context->inverseStack[depth], top);
    if (context->flags & kContextGeneralInverse) return Matrix44Invert(&context->inverseStack[depth], top);
    return kStatusOk;
}

EngineStatus RenderContextPopMatrix(RenderContext* context) {
    // Nothing is pushed: the identity at level 0 stays.
    if (context->matrixDepth == 0) return kStatusUnsupported;
    --context->matrixDepth;
    // Inverses need no such work, since each level stores its own.
    ModelViewFromTop(context);
    return kStatusOk;
}

// Drops all pushed levels at once and also turns inverses off, so the transform mode has to be set
// again before RenderContextGetInverse will answer.
EngineStatus RenderContextResetMatrices(RenderContext* context) {
    context->modelViewProjection = context->viewProjection;
    context->matrixDepth = 0;
    context->flags &= ~(kContextGeneralInverse | kContextRigidInverse);
    return kStatusOk;
}

// The caller gets a pointer to the live matrix, y flip included, and its contents change with the
// next RenderContextSetView.
EngineStatus RenderContextGetViewProjection(RenderContext* context, Matrix44** out) {
    *out = &context->viewProjection;
    return kStatusOk;
}

// The matrix pointed to is rewritten by each push, pop, reset and view change; copy it to keep a
// value.
EngineStatus RenderContextGetModelView(RenderContext* context, Matrix44** out) {
    *out = &context->modelViewProjection;
    return kStatusOk;
}

// The pointer leads into the stack itself, so a later push that grows the stack may leave it
// dangling.
EngineStatus RenderContextGetMatrix(RenderContext* context, Matrix44** out) {
    *out = &context->matrixStack[context->matrixDepth];
    return kStatusOk;
}

// Refused unless a transform mode with inverses is set, because otherwise pushes store nothing in
// this stack. At depth 0 the answer is the identity written at creation. As with
// RenderContextGetMatrix, growth may move it.
EngineStatus RenderContextGetInverse(RenderContext* context, Matrix44** out) {
    if (!(context->flags & (kContextGeneralInverse | kContextRigidInverse))) return kStatusNoInverse;
    *out = &context->inverseStack[context->matrixDepth];
    return kStatusOk;
}

// Hands out the next vertex of the current block and moves to another block when it is full.
// Blocks never move while the pool fills, so the pointers stay good until
// RenderContextResetVertexPool. Only the bookkeeping and colour fields are set; the caller fills
// in the rest.
EngineStatus RenderContextAllocClipVertex(RenderContext* context, ClipVertex** out) {
    ClipVertex* block = context->clipBlocks[context->clipBlockIndex];
    if (context->nextClipVertex == block + context->clipBlockSize) {
        int32_t index = context->clipBlockIndex + 1;
        if (index >= context->clipTableCapacity) {
            int32_t capacity = context->clipTableCapacity * 2;
            auto* table = static_cast<ClipVertex**>(
                EngineResize(context->clipBlocks, size_t(capacity) * sizeof(ClipVertex*)));
            if (!table) return kStatusNoMemory;
            // Null marks an entry without a block, both for the test below and when the table is
            // freed.
            for (int32_t i = context->clipTableCapacity; i < capacity; ++i) table[i] = nullptr;
            context->clipBlocks = table;
            context->clipTableCapacity = capacity;
        }
        // A block kept from a frame that could not be regrouped is used again.
        if (!context->clipBlocks[index]) {
            context->clipBlocks[index] =
                static_cast<ClipVertex*>(EngineMalloc(size_t(context->clipBlockSize) * sizeof(ClipVertex)));
            if (!context->clipBlocks[index]) return kStatusNoMemory;
        }
        // The index advances only once the block exists, so after a failure the pool is still
        // consistent and the next call tries again.
        context->clipBlockIndex = index;
        context->nextClipVertex = context->clipBlocks[index];
    }
    ClipVertex* vertex = context->nextClipVertex++;
    // The memory is neither cleared nor fresh, so marks left by an earlier vertex would otherwise
    // pass for this one's.
    vertex->flags = 0;
    vertex->flushStamp = 0;
    vertex->convertedFor = nullptr;
    vertex->alpha = vertex->blue = vertex->green = vertex->red = 0;
    vertex->convertedMark = 0;
    vertex->rasterIndex = 0;
    vertex->rasterTexture = nullptr;
    *out = vertex;
    return kStatusOk;
}

// Empties the pool for the next frame and merges its blocks, so that a load like the last one fits
// in a single block: three blocks of 100 become one of 300. Every clip vertex handed out before is
// invalid afterwards.
EngineStatus RenderContextResetVertexPool(RenderContext* context) {
    EngineStatus status = kStatusOk;
    int32_t used = context->clipBlockIndex + 1;
    if (used > 1) {
        // The merged block comes first: if it cannot be had, the pool keeps
        // its blocks and the next frame fills them again.
        int32_t size = used * context->clipBlockSize;
        auto* merged = static_cast<ClipVertex*>(EngineMalloc(size_t(size) * sizeof(ClipVertex)));
        if (merged) {
            // The whole table is swept, not just the blocks used, because a failed merge can leave
            // blocks further on. Those have the old size, and reusing one under the larger
            // clipBlockSize would overrun it.
            for (int32_t i = 0; i < context->clipTableCapacity; ++i) {
                EngineFree(context->clipBlocks[i]);
                context->clipBlocks[i] = nullptr;
            }
            context->clipBlocks[0] = merged;
            context->clipBlockSize = size;
        } else {
            status = kStatusNoMemory;
        }
    }
    context->clipBlockIndex = 0;
    context->nextClipVertex = context->clipBlocks[0];
    context->frameWord = 0;
    return status;
}

// Returns an index, or -1 when memory or the index range runs out. An index stays good when the
// array moves on growth, where a pointer would not.
int32_t RenderContextAllocVertex(RenderContext* context) {
    if (context->rasterCount == context->rasterCapacity) {
        int32_t capacity = context->rasterCapacity + kRasterVertexStep;
        // The last step is cut short so that indices end at 65535, the largest that fits in 16
        // bits.
        if (capacity > kRasterIndexLimit) capacity = kRasterIndexLimit;
        // Capacity can equal the count only when the limit has been reached, since otherwise a
        // step was added.
        if (capacity == context->rasterCount) return -1;
        auto* vertices = static_cast<RasterVertex*>(
            EngineResize(context->rasterVertices, size_t(capacity) * sizeof(RasterVertex)));
        if (!vertices) return -1;
        context->rasterVertices = vertices;
        context->rasterCapacity = capacity;
    }
    return context->rasterCount++;
}

// Replaces the current fog and marks it active whatever the distance. The device is told only once
// a camera is set; until then the first RenderContextSetCamera sends the states.
EngineStatus RenderContextSetFog(RenderContext* context, const EngineColour* colour, float distance) {
    context->fogColour = *colour;
    context->fogDistance = distance;
    context->inverseFogDistance = InverseDistance(distance);
    context->flags |= kContextFogActive;
    if (context->direct3D && context->cameraNode) return Direct3DDeviceSetFogStates(context);
    return kStatusOk;
}

// Only stores the setting, leaving the alternate's table as it was. Nothing reaches the device
// until RenderContextSwapFog.
EngineStatus RenderContextSetAlternateFog(RenderContext* context, const EngineColour* colour, float distance) {
    context->alternateFog.colour = *colour;
    context->alternateFog.distance = distance;
    context->flags |= kContextAlternateFog;
    return kStatusOk;
}

// Exchanges the current and alternate fog, so a second call restores the first state. It does
// nothing in an explicit frame, whose fog belongs to RenderContextBeginFrame, or while
// kContextFogAll is set.
EngineStatus RenderContextSwapFog(RenderContext* context) {
    if (context->flags & (kContextExplicitFrame | kContextFogAll)) return kStatusOk;
    FogSetting current = {context->fogColour, context->fogDistance, context->fogTable};
    context->fogColour = context->alternateFog.colour;
    context->fogDistance = context->alternateFog.distance;
    context->fogTable = context->alternateFog.table;
    context->alternateFog = current;
    // The inverse is not part of the exchanged setting and has to follow the new distance.
    context->inverseFogDistance = InverseDistance(context->fogDistance);
    return RenderContextApplyFogToDevice(context);
}

// Inside a scene only the colour is sent; outside one the full set of fog states goes to the
// device.
EngineStatus RenderContextApplyFogToDevice(RenderContext* context) {
    if (!context->direct3D || !context->cameraNode) return kStatusOk;
    if (context->flags & kContextInScene) return Direct3DDeviceSetFogColour(context);
    return Direct3DDeviceSetFogStates(context);
}

EngineStatus RenderContextSetFogTable(RenderContext* context, uint8_t* table) {
    context->fogTable = table;
    return kStatusOk;
}

// Takes ownership, so the table must come from the engine's allocator: it is freed when replaced
// or with the context. Passing the table already held frees nothing.
EngineStatus RenderContextSetLightTable(RenderContext* context, uint8_t* table) {
    // The context owns the light table it holds: the one replaced goes.
    if (context->lightTable != table) EngineFree(context->lightTable);
    context->lightTable = table;
    context->lightTableSize = 0;
    return kStatusOk;
}

// Gives the target the number just before the source's, keeping the target's slot in the top 8
// bits. A source at 0x01000005 and a target in slot 2 give 0x02000004; a source count of 0 wraps
// to 0xFFFFFF.
EngineStatus RenderContextFollowSequence(const RenderContext* source, RenderContext* target) {
    uint32_t frame = (source->sequence - 1) & 0xFFFFFFu;
    target->sequence = uint32_t(target->slot) << 24 | frame;
    return kStatusOk;
}
