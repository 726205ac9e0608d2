// The terrain scene, the root of one world, and the terrain page: plain
// records the scene, page, height, texture and walk operations share.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/status.h"

struct ClassResultSet;
struct EngineSystem;
struct HashTable;
struct Material;
struct OccluderElement;
struct SceneNode;
struct SearchPath;
struct TerrainDetailRegulator;
struct TerrainHeightData;
struct TerrainHeightEntry;
struct TerrainTextureSet;

// Scene state bits (the low 16 bits of the flag word).
inline constexpr uint32_t kSceneOpen = 0x1;
inline constexpr uint32_t kSceneHasHeights = 0x4;
inline constexpr uint32_t kSceneRendering = 0x8;
inline constexpr uint32_t kSceneHasLayer = 0x10;  // a linked scene is drawn as a layer
inline constexpr uint32_t kSceneMirrored = 0x20;
inline constexpr uint32_t kSceneIsLayer = 0x40;   // linked below a parent scene
inline constexpr uint32_t kSceneDetailOff = 0x80;
inline constexpr uint32_t kSceneHasOrigin = 0x100;
inline constexpr uint32_t kScenePerNormalLight = 0x200;
inline constexpr uint32_t kSceneSkipLayerAfter = 0x400;
inline constexpr uint32_t kSceneAltFog = 0x800;
inline constexpr uint32_t kSceneStateMask = 0xFFFF;

// Page flags.
inline constexpr uint32_t kPageLoaded = 0x4;

inline constexpr int kScenePaletteSize = 256;
inline constexpr int kSceneNormalCount = 256;

using PageRequestFn = void (*)(int32_t row, int32_t column, void* user);
using TextureRequestFn = void (*)(int32_t row, int32_t column, int32_t level, void* user);
using SceneClockFn = uint32_t (*)();

struct TerrainPage {
    uint32_t flags;
    uint16_t column;
    uint16_t row;
    float viewX, viewY, viewZ;     // camera-relative origin
    float worldX, worldY, worldZ;  // column x page size, row x page size, 0
    float wrappedX, wrappedY;      // the copy of the origin the last lookup chose
    uint32_t stamp;
    SceneNode** lights;
    int32_t lightCapacity;
    int32_t lightCount;
    TerrainPage* nextInRow;
    TerrainPage* nextRow;       // row heads only
    TerrainPage** backLink;     // the link that points at this page
    TerrainHeightEntry* heightEntry;
    TerrainHeightData* heightData;
    TerrainTextureSet* textureSet;
    ClassResultSet* resultSet;
};

struct TerrainPageWindow {
    int32_t centreColumn;
    int32_t centreRow;
    int32_t valid;
    int32_t width;
    int32_t height;
    int32_t columnMask;
    int32_t rowMask;
    TerrainPage** slots;  // height rows of width pages
};

struct TerrainNormal {
    float x, y, z;
};

struct TerrainScene {
    uint32_t flags;
    TerrainPage* firstPage;
    FILE* descriptor;  // open only while the descriptor is read
    SearchPath* searchPath;
    HashTable* heightTable;
    HashTable* textureTable;
    double originX, originY, originZ;
    int32_t worldColumns;
    int32_t worldRows;
    float worldSizeX, worldSizeY;
    float inverseWorldSizeX, inverseWorldSizeY;
    float pageSize;
    float inversePageSize;
    int32_t samples;  // per page side: 2^levels + 1 once open
    int32_t levels;
    int32_t minimumMeshLevel;
    float heightUnit;
    float heightRangeTop;
    float currentHighest;
    float heightRangeBottom;
    float currentLowest;
    TerrainNormal normals[kSceneNormalCount];
    TerrainPageWindow window;
    EngineSystem* engine;
    void* perNormalLight;
    SceneNode* lightList;
    SceneNode* objectList;
    SceneNode** depthBuckets;
    int32_t bucketCount;
    int32_t bucketCursor;
    // Transient triangle-list nodes of the frame.
    SceneNode* frameNodes;
    SceneNode* collisionList;
    SceneNode* queryList;
    PageRequestFn pageRequest;
    void* pageRequestUser;
    TextureRequestFn textureRequest;
    void* textureRequestUser;
    uint8_t palette[kScenePaletteSize * 4];
    int32_t paletteCount;
    Material** materials;
    int32_t materialCount;
    // Level 2 drives the light table; level 1 the ambient factor of terrain
    // materials.
    float lightLevel2;
    float lightLevel1;
    float textureDetail;
    float meshDetail;
    float meshFactor;
    OccluderElement* occluderRoot;
    TerrainDetailRegulator* detailRegulator;
    uint8_t layerOptions;
    float layerThreshold;
    float layerHeight;
    float layerScale;
    float layerFadeBand;
    uint32_t layerColour;  // palette index, blue, green, red
    uint8_t* layerFogTable;
    TerrainScene* linkedScene;
    TerrainScene* parentScene;
    uint32_t altFogColour;
    float altFogDistance;
    float altFogInverse;
    uint8_t* altFogTable;
    SceneClockFn clock;
};

// The height unit pages of this scene read: a layer's negative unit is
// relative to its parent's layer scale.
float TerrainSceneHeightUnit(const TerrainScene* scene);

// The page window (allocated at the stored size, zeroed and not valid).
EngineStatus TerrainSceneAllocPageWindow(TerrainScene* scene);
EngineStatus TerrainSceneFreePageWindow(TerrainScene* scene);
// 274 (the old window kept) unless both sizes are powers of two no larger
// than the world on their axis (a world size of 0 sets no limit).
EngineStatus TerrainSceneSetPageWindowSize(TerrainScene* scene, int32_t width, int32_t height);
