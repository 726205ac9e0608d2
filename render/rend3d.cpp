#include "render/rend3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/display.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/search.h"
#include "engine/swprim.h"
#include "engine/system.h"
#include "engine/terrfile.h"
#include "engine/tpage.h"
#include "engine/tscene.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/palette.h"
#include "outside/settings/settings.h"
#include "platform/ddraw.h"
#include "platform/devices.h"
#include "platform/user.h"
#include "render/modelvw.h"
#include "render/rendman.h"
#include "shell/gameclock.h"
#include "shell/simulator.h"

namespace {

// The engine's status of a failing step, logged.
bool Ok(EngineStatus status, const char* step) {
    if (status == kStatusOk) return true;
    debug("ERROR: SceneGraph: %s failed (%d)\n", step, int(status));
    return false;
}

EngineColour IndexColour(const Palette& palette, uint8_t index) {
    const PaletteEntry e = palette.GetEntry(index);
    return {index, e.b, e.g, e.r};
}

}  // namespace

bool SceneGraph::Setup(int width, int height, const Palette& palette, const SceneTerrain& terrain, uint8_t sky,
                       uint8_t horizon) {
    Release();
    if (width <= 0 || height <= 0) return false;
    width_ = width, height_ = height;
    terrain_ = terrain;
    pixels_.assign(size_t(width) * size_t(height), 0);
    bool ok = Ok(EngineSystemCreate(&engine_), "EngineSystemCreate") &&
              Ok(RenderContextCreate(engine_, &context_), "RenderContextCreate");
    if (ok) ok = DirectDrawCreate(nullptr, &directDraw_, nullptr) == DD_OK;
    if (ok) {
        DDPIXELFORMAT format{};
        format.dwSize = sizeof format;
        format.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
        format.dwRGBBitCount = 8;
        ok = platform::CreateSurfaceOver(directDraw_, pixels_.data(), width, height, width, format,
                                         DDSCAPS_OFFSCREENPLAIN, &surface_) == DD_OK;
        if (ok) {
            PALETTEENTRY entries[256] = {};
            IDirectDrawPalette* surfacePalette = nullptr;
            if (directDraw_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE, entries, &surfacePalette, nullptr) == DD_OK) {
                surface_->SetPalette(surfacePalette);
                surfacePalette->Release();
            }
        }
        if (!ok) debug("ERROR: SceneGraph: no surface for the frame\n");
    }
    if (ok) {
        DisplayOpenParams p{};
        p.flags = kOpenCallerSurfaces | kOpenSizeFromBlock | kOpenFormat8;
        p.width = width;
        p.height = height;
        p.front = surface_;
        // The screen's window; without one (a test) a hidden one of its own.
        p.window = Buffer::ddWnd;
        if (!p.window) {
            window_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr,
                                      nullptr);
            p.window = window_;
        }
        ok = Ok(DisplayDeviceOpen(engine_, &device_, &p), "DisplayDeviceOpen");
    }
    if (ok) {
        uint8_t colours[256 * 4];
        for (int i = 0; i < 256; ++i) {
            const PaletteEntry e = palette.GetEntry(i);
            colours[4 * i] = e.r, colours[4 * i + 1] = e.g, colours[4 * i + 2] = e.b, colours[4 * i + 3] = 0;
        }
        ok = Ok(DisplayDeviceSetPalette(device_, colours, 256), "DisplayDeviceSetPalette") &&
             Ok(RenderContextAttachDevice(context_, device_), "RenderContextAttachDevice") &&
             Ok(RenderContextUseSoftwarePrimitives(context_, 1), "RenderContextUseSoftwarePrimitives");
    }
    if (ok) {
        context_->slots.terrainCell = SoftwareTerrainCell;
        context_->slots.terrainTriangle = SoftwareTerrainTriangle;
        context_->renderOptions |= kOptionPerspective;
        ok = Ok(SearchPathCreate(engine_, terrain.folder, 0, &path_), "SearchPathCreate") &&
             Ok(TerrainSceneCreate(engine_, &scene_), "TerrainSceneCreate") &&
             Ok(TerrainSceneOpen(scene_, path_, terrain.descriptor), "TerrainSceneOpen") &&
             Ok(TerrainSceneSetPageRequest(scene_, &PageRequest, this), "TerrainSceneSetPageRequest") &&
             Ok(TerrainSceneSetTextureRequest(scene_, &TextureRequest, this), "TerrainSceneSetTextureRequest") &&
             Ok(RenderContextBuildLightTable(context_, scene_), "RenderContextBuildLightTable") &&
             Ok(NodeCreate(kNodeCamera, &camera_), "NodeCreate");
    }
    if (ok) {
        CameraSetProjection(camera_, 60.0f, float(width) / float(height), 1.0f, terrain.farDistance);
        EngineColour skyColour = IndexColour(palette, sky), horizonColour = IndexColour(palette, horizon);
        EngineColour haze = horizonColour;
        ok = Ok(RenderContextSetHazeColours(context_, &haze, &haze), "RenderContextSetHazeColours") &&
             Ok(RenderContextSetBackground(context_, &skyColour, &horizonColour), "RenderContextSetBackground");
    }
    if (!ok) Release();
    return ok;
}

void SceneGraph::Release() {
    if (camera_ && !camera_->scene) NodeDestroy(camera_);
    camera_ = nullptr;
    if (scene_) TerrainSceneDestroy(scene_);
    scene_ = nullptr;
    if (context_) RenderContextDestroy(context_);
    context_ = nullptr;
    if (device_) DisplayDeviceClose(device_);
    device_ = nullptr;
    if (surface_) surface_->Release();
    surface_ = nullptr;
    if (directDraw_) directDraw_->Release();
    directDraw_ = nullptr;
    if (path_) SearchPathDestroy(path_);
    path_ = nullptr;
    if (engine_) EngineSystemDestroy(engine_);
    engine_ = nullptr;
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
}

void SceneGraph::PageRequest(int32_t row, int32_t column, void* user) {
    auto* self = static_cast<SceneGraph*>(user);
    TerrainPage* page = nullptr;
    if (TerrainSceneGetPage(self->scene_, &page, column, row, 0) != kStatusOk) return;
    if (TerrainPageLoadHeights(self->scene_, page, 1 + row * self->terrain_.columns + column) == kStatusOk) return;
    if (self->terrain_.defaultHeightId >= 0) TerrainPageLoadHeights(self->scene_, page, self->terrain_.defaultHeightId);
}

void SceneGraph::TextureRequest(int32_t row, int32_t column, int32_t level, void* user) {
    auto* self = static_cast<SceneGraph*>(user);
    TerrainPage* page = nullptr;
    if (TerrainSceneGetPage(self->scene_, &page, column, row, 0) != kStatusOk) return;
    // The finest level present stands in for a missing one.
    if (TerrainTextureSet* set = page->textureSet; set && set->levelCount > 0) {
        int32_t wanted = std::min(level, std::min(self->terrain_.textureLevels, set->levelCount) - 1);
        if (wanted >= 0 && !set->levels[wanted] && set->levels[set->levelCount - 1])
            set->levels[wanted] = set->levels[set->levelCount - 1];
        if (wanted >= 0 && set->levels[wanted]) return;
    }
    TerrainPageLoadTextures(self->scene_, page, row * self->terrain_.columns + column);
}

bool SceneGraph::Draw(const double position[3], const Mat3x3& orientation) {
    if (!Ready()) return false;
    const Vectort<float> forward = orientation.Row(0);
    Vectort<float> up = -orientation.Row(2);
    // A frame of zeros (no camera yet) looks north, level.
    if (forward.Dot(forward) < 0.5f || up.Dot(up) < 0.5f) return false;
    NodeSetPosition(camera_, position);
    const float f[3] = {forward.x, forward.y, forward.z}, u[3] = {up.x, up.y, up.z};
    NodeSetDirection(camera_, f, u);
    NodeUpdateTransform(camera_);
    return Ok(TerrainSceneRender(context_, scene_, camera_), "TerrainSceneRender");
}

uint32_t SceneGraph::TerrainTriangles() const { return context_ ? context_->terrainTriangles : 0; }

void WorldRenderer::Start() {
    Palette* palette = LoadFlightPalette();
    PrimaryBuffer* screen = Buffer::lastPrimary;
    if (!palette || !screen || screen->Bits() != 8) {
        debug("WARNING: WorldRenderer: no 8-bit screen: the 3-D world is not drawn\n");
        return;
    }
    const char* folder = FileSettings::Find(kTerrainFolder, false);
    if (!folder) {
        debug("ERROR: WorldRenderer: the flight terrain %s is missing\n", kTerrainFolder);
        return;
    }
    const std::string path = std::string(folder) + "/";
    SceneTerrain terrain;
    terrain.folder = path.c_str();
    terrain.descriptor = kTerrainDescriptor;
    terrain.columns = kTerrainColumns;
    terrain.defaultHeightId = kTerrainDefaultHeight;
    terrain.textureLevels = 3;
    terrain.farDistance = 20000.0f;
    const bool night = IsNightMode();
    if (scene_.Setup(screen->Width(), screen->Height(), *palette, terrain, night ? kNightSky : kDaySky,
                     night ? kNightHorizon : kDayHorizon)) {
        debug("STATUS: WorldRenderer: the 3-D world at %d x %d\n", screen->Width(), screen->Height());
        objects_.Start(scene_.Engine(), scene_.Terrain(), night, true);
    }
}

void WorldRenderer::Stop() {
    objects_.Stop();
    scene_.Release();
}

void WorldRenderer::Render() {
    if (!scene_.Ready() || paused_) return;
    objects_.UpdateObjects();
    if (g_ModelViewer && g_ModelViewer->Enabled()) g_ModelViewer->Update(float(GameClock::RealDelta()) / 1000.0f);
    // Headless, nobody sees a frame that is not kept as a screenshot.
    if (!platform::devices::IsReal() && !(g_Simulator && g_Simulator->ScreenshotRequested())) return;
    RenderManager* manager = Manager();
    if (!manager || !scene_.Draw(manager->position, manager->orientation)) return;
    PrimaryBuffer* screen = Buffer::lastPrimary;
    if (!screen || screen->Bits() != 8 || screen->Width() != scene_.Width() || screen->Height() != scene_.Height())
        return;
    auto* target = static_cast<uint8_t*>(screen->GetMemoryPtr(true, true));
    if (!target) return;
    const int pitch = screen->Pitch();
    for (int y = 0; y < scene_.Height(); ++y)
        std::memcpy(target + size_t(y) * size_t(pitch), scene_.Pixels() + size_t(y) * size_t(scene_.Width()),
                    size_t(scene_.Width()));
    screen->Finish();
}
