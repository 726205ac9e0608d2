#include "engine/rcseam.h"

EngineStatus Direct3DDeviceCreate(RenderContext*, DisplayDevice*) { return kStatusNoDirect3DDevice; }
void Direct3DDeviceRelease(RenderContext* context) { context->direct3D = nullptr; }
EngineStatus Direct3DDeviceApplyRenderStates(RenderContext*) { return kStatusOk; }
EngineStatus Direct3DDeviceSetFogStates(RenderContext*) { return kStatusOk; }
EngineStatus Direct3DDeviceSetFogColour(RenderContext*) { return kStatusOk; }
EngineStatus Direct3DDeviceBeginScene(RenderContext*) { return kStatusOk; }
EngineStatus Direct3DDeviceEndScene(RenderContext*) { return kStatusOk; }
EngineStatus Direct3DDeviceFrameHook(RenderContext*) { return kStatusOk; }
EngineStatus Direct3DDeviceSetView(RenderContext*, const Matrix44*) { return kStatusOk; }
EngineStatus Direct3DDeviceSetProjection(RenderContext*, const Matrix44*) { return kStatusOk; }

EngineStatus SelectLodByDistance(RenderContext*, SceneNode*, const double*, int* level) {
    *level = 0;
    return kStatusOk;
}

bool Direct3DDeviceHasTextureFormat(const Direct3DDevice*) { return false; }
EngineStatus TextureImageMakeSurface8(EngineSystem*, TextureImage*) { return kStatusOk; }
EngineStatus TextureImageMakeSurface16(EngineSystem*, TextureImage*) { return kStatusOk; }
EngineStatus Direct3DCreateMaterial(EngineSystem*, Material*) { return kStatusOk; }
void Direct3DReleaseMaterial(Material*) {}

float TerrainSceneLayerFarScale(const TerrainScene*, double) { return 1.0f; }
EngineStatus Direct3DDrawGradientFan(RenderContext*, const Material*, const ClipFan*, const EngineColour*,
                                     const EngineColour*) {
    return kStatusUnsupported;
}
