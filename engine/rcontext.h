// The render context: one camera's view drawn onto one display device. It
// holds the camera's matrices, the matrix stack, fog, the palette-derived
// tables, the per-frame vertex pools, the current texture and filler, and
// the eight primitive slots through which everything is drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/clipvert.h"
#include "engine/matrix.h"
#include "engine/status.h"
#include "raster/raster.h"

struct EngineSystem;
struct DisplayDevice;
struct Direct3DDevice;
struct TerrainScene;
struct TerrainLodTables;
struct TerrainCellCursor;
struct SceneNode;
struct CameraData;
struct Material;
struct TextureImage;

// A colour as the engine keeps it: palette index, then blue, green, red.
struct EngineColour {
    uint8_t index;
    uint8_t blue;
    uint8_t green;
    uint8_t red;
};
static_assert(sizeof(EngineColour) == 4);

// The colour as one 32-bit word: red in the top byte, the index at the bottom.
inline uint32_t EngineColourWord(const EngineColour& colour) {
    return uint32_t(colour.red) << 24 | uint32_t(colour.green) << 16 | uint32_t(colour.blue) << 8 | colour.index;
}

inline constexpr int kRenderContextSlots = 16;

// Context flags. Only kContextProgramFlags can be set from outside.
inline constexpr uint32_t kContextProgramFlags = 0xFFF;
inline constexpr uint32_t kContextHalfPixel = 0x2;
inline constexpr uint32_t kContextFogInstalled = 0x8;
inline constexpr uint32_t kContextLightingReady = 0x10;
inline constexpr uint32_t kContextLodMinimum = 0x20;
inline constexpr uint32_t kContextPumpMessages = 0x40;
inline constexpr uint32_t kContextKeepTextures = 0x80;
inline constexpr uint32_t kContextFogAll = 0x200;
inline constexpr uint32_t kContextOffscreen = 0x400;
inline constexpr uint32_t kContextNoSeams = 0x800;
inline constexpr uint32_t kContextGeneralInverse = 0x4000;
inline constexpr uint32_t kContextTextureCurrent = 0x8000;
inline constexpr uint32_t kContextLodOwnsLevels = 0x80000;
inline constexpr uint32_t kContextInScene = 0x200000;
inline constexpr uint32_t kContextExplicitFrame = 0x400000;
inline constexpr uint32_t kContextBackgroundShown = 0x800000;
inline constexpr uint32_t kContextBackgroundDefined = 0x1000000;
inline constexpr uint32_t kContextSoftware = 0x2000000;
inline constexpr uint32_t kContextRigidInverse = 0x4000000;
inline constexpr uint32_t kContextFogActive = 0x8000000;
inline constexpr uint32_t kContextAlternateFog = 0x10000000;
inline constexpr uint32_t kContextSecondView = 0x20000000;

// Render options.
inline constexpr uint32_t kOptionGouraud = 0x1;
inline constexpr uint32_t kOptionPerspective = 0x2;
inline constexpr uint32_t kOptionBilinear = 0x4;
inline constexpr uint32_t kOptionAntiAlias = 0x8;
inline constexpr uint32_t kOptionBlend = 0x10;
inline constexpr uint32_t kOptionDither = 0x100;
inline constexpr uint32_t kOptionPrimitiveState = 0x200;
inline constexpr uint32_t kOptionsAtCreation = 23;

// Light ranges: light values are scaled to this bound in 1/32 steps.
inline constexpr int32_t kLightRangeAtCreation = 16;
inline constexpr int32_t kLightRange8 = 480;     // 16 levels x 32
inline constexpr int32_t kLightRange16 = 8160;   // 255 x 32
inline constexpr int32_t kLightRange3D = 256;

inline constexpr int kClipBlockAtCreation = 2048;
inline constexpr int kClipTableAtCreation = 4;
inline constexpr int kMatrixCapacityAtCreation = 8;
inline constexpr int kRasterVertexStep = 500;

// The primitive slots. A vertex list is an array of ClipVertex pointers.
using ProjectSlot = EngineStatus (*)(RenderContext*, ClipVertex*);
using PrimitiveSlot = EngineStatus (*)(RenderContext*, TerrainScene*, const Material*, ClipVertex**);
using ClippedSlot = EngineStatus (*)(RenderContext*, TerrainScene*, const Material*, ClipVertex**, int plane);
using CellSlot = EngineStatus (*)(RenderContext*, TerrainScene*, TerrainCellCursor*);
using TerrainTriangleSlot = EngineStatus (*)(RenderContext*, TerrainScene*, TerrainCellCursor*, ClipVertex**);

struct RenderSlots {
    ProjectSlot project;
    PrimitiveSlot point;
    PrimitiveSlot line;
    ClippedSlot clippedLine;
    PrimitiveSlot triangle;
    ClippedSlot clippedTriangle;
    CellSlot terrainCell;
    TerrainTriangleSlot terrainTriangle;
};

using LodSelector = EngineStatus (*)(RenderContext*, SceneNode*, const double* cameraPosition, int* level);

// The filler the front ends call next, with its three data arguments.
struct FillerArgs {
    TriangleFiller filler;
    const void* texels;
    const void* table;
    const void* extra;
};

// What the object filler was last selected for, and the 16 x 16 block of
// one palette index that the untextured translucent and fogged members read
// as their texture (a stale u, v still lands inside it).
struct FillerState {
    const Material* material;
    uint32_t mode;
    uint8_t singleTexel[256];
};

// A fog setting kept aside: the saved fog of an explicit frame, or the
// alternate fog.
struct FogSetting {
    EngineColour colour;
    float distance;
    uint8_t* table;
};

// Background flags.
inline constexpr uint32_t kBackgroundGroundMaterial = 0x1;  // supplied by the program
inline constexpr uint32_t kBackgroundBand = 0x2;
inline constexpr uint32_t kBackgroundGroundRamp = 0x8;      // while the ground is drawn

struct RenderBackground {
    uint32_t flags;
    EngineColour sky;       // the zenith
    EngineColour horizon;   // the sky at the horizon
    EngineColour groundHaze;
    EngineColour bandFog;
    float bandTangent;
    float horizonDistance;  // -1 when not set
    int32_t skyRampLength;
    uint8_t* skyRamp;
    int32_t groundRampLength;
    uint8_t* groundRamp;
    Material* skyMaterial;
    Material* groundMaterial;
    Material* hazeMaterial;
    Material* layerMaterial;
};

struct HazeTableState {
    int32_t present;
    uint8_t* brightness;
};

struct RenderContext {
    uint32_t flags;
    EngineSystem* engine;
    int32_t slot;
    // The clip-vertex pool: a table of blocks, filled one after the other.
    int32_t clipBlockSize;
    int32_t clipBlockIndex;
    int32_t clipTableCapacity;
    int32_t frameWord;
    ClipVertex* nextClipVertex;
    ClipVertex** clipBlocks;
    float sortOrigin[3];
    double cameraPosition[3];
    float viewDirection[3];
    uint32_t sequence;  // slot in bits 24-31, frame count below
    int32_t cellCounter;
    uint32_t userWord;
    float lodFactor;
    float terrainMeshScale;
    float terrainTextureScale;
    TerrainLodTables* lodTables;
    RenderBackground background;
    FogSetting savedFog;
    FogSetting alternateFog;
    EngineColour fogColour;
    float fogDistance;  // fog is on only above 0
    float inverseFogDistance;
    uint8_t* fogTable;
    void* particleScratch;
    uint8_t* lightTable;
    // Bytes of the light table when the context made it; 0 for one installed
    // from outside, which a builder replaces rather than writes into.
    uint32_t lightTableSize;
    int32_t lightRange;
    HazeTableState haze;
    uint8_t* colourIndexTable;
    uint16_t* shadeTable16;
    SceneNode* cameraNode;
    CameraData* cameraData;
    LodSelector lodSelector;
    TextureImage* currentTexture;
    int32_t currentTextureWidth;
    uint32_t textureWords[2];
    FillerState fillerState;
    FillerArgs currentFiller;
    TriangleFiller unlitFiller;
    TriangleFiller litFiller;
    RenderSlots slots;
    DisplayDevice* device;
    uint32_t cellStatistics;  // terrain cells x 2
    uint32_t terrainTriangles;
    uint32_t objectTriangles;
    uint32_t polygonCounter;  // model polygons handed to the primitive stage
    Matrix44 modelViewProjection;
    Matrix44 cameraRotation;
    Matrix44 viewProjection;
    Matrix44 inverseViewProjection;
    Matrix44* inverseStack;
    Matrix44* matrixStack;
    // Near, far, left, below, right, above, then the ground plane of the node
    // being drawn; a point is outside when a x + b y + c z > d.
    float planes[7][4];
    float frustumCorners[4][3];
    int32_t matrixDepth;
    int32_t matrixCapacity;
    int32_t rasterCapacity;
    int32_t rasterCount;
    RasterVertex* rasterVertices;
    Direct3DDevice* direct3D;
    uint32_t renderOptions;
    // The stamp of the terrain page copy being drawn: its wrap counts and
    // the sequence counter.
    uint32_t terrainStamp;
    // The terrain walk's ground lines (a, b, c: inside when a x + b y <= c)
    // from the left, lower, right, upper and far planes over the height range.
    float groundLines[5][3];
};

// Lifecycle.
EngineStatus RenderContextCreate(EngineSystem* engine, RenderContext** out);
EngineStatus RenderContextAttachDevice(RenderContext* context, DisplayDevice* device);
EngineStatus RenderContextUseSoftwarePrimitives(RenderContext* context, int on);
EngineStatus RenderContextDestroy(RenderContext* context);
// Clears the camera from every live context, so that a node made later at
// the same address is never taken for it.
void RenderContextForgetCamera(const SceneNode* camera);
// The second (infra-red) view borrows a scene and a context: saved receives
// what is restored at the end.
struct SecondViewSaved {
    uint32_t contextFlags;
    uint32_t sceneFlags;
};
EngineStatus RenderContextBeginSecondView(RenderContext* context, TerrainScene* scene, SecondViewSaved* saved);
EngineStatus RenderContextEndSecondView(RenderContext* context, TerrainScene* scene, const SecondViewSaved* saved);

// Flags and options.
EngineStatus RenderContextSetFlags(RenderContext* context, uint32_t bits);
EngineStatus RenderContextClearFlags(RenderContext* context, uint32_t bits);
EngineStatus RenderContextToggleFlags(RenderContext* context, uint32_t bits);
EngineStatus RenderContextSetDebugFlags(RenderContext* context, uint32_t bits);
EngineStatus RenderContextClearDebugFlags(RenderContext* context, uint32_t bits);
EngineStatus RenderContextToggleDebugFlags(RenderContext* context, uint32_t bits);
EngineStatus RenderContextSetUserWord(RenderContext* context, uint32_t value);
EngineStatus RenderContextGetUserWord(RenderContext* context, uint32_t* value);
EngineStatus RenderContextSetLodSelector(RenderContext* context, LodSelector selector);
EngineStatus RenderContextGetTexture(RenderContext* context, int* has, TextureImage** texture);
EngineStatus RenderContextResetDeviceStates(RenderContext* context);

// Palette-derived tables. A palette is a run of 4-byte entries red, green,
// blue, flags.
EngineStatus PaletteNearestColour(const uint8_t* palette, int count, EngineColour* probe);
// The nearest of all 256 entries to a 5-6-5 value, by squared distance; the
// first of equals wins. The device keeps 256 entries whatever its count (zero
// past it when never set), and an index past the count shows that colour.
uint8_t PaletteNearest565(uint32_t value, const uint8_t* palette);
EngineStatus RenderContextBuildLightTable(RenderContext* context, const TerrainScene* scene);
EngineStatus RenderContextBuildLightTableFor(RenderContext* context, const TerrainScene* scene,
                                             const uint8_t* targetPalette);
EngineStatus RenderContextBuildLightTable16(RenderContext* context);
EngineStatus RenderContextBuildFogTable(RenderContext* context, const EngineColour* fogColour, uint8_t** table);
EngineStatus RenderContextBuildFogTableFor(RenderContext* context, const uint8_t* targetPalette,
                                           const EngineColour* fogColour, uint8_t** table);
EngineStatus RenderContextBuildFogTable16(RenderContext* context, uint8_t** table, const EngineColour* colour);
EngineStatus RenderContextBuildColourIndexTable(RenderContext* context);
// source is a block of length bytes: a 4-byte header, then the table.
EngineStatus RenderContextSetColourIndexTable(RenderContext* context, const uint8_t* source, size_t length);
EngineStatus RenderContextBuildShadeTable16(RenderContext* context);
// The attached display's palette and its entry count (at most 256), or null
// when there is none to build from.
const uint8_t* RenderContextDevicePalette(const RenderContext* context, int* count);

inline constexpr int kLightTable8Size = 16 * 256;
inline constexpr int kChannelTableSize = 256 * 256;
inline constexpr int kColourIndexSize = 65536;
inline constexpr size_t kColourIndexBlockSize = 4 + kColourIndexSize;

// Frames.
EngineStatus RenderContextBeginFrame(RenderContext* context, TerrainScene* scene, const EngineColour* fogColour,
                                     uint8_t* fogTable, float farDistance, float fogDistance, int clear);
EngineStatus RenderContextStartScene(RenderContext* context, TerrainScene* scene, SceneNode* camera);
EngineStatus RenderContextEndScene(RenderContext* context);
EngineStatus RenderContextSetCamera(RenderContext* context, SceneNode* camera);
EngineStatus RenderContextSetView(RenderContext* context, SceneNode* camera);
EngineStatus RenderContextClampViewport(RenderContext* context, SceneNode* camera);

// Matrix stack.
EngineStatus RenderContextSetTransformMode(RenderContext* context, int mode);
EngineStatus RenderContextPushMatrix(RenderContext* context, const Matrix44* matrix);
EngineStatus RenderContextPopMatrix(RenderContext* context);
EngineStatus RenderContextResetMatrices(RenderContext* context);
EngineStatus RenderContextGetViewProjection(RenderContext* context, Matrix44** out);
EngineStatus RenderContextGetModelView(RenderContext* context, Matrix44** out);
EngineStatus RenderContextGetMatrix(RenderContext* context, Matrix44** out);
EngineStatus RenderContextGetInverse(RenderContext* context, Matrix44** out);

// Vertex pools.
EngineStatus RenderContextAllocClipVertex(RenderContext* context, ClipVertex** out);
EngineStatus RenderContextResetVertexPool(RenderContext* context);
// The index of a new raster vertex, or -1 when the array cannot grow or the
// 16-bit index is used up.
int32_t RenderContextAllocVertex(RenderContext* context);

// Fog.
EngineStatus RenderContextSetFog(RenderContext* context, const EngineColour* colour, float distance);
EngineStatus RenderContextSetAlternateFog(RenderContext* context, const EngineColour* colour, float distance);
EngineStatus RenderContextSwapFog(RenderContext* context);
EngineStatus RenderContextApplyFogToDevice(RenderContext* context);
// The context owns a table installed in it and frees it with itself.
EngineStatus RenderContextSetFogTable(RenderContext* context, uint8_t* table);
EngineStatus RenderContextSetLightTable(RenderContext* context, uint8_t* table);
EngineStatus RenderContextFollowSequence(const RenderContext* source, RenderContext* target);

// Background: sky, horizon band and ground band beyond the terrain.
EngineStatus RenderContextSetBackground(RenderContext* context, const EngineColour* sky, const EngineColour* horizon);
EngineStatus RenderContextSetHazeColours(RenderContext* context, const EngineColour* fog, const EngineColour* groundHaze);
EngineStatus RenderContextSetBandAngle(RenderContext* context, float angle, float horizonDistance);
EngineStatus RenderContextGetBandAngle(RenderContext* context, float* angle, float* horizonDistance);
// The program's material for the band; it stays the program's.
EngineStatus RenderContextSetGroundMaterial(RenderContext* context, Material* material);
EngineStatus RenderContextGetBackgroundColours(RenderContext* context, EngineColour* sky, EngineColour* horizon);
int RenderContextIsBackgroundShown(const RenderContext* context);
EngineStatus RenderContextToggleBackground(RenderContext* context);
EngineStatus RenderContextSetSkyRamp(RenderContext* context, const uint8_t* bytes, int32_t length);
EngineStatus RenderContextSetGroundRamp(RenderContext* context, const uint8_t* bytes, int32_t length);
EngineStatus RenderContextDrawBackground(RenderContext* context, TerrainScene* scene);
// Frees the ramps and the materials of the context's own and leaves the
// background undefined.
void RenderContextFreeBackground(RenderContext* context);

// A convex polygon of clip vertices, drawn as the fan (v0, vk, vk+1).
inline constexpr int kFanMaxVertices = 8;
struct ClipFan {
    uint32_t word;
    int32_t count;
    ClipVertex* vertices[kFanMaxVertices];
};
