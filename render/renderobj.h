// The object renderer every world object may carry in its creation block:
// it makes the object's scene nodes while the object is within the view
// range of the camera, keeps them placed and gives them up again. The
// renderer classes derive from it (render/modelrend.h and the others).
#pragma once

#include <cstdint>
#include <new>

#include "world/factory.h"

class WOInit;
class WorldObject;

class RenderObject {
public:
    // Visibility modes.
    static constexpr uint8_t kAlwaysShown = 0, kNeverShown = 1, kShownByRange = 2;
    // The squared view range (8046 units) and the margin a shown object
    // may go beyond it before it is hidden.
    static constexpr float kRangeSquared = 8046.0f * 8046.0f;
    static constexpr float kRangeMargin = 250000.0f;

    explicit RenderObject(WorldObject* owner) : owner_(owner) {}
    RenderObject(const RenderObject&) = delete;
    RenderObject& operator=(const RenderObject&) = delete;
    // Every class's destructor hides its instance first.
    virtual ~RenderObject() = default;

    // The frame's step: 0 from the world renderer's view list, 1 from a
    // group's update after the member moved.
    virtual void Update(int flag) = 0;
    // Shows or hides the scene nodes without destroying them.
    virtual void SetActive(bool active) = 0;
    virtual void InstanceCreated() {}
    // True once the real model is in place.
    virtual bool ResourcesReady() { return true; }
    virtual void CreateInstance() = 0;
    virtual void ReleaseInstance() = 0;

    // Mode 2's test, run first by every Update: shows the instance inside
    // the range, hides it beyond the range and margin; true when shown.
    bool CheckRange();
    // With apply: 0 shows the instance, 1 hides it, 2 runs the range test.
    void SetVisibilityMode(uint8_t mode, bool apply);
    // Only in mode 2, and only on a change.
    void SetShown(bool shown);

    bool Shown() const { return shown_ != 0; }
    bool Active() const { return active_ != 0; }
    uint8_t VisibilityMode() const { return mode_; }
    WorldObject* Owner() const { return owner_; }

    // The type's model id and, when asked, its fallback model id; 0 for a
    // type without a record.
    static int ModelIdsOf(uint16_t type, int* fallbackOut);
    // The camera position in 24.8 fixed point (the render manager's, else
    // the origin).
    static void CameraPosition(int32_t out[3]);

protected:
    // What every destructor does first: the instance goes whatever the mode.
    void Hide() {
        mode_ = kShownByRange;
        SetShown(false);
    }

    WorldObject* owner_;
    uint8_t active_ = 1;
    uint8_t shown_ = 0;
    uint8_t mode_ = kShownByRange;
};

// Renderer factories, exported as Create_<Kind>Renderer: with sizeOut the
// size only, else built in memory for owner; both null give null.
using RendererFactory = RenderObject* (*)(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                          WOInit* init);

namespace renderdetail {

template <class T>
RenderObject* Make(int* sizeOut, void* memory, WorldObject* owner) {
    if (sizeOut) {
        *sizeOut = int(sizeof(T));
        return nullptr;
    }
    return memory ? new (memory) T(owner) : nullptr;
}

}  // namespace renderdetail

// Defines the exported renderer factory `name` of class T with its mark
// (world/factory.h).
#define VEX_RENDERER_FACTORY(name, T)                                                                       \
    extern "C" RenderObject* name(uint16_t, int* sizeOut, void* memory, WorldObject* owner, WOInit*) { \
        return renderdetail::Make<T>(sizeOut, memory, owner);                                          \
    }                                                                                                  \
    VEX_FACTORY_MARK(kRenderer, name)
