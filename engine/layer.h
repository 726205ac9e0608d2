// The layer scene: a second terrain scene drawn as a layer at a fixed
// height above the ground of its parent (the cloud layer). Its samples give
// the layer's thickness above the layer height (its top) and, scaled by the
// negative layer scale, below it (its underside). Close to or inside the
// layer the view is filled with a flickering fade colour instead.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct RenderContext;
struct TerrainScene;
struct SceneNode;

// Layer options.
inline constexpr uint8_t kLayerTopFirst = 0x1;
inline constexpr uint8_t kLayerSolid = 0x2;
inline constexpr uint8_t kLayerOvercast = 0x4;

EngineStatus TerrainSceneLinkLayer(TerrainScene* scene, TerrainScene* layer);
EngineStatus TerrainSceneEnableLayer(TerrainScene* scene);
EngineStatus TerrainSceneDisableLayer(TerrainScene* scene);
EngineStatus TerrainSceneSetLayerHeight(TerrainScene* scene, float height, float scale);
EngineStatus TerrainSceneSetLayerThreshold(TerrainScene* scene, float threshold);
EngineStatus TerrainSceneSetLayerFadeBand(TerrainScene* scene, float band);
EngineStatus TerrainSceneSetLayerColour(TerrainScene* scene, uint32_t colour);
// The scene owns the table from then on (a table replaced is freed).
EngineStatus TerrainSceneSetLayerFogTable(TerrainScene* scene, uint8_t* table);
EngineStatus TerrainSceneBuildLayerFogTable(RenderContext* context, TerrainScene* scene);
EngineStatus TerrainSceneSetLayerTopFirst(TerrainScene* scene, int on);
EngineStatus TerrainSceneSetLayerSolid(TerrainScene* scene, int on);
EngineStatus TerrainSceneSetLayerOvercast(TerrainScene* scene, int on);
EngineStatus TerrainSceneSetLayerSpare(TerrainScene* scene, const float* pair);
// The passes before and after the ground of the parent's frame.
EngineStatus TerrainSceneRenderLayerBefore(RenderContext* context, TerrainScene* scene, SceneNode* camera);
EngineStatus TerrainSceneRenderLayerAfter(RenderContext* context, TerrainScene* scene, SceneNode* camera);
// Fills the view with the fade colour; amount 0 at the layer's surface.
EngineStatus TerrainSceneDrawLayerFade(RenderContext* context, TerrainScene* scene, float amount);
