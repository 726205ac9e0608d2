// The nodes of a terrain scene each frame: placement relative to the camera
// on the repeating world, the visibility test, and the depth buckets that
// paint them far to near.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct RenderContext;
struct TerrainScene;
struct SceneNode;
struct TerrainRow;

// Per-frame state bits of the test and the sort.
inline constexpr uint32_t kNodeFogged = 0x8;
inline constexpr uint32_t kNodeFarClip = 0x40;
inline constexpr uint32_t kNodeEdgeClip = 0x80;
inline constexpr uint32_t kNodeWrappedBox = 0x4000;
inline constexpr uint32_t kNodeOverlapDone = 0x10000;
inline constexpr uint32_t kNodeInFadeBand = 0x100000;
// The bits 0x4 to 0x80 the test rewrites.
inline constexpr uint32_t kNodeCullBits = 0xFC;

// Option bits read by the test and the sort.
inline constexpr uint32_t kNodeNoFog = 0x1000;
inline constexpr uint32_t kNodeNotBelowLayer = 0x2000;
inline constexpr uint32_t kNodeNotInLayer = 0x4000;
inline constexpr uint32_t kNodeFlatSort = 0x8000;

// Scene option: distant nodes sink instead of being cut by the far plane.
inline constexpr uint32_t kSceneSinkDistant = 0x10000;

inline constexpr int32_t kDepthBuckets = 256;

// The sort axis (0 x, 1 y: the horizontal axis nearer the view direction)
// and the sign of each axis (-1 where the view runs positive).
struct DepthSortAxis {
    int32_t signs[2];
    int32_t axis;
};

// The whole periods to take from value so that it lands in
// [low, low + period); 0 for a period that is not positive or a value that
// is not finite.
double WrapWholePeriods(double value, double low, double period);

// Places every node for the frame and frees the ones marked for removal.
EngineStatus TerrainScenePlaceNodes(RenderContext* context, TerrainScene* scene);
// Places a node that never moves with the world's wrap-around.
void NodePlaceFixed(RenderContext* context, TerrainScene* scene, SceneNode* node);
void NodePlaceWrapped(RenderContext* context, TerrainScene* scene, SceneNode* node);
// 1 when the node is to be drawn; rewrites its per-frame state bits.
int NodeCullTest(RenderContext* context, TerrainScene* scene, SceneNode* node);
EngineStatus NodeLayerFade(TerrainScene* scene, SceneNode* node);
// Gives a child without a scene its positions from the top of the matrix
// stack, and puts its own back afterwards.
void NodeChildPosition(RenderContext* context, TerrainScene* scene, SceneNode* node);
void NodeChildPositionRestore(RenderContext* context, SceneNode* node);
void DepthSortOrigin(RenderContext* context, TerrainScene* scene);
DepthSortAxis DepthSortAxisOf(const RenderContext* context);
void NodeAxisExtents(const RenderContext* context, SceneNode* node, const float* box, float* nearOut, float* farOut);
int32_t DepthBucketNear(const RenderContext* context, const TerrainScene* scene, const DepthSortAxis& sort,
                        const SceneNode* node);
int32_t DepthBucketFar(const RenderContext* context, const TerrainScene* scene, const DepthSortAxis& sort,
                       const SceneNode* node);
int32_t DepthBucketOfPoint(const RenderContext* context, const TerrainScene* scene, const DepthSortAxis& sort,
                           const float* point);
// 1 when a must be painted after b.
int NodeInFront(const RenderContext* context, int32_t axis, const SceneNode* a, const SceneNode* b);
int NodeBehindAcross(const RenderContext* context, int32_t axis, const SceneNode* a, const SceneNode* b);
void DepthListAppend(SceneNode* element, SceneNode* node);
void DepthListInsert(const RenderContext* context, int32_t axis, SceneNode** head, SceneNode* node);
void DepthListInsertFixup(const RenderContext* context, const DepthSortAxis& sort, SceneNode** head, SceneNode* node);
void DepthListMerge(const RenderContext* context, const DepthSortAxis& sort, SceneNode* holder, SceneNode* chain);
void DepthBucketsResolve(RenderContext* context, TerrainScene* scene, const DepthSortAxis& sort, int32_t top);
// Fills the scene's depth buckets for one walk, farthest at the cursor; 1
// when the bucket array cannot be had.
EngineStatus TerrainSceneSortNodes(RenderContext* context, TerrainScene* scene, TerrainRow* row);
// Sorts the nodes far to near and draws them, for a scene without terrain.
EngineStatus TerrainSceneDrawNodesOnly(RenderContext* context, TerrainScene* scene);
