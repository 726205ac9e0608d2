// Ground quads under scene nodes.
#include "engine/gquad.h"

#include <utility>

#include "engine/alloc.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/tquery.h"
#include "engine/tscene.h"

namespace {

// The node has no quad (no effect record).
constexpr EngineStatus kStatusNoQuad = kStatusNoPartTable;

// The record is untyped, so the node must be one whose record came from GroundQuadCreate. Null
// covers both a null node and a node without a record.
GroundQuad* QuadOf(const SceneNode* node) { return node ? static_cast<GroundQuad*>(node->effectRecord) : nullptr; }

// The ground projection of a row of the node's matrix, as a selector picks
// it, times the half size.
bool Axis(const SceneNode* node, uint8_t selector, float half, float* out) {
    // The low seven bits choose row 0, 1 or 2, and larger values fail. The row's third component
    // is dropped, so a tilted axis gets shorter on the ground: the row 0.6, 0, 0.8 with a half
    // size of 5 gives 3, 0.
    int row = selector & 0x7F;
    if (row > 2) return false;
    float sign = (selector & kQuadSelectorNegate) ? -half : half;
    out[0] = node->matrix.m[4 * row] * sign;
    out[1] = node->matrix.m[4 * row + 1] * sign;
    return true;
}

// The terrain height under a world point plus the offset, relative to the
// eye; false when the page is not there.
bool GroundZ(RenderContext* context, TerrainScene* scene, double x, double y, float offset, float* z) {
    const double point[3] = {x, y, 0.0};
    // The sum is done in double and narrowed after the eye is subtracted, which keeps precision
    // far from the world's origin. On failure z is not written.
    double h = 0.0;
    if (TerrainSceneMeshHeightAt(context, scene, context->cameraPosition, point, &h) != kStatusHitTerrain) return false;
    *z = float(h + offset - context->cameraPosition[2]);
    return true;
}

}  // namespace

// The node must not hold a record yet, since the pointer is simply replaced.
EngineStatus GroundQuadCreate(SceneNode* node) {
    auto* quad = EngineNewRecord<GroundQuad>();
    if (!quad) return kStatusNoMemory;
    quad->firstAxis = kQuadFirstAxisDefault;
    quad->secondAxis = kQuadSecondAxisDefault;
    node->effectRecord = quad;
    return kStatusOk;
}

EngineStatus GroundQuadFree(SceneNode* node) {
    GroundQuad* quad = QuadOf(node);
    if (!quad) return kStatusNoQuad;
    EngineFree(quad);
    // Cleared so that a second call finds no quad and returns kStatusNoQuad.
    node->effectRecord = nullptr;
    return kStatusOk;
}

EngineStatus GroundQuadSetSize(SceneNode* node, float a, float b) {
    GroundQuad* quad = QuadOf(node);
    if (!quad) return kStatusNoQuad;
    // Halves are stored because drawing measures from the centre: a size of 10 becomes 5, and
    // GroundQuadGetSize doubles it again.
    quad->halfFirst = a * 0.5f;
    quad->halfSecond = b * 0.5f;
    return kStatusOk;
}

EngineStatus GroundQuadGetSize(const SceneNode* node, float* a, float* b) {
    const GroundQuad* quad = QuadOf(node);
    *a = quad ? quad->halfFirst * 2.0f : 0.0f;
    *b = quad ? quad->halfSecond * 2.0f : 0.0f;
    return kStatusOk;
}

EngineStatus GroundQuadSetMaterial(SceneNode* node, Material* material) {
    GroundQuad* quad = QuadOf(node);
    if (!quad) return kStatusNoQuad;
    // Just the pointer is kept, and GroundQuadFree does not free the material, so it must stay
    // valid while the quad is drawn.
    quad->material = material;
    return kStatusOk;
}

EngineStatus GroundQuadGetMaterial(const SceneNode* node, Material** material) {
    const GroundQuad* quad = QuadOf(node);
    if (!quad) return kStatusNoQuad;
    *material = quad->material;
    return kStatusOk;
}

EngineStatus GroundQuadSetOffset(SceneNode* node, float x, float y, float z) {
    GroundQuad* quad = QuadOf(node);
    if (!quad) return kStatusNoQuad;
    quad->offset[0] = x, quad->offset[1] = y, quad->offset[2] = z;
    return kStatusOk;
}

EngineStatus GroundQuadGetOffset(const SceneNode* node, float* x, float* y, float* z) {
    const GroundQuad* quad = QuadOf(node);
    if (!quad) return kStatusNoQuad;
    *x = quad->offset[0], *y = quad->offset[1], *z = quad->offset[2];
    return kStatusOk;
}

EngineStatus GroundQuadSetFollowTerrain(SceneNode* node, int on) {
    GroundQuad* quad = QuadOf(node);
    if (!quad) return kStatusNoQuad;
    if (on) {
        quad->flags |= kQuadFollowTerrain;
    } else {
        quad->flags &= ~kQuadFollowTerrain;
    }
    return kStatusOk;
}

EngineStatus GroundQuadFollowsTerrain(const SceneNode* node) {
    const GroundQuad* quad = QuadOf(node);
    // The result is the flag's own bit or kStatusNoQuad, so a value other than kStatusOk need not
    // be an error.
    return quad ? EngineStatus(quad->flags & kQuadFollowTerrain) : kStatusNoQuad;
}

EngineStatus GroundQuadSetKeepAbove(SceneNode* node, int on) {
    GroundQuad* quad = QuadOf(node);
    if (!quad) return kStatusNoQuad;
    if (!on) {
        quad->flags &= ~kQuadKeepAbove;
        return kStatusOk;
    }
    quad->flags |= kQuadKeepAbove;
    // The floor is the bottom of the world box, so it must be current.
    if (node->type == kNodeGroup) return NodeUpdateBounds(node);
    // The call is made for its effect on the node; the box it returns is dropped.
    float box[6];
    NodeGetBounds(node, box);
    return kStatusOk;
}

EngineStatus GroundQuadKeepsAbove(const SceneNode* node) {
    const GroundQuad* quad = QuadOf(node);
    return quad ? EngineStatus(quad->flags & kQuadKeepAbove) : kStatusNoQuad;
}

EngineStatus GroundQuadSetFlags(SceneNode* node, uint32_t word, int add) {
    GroundQuad* quad = QuadOf(node);
    if (!quad) return kStatusNoQuad;
    // Replaces the whole word, so follow-terrain and keep-above settings made earlier are lost
    // unless word contains them.
    quad->flags = word | (add ? kQuadAdded : 0u);
    return kStatusOk;
}

// Draws the quad as a fan of four triangles round its centre, in coordinates relative to the eye.
// A scene without heights, terrain that is not there or a bad axis selector draws nothing and
// still returns kStatusOk.
EngineStatus GroundQuadDraw(RenderContext* context, TerrainScene* scene, SceneNode* node) {
    const GroundQuad* quad = QuadOf(node);
    if (!quad) return kStatusNoQuad;
    if (!(scene->flags & kSceneHasHeights)) return kStatusOk;
    const double* eye = context->cameraPosition;
    const float* o = quad->offset;
    const double cx = node->position[0] + o[0], cy = node->position[1] + o[1];
    float zc = 0.0f;
    // A centre over a page that is not resident leaves the quad out this frame.
    if (!GroundZ(context, scene, cx, cy, o[2], &zc)) return kStatusOk;
    float a[2], b[2];
    if (!Axis(node, quad->firstAxis, quad->halfFirst, a) || !Axis(node, quad->secondAxis, quad->halfSecond, b))
        return kStatusOk;
    const bool keepAbove = quad->flags & kQuadKeepAbove;
    // With the terrain at 12, the box bottom at 15, no offset and the eye at 20, zc is -8 and the
    // floor is -5, so the quad is drawn at -5.
    const float floor = node->worldBox[2] + o[2] - float(eye[2]);
    const float keptZ = zc > floor ? zc : floor;
    // Centre, then the corners -A-B, +A-B, +A+B, -A+B.
    static constexpr float kSigns[5][2] = {{0, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    static constexpr float kTexture[5][2] = {{0.5f, 0.5f}, {0, 0}, {0, 1}, {1, 1}, {1, 0}};
    ClipVertex* v[5];
    for (int k = 0; k < 5; ++k) {
        float dx = kSigns[k][0] * a[0] + kSigns[k][1] * b[0];
        float dy = kSigns[k][0] * a[1] + kSigns[k][1] * b[1];
        float z = zc;
        // Keep-above wins over follow-terrain and gives all five vertices one height. With neither
        // flag the corners take the centre's height.
        if (keepAbove) {
            z = keptZ;
        } else if (k > 0 && (quad->flags & kQuadFollowTerrain)) {
            if (!GroundZ(context, scene, cx + dx, cy + dy, o[2], &z)) return kStatusOk;
        }
        if (EngineStatus status = RenderContextAllocClipVertex(context, &v[k])) return status;
        ClipVertex* p = v[k];
        p->x = float(cx - eye[0]) + dx;
        p->y = float(cy - eye[1]) + dy;
        p->z = z;
        p->u = kTexture[k][0];
        p->v = kTexture[k][1];
        p->light = 1.0f;
        p->fog = 1.0f;
        p->flags = kClipUnprojected;
        ClipVertexProject(context, p);
    }
    // The fan always turns the same way, whichever way the axes do.
    if ((v[1]->x - v[0]->x) * (v[2]->y - v[0]->y) < (v[2]->x - v[0]->x) * (v[1]->y - v[0]->y)) std::swap(v[2], v[4]);
    // An outcode bit set in all five vertices puts the whole quad outside one boundary, and it is
    // skipped. A bit set in just some of them sends all four triangles through the clipping
    // routine.
    uint32_t all = ~0u, any = 0;
    for (ClipVertex* p : v) {
        all &= p->flags;
        any |= p->flags;
    }
    constexpr uint32_t kOutcodes = 0x7F0000;
    if (all & kOutcodes) return kStatusOk;
    for (int k = 1; k <= 4; ++k) {
        // The last corner wraps to the first: k = 4 gives 4 % 4 + 1 = 1. Swapping corners 2 and 4
        // above reverses the ring without breaking it.
        ClipVertex* triangle[3] = {v[0], v[k], v[k % 4 + 1]};
        EngineStatus status = (any & kOutcodes)
                                  ? context->slots.clippedTriangle(context, scene, quad->material, triangle, 0)
                                  : context->slots.triangle(context, scene, quad->material, triangle);
        if (status) return status;
    }
    return kStatusOk;
}
