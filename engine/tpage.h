// Terrain pages: the sorted page list, the page window around the camera's
// page, lookups by page coordinates and by world point, and the program's
// page and texture requests.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct TerrainScene;
struct SceneNode;
struct ClassResultSet;
struct TerrainHeightEntry;
struct TerrainHeightData;
struct TerrainTextureSet;

// Page flags.
inline constexpr uint32_t kPageLoaded = 0x4;
inline constexpr uint32_t kPageFrameFlags = 0xFFFF0000;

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
// Moves the page's wrapped world origin to the copy of the world that holds
// the point.
void TerrainPageOriginAt(const TerrainScene* scene, TerrainPage* page, const double* point);
