// Model drawing: levels of detail, the scratch-buffer tables, vertex
// transform and lighting, the element walk, sprites, ground planes, groups
// and triangle lists.
#include "engine/mdraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/alloc.h"
#include "engine/clipper.h"
#include "engine/gquad.h"
#include "engine/group.h"
#include "engine/material.h"
#include "engine/model.h"
#include "engine/node.h"
#include "engine/nodesort.h"
#include "engine/occluder.h"
#include "engine/rcontext.h"
#include "engine/sceneseam.h"
#include "engine/system.h"
#include "engine/tquery.h"
#include "engine/tscene.h"
#include "engine/twalk.h"

namespace {

// The view edges sit slightly outside -1 to 1, so a vertex that rounding puts just past the edge
// is not sent to the clipper.
constexpr float kEdge = 1.0001f;
constexpr size_t kPoolAlign = alignof(TransformedVertex);

GeometryNodeData* Data(SceneNode* node) { return static_cast<GeometryNodeData*>(node->typeData); }

// The first work table holds one vertex array per sub-object and the second one light array per
// sub-object. The tables are separate allocations, while the arrays they point to lie in the
// engine's scratch buffer.
TransformedVertex** VertexTable(GeometryNodeData* data) { return static_cast<TransformedVertex**>(data->partWork[0]); }
float** LightTable(GeometryNodeData* data) { return static_cast<float**>(data->partWork[1]); }

// Maps a sub-object to its slot. Slots 0 to partCount - 1 belong to the numbered sub-objects and
// slot partCount to the root, so everything indexed this way needs partCount + 1 entries. No
// object, or an index out of range, falls back to the root's slot.
int32_t PartIndex(const GeometryNodeData* data, const ModelSubObject* object) {
    int32_t index = object ? object->index : int32_t(data->partCount);
    return index >= 0 && index <= int32_t(data->partCount) ? index : int32_t(data->partCount);
}

// Element (3, 3) of a sub-object's matrix doubles as its switch: above 0 is on, while 0, a
// negative value or NaN is off. A node without part matrices has everything on.
bool PartSwitchedOff(const GeometryNodeData* data, const ModelSubObject* object) {
    if (!data->partMatrices) return false;
    return !(data->partMatrices[PartIndex(data, object)](3, 3) > 0.0f);
}

// One column of the row vector (x, y, z, 1) times m: columns 0-2 give the coordinates and column 3
// gives w.
float Column(const Matrix44& m, int c, float x, float y, float z) {
    return m.m[12 + c] + x * m.m[c] + y * m.m[4 + c] + z * m.m[8 + c];
}

const Matrix44& Top(const RenderContext* context) { return context->matrixStack[context->matrixDepth]; }

// Exactly one of the two bits is left set: general for a node with a pivot offset, rigid for the
// others. The old bits are cleared first so that an earlier node's choice cannot linger beside the
// new one.
void SetInverseMode(RenderContext* context, const SceneNode* node) {
    context->flags &= ~(kContextGeneralInverse | kContextRigidInverse);
    context->flags |= (node->state & kNodePivotOffset) ? kContextGeneralInverse : kContextRigidInverse;
}

void ClearInverseMode(RenderContext* context) { context->flags &= ~(kContextGeneralInverse | kContextRigidInverse); }

// The eye in the coordinates of the top of the stack.
void UpdateEyePoint(RenderContext* context, SceneNode* node) {
    // Matrices on the stack lead to camera-relative space, where the eye is the origin. The
    // inverse takes the origin to its own translation row, so row 3 is the eye. If no inverse is
    // to be had, the previous eye point stays.
    Matrix44* inverse = nullptr;
    if (RenderContextGetInverse(context, &inverse) != kStatusOk) return;
    for (int k = 0; k < 3; ++k) node->eyePoint[k] = (*inverse)(3, k);
}

const Matrix44& Identity() {
    static const Matrix44 identity = [] {
        Matrix44 m;
        Matrix44Identity(&m);
        return m;
    }();
    return identity;
}

// The sub-object's own matrix, or the identity while it is switched off.
const Matrix44& PartMatrix(const GeometryNodeData* data, const ModelSubObject* object) {
    if (!data->partMatrices || PartSwitchedOff(data, object)) return Identity();
    return data->partMatrices[PartIndex(data, object)];
}

// Expects data->currentObject to be the sub-object being entered. A switched-off one still pushes
// a matrix, the identity, so that the later pop has something to match, but its vertices are
// neither transformed nor lit. A failure after the push leaves the matrix there, for NodeRender to
// clear by resetting the whole stack.
EngineStatus EnterSubObject(RenderContext* context, TerrainScene* scene, SceneNode* node) {
    GeometryNodeData* data = Data(node);
    bool on = !PartSwitchedOff(data, data->currentObject);
    if (EngineStatus status = RenderContextPushMatrix(context, &PartMatrix(data, data->currentObject))) return status;
    if (on) {
        if (EngineStatus status = NodeTransformVertices(context, node)) return status;
        if (EngineStatus status = NodeLightVertices(context, scene, node)) return status;
    }
    UpdateEyePoint(context, node);
    return kStatusOk;
}

// The eye point is recomputed after the pop because the splits that follow are tested in the
// enclosing object's coordinates.
void LeaveSubObject(RenderContext* context, SceneNode* node) {
    RenderContextPopMatrix(context);
    UpdateEyePoint(context, node);
}

// Makes room for need more bytes at the cursor. The buffer grows by need beyond its whole size
// rather than to the exact fit: with 1000 bytes, 900 used and 200 wanted, it becomes 1200.
EngineStatus Grow(RenderContext* context, SceneNode* node, size_t need) {
    EngineSystem* engine = context->engine;
    uint8_t* base = engine->scratch;
    size_t used = size_t(engine->scratchCursor - base);
    if (used + need <= size_t(engine->scratchSize)) return kStatusOk;
    size_t size = size_t(engine->scratchSize) + need;
    auto* moved = static_cast<uint8_t*>(EngineResize(base, size));
    if (!moved) return kStatusNoMemory;
    // The new base must be stored before NodePoolRelocate runs, since that works out the shift
    // from engine->scratch. The cursor is rebuilt from its offset, as the old address means
    // nothing once the block has moved.
    engine->scratch = moved;
    engine->scratchSize = int(size);
    engine->scratchCursor = moved + used;
    if (moved != base) NodePoolRelocate(context, node, base);
    return kStatusOk;
}

// A reservation aligned for the vertex records.
size_t Aligned(size_t bytes) { return (bytes + kPoolAlign - 1) / kPoolAlign * kPoolAlign; }

template <class T>
EngineStatus Reserve(RenderContext* context, SceneNode* node, T** table, int32_t count, T** out) {
    GeometryNodeData* data = Data(node);
    int32_t part = PartIndex(data, data->currentObject);
    // A filled slot means this sub-object already has its data for the current draw. The null
    // result tells the caller to skip the work, so a sub-object entered again is not transformed
    // or lit twice.
    if (table[part]) {
        *out = nullptr;
        return kStatusOk;
    }
    // A count of 0 or less reserves no bytes, yet the slot still gets the cursor's address and
    // counts as taken. Rounding the size up keeps the cursor aligned: with an alignment of 8, 20
    // bytes take 24.
    size_t need = Aligned(sizeof(T) * size_t(std::max(count, 0)));
    if (EngineStatus status = Grow(context, node, need)) return status;
    EngineSystem* engine = context->engine;
    // The cursor is read only after Grow, which may have moved the buffer.
    table[part] = reinterpret_cast<T*>(engine->scratchCursor);
    engine->scratchCursor += need;
    *out = table[part];
    return kStatusOk;
}

template <class T>
void Move(T** table, int32_t n, ptrdiff_t by) {
    if (!table) return;
    for (int32_t i = 0; i < n; ++i)
        if (table[i]) table[i] = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(table[i]) + by);
}

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// out must not be a or b, because its elements are written while the inputs are still being read.
void Cross3(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Fog, outcodes and screen position of a camera-relative vertex through the
// view projection.
void ProjectCameraRelative(RenderContext* context, const SceneNode* node, ClipVertex* v) {
    // Outcodes are added to v->flags without clearing it, so the caller starts from a zeroed
    // vertex. Unlike NodeTransformVertices, this fills the screen fields even for a vertex before
    // the near limit, and callers look at kOutNear themselves.
    const CameraData* camera = context->cameraData;
    const Matrix44& m = context->viewProjection;
    float h = Column(m, 2, v->x, v->y, v->z);
    float far = camera ? camera->farDistance : 1.0f;
    v->fog = 1.0f;
    if (node->state & kNodeFogged) {
        v->flags |= kClipFogged;
        // Fog runs from 1, clear, down to 0 at the far distance. With far 1000 and an inverse fog
        // distance of 0.01, h = 950 gives 0.5, and h = 800 gives 2, held to 1.
        v->fog = h >= far ? 0.0f : std::min(1.0f, (far - h) * context->inverseFogDistance);
    }
    if (h < kModelNearLimit) v->flags |= kOutNear;
    float w = Column(m, 3, v->x, v->y, v->z);
    if (w > far) v->flags |= kOutFar;
    float x = Column(m, 0, v->x, v->y, v->z) / w;
    float y = Column(m, 1, v->x, v->y, v->z) / w;
    float x0 = -kEdge, x1 = kEdge, y0 = -kEdge, y1 = kEdge;
    if (camera && (camera->flags & kCameraWindow)) {
        x0 = camera->windowX0, x1 = camera->windowX1, y0 = camera->windowY0, y1 = camera->windowY1;
    }
    if (x < x0) v->flags |= kOutLeft;
    if (y < y0) v->flags |= kOutBelow;
    if (x > x1) v->flags |= kOutRight;
    if (y > y1) v->flags |= kOutAbove;
    if (camera) {
        v->screenX = camera->offsetX + camera->scaleX * (x + 1.0f);
        v->screenY = camera->offsetY + camera->scaleY * (y + 1.0f);
    }
    v->depth = std::max(h, 0.0f) / w;
    v->rhw = 1.0f / w;
    if (context->flags & kContextFogAll) v->flags |= kClipFogged;
}

}  // namespace

// Builds two unit axes perpendicular to toward, keeping height as near to up as possible. right,
// height and the inputs must be separate arrays, since each product reads vectors that are still
// in use.
void SpriteAxes(const float* toward, const float* up, const float* forward, float* right, float* height) {
    Cross3(toward, up, right);
    // For unit inputs the squared length is the squared sine of the angle between toward and up,
    // so this catches angles below about a thousandth of a radian, where the direction of right
    // would be mostly rounding error.
    if (Dot3(right, right) <= 1e-6f) {
        // Seen along its up axis: the up axis comes from the forward one.
        float fu[3];
        Cross3(forward, up, fu);
        Cross3(fu, toward, height);
        Cross3(toward, height, right);
    } else {
        Cross3(right, toward, height);
    }
    EngineNormalise(right);
    EngineNormalise(height);
}

// Picks the level from the distance to the eye scaled by the context's and the node's factors. A
// missing node, node data or model, or a model without levels, gives level 0 and success.
EngineStatus SelectLodByDistance(RenderContext* context, SceneNode* node, const double* cameraPosition, int* level) {
    *level = 0;
    const GeometryNodeData* data = node && node->typeData ? static_cast<const GeometryNodeData*>(node->typeData) : nullptr;
    const GeometryModel* model = data ? data->model : nullptr;
    if (!model || model->levelCount <= 0) return kStatusOk;
    double d = 0.0;
    // A node in a scene has a world position, measured against the camera. Without a scene, its
    // position is taken through the top of the matrix stack, which already leads to
    // camera-relative space, and the length of the result is the distance.
    if (node->scene) {
        double dx = node->position[0] - cameraPosition[0], dy = node->position[1] - cameraPosition[1],
               dz = node->position[2] - cameraPosition[2];
        d = std::sqrt(dx * dx + dy * dy + dz * dz);
    } else {
        const Matrix44& m = Top(context);
        float p[3];
        for (int j = 0; j < 3; ++j)
            p[j] = Column(m, j, float(node->position[0]), float(node->position[1]), float(node->position[2]));
        d = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
    }
    auto s = float(d * context->lodFactor * node->lodFactor);
    const ModelLod* levels = model->levels.get();
    // Walks from the last level down and stops at the first whose switch distance has been
    // reached, so the distances must rise with the level. With switches at 0, 100 and 300 and s =
    // 150, level 2 fails and level 1 is taken. Level 0 is the answer when nothing matches, so its
    // own distance is never read.
    for (int32_t i = model->levelCount - 1; i >= 1; --i) {
        if (levels[i].switchDistance <= s) {
            *level = i;
            break;
        }
    }
    // The node's minimum can only raise the level, and it is held to the last level the model has.
    if ((context->flags & kContextLodMinimum) && *level < node->minLevel)
        *level = std::min(node->minLevel, model->levelCount - 1);
    return kStatusOk;
}

// Readies the tables for one draw of the node. They are allocated on first use and kept, but
// cleared on every call, because the pointers from the last draw refer to scratch space that has
// since been reused.
EngineStatus NodePoolBegin(RenderContext* context, SceneNode* node) {
    GeometryNodeData* data = Data(node);
    size_t n = size_t(data->partCount) + 1;
    for (void*& table : data->partWork) {
        if (!table) table = EngineMallocZeroed(n, sizeof(void*));
        if (!table) return kStatusNoMemory;
        std::memset(table, 0, n * sizeof(void*));
    }
    EngineSystem* engine = context->engine;
    // The node's own matrix is already pushed, so a depth below 2 means nothing encloses it and
    // the buffer can start over. A node drawn inside another has to append, since the outer one
    // still needs its arrays.
    if (context->matrixDepth < 2) engine->scratchCursor = engine->scratch;
    data->workWord = int32_t(engine->scratchCursor - engine->scratch);
    return kStatusOk;
}

// Takes the slot without filling it. A later NodeTransformVertices for the same sub-object will
// find it taken and leave the contents alone, so whoever reserves here must write the vertices.
EngineStatus NodePoolReserveVertices(RenderContext* context, SceneNode* node, int32_t count) {
    TransformedVertex* out = nullptr;
    return Reserve(context, node, VertexTable(Data(node)), count, &out);
}

EngineStatus NodePoolReserveLights(RenderContext* context, SceneNode* node, int32_t count) {
    float* out = nullptr;
    return Reserve(context, node, LightTable(Data(node)), count, &out);
}

// Shifts the node's array pointers after the scratch buffer has moved from oldBase. It handles one
// node only: when a nested node caused the move, the enclosing one is corrected in
// ModelDrawElements once the child returns. Empty slots stay null, so they still read as not
// reserved.
void NodePoolRelocate(RenderContext* context, SceneNode* node, const uint8_t* oldBase) {
    if (!node || node->type > kNodeGeometryFree || !node->typeData) return;
    GeometryNodeData* data = Data(node);
    ptrdiff_t by = context->engine->scratch - oldBase;
    if (by == 0) return;
    int32_t n = int32_t(data->partCount) + 1;
    Move(VertexTable(data), n, by);
    Move(LightTable(data), n, by);
}

EngineStatus NodeTransformVertices(RenderContext* context, SceneNode* node) {
    GeometryNodeData* data = Data(node);
    ModelSubObject* object = data->currentObject;
    if (!object) return kStatusOk;
    // The array is requested before the camera values are read, and a null t with success means an
    // earlier entry has already transformed these vertices.
    TransformedVertex* t = nullptr;
    if (EngineStatus status = Reserve(context, node, VertexTable(data), object->positionCount, &t)) return status;
    if (!t) return kStatusOk;
    const Matrix44& m = context->modelViewProjection;
    const CameraData* camera = context->cameraData;
    float far = camera ? camera->farDistance : 1.0f;
    bool window = camera && (camera->flags & kCameraWindow);
    float x0 = window ? camera->windowX0 : -kEdge, x1 = window ? camera->windowX1 : kEdge;
    float y0 = window ? camera->windowY0 : -kEdge, y1 = window ? camera->windowY1 : kEdge;
    float sx = camera ? camera->scaleX : 1.0f, sy = camera ? camera->scaleY : 1.0f;
    float ox = camera ? camera->offsetX : 0.0f, oy = camera ? camera->offsetY : 0.0f;
    const ModelVec3* p = object->positions.get();
    for (int32_t i = 0; i < object->positionCount; ++i, ++t) {
        t->flags = 0;
        t->key = 0;
        t->clip = nullptr;
        float h = Column(m, 2, p[i].x, p[i].y, p[i].z);
        t->fog = 1.0f;
        // The three fog sources exclude each other in this order: a node's soft fade replaces
        // distance fog, and the context-wide bit only marks the vertex, leaving its fog at 1.
        if (node->state & kNodeSoftFade) {
            t->flags |= kClipFogged;
            t->fog = node->fade;
        } else if (node->state & kNodeFogged) {
            t->flags |= kClipFogged;
            t->fog = h >= far ? 0.0f : std::min(1.0f, (far - h) * context->inverseFogDistance);
        } else if (context->flags & kContextFogAll) {
            t->flags |= kClipFogged;
        }
        // A vertex before the near limit is not divided by w. Its screen position, depth and rhw
        // keep whatever the scratch buffer held, so readers must test kOutNear before using them.
        if (h < kModelNearLimit) {
            t->flags |= kOutNear;
            continue;
        }
        float w = Column(m, 3, p[i].x, p[i].y, p[i].z);
        if (w > far) t->flags |= kOutFar;
        float x = Column(m, 0, p[i].x, p[i].y, p[i].z) / w;
        float y = Column(m, 1, p[i].x, p[i].y, p[i].z) / w;
        if (x < x0) t->flags |= kOutLeft;
        if (x > x1) t->flags |= kOutRight;
        if (y < y0) t->flags |= kOutBelow;
        if (y > y1) t->flags |= kOutAbove;
        // Maps -1 to 1 onto the viewport. With a scale of 320, x = -1 lands on the offset, 0 on
        // offset + 320 and 1 on offset + 640.
        t->screenX = ox + sx * (x + 1.0f);
        t->screenY = oy + sy * (y + 1.0f);
        t->depth = std::max(h, 0.0f) / w;
        t->rhw = 1.0f / w;
    }
    return kStatusOk;
}

EngineStatus NodeLightVertices(RenderContext* context, TerrainScene* scene, SceneNode* node) {
    GeometryNodeData* data = Data(node);
    ModelSubObject* object = data->currentObject;
    if (!object) return kStatusOk;
    float* light = nullptr;
    if (EngineStatus status = Reserve(context, node, LightTable(data), object->normalCount, &light)) return status;
    if (!light) return kStatusOk;
    int32_t n = object->normalCount;
    // Scratch memory holds old data, so the values are cleared before the early returns below. An
    // unlit node, or one without an inverse, therefore ends with zeros and not leftovers.
    std::fill(light, light + n, 0.0f);
    if (node->options & kNodeUnlit) return kStatusOk;
    Matrix44* inverse = nullptr;
    if (RenderContextGetInverse(context, &inverse) != kStatusOk) return kStatusOk;
    const Matrix44& r = *inverse;
    // Takes a world direction into the sub-object's coordinates, so each light is rotated once and
    // the normals are used as stored. The translation row is left out because a direction has no
    // position.
    auto rotate = [&](const float* v, float* out) {
        for (int j = 0; j < 3; ++j) out[j] = v[0] * r(0, j) + v[1] * r(1, j) + v[2] * r(2, j);
    };
    // A layer scene takes its lights from its parent, if it has one.
    const TerrainScene* lit = (scene->flags & kSceneIsLayer) && scene->parentScene ? scene->parentScene : scene;
    const ModelVec3* normals = object->normals.get();
    const float* at = &node->matrix.m[12];
    bool grew = false;
    for (SceneNode* l = lit->lights; l; l = l->sceneLink.next) {
        if (l->options & kNodeHidden) continue;
        const LightData* kind = NodeLightData(l);
        if (!kind) continue;
        if (kind->kind == kLightDirectional) {
            float v[3];
            rotate(l->forward, v);
            for (int32_t i = 0; i < n; ++i) {
                // v points the way the light travels, so a surface facing it has a negative dot
                // product, and the sign is turned to make it positive. Normals facing away add
                // nothing.
                float c = -(v[0] * normals[i].x + v[1] * normals[i].y + v[2] * normals[i].z);
                if (c > 0.0f) {
                    // Directional light is capped at 1: 0.7 plus 0.6 gives 1. Point lights below
                    // are added without a cap, so the total can depend on the order of the light
                    // list.
                    light[i] = std::min(1.0f, light[i] + c);
                    grew = true;
                }
            }
        } else if (kind->kind == kLightPoint) {
            const float* lp = &l->matrix.m[12];
            // Runs from the light to the node's origin. One direction and distance serve the whole
            // node, sub-objects included, so the light does not vary with a vertex's own position.
            const float d[3] = {at[0] - lp[0], at[1] - lp[1], at[2] - lp[2]};
            float v[3];
            rotate(d, v);
            float q = Dot3(v, v);
            // A light exactly at the node's origin has no direction and would divide by 0, so it
            // is passed over.
            if (!(q > 0.0f)) continue;
            // v is not unit length, so dividing by the squared distance leaves a falloff with the
            // plain distance. Intensity 10 at distance 5 gives k = 0.4, and a normal facing the
            // light gives 0.4 x 5 = 2.
            float k = kind->intensity / q;
            for (int32_t i = 0; i < n; ++i) {
                float c = -k * (v[0] * normals[i].x + v[1] * normals[i].y + v[2] * normals[i].z);
                if (c > 0.0f) {
                    light[i] += c;
                    grew = true;
                }
            }
        } else {
            return kStatusWrongNodeKind;
        }
    }
    // Only ever set here. NodeRender clears it before lighting the root, so afterwards it tells
    // whether a light reached the root or some sub-object entered since.
    if (grew) node->state |= kNodeLit;
    return kStatusOk;
}

EngineStatus ModelDrawPolygonSet(RenderContext* context, TerrainScene* scene, SceneNode* node, const PolygonSet* set) {
    const ModelPolygon* polygons = set->polygons.get();
    for (int32_t i = 0; i < set->polygonCount; ++i) {
        if (EngineStatus status = ModelDrawPolygon(context, scene, node, &polygons[i])) return status;
        // Messages are handled between polygons so that a long draw can be interrupted. The
        // cancelled status then travels up like an error, and NodeRender unwinds the matrix stack.
        if (context->flags & kContextPumpMessages) {
            if (!TerrainScenePumpMessages(scene)) return kStatusRenderCancelled;
        }
    }
    return kStatusOk;
}

// Draws an image on a quad turned to face the eye, choosing the image by the direction it is seen
// from. The centre goes through the matrix stack, and the corners are built from it in
// camera-relative space.
EngineStatus ModelDrawSprite(RenderContext* context, TerrainScene* scene, SceneNode* node, const ModelSprite* sprite) {
    const CameraData* camera = context->cameraData;
    const Matrix44& top = Top(context);
    float c[3];
    for (int j = 0; j < 3; ++j) c[j] = Column(top, j, sprite->centre.x, sprite->centre.y, sprite->centre.z);
    float v[3] = {-c[0], -c[1], -c[2]};
    float distance = std::sqrt(Dot3(v, v));
    // Written as a negated comparison so that a NaN distance is rejected too. With no camera, a
    // centre exactly at the eye is still refused, which protects the division below.
    if (!(distance > (camera ? camera->nearDistance : 0.0f))) return kStatusOk;
    for (float& x : v) x /= distance;
    const float* up = &node->matrix.m[4];
    const float w[3] = {-node->matrix.m[8], -node->matrix.m[9], -node->matrix.m[10]};
    float r[3], u[3];
    SpriteAxes(v, up, w, r, u);
    int32_t heads = std::max(sprite->headingCount, 1), pitches = std::max(sprite->pitchCount, 1);
    int32_t heading = 0, pitch = 0;
    constexpr double kTwoPi = 6.283185307179586;
    // The vectors are unit only within the normalisation's tolerance.
    auto clampedAcos = [](float x) { return std::acos(std::clamp(double(x), -1.0, 1.0)); };
    if (heads > 1) {
        double angle = clampedAcos(Dot3(r, w));
        float wu[3];
        Cross3(w, up, wu);
        if (Dot3(wu, v) > 0.0f) angle = kTwoPi - angle;
        heading = int32_t(std::floor(angle * heads / kTwoPi + 0.5));
        if (heading >= heads) heading = 0;
        heading = std::clamp(heading, 0, heads - 1);
    }
    if (pitches > 1) {
        // The angle between the up axis and the view direction runs from 0 to pi and is spread
        // over pitches - 1 steps, so both ends have an image of their own. With 5 pitches, a side
        // view at pi / 2 gives 2.5, floored to image row 2.
        double angle = clampedAcos(Dot3(up, v));
        pitch = std::clamp(int32_t(std::floor(angle * (pitches - 1) / 3.141592653589793 + 0.5)), 0, pitches - 1);
    }
    for (int k = 0; k < 3; ++k) r[k] *= sprite->halfWidth, u[k] *= sprite->halfHeight;
    const float corner[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    const float plain[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    const float mirrored[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    // The mask has 32 bits, and the range test keeps the shift within them. A mirrored heading
    // reuses an image with u running the other way.
    bool mirror = heading < 32 && (sprite->mirrorMask >> heading & 1);
    ClipVertex* q[4];
    uint32_t any = 0;
    for (int i = 0; i < 4; ++i) {
        if (EngineStatus status = RenderContextAllocClipVertex(context, &q[i])) return status;
        ClipVertex* x = q[i];
        *x = ClipVertex{};
        x->x = c[0] + corner[i][0] * r[0] + corner[i][1] * u[0];
        x->y = c[1] + corner[i][0] * r[1] + corner[i][1] * u[1];
        x->z = c[2] + corner[i][0] * r[2] + corner[i][1] * u[2];
        ProjectCameraRelative(context, node, x);
        x->light = 1.0f;
        x->u = (mirror ? mirrored : plain)[i][0];
        x->v = (mirror ? mirrored : plain)[i][1];
        // One corner before the near limit drops the whole sprite, so no near clipping is done on
        // it.
        if (x->flags & kOutNear) return kStatusOk;
        any |= x->flags & kOutViewPlanes;
    }
    // Without headings or pitches there is no image table.
    const int32_t* images = sprite->images.get();
    if (!images || sprite->headingCount <= 0 || sprite->pitchCount <= 0) return kStatusOk;
    // The table holds a full run of headings for each pitch. With 8 headings, pitch 2 and heading
    // 3 select entry 19.
    Material* material = NodeMaterial(scene, node, images[pitch * heads + heading]);
    if (MaterialDrawsNothing(material)) return kStatusOk;
    // Cleared only after the corners are projected, because ProjectCameraRelative reads
    // kNodeFogged to work out their fog.
    node->state &= ~(kNodeFogged | kNodeLit);
    // The quad is split along the diagonal from q[0] to q[2], and both halves go round in the same
    // direction.
    ClipVertex* first[3] = {q[0], q[1], q[2]};
    ClipVertex* second[3] = {q[2], q[3], q[0]};
    if (any || (node->state & kNodeGroundClip)) {
        if (EngineStatus status = ClipPolygonAndDraw(context, scene, node, material, first)) return status;
        return ClipPolygonAndDraw(context, scene, node, material, second);
    }
    if (EngineStatus status = context->slots.triangle(context, scene, material, first)) return status;
    return context->slots.triangle(context, scene, material, second);
}

// Walks an element list, handing the drawable sets to their own routines. Splits and sub-object
// marks do not continue the loop: they draw the rest of the list by recursion and then return, so
// nothing is drawn twice. On a failure the matrix stack may be left uneven, and the caller must
// reset it.
EngineStatus ModelDrawElements(RenderContext* context, TerrainScene* scene, SceneNode* node, ModelElement* element) {
    GeometryNodeData* data = Data(node);
    for (ModelElement* e = element; e; e = e->next.get()) {
        void* what = e->data.get();
        // Switching a sub-object off suppresses its own sets and sprites only. Splits and marks
        // are still followed, so begins and ends stay paired, and a nested sub-object is judged by
        // its own switch.
        bool off = PartSwitchedOff(data, data->currentObject);
        switch (e->type) {
            case kElementSplit: {
                auto* split = static_cast<ModelSplit*>(what);
                const float* eye = node->eyePoint;
                // The side is settled before the recursion, which may change node->eyePoint. An
                // eye exactly on the plane counts as positive.
                bool positive = split->a * eye[0] + split->b * eye[1] + split->c * eye[2] + split->d >= 0.0f;
                ModelElement* far = positive ? split->negative.get() : split->positive.get();
                ModelElement* near = positive ? split->positive.get() : split->negative.get();
                // Back to front: the side away from the eye, then the remainder of this list, then
                // the eye's side, so nearer parts are painted over farther ones.
                if (EngineStatus status = ModelDrawElements(context, scene, node, far)) return status;
                if (EngineStatus status = ModelDrawElements(context, scene, node, e->next.get())) return status;
                return ModelDrawElements(context, scene, node, near);
            }
            case kElementPolygonSet:
                if (!off)
                    if (EngineStatus status = ModelDrawPolygonSet(context, scene, node, static_cast<PolygonSet*>(what)))
                        return status;
                break;
            case kElementSprite:
                if (!off)
                    if (EngineStatus status = ModelDrawSprite(context, scene, node, static_cast<ModelSprite*>(what)))
                        return status;
                break;
            case kElementPointSet:
                if (!off)
                    if (EngineStatus status = ModelDrawPoints(context, scene, node, static_cast<PointSet*>(what)))
                        return status;
                break;
            case kElementLineSet:
                if (!off)
                    if (EngineStatus status = ModelDrawLines(context, scene, node, static_cast<LineSet*>(what)))
                        return status;
                break;
            case kElementSubObjectBegin: {
                auto* inner = static_cast<ModelSubObject*>(what);
                ModelSubObject* outer = data->currentObject;
                // The link is written anew on each entry, and the end mark uses it to find its way
                // back out.
                inner->enclosing.set(outer);
                data->currentObject = inner;
                EngineStatus status = EnterSubObject(context, scene, node);
                // This call draws everything after the begin mark, including what follows the
                // matching end. The end mark restores the inner object and its matrix before it
                // returns, so the pop below matches the push in EnterSubObject.
                if (!status) status = ModelDrawElements(context, scene, node, e->next.get());
                data->currentObject = outer;
                if (status) return status;
                LeaveSubObject(context, node);
                return kStatusOk;
            }
            case kElementSubObjectEnd: {
                ModelSubObject* inner = data->currentObject;
                ModelSubObject* outer = inner ? inner->enclosing.get() : nullptr;
                // An end outside every begin: the list is malformed.
                if (!outer) return kStatusUnsupported;
                data->currentObject = outer;
                LeaveSubObject(context, node);
                EngineStatus status = ModelDrawElements(context, scene, node, e->next.get());
                data->currentObject = inner;
                if (status) return status;
                // Puts back the state found at the end mark. The callers above still count on
                // being inside the sub-object: an enclosing split may have its near side to draw
                // there, and the begin mark will pop this matrix.
                if (EngineStatus pushed = RenderContextPushMatrix(context, &PartMatrix(data, inner))) return pushed;
                UpdateEyePoint(context, node);
                return kStatusOk;
            }
            case kElementHardpoint: {
                auto* mark = static_cast<HardpointMark*>(what);
                // A slot outside the node's table, or an empty one, is not an error; the mark is
                // passed over.
                if (mark->slot < 0 || mark->slot >= data->hardpointCount || !data->hardpoints) break;
                SceneNode* child = data->hardpoints[mark->slot];
                if (!child || !NodeCullTest(context, scene, child)) break;
                EngineSystem* engine = context->engine;
                // Kept as an offset as well as a base, since drawing the child may enlarge and
                // move the buffer.
                uint8_t* base = engine->scratch;
                ptrdiff_t cursor = engine->scratchCursor - base;
                // The child sets its own inverse mode and clears it when done, so this node's mode
                // is saved here and put back afterwards.
                uint32_t mode = context->flags & (kContextGeneralInverse | kContextRigidInverse);
                ClearInverseMode(context);
                EngineStatus status = NodeRender(context, scene, child);
                context->flags = (context->flags & ~(kContextGeneralInverse | kContextRigidInverse)) | mode;
                // Gives back the child's scratch space, then corrects this node's pointers if the
                // buffer moved. Both happen before the status is looked at, so the tables are
                // valid on failure too.
                engine->scratchCursor = engine->scratch + cursor;
                NodePoolRelocate(context, node, base);
                if (status) return status;
                break;
            }
            default:
                return kStatusUnsupported;
        }
    }
    return kStatusOk;
}

// Works out a plane for the ground beneath the node and marks the node for clipping if it reaches
// that plane. Without terrain heights the ground is the level plane z = 0.
EngineStatus NodeGroundPlane(RenderContext* context, TerrainScene* scene, SceneNode* node) {
    float normal[3] = {0, 0, -1};
    double lowest[3] = {node->position[0], node->position[1], 0.0};
    if (scene->flags & kSceneHasHeights) {
        const float* b = node->worldBox;
        // The four corners of the node's box, in order round its outline, so that corners 0, 1, 2
        // and 0, 2, 3 form two triangles with the same winding.
        const double xs[4] = {b[0], b[3], b[3], b[0]}, ys[4] = {b[1], b[1], b[4], b[4]};
        double s[4][3];
        for (int i = 0; i < 4; ++i) {
            s[i][0] = xs[i], s[i][1] = ys[i];
            double h = 0.0;
            EngineStatus status = TerrainSceneHeightAt(scene, s[i], &h);
            // Any status but a terrain hit ends the work here and is passed on, leaving the stored
            // plane and the node's clip bit as they were.
            if (status != kStatusHitTerrain) return status;
            s[i][2] = h;
        }
        float e1[3], e2[3], e3[3], n1[3], n2[3];
        for (int k = 0; k < 3; ++k)
            e1[k] = float(s[1][k] - s[0][k]), e2[k] = float(s[2][k] - s[0][k]), e3[k] = float(s[3][k] - s[0][k]);
        Cross3(e1, e2, n1);
        Cross3(e2, e3, n2);
        // Adding the two triangle normals averages the slope, weighted by area. The sign is turned
        // so that level ground gives (0, 0, -1), the same downward normal as the default.
        for (int k = 0; k < 3; ++k) normal[k] = -(n1[k] + n2[k]);
        EngineNormalise(normal);
        // The plane goes through the lowest sampled corner, so it does not cut above the ground at
        // that corner.
        int low = 0;
        for (int i = 1; i < 4; ++i)
            if (s[i][2] < s[low][2]) low = i;
        std::memcpy(lowest, s[low], sizeof lowest);
    }
    float rel[3];
    for (int k = 0; k < 3; ++k) rel[k] = float(lowest[k] - context->cameraPosition[k]);
    // Worked in camera-relative terms, like the node's matrix. With level ground 10 below the eye,
    // d = 10; a node 8 below with reach 5 gives 8 - 10 = -2, which is at least -5, so it is
    // clipped. At 2 below, -8 is not, and the bit is cleared.
    float d = Dot3(normal, rel);
    const float* t = &node->matrix.m[12];
    // Inside is below d: a node reaches the plane when its sphere crosses it.
    if (Dot3(normal, t) - d >= -node->reach) {
        context->planes[kPlaneGround][0] = normal[0];
        context->planes[kPlaneGround][1] = normal[1];
        context->planes[kPlaneGround][2] = normal[2];
        context->planes[kPlaneGround][3] = d;
        node->state |= kNodeGroundClip;
    } else {
        node->state &= ~kNodeGroundClip;
    }
    return kStatusOk;
}

EngineStatus NodeDrawTriangleList(RenderContext* context, TerrainScene* scene, SceneNode* node) {
    if (node->state & kNodeCulled) return kStatusOk;
    auto* list = static_cast<TriangleListData*>(node->typeData);
    if (!list || !list->triangles) return kStatusOk;
    for (int32_t i = 0; i < list->count; ++i) {
        ClipVertex** triangle = list->triangles + 3 * i;
        // all keeps the planes that every corner is outside of, any those that at least one is. A
        // shared plane means the triangle cannot be seen; otherwise one set bit is enough to need
        // clipping.
        uint32_t all = kOutViewPlanes, any = 0;
        for (int k = 0; k < 3; ++k) {
            ClipVertex* v = triangle[k];
            // Must come before the flags are combined, since the outcodes are read from them.
            if (v->flags & kClipUnprojected) ClipVertexProject(context, v);
            all &= v->flags;
            any |= v->flags;
        }
        if (all & kOutViewPlanes) continue;
        EngineStatus status = (any & kOutViewPlanes)
                                  ? context->slots.clippedTriangle(context, scene, list->material, triangle, 0)
                                  : context->slots.triangle(context, scene, list->material, triangle);
        if (status) return status;
    }
    return kStatusOk;
}

// Draws a group's tree back to front: the subtree away from the eye, this entry's own leaf, then
// the subtree on the eye's side. eye must be in the group's coordinates, as the planes are. An eye
// exactly on a plane counts as behind it.
EngineStatus GroupTreeDraw(RenderContext* context, TerrainScene* scene, GroupTreeNode* tree, const float* eye) {
    if (!tree) return kStatusOk;
    bool front = Dot3(tree->normal, eye) + tree->d > 0.0f;
    GroupTreeNode* first = front ? tree->back : tree->front;
    GroupTreeNode* last = front ? tree->front : tree->back;
    if (EngineStatus status = GroupTreeDraw(context, scene, first, eye)) return status;
    if (tree->leaf && NodeCullTest(context, scene, tree->leaf)) {
        if (EngineStatus status = NodeRender(context, scene, tree->leaf)) return status;
    }
    return GroupTreeDraw(context, scene, last, eye);
}

EngineStatus NodeDrawGroup(RenderContext* context, TerrainScene* scene, SceneNode* node) {
    auto* tree = static_cast<GroupTreeNode*>(node->typeData);
    if ((node->state & kNodeCulled) || !tree) return kStatusOk;
    SetInverseMode(context, node);
    EngineStatus status = RenderContextPushMatrix(context, &node->matrix);
    // Found once, before any leaf is drawn, because NodeRender changes the inverse mode for its
    // own node. If no inverse is to be had, the walk uses the group's origin as the eye.
    float eye[3] = {};
    Matrix44* inverse = nullptr;
    if (!status && RenderContextGetInverse(context, &inverse) == kStatusOk)
        for (int k = 0; k < 3; ++k) eye[k] = (*inverse)(3, k);
    if (!status) status = GroupTreeDraw(context, scene, tree, eye);
    if (status) {
        // A failure deeper down can leave any number of matrices pushed, so the stack is reset as
        // a whole instead of popped once.
        RenderContextResetMatrices(context);
        ClearInverseMode(context);
        return status;
    }
    RenderContextPopMatrix(context);
    ClearInverseMode(context);
    return kStatusOk;
}

// Entry point for one node, also called again for group leaves and hardpoint children. It sends
// triangle lists and groups to their own routines, and for geometry it chooses a level, pushes the
// matrix, readies the scratch tables, transforms and lights the root, then walks the elements.
EngineStatus NodeRender(RenderContext* context, TerrainScene* scene, SceneNode* node) {
    EngineSystem* engine = context->engine;
    // Depth 0 means no other node is being drawn, so nothing in the scratch buffer is still
    // wanted.
    if (engine && context->matrixDepth == 0) engine->scratchCursor = engine->scratch;
    // Drawn ahead of the cull test, so the quad appears even when the node itself is culled.
    if (node->effectRecord) {
        if (EngineStatus status = GroundQuadDraw(context, scene, node)) return status;
    }
    if (!NodeCullTest(context, scene, node)) return kStatusOk;
    if (node->options & kNodeTriangleList) return NodeDrawTriangleList(context, scene, node);
    if (node->type == kNodeGroup) return NodeDrawGroup(context, scene, node);
    if (!(node->type & (kNodeGeometry | kNodeGeometryFree | kNodeGroup)) || (node->state & kNodeCulled) ||
        !node->typeData)
        return kStatusOk;
    GeometryNodeData* data = Data(node);
    GeometryModel* model = data->model;
    // Without an engine root there is no scratch buffer to transform into.
    if (!engine || !model || model->levelCount <= 0 || !model->levels.get()) return kStatusOk;
    double camera[3] = {context->cameraPosition[0], context->cameraPosition[1], context->cameraPosition[2]};
    // The camera's height is raised by the parent's layer height before a layer's nodes are
    // measured for their level of detail. Only this local copy changes.
    if ((scene->flags & kSceneIsLayer) && scene->parentScene) camera[2] += scene->parentScene->layerHeight;
    SetInverseMode(context, node);
    int level = 0;
    if (EngineStatus status = context->lodSelector(context, node, camera, &level)) {
        ClearInverseMode(context);
        return status;
    }
    // The selector is called through a pointer held by the context, so its answer is held to the
    // levels the model has before it is used as an index.
    level = std::clamp(level, 0, model->levelCount - 1);
    ModelLod* lod = &model->levels.get()[level];
    // The root takes the slot after the numbered sub-objects. Its empty enclosing link is what
    // lets an unmatched end mark be recognised.
    lod->root.index = int32_t(data->partCount);
    lod->root.enclosing.set(nullptr);
    // The common way out once the inverse mode is set and a level chosen. It clears the matrix
    // stack, the mode and the current object, whatever depth the error came from.
    auto fail = [&](EngineStatus status) {
        RenderContextResetMatrices(context);
        ClearInverseMode(context);
        data->currentObject = nullptr;
        return status;
    };
    if (node->options & kNodeGroundPlane) {
        if (EngineStatus status = NodeGroundPlane(context, scene, node)) return fail(status);
    }
    // The push comes before NodePoolBegin, whose depth test counts this node's own matrix. The
    // current object must in turn be set before the transform and lighting, which return without
    // doing anything when there is none.
    if (EngineStatus status = RenderContextPushMatrix(context, &node->matrix)) return fail(status);
    data->currentObject = &lod->root;
    if (EngineStatus status = NodePoolBegin(context, node)) return fail(status);
    if (EngineStatus status = NodeTransformVertices(context, node)) return fail(status);
    // Cleared just before the root is lit, so that a mark from an earlier draw does not survive.
    node->state &= ~kNodeLit;
    if (EngineStatus status = NodeLightVertices(context, scene, node)) return fail(status);
    UpdateEyePoint(context, node);
    if (ModelElement* elements = lod->elements.get()) {
        if (EngineStatus status = ModelDrawElements(context, scene, node, elements)) return fail(status);
    }
    RenderContextPopMatrix(context);
    ClearInverseMode(context);
    data->currentObject = nullptr;
    return kStatusOk;
}
