// Terrain files and the records read from them: the terrain descriptor and
// its palette, the height entries pages share by id, and the texture sets
// of decreasing resolution pages draw with.
#pragma once

#include <cstdint>

#include "engine/status.h"
#include "engine/tpage.h"
#include "engine/tscene.h"

struct EngineSystem;
struct Material;
struct TextureImage;

// Height entry flags.
inline constexpr uint32_t kHeightLoaded = 0x1;
inline constexpr uint32_t kHeightsNotOwned = 0x2;
inline constexpr uint32_t kNormalsNotOwned = 0x4;

// Texture set flags.
inline constexpr uint32_t kTextureSetLoaded = 0x1;

// The largest terrain: 65 samples a side, six levels. Finer pages would
// outgrow the level-of-detail arrays.
inline constexpr int kTerrainMaxLevels = 6;
inline constexpr int kTerrainMaxSamples = (1 << kTerrainMaxLevels) + 1;
// Pages keep 16-bit coordinates.
inline constexpr int kTerrainMaxWorldPages = 32767;
inline constexpr int kTerrainMaxTextureLevels = 16;
// Tokens and names in terrain files, without the terminator.
inline constexpr int kTerrainMaxToken = 1023;
// A flat normal: (0, 0, 1).
inline constexpr uint8_t kFlatNormal = 0x88;

// A vertex the page's cell walk made, and the frame stamp it was made under.
struct ClipVertex;
struct TerrainVertexCacheEntry {
    ClipVertex* vertex;
    uint32_t stamp;
};

// Shared between an entry's data and the private copies pages make of it.
struct TerrainByteCell {
    uint8_t* bytes;
};

struct TerrainHeightData {
    int32_t side;
    TerrainByteCell* heights;  // side x side, row-major (row = y)
    TerrainByteCell* normals;  // packed: high nibble y, low nibble x
    TerrainVertexCacheEntry* cache;
};

struct TerrainHeightEntry {
    uint32_t flags;
    int32_t references;
    float lowest;
    float highest;
    int32_t levels;  // mesh levels of the data plus one
    TerrainHeightData* data;
    int32_t id;
    char* fileName;  // none for arrays the program registered
};

struct TerrainTextureSet {
    uint32_t flags;
    int32_t references;
    int32_t levelCount;
    // Material on the Direct3D path, TextureImage on the software path.
    void** levels;
    char** fileNames;
    int32_t id;
};

// ---- descriptor and palette -------------------------------------------------

EngineStatus TerrainSceneOpen(TerrainScene* scene, SearchPath* path, const char* fileName);
// 265 when the file cannot be opened or is short.
EngineStatus TerrainSceneLoadPalette(TerrainScene* scene, const char* fileName);
// Frees the height and texture tables with every entry and set in them
// (the pages are the caller's to free first).
void TerrainSceneFreeFileTables(TerrainScene* scene);
// The height unit pages of this scene read: a layer's negative unit is
// relative to its parent's layer scale.
float TerrainSceneHeightUnit(const TerrainScene* scene);

// ---- heights ------------------------------------------------------------------

EngineStatus TerrainPageLoadHeights(TerrainScene* scene, TerrainPage* page, int32_t id);
EngineStatus TerrainPageAttachHeights(TerrainScene* scene, TerrainPage* page, int32_t id);
EngineStatus TerrainPageDetachHeights(TerrainScene* scene, TerrainPage* page);
EngineStatus TerrainPageGetHeightId(const TerrainPage* page, int32_t* id);
EngineStatus TerrainSceneParseHeights(EngineSystem* engine, TerrainScene* scene, const uint8_t* bytes, int32_t side,
                                      int32_t id);
EngineStatus TerrainSceneAddHeightData(EngineSystem* engine, TerrainScene* scene, uint8_t* heights, uint8_t* normals,
                                       int32_t highestByte, int32_t lowestByte, int32_t side, int32_t id);
EngineStatus TerrainSceneReleaseHeights(TerrainScene* scene, TerrainHeightEntry* entry);
EngineStatus TerrainSceneReleaseHeightsById(TerrainScene* scene, int32_t id);
EngineStatus TerrainSceneAddHeightRef(TerrainScene* scene, int32_t id);
EngineStatus TerrainSceneDropHeightRef(TerrainScene* scene, int32_t id);
EngineStatus TerrainHeightEntryFree(TerrainHeightEntry* entry);
// The lowest and highest height of the page's entry; false without one.
bool TerrainPageHeightBounds(const TerrainPage* page, float* lowest, float* highest);
// Frees an entry and its data whatever its references (table teardown).
void TerrainHeightEntryDiscard(TerrainHeightEntry* entry);

// ---- texture sets -------------------------------------------------------------

EngineStatus TerrainPageUseTexture(TerrainScene* scene, TerrainPage* page, int32_t id);
EngineStatus TerrainPageLoadTextures(TerrainScene* scene, TerrainPage* page, int32_t id);
EngineStatus TerrainPageSetTextureData(TerrainScene* scene, TextureImage* image, int32_t id, int32_t level);
EngineStatus TerrainPageLoadTextureLevel(TerrainScene* scene, TerrainPage* page, int32_t id, int32_t level);
EngineStatus TerrainPageReloadTextureLevel(TerrainScene* scene, TerrainPage* page, int32_t id, int32_t level);
EngineStatus TerrainPageFreeTextureLevel(TerrainScene* scene, TerrainPage* page, int32_t level);
EngineStatus TerrainSceneFreeTextureLevel(TerrainScene* scene, int32_t id, int32_t level);
EngineStatus TerrainTextureSetFreeLevel(TerrainScene* scene, TerrainTextureSet* set, int32_t level);
EngineStatus TerrainPageShareTexture(TerrainPage* page, const TerrainPage* other);
EngineStatus TerrainPageReleaseTexture(TerrainScene* scene, TerrainPage* page);
EngineStatus TerrainTextureSetRelease(TerrainScene* scene, TerrainTextureSet* set);
EngineStatus TerrainSceneReleaseTextureById(TerrainScene* scene, int32_t id);
EngineStatus TerrainSceneAddTextureRef(TerrainScene* scene, int32_t id);
EngineStatus TerrainSceneDropTextureRef(TerrainScene* scene, int32_t id);
// Drops the page's reference to its texture set; the last one frees the
// set's levels and takes the set out of the texture table (page release).
EngineStatus TerrainPageDropTextureSet(TerrainScene* scene, TerrainPage* page);
// Frees a set's levels, names and the set (table teardown).
void TerrainTextureSetFree(TerrainScene* scene, TerrainTextureSet* set);
