// The 8-bit textured path: one edge set-up over the attributes it
// interpolates, one span walker over the pixel rule and texture size, and
// the filler entries that pair them around a span list on the stack.
//
// The set-up works in double where the arithmetic is floating point (area,
// slopes, gradients), so its results do not depend on the compiler.
#include <cstring>

#include "raster/span8.h"
#include "raster/walkcore.h"

namespace raster_detail {
namespace {

// ---- edge set-up -------------------------------------------------------------------

enum SetupFlags : unsigned {
    kSetupShade = 1,
    kSetupAlpha = 2,
    kSetupDither = 4,   // report the dither level
    kSetupBlendU = 8,   // u limited to 92 (2.875 texels) on the local copies
};

// Leaves room for the dither: 2.875 plus the largest offset, 15/16, is 3.8125, still texel 3, so
// the & 3 in BlendSpan does not wrap it to texel 0.
constexpr int32_t kBlendULimit = 92;

// 16.16 pixels per row, truncated from floating point.
inline int64_t Slope8(int64_t dx, int64_t dy) { return SaturateToInt64(65536.0 * static_cast<double>(dx) / static_cast<double>(dy)); }

// Picks the dither by how far the texture is magnified. The shift leaves 8 fraction bits, so one
// texel per pixel has a squared length of 256 x 256 = 65536. The smaller of the two gradients
// decides: below a quarter texel per pixel (64 x 64 = 4096) gives level 2, below half a texel (128
// x 128 = 16384) level 1, anything steeper level 0.
inline int32_t DitherLevel(const Plane& u, const Plane& v) {
    auto length = [](const Plane& p) {
        int64_t x = p.dx >> 8, y = p.dy >> 8;
        return x * x + y * y;
    };
    int64_t k = std::min(length(u), length(v));
    return k < 4096 ? 2 : k < 16384 ? 1 : 0;
}

// Fills the list with the triangle's spans for one window of kSpanListRows rows from windowTop.
// The result is 0 when this window has nothing to draw, otherwise the walking direction combined
// with the dither level. A 0 says nothing about later windows, since the triangle may start
// further down.
template <unsigned kFlags>
int32_t EdgeSetup(const RasterVertex* p0, const RasterVertex* p1, const RasterVertex* p2, const RasterTarget* target,
                  SpanList* list, int32_t windowTop) {
    if (!target || !list) return 0;
    const RasterTarget& dst = *target;
    if (!TargetUsable(dst, dst.pitch, 1)) return 0;
    Triangle tri;
    constexpr unsigned kSlotMask =
        kSlotUV | ((kFlags & kSetupShade) ? kSlotShade : 0) | ((kFlags & kSetupAlpha) ? kSlotAlpha : 0);
    if (!SortByY<kSlotMask>(p0, p1, p2, tri)) return 0;
    if constexpr (kFlags & kSetupBlendU) {
        // Done before the gradients are taken, so that the u plane runs through the limited corner
        // values. There is no lower limit.
        for (Corner* c : {&tri.t, &tri.m, &tri.b}) c->q[kU] = std::min(c->q[kU], kBlendULimit);
    }
    const Corner &T = tri.t, &M = tri.m, &B = tri.b;

    int64_t r0 = RowAtOrBelow(T.y), rm = RowAtOrBelow(M.y), re = RowAtOrBelow(B.y);
    // Rows run from r0 up to but not including re, so a row lying exactly on the bottom corner is
    // left to the triangle below. Equal values mean that no sample row is crossed.
    if (r0 == re) return 0;
    int64_t dx1 = M.x - T.x, dy1 = M.y - T.y, dx2 = B.x - T.x, dy2 = B.y - T.y;
    // Twice the signed area, in 1/1024 square pixel, divided by 32. With positions within 2^24 the
    // products stay within 2^50, so they are exact both in 64 bits and in double.
    double area = static_cast<double>(dx2 * dy1 - dy2 * dx1) / 32.0;
    // Sorting the corners can reverse their winding, so the sign that counts as facing the viewer
    // depends on tri.odd. Written as negations, both tests also turn away a zero area, which would
    // otherwise be divided by below.
    if (tri.odd ? !(area > 0) : !(area < 0)) return 0;
    // With T (0,0), M (5,5) and B (0,10) the cross product is 0 x 5 - 10 x 5 = -50: the middle
    // corner lies to the right, so the long edge is on the left.
    bool longLeft = area < 0;

    // Clipping only narrows the rows visited. Edges and planes are still anchored at the unclipped
    // corners and evaluated per row, so a triangle split over several windows keeps the same
    // pixels.
    int64_t first = std::max<int64_t>({r0, 0, windowTop});
    int64_t end = std::min<int64_t>({re, dst.height, int64_t{windowTop} + kSpanListRows});
    if (first >= end) return 0;

    constexpr int kUsed[] = {kU, kV, kShade, kAlpha};
    constexpr bool kInterpolated[] = {true, true, (kFlags & kSetupShade) != 0, (kFlags & kSetupAlpha) != 0};
    Plane planes[kSlots];
    int64_t extent = std::max({T.x, M.x, B.x}) - std::min({T.x, M.x, B.x});
    double e = static_cast<double>(std::max(extent, dy2));
    // Slivers keep the flat value of the top corner, because dividing by a tiny area would give
    // wild gradients. The floor of 16 is a quarter of a square pixel; the second term takes over
    // once the triangle is more than 16 pixels long. At 32 pixels, e is 1024 and the limit 1024 x
    // 1024 / 16384 = 64, one square pixel.
    bool gradients = std::fabs(area) >= std::max(16.0, e * e / 16384.0);
    // Turns the cross products into 16.16 steps per pixel: area already holds a division by 32,
    // and 65536 / 32 is 2048. An attribute that grows by one texel per pixel comes out as 65536.
    double scale = 2048.0 / area;
    for (int i = 0; i < kSlots; ++i) {
        int s = kUsed[i];
        planes[i] = FlatPlane(T, s);
        if (!kInterpolated[i] || !gradients) continue;
        int64_t dq1 = int64_t{M.q[s]} - T.q[s], dq2 = int64_t{B.q[s]} - T.q[s];
        planes[i].dx = SaturateToInt32(scale * static_cast<double>(dq2 * dy1 - dy2 * dq1));
        planes[i].dy = SaturateToInt32(scale * static_cast<double>(dx2 * dq1 - dq2 * dx1));
    }
    int32_t level = 0;
    // A sliver's flat planes have zero gradients, which DitherLevel would take for the strongest
    // magnification, so level 0 is forced.
    if constexpr (kFlags & kSetupDither) level = gradients ? DitherLevel(planes[kU], planes[kV]) : 0;

    Edge longEdge = MakeEdge(T, r0, Slope8(dx2, dy2));
    Edge upper{}, lower{};
    // The short side has two edges: upper serves rows r0 to rm - 1, lower rows rm to re - 1. Each
    // is built only if it has a row, which also keeps its height in Slope8 above zero. A triangle
    // with a flat top has no upper edge.
    if (rm > r0) upper = MakeEdge(T, r0, Slope8(dx1, dy1));
    if (re > rm) lower = MakeEdge(M, rm, Slope8(B.x - M.x, B.y - M.y));

    list->first = static_cast<int32_t>(first);
    list->last = static_cast<int32_t>(end - 1);
    list->dudx = planes[kU].dx;
    list->dvdx = planes[kV].dx;
    list->dshadedx = planes[kShade].dx;
    list->dalphadx = planes[kAlpha].dx;
    int64_t width = dst.width;
    for (int64_t r = first; r < end; ++r) {
        int64_t xl = longEdge.At(r), xs = r < rm ? upper.At(r) : lower.At(r);
        // Every span starts on the long edge and ends on the short side, so one direction holds
        // for the whole triangle. Both end columns belong to the span.
        int64_t cl = CeilColumn(longLeft ? xl : xs), cr = FloorColumn(longLeft ? xs : xl);
        // Clamped one beyond the target at most, so that an empty span stays
        // empty and its offsets stay small.
        int64_t start = longLeft ? std::clamp<int64_t>(cl, 0, width) : std::clamp<int64_t>(cr, -1, width - 1);
        // Columns 700 to 720 on a target 640 wide become start 640 and stop 639, which the walker
        // skips as empty.
        int64_t stop = longLeft ? std::clamp<int64_t>(cr, -1, width - 1) : std::clamp<int64_t>(cl, 0, width);
        SpanRow& row = list->rows[r - first];
        // Stored as offsets from the first pixel of the target. SpanWalk subtracts the same r *
        // pitch to get the columns back, so it must be given the target used here.
        int64_t base = r * dst.pitch;
        row.start = static_cast<int32_t>(base + start);
        row.end = static_cast<int32_t>(base + stop);
        int32_t* values[kSlots] = {&row.u, &row.v, &row.shade, &row.alpha};
        // Values are taken at the clamped start column, so a span cut by the target's side begins
        // with the values that belong to its first visible pixel. Slots that are not interpolated
        // are stored as 0.
        for (int i = 0; i < kSlots; ++i) {
            *values[i] = kInterpolated[i] ? static_cast<int32_t>(planes[i].At(planes[i].RowValue(r), start)) : 0;
        }
    }
    return (longLeft ? kSpanRightwards : kSpanLeftwards) | level;
}

// ---- span walker ---------------------------------------------------------------------

// What a rule reads of a pixel's values; the walk steps only those.
enum Reads : unsigned { kReadsU = 1, kReadsV = 2, kReadsShade = 4, kReadsAlpha = 8 };

// The values of one pixel and the steps to the next, rightwards.
struct Steps {
    // Unsigned, so that stepping wraps modulo 2^32 instead of overflowing. A negative step works
    // as its two's complement: 0xFFFF0000 moves back by one texel.
    uint32_t u, v, shade, alpha;
    uint32_t du, dv, dshade, dalpha;
    template <unsigned kReads>
    void Advance() {
        if constexpr ((kReads & kReadsU) != 0) u += du;
        if constexpr ((kReads & kReadsV) != 0) v += dv;
        if constexpr ((kReads & kReadsShade) != 0) shade += dshade;
        if constexpr ((kReads & kReadsAlpha) != 0) alpha += dalpha;
    }
};

// LW and LH are the base-2 logarithms of the texture size. Index drops the 16 fraction bits and
// wraps each coordinate at the size, so it stays inside the texture for any input. At 64x32, u =
// 70.5 and v = 33 give column 6 of row 1, index 70; u = -1 gives column 63.
template <int LW, int LH>
struct Texture {
    static constexpr uint32_t kUMask = (1u << LW) - 1;
    static constexpr uint32_t kVMask = (1u << LH) - 1;
    static uint32_t Index(uint32_t u, uint32_t v) { return (((v >> 16) & kVMask) << LW) | ((u >> 16) & kUMask); }
};

// Ordered dither offsets in 16.16, indexed [row][column].
constexpr uint32_t Sixteenths(int n) { return 0x1000u * static_cast<uint32_t>(n); }
// Every offset in these matrices is below one texel, so along each axis a pixel shows either its
// own texel or the next one.
constexpr uint32_t kDither2[2][2] = {{Sixteenths(0), Sixteenths(8)}, {Sixteenths(4), Sixteenths(12)}};
constexpr uint32_t kDither4[4][4] = {{Sixteenths(15), Sixteenths(7), Sixteenths(13), Sixteenths(5)},
                                     {Sixteenths(3), Sixteenths(11), Sixteenths(1), Sixteenths(9)},
                                     {Sixteenths(12), Sixteenths(4), Sixteenths(14), Sixteenths(6)},
                                     {Sixteenths(0), Sixteenths(8), Sixteenths(2), Sixteenths(10)}};
constexpr uint32_t kBlendDither4[4][4] = {{Sixteenths(15), Sixteenths(2), Sixteenths(8), Sixteenths(5)},
                                          {Sixteenths(3), Sixteenths(14), Sixteenths(4), Sixteenths(9)},
                                          {Sixteenths(12), Sixteenths(1), Sixteenths(11), Sixteenths(6)},
                                          {Sixteenths(0), Sixteenths(13), Sixteenths(7), Sixteenths(10)}};

// No dither, the 2x2 matrix or a 4x4 one. The offset follows the pixel's
// column, which is its address when rows start on 4-byte boundaries; the
// column keeps results independent of the buffer's alignment.
enum class DitherKind { kNone, k2x2, k4x4, kBlend4x4 };

template <DitherKind kKind>
struct Dither {
    static uint32_t At(int64_t row, int64_t column) {
        if constexpr (kKind == DitherKind::k2x2) return kDither2[row & 1][column & 1];
        else if constexpr (kKind == DitherKind::k4x4) return kDither4[row & 3][column & 3];
        else if constexpr (kKind == DitherKind::kBlend4x4) return kBlendDither4[row & 3][column & 3];
        else return 0;
    }
};
using NoDither = Dither<DitherKind::kNone>;
using Dither2x2 = Dither<DitherKind::k2x2>;
using Dither4x4 = Dither<DitherKind::k4x4>;
using BlendDither4x4 = Dither<DitherKind::kBlend4x4>;

// Two 5-6-5 colours added with each channel saturating, so the sum stays a
// colour the colour-index table holds.
inline uint32_t AddSaturating565(uint32_t a, uint32_t b) {
    // Without the limits a channel would carry into its neighbour, and red would carry past bit 15
    // and index beyond 65536 entries. Red 20 + 15 gives 31, not 35.
    uint32_t r = std::min((a >> 11) + (b >> 11), 31u);
    uint32_t g = std::min(((a >> 5) & 63) + ((b >> 5) & 63), 63u);
    uint32_t bl = std::min((a & 31) + (b & 31), 31u);
    return r << 11 | g << 5 | bl;
}

// The filler's single table argument appears here under two types, light and shade16. Each rule's
// Ready tests just the pointers that its Write reads.
struct Tables {
    const uint8_t* texels;
    const uint8_t* light;     // 8-bit light table
    const uint16_t* shade16;  // 16-bit shade table
    const uint8_t* colourIndex;
};

// Pixel rules of the span families: Write stores one pixel or leaves it.
template <int LW, int LH, class D, bool kKeyed>
struct UnlitSpan : Texture<LW, LH> {
    static constexpr unsigned kReads = kReadsU | kReadsV;
    static bool Ready(const Tables& t) { return t.texels; }
    static void Write(const Tables& t, uint8_t* p, const Steps& s, int64_t row, int64_t column) {
        uint32_t d = D::At(row, column);
        // The offset is added to a copy for this pixel and does not enter the stepped values, so
        // it cannot build up along the row. In the keyed form texel 0 leaves the target as it is.
        uint8_t texel = t.texels[Texture<LW, LH>::Index(s.u + d, s.v + d)];
        if (!kKeyed || texel) *p = texel;
    }
};

template <int LW, int LH, bool kKeyed>
struct LitSpan : Texture<LW, LH> {
    static constexpr unsigned kReads = kReadsU | kReadsV | kReadsShade;
    static bool Ready(const Tables& t) { return t.texels && t.light; }
    static void Write(const Tables& t, uint8_t* p, const Steps& s, int64_t, int64_t) {
        uint8_t texel = t.texels[Texture<LW, LH>::Index(s.u, s.v)];
        // The whole part of shade picks one of 16 rows: shade 3.5 and texel 10 read entry 3 x 256
        // + 10 = 778. The key test looks at the texel before lighting, so a lit result of 0 is
        // still written.
        if (!kKeyed || texel) *p = t.light[((s.shade >> 16) & 15) * 256 + texel];
    }
};

template <int LW, int LH>
struct TranslucentSpan : Texture<LW, LH> {
    static constexpr unsigned kReads = kReadsU | kReadsV | kReadsShade | kReadsAlpha;
    static bool Ready(const Tables& t) { return t.texels && t.shade16 && t.colourIndex; }
    static void Write(const Tables& t, uint8_t* p, const Steps& s, int64_t, int64_t) {
        uint8_t texel = t.texels[Texture<LW, LH>::Index(s.u, s.v)];
        if (!texel) return;
        int32_t alpha = static_cast<int32_t>(s.alpha), shade = static_cast<int32_t>(s.shade);
        // Both factors keep 8 fraction bits, so the shift by 20 removes 16 of them and divides by
        // 16 more: the level is alpha x shade / 16. Alpha 128 and shade 8 give row 64 for the
        // texel, while the pixel already there uses row 255 - 128 = 127. The product is taken in
        // 64 bits because each factor may reach 2^23, and the masks keep both rows inside the
        // table.
        int64_t level = ((int64_t{alpha >> 8} * (shade >> 8)) >> 20) & 255;
        int32_t keep = (255 - (alpha >> 16)) & 255;
        uint32_t colour = AddSaturating565(t.shade16[level * 256 + texel], t.shade16[keep * 256 + *p]);
        *p = t.colourIndex[colour];
    }
};

// Uses the texels as a strip of four, picked by u alone. Alpha weighs the texel and 255 - alpha
// the pixel already there: alpha 100 reads rows 100 and 155. The two colours are added and the sum
// is turned back into a palette index.
template <class D>
struct BlendSpan {
    static constexpr unsigned kReads = kReadsU | kReadsAlpha;
    static bool Ready(const Tables& t) { return t.texels && t.shade16 && t.colourIndex; }
    static void Write(const Tables& t, uint8_t* p, const Steps& s, int64_t row, int64_t column) {
        uint8_t texel = t.texels[((s.u + D::At(row, column)) >> 16) & 3];
        if (!texel) return;
        int32_t a = static_cast<int32_t>(s.alpha) >> 16;
        uint32_t colour = AddSaturating565(t.shade16[((255 - a) & 255) * 256 + *p], t.shade16[(a & 255) * 256 + texel]);
        *p = t.colourIndex[colour];
    }
};

// Draws the rows of one list with the given pixel rule. The list and the target are checked again
// here because the span routines can also be called without Entry. The result is 0 whether or not
// anything was drawn.
template <class Rule>
int32_t SpanWalk(const SpanList* list, int32_t direction, const RasterTarget* target, const void* texels,
                 const void* table, const void* extra) {
    if (!list || !target || !TargetUsable(*target, target->pitch, 1)) return 0;
    Tables t{static_cast<const uint8_t*>(texels), static_cast<const uint8_t*>(table),
             static_cast<const uint16_t*>(table), static_cast<const uint8_t*>(extra)};
    if (!Rule::Ready(t)) return 0;
    const RasterTarget& dst = *target;
    int64_t first = list->first, last = list->last;
    // Keeps both the row index and the list index within bounds: the rows must lie on the target,
    // and the list holds no more than kSpanListRows of them.
    if (first > last || first < 0 || last >= dst.height || last - first >= kSpanListRows) return 0;
    Steps s{};
    s.du = static_cast<uint32_t>(list->dudx);
    s.dv = static_cast<uint32_t>(list->dvdx);
    s.dshade = static_cast<uint32_t>(list->dshadedx);
    s.dalpha = static_cast<uint32_t>(list->dalphadx);
    for (int64_t r = first; r <= last; ++r) {
        const SpanRow& row = list->rows[r - first];
        int64_t base = r * dst.pitch;
        int64_t column = row.start - base, stop = row.end - base;
        // The set-up leaves an empty span with its ends crossed; which way round depends on the
        // direction.
        if (direction ? column > stop : column < stop) continue;
        // A row off its own line of the target is not ours to write.
        if (std::min(column, stop) < 0 || std::max(column, stop) >= dst.width) continue;
        s.u = static_cast<uint32_t>(row.u);
        s.v = static_cast<uint32_t>(row.v);
        s.shade = static_cast<uint32_t>(row.shade);
        s.alpha = static_cast<uint32_t>(row.alpha);
        int64_t n = direction ? stop - column + 1 : column - stop + 1;
        int64_t left = direction ? column : stop;
        if (!direction) {
            // A leftward row walks rightwards from its last pixel, whose
            // values are the start's less n - 1 steps (the same bits modulo
            // 2^32).
            uint32_t back = static_cast<uint32_t>(n - 1);
            // For a row from column 9 leftwards to column 5, n is 5 and back is 4, so u becomes
            // its value at column 5.
            s.u -= back * s.du;
            s.v -= back * s.dv;
            s.shade -= back * s.dshade;
            s.alpha -= back * s.dalpha;
        }
        uint8_t* line = dst.pixels + base;
        // The column goes to the rule along with the address, since the dither follows the column.
        for (int64_t i = 0; i < n; ++i) {
            Rule::Write(t, line + left + i, s, r, left + i);
            s.template Advance<Rule::kReads>();
        }
    }
    return 0;
}

// ---- entries ----------------------------------------------------------------------------

using Setup = int32_t (*)(VEX_RASTER_SETUP_PARAMS);

// Sets up and fills each window of rows in turn; spans[level] serves the
// dither level the set-up reports.
int32_t Entry(Setup setup, const SpanRoutine (&spans)[3], const RasterVertex* p0, const RasterVertex* p1,
              const RasterVertex* p2, const RasterTarget* target, const void* texels, const void* table,
              const void* extra) {
    if (!target || target->height <= 0) return 0;
    // One list serves all windows; a successful set-up overwrites it before the span routine reads
    // it.
    SpanList list;
    for (int64_t top = 0; top < target->height; top += kSpanListRows) {
        int32_t flags = setup(p0, p1, p2, target, &list, static_cast<int32_t>(top));
        // Goes on rather than stopping, because windows above the triangle report 0 as well. A
        // leftward result must therefore be nonzero even at dither level 0.
        if (!flags) continue;
        // The low two bits hold the level, so the direction flags have to stay clear of them. The
        // limit of 2 keeps the index inside the three routines.
        spans[std::min(flags & 3, 2)](&list, flags & kSpanRightwards, target, texels, table, extra);
    }
    return 0;
}

// VEX_RASTER_DEFINE_SPAN finds these by pasting Rule onto the family name, so an alias must keep
// the exact name of its span family.
template <int LW, int LH> using Span8UnlitOpaqueRule = UnlitSpan<LW, LH, NoDither, false>;
template <int LW, int LH> using Span8UnlitKeyedRule = UnlitSpan<LW, LH, NoDither, true>;
template <int LW, int LH> using Span8LitOpaqueRule = LitSpan<LW, LH, false>;
template <int LW, int LH> using Span8LitKeyedRule = LitSpan<LW, LH, true>;
template <int LW, int LH> using Span8TranslucentRule = TranslucentSpan<LW, LH>;
template <int LW, int LH> using Span8Dither2Rule = UnlitSpan<LW, LH, Dither2x2, false>;
template <int LW, int LH> using Span8Dither4Rule = UnlitSpan<LW, LH, Dither4x4, false>;

}  // namespace
}  // namespace raster_detail

int32_t EdgeSetupUnlit(VEX_RASTER_SETUP_PARAMS) { return raster_detail::EdgeSetup<0>(v0, v1, v2, target, list, windowTop); }
int32_t EdgeSetupDither(VEX_RASTER_SETUP_PARAMS) {
    return raster_detail::EdgeSetup<raster_detail::kSetupDither>(v0, v1, v2, target, list, windowTop);
}
int32_t EdgeSetupLit(VEX_RASTER_SETUP_PARAMS) {
    return raster_detail::EdgeSetup<raster_detail::kSetupShade>(v0, v1, v2, target, list, windowTop);
}
int32_t EdgeSetupTranslucent(VEX_RASTER_SETUP_PARAMS) {
    return raster_detail::EdgeSetup<raster_detail::kSetupShade | raster_detail::kSetupAlpha>(v0, v1, v2, target, list,
                                                                                             windowTop);
}
// The v gradient still takes part in choosing the dither level, although BlendSpan does not read
// v.
int32_t EdgeSetupBlend(VEX_RASTER_SETUP_PARAMS) {
    using namespace raster_detail;
    return EdgeSetup<kSetupAlpha | kSetupDither | kSetupBlendU>(v0, v1, v2, target, list, windowTop);
}

#define VEX_RASTER_SPAN_ARGS list, direction, target, texels, table, extra
// Gives each family and size an ordinary function around the template, whose address fits the
// SpanRoutine arrays of the entries.
#define VEX_RASTER_DEFINE_SPAN(family, size, lw, lh)                                            \
    int32_t family##size(VEX_RASTER_SPAN_PARAMS) {                                              \
        return raster_detail::SpanWalk<raster_detail::family##Rule<lw, lh>>(VEX_RASTER_SPAN_ARGS); \
    }
#define VEX_RASTER_DEFINE_SPAN_FAMILY(family, sizes) sizes(VEX_RASTER_DEFINE_SPAN, family)
VEX_RASTER_SPAN_FAMILIES(VEX_RASTER_DEFINE_SPAN_FAMILY)

int32_t Span8Blend(VEX_RASTER_SPAN_PARAMS) {
    return raster_detail::SpanWalk<raster_detail::BlendSpan<raster_detail::NoDither>>(VEX_RASTER_SPAN_ARGS);
}
int32_t Span8Blend2(VEX_RASTER_SPAN_PARAMS) {
    return raster_detail::SpanWalk<raster_detail::BlendSpan<raster_detail::Dither2x2>>(VEX_RASTER_SPAN_ARGS);
}
// Level 2 uses the blend's own 4x4 matrix, not the one of the Span8Dither4 routines.
int32_t Span8Blend4(VEX_RASTER_SPAN_PARAMS) {
    return raster_detail::SpanWalk<raster_detail::BlendSpan<raster_detail::BlendDither4x4>>(VEX_RASTER_SPAN_ARGS);
}

// Entries: the set-up and the span routine for each dither level.
#define VEX_RASTER_ARGS v0, v1, v2, target, texels, table, extra
// The order of the three routines is the dither level, 0 to 2. Set-ups without kSetupDither report
// level 0, so the families that do not dither name the same routine three times just to fill the
// array.
#define VEX_RASTER_DEFINE_ENTRY(name, setup, plain, level1, level2) \
    int32_t name(VEX_RASTER_FILLER_PARAMS) {                         \
        static constexpr SpanRoutine kSpans[3] = {plain, level1, level2}; \
        return raster_detail::Entry(setup, kSpans, VEX_RASTER_ARGS);  \
    }
#define VEX_RASTER_DEFINE_UNLIT(family, size, lw, lh) \
    VEX_RASTER_DEFINE_ENTRY(family##size, EdgeSetupUnlit, Span8UnlitOpaque##size, Span8UnlitOpaque##size, Span8UnlitOpaque##size)
#define VEX_RASTER_DEFINE_KEYED(family, size, lw, lh) \
    VEX_RASTER_DEFINE_ENTRY(family##size, EdgeSetupUnlit, Span8UnlitKeyed##size, Span8UnlitKeyed##size, Span8UnlitKeyed##size)
#define VEX_RASTER_DEFINE_LIT(family, size, lw, lh) \
    VEX_RASTER_DEFINE_ENTRY(family##size, EdgeSetupLit, Span8LitOpaque##size, Span8LitOpaque##size, Span8LitOpaque##size)
#define VEX_RASTER_DEFINE_LIT_KEYED(family, size, lw, lh) \
    VEX_RASTER_DEFINE_ENTRY(family##size, EdgeSetupLit, Span8LitKeyed##size, Span8LitKeyed##size, Span8LitKeyed##size)
#define VEX_RASTER_DEFINE_TRANSLUCENT(family, size, lw, lh)                                              \
    VEX_RASTER_DEFINE_ENTRY(family##size, EdgeSetupTranslucent, Span8Translucent##size, Span8Translucent##size, \
                            Span8Translucent##size)
// Level 0 uses the plain opaque routine, so a texture that is not magnified enough is drawn
// without dither.
#define VEX_RASTER_DEFINE_DITHER(family, size, lw, lh) \
    VEX_RASTER_DEFINE_ENTRY(family##size, EdgeSetupDither, Span8UnlitOpaque##size, Span8Dither2##size, Span8Dither4##size)

// These size lists must match the ones in VEX_RASTER_TEXTURED_FAMILIES: the lookup table takes the
// address of every filler declared there, so a size left out here fails at link time.
VEX_RASTER_SIZES12(VEX_RASTER_DEFINE_UNLIT, TexTri8UnlitOpaque)
VEX_RASTER_SIZES12(VEX_RASTER_DEFINE_KEYED, TexTri8UnlitKeyed)
VEX_RASTER_SIZES12(VEX_RASTER_DEFINE_LIT, TexTri8LitOpaque)
VEX_RASTER_SIZES12(VEX_RASTER_DEFINE_LIT_KEYED, TexTri8LitKeyed)
VEX_RASTER_SIZES12(VEX_RASTER_DEFINE_TRANSLUCENT, TexTri8Translucent)
VEX_RASTER_SIZES_DITHER(VEX_RASTER_DEFINE_DITHER, TexTri8Dither)
VEX_RASTER_DEFINE_ENTRY(BlendTri8, EdgeSetupBlend, Span8Blend, Span8Blend2, Span8Blend4)
