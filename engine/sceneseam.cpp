// Placeholders of the layer scene and the node draw: nothing is drawn.
#include "engine/sceneseam.h"
#include "engine/tscene.h"

EngineStatus TerrainSceneRenderLayerBefore(RenderContext*, TerrainScene*, SceneNode*) { return kStatusOk; }
EngineStatus TerrainSceneRenderLayerAfter(RenderContext*, TerrainScene*, SceneNode*) { return kStatusOk; }
EngineStatus NodeRender(RenderContext*, TerrainScene*, SceneNode*) { return kStatusOk; }
EngineStatus NodeDrawTriangleList(RenderContext*, TerrainScene*, SceneNode*) { return kStatusOk; }
EngineStatus GroundQuadDraw(RenderContext*, TerrainScene*, SceneNode*) { return kStatusOk; }
