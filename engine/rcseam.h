// What the render context calls in other parts of the engine and
// rasterizer: the Direct3D device (engine/d3ddev.h), and those that come
// with later issues: the primitive front ends and sky fan, and the
// level-of-detail selector. Until they arrive the placeholders answer
// neutrally: a drawing slot answers 2 and draws nothing. The
// clippers the slot sets name are the engine's own (clipper.h).
#pragma once

#include "engine/clipper.h"
#include "engine/rcontext.h"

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

// The Direct3D slot set.
EngineStatus Direct3DPoint(RenderContext*, TerrainScene*, const Material*, ClipVertex**);
EngineStatus Direct3DLine(RenderContext*, TerrainScene*, const Material*, ClipVertex**);
EngineStatus Direct3DTriangle(RenderContext*, TerrainScene*, const Material*, ClipVertex**);
EngineStatus Direct3DTerrainCell(RenderContext*, TerrainScene*, TerrainCellCursor*);
EngineStatus Direct3DTerrainTriangle(RenderContext*, TerrainScene*, TerrainCellCursor*, ClipVertex**);

// The software slot set (the rasterizer's front ends).
EngineStatus SoftwarePoint(RenderContext*, TerrainScene*, const Material*, ClipVertex**);
EngineStatus SoftwareLine(RenderContext*, TerrainScene*, const Material*, ClipVertex**);
EngineStatus SoftwareTriangle(RenderContext*, TerrainScene*, const Material*, ClipVertex**);
EngineStatus SoftwareTerrainCell(RenderContext*, TerrainScene*, TerrainCellCursor*);
EngineStatus SoftwareTerrainTriangle(RenderContext*, TerrainScene*, TerrainCellCursor*, ClipVertex**);

// The level-of-detail selector installed at creation.
EngineStatus SelectLodByDistance(RenderContext* context, SceneNode* node, const double* cameraPosition, int* level);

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
