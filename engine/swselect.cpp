// The object filler per material and effective mode: one row per mode names
// the member's kind and where its three words come from.
#include <cstring>
#include <iterator>

#include "engine/display.h"
#include "engine/material.h"
#include "engine/swprim.h"
#include "raster/fillers.h"

namespace {

// kLevel points the filler at the material's own image. kSingle points it at a small buffer filled
// with the material's palette index, so that a textured filler can draw a plain colour.
enum class Texels { kNone, kLevel, kSingle };
// kLight, kFog and kShade16 name tables held by the context; kRamp names the shade tables in the
// material's own device state.
enum class Table { kNone, kLight, kFog, kRamp, kShade16 };
// kEntry16: the address of the 16-bit pixel of the palette index; kLookup:
// the texture's own 16-bit lookup, else the device's; kIndex: the address of
// the material's palette index.
enum class Colour { kNone, kEntry16, kLookup, kIndex, kColourIndex };

// One recipe for Install. The mode is compared after masking, so the translucent and blended bits
// do not appear in it.
struct Row {
    uint32_t mode;
    FillerKind kind;
    Texels texels;
    Table table;
    Colour colour;
};

using K = FillerKind;
using T = Texels;
using B = Table;
using C = Colour;

// A fogged row takes the filler kind of a lit mode and puts the fog table where the light table
// would go: mode 3 draws with TexTri16UnlitOpaque, 0x10003 with TexTri16LitOpaque and the fog
// table. A mode without a row is refused.
constexpr Row kRows16[] = {
    {1, K::RasterFlatTriangle16, T::kNone, B::kNone, C::kEntry16},
    {2, K::ShadedFlatTri16, T::kNone, B::kLight, C::kEntry16},
    {3, K::TexTri16UnlitOpaque, T::kLevel, B::kNone, C::kLookup},
    {4, K::TexTri16LitOpaque, T::kLevel, B::kLight, C::kLookup},
    {6, K::TableTri16, T::kNone, B::kLight, C::kEntry16},
    {7, K::TexTri16UnlitKeyed, T::kLevel, B::kNone, C::kLookup},
    {9, K::TexTri16LitKeyed, T::kLevel, B::kLight, C::kLookup},
    {0x10001, K::ShadedFlatTri16, T::kNone, B::kFog, C::kEntry16},
    {0x10002, K::ShadedFlatTri16, T::kNone, B::kFog, C::kEntry16},
    {0x10003, K::TexTri16LitOpaque, T::kLevel, B::kFog, C::kLookup},
    {0x10004, K::TexTri16LitOpaque, T::kLevel, B::kFog, C::kLookup},
    {0x10005, K::TableTri16, T::kNone, B::kFog, C::kEntry16},
    {0x10006, K::TableTri16, T::kNone, B::kFog, C::kEntry16},
    {0x10007, K::TexTri16LitKeyed, T::kLevel, B::kFog, C::kLookup},
};

// The textured rows need no colour source, so their third word stays null. Fogged modes 1 and 2 go
// through a textured filler with the one-colour buffer.
constexpr Row kRows8[] = {
    {1, K::RasterFlatTriangle8, T::kNone, B::kNone, C::kIndex},
    {2, K::ShadedFlatTri8, T::kNone, B::kRamp, C::kIndex},
    {3, K::TexTri8UnlitOpaque, T::kLevel, B::kNone, C::kNone},
    {4, K::TexTri8LitOpaque, T::kLevel, B::kRamp, C::kNone},
    {6, K::TableTri8, T::kNone, B::kRamp, C::kIndex},
    {7, K::TexTri8UnlitKeyed, T::kLevel, B::kNone, C::kNone},
    {9, K::TexTri8LitKeyed, T::kLevel, B::kRamp, C::kNone},
    {0x10001, K::TexTri8LitOpaque, T::kSingle, B::kFog, C::kNone},
    {0x10002, K::TexTri8LitOpaque, T::kSingle, B::kFog, C::kNone},
    {0x10003, K::TexTri8LitOpaque, T::kLevel, B::kFog, C::kNone},
    {0x10004, K::TexTri8LitOpaque, T::kLevel, B::kFog, C::kNone},
    {0x10005, K::TableTri8, T::kNone, B::kFog, C::kIndex},
    {0x10006, K::TableTri8, T::kNone, B::kFog, C::kIndex},
    {0x10007, K::TexTri8LitKeyed, T::kLevel, B::kFog, C::kNone},
};

// Translucent materials by their unfogged mode: a fogged translucent
// material draws as its unfogged selection.
constexpr Row kRowsTranslucent[] = {
    {1, K::TexTri8Translucent, T::kSingle, B::kShade16, C::kColourIndex},
    {2, K::TexTri8Translucent, T::kSingle, B::kShade16, C::kColourIndex},
    {3, K::TexTri8Translucent, T::kLevel, B::kShade16, C::kColourIndex},
    {4, K::TexTri8Translucent, T::kLevel, B::kShade16, C::kColourIndex},
    {5, K::TexTri8Translucent, T::kSingle, B::kShade16, C::kColourIndex},
    {6, K::TexTri8Translucent, T::kSingle, B::kShade16, C::kColourIndex},
    {7, K::TexTri8Translucent, T::kLevel, B::kShade16, C::kColourIndex},
    {9, K::TexTri8Translucent, T::kLevel, B::kShade16, C::kColourIndex},
};

// SelectFiller8 takes this row directly, so its mode of 0 is not compared with anything.
constexpr Row kRowBlended = {0, K::BlendTri8, T::kLevel, B::kShade16, C::kColourIndex};

// The blend member reads a four-texel strip of every row.
constexpr int32_t kBlendMinimumWidth = 4;

// The result points into a table with static storage and stays valid; null means the mode has no
// row.
template <size_t N>
const Row* FindRow(const Row (&rows)[N], uint32_t mode) {
    for (const Row& row : rows)
        if (row.mode == mode) return &row;
    return nullptr;
}

// Null when the image cannot be read as width by height texels. The row size check keeps a row's
// last texel inside its stored row.
const TextureImage* UsableImage(const Material* material) {
    const TextureImage* image = material->image.get();
    if (!image || !image->pixels || !image->pixels->data || image->width <= 0 || image->height <= 0) return nullptr;
    if (image->rowSize < image->width) return nullptr;
    return image;
}

const uint16_t* DeviceLookup16(const RenderContext* context) {
    const DisplayDevice* device = context->device;
    return device ? static_cast<const uint16_t*>(device->pixelLookup) : nullptr;
}

// Clears the filler and the textured option together, so neither outlives a refused selection.
EngineStatus Refuse(RenderContext* context) {
    context->currentFiller = {};
    context->renderOptions &= ~kOptionPrimitiveState;
    return kStatusUnsupported;
}

// The three words are gathered in a local record and reach the context after the last check, so a
// half-filled filler is not made current. image stays null unless the row reads the material's own
// texels.
EngineStatus Install(RenderContext* context, const Material* material, uint32_t mode, const Row& row) {
    const TextureImage* image = row.texels == Texels::kLevel ? UsableImage(material) : nullptr;
    if (row.texels == Texels::kLevel && !image) return Refuse(context);

    FillerArgs args{};
    if (row.kind == FillerKind::BlendTri8) {
        if (image->width < kBlendMinimumWidth) return Refuse(context);
        args.filler = FindTriangleFiller(row.kind, 0);
    } else if (row.texels == Texels::kLevel) {
        // The filler is chosen by the image's exact size; a size without one gives null and is
        // refused below.
        args.filler = FindTriangleFiller(row.kind, TextureSizeKey(uint32_t(image->width), uint32_t(image->height)));
    } else if (row.texels == Texels::kSingle) {
        args.filler = FindTriangleFiller(row.kind, TextureSizeKey(16, 16));
    } else {
        args.filler = FindTriangleFiller(row.kind, 0);
    }
    if (!args.filler) return Refuse(context);

    if (row.texels == Texels::kLevel) {
        args.texels = image->pixels->data;
    } else if (row.texels == Texels::kSingle) {
        // With the same index in every byte, it does not matter which texel the filler reads. The
        // buffer belongs to the context, so the next one-colour selection overwrites it.
        std::memset(context->fillerState.singleTexel, material->colour.index, sizeof context->fillerState.singleTexel);
        args.texels = context->fillerState.singleTexel;
    }

    switch (row.table) {
        case Table::kNone: break;
        case Table::kLight: args.table = context->lightTable; break;
        case Table::kFog: args.table = context->fogTable; break;
        case Table::kRamp: {
            const MaterialDeviceState* state = material->deviceState.get();
            args.table = state ? state->shadeTables.get() : nullptr;
            break;
        }
        case Table::kShade16: args.table = context->shadeTable16; break;
    }
    // A row that names a table cannot draw without it; for kRamp this also catches a material
    // without device state.
    if (row.table != Table::kNone && !args.table) return Refuse(context);

    const uint16_t* lookup = DeviceLookup16(context);
    switch (row.colour) {
        case Colour::kNone: break;
        // The null test comes before the offset: null plus an index would be a non-null pointer
        // and pass the check below.
        case Colour::kEntry16: args.extra = lookup ? lookup + material->colour.index : nullptr; break;
        // The rows with this source all use kLevel, so image is not null here.
        case Colour::kLookup: {
            const TexturePalette* own = image->pixels->palette;
            args.extra = own && own->converted ? own->converted : lookup;
            break;
        }
        // This is an address inside the material, so the material must live as long as the filler
        // is current.
        case Colour::kIndex: args.extra = &material->colour.index; break;
        case Colour::kColourIndex: args.extra = context->colourIndexTable; break;
    }
    if (row.colour != Colour::kNone && !args.extra) return Refuse(context);

    context->currentFiller = args;
    // A one-colour buffer does not count as textured, though its filler is a textured one.
    if (row.texels == Texels::kLevel) {
        context->renderOptions |= kOptionPrimitiveState;
    } else {
        context->renderOptions &= ~kOptionPrimitiveState;
    }
    context->fillerState.material = material;
    // The full mode word is kept, with the bits that the row search masks off.
    context->fillerState.mode = mode;
    return kStatusOk;
}

}  // namespace

EngineStatus SelectFiller16(RenderContext* context, TerrainScene*, const Material* material, uint32_t mode) {
    const DisplayDevice* device = context->device;
    if (!material || !device || device->bitsPerPixel != 16) return Refuse(context);
    const Row* row = FindRow(kRows16, mode & kModeMask);
    return row ? Install(context, material, mode, *row) : Refuse(context);
}

EngineStatus SelectFiller8(RenderContext* context, TerrainScene*, const Material* material, uint32_t mode) {
    if (!material) return Refuse(context);
    const Row* row;
    // Translucency is tested first, so a mode with both bits draws as translucent. For example,
    // 0x210003 loses the translucent bit to the mask and then the fog bit, which leaves row 3.
    if (mode & kModeTranslucent) {
        row = FindRow(kRowsTranslucent, mode & kModeMask & ~kModeFogged);
    } else if (mode & kModeBlended) {
        // The shading mode plays no part in a blended selection.
        row = &kRowBlended;
    } else {
        row = FindRow(kRows8, mode & kModeMask);
    }
    return row ? Install(context, material, mode, *row) : Refuse(context);
}
