// Terrain level-of-detail tables: the level list by scaled squared distance,
// with each level's start, inverse step and blend start, and the optional
// distance haze. Level 0 uses every height sample, level L every 2^L-th.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct RenderContext;
struct TerrainScene;
struct TerrainRow;

inline constexpr int kLodLevels = 16;
// The most levels a page may have: 65 samples a side.
inline constexpr int kLodMaxSceneLevels = 6;

struct TerrainLodTables {
    uint32_t* list;  // nondecreasing levels by truncated scaled squared distance
    int32_t length;
    int32_t last;
    int32_t first;
    float start[kLodLevels];  // first index of each level, -1 when it does not occur
    float inverseStep[kLodLevels];
    float blendStart[kLodLevels];
    float blend;
    float inverseBlend;
    float distanceFactor;  // set every frame by the detail step
    float meshScale;
    float maxDistanceFactor;
    int16_t* haze;
    int32_t hazeCount;
    float hazeScale;
    float hazePerScale;
};

EngineStatus TerrainLodTablesPrepare(RenderContext* context, TerrainScene* scene);
EngineStatus TerrainLodTablesCreate(TerrainLodTables** tables);
EngineStatus TerrainLodTablesDestroy(RenderContext* context);
EngineStatus TerrainLodTablesBuild(TerrainLodTables* tables, uint32_t* list, int32_t length);
// 273 for a scene of more levels than a page can have.
EngineStatus TerrainLodDefaultLevels(const TerrainScene* scene, uint32_t** list, int32_t* length);
EngineStatus TerrainLodRootLevels(const TerrainScene* scene, uint32_t** list, int32_t* length);
EngineStatus TerrainLodTablesDefault(RenderContext* context, TerrainScene* scene);
// The list stays the caller's.
EngineStatus RenderContextSetTerrainLevels(RenderContext* context, uint32_t* list, int32_t length);
EngineStatus RenderContextGetTerrainLevels(const RenderContext* context, uint32_t** list, int32_t* length);
EngineStatus RenderContextSetTerrainMeshScale(RenderContext* context, float scale);
EngineStatus RenderContextGetTerrainMeshScale(const RenderContext* context, float* scale);
EngineStatus RenderContextSetTerrainTextureScale(RenderContext* context, float scale);
EngineStatus RenderContextGetTerrainTextureScale(const RenderContext* context, float* scale);

// Mesh level and geomorph weight of a camera-relative ground point; weight
// may be null.
void TerrainMeshLevelAt(const RenderContext* context, const TerrainScene* scene, float x, float y, int32_t* level,
                        float* weight);
// Texture level of a page point, and its haze when asked for and a haze
// table exists.
void TerrainTextureLevelAt(const RenderContext* context, const TerrainScene* scene, const float* v, int32_t* level,
                           int32_t* haze);

// The mesh level at a point of a row and, for each level ring the row
// crosses from its highest level down, where along the row it enters and
// leaves the ring (pairs[level], relative to the camera); highest and
// lowest bound the rings given.
int32_t TerrainRowLevelIntervals(const RenderContext* context, const TerrainScene* scene, float x, float y,
                                 const TerrainRow* row, float pairs[][2], int32_t* highest, int32_t* lowest);

// 2 for a ratio outside (0, 1).
EngineStatus RenderContextBuildHazeTable(RenderContext* context, int32_t reserved, int32_t present, int32_t size,
                                         float scale, float ratio);
EngineStatus RenderContextFreeHazeTable(RenderContext* context);

struct TerrainCellCursor;
// The height of a sample of the cursor's page as the mesh shows it at the
// cursor's level: a sample that disappears one level coarser is blended
// toward the mean of its two coarser neighbours by the point's weight.
float TerrainSampleHeight(const RenderContext* context, const TerrainScene* scene, const TerrainCellCursor* cursor,
                          float x, float y, int32_t column, int32_t row);
// The same for a given level and weight; sample points at the sample's
// height byte.
float TerrainSampleHeightAtLevel(const TerrainScene* scene, const uint8_t* sample, int32_t column, int32_t row,
                                 int32_t level, float weight);
