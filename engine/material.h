// Materials and the texture images they draw with.
//
// A Material is bound into 32-bit words of model data, so it is a 32-byte
// record with 32-bit address words, allocated (with everything it points
// to) through the engine's allocator table, which serves the low arena.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/rcontext.h"
#include "engine/status.h"
#include "platform/addr32.h"
#include "platform/ddraw.h"

struct EngineSystem;
struct DisplayState;
struct HashTable;

// Image kinds (the low 16 bits of the format word).
inline constexpr uint32_t kImageKindMask = 0xFFFF;
inline constexpr uint32_t kImageRgba = 0;         // 4 bytes: red, green, blue, unused
inline constexpr uint32_t kImageIndexAlpha = 3;   // 2 bytes: index, alpha
// Format flags.
inline constexpr uint32_t kImageKeyed = 0x10000;  // index 0 (or black) is transparent
inline constexpr uint32_t kImageOwnPalette = 0x100000;
inline constexpr uint32_t kImageHidden = 0x200000;  // not drawn by the software path, not uploaded
inline constexpr uint32_t kImagePageLocked = 0x1000000;

struct TexturePalette {
    char* fileName;
    uint8_t* entries;   // count x 4 bytes: red, green, blue, flags
    void* converted;    // device pixels, or the expanded 256-entry palette
    int32_t count;      // 1-256
    int32_t references;
};

// The device objects of one image: its blit surface on a display device,
// or its texture surfaces on a Direct3D target. The Direct3D texture
// interfaces are held as plain interfaces until that device exists.
struct DeviceTexture {
    uint32_t lastUse;  // frame stamp of its last use in video memory, 0 when not resident
    DeviceTexture* residentNext;
    DeviceTexture* residentPrevious;
    IDirectDrawPalette* palette;
    IDirectDrawSurface* surface;  // in system memory (or the blit surface)
    IUnknown* reserved1;
    IDirectDrawSurface* videoSurface;
    IUnknown* texture;  // of the system-memory surface
    IUnknown* reserved2;
    IUnknown* videoTexture;
    uint32_t handle;
    TextureImage* image;  // the image it was made for, while resident
};

struct TexturePixels {
    uint8_t* data;  // height x row size bytes
    DeviceTexture* deviceTexture;
    TexturePalette* palette;
};

struct TextureImage {
    uint32_t format;  // kind, keyed, own palette, hidden, placement
    void* converted;
    int32_t width;
    int32_t height;
    int32_t rowSize;  // bytes
    TexturePixels* pixels;
    EngineSystem* engine;  // the one it was loaded through, then prepared for
    int32_t references;
};

// Material flag bits.
inline constexpr uint32_t kMaterialBackground = 0x1;
inline constexpr uint32_t kMaterialVertexAlpha = 0x200000;
inline constexpr uint32_t kMaterialAdditive = 0x400000;
inline constexpr uint32_t kMaterialVertexColour = 0x800000;

// The device half of a material.
struct MaterialDeviceState {
    Addr32<void> shadeTables;      // the first shade table of the material
    Addr32<void> deviceMaterial;   // the Direct3D material and its handle
    float alpha;                   // 0 is taken as 1 at preparation
};
static_assert(sizeof(MaterialDeviceState) == 12);

struct Material {
    uint32_t flags;
    EngineColour colour;
    Addr32<TextureImage> image;
    float ambient;
    float diffuse;
    int32_t rampSize;  // 0 means 1
    // Kept free: model data stores its link to the prepared material here.
    uint32_t reserved;
    Addr32<MaterialDeviceState> deviceState;
};
static_assert(sizeof(Material) == 32);
static_assert(offsetof(Material, image) == 8 && offsetof(Material, reserved) == 24 &&
              offsetof(Material, deviceState) == 28);

// Prepares a material once for the engine's target: converts its image and,
// on a Direct3D target, makes its device material.
EngineStatus EngineSystemPrepareMaterial(EngineSystem* engine, Material* material);
EngineStatus TextureImagePrepare(EngineSystem* engine, TextureImage* image);
// Releases the image's device objects and the device material; the image
// stays.
EngineStatus MaterialRelease(Material* material);
EngineStatus TextureImageReleaseDevice(TextureImage* image);
EngineStatus RenderContextSelectTexture(RenderContext* context, int on, TextureImage* image);
// One 32-bit value per texel, row by row, through a 256-entry palette.
EngineStatus TextureImageExpandThroughPalette(const TextureImage* image, const uint32_t* palette, uint32_t* out);

struct SearchPath;
// Reads the second plane of a two-plane image file open at its first plane:
// skips the first plane, reads height rows of width texels into the image,
// then the palette file named next in the file, found through the search
// path (a count byte of entries - 1, then 4-byte entries), which becomes the
// image's 256-entry palette. 0; 1 memory; 516 the plane cannot be skipped
// or the palette file is short; 1793 the palette file cannot be opened; 1794
// a short plane or no palette name; 2 an image that cannot hold the plane.
EngineStatus TextureImageReadPlaneAndPalette(const SearchPath* path, FILE* file, TextureImage* image);
// The palette as device pixels of the display (16 bits at 16 bits per
// pixel, else 32), 256 entries, once per palette. 0; 1 memory; 2 a display
// without usable channels or a palette without entries.
EngineStatus TexturePaletteToPixels(const DisplayState* display, TexturePalette* palette);
// Releases every device object of the image's DeviceTexture, frees it and
// clears the image's pointer.
void DeviceTextureRelease(TextureImage* image);
// Drops one reference; the last frees the palette and what it owns.
void TexturePaletteRelease(TexturePalette* palette);

// A background material the context made and owns: released, then freed
// with its device state.
void MaterialFree(Material* material);
