// What the render context calls in other parts of the engine and
// rasterizer: the Direct3D device (engine/d3ddev.h) and the level-of-detail
// selector of the model drawing (engine/mdraw.h). The drawing slots are the
// front ends of swprim.h and d3dprim.h; the clippers the slot sets name are
// the engine's own (clipper.h).
#pragma once

#include "engine/clipper.h"
#include "engine/d3dprim.h"
#include "engine/mdraw.h"
#include "engine/rcontext.h"
#include "engine/swprim.h"

struct CameraData;

// Direct3D device (engine/d3ddev.h).
// Makes (or takes the engine root's) device for the context; 4611 when none
// can be made.
EngineStatus Direct3DDeviceCreate(RenderContext* context, DisplayDevice* device);
// Drops the context's use of its device.
EngineStatus Direct3DDeviceDestroy(RenderContext* context);
EngineStatus Direct3DDeviceApplyRenderStates(RenderContext* context);
EngineStatus Direct3DDeviceSetFogStates(RenderContext* context);
EngineStatus Direct3DDeviceSetFogColour(RenderContext* context);
EngineStatus Direct3DBeginScene(RenderContext* context);
EngineStatus Direct3DEndScene(RenderContext* context);
EngineStatus Direct3DDeviceFrameHook(RenderContext* context);
EngineStatus Direct3DDeviceSetView(RenderContext* context, const Matrix44* view);
EngineStatus Direct3DDeviceSetProjection(RenderContext* context, const Matrix44* projection);


// The Direct3D half of materials and texture preparation.
// False when the device's texture format search failed (device flag 1).
bool Direct3DDeviceHasTextureFormat(const Direct3DDevice* device);
EngineStatus TextureImageMakeSurface8(EngineSystem* engine, TextureImage* image);
EngineStatus TextureImageMakeSurface16(EngineSystem* engine, TextureImage* image);
EngineStatus Direct3DCreateMaterial(EngineSystem* engine, Material* material);
void Direct3DReleaseMaterial(Material* material);

// The far distance factor of a layer scene seen from its parent at a height.
float TerrainSceneLayerFarScale(const TerrainScene* parent, double height);
// The Direct3D background: a fan blended from one colour to another by the
// vertices' light value.
EngineStatus Direct3DDrawGradientFan(RenderContext* context, const Material* material, const ClipFan* fan,
                                     const EngineColour* from, const EngineColour* to);
