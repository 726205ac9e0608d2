// Placeholders of the node draw: nothing is drawn.
#include "engine/sceneseam.h"
#include "engine/occluder.h"
#include "engine/tscene.h"

EngineStatus NodeRender(RenderContext*, TerrainScene*, SceneNode*) { return kStatusOk; }
EngineStatus NodeDrawTriangleList(RenderContext*, TerrainScene*, SceneNode*) { return kStatusOk; }

// Placeholders of the occluder volumes: no element hides anything.
EngineStatus OccluderSoftOn(OccluderElement*) { return kStatusOk; }
EngineStatus OccluderSoftOff(OccluderElement*) { return kStatusOk; }
uint32_t OccluderClassifyNode(OccluderElement*, SceneNode*) { return kOccludeOutside; }
