/*
 * Draws the flight's 3-D world in software into an 8-bit frame held in memory, then copies that
 * frame to an 8-bit or 16-bit screen. WorldRenderer gathers theatre, sky and weather settings in
 * Start and hands them to SceneGraph::Setup, which builds the engine objects that SceneGraph::Draw
 * needs. Each frame, Render updates the objects, has Draw place the camera, set the fog and
 * render, and then expands or copies the pixels. Setup must succeed before options or the frame
 * hook are set, because Release, which Setup runs first, drops both. Stop ends the objects before
 * the scene they were started on.
 */
#include "render/rend3d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/display.h"
#include "engine/model.h"
#include "engine/node.h"
#include "engine/occluder.h"
#include "engine/rcontext.h"
#include "engine/search.h"
#include "engine/swprim.h"
#include "engine/system.h"
#include "engine/terrfile.h"
#include "engine/tpage.h"
#include "engine/tscene.h"
#include "campaign/campaign.h"
#include "campaign/theatdesc.h"
#include "campaign/theatre.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/palette.h"
#include "outside/settings/settings.h"
#include "platform/ddraw.h"
#include "platform/devices.h"
#include "platform/user.h"
#include "render/cloud.h"
#include "render/modelvw.h"
#include "render/rendman.h"
#include "render/terrpage.h"
#include "shell/gameclock.h"
#include "shell/simulator.h"
#include "shell/switches.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/wobject.h"

namespace {

// The engine's status of a failing step, logged.
bool Ok(EngineStatus status, const char* step) {
    // Setup chains these calls with &&, so the first step to fail is the one logged and the steps
    // after it don't run.
    if (status == kStatusOk) return true;
    debug("ERROR: SceneGraph: %s failed (%d)\n", step, int(status));
    return false;
}

EngineColour IndexColour(const Palette& palette, uint8_t index) {
    const PaletteEntry e = palette.GetEntry(index);
    // The field order is index, blue, green, red. Pack and Unpack rely on the same order.
    return {index, e.b, e.g, e.r};
}

// The entry nearest to a colour given as 0x00BBGGRR.
EngineColour NearestColour(const Palette& palette, uint32_t colour) {
    return IndexColour(palette, uint8_t(palette.MatchColor(colour, 1, 255)));
}

uint8_t BandEntry(const std::vector<uint8_t>& band, size_t i) {
    // An index past the end gives the last entry, so SetSky passes size() to mean the top of the
    // band: for four entries, index 4 becomes 3. An empty band gives entry 0 instead of reading
    // nothing.
    return band.empty() ? 0 : band[std::min(i, band.size() - 1)];
}

uint32_t Pack(const EngineColour& c) {
    // The palette index sits in the low byte, and Draw depends on that when it masks cloudColour_
    // with 0xFF to get the fill value for the frame. Unpack must stay the exact inverse.
    return uint32_t(c.index) | uint32_t(c.blue) << 8 | uint32_t(c.green) << 16 | uint32_t(c.red) << 24;
}

EngineColour Unpack(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// The debug toggles are the run's, and start off.
bool g_perspectiveToggle = false, g_ditherToggle = false;

constexpr double kRadiansPerDegree = 0.017453293;

// The player's distance to the boundary of the theatre the flown mission
// lies in, as the player's boundary check asks it: the test mission's own
// theatre has none, so only a campaign's flight fogs at its edge.
float BoundaryDistance(const WOPosition& at) {
    if (const MissionTheatre* flown = Flight::CurrentTheatre()) return flown->DistanceInsideBoundary(at);
    const Campaign* campaign = Campaign::Instance();
    // With neither a theatre nor a campaign the distance is so large that BoundaryFog turns it
    // down for any ordinary view distance.
    return campaign ? campaign->DistanceToCampaignBoundary(at) : 1e8f;
}

}  // namespace

// The QXFOV environment variable wins over the stored setting. Three quarters of the angle is
// kept, as the vertical angle of the full screen, in radians: 60 degrees becomes 45, or about
// 0.785. The log line shows the angle before that scaling.
float SceneGraph::FieldOfView() {
    double degrees = SystemSettings::FieldOfView();
    if (const char* fov = std::getenv("QXFOV")) degrees = std::atof(fov);
    const double stored = degrees * 0.75;
    debug("Current FOV is %f\n", stored / 0.75);
    return static_cast<float>(stored * kRadiansPerDegree);
}

float SceneGraph::FogDistance(float height, float low, float high, float nearFog, float farFog) {
    // An empty or reversed range counts as near fog, which also keeps the division below from
    // having a zero divisor. IncLODScale can bring this about by raising fogLow_ past fogHigh_.
    if (!(low < high)) return nearFog;
    const float t = (height - low) / (high - low);
    if (t <= 0.0f) return nearFog;
    if (t >= 1.0f) return farFog;
    // Linear between the two ends: with heights 500 to 10000 and fog 10240 to 20480, a height of
    // 5250 gives t = 0.5 and a distance of 15360.
    return nearFog + t * (farFog - nearFog);
}

// Positive levels fall into three runs: up to 17 fades to black, 18 to 33 to red, and higher ones
// to white. Level 8 gives black at 10/16 + 0.001 = 0.626, and level 40 white at 8/16 + 0.001 =
// 0.501. The runs reach full strength at 14, 31 and 48, and min holds them there. For zero or less
// the result is false and colour is left untouched.
bool SceneGraph::FadeFor(int level, FadeColour& colour) {
    if (level <= 0) return false;
    if (level <= 17)
        colour = {0, 0, 0, std::min(1.0f, float(level + 2) / 16.0f + 0.001f)};
    else if (level <= 33)
        colour = {1, 0, 0, std::min(1.0f, float(level - 15) / 16.0f + 0.001f)};
    else
        colour = {1, 1, 1, std::min(1.0f, float(level - 32) / 16.0f + 0.001f)};
    return true;
}

// Returns 0 when dithering should go off, 1 when it should come back and -1 for no change. The two
// thresholds lie 20 apart so that a flight hovering around one height doesn't switch every frame:
// from below, 3319 changes nothing and 3320 gives 0; after that 3301 changes nothing and 3300
// gives 1.
int AltitudeDither::Step(int32_t height) {
    if (state_ == kUnknown) {
        // The first call only records which side the height is on and asks for no change.
        state_ = height < 3300 ? kLow : kHigh;
        return -1;
    }
    if (state_ == kLow && height >= 3320) {
        state_ = kHigh;
        return 0;
    }
    if (state_ == kHigh && height <= 3300) {
        state_ = kLow;
        return 1;
    }
    return -1;
}

// A null rectangle means the whole frame. Width and height are kept at one or more, so the
// divisions below have a divisor even for an empty rectangle.
void SceneGraph::SetViewport(const RECT* rect) {
    const RECT whole{0, 0, width_, height_};
    const RECT r = rect ? *rect : whole;
    const int w = std::max<int>(r.right - r.left, 1), h = std::max<int>(r.bottom - r.top, 1);
    // The angle shrinks with the height of the view, so a lower view shows a slice of the same
    // picture, not a squeezed one: half the screen's height gets half the field of view.
    verticalAngle_ = float(h) / float(std::max(height_, 1)) * fieldOfView_;
    focalLength_ = float(h) / std::tan(verticalAngle_ / 2.0f);
    // The same focal length serves both axes, so the tangents of the half angles are in the ratio
    // w to h. At 640 by 480 with 0.785 radians upright, the angle across comes to about 1.01.
    horizontalAngle_ = 2.0f * std::atan(float(w) / focalLength_);
    viewRect_ = {r.left, r.top, r.left + w, r.top + h};
    // The angles and viewRect_ are stored even without a camera. The camera itself gets them only
    // if it exists by now, which is why Setup creates it before calling here.
    if (!camera_) return;
    // The projection call is given degrees, while the members hold radians.
    CameraSetProjection(camera_, verticalAngle_ * 57.29577951f, float(w) / float(h), 0.05f, terrain_.farDistance);
    CameraSetViewport(camera_, r.left, r.top, uint32_t(w), uint32_t(h));
}

float SceneGraph::CurrentFog() const {
    return context_ ? context_->fogDistance : 0.0f;
}

// The option lives in the render context, so a call before Setup does nothing, and each new Setup
// needs it set again. The same holds for SetTextureDither.
void SceneGraph::SetPerspectiveCorrection(bool on) {
    if (!context_) return;
    if (on)
        RenderContextSetDebugFlags(context_, kOptionPerspective);
    else
        RenderContextClearDebugFlags(context_, kOptionPerspective);
}

void SceneGraph::SetTextureDither(bool on) {
    if (!context_) return;
    if (on)
        RenderContextSetDebugFlags(context_, kOptionDither);
    else
        RenderContextClearDebugFlags(context_, kOptionDither);
}

uint32_t SceneGraph::RenderOptions() const { return context_ ? context_->renderOptions : 0; }

void SceneGraph::IncLODScale(int, int) {
    // Moves the height at which fog starts to thin, by the theatre's greatest height per call.
    // DecLODScale takes the same amount off, so one call of each cancels out while the theatre
    // stays the same.
    if (g_TerrainPageManager) fogLow_ += float(g_TerrainPageManager->TheatreMaxHeight());
}

void SceneGraph::DecLODScale(int, int) {
    if (g_TerrainPageManager) fogLow_ -= float(g_TerrainPageManager->TheatreMaxHeight());
}

void SceneGraph::TogglePerspectiveCorrection(int, int) {
    // The flag is flipped before it is applied, so the first call of a run asks for the option to
    // be on. The flag is kept apart from the context and outlives it.
    g_perspectiveToggle = !g_perspectiveToggle;
    SetPerspectiveCorrection(g_perspectiveToggle);
}

void SceneGraph::ToggleTextureDither(int, int) {
    g_ditherToggle = !g_ditherToggle;
    SetTextureDither(g_ditherToggle);
}

void SceneGraph::ToggleWireFrame(int, int) {
    if (!engine_) return;
    // Flips both wire-frame bits in the engine's current flags and leaves the others as they were.
    // wireFrame_ is then read back from the engine, so it tells what the engine holds.
    EngineSystemSetDebugFlags(engine_, engine_->debugFlags ^ (kEngineDebugWireFrame | kEngineDebugWireFrame3D));
    wireFrame_ = (engine_->debugFlags & kEngineDebugWireFrame) != 0;
}

void SceneGraph::MoveViewOffset(int direction) {
    if (direction < 1 || direction > 6) return;
    // Directions go in pairs, one pair to an axis: 1 and 2 change element 0, 3 and 4 element 1, 5
    // and 6 element 2. Odd ones add 0.01 and even ones subtract it, so 4 lowers element 1.
    viewOffset_[(direction - 1) / 2] += direction % 2 ? 0.01f : -0.01f;
    if (camera_) NodeSetOffset(camera_, viewOffset_);
}

// The pixels must be 16 bits each in the given format, and pitch is the length of a row in bytes.
// Nothing is drawn for a null pointer, an empty size or an alpha of zero or less.
void SceneGraph::BlendFade(uint8_t* pixels, int width, int height, int pitch, int format, const FadeColour& colour) {
    if (!pixels || width <= 0 || height <= 0 || colour.alpha <= 0.0f) return;
    const float a = std::min(colour.alpha, 1.0f), keep = 1.0f - a;
    // The fade's share of each channel is the same for every pixel, so it is worked out once. With
    // red at alpha 0.25 it is 63.75, and a pixel whose red is 100 becomes 100 * 0.75 + 63.75,
    // rounded to 139.
    const float r = colour.red * 255.0f * a, g = colour.green * 255.0f * a, b = colour.blue * 255.0f * a;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(pixels + size_t(y) * size_t(pitch));
        for (int x = 0; x < width; ++x) {
            const PaletteEntry e = UnpackPixel(format, row[x]);
            row[x] = PackPixel(format, int(std::lround(e.r * keep + r)), int(std::lround(e.g * keep + g)),
                               int(std::lround(e.b * keep + b)));
        }
    }
}

bool SceneGraph::DrawFade() {
    // An 8-bit screen fades by its palette; a 16-bit one gets the colour
    // laid over it.
    FadeColour colour;
    if (!g_Flight16Bit || !FadeFor(fadeLevel_, colour)) return false;
    PrimaryBuffer* screen = Buffer::lastPrimary;
    if (!screen || screen->Bits() != 16) return false;
    // A null pointer ends the fade without Finish; once the pixels have been had, Finish must
    // follow the blend.
    auto* pixels = static_cast<uint8_t*>(screen->GetMemoryPtr(true, true));
    if (!pixels) return false;
    BlendFade(pixels, screen->Width(), screen->Height(), screen->Pitch(), screen->Format(), colour);
    screen->Finish();
    return true;
}

// Needs a live context_, as it is used without a check. By day the colours come straight from the
// theatre's bands by index; at night they are the palette's nearest match to fixed dark colours.
void SceneGraph::SetSky(const Palette& palette) {
    const bool night = sky_.night;
    const EngineColour lowerHaze =
        night ? NearestColour(palette, 0x190000) : IndexColour(palette, BandEntry(sky_.hazeBand, 0));
    const EngineColour upperHaze =
        night ? NearestColour(palette, 0x140000) : IndexColour(palette, BandEntry(sky_.hazeBand, sky_.hazeBand.size()));
    RenderContextSetHazeColours(context_, &lowerHaze, &upperHaze);
    fogByDay_ = !night;
    // Kept packed for Draw, which hands the same colour to the fog calls each frame.
    fogColour_ = Pack(lowerHaze);
    if (!night) {
        RenderContextSetFlags(context_, kContextFogInstalled);
        // Fog and its table are set up by day only; fogByDay_ tells Draw which case holds. The
        // distance given here is just the start, since Draw sets it anew from the height of the
        // camera.
        RenderContextSetFog(context_, &lowerHaze, sky_.nearFog);
        RenderContextBuildFogTable(context_, &lowerHaze, &context_->fogTable);
    }
    const bool gradient = sky_.gradientAngle >= 0.0f;
    const EngineColour upperSky =
        night ? NearestColour(palette, 0x0A320A)
              : IndexColour(palette, BandEntry(sky_.skyBand, gradient ? sky_.skyBand.size() : 3));
    const EngineColour lowerSky = night ? NearestColour(palette, 0) : IndexColour(palette, BandEntry(sky_.skyBand, 0));
    RenderContextSetBackground(context_, &upperSky, &lowerSky);
    // The 8-bit sky shades through the bands' own entries.
    if (!sky_.skyBand.empty()) RenderContextSetSkyRamp(context_, sky_.skyBand.data(), int32_t(sky_.skyBand.size()));
    if (!sky_.hazeBand.empty())
        RenderContextSetGroundRamp(context_, sky_.hazeBand.data(), int32_t(sky_.hazeBand.size()));
    UpdateSkyGradient();
}

namespace {

// The model levels of a geometry node; null and 0 for any other node.
ModelLod* LodsOf(const SceneNode* node, int& count) {
    count = 0;
    // typeData is cast only after the node type has been checked, since the cast holds for
    // geometry nodes alone. The array belongs to the model, so a change made through it shows in
    // every node that points to that model.
    if (!node || (node->type != kNodeGeometry && node->type != kNodeGeometryFree) || !node->typeData) return nullptr;
    const GeometryModel* model = static_cast<const GeometryNodeData*>(node->typeData)->model;
    if (!model || model->levelCount <= 0 || !model->levels.get()) return nullptr;
    count = model->levelCount;
    return model->levels.get();
}

}  // namespace

int SceneGraph::GetLodDistances(const SceneNode* node, float* distances, int capacity) {
    int count = 0;
    const ModelLod* lods = LodsOf(node, count);
    // Writes no more than the caller's array holds and returns how many were written. A negative
    // capacity counts as zero.
    const int n = std::min(count, std::max(capacity, 0));
    for (int i = 0; i < n; ++i) distances[i] = lods[i].switchDistance;
    return n;
}

void SceneGraph::SetLodDistance(SceneNode* node, int index, float distance) {
    int count = 0;
    ModelLod* lods = LodsOf(node, count);
    if (index < 0 || index >= count) return;
    lods[index].switchDistance = distance;
    // Switch distances must not fall from one level to the next, so the neighbours are pushed out
    // of the way. With 0, 100, 200, 300, setting index 2 to 50 brings index 1 down to 49 and
    // leaves 0 and 300 alone. Lower levels stop at zero.
    for (int i = 0; i < index; ++i)
        if (lods[i].switchDistance > distance) lods[i].switchDistance = std::max(distance - 1.0f, 0.0f);
    for (int i = index + 1; i < count; ++i)
        if (lods[i].switchDistance < distance) lods[i].switchDistance = distance + 1.0f;
}

int SceneGraph::LodIndexFor(const SceneNode* node, float distance) {
    int count = 0;
    const ModelLod* lods = LodsOf(node, count);
    int level = 0;
    // Counts the levels from index 1 on whose switch distance has been reached, which equals the
    // level's index as long as the distances rise. With 0, 100, 200 a distance of 150 gives 1.
    // Level 0 needs no distance, and a node without levels also gives 0.
    for (int i = 1; i < count; ++i) level += distance >= lods[i].switchDistance;
    return std::min(level, std::max(count - 1, 0));
}

void SceneGraph::UpdateSkyGradient() {
    // A negative angle turns the gradient band off.
    if (context_) RenderContextSetBandAngle(context_, sky_.gradientAngle, kGradientReach - terrain_.farDistance);
}

bool SceneGraph::BoundaryFog(float boundaryDistance, float farDistance, float& fogDistance) {
    // False leaves fogDistance alone, and Draw then keeps the fog it set by height. Past the
    // boundary, where the distance is negative, the fog stays at the margin and comes no closer.
    if (boundaryDistance >= farDistance - kBoundaryFogMargin) return false;
    fogDistance = std::max(boundaryDistance, 0.0f) + kBoundaryFogMargin;
    return true;
}

bool SceneGraph::Setup(int width, int height, const Palette& palette, const SceneTerrain& terrain,
                       const SceneSky& sky) {
    // Setting up again starts from nothing. Release also clears the frame hook and the cockpit
    // mask, so both have to be given anew after this call, and a refused size leaves the scene
    // released.
    Release();
    if (width <= 0 || height <= 0) return false;
    width_ = width, height_ = height;
    terrain_ = terrain;
    sky_ = sky;
    fieldOfView_ = FieldOfView();
    fogLow_ = 500.0f, fogHigh_ = 10000.0f;
    // The surface below is laid over this memory with a pitch equal to the width, so the vector
    // must not be resized while surface_ lives.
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
                // The surface takes its own reference to the palette, so the local one can be
                // released straight away. A palette that can't be made doesn't stop the setup.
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
            // Only a window created here is kept in window_, so Release never destroys the
            // screen's own.
            window_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr,
                                      nullptr);
            p.window = window_;
        }
        ok = Ok(DisplayDeviceOpen(engine_, &device_, &p), "DisplayDeviceOpen");
    }
    // Four bytes per entry, red, green, blue and a zero. The display device and the theatre's
    // scene are given the same table.
    uint8_t colours[256 * 4];
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry e = palette.GetEntry(i);
        colours[4 * i] = e.r, colours[4 * i + 1] = e.g, colours[4 * i + 2] = e.b, colours[4 * i + 3] = 0;
    }
    if (ok) {
        ok = Ok(DisplayDeviceSetPalette(device_, colours, 256), "DisplayDeviceSetPalette") &&
             Ok(RenderContextAttachDevice(context_, device_), "RenderContextAttachDevice") &&
             Ok(RenderContextUseSoftwarePrimitives(context_, 1), "RenderContextUseSoftwarePrimitives");
    }
    if (ok) {
        // Set after the software primitives are chosen, so that call can't replace these two
        // slots.
        context_->slots.terrainCell = SoftwareTerrainCell;
        context_->slots.terrainTriangle = SoftwareTerrainTriangle;
        context_->renderOptions |= kOptionPerspective;
        ok = Ok(SearchPathCreate(engine_, terrain.folder, 0, &path_), "SearchPathCreate") &&
             Ok(TerrainSceneCreate(engine_, &scene_), "TerrainSceneCreate");
        if (ok && terrain.pages && terrain.pages->HasTerrain()) {
            // The theatre's pages are the ground, in the flight palette.
            ok = Ok(TerrainSceneSetPalette(scene_, colours, 256), "TerrainSceneSetPalette") &&
                 terrain.pages->InitScene(engine_, scene_, path_,
                                           terrain.texturePalette ? terrain.texturePalette : &palette);
        } else if (ok) {
            // Pages that don't serve as the ground are forgotten here, so Release won't unbind
            // them. The scene then asks for heights and textures through the two callbacks, which
            // get this object as their user pointer and need it to stay at its address.
            terrain_.pages = nullptr;
            ok = Ok(TerrainSceneOpen(scene_, path_, terrain.descriptor), "TerrainSceneOpen") &&
                 Ok(TerrainSceneSetPageRequest(scene_, &PageRequest, this), "TerrainSceneSetPageRequest") &&
                 Ok(TerrainSceneSetTextureRequest(scene_, &TextureRequest, this), "TerrainSceneSetTextureRequest");
        }
        ok = ok && Ok(RenderContextBuildLightTable(context_, scene_), "RenderContextBuildLightTable") &&
             Ok(NodeCreate(kNodeCamera, &camera_), "NodeCreate");
    }
    if (ok) {
        SetViewport(nullptr);
        const EngineColour cloud = NearestColour(palette, sky.night ? 0x141414 : 0xDCDCDC);
        cloudColour_ = Pack(cloud);
        if (sky.clouds) {
            cloud_ = new CloudLayer(engine_, scene_, context_, sky.cloudAltitude, cloudColour_, sky.night);
            // The haze meets the deck in its colour.
            if (!sky_.hazeBand.empty()) sky_.hazeBand.back() = cloud.index;
        }
        SetSky(palette);
        if (cloud_) cloud_->Start();
    }
    // Whatever was built before the failing step is torn down here, so a failed setup keeps no
    // engine objects.
    if (!ok) Release();
    return ok;
}

// The points are x, y pairs in screen pixels, count of them. They are copied into cockpitMask_
// even when no mask can be built, so null doesn't mean the outline was dropped. The pointer must
// not lead into cockpitMask_, which is cleared first. The returned element stays owned by this
// object.
OccluderElement* SceneGraph::BuildCockpitMask(const int32_t* points, int count) {
    ReleaseCockpitMask();
    if (!points || count <= 0) return nullptr;
    cockpitMask_.assign(points, points + 2 * count);
    if (!scene_ || !camera_ || count < 2) return nullptr;
    // Each point's direction from the eye, on the camera's plane z = -1.
    const double w = std::max<double>(viewRect_.right - viewRect_.left, 1);
    const double h = std::max<double>(viewRect_.bottom - viewRect_.top, 1);
    const double th = std::tan(horizontalAngle_ / 2.0), tv = std::tan(verticalAngle_ / 2.0);
    std::vector<double> at(size_t(count) * 3);
    for (int i = 0; i < count; ++i) {
        // Maps the view's left edge to -th, its centre to 0 and its right edge to +th: in a view
        // 640 wide starting at 0, x = 480 gives th * 0.5. The next line does the same upright with
        // the sign turned, because pixels count downwards, so the top edge gives +tv.
        at[size_t(i) * 3] = th * ((points[2 * i] - viewRect_.left) / (w / 2.0) - 1.0);
        at[size_t(i) * 3 + 1] = ((points[2 * i + 1] - viewRect_.top) / (-h / 2.0) + 1.0) * tv;
        at[size_t(i) * 3 + 2] = -1.0;
    }
    const float plane[4] = {0.0f, 0.0f, 1.0f, -1.0f};
    OccluderElement* root = nullptr;
    // An outline stopped short keeps the edges it has.
    OccluderCreateOutline(plane, count, at.data(), 0, &root);
    if (!root) return nullptr;
    if (OccluderAttach(root, camera_) != kStatusOk) {
        // An element that couldn't be attached belongs to nobody yet, so it is destroyed here and
        // mask_ stays null.
        OccluderDestroy(root);
        return nullptr;
    }
    scene_->occluderRoot = mask_ = root;
    return root;
}

void SceneGraph::ReleaseCockpitMask() {
    cockpitMask_.clear();
    if (!mask_) return;
    // The scene's pointer is cleared only if it still leads to this mask, so another occluder put
    // there since is left in place. The element is detached from the camera before it is
    // destroyed.
    if (scene_ && scene_->occluderRoot == mask_) scene_->occluderRoot = nullptr;
    OccluderDetach(mask_);
    OccluderDestroy(mask_);
    mask_ = nullptr;
}

// Takes things down roughly in reverse, users before what they use: the mask needs the scene and
// camera, the cloud layer was built on the engine, scene and context, and the engine goes after
// all its objects. Each pointer is tested and then nulled, so it works on a half-built scene and
// may be called twice.
void SceneGraph::Release() {
    frameHook_ = nullptr, frameUser_ = nullptr;
    ReleaseCockpitMask();
    delete cloud_;
    cloud_ = nullptr;
    // A camera that has been taken into a scene isn't destroyed here; only the pointer is dropped.
    if (camera_ && !camera_->scene) NodeDestroy(camera_);
    camera_ = nullptr;
    // The pages let go of the scene before it goes.
    if (terrain_.pages && terrain_.pages->Bound()) terrain_.pages->UnbindScene();
    terrain_.pages = nullptr;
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
    // The callback gets row before column, but the page lookup wants column before row.
    if (TerrainSceneGetPage(self->scene_, &page, column, row, 0) != kStatusOk) return;
    // Height ids count along the rows from 1: with 10 columns, row 2 and column 3 give 1 + 20 + 3
    // = 24. If that load fails, the default height is used, unless its id is negative.
    if (TerrainPageLoadHeights(self->scene_, page, 1 + row * self->terrain_.columns + column) == kStatusOk) return;
    if (self->terrain_.defaultHeightId >= 0) TerrainPageLoadHeights(self->scene_, page, self->terrain_.defaultHeightId);
}

void SceneGraph::TextureRequest(int32_t row, int32_t column, int32_t level, void* user) {
    auto* self = static_cast<SceneGraph*>(user);
    TerrainPage* page = nullptr;
    if (TerrainSceneGetPage(self->scene_, &page, column, row, 0) != kStatusOk) return;
    // The finest level present stands in for a missing one.
    if (TerrainTextureSet* set = page->textureSet; set && set->levelCount > 0) {
        // The level asked for is held within what both the terrain and the page's set offer: with
        // 3 and 4 levels, a request for level 5 becomes 2. If neither that level nor the set's
        // last one is there, the textures are loaded below.
        int32_t wanted = std::min(level, std::min(self->terrain_.textureLevels, set->levelCount) - 1);
        if (wanted >= 0 && !set->levels[wanted] && set->levels[set->levelCount - 1])
            set->levels[wanted] = set->levels[set->levelCount - 1];
        if (wanted >= 0 && set->levels[wanted]) return;
    }
    // Texture ids count from 0, unlike the height ids: row 2 and column 3 of 10 columns give 23.
    TerrainPageLoadTextures(self->scene_, page, row * self->terrain_.columns + column);
}

bool SceneGraph::Draw(const double position[3], const Mat3x3& orientation) {
    if (!Ready()) return false;
    const Vectort<float> forward = orientation.Row(0);
    // Row 2 of the orientation points down, so its negative is up. Each row should have about unit
    // length; if either one's squared length is under 0.5, nothing is drawn and the result is
    // false.
    Vectort<float> up = -orientation.Row(2);
    // A frame of zeros (no camera yet) looks north, level.
    if (forward.Dot(forward) < 0.5f || up.Dot(up) < 0.5f) return false;
    NodeSetPosition(camera_, position);
    const float f[3] = {forward.x, forward.y, forward.z}, u[3] = {up.x, up.y, up.z};
    NodeSetDirection(camera_, f, u);
    // Position and direction are both in place before the transform is brought up to date, as the
    // hook and the render below work from this camera.
    NodeUpdateTransform(camera_);
    // Fog thins with height by day; the 8-bit night has none.
    const EngineColour fog = Unpack(fogColour_);
    if (fogByDay_)
        RenderContextSetFog(context_, &fog,
                            FogDistance(float(position[2]), fogLow_, fogHigh_, sky_.nearFog, sky_.farFog));
    // Near the campaign's boundary the world ends in fog.
    if (float d = 0; BoundaryFog(boundaryDistance_, terrain_.farDistance, d))
        RenderContextBeginFrame(context_, scene_, &fog, context_->fogTable, d, d * 0.1f, 1);
    // Cleared after the boundary call, so at night the fog flag is off when the scene is rendered,
    // whatever that call did to it.
    if (!fogByDay_) context_->flags &= ~kContextFogActive;
    // Above the deck the ground is hidden: what the sky leaves is the
    // deck's top, in the cloud colour.
    if (cloud_ && cloud_->Scene() && position[2] > cloud_->Altitude())
        std::memset(pixels_.data(), int(cloudColour_ & 0xFF), pixels_.size());
    // The frame's own nodes are built from this camera's place.
    if (frameHook_ && RenderContextSetCamera(context_, camera_) == kStatusOk) frameHook_(frameUser_, context_, scene_, camera_);
    return Ok(TerrainSceneRender(context_, scene_, camera_), "TerrainSceneRender");
}

uint32_t SceneGraph::TerrainTriangles() const { return context_ ? context_->terrainTriangles : 0; }

void WorldRenderer::Start() {
    // The theatre's pages around the player are resident before the first
    // frame, whether or not a frame is drawn.
    if (g_TerrainPageManager && g_TerrainPageManager->HasTerrain()) {
        const WorldObject* player = g_ObjectManager ? g_ObjectManager->Player() : nullptr;
        g_TerrainPageManager->LoadAreaPages(player ? player->Position() : WOPosition::Zero);
    }
    Palette* palette = LoadFlightPalette();
    PrimaryBuffer* screen = Buffer::lastPrimary;
    if (!palette || !screen || (screen->Bits() != 8 && screen->Bits() != 16)) {
        debug("WARNING: WorldRenderer: no 8-bit or 16-bit screen: the 3-D world is not drawn\n");
        // Leaving here, or at any return below, means objects_ is never started and the frame hook
        // never set.
        return;
    }
    const char* folder = FileSettings::Find(kTerrainFolder, false);
    if (!folder) {
        debug("ERROR: WorldRenderer: the flight terrain %s is missing\n", kTerrainFolder);
        return;
    }
    const std::string path = std::string(folder) + "/";
    const TheatreDesc& theatre = FlightTheatre();
    const TheatreTerrain pages = theatre.Terrain();
    SceneTerrain terrain;
    terrain.folder = path.c_str();
    terrain.descriptor = kTerrainDescriptor;
    terrain.columns = kTerrainColumns;
    terrain.defaultHeightId = kTerrainDefaultHeight;
    terrain.textureLevels = 3;
    terrain.pages = g_TerrainPageManager;
    terrain.texturePalette = FlightDayPalette();
    // As far as the page window reaches.
    terrain.farDistance = pages.pageSize > 0 ? float(TerrainPageManager::WindowWidth(pages.pageSize) - 4) *
                                                   float(pages.pageSize) / 2.0f
                                             : 20000.0f;
    SceneSky sky;
    sky.night = IsNightMode();
    sky.skyBand = theatre.SkyBand(sky.night);
    sky.hazeBand = theatre.HazeBand(sky.night);
    const bool gradient = !std::getenv("VEXNOFADES") && SystemSettings::DisplayGradientSky() == 1;
    // The theatre's angle is in degrees and the sky wants radians. Minus one stands for no
    // gradient, as SetSky and UpdateSkyGradient test the sign.
    sky.gradientAngle = gradient ? theatre.SkyGradientAngle() * float(kRadiansPerDegree) : -1.0f;
    // Fog begins one page away near the ground and two pages away high up; FogDistance moves
    // between the two.
    sky.nearFog = float(pages.pageSize > 0 ? pages.pageSize : 10240);
    sky.farFog = 2.0f * sky.nearFog;
    if (const Campaign* campaign = Campaign::Instance(); campaign && CloudLayer::Wanted(campaign->MetData())) {
        sky.clouds = true;
        sky.cloudAltitude = CloudLayer::AltitudeFor(campaign->MetData());
    }
    if (!scene_.Setup(screen->Width(), screen->Height(), *palette, terrain, sky)) return;
    // Texture options: both off to run faster.
    const bool faster = std::getenv("VEX_RUNFASTER") != nullptr;
    // These need the context that Setup has just made, and so come after it.
    scene_.SetPerspectiveCorrection(!faster && SystemSettings::PerspectiveCorrectTextures() == 1);
    scene_.SetTextureDither(!faster);
    debug("STATUS: WorldRenderer: the 3-D world at %d x %d\n", screen->Width(), screen->Height());
    objects_.Start(scene_.Engine(), scene_.Terrain(), sky.night, true);
    // Set last, since Setup clears the hook. The hook holds a bare pointer to objects_, so
    // objects_ must outlive it; Stop drops it through Release.
    scene_.SetFrameNodesHook(&ObjectView::BuildFrameNodes, &objects_);
}

void WorldRenderer::Stop() {
    objects_.Stop();
    scene_.Release();
}

void WorldRenderer::Calc() {
    RenderManager* manager = Manager();
    if (!scene_.Ready() || !manager) return;
    // Dithering goes off high up, where the ground is too far for it to
    // show, and on again coming down.
    static AltitudeDither dither;
    // Rounded down before the test, so 3319.9 still counts as 3319 and dithering stays on until a
    // full 3320.
    const int change = dither.Step(static_cast<int32_t>(std::floor(manager->position[2])));
    if (change >= 0) scene_.SetTextureDither(change == 1);
}

void WorldRenderer::Update() {
    // The frame's real time in sixtieths of a second, at least one.
    if (g_TerrainPageManager && !paused_)
        g_TerrainPageManager->Update(std::max(1, static_cast<int>(GameClock::RealDelta() * 60 / 1000)));
}

void WorldRenderer::Render() {
    if (!scene_.Ready() || paused_) return;
    // The objects and the model viewer are updated before the test for a seen frame, so they keep
    // up with the game while nothing is drawn.
    objects_.UpdateObjects();
    if (g_ModelViewer && g_ModelViewer->Enabled()) g_ModelViewer->Update(float(GameClock::RealDelta()) / 1000.0f);
    if (!FrameIsSeen()) return;
    RenderManager* manager = Manager();
    const WorldObject* player = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr;
    // Must be set before Draw, which reads it for the boundary fog. Without a player aircraft the
    // huge distance keeps that fog away.
    scene_.SetBoundaryDistance(player ? BoundaryDistance(player->Position()) : 1e8f);
    if (!manager || !scene_.Draw(manager->position, manager->orientation)) return;
    PrimaryBuffer* screen = Buffer::lastPrimary;
    // The copy below is pixel for pixel with no scaling, so a screen whose size has changed since
    // Setup gets nothing.
    if (!screen || (screen->Bits() != 8 && screen->Bits() != 16) || screen->Width() != scene_.Width() ||
        screen->Height() != scene_.Height())
        return;
    // The scene draws palette indices; a 16-bit screen takes their colours
    // in its own format (the palette dimmed at night).
    const Palette* palette = screen->Bits() == 16 ? LoadFlightPalette() : nullptr;
    if (screen->Bits() == 16 && !palette) return;
    auto* target = static_cast<uint8_t*>(screen->GetMemoryPtr(true, true));
    if (!target) return;
    const int pitch = screen->Pitch();
    if (palette) {
        ExpandIndices(scene_.Pixels(), scene_.Width(), scene_.Height(), palette->ColorData(screen->Format()), target,
                      pitch);
    } else {
        // Copied row by row, because the screen's pitch may be wider than the frame, whose rows
        // lie end to end.
        for (int y = 0; y < scene_.Height(); ++y)
            std::memcpy(target + size_t(y) * size_t(pitch), scene_.Pixels() + size_t(y) * size_t(scene_.Width()),
                        size_t(scene_.Width()));
    }
    screen->Finish();
}

void WorldRenderer::ExpandIndices(const uint8_t* indices, int width, int height, const uint16_t* colours,
                                  uint8_t* target, int pitch) {
    // The pitch is in bytes and must hold width pixels of two bytes each: 640 pixels need at least
    // 1280. The colour table must have 256 entries, since any byte can turn up as an index and
    // none is checked.
    if (!indices || !colours || !target || width <= 0 || height <= 0 || pitch < 2 * width) return;
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = indices + size_t(y) * size_t(width);
        auto* row = reinterpret_cast<uint16_t*>(target + size_t(y) * size_t(pitch));
        for (int x = 0; x < width; ++x) row[x] = colours[from[x]];
    }
}
