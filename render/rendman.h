// The render manager of a flight: the main camera and the owner of every
// renderer of the flight picture, and the flight palette. First form: the
// life cycle and the per-frame calls of a manager that has no renderers
// yet, and no flight palette before the theatre's palette resource exists.
#pragma once

#include "platform/wintypes.h"
#include "render/scene.h"

class Palette;

class RenderManager {
public:
    RenderManager() = default;
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    HWND Window() const { return window_; }
    void SetWindow(HWND window) { window_ = window; }

    // Simulation start, then every frame Calc, Render and Update in render
    // order; Pause on the player's pause and resume.
    void Start() {}
    void Calc() {}
    void Render() {}
    void Update() {}
    void Pause(int flag) { (void)flag; }

    SceneGraph& Scene() { return scene_; }

private:
    HWND window_ = nullptr;
    SceneGraph scene_;
};

// The flight's render manager, made by the flight start-up.
inline RenderManager* g_RenderManager = nullptr;

// The flight palette: null until the theatre's palette resource is loaded.
inline Palette* g_FlightPalette = nullptr;
inline Palette* LoadFlightPalette() { return g_FlightPalette; }
