// The terrain of a scene at any world point: height, normal, the mesh's
// height as drawn, the height of a node above the ground, and the wrap of
// points on the repeating world.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct RenderContext;
struct TerrainScene;
struct SceneNode;

// The sample at or below a point and the fractions toward the next ones;
// 0 or the page lookup's status.
EngineStatus TerrainSceneLocateSample(TerrainScene* scene, const double* point, const uint8_t** height,
                                      const uint8_t** normal, float* fx, float* fy);
// The corner of the level's cell holding the point and the fractions inside
// it.
EngineStatus TerrainSceneLocateCell(TerrainScene* scene, const double* point, const uint8_t** height, int32_t* column,
                                    int32_t* row, float* fx, float* fy, int32_t level);
// The query answers (kStatusHitTerrain) or the lookup's status.
EngineStatus TerrainSceneHeightAt(TerrainScene* scene, const double* point, double* height);
EngineStatus TerrainSceneNormalAt(TerrainScene* scene, const double* point, float* normal);
EngineStatus TerrainSceneSurfaceAt(TerrainScene* scene, const double* point, float* normal, double* height);
EngineStatus TerrainSceneMeshHeightAt(const RenderContext* context, TerrainScene* scene, const double* eye,
                                      const double* point, double* height);
EngineStatus NodeHeightAboveTerrain(SceneNode* node, float* height);
EngineStatus TerrainSceneWrapPoint(const TerrainScene* scene, const double* point, double* out);
// Moves a value by whole periods: ahead of the reference (less the margin)
// for a direction above 0.7, behind it (plus the margin) below -0.7, else
// to the nearest image.
double TerrainWrapValue(double value, double reference, const float* direction, int axis, float margin,
                        float period);
EngineStatus TerrainWrapNear(const TerrainScene* scene, const float* reference, const float* direction, float* point,
                             float margin);
EngineStatus NodeOffsetFrom(const SceneNode* node, const double* point, const float* direction, float margin,
                            float* offset);
EngineStatus NodePositionNear(const SceneNode* node, const double* point, const float* direction, float margin,
                              double* position);
