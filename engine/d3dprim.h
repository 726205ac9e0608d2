// The Direct3D slot set: the same culling as the software front ends, the
// bound texture kept current, and the clip vertices handed unchanged to the
// device's emit operations (d3dseam.h). Nothing is rasterized here.
#pragma once

#include "engine/rcontext.h"

EngineStatus Direct3DPoint(RenderContext* context, TerrainScene* scene, const Material* material, ClipVertex** list);
EngineStatus Direct3DLine(RenderContext* context, TerrainScene* scene, const Material* material, ClipVertex** list);
EngineStatus Direct3DTriangle(RenderContext* context, TerrainScene* scene, const Material* material,
                              ClipVertex** list);
EngineStatus Direct3DTerrainCell(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
EngineStatus Direct3DTerrainTriangle(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor,
                                     ClipVertex** list);
