// The object renderer every world object may carry in its creation block.
// First form: there are no renderer classes yet and the object-type table
// names no renderer factory, so no object has one; the operations the world
// objects call answer as a renderer with nothing to show.
#pragma once

#include <cstdint>

class RenderObject {
public:
    RenderObject() = default;
    RenderObject(const RenderObject&) = delete;
    RenderObject& operator=(const RenderObject&) = delete;
    virtual ~RenderObject() = default;

    // Starts (1) or stops (0) the object's active presentation; the result
    // is not used by the callers.
    virtual int SetActive(uint32_t active) {
        (void)active;
        return 0;
    }
    // Readiness state; with apply false nothing else happens.
    void SetState(int state, bool apply) {
        (void)apply;
        state_ = state;
    }
    // Shows or hides the scene instance.
    void SetShown(bool shown) { shown_ = shown; }
    bool Shown() const { return shown_; }
    int State() const { return state_; }

private:
    int state_ = 0;
    bool shown_ = true;
};

class WOInit;
class WorldObject;

// Renderer factories, exported as Create_<Kind>Renderer, follow the
// controllers' convention: with sizeOut the size only, else built in memory
// for owner.
using RendererFactory = RenderObject* (*)(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                          WOInit* init);
