// The render manager of a flight: the main camera (it is the View), the
// owner of every renderer of the flight picture, driven once a frame in the
// render order of the render archive's resource 4011, and the keeper of the
// flight palette and the night test.
#pragma once

#include <cstdint>
#include <string>

#include "platform/addr32.h"
#include "platform/wintypes.h"
#include "render/rendbase.h"
#include "render/view.h"
#include "shell/soundrend.h"

class Palette;
class SceneGraph;
class TheatreDesc;
class WorldRenderer;

// An entry of a render-order resource: the kind, and the cell the manager
// fills with that kind's renderer when the order is selected.
struct RenderOrderEntry {
    uint32_t kind;
    Addr32<Renderer> renderer;
};
static_assert(sizeof(RenderOrderEntry) == 8);

// The renderer list, in registration order.
struct RendererListEntry {
    Addr32<Renderer> renderer;
    int32_t kind;
};
static_assert(sizeof(RendererListEntry) == 8);

// Whether this frame is seen: headless, only a frame kept as a screenshot
// is, unless VEXDRAWALL asks every frame to be drawn (for timing).
bool FrameIsSeen();

class RenderManager : public View {
public:
    // The view modes 2 and 3 are the cockpit views.
    static constexpr int32_t kCockpitView = kCockpit;
    static constexpr int32_t kVirtualCockpitView = kVirtualCockpit;
    // The table of render orders.
    static constexpr int kOrderTableId = 4011;

    // Loads the flight palette, mounts the theatre's render archive, makes
    // the renderers (3, 6, 8, 4, 5, 7) and selects render order 0. A maker
    // builds the renderer of a kind (null: none of that kind).
    using RendererMaker = Renderer* (*)(RenderManager* manager, int32_t kind);
    RenderManager() : RenderManager(MakeRenderer) {}
    explicit RenderManager(RendererMaker maker);
    // The flight's own renderers.
    static Renderer* MakeRenderer(RenderManager* manager, int32_t kind);
    static constexpr int32_t kCreationOrder[6] = {kWorldRendererKind,          kSoundRendererKind,
                                                  kSunRendererKind,            kVirtualCockpitRendererKind,
                                                  kPitRendererKind,            kGLocRendererKind};
    // The renderers go in reverse order of their making.
    ~RenderManager();
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    HWND Window() const { return window_; }
    void SetWindow(HWND window) { window_ = window; }

    // Simulation start: the camera takes the player object (attached,
    // cockpit) and every renderer starts; Stop the same with Stop. Then
    // every frame Calc (the camera first), Render and Update (the scene's
    // fade last); Pause on the player's pause and resume.
    void Start();
    void Stop();
    void Calc();
    void Render();
    void Update();
    void Pause(int flag);
    void Hook2(uint32_t a, uint32_t b);
    void Hook1(uint32_t a);

    // Appends the renderer unless its kind is registered already (the first
    // wins); false when nothing was appended.
    bool AddRenderer(Renderer* renderer, int32_t kind);
    // Fills the cells of order n from the renderer list; an order that will
    // not load is empty.
    void SelectRenderOrder(int n);

    Renderer* RendererOfKind(int kind) const { return kind >= 0 && kind < kRendererKinds ? byKind_[kind] : nullptr; }
    int OrderCount() const { return orderCount_; }
    int EntryCount() const { return entryCount_; }
    const RenderOrderEntry* Order() const { return order_; }
    int RendererCount() const { return listCount_; }
    const RendererListEntry* Renderers() const { return list_; }

    // The world renderer's scene.
    SceneGraph& Scene();
    WorldRenderer* World() const;
    // The renderer of kind 6.
    SoundRenderer* Sound() const;

    // Both the view mode.
    int32_t RenderConfiguration() const { return mode; }
    int32_t ViewKind() const { return mode; }

private:
    template <class F>
    void ForEach(F&& f) {
        for (int i = 0; i < entryCount_; ++i)
            if (Renderer* r = order_[i].renderer.get()) f(*r);
    }
    // The camera step and the listener's copy of it.
    void UpdateCamera();
    // Attached to the player's object, from the cockpit, placed at once.
    void ViewFromPlayer();

    HWND window_ = nullptr;
    uint32_t* orderIds_ = nullptr;
    int orderCount_ = 0;
    Renderer* byKind_[kRendererKinds] = {};
    RenderOrderEntry* order_ = nullptr;
    int entryCount_ = 0;
    RendererListEntry* list_ = nullptr;
    int listCount_ = 0;
    std::string renderArchive_;
    // What the sound renderer reads of the camera.
    SoundCamera soundCamera_{{}, {}, kCockpit, nullptr};
};

// The flight's render manager, made by the flight start-up.
inline RenderManager* g_RenderManager = nullptr;

// The flight palette: loaded from the current theatre's palette resource by
// the first call, kept until the render manager goes (or ReleaseFlightPalette).
inline Palette* g_FlightPalette = nullptr;
Palette* LoadFlightPalette();
void ReleaseFlightPalette();
// The colour-index table the palette's theatre gives (null: none or
// refused, so the scene computes one) and the JPEG queue's table.
const uint8_t* FlightColourIndexTable();
const void* FlightJpegTable();
// The flight palette's colours by day (the textures' colours), also at
// night.
const Palette* FlightDayPalette();

// The night palette: every component of entries 16 to 255 times 0.4.
void DimForNight(Palette& palette);

// Whether the flight is at night.
bool IsNightMode();

// The description the flight draws: the player's theatre, else the data
// set's.
const TheatreDesc& FlightTheatre();
