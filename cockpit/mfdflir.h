// Display page 2: the forward-looking infrared picture. The world's terrain
// scene drawn a second time, on every second row of the display, from the
// aircraft along a line of sight toward the current target (or the nose),
// in the heat shades of a green palette, with a cross-hair, gimbal scales,
// read-outs and a few speckles over it. The page borrows the world
// renderer's engine objects and draws with a camera, display device and
// render context of its own. The black-hot key reaches the page's slot and
// leaves the picture as it is.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cockpit/mfdpage.h"
#include "engine/rcontext.h"

class SceneGraph;
class Palette;
class IDirectDrawSurface;
struct DisplayDevice;
struct EngineSystem;
struct SceneNode;
struct TerrainScene;

namespace mfd {
// The scene the FLIR borrows; by default the world renderer's.
inline SceneGraph* (*g_flirScene)() = nullptr;
// The project's 15-bit generator (0..32767); by default platform::Random.
inline int (*g_flirRandom)() = nullptr;
// True while a blackout or redout holds the picture still; by default the G-LOC
// renderer's effect with blackouts and redouts on.
inline bool (*g_flirFrozen)() = nullptr;
}  // namespace mfd

class FlirPage : public MFDPage {
public:
    static constexpr float kZoomedView = 1.5f, kWideView = 12.0f;

    FlirPage();
    ~FlirPage() override;

    void Start() override;
    void Activate(MFDDisplay* display) override;
    void Draw(const DrawingSurface& surface, InstrumentPlacement& placement, bool blink,
              const MFDMouseState& mouse) override;
    void DesignateTarget() override;
    void MoveCursor(int code) override;
    void Zoom(int direction) override;

    // The heat shade (0-9) of a colour, and the green of each shade.
    static int HeatShade(int r, int g, int b, bool night);
    static constexpr uint8_t kGreens[10] = {48, 64, 96, 110, 132, 152, 176, 188, 212, 236};
    // The picture's aspect: width over height (halved on every second
    // row), in whole numbers as the page has always taken it.
    static int Aspect(int width, int height) { return height / 2 > 0 ? width / (height / 2) : 1; }
    // The heading read-out ("%3.3d" of whole degrees).
    static void HeadingText(char (&out)[32], float heading);
    // Where a speckle drawn from two 15-bit values lands in a buffer of
    // pitch x rows: column x and row, both inside it.
    static void SpeckleAt(int drawX, int drawY, int pitch, int rows, const MFDDisplay& display, int& x, int& row);
    // The line of sight and gimbal angles for the aircraft's forward
    // vector, toward the avionics target within reach, with the slew.
    void Aim(const float forward[3]);

    // True once Start made the engine objects; false (one ERROR) when a
    // step failed or there is no scene: the picture stays blank.
    bool Ready() const { return ownContext_ != nullptr; }
    // Pictures rendered so far.
    int pictures = 0;

    float fieldOfView = kZoomedView;
    int16_t marginX = 0, marginY = 0;
    float lineOfSight[3] = {1.0f, 0.0f, 0.0f};
    float slewAzimuth = 0.0f, slewElevation = 0.0f;
    float gimbalAzimuth = 0.0f, gimbalElevation = 0.0f;
    int32_t paletteCount = 0;
    // The picture window of the last Draw (buffer pixels).
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The haze table toward index 0, the page's own.
    const std::vector<uint8_t>& HazeTable() const { return haze_; }
    RenderContext* OwnContext() const { return ownContext_; }
    SceneNode* OwnCamera() const { return camera_; }

    // The target seen at the last rendered picture (identity only; shared
    // by every FLIR page).
    static inline const WorldObject* s_previousTarget = nullptr;

private:
    void Release();
    void HeatPalette(uint8_t (&green)[256 * 4], bool night);
    bool StartEngine(SceneGraph& scene);
    void Window(const MFDDisplay& d);
    void Render(const DrawingSurface& s);
    bool BindSurface(const DrawingSurface& s);
    // Saves the picture window's pixels, or puts the saved ones back.
    void KeepPicture(const DrawingSurface& s, bool save);
    void DrawScales(const DrawingSurface& s);
    void DrawLegends(const DrawingSurface& s);
    void Speckles(const DrawingSurface& s);
    int Draw15() const;

    EngineSystem* engine_ = nullptr;
    SceneNode* mainCamera_ = nullptr;
    RenderContext* mainContext_ = nullptr;
    TerrainScene* scene_ = nullptr;
    DisplayDevice* mainDevice_ = nullptr;
    SceneNode* camera_ = nullptr;
    DisplayDevice* ownDevice_ = nullptr;
    RenderContext* ownContext_ = nullptr;
    std::vector<uint8_t> haze_;
    std::vector<uint8_t> kept_;
    std::array<int, 4> keptRect_{};
    // The surface over the display buffer the picture goes to.
    IDirectDrawSurface* surface_ = nullptr;
    void* surfaceMemory_ = nullptr;
    int surfaceWidth_ = 0, surfaceHeight_ = 0, surfacePitch_ = 0;
    bool started_ = false, waitingForScene_ = false, noSceneLogged_ = false;
    char text_[32] = {};
};
