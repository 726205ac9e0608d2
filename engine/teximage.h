// Texture images from files: native engine images (one plane, or two planes
// with a palette of their own), raw .bin index images and TGA pictures, and
// the TGA reader behind them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/status.h"

struct Material;
struct SearchPath;
struct TextureImage;
struct EngineSystem;

// Native image header: format word, 4 bytes, width, height, row size, 12
// bytes; the planes follow.
inline constexpr int kNativeHeaderSize = 32;
inline constexpr uint32_t kNativeTwoPlanes = 0x100000;
// Image sides the readers accept.
inline constexpr int32_t kImageMaxSide = 4096;
inline constexpr int kBinMaxLog2 = 9;
// The longest image name a loader uses.
inline constexpr int kImageMaxName = 511;

// 0 with a new image (one reference); otherwise a status, one logged line
// and no image.
EngineStatus TextureImageLoad(const SearchPath* path, const char* fileName, TextureImage** out);
EngineStatus TextureImageRelease(TextureImage* image);
EngineStatus TerrainTextureLevelRelease(Material* material);
EngineStatus MaterialLoad(const SearchPath* path, const char* fileName, Material** out);
EngineStatus MaterialSetAlpha(Material* material, float alpha);
EngineStatus MaterialGetAlpha(const Material* material, float* alpha);
EngineStatus TextureImageCopy(const TextureImage* image, TextureImage** out);
// A palette-index image (kind 2) of width x height texels copied from the
// caller's rows, one reference; 2 for a side outside 1..4096.
EngineStatus TextureImageFromIndices(EngineSystem* engine, const uint8_t* indices, int32_t width, int32_t height,
                                     TextureImage** out);

// A record kept in a list of loaded, named records.
struct LoadedRecord {
    LoadedRecord* next;
    const char* name;
    int32_t references;
};
EngineStatus TextureImageFindLoaded(LoadedRecord* list, const char* name, LoadedRecord** out);

// ---- TGA ----------------------------------------------------------------------

// Where a stored row begins: the offset and the run-length packet there.
struct TgaRowStart {
    long offset;
    int32_t packetLeft;
    bool repeat;
    uint8_t last[4];
};

struct TgaReader {
    uint8_t idLength;
    uint8_t mapType;
    uint8_t imageType;
    uint16_t mapFirst;
    uint16_t mapLength;
    uint8_t mapEntryBits;
    uint16_t originX;
    uint16_t originY;
    int16_t width;
    int16_t height;
    uint8_t depth;
    uint8_t descriptor;
    char* path;
    FILE* file;
    TgaRowStart* rowStarts;  // one per stored row
    int32_t rowsKnown;
    bool mapped;
    bool grey;
    bool runLength;
    bool repeat;
    int32_t packetLeft;
    uint8_t last[4];   // red, green, blue, alpha
    long filePosition;
    int64_t decoded;   // pixels decoded so far
    long dataStart;
    uint8_t* map;
    char* id;
};

// 0, or -1 (closed again) when the file cannot be opened or its header,
// image id or colour map is unusable.
int32_t TgaOpenFile(TgaReader* reader, const char* path);
// The same over a file already open (the reader closes it); path names it.
int32_t TgaOpenStream(TgaReader* reader, const char* path, FILE* file);
// Decodes count pixels from pixel x of row (rows from the top) into
// destination, one red, green, blue, alpha value each.
int32_t TgaReadImage(TgaReader* reader, int32_t x, int32_t row, int32_t count, int32_t* read, uint32_t* destination);
int32_t TgaClose(TgaReader* reader);
bool TgaIsTgaName(const char* name);
