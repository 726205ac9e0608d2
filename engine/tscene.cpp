// The terrain scene: creation and destruction, settings, attached nodes,
// origin, cancelling, the view octant and the camera's frustum.
#include "engine/tscene.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/alloc.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/detail.h"
#include "engine/terrfile.h"
#include "engine/tpage.h"
#include "platform/clock.h"

namespace {

// Particle systems read the time through the scene; one the program never
// set is the platform's millisecond clock, so tests can drive it.
uint32_t DefaultClock() { return timeGetTime(); }

// Builds the table that turns a packed normal byte into a vector. Nibble 8 stands for zero, so a
// component runs from -1 to 0.875: byte 0x88 gives (0, 0, 1), and 0x8C gives x 0.5, y 0 and z
// 0.866.
void FillNormals(TerrainScene* scene) {
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            float x = float(c - 8) / 8.0f, y = float(r - 8) / 8.0f;
            float f = x * x + y * y;
            float* n = scene->normals[r * 16 + c];
            // Inside the unit circle z completes a unit vector. Outside it no real root exists, so
            // z is 0: byte 0x00 has x and y of -1, f is 2, and the entry becomes (-0.5, -0.5, 0).
            if (f <= 1.0f) {
                n[0] = x, n[1] = y, n[2] = std::sqrt(1.0f - f);
            } else {
                // Divided by f, not its root: these edge entries stay short.
                n[0] = x / f, n[1] = y / f, n[2] = 0.0f;
            }
        }
    }
}

// The loop ends only because NodeDestroy takes the node off its list, which moves the head on to
// the next one.
void DestroyList(SceneNode** head) {
    while (*head) NodeDestroy(*head);
}

}  // namespace

// The result is null until the scene is complete, so a caller never receives a half-built one
// after a failure.
EngineStatus TerrainSceneCreate(EngineSystem* engine, TerrainScene** out) {
    *out = nullptr;
    auto* scene = EngineNewRecord<TerrainScene>();
    if (!scene) return kStatusNoMemory;
    scene->worldSizeX = scene->worldSizeY = 1000.0f;
    // Kept as the reciprocals of the sizes above; whatever changes one has to change the other.
    scene->inverseWorldSizeX = scene->inverseWorldSizeY = 0.001f;
    scene->pageSize = scene->inversePageSize = 1.0f;
    scene->samples = 2;
    scene->levels = 4;
    scene->heightUnit = 1.0f / 256.0f;
    scene->heightTop = 1.0f;
    scene->currentLowest = 1.0f;
    scene->window.width = scene->window.height = 16;
    // Each mask is the window's side less one, which wraps an index only while the side is a power
    // of two: page 18 & 15 lands in slot 2.
    scene->window.columnMask = scene->window.rowMask = 15;
    // Comes after the window's sizes are set, since the call receives nothing but the scene. At
    // this point the record is all there is to release on failure.
    if (EngineStatus status = TerrainSceneAllocPageWindow(scene)) {
        EngineFree(scene);
        return status;
    }
    scene->engine = engine;
    // Until the program installs its own callbacks, requests for pages and textures are just
    // printed to stderr.
    scene->pageRequest = TerrainScenePrintPageRequest;
    scene->textureRequest = TerrainScenePrintTextureRequest;
    scene->lightLevel1 = scene->lightLevel2 = 0.5f;
    scene->textureDetail = scene->meshDetail = 1.0f;
    scene->layerSpare[0] = scene->layerSpare[1] = 1.0f;
    scene->clock = DefaultClock;
    FillNormals(scene);
    *out = scene;
    return kStatusOk;
}

// Takes the scene apart from the outside in: its layer, its link to a parent, the open terrain,
// the nodes, the tables, and the record last. The materials table is not freed, because
// TerrainSceneSetMaterials only keeps the caller's pointer.
EngineStatus TerrainSceneDestroy(TerrainScene* scene) {
    if (!scene) return kStatusOk;
    // A linked layer goes too, switched on or not; it unhooks itself from
    // this scene as it goes.
    if (scene->linkedScene && scene->linkedScene->parentScene == scene) {
        TerrainSceneDestroy(scene->linkedScene);
    }
    // A layer destroyed by itself must clear the parent's pointer and flag, or the parent's next
    // frame would try to draw a freed scene.
    if ((scene->flags & kSceneIsLayer) && scene->parentScene) {
        scene->parentScene->linkedScene = nullptr;
        scene->parentScene->flags &= ~kSceneHasLayer;
    }
    if (scene->flags & kSceneOpen) TerrainSceneClose(scene);
    // Nodes point back to their scene, so they are destroyed while its record and depth buckets
    // still exist.
    DestroyList(&scene->objects);
    DestroyList(&scene->lights);
    EngineFree(scene->depthBuckets);
    TerrainSceneFreeDetailRegulator(scene);
    EngineFree(scene->layerFogTable);
    EngineFree(scene->perNormalLight);
    TerrainSceneFreePageWindow(scene);
    EngineFree(scene);
    return kStatusOk;
}

// Checks nothing and reports success for any pointer, null included.
EngineStatus TerrainSceneValidate(TerrainScene*) { return kStatusOk; }

// Drops the terrain but keeps the scene usable: attached nodes, palette, settings and the window's
// storage stay.
EngineStatus TerrainSceneClose(TerrainScene* scene) {
    TerrainSceneFreePages(scene, scene->firstPage);
    scene->firstPage = nullptr;
    TerrainSceneFreeFileTables(scene);
    TerrainPageWindow& w = scene->window;
    // The slots point at the pages just freed, so they are emptied; clearing valid then makes the
    // next terrain draw refill the window.
    if (w.slots) std::memset(w.slots, 0, size_t(w.width) * size_t(w.height) * sizeof(TerrainPage*));
    w.valid = 0;
    scene->flags &= ~kSceneOpen;
    return kStatusOk;
}

// Null brings back the default, so a created scene has a clock to call whatever the program
// passes.
EngineStatus TerrainSceneSetClock(TerrainScene* scene, SceneClockFn clock) {
    scene->clock = clock ? clock : DefaultClock;
    return kStatusOk;
}

// The function and the user pointer are stored as given, and the scene does not take ownership of
// the user data.
EngineStatus TerrainSceneSetPageRequest(TerrainScene* scene, PageRequestFn function, void* user) {
    scene->pageRequest = function;
    scene->pageRequestUser = user;
    return kStatusOk;
}

EngineStatus TerrainSceneSetTextureRequest(TerrainScene* scene, TextureRequestFn function, void* user) {
    scene->textureRequest = function;
    scene->textureRequestUser = user;
    return kStatusOk;
}

// The row is the first argument but the column is printed first, as x before y: row 3, column 5
// shows as (5, 3).
void TerrainScenePrintPageRequest(int32_t row, int32_t column, void* user) {
    std::fprintf(stderr, "Need page at (%d, %d) %p\n", column, row, user);
}

void TerrainScenePrintTextureRequest(int32_t row, int32_t column, int32_t level, void* user) {
    std::fprintf(stderr, "Need page at (%d, %d) lod %d %p\n", column, row, level, user);
}

// An entry takes 4 bytes, and the count is known only after the copy, so a destination of 1024
// bytes covers the largest palette TerrainSceneSetPalette accepts.
EngineStatus TerrainSceneGetPalette(const TerrainScene* scene, uint8_t* destination, int32_t* count) {
    std::memcpy(destination, scene->palette, size_t(scene->paletteCount) * 4);
    *count = scene->paletteCount;
    return kStatusOk;
}

EngineStatus TerrainSceneSetPalette(TerrainScene* scene, const uint8_t* source, int32_t count) {
    // Checked before the copy, because a negative count would turn into a huge size. A count of 0
    // is valid and empties the palette.
    if (count < 0 || count > 256) return kStatusUnsupported;
    // Entries past the count keep their old bytes; only paletteCount tells which ones are in use.
    std::memcpy(scene->palette, source, size_t(count) * 4);
    scene->paletteCount = count;
    return kStatusOk;
}

// Both levels are stored as given, without clamping.
EngineStatus TerrainSceneSetLightLevels(TerrainScene* scene, float level1, float level2) {
    scene->lightLevel1 = level1;
    scene->lightLevel2 = level2;
    return kStatusOk;
}

EngineStatus TerrainSceneGetLightLevels(const TerrainScene* scene, float* level1, float* level2) {
    *level1 = scene->lightLevel1;
    *level2 = scene->lightLevel2;
    return kStatusOk;
}

EngineStatus TerrainSceneSetMeshDetail(TerrainScene* scene, float detail) {
    scene->meshDetail = detail;
    return kStatusOk;
}

EngineStatus TerrainSceneGetMeshDetail(const TerrainScene* scene, float* detail) {
    *detail = scene->meshDetail;
    return kStatusOk;
}

EngineStatus TerrainSceneSetTextureDetail(TerrainScene* scene, float detail) {
    scene->textureDetail = detail;
    return kStatusOk;
}

EngineStatus TerrainSceneGetTextureDetail(const TerrainScene* scene, float* detail) {
    *detail = scene->textureDetail;
    return kStatusOk;
}

// Only the factor changes; no height already loaded is rescaled here.
EngineStatus TerrainSceneSetHeightUnit(TerrainScene* scene, float unit) {
    scene->heightUnit = unit;
    return kStatusOk;
}

EngineStatus TerrainSceneGetHeightUnit(const TerrainScene* scene, float* unit) {
    *unit = scene->heightUnit;
    return kStatusOk;
}

// The array is kept by pointer and not copied, so it must outlive its use by the scene.
EngineStatus TerrainSceneSetMaterials(TerrainScene* scene, int32_t count, Material** table) {
    scene->materialCount = count;
    scene->materials = table;
    TerrainScene* layer = (scene->flags & kSceneHasLayer) ? scene->linkedScene : nullptr;
    // The layer takes over the table only while it has none, so materials set on the layer itself
    // win.
    if (layer && !layer->materials) {
        layer->materials = table;
        layer->materialCount = count;
    }
    return kStatusOk;
}

EngineStatus TerrainSceneGetOptions(const TerrainScene* scene, uint32_t* word) {
    *word = scene->flags & ~kSceneStateBits;
    return kStatusOk;
}

// Bits are added, never removed, and state bits in the word are silently dropped: 0x00020008 sets
// 0x00020000 and leaves kSceneRendering alone.
EngineStatus TerrainSceneSetOptions(TerrainScene* scene, uint32_t word) {
    scene->flags |= word & ~kSceneStateBits;
    return kStatusOk;
}

EngineStatus TerrainSceneClearOptions(TerrainScene* scene, uint32_t word) {
    // The inner mask takes the state bits out of the word first, so a program cannot end a frame
    // or close a scene by clearing options.
    scene->flags &= ~(word & ~kSceneStateBits);
    return kStatusOk;
}

// This flag is one of the state bits, which the option calls mask out, so it needs a setter of its
// own.
EngineStatus TerrainSceneSetPerNormalLighting(TerrainScene* scene, int on) {
    if (on) {
        scene->flags |= kScenePerNormalLight;
    } else {
        scene->flags &= ~kScenePerNormalLight;
    }
    return kStatusOk;
}

// The world wraps in x and y, so the origin is reduced to within one world size and keeps its
// sign: with a size of 1000, 2300 becomes 300 and -2300 becomes -300. Height does not wrap and is
// stored unchanged.
EngineStatus TerrainSceneSetOrigin(TerrainScene* scene, const double* point) {
    double x = point[0], y = point[1];
    double sizeX = scene->worldSizeX, sizeY = scene->worldSizeY;
    if (x >= sizeX || x < -sizeX) x = std::fmod(x, sizeX);
    if (y >= sizeY || y < -sizeY) y = std::fmod(y, sizeY);
    scene->origin[0] = x, scene->origin[1] = y, scene->origin[2] = point[2];
    // Tested on the wrapped values, so an origin exactly one world away in x counts as none and
    // ShiftCamera skips its work.
    if (x != 0.0 || y != 0.0 || point[2] != 0.0) {
        scene->flags |= kSceneHasOrigin;
    } else {
        scene->flags &= ~kSceneHasOrigin;
    }
    return kStatusOk;
}

// Returns the wrapped origin, which can differ from the point that was set.
EngineStatus TerrainSceneGetOrigin(const TerrainScene* scene, double* point) {
    std::memcpy(point, scene->origin, sizeof scene->origin);
    return kStatusOk;
}

EngineStatus TerrainSceneSetAltFog(TerrainScene* scene, const uint32_t* colour, float distance) {
    scene->altFogColour = *colour;
    scene->altFogDistance = distance;
    scene->altFogInverse = distance != 0.0f ? 1.0f / distance : 0.0f;
    // From now on DrawTerrain exchanges the fog around the terrain draw.
    scene->flags |= kSceneAlternateFog;
    return kStatusOk;
}

// Detaching first keeps a node in one scene at a time. Lights go on their own list and join
// neither the collision nor the query list.
EngineStatus TerrainSceneAddNode(TerrainScene* scene, SceneNode* node) {
    NodeDetach(node);
    node->scene = scene;
    if (node->type == kNodeLight) {
        NodeListPush(&scene->lights, node, &SceneNode::sceneLink);
    } else {
        NodeListPush(&scene->objects, node, &SceneNode::sceneLink);
        if (!(node->options & kNodeNoCollision)) NodeLinkCollisionList(node);
        // The query list serves both rays and cones, so a node is left off it only when it refuses
        // both.
        if ((node->options & (kNodeNoRays | kNodeNoCones)) != (kNodeNoRays | kNodeNoCones)) NodeLinkQueryList(node);
    }
    return NodeUpdateTransform(node);
}

EngineStatus TerrainSceneForEachNode(TerrainScene* scene, NodeVisitFn function, void* user) {
    // Both heads are read before the first visit. A visit may therefore release its own node, but
    // not the one after it, nor the first light while objects are being visited.
    for (SceneNode* head : {scene->objects, scene->lights}) {
        for (SceneNode* node = head; node;) {
            // The visit may release the node; its successor is taken first.
            SceneNode* next = node->sceneLink.next;
            if (!(node->options & kNodeNoIteration)) function(scene, user, node);
            node = next;
        }
    }
    return kStatusOk;
}

void TerrainSceneClearFrameNodes(TerrainScene* scene) {
    // The frame's nodes belong to the effects that built them.
    while (SceneNode* node = scene->frameNodes) NodeListRemove(node, &SceneNode::sceneLink);
}

void TerrainSceneQueueFrameNode(TerrainScene* scene, SceneNode* node) {
    if (!scene || !node) return;
    // The caller has already set the box, so it is marked current.
    node->state |= kNodeBoxCurrent;
    node->depthLink = {};
    node->scene = scene;
    // Taken off before it is pushed, so a node queued twice in a frame is listed once.
    NodeListRemove(node, &SceneNode::sceneLink);
    NodeListPush(&scene->frameNodes, node, &SceneNode::sceneLink);
}

// Clears the mark on the scene and on its layer or parent, so that none of them answers the next
// frame with kStatusInFrame. The context and the camera are not touched.
EngineStatus TerrainSceneCancelRender(TerrainScene* scene) {
    scene->flags &= ~kSceneRendering;
    if ((scene->flags & kSceneHasLayer) && scene->linkedScene) scene->linkedScene->flags &= ~kSceneRendering;
    if ((scene->flags & kSceneIsLayer) && scene->parentScene) scene->parentScene->flags &= ~kSceneRendering;
    return kStatusOk;
}

// The signs run against the view direction, and axis is 1 when y is at least as large as x in
// size. A view of (0.3, 0.8) gives -1, -1 and axis 1; (0.8, -0.3) gives -1, 1 and axis 0. A zero
// component gives sign 1.
void TerrainSceneViewOctant(const RenderContext* context, int32_t* signX, int32_t* signY, int32_t* axis) {
    float vx = context->viewDirection[0], vy = context->viewDirection[1];
    if (vx > 0.0f && vy > 0.0f) {
        *signX = -1, *signY = -1, *axis = vy >= vx;
    } else if (vy > 0.0f) {
        *signX = 1, *signY = -1, *axis = vy >= -vx;
    } else if (vx <= 0.0f) {
        *signX = 1, *signY = 1, *axis = -vy >= -vx;
    } else {
        *signX = -1, *signY = 1, *axis = -vy >= vx;
    }
}

// Works relative to the camera: four corners on the far plane, then the near plane, the far plane
// and four sides in planes 0, 1 and 2 to 5. Normals point outward, so a point is inside when its
// dot product with the normal does not exceed the fourth value. Without a camera the old planes
// stay.
EngineStatus RenderContextBuildFrustum(RenderContext* context) {
    const SceneNode* camera = context->cameraNode;
    const CameraData* data = context->cameraData;
    if (!camera || !data) return kStatusOk;
    double far = data->farDistance;
    // Half the height of the view at the far distance, from an angle in degrees: 90 degrees and a
    // distance of 100 give 100, and an aspect of 1.5 makes w 150.
    double e = std::tan(double(data->viewAngle) / 2.0 * M_PI / 180.0) * far;
    double w = double(data->aspect) * e;
    double left = -1.0, right = 1.0, bottom = -1.0, top = 1.0;
    // The window uses the same -1 to 1 units as the full view, so an x range of 0 to 1 keeps the
    // right half.
    if (data->flags & kCameraWindow) {
        // Window y runs down the viewport.
        right = data->windowX1, left = data->windowX0;
        bottom = -data->windowY1, top = -data->windowY0;
    }
    const float* r = &camera->matrix.m[0];
    const float* u = &camera->matrix.m[4];
    const float* b = &camera->matrix.m[8];
    for (int i = 0; i < 4; ++i) {
        double h = w * ((i & 2) ? right : left);
        // The corners run round the rectangle: left bottom, left top, right top, right bottom. The
        // side planes depend on this, since each is built from two neighbours.
        double v = e * (((i & 1) != ((i >> 1) & 1)) ? top : bottom);
        for (int k = 0; k < 3; ++k) context->frustumCorners[i][k] = float(h * r[k] + v * u[k] - far * b[k]);
    }
    for (int k = 0; k < 4; ++k) {
        const float* a = context->frustumCorners[(k + 1) % 4];
        const float* c = context->frustumCorners[k];
        float* plane = context->planes[k + 2];
        plane[0] = a[1] * c[2] - a[2] * c[1];
        plane[1] = a[2] * c[0] - a[0] * c[2];
        plane[2] = a[0] * c[1] - a[1] * c[0];
        EngineNormalise(plane);
        // The side planes pass through the camera, which is the zero point of these coordinates.
        plane[3] = 0.0f;
    }
    const float* d = context->viewDirection;
    float* nearPlane = context->planes[0];
    nearPlane[0] = -d[0], nearPlane[1] = -d[1], nearPlane[2] = -d[2];
    // Both signs are reversed so that the outside is nearer to the camera: with a near distance of
    // 1, depth 0.5 gives -0.5, which exceeds -1.
    nearPlane[3] = -data->nearDistance;
    float* farPlane = context->planes[1];
    farPlane[0] = d[0], farPlane[1] = d[1], farPlane[2] = d[2];
    const float* c0 = context->frustumCorners[0];
    // Corner 0 lies on the far plane, so its projection on the view direction is that plane's
    // distance.
    farPlane[3] = d[0] * c0[0] + d[1] * c0[1] + d[2] * c0[2];
    return kStatusOk;
}
