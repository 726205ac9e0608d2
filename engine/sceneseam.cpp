// Placeholders of the node draw: nothing is drawn.
#include "engine/sceneseam.h"
#include "engine/tscene.h"

EngineStatus NodeRender(RenderContext*, TerrainScene*, SceneNode*) { return kStatusOk; }
EngineStatus NodeDrawTriangleList(RenderContext*, TerrainScene*, SceneNode*) { return kStatusOk; }

