// Texture images from files. Every header field is checked before it sizes
// anything; a refused file logs one line and leaves nothing behind.
#include <cstring>

#include "engine/alloc.h"
#include "engine/display.h"
#include "engine/material.h"
#include "engine/search.h"
#include "engine/system.h"
#include "engine/teximage.h"
#include "outside/corekit/corekit.h"

namespace {

// One native header word.
uint32_t Word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Hands the status back so that a loader can log and return in one statement.
EngineStatus Refuse(const char* name, EngineStatus status, const char* why) {
    debug("ERROR: image \"%s\" refused (status %d): %s", name, status, why);
    return status;
}

// The comparison is case-sensitive, so a name ending in ".TGA" does not match ".tga". The length
// test keeps the pointer from starting before the name.
bool EndsWith(const char* name, const char* suffix) {
    size_t n = std::strlen(name), s = std::strlen(suffix);
    return n >= s && std::strcmp(name + n - s, suffix) == 0;
}

// The primary display decides between the two planes; without one the
// image reads as for an 8-bit display.
bool TrueColourDisplay(const SearchPath* path) {
    // A null path is allowed and counts as having no display.
    const EngineSystem* engine = path ? path->engine : nullptr;
    return engine && engine->primaryDisplay && engine->primaryDisplay->bitsPerPixel > 8;
}

// Gives the smallest row a format can have: a kImageRgba image 256 texels wide needs a row size of
// at least 1024. Codes not named here count one byte per texel.
int BytesPerTexel(uint32_t code) {
    if (code == kImageRgba) return 4;
    if (code == kImageIndexAlpha) return 2;
    return 1;
}

// The image and its pixel record, both zeroed; null when memory runs out.
TextureImage* NewImage() {
    auto* image = EngineNewRecord<TextureImage>();
    if (!image) return nullptr;
    image->pixels = EngineNewRecord<TexturePixels>();
    // Loaders write through image->pixels without testing it, so an image without its pixel record
    // is not handed out.
    if (!image->pixels) {
        EngineFree(image);
        return nullptr;
    }
    return image;
}

// Ignores the reference count and copes with a palette whose buffers were only partly allocated.
// Where a palette can be shared, the caller counts down first, as TextureImageRelease does.
void FreePalette(TexturePalette* palette) {
    if (!palette) return;
    EngineFree(palette->converted);
    EngineFree(palette->entries);
    EngineFree(palette->fileName);
    EngineFree(palette);
}

// Frees an image that never left its loader.
void Discard(TextureImage* image) {
    if (!image) return;
    if (image->pixels) {
        EngineFree(image->pixels->data);
        // No copy can share the palette yet, so it is freed without looking at its references.
        FreePalette(image->pixels->palette);
        EngineFree(image->pixels);
    }
    EngineFree(image->converted);
    EngineFree(image);
}

// The first reference belongs to whoever asked for the image and is given back through
// TextureImageRelease.
void Finish(TextureImage* image, const SearchPath* path) {
    image->converted = nullptr;
    image->references = 1;
    image->engine = path ? path->engine : nullptr;
}

// Reads height rows of row size bytes into a new block.
EngineStatus ReadPlane(FILE* file, const TextureImage* image, uint8_t** out) {
    // Rows are kept at their stored size, padding included. LoadNative admits at most 4096 rows of
    // 16384 bytes, so a plane is no larger than 67108864 bytes.
    size_t bytes = static_cast<size_t>(image->height) * image->rowSize;
    auto* data = static_cast<uint8_t*>(EngineMalloc(bytes));
    if (!data) return kStatusNoMemory;
    // A partly read plane is dropped whole, so out is written only when every byte arrived.
    if (std::fread(data, 1, bytes, file) != bytes) {
        EngineFree(data);
        return kStatusImagePlaneShort;
    }
    *out = data;
    return kStatusOk;
}

// A palette file: a count byte, then count + 1 entries of four bytes.
EngineStatus ReadPaletteFile(const SearchPath* path, const char* name, TexturePalette** out, const char** why) {
    FILE* file = nullptr;
    if (SearchPathOpenFile(path, name, "rb", &file) != kStatusOk) {
        *why = "its palette file cannot be opened";
        return kStatusImageNotFound;
    }
    auto* palette = EngineNewRecord<TexturePalette>();
    size_t length = std::strlen(name);
    if (palette) palette->fileName = static_cast<char*>(EngineMalloc(length + 1));
    // Room for 256 entries whatever the file says: the largest count byte, 255, stands for 256
    // entries and fills the block exactly.
    if (palette) palette->entries = static_cast<uint8_t*>(EngineMalloc(256 * 4));
    if (!palette || !palette->fileName || !palette->entries) {
        std::fclose(file);
        FreePalette(palette);
        *why = "out of memory";
        return kStatusNoMemory;
    }
    std::memcpy(palette->fileName, name, length + 1);
    // The stored byte is one less than the number of entries: 0 means one entry and 15 means
    // sixteen, or 64 bytes. An empty file gives EOF and is treated as short.
    int count = std::fgetc(file);
    bool whole = count != EOF &&
                 std::fread(palette->entries, 4, static_cast<size_t>(count) + 1, file) == static_cast<size_t>(count) + 1;
    std::fclose(file);
    if (!whole) {
        FreePalette(palette);
        *why = "its palette file is short";
        return kStatusPlaneSkipFailed;
    }
    palette->count = count + 1;
    palette->references = 1;
    *out = palette;
    return kStatusOk;
}

// Plane 2 and the image's own palette, for true-colour displays.
EngineStatus ReadTwoPlanes(const SearchPath* path, FILE* file, TextureImage* image, const char** why) {
    // The skip below goes by width and ReadPlane goes by row size. They must agree, or the second
    // plane would be read from the wrong place.
    if (image->rowSize != image->width) {
        *why = "a two-plane image's row size differs from its width";
        return kStatusImagePlaneShort;
    }
    long plane = static_cast<long>(image->width) * image->height;
    // Seeking past the end of a file can succeed, so a file cut off within its first plane may
    // only be noticed when ReadPlane comes up short.
    if (std::fseek(file, plane, SEEK_CUR) != 0) {
        *why = "its first plane cannot be skipped";
        return kStatusPlaneSkipFailed;
    }
    uint8_t* data = nullptr;
    EngineStatus status = ReadPlane(file, image, &data);
    if (status != kStatusOk) {
        *why = status == kStatusNoMemory ? "out of memory" : "its second plane is short";
        return status;
    }
    char name[1024];
    // The leading blank skips white space before the name, and at most 1023 characters are taken.
    // The next character must be white space, a control character or the end of the file; anything
    // above a blank means that the name was cut off.
    if (std::fscanf(file, " %1023s", name) != 1 || std::fgetc(file) > ' ') {
        EngineFree(data);
        *why = "its palette name is missing or too long";
        return kStatusImagePlaneShort;
    }
    TexturePalette* palette = nullptr;
    status = ReadPaletteFile(path, name, &palette, why);
    if (status != kStatusOk) {
        // The plane is not attached to the image yet, so the caller's Discard would not find it
        // and it has to be freed here.
        EngineFree(data);
        return status;
    }
    // Data and palette are attached together, once nothing can fail any more, and from here the
    // image owns both.
    image->pixels->data = data;
    image->pixels->palette = palette;
    return kStatusOk;
}

// Checks the header, picks a plane reader and renames the format codes. Failures fall through to a
// common end that closes the file, discards the image and logs once, so each failing branch must
// set both status and why.
EngineStatus LoadNative(const SearchPath* path, const char* name, TextureImage** out) {
    FILE* file = nullptr;
    if (SearchPathOpenFile(path, name, "rb", &file) != kStatusOk)
        return Refuse(name, kStatusImageNotFound, "the file cannot be opened");
    TextureImage* image = NewImage();
    if (!image) {
        std::fclose(file);
        return Refuse(name, kStatusNoMemory, "out of memory");
    }
    const char* why = nullptr;
    EngineStatus status = kStatusOk;
    uint8_t header[kNativeHeaderSize];
    if (std::fread(header, 1, sizeof header, file) != sizeof header) {
        status = kStatusImageUnreadable;
        why = "the header is short";
    } else {
        // The word at offset 4 and the 12 bytes after the row size are not read.
        image->format = Word(header);
        // A stored value of 0x80000000 or more turns negative in the cast and is refused by the
        // test for sides below 1.
        image->width = static_cast<int32_t>(Word(header + 8));
        image->height = static_cast<int32_t>(Word(header + 12));
        image->rowSize = static_cast<int32_t>(Word(header + 16));
        uint32_t code = image->format & kImageKindMask;
        // Two planes are announced either by the flag bit or by a code from 8 to 10. Without a
        // true-colour display such an image still loads, through ReadPlane, which takes the first
        // plane and leaves the rest of the file unread.
        bool twoPlanes = (image->format & kNativeTwoPlanes) || (code >= 8 && code <= 10);
        // This lets codes 0 to 5 and 8 to 10 through; 6, 7 and anything above 10 are refused.
        if (code > 5 && !(code >= 8 && code <= 10)) {
            status = kStatusUnsupported;
            why = "unknown pixel format";
        } else if (image->width < 1 || image->height < 1 || image->width > kImageMaxSide ||
                   image->height > kImageMaxSide || image->rowSize < image->width * BytesPerTexel(code) ||
                   image->rowSize > kImageMaxSide * 4) {
            // The side limits are tested before the row size, so width times bytes per texel is
            // computed for widths up to 4096 and cannot overflow.
            status = kStatusImageUnreadable;
            why = "bad width, height or row size";
        } else if (twoPlanes && TrueColourDisplay(path)) {
            status = ReadTwoPlanes(path, file, image, &why);
        } else {
            status = ReadPlane(file, image, &image->pixels->data);
            why = status == kStatusNoMemory ? "out of memory" : "the plane is short";
        }
        // Once loaded, codes 5 and 8 to 10 are folded into kinds 2 and 4, with kImageKeyed marking
        // what came from 5 or 10. The whole word is replaced, so the two-plane bit goes too; other
        // codes keep their format word as read.
        if (status == kStatusOk) {
            if (code == 5 || code == 10) image->format = kImageKeyed | 2;
            else if (code == 8) image->format = 2;
            else if (code == 9) image->format = 4;
        }
    }
    std::fclose(file);
    if (status != kStatusOk) {
        Discard(image);
        return Refuse(name, status, why);
    }
    Finish(image, path);
    *out = image;
    return kStatusOk;
}

// Fills an image that LoadRaw owns. On failure it closes the file and logs, but leaves the image
// for LoadRaw to discard.
EngineStatus LoadBin(const SearchPath* path, const char* name, TextureImage* image) {
    FILE* file = nullptr;
    if (SearchPathOpenFile(path, name, "rb", &file) != kStatusOk)
        return Refuse(name, kStatusImageUnreadable, "the file cannot be opened");
    uint8_t sizes[2];
    EngineStatus status = kStatusOk;
    const char* why = nullptr;
    if (std::fread(sizes, 1, 2, file) != 2) {
        status = kStatusRawHeaderShort;
        why = "the size bytes are short";
    } else if (sizes[0] > kBinMaxLog2 || sizes[1] > kBinMaxLog2) {
        status = kStatusImageUnreadable;
        why = "a side is larger than 512";
    } else {
        image->format = 2;
        image->width = image->rowSize = 1 << sizes[0];
        image->height = 1 << sizes[1];
        status = ReadPlane(file, image, &image->pixels->data);
        // A short plane is reported with the same status as an oversized side.
        if (status == kStatusImagePlaneShort) status = kStatusImageUnreadable;
        why = status == kStatusNoMemory ? "out of memory" : "the pixels are short";
    }
    std::fclose(file);
    return status == kStatusOk ? status : Refuse(name, status, why);
}

EngineStatus LoadTga(const SearchPath* path, const char* name, TextureImage* image) {
    FILE* file = nullptr;
    TgaReader reader;
    // The file is opened first, and the reader takes it over. TgaOpenStream closes it itself when
    // it refuses the header, so there is no fclose on this exit.
    if (SearchPathOpenFile(path, name, "rb", &file) != kStatusOk || TgaOpenStream(&reader, name, file) != 0)
        return Refuse(name, kStatusImageUnreadable, "not a readable TGA picture");
    image->format = kImageRgba;
    image->width = reader.width;
    image->height = reader.height;
    image->rowSize = 4 * reader.width;
    // The reader's sides are 16-bit signed, so the product is at most 32767 x 32767 = 1073676289
    // and fits an int32_t. The byte count can exceed that range, hence the size_t below.
    int32_t count = reader.width * reader.height;
    auto* data = static_cast<uint32_t*>(EngineMalloc(static_cast<size_t>(count) * 4));
    EngineStatus status = kStatusOk;
    int32_t read = 0;
    if (!data) status = kStatusNoMemory;
    else if (TgaReadImage(&reader, 0, 0, count, &read, data) != 0) status = kStatusImageUnreadable;
    // Needed on success and failure alike, since this also closes the file.
    TgaClose(&reader);
    if (status != kStatusOk) {
        EngineFree(data);
        return Refuse(name, status, status == kStatusNoMemory ? "out of memory" : "the pixels are unreadable");
    }
    image->pixels->data = reinterpret_cast<uint8_t*>(data);
    return kStatusOk;
}

EngineStatus LoadRaw(const SearchPath* path, const char* name, TextureImage** out) {
    TextureImage* image = NewImage();
    if (!image) return Refuse(name, kStatusNoMemory, "out of memory");
    // Testing for "bin" without the dot is enough here, because TextureImageLoad sends on only
    // names ending in ".tga" or ".bin".
    EngineStatus status = EndsWith(name, "bin") ? LoadBin(path, name, image) : LoadTga(path, name, image);
    if (status != kStatusOk) {
        Discard(image);
        return status;
    }
    Finish(image, path);
    *out = image;
    return kStatusOk;
}

}  // namespace

EngineStatus TextureImageLoad(const SearchPath* path, const char* fileName, TextureImage** out) {
    *out = nullptr;
    if (!fileName || !*fileName) return Refuse("", kStatusImageNotFound, "no file name");
    char name[kImageMaxName + 1];
    // Names beyond 511 characters are cut, and both the suffix test and the file search use the
    // cut name. A long name that loses its ".tga" is therefore read as a native image.
    std::snprintf(name, sizeof name, "%s", fileName);
    if (EndsWith(name, ".tga") || EndsWith(name, ".bin")) return LoadRaw(path, name, out);
    return LoadNative(path, name, out);
}

// Copies the indices, so the caller may free or change its rows afterwards. Rows are taken as
// packed, with the row size equal to the width.
EngineStatus TextureImageFromIndices(EngineSystem* engine, const uint8_t* indices, int32_t width, int32_t height,
                                     TextureImage** out) {
    *out = nullptr;
    if (!indices || width < 1 || height < 1 || width > kImageMaxSide || height > kImageMaxSide)
        return kStatusUnsupported;
    TextureImage* image = NewImage();
    const size_t bytes = size_t(width) * size_t(height);
    // Leaves data null if either allocation failed, so one test covers both; Discard accepts a
    // missing image.
    uint8_t* data = image ? static_cast<uint8_t*>(EngineMalloc(bytes)) : nullptr;
    if (!data) {
        Discard(image);
        return kStatusNoMemory;
    }
    std::memcpy(data, indices, bytes);
    image->format = 2;
    image->width = image->rowSize = width;
    image->height = height;
    image->pixels->data = data;
    image->converted = nullptr;
    image->references = 1;
    image->engine = engine;
    *out = image;
    return kStatusOk;
}

// With more than one reference this only counts down. At 1 or below, the pixels, the device
// texture and the image itself are freed, so the caller must not use the pointer after giving up
// its last reference.
EngineStatus TextureImageRelease(TextureImage* image) {
    if (!image) return kStatusOk;
    if (image->references > 1) {
        --image->references;
        return kStatusOk;
    }
    image->references = 0;
    TexturePixels* pixels = image->pixels;
    if (pixels) {
        EngineFree(pixels->data);
        // The pointers are cleared because TextureImageReleaseDevice is still handed this image,
        // and it must not find freed data or a freed palette there.
        pixels->data = nullptr;
        // Copies made by TextureImageCopy share the palette, so it goes with the last image that
        // uses it.
        if (TexturePalette* palette = pixels->palette; palette && --palette->references <= 0) FreePalette(palette);
        pixels->palette = nullptr;
    }
    TextureImageReleaseDevice(image);
    EngineFree(pixels);
    EngineFree(image->converted);
    EngineFree(image);
    return kStatusOk;
}

EngineStatus TerrainTextureLevelRelease(Material* material) {
    if (!material) return kStatusOk;
    // Comes first, while the image and device state are still in place. The shade tables are
    // reached through the state and so are freed before it.
    MaterialRelease(material);
    TextureImageRelease(material->image.get());
    if (MaterialDeviceState* state = material->deviceState.get()) EngineFree(state->shadeTables.get());
    EngineFree(material->deviceState.get());
    EngineFree(material);
    return kStatusOk;
}

// Reads a header, then optional ramp data, then an optional line naming an image file, in that
// order. Errors are gathered in status and why, and one exit at the end frees whatever was built.
EngineStatus MaterialLoad(const SearchPath* path, const char* fileName, Material** out) {
    *out = nullptr;
    const char* name = fileName ? fileName : "";
    FILE* file = nullptr;
    if (SearchPathOpenFile(path, name, "rb", &file) != kStatusOk)
        return Refuse(name, kStatusImageNotFound, "the material file cannot be opened");
    auto* material = EngineNewRecord<Material>();
    auto* state = EngineNewRecord<MaterialDeviceState>();
    EngineStatus status = kStatusOk;
    const char* why = nullptr;
    // The header is as long as the Material struct in memory, so changing the struct's size
    // changes how many bytes are taken from the file and where the ramp data begins.
    uint8_t h[sizeof(Material)];
    if (!material || !state) {
        status = kStatusNoMemory;
        why = "out of memory";
    } else if (std::fread(h, 1, sizeof h, file) != sizeof h) {
        status = kStatusImagePlaneShort;
        why = "the header is short";
    } else {
        material->flags = Word(h);
        std::memcpy(&material->colour, h + 4, 4);
        // The stored value is not used as a pointer; being non-zero just tells that an image line
        // follows.
        uint32_t imageWord = Word(h + 8);
        std::memcpy(&material->ambient, h + 12, 4);
        std::memcpy(&material->diffuse, h + 16, 4);
        material->rampSize = static_cast<int32_t>(Word(h + 20));
        uint32_t unit = Word(h + 24);
        material->reserved = unit;
        material->deviceState.set(state);
        if (material->rampSize != 0) {
            // Ramp size x the following word's bytes of device data.
            uint64_t bytes = static_cast<uint64_t>(static_cast<uint32_t>(material->rampSize)) * unit;
            // The product is formed in 64 bits so it cannot wrap: a ramp size of 16 and a unit of
            // 512 give 8192 bytes. Nothing is allocated above 16777216 bytes, which also stops a
            // negative ramp size, since that becomes a huge unsigned number. A unit of 0 leaves
            // the material without ramp data and is no error.
            void* block = bytes > 0 && bytes <= (uint64_t{1} << 24) ? EngineMalloc(bytes) : nullptr;
            if (bytes > (uint64_t{1} << 24)) {
                status = kStatusPlaneSkipFailed;
                why = "its ramp data is larger than the file allows";
            } else if (bytes && !block) {
                status = kStatusNoMemory;
                why = "out of memory";
            } else if (bytes && std::fread(block, 1, bytes, file) != bytes) {
                EngineFree(block);
                status = kStatusPlaneSkipFailed;
                why = "its ramp data is short";
            } else if (block) {
                state->shadeTables.set(block);
            }
        }
        if (status == kStatusOk && imageWord != 0) {
            // Holds 256 characters, a line end and the terminator. A line that fills the buffer
            // with 257 characters before any line end is refused instead of being cut.
            char line[258];
            size_t length = 0;
            if (!std::fgets(line, sizeof line, file) || (length = std::strcspn(line, "\r\n")) == 0 || length > 256) {
                status = kStatusImagePlaneShort;
                why = "its image line is missing or too long";
            } else {
                line[length] = 0;
                std::fclose(file);
                // Cleared so that the common exit does not close the file a second time.
                file = nullptr;
                TextureImage* image = nullptr;
                status = TextureImageLoad(path, line, &image);
                if (status == kStatusOk) material->image.set(image);
                why = nullptr;  // the image loader said why
            }
        }
    }
    if (file) std::fclose(file);
    if (status != kStatusOk) {
        // Freed through the local pointers, because when one allocation failed the state was not
        // attached to a material.
        if (state) EngineFree(state->shadeTables.get());
        EngineFree(state);
        if (material) TextureImageRelease(material->image.get());
        EngineFree(material);
        // A null why means that TextureImageLoad has already logged the failure, so a second line
        // is avoided.
        return why ? Refuse(name, status, why) : status;
    }
    *out = material;
    return kStatusOk;
}

// Without a device state the value is dropped and the call still succeeds.
EngineStatus MaterialSetAlpha(Material* material, float alpha) {
    if (MaterialDeviceState* state = material->deviceState.get()) state->alpha = alpha;
    return kStatusOk;
}

// A material without a device state reads as 0, which cannot be told from an alpha set to 0.
EngineStatus MaterialGetAlpha(const Material* material, float* alpha) {
    const MaterialDeviceState* state = material->deviceState.get();
    *alpha = state ? state->alpha : 0.0f;
    return kStatusOk;
}

EngineStatus TextureImageCopy(const TextureImage* image, TextureImage** out) {
    *out = nullptr;
    auto* copy = EngineNewRecord<TextureImage>();
    auto* pixels = EngineNewRecord<TexturePixels>();
    size_t bytes = static_cast<size_t>(image->height) * image->rowSize;
    // At least one byte is requested so that an image with no rows still gets a block, and a null
    // result can be taken as running out of memory.
    auto* data = static_cast<uint8_t*>(EngineMalloc(bytes ? bytes : 1));
    if (!copy || !pixels || !data) {
        EngineFree(copy);
        EngineFree(pixels);
        EngineFree(data);
        return kStatusNoMemory;
    }
    *copy = *image;
    // The converted block and the device texture stay the original's.
    copy->converted = nullptr;
    // The struct copy brought the original's count along; the new image starts with its caller as
    // the one holder.
    copy->references = 1;
    if (image->pixels) {
        // The texels are duplicated but the palette pointer is shared, so a change to palette
        // entries shows in both images.
        pixels->palette = image->pixels->palette;
        if (image->pixels->data) std::memcpy(data, image->pixels->data, bytes);
    }
    // The copy shares the palette, so the palette counts it.
    if (pixels->palette) ++pixels->palette->references;
    pixels->data = data;
    copy->pixels = pixels;
    *out = copy;
    return kStatusOk;
}

// Returns the first record with exactly this name and adds a reference on the caller's behalf.
// When none matches, or the list is empty, out is left as it was.
EngineStatus TextureImageFindLoaded(LoadedRecord* list, const char* name, LoadedRecord** out) {
    for (LoadedRecord* r = list; r; r = r->next) {
        if (std::strcmp(r->name, name) == 0) {
            ++r->references;
            *out = r;
            return kStatusOk;
        }
    }
    return kStatusImageNotFound;
}
