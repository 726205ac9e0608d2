// The clipper: polygons, triangles and lines against the context's planes,
// with intersection vertices made from the frame's pool.
#include "engine/clipper.h"

#include "engine/material.h"
#include "engine/node.h"
#include "engine/rcontext.h"

namespace {

// Slightly wider than 1, so that a vertex which rounding puts at 1.00005 still counts as inside.
constexpr float kEdge = 1.0001f;
constexpr uint32_t kAllOutcodes = kOutViewPlanes;

// Outcodes a vertex made on a plane still needs: only the window planes
// after it, since it lies on this plane and inside the ones before.
constexpr uint32_t LaterOutcodes(int plane) {
    // The cases rely on planes being clipped in rising order. A vertex made on plane 2 (left) can
    // still be out below, right or above, but is not tested against left again, where rounding
    // could put it just outside.
    switch (plane) {
    case 0:
    case 1:
        return kOutLeft | kOutBelow | kOutRight | kOutAbove;
    case 2:
        return kOutBelow | kOutRight | kOutAbove;
    case 3:
        return kOutRight | kOutAbove;
    case 4:
        return kOutAbove;
    default:
        return 0;
    }
}

float Column(const Matrix44& m, int c, float x, float y, float z) {
    return m.m[12 + c] + x * m.m[c] + y * m.m[4 + c] + z * m.m[8 + c];
}

// Leaves out the plane's distance: a point is outside when this value is greater than plane[3],
// and a point exactly on the plane is inside.
float PlaneSide(const float* plane, const ClipVertex* v) { return plane[0] * v->x + plane[1] * v->y + plane[2] * v->z; }

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// The difference is taken as int so that it can be negative, and the step is cut towards zero:
// from 10 to 0 at 0.25 the step is -2 and the result 8. With t in 0..1 the result stays between a
// and b, so the cast does not wrap.
uint8_t LerpByte(uint8_t a, uint8_t b, float t) { return uint8_t(int(a) + int((int(b) - int(a)) * t)); }

void Project(const RenderContext* context, ClipVertex* v, uint32_t later) {
    const Matrix44& m = context->viewProjection;
    float w = Column(m, 3, v->x, v->y, v->z);
    float x = Column(m, 0, v->x, v->y, v->z) / w;
    float y = Column(m, 1, v->x, v->y, v->z) / w;
    float h = Column(m, 2, v->x, v->y, v->z);
    v->depth = (h > 0.0f ? h : 0.0f) / w;
    v->rhw = 1.0f / w;
    const CameraData* camera = context->cameraData;
    // Without a camera only depth and rhw are new; the screen position stays as copied from the
    // inside end.
    if (!camera) return;
    float x0 = -kEdge, x1 = kEdge, y0 = -kEdge, y1 = kEdge;
    if (camera->flags & kCameraWindow) {
        x0 = camera->windowX0, x1 = camera->windowX1;
        y0 = camera->windowY0, y1 = camera->windowY1;
    }
    uint32_t out = 0;
    if (x < x0) out |= kOutLeft;
    if (y < y0) out |= kOutBelow;
    if (x > x1) out |= kOutRight;
    if (y > y1) out |= kOutAbove;
    // Bits are only added here, so the caller must have cleared the view-plane outcodes first.
    v->flags |= out & later;
    v->screenX = camera->offsetX + camera->scaleX * (x + 1.0f);
    v->screenY = camera->offsetY + camera->scaleY * (y + 1.0f);
}

// Draws the triangle through the slot once it is inside plane 5, else clips
// it against the next plane.
EngineStatus ClipTriangleFrom(RenderContext* context, TerrainScene* scene, const Material* material,
                              ClipVertex** t, int plane) {
    if (plane > kPlaneAbove) return context->slots.triangle(context, scene, material, t);
    // All three corners beyond one same plane means nothing can show, whichever plane is being
    // clipped now.
    if (t[0]->flags & t[1]->flags & t[2]->flags & kAllOutcodes) return kStatusOk;
    uint32_t code = PlaneOutcode(plane);
    // With one corner outside, last is its index; with two outside, inside is the index of the
    // corner that stays.
    int outside = 0, last = 0, inside = 0;
    for (int i = 0; i < 3; ++i) {
        if (t[i]->flags & code) {
            ++outside, last = i;
        } else {
            inside = i;
        }
    }
    if (outside == 0) return ClipTriangleFrom(context, scene, material, t, plane + 1);
    if (outside == 3) return kStatusOk;
    if (outside == 1) {
        // Cutting off corner i leaves the four-sided shape j, l, y, x, drawn as (j, l, x) and (l,
        // y, x). Both keep the winding of the original triangle and share the vertex x, so no gap
        // opens between them. A status other than 0 from the first half stops the second.
        int i = last, j = (i + 1) % 3, l = (i + 2) % 3;
        ClipVertex *x = nullptr, *y = nullptr;
        if (EngineStatus s = ClipVertexOnPlane(context, plane, t[j], t[i], &x)) return s;
        if (EngineStatus s = ClipVertexOnPlane(context, plane, t[l], t[i], &y)) return s;
        ClipVertex* first[3] = {t[j], t[l], x};
        if (EngineStatus s = ClipTriangleFrom(context, scene, material, first, plane + 1)) return s;
        ClipVertex* second[3] = {t[l], y, x};
        return ClipTriangleFrom(context, scene, material, second, plane + 1);
    }
    int j = inside;
    ClipVertex *a = nullptr, *b = nullptr;
    if (EngineStatus s = ClipVertexOnPlane(context, plane, t[j], t[(j + 1) % 3], &a)) return s;
    if (EngineStatus s = ClipVertexOnPlane(context, plane, t[j], t[(j + 2) % 3], &b)) return s;
    // Starting at the inside corner and taking its neighbours in order keeps the winding.
    ClipVertex* kept[3] = {t[j], a, b};
    return ClipTriangleFrom(context, scene, material, kept, plane + 1);
}

EngineStatus ClipLineFrom(RenderContext* context, TerrainScene* scene, const Material* material, ClipVertex** line,
                          int plane) {
    if (plane > kPlaneAbove) return context->slots.line(context, scene, material, line);
    const float* p = context->planes[plane];
    // Lines are tested by position, not by outcode as triangles are, so this path does not depend
    // on the ends' flags to choose what to cut.
    bool out0 = PlaneSide(p, line[0]) > p[3], out1 = PlaneSide(p, line[1]) > p[3];
    if (!out0 && !out1) return ClipLineFrom(context, scene, material, line, plane + 1);
    if (out0 && out1) return kStatusOk;
    ClipVertex* in = out0 ? line[1] : line[0];
    ClipVertex* made = nullptr;
    if (EngineStatus s = ClipVertexOnPlane(context, plane, in, out0 ? line[0] : line[1], &made)) return s;
    ClipVertex* kept[2] = {in, made};
    return ClipLineFrom(context, scene, material, kept, plane + 1);
}

}  // namespace

bool MaterialDrawsNothing(const Material* material) {
    if (!material) return true;
    // A material without a texture still draws; only a hidden texture suppresses it.
    const TextureImage* image = material->image.get();
    return image && (image->format & kImageHidden);
}

EngineStatus ClipVertexOnPlane(RenderContext* context, int plane, const ClipVertex* inside,
                               const ClipVertex* outside, ClipVertex** out) {
    ClipVertex* v = nullptr;
    if (EngineStatus status = RenderContextAllocClipVertex(context, &v)) return status;
    const float* n = context->planes[plane];
    // Callers pass the inside end first whichever way they walk the edge, so two polygons sharing
    // an edge compute the same crossing. If the plane distance is 5 and the ends measure 2 and 8,
    // t is (5 - 2) / 6 = 0.5.
    float dx = outside->x - inside->x, dy = outside->y - inside->y, dz = outside->z - inside->z;
    float denominator = n[0] * dx + n[1] * dy + n[2] * dz;
    // An edge along the plane has no crossing: the inside end stands for it.
    float t = denominator != 0.0f ? (n[3] - PlaneSide(n, inside)) / denominator : 0.0f;
    // Limited to 0..1; a point that is not finite gives no crossing (0).
    t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    *v = *inside;
    v->x = inside->x + dx * t;
    v->y = inside->y + dy * t;
    v->z = inside->z + dz * t;
    v->u = Lerp(inside->u, outside->u, t);
    v->v = Lerp(inside->v, outside->v, t);
    v->alpha = LerpByte(inside->alpha, outside->alpha, t);
    v->blue = LerpByte(inside->blue, outside->blue, t);
    v->green = LerpByte(inside->green, outside->green, t);
    v->red = LerpByte(inside->red, outside->red, t);
    // When neither end is lit, the light value copied from the inside end stays.
    if ((inside->flags | outside->flags) & kClipLit) v->light = Lerp(inside->light, outside->light, t);
    // The new vertex is lit or fogged if either end was. The view-plane outcodes of the ends do
    // not hold for it, and Project sets those that still matter.
    v->flags = (inside->flags | outside->flags) & ~kAllOutcodes;
    if (v->flags & kClipFogged) {
        // A point on the far plane is fully fogged, as in ClipVertexProject. Elsewhere an end
        // without the fog flag counts as 1.0, so ends of 1.0 and 0.2 give 0.6 halfway.
        if (plane == kPlaneFar) {
            v->fog = 0.0f;
        } else {
            float f0 = (inside->flags & kClipFogged) ? inside->fog : 1.0f;
            float f1 = (outside->flags & kClipFogged) ? outside->fog : 1.0f;
            v->fog = Lerp(f0, f1, t);
        }
    }
    // A new vertex carries no conversion of either end.
    v->convertedMark = 0;
    v->rasterTexture = nullptr;
    v->flushStamp = 0;
    v->convertedFor = nullptr;
    Project(context, v, LaterOutcodes(plane));
    *out = v;
    return kStatusOk;
}

EngineStatus ClipPolygonPlane(RenderContext* context, ClipPolygon* polygon, int plane) {
    uint32_t code = PlaneOutcode(plane);
    int n = polygon->count, outside = 0;
    // Only outcodes are read, so the vertices must have theirs set before this call.
    for (int i = 0; i < n; ++i) outside += (polygon->vertices[i]->flags & code) != 0;
    if (outside == 0) return kStatusOk;
    if (outside == n) {
        polygon->count = 0;
        return kStatusOk;
    }
    // Each edge leaving the outside run and each edge entering it gives one
    // crossing; the outside corners between them go.
    ClipPolygon kept{};
    constexpr int kCapacity = int(sizeof kept.vertices / sizeof kept.vertices[0]);
    // For A inside, B outside and C inside the result is A, the crossing on AB, the crossing on
    // BC, then C, which keeps the corner order. The work goes into a copy, so a failed allocation
    // leaves the caller's polygon as it was.
    for (int i = 0; i < n && kept.count < kCapacity; ++i) {
        ClipVertex* a = polygon->vertices[i];
        ClipVertex* b = polygon->vertices[(i + 1) % n];
        bool aOut = (a->flags & code) != 0, bOut = (b->flags & code) != 0;
        if (!aOut) kept.vertices[kept.count++] = a;
        if (aOut == bOut || kept.count == kCapacity) continue;
        ClipVertex* made = nullptr;
        if (EngineStatus status = ClipVertexOnPlane(context, plane, aOut ? b : a, aOut ? a : b, &made)) return status;
        kept.vertices[kept.count++] = made;
    }
    *polygon = kept;
    return kStatusOk;
}

EngineStatus ClipPolygonAndDraw(RenderContext* context, TerrainScene* scene, const SceneNode* node,
                                const Material* material, ClipVertex** triangle) {
    if (MaterialDrawsNothing(material)) return kStatusOk;
    ClipPolygon polygon{3, {triangle[0], triangle[1], triangle[2]}};
    // The ground plane comes last and is used only when the node asks for it; without a node the
    // six view planes apply, the far plane included.
    int planes = node && (node->state & kNodeGroundClip) ? kClipPlanes : kClipPlanes - 1;
    for (int plane = 0; plane < planes; ++plane) {
        if (plane == kPlaneFar && node && (node->options & kNodeNoFarClip)) continue;
        if (EngineStatus status = ClipPolygonPlane(context, &polygon, plane)) return status;
        if (polygon.count == 0) return kStatusOk;
    }
    // The polygon is convex, so a fan covers it: five corners give (0, 1, 2), (0, 2, 3) and (0, 3,
    // 4).
    for (int m = 2; m < polygon.count; ++m) {
        ClipVertex* fan[3] = {polygon.vertices[0], polygon.vertices[m - 1], polygon.vertices[m]};
        if (EngineStatus status = context->slots.triangle(context, scene, material, fan)) return status;
    }
    return kStatusOk;
}

EngineStatus ClipTriangle(RenderContext* context, TerrainScene* scene, const Material* material,
                          ClipVertex** triangle, int plane) {
    if (MaterialDrawsNothing(material)) return kStatusOk;
    // Planes before the given one are not clipped, so the caller must know that the triangle needs
    // no cut there. A plane past kPlaneAbove draws at once.
    return ClipTriangleFrom(context, scene, material, triangle, plane);
}

EngineStatus ClipLine(RenderContext* context, TerrainScene* scene, const Material* material, ClipVertex** line,
                      int plane) {
    if (MaterialDrawsNothing(material)) return kStatusOk;
    return ClipLineFrom(context, scene, material, line, plane);
}
