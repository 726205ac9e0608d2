// The render manager of a flight: the main camera and the owner of every
// renderer of the flight picture, and the flight palette. Its one renderer so
// far is the sound renderer (kind 6); the camera follows the player object,
// and there is no flight palette before the theatre's palette resource
// exists.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/wintypes.h"
#include "render/scene.h"
#include "shell/orient.h"
#include "shell/soundrend.h"
#include "world/objman.h"
#include "world/wobject.h"

class Palette;

class RenderManager {
public:
    // Render configurations and view kinds: 2 and 3 are the cockpit views.
    static constexpr int32_t kCockpitView = 2;
    static constexpr int32_t kVirtualCockpitView = 3;

    // Makes the renderers: the sound renderer mounts its archives here.
    RenderManager() : sound_(std::make_unique<SoundRenderer>(&camera_)) {}
    // The renderers go in reverse order of their making.
    ~RenderManager() { sound_.reset(); }
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    HWND Window() const { return window_; }
    void SetWindow(HWND window) { window_ = window; }

    // Simulation start: the camera takes the player object and every renderer
    // starts. Then every frame Calc, Render and Update in render order; Pause
    // on the player's pause and resume.
    void Start() {
        FollowPlayer();
        sound_->Start();
    }
    void Calc() {
        FollowPlayer();
        sound_->Calc();
    }
    void Render() { sound_->Render(); }
    void Update() { sound_->Update(); }
    void Pause(int flag) { sound_->Pause(flag != 0); }

    SceneGraph& Scene() { return scene_; }
    // The renderer of kind 6.
    SoundRenderer* Sound() { return sound_.get(); }

    // The render configuration (the listener turns with the player object
    // in 2 and 3) and the current view kind.
    int32_t RenderConfiguration() const { return camera_.viewMode; }
    int32_t ViewKind() const { return viewKind_; }

private:
    // The camera sits at the player object, turned with it; without one it
    // stays where it was.
    void FollowPlayer() {
        WorldObject* player = g_ObjectManager ? g_ObjectManager->Player() : nullptr;
        camera_.player = player ? player->Orient() : nullptr;
        if (!player) return;
        const WOPosition& at = player->Position();
        camera_.position[0] = at.x.Double();
        camera_.position[1] = at.y.Double();
        camera_.position[2] = at.z.Double();
        if (camera_.player) camera_.player->GetMatrix(camera_.matrix);
    }

    HWND window_ = nullptr;
    SceneGraph scene_;
    // Where the renderers see from (world units), and the configuration.
    SoundCamera camera_{{}, {}, kCockpitView, nullptr};
    int32_t viewKind_ = kCockpitView;
    std::unique_ptr<SoundRenderer> sound_;
};

// The flight's render manager, made by the flight start-up.
inline RenderManager* g_RenderManager = nullptr;

// The flight palette: null until the theatre's palette resource is loaded.
inline Palette* g_FlightPalette = nullptr;
inline Palette* LoadFlightPalette() { return g_FlightPalette; }
