// What the engine root, the render context's primitive front ends, the
// background and the program ask of the Direct3D device (engine/d3ddev.h
// holds the device itself). The binding and emit operations sit in an
// object of their own (d3demit.cpp), so that a test program can define them
// itself and record what the front ends hand the device.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct Direct3DDevice;
struct EngineSystem;
struct RenderContext;
struct ClipVertex;
struct ClipFan;
struct Material;
struct TerrainCellFan;

// Stores the largest texture width and height; a non-positive value means
// no limit.
void Direct3DDeviceSetTextureLimits(Direct3DDevice* device, int maxWidth, int maxHeight);

// Flushes, makes the material's image resident and sets the material,
// texture and options on the device. 512 when the texture cannot be made
// resident; a material whose image has no device texture draws untextured.
EngineStatus Direct3DBindTexture(RenderContext* context, const Material* material, uint32_t options);
// The material bound last on the context's device, or null.
const Material* Direct3DBoundMaterial(const RenderContext* context);
// Applies the option bits that differ from the context's and stores them.
EngineStatus Direct3DSetOptions(RenderContext* context, uint32_t options);

// The emitters append to the batch for the bound material.
EngineStatus Direct3DEmitTriangle(RenderContext* context, ClipVertex* v0, ClipVertex* v1, ClipVertex* v2);
EngineStatus Direct3DEmitPoint(RenderContext* context, ClipVertex* v);
EngineStatus Direct3DEmitLine(RenderContext* context, ClipVertex* v0, ClipVertex* v1);
// A terrain cell's fan (v0, vk, vk+1), walked backwards when reverse is set.
EngineStatus Direct3DEmitFan(RenderContext* context, const TerrainCellFan* fan, int reverse);

// Evicts the resident textures unused for at least age frames (0: all),
// except while the context keeps its textures (flag 0x80).
EngineStatus Direct3DEvictTextures(RenderContext* context, uint32_t age);

// The infra-red view's tint: mode 0 normal, 1 or -1 monochrome with the
// channel scales.
EngineStatus Direct3DSetLightingMode(RenderContext* context, int32_t mode, float red, float green, float blue);
// Non-zero: the vertex light is ignored.
EngineStatus RenderContextSetDirect3DFullBright(RenderContext* context, int32_t on);

// 0 when the capability is there, 4609 when it is not or there is no device.
EngineStatus Direct3DDeviceHasBlendCaps(EngineSystem* engine);
EngineStatus Direct3DDeviceHasAlphaShading(EngineSystem* engine);
