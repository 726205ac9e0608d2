// What both walks share: loading and sorting the vertices, the row range,
// the target checks and the exact value of an interpolated attribute at a
// pixel. Internal to raster/ and the software front ends.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "raster/fixmath.h"
#include "raster/raster.h"

namespace raster_detail {

// Vertices beyond this (1/32 pixel) draw nothing; attributes saturate here.
constexpr int64_t kCoordLimit = int64_t{1} << 24;
constexpr float kAttributeLimit = 16777216.0f;

// Truncation toward zero that cannot trap: NaN gives 0, the rest saturates.
inline int32_t AttributeToInt(float value) {
    if (!(value == value)) return 0;
    value = std::clamp(value, -kAttributeLimit, kAttributeLimit);
    return static_cast<int32_t>(value);
}

inline int64_t SaturateToInt64(double value) {
    if (!(value == value)) return 0;
    if (value >= 9.2e18) return INT64_MAX;
    if (value <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(value);
}

inline int32_t SaturateToInt32(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Attribute slots: u, v, shade, alpha.
constexpr int kU = 0, kV = 1, kShade = 2, kAlpha = 3;
constexpr int kSlots = 4;

struct Corner {
    int64_t x, y;
    int32_t q[kSlots];  // 1/32 units, truncated
};

// The vertices sorted by y into top, middle and bottom, with the parity of
// the permutation (odd: the clockwise test flips).
struct Triangle {
    Corner t, m, b;
    bool odd;
};

// Slots a walk reads, as a mask of 1 << slot; the others load as 0.
constexpr unsigned kSlotUV = 1u << kU | 1u << kV, kSlotShade = 1u << kShade, kSlotAlpha = 1u << kAlpha;

template <unsigned kSlotMask>
inline Corner LoadCorner(const RasterVertex& v) {
    Corner c{v.x, v.y, {}};
    if constexpr ((kSlotMask & kSlotUV) != 0) c.q[kU] = AttributeToInt(v.u), c.q[kV] = AttributeToInt(v.v);
    if constexpr ((kSlotMask & kSlotShade) != 0) c.q[kShade] = AttributeToInt(v.shade);
    if constexpr ((kSlotMask & kSlotAlpha) != 0) c.q[kAlpha] = AttributeToInt(v.opacity);
    return c;
}

inline bool InRange(const RasterVertex& v) {
    return v.x >= -kCoordLimit && v.x <= kCoordLimit && v.y >= -kCoordLimit && v.y <= kCoordLimit;
}

// The order (top, middle, bottom) of three vertices by y, and whether that
// permutation is odd (the clockwise test flips).
inline bool SortOrderByY(int64_t y0, int64_t y1, int64_t y2, int* order) {
    auto set = [order](int t, int m, int b, bool odd) {
        order[0] = t, order[1] = m, order[2] = b;
        return odd;
    };
    if (y0 < y1) {
        if (y2 >= y1) return set(0, 1, 2, false);
        if (y0 < y2) return set(0, 2, 1, true);
        return set(2, 0, 1, false);
    }
    if (y0 < y2) return set(1, 0, 2, true);
    if (y2 < y1) return set(2, 1, 0, true);
    return set(1, 2, 0, false);
}

// False when a vertex is missing or beyond the coordinate limit.
template <unsigned kSlotMask>
inline bool SortByY(const RasterVertex* p0, const RasterVertex* p1, const RasterVertex* p2, Triangle& out) {
    if (!p0 || !p1 || !p2 || !InRange(*p0) || !InRange(*p1) || !InRange(*p2)) return false;
    const RasterVertex* p[3] = {p0, p1, p2};
    int order[3];
    out.odd = SortOrderByY(p0->y, p1->y, p2->y, order);
    out.t = LoadCorner<kSlotMask>(*p[order[0]]);
    out.m = LoadCorner<kSlotMask>(*p[order[1]]);
    out.b = LoadCorner<kSlotMask>(*p[order[2]]);
    return true;
}

// ceil(y / 32): the first pixel row at or below y.
inline int64_t RowAtOrBelow(int64_t y) { return (y + 31) >> 5; }

// A target the members may draw into: rowBytes bytes from one row to the
// next, each row at least width pixels of bytesPerPixel, the whole buffer
// addressable by a 32-bit offset.
inline bool TargetUsable(const RasterTarget& t, int64_t rowBytes, int bytesPerPixel) {
    if (!t.pixels || t.width <= 0 || t.height <= 0) return false;
    if (rowBytes < int64_t{t.width} * bytesPerPixel) return false;
    if (rowBytes * t.height > INT32_MAX) return false;
    if (bytesPerPixel == 2 && (reinterpret_cast<uintptr_t>(t.pixels) & 1)) return false;
    return true;
}

// The channel fields of a 16-bit target as the lit, shaded-flat and table
// members read them: each at most 8 bits, its mask within its bits, and the
// three table sections within a 256-byte row.
struct Channels {
    int32_t mask[3], shift[3];
    int32_t offset[3];  // where each channel's entries start in a table row
};

inline bool ReadChannels(const RasterTarget& t, Channels& c) {
    const int32_t bits[3] = {t.bits1, t.bits2, t.bits3};
    const int32_t masks[3] = {t.mask1, t.mask2, t.mask3};
    const int32_t shifts[3] = {t.shift1, t.shift2, t.shift3};
    int32_t offset = 0;
    for (int k = 0; k < 3; ++k) {
        if (bits[k] < 0 || bits[k] > 8 || shifts[k] < 0 || shifts[k] > 15) return false;
        int64_t field = ((int64_t{1} << bits[k]) - 1) << shifts[k];
        if (masks[k] < 0 || (masks[k] & ~field) != 0) return false;
        c.mask[k] = masks[k];
        c.shift[k] = shifts[k];
        c.offset[k] = offset;
        offset += 1 << bits[k];
    }
    return offset <= 256;
}

// The 16.16 value of an attribute at pixel (column, row), exactly as the
// walks step it from the top vertex: 16.16 steps wrap modulo 2^32, which
// keeps every bit the texel, shade and alpha rules read.
struct Plane {
    uint32_t base;  // the top vertex's value, 16.16
    int32_t dx, dy;  // 16.16 per pixel
    int64_t tx, ty;  // the top vertex, 1/32 pixel

    uint32_t RowValue(int64_t row) const {
        return base + static_cast<uint32_t>(FixMul5Wide(32 * row - ty, dy));
    }
    uint32_t At(uint32_t rowValue, int64_t column) const {
        return rowValue + static_cast<uint32_t>(FixMul5Wide(32 * column - tx, dx));
    }
};

inline Plane FlatPlane(const Corner& top, int slot) {
    return {static_cast<uint32_t>(int64_t{top.q[slot]} * 2048), 0, 0, top.x, top.y};
}

// One edge's 16.16 x at every row from its first: the first row's position
// is exact, then the slope is added once a row.
struct Edge {
    int64_t x0;     // 16.16 at row r0
    int64_t slope;  // 16.16 per row
    int64_t r0;

    int64_t At(int64_t row) const { return x0 + (row - r0) * slope; }
};

inline Edge MakeEdge(const Corner& from, int64_t firstRow, int64_t slope) {
    return {from.x * 2048 + FixMul5Wide(32 * firstRow - from.y, slope), slope, firstRow};
}

inline int64_t CeilColumn(int64_t x) { return (x + 0xFFFF) >> 16; }
inline int64_t FloorColumn(int64_t x) { return x >> 16; }

}  // namespace raster_detail
