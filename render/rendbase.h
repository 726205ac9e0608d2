// The base of every renderer of the flight picture. The render manager owns
// them and calls them once a frame in its render order; the order's 32-bit
// cells hold them, so renderers live in the low arena.
#pragma once

#include <cstdint>

#include "platform/arena.h"

class RenderManager;

// Renderer kinds; 0, 1, 2 and 9 are free.
enum RendererKind : int32_t {
    kWorldRendererKind = 3,
    kVirtualCockpitRendererKind = 4,
    kPitRendererKind = 5,
    kSoundRendererKind = 6,
    kGLocRendererKind = 7,
    kSunRendererKind = 8,
    kRendererKinds = 10,
};

class Renderer : public platform::LowObject {
public:
    explicit Renderer(RenderManager* manager) : manager_(manager) {}
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    virtual ~Renderer() = default;

    virtual void Start() {}
    virtual void Stop() {}
    virtual void Calc() = 0;
    virtual void Render() = 0;
    virtual void Update() = 0;
    virtual void Pause(int flag) = 0;
    virtual void Hook2(uint32_t a, uint32_t b) = 0;
    virtual void Hook1(uint32_t a) = 0;

    RenderManager* Manager() const { return manager_; }

private:
    RenderManager* manager_;
};

// A renderer with nothing to do in any slot.
class EmptyRenderer : public Renderer {
public:
    using Renderer::Renderer;
    void Calc() override {}
    void Render() override {}
    void Update() override {}
    void Pause(int) override {}
    void Hook2(uint32_t, uint32_t) override {}
    void Hook1(uint32_t) override {}
};

// Does nothing, numbered from a counter that only counts up; the render
// manager never makes one.
class DebugRenderer final : public EmptyRenderer {
public:
    explicit DebugRenderer(RenderManager* manager) : EmptyRenderer(manager), number_(++s_count) {}
    int Number() const { return number_; }

private:
    inline static int s_count = 0;
    int number_;
};
