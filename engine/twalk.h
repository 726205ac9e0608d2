// The terrain walk: rows of cells drawn far to near, each row by a cell
// cursor that changes level where the row crosses a level ring and changes
// page at page edges, and the cells, vertices and texture levels the
// context's terrain-cell slot builds from the cursor.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct RenderContext;
struct TerrainScene;
struct TerrainPage;
struct TerrainVertexCacheEntry;
struct ClipVertex;
struct SceneNode;

// Row flags.
inline constexpr uint32_t kRowNew = 0x8;
inline constexpr uint32_t kRowPartlyOutside = 0x10;
inline constexpr uint32_t kRowOutside = 0x20;

struct TerrainRow {
    uint32_t flags;
    uint32_t level;
    int32_t startLevel;  // the highest level the rings are computed for
    int32_t minLevel;    // the scene's finest level
    float origin[3];     // the first point, snapped to the level grid
    float current[3];
    float spanEndX;
    float spanEndY;
    // 1: rows are lines of constant y, walked along y with cells along x.
    int32_t major;
    int32_t directionX, directionY;  // -1 or +1
    int32_t octant;
};

// Cursor flags, cleared before each level decision.
inline constexpr uint32_t kCursorWideCell = 0x1;  // the cell drawn covered the next position too
inline constexpr uint32_t kCursorFiner = 0x2;     // just went one level finer
inline constexpr uint32_t kCursorCoarser = 0x4;   // goes one level coarser after this cell

inline constexpr int kCursorRings = 16;

// The cell cursor moving along one row. The matrix rows are screen x,
// screen y, depth and w of the view projection.
struct TerrainCellCursor {
    uint32_t flags;
    int32_t level;
    // Per level, where along the row (in walking order) the ring in which
    // that level applies is entered and left.
    float rings[kCursorRings][2];
    int32_t highestRing, lowestRing;
    TerrainPage* nextPage;
    TerrainPage* page;
    float step[2];       // signed world size of one cell, x and y
    int32_t indexStep[2];
    float increment[4];  // the matrix rows' walking-axis coefficients times the step
    float accumulator[4];  // the matrix rows at (x, y, 0, 1)
    int32_t cacheStride[2];
    TerrainVertexCacheEntry* entry;
    // The same sample in the page across the row line, when the row lies on
    // a page edge.
    TerrainVertexCacheEntry* adjoining;
    uint32_t adjoiningStamp;
    int32_t index[2];  // sample index within the page
    float position[3];
    int32_t alongX;  // 1 when the cursor moves along x
    float rowEnd;
    int32_t directionX, directionY;
    int32_t octant;
    // Fan triangles go out in mirror order, so that every face keeps one
    // screen winding whatever the walking octant.
    int32_t windingReversed;
    void* texture;  // TextureImage on the software path, Material on Direct3D
    TerrainRow* row;
};

// Fan flag: the fan is culled and not drawn.
inline constexpr uint32_t kFanCulled = 0x20;
inline constexpr int kFanMax = 9;

// One cell as a vertex fan, its centre first; 4 or 5 references for a plain
// or widened cell, 8 or 9 for a transition cell (the first outer vertex
// repeated at the end).
struct TerrainCellFan {
    uint32_t flags;  // the OR of its vertices' flags
    int32_t count;
    ClipVertex* vertices[kFanMax];
};

// ---- frame and rows -----------------------------------------------------------

// Fetches and dispatches the pending window messages; false when one of them
// cancelled the render. A quit message stays queued for the program's loop.
bool TerrainScenePumpMessages(const TerrainScene* scene);
// kStatusWalkEnd (nothing, or nothing more, to walk) never leaves TerrainDraw.

void TerrainBuildFootprint(RenderContext* context, TerrainScene* scene);
EngineStatus TerrainWalkStart(RenderContext* context, TerrainScene* scene, TerrainRow* row);
EngineStatus TerrainWalkNextRow(RenderContext* context, TerrainScene* scene, TerrainRow* row);
EngineStatus TerrainRowSpan(RenderContext* context, TerrainScene* scene, TerrainRow* row);
void TerrainRowClassify(RenderContext* context, TerrainScene* scene, TerrainRow* row);
EngineStatus TerrainDrawRowAlongX(RenderContext* context, TerrainScene* scene, TerrainRow* row);
EngineStatus TerrainDrawRowAlongY(RenderContext* context, TerrainScene* scene, TerrainRow* row);
EngineStatus TerrainDrawNodesBehindRow(RenderContext* context, TerrainScene* scene, TerrainRow* row);
EngineStatus TerrainDrawNodesBehindCell(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
void TerrainNodeSortCorner(RenderContext* context, int32_t octant, SceneNode* node);
// Snap a camera-relative point to the grid of a level; directions are x, y.
void TerrainSnapWalkStart(RenderContext* context, TerrainScene* scene, float* point, const int32_t* directions,
                          int32_t level, int32_t major);
void TerrainSnapRowStart(RenderContext* context, TerrainScene* scene, float* point, const int32_t* directions,
                         int32_t level, int32_t major);
void TerrainSnapSubRowStart(RenderContext* context, TerrainScene* scene, float* point, const int32_t* directions,
                            int32_t level, int32_t major);

// ---- cursor -------------------------------------------------------------------

EngineStatus TerrainCursorStartX(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
EngineStatus TerrainCursorStartY(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
EngineStatus TerrainCursorFindPage(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
EngineStatus TerrainCursorStepX(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
EngineStatus TerrainCursorStepY(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
EngineStatus TerrainCursorSkipX(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
EngineStatus TerrainCursorSkipY(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
EngineStatus TerrainCursorCrossPageX(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
EngineStatus TerrainCursorCrossPageY(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
EngineStatus TerrainCursorChooseLevelX(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
EngineStatus TerrainCursorChooseLevelY(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
EngineStatus TerrainCursorFiner(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
EngineStatus TerrainCursorCoarser(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
EngineStatus TerrainDrawSubRowX(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
EngineStatus TerrainDrawSubRowY(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);

// ---- cells and vertices ---------------------------------------------------------

// The fan of the cell that ends at the cursor; 1 when a vertex cannot be had.
EngineStatus TerrainBuildCellFan(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor,
                                 TerrainCellFan* fan);
// Clips a fan that carries an outcode and hands its triangles to the
// context's terrain triangle slot.
EngineStatus TerrainDrawCellFan(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor,
                                TerrainCellFan* fan);
// Picks (requesting when missing) and makes current the page's texture
// level for the cell; 272 when it cannot be had.
EngineStatus TerrainSelectPageTexture(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
// The vertex at the cursor's sample, from its accumulators.
EngineStatus TerrainWalkVertex(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
// The vertex of any sample near the cursor, at camera-relative (x, y).
EngineStatus TerrainGridVertex(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor, float x,
                               float y, int32_t xIndex, int32_t yIndex, TerrainVertexCacheEntry* entry);
void TerrainVertexProject(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor,
                          TerrainVertexCacheEntry* entry, ClipVertex* vertex, int32_t xIndex, int32_t yIndex);
// Mirror bit 1 mirrors u, bit 2 mirrors v.
inline constexpr uint32_t kMirrorU = 0x1;
inline constexpr uint32_t kMirrorV = 0x2;
EngineStatus TerrainVertexShare(RenderContext* context, uint32_t mirror, const TerrainVertexCacheEntry* source,
                                TerrainVertexCacheEntry* target, uint32_t stamp);
void TerrainVertexFog(const RenderContext* context, ClipVertex* vertex);
// The context gives the camera the point lights are placed from.
void TerrainVertexLight(const RenderContext* context, const TerrainScene* scene, const TerrainCellCursor* cursor,
                        int32_t xIndex, int32_t yIndex, ClipVertex* vertex);
// Where an edge meets a view plane, as a projected copy of its first end.
void TerrainClipEdge(const RenderContext* context, int plane, const ClipVertex* a, const ClipVertex* b,
                     ClipVertex* out);
