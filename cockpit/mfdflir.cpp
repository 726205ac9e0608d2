/*
 * Draws an infrared-style view of the terrain scene with the page's own camera, device and
 * context, which share the main view's scene and device state. Start builds these, and Draw starts
 * them again while the world is not yet up. Each Draw works out the window, lets Aim choose the
 * line of sight, renders into every second row and keeps a copy of the picture, which is put back
 * when a new one is withheld. Scales, legends and speckles go on top. DesignateTarget later uses
 * the line of sight that the last Aim left.
 */
#include "cockpit/mfdflir.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cockpit/avionics.h"
#include "cockpit/mfdatt.h"
#include "cockpit/mfdbase.h"
#include "cockpit/mfdgmap.h"
#include "control/playerctl.h"
#include "engine/display.h"
#include "engine/lod.h"
#include "engine/node.h"
#include "engine/occluder.h"
#include "engine/query.h"
#include "engine/status.h"
#include "engine/swprim.h"
#include "engine/tscene.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "outside/settings/settings.h"
#include "platform/ddraw.h"
#include "platform/random.h"
#include "render/rendfx.h"
#include "render/rendman.h"
#include "render/scene.h"
#include "shell/matrix.h"
#include "world/objman.h"
#include "world/wobject.h"

namespace {

constexpr float kFlirDegrees = 57.29577951f, kFlirRadians = 0.017453293f;
constexpr uint32_t kFlirDeviceFlags = 0x3701003;
constexpr uint32_t kFlirCameraFlags = 16 | 2 | 8 | 1;
constexpr int kFlirScaleInk = 6, kFlirLegendInk = 5, kFlirZeroInk = 5, kFlirSpeckleInk = 2;
constexpr int kFlirPage = 2;
constexpr EngineColour kFlirFog{0, 0, 0, 0};
constexpr EngineColour kFlirFogTable{0, 255, 255, 255};

// Rounding can push the product of two unit vectors just past 1, where acos would give NaN.
float FlirAcos(float c) { return std::acos(std::clamp(c, -1.0f, 1.0f)); }

SceneGraph* FlirWorldScene() { return g_RenderManager ? &g_RenderManager->Scene() : nullptr; }

// Counts as blacked out only while the effect is active and the mission's blackout setting is 1. A
// missing renderer or mission means no blackout.
bool FlirBlackedOut() {
    auto* gloc = g_RenderManager ? dynamic_cast<GLocRenderer*>(g_RenderManager->RendererOfKind(kGLocRendererKind))
                                 : nullptr;
    const MissionSettings* mission = PlayerMissionSettings();
    return gloc && gloc->EffectActive() && mission && mission->BlackoutsAndRedouts() == 1;
}

}  // namespace

// Red and green add heat and blue takes it away, with a floor of 0. White by day gives 255 / 252 *
// 8, so shade 8; at night the larger weight gives 10, which is cut to 9. Pure blue gives 0.
int FlirPage::HeatShade(int r, int g, int b, bool night) {
    const float k = night ? 1.8f : 1.0f;
    const float v = std::max(0.0f, float(r * r) * k + float(g * g) * k - float(b * b) * k);
    return std::min(9, int(std::sqrt(v) / 252.0f * 8.0f));
}

FlirPage::FlirPage() { fieldOfView = kZoomedView; }

FlirPage::~FlirPage() { Release(); }

// Destroys the context before the device it is attached to, and nulls each pointer, so it can run
// again from Start and from the destructor. The engine, scene and main view objects are only
// borrowed and are simply forgotten.
void FlirPage::Release() {
    if (ownContext_) RenderContextDestroy(ownContext_);
    ownContext_ = nullptr;
    if (ownDevice_) DisplayDeviceClose(ownDevice_);
    ownDevice_ = nullptr;
    if (surface_) surface_->Release();
    surface_ = nullptr;
    surfaceMemory_ = nullptr;
    haze_.clear();
    // The camera stays with the terrain scene it was added to.
    camera_ = nullptr;
    engine_ = nullptr, mainCamera_ = nullptr, mainContext_ = nullptr, scene_ = nullptr, mainDevice_ = nullptr;
}

// Releases whatever an earlier start made, so it can be called again. The message about a missing
// world is logged once, however often Draw retries.
void FlirPage::Start() {
    Release();
    started_ = true;
    SceneGraph* scene = mfd::g_flirScene ? mfd::g_flirScene() : FlirWorldScene();
    if (!scene || !scene->Ready() || !scene->Camera() || !scene->Device() || !scene->Terrain()) {
        // The world may come up later: Draw asks again.
        if (!noSceneLogged_) debug("FlirPage: there is no 3-D world to look at yet: the picture stays blank\n");
        noSceneLogged_ = waitingForScene_ = true;
        return;
    }
    // Cleared before the build is tried, so a build that fails is not repeated by Draw each frame;
    // it takes another call of Start.
    waitingForScene_ = false;
    if (!StartEngine(*scene)) {
        // Nothing half made is used.
        if (ownContext_) RenderContextDestroy(ownContext_);
        ownContext_ = nullptr;
    }
}

// Stops at the first step that fails, after logging its name. Objects made up to then stay in the
// members for Start and Release to deal with.
bool FlirPage::StartEngine(SceneGraph& scene) {
    auto ok = [](EngineStatus status, const char* step) {
        if (status == kStatusOk) return true;
        debug("ERROR: FlirPage: %s answered %d: the picture stays blank\n", step, int(status));
        return false;
    };
    engine_ = scene.Engine();
    mainCamera_ = scene.Camera();
    mainContext_ = scene.Context();
    scene_ = scene.Terrain();
    mainDevice_ = scene.Device();
    // The new camera takes its near and far distances from the main camera, so it cannot be set up
    // without that camera's data.
    const CameraData* main = NodeCameraData(mainCamera_);
    if (!main) return ok(kStatusUnsupported, "the main camera");
    if (!ok(NodeCreate(kNodeCamera, &camera_), "NodeCreate") ||
        !ok(CameraSetProjection(camera_, fieldOfView, 1.0f, main->nearDistance, main->farDistance),
            "CameraSetProjection") ||
        !ok(NodeSetFlags(camera_, kFlirCameraFlags), "NodeSetFlags"))
        return false;
    if (CameraData* own = NodeCameraData(camera_)) {
        own->originX = own->originY = own->setOriginX = own->setOriginY = 0;
        own->offsetX = own->offsetY = 0.0f;
        own->flags |= kCameraWindow;
    }
    if (!ok(TerrainSceneAddNode(scene_, camera_), "TerrainSceneAddNode")) return false;

    // The page's own device on a copy of the main device's state, and its
    // own context drawing through the software path.
    int32_t pixelClass = 0;
    if (!ok(DisplayDeviceGetPixelClass(mainDevice_, &pixelClass), "DisplayDeviceGetPixelClass")) return false;
    // The new device works on the main device's state, so it uses the same window and DirectDraw
    // object. The main device must outlive it.
    DisplayOpenParams params{};
    params.flags = kFlirDeviceFlags;
    params.window = mainDevice_->state ? mainDevice_->state->window : nullptr;
    params.directDraw = mainDevice_->state ? mainDevice_->state->directDraw : nullptr;
    params.sharedState = mainDevice_->state;
    // The order matters: the context can only be attached once both it and the device exist, and
    // the software path is chosen on the attached context.
    if (!ok(DisplayDeviceOpen(engine_, &ownDevice_, &params), "DisplayDeviceOpen") ||
        !ok(RenderContextCreate(engine_, &ownContext_), "RenderContextCreate") ||
        !ok(RenderContextAttachDevice(ownContext_, ownDevice_), "RenderContextAttachDevice") ||
        !ok(RenderContextUseSoftwarePrimitives(ownContext_, 1), "RenderContextUseSoftwarePrimitives"))
        return false;
    ownContext_->slots.terrainCell = SoftwareTerrainCell;
    ownContext_->slots.terrainTriangle = SoftwareTerrainTriangle;

    uint8_t green[256 * 4] = {};
    // Night is read only here, so a change between day and night does not reach the palette until
    // the next Start.
    HeatPalette(green, scene.Night());
    int mainCount = 0;
    const uint8_t* mainPalette = RenderContextDevicePalette(mainContext_, &mainCount);
    if (!mainPalette) return ok(kStatusNoPalette, "the main device's palette");
    // The first fog table goes into storage the page owns. The second call below passes a null
    // pointer instead, and the table it hands back is the one installed.
    haze_.assign(kLightTable8Size, 0);
    uint8_t* haze = haze_.data();
    uint8_t* fogTable = nullptr;
    if (!ok(DisplayDeviceSetPalette(ownDevice_, green, 256), "DisplayDeviceSetPalette") ||
        !ok(RenderContextBuildFogTableFor(ownContext_, mainPalette, &kFlirFog, &haze), "RenderContextBuildFogTableFor") ||
        !ok(TerrainLodTablesPrepare(ownContext_, scene_), "TerrainLodTablesPrepare") ||
        !ok(RenderContextBuildLightTableFor(ownContext_, scene_, mainPalette), "RenderContextBuildLightTableFor"))
        return false;
    // The fog flag is set only when the main device uses indexed pixels.
    if (pixelClass == kPixelIndexed && !ok(RenderContextSetFlags(ownContext_, kContextFogAll), "RenderContextSetFlags"))
        return false;
    if (!ok(RenderContextSetFog(ownContext_, &kFlirFog, mainContext_->fogDistance), "RenderContextSetFog") ||
        !ok(RenderContextBuildFogTableFor(ownContext_, mainPalette, &kFlirFogTable, &fogTable),
            "RenderContextBuildFogTableFor"))
        return false;
    RenderContextSetFogTable(ownContext_, fogTable);
    // Reuses the main context's colour index table when there is one, placed after four leading
    // zero bytes. Otherwise the page's context builds its own.
    if (const uint8_t* shared = mainContext_->colourIndexTable) {
        std::vector<uint8_t> block(kColourIndexBlockSize, 0);
        std::copy(shared, shared + kColourIndexSize, block.begin() + 4);
        if (!ok(RenderContextSetColourIndexTable(ownContext_, block.data(), block.size()),
                "RenderContextSetColourIndexTable"))
            return false;
    } else if (!ok(RenderContextBuildColourIndexTable(ownContext_), "RenderContextBuildColourIndexTable")) {
        return false;
    }
    return ok(RenderContextBuildShadeTable16(ownContext_), "RenderContextBuildShadeTable16");
}

// Fills four bytes per entry, with only the second one non-zero, so each colour keeps nothing but
// its heat shade.
void FlirPage::HeatPalette(uint8_t (&green)[256 * 4], bool night) {
    // Each flight colour's shade of green.
    const Palette* flight = g_FlightPalette;
    paletteCount = flight ? std::min(flight->Count(), 256) : 0;
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry e = flight ? flight->GetEntry(i) : PaletteEntry{};
        const int shade = HeatShade(e.r, e.g, e.b, night);
        green[4 * i] = green[4 * i + 2] = green[4 * i + 3] = 0;
        green[4 * i + 1] = kGreens[shade];
    }
}

// Derives width and height again from the edges, after the base class has taken the display.
void FlirPage::Activate(MFDDisplay* d) {
    MFDPage::Activate(d);
    if (!d) return;
    d->width = int16_t(d->right - d->left);
    d->height = int16_t(d->bottom - d->top);
    marginX = 28, marginY = 14;
    // Clears each display that is set to this page, not only the one being activated.
    for (int n = 0; n < mfd::kDisplays; ++n)
        if (g_PlayerControl && g_PlayerControl->MFDPage(n) == kFlirPage) MFDBase::ClearDisplay(n);
}

// Casts a ray along the last line of sight and designates the ground point it meets. Any result
// other than a terrain hit leaves target and slew as they were.
void FlirPage::DesignateTarget() {
    const Avionics* a = g_Avionics;
    if (!scene_ || !a) return;
    // The ray starts 100 units ahead of the aircraft, so the distance found is measured from there
    // and start is added back below.
    const double start[3] = {a->ownPosition.x.Float() + 100.0 * lineOfSight[0],
                             a->ownPosition.y.Float() + 100.0 * lineOfSight[1],
                             a->ownPosition.z.Float() + 100.0 * lineOfSight[2]};
    SceneNode* node = nullptr;
    float distance = 0.0f;
    if (TerrainSceneRayQuery(scene_, start, lineOfSight, 1000000.0f, 0, &node, &distance) != kStatusHitTerrain) return;
    // Positions are held in 1/256 units: 12.5 becomes 3200.
    auto units = [&](int i) { return int32_t(std::lround((double(lineOfSight[i]) * distance + start[i]) * 256.0)); };
    const WOPosition at = WOPosition::FromRaw(units(0), units(1), units(2));
    if (mfd::g_designatePoint)
        mfd::g_designatePoint(at);
    else if (g_PlayerControl)
        g_PlayerControl->DesignateAt(at);
    // The slew is an offset from the target or nose; left in place, it would push the sight off
    // the point just designated.
    slewAzimuth = slewElevation = 0.0f;
}

// Each call moves the sight 0.2 degrees, up to 90 either way, so 450 calls go from the centre to
// the limit. Negative elevation looks up, because Aim adds it to an angle measured from straight
// up.
void FlirPage::MoveCursor(int code) {
    switch (code) {
    case 1: slewElevation = std::max(-90.0f, slewElevation - 0.2f); break;
    case 2: slewAzimuth = std::max(-90.0f, slewAzimuth - 0.2f); break;
    case 3: slewElevation = std::min(90.0f, slewElevation + 0.2f); break;
    case 4: slewAzimuth = std::min(90.0f, slewAzimuth + 0.2f); break;
    case 5: slewAzimuth = slewElevation = 0.0f; break;
    default: break;
    }
}

// Takes effect at the next rendered picture, when Render sets the projection again.
void FlirPage::Zoom(int direction) { fieldOfView = direction ? kZoomedView : kWideView; }

// Clamped so that a hooked generator cannot exceed the range the speckle scaling expects.
int FlirPage::Draw15() const {
    return std::clamp(mfd::g_flirRandom ? mfd::g_flirRandom() : platform::Random(), 0, platform::kRandMax);
}

// Only 8-bit surfaces are drawn, since the kept picture and the speckles are written a byte per
// pixel.
void FlirPage::Draw(const DrawingSurface& s, InstrumentPlacement& placement, bool, const MFDMouseState&) {
    display = mfd::PlacementDisplay(placement, display);
    if (!display || !s.memory || !s.primitives || s.bytesPerPixel != 1) return;
    // While waiting, Start is called only once the scene reports ready, which avoids tearing down
    // and rebuilding each frame.
    if (!started_ || waitingForScene_) {
        SceneGraph* scene = mfd::g_flirScene ? mfd::g_flirScene() : FlirWorldScene();
        if (!started_ || (scene && scene->Ready())) Start();
    }
    // Has to run first: rendering, the kept picture and the legends all use the window edges it
    // sets.
    Window(*display);
    // During a blackout or redout the picture stands still; damage drops
    // pictures. The host clears the display every frame, so a picture that
    // stands still is the last one put back.
    const bool frozen = mfd::g_flirFrozen ? mfd::g_flirFrozen() : FlirBlackedOut();
    const int damage = frozen ? 0 : mfd::DamagePercent(27);
    // With damage 30 a new picture needs a draw from 31 to 99, so about 69 in 100 get through. At
    // 99 or more none do, and at 0 no random number is used.
    if (!frozen && (damage == 0 || damage < (Draw15() & 0xffff) % 100)) {
        Render(s);
        // Saved before scales, legends and speckles go on, so a picture put back later does not
        // carry old symbols.
        KeepPicture(s, true);
    } else {
        KeepPicture(s, false);
    }
    DrawScales(s);
    DrawLegends(s);
    if (Ready() && !frozen) Speckles(s);
}

// Leaves room for the labels and scales around the picture. With edges 16 to 216, a 6 x 8 font and
// a top of 16, x runs from 31 to 201 and y starts at 41.
void FlirPage::Window(const MFDDisplay& d) {
    const Font* f = LabelFont();
    const float w = f ? f->charWidth : 0, h = f ? f->charHeight : 0;
    const float width = float(d.right - d.left);
    x0 = mfd::Trunc(float(d.left) + w + 0.04f * width + 1.0f);
    y0 = mfd::Trunc(float(d.top) + h + 2.0f * h + 1.0f);
    x1 = mfd::Trunc(float(d.right) - 0.04f * width - w - 1.0f);
    y1 = mfd::Trunc(float(d.bottom) - 2.0f * h - h - 1.0f);
}

// Takes the nose direction as a unit vector and leaves the line of sight and the gimbal angles.
// The sight follows the current target if there is one within reach, else the nose, and the slew
// is added last.
void FlirPage::Aim(const float f[3]) {
    float l[3] = {f[0], f[1], f[2]};
    const Avionics* a = g_Avionics;
    const AvionicsObject* target = a ? a->currentTarget : nullptr;
    if (target) {
        const double d[3] = {double(target->position.x.Raw() - a->ownPosition.x.Raw()) / 256.0,
                             double(target->position.y.Raw() - a->ownPosition.y.Raw()) / 256.0,
                             double(target->position.z.Raw() - a->ownPosition.z.Raw()) / 256.0};
        const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // A target at the aircraft's own position has no direction, so the nose direction stands.
        if (n > 0.0)
            for (int i = 0; i < 3; ++i) l[i] = float(d[i] / n);
        // Farther than 60 degrees off the nose, in the horizontal, the
        // gimbal cannot follow.
        if (FlirAcos(f[0] * l[0] + f[1] * l[1]) > 60.0f * kFlirRadians) std::copy(f, f + 3, l);
        // A change of target drops the slew that was meant for the previous one. Having no target
        // is remembered as null, so picking the same target again also resets it.
        if (target->object != s_previousTarget) slewAzimuth = slewElevation = 0.0f;
    }
    // Without slew the vector is left untouched by the trip through angles.
    if (slewAzimuth != 0.0f || slewElevation != 0.0f) {
        // The angle is measured from straight up, so level is 90 degrees. Level flight with a slew
        // of 10 gives 100, which points the sight 10 degrees below the horizon.
        const float p = FlirAcos(l[2]) + slewElevation * kFlirRadians;
        const float az = std::atan2(l[1], l[0]) + slewAzimuth * kFlirRadians;
        l[0] = std::sin(p) * std::cos(az), l[1] = std::sin(p) * std::sin(az), l[2] = std::cos(p);
    }
    // Sight minus nose: a positive elevation means the sight is below the nose.
    gimbalElevation = (FlirAcos(l[2]) - FlirAcos(f[2])) * kFlirDegrees;
    gimbalAzimuth = (std::atan2(l[1], l[0]) - std::atan2(f[1], f[0])) * kFlirDegrees;
    std::copy(l, l + 3, lineOfSight);
    s_previousTarget = target ? target->object : nullptr;
}

// Copies the window's pixels out when save is set and back in otherwise. Does nothing until the
// engine objects are ready or when the clipped window is empty.
void FlirPage::KeepPicture(const DrawingSurface& s, bool save) {
    const int left = std::max(x0, 0), top = std::max(y0, 0);
    // Both edges are inclusive, hence the -1 here and the +1 below: 31 to 201 is 171 bytes a row.
    const int right = std::min(x1, s.pitch - 1), bottom = std::min(y1, s.height - 1);
    if (right < left || bottom < top || !Ready()) return;
    const size_t width = size_t(right - left + 1), rows = size_t(bottom - top + 1);
    auto* bytes = static_cast<uint8_t*>(s.memory);
    if (save) {
        kept_.resize(width * rows);
        // The rectangle is remembered with the pixels, and a picture is put back only into the
        // same one; in another window its rows would land in the wrong places.
        keptRect_ = {left, top, right, bottom};
    } else if (kept_.empty() || keptRect_ != std::array<int, 4>{left, top, right, bottom}) {
        return;
    }
    for (size_t r = 0; r < rows; ++r) {
        uint8_t* row = bytes + (size_t(top) + r) * size_t(s.pitch) + size_t(left);
        if (save)
            std::copy(row, row + width, kept_.begin() + std::ptrdiff_t(r * width));
        else
            std::copy(kept_.begin() + std::ptrdiff_t(r * width), kept_.begin() + std::ptrdiff_t((r + 1) * width), row);
    }
}

// Wraps the display's memory in a DirectDraw surface and binds it to the page's device and
// context. The surface is made anew only when the memory, size or pitch has changed; the binding
// is renewed on each call.
bool FlirPage::BindSurface(const DrawingSurface& s) {
    if (!surface_ || surfaceMemory_ != s.memory || surfaceWidth_ != s.width || surfaceHeight_ != s.height ||
        surfacePitch_ != s.pitch) {
        if (surface_) surface_->Release();
        surface_ = nullptr;
        IDirectDraw* dd = ownDevice_->state ? ownDevice_->state->directDraw : nullptr;
        DDPIXELFORMAT format{};
        format.dwSize = sizeof format;
        format.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
        format.dwRGBBitCount = 8;
        if (!dd || platform::CreateSurfaceOver(dd, s.memory, s.width, s.height, s.pitch, format, DDSCAPS_OFFSCREENPLAIN,
                                               &surface_) != DD_OK)
            return false;
        PALETTEENTRY entries[256] = {};
        IDirectDrawPalette* palette = nullptr;
        if (dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE, entries, &palette, nullptr) == DD_OK) {
            surface_->SetPalette(palette);
            // The surface holds its own reference to the palette, so this one can go.
            palette->Release();
        }
        // Recorded only after the surface was made, so these values describe a surface that
        // exists.
        surfaceMemory_ = s.memory, surfaceWidth_ = s.width, surfaceHeight_ = s.height, surfacePitch_ = s.pitch;
    }
    const DisplaySurfaceBinding binding{ownDevice_, ownContext_, surface_};
    return DisplayDeviceSetSurface(&binding) == kStatusOk;
}

// Aims, sets up the camera, binds the surface, then renders with parts of the main view's state
// set aside. The later steps undo those changes in reverse order, so there must be no early return
// among them.
void FlirPage::Render(const DrawingSurface& s) {
    // At half height, fewer than two rows would leave an empty viewport.
    if (!Ready() || x1 <= x0 || y1 - y0 < 2) return;
    double position[3] = {};
    NodeGetPosition(mainCamera_, position);
    float f[3] = {1.0f, 0.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    if (const WorldObject* player = g_ObjectManager ? g_ObjectManager->Player() : nullptr) {
        Mat3x3 m;
        player->GetOrientation(m);
        // Row 0 of the orientation points forward and row 2 down, so row 2 is negated to get the
        // up vector. Rows too short to be directions are ignored, and the defaults along x and z
        // stay.
        const Vectort<float> forward = m.Row(0), down = m.Row(2);
        if (forward.Dot(forward) > 0.5f && down.Dot(down) > 0.5f)
            f[0] = forward.x, f[1] = forward.y, f[2] = forward.z, up[0] = -down.x, up[1] = -down.y, up[2] = -down.z;
    }
    // Needed before the camera is turned, since it sets lineOfSight.
    Aim(f);
    const CameraData* main = NodeCameraData(mainCamera_);
    CameraSetProjection(camera_, fieldOfView, float(Aspect(s.width, s.height)), 0.05f, main ? main->farDistance : 20000.0f);
    // Heights are halved because each rendered row stands for two: a window from 41 to 141 starts
    // at row 20 with 50 rows, which land on buffer rows 40, 42 and so on to 138.
    CameraSetViewport(camera_, x0, y0 / 2, uint32_t(x1 - x0), uint32_t((y1 - y0) / 2));
    NodeSetPosition(camera_, position);
    NodeSetDirection(camera_, lineOfSight, up);
    NodeUpdateTransform(camera_);
    if (!BindSurface(s)) return;
    RenderContextSetCamera(ownContext_, camera_);
    DisplayDeviceClear(ownDevice_, 0);
    // The main view's bits and its cockpit mask stay out of this view.
    SecondViewSaved mainSaved{}, ownSaved{};
    RenderContextBeginSecondView(mainContext_, scene_, &mainSaved);
    RenderContextBeginSecondView(ownContext_, nullptr, &ownSaved);
    // The occluders belong to the scene shared with the main view, so the root is put back after
    // rendering.
    OccluderElement* mask = scene_->occluderRoot;
    scene_->occluderRoot = nullptr;
    // Every second row: twice the pitch over half the height.
    RasterTarget& t = ownDevice_->target;
    const int32_t pitch = t.pitch, height = t.height;
    // For a 256-byte pitch and 256 rows the renderer sees 512 and 128, and so skips each second
    // row.
    t.pitch = pitch * 2, t.height = height / 2;
    // Counts only renders that succeeded.
    if (TerrainSceneRender(ownContext_, scene_, camera_) == kStatusOk) ++pictures;
    t.pitch = pitch, t.height = height;
    scene_->occluderRoot = mask;
    RenderContextEndSecondView(ownContext_, nullptr, &ownSaved);
    RenderContextEndSecondView(mainContext_, scene_, &mainSaved);
}

// Draws the centre cross, the two angle scales and a pointer on each for the gimbal angles from
// Aim.
void FlirPage::DrawScales(const DrawingSurface& s) {
    const MFDDisplay& d = *display;
    const Font* font = LabelFont();
    const float fw = font ? font->charWidth : 0, fh = font ? font->charHeight : 0;
    const float W = float(d.right - d.left);
    const int H = d.bottom - d.top;
    const int cx = d.centreX, cy = d.centreY;
    // The cross leaves a gap in the middle: a height of 150 gives dd 4 and e 2, so each arm runs
    // from 2 to 6 pixels off the centre.
    const int dd = H >> 5, e = dd >> 1;
    const int ink = Ink(kFlirScaleInk);
    auto line = [&](int ax, int ay, int bx, int by, int colour) { s.primitives->Line(s, ax, ay, bx, by, colour); };
    line(cx, cy - e - dd, cx, cy - e, ink);
    line(cx, cy + e, cx, cy + e + dd, ink);
    line(cx - e - dd, cy, cx - e, cy, ink);
    line(cx + e, cy, cx + e + dd, cy, ink);
    // A quarter of the window's width stands for 90 degrees on both scales. A window from 31 to
    // 201 gives 42 pixels, so the 30-degree marks are 14 apart.
    const float h = float((x1 - x0) / 4);
    const int top = mfd::Trunc(fh + float(d.top) + 2.0f * fh + 3.0f);
    const int right = mfd::Trunc(float(d.right) - 0.04f * W - fw - 5.0f);
    for (int A = -90; A <= 90; A += 30) {
        // Zero and both ends get long marks.
        const int length = A == 0 || A == 90 || A == -90 ? 8 : 3;
        const int x = cx + mfd::Trunc(float(A) / 90.0f * h);
        line(x, top, x, top + length, ink);
        const int y = cy + mfd::Trunc(float(A) / 90.0f * h);
        line(right, y, right - length, y, ink);
    }
    // An angle past the end of the scale gets no pointer.
    if (gimbalAzimuth >= -90.0f && gimbalAzimuth <= 90.0f) {
        // A positive azimuth goes left of centre: 45 degrees at 42 pixels per 90 is 21 to the
        // left.
        const int x = cx - mfd::Trunc(gimbalAzimuth / 90.0f * h);
        const int y = mfd::Trunc(float(d.top) + fh + 2.0f * fh + 15.0f);
        const int c = gimbalAzimuth == 0.0f ? Ink(kFlirZeroInk) : ink;
        line(x, y, x - 5, y + 5, c);
        line(x, y, x + 5, y + 5, c);
    }
    if (gimbalElevation >= -90.0f && gimbalElevation <= 90.0f) {
        const int x = mfd::Trunc(float(d.right) - 0.04f * W - fw - 17.0f);
        // A positive elevation goes down the display, matching a sight below the nose.
        const int y = cy + mfd::Trunc(gimbalElevation / 90.0f * h);
        const int c = gimbalElevation == 0.0f ? Ink(kFlirZeroInk) : ink;
        line(x, y, x - 5, y - 5, c);
        line(x, y, x - 5, y + 5, c);
    }
}

// The frame needs no font and is drawn even without one.
void FlirPage::DrawLegends(const DrawingSurface& s) {
    const MFDDisplay& d = *display;
    const Font* font = LabelFont();
    const int ink = Ink(kFlirLegendInk);
    s.primitives->Rectangle(s, x0, y0, x1, y1, ink);
    if (!font) return;
    const float fw = font->charWidth, fh = font->charHeight;
    // The two text lines lie just outside the frame. With a top of 16, a bottom of 166 and an
    // 8-pixel font they start at 30 and 147, while the window runs from 41 to 141.
    const int top = mfd::Trunc(float(d.top) + fh + 2.0f + 0.5f * fh);
    const int bottom = mfd::Trunc(float(d.bottom) - fh + 1.0f - 1.5f * fh);
    const float span = float(x1 - x0);
    auto text = [&](const char* t, float x, int y) { s.primitives->Text(s, t, font, mfd::Trunc(x), y, ink); };
    text("FLIR", float(x0), top);
    const Avionics* a = g_Avionics;
    HeadingText(text_, a ? a->heading : 0.0f);
    const int hx = mfd::Trunc(float(x0) + 0.4f * span);
    text(text_, float(hx), top);
    // A ring of radius 1 right after the last digit serves as the degree sign.
    s.primitives->Circle(s, hx + int(std::strlen(text_)) * int(fw), top + 1, 1, ink);
    text(a ? a->weaponDisplayName : "", float(x0) + 0.6f * span, top);
    // Metres per second to knots, with the fraction dropped before and after: 200.7 becomes 200,
    // then 388.
    const int knots = a ? mfd::Trunc(float(int(a->OwnSpeed())) * 1.944f) : 0;
    std::snprintf(text_, sizeof text_, "%3d", std::clamp(knots, -9999, 99999));
    text(text_, float(x0), bottom);
    text(fieldOfView == kZoomedView ? "32x" : " 1x", float(x0) + 0.225f * span, bottom);
    // The height is in 1/256 metre, so the shift comes after the conversion to feet: 1000 m is
    // 256000 raw, 839895 once scaled, and 3280 feet.
    const int feet = a ? std::clamp(int(float(a->ownPosition.z.Raw()) * 3.28084f) >> 8, -99999, 999999) : 0;
    std::snprintf(text_, sizeof text_, "%5d", feet);
    text(text_, float(x0) + 0.65f * span, bottom);
}

// Pads to three digits, so 7.9 shows as 007.
void FlirPage::HeadingText(char (&out)[32], float heading) {
    std::snprintf(out, sizeof out, "%3.3d", std::clamp(mfd::Trunc(heading), -999, 999));
}

// Turns two random draws into a byte offset and an even row, the rows that Render fills. With
// pitch 232, left and top 16 and a height of 150, two draws of 16384 give x 131 and y 53, so row
// 106.
void FlirPage::SpeckleAt(int drawX, int drawY, int pitch, int rows, const MFDDisplay& d, int& x, int& row) {
    // Scaled by the generator's range plus one, and kept inside the buffer
    // whatever it draws.
    const int H = d.bottom - d.top;
    x = mfd::Trunc(float(drawX) / 32768.0f * float(pitch - 2) + float(d.left));
    const int y = mfd::Trunc(float(drawY) / 32768.0f * float(H / 2) + float(d.top));
    // Stops two short of the pitch because a speckle is two bytes wide.
    x = std::clamp(x, 0, std::max(0, pitch - 2));
    row = std::clamp(2 * y, 0, std::max(0, rows - 1));
}

void FlirPage::Speckles(const DrawingSurface& s) {
    auto* bytes = static_cast<uint8_t*>(s.memory);
    const int pitch = s.pitch, rows = s.height;
    if (pitch < 2 || rows < 1) return;
    const int ink = Ink(kFlirSpeckleInk);
    for (int i = 0; i < 12; ++i) {
        const int drawX = Draw15(), drawY = Draw15();
        int x = 0, row = 0;
        SpeckleAt(drawX, drawY, pitch, rows, *display, x, row);
        uint8_t* p = bytes + size_t(row) * size_t(pitch) + size_t(x);
        // Both pixels must already be non-zero, so pixels left at 0 by the clear stay dark.
        if (p[0] != 0 && p[1] != 0) p[0] = p[1] = uint8_t(ink);
    }
}
