// What the pages call in the terrain's file half: height entries and texture
// sets, their tables and their loading. Until that half arrives a page holds
// neither, and the placeholders answer as for a scene whose tables are empty.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct TerrainScene;
struct TerrainPage;

// Releases the page's height entry (and a private copy of its data) and
// clears its loaded flag.
EngineStatus TerrainPageDetachHeights(TerrainScene* scene, TerrainPage* page);
// Drops the page's reference to its texture set; the last one frees the
// set's levels and takes the set out of the texture table.
EngineStatus TerrainPageDropTextureSet(TerrainScene* scene, TerrainPage* page);
// Frees the height and texture tables with every entry and set in them.
void TerrainSceneFreeFileTables(TerrainScene* scene);
// The lowest and highest height of the page's entry; false without one.
bool TerrainPageHeightBounds(const TerrainPage* page, float* lowest, float* highest);
EngineStatus TerrainPageLoadHeights(TerrainScene* scene, TerrainPage* page, int32_t heightId);
EngineStatus TerrainPageLoadTextures(TerrainScene* scene, TerrainPage* page, int32_t textureId);
