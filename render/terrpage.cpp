#include "render/terrpage.h"

TerrainPageManager* g_TerrainPageManager = nullptr;

TerrainPageManager::TerrainPageManager()
    : sections_{TimingSectionNew("Terr Remove"),    TimingSectionNew("Terr Add New"),
                TimingSectionNew("Terr Pred HI"),   TimingSectionNew("Terr Remove HI"),
                TimingSectionNew("Terr Add New HI"), TimingSectionNew("Terr Predict"),
                TimingSectionNew("Terr Free")} {}

TerrainPageManager::~TerrainPageManager() { RemoveTerrain(); }

bool TerrainPageManager::RemoveTerrain() { return true; }

bool TerrainPageManager::ClearScene() { return true; }

int TerrainPageManager::Update(int) { return 0; }

void TerrainPageManager::ProcessLoadQueue(int) {}
