// Spatial queries over a terrain scene: where a ray first meets the terrain
// (the terrain ray walk) or a node, contacts of nodes with the terrain and
// with each other during one step of motion, the node nearest inside a cone
// and what a screen pixel looks at. Answers are kStatusHitTerrain and
// kStatusHitNode; 0 means nothing was found.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct RenderContext;
struct TerrainScene;
struct TerrainPage;
struct SceneNode;

// Query flags.
inline constexpr uint32_t kQuerySweep = 0x1;        // also test one step of motion
inline constexpr uint32_t kQuerySphereOnly = 0x2;
inline constexpr uint32_t kQueryCoarse = 0x4;       // the terrain answers the first page box entered
inline constexpr uint32_t kQueryNoTerrain = 0x8;
inline constexpr uint32_t kQueryDrawnOnly = 0x10;   // cone search: nodes drawn last frame
inline constexpr uint32_t kQueryNearest = 0x20;     // cone search: nearest, not nearest the axis

// One entry of the hit list of the last node ray query, in ascending
// distance.
struct RayHit {
    SceneNode* node;
    float u, v;
    float distance;
    RayHit* next;
    RayHit* previous;
};

using CollisionFn = void (*)(void* user, SceneNode* node, SceneNode* other, float time);

// ---- terrain ray walk -----------------------------------------------------------
// Distances are in units of the direction's length.

EngineStatus TerrainSceneRayHit(TerrainScene* scene, const double* origin, const float* direction, float length,
                                uint32_t flags, float* distance);
EngineStatus TerrainPageRayHit(TerrainScene* scene, TerrainPage* page, const double* start, const float* offset,
                               double* hit, uint32_t flags);
// The mean plane of the cell whose low corner has the given samples.
EngineStatus TerrainCellPlane(TerrainScene* scene, const uint8_t* height, const uint8_t* normal, int32_t side,
                              float* planeNormal, float* planeHeight);
// Moves start to where the segment leaves the square; moved is 0 when the
// end lies inside it.
void RayLeavePage(double* start, const double* end, double x0, double x1, double y0, double y1, int32_t* moved);
int32_t ClipSegmentToBox(double* p, double* q, const float* low, const float* high);
int32_t ClipSegmentToBoxF(float* p, float* q, const float* low, const float* high);

// ---- nodes ----------------------------------------------------------------------

EngineStatus NodeRayHit(SceneNode* node, const double* origin, const float* direction, float maximum, uint32_t flags,
                        float* distance, float* uv);
EngineStatus NodeRayHitBox(SceneNode* node, const double* origin, const float* direction, float maximum,
                           float* distance);
EngineStatus NodeRayHitSprite(SceneNode* node, const double* origin, const float* direction, float* distance,
                              float* uv);
EngineStatus TerrainSceneRayHitNodes(TerrainScene* scene, const double* origin, const float* direction, float maximum,
                                     uint32_t flags, SceneNode** node, float* distance);
EngineStatus TerrainSceneRayQuery(TerrainScene* scene, const double* origin, const float* direction, float maximum,
                                  uint32_t flags, SceneNode** node, float* distance);
// Any array may be null; uv holds pairs.
EngineStatus TerrainSceneHitList(SceneNode** nodes, float* distances, float* uv, int32_t count);
// Frees the hit list (the queries free it before each ray).
void TerrainSceneFreeHitList();
EngineStatus NodeTerrainContact(TerrainScene* scene, SceneNode* node, uint32_t flags, float length, float* distance);
// 1 for contact with its entry and exit times, else 0.
int32_t NodeNodeContact(SceneNode* a, SceneNode* b, uint32_t flags, float* entry, float* exit);
EngineStatus TerrainSceneCollide(TerrainScene* scene, CollisionFn callback, void* user, uint32_t flags, float length);
EngineStatus TerrainSceneFindInCone(TerrainScene* scene, const double* origin, const float* axis, float range,
                                    float halfAngle, uint32_t flags, SceneNode** node);
EngineStatus TerrainScenePick(RenderContext* context, TerrainScene* scene, int32_t x, int32_t y, uint32_t flags,
                              SceneNode** node, double* point);
