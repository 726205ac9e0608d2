// The controllers of ground units (objects of the ground-force class):
// the plain ground force, which does nothing, and the base of the
// ground-to-ground unit, the air-defence site and the ground sensor. None
// of them moves its object.
#pragma once

#include <cstdint>

#include "control/aibase.h"

class WOInit;
class WorldObject;

class AIGroundForce : public AIBase {
public:
    AIGroundForce(WorldObject* owner, WOInit* init) : owner_(owner) { (void)init; }

    // The unit's object was suppressed (local objects only).
    virtual void Suppress() {}
    WorldObject* Owner() const { return owner_; }

protected:
    // Random draws: the program's rand masked to 16 bits, modulo n (0 for
    // n at or below 0).
    static int R(int n);
    // The side a unit's kill is credited to: 2 for side 1, 1 for side 2,
    // else 7.
    static int OpposingSide(int side);

    WorldObject* owner_;
};

extern "C" ControlObject* Create_AIGroundForce(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                               WOInit* init);
