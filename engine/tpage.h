// Terrain pages: the sorted page list, the page window around the camera's
// page, lookups by page coordinates and by world point, and the program's
// page and texture requests.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct RenderContext;
struct TerrainScene;
struct SceneNode;
struct ClassResultSet;
struct TerrainHeightEntry;
struct TerrainHeightData;
struct TerrainTextureSet;

// Page flags; from bit 16 up they are set by each frame's preparation.
inline constexpr uint32_t kPageLoaded = 0x4;
inline constexpr uint32_t kPageFrameFlags = 0xFFFF0000;
inline constexpr uint32_t kPageCulled = 0x10000;
inline constexpr uint32_t kPageFogged = 0x80000;
inline constexpr uint32_t kPageLit = 0x100000;
inline constexpr uint32_t kPageClipped = 0x200000;
inline constexpr uint32_t kPageFarClipped = 0x400000;
inline constexpr uint32_t kPageOccluded = 0x800000;

// Stamp bits: wrap counts modulo 4, then the sequence counter.
inline constexpr uint32_t kStampWrapX = 0xC0000000;
inline constexpr uint32_t kStampWrapY = 0x30000000;
inline constexpr uint32_t kStampSequence = 0x0FFFFFFF;

// Lookup flags.
inline constexpr uint32_t kPageCreate = 0x1;
inline constexpr uint32_t kPageLowerColumn = 0x2;  // on an exact column boundary take the page below
inline constexpr uint32_t kPageLowerRow = 0x4;

struct TerrainPage {
    uint32_t flags;
    uint16_t column, row;
    float viewOrigin[3];   // camera-relative, for the frame's copy
    float worldOrigin[3];
    float wrappedOrigin[2];  // the copy of the world origin last chosen
    uint32_t stamp;          // wrap bits and the frame it was prepared in
    SceneNode** lights;
    int32_t lightCapacity;
    int32_t lightCount;
    // The sorted list: row heads are linked by next row in ascending rows,
    // the pages of a row by next in row in ascending columns; back is the
    // link that points at this page.
    TerrainPage* nextInRow;
    TerrainPage* nextRow;
    TerrainPage** back;
    TerrainHeightEntry* heightEntry;
    TerrainHeightData* heightData;
    TerrainTextureSet* textureSet;
    ClassResultSet* resultSet;
};

EngineStatus TerrainSceneGetPage(TerrainScene* scene, TerrainPage** out, int32_t column, int32_t row, uint32_t flags);
EngineStatus TerrainPageAt(TerrainScene* scene, TerrainPage** out, const double* point, uint32_t flags);
EngineStatus TerrainSceneLoadPage(TerrainScene* scene, int32_t heightId, int32_t textureId, int32_t row,
                                  int32_t column, TerrainPage** out);
EngineStatus TerrainPageCreate(TerrainPage** out);
EngineStatus TerrainSceneLinkPage(TerrainScene* scene, TerrainPage* page, int32_t column, int32_t row);
EngineStatus TerrainSceneUnlinkPage(TerrainScene* scene, TerrainPage* page);
EngineStatus TerrainSceneMovePage(TerrainScene* scene, TerrainPage* page, int32_t column, int32_t row);
EngineStatus TerrainSceneReplacePage(TerrainScene* scene, TerrainPage* page, int32_t column, int32_t row);
// Unlinks the page and releases what it holds; the caller frees the record.
EngineStatus TerrainPageRelease(TerrainScene* scene, TerrainPage* page);
// Releases and frees the page, the rows below it and the pages to its right.
EngineStatus TerrainSceneFreePages(TerrainScene* scene, TerrainPage* page);
EngineStatus TerrainSceneFillPageWindow(TerrainScene* scene, int32_t centreColumn, int32_t centreRow);
EngineStatus TerrainSceneSetPageWindowSize(TerrainScene* scene, int32_t width, int32_t height);
EngineStatus TerrainSceneAllocPageWindow(TerrainScene* scene);
EngineStatus TerrainSceneFreePageWindow(TerrainScene* scene);
// Pages per frame: the camera-relative origin of the copy holding a
// camera-relative point (setting the context's terrain stamp for it), and
// the once-per-stamp preparation: visibility, clipping, fog and lights.
void TerrainPageViewOrigin(RenderContext* context, const TerrainScene* scene, TerrainPage* page, float x, float y);
EngineStatus TerrainPagePrepare(RenderContext* context, TerrainScene* scene, TerrainPage* page);
void TerrainPageFrustumTest(const RenderContext* context, const TerrainScene* scene, TerrainPage* page);
void TerrainPageFogTest(const RenderContext* context, const TerrainScene* scene, TerrainPage* page);
void TerrainPageGatherLights(const RenderContext* context, const TerrainScene* scene, TerrainPage* page);
// 1 when the list cannot grow; the light is then left out.
EngineStatus TerrainPageAddLight(TerrainPage* page, SceneNode* light);

// Moves the page's wrapped world origin to the copy of the world that holds
// the point.
void TerrainPageOriginAt(const TerrainScene* scene, TerrainPage* page, const double* point);
