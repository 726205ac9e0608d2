// The terrain scene: the root of everything drawn in one world. The terrain
// is a torus of world columns x world rows square pages, found through a
// sorted page list and a small page window around the camera's page; the
// scene also holds the attached nodes, the palette, the light levels and the
// level-of-detail settings.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct EngineSystem;
struct RenderContext;
struct SceneNode;
struct SearchPath;
struct HashTable;
struct Material;
struct OccluderElement;
struct TerrainDetailRegulator;
struct TerrainPage;

// Scene state bits (the low 16 bits of the flag word).
inline constexpr uint32_t kSceneOpen = 0x1;
inline constexpr uint32_t kSceneHasHeights = 0x4;
inline constexpr uint32_t kSceneRendering = 0x8;
inline constexpr uint32_t kSceneHasLayer = 0x10;  // a linked scene is drawn as a layer
inline constexpr uint32_t kSceneMirrored = 0x20;
inline constexpr uint32_t kSceneIsLayer = 0x40;   // linked below a parent scene
inline constexpr uint32_t kSceneDetailStepOff = 0x80;
inline constexpr uint32_t kSceneHasOrigin = 0x100;
inline constexpr uint32_t kScenePerNormalLight = 0x200;
inline constexpr uint32_t kSceneSkipLayerAfter = 0x400;
inline constexpr uint32_t kSceneAlternateFog = 0x800;
inline constexpr uint32_t kSceneStateBits = 0xFFFF;

// Layer options the ground test reads.
inline constexpr uint8_t kLayerHidesGround = 0x2 | 0x4;

inline constexpr int kSceneNormals = 256;

// Request callbacks: the heights of a page, a texture level of a page.
using PageRequestFn = void (*)(int32_t row, int32_t column, void* user);
using TextureRequestFn = void (*)(int32_t row, int32_t column, int32_t level, void* user);
using SceneClockFn = uint32_t (*)();

struct TerrainPageWindow {
    int32_t centreColumn, centreRow;
    int32_t valid;
    int32_t width, height;  // powers of two
    int32_t columnMask, rowMask;
    TerrainPage** slots;    // height rows of width pages
};

struct TerrainScene {
    uint32_t flags;
    TerrainPage* firstPage;
    void* descriptorFile;
    SearchPath* searchPath;
    HashTable* heightTable;
    HashTable* textureTable;
    double origin[3];
    int32_t worldColumns, worldRows;
    float worldSizeX, worldSizeY;
    float inverseWorldSizeX, inverseWorldSizeY;
    float pageSize, inversePageSize;
    int32_t samples;  // per page side, 2^levels + 1
    int32_t levels;
    int32_t minMeshLevel;
    float heightUnit;
    float heightTop, currentHighest, heightBottom, currentLowest;
    // By a packed normal byte: high nibble y, low nibble x.
    float normals[kSceneNormals][3];
    TerrainPageWindow window;
    EngineSystem* engine;
    float* perNormalLight;  // kSceneNormals entries
    SceneNode* lights;
    SceneNode* objects;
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
    uint8_t palette[256 * 4];
    int32_t paletteCount;
    Material** materials;
    int32_t materialCount;
    // Level 2 drives the light table and point-light scaling; level 1 the
    // ambient factor of terrain materials.
    float lightLevel2;
    float lightLevel1;
    float textureDetail;
    float meshDetail;
    float meshFactor;
    OccluderElement* occluderRoot;
    TerrainDetailRegulator* detailRegulator;
    uint8_t layerOptions;
    float layerThickness;
    float layerHeight;
    float layerScale;
    float layerFadeBand;
    uint32_t layerColour;  // palette index, blue, green, red
    uint8_t* layerFogTable;
    float layerSpare[2];  // kept for the program; nothing reads it
    TerrainScene* linkedScene;
    TerrainScene* parentScene;
    uint32_t altFogColour;
    float altFogDistance;
    float altFogInverse;
    uint8_t* altFogTable;
    SceneClockFn clock;
};

using NodeVisitFn = void (*)(TerrainScene* scene, void* user, SceneNode* node);

EngineStatus TerrainSceneCreate(EngineSystem* engine, TerrainScene** out);
// A missing scene is accepted.
EngineStatus TerrainSceneDestroy(TerrainScene* scene);
EngineStatus TerrainSceneValidate(TerrainScene* scene);
EngineStatus TerrainSceneClose(TerrainScene* scene);
EngineStatus TerrainSceneSetClock(TerrainScene* scene, SceneClockFn clock);
EngineStatus TerrainSceneSetPageRequest(TerrainScene* scene, PageRequestFn function, void* user);
EngineStatus TerrainSceneSetTextureRequest(TerrainScene* scene, TextureRequestFn function, void* user);
void TerrainScenePrintPageRequest(int32_t row, int32_t column, void* user);
void TerrainScenePrintTextureRequest(int32_t row, int32_t column, int32_t level, void* user);
EngineStatus TerrainSceneGetPalette(const TerrainScene* scene, uint8_t* destination, int32_t* count);
// 2 for a count outside 0..256.
EngineStatus TerrainSceneSetPalette(TerrainScene* scene, const uint8_t* source, int32_t count);
EngineStatus TerrainSceneSetLightLevels(TerrainScene* scene, float level1, float level2);
EngineStatus TerrainSceneGetLightLevels(const TerrainScene* scene, float* level1, float* level2);
EngineStatus TerrainSceneSetMeshDetail(TerrainScene* scene, float detail);
EngineStatus TerrainSceneGetMeshDetail(const TerrainScene* scene, float* detail);
EngineStatus TerrainSceneSetTextureDetail(TerrainScene* scene, float detail);
EngineStatus TerrainSceneGetTextureDetail(const TerrainScene* scene, float* detail);
EngineStatus TerrainSceneSetHeightUnit(TerrainScene* scene, float unit);
EngineStatus TerrainSceneGetHeightUnit(const TerrainScene* scene, float* unit);
EngineStatus TerrainSceneSetMaterials(TerrainScene* scene, int32_t count, Material** table);
// Options are the top 16 bits of the flag word; the state below is the
// engine's own.
EngineStatus TerrainSceneGetOptions(const TerrainScene* scene, uint32_t* word);
EngineStatus TerrainSceneSetOptions(TerrainScene* scene, uint32_t word);
EngineStatus TerrainSceneClearOptions(TerrainScene* scene, uint32_t word);
EngineStatus TerrainSceneSetPerNormalLighting(TerrainScene* scene, int on);
EngineStatus TerrainSceneSetOrigin(TerrainScene* scene, const double* point);
EngineStatus TerrainSceneGetOrigin(const TerrainScene* scene, double* point);
EngineStatus TerrainSceneSetAltFog(TerrainScene* scene, const uint32_t* colour, float distance);
EngineStatus TerrainSceneAddNode(TerrainScene* scene, SceneNode* node);
EngineStatus TerrainSceneForEachNode(TerrainScene* scene, NodeVisitFn function, void* user);
EngineStatus TerrainSceneCancelRender(TerrainScene* scene);
// Empties the per-frame node list.
void TerrainSceneClearFrameNodes(TerrainScene* scene);
// Puts a node built for this frame alone (its box and camera-relative
// place already set) on the per-frame list; the list is emptied when the
// frame ends.
void TerrainSceneQueueFrameNode(TerrainScene* scene, SceneNode* node);
EngineStatus RenderContextBuildFrustum(RenderContext* context);
// The sign pair and major axis of the walk from the context's view
// direction.
void TerrainSceneViewOctant(const RenderContext* context, int32_t* signX, int32_t* signY, int32_t* axis);
EngineStatus TerrainSceneRender(RenderContext* context, TerrainScene* scene, SceneNode* camera);
// The page of a camera coordinate: truncated toward zero, one less below 0.
int32_t TerrainSceneCameraPage(double coordinate, float pageSize);
// Exchanges the context's fog with the scene's alternate fog; twice
// restores both.
void TerrainSceneSwapFog(RenderContext* context, TerrainScene* scene);
