// Terrain cells: the vertex fan of the cell that ends at the cursor (with
// seam and transition shapes where the level changes), its clipping, the
// page texture level, and the vertices themselves, made once per sample,
// page copy and frame and copied across page edges.
#include "engine/clipper.h"
#include "engine/lod.h"
#include "engine/material.h"
#include "engine/node.h"
#include "engine/occluder.h"
#include "engine/system.h"
#include "engine/twalkint.h"

namespace {

using twalk::Present;

// Depths up to this limit are not projected, which keeps the divisions by w away from the eye.
constexpr float kNearLimit = 0.0001f;
// Slightly more than 1, so that rounding does not put a vertex on the screen's edge outside it.
constexpr float kEdge = 1.0001f;

// Without a camera the distance is so large that in practice nothing lies beyond it.
float FarDistance(const RenderContext* context) {
    return context->cameraData ? context->cameraData->farDistance : 1e30f;
}

// Fog, light and projection of a vertex whose position is set, from its
// four matrix rows.
void Finish(const RenderContext* context, const TerrainScene* scene, const TerrainCellCursor* cursor,
            ClipVertex* vertex, int32_t xIndex, int32_t yIndex, float sx, float sy, float depth, float w) {
    const TerrainPage* page = cursor->page;
    // The undivided depth is stored first because TerrainVertexFog reads it; the divided depth
    // replaces it at the end. Fog and light come before the near test, so a vertex behind the near
    // limit still has values to interpolate when its edge is clipped.
    vertex->depth = depth;
    if (page->flags & kPageFogged) TerrainVertexFog(context, vertex);
    else vertex->fog = 1.0f;
    if (context->flags & kContextFogAll) vertex->flags |= kClipFogged;
    if (page->flags & kPageLit) TerrainVertexLight(context, scene, cursor, xIndex, yIndex, vertex);
    else vertex->light = 0.0f;
    vertex->flags &= ~kOutViewPlanes;
    // The early return leaves the screen position and rhw unset, so a triangle with such a vertex
    // has to be clipped at the near plane before it is drawn.
    if (depth <= kNearLimit) {
        vertex->flags |= kOutNear;
        return;
    }
    const CameraData* camera = context->cameraData;
    if (w > FarDistance(context)) vertex->flags |= kOutFar;
    float x = sx / w, y = sy / w, d = depth / w;
    // Pages with neither flag get no side bits; the near and far bits are set for them all the
    // same.
    if (page->flags & (kPageClipped | kPageCulled)) {
        float x0 = -kEdge, x1 = kEdge, y0 = -kEdge, y1 = kEdge;
        // A camera window replaces the default edges as it stands, without the small margin.
        if (camera && (camera->flags & kCameraWindow)) {
            x0 = camera->windowX0;
            x1 = camera->windowX1;
            y0 = camera->windowY0;
            y1 = camera->windowY1;
        }
        if (x < x0) vertex->flags |= kOutLeft;
        if (x > x1) vertex->flags |= kOutRight;
        if (y < y0) vertex->flags |= kOutBelow;
        if (y > y1) vertex->flags |= kOutAbove;
        if (d < 0.0f) d = 0.0f;
    }
    if (camera) {
        // Maps -1 to the offset and 1 to the offset plus twice the scale: with offset 0 and scale
        // 320, x = -1 gives 0, x = 0 gives 320 and x = 1 gives 640.
        vertex->screenX = camera->offsetX + (x + 1.0f) * camera->scaleX;
        vertex->screenY = camera->offsetY + (y + 1.0f) * camera->scaleY;
    }
    vertex->depth = d;
    vertex->rhw = 1.0f / w;
}

// A new vertex for an entry; the entry is stamped only once it has one.
EngineStatus NewVertex(RenderContext* context, TerrainVertexCacheEntry* entry, uint32_t stamp, ClipVertex** out) {
    if (EngineStatus status = RenderContextAllocClipVertex(context, out)) return status;
    entry->vertex = *out;
    entry->stamp = stamp;
    return kStatusOk;
}

// A sample near the cursor, in steps of the cursor's level along its
// walking axis (along) and toward the previous row (across).
struct Sample {
    float x, y;
    int32_t index[2];
    TerrainVertexCacheEntry* entry;
};

// Turns walk-relative steps into x and y order. Walking along x, (-1, 0) is one step back in x;
// walking along y, the same pair is one step back in y. Position, sample index and cache entry
// move together and must stay in step. Nothing checks the range, so the caller must stay within
// the page's samples.
Sample At(const TerrainCellCursor* cursor, int32_t along, int32_t across) {
    int a = cursor->alongX ? 0 : 1, b = 1 - a;
    int32_t d[2];
    d[a] = along;
    d[b] = across;
    Sample s{};
    s.x = cursor->position[0] + float(d[0]) * cursor->step[0];
    s.y = cursor->position[1] + float(d[1]) * cursor->step[1];
    for (int k = 0; k < 2; ++k) s.index[k] = cursor->index[k] + d[k] * cursor->indexStep[k];
    s.entry = cursor->entry + d[0] * cursor->cacheStride[0] + d[1] * cursor->cacheStride[1];
    return s;
}

// Appends vertices to the fan by their place relative to the cursor. Vertices come from the page's
// cache, so neighbouring cells share them and a sample is projected once per stamp.
struct FanBuilder {
    RenderContext* context;
    TerrainScene* scene;
    TerrainCellCursor* cursor;
    TerrainCellFan* fan;

    bool IsPresent(int32_t along, int32_t across) const {
        return Present(At(cursor, along, across).entry, cursor->page->stamp);
    }
    // The sample's vertex, made now when it is not present; made says which.
    EngineStatus Get(int32_t along, int32_t across, ClipVertex** out, bool* made = nullptr) {
        Sample s = At(cursor, along, across);
        if (made) *made = false;
        if (Present(s.entry, cursor->page->stamp)) {
            *out = s.entry->vertex;
            return kStatusOk;
        }
        // TerrainGridVertex stores the new vertex in the entry, which is why the entry can be read
        // straight after it.
        if (EngineStatus status =
                TerrainGridVertex(context, scene, cursor, s.x, s.y, s.index[0], s.index[1], s.entry))
            return status;
        if (made) *made = true;
        *out = s.entry->vertex;
        return kStatusOk;
    }
    // A sample on the row line made now goes to the page across the line
    // too.
    EngineStatus Hand(int32_t along, bool made) {
        // A vertex that was already present is not handed over; without an adjoining page there is
        // nowhere to send it.
        if (!made || !cursor->adjoining) return kStatusOk;
        int b = cursor->alongX ? 1 : 0;
        const TerrainVertexCacheEntry* source = At(cursor, along, 0).entry;
        // b is the axis across the row, so the target moves by the walking axis's stride. The
        // texture coordinate of axis b is the one mirrored, since that is where the two pages
        // meet.
        TerrainVertexCacheEntry* target = cursor->adjoining + along * cursor->cacheStride[1 - b];
        return TerrainVertexShare(context, b == 1 ? kMirrorV : kMirrorU, source, target, cursor->adjoiningStamp);
    }
    EngineStatus Add(int32_t along, int32_t across) {
        ClipVertex* v = nullptr;
        if (EngineStatus status = Get(along, across, &v)) return status;
        fan->vertices[fan->count++] = v;
        return kStatusOk;
    }
};

// Culls a fan whose vertices all lie outside one plane, or that the
// scene's occluder hides.
void Cull(const TerrainScene* scene, const TerrainPage* page, TerrainCellFan* fan) {
    // A bit that survives in all marks a plane that every vertex lies outside. Flags of left|below
    // and left|above leave left, so the fan is culled; left and right alone leave nothing, because
    // the fan may cross the view.
    uint32_t any = 0, all = kOutViewPlanes;
    for (int32_t i = 0; i < fan->count; ++i) {
        any |= fan->vertices[i]->flags;
        all &= fan->vertices[i]->flags;
    }
    fan->flags = any;
    if (all & kOutViewPlanes) {
        // The occluder is asked only about fans the planes did not already remove.
        fan->flags |= kFanCulled;
    } else if (scene->occluderRoot && page &&
               OccluderClassifyFan(scene->occluderRoot, page->resultSet, fan) == kOccludeHidden) {
        fan->flags |= kFanCulled;
    }
}

// The transition fans over the coarse cell two fine steps back from the
// cursor, centre first, then round from the back-far corner.
EngineStatus BuildTransition(FanBuilder& b, bool fine) {
    TerrainCellFan* fan = b.fan;
    // The steps are chained on status, so the first failure skips the rest. The centre is vertex 0
    // and becomes the common corner of the triangles.
    EngineStatus status = b.Add(-1, -1);
    if (!status) status = b.Add(-2, -2);
    // When the walk turns coarser, the cells behind are fine and have a vertex halfway along the
    // shared edge. The fan has to use it, or a crack could open there.
    if (!status && !fine) status = b.Add(-2, -1);
    if (!status) status = b.Add(-2, 0);
    if (!status) {
        ClipVertex* v = nullptr;
        bool made = false;
        // The midpoint on the cursor's row may be made here for the first time, and then the page
        // across the row line needs it too.
        status = b.Get(-1, 0, &v, &made);
        if (!status) {
            fan->vertices[fan->count++] = v;
            status = b.Hand(-1, made);
        }
    }
    if (!status) status = b.Add(0, 0);
    // When the walk turns finer, the split edge is the one at the cursor, ahead of the coarse
    // cell.
    if (!status && fine) status = b.Add(0, -1);
    if (!status) status = b.Add(0, -2);
    // The midpoint on the previous row is used only where that row already made it. Adding it
    // against an unsplit edge would risk a crack.
    if (!status && b.IsPresent(-1, -2)) status = b.Add(-1, -2);
    if (status) return status;
    // Repeating the first rim vertex closes the ring. Without the optional midpoint there are a
    // centre and six rim vertices, so the count becomes 8 and the fan has six triangles.
    fan->vertices[fan->count] = fan->vertices[1];
    fan->count += 1;
    Cull(b.scene, b.cursor->page, fan);
    return kStatusOk;
}

}  // namespace

// An ordinary cell runs from the cursor to the previous row, back one step, and forward to the
// cursor's row. The flags for a level change take precedence and lead to the transition shapes.
EngineStatus TerrainBuildCellFan(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor,
                                 TerrainCellFan* fan) {
    fan->flags = 0;
    fan->count = 0;
    FanBuilder b{context, scene, cursor, fan};
    if (cursor->flags & kCursorCoarser) return BuildTransition(b, false);
    if (cursor->flags & kCursorFiner) return BuildTransition(b, true);
    if (EngineStatus status = b.Add(0, 0)) return status;
    int a = cursor->alongX ? 0 : 1;
    // This must be read before the corner is added, because adding it makes it present. The
    // diagonal choice at the end needs the earlier answer.
    bool previousPresent = b.IsPresent(0, -1);
    bool wide = false;
    if (previousPresent) {
        // The low bits tell whether the cursor lies between two positions of the next coarser
        // level. At level 1 the mask is 3: index 2 lies between and takes the wide cell, index 4
        // lies on the coarser grid and does not.
        if (EngineStatus status = b.Add(0, -1)) return status;
    } else if (cursor->level < scene->levels && (cursor->index[a] & ((2 << cursor->level) - 1))) {
        // The previous row was one level coarser here: the cell takes the
        // next position too.
        ClipVertex* v = nullptr;
        bool made = false;
        if (EngineStatus status = b.Get(1, 0, &v, &made)) return status;
        fan->vertices[fan->count++] = v;
        if (EngineStatus status = b.Hand(1, made)) return status;
        if (EngineStatus status = b.Add(1, -1)) return status;
        // The wide cell has five vertices, (0,0), (1,0), (1,-1), (-1,-1) and (-1,0). The flag
        // records on the cursor that the cell reached one position past it.
        cursor->flags |= kCursorWideCell;
        wide = true;
    } else if (EngineStatus status = b.Add(0, -1)) {
        return status;
    }
    if (EngineStatus status = b.Add(-1, -1)) return status;
    if (EngineStatus status = b.Add(-1, 0)) return status;
    Cull(b.scene, b.cursor->page, fan);
    // The unrotated fan splits from the cursor to the opposite corner. Walking +x and +y, that
    // diagonal runs along (1,1); walking +x and -y it would run along (1,-1), so the fan is
    // rotated to start at (0,-1) and the split runs along (1,1) again.
    bool differ = (cursor->directionX > 0) != (cursor->directionY > 0);
    if (scene->flags & kSceneMirrored) differ = !differ;
    if (previousPresent && !wide && differ) {
        // Every cell is split along the same world diagonal.
        ClipVertex* first = fan->vertices[0];
        for (int i = 0; i < 3; ++i) fan->vertices[i] = fan->vertices[i + 1];
        fan->vertices[3] = first;
    }
    return kStatusOk;
}

// Sends the fan's triangles through the clipper and on to the context's terrain triangle slot. The
// fan's cull flag is not looked at here, so the caller has to act on it.
EngineStatus TerrainDrawCellFan(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor,
                                TerrainCellFan* fan) {
    int32_t c = fan->count;
    ClipVertex** f = fan->vertices;
    for (int32_t t = 0; t + 2 < c; ++t) {
        ClipPolygon polygon{};
        polygon.count = 3;
        polygon.vertices[0] = f[0];
        // Walking the rim from its end turns the triangles round. Four vertices give (0,1,2) and
        // (0,2,3) forwards, and (0,3,2) and (0,2,1) reversed.
        if (cursor->windingReversed) {
            polygon.vertices[1] = f[c - 1 - t];
            polygon.vertices[2] = f[c - 2 - t];
        } else {
            polygon.vertices[1] = f[t + 1];
            polygon.vertices[2] = f[t + 2];
        }
        // Each plane clips what the previous one left, and an emptied polygon ends the loop early.
        for (int plane = kPlaneNear; plane <= kPlaneAbove && polygon.count; ++plane) {
            if (EngineStatus status = ClipPolygonPlane(context, &polygon, plane)) return status;
        }
        // Clipping can add corners, so the result is drawn as a fan again: five corners give three
        // triangles, fewer than three give none.
        for (int32_t m = 2; m < polygon.count; ++m) {
            ClipVertex* triangle[3] = {polygon.vertices[0], polygon.vertices[m - 1], polygon.vertices[m]};
            if (EngineStatus status = context->slots.terrainTriangle(context, scene, cursor, triangle)) return status;
        }
    }
    return kStatusOk;
}

EngineStatus TerrainSelectPageTexture(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    TerrainPage* page = cursor->page;
    int32_t level = 0;
    TerrainTextureLevelAt(context, scene, cursor->position, &level, nullptr);
    auto request = [&](int32_t wanted) {
        if (scene->textureRequest) scene->textureRequest(page->row, page->column, wanted, scene->textureRequestUser);
    };
    // The request callback may fill in the texture set during the call, so the set is tested again
    // after it.
    if (!page->textureSet) request(level);
    if (!page->textureSet) return kStatusPageNotLoaded;
    // A set without levels counts as missing, never as level -1.
    auto chosen = [&]() -> void* {
        const TerrainTextureSet* set = page->textureSet;
        if (!set || set->levelCount <= 0) return nullptr;
        // A page with fewer levels than wanted uses its last: level 5 with three levels gives 2.
        int32_t used = level < set->levelCount - 1 ? level : set->levelCount - 1;
        return set->levels[used];
    };
    void* texture = chosen();
    if (!texture) {
        const TerrainTextureSet* set = page->textureSet;
        request(set->levelCount > 0 && level >= set->levelCount ? set->levelCount - 1 : level);
        // chosen reads the set from the page afresh, so it sees a level that the request has just
        // supplied.
        texture = chosen();
    }
    if (!texture) return kStatusPageNotLoaded;
    // With a Direct3D device in the engine the levels are materials.
    TextureImage* image = context->engine && context->engine->direct3D
                              ? static_cast<Material*>(texture)->image.get()
                              : static_cast<TextureImage*>(texture);
    // A hidden or null image is not selected, but it is still stored on the cursor and the call
    // succeeds.
    if (image && !(image->format & kImageHidden)) {
        if (EngineStatus status = RenderContextSelectTexture(context, 1, image)) return status;
    }
    cursor->texture = image;
    return kStatusOk;
}

// Makes the vertex at the cursor itself. The accumulator already holds the x, y and constant parts
// of the four matrix rows, so only the height term is added; it must match the cursor's position
// whenever this is called.
EngineStatus TerrainWalkVertex(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    TerrainVertexCacheEntry* entry = cursor->entry;
    ClipVertex* vertex = nullptr;
    if (EngineStatus status = NewVertex(context, entry, cursor->page->stamp, &vertex)) return status;
    int32_t i = cursor->index[0], j = cursor->index[1];
    float last = float(scene->samples - 1);
    // The first sample of a page gets 0 and the last gets 1: with 17 samples, index 16 gives 16 /
    // 16.
    vertex->u = float(i) / last;
    vertex->v = float(j) / last;
    vertex->x = cursor->position[0];
    vertex->y = cursor->position[1];
    float z = TerrainSampleHeight(context, scene, cursor, vertex->x, vertex->y, i, j) -
              float(context->cameraPosition[2]);
    vertex->z = z;
    cursor->position[2] = z;
    const float* m = context->viewProjection.m;
    const float* acc = cursor->accumulator;
    Finish(context, scene, cursor, vertex, i, j, m[8] * z + acc[0], m[9] * z + acc[1], m[10] * z + acc[2],
           m[11] * z + acc[3]);
    return kStatusOk;
}

EngineStatus TerrainGridVertex(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor, float x,
                               float y, int32_t xIndex, int32_t yIndex, TerrainVertexCacheEntry* entry) {
    ClipVertex* vertex = nullptr;
    if (EngineStatus status = NewVertex(context, entry, cursor->page->stamp, &vertex)) return status;
    vertex->x = x;
    vertex->y = y;
    // This has to come before the sharing below, which copies the finished projection, fog and
    // light.
    TerrainVertexProject(context, scene, cursor, entry, vertex, xIndex, yIndex);
    // An edge sample goes to the next page as well.
    const TerrainPage* next = cursor->nextPage;
    if (!next || !next->heightData) return kStatusOk;
    int a = cursor->alongX ? 0 : 1;
    int32_t last = scene->samples - 1;
    int32_t direction = a == 0 ? cursor->directionX : cursor->directionY;
    int32_t index[2] = {xIndex, yIndex};
    // Only a sample on the edge the walk is heading for is shared. Walking upwards with 17
    // samples, index 16 here becomes index 0 on the next page, and its texture coordinate changes
    // from 1 to 0.
    if (index[a] != (direction < 0 ? 0 : last)) return kStatusOk;
    index[a] = direction < 0 ? last : 0;
    TerrainVertexCacheEntry* target = next->heightData->cache + index[0] + index[1] * scene->samples;
    return TerrainVertexShare(context, a == 0 ? kMirrorU : kMirrorV, entry, target, next->stamp);
}

// Does the full matrix product, since the sample need not be at the cursor. The vertex's x and y
// must already be set.
void TerrainVertexProject(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor,
                          TerrainVertexCacheEntry*, ClipVertex* vertex, int32_t xIndex, int32_t yIndex) {
    float last = float(scene->samples - 1);
    vertex->u = float(xIndex) / last;
    vertex->v = float(yIndex) / last;
    float z = TerrainSampleHeight(context, scene, cursor, vertex->x, vertex->y, xIndex, yIndex) -
              float(context->cameraPosition[2]);
    vertex->z = z;
    const Matrix44& m = context->viewProjection;
    float x = vertex->x, y = vertex->y;
    Finish(context, scene, cursor, vertex, xIndex, yIndex, twalk::Row(m, 0, x, y, z), twalk::Row(m, 1, x, y, z),
           twalk::Row(m, 2, x, y, z), twalk::Row(m, 3, x, y, z));
}

// Makes a second vertex instead of sharing the pointer, because the two pages need different
// texture coordinates. Position, light and fog are copied unchanged, so the edge looks the same
// from both sides.
EngineStatus TerrainVertexShare(RenderContext* context, uint32_t mirror, const TerrainVertexCacheEntry* source,
                                TerrainVertexCacheEntry* target, uint32_t stamp) {
    const ClipVertex* from = source->vertex;
    ClipVertex* to = nullptr;
    if (EngineStatus status = NewVertex(context, target, stamp, &to)) return status;
    to->flags = from->flags;
    to->x = from->x;
    to->y = from->y;
    to->z = from->z;
    to->screenX = from->screenX;
    to->screenY = from->screenY;
    to->depth = from->depth;
    to->rhw = from->rhw;
    to->light = from->light;
    to->fog = from->fog;
    to->u = (mirror & kMirrorU) ? 1.0f - from->u : from->u;
    to->v = (mirror & kMirrorV) ? 1.0f - from->v : from->v;
    return kStatusOk;
}

void TerrainVertexFog(const RenderContext* context, ClipVertex* vertex) {
    // Fog runs from 1 (clear) to 0 at the far distance. With far 1000 and an inverse distance of
    // 0.01, depth 950 gives 0.5, and depth 850 gives 1.5, which is limited to 1 and leaves the
    // vertex without the fogged flag.
    float f = (FarDistance(context) - vertex->depth) * context->inverseFogDistance;
    if (f < 0.0f) {
        vertex->fog = 0.0f;
        vertex->flags |= kClipFogged;
    } else if (f >= 1.0f) {
        vertex->fog = 1.0f;
    } else {
        vertex->fog = f;
        vertex->flags |= kClipFogged;
    }
}

void TerrainVertexLight(const RenderContext* context, const TerrainScene* scene, const TerrainCellCursor* cursor,
                        int32_t xIndex, int32_t yIndex, ClipVertex* vertex) {
    const TerrainPage* page = cursor->page;
    uint8_t normal = page->heightData->normals->bytes[yIndex * scene->samples + xIndex];
    const float* n = scene->normals[normal];
    const double* c = context->cameraPosition;
    float sum = 0.0f;
    for (int32_t i = 0; i < page->lightCount; ++i) {
        const SceneNode* light = page->lights[i];
        const LightData* data = NodeLightData(light);
        if (!data) continue;
        // The vertex is relative to the camera, so the light is brought there too. Subtracting in
        // double before narrowing keeps precision far from the origin.
        float d[3] = {float(light->position[0] - c[0]) - vertex->x, float(light->position[1] - c[1]) - vertex->y,
                      float(light->position[2] - c[2]) - vertex->z};
        float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // A light exactly at the vertex has no direction and would divide by zero.
        if (d2 <= 0.0f) continue;
        // The direction is not normalised, so with a unit normal the result falls off with the
        // distance, not its square. A strength of 10 at distance 5 along the normal gives 10 / 25
        // * 5 = 2.
        float value = data->intensity * scene->lightLevel2 / d2 * (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]);
        // A light behind the surface adds nothing; it does not darken what other lights give.
        if (value > 0.0f) sum += value;
    }
    if (scene->flags & kScenePerNormalLight) {
        const float* table = scene->perNormalLight;
        // Such a layer takes its table from the parent scene, and without a parent gets no light
        // from a table.
        if ((scene->flags & kSceneIsLayer) && TerrainSceneHeightUnit(scene) >= 0.0f)
            table = scene->parentScene ? scene->parentScene->perNormalLight : nullptr;
        if (table) sum += table[normal];
    }
    if (sum > 0.0f) {
        vertex->light = sum;
        vertex->flags |= kClipLit;
    } else {
        vertex->light = 0.0f;
    }
}

void TerrainClipEdge(const RenderContext* context, int plane, const ClipVertex* a, const ClipVertex* b,
                     ClipVertex* out) {
    const float* p = context->planes[plane];
    float da = p[0] * a->x + p[1] * a->y + p[2] * a->z - p[3];
    float db = p[0] * b->x + p[1] * b->y + p[2] * b->z - p[3];
    // t is the share of the way from a to b where the plane is met: distances of 2 and -6 give 2 /
    // 8 = 0.25. Equal distances would divide by zero and give a's position instead.
    float t = da != db ? da / (da - db) : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    *out = *a;
    out->x = a->x + t * (b->x - a->x);
    out->y = a->y + t * (b->y - a->y);
    out->z = a->z + t * (b->z - a->z);
    if ((a->flags | b->flags) & kClipFogged) {
        float fa = (a->flags & kClipFogged) ? a->fog : 1.0f, fb = (b->flags & kClipFogged) ? b->fog : 1.0f;
        // An end without fog counts as clear. On the far plane the fog is complete by definition,
        // so it is set to 0 and not interpolated.
        out->fog = plane == kPlaneFar ? 0.0f : fa + t * (fb - fa);
    }
    if (out->flags & kClipLit) {
        float la = (a->flags & kClipLit) ? a->light : 0.0f, lb = (b->flags & kClipLit) ? b->light : 0.0f;
        out->light = la + t * (lb - la);
    }
    // The old plane bits described the ends, not the new point. The unprojected flag is set
    // because the screen values are still copies of a's, and projection comes last because it
    // needs the new position.
    out->flags = ((a->flags | b->flags) & ~kOutViewPlanes) | kClipUnprojected;
    ClipVertexProject(const_cast<RenderContext*>(context), out);
}
