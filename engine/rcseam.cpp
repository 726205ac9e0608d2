#include "engine/rcseam.h"

#include "engine/node.h"

namespace {

constexpr EngineStatus kNoDrawing = kStatusUnsupported;

}  // namespace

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

EngineStatus Direct3DPoint(RenderContext*, TerrainScene*, const Material*, ClipVertex**) { return kNoDrawing; }
EngineStatus Direct3DLine(RenderContext*, TerrainScene*, const Material*, ClipVertex**) { return kNoDrawing; }
EngineStatus Direct3DTriangle(RenderContext*, TerrainScene*, const Material*, ClipVertex**) { return kNoDrawing; }
EngineStatus Direct3DTerrainCell(RenderContext*, TerrainScene*, TerrainCellCursor*) { return kNoDrawing; }
EngineStatus Direct3DTerrainTriangle(RenderContext*, TerrainScene*, TerrainCellCursor*, ClipVertex**) {
    return kNoDrawing;
}

EngineStatus SoftwarePoint(RenderContext*, TerrainScene*, const Material*, ClipVertex**) { return kNoDrawing; }
EngineStatus SoftwareLine(RenderContext*, TerrainScene*, const Material*, ClipVertex**) { return kNoDrawing; }
EngineStatus SoftwareTriangle(RenderContext*, TerrainScene*, const Material*, ClipVertex**) { return kNoDrawing; }
EngineStatus SoftwareTerrainCell(RenderContext*, TerrainScene*, TerrainCellCursor*) { return kNoDrawing; }
EngineStatus SoftwareTerrainTriangle(RenderContext*, TerrainScene*, TerrainCellCursor*, ClipVertex**) {
    return kNoDrawing;
}

EngineStatus ClipLine(RenderContext*, TerrainScene*, const Material*, ClipVertex**, int) { return kNoDrawing; }
EngineStatus ClipTriangle(RenderContext*, TerrainScene*, const Material*, ClipVertex**, int) { return kNoDrawing; }

EngineStatus SelectLodByDistance(RenderContext*, SceneNode*, const double*, int* level) {
    *level = 0;
    return kStatusOk;
}

EngineStatus TerrainSceneDetailStep(RenderContext*, TerrainScene*) { return kStatusOk; }
EngineStatus RenderContextBuildFrustum(RenderContext*) { return kStatusOk; }
void TerrainSceneClearFrameNodes(TerrainScene*) {}
void TerrainLodTablesRelease(TerrainLodTables*) {}

EngineStatus CameraSetWindow(SceneNode* camera, float x0, float x1, float y0, float y1) {
    CameraData* data = NodeCameraData(camera);
    if (!data) return kStatusWrongNodeKind;
    if (x0 < x1 && y0 < y1) {
        data->windowX0 = 2.0f * x0 - 1.0f;
        data->windowX1 = 2.0f * x1 - 1.0f;
        data->windowY0 = 2.0f * y0 - 1.0f;
        data->windowY1 = 2.0f * y1 - 1.0f;
        data->flags |= kCameraWindow;
    } else {
        data->flags &= ~kCameraWindow;
    }
    data->flags &= ~kCameraScreenMapped;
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
    return kNoDrawing;
}
