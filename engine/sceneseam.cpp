// Placeholders of the node placement and depth sort, the layer scene and
// the terrain walk: nothing is placed and nothing is drawn.
#include "engine/sceneseam.h"

void NodePlaceFixed(RenderContext*, TerrainScene*, SceneNode*) {}
EngineStatus TerrainScenePlaceNodes(RenderContext*, TerrainScene*) { return kStatusOk; }
EngineStatus TerrainSceneRenderLayerBefore(RenderContext*, TerrainScene*, SceneNode*) { return kStatusOk; }
EngineStatus TerrainSceneRenderLayerAfter(RenderContext*, TerrainScene*, SceneNode*) { return kStatusOk; }
EngineStatus TerrainSceneDrawNodesOnly(RenderContext*, TerrainScene*) { return kStatusOk; }
EngineStatus TerrainDraw(RenderContext*, TerrainScene*) { return kStatusOk; }
