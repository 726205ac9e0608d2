#include "engine/rcseam.h"

EngineStatus SelectLodByDistance(RenderContext*, SceneNode*, const double*, int* level) {
    *level = 0;
    return kStatusOk;
}

float TerrainSceneLayerFarScale(const TerrainScene*, double) { return 1.0f; }
