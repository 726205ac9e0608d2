// Palette-derived tables: the software rasterizer never computes a colour at
// draw time, it looks it up in tables built here from the display's palette.
// The arithmetic keeps the precision the tables were tuned with (single
// precision, truncation toward zero), so the same palette always gives the
// same bytes.
#include <cmath>
#include <cstring>

#include "engine/alloc.h"
#include "engine/display.h"
#include "engine/rcontext.h"
#include "engine/tscene.h"

namespace {

constexpr int kPaletteEntries = 256;
// Steps are divided by 15 below, so step 0 leaves a colour as it is and step 15 applies the whole
// change.
constexpr int kFogSteps = 16;

// A table of bytes the context keeps in *slot: reused when it is at least
// as large as asked, else replaced. On failure the old table stays.
uint8_t* ReuseOrAllocate(uint8_t** slot, uint32_t* slotSize, uint32_t bytes) {
    // The slot's size is what was allocated, not what was last asked for, so a smaller request
    // keeps the larger table. A reused table still holds its old bytes.
    if (*slot && *slotSize >= bytes) return *slot;
    auto* table = static_cast<uint8_t*>(EngineMallocZeroed(1, bytes));
    if (!table) return nullptr;
    EngineFree(*slot);
    *slot = table;
    *slotSize = bytes;
    return table;
}

// A caller's in-out table is reused as given; a missing one is made.
uint8_t* CallerTable(uint8_t** table, uint32_t bytes) {
    // The size of a table passed in is not checked; the caller must supply at least the given
    // number of bytes.
    if (*table) return *table;
    return static_cast<uint8_t*>(EngineMallocZeroed(1, bytes));
}

// The index of the entry closest to a colour given as separate channels. The probe's fields are
// filled in the order index, blue, green, red.
uint8_t Nearest(const uint8_t* palette, int count, int red, int green, int blue) {
    EngineColour probe{0, uint8_t(blue), uint8_t(green), uint8_t(red)};
    PaletteNearestColour(palette, count, &probe);
    return probe.index;
}

// The three channel ramps of a 16-bit table row: red, then green, then blue.
struct ChannelRamps {
    int redBits, greenBits, blueBits;
    int redLength, greenLength;
};

// The device's channel widths, or false when its ramps would not fit a
// 256-byte row.
bool DeviceRamps(const DisplayDevice* device, ChannelRamps* ramps) {
    const RasterTarget& t = device->target;
    // The widths must be checked before they are used as shift counts below and in the fog table.
    if (t.bits1 < 0 || t.bits1 > 8 || t.bits2 < 0 || t.bits2 > 8 || t.bits3 < 0 || t.bits3 > 8) return false;
    ramps->redBits = t.bits1;
    ramps->greenBits = t.bits2;
    ramps->blueBits = t.bits3;
    ramps->redLength = 1 << t.bits1;
    ramps->greenLength = 1 << t.bits2;
    // Blue counts as at least 32 entries because the light table writes 32 whatever the blue
    // width. A 5-6-5 device needs 32 + 64 + 32 = 128 bytes of the row; 8-8-8 would need 768 and is
    // refused.
    int blueLength = 32 > (1 << t.bits3) ? 32 : (1 << t.bits3);
    return ramps->redLength + ramps->greenLength + blueLength <= 256;
}

// Caps a level at the largest the channel can hold, 31 for 5 bits. Negative values pass through,
// so callers must not produce them.
int Clamped(int value, int bits) {
    int largest = (1 << bits) - 1;
    return value > largest ? largest : value;
}

// Fills 16 rows of 256 bytes: row s, column i holds the target palette's index for device colour i
// brightened by step s. True-colour devices are handed to the 16-bit builder or need no table.
// Colours are read from the device palette but matched in target, which needs at least as many
// entries.
EngineStatus BuildLightTable8(RenderContext* context, const TerrainScene* scene, const uint8_t* target) {
    if (context->direct3D) {
        context->flags |= kContextLightingReady;
        return kStatusOk;
    }
    int count = 0;
    // This also fails for a missing device, so the device can be read freely below.
    const uint8_t* palette = RenderContextDevicePalette(context, &count);
    if (!palette) return kStatusNoPalette;
    if (context->device->pixelClass == kPixelTrueColour3D) return kStatusOk;
    if (context->device->pixelClass == kPixelTrueColour) return RenderContextBuildLightTable16(context);
    float level = scene ? scene->lightLevel2 : 0.0f;
    // Written this way round, the test also stops a NaN level. No scene counts as level 0. The
    // ready flag is not set on this path, so kStatusOk alone does not mean a table was built.
    if (!(level > 0.0f)) return kStatusOk;
    uint8_t* table = ReuseOrAllocate(&context->lightTable, &context->lightTableSize, kLightTable8Size);
    if (!table) return kStatusNoMemory;
    if (!target) target = palette;
    for (int s = 0; s < kFogSteps; ++s) {
        // The two minus signs cancel, giving 1 + s * level / 15. At level 1 the last row doubles a
        // channel: 100 becomes 200, while 200 would reach 400 and is capped at 255.
        float factor = 1.0f - (float(s) * level) / -15.0f;
        for (int i = 0; i < count; ++i) {
            const uint8_t* entry = palette + 4 * i;
            int channel[3];
            for (int c = 0; c < 3; ++c) {
                float scaled = float(entry[c]) * factor;
                // The cap is applied while the value is still a float, so the index probe never
                // receives a channel that would wrap in a byte.
                channel[c] = scaled >= 255.0f ? 255 : int(scaled);
            }
            // Rows stay 256 bytes apart even for a shorter palette; columns from count upward are
            // not written.
            table[s * 256 + i] = Nearest(target, count, channel[0], channel[1], channel[2]);
        }
    }
    context->flags |= kContextLightingReady;
    return kStatusOk;
}

// Row s, column i holds the index for device colour i moved s fifteenths of the way to the fog
// colour. The table goes to the caller through out, which is written only on success, and not to
// the context.
EngineStatus BuildFogTable8(RenderContext* context, const uint8_t* target, const EngineColour* fogColour,
                            uint8_t** out) {
    if (context->direct3D) return kStatusOk;
    int count = 0;
    const uint8_t* palette = RenderContextDevicePalette(context, &count);
    if (!palette) return kStatusNoPalette;
    if (context->device->pixelClass == kPixelTrueColour) return RenderContextBuildFogTable16(context, out, fogColour);
    uint8_t* table = CallerTable(out, kLightTable8Size);
    if (!table) return kStatusNoMemory;
    if (!target) target = palette;
    // An index beyond the palette has no entry: the colour's own bytes serve.
    const uint8_t own[3] = {fogColour->red, fogColour->green, fogColour->blue};
    // A valid index takes the colour from the device palette, and the red, green and blue stored
    // beside it are then ignored.
    const uint8_t* fog = fogColour->index < count ? palette + 4 * fogColour->index : own;
    for (int s = 0; s < kFogSteps; ++s) {
        for (int i = 0; i < count; ++i) {
            const uint8_t* entry = palette + 4 * i;
            int channel[3];
            for (int c = 0; c < 3; ++c) {
                // Toward the fog colour, rounded to nearest going up; going
                // down a channel stops one short of it at the last step.
                float offset = -0.5f - float(s) * float(fog[c] - entry[c]) / 15.0f;
                // At step 15, going from 0 to 150 gives offset -150.5, cut to -150, so the channel
                // reaches 150. Going from 150 to 0 gives 149.5, cut to 149, which leaves 1.
                channel[c] = uint8_t(entry[c] - int(offset));
            }
            table[s * 256 + i] = Nearest(target, count, channel[0], channel[1], channel[2]);
        }
    }
    *out = table;
    return kStatusOk;
}

// The context's colour-index table, made when it has none.
uint8_t* ColourIndexTable(RenderContext* context) {
    if (!context->colourIndexTable) context->colourIndexTable = static_cast<uint8_t*>(EngineMalloc(kColourIndexSize));
    return context->colourIndexTable;
}

}  // namespace

// Entries are four bytes apart with red, green and blue first. The count is capped at 256 so that
// an index fits a byte, and it is written only when a palette is returned.
const uint8_t* RenderContextDevicePalette(const RenderContext* context, int* count) {
    const DisplayDevice* device = context->device;
    if (!device || !device->paletteColours || device->paletteCount <= 0) return nullptr;
    *count = device->paletteCount < kPaletteEntries ? device->paletteCount : kPaletteEntries;
    return device->paletteColours;
}

// Distance is the sum of the three absolute channel differences: (10, 20, 30) against (12, 20, 25)
// is 7. The comparison is strict, so the lowest index wins a tie. An empty palette yields index 0.
// Only the probe's index is changed.
EngineStatus PaletteNearestColour(const uint8_t* palette, int count, EngineColour* probe) {
    double best = 4294967295.0;
    int found = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* entry = palette + 4 * i;
        double distance = std::abs(double(entry[0]) - probe->red);
        distance += std::abs(double(entry[1]) - probe->green);
        distance += std::abs(double(entry[2]) - probe->blue);
        if (distance < best) {
            best = distance;
            found = i;
            if (distance == 0.0) break;
        }
    }
    probe->index = uint8_t(found);
    return kStatusOk;
}

// Expands a 5-6-5 value to 8-bit channels with the low bits left at zero, so 0xFFFF becomes 248,
// 252, 248. Unlike PaletteNearestColour it compares squared differences, so the two can choose
// different entries for one colour.
uint8_t PaletteNearest565(uint32_t value, const uint8_t* palette) {
    int red = (value >> 8) & 0xF8;
    int green = (value >> 3) & 0xFC;
    int blue = (value & 0x1F) * 8;
    // This is 196608, just above the largest possible distance of 3 * 255 * 255 = 195075, so the
    // first entry is accepted whatever it is.
    int best = 0x30000;
    int found = 0;
    for (int i = 0; i < kPaletteEntries; ++i) {
        const uint8_t* entry = palette + 4 * i;
        int dr = entry[0] - red, dg = entry[1] - green, db = entry[2] - blue;
        int distance = dr * dr + dg * dg + db * db;
        if (distance < best) {
            best = distance;
            found = i;
            // Nothing later can beat an exact match.
            if (distance == 0) break;
        }
    }
    return uint8_t(found);
}

EngineStatus RenderContextBuildLightTable(RenderContext* context, const TerrainScene* scene) {
    return BuildLightTable8(context, scene, nullptr);
}

EngineStatus RenderContextBuildLightTableFor(RenderContext* context, const TerrainScene* scene,
                                             const uint8_t* targetPalette) {
    return BuildLightTable8(context, scene, targetPalette);
}

// Each of the 256 rows holds the three ramps scaled by k / 255, one after another. On a 5-6-5
// device green starts at byte 32 and blue at byte 96. In row 128 red level 31 becomes 15.56, cut
// to 15; row 0 is black and row 255 leaves levels unchanged.
EngineStatus RenderContextBuildLightTable16(RenderContext* context) {
    if (!context->device) return kStatusNoDevice;
    ChannelRamps ramps;
    if (!DeviceRamps(context->device, &ramps)) return kStatusUnsupported;
    uint8_t* table = ReuseOrAllocate(&context->lightTable, &context->lightTableSize, kChannelTableSize);
    if (!table) return kStatusNoMemory;
    for (int k = 0; k < 256; ++k) {
        float h = float(k) / 255.0f;
        uint8_t* row = table + k * 256;
        for (int j = 0; j < ramps.redLength; ++j) *row++ = uint8_t(Clamped(int(float(j) * h), ramps.redBits));
        for (int j = 0; j < ramps.greenLength; ++j) *row++ = uint8_t(Clamped(int(float(j) * h), ramps.greenBits));
        // The fixed 32 entries are why the clamp matters: with 4 blue bits, entry 31 of the last
        // row would be 31 and is held at 15.
        for (int j = 0; j < 32; ++j) *row++ = uint8_t(Clamped(int(float(j) * h), ramps.blueBits));
    }
    context->flags |= kContextLightingReady;
    return kStatusOk;
}

EngineStatus RenderContextBuildFogTable(RenderContext* context, const EngineColour* fogColour, uint8_t** table) {
    return BuildFogTable8(context, nullptr, fogColour, table);
}

EngineStatus RenderContextBuildFogTableFor(RenderContext* context, const uint8_t* targetPalette,
                                           const EngineColour* fogColour, uint8_t** table) {
    return BuildFogTable8(context, targetPalette, fogColour, table);
}

// Row k blends each channel level toward the fog by k / 255, from unchanged in row 0 to pure fog
// in row 255. With level 10 and fog 25, row 128 gives 17.53, stored as 17. A blend lies between
// two levels the channel can hold, so no clamp is used.
EngineStatus RenderContextBuildFogTable16(RenderContext* context, uint8_t** out, const EngineColour* colour) {
    if (!context->device) return kStatusNoDevice;
    ChannelRamps ramps;
    if (!DeviceRamps(context->device, &ramps)) return kStatusUnsupported;
    // The fog channels are cut to the device's widths to match the ramp levels: red 200 with 5
    // bits becomes 25.
    float fogRed = float(colour->red >> (8 - ramps.redBits));
    float fogGreen = float(colour->green >> (8 - ramps.greenBits));
    float fogBlue = float(colour->blue >> (8 - ramps.blueBits));
    uint8_t* table = CallerTable(out, kChannelTableSize);
    if (!table) return kStatusNoMemory;
    // Blue has its true length here, not the light table's fixed 32 entries.
    int blueLength = 1 << ramps.blueBits;
    for (int k = 0; k < 256; ++k) {
        float h = float(k) / 255.0f;
        uint8_t* row = table + k * 256;
        for (int j = 0; j < ramps.redLength; ++j) *row++ = uint8_t(int(float(j) * (1.0f - h) + h * fogRed));
        for (int j = 0; j < ramps.greenLength; ++j) *row++ = uint8_t(int(float(j) * (1.0f - h) + h * fogGreen));
        for (int j = 0; j < blueLength; ++j) *row++ = uint8_t(int(float(j) * (1.0f - h) + h * fogBlue));
    }
    *out = table;
    return kStatusOk;
}

// The table is indexed by a 5-6-5 colour and gives the nearest palette index. Each entry costs a
// palette search, so a rebuild is slow.
EngineStatus RenderContextBuildColourIndexTable(RenderContext* context) {
    if (context->direct3D) return kStatusOk;
    int count = 0;
    const uint8_t* palette = RenderContextDevicePalette(context, &count);
    if (!palette) return kStatusNoPalette;
    // Palette changes rebuild the table: the old one is written over.
    if (!ColourIndexTable(context)) return kStatusNoMemory;
    for (uint32_t v = 0; v < uint32_t(kColourIndexSize); ++v) {
        context->colourIndexTable[v] = PaletteNearest565(v, palette);
    }
    return kStatusOk;
}

// Takes a ready-made table in place of the search. The palette is looked up only to confirm that
// there is one; its colours are not compared with the source.
EngineStatus RenderContextSetColourIndexTable(RenderContext* context, const uint8_t* source, size_t length) {
    if (context->direct3D) return kStatusOk;
    int count = 0;
    if (!RenderContextDevicePalette(context, &count)) return kStatusNoPalette;
    if (!source || length < kColourIndexBlockSize) return kStatusUnsupported;
    if (!ColourIndexTable(context)) return kStatusNoMemory;
    // The table's bytes start after the block's first four, which are skipped.
    std::memcpy(context->colourIndexTable, source + 4, kColourIndexSize);
    return kStatusOk;
}

// Row j, column i holds palette colour i at brightness j as a 5-6-5 value. The table is allocated
// once and overwritten by later calls.
EngineStatus RenderContextBuildShadeTable16(RenderContext* context) {
    if (context->direct3D) return kStatusOk;
    int count = 0;
    const uint8_t* palette = RenderContextDevicePalette(context, &count);
    if (!palette) return kStatusNoPalette;
    if (!context->shadeTable16) {
        context->shadeTable16 = static_cast<uint16_t*>(EngineMalloc(kColourIndexSize * sizeof(uint16_t)));
        if (!context->shadeTable16) return kStatusNoMemory;
    }
    uint16_t* table = context->shadeTable16;
    for (int i = 0; i < kPaletteEntries; ++i) {
        // Indices beyond the palette have no colour and stay black.
        uint32_t red = 0, green = 0, blue = 0;
        if (i < count) {
            red = palette[4 * i];
            green = palette[4 * i + 1];
            blue = palette[4 * i + 2];
        }
        for (uint32_t j = 0; j < 255; ++j) {
            // A channel times j is a 16-bit product whose top bits are the scaled level. Red 200
            // at j = 128 gives 25600, or 0x6400, and the mask keeps 0x6000, which is level 12.
            table[j * 256 + i] = uint16_t(((red * j) & 0xF800) | (((green * j) >> 5) & 0x7E0) | ((blue * j) >> 11));
        }
        // The full-brightness row is packed directly because multiplying by 255 falls short: red
        // 248 would give 63240 and level 30, where the true level is 31.
        table[255 * 256 + i] = uint16_t(((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3));
    }
    return kStatusOk;
}
