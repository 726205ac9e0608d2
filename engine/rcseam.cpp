#include "engine/rcseam.h"

namespace {

constexpr EngineStatus kNoDrawing = kStatusUnsupported;

}  // namespace

EngineStatus Direct3DPoint(RenderContext*, TerrainScene*, const Material*, ClipVertex**) { return kNoDrawing; }
EngineStatus Direct3DLine(RenderContext*, TerrainScene*, const Material*, ClipVertex**) { return kNoDrawing; }
EngineStatus Direct3DTriangle(RenderContext*, TerrainScene*, const Material*, ClipVertex**) { return kNoDrawing; }
EngineStatus Direct3DTerrainCell(RenderContext*, TerrainScene*, TerrainCellCursor*) { return kNoDrawing; }
EngineStatus Direct3DTerrainTriangle(RenderContext*, TerrainScene*, TerrainCellCursor*, ClipVertex**) {
    return kNoDrawing;
}

EngineStatus SoftwarePoint(RenderContext*, TerrainScene*, const Material*, ClipVertex**) { return kNoDrawing; }
EngineStatus SoftwareLine(RenderContext*, TerrainScene*, const Material*, ClipVertex**) { return kNoDrawing; }
EngineStatus SoftwareTriangle(RenderContext*, TerrainScene*, const Material*, ClipVertex**) { return kNoDrawing; }
EngineStatus SoftwareTerrainCell(RenderContext*, TerrainScene*, TerrainCellCursor*) { return kNoDrawing; }
EngineStatus SoftwareTerrainTriangle(RenderContext*, TerrainScene*, TerrainCellCursor*, ClipVertex**) {
    return kNoDrawing;
}

EngineStatus SelectLodByDistance(RenderContext*, SceneNode*, const double*, int* level) {
    *level = 0;
    return kStatusOk;
}


float TerrainSceneLayerFarScale(const TerrainScene*, double) { return 1.0f; }
