/*
 * Works out which pixels a triangle covers and the values at each, once with the integer
 * arithmetic of the 16-bit walk and once with the double arithmetic of the 8-bit walk. Both
 * entries order the corners by height through Sort, drop one winding, derive gradients and edge
 * slopes, and pass them to one shared row loop, Emit. Corner coordinates and values are in units
 * of 1/32, edges and results in 16.16, so a factor of 2048 leads from the first to the second.
 */
#include "tests/raster/reference.h"

#include <algorithm>
#include <cmath>

namespace rastertest {

namespace {

using i128 = __int128;

// C++ division rounds toward zero, so an inexact negative quotient is lowered by one: -1 / 32
// gives 0 and the result is -1. Edges left of column 0 depend on this.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

int32_t Truncate(float f) {
    if (std::isnan(f)) return 0;
    if (f > 16777216.0f) return 16777216;
    if (f < -16777216.0f) return -16777216;
    return static_cast<int32_t>(f);
}

int32_t Clamp32(i128 v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t Clamp32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(std::trunc(v));
}

// (a * b) >> 5, the product exact.
int64_t Mul5(int64_t a, int64_t b) { return static_cast<int64_t>(FloorDiv(a * b, 32)); }

struct P {
    int64_t x, y;
    int64_t q[4];
};

// The limit itself, 2^24 or 524288 pixels, is accepted. One corner beyond it makes Sort fail, and
// the triangle yields no samples.
bool Load(const RasterVertex& v, P& p) {
    const int64_t limit = int64_t{1} << 24;
    if (std::llabs(v.x) > limit || std::llabs(v.y) > limit) return false;
    p = {v.x, v.y, {Truncate(v.u), Truncate(v.v), Truncate(v.shade), Truncate(v.opacity)}};
    return true;
}

// Top, middle, bottom and whether the order is an odd permutation.
bool Sort(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, P& t, P& m, P& bo, bool& odd) {
    P p[3];
    if (!Load(a, p[0]) || !Load(b, p[1]) || !Load(c, p[2])) return false;
    int64_t y0 = p[0].y, y1 = p[1].y, y2 = p[2].y;
    int order[3];
    // Ties settle the parity too: heights 5, 5, 9 fail y0 < y1 but pass y0 < y2, giving the order
    // 1, 0, 2 and odd. The callers need the parity to recognise the winding after sorting.
    if (y0 < y1 && y2 >= y1) order[0] = 0, order[1] = 1, order[2] = 2, odd = false;
    else if (y0 < y1 && y0 < y2) order[0] = 0, order[1] = 2, order[2] = 1, odd = true;
    else if (y0 < y1) order[0] = 2, order[1] = 0, order[2] = 1, odd = false;
    else if (y0 < y2) order[0] = 1, order[1] = 0, order[2] = 2, odd = true;
    else if (y2 < y1) order[0] = 2, order[1] = 1, order[2] = 0, odd = true;
    else order[0] = 1, order[1] = 2, order[2] = 0, odd = false;
    t = p[order[0]], m = p[order[1]], bo = p[order[2]];
    return true;
}

struct Gradient {
    int32_t dx = 0, dy = 0;
};

// Emits the window's pixels of the rows [r0, re) between the edges, with
// values from the long edge's pixel of the first row stepped row by row and
// pixel by pixel (the stepping done as multiplication modulo 2^32).
struct EdgeSet {
    int64_t longX0, longSlope;   // at row r0
    int64_t upX0, upSlope;       // at row r0
    int64_t lowX0, lowSlope;     // at row rm
};

void Emit(int64_t r0, int64_t rm, int64_t re, bool longLeft, const EdgeSet& e, const P& t, const Gradient* g,
          int slots, const Window& w, std::vector<Sample>& out) {
    auto longColumn = [&](int64_t r) {
        int64_t x = e.longX0 + (r - r0) * e.longSlope;
        return longLeft ? CeilDiv(x, 65536) : FloorDiv(x, 65536);
    };
    int64_t c0 = longColumn(r0);
    uint32_t q0[4] = {};
    for (int s = 0; s < slots; ++s) {
        // The factor 2048 brings the top corner's value to 16.16, and the two Mul5 terms carry it
        // on to pixel (c0, r0). Negative sums wrap modulo 2^32.
        q0[s] = static_cast<uint32_t>(t.q[s] * 2048 + Mul5(32 * r0 - t.y, g[s].dy) + Mul5(32 * c0 - t.x, g[s].dx));
    }
    // The window only trims the loops. Values still count from r0 and c0, so clipping does not
    // alter the pixels that remain.
    for (int64_t r = std::max(r0, w.top); r < std::min(re, w.bottom); ++r) {
        int64_t xs = r < rm ? e.upX0 + (r - r0) * e.upSlope : e.lowX0 + (r - rm) * e.lowSlope;
        int64_t xl = e.longX0 + (r - r0) * e.longSlope;
        // Both ends are inclusive: edges at 2.25 and 5.0 cover columns 3 to 5.
        int64_t cl = CeilDiv(longLeft ? xl : xs, 65536), cr = FloorDiv(longLeft ? xs : xl, 65536);
        int64_t cLong = longColumn(r);
        uint32_t atLong[4];
        for (int s = 0; s < 4; ++s) {
            // Each row adds dy once and dx once per column the long edge moved.
            atLong[s] = q0[s] + static_cast<uint32_t>(r - r0) * static_cast<uint32_t>(g[s].dy) +
                        static_cast<uint32_t>(cLong - c0) * static_cast<uint32_t>(g[s].dx);
        }
        for (int64_t c = std::max(cl, w.left); c <= std::min(cr, w.right - 1); ++c) {
            uint32_t q[4];
            for (int s = 0; s < 4; ++s) q[s] = atLong[s] + static_cast<uint32_t>(c - cLong) * static_cast<uint32_t>(g[s].dx);
            out.push_back({c, r, q[0], q[1], q[2], q[3]});
        }
    }
}

}  // namespace

ReferenceResult Reference16(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, bool values,
                            const Window& window) {
    ReferenceResult result;
    P t, m, bo;
    bool odd;
    if (!Sort(a, b, c, t, m, bo, odd)) return result;
    // Rounding up at both ends includes a row exactly at the top corner and leaves out one exactly
    // at the bottom: y = 33 becomes 64, row 2. Equal results mean that no row is crossed.
    int64_t y0 = (t.y + 31) & ~int64_t{31}, yb = (bo.y + 31) & ~int64_t{31};
    if (y0 == yb) return result;
    int64_t r0 = y0 >> 5, rm = (m.y + 31) >> 5, re = (bo.y * 2048 + 0xffff) >> 16;
    int64_t dx1 = m.x - t.x, dy1 = m.y - t.y, dx2 = bo.x - t.x, dy2 = bo.y - t.y;
    int64_t d = Mul5(dx2, dy1) - Mul5(dy2, dx1);
    // A negative d puts the middle corner right of the long edge. Corners (0, 0), (320, 160), (0,
    // 320) sort evenly with d = -3200 and are kept; with the last two swapped d is the same but
    // the order is odd, so nothing is returned.
    if (d == 0 || (odd ? d < 0 : d > 0)) return result;
    Gradient g[4];
    int64_t extent = std::max({t.x, m.x, bo.x}) - std::min({t.x, m.x, bo.x});
    int64_t mm = std::max(extent, dy2);
    // A sliver, with d smaller in size than mm, keeps zero gradients and takes the top corner's
    // values throughout.
    if (values && !(-mm < d && d < mm)) {
        for (int s = 0; s < 3; ++s) {
            int64_t dq1 = m.q[s] - t.q[s], dq2 = bo.q[s] - t.q[s];
            // The cross product in d is already divided by 32, hence 2048 and not 65536. For the
            // corners (0, 0), (320, 160), (0, 320) with u of 0, 320, 0 this is -102400 * 2048 /
            // -3200 = 65536, one texel per column.
            g[s].dx = Clamp32((i128(dq2) * dy1 - i128(dy2) * dq1) * 2048 / d);
            g[s].dy = Clamp32((i128(dx2) * dq1 - i128(dq2) * dx1) * 2048 / d);
        }
    }
    // Edges taller than 1024 rows take the exact quotient.
    auto slope = [](int64_t dx, int64_t dy) {
        // The reciprocal is truncated before the product, and the loss belongs to the result: 96
        // over 96 gives 21845 * 96 / 32 = 65535, not 65536.
        return dy <= 1024 * 32 ? Mul5(dx, 0x200000 / dy) : static_cast<int64_t>((i128(dx) << 16) / dy);
    };
    EdgeSet e{};
    e.longSlope = slope(dx2, dy2);
    e.longX0 = t.x * 2048 + Mul5(y0 - t.y, e.longSlope);
    // With a flat top dy1 is 0 and must not be divided by; rm equals r0 then, and Emit never reads
    // the upper edge. The lower edge is guarded in the same way.
    if (rm > r0) {
        e.upSlope = slope(dx1, dy1);
        e.upX0 = t.x * 2048 + Mul5(y0 - t.y, e.upSlope);
    }
    if (re > rm) {
        e.lowSlope = slope(bo.x - m.x, bo.y - m.y);
        e.lowX0 = m.x * 2048 + Mul5(((m.y + 31) & ~int64_t{31}) - m.y, e.lowSlope);
    }
    Emit(r0, rm, re, d < 0, e, t, g, values ? 3 : 0, window, result.samples);
    if (!values) {
        for (Sample& s : result.samples) s.u = s.v = s.shade = s.alpha = 0;
    }
    return result;
}

ReferenceResult Reference8(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, const Setup8& setup,
                           const Window& window) {
    ReferenceResult result;
    P t, m, bo;
    bool odd;
    if (!Sort(a, b, c, t, m, bo, odd)) return result;
    if (setup.blendLimit) {
        // This has to precede the gradients, which use the limited values. At a corner 92 * 2048 =
        // 0x2E000, and the largest dither offset, 0xF000, raises it to 0x3D000, still texel 3.
        for (P* p : {&t, &m, &bo}) p->q[0] = std::min<int64_t>(p->q[0], 92);
    }
    int64_t r0 = CeilDiv(t.y, 32), re = CeilDiv(bo.y, 32), rm = CeilDiv(m.y, 32);
    if (r0 == re) return result;
    int64_t dx1 = m.x - t.x, dy1 = m.y - t.y, dx2 = bo.x - t.x, dy2 = bo.y - t.y;
    double area = static_cast<double>(dx2 * dy1 - dy2 * dx1) / 32.0;
    if (odd ? !(area > 0) : !(area < 0)) return result;
    int64_t extent = std::max({t.x, m.x, bo.x}) - std::min({t.x, m.x, bo.x});
    double e = static_cast<double>(std::max(extent, dy2));
    Gradient g[4];
    // Up to an extent of 512 the constant 16 decides; at 3200 the bound is 625. Below the bound
    // the gradients and the dither level stay 0.
    bool computed = std::fabs(area) >= std::max(16.0, e * e / 16384.0);
    bool used[4] = {true, true, setup.shade, setup.alpha};
    if (computed) {
        for (int s = 0; s < 4; ++s) {
            if (!used[s]) continue;
            int64_t dq1 = m.q[s] - t.q[s], dq2 = bo.q[s] - t.q[s];
            g[s].dx = Clamp32((2048.0 / area) * static_cast<double>(dq2 * dy1 - dy2 * dq1));
            g[s].dy = Clamp32((2048.0 / area) * static_cast<double>(dx2 * dq1 - dq2 * dx1));
        }
        if (setup.dither) {
            auto len = [](const Gradient& q) {
                int64_t x = q.dx >> 8, y = q.dy >> 8;
                return x * x + y * y;
            };
            int64_t k = std::min(len(g[0]), len(g[1]));
            // After the shifts 256 stands for one texel, so 4096 is the square of a quarter texel
            // per pixel and 16384 that of a half. The smaller of the u and v gradients decides.
            result.ditherLevel = k < 4096 ? 2 : k < 16384 ? 1 : 0;
        }
    }
    auto slope = [](int64_t dx, int64_t dy) {
        double s = std::trunc(65536.0 * static_cast<double>(dx) / static_cast<double>(dy));
        return static_cast<int64_t>(s);
    };
    EdgeSet edges{};
    edges.longSlope = slope(dx2, dy2);
    edges.longX0 = t.x * 2048 + Mul5(32 * r0 - t.y, edges.longSlope);
    if (rm > r0) {
        edges.upSlope = slope(dx1, dy1);
        edges.upX0 = t.x * 2048 + Mul5(32 * r0 - t.y, edges.upSlope);
    }
    if (re > rm) {
        edges.lowSlope = slope(bo.x - m.x, bo.y - m.y);
        edges.lowX0 = m.x * 2048 + Mul5(32 * rm - m.y, edges.lowSlope);
    }
    for (int s = 0; s < 4; ++s) {
        // Emit starts all four slots from t here, so a slot that was not asked for must be cleared
        // to come out as 0.
        if (!used[s]) t.q[s] = 0;
    }
    result.rightwards = area < 0;
    Emit(r0, rm, re, area < 0, edges, t, g, 4, window, result.samples);
    return result;
}

}  // namespace rastertest
