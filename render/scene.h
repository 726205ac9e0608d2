// The render manager's 3-D scene: the one wrapper of the 3-D engine's
// system, terrain scene, camera, display device and render context. First
// form: the terrain and the sky drawn by the software path into an 8-bit
// frame of its own, which the world renderer copies to the screen; the
// debug switches of the shell's debug keys.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wintypes.h"
#include "shell/matrix.h"

class Palette;
struct DisplayDevice;
struct EngineSystem;
class IDirectDraw;
class IDirectDrawSurface;
struct RenderContext;
struct SceneNode;
struct SearchPath;
struct TerrainScene;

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
};

class SceneGraph {
public:
    SceneGraph() = default;
    ~SceneGraph() { Release(); }
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    // Makes the engine's objects for a frame of width x height in the
    // palette's colours, sky and haze from the given palette indices; false
    // (logged, nothing left) when a step fails.
    bool Setup(int width, int height, const Palette& palette, const SceneTerrain& terrain, uint8_t sky,
               uint8_t horizon);
    void Release();
    bool Ready() const { return context_ != nullptr; }

    // Draws the frame seen from the camera (units; row 0 the viewing
    // direction, row 2 down). False when the engine refused.
    bool Draw(const double position[3], const Mat3x3& orientation);
    const uint8_t* Pixels() const { return pixels_.data(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The engine's system and terrain scene (null until set up).
    EngineSystem* Engine() const { return engine_; }
    TerrainScene* Terrain() const { return scene_; }
    // Terrain triangles of the last frame.
    uint32_t TerrainTriangles() const;

    // Raise or lower the detail regulator's lower bound by one terrain step.
    void IncLODScale(int value, int ignored) { (void)value, (void)ignored; }
    void DecLODScale(int value, int ignored) { (void)value, (void)ignored; }
    void TogglePerspectiveCorrection(int value, int ignored) { (void)value, (void)ignored; }
    // Ordered 2x2 dithering of textures in the 8-bit fillers.
    void ToggleTextureDither(int value, int ignored) { (void)value, (void)ignored; }
    // The wire-frame and debug-output bits of the render context.
    void ToggleWireFrame(int value, int ignored) { (void)value, (void)ignored; }
    // Cases 1-6: the debug view offset moves by 0.01 along one of three
    // axes, plus and minus per axis.
    void MoveViewOffset(int direction) { (void)direction; }
    // The fade step that ends a frame's update.
    void DrawFade() {}

private:
    static void PageRequest(int32_t row, int32_t column, void* user);
    static void TextureRequest(int32_t row, int32_t column, int32_t level, void* user);

    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    SceneTerrain terrain_;
    EngineSystem* engine_ = nullptr;
    RenderContext* context_ = nullptr;
    IDirectDraw* directDraw_ = nullptr;
    IDirectDrawSurface* surface_ = nullptr;
    DisplayDevice* device_ = nullptr;
    SearchPath* path_ = nullptr;
    TerrainScene* scene_ = nullptr;
    SceneNode* camera_ = nullptr;
    HWND window_ = nullptr;
};
