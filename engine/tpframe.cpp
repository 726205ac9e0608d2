// Terrain pages per frame: the copy of a page drawn this frame, and its
// once-per-stamp preparation.
#include <cmath>

#include "engine/alloc.h"
#include "engine/node.h"
#include "engine/occluder.h"
#include "engine/rcontext.h"
#include "engine/terrfile.h"
#include "engine/tpage.h"
#include "engine/tscene.h"

namespace {

// Places a terrain page relative to the camera, picking which repeat of the wrapping world to use,
// then finds whether it is visible, fogged and lit. TerrainPageViewOrigin must run first: it sets
// viewOrigin, from which the tests measure, and leaves the frame's sequence joined with the chosen
// repeat in context->terrainStamp. TerrainPagePrepare skips its work while the page's stamp equals
// that value, so a page needed at another repeat in the same frame is prepared again. The tests
// add flag bits without clearing old ones, which is why Prepare clears the frame's bits before
// calling them.
constexpr double kNearestCopy = 0.49999991;

// The page's box: lowest and highest heights of its entry, or of the scene's
// window while it has none.
void HeightRange(const TerrainScene* scene, const TerrainPage* page, float* lowest, float* highest) {
    if (!TerrainPageHeightBounds(page, lowest, highest)) {
        *lowest = scene->currentLowest;
        *highest = scene->currentHighest;
    }
}

// Bits 0, 1 and 2 of the corner number choose far x, far y and the highest height, so corner 5 is
// (x + s, y, highest). Corners are relative to the camera because viewOrigin is.
void Corners(const TerrainScene* scene, const TerrainPage* page, float corners[8][3]) {
    float lowest = 0.0f, highest = 0.0f;
    HeightRange(scene, page, &lowest, &highest);
    const float* o = page->viewOrigin;
    float s = scene->pageSize;
    for (int k = 0; k < 8; ++k) {
        corners[k][0] = o[0] + ((k & 1) ? s : 0.0f);
        corners[k][1] = o[1] + ((k & 2) ? s : 0.0f);
        corners[k][2] = o[2] + ((k & 4) ? highest : lowest);
    }
}

}  // namespace

void TerrainPageViewOrigin(RenderContext* context, const TerrainScene* scene, TerrainPage* page, float x, float y) {
    const double* c = context->cameraPosition;
    const double extent[2] = {scene->worldSizeX, scene->worldSizeY};
    // The stamp keeps each axis's repeat count modulo 4: x in bits 30 and 31, y in bits 28 and 29.
    const int shift[2] = {30, 28};
    uint32_t wrap = page->stamp & (kStampWrapX | kStampWrapY);
    if ((page->stamp & kStampSequence) != (context->sequence & kStampSequence)) {
        // The last frame's copy is the first guess.
        for (int axis = 0; axis < 2; ++axis) {
            uint32_t count = wrap >> shift[axis] & 3;
            page->viewOrigin[axis] = float(page->worldOrigin[axis] + double(count) * extent[axis] - c[axis]);
        }
    }
    const float q[2] = {x, y};
    for (int axis = 0; axis < 2; ++axis) {
        float origin = page->viewOrigin[axis];
        // A repeat of -1 is saved as 3, so the first guess can be four periods off; the point then
        // falls outside the page and the copy is worked out afresh.
        if (q[axis] < origin || q[axis] > origin + scene->pageSize) {
            // Rounds to the page copy nearest the point. With an extent of 1000 and a page at 0,
            // world x 2010 gives floor(2.01 + 0.49999991) = 2, so the copy starts at 2000.
            double k = std::floor((q[axis] + c[axis] - page->worldOrigin[axis]) / extent[axis] + kNearestCopy);
            page->viewOrigin[axis] = float(page->worldOrigin[axis] + k * extent[axis] - c[axis]);
            auto count = uint32_t(int64_t(k) & 3);
            wrap = (wrap & ~(3u << shift[axis])) | count << shift[axis];
        }
    }
    // Page heights are absolute, so adding minus the camera's height makes them relative to it.
    page->viewOrigin[2] = float(-c[2]);
    context->terrainStamp = wrap | (context->sequence & kStampSequence);
}

void TerrainPageFrustumTest(const RenderContext* context, const TerrainScene* scene, TerrainPage* page) {
    float lowest = 0.0f, highest = 0.0f;
    HeightRange(scene, page, &lowest, &highest);
    const float* o = page->viewOrigin;
    float s = scene->pageSize;
    float centre[3] = {o[0] + s / 2.0f, o[1] + s / 2.0f, o[2] + (highest + lowest) / 2.0f};
    float half = (highest - lowest) / 2.0f;
    // Squared radius of the sphere round the page's box. For s = 64 and heights 0 to 32 it is 16 *
    // 16 + 64 * 64 / 2 = 2304, a radius of 48. Comparing it with d * d relies on plane normals of
    // unit length.
    float radius2 = half * half + s * s / 2.0f;
    bool cuts[6] = {};
    bool any = false;
    for (int k = 0; k < 6; ++k) {
        const float* p = context->planes[k];
        float d = p[0] * centre[0] + p[1] * centre[1] + p[2] * centre[2] - p[3];
        // Planes face outward: a positive distance beyond the radius puts the whole page outside.
        if (d > 0.0f && d * d > radius2) {
            page->flags |= kPageCulled;
            return;
        }
        cuts[k] = d * d <= radius2;
        any = any || cuts[k];
    }
    // No plane cuts the sphere, so the page is wholly inside and the corners need no test.
    if (!any) return;
    float corners[8][3];
    Corners(scene, page, corners);
    bool outside = false, far = false;
    for (int k = 0; k < 6; ++k) {
        if (!cuts[k]) continue;
        const float* p = context->planes[k];
        int out = 0;
        for (const auto& v : corners) out += p[0] * v[0] + p[1] * v[1] + p[2] * v[2] >= p[3];
        if (out == 8) {
            page->flags |= kPageCulled;
            return;
        }
        if (out > 0) {
            outside = true;
            // Plane 1 is the far plane, which has a flag of its own.
            far = far || k == 1;
        }
    }
    if (outside) page->flags |= far ? (kPageClipped | kPageFarClipped) : kPageClipped;
}

void TerrainPageFogTest(const RenderContext* context, const TerrainScene* scene, TerrainPage* page) {
    if (!(context->flags & kContextFogActive) || !context->cameraData) return;
    float start = context->cameraData->farDistance - context->fogDistance;
    float corners[8][3];
    Corners(scene, page, corners);
    const Matrix44& m = context->viewProjection;
    for (const auto& v : corners) {
        // One corner deeper than the start of the fog is enough to flag the page.
        float depth = m.m[14] + v[0] * m.m[2] + v[1] * m.m[6] + v[2] * m.m[10];
        if (depth > start) {
            page->flags |= kPageFogged;
            return;
        }
    }
}

EngineStatus TerrainPageAddLight(TerrainPage* page, SceneNode* light) {
    if (page->lightCount == page->lightCapacity) {
        // Capacity grows 0, 1, 2, 4 and so on; the page's fields change after the resize has
        // succeeded.
        int32_t capacity = page->lightCapacity ? page->lightCapacity * 2 : 1;
        auto* grown = static_cast<SceneNode**>(EngineResize(page->lights, size_t(capacity) * sizeof(SceneNode*)));
        if (!grown) return kStatusNoMemory;
        page->lights = grown;
        page->lightCapacity = capacity;
    }
    page->lights[page->lightCount++] = light;
    page->flags |= kPageLit;
    return kStatusOk;
}

void TerrainPageGatherLights(const RenderContext* context, const TerrainScene* scene, TerrainPage* page) {
    // The count is reset but the array is kept, so later frames reuse its capacity.
    page->lightCount = 0;
    if (!(context->flags & kContextLightingReady)) return;
    const TerrainScene* source = (scene->flags & kSceneIsLayer) && scene->parentScene ? scene->parentScene : scene;
    const float* o = page->viewOrigin;
    float s = scene->pageSize;
    float corners[8][3];
    bool cornersMade = false;
    for (SceneNode* node = source->lights; node; node = node->sceneLink.next) {
        const LightData* light = NodeLightData(node);
        if (!light || (node->options & kNodeHidden)) continue;
        if (light->kind == kLightDirectional) {
            // A directional light is not listed; it marks the page lit just in scenes that light
            // by normal.
            if (scene->flags & kScenePerNormalLight) page->flags |= kPageLit;
            continue;
        }
        if (light->kind != kLightPoint) continue;
        float x = float(node->position[0] - context->cameraPosition[0]);
        float y = float(node->position[1] - context->cameraPosition[1]);
        float z = float(node->position[2] - context->cameraPosition[2]);
        // A point light above or below the page's square is listed whatever its strength.
        bool over = x >= o[0] && x < o[0] + s && y >= o[1] && y < o[1] + s;
        if (!over) {
            if (!cornersMade) {
                Corners(scene, page, corners);
                cornersMade = true;
            }
            float r = scene->lightLevel2 * light->intensity;
            float best = 0.0f;
            for (const auto& v : corners) {
                float dx = v[0] - x, dy = v[1] - y, dz = v[2] - z;
                float d2 = dx * dx + dy * dy + dz * dz;
                float reach = d2 > 0.0f ? r * r / d2 : 1e30f;
                if (reach > best) best = reach;
            }
            // The nearest corner decides. The light is dropped when 16 * r / distance is below 1,
            // so with r = 100 it counts up to a distance of 1600.
            if (int32_t(16.0f * std::sqrt(best)) == 0) continue;
        }
        // A list that cannot grow keeps the lights it has.
        if (TerrainPageAddLight(page, node) != kStatusOk) return;
    }
}

EngineStatus TerrainPagePrepare(RenderContext* context, TerrainScene* scene, TerrainPage* page) {
    if (page->stamp == context->terrainStamp) return kStatusOk;
    page->flags &= ~kPageFrameFlags;
    TerrainPageFrustumTest(context, scene, page);
    ResultSetClear(page->resultSet);
    if (!(page->flags & kPageCulled) && scene->occluderRoot &&
        OccluderClassifyPage(scene->occluderRoot, scene, page) == kOccludeHidden)
        page->flags |= kPageCulled;
    // A culled page skips these steps and keeps its former light list, so test kPageCulled before
    // using the lights.
    if (!(page->flags & kPageCulled)) {
        TerrainPageFogTest(context, scene, page);
        TerrainPageGatherLights(context, scene, page);
    }
    // Culled pages are stamped too, which spares them a second test at this repeat.
    page->stamp = context->terrainStamp;
    return kStatusOk;
}
