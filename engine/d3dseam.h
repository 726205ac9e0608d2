// What the engine asks of the Direct3D device, which comes with its own
// issue. Until it does, no render context can make a device, so the root
// never holds one and these are never reached with a device: the
// placeholders keep nothing and answer that there is no device. The texture
// limits sit in an object of their own, the binding and emit operations in
// another, so that a test program can define the latter itself.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct Direct3DDevice;
struct RenderContext;
struct Material;
struct ClipVertex;
struct TerrainCellFan;

void Direct3DDeviceSetTextureLimits(Direct3DDevice* device, int maxWidth, int maxHeight);

// The material bound last on the context's device, or null.
const Material* Direct3DBoundMaterial(const RenderContext* context);
// Makes the material the bound one, with the render options given.
EngineStatus Direct3DBindTexture(RenderContext* context, const Material* material, uint32_t options);
// Hands clip vertices, unchanged, to the device's execute buffer.
EngineStatus Direct3DEmitTriangle(RenderContext* context, ClipVertex* v0, ClipVertex* v1, ClipVertex* v2);
EngineStatus Direct3DEmitPoint(RenderContext* context, ClipVertex* v);
EngineStatus Direct3DEmitLine(RenderContext* context, ClipVertex* v0, ClipVertex* v1);
// A terrain cell's fan (v0, vk, vk+1), walked backwards when reverse is set.
EngineStatus Direct3DEmitFan(RenderContext* context, const TerrainCellFan* fan, int reverse);
