// The triangle fillers: one member per target depth, shading kind and
// texture size, each with the TriangleFiller signature, and the lookup the
// selectors use.
//
// Data by kind (texels, table, extra; - not read):
//   16-bit unlit, unlit keyed     8-bit texels, -, 16-bit palette
//   16-bit lit, lit keyed         8-bit texels, 16-bit light table, 16-bit palette
//   16-bit direct colour          16-bit texels, -, -   (target pitch in pixels)
//   16-bit shaded flat, table     -, 16-bit light table, one 16-bit colour
//   16-bit flat                   -, -, one 16-bit colour
//   8-bit unlit, keyed, dithered  8-bit texels, -, -
//   8-bit lit, lit keyed          8-bit texels, 8-bit light table (16 x 256), -
//   8-bit translucent, blended    8-bit texels, 16-bit shade table (256 x 256), colour-index table
//   8-bit shaded flat, table      -, shade ramp (16 indices), -
//   8-bit flat                    -, -, one palette index
//
// Every member clips to the target's width and height; the pixels it draws
// inside are those of the same draw into a target large enough to hold the
// whole triangle. A vertex beyond +-2^24 (1/32 pixel), a null argument the
// kind reads or an unusable target draws nothing.
#pragma once

#include <cstdint>

#include "raster/raster.h"

// The texture sizes of the textured families: X(family, size, log2 width,
// log2 height). The twelfth size, 256x32, is never selected.
#define VEX_RASTER_SIZES11(X, family)                                                                 \
    X(family, 16x16, 4, 4) X(family, 32x32, 5, 5) X(family, 64x64, 6, 6) X(family, 128x128, 7, 7)     \
    X(family, 256x256, 8, 8) X(family, 512x512, 9, 9) X(family, 64x32, 6, 5) X(family, 128x64, 7, 6) \
    X(family, 128x32, 7, 5) X(family, 256x128, 8, 7) X(family, 256x64, 8, 6)
#define VEX_RASTER_SIZES12(X, family) VEX_RASTER_SIZES11(X, family) X(family, 256x32, 8, 5)
#define VEX_RASTER_SIZES_DITHER(X, family) X(family, 32x32, 5, 5) X(family, 128x128, 7, 7) X(family, 512x512, 9, 9)

// The textured families with their sizes: F(family, sizes).
#define VEX_RASTER_TEXTURED_FAMILIES(F)                                                             \
    F(TexTri16UnlitOpaque, VEX_RASTER_SIZES11) F(TexTri16UnlitKeyed, VEX_RASTER_SIZES11)            \
    F(TexTri16LitOpaque, VEX_RASTER_SIZES11) F(TexTri16LitKeyed, VEX_RASTER_SIZES11)                \
    F(TexTri16Direct, VEX_RASTER_SIZES11) F(TexTri8UnlitOpaque, VEX_RASTER_SIZES12)                 \
    F(TexTri8LitOpaque, VEX_RASTER_SIZES12) F(TexTri8UnlitKeyed, VEX_RASTER_SIZES12)                \
    F(TexTri8LitKeyed, VEX_RASTER_SIZES12) F(TexTri8Dither, VEX_RASTER_SIZES_DITHER)                \
    F(TexTri8Translucent, VEX_RASTER_SIZES12)

// The members without a texture size.
#define VEX_RASTER_SINGLE_FILLERS(X)                                                                 \
    X(ShadedFlatTri16) X(TableTri16) X(RasterFlatTriangle16) X(BlendTri8) X(ShadedFlatTri8) X(TableTri8) \
    X(RasterFlatTriangle8)

#define VEX_RASTER_FILLER_PARAMS                                                                   \
    const RasterVertex *v0, const RasterVertex *v1, const RasterVertex *v2, const RasterTarget *target, \
        const void *texels, const void *table, const void *extra

#define VEX_RASTER_DECLARE_SIZED(family, size, lw, lh) int32_t family##size(VEX_RASTER_FILLER_PARAMS);
#define VEX_RASTER_DECLARE_FAMILY(family, sizes) sizes(VEX_RASTER_DECLARE_SIZED, family)
#define VEX_RASTER_DECLARE_SINGLE(name) int32_t name(VEX_RASTER_FILLER_PARAMS);
VEX_RASTER_TEXTURED_FAMILIES(VEX_RASTER_DECLARE_FAMILY)
VEX_RASTER_SINGLE_FILLERS(VEX_RASTER_DECLARE_SINGLE)
#undef VEX_RASTER_DECLARE_SIZED
#undef VEX_RASTER_DECLARE_FAMILY
#undef VEX_RASTER_DECLARE_SINGLE

// One kind per family, named after it.
enum class FillerKind {
#define VEX_RASTER_KIND(name, ...) name,
    VEX_RASTER_TEXTURED_FAMILIES(VEX_RASTER_KIND) VEX_RASTER_SINGLE_FILLERS(VEX_RASTER_KIND)
#undef VEX_RASTER_KIND
};

// The member of a kind for a texture size key (TextureSizeKey): one of the
// eleven selection sizes for a textured kind, any key for the others. Null
// for a size the kind has no selectable member of.
TriangleFiller FindTriangleFiller(FillerKind kind, uint32_t sizeKey);
