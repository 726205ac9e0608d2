// The terrain ray walk: the pages a ray crosses, across the world's edges,
// each clipped by its box and walked cell by cell along the ray's major
// horizontal axis.
#include <algorithm>
#include <cmath>

#include "engine/query.h"
#include "engine/terrfile.h"
#include "engine/tpage.h"
#include "engine/tscene.h"

namespace {

// A ray this close to vertical meets the mean plane of the cell under it.
constexpr float kVertical = 1e-6f;

// Cuts both ends of a segment to an axis-aligned box, in place. An end moves only when it lies
// outside a face and the other end does not. With x from 0 to 10, a segment from x = -5 to 15 has
// p moved at t = 5/20 to 0, then q to 10. A result of 0 means no overlap, and the ends may have
// been moved by then.
template <class T>
int32_t ClipSegment(T* p, T* q, const float* low, const float* high) {
    auto clip = [&](T* a, const T* b) {
        for (int face = 0; face < 6; ++face) {
            int axis = face % 3;
            bool isLow = face < 3;
            T bound = isLow ? T(low[axis]) : T(high[axis]);
            bool aOut = isLow ? a[axis] < bound : a[axis] > bound;
            bool bOut = isLow ? b[axis] < bound : b[axis] > bound;
            if (aOut && !bOut) {
                T t = (bound - a[axis]) / (b[axis] - a[axis]);
                // The clipped axis takes the bound itself, not the interpolated value, so rounding
                // cannot fail it in the containment test below.
                for (int k = 0; k < 3; ++k) a[k] = k == axis ? bound : a[k] + t * (b[k] - a[k]);
            }
        }
    };
    // q is clipped against the p already moved, so the order affects rounding but not which part
    // is kept.
    clip(p, q);
    clip(q, p);
    for (int k = 0; k < 3; ++k) {
        if (p[k] < T(low[k]) || p[k] > T(high[k]) || q[k] < T(low[k]) || q[k] > T(high[k])) return 0;
    }
    return 1;
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// s . (a x b)
float Triple(const float* s, const float* a, const float* b) {
    const float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    return Dot(s, c);
}

// What stays the same for each cell of one page's walk. The pointers are borrowed and must outlive
// it.
struct PageWalk {
    TerrainScene* scene;
    // Row-major, side * side bytes; a cell uses its own sample and the next ones in column and
    // row.
    const uint8_t* heights;
    // Same layout as heights, or null for a page without normals.
    const uint8_t* normals;
    int32_t side;
    float cellsPerUnit;
    float heightUnit;
    double x0, y0;
    // The unclipped start of the ray; d is its whole offset, so hits are solved as start + t * d.
    const double* start;
    const float* d;
};

// The cell at column b, row i against the ray at (v, h, w) stepping by s;
// on a hit the hit point on the cell's mean plane.
bool CellHit(const PageWalk& walk, int32_t b, int32_t i, float v, float h, float w, const float* s, double* hit) {
    // The corners are taken relative to the ray's point in grid units, with z in raw height steps,
    // so s must be in the same units.
    const int32_t n = walk.side;
    const uint8_t* H = walk.heights;
    const int32_t cols[4] = {b, b + 1, b + 1, b};
    const int32_t rows[4] = {i, i, i + 1, i + 1};
    float c[4][3];
    for (int k = 0; k < 4; ++k) {
        c[k][0] = float(cols[k]) - v;
        c[k][1] = float(rows[k]) - h;
        c[k][2] = float(H[rows[k] * n + cols[k]]) - w;
    }
    // Each product tells on which side of the ray one cell edge passes. The corner order accepts
    // only rays going down through the cell: with s = (0, 0, -1) over the centre every product is
    // positive, with (0, 0, 1) every one is negative. Zero counts as inside, so a ray exactly on a
    // shared edge is not lost between two cells.
    if (Triple(s, c[1], c[0]) < 0.0f || Triple(s, c[2], c[1]) < 0.0f || Triple(s, c[3], c[2]) < 0.0f ||
        Triple(s, c[0], c[3]) < 0.0f)
        return false;
    float normal[3], p = 0.0f;
    TerrainCellPlane(walk.scene, H + i * n + b, walk.normals ? walk.normals + i * n + b : nullptr, n, normal, &p);
    const float* d = walk.d;
    float nd = Dot(normal, d);
    // A ray parallel to the plane has no single meeting point, and the division below needs nd.
    if (nd == 0.0f) return false;
    double o[3] = {walk.start[0] - walk.x0, walk.start[1] - walk.y0, walk.start[2]};
    double f = walk.cellsPerUnit;
    // The plane passes through the cell's centre at the mean height. Solving from the original
    // start keeps the float error of the stepped position out of the hit.
    double t = ((b + 0.5) / f * normal[0] + (i + 0.5) / f * normal[1] + double(p) * normal[2] -
                (o[0] * normal[0] + o[1] * normal[1] + o[2] * normal[2])) /
               nd;
    for (int k = 0; k < 3; ++k) hit[k] = walk.start[k] + t * d[k];
    return true;
}

}  // namespace

int32_t ClipSegmentToBox(double* p, double* q, const float* low, const float* high) {
    return ClipSegment(p, q, low, high);
}

int32_t ClipSegmentToBoxF(float* p, float* q, const float* low, const float* high) {
    return ClipSegment(p, q, low, high);
}

// Averages the four corners of the cell whose first corner the pointers address; that corner must
// not be in the last row or column, since side + 1 is read.
EngineStatus TerrainCellPlane(TerrainScene* scene, const uint8_t* height, const uint8_t* normal, int32_t side,
                              float* planeNormal, float* planeHeight) {
    const int32_t at[4] = {0, 1, side + 1, side};
    int32_t sumX = 0, sumY = 0, sumH = 0;
    for (int32_t k : at) {
        sumH += height[k];
        // Each normal byte packs two 4-bit table coordinates, which are averaged separately.
        if (normal) sumX += normal[k] & 0xF, sumY += normal[k] >> 4;
    }
    if (normal) {
        // Integer division keeps the index within 0 to 255: sums of 31 and 32 give 7 + 16 * 8 =
        // 135.
        const float* n = scene->normals[(sumX / 4) + 16 * (sumY / 4)];
        planeNormal[0] = n[0], planeNormal[1] = n[1], planeNormal[2] = n[2];
    } else {
        planeNormal[0] = 0, planeNormal[1] = 0, planeNormal[2] = 1;
    }
    *planeHeight = float(sumH) / 4.0f * TerrainSceneHeightUnit(scene);
    return kStatusOk;
}

// Moves start to the point where the segment leaves the rectangle. In a square from 0 to 100,
// going from (90, 50) to (130, 90) crosses x = 100 at t = 0.25, so start becomes (100, 60). If the
// end lies strictly inside, start stays put and moved is 0.
void RayLeavePage(double* start, const double* end, double x0, double x1, double y0, double y1, int32_t* moved) {
    *moved = 0;
    const double low[2] = {x0, y0}, high[2] = {x1, y1};
    // Above the largest possible t of 1, so the first crossing found replaces it.
    double best = 2.0;
    int side = -1;
    double bound = 0.0;
    for (int axis = 0; axis < 2; ++axis) {
        double s = start[axis], e = end[axis];
        double b = 0.0;
        if (s < high[axis] && high[axis] <= e) {
            b = high[axis];
        } else if (e <= low[axis] && low[axis] < s) {
            b = low[axis];
        } else {
            continue;
        }
        double t = (b - s) / (e - s);
        if (t < best) best = t, side = axis, bound = b;
    }
    if (side < 0) return;
    double from[3] = {start[0], start[1], start[2]};
    for (int k = 0; k < 3; ++k) start[k] = from[k] + best * (end[k] - from[k]);
    // Exactly on the border, so the next page lookup does not depend on rounding.
    start[side] = bound;
    *moved = 1;
}

// Returns kStatusHitTerrain and fills hit, or kStatusOk with hit untouched on a miss. start must
// be in the same frame as the page's wrapped origin.
EngineStatus TerrainPageRayHit(TerrainScene* scene, TerrainPage* page, const double* start, const float* offset,
                               double* hit, uint32_t flags) {
    const TerrainHeightData* data = page->heightData;
    if (!data || !data->heights || data->side < 2) return kStatusOk;
    float lowest = 0.0f, highest = 0.0f;
    if (!TerrainPageHeightBounds(page, &lowest, &highest)) return kStatusOk;
    const double x0 = page->wrappedOrigin[0], y0 = page->wrappedOrigin[1];
    const float extent = scene->pageSize;
    const float low[3] = {float(x0), float(y0), lowest};
    const float high[3] = {float(x0 + extent), float(y0 + extent), highest};
    double p[3] = {start[0], start[1], start[2]};
    double q[3] = {start[0] + offset[0], start[1] + offset[1], start[2] + offset[2]};
    if (!ClipSegmentToBox(p, q, low, high)) return kStatusOk;
    // A coarse query settles for the point where the ray enters the page's box, or its start if
    // already inside.
    if (flags & kQueryCoarse) {
        for (int k = 0; k < 3; ++k) hit[k] = p[k];
        return kStatusHitTerrain;
    }
    const int32_t n = data->side;
    PageWalk walk{scene, data->heights->bytes, data->normals ? data->normals->bytes : nullptr, n,
                  float(n - 1) * scene->inversePageSize, TerrainSceneHeightUnit(scene), x0, y0, start, offset};
    const float f = walk.cellsPerUnit, unit = walk.heightUnit;
    float v = float(f * (p[0] - x0)), h = float(f * (p[1] - y0));
    float w = unit != 0.0f ? float(p[2] / unit) : 0.0f;
    float endV = float(f * (q[0] - x0)), endH = float(f * (q[1] - y0));
    const float* d = offset;
    // A point on the far border gives index n - 1, which has no cell, so it counts in the last
    // one, n - 2.
    auto clampCell = [n](int32_t c) { return std::clamp(c, 0, n - 2); };
    if (std::fabs(d[0]) < kVertical && std::fabs(d[1]) < kVertical) {
        // Straight up or down: the mean plane of the cell under the ray,
        // met within the clipped segment.
        int32_t b = clampCell(int32_t(v)), i = clampCell(int32_t(h));
        float normal[3], height = 0.0f;
        TerrainCellPlane(scene, walk.heights + i * n + b, walk.normals ? walk.normals + i * n + b : nullptr, n, normal,
                         &height);
        // Only a falling ray hits, as in CellHit.
        if (!(d[2] < 0.0f) || normal[2] == 0.0f) return kStatusOk;
        double cx = (b + 0.5) / f, cy = (i + 0.5) / f;
        double z = height - (normal[0] * (p[0] - x0 - cx) + normal[1] * (p[1] - y0 - cy)) / normal[2];
        if (z > p[2] || z < q[2]) return kStatusOk;
        hit[0] = p[0], hit[1] = p[1], hit[2] = z;
        return kStatusHitTerrain;
    }
    // Stepping along the larger component keeps the sideways move per step to at most one cell; it
    // is also nonzero here, so the divisions are defined.
    bool alongColumns = std::fabs(d[0]) > std::fabs(d[1]);
    int along = alongColumns ? 0 : 1;
    float major = std::fabs(d[along]);
    // Height steps per cell walked. With d = (8, -2, -4), f = 0.25 and unit = 0.5, dz is -4 / (8 *
    // 0.25 * 0.5) = -4, and A is -0.25.
    float dz = unit != 0.0f ? d[2] / (major * f * unit) : d[2];
    float D = d[along] > 0.0f ? 1.0f : -1.0f;
    float A = d[1 - along] / major;
    float s[3];
    s[along] = D;
    s[1 - along] = A;
    s[2] = dz;
    float a = alongColumns ? v : h, c = alongColumns ? h : v;
    float endA = alongColumns ? endV : endH;
    // Counts the cell borders crossed: from 2.5 to 5.2 is 3 steps, and the inclusive loop visits
    // cells 2 to 5.
    int32_t steps = std::abs(int32_t(endA) - int32_t(a));
    float spread = std::fabs(A);
    for (int32_t step = 0; step <= steps; ++step) {
        int32_t b = clampCell(int32_t(a));
        // Within one step the ray can drift sideways by up to spread either way. At c = 3.1 with
        // spread 0.25, cells 2 and 3 are both tried.
        for (auto i = int32_t(c - spread); float(i) <= c + spread; ++i) {
            if (i < 0 || i >= n - 1) continue;
            // CellHit wants column before row, so the arguments swap when the walk runs along
            // rows; s is already in axis order.
            bool met = alongColumns ? CellHit(walk, b, i, a, c, w, s, hit) : CellHit(walk, i, b, c, a, w, s, hit);
            if (met) return kStatusHitTerrain;
        }
        a += D;
        c += A;
        w += dz;
    }
    return kStatusOk;
}

// Walks from page to page until one reports a hit. distance is in multiples of direction's length,
// so a hit 10 units away along a direction of length 2 gives 5; it is left alone on a miss.
EngineStatus TerrainSceneRayHit(TerrainScene* scene, const double* origin, const float* direction, float length,
                                uint32_t flags, float* distance) {
    double o[3] = {origin[0], origin[1], origin[2]};
    if (scene->flags & kSceneHasOrigin)
        for (int k = 0; k < 3; ++k) o[k] -= scene->origin[k];
    const float d[3] = {direction[0] * length, direction[1] * length, direction[2] * length};
    double e[3] = {o[0] + d[0], o[1] + d[1], o[2] + d[2]};
    const double l2 = double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2];
    const double dir2 = double(direction[0]) * direction[0] + double(direction[1]) * direction[1] +
                        double(direction[2]) * direction[2];
    // Also rules out a zero direction, which dir2 later divides by.
    if (!(l2 > 0.0) || !std::isfinite(l2) || !std::isfinite(o[0] + o[1] + o[2])) return kStatusOk;
    // A ray heading down an axis stops on the low side of the page it leaves. The lookup must then
    // pick the lower neighbour, or the walk would find the same page and end.
    uint32_t rule = (o[0] > e[0] ? kPageLowerColumn : 0) | (o[1] > e[1] ? kPageLowerRow : 0);
    double s[3] = {o[0], o[1], o[2]};
    double walked = 0.0;
    EngineStatus r = kStatusOk;
    const double px = scene->worldSizeX, py = scene->worldSizeY;
    while (walked < l2) {
        TerrainPage* page = nullptr;
        if (EngineStatus status = TerrainPageAt(scene, &page, s, rule)) return status;
        double hit[3];
        r = TerrainPageRayHit(scene, page, s, d, hit, flags);
        if (r == kStatusHitTerrain) {
            double h2 = 0.0;
            for (int k = 0; k < 3; ++k) h2 += (hit[k] - o[k]) * (hit[k] - o[k]);
            *distance = float(std::sqrt(h2 / dir2));
            return kStatusHitTerrain;
        }
        const double x0 = page->wrappedOrigin[0], y0 = page->wrappedOrigin[1];
        int32_t moved = 0;
        const double before[3] = {s[0], s[1], s[2]};
        RayLeavePage(s, e, x0, x0 + scene->pageSize, y0, y0 + scene->pageSize, &moved);
        // The end lies in this page, or the walk cannot get further.
        if (!moved || (s[0] == before[0] && s[1] == before[1] && s[2] == before[2])) break;
        // Start, end and origin shift together across the world's edge, so their differences hold:
        // with a period of 1000, s = 1000, e = 1040 and o = 990 become 0, 40 and -10. An axis
        // without a positive period does not wrap.
        for (int axis = 0; axis < 2; ++axis) {
            double period = axis == 0 ? px : py;
            if (!(period > 0.0)) continue;
            if (s[axis] >= period) s[axis] -= period, e[axis] -= period, o[axis] -= period;
            if (s[axis] < 0.0) s[axis] += period, e[axis] += period, o[axis] += period;
        }
        // Squared, to compare with l2 without a root.
        walked = 0.0;
        for (int k = 0; k < 3; ++k) walked += (s[k] - o[k]) * (s[k] - o[k]);
    }
    return r;
}
