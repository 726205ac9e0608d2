// Placeholders of the node placement and depth sort, the layer scene and
// the node draw: nothing is placed, sorted or drawn.
#include "engine/sceneseam.h"
#include "engine/tscene.h"

void NodePlaceFixed(RenderContext*, TerrainScene*, SceneNode*) {}
EngineStatus TerrainScenePlaceNodes(RenderContext*, TerrainScene*) { return kStatusOk; }
EngineStatus TerrainSceneRenderLayerBefore(RenderContext*, TerrainScene*, SceneNode*) { return kStatusOk; }
EngineStatus TerrainSceneRenderLayerAfter(RenderContext*, TerrainScene*, SceneNode*) { return kStatusOk; }
EngineStatus TerrainSceneDrawNodesOnly(RenderContext*, TerrainScene*) { return kStatusOk; }
// No bucket holds a node: the cursor stands below the first.
EngineStatus TerrainSceneSortNodes(RenderContext*, TerrainScene* scene, TerrainRow*) {
    scene->bucketCursor = -1;
    return kStatusOk;
}
EngineStatus NodeRender(RenderContext*, TerrainScene*, SceneNode*) { return kStatusOk; }
EngineStatus NodeDrawTriangleList(RenderContext*, TerrainScene*, SceneNode*) { return kStatusOk; }
EngineStatus GroundQuadDraw(RenderContext*, TerrainScene*, SceneNode*) { return kStatusOk; }
