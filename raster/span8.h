// The 8-bit path: edge set-ups that walk a triangle's edges into a span
// list, and span routines that fill the listed rows.
//
// Row records hold offsets from the target's pixels rather than addresses,
// so the list keeps its 24-byte rows on a 64-bit machine.
#pragma once

#include <cstdint>

#include "raster/fillers.h"
#include "raster/raster.h"

struct SpanRow {
    int32_t start;  // offset of the first pixel written, from the target's pixels
    int32_t end;    // offset of the last one (inclusive)
    int32_t u, v, shade, alpha;  // 16.16 at the start pixel
};

struct SpanList {
    int32_t first;  // first row (screen y)
    int32_t last;   // last row
    int32_t dudx, dvdx, dshadedx, dalphadx;  // 16.16 steps per pixel
    SpanRow rows[799];
};
static_assert(sizeof(SpanRow) == 24);
static_assert(sizeof(SpanList) == 19200);

// Rows one span list holds; a taller target is drawn in windows of this many.
constexpr int32_t kSpanListRows = 799;

// Set-up results: 0 nothing to fill; otherwise direction 4 (walk rightwards,
// adding the steps) or 8 (leftwards, subtracting them), with the dither
// level 0 to 2 in the low two bits for the dither and blend set-ups.
constexpr int32_t kSpanRightwards = 4;
constexpr int32_t kSpanLeftwards = 8;

// Each set-up fills the rows from windowTop to windowTop + 798 that lie on
// the target, clipped to its columns, with the values pre-stepped to the
// first pixel on the target.
#define VEX_RASTER_SETUP_PARAMS                                                                   \
    const RasterVertex *v0, const RasterVertex *v1, const RasterVertex *v2, const RasterTarget *target, \
        SpanList *list, int32_t windowTop
int32_t EdgeSetupUnlit(VEX_RASTER_SETUP_PARAMS = 0);        // u, v
int32_t EdgeSetupDither(VEX_RASTER_SETUP_PARAMS = 0);       // u, v and the dither level
int32_t EdgeSetupLit(VEX_RASTER_SETUP_PARAMS = 0);          // u, v, shade
int32_t EdgeSetupTranslucent(VEX_RASTER_SETUP_PARAMS = 0);  // u, v, shade, alpha
int32_t EdgeSetupBlend(VEX_RASTER_SETUP_PARAMS = 0);        // u (at most 92), v, alpha, dither level

// Span routines: direction nonzero walks rightwards. table is the 8-bit light
// table (lit) or the 16-bit shade table (translucent, blend); extra the
// colour-index table (translucent, blend).
#define VEX_RASTER_SPAN_PARAMS                                                                       \
    const SpanList *list, int32_t direction, const RasterTarget *target, const void *texels, const void *table, \
        const void *extra
using SpanRoutine = int32_t (*)(VEX_RASTER_SPAN_PARAMS);

#define VEX_RASTER_SPAN_FAMILIES(F)                                                                   \
    F(Span8UnlitOpaque, VEX_RASTER_SIZES12) F(Span8LitOpaque, VEX_RASTER_SIZES12)                     \
    F(Span8UnlitKeyed, VEX_RASTER_SIZES12) F(Span8LitKeyed, VEX_RASTER_SIZES12)                       \
    F(Span8Translucent, VEX_RASTER_SIZES12) F(Span8Dither2, VEX_RASTER_SIZES_DITHER)                  \
    F(Span8Dither4, VEX_RASTER_SIZES_DITHER)
#define VEX_RASTER_SINGLE_SPANS(X) X(Span8Blend) X(Span8Blend2) X(Span8Blend4)

#define VEX_RASTER_DECLARE_SIZED(family, size, lw, lh) int32_t family##size(VEX_RASTER_SPAN_PARAMS);
#define VEX_RASTER_DECLARE_FAMILY(family, sizes) sizes(VEX_RASTER_DECLARE_SIZED, family)
#define VEX_RASTER_DECLARE_SINGLE(name) int32_t name(VEX_RASTER_SPAN_PARAMS);
VEX_RASTER_SPAN_FAMILIES(VEX_RASTER_DECLARE_FAMILY)
VEX_RASTER_SINGLE_SPANS(VEX_RASTER_DECLARE_SINGLE)
#undef VEX_RASTER_DECLARE_SIZED
#undef VEX_RASTER_DECLARE_FAMILY
#undef VEX_RASTER_DECLARE_SINGLE
