// Placeholders of the terrain's file half: no height entry or texture set
// can exist yet, so there is nothing to release, and a load by id finds no
// such entry.
#include "engine/tfileseam.h"

#include "engine/tpage.h"

EngineStatus TerrainPageDetachHeights(TerrainScene*, TerrainPage* page) {
    page->heightEntry = nullptr;
    page->heightData = nullptr;
    page->flags &= ~kPageLoaded;
    return kStatusOk;
}

EngineStatus TerrainPageDropTextureSet(TerrainScene*, TerrainPage* page) {
    page->textureSet = nullptr;
    return kStatusOk;
}

void TerrainSceneFreeFileTables(TerrainScene*) {}

bool TerrainPageHeightBounds(const TerrainPage*, float*, float*) { return false; }

EngineStatus TerrainPageLoadHeights(TerrainScene*, TerrainPage*, int32_t) { return kStatusUnknownId; }
EngineStatus TerrainPageLoadTextures(TerrainScene*, TerrainPage*, int32_t) { return kStatusUnknownId; }
