// The render manager's 3-D scene: the one wrapper of the 3-D engine's
// system, terrain scene, camera, display device and render context. The
// terrain and the sky are drawn by the software path into an 8-bit frame of
// its own, which the world renderer copies to the screen, fogged by the
// camera's height, in the field of view the settings ask for; the debug
// switches of the shell's debug keys.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/wintypes.h"
#include "shell/matrix.h"

class CloudLayer;
class Palette;
struct DisplayDevice;
struct EngineSystem;
class IDirectDraw;
class IDirectDrawSurface;
struct RenderContext;
struct SceneNode;
struct SearchPath;
struct TerrainScene;
class TerrainPageManager;

// What the scene draws: the terrain descriptor in its folder, and the ids
// its pages take (height 1 + row x columns + column, else the default
// height; textures row x columns + column).
struct SceneTerrain {
    const char* folder = nullptr;  // with a trailing "/"
    const char* descriptor = nullptr;
    int32_t columns = 0;
    int32_t defaultHeightId = -1;
    int32_t textureLevels = 0;
    float farDistance = 6000.0f;
    // With a theatre's pages, they are the terrain and the descriptor only
    // names the folder the scene searches.
    TerrainPageManager* pages = nullptr;
    // The colours the pages' textures are decoded to (null: the scene's);
    // at night the undimmed palette.
    const Palette* texturePalette = nullptr;
};

// The sky of the scene: bands of palette indices from the horizon up, the
// fog distances near the ground and high up, and the time of day.
struct SceneSky {
    std::vector<uint8_t> skyBand, hazeBand;
    float gradientAngle = -1.0f;  // radians; -1 no gradient
    float nearFog = 0.0f, farFog = 0.0f;
    bool night = false;
    // A cloud deck at this altitude (world units).
    bool clouds = false;
    float cloudAltitude = 0.0f;
};

// A full-screen fade: colour components and alpha from 0 to 1.
struct FadeColour {
    float red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const FadeColour&) const = default;
};

// Texture dithering by the camera's height: off on climbing to 3320, on
// again on coming down to 3300; the state is the run's.
class AltitudeDither {
public:
    // 1 when dithering goes on, 0 when it goes off, -1 unchanged.
    int Step(int32_t height);

private:
    enum { kUnknown, kLow, kHigh } state_ = kUnknown;
};
struct OccluderElement;

class SceneGraph {
public:
    SceneGraph() = default;
    ~SceneGraph() { Release(); }
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    // Makes the engine's objects for a frame of width x height in the
    // palette's colours, sky and haze from the given palette indices; false
    // (logged, nothing left) when a step fails.
    bool Setup(int width, int height, const Palette& palette, const SceneTerrain& terrain, const SceneSky& sky);
    void Release();
    bool Ready() const { return context_ != nullptr; }

    // Draws the frame seen from the camera (units; row 0 the viewing
    // direction, row 2 down). False when the engine refused.
    bool Draw(const double position[3], const Mat3x3& orientation);
    // Called in every frame drawn once the camera is placed, before the
    // scene is drawn: where the nodes of that frame alone (ships' wakes)
    // are built and queued.
    using FrameNodesHook = void (*)(void* user, RenderContext* context, TerrainScene* scene, SceneNode* camera);
    void SetFrameNodesHook(FrameNodesHook hook, void* user) { frameHook_ = hook, frameUser_ = user; }
    const uint8_t* Pixels() const { return pixels_.data(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The engine's system and terrain scene (null until set up).
    EngineSystem* Engine() const { return engine_; }
    TerrainScene* Terrain() const { return scene_; }
    // The camera, render context and display device a second view borrows.
    SceneNode* Camera() const { return camera_; }
    RenderContext* Context() const { return context_; }
    DisplayDevice* Device() const { return device_; }
    bool Night() const { return sky_.night; }
    // Terrain triangles of the last frame.
    uint32_t TerrainTriangles() const;
    // The cloud deck, or null; its colour (index, blue, green, red).
    CloudLayer* Clouds() const { return cloud_; }
    uint32_t CloudColour() const { return cloudColour_; }

    // The field of view: QXFOV (degrees) when set, else the setting, times
    // 0.75, in radians.
    static float FieldOfView();
    // The fog distance at a camera height: near at or below low, far at or
    // above high, in proportion between.
    static float FogDistance(float height, float low, float high, float nearFog, float farFog);
    // The boundary fog: within the far distance less 18520 of the
    // campaign's boundary the frame ends in fog at the boundary distance
    // plus 18520 (fogDistance); false farther away.
    static bool BoundaryFog(float boundaryDistance, float farDistance, float& fogDistance);
    static constexpr float kBoundaryFogMargin = 18520.0f;
    // The player's distance to the campaign's boundary, each frame.
    void SetBoundaryDistance(float distance) { boundaryDistance_ = distance; }
    // The sky's gradient band: the angle and 80467 less the far distance.
    void UpdateSkyGradient();
    static constexpr float kGradientReach = 80467.0f;
    // The fade overlay of a level (0: none; 1-17 toward black, 18-33 toward
    // red, 34 on toward white); false for none.
    static bool FadeFor(int level, FadeColour& colour);

    // The switch distances of a geometry node's model levels: copied (at
    // most capacity, how many); one set, keeping them ordered (an earlier
    // larger one becomes distance - 1, not below 0, a later smaller one
    // distance + 1); the level a distance reaches (at most count - 1).
    static int GetLodDistances(const SceneNode* node, float* distances, int capacity);
    static void SetLodDistance(SceneNode* node, int index, float distance);
    static int LodIndexFor(const SceneNode* node, float distance);

    // The projection for a screen rectangle (null: the whole frame).
    void SetViewport(const RECT* rect);
    RECT ViewRect() const { return viewRect_; }
    // The camera's far distance (0 until set up).
    float FarDistance() const { return context_ ? terrain_.farDistance : 0.0f; }
    // Radians, as the scene took it at its start.
    float CurrentFieldOfView() const { return fieldOfView_; }
    float VerticalViewAngle() const { return verticalAngle_; }
    float FogAltitudeLow() const { return fogLow_; }
    float FogAltitudeHigh() const { return fogHigh_; }
    float CurrentFog() const;
    // Perspective-correct texturing and ordered 2x2 dithering of textures
    // in the 8-bit fillers: render options 2 and 0x100.
    void SetPerspectiveCorrection(bool on);
    void SetTextureDither(bool on);
    uint32_t RenderOptions() const;

    // The debug commands: fog altitude low up or down by the theatre's
    // highest terrain; the perspective and dither toggles (process-wide,
    // starting off); the engine's wire-frame and debug-output bits; cases
    // 1-6 move the debug view offset by 0.01 along x, y or z.
    void IncLODScale(int value, int ignored);
    void DecLODScale(int value, int ignored);
    void TogglePerspectiveCorrection(int value, int ignored);
    void ToggleTextureDither(int value, int ignored);
    void ToggleWireFrame(int value, int ignored);
    void MoveViewOffset(int direction);
    const float* ViewOffset() const { return viewOffset_; }
    bool WireFrame() const { return wireFrame_; }
    // The fade step that ends a frame's update: drawn on a 16-bit screen
    // only, as a translucent colour over the whole screen; true when laid.
    bool DrawFade();
    // Lays the colour over 16-bit pixels of the format (5-6-5 or 5-5-5).
    static void BlendFade(uint8_t* pixels, int width, int height, int pitch, int format, const FadeColour& colour);
    void SetFadeLevel(int level) { fadeLevel_ = level; }
    int FadeLevel() const { return fadeLevel_; }

    // What the cockpit panel asks of the picture: the screen area of the
    // cockpit and the 3-D view, the view window, the eye offset, whether
    // the world shows at all (not behind a full-screen display) and the
    // panel's window outline (x, y pairs). First form: kept for the frame,
    // which is not yet cut to them.
    void SetPanelViewport(int left, int top, int right, int bottom) { panelViewport_ = {left, top, right, bottom}; }
    void SetViewWindow(int left, int top, int right, int bottom) { viewWindow_ = {left, top, right, bottom}; }
    void SetEyeOffset(float x, float y, float z) { eyeOffset_ = {x, y, z}; }
    void ShowWorld(bool shown) { worldShown_ = shown; }
    // The outline's points (x, y pairs on the screen) become an occluder
    // on the camera: what lies behind the panel outside the view window is
    // not drawn. Null when there is no engine scene or no outline.
    OccluderElement* BuildCockpitMask(const int32_t* points, int count);
    void ReleaseCockpitMask();
    OccluderElement* CockpitOccluder() const { return mask_; }
    const std::array<int, 4>& PanelViewport() const { return panelViewport_; }
    const std::array<int, 4>& ViewWindow() const { return viewWindow_; }
    const std::array<float, 3>& EyeOffset() const { return eyeOffset_; }
    bool WorldShown() const { return worldShown_; }
    const std::vector<int32_t>& CockpitMask() const { return cockpitMask_; }

private:
    static void PageRequest(int32_t row, int32_t column, void* user);
    static void TextureRequest(int32_t row, int32_t column, int32_t level, void* user);

    void SetSky(const Palette& palette);

    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    std::array<int, 4> panelViewport_{}, viewWindow_{};
    std::array<float, 3> eyeOffset_{};
    bool worldShown_ = true;
    std::vector<int32_t> cockpitMask_;
    OccluderElement* mask_ = nullptr;
    SceneTerrain terrain_;
    SceneSky sky_;
    float fieldOfView_ = 0, verticalAngle_ = 0, focalLength_ = 0, horizontalAngle_ = 0;
    RECT viewRect_{};
    float fogLow_ = 500.0f, fogHigh_ = 10000.0f;
    float boundaryDistance_ = 1e8f;
    uint32_t fogColour_ = 0;  // index, blue, green, red
    bool fogByDay_ = false;
    bool wireFrame_ = false;
    int fadeLevel_ = 0;
    float viewOffset_[3] = {};
    CloudLayer* cloud_ = nullptr;
    uint32_t cloudColour_ = 0;
    EngineSystem* engine_ = nullptr;
    RenderContext* context_ = nullptr;
    IDirectDraw* directDraw_ = nullptr;
    IDirectDrawSurface* surface_ = nullptr;
    DisplayDevice* device_ = nullptr;
    SearchPath* path_ = nullptr;
    TerrainScene* scene_ = nullptr;
    SceneNode* camera_ = nullptr;
    HWND window_ = nullptr;
    FrameNodesHook frameHook_ = nullptr;
    void* frameUser_ = nullptr;
};
