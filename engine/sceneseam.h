// What the scene's frame calls in parts of the engine that come later: the
// layer scene and the node draw. Until they arrive the placeholders change
// nothing and draw nothing: no node and no layer is drawn.
#pragma once

#include "engine/nodesort.h"
#include "engine/status.h"

struct RenderContext;
struct TerrainScene;
struct SceneNode;

EngineStatus TerrainSceneRenderLayerBefore(RenderContext* context, TerrainScene* scene, SceneNode* camera);
EngineStatus TerrainSceneRenderLayerAfter(RenderContext* context, TerrainScene* scene, SceneNode* camera);
// Walks the terrain rows far to near, drawing cells and the nodes behind
// each row (engine/twalk.cpp).
EngineStatus TerrainDraw(RenderContext* context, TerrainScene* scene);
// Draws one node with its model.
EngineStatus NodeRender(RenderContext* context, TerrainScene* scene, SceneNode* node);
// Draws a node's per-frame triangle list (option 0x400).
EngineStatus NodeDrawTriangleList(RenderContext* context, TerrainScene* scene, SceneNode* node);
// Draws a node's ground quad; the model drawing calls it for every node
// with a quad before the node is culled and drawn.
EngineStatus GroundQuadDraw(RenderContext* context, TerrainScene* scene, SceneNode* node);
