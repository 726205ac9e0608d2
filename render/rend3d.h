// The world renderer (kind 3): the 3-D scene of the flight. It owns the
// scene graph, the one wrapper of the 3-D engine, which the other renderers
// reach through the render manager. At Start the scene is set up over the
// data set's flight terrain; every Render draws terrain, sky and objects
// from the camera into the screen: as they are on an 8-bit screen, through
// the flight palette's colours on a 16-bit one.
#pragma once

#include "render/objview.h"
#include "render/rendbase.h"
#include "render/scene.h"

class WorldRenderer : public Renderer {
public:
    // The flight terrain of the data set (tools/terrain/README.md): its
    // folder and descriptor, its columns, the height of its open sea.
    static constexpr const char* kTerrainFolder = "flightterrain";
    static constexpr const char* kTerrainDescriptor = "world.ter";
    static constexpr int kTerrainColumns = 16;
    static constexpr int kTerrainDefaultHeight = 1000;

    using Renderer::Renderer;
    SceneGraph& Scene() { return scene_; }
    // The world objects' scene nodes (first form of the view list).
    ObjectView& Objects() { return objects_; }

    void Start() override;
    void Stop() override;
    void Calc() override;
    void Render() override;
    void Update() override;
    void Pause(int flag) override { paused_ = flag != 0; }
    void Hook2(uint32_t, uint32_t) override {}
    void Hook1(uint32_t) override {}

    // Rows of palette indices written as the 16-bit colours of a table of
    // 256 into a target of that pitch (bytes).
    static void ExpandIndices(const uint8_t* indices, int width, int height, const uint16_t* colours, uint8_t* target,
                              int pitch);

private:
    SceneGraph scene_;
    ObjectView objects_;
    bool paused_ = false;
};
