// Ray, contact and proximity queries against a scene's nodes and terrain.
#include "engine/query.h"

#include <cmath>

#include "engine/alloc.h"
#include "engine/display.h"
#include "engine/mdraw.h"
#include "engine/model.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/tquery.h"
#include "engine/tscene.h"

namespace {

// One list serves all scenes and is kept between calls: TerrainSceneRayHitNodes empties and
// refills it, and TerrainSceneHitList reads it.
RayHit*& HitList() {
    static RayHit* list = nullptr;
    return list;
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// The output must not be one of the inputs, since it is written while they are still being read.
void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The first three matrix rows, four floats apart, are the node's axes in world space.
const float* Axis(const SceneNode* node, int row) { return &node->matrix.m[4 * row]; }

// A vector in node axes turned into world axes.
void Turn(const SceneNode* node, const ModelVec3& c, float* out) {
    for (int k = 0; k < 3; ++k) out[k] = c.x * Axis(node, 0)[k] + c.y * Axis(node, 1)[k] + c.z * Axis(node, 2)[k];
}

// The model of a geometry node, its radius refreshed from it.
GeometryModel* ModelOf(SceneNode* node) {
    // The type decides what typeData points at, so it must be tested before the cast.
    if (node->type != kNodeGeometry && node->type != kNodeGeometryFree) return nullptr;
    auto* data = static_cast<GeometryNodeData*>(node->typeData);
    GeometryModel* model = data ? data->model : nullptr;
    // Callers depend on this side effect and must call ModelOf before reading the radius of a
    // geometry node.
    if (model) node->radius = model->reach;
    return model;
}

const ModelSprite* SpriteOf(const GeometryModel* model) {
    // Only the first element of the first level is looked at; a sprite anywhere else does not make
    // the model a sprite.
    if (model->levelCount <= 0 || !model->levels.get()) return nullptr;
    const ModelElement* first = model->levels.get()[0].elements.get();
    if (!first || first->type != kElementSprite) return nullptr;
    return static_cast<const ModelSprite*>(first->data.get());
}

bool TerrainHit(TerrainScene* scene, const double* origin, const float* direction, float length, uint32_t flags,
                float* distance) {
    // Any other status, errors included, counts as a miss.
    return TerrainSceneRayHit(scene, origin, direction, length, flags, distance) == kStatusHitTerrain;
}

// Inserted in ascending distance; 1 when it cannot be had.
EngineStatus AddHit(SceneNode* node, const float* uv, float distance) {
    auto* hit = EngineNewRecord<RayHit>();
    if (!hit) return kStatusNoMemory;
    hit->node = node;
    hit->u = uv[0], hit->v = uv[1];
    hit->distance = distance;
    // The walk keeps the address of the link to change, so inserting at the head needs no special
    // case. It steps past equal distances, which keeps ties in the order they were found.
    RayHit** at = &HitList();
    RayHit* previous = nullptr;
    while (*at && (*at)->distance <= distance) previous = *at, at = &(*at)->next;
    hit->next = *at;
    hit->previous = previous;
    if (*at) (*at)->previous = hit;
    *at = hit;
    return kStatusOk;
}

// The node's terrain test of the collision pass.
void TerrainTest(TerrainScene* scene, SceneNode* node, CollisionFn callback, void* user, uint32_t flags, float length) {
    // Bit 0 of the collision mask asks for terrain contacts.
    if (!(node->collisionMask & 1) || (flags & kQueryNoTerrain) || (node->options & kNodeNoCollision)) return;
    float distance = 0.0f;
    if (NodeTerrainContact(scene, node, flags, length, &distance) == kStatusHitTerrain && distance < length)
        callback(user, node, nullptr, distance);
}

// Whether a's mask names b's class: class 3 needs bit 3, mask 0x8. The relation is one way. The
// range test comes first because shifting a 32-bit value by 32 or more is undefined.
bool Names(const SceneNode* a, const SceneNode* b) { return b->collisionClass < 32 && (a->collisionMask >> b->collisionClass & 1); }

}  // namespace

void TerrainSceneFreeHitList() {
    RayHit* hit = HitList();
    while (hit) {
        RayHit* next = hit->next;
        EngineFree(hit);
        hit = next;
    }
    HitList() = nullptr;
}

// Turns the ray into a segment in the node's axes and clips it to the model's box. The length
// measured there is the world distance only while the matrix rows are perpendicular and of unit
// length.
EngineStatus NodeRayHitBox(SceneNode* node, const double* origin, const float* direction, float maximum,
                           float* distance) {
    const GeometryModel* model = ModelOf(node);
    if (!model) return kStatusOk;
    float dir[3] = {direction[0], direction[1], direction[2]};
    EngineNormalise(dir);
    float rel[3];
    NodeOffsetFrom(node, origin, direction, node->radius, rel);
    // The direction was normalised so that maximum is a true length; a box beyond this end point
    // is missed.
    const float end[3] = {rel[0] + dir[0] * maximum, rel[1] + dir[1] * maximum, rel[2] + dir[2] * maximum};
    float p[3], q[3];
    // Projecting on the three axes takes the place of inverting the matrix.
    for (int k = 0; k < 3; ++k) p[k] = Dot(rel, Axis(node, k)), q[k] = Dot(end, Axis(node, k));
    const float start[3] = {p[0], p[1], p[2]};
    const float low[3] = {model->boxMin.x, model->boxMin.y, model->boxMin.z};
    const float high[3] = {model->boxMax.x, model->boxMax.y, model->boxMax.z};
    if (!ClipSegmentToBoxF(p, q, low, high)) return kStatusOk;
    // The clip moves p to where the segment enters the box, so its shift from the saved start is
    // the distance travelled. It is zero if p did not move.
    const float v[3] = {p[0] - start[0], p[1] - start[1], p[2] - start[2]};
    *distance = std::sqrt(Dot(v, v));
    return kStatusHitNode;
}

// Rebuilds the sprite's rectangle in world axes, intersects the ray with its plane, then checks
// that the point lies within both edges. There is no maximum here, so the caller must compare the
// distance itself.
EngineStatus NodeRayHitSprite(SceneNode* node, const double* origin, const float* direction, float* distance,
                              float* uv) {
    const GeometryModel* model = ModelOf(node);
    const ModelSprite* sprite = model ? SpriteOf(model) : nullptr;
    if (!sprite) return kStatusOk;
    // Everything relative to the node's position.
    float o[3];
    NodeOffsetFrom(node, origin, direction, node->radius, o);
    float c[3], eye[3];
    Turn(node, sprite->centre, c);
    // The rectangle faces the eye point stored in the node, not the origin of this ray.
    Turn(node, {node->eyePoint[0], node->eyePoint[1], node->eyePoint[2]}, eye);
    float a[3] = {eye[0] - c[0], eye[1] - c[1], eye[2] - c[2]};
    EngineNormalise(a);
    const float* up = Axis(node, 1);
    const float forward[3] = {-Axis(node, 2)[0], -Axis(node, 2)[1], -Axis(node, 2)[2]};
    float w[3], h[3];
    SpriteAxes(a, up, forward, w, h);
    float k[3], e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
        // This corner has texture position (0, 0), and e1 and e2 are the full edges leading from
        // it to 1 in u and in v.
        k[i] = c[i] - sprite->halfWidth * w[i] - sprite->halfHeight * h[i];
        e1[i] = 2.0f * sprite->halfWidth * w[i];
        e2[i] = 2.0f * sprite->halfHeight * h[i];
    }
    // A ray in the rectangle's plane, or meeting it behind the origin, misses.
    float along = Dot(a, direction);
    if (along == 0.0f) return kStatusOk;
    // The plane is the set of points whose dot product with the facing direction equals that of
    // the corner.
    float t = (Dot(a, k) - Dot(a, o)) / along;
    if (!(t >= 0.0f)) return kStatusOk;
    float x[3], r[3];
    // The direction may have any length, so t counts multiples of it and the distance is measured
    // from the travelled vector instead.
    for (int i = 0; i < 3; ++i) x[i] = o[i] + t * direction[i], r[i] = x[i] - k[i];
    float l1 = Dot(e1, e1), l2 = Dot(e2, e2);
    // A sprite without width or height has no area to hit and would cause a division by zero
    // below.
    if (!(l1 > 0.0f) || !(l2 > 0.0f)) return kStatusOk;
    // Dividing by the squared length gives the fraction along the edge: 1 unit along an edge of
    // length 4 is 4 / 16 = 0.25.
    float u = Dot(r, e1) / l1, v = Dot(r, e2) / l2;
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)) return kStatusOk;
    uv[0] = u, uv[1] = v;
    const float travel[3] = {x[0] - o[0], x[1] - o[1], x[2] - o[2]};
    *distance = std::sqrt(Dot(travel, travel));
    return kStatusHitNode;
}

// Tests the bounding sphere first and goes on to the sprite or box only if that could be hit.
// Nodes without a model, or queries with kQuerySphereOnly, stop at the sphere. The texture
// position stays zero except for sprites.
EngineStatus NodeRayHit(SceneNode* node, const double* origin, const float* direction, float maximum, uint32_t flags,
                        float* distance, float* uv) {
    uv[0] = uv[1] = 0.0f;
    const GeometryModel* model = ModelOf(node);
    float v[3];
    NodeOffsetFrom(node, origin, direction, node->radius, v);
    if (model) {
        float c[3];
        Turn(node, model->centre, c);
        // The sphere is centred on the model's centre, while a node without a model keeps its own
        // position as the centre.
        for (int k = 0; k < 3; ++k) v[k] -= c[k];
    }
    float r = node->radius;
    // Positive when the origin is outside the sphere, negative when it is inside.
    float k = Dot(v, v) - r * r;
    bool sphereOnly = !model || (flags & kQuerySphereOnly);
    if (k >= 0.0f) {
        float a = Dot(direction, direction), b = 2.0f * Dot(v, direction);
        // The ray meets the sphere where a*t*t + b*t + k = 0. From outside, b >= 0 means it is not
        // approaching, and a negative discriminant means it passes by. With a unit direction, 10
        // units from the centre of a sphere of radius 2, b is -20, k is 96 and the distance is (20
        // - 4) / 2 = 8. Dividing by the root of a rather than by a gives a length, not a multiple
        // of the direction.
        if (a <= 0.0f || b >= 0.0f || b * b < 4.0f * a * k) return kStatusOk;
        if (sphereOnly) {
            *distance = (-b - std::sqrt(b * b - 4.0f * a * k)) / (2.0f * std::sqrt(a));
            return kStatusHitNode;
        }
    } else if (sphereOnly) {
        *distance = 0.0f;
        return kStatusHitNode;
    }
    // The model cannot be null here, since sphereOnly is set without one and both sphere branches
    // return.
    if (SpriteOf(model)) return NodeRayHitSprite(node, origin, direction, distance, uv);
    return NodeRayHitBox(node, origin, direction, maximum, distance);
}

// Records the hits of the query list in the shared hit list and returns the nearest. Node and
// distance are left alone when nothing qualifies.
EngineStatus TerrainSceneRayHitNodes(TerrainScene* scene, const double* origin, const float* direction, float maximum,
                                     uint32_t flags, SceneNode** node, float* distance) {
    TerrainSceneFreeHitList();
    float best = maximum;
    SceneNode* found = nullptr;
    for (SceneNode* n = scene->queryList; n; n = n->queryLink.next) {
        if (n->options & kNodeNoRays) continue;
        float d = 0.0f, uv[2] = {0, 0};
        if (NodeRayHit(n, origin, direction, maximum, flags, &d, uv) != kStatusHitNode) continue;
        // Running out of memory ends the query; the hits added so far stay in the list.
        if (EngineStatus status = AddHit(n, uv, d)) return status;
        // Sphere and sprite hits are not limited by NodeRayHit, so the list can hold some beyond
        // maximum, but they cannot be chosen here. On a tie the earlier node stays.
        if (d < best) best = d, found = n;
    }
    if (!found) return kStatusOk;
    *node = found;
    *distance = best;
    return kStatusHitNode;
}

// Combines the node and terrain queries. Terrain must be strictly nearer to win, so a node wins a
// tie. The hit list holds nodes only and is not shortened when terrain lies in front of them.
EngineStatus TerrainSceneRayQuery(TerrainScene* scene, const double* origin, const float* direction, float maximum,
                                  uint32_t flags, SceneNode** node, float* distance) {
    SceneNode* hit = nullptr;
    float nodeDistance = maximum;
    EngineStatus status = TerrainSceneRayHitNodes(scene, origin, direction, maximum, flags, &hit, &nodeDistance);
    if (status != kStatusOk && status != kStatusHitNode) return status;
    float terrain = 0.0f;
    if (!(flags & kQueryNoTerrain) && TerrainHit(scene, origin, direction, maximum, flags, &terrain) &&
        terrain < (status == kStatusHitNode ? nodeDistance : maximum)) {
        *node = nullptr;
        *distance = terrain;
        return kStatusHitTerrain;
    }
    if (status == kStatusHitNode) *node = hit, *distance = nodeDistance;
    return status;
}

// Copies the last ray query's hits, nearest first. Each array may be null; uv needs two floats per
// entry. Entries past the last hit are filled with null and zero, so a null node marks the end.
EngineStatus TerrainSceneHitList(SceneNode** nodes, float* distances, float* uv, int32_t count) {
    const RayHit* hit = HitList();
    for (int32_t i = 0; i < count; ++i) {
        if (nodes) nodes[i] = hit ? hit->node : nullptr;
        if (distances) distances[i] = hit ? hit->distance : 0.0f;
        if (uv) uv[2 * i] = hit ? hit->u : 0.0f, uv[2 * i + 1] = hit ? hit->v : 0.0f;
        if (hit) hit = hit->next;
    }
    return kStatusOk;
}

// Looks for contact at the present position first, at distance 0, and along the motion only with
// kQuerySweep. A node with a model is tested by its eight corners, any other by the lowest point
// of its sphere.
EngineStatus NodeTerrainContact(TerrainScene* scene, SceneNode* node, uint32_t flags, float length, float* distance) {
    const bool sweep = (flags & kQuerySweep) != 0;
    if (ModelOf(node)) {
        const auto* data = static_cast<const GeometryNodeData*>(node->typeData);
        // The corners are compared with terrain heights directly, so they must already hold
        // current world positions; they are not recomputed here.
        for (const auto& c : data->corners) {
            const double p[3] = {c[0], c[1], c[2]};
            double height = 0.0;
            if (TerrainSceneHeightAt(scene, p, &height) == kStatusHitTerrain && p[2] <= height) {
                *distance = 0.0f;
                return kStatusHitTerrain;
            }
        }
        if (!sweep) return kStatusOk;
        float best = length;
        const int pairs[3][2] = {{1, 2}, {2, 0}, {0, 1}};
        for (int k = 0; k < 8; ++k) {
            const float* c = data->corners[k];
            for (const auto& pair : pairs) {
                // Flipping one bit of a corner's number gives its neighbour along that axis: for
                // corner 5 and the pair {0, 1} these are corners 4 and 7.
                const float* n1 = data->corners[k ^ (1 << pair[0])];
                const float* n2 = data->corners[k ^ (1 << pair[1])];
                const float e1[3] = {n1[0] - c[0], n1[1] - c[1], n1[2] - c[2]};
                const float e2[3] = {n2[0] - c[0], n2[1] - c[1], n2[2] - c[2]};
                float face[3];
                Cross(e1, e2, face);
                // A node at rest has a zero motion, fails this for all corners and casts no rays.
                if (!(Dot(face, node->motion) > 0.0f)) continue;
                const double p[3] = {c[0], c[1], c[2]};
                float d = 0.0f;
                // The best distance so far is also the length of the next ray, so later rays look
                // only for something nearer.
                if (TerrainHit(scene, p, node->motion, best, flags, &d) && d < best) best = d;
            }
        }
        if (!(best < length)) return kStatusOk;
        *distance = best;
        return kStatusHitTerrain;
    }
    const double low[3] = {node->position[0], node->position[1], node->position[2] - node->radius};
    double height = 0.0;
    if (TerrainSceneHeightAt(scene, low, &height) == kStatusHitTerrain && low[2] <= height) {
        *distance = 0.0f;
        return kStatusHitTerrain;
    }
    if (!sweep) return kStatusOk;
    float d = 0.0f;
    if (TerrainHit(scene, low, node->motion, length, flags, &d) && d < length) {
        *distance = d;
        return kStatusHitTerrain;
    }
    return kStatusOk;
}

// Treats both nodes as spheres and, for a sweep, solves for when their centres are one radius sum
// apart. At 10 apart with radii adding to 3 and closing 1 per step, k is 91 and the root is 6, so
// entry is 7 and exit 13. Both count multiples of the motion vectors. Exit is written only if the
// sweep is solved.
int32_t NodeNodeContact(SceneNode* a, SceneNode* b, uint32_t flags, float* entry, float* exit) {
    float d[3];
    // From here d is a's centre relative to b's, first from the positions, then corrected by each
    // model's own centre.
    NodeOffsetFrom(b, a->position, nullptr, 0.0f, d);
    if (const GeometryModel* model = ModelOf(a)) {
        float c[3];
        Turn(a, model->centre, c);
        for (int k = 0; k < 3; ++k) d[k] += c[k];
    }
    if (const GeometryModel* model = ModelOf(b)) {
        float c[3];
        Turn(b, model->centre, c);
        for (int k = 0; k < 3; ++k) d[k] -= c[k];
    }
    // Must follow both ModelOf calls, which refresh the radii.
    float r = a->radius + b->radius;
    float k = Dot(d, d) - r * r;
    int32_t contact = 0;
    if (k < 0.0f) {
        *entry = 0.0f;
        contact = 1;
    }
    if (!(flags & kQuerySweep)) return contact;
    const float m[3] = {a->motion[0] - b->motion[0], a->motion[1] - b->motion[1], a->motion[2] - b->motion[2]};
    float qa = Dot(m, m);
    // Without relative motion the gap cannot change, so the present overlap is the answer.
    if (qa <= 0.0f) return contact;
    float qb = 2.0f * Dot(m, d);
    // Spheres that are apart and not approaching will not meet. Overlapping ones go on, to find
    // when they separate.
    if (!contact && qb >= 0.0f) return 0;
    float disc = qb * qb - 4.0f * qa * k;
    if (disc < 0.0f) return contact;
    float s = std::sqrt(disc);
    if (!contact) *entry = (-qb - s) / (2.0f * qa);
    *exit = (s - qb) / (2.0f * qa);
    return 1;
}

EngineStatus TerrainSceneCollide(TerrainScene* scene, CollisionFn callback, void* user, uint32_t flags, float length) {
    if (!(length > 0.0f)) flags &= ~kQuerySweep;
    SceneNode* a = scene->collisionList;
    if (!a || !callback) return kStatusOk;
    // Each node is paired with those after it, so a pair is tested once. The links are read after
    // the callback returns, so a callback must not unlink or free the nodes it is given.
    for (; a->collisionLink.next; a = a->collisionLink.next) {
        TerrainTest(scene, a, callback, user, flags, length);
        for (SceneNode* b = a->collisionLink.next; b; b = b->collisionLink.next) {
            // The callback gets the node whose mask names the other first. If both do, the pair is
            // still reported once, in list order.
            bool ab = Names(a, b), ba = Names(b, a);
            if (!(ab || ba) || (a->options & kNodeNoCollision) || (b->options & kNodeNoCollision)) continue;
            float entry = 0.0f, exit = 0.0f;
            if (NodeNodeContact(a, b, flags, &entry, &exit) && entry < length)
                callback(user, ab ? a : b, ab ? b : a, entry);
        }
    }
    // The loop stops at the last node, which has no partner left but still needs its terrain test.
    TerrainTest(scene, a, callback, user, flags, length);
    return kStatusOk;
}

// The axis must have unit length because its dot product with the node's offset is used as a
// distance. The half angle is in degrees. With kQueryNearest the closest node wins, otherwise the
// one nearest the axis by angle.
EngineStatus TerrainSceneFindInCone(TerrainScene* scene, const double* origin, const float* axis, float range,
                                    float halfAngle, uint32_t flags, SceneNode** node) {
    float s = std::tan(halfAngle * 0.017453292519943295f);
    float r2 = range * range;
    SceneNode* best = nullptr;
    for (SceneNode* n = scene->queryList; n; n = n->queryLink.next) {
        if (((flags & kQueryDrawnOnly) && (n->state & kNodeCulled)) || (n->options & kNodeNoCones)) continue;
        // Called only to refresh the radius read on the next line.
        ModelOf(n);
        float r = n->radius;
        float v[3];
        NodeOffsetFrom(n, origin, axis, r, v);
        for (float& x : v) x = -x;  // node minus origin
        float l2 = Dot(v, v);
        if (l2 > r2) continue;
        float o = Dot(v, axis);
        // Behind the origin nothing is in the cone.
        if (!(o > 0.0f)) continue;
        // By Pythagoras this is the squared distance of the node from the axis.
        float p2 = l2 - o * o;
        // The cone's radius at this depth, widened by the node's own: at 45 degrees, 10 units out,
        // a node of radius 1 may lie 11 from the axis.
        float edge = o * s + r;
        if (p2 > edge * edge) continue;
        // The terrain test comes last, for nodes already within range and cone; terrain in the way
        // rules the node out.
        if (!(flags & kQueryNoTerrain)) {
            float d = 0.0f;
            if (TerrainHit(scene, origin, v, 1.0f, flags, &d)) continue;
        }
        best = n;
        if (flags & kQueryNearest) {
            // Shrinking the range makes later nodes come at least as close; at an equal distance
            // the later one replaces this one.
            r2 = l2;
        } else {
            // Narrows the cone until it just touches this node: 5 off the axis with radius 1 at
            // depth 10 gives a slope of 0.4. The fmax keeps a tiny negative rounding result out of
            // the square root.
            s = (std::sqrt(std::fmax(p2, 0.0f)) - r) / o;
        }
    }
    if (!best) return kStatusOk;
    *node = best;
    return kStatusHitNode;
}

// Turns a pixel into a ray from the camera and returns what it meets. The early exits leave node
// and point untouched, while a ray that misses leaves the camera position in point.
EngineStatus TerrainScenePick(RenderContext* context, TerrainScene* scene, int32_t x, int32_t y, uint32_t flags,
                              SceneNode** node, double* point) {
    const DisplayDevice* device = context->device;
    const CameraData* camera = context->cameraData;
    if (!device || !camera) return kStatusOk;
    if (x < 0 || y < 0 || x >= device->target.width || y >= device->target.height) return kStatusOk;
    // A viewport without size looks at nothing.
    if (camera->width == 0 || camera->height == 0) return kStatusOk;
    // Maps the viewport to -1 through 1: with origin 0 and width 640, pixel 320 gives 0.
    float nx = float(x - camera->originX) / (float(camera->width) / 2.0f) - 1.0f;
    float ny = float(y - camera->originY) / (float(camera->height) / 2.0f) - 1.0f;
    const Matrix44& m = context->inverseViewProjection;
    float h[4];
    // Transforms the pixel at depth 1 back out of projection. The result is used directly as a
    // direction, so the matrix must be relative to the camera position.
    for (int c = 0; c < 4; ++c) h[c] = nx * m(0, c) + ny * m(1, c) + m(2, c) + m(3, c);
    // A zero here has no finite point and would divide by zero.
    if (h[3] == 0.0f) return kStatusOk;
    float dir[3] = {h[0] / h[3], h[1] / h[3], h[2] / h[3]};
    EngineNormalise(dir);
    for (int k = 0; k < 3; ++k) point[k] = context->cameraPosition[k];
    SceneNode* hit = nullptr;
    float distance = 0.0f;
    EngineStatus status = TerrainSceneRayQuery(scene, point, dir, 10000.0f, flags, &hit, &distance);
    if (status != kStatusOk) {
        // Recomputed from the camera position in double. An error status also comes through here,
        // with distance 0 and a null node.
        for (int k = 0; k < 3; ++k) point[k] = context->cameraPosition[k] + double(distance) * dir[k];
        *node = status == kStatusHitNode ? hit : nullptr;
    }
    return status;
}
