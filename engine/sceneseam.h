// What the scene's frame calls in parts of the engine that come later: the
// per-frame placement and depth sort of the nodes, the layer scene, the
// occluders and the terrain walk. Until they arrive the placeholders change
// nothing and draw nothing: no node is placed, sorted or drawn and no layer
// is drawn.
#pragma once

#include "engine/status.h"

struct RenderContext;
struct TerrainScene;
struct SceneNode;

// Places a node that never moves with the world's wrap-around.
void NodePlaceFixed(RenderContext* context, TerrainScene* scene, SceneNode* node);
// Places every node for the frame and frees the ones marked for removal.
EngineStatus TerrainScenePlaceNodes(RenderContext* context, TerrainScene* scene);
EngineStatus TerrainSceneRenderLayerBefore(RenderContext* context, TerrainScene* scene, SceneNode* camera);
EngineStatus TerrainSceneRenderLayerAfter(RenderContext* context, TerrainScene* scene, SceneNode* camera);
// Sorts the nodes far to near and draws them, for a scene without terrain.
EngineStatus TerrainSceneDrawNodesOnly(RenderContext* context, TerrainScene* scene);
// Walks the terrain rows far to near, drawing cells and the nodes behind
// each row (engine/twalk.cpp).
EngineStatus TerrainDraw(RenderContext* context, TerrainScene* scene);
struct TerrainRow;
// Fills the scene's depth buckets for one walk, farthest at the cursor.
EngineStatus TerrainSceneSortNodes(RenderContext* context, TerrainScene* scene, TerrainRow* row);
// Draws one node with its model.
EngineStatus NodeRender(RenderContext* context, TerrainScene* scene, SceneNode* node);
// Draws a node's per-frame triangle list (option 0x400).
EngineStatus NodeDrawTriangleList(RenderContext* context, TerrainScene* scene, SceneNode* node);
// Draws a node's ground quad; the model drawing calls it for every node
// with a quad before the node is culled and drawn.
EngineStatus GroundQuadDraw(RenderContext* context, TerrainScene* scene, SceneNode* node);
