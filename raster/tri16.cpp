// The one-pass triangle walk of the 16-bit members and of the flat,
// shaded-flat and table members of both depths: sort, rows, area term and
// facing, gradients with the sliver rule, exact edge columns, and one span
// per row handed to the member's pixel rule.
//
// Every value at a pixel equals the top vertex's value stepped by whole
// gradients (Plane), so spans run left to right whichever side the long
// edge is on, and a clipped span starts from its first pixel on the target.
#include <cstring>

#include "raster/fillers.h"
#include "raster/walkcore.h"

namespace raster_detail {
namespace {

// ---- pixel rules ---------------------------------------------------------------
// Each rule reads its data once per call (Prepare, false: draw nothing) and
// fills count pixels from row + column with the values at that pixel. Fill
// takes its tables into locals first: a pixel store may alias a member.

struct Values {
    uint32_t u, v, shade;
    int32_t du, dv, dshade;
};

template <int LW, int LH>
struct TexelAddress {
    static constexpr uint32_t kUMask = (1u << LW) - 1;
    static constexpr uint32_t kVMask = (1u << LH) - 1;
    static uint32_t Index(uint32_t u, uint32_t v) { return (((v >> 16) & kVMask) << LW) | ((u >> 16) & kUMask); }
};

enum class Pitch { kBytes, kPixels };

template <int kBytesPerPixel, Pitch kPitch, bool kU, bool kShade>
struct RuleBase {
    static constexpr int kBytes = kBytesPerPixel;
    static constexpr Pitch kPitchUnit = kPitch;
    static constexpr bool kHasUV = kU;
    static constexpr bool kHasShade = kShade;
};

// Texels through the 16-bit palette; keyed: texel 0 leaves the pixel.
template <int LW, int LH, bool kKeyed>
struct Unlit16 : RuleBase<2, Pitch::kBytes, true, false>, TexelAddress<LW, LH> {
    const uint8_t* texels;
    const uint16_t* palette;
    bool Prepare(const RasterTarget&, const void* t, const void*, const void* extra) {
        texels = static_cast<const uint8_t*>(t);
        palette = static_cast<const uint16_t*>(extra);
        return texels && palette;
    }
    void Fill(uint8_t* row, int64_t column, int64_t count, Values q) const {
        uint16_t* out = reinterpret_cast<uint16_t*>(row) + column;
        const uint8_t* texels = this->texels;
        const uint16_t* palette = this->palette;
        for (int64_t i = 0; i < count; ++i) {
            uint8_t texel = texels[this->Index(q.u, q.v)];
            if (!kKeyed || texel) out[i] = palette[texel];
            q.u += q.du;
            q.v += q.dv;
        }
    }
};

// A 16-bit colour with each channel scaled through a light table row.
inline uint16_t LightPixel(const Channels& c, const uint8_t* row, uint32_t colour) {
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
        uint32_t value = (colour & static_cast<uint32_t>(c.mask[k])) >> c.shift[k];
        out |= uint32_t{row[c.offset[k] + value]} << c.shift[k];
    }
    return static_cast<uint16_t>(out);
}

// The display's own 5-6-5 layout with its masks and offsets built in: the
// same result as LightPixel for those channels, at a lower cost a pixel.
inline bool Is565(const Channels& c) {
    return c.mask[0] == 0xF800 && c.shift[0] == 11 && c.mask[1] == 0x07E0 && c.shift[1] == 5 && c.mask[2] == 0x001F &&
           c.shift[2] == 0 && c.offset[1] == 32 && c.offset[2] == 96;
}

inline uint16_t LightPixel565(const uint8_t* row, uint32_t colour) {
    return static_cast<uint16_t>(uint32_t{row[colour >> 11]} << 11 | uint32_t{row[32 + ((colour >> 5) & 63)]} << 5 |
                                 row[96 + (colour & 31)]);
}

inline const uint8_t* LightRow(const uint8_t* table, uint32_t shade) { return table + 256 * ((shade >> 16) & 0xFF); }

template <int LW, int LH, bool kKeyed>
struct Lit16 : RuleBase<2, Pitch::kBytes, true, true>, TexelAddress<LW, LH> {
    const uint8_t* texels;
    const uint8_t* light;
    const uint16_t* palette;
    Channels channels;
    bool Prepare(const RasterTarget& target, const void* t, const void* table, const void* extra) {
        texels = static_cast<const uint8_t*>(t);
        light = static_cast<const uint8_t*>(table);
        palette = static_cast<const uint16_t*>(extra);
        if (!texels || !light || !palette || !ReadChannels(target, channels)) return false;
        is565 = Is565(channels);
        return true;
    }
    bool is565;
    void Fill(uint8_t* row, int64_t column, int64_t count, Values q) const {
        if (is565) FillWith<true>(row, column, count, q);
        else FillWith<false>(row, column, count, q);
    }
    template <bool k565>
    void FillWith(uint8_t* row, int64_t column, int64_t count, Values q) const {
        uint16_t* out = reinterpret_cast<uint16_t*>(row) + column;
        const uint8_t* texels = this->texels;
        const uint8_t* light = this->light;
        const uint16_t* palette = this->palette;
        for (int64_t i = 0; i < count; ++i) {
            uint8_t texel = texels[this->Index(q.u, q.v)];
            if (!kKeyed || texel) {
                const uint8_t* levelRow = LightRow(light, q.shade);
                out[i] = k565 ? LightPixel565(levelRow, palette[texel]) : LightPixel(channels, levelRow, palette[texel]);
            }
            q.u += q.du;
            q.v += q.dv;
            q.shade += q.dshade;
        }
    }
};

// Texels that are already target pixels; the pitch counts pixels.
template <int LW, int LH>
struct Direct16 : RuleBase<2, Pitch::kPixels, true, false>, TexelAddress<LW, LH> {
    const uint16_t* texels;
    bool Prepare(const RasterTarget&, const void* t, const void*, const void*) {
        texels = static_cast<const uint16_t*>(t);
        return texels;
    }
    void Fill(uint8_t* row, int64_t column, int64_t count, Values q) const {
        uint16_t* out = reinterpret_cast<uint16_t*>(row) + column;
        const uint16_t* texels = this->texels;
        for (int64_t i = 0; i < count; ++i) {
            out[i] = texels[this->Index(q.u, q.v)];
            q.u += q.du;
            q.v += q.dv;
        }
    }
};

// One colour lit per pixel; the table member also needs byte s of the
// table's first row to be nonzero.
template <bool kTable>
struct ShadedFlat16 : RuleBase<2, Pitch::kBytes, false, true> {
    const uint8_t* light;
    uint16_t colour;
    Channels channels;
    // The colour's channel values, each already at its place in a table row.
    int32_t entry[3];
    bool Prepare(const RasterTarget& target, const void*, const void* table, const void* extra) {
        light = static_cast<const uint8_t*>(table);
        if (!light || !extra || !ReadChannels(target, channels)) return false;
        std::memcpy(&colour, extra, sizeof colour);
        for (int k = 0; k < 3; ++k) entry[k] = channels.offset[k] + ((colour & channels.mask[k]) >> channels.shift[k]);
        return true;
    }
    void Fill(uint8_t* row, int64_t column, int64_t count, Values q) const {
        uint16_t* out = reinterpret_cast<uint16_t*>(row) + column;
        const uint8_t* light = this->light;
        const int32_t e0 = entry[0], e1 = entry[1], e2 = entry[2];
        const int32_t s0 = channels.shift[0], s1 = channels.shift[1], s2 = channels.shift[2];
        for (int64_t i = 0; i < count; ++i) {
            uint32_t level = (q.shade >> 16) & 0xFF;
            const uint8_t* levelRow = light + 256 * level;
            if (!kTable || light[level])
                out[i] = static_cast<uint16_t>(uint32_t{levelRow[e0]} << s0 | uint32_t{levelRow[e1]} << s1 |
                                               uint32_t{levelRow[e2]} << s2);
            q.shade += q.dshade;
        }
    }
};

// The ramp entry at the shade level modulo 16; the table member leaves
// pixels whose entry is 0.
template <bool kTable>
struct ShadedFlat8 : RuleBase<1, Pitch::kBytes, false, true> {
    const uint8_t* ramp;
    bool Prepare(const RasterTarget&, const void*, const void* table, const void*) {
        ramp = static_cast<const uint8_t*>(table);
        return ramp;
    }
    void Fill(uint8_t* row, int64_t column, int64_t count, Values q) const {
        uint8_t* out = row + column;
        const uint8_t* ramp = this->ramp;
        for (int64_t i = 0; i < count; ++i) {
            uint8_t index = ramp[(q.shade >> 16) & 15];
            if (!kTable || index) out[i] = index;
            q.shade += q.dshade;
        }
    }
};

// Flat fills: no values; the colour is read once.
struct Flat16 : RuleBase<2, Pitch::kBytes, false, false> {
    uint16_t colour;
    bool Prepare(const RasterTarget&, const void*, const void*, const void* extra) {
        if (!extra) return false;
        std::memcpy(&colour, extra, sizeof colour);
        return true;
    }
    void Fill(uint8_t* row, int64_t column, int64_t count, Values) const {
        // Eight pixels a store, as a memset would: the first and last eight
        // unaligned (overlapping the aligned run between them), so no span
        // walks its ends pixel by pixel. The colour in a local, as a store of
        // it could otherwise be the colour.
        uint16_t* out = reinterpret_cast<uint16_t*>(row) + column;
        const uint16_t c = colour;
        if (count < 8) {
            for (int64_t i = 0; i < count; ++i) out[i] = c;
            return;
        }
        uint16_t block[8] = {c, c, c, c, c, c, c, c};
        std::memcpy(out, block, sizeof block);
        std::memcpy(out + count - 8, block, sizeof block);
        int64_t i = int64_t((16 - (reinterpret_cast<uintptr_t>(out) & 15)) & 15) / 2;
        for (; i + 8 <= count; i += 8) std::memcpy(out + i, block, sizeof block);
    }
};

struct Flat8 : RuleBase<1, Pitch::kBytes, false, false> {
    uint8_t index;
    bool Prepare(const RasterTarget&, const void*, const void*, const void* extra) {
        if (!extra) return false;
        index = *static_cast<const uint8_t*>(extra);
        return true;
    }
    void Fill(uint8_t* row, int64_t column, int64_t count, Values) const {
        std::memset(row + column, index, static_cast<size_t>(count));
    }
};

// ---- the walk ------------------------------------------------------------------------

// 16.16 pixels per row. Up to 1024 rows the slope comes from the truncated
// reciprocal 0x200000 / dy (with the product kept in 64 bits), as it always
// has; past that the reciprocal loses its precision (to 0 at 65536 rows),
// so taller edges take the exact quotient.
constexpr int64_t kReciprocalSlopeLimit = 1024 * 32;
inline int64_t Slope16(int64_t dx, int64_t dy) {
    return dy <= kReciprocalSlopeLimit ? FixMul5Wide(dx, 0x200000 / dy) : dx * 65536 / dy;
}

template <class Rule>
int32_t Walk(const RasterVertex* p0, const RasterVertex* p1, const RasterVertex* p2, const RasterTarget* target,
             const void* texels, const void* table, const void* extra) {
    if (!target) return 0;
    const RasterTarget& dst = *target;
    int64_t rowBytes = Rule::kPitchUnit == Pitch::kPixels ? int64_t{dst.pitch} * 2
                       : Rule::kBytes == 2                ? int64_t{dst.pitch >> 1} * 2
                                                          : int64_t{dst.pitch};
    if (!TargetUsable(dst, rowBytes, Rule::kBytes)) return 0;
    Triangle tri;
    constexpr unsigned kSlotMask = (Rule::kHasUV ? kSlotUV : 0) | (Rule::kHasShade ? kSlotShade : 0);
    if (!SortByY<kSlotMask>(p0, p1, p2, tri)) return 0;
    const Corner &T = tri.t, &M = tri.m, &B = tri.b;

    int64_t r0 = RowAtOrBelow(T.y), rm = RowAtOrBelow(M.y), re = RowAtOrBelow(B.y);
    if (r0 == re) return 0;
    int64_t dx1 = M.x - T.x, dy1 = M.y - T.y, dx2 = B.x - T.x, dy2 = B.y - T.y;
    int64_t d = FixMul5Wide(dx2, dy1) - FixMul5Wide(dy2, dx1);
    if (tri.odd ? d <= 0 : d >= 0) return 0;
    bool longLeft = d < 0;

    Rule rule;
    if (!rule.Prepare(dst, texels, table, extra)) return 0;

    constexpr int kSlotsUsed[] = {kU, kV, kShade};
    Plane planes[3];
    int64_t extent = std::max({T.x, M.x, B.x}) - std::min({T.x, M.x, B.x});
    int64_t m = std::max(extent, dy2);
    bool sliver = -m < d && d < m;
    for (int i = 0; i < 3; ++i) {
        int s = kSlotsUsed[i];
        bool used = i < 2 ? Rule::kHasUV : Rule::kHasShade;
        planes[i] = FlatPlane(T, s);
        if (!used || sliver) continue;
        int64_t dq1 = int64_t{M.q[s]} - T.q[s], dq2 = int64_t{B.q[s]} - T.q[s];
        planes[i].dx = FixCrossDivWide(dy2, dq1, dq2, dy1, d);
        planes[i].dy = FixCrossDivWide(dq2, dx1, dx2, dq1, d);
    }

    Edge longEdge = MakeEdge(T, r0, Slope16(dx2, dy2));
    Edge upper{}, lower{};
    if (rm > r0) upper = MakeEdge(T, r0, Slope16(dx1, dy1));
    if (re > rm) lower = MakeEdge(M, rm, Slope16(B.x - M.x, B.y - M.y));

    int64_t first = std::max<int64_t>(r0, 0), end = std::min<int64_t>(re, dst.height);
    int64_t lastColumn = dst.width - 1;
    for (int64_t r = first; r < end; ++r) {
        int64_t xl = longEdge.At(r), xs = r < rm ? upper.At(r) : lower.At(r);
        int64_t cl = CeilColumn(longLeft ? xl : xs), cr = FloorColumn(longLeft ? xs : xl);
        cl = std::max<int64_t>(cl, 0);
        cr = std::min(cr, lastColumn);
        if (cl > cr) continue;
        Values q{};
        if constexpr (Rule::kHasUV) {
            q.u = planes[0].At(planes[0].RowValue(r), cl);
            q.v = planes[1].At(planes[1].RowValue(r), cl);
            q.du = planes[0].dx;
            q.dv = planes[1].dx;
        }
        if constexpr (Rule::kHasShade) {
            q.shade = planes[2].At(planes[2].RowValue(r), cl);
            q.dshade = planes[2].dx;
        }
        rule.Fill(dst.pixels + r * rowBytes, cl, cr - cl + 1, q);
    }
    return 0;
}

template <int LW, int LH> using TexTri16UnlitOpaqueRule = Unlit16<LW, LH, false>;
template <int LW, int LH> using TexTri16UnlitKeyedRule = Unlit16<LW, LH, true>;
template <int LW, int LH> using TexTri16LitOpaqueRule = Lit16<LW, LH, false>;
template <int LW, int LH> using TexTri16LitKeyedRule = Lit16<LW, LH, true>;
template <int LW, int LH> using TexTri16DirectRule = Direct16<LW, LH>;

}  // namespace
}  // namespace raster_detail

#define VEX_RASTER_ARGS v0, v1, v2, target, texels, table, extra
#define VEX_RASTER_DEFINE_SIZED(family, size, lw, lh)                                 \
    int32_t family##size(VEX_RASTER_FILLER_PARAMS) {                                  \
        return raster_detail::Walk<raster_detail::family##Rule<lw, lh>>(VEX_RASTER_ARGS); \
    }
#define VEX_RASTER_DEFINE_FAMILY(family, sizes) sizes(VEX_RASTER_DEFINE_SIZED, family)

VEX_RASTER_DEFINE_FAMILY(TexTri16UnlitOpaque, VEX_RASTER_SIZES11)
VEX_RASTER_DEFINE_FAMILY(TexTri16UnlitKeyed, VEX_RASTER_SIZES11)
VEX_RASTER_DEFINE_FAMILY(TexTri16LitOpaque, VEX_RASTER_SIZES11)
VEX_RASTER_DEFINE_FAMILY(TexTri16LitKeyed, VEX_RASTER_SIZES11)
VEX_RASTER_DEFINE_FAMILY(TexTri16Direct, VEX_RASTER_SIZES11)

int32_t ShadedFlatTri16(VEX_RASTER_FILLER_PARAMS) { return raster_detail::Walk<raster_detail::ShadedFlat16<false>>(VEX_RASTER_ARGS); }
int32_t TableTri16(VEX_RASTER_FILLER_PARAMS) { return raster_detail::Walk<raster_detail::ShadedFlat16<true>>(VEX_RASTER_ARGS); }
int32_t RasterFlatTriangle16(VEX_RASTER_FILLER_PARAMS) { return raster_detail::Walk<raster_detail::Flat16>(VEX_RASTER_ARGS); }
int32_t ShadedFlatTri8(VEX_RASTER_FILLER_PARAMS) { return raster_detail::Walk<raster_detail::ShadedFlat8<false>>(VEX_RASTER_ARGS); }
int32_t TableTri8(VEX_RASTER_FILLER_PARAMS) { return raster_detail::Walk<raster_detail::ShadedFlat8<true>>(VEX_RASTER_ARGS); }
int32_t RasterFlatTriangle8(VEX_RASTER_FILLER_PARAMS) { return raster_detail::Walk<raster_detail::Flat8>(VEX_RASTER_ARGS); }
