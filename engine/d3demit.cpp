#include "engine/d3dseam.h"

// Placeholders: there is no Direct3D device to bind to or emit into yet.
const Material* Direct3DBoundMaterial(const RenderContext*) { return nullptr; }
EngineStatus Direct3DBindTexture(RenderContext*, const Material*, uint32_t) { return kStatusNoDirect3DDevice; }
EngineStatus Direct3DEmitTriangle(RenderContext*, ClipVertex*, ClipVertex*, ClipVertex*) {
    return kStatusNoDirect3DDevice;
}
EngineStatus Direct3DEmitPoint(RenderContext*, ClipVertex*) { return kStatusNoDirect3DDevice; }
EngineStatus Direct3DEmitLine(RenderContext*, ClipVertex*, ClipVertex*) { return kStatusNoDirect3DDevice; }
EngineStatus Direct3DEmitFan(RenderContext*, const TerrainCellFan*, int) { return kStatusNoDirect3DDevice; }
