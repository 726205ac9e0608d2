/*
 * Answers a constant 1 for every parent scene and height.
 */
#include "engine/rcseam.h"

float TerrainSceneLayerFarScale(const TerrainScene*, double) { return 1.0f; }
