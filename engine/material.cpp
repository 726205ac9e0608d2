// Materials: preparation of their images for the target, release, and the
// software texture selection that picks the fillers for an image.
#include "engine/material.h"

#include <cstring>

#include "engine/alloc.h"
#include "engine/d3ddev.h"
#include "engine/display.h"
#include "engine/hash.h"
#include "engine/rcseam.h"
#include "engine/search.h"
#include "engine/system.h"
#include "raster/fillers.h"

namespace {

// The shared texture palette's colour lookup: few colours, spread by value.
constexpr uint32_t kTextureColourBuckets = 256;
constexpr int kPaletteEntries = 256;

// Conversion kinds of the primary display.
constexpr int32_t kConvertPalettised = 0;
constexpr int32_t kConvertRgb = 1;
constexpr int32_t kConvertPalettisedSoftware = 4;

uint32_t Kind(const TextureImage* image) { return image->format & kImageKindMask; }

// Kind 3, which carries alpha beside the index, is left out because PreparePalettised treats it
// separately.
bool IsIndexedKind(uint32_t kind) { return kind == 2 || kind == 4 || kind == 5 || (kind >= 8 && kind <= 10); }

// A device without a texture format counts as none, so such a target takes the software route
// where this is asked.
bool UsableDirect3D(const EngineSystem* engine) {
    return engine->direct3D && Direct3DDeviceHasTextureFormat(engine->direct3D);
}

// The image's texels, checked against its size: every row of width texels
// of texelBytes each must lie inside the rows the image claims.
uint8_t* Texels(TextureImage* image, int texelBytes) {
    TexturePixels* pixels = image->pixels;
    if (!pixels || !pixels->data || image->width <= 0 || image->height <= 0) return nullptr;
    // The product is taken in 64 bits so that a large width cannot overflow. The length of the
    // buffer behind data is not known here and must match the height.
    if (int64_t(image->rowSize) < int64_t(image->width) * texelBytes) return nullptr;
    return pixels->data;
}

// Kind 0: each colour takes the next entry of the engine's shared palette,
// or index 0 once all 256 are in use. The texels become one index each.
EngineStatus IndexThroughSharedPalette(EngineSystem* engine, TextureImage* image) {
    uint8_t* data = Texels(image, 4);
    if (!data) return kStatusUnsupported;
    // The lookup is made at first use and then kept with the palette in the engine, so images
    // share their indices.
    if (!engine->textureColours) {
        EngineStatus status = HashTableCreate(&engine->textureColours, kTextureColourBuckets, kHashValueKeys);
        if (status != kStatusOk) return status;
    }
    uint8_t* out = data;
    for (int32_t row = 0; row < image->height; ++row) {
        const uint8_t* texel = data + int64_t(row) * image->rowSize;
        for (int32_t col = 0; col < image->width; ++col, texel += 4) {
            uintptr_t colour = uintptr_t(texel[0]) << 16 | uintptr_t(texel[1]) << 8 | texel[2];
            // A colour value of 0 would be a null key: keys carry one bit more.
            const void* key = reinterpret_cast<const void*>(colour | 0x1000000);
            void* found = nullptr;
            EngineStatus status = HashTableFind(engine->textureColours, key, &found);
            uint8_t index = 0;
            if (status == kStatusOk) {
                // The table stores the index itself as the pointer value.
                index = uint8_t(reinterpret_cast<uintptr_t>(found));
            } else if (status != kStatusKeyAbsent) {
                return status;
            } else if (engine->texturePaletteCount < kTexturePaletteSize) {
                // The insertion comes before the palette entry and the count, so a failed one
                // leaves the palette as it was. Once the palette is full, a new colour is not
                // inserted and takes index 0 each time it appears.
                index = uint8_t(engine->texturePaletteCount);
                status = HashTableInsert(engine->textureColours, key, reinterpret_cast<void*>(uintptr_t(index)));
                if (status != kStatusOk) return status;
                engine->texturePalette[index] = {texel[0], texel[1], texel[2], 0};
                ++engine->texturePaletteCount;
            }
            // The packed index never passes the texel it came from.
            *out++ = index;
        }
    }
    // One byte per texel now, indices into the shared palette: a second
    // preparation finds nothing left to convert.
    image->format = (image->format & ~kImageKindMask) | 2;
    // The indices were written without gaps between rows, so the old row size would no longer find
    // the row starts.
    image->rowSize = image->width;
    return kStatusOk;
}

// Kind 3 on a software target: index and alpha become a keyed index, 0
// where the texel is less than half opaque.
EngineStatus KeyIndexAlpha(TextureImage* image) {
    uint8_t* data = Texels(image, 2);
    if (!data) return kStatusUnsupported;
    uint8_t* out = data;
    for (int32_t row = 0; row < image->height; ++row) {
        const uint8_t* texel = data + int64_t(row) * image->rowSize;
        // Alpha 128 keeps the index and 127 turns it into 0. An opaque texel of index 0 can no
        // longer be told from a transparent one.
        for (int32_t col = 0; col < image->width; ++col, texel += 2) *out++ = texel[1] >= 128 ? texel[0] : 0;
    }
    image->format = (image->format & ~kImageKindMask) | 2 | kImageKeyed;
    return kStatusOk;
}

}  // namespace

// The table has all 256 entries so that any texel byte finds one.
EngineStatus TexturePaletteToPixels(const DisplayState* display, TexturePalette* palette) {
    // The first conversion is kept. ExpandPalette stores its different layout in the same field,
    // so a palette must serve one kind of target.
    if (palette->converted) return kStatusOk;
    if (!display->channels || !palette->entries) return kStatusUnsupported;
    const int32_t* ch = display->channels;  // width, mask, shift for red, green, blue
    for (int c = 0; c < 3; ++c) {
        // These ranges keep both shifts below valid. A width of 0 is allowed and makes the channel
        // contribute nothing.
        if (ch[3 * c] < 0 || ch[3 * c] > 8 || ch[3 * c + 2] < 0 || ch[3 * c + 2] > 31) return kStatusUnsupported;
    }
    bool sixteen = display->bitsPerPixel == 16;
    size_t entryBytes = sixteen ? 2 : 4;
    // Entries beyond the palette's count stay 0.
    void* converted = EngineMallocZeroed(kPaletteEntries, entryBytes);
    if (!converted) return kStatusNoMemory;
    int count = palette->count < kPaletteEntries ? palette->count : kPaletteEntries;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = palette->entries + 4 * i;
        uint32_t pixel = 0;
        // Keeps the top bits of the channel: with width 5 and shift 11, a value of 255 becomes 31
        // << 11, or 0xF800.
        for (int c = 0; c < 3; ++c) pixel |= uint32_t(e[c] >> (8 - ch[3 * c])) << ch[3 * c + 2];
        if (sixteen) {
            static_cast<uint16_t*>(converted)[i] = uint16_t(pixel);
        } else {
            static_cast<uint32_t*>(converted)[i] = pixel;
        }
    }
    palette->converted = converted;
    return kStatusOk;
}

namespace {

// The palette widened to 256 entries, the unused ones marked 128 in the
// fourth byte, once per palette.
EngineStatus ExpandPalette(TexturePalette* palette) {
    if (palette->converted) return kStatusOk;
    auto* expanded = static_cast<uint8_t*>(EngineMallocZeroed(kPaletteEntries, 4));
    if (!expanded) return kStatusNoMemory;
    int count = palette->count < kPaletteEntries ? palette->count : kPaletteEntries;
    for (int i = 0; i < kPaletteEntries; ++i) {
        // A palette without entries ends up with all 256 marked unused.
        if (i < count && palette->entries) {
            // Copies the three colour bytes and leaves the fourth at 0, which marks the entry as
            // used.
            std::memcpy(expanded + 4 * i, palette->entries + 4 * i, 3);
        } else {
            expanded[4 * i + 3] = 128;
        }
    }
    palette->converted = expanded;
    return kStatusOk;
}

// Picks the preparation for a palettised display by image kind and by whether Direct3D can take
// textures. Colour images are turned into indices first; indexed images keep their texels and have
// their palette converted, to pixels for software or to 256 marked entries for a device surface.
EngineStatus PreparePalettised(EngineSystem* engine, const DisplayState* display, TextureImage* image) {
    uint32_t kind = Kind(image);
    bool direct3D = UsableDirect3D(engine);
    if (kind == kImageRgba) {
        EngineStatus status = IndexThroughSharedPalette(engine, image);
        // The indices are the shared palette's: so are the surface's colours.
        if (status == kStatusOk && direct3D) status = TextureImageMakeSurface8From(engine, image, engine->texturePalette);
        return status;
    }
    if (IsIndexedKind(kind)) {
        TexturePalette* palette = image->pixels ? image->pixels->palette : nullptr;
        if (palette) {
            if (!direct3D) return TexturePaletteToPixels(display, palette);
            EngineStatus status = ExpandPalette(palette);
            return status == kStatusOk ? TextureImageMakeSurface8(engine, image) : status;
        }
        // Without a palette of its own, a software image is used with its indices as they are.
        return direct3D ? TextureImageMakeSurface8(engine, image) : kStatusOk;
    }
    if (kind == kImageIndexAlpha) {
        if (!engine->direct3D) return KeyIndexAlpha(image);
        // The result is dropped, so a failed upload does not fail the preparation.
        TextureImageMakeSurface16(engine, image);
        return kStatusOk;
    }
    return kStatusUnsupported;
}

// Full-colour images need no work here. Indexed ones, kind 3 included, get their palette widened
// and then a 16-bit surface.
EngineStatus PrepareRgb(EngineSystem* engine, TextureImage* image) {
    uint32_t kind = Kind(image);
    if (kind == kImageRgba) return kStatusOk;
    if ((kind >= 2 && kind <= 5) || (kind >= 8 && kind <= 10)) {
        TexturePalette* palette = image->pixels ? image->pixels->palette : nullptr;
        if (palette) {
            EngineStatus status = ExpandPalette(palette);
            if (status != kStatusOk) return status;
        }
        // A failed upload leaves the image without a device texture.
        TextureImageMakeSurface16(engine, image);
        return kStatusOk;
    }
    return kStatusUnsupported;
}

// The unlit and lit members for a target depth and keying.
struct FillerFamilies {
    FillerKind unlit;
    FillerKind lit;
};

FillerFamilies Families(bool sixteen, bool keyed) {
    if (sixteen) {
        return keyed ? FillerFamilies{FillerKind::TexTri16UnlitKeyed, FillerKind::TexTri16LitKeyed}
                     : FillerFamilies{FillerKind::TexTri16UnlitOpaque, FillerKind::TexTri16LitOpaque};
    }
    return keyed ? FillerFamilies{FillerKind::TexTri8UnlitKeyed, FillerKind::TexTri8LitKeyed}
                 : FillerFamilies{FillerKind::TexTri8UnlitOpaque, FillerKind::TexTri8LitOpaque};
}

// Clears the image and everything derived from it together, so that no filler outlives its
// texture. With currentTexture null, selecting the same image again goes through the whole choice.
void Deselect(RenderContext* context) {
    context->currentTexture = nullptr;
    context->currentTextureWidth = 0;
    context->flags &= ~kContextTextureCurrent;
    context->textureWords[0] = context->textureWords[1] = 0;
    context->unlitFiller = nullptr;
    context->litFiller = nullptr;
}

}  // namespace

// Prepares the image first and the device material after it, and stops at the first failure.
EngineStatus EngineSystemPrepareMaterial(EngineSystem* engine, Material* material) {
    if (MaterialDeviceState* state = material->deviceState.get()) {
        // An alpha of exactly 0 is taken as not set, so a material cannot ask for full
        // transparency with that value.
        if (state->alpha == 0.0f) state->alpha = 1.0f;
    }
    // The device cannot show textures, so the material goes on without its image instead of
    // failing.
    if (engine->direct3D && !Direct3DDeviceHasTextureFormat(engine->direct3D)) material->image.set(nullptr);
    if (TextureImage* image = material->image.get()) {
        EngineStatus status = TextureImagePrepare(engine, image);
        if (status != kStatusOk) return status;
    }
    if (engine->direct3D) return Direct3DCreateMaterial(engine, material);
    return kStatusOk;
}

// Chooses the preparation from the primary display's conversion kind, so the display must be set
// up before images are prepared.
EngineStatus TextureImagePrepare(EngineSystem* engine, TextureImage* image) {
    const DisplayState* display = engine->primaryDisplay;
    if (!display) return kStatusUnsupported;
    EngineStatus status;
    switch (display->conversionKind) {
        case kConvertPalettised:
        case kConvertPalettisedSoftware:
            status = PreparePalettised(engine, display, image);
            break;
        case kConvertRgb:
            status = PrepareRgb(engine, image);
            break;
        default:
            status = kStatusUnsupported;
            break;
    }
    // DeviceTextureRelease finds the device through this link, so it is recorded once the
    // preparation has worked.
    if (status == kStatusOk) image->engine = engine;
    return status;
}

// Gives back the device side and leaves the texels and palette, so the image can be prepared
// again. A second call finds no device texture and returns.
void DeviceTextureRelease(TextureImage* image) {
    if (!image || !image->pixels || !image->pixels->deviceTexture) return;
    DeviceTexture* t = image->pixels->deviceTexture;
    // A texture in video memory leaves the device's list first.
    if (t->videoSurface && image->engine && image->engine->direct3D) Direct3DEvictTexture(image->engine->direct3D, t);
    // Each pointer here holds its own reference; those never created are null and skipped. The
    // record that holds them is freed afterwards.
    for (IUnknown* object : {static_cast<IUnknown*>(t->videoTexture), t->reserved2, t->texture,
                             static_cast<IUnknown*>(t->videoSurface), t->reserved1, static_cast<IUnknown*>(t->surface),
                             static_cast<IUnknown*>(t->palette)})
        if (object) object->Release();
    EngineFree(t);
    image->pixels->deviceTexture = nullptr;
}

EngineStatus TextureImageReleaseDevice(TextureImage* image) {
    if (!image) return kStatusOk;
    if (image->pixels && image->pixels->deviceTexture) DeviceTextureRelease(image);
    // Cleared after the release, which still needs the engine to take the texture off the device's
    // list.
    image->engine = nullptr;
    return kStatusOk;
}

// Gives back the device objects of the material and its image; the material itself stays and can
// be prepared again.
EngineStatus MaterialRelease(Material* material) {
    if (!material) return kStatusOk;
    TextureImageReleaseDevice(material->image.get());
    MaterialDeviceState* state = material->deviceState.get();
    if (state && !state->deviceMaterial.isNull()) Direct3DReleaseMaterial(material);
    return kStatusOk;
}

// The release comes first because it reads the device state freed next. The image record and its
// texels are not freed here.
void MaterialFree(Material* material) {
    if (!material) return;
    MaterialRelease(material);
    EngineFree(material->deviceState.get());
    EngineFree(material);
}

// On a software context this picks the triangle fillers by target depth, keying and image size.
// Selecting the current image again keeps its fillers, so a change of its size, its keying or the
// dither option takes effect only after another selection or a deselect.
EngineStatus RenderContextSelectTexture(RenderContext* context, int on, TextureImage* image) {
    if (image == context->currentTexture) return kStatusOk;
    if (!on || !image) {
        Deselect(context);
        return kStatusOk;
    }
    // A context that does not draw in software needs no fillers, so recording the image is enough.
    if (!(context->flags & kContextSoftware)) {
        context->currentTexture = image;
        return kStatusOk;
    }
    const DisplayDevice* device = context->device;
    // A missing device counts as an 8-bit target.
    bool sixteen = device && device->pixelClass == kPixelTrueColour;
    // The image becomes current only with fillers that fit it: a refused
    // one leaves no filler behind for the next primitive.
    if (sixteen && device->bitsPerPixel != 16) {
        Deselect(context);
        return kStatusUnsupported;
    }
    bool keyed = image->format & kImageKeyed;
    uint32_t key = TextureSizeKey(uint32_t(image->width), uint32_t(image->height));
    TriangleFiller unlit = nullptr, lit = nullptr;
    int32_t width = image->width;
    // The dithering filler serves 8-bit targets, unkeyed images and these three square sizes. A
    // 128 by 128 image takes it, while one of 64 by 64 falls through to the ordinary families.
    if (!sixteen && !keyed && (context->renderOptions & kOptionDither) && image->width == image->height &&
        (width == 32 || width == 128 || width == 512)) {
        // One filler serves both lit and unlit triangles here.
        unlit = lit = FindTriangleFiller(FillerKind::TexTri8Dither, key);
    } else if (image->width > 0 && image->height > 0) {
        FillerFamilies families = Families(sixteen, keyed);
        unlit = FindTriangleFiller(families.unlit, key);
        lit = FindTriangleFiller(families.lit, key);
    }
    // Both are required, so a size for which one family has no filler is refused as a whole.
    if (!unlit || !lit) {
        Deselect(context);
        return kStatusUnsupported;
    }
    context->currentTexture = image;
    context->currentTextureWidth = width;
    context->unlitFiller = unlit;
    context->litFiller = lit;
    context->flags |= kContextTextureCurrent;
    return kStatusOk;
}

// Writes width times height colours without gaps between rows, so out must have room for that
// many. The palette needs 256 entries, since a texel byte may have any value.
EngineStatus TextureImageExpandThroughPalette(const TextureImage* image, const uint32_t* palette, uint32_t* out) {
    const TexturePixels* pixels = image->pixels;
    if (!pixels || !pixels->data || image->width <= 0 || image->height <= 0 || image->rowSize < image->width)
        return kStatusUnsupported;
    for (int32_t row = 0; row < image->height; ++row) {
        const uint8_t* texel = pixels->data + int64_t(row) * image->rowSize;
        for (int32_t col = 0; col < image->width; ++col) *out++ = palette[texel[col]];
    }
    return kStatusOk;
}

namespace {

// Must agree with the width in the fscanf format below; the buffer has one byte more for the
// terminator.
constexpr int kPaletteNameMax = 1023;
// The same mark that ExpandPalette puts in the fourth byte.
constexpr uint8_t kUnusedEntry = 128;

}  // namespace

// Gives up one reference and frees the palette with the last. A count of 0, as on a palette still
// being read, also frees it, so a new record must start with a zero count and null pointers.
void TexturePaletteRelease(TexturePalette* palette) {
    if (!palette) return;
    if (palette->references > 1) {
        --palette->references;
        return;
    }
    EngineFree(palette->fileName);
    EngineFree(palette->entries);
    EngineFree(palette->converted);
    EngineFree(palette);
}

// Expects the file at the start of a first plane, skips it, reads the second plane into the image
// and then the name of a palette file. The image must already have its size and texel buffer.
// After a late failure the texels are already replaced but the old palette is still in place.
EngineStatus TextureImageReadPlaneAndPalette(const SearchPath* path, FILE* file, TextureImage* image) {
    uint8_t* data = Texels(image, 1);
    if (!data) return kStatusUnsupported;
    const int64_t planeBytes = int64_t(image->width) * image->height;
    // Seeking past the end of a short file need not fail; the reads below then report it.
    if (std::fseek(file, long(planeBytes), SEEK_CUR) != 0) return kStatusPlaneSkipFailed;
    // Goes row by row because the rows in memory may be wider than the image while those in the
    // file have no padding.
    for (int32_t row = 0; row < image->height; ++row) {
        if (std::fread(data + int64_t(row) * image->rowSize, 1, size_t(image->width), file) != size_t(image->width))
            return kStatusImagePlaneShort;
    }
    char name[kPaletteNameMax + 1];
    // Skips white space and stops at the next, so a palette name cannot contain spaces.
    if (std::fscanf(file, "%1023s", name) != 1) return kStatusImagePlaneShort;
    FILE* paletteFile = nullptr;
    if (SearchPathOpenFile(path, name, "rb", &paletteFile) != kStatusOk) return kStatusImageNotFound;

    auto* palette = EngineNewRecord<TexturePalette>();
    size_t nameBytes = std::strlen(name) + 1;
    if (palette) palette->fileName = static_cast<char*>(EngineMalloc(nameBytes));
    if (palette) palette->entries = static_cast<uint8_t*>(EngineMallocZeroed(kPaletteEntries, 4));
    EngineStatus status = kStatusOk;
    // From here on failures go through status, so that the palette file is closed and the partly
    // built palette released in one place.
    if (!palette || !palette->fileName || !palette->entries) {
        status = kStatusNoMemory;
    } else {
        std::memcpy(palette->fileName, name, nameBytes);
        int countByte = std::fgetc(paletteFile);
        // The file stores the count less one: byte 0 means 1 entry and byte 255 means 256, which
        // exactly fills the buffer. EOF would give 0 and is ruled out before the read.
        int count = countByte + 1;
        if (countByte == EOF || std::fread(palette->entries, 4, size_t(count), paletteFile) != size_t(count)) {
            status = kStatusPlaneSkipFailed;
        } else {
            for (int i = count; i < kPaletteEntries; ++i) palette->entries[4 * i + 3] = kUnusedEntry;
            palette->count = count;
            // This one reference passes to the image below.
            palette->references = 1;
        }
    }
    std::fclose(paletteFile);
    if (status != kStatusOk) {
        TexturePaletteRelease(palette);
        return status;
    }
    // The old palette is given up only now that the new one is complete. The new one has no
    // converted form yet, so the image has to be prepared after this.
    TexturePaletteRelease(image->pixels->palette);
    image->pixels->palette = palette;
    return kStatusOk;
}
