/*
 * Clips, scales and converts rectangles of packed pixels, and fills them with one value.
 * BlitPixels builds one Axis per direction, which does all the clipping up front, then picks a
 * pixel rule by the two depths and hands it to Rows. Rows walks the clipped destination and passes
 * each line to Row, so the inner loops need no bounds tests. FillPixels stands apart and does its
 * own clipping.
 */
#include "outside/graphics/blit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "outside/corekit/corekit.h"

namespace graphics {
namespace {

// Rectangles beyond this are refused rather than mapped: it keeps every
// product of the scaling arithmetic inside 64 bits.
constexpr int64_t kCoordLimit = int64_t{1} << 24;

bool Sane(const BufferRect& r) {
    auto ok = [](int v) { return v > -kCoordLimit && v < kCoordLimit; };
    return ok(r.left) && ok(r.top) && ok(r.right) && ok(r.bottom);
}

// One axis of a blit: destination coordinates [from, to) map onto source
// coordinates [sFrom, sTo) by source = sFrom + (d - from) * sn / dn. first
// and last bound the destination coordinates inside the destination whose
// source lies inside the source.
struct Axis {
    int64_t from, dn, sFrom, sn;
    int first = 0, last = 0;

    // Example: destination [0, 8) from source [-1, 3) gives dn = 8 and sn = 4. The lower bound
    // becomes CeilDiv(8, 4) = 2, and Source(2) = -1 + 2 * 4 / 8 = 0 is the first column inside the
    // source.
    Axis(int dFrom, int dTo, int srcFrom, int srcTo, int dstSize, int srcSize)
        : from(dFrom), dn(dTo - dFrom), sFrom(srcFrom), sn(srcTo - srcFrom) {
        // Empty or reversed spans keep first = last = 0, so Count() is 0 and nothing is drawn.
        // CeilDiv also relies on the positive divisor this leaves.
        if (dn <= 0 || sn <= 0) return;
        int64_t lo = std::max<int64_t>(from, 0), hi = std::min<int64_t>(from + dn, dstSize);
        // source >= 0  <=>  (d - from) * sn >= -sFrom * dn
        if (sFrom < 0) lo = std::max(lo, from + CeilDiv(-sFrom * dn, sn));
        // source < srcSize  <=>  (d - from) * sn < (srcSize - sFrom) * dn
        hi = std::min(hi, from + CeilDiv((srcSize - sFrom) * dn, sn));
        if (lo < hi) first = static_cast<int>(lo), last = static_cast<int>(hi);
    }
    // Integer division truncates toward zero, which already rounds a negative quotient up:
    // CeilDiv(7, 4) = 10 / 4 = 2, CeilDiv(-7, 4) = -(7 / 4) = -1.
    static int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -(-a / b); }
    int Count() const { return last - first; }
    bool Scaled() const { return dn != sn; }
    // Meant for d in [first, last): d - from is then not negative, so the division rounds down.
    int Source(int d) const { return static_cast<int>(sFrom + (d - from) * sn / dn); }
};

// Scaled is a template argument, so the unscaled instance doesn't read xs and may be given null.
template <bool Scaled, class In, class Out, class Put>
void Row(const In* s, Out* d, int n, const int* xs, Put put) {
    for (int i = 0; i < n; ++i) put(Scaled ? s[xs[i]] : s[i], d[i]);
}

template <class In, class Out, class Put>
void Rows(const PixelRows& src, const PixelRows& dst, const Axis& ax, const Axis& ay, Put put) {
    // The column map is worked out once per blit and shared by its rows; the vector keeps its
    // capacity between calls on a thread.
    static thread_local std::vector<int> xs;
    int n = ax.Count();
    bool scaled = ax.Scaled();
    if (scaled) {
        xs.resize(n);
        for (int i = 0; i < n; ++i) xs[i] = ax.Source(ax.first + i);
    }
    // xs holds absolute source columns, so a scaled row starts at column 0; an unscaled one starts
    // at its first visible column.
    int sx = scaled ? 0 : ax.Source(ax.first);
    for (int y = ay.first; y < ay.last; ++y) {
        const In* s = reinterpret_cast<const In*>(src.data) + static_cast<size_t>(ay.Source(y)) * src.width + sx;
        Out* d = reinterpret_cast<Out*>(dst.data) + static_cast<size_t>(y) * dst.width + ax.first;
        if (scaled)
            Row<true>(s, d, n, xs.data(), put);
        else
            Row<false>(s, d, n, nullptr, put);
    }
}

}  // namespace

void BlitPixels(const PixelRows& src, BufferRect s, const PixelRows& dst, BufferRect d, const BlitColors& c) {
    if (!src.data || !dst.data) return;
    if (!Sane(s) || !Sane(d)) {
        debug("WARNING: blit rectangle out of range (%d,%d,%d,%d) -> (%d,%d,%d,%d)", s.left, s.top, s.right, s.bottom,
              d.left, d.top, d.right, d.bottom);
        return;
    }
    Axis ax(d.left, d.right, s.left, s.right, dst.width, src.width);
    Axis ay(d.top, d.bottom, s.top, s.bottom, dst.height, src.height);
    if (ax.Count() <= 0 || ay.Count() <= 0) return;

    // Depth pairs without a branch, or lacking the table they convert through, draw nothing.
    if (src.bytes == 1 && dst.bytes == 1) {
        if (c.skip) {
            const uint8_t* skip = c.skip;
            Rows<uint8_t, uint8_t>(src, dst, ax, ay, [skip](uint8_t v, uint8_t& out) {
                if (!skip[v]) out = v;
            });
        } else {
            Rows<uint8_t, uint8_t>(src, dst, ax, ay, [](uint8_t v, uint8_t& out) { out = v; });
        }
    } else if (src.bytes == 1 && dst.bytes == 2 && c.colors) {
        const uint16_t* colors = c.colors;
        if (c.skip) {
            const uint8_t* skip = c.skip;
            Rows<uint8_t, uint16_t>(src, dst, ax, ay, [colors, skip](uint8_t v, uint16_t& out) {
                if (!skip[v]) out = colors[v];
            });
        } else {
            Rows<uint8_t, uint16_t>(src, dst, ax, ay, [colors](uint8_t v, uint16_t& out) { out = colors[v]; });
        }
    } else if (src.bytes == 2 && dst.bytes == 1 && c.nearest) {
        const Palette* palette = c.nearest;
        // The key stays an int here: -1 differs from any uint16_t pixel, so no separate loop
        // without a key is needed.
        int format = c.format16, key = c.key16;
        Rows<uint16_t, uint8_t>(src, dst, ax, ay, [palette, format, key](uint16_t v, uint8_t& out) {
            if (v != key) out = palette->Nearest(v, format);
        });
    } else if (src.bytes == 2 && dst.bytes == 2) {
        if (c.key16 >= 0) {
            auto key = static_cast<uint16_t>(c.key16);
            Rows<uint16_t, uint16_t>(src, dst, ax, ay, [key](uint16_t v, uint16_t& out) {
                if (v != key) out = v;
            });
        } else {
            Rows<uint16_t, uint16_t>(src, dst, ax, ay, [](uint16_t v, uint16_t& out) { out = v; });
        }
    }
}

void FillPixels(const PixelRows& dst, BufferRect r, uint32_t pixel) {
    if (!dst.data) return;
    int left = std::max(r.left, 0), top = std::max(r.top, 0);
    int right = std::min(r.right, dst.width), bottom = std::min(r.bottom, dst.height);
    if (left >= right || top >= bottom) return;
    size_t rowBytes = static_cast<size_t>(right - left) * dst.bytes;
    size_t pitch = static_cast<size_t>(dst.width) * dst.bytes;
    // Example: at width 10 and 2 bytes, a rectangle from left 2, top 1 starts at byte 1 * 20 + 2 *
    // 2 = 24.
    uint8_t* first = dst.data + top * pitch + static_cast<size_t>(left) * dst.bytes;
    if (dst.bytes == 1) {
        std::memset(first, static_cast<uint8_t>(pixel), rowBytes);
    } else {
        std::fill_n(reinterpret_cast<uint16_t*>(first), right - left, static_cast<uint16_t>(pixel));
    }
    // The first row serves as the pattern for the rest. rowBytes is at most the pitch, so source
    // and destination don't overlap.
    for (int y = top + 1; y < bottom; ++y) std::memcpy(first + (y - top) * pitch, first, rowBytes);
}

}  // namespace graphics
