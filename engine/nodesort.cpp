// Per-frame placement, visibility and depth order of a scene's nodes.
#include "engine/nodesort.h"

#include <cmath>
#include <initializer_list>

#include "engine/alloc.h"
#include "engine/node.h"
#include "engine/occluder.h"
#include "engine/rcontext.h"
#include "engine/sceneseam.h"
#include "engine/tquery.h"
#include "engine/trail.h"
#include "engine/tscene.h"

namespace {

float* Relative(SceneNode* node) { return &node->matrix.m[12]; }

SceneNode*& Next(SceneNode* node) { return node->depthLink.next; }

// back holds the address of the pointer that leads to a node, either a list head or the previous
// node's next, so inserting before the first node needs no special case. p must be linked, since
// its back is followed.
void LinkBefore(SceneNode* p, SceneNode* n) {
    n->depthLink.next = p;
    n->depthLink.back = p->depthLink.back;
    *p->depthLink.back = n;
    p->depthLink.back = &n->depthLink.next;
}

void LinkAfter(SceneNode* p, SceneNode* n) {
    n->depthLink.next = p->depthLink.next;
    n->depthLink.back = &p->depthLink.next;
    if (n->depthLink.next) n->depthLink.next->depthLink.back = &n->depthLink.next;
    p->depthLink.next = n;
}

void LinkAsOnly(SceneNode** head, SceneNode* n) {
    n->depthLink.next = nullptr;
    n->depthLink.back = head;
    *head = n;
}

void Unlink(SceneNode* n) {
    if (!n->depthLink.back) return;
    *n->depthLink.back = n->depthLink.next;
    if (n->depthLink.next) n->depthLink.next->depthLink.back = n->depthLink.back;
    // Clears next as well, so a caller walking the list has to read it beforehand.
    n->depthLink = {};
}

// Cuts the list before n: n keeps its tail.
void CutBefore(SceneNode* n) {
    *n->depthLink.back = nullptr;
    n->depthLink.back = nullptr;
}

// Drops the nodes marked for removal at the head of a list and after each
// node, calling visit for the others.
template <typename Visit>
void WalkDroppingRemovals(SceneNode** head, Visit visit) {
    while (*head && ((*head)->options & kNodeRemovalPending)) NodeDestroy(*head);
    for (SceneNode* node = *head; node; node = node->sceneLink.next) {
        // NodeDestroy has to unlink what it frees, because the loop reads the same next again.
        while (node->sceneLink.next && (node->sceneLink.next->options & kNodeRemovalPending))
            NodeDestroy(node->sceneLink.next);
        visit(node);
    }
}

// Moves one horizontal axis of a wrapped node; returns the whole periods
// taken.
double WrapAxis(double d, float view, float reach, float period, float* out) {
    // low opens the window [low, low + period) that d is moved into. For view 0.9, reach 10 and
    // period 1000, d = -50 gives n = floor(-40 / 1000) = -1 and out = 950: the node behind the
    // camera reappears ahead.
    double low;
    if (view > 0.7f) {
        low = -double(reach);  // ahead: d + r >= 0, d - r <= P
    } else if (view < -0.7f) {
        low = double(reach) - period;  // behind: d - r <= 0, d + r >= -P
    } else {
        low = -0.5 * period;  // centred: half a period each side
    }
    double n = WrapWholePeriods(d, low, period);
    *out = float(d - n * period);
    return n;
}

// Moves the world x and y of a node by whole periods, with its model
// corners.
void ShiftWorld(SceneNode* node, double nx, double ny, float px, float py) {
    // With no period taken the box has not moved, so its state bits are kept.
    if ((node->options & kNodeFixedPosition) || (nx == 0.0 && ny == 0.0)) return;
    node->position[0] -= nx * px;
    node->position[1] -= ny * py;
    if ((node->type == kNodeGeometry || node->type == kNodeGeometryFree) && node->typeData) {
        auto* data = static_cast<GeometryNodeData*>(node->typeData);
        for (auto& corner : data->corners) {
            corner[0] = float(corner[0] - nx * px);
            corner[1] = float(corner[1] - ny * py);
        }
    }
    node->state &= ~(kNodeBoxCurrent | kNodeWrappedBox);
}

void PlaceLight(RenderContext* context, TerrainScene* scene, SceneNode* light) {
    const LightData* data = NodeLightData(light);
    if (!data || data->kind != kLightPoint) return;
    const double* c = context->cameraPosition;
    float* t = Relative(light);
    // View 0 and reach 0 choose the centred window, so a light takes its nearest copy: with period
    // 1000, an offset of 700 becomes -300.
    double nx = WrapAxis(light->position[0] - c[0], 0.0f, 0.0f, scene->worldSizeX, &t[0]);
    double ny = WrapAxis(light->position[1] - c[1], 0.0f, 0.0f, scene->worldSizeY, &t[1]);
    t[2] = float(light->position[2] - c[2]);
    NodeApplyOffsetToTranslation(light);
    ShiftWorld(light, nx, ny, scene->worldSizeX, scene->worldSizeY);
}

float PlaneDistance(const float* plane, const float* p) {
    return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] - plane[3];
}

float FarDistance(const RenderContext* context) {
    return context->cameraData ? context->cameraData->farDistance : 0.0f;
}

int32_t BucketOfDistance(const TerrainScene* scene, float distance, float far) {
    // A distance of zero or less lands in bucket 0. With far = 1000, a distance of 500 gives 127.5
    // and so bucket 127; a far distance of 0 divides to infinity and takes the last bucket.
    if (!(distance > 0.0f)) return 0;
    float index = distance / far * 255.0f;
    // Also the answer for a distance or far distance that is not finite.
    if (!(index < float(scene->bucketCount))) return scene->bucketCount - 1;
    return int32_t(index);
}

double CameraDistanceSquared(const RenderContext* context, const SceneNode* node) {
    double q = 0.0;
    for (int i = 0; i < 3; ++i) {
        double d = node->position[i] - context->cameraPosition[i];
        q += d * d;
    }
    return q;
}

bool Sortable(const SceneNode* node) {
    return (node->type & (kNodeGeometry | kNodeGeometryFree | kNodeGroup)) && !(node->options & kNodeHidden) &&
           node->typeData;
}

void FileNode(RenderContext* context, TerrainScene* scene, const DepthSortAxis& sort, SceneNode* node, bool plain,
              int32_t* top) {
    node->depthLink = {};
    float box[6];
    NodeGetBounds(node, box);
    // The extents must be filled before the bucket is chosen and the list searched, as both steps
    // read them.
    NodeAxisExtents(context, node, box, node->axisNear, node->axisFar);
    // Filing goes by the near side; DepthBucketsResolve later deals with nodes whose far side
    // reaches into farther buckets.
    int32_t b = DepthBucketNear(context, scene, sort, node);
    SceneNode** head = &scene->depthBuckets[b];
    if (!*head) {
        LinkAsOnly(head, node);
    } else if (plain) {
        DepthListInsert(context, sort.axis, head, node);
    } else {
        DepthListInsertFixup(context, sort, head, node);
    }
    if (b > *top) *top = b;
}

bool EnsureBuckets(TerrainScene* scene) {
    if (!scene->depthBuckets || scene->bucketCount < kDepthBuckets) {
        // The new array is made before the old one is freed, so a failed allocation leaves the
        // scene with the array it had. A larger array is kept at its own size.
        auto* buckets = static_cast<SceneNode**>(EngineMallocZeroed(kDepthBuckets, sizeof(SceneNode*)));
        if (!buckets) return false;
        EngineFree(scene->depthBuckets);
        scene->depthBuckets = buckets;
        scene->bucketCount = kDepthBuckets;
    }
    for (int32_t i = 0; i < scene->bucketCount; ++i) scene->depthBuckets[i] = nullptr;
    return true;
}

// Fills and resolves the buckets; the highest bucket used, -1 when none.
// The frame without terrain files by the plain insertion.
EngineStatus SortIntoBuckets(RenderContext* context, TerrainScene* scene, bool plain, int32_t* topOut) {
    *topOut = -1;
    if (!EnsureBuckets(scene)) return kStatusNoMemory;
    DepthSortOrigin(context, scene);
    DepthSortAxis sort = DepthSortAxisOf(context);
    // A layer draws from its parent's lists.
    TerrainScene* lists = (scene->flags & kSceneIsLayer) && scene->parentScene ? scene->parentScene : scene;
    int32_t top = -1;
    for (SceneNode* node = lists->objects; node; node = node->sceneLink.next) {
        if (!Sortable(node)) continue;
        node->state &= ~(kNodeOverlapDone | kNodeSortCornerSet);
        if (NodeCullTest(context, scene, node)) FileNode(context, scene, sort, node, plain, &top);
    }
    // TerrainScenePlaceNodes does not walk frameNodes, so their state bits and fade are reset
    // here.
    for (SceneNode* node = lists->frameNodes; node; node = node->sceneLink.next) {
        node->state &= ~(0x4u | kNodeFogged | 0x20u | kNodeFarClip | kNodeEdgeClip | kNodeOverlapDone |
                         kNodeSortCornerSet | kNodeInFadeBand);
        node->fade = 1.0f;
        if (NodeCullTest(context, scene, node)) FileNode(context, scene, sort, node, plain, &top);
    }
    DepthBucketsResolve(context, scene, sort, top);
    *topOut = top;
    return kStatusOk;
}

}  // namespace

double WrapWholePeriods(double value, double low, double period) {
    if (!(period > 0.0) || !std::isfinite(value) || !std::isfinite(low) || !std::isfinite(period)) return 0.0;
    // For value 2300, low -500 and period 1000 this is floor(2.8) = 2, which leaves 300.
    double n = std::floor((value - low) / period);
    return std::isfinite(n) ? n : 0.0;
}

EngineStatus TerrainScenePlaceNodes(RenderContext* context, TerrainScene* scene) {
    WalkDroppingRemovals(&scene->objects, [&](SceneNode* node) {
        node->depthLink = {};
        node->state &= ~(kNodeCullBits | kNodeOverlapDone | kNodeInFadeBand);
        node->fade = 1.0f;
        if (node->options & kNodeFixedPosition) {
            NodePlaceFixed(context, scene, node);
        } else {
            NodePlaceWrapped(context, scene, node);
        }
        if (node->effect) ParticleSystemUpdate(context, scene, node->effect);
    });
    WalkDroppingRemovals(&scene->lights, [&](SceneNode* light) {
        PlaceLight(context, scene, light);
        if (light->effect) ParticleSystemUpdate(context, scene, light->effect);
    });
    return kStatusOk;
}

void NodePlaceFixed(RenderContext* context, TerrainScene*, SceneNode* node) {
    float* t = Relative(node);
    // Subtracting in double and narrowing afterwards keeps small offsets precise at large world
    // coordinates.
    for (int i = 0; i < 3; ++i) t[i] = float(node->position[i] - context->cameraPosition[i]);
    NodeApplyOffsetToTranslation(node);
}

void NodePlaceWrapped(RenderContext* context, TerrainScene* scene, SceneNode* node) {
    const double* c = context->cameraPosition;
    const float* v = context->viewDirection;
    float* t = Relative(node);
    double nx = WrapAxis(node->position[0] - c[0], v[0], node->reach, scene->worldSizeX, &t[0]);
    double ny = WrapAxis(node->position[1] - c[1], v[1], node->reach, scene->worldSizeY, &t[1]);
    t[2] = float(node->position[2] - c[2]);
    NodeApplyOffsetToTranslation(node);
    // The world position follows the copy that was chosen, so later tests on it agree with the
    // relative translation.
    ShiftWorld(node, nx, ny, scene->worldSizeX, scene->worldSizeY);
}

// Saves the child's own translation in eyePoint and its position in savedPosition. Calling this
// twice without NodeChildPositionRestore in between would save the converted values and lose the
// originals.
void NodeChildPosition(RenderContext* context, TerrainScene* scene, SceneNode* node) {
    float* t = Relative(node);
    for (int i = 0; i < 3; ++i) {
        node->eyePoint[i] = t[i];
        node->savedPosition[i] = node->position[i];
    }
    // A copy is needed because t is overwritten one component at a time while all three inputs are
    // still in use.
    float p[3] = {t[0], t[1], t[2]};
    if (context->matrixDepth > 0) {
        const float* m = context->matrixStack[context->matrixDepth].m;
        for (int i = 0; i < 3; ++i) t[i] = p[0] * m[i] + p[1] * m[4 + i] + p[2] * m[8 + i] + m[12 + i];
    }
    for (int i = 0; i < 3; ++i) node->position[i] = double(t[i]) + context->cameraPosition[i];
    if (scene && (scene->flags & kSceneIsLayer) && scene->parentScene)
        node->position[2] += scene->parentScene->layerHeight;
}

void NodeChildPositionRestore(RenderContext*, SceneNode* node) {
    float* t = Relative(node);
    for (int i = 0; i < 3; ++i) {
        t[i] = node->eyePoint[i];
        node->position[i] = node->savedPosition[i];
    }
}

EngineStatus NodeLayerFade(TerrainScene* scene, SceneNode* node) {
    if (node->state & kNodeInFadeBand) return kStatusOk;
    const TerrainScene* parent = scene->parentScene;
    if (!parent) return kStatusOk;
    float h = float(node->position[2]) - parent->layerHeight;
    // Nodes at or above currentHighest skip the height query and keep their fade.
    if (h >= scene->currentHighest) return kStatusOk;
    double ground = 0.0;
    if (TerrainSceneHeightAt(scene, node->position, &ground) == kStatusHitTerrain) h = float(h - ground);
    if (h < 0.0f) {
        node->state |= kNodeCulled;
    } else if (h < parent->layerThickness) {
        node->state |= kNodeInFadeBand;
        // Fade grows linearly with height: a thickness of 20 and h = 5 give 0.25. A thickness of 0
        // never reaches this division, because h is not negative here.
        node->fade = h / parent->layerThickness;
    }
    return kStatusOk;
}

int NodeCullTest(RenderContext* context, TerrainScene* scene, SceneNode* node) {
    node->state &= ~kNodeCullBits;
    if (node->options & kNodeHidden) return 0;
    bool child = !node->scene;
    if (child) NodeChildPosition(context, scene, node);
    // Every exit after the child conversion must go through this, or the child would keep its
    // converted position.
    auto result = [&](int drawn) {
        if (drawn) {
            node->state &= ~kNodeCulled;
        } else {
            node->state |= kNodeCulled;
        }
        if (child) NodeChildPositionRestore(context, node);
        return drawn;
    };
    const double z = node->position[2];
    const double cameraZ = context->cameraPosition[2];
    // A layer and its parent share the node lists, and the two height tests split them: with
    // layerHeight 100, z = 100 belongs to the ground and z = 100.5 to the layer.
    if (scene->flags & kSceneHasLayer) {
        if (z > scene->layerHeight || (node->options & kNodeNotBelowLayer) ||
            (cameraZ > scene->layerHeight && (scene->layerOptions & kLayerHidesGround)))
            return result(0);
    }
    const TerrainScene* parent = scene->parentScene;
    if ((scene->flags & kSceneIsLayer) && parent) {
        if (z <= parent->layerHeight || (node->options & kNodeNotInLayer) ||
            (cameraZ < 0.0 && (parent->layerOptions & kLayerHidesGround)))
            return result(0);
    }
    const float* t = Relative(node);
    const float* v = context->viewDirection;
    float reach = node->reach;
    if (context->flags & kContextFogActive) {
        // Depth of the node's far side along the view. With far distance 1000 and fogDistance 200,
        // fog starts at 800, so a node at depth 790 with reach 15 counts as fogged.
        float ahead = t[0] * v[0] + t[1] * v[1] + t[2] * v[2] + reach;
        float fogStart = FarDistance(context) - context->fogDistance;
        if (((context->flags & kContextExplicitFrame) || ahead > fogStart) && !(node->options & kNodeNoFog))
            node->state |= kNodeFogged;
    }
    // Nodes with an effectRecord skip occluders, fade and planes; the layer and fog tests above
    // have still been applied.
    if (node->effectRecord) return result(1);
    if (scene->occluderRoot) {
        if (node->resultSet) ResultSetClear(node->resultSet);
        if (OccluderClassifyNode(scene->occluderRoot, node) == kOccludeHidden) return result(0);
    }
    if (scene->flags & kSceneIsLayer) {
        NodeLayerFade(scene, node);
        if (node->state & kNodeCulled) return result(0);
    }
    if (!(node->options & kNodeNoFarClip)) {
        float m1 = PlaneDistance(context->planes[1], t);
        // Past the far plane the node sinks by a tenth of the square of the excess, 10 units for
        // an excess of 10, instead of being dropped. t points at the same row, so the plane tests
        // below see the lowered position.
        if ((scene->flags & kSceneSinkDistant) && m1 > 0.0f) {
            Relative(node)[2] -= 0.1f * m1 * m1;
        } else {
            if (!(m1 < reach)) return result(0);
            if (m1 >= -reach) node->state |= kNodeFarClip;
        }
    }
    bool outside = false;
    // Beyond reach the sphere is wholly outside, within reach it crosses the plane. For reach 5, m
    // = 7 drops the node, m = 3 sets kNodeEdgeClip and m = -8 is inside.
    for (int p : {0, 2, 3, 4, 5}) {
        float m = PlaneDistance(context->planes[p], t);
        if (m > reach) {
            outside = true;
        } else if (m >= -reach) {
            node->state |= kNodeEdgeClip;
        }
    }
    return result(outside ? 0 : 1);
}

void DepthSortOrigin(RenderContext* context, TerrainScene* scene) {
    for (int i = 0; i < 3; ++i) context->sortOrigin[i] = float(context->cameraPosition[i]);
    if ((scene->flags & kSceneIsLayer) && scene->parentScene) context->sortOrigin[2] += scene->parentScene->layerHeight;
}

DepthSortAxis DepthSortAxisOf(const RenderContext* context) {
    const float* v = context->viewDirection;
    DepthSortAxis sort{};
    // A tie goes to y. For a view of (0.6, -0.8) the axis is 1 and the signs are -1 and 1.
    sort.axis = std::fabs(v[1]) >= std::fabs(v[0]) ? 1 : 0;
    for (int i = 0; i < 2; ++i) sort.signs[i] = v[i] > 0.0f ? -1 : 1;
    return sort;
}

void NodeAxisExtents(const RenderContext* context, SceneNode* node, const float* box, float* nearOut,
                     float* farOut) {
    // box holds the three minima, then the three maxima. Distances are unsigned: from an origin of
    // 10, a box from 14 to 20 gives near 4 and far 10, while a box from 6 to 13 contains the
    // origin and gives near 0 and far 4.
    for (int k = 0; k < 3; ++k) {
        float c = context->sortOrigin[k];
        float lo = box[k], hi = box[k + 3];
        if (hi < c) {
            nearOut[k] = c - hi;
            farOut[k] = c - lo;
        } else if (lo > c) {
            nearOut[k] = lo - c;
            farOut[k] = hi - c;
        } else {
            nearOut[k] = 0.0f;
            farOut[k] = std::fmax(hi - c, c - lo);
        }
    }
    if (node->options & kNodeFlatSort) {
        for (int k = 0; k < 3; ++k) farOut[k] = nearOut[k];
    }
}

int32_t DepthBucketNear(const RenderContext* context, const TerrainScene* scene, const DepthSortAxis& sort,
                        const SceneNode* node) {
    int k = sort.axis;
    float c = context->sortOrigin[k];
    // True as soon as part of the box reaches behind the camera on the sort axis; such a node goes
    // to bucket 0.
    bool behind = sort.signs[k] > 0 ? node->worldBox[k + 3] > c : node->worldBox[k] < c;
    if (behind) return 0;
    return BucketOfDistance(scene, node->axisNear[k], FarDistance(context));
}

int32_t DepthBucketFar(const RenderContext* context, const TerrainScene* scene, const DepthSortAxis& sort,
                       const SceneNode* node) {
    int k = sort.axis;
    float c = context->sortOrigin[k];
    // Here the whole box must be behind, so a node around the camera still reports its far side.
    // With a far distance of 1000 and a box 100 to 300 ahead, the near bucket is 25 and the far
    // one 76.
    bool behind = sort.signs[k] > 0 ? node->worldBox[k] > c : node->worldBox[k + 3] < c;
    if (behind) return 0;
    return BucketOfDistance(scene, node->axisFar[k], FarDistance(context));
}

int32_t DepthBucketOfPoint(const RenderContext* context, const TerrainScene* scene, const DepthSortAxis& sort,
                           const float* point) {
    int k = sort.axis;
    float d = context->sortOrigin[k] - point[k];
    // Makes d positive ahead of the camera; a point behind comes out negative and gets bucket 0.
    if (sort.signs[k] < 0) d = -d;
    return BucketOfDistance(scene, d, FarDistance(context));
}

int NodeInFront(const RenderContext* context, int32_t, const SceneNode* a, const SceneNode* b) {
    if (a->drawPriority > b->drawPriority) return 1;
    // Being farther on one axis settles the answer before a nearer axis is looked at. The factor
    // 0.99 lets boxes that overlap slightly count as separate: near 100 against far 101 passes, as
    // 100 >= 99.99.
    for (int k = 0; k < 3; ++k) {
        if (a->axisNear[k] >= 0.99f * b->axisFar[k]) return 0;
    }
    for (int k = 0; k < 3; ++k) {
        if (a->axisFar[k] < b->axisNear[k]) return 1;
    }
    // When no axis decides, the node position does; at equal distance the answer is 0.
    return CameraDistanceSquared(context, b) > CameraDistanceSquared(context, a) ? 1 : 0;
}

// Asks on the other horizontal axis, the one not sorted by, whether a lies beyond b; a lower
// priority counts as beyond.
int NodeBehindAcross(const RenderContext*, int32_t axis, const SceneNode* a, const SceneNode* b) {
    int across = axis == 0 ? 1 : 0;
    return a->drawPriority < b->drawPriority || a->axisNear[across] >= 0.99f * b->axisFar[across];
}

void DepthListAppend(SceneNode* element, SceneNode* node) {
    while (Next(element)) element = Next(element);
    LinkAfter(element, node);
}

void DepthListInsert(const RenderContext* context, int32_t axis, SceneNode** head, SceneNode* node) {
    int across = axis == 0 ? 1 : 0;
    SceneNode* h = *head;
    if (!h) {
        LinkAsOnly(head, node);
        return;
    }
    // Lists are painted from the head, so node goes in front of a head that must be painted after
    // it. When neither must cover the other, the one farther out on the other horizontal axis goes
    // first.
    bool hn = NodeInFront(context, axis, h, node);
    if (hn || (!NodeInFront(context, axis, node, h) && node->axisNear[across] >= h->axisNear[across])) {
        LinkBefore(h, node);
        return;
    }
    SceneNode* p = h;
    // Passes each q that node has to cover, and those that nothing puts later. node goes in after
    // the last one passed, which is the tail when nothing stops the walk.
    for (SceneNode* q = Next(p); q; q = Next(p)) {
        if (!NodeInFront(context, axis, node, q) &&
            (NodeInFront(context, axis, q, node) || node->axisNear[across] > p->axisNear[across]))
            break;
        p = q;
    }
    LinkAfter(p, node);
}

void DepthListInsertFixup(const RenderContext* context, const DepthSortAxis& sort, SceneNode** head,
                          SceneNode* node) {
    int32_t axis = sort.axis;
    if (!*head) {
        LinkAsOnly(head, node);
        return;
    }
    SceneNode* p = *head;
    SceneNode* last = p;
    // Finds the first entry that has to be painted after node, or that node lies beyond on the
    // other horizontal axis. last trails so that node can be appended when the walk runs out.
    while (p && !NodeInFront(context, axis, p, node) && !NodeBehindAcross(context, axis, node, p)) {
        last = p;
        p = Next(p);
    }
    if (!p) {
        LinkAfter(last, node);
        return;
    }
    LinkBefore(p, node);
    // Entries further on may still have to be painted before node. Each is moved to just before
    // it, which keeps their order; the following entry is read first because Unlink clears the
    // link.
    for (SceneNode* e = Next(p); e;) {
        SceneNode* following = Next(e);
        if (NodeInFront(context, axis, node, e)) {
            Unlink(e);
            LinkBefore(node, e);
        }
        e = following;
    }
}

// Files the nodes of a detached chain behind holder one by one. The list handed on starts at
// holder's next, so holder keeps its place and nothing is put ahead of it.
void DepthListMerge(const RenderContext* context, const DepthSortAxis& sort, SceneNode* holder, SceneNode* chain) {
    while (chain) {
        SceneNode* following = Next(chain);
        chain->depthLink = {};
        if (!Next(holder)) {
            LinkAfter(holder, chain);
        } else {
            DepthListInsertFixup(context, sort, &holder->depthLink.next, chain);
        }
        chain = following;
    }
}

// A node spanning several buckets may need painting before nodes filed in farther buckets, which
// would otherwise be painted first. For each s, the buckets from its far side down to its own are
// searched and such nodes are moved behind s.
void DepthBucketsResolve(RenderContext* context, TerrainScene* scene, const DepthSortAxis& sort, int32_t top) {
    if (top >= scene->bucketCount) top = scene->bucketCount - 1;
    for (int32_t b = top; b >= 0; --b) {
        // Next(s) is read after the merges, so nodes just moved behind s are walked as well; the
        // flag keeps a node from being resolved a second time.
        for (SceneNode* s = scene->depthBuckets[b]; s; s = Next(s)) {
            if (s->state & kNodeOverlapDone) continue;
            int32_t j = DepthBucketFar(context, scene, sort, s);
            bool reachedSelf = false;
            for (; j >= b && !reachedSelf; --j) {
                SceneNode* p = scene->depthBuckets[j];
                while (p) {
                    if (p == s) {
                        reachedSelf = true;
                        break;
                    }
                    SceneNode* following = Next(p);
                    if (!NodeInFront(context, sort.axis, p, s)) {
                        p = following;
                        continue;
                    }
                    // In the shared bucket the tail after p contains s itself, so only p may be
                    // taken out.
                    if (j == b) {
                        Unlink(p);
                        DepthListMerge(context, sort, s, p);
                        p = following;
                    } else {
                        // From a farther bucket p goes with its whole tail, which was to be
                        // painted after p anyway.
                        CutBefore(p);
                        DepthListMerge(context, sort, s, p);
                        break;  // on with the next lower bucket
                    }
                }
            }
            s->state |= kNodeOverlapDone;
        }
    }
}

EngineStatus TerrainSceneSortNodes(RenderContext* context, TerrainScene* scene, TerrainRow*) {
    int32_t top = -1;
    EngineStatus status = SortIntoBuckets(context, scene, false, &top);
    // The cursor is -1 when nothing was filed or the sort failed.
    scene->bucketCursor = top;
    return status;
}

EngineStatus TerrainSceneDrawNodesOnly(RenderContext* context, TerrainScene* scene) {
    int32_t top = -1;
    if (EngineStatus status = SortIntoBuckets(context, scene, true, &top)) return status;
    for (int32_t b = top; b >= 0; --b) {
        while (SceneNode* node = scene->depthBuckets[b]) {
            EngineStatus status = NodeRender(context, scene, node);
            // Next is read after drawing, so the node must outlive NodeRender. The head moves on
            // before the status is checked, so on an error the failing node is already off the
            // list.
            scene->depthBuckets[b] = Next(node);
            if (status) return status;
        }
    }
    scene->bucketCursor = -1;
    return kStatusOk;
}
