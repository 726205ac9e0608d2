// Terrain height, normal and wrap queries.
#include "engine/tquery.h"

#include <cmath>

#include "engine/lod.h"
#include "engine/nodesort.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/terrfile.h"
#include "engine/tpage.h"
#include "engine/tscene.h"

namespace {

// Answers questions about the ground under a world point, and finds the repeat of a point nearest
// a reference on a world that wraps in x and y. Terrain queries start in Locate, which finds the
// page and expresses the point in samples; CellCorner then gives a cell corner and fractions, from
// which heights or normals are blended. Blending queries report success as kStatusHitTerrain,
// while the locating and wrapping functions return kStatusOk, so callers must compare with the
// right code. The wrapping functions need no page.
struct Located {
    const uint8_t* height;
    const uint8_t* normal;
    int32_t side;
    // Position on the page in samples, from 0 to side - 1 inclusive.
    float sx, sy;
};

// The sample grid position of a point, on the page that floor picks.
EngineStatus Locate(TerrainScene* scene, const double* point, Located* out) {
    double p[3] = {point[0], point[1], point[2]};
    if (scene->flags & kSceneHasOrigin) {
        for (int i = 0; i < 3; ++i) p[i] -= scene->origin[i];
    }
    // NaN or infinity cannot be turned into a page number, so it is refused before the lookup.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return kStatusPageOutsideGrid;
    TerrainPage* page = nullptr;
    if (EngineStatus status = TerrainPageAt(scene, &page, p, kPageCreate)) return status;
    const TerrainHeightData* data = page->heightData;
    if (!data || !data->heights || data->side < 2) return kStatusPageNotLoaded;
    double f[2];
    for (int k = 0; k < 2; ++k) {
        double g = p[k] / scene->pageSize;
        f[k] = g - std::trunc(g);
        // trunc rounds toward zero, so negative coordinates need one added. With pages of 100, p =
        // -30 gives -0.3, then 0.7: the point lies 70 into the page that starts at -100. A tiny
        // negative value can round up to exactly 1, which CellCorner accepts.
        if (f[k] < 0.0) f[k] += 1.0;
    }
    out->side = data->side;
    out->sx = float(data->side - 1) * float(f[0]);
    out->sy = float(data->side - 1) * float(f[1]);
    out->height = data->heights->bytes;
    out->normal = data->normals ? data->normals->bytes : nullptr;
    return kStatusOk;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The sample of the cell corner at or below s, kept so that the cell's far
// corner stays in the page; its fraction in [0, 1].
int32_t CellCorner(float s, int32_t side, int32_t size, float* fraction) {
    auto c = int32_t(s);
    // Clearing low bits rounds down to a multiple of size, so size must be a power of two. With
    // side 65 and size 4, s = 44.8 gives corner 44 and fraction 0.2, while s = 64 is held at
    // corner 60 with fraction 1. Callers can thus read the cell's far corner without leaving the
    // page.
    c &= ~(size - 1);
    int32_t last = side - 1 - size;
    if (last < 0) last = 0;
    if (c > last) c = last;
    if (c < 0) c = 0;
    *fraction = Clamp((s - float(c)) / float(size), 0.0f, 1.0f);
    return c;
}

// Bilinear weights in the order near, next column, next row, both; for fractions in [0, 1] they
// add up to 1.
void Weights(float fx, float fy, float* w) {
    w[0] = (1.0f - fx) * (1.0f - fy);
    w[1] = fx * (1.0f - fy);
    w[2] = (1.0f - fx) * fy;
    w[3] = fx * fy;
}

// The level's cell of a located point: its corner, fractions and size in
// samples.
int32_t CellOf(const Located& at, int32_t level, int32_t* column, int32_t* row, float* fx, float* fy) {
    int32_t size = 1;
    // Size doubles once per level while it still fits the page: with side 65, level 3 gives 8 and
    // any level from 6 up gives 64.
    for (int32_t l = level; l > 0 && size * 2 < at.side; --l) size *= 2;
    *column = CellCorner(at.sx, at.side, size, fx);
    *row = CellCorner(at.sy, at.side, size, fy);
    return size;
}

const TerrainScene* SceneOf(const SceneNode* node) { return node->scene; }

}  // namespace

EngineStatus TerrainSceneLocateSample(TerrainScene* scene, const double* point, const uint8_t** height,
                                      const uint8_t** normal, float* fx, float* fy) {
    Located at{};
    if (EngineStatus status = Locate(scene, point, &at)) return status;
    int32_t c = CellCorner(at.sx, at.side, 1, fx);
    int32_t r = CellCorner(at.sy, at.side, 1, fy);
    if (height) *height = at.height + r * at.side + c;
    // A page without normals yields a null pointer and still succeeds, so callers must test it.
    if (normal) *normal = at.normal ? at.normal + r * at.side + c : nullptr;
    return kStatusOk;
}

EngineStatus TerrainSceneLocateCell(TerrainScene* scene, const double* point, const uint8_t** height, int32_t* column,
                                    int32_t* row, float* fx, float* fy, int32_t level) {
    Located at{};
    if (EngineStatus status = Locate(scene, point, &at)) return status;
    int32_t size = CellOf(at, level, column, row, fx, fy);
    (void)size;
    if (height) *height = at.height + *row * at.side + *column;
    return kStatusOk;
}

EngineStatus TerrainSceneHeightAt(TerrainScene* scene, const double* point, double* height) {
    Located at{};
    if (EngineStatus status = Locate(scene, point, &at)) return status;
    float fx = 0.0f, fy = 0.0f;
    int32_t c = CellCorner(at.sx, at.side, 1, &fx);
    int32_t r = CellCorner(at.sy, at.side, 1, &fy);
    const uint8_t* h = at.height + r * at.side + c;
    float w[4];
    Weights(fx, fy, w);
    // Blends the raw height bytes first and scales the sum by the height unit once. Bytes 10 and
    // 20 in the near row with fx = 0.5 and fy = 0 give 15 units.
    float sum = float(h[0]) * w[0] + float(h[1]) * w[1];
    sum += float(h[at.side + 1]) * w[3];
    sum += float(h[at.side]) * w[2];
    *height = double(sum * TerrainSceneHeightUnit(scene));
    return kStatusHitTerrain;
}

EngineStatus TerrainSceneNormalAt(TerrainScene* scene, const double* point, float* normal) {
    Located at{};
    if (EngineStatus status = Locate(scene, point, &at)) return status;
    float fx = 0.0f, fy = 0.0f;
    int32_t c = CellCorner(at.sx, at.side, 1, &fx);
    int32_t r = CellCorner(at.sy, at.side, 1, &fy);
    float w[4];
    Weights(fx, fy, w);
    // Straight up is the answer for a page that has no normals.
    normal[0] = normal[1] = 0.0f;
    normal[2] = 1.0f;
    if (!at.normal) return kStatusHitTerrain;
    const uint8_t* n = at.normal + r * at.side + c;
    const uint8_t corners[4] = {n[0], n[1], n[at.side], n[at.side + 1]};
    float v[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 4; ++k) {
        // Normals are stored as byte indices into the scene's table, so the vectors are blended,
        // not the bytes.
        const float* e = scene->normals[corners[k]];
        for (int i = 0; i < 3; ++i) v[i] += e[i] * w[k];
    }
    // A blend of unit vectors is shorter than one: two at right angles, mixed equally, have length
    // 0.71.
    EngineNormalise(v);
    for (int i = 0; i < 3; ++i) normal[i] = v[i];
    return kStatusHitTerrain;
}

EngineStatus TerrainSceneSurfaceAt(TerrainScene* scene, const double* point, float* normal, double* height) {
    EngineStatus status = TerrainSceneNormalAt(scene, point, normal);
    // When the normal query fails, height is left unwritten.
    if (status != kStatusHitTerrain) return status;
    return TerrainSceneHeightAt(scene, point, height);
}

EngineStatus TerrainSceneMeshHeightAt(const RenderContext* context, TerrainScene* scene, const double* eye,
                                      const double* point, double* height) {
    int32_t level = 0;
    float weight = 0.0f;
    // Without level-of-detail tables the finest mesh stands, unblended.
    if (context && context->lodTables) {
        TerrainMeshLevelAt(context, scene, float(point[0] - eye[0]), float(point[1] - eye[1]), &level, &weight);
    }
    Located at{};
    if (EngineStatus status = Locate(scene, point, &at)) return status;
    int32_t c = 0, r = 0;
    float fx = 0.0f, fy = 0.0f;
    int32_t size = CellOf(at, level, &c, &r, &fx, &fy);
    int32_t side = at.side;
    const uint8_t* base = at.height + r * side + c;
    // Offsets are in samples from the cell's corner; the column and row passed on count from the
    // page's edge.
    auto sample = [&](int32_t dc, int32_t dr) {
        return TerrainSampleHeightAtLevel(scene, base + dr * side + dc, c + dc, r + dr, level, weight);
    };
    float h00 = sample(0, 0), h11 = sample(size, size);
    float h;
    // The cell is split along the diagonal from its near corner to its far one, and the larger
    // fraction picks the triangle. fx = 0.25 and fy = 0.75 weigh the near corner 0.25, the next
    // row 0.5 and the far corner 0.25.
    if (fx < fy) {
        h = (1.0f - fy) * h00 + (fy - fx) * sample(0, size) + fx * h11;
    } else {
        h = (1.0f - fx) * h00 + (fx - fy) * sample(size, 0) + fy * h11;
    }
    *height = double(h);
    return kStatusHitTerrain;
}

EngineStatus NodeHeightAboveTerrain(SceneNode* node, float* height) {
    if (!node->scene) return kStatusNoTerrain;
    double ground = 0.0;
    EngineStatus status = TerrainSceneHeightAt(node->scene, node->position, &ground);
    // height is written on a hit alone; any other status leaves the caller's value.
    if (status == kStatusHitTerrain) *height = float(node->position[2] - ground);
    return status;
}

EngineStatus TerrainSceneWrapPoint(const TerrainScene* scene, const double* point, double* out) {
    double p[3] = {point[0], point[1], point[2]};
    if (scene->flags & kSceneHasOrigin) {
        for (int i = 0; i < 3; ++i) p[i] -= scene->origin[i];
    }
    // The result stays relative to the scene's origin, which is not added back.
    out[0] = p[0] - WrapWholePeriods(p[0], 0.0, scene->worldSizeX) * scene->worldSizeX;
    out[1] = p[1] - WrapWholePeriods(p[1], 0.0, scene->worldSizeY) * scene->worldSizeY;
    out[2] = p[2];
    return kStatusOk;
}

double TerrainWrapValue(double value, double reference, const float* direction, int axis, float margin,
                        float period) {
    // low is the start of the one-period window the value is moved into. With reference 900,
    // period 1000 and margin 50, a value of 100 becomes 1100 looking forward (low 850) and stays
    // 100 looking backward (low -50).
    double low;
    float d = direction ? direction[axis] : 0.0f;
    if (d > 0.7f) {
        low = reference - margin;
    } else if (d < -0.7f) {
        low = reference + margin - period;
    } else {
        low = reference - 0.5 * period;
    }
    return value - WrapWholePeriods(value, low, period) * period;
}

EngineStatus TerrainWrapNear(const TerrainScene* scene, const float* reference, const float* direction, float* point,
                             float margin) {
    // Changes x and y of point in place; the height does not wrap.
    point[0] = float(TerrainWrapValue(point[0], reference[0], direction, 0, margin, scene->worldSizeX));
    point[1] = float(TerrainWrapValue(point[1], reference[1], direction, 1, margin, scene->worldSizeY));
    return kStatusOk;
}

EngineStatus NodePositionNear(const SceneNode* node, const double* point, const float* direction, float margin,
                              double* position) {
    const TerrainScene* scene = SceneOf(node);
    // A node outside a scene gets a period of 0, so any finite number of periods moves it by
    // nothing.
    float px = scene ? scene->worldSizeX : 0.0f, py = scene ? scene->worldSizeY : 0.0f;
    position[0] = TerrainWrapValue(node->position[0], point[0], direction, 0, margin, px);
    position[1] = TerrainWrapValue(node->position[1], point[1], direction, 1, margin, py);
    position[2] = node->position[2];
    return kStatusOk;
}

EngineStatus NodeOffsetFrom(const SceneNode* node, const double* point, const float* direction, float margin,
                            float* offset) {
    double near[3];
    NodePositionNear(node, point, direction, margin, near);
    // The offset runs from the node to the point, and is subtracted in double before narrowing so
    // that large world coordinates keep their detail.
    for (int i = 0; i < 3; ++i) offset[i] = float(point[i] - near[i]);
    return kStatusOk;
}
