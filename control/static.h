// The controller of objects that never move.
#pragma once

#include <cstdint>

#include "control/controlo.h"

// Think and Move are empty, so this controller never changes its owner's position. It ignores init
// and keeps the owner pointer only to return it.
class Static : public ControlObject {
public:
    Static(WorldObject* owner, WOInit* init) : owner_(owner) { (void)init; }

    void Think() override {}
    void Move() override {}
    int Kind() const override { return kControlStatic; }
    WorldObject* Owner() const { return owner_; }

private:
    WorldObject* owner_;
};

extern "C" ControlObject* Create_Static(uint16_t type, int* sizeOut, void* memory, WorldObject* owner, WOInit* init);
