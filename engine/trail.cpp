// Particle trails: emission on the scene clock, the ring of segments, their
// cross-sections, ribbons and puffs, the smoke fog and the fade-out.
#include "engine/trail.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/alloc.h"
#include "engine/d3dseam.h"
#include "engine/display.h"
#include "engine/lod.h"
#include "engine/material.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/sceneseam.h"
#include "engine/tquery.h"
#include "engine/tscene.h"
#include "platform/random.h"
#include "raster/walkcore.h"

namespace {

using raster_detail::SaturateToInt32;

// Builds a trail behind a node from a ring of its past positions and turns it into triangles
// facing the camera. ParticleSystemUpdate drives it: once the interval has passed,
// ParticleSystemEmitStep adds a segment at the head, or drops one from the tail if the owner is
// gone; then the ring is walked from newest to oldest. TrailSegmentBuild makes a cross-section and
// returns a code telling whether TrailRibbonEmit, TrailPuffEmit or both should queue pooled nodes.
// A step of 0 marks a free slot. Nothing is emitted until capacity is set, and a released trail
// may live on until its update frees it.
constexpr uint32_t kMaterialTranslucent = 0x200000;
constexpr uint32_t kMaterialBlended = 0x400000;
constexpr uint32_t kMaterialTrail = 0x800000;
constexpr uint32_t kTrailNodeOptions = 0x45B;
constexpr uint32_t kAnchorOptions = 0x3F;
// Six triangles of three references: a ribbon piece fills all 18, a puff uses the first 6.
constexpr int kTrailTableRefs = 18;

// Code here indexes from &v.x and passes it as a float array, so x, y and z must stay adjacent and
// in this order.
struct Vec {
    float x, y, z;
};
Vec Of(const float* v) { return {v[0], v[1], v[2]}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
void Store(float* out, Vec v) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }

// Everything one update works with.
struct Frame {
    RenderContext* context;
    TerrainScene* scene;
    ParticleSystem* trail;
};

// Next and Previous wrap at the ring's ends and need a capacity above zero; with one slot each
// returns the same segment.
TrailSegment* Next(const ParticleSystem* t, TrailSegment* s) { return s + 1 == t->ring + t->capacity ? t->ring : s + 1; }
TrailSegment* Previous(const ParticleSystem* t, TrailSegment* s) { return s == t->ring ? t->ring + t->capacity - 1 : s - 1; }
// Age counts emission steps, not time. steps also rises when a resting owner adds no segment, so
// the head may be older than 0.
int32_t AgeOf(const ParticleSystem* t, const TrailSegment* s) { return int32_t(t->steps - s->step); }
bool Orphaned(const ParticleSystem* t) { return t->flags & kTrailOrphaned; }
// The age at which fading starts; without the flag it is the last age the ring can hold.
int32_t FadeLimit(const ParticleSystem* t) { return (t->flags & kTrailFadeAge) ? t->fadeAge : t->capacity - 1; }

// Sets the texture rate from the half width at the oldest age. Half width 1, growth 0.1 and 40
// segments give a span of 5, so a stretch of 1 repeats the texture every 10 units, the full width
// there. A width of zero or less leaves the old rate.
void RefreshTextureRate(ParticleSystem* t) {
    if (!(t->halfWidth > 0.0f)) return;
    float n = float((t->flags & kTrailFadeAge) ? t->fadeAge : t->capacity);
    float span = t->halfWidth + n * t->growth;
    if (span > 0.0f) t->textureRate = t->textureStretch * 0.5f / span;
}

Vec Relative(const RenderContext* context, const double* p) {
    const double* e = context->cameraPosition;
    // Subtracting in double before narrowing keeps detail for points far from the world's origin.
    return {float(p[0] - e[0]), float(p[1] - e[1]), float(p[2] - e[2])};
}

// Frees a pooled node with its triangle table, type data and result set.
void FreePoolNode(SceneNode* node) {
    if (!node) return;
    NodeListRemove(node, &SceneNode::sceneLink);
    if (auto* list = static_cast<TriangleListData*>(node->typeData)) EngineFree(list->triangles);
    EngineFree(node->typeData);
    ResultSetFree(node->resultSet);
    EngineFree(node);
}

// Frees pool nodes from the given index up to poolCapacity, so callers must lower poolCapacity
// afterwards, not before.
void FreePool(ParticleSystem* t, int32_t from) {
    for (int32_t i = from; i < t->poolCapacity; ++i) {
        if (t->pool[i] == t->owner) continue;  // the anchor goes with the scene's lists
        FreePoolNode(t->pool[i]);
    }
}

void ParticleSystemFree(ParticleSystem* t) {
    EngineFree(t->ring);
    // The anchor is the pool node that an orphaned trail uses as its own owner. It is let go
    // through NodeRelease here, and t->owner must keep its address so that FreePool can skip that
    // slot.
    SceneNode* anchor = t->pool && t->poolCapacity > 0 && t->pool[0] == t->owner ? t->owner : nullptr;
    if (t->owner) t->owner->effect = nullptr;
    if (anchor) {
        EngineFree(anchor->typeData);
        anchor->typeData = nullptr;
        NodeRelease(anchor);
    }
    if (t->pool) FreePool(t, 0);
    EngineFree(t->pool);
    EngineFree(t);
}

// The next pooled node for this frame, set up as a trail node on first use;
// null when none can be had.
SceneNode* TakeNode(ParticleSystem* t) {
    if (t->poolUsed >= t->poolCapacity) {
        // The pool doubles when it runs out. New slots are filled at once, but a slot may stay
        // null if memory is short, and is tried again below.
        int32_t capacity = t->poolCapacity > 0 ? t->poolCapacity * 2 : 1;
        auto* pool = static_cast<SceneNode**>(EngineResize(t->pool, size_t(capacity) * sizeof(SceneNode*)));
        if (!pool) return nullptr;
        t->pool = pool;
        for (int32_t i = t->poolCapacity; i < capacity; ++i) pool[i] = EngineNewRecord<SceneNode>();
        t->poolCapacity = capacity;
    }
    SceneNode* node = t->pool[t->poolUsed];
    if (!node) node = t->pool[t->poolUsed] = EngineNewRecord<SceneNode>();
    if (!node) return nullptr;
    // Missing type data marks a node not yet set up; nodes used in earlier frames skip this block.
    if (!node->typeData) {
        auto* list = EngineNewRecord<TriangleListData>();
        if (!list) return nullptr;
        node->typeData = list;
        node->type = kNodeGeometryFree;
        node->options = kNodeTriangleList | kTrailNodeOptions;
        node->state = 0;
        node->radius = 0.0f;
        node->drawPriority = 1.0f;
        Matrix44Identity(&node->matrix);
        if (!node->resultSet && ResultSetCreate(&node->resultSet)) return nullptr;
    }
    auto* list = static_cast<TriangleListData*>(node->typeData);
    if (!list->triangles) {
        list->triangles = static_cast<ClipVertex**>(EngineMallocZeroed(kTrailTableRefs, sizeof(ClipVertex*)));
        if (!list->triangles) return nullptr;
    }
    // The slot counts as used once its node is complete, so after a failure the next call tries
    // the same slot.
    ++t->poolUsed;
    return node;
}

// Queues a built trail node on the scene's per-frame list.
void QueueNode(Frame& f, SceneNode* node, Vec translation, float reach, const float* box) {
    const double* eye = f.context->cameraPosition;
    // The matrix holds the camera-relative place, while position holds the same point in world
    // coordinates.
    Store(&node->matrix.m[12], translation);
    node->position[0] = double(translation.x) + eye[0];
    node->position[1] = double(translation.y) + eye[1];
    node->position[2] = double(translation.z) + eye[2];
    std::memcpy(node->savedPosition, node->position, sizeof node->position);
    node->reach = reach;
    std::memcpy(node->worldBox, box, sizeof node->worldBox);
    node->state |= kNodeBoxCurrent;
    node->depthLink = {};
    node->scene = f.scene;
    // A reused node may still be linked from an earlier frame, so it is unlinked before it is
    // pushed again.
    NodeListRemove(node, &SceneNode::sceneLink);
    NodeListPush(&f.scene->frameNodes, node, &SceneNode::sceneLink);
}

Vec Position(const TrailSegment* s) { return {float(s->position[0]), float(s->position[1]), float(s->position[2])}; }

// Restarts the frame with the smoke's fog when the eye is inside the trail. t is 0 on the trail's
// axis and 1 at its surface.
void TrailSmokeFog(Frame& f, const TrailSegment* s, float t) {
    ParticleSystem* trail = f.trail;
    RenderContext* context = f.context;
    // c is the share of ordinary fog: exactly 0.5 on the axis, and a random value from 0.5 to 1 at
    // the surface, so the view flickers more toward the edge.
    float c = (float(platform::Random()) / float(platform::kRandMax) * t + 1.0f) * 0.5f;
    const int32_t limit = FadeLimit(trail), age = AgeOf(trail, s);
    if ((trail->flags & kTrailFadeAge) && age > limit && trail->capacity > limit) {
        // Old smoke thins: with limit 20 and capacity 60, age 40 adds 20 / 40 * 0.5 = 0.25.
        c += float(age - limit) / float(trail->capacity - limit) * 0.5f;
        if (c > 1.0f) c = 1.0f;
    }
    const int32_t pixelClass = context->device ? context->device->pixelClass : kPixelTrueColour;
    uint8_t* table = trail->colourTable ? trail->colourTable : context->fogTable;
    const Material* first = trail->ribbonCount > 0 ? trail->ribbonMaterials[0] : nullptr;
    EngineColour colour = first ? first->colour : context->fogColour;
    if (pixelClass == kPixelIndexed) {
        // The table has rows of 256 entries, and c picks one of 16: c = 0.6 gives 0.4 * 4095 =
        // 1638, or 0x666, whose masked part 0x600 is row 6. The low byte is the fog colour's
        // index.
        if (table) colour = EngineColour{table[context->fogColour.index | (SaturateToInt32((1.0f - c) * 4095.0f) & 0xF00)], 0, 0, 0};
    } else {
        // With c = 0.75, a fog value of 200 and a smoke value of 100 mix to 150 + 25 = 175.
        auto mix = [c](uint8_t fog, uint8_t mine) { return uint8_t(SaturateToInt32(fog * c) + SaturateToInt32(mine * (1.0f - c))); };
        const EngineColour fog = context->fogColour;
        colour = EngineColour{255, mix(fog.blue, colour.blue), mix(fog.green, colour.green), mix(fog.red, colour.red)};
    }
    // Without a table, just the true-colour 3D class can show this fog.
    if (pixelClass != kPixelTrueColour3D && !table) return;
    // The fog distance shrinks with c, so the middle of the smoke cuts the view to half the
    // nominal distance.
    float far = c * (context->cameraData ? context->cameraData->nominalFar : 0.0f);
    RenderContextBeginFrame(context, f.scene, &colour, table, far, 2.0f * far, 1);
}

float Radius(const ParticleSystem* t, const TrailSegment* s) {
    return float(AgeOf(t, s)) * t->growth + t->halfWidth;
}

// Tests the eye against an endless cylinder along the segment's direction, for pairs split by the
// world's edge where the newer end gives no usable bound.
bool TrailEyeInsideWrapped(Frame& f, const TrailSegment* s) {
    Vec v = Relative(f.context, s->position) * -1.0f;
    float d = Dot(v, Of(s->direction));
    // Squared distance from the axis by Pythagoras, which holds for a direction of unit length.
    float p = Dot(v, v) - d * d, r = Radius(f.trail, s);
    if (!(p <= r * r)) return false;
    TrailSmokeFog(f, s, r > 0.0f ? p / (r * r) : 0.0f);
    return true;
}

bool TrailEyeInside(Frame& f, const TrailSegment* s, const TrailSegment* newer) {
    Vec v = Relative(f.context, s->position) * -1.0f;
    Vec w = Relative(f.context, newer->position) * -1.0f;
    float d1 = Dot(v, Of(s->direction)), d2 = Dot(w, Of(s->direction));
    // Equal signs mean the eye lies before both ends or past both, so it is not between them.
    if (d1 * d2 > 0.0f) return false;
    float p = Dot(v, v) - d1 * d1, r = Radius(f.trail, s);
    if (!(p <= r * r)) return false;
    TrailSmokeFog(f, s, r > 0.0f ? p / (r * r) : 0.0f);
    return true;
}

// Looks up the thinning level by squared distance times lodFactor: at distance 200 with factor
// 0.001, entry 40 is read. Beyond the list the last level applies.
int32_t TrailLodLevel(const Frame& f, const TrailSegment* s) {
    const TerrainLodTables* tables = f.context->lodTables;
    if (!tables || !tables->list || !(f.trail->lodFactor > 0.0f)) return 0;
    Vec v = Relative(f.context, s->position);
    float x = Dot(v, v) * f.trail->lodFactor;
    if (!(x < float(tables->length))) return tables->last;
    return int32_t(tables->list[int32_t(x)]);
}

// Queues a square across the trail at a segment. It uses the side and up vectors left by
// TrailSegmentBuild, so that must have run for the segment first.
void TrailPuffEmit(Frame& f, TrailSegment* s) {
    RenderContext* context = f.context;
    ParticleSystem* t = f.trail;
    if (context->flags & kContextExplicitFrame) return;
    float a = 1.0f;
    Vec side = Of(s->side), up = Of(s->up);
    // A zero side means the trail points straight at or away from the eye. The square then takes
    // its side from the camera's matrix, and a supplies the size that the stored vectors would
    // otherwise carry.
    if (Dot(side, side) < 1e-8f) {
        const SceneNode* camera = context->cameraNode;
        side = camera ? Of(&camera->matrix.m[4]) : Vec{0.0f, 0.0f, 1.0f};
        up = Cross(side, Of(s->direction));
        a = t->halfWidth + ((t->flags & kTrailGrowth) ? float(AgeOf(t, s)) * t->growth : 0.0f);
    }
    // Five percent larger than the cross-section, so the puff overlaps the ribbon's edge.
    side = side * (1.05f * a);
    up = up * (1.05f * a);
    SceneNode* node = TakeNode(t);
    if (!node) return;
    Vec rel = Relative(context, s->position);
    const Vec corners[4] = {rel - side - up, rel - side + up, rel + side - up, rel + side + up};
    static constexpr float kTexture[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    ClipVertex* v[4];
    for (int k = 0; k < 4; ++k) {
        if (RenderContextAllocClipVertex(context, &v[k])) return;
        Store(&v[k]->x, corners[k]);
        v[k]->u = kTexture[k][0];
        v[k]->v = kTexture[k][1];
        v[k]->light = 1.0f;
        v[k]->fog = 1.0f;
        v[k]->alpha = v[k]->blue = v[k]->green = v[k]->red = 255;
        v[k]->flags = kClipUnprojected;
    }
    auto* list = static_cast<TriangleListData*>(node->typeData);
    ClipVertex** tri = list->triangles;
    // G A C, G C B; the head faces the other way.
    const int order[2][6] = {{0, 1, 3, 0, 3, 2}, {0, 3, 1, 0, 2, 3}};
    // A segment of age 0 gets the reverse winding, because its square faces the opposite way from
    // the others.
    const int* o = order[AgeOf(t, s) == 0 ? 1 : 0];
    for (int i = 0; i < 6; ++i) tri[i] = v[o[i]];
    list->count = 2;
    list->material = t->puffCount > 0 ? t->puffMaterials[t->puffIndex] : nullptr;
    // The materials take turns across segments and frames: with three, 0, 1, 2, then 0 again.
    if (t->puffCount > 0) t->puffIndex = (t->puffIndex + 1) % t->puffCount;
    float reach;
    // Reach is taken from the cross-section's outer vertex when there is one, else from half the
    // square's diagonal.
    if (s->vertices[0]) {
        Vec d = Of(&s->vertices[0]->x) - rel;
        reach = std::sqrt(Dot(d, d));
    } else {
        reach = std::sqrt(Dot(side, side) + Dot(up, up));
    }
    float box[6] = {corners[0].x, corners[0].y, corners[0].z, corners[0].x, corners[0].y, corners[0].z};
    for (const Vec& c : corners) {
        const float p[3] = {c.x, c.y, c.z};
        for (int i = 0; i < 3; ++i) box[i] = std::fmin(box[i], p[i]), box[i + 3] = std::fmax(box[i + 3], p[i]);
    }
    // The box was gathered relative to the camera; entries 0 to 2 are the minimum and 3 to 5 the
    // maximum, so i % 3 gives the axis for both.
    for (int i = 0; i < 6; ++i) box[i] += float(context->cameraPosition[i % 3]);
    QueueNode(f, node, rel, reach, box);
}

// Joins the cross-sections of two segments with three strips of two triangles each. The vertices
// are shared by pointer with the neighbouring pieces.
void TrailRibbonEmit(Frame& f, TrailSegment* s, TrailSegment* newer) {
    RenderContext* context = f.context;
    ParticleSystem* t = f.trail;
    if (context->flags & kContextExplicitFrame) return;
    // TrailSegmentBuild raised this flag because the pair spans the world's edge; a ribbon between
    // them would cross the whole world. The flag is used up, so one piece is left out.
    if (t->flags & kTrailSeamMet) {
        t->flags &= ~kTrailSeamMet;
        return;
    }
    // A segment whose build ended early has no vertices, which leaves a gap here.
    if (!s->vertices[0] || !newer->vertices[0]) return;
    SceneNode* node = TakeNode(t);
    if (!node) return;
    auto* list = static_cast<TriangleListData*>(node->typeData);
    ClipVertex* const* a = s->vertices;
    ClipVertex* const* b = newer->vertices;
    ClipVertex* const table[kTrailTableRefs] = {a[0], a[1], b[0], a[1], b[1], b[0], a[1], a[2], b[1],
                                                a[2], b[2], b[1], a[2], a[3], b[2], a[3], b[3], b[2]};
    std::memcpy(list->triangles, table, sizeof table);
    list->count = 6;
    const int32_t n = t->ribbonCount, limit = FadeLimit(t), age = AgeOf(t, s);
    int32_t index = 0;
    if ((t->flags & kTrailFadeAge) && n > 0) {
        // An orphaned trail moves its young segments to later materials as it shortens: with 5
        // materials and 15 of 60 segments live, base is 0.75 * 4 = 3.
        int32_t base = Orphaned(t) ? int32_t((1.0f - float(t->live) / float(t->capacity)) * float(n - 1)) : 0;
        if (age <= limit) {
            index = base;
        } else if (age < t->capacity) {
            // Spreads the later materials over the ages past the limit. With 5 materials, limit 20
            // and capacity 60, age 30 gives 10 * 4 / 40 + 1 = 2. The divisor is positive because
            // limit < age < capacity here.
            int32_t k = (age - limit) * (n - 1) / (t->capacity - limit) + 1;
            index = std::max(base, std::min(n - 1, k));
        } else {
            index = n - 1;
        }
    }
    list->material = n > 0 ? t->ribbonMaterials[index] : nullptr;
    // The node's place is the middle of the centre strip, and the box is that single point; the
    // piece's extent is carried by reach.
    Vec mid = (Of(&a[1]->x) + Of(&b[2]->x)) * 0.5f;
    Vec d = Of(&a[0]->x) - mid;
    const double* eye = context->cameraPosition;
    float box[6];
    for (int i = 0; i < 3; ++i) box[i] = box[i + 3] = float(double((&mid.x)[i]) + eye[i]);
    QueueNode(f, node, mid, std::sqrt(Dot(d, d)), box);
}

// Moves one segment, picks its nearest copy and builds four vertices across the trail. A null
// newer means the head, which keeps its stored direction and has no pair to test. The order
// matters: motion and wrapping come before thinning, so segments left undrawn still keep pace.
int32_t TrailSegmentBuild(Frame& f, TrailSegment* s, TrailSegment* newer) {
    RenderContext* context = f.context;
    ParticleSystem* t = f.trail;
    // Cleared first, so that an early return cannot leave vertices from an earlier build for the
    // ribbon to use.
    s->vertices[0] = nullptr;
    if (context->flags & kContextExplicitFrame) return kTrailSkip;
    const int32_t age = AgeOf(t, s), limit = FadeLimit(t);
    // k is the segment's place counted from the old end: with 10 live segments, age 9 gives 0, the
    // tip. Below 0 the segment has outlived the trail and its slot is freed.
    int32_t k = t->live - age - 1;
    if (k < 0) {
        s->step = 0;
        return kTrailSkip;
    }
    bool noThin = s == t->head, shrink = false;
    if (Orphaned(t)) {
        // After release the trail also narrows near its newest end. With the head at step 100,
        // capacity 50 and steps at 109, a segment from step 98 is held to 2 * 50 / 10 = 10; the
        // cap falls as steps rises.
        uint32_t span = t->steps - t->head->step + 1;
        uint32_t shrunk = span ? (t->head->step - s->step) * uint32_t(t->capacity) / span : 0;
        if (int64_t(shrunk) < k) {
            k = int32_t(shrunk);
            shrink = true;
        }
    }
    // noThin protects segments whose loss would show: the head, the two at the tip, the tail and
    // those past the fade limit.
    if (k < 2) {
        noThin = true;
    } else if (!noThin) {
        noThin = !(t->lodFactor > 0.0f);
        if (t->flags & kTrailFadeAge) noThin = limit <= age;
    }
    noThin = noThin || s == t->tail;
    // phase slides the texture by up to one segment's advance between emissions, so it does not
    // jump at each step.
    float u = t->phase * s->advance + s->texture;
    if (t->flags & kTrailLifetime) {
        // Eases the texture over the first n ages. With n = 20 and a fall of 0.1, age 0 shifts u
        // by -1, age 10 by -0.25 and age 20 by nothing.
        int32_t n = t->lifetime < t->live ? t->lifetime : t->live;
        int32_t r = n - age;
        if (r > 0) {
            float q = float(r) / float(n);
            u += float(n) * (-0.5f * q * q * t->textureFall);
        }
    }
    if (u < 0.0f) u = 0.0f;
    // Velocity and drift are distances per step, so they apply on emitting updates and not on each
    // drawn frame.
    if (t->emitNow && age != 0) {
        Vec m{0, 0, 0};
        bool moves = false;
        if (t->flags & kTrailVelocity) {
            int32_t ramp = t->velocityRamp ? t->velocityRamp : t->lifetime;
            // Velocity builds up with age: with a ramp of 10, age 3 moves at 0.3 of it. A ramp of
            // 0 fails the test, so nothing is divided by it.
            float scale = age < ramp ? float(age) / float(ramp) : 1.0f;
            m = Of(t->velocity) * scale;
            if (t->flags & kTrailDrift) m = m + Of(t->drift);
            moves = true;
        } else if (t->flags & kTrailDrift) {
            m = Of(t->drift);
            moves = true;
        }
        if (moves) {
            s->position[0] += m.x, s->position[1] += m.y, s->position[2] += m.z;
        }
    }
    Vec rel = Relative(context, s->position);
    if (!(t->flags & kTrailNoWrap)) {
        const float origin[2] = {0.0f, 0.0f};
        // The reference is 0 because rel is already measured from the camera. The copy chosen is
        // written back to the stored position below.
        TerrainWrapNear(f.scene, origin, context->viewDirection, &rel.x, 0.0f);
    }
    for (int i = 0; i < 3; ++i) s->position[i] = context->cameraPosition[i] + double((&rel.x)[i]);
    Vec dir = Of(s->direction), q{0, 0, 0};
    if (newer) {
        q = Position(newer) - Position(s);
        float l = std::sqrt(Dot(q, q));
        // Two segments at the same place leave a zero direction instead of dividing by zero.
        dir = l > 0.0f ? q * (1.0f / l) : q;
        Store(s->direction, dir);
    }
    // An empty slot on the newer side means this segment ends a run, so it must stay.
    if (!noThin && Next(t, s)->step == 0) noThin = true;
    bool puff = false, puffSet = false;
    const bool hasPuffs = t->puffCount != 0;
    if (newer && !(t->flags & kTrailNoWrap)) {
        float dx = std::fabs(float(newer->position[0] - s->position[0]));
        float dy = std::fabs(float(newer->position[1] - s->position[1]));
        // Each segment was wrapped by itself, so a pair more than half a world apart lies on
        // different copies.
        if (dx > f.scene->worldSizeX * 0.5f || dy > f.scene->worldSizeY * 0.5f) {
            if (TrailEyeInsideWrapped(f, s)) return kTrailNothing;
            // Tells TrailRibbonEmit to leave out the piece across the edge.
            t->flags |= kTrailSeamMet;
            float dz = float(newer->position[2] - s->position[2]);
            if (dx * dir.x + dy * dir.y + dz * dir.z <= 0.0f) {
                if (hasPuffs) TrailPuffEmit(f, newer);
                return kTrailNothing;
            }
            noThin = true;
            puff = hasPuffs;
            puffSet = true;
        }
    } else if (newer) {
        // The fog already stands for the smoke around the eye, so this piece is not drawn.
        if (TrailEyeInside(f, s, newer)) return kTrailNothing;
    }
    if (!noThin) {
        int32_t level = TrailLodLevel(f, s);
        int32_t slot = int32_t(s - t->ring);
        // Thinning goes by ring slot, not age, so the same segments survive from frame to frame as
        // they grow older. Level 2 keeps slots 0, 4, 8 and so on.
        if (level > 0 && level < 31 && slot % (1 << level) != 0) return kTrailSkip;
    }
    const float along = Dot(dir, rel);
    if (!puffSet) {
        // Puffs close the ends: at the fade limit, or at a younger tail, when the trail leads away
        // from the eye, and at a head that comes toward it.
        puff = hasPuffs && ((((age == limit) || (s == t->tail && age < limit)) && along > 0.71f) ||
                            (age == 0 && along < -0.71f));
    }
    // Perpendicular to both the trail and the line of sight, so the ribbon turns its width to the
    // camera.
    Vec c = Cross(dir, rel);
    float c2 = Dot(c, c);
    // Seen end-on there is no such direction. The zeroed vectors tell TrailPuffEmit to use the
    // camera's axes.
    if (c2 < 1e-8f) {
        std::memset(s->side, 0, sizeof s->side);
        std::memset(s->up, 0, sizeof s->up);
        return puff ? kTrailPuff : kTrailSkip;
    }
    float fade = 1.0f - std::clamp(float(age + 1) / float(t->capacity), 0.0f, 1.0f);
    // Full alpha holds for the younger half and then falls with the square: at capacity 100, age
    // 74 leaves fade 0.25 and alpha 0.25 * 200 = 50.
    uint8_t alpha = fade >= 0.5f ? 200 : uint8_t(SaturateToInt32((2.0f * fade) * (2.0f * fade) * 200.0f));
    uint8_t b1 = 255, b2 = 255;
    // The youngest part glows: red stays full, blue is 0 and green climbs from 0 to 255 across the
    // alphaFade fraction, running from red to yellow.
    if (t->alphaFade > 0.0f && fade >= 1.0f - t->alphaFade) {
        b1 = 0;
        b2 = uint8_t(std::clamp(SaturateToInt32((1.0f - fade) / t->alphaFade * 255.0f), 0, 255));
    }
    float r2 = Dot(rel, rel);
    // c2 / r2 is the squared sine of the viewing angle, so the ridge is lifted by 0.33 of the
    // width seen from the side and by nearly all of it seen end-on.
    float h = (1.0f - (r2 > 0.0f ? c2 / r2 : 0.0f)) * 0.67f + 0.33f;
    float w0 = t->halfWidth + ((t->flags & kTrailGrowth) ? float(age) * t->growth : 0.0f);
    float m, width;
    int end;
    // The oldest place becomes a point of no width.
    if (k < 1) {
        m = 1.0f / (1.0f + 0.5f * t->taper);
        width = 0.0f;
        end = 1;
    } else {
        // Width grows from the tip toward w0. With taper 1, k = 1 gives 0.5 of it and k = 9 gives
        // 0.9.
        m = 1.0f / (float(k) * t->taper + 1.0f);
        width = (1.0f - m) * w0;
        end = k == 1 ? 2 : 0;
    }
    if (shrink) m = -m;
    // Shifts the cross-section toward the newer segment, by half the gap for k = 1 and taper 1 and
    // by less for larger k. A shrinking trail shifts it the other way.
    q = q * m;
    Vec side = c * (width / std::sqrt(c2));
    Vec up = Cross(dir, side);
    Store(s->side, side);
    // Drops the puff when the ridge leans toward the viewer by more than about 45 degrees.
    if (puff && width * 0.71f < -Dot(Of(context->viewDirection), up)) puff = false;
    ClipVertex* v[4];
    for (ClipVertex*& p : v) {
        // The segment receives its vertices at the end, so a failure here leaves it with none and
        // the ribbon skips it.
        if (RenderContextAllocClipVertex(context, &p)) return kTrailNothing;
        p->u = u;
        p->light = 1.0f;
        p->fog = 1.0f;
        p->flags = kClipUnprojected;
    }
    Vec centre = rel + q;
    Store(&v[0]->x, centre + side);
    Store(&v[3]->x, centre - side);
    v[0]->v = 0.0f;
    v[3]->v = 1.0f;
    // The outer edges are fully transparent, so the colour fades out across the ribbon.
    for (ClipVertex* p : {v[0], v[3]}) p->alpha = 0, p->blue = p->green = p->red = 255;
    Vec lifted = up * h;
    Store(s->up, lifted);
    if (end == 1) {
        Store(&v[1]->x, centre);
        Store(&v[2]->x, centre);
        v[1]->v = 0.0f;
        v[2]->v = 1.0f;
        for (ClipVertex* p : {v[1], v[2]}) p->alpha = 0, p->blue = p->green = p->red = 255;
    } else {
        Vec ridge = centre + lifted;
        // The two inner vertices stand at a third of the width on each side of the ridge; at the
        // place next to the tip they meet on it.
        Store(&v[1]->x, end == 0 ? ridge + side * 0.33f : ridge);
        Store(&v[2]->x, end == 0 ? ridge - side * 0.33f : ridge);
        // Matches the inner vertices' place: 0.5 * (1 - 0.33) = 0.335, and 0.665 on the other
        // side.
        v[1]->v = end == 2 ? 0.5f : 0.335f;
        v[2]->v = end == 2 ? 0.5f : 0.665f;
        for (ClipVertex* p : {v[1], v[2]}) p->alpha = alpha, p->blue = b1, p->green = b2, p->red = 255;
    }
    std::memcpy(s->vertices, v, sizeof v);
    return puff ? kTrailRibbonPuff : kTrailRibbon;
}

// Keeps texture coordinates small by taking the tail's whole part off each live segment: 7.3 at
// the tail and 12.8 at the head become 0.3 and 5.8. Fractions are kept, so a repeating texture
// does not shift.
void TrailRebase(ParticleSystem* t) {
    if (t->lifetime + 1 < t->live) {
        t->rebase = std::trunc(t->tail->texture);
        for (TrailSegment* s = t->tail;; s = Next(t, s)) {
            s->texture -= t->rebase;
            if (s == t->head) break;
        }
    } else {
        t->rebase = 0.0f;
    }
    if (t->live == t->capacity) {
        t->flags |= kTrailRingFull;
    } else {
        t->flags &= ~kTrailRingFull;
    }
}

// Fills slot s from the owner's place, with p as the segment before it. It sets s->step back to 0
// to refuse a segment too close to p, and the caller must then undo its advance.
void TrailSegmentStart(Frame& f, TrailSegment* s, TrailSegment* p) {
    ParticleSystem* t = f.trail;
    const SceneNode* owner = t->owner;
    // Decided before s gets its step, since in a ring of one slot p and s are the same segment.
    const bool previousAlive = p->step != 0 && p != s;
    s->step = t->steps;
    double at[3] = {owner->position[0], owner->position[1], owner->position[2]};
    NodeApplyOffset(owner, at);
    if (t->flags & kTrailEmitterOffset) {
        const float* m = owner->matrix.m;
        const float* o = t->emitterOffset;
        // The offset follows the owner's own axes, taken from the rows of its matrix.
        for (int i = 0; i < 3; ++i) at[i] += o[0] * m[i] + o[1] * m[4 + i] + o[2] * m[8 + i];
    }
    std::memcpy(s->position, at, sizeof at);
    s->vertices[0] = nullptr;
    if (!previousAlive) {
        // With nothing to measure from, the first direction comes from the owner's motion.
        Store(s->direction, Of(owner->motion));
        EngineNormalise(s->direction);
        s->texture = 1.0f;
        s->advance = 0.0f;
        return;
    }
    Vec d{float(s->position[0] - p->position[0]), float(s->position[1] - p->position[1]),
          float(s->position[2] - p->position[2])};
    // Takes the short way when the owner has just crossed the world's edge, so the length is not
    // that of a whole world.
    if (!(t->flags & kTrailNoWrap)) {
        const float origin[2] = {0.0f, 0.0f};
        TerrainWrapNear(f.scene, origin, nullptr, &d.x, 0.0f);
    }
    // p receives its own drift later in this step, when it is built, so that movement is taken off
    // the gap beforehand.
    if (t->flags & kTrailDrift) d = d - Of(t->drift);
    float l2 = Dot(d, d);
    if (!(l2 > 1e-8f)) {
        s->step = 0;
        return;
    }
    float l = std::sqrt(l2);
    s->advance = l * t->textureRate;
    s->texture = p->texture + s->advance;
    Store(s->direction, d * (1.0f / l));
}

// Advances the ring by one step and builds the head. The head's code decides whether the rest of
// the trail is drawn.
int32_t ParticleSystemEmitStep(Frame& f) {
    ParticleSystem* t = f.trail;
    t->flags &= ~kTrailSeamMet;
    const DisplayDevice* device = f.context->device;
    // Drawing offscreen rebuilds the head without adding a segment or counting a step.
    if (device && (device->flags & kDisplayOffscreen)) {
        t->poolUsed = Orphaned(t) ? 1 : 0;
        if (t->live < 2 || t->head == t->tail) return kTrailSkip;
        return TrailSegmentBuild(f, t->head, nullptr);
    }
    ++t->steps;
    if (Orphaned(t)) {
        // The last segment of an orphan is gone; a live count of 0 makes ParticleSystemUpdate free
        // the trail.
        if (t->live <= 1) {
            t->live = 0;
            t->head = t->tail;
            return kTrailNothing;
        }
        t->poolUsed = 1;
        t->tail = Next(t, t->tail);
        --t->live;
        TrailRebase(t);
    } else {
        t->poolUsed = 0;
        TrailSegment* p = t->head;
        t->head = Next(t, t->head);
        // The ring is full and the new head takes the oldest slot. With 4 slots, head 3 and tail 0
        // become head 0 and tail 1.
        if (t->head == t->tail) {
            t->tail = Next(t, t->tail);
            t->live = t->capacity;
        } else {
            if (t->live == 0) t->tail = t->head;
            ++t->live;
        }
        TrailSegmentStart(f, t->head, p);
        // The new segment was refused, so the head and the count return to what they were.
        if (t->head->step == 0) {
            --t->live;
            t->head = p;
            if (t->live == 0) {
                t->tail = p;
                return kTrailSkip;
            }
            // An owner standing still: the trail shrinks from its old end.
            if (t->tail != p) {
                t->tail->step = 0;
                t->tail = Next(t, t->tail);
                --t->live;
            }
        }
        TrailRebase(t);
        if (t->live <= 1) {
            t->head = t->tail;
            return kTrailSkip;
        }
        // The first segment had to guess its direction from the owner's motion; the second one
        // supplies the real one.
        if (t->live == 2) std::memcpy(p->direction, t->head->direction, sizeof p->direction);
    }
    if (t->flags & kTrailLifetime) {
        // Average texture advance per step over the whole trail; the added 1 keeps the divisor
        // above zero when both ends share a step.
        t->textureFall = (t->head->texture - t->tail->texture) / float(t->head->step - t->tail->step + 1);
    }
    return TrailSegmentBuild(f, t->head, nullptr);
}

// Changes the materials themselves, so other users of the same material see the new flags. Null
// entries are passed over.
void SetMaterialFlags(int32_t count, Material** materials, uint32_t bits) {
    for (int32_t i = 0; i < count; ++i) {
        if (!materials[i]) continue;
        materials[i]->flags |= bits;
        if (MaterialDeviceState* state = materials[i]->deviceState.get()) state->alpha = 1.0f;
    }
}

void ClearMaterialFlags(int32_t count, Material** materials, uint32_t bits) {
    for (int32_t i = 0; i < count; ++i) {
        if (materials[i]) materials[i]->flags &= ~bits;
    }
}

// A per-step vector and the flag that puts it in use.
EngineStatus SetVector(ParticleSystem* t, float* vector, float x, float y, float z, uint32_t flag) {
    // The flag is set even for a zero vector, so passing zeros does not clear it again.
    vector[0] = x, vector[1] = y, vector[2] = z;
    t->flags |= flag;
    return kStatusOk;
}

// Turns pool node 0 into the trail's new owner, so that the trail can fade after its real owner
// has gone. The caller must make sure that node exists.
void ParticleSystemOrphan(TerrainScene* scene, ParticleSystem* t) {
    SceneNode* anchor = t->pool[0];
    // Unlinks and frees what the node holds before the record is overwritten, as the pointers
    // would be lost after that.
    NodeListRemove(anchor, &SceneNode::sceneLink);
    if (auto* list = static_cast<TriangleListData*>(anchor->typeData)) EngineFree(list->triangles);
    EngineFree(anchor->typeData);
    ResultSetFree(anchor->resultSet);
    *anchor = SceneNode{};
    anchor->type = kNodeGeometryFree;
    anchor->options = kAnchorOptions;
    Matrix44Identity(&anchor->matrix);
    TerrainSceneAddNode(scene, anchor);
    anchor->effect = t;
    t->owner = anchor;
    t->flags |= kTrailOrphaned;
    t->currentInterval = 1;
}

}  // namespace

EngineStatus ParticleSystemCreate(ParticleSystem** out) {
    *out = nullptr;
    auto* t = EngineNewRecord<ParticleSystem>();
    if (!t) return kStatusNoMemory;
    // An interval of 1 and no ring: until ParticleSystemSetCapacity succeeds and a node is
    // attached, updates emit nothing.
    t->interval = t->currentInterval = 1;
    t->textureStretch = 1.0f;
    t->taper = 1.0f;
    *out = t;
    return kStatusOk;
}

EngineStatus ParticleSystemAttach(ParticleSystem* trail, SceneNode* node) {
    // Trail and node point at each other; the trail follows this node's position from now on.
    trail->owner = node;
    node->effect = trail;
    return kStatusOk;
}

EngineStatus ParticleSystemGetOwner(const ParticleSystem* trail, SceneNode** owner) {
    *owner = trail->owner;
    return kStatusOk;
}

EngineStatus NodeGetParticleSystem(const SceneNode* node, ParticleSystem** trail) {
    *trail = node->effect;
    return kStatusOk;
}

// Resizes the ring and starts the trail over: existing segments are wiped, since a zero step marks
// a free slot. The pool gets a quarter as many nodes, so 40 segments give 10, and TakeNode adds
// more when needed. Zero or less removes both.
EngineStatus ParticleSystemSetCapacity(ParticleSystem* t, int32_t segments) {
    const int32_t n = segments > 0 ? segments : 0;
    // Whatever cannot be had, the trail is left with no ring and no pool,
    // and builds nothing.
    auto fail = [t] {
        EngineFree(t->ring);
        t->ring = nullptr;
        if (t->pool) FreePool(t, 0);
        EngineFree(t->pool);
        t->pool = nullptr;
        t->capacity = t->poolCapacity = t->poolUsed = 0;
        t->live = 0;
        t->head = t->tail = t->lastHead = nullptr;
        return kStatusNoMemory;
    };
    if (n > 0) {
        auto* ring = static_cast<TrailSegment*>(EngineResize(t->ring, size_t(n) * sizeof(TrailSegment)));
        if (!ring) return fail();
        t->ring = ring;
        std::memset(ring, 0, size_t(n) * sizeof(TrailSegment));
    } else {
        EngineFree(t->ring);
        t->ring = nullptr;
    }
    t->capacity = n;
    // An orphaned trail keeps its anchor in slot 0.
    const int32_t poolCapacity = std::max(n / 4, Orphaned(t) ? 1 : 0);
    if (poolCapacity < t->poolCapacity) {
        // Nodes past the new size are freed while the old array still holds them.
        FreePool(t, poolCapacity);
        t->poolCapacity = poolCapacity;
    }
    if (poolCapacity > 0) {
        auto* pool = static_cast<SceneNode**>(EngineResize(t->pool, size_t(poolCapacity) * sizeof(SceneNode*)));
        if (!pool) return fail();
        t->pool = pool;
        // A record that cannot be had now is made when the node is first taken.
        for (int32_t i = t->poolCapacity; i < poolCapacity; ++i) pool[i] = EngineNewRecord<SceneNode>();
    } else {
        EngineFree(t->pool);
        t->pool = nullptr;
    }
    t->poolCapacity = poolCapacity;
    t->poolUsed = std::min(t->poolUsed, poolCapacity);
    t->live = 0;
    // All ends start at the first slot; with no ring they are null, and the update then emits
    // nothing.
    t->head = t->tail = t->ring;
    t->lastHead = nullptr;
    t->lastResult = kTrailSkip;
    t->flags &= ~kTrailRingFull;
    RefreshTextureRate(t);
    return kStatusOk;
}

EngineStatus ParticleSystemSetInterval(ParticleSystem* trail, uint32_t milliseconds) {
    // Zero becomes 1, since the interval ends up as a divisor.
    trail->interval = milliseconds ? milliseconds : 1;
    return kStatusOk;
}

EngineStatus ParticleSystemSetWidth(ParticleSystem* trail, float width) {
    // Stored as half, because cross-sections are laid out from the centre.
    trail->halfWidth = width * 0.5f;
    RefreshTextureRate(trail);
    return kStatusOk;
}

EngineStatus ParticleSystemSetTextureStretch(ParticleSystem* trail, float stretch) {
    trail->textureStretch = stretch;
    RefreshTextureRate(trail);
    return kStatusOk;
}

EngineStatus ParticleSystemSetGrowth(ParticleSystem* trail, float growth) {
    trail->growth = growth;
    trail->flags |= kTrailGrowth;
    RefreshTextureRate(trail);
    return kStatusOk;
}

EngineStatus ParticleSystemSetVelocity(ParticleSystem* trail, float x, float y, float z) {
    // The velocity is a distance per emission step, so a change of interval also changes the speed
    // seen.
    return SetVector(trail, trail->velocity, x, y, z, kTrailVelocity);
}

EngineStatus ParticleSystemSetVelocityRamp(ParticleSystem* trail, int32_t steps) {
    // Zero makes the ramp as long as the lifetime.
    trail->velocityRamp = steps;
    return kStatusOk;
}

EngineStatus ParticleSystemSetDrift(ParticleSystem* trail, float x, float y, float z) {
    // Unlike velocity, drift applies at full strength from a segment's first step.
    return SetVector(trail, trail->drift, x, y, z, kTrailDrift);
}

EngineStatus ParticleSystemSetEmitterOffset(ParticleSystem* trail, float x, float y, float z) {
    return SetVector(trail, trail->emitterOffset, x, y, z, kTrailEmitterOffset);
}

EngineStatus ParticleSystemSetFadeAge(ParticleSystem* trail, int32_t steps) {
    trail->fadeAge = steps;
    trail->flags |= kTrailFadeAge;
    return kStatusOk;
}

EngineStatus ParticleSystemSetLifetime(ParticleSystem* trail, int32_t steps) {
    // Counted in steps; it is the span over which the texture is eased, and does not remove
    // segments.
    trail->lifetime = steps;
    trail->flags |= kTrailLifetime;
    return kStatusOk;
}

EngineStatus ParticleSystemSetTaper(ParticleSystem* trail, float taper) {
    // A larger taper reaches full width sooner: four places from the tip, taper 1 gives 0.8 of it
    // and taper 3 about 0.92.
    trail->taper = taper;
    return kStatusOk;
}

EngineStatus ParticleSystemSetAlphaFade(ParticleSystem* trail, float fraction) {
    trail->alphaFade = fraction;
    return kStatusOk;
}

EngineStatus ParticleSystemSetLodFactor(ParticleSystem* trail, float factor) {
    // Zero or less turns thinning by distance off.
    trail->lodFactor = factor;
    return kStatusOk;
}

EngineStatus ParticleSystemSetColourTable(ParticleSystem* trail, uint8_t* table) {
    // The trail keeps the pointer, not a copy; with null the smoke fog uses the context's own
    // table.
    trail->colourTable = table;
    return kStatusOk;
}

EngineStatus ParticleSystemGetColourTable(const ParticleSystem* trail, uint8_t** table) {
    *table = trail->colourTable;
    return kStatusOk;
}

// Keeps the caller's array, which must outlive its use by the trail. A null array or a count of
// zero or less clears the set.
EngineStatus ParticleSystemSetMaterials(ParticleSystem* trail, int32_t count, Material** materials) {
    trail->ribbonCount = materials && count > 0 ? count : 0;
    trail->ribbonMaterials = trail->ribbonCount ? materials : nullptr;
    SetMaterialFlags(trail->ribbonCount, trail->ribbonMaterials, kMaterialTranslucent | kMaterialBlended | kMaterialTrail);
    return kStatusOk;
}

EngineStatus ParticleSystemSetPuffMaterials(ParticleSystem* trail, int32_t count, Material** materials) {
    trail->puffCount = materials && count > 0 ? count : 0;
    trail->puffMaterials = trail->puffCount ? materials : nullptr;
    trail->puffIndex = 0;
    SetMaterialFlags(trail->puffCount, trail->puffMaterials, kMaterialBlended);
    return kStatusOk;
}

EngineStatus ParticleSystemSetWrap(ParticleSystem* trail, int on) {
    if (on) {
        trail->flags &= ~kTrailNoWrap;
    } else {
        trail->flags |= kTrailNoWrap;
    }
    return kStatusOk;
}

EngineStatus ParticleSystemHeadOnly(ParticleSystem* trail) {
    // The update then stops after the head's puff and draws no ribbon.
    trail->flags |= kTrailHeadOnly;
    return kStatusOk;
}

EngineStatus ParticleSystemFullTrail(ParticleSystem* trail) {
    trail->flags &= ~kTrailHeadOnly;
    return kStatusOk;
}

// Runs a trail for one frame. A released trail may be freed in here, so callers must not use t
// afterwards unless they know it still has an owner of its own.
EngineStatus ParticleSystemUpdate(RenderContext* context, TerrainScene* scene, ParticleSystem* t) {
    Frame f{context, scene, t};
    const uint32_t now = scene->clock();
    if (t->lastEmission == 0) t->lastEmission = now + t->currentInterval + t->interval;
    // A second view returns before the ring is touched, so one frame cannot emit twice.
    if (context->flags & kContextSecondView) return kStatusOk;
    // currentInterval starts at 1, so a new trail fills its ring quickly and takes up the set
    // interval once it is full.
    if (t->flags & kTrailRingFull) t->currentInterval = t->interval;
    // The pool is handed out afresh every frame; an orphan's node 0 is its anchor.
    t->poolUsed = Orphaned(t) ? 1 : 0;
    const uint32_t interval = t->currentInterval ? t->currentInterval : 1;
    // The unsigned difference stays right when the clock wraps round to 0.
    t->phase = float(uint32_t(now - t->lastEmission)) / float(interval);
    if (!t->owner || !t->ring) {
        t->emitNow = 0;
    } else if (t->phase >= 1.0f) {
        t->emitNow = 1;
        t->lastEmission = now;
        t->phase = 0.0f;
        t->lastResult = ParticleSystemEmitStep(f);
        t->lastHead = t->head;
    } else {
        t->emitNow = 0;
        // Between emissions the same head is rebuilt, as the camera may have moved.
        if (t->lastHead) t->lastResult = TrailSegmentBuild(f, t->lastHead, nullptr);
    }
    if (t->live <= 1) {
        // Freed at the end of its fade; the return must follow at once because t is gone.
        if (Orphaned(t)) ParticleSystemFree(t);
        return kStatusOk;
    }
    // A head that could not be built leaves the whole trail undrawn this frame.
    if (t->lastResult == kTrailSkip || t->lastResult == kTrailNothing) return kStatusOk;
    if (t->lastResult == kTrailPuff || t->lastResult == kTrailRibbonPuff) TrailPuffEmit(f, t->head);
    // Frees the slot just past the old end so that the walk stops there. In a full ring that slot
    // is the head, which must stay.
    if (TrailSegment* before = Previous(t, t->tail); before != t->head) before->step = 0;
    if (t->flags & kTrailHeadOnly) return kStatusOk;
    if (t->ribbonCount > 0 && t->ribbonMaterials[0] && (t->ribbonMaterials[0]->flags & kMaterialBlended) &&
        context->direct3D) {
        // The device can blend by itself, so the flag is removed; the test above then fails on
        // later updates until materials are set again.
        if (Direct3DDeviceHasBlendCaps(context->engine)) {
            ClearMaterialFlags(t->ribbonCount, t->ribbonMaterials, kMaterialBlended);
            ClearMaterialFlags(t->puffCount, t->puffMaterials, kMaterialBlended);
        }
        if (Direct3DDeviceHasAlphaShading(context->engine))
            ClearMaterialFlags(t->ribbonCount, t->ribbonMaterials, kMaterialTranslucent);
    }
    TrailSegment* newer = t->head;
    TrailSegment* s = t->head;
    // The count bounds the walk to one turn of the ring even if no free slot is met.
    for (int32_t walked = 0; walked < t->capacity; ++walked) {
        s = Previous(t, s);
        if (s->step == 0) break;
        int32_t code = TrailSegmentBuild(f, s, newer);
        s->result = code;
        if (code == kTrailPuff) TrailPuffEmit(f, s);
        if (code == kTrailRibbon || code == kTrailRibbonPuff) TrailRibbonEmit(f, s, newer);
        if (code == kTrailRibbonPuff) TrailPuffEmit(f, s);
        // A thinned segment does not become newer, so the next older one joins straight to the
        // last one built.
        if (code != kTrailSkip) newer = s;
        if (s == t->tail) break;
    }
    return kStatusOk;
}

// Ends the owner's use of the trail. If a scene and a pool node are at hand, the trail passes to
// its anchor and later updates free it; otherwise, or on an orphan, it is freed now.
EngineStatus ParticleSystemRelease(ParticleSystem* t) {
    // Cleared first, since the trail is about to be freed or given another owner.
    if (t->owner) t->owner->effect = nullptr;
    if (Orphaned(t)) {
        ParticleSystemFree(t);
        return kStatusOk;
    }
    // Without a pool node there is no anchor to fade out from.
    if (t->owner && t->owner->scene && t->poolCapacity > 0 && t->pool[0]) {
        ParticleSystemOrphan(t->owner->scene, t);
        return kStatusOk;
    }
    ParticleSystemFree(t);
    return kStatusOk;
}
