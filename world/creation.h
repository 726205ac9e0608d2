// Objects that come into being during a flight rather than from the
// mission: launched weapons and decoys, effects, and the player's ejection
// object. Explosions, wrecks, debris, the death-view camera and the
// target-point marker are the object manager's (world/objman.h). Everything
// is made through the world-object database.
#pragma once

#include <cstdint>

#include "shell/matrix.h"
#include "shell/vectort.h"
#include "shell/woid.h"
#include "shell/wopos.h"

class WorldObject;

// A weapon or decoy leaves its launcher: made with the AI controller (slot
// 2) and a renderer. The launcher's side goes into the new object's id, its
// current speed becomes the weapon's launch speed; velocity and value (the
// armed byte) go to the weapon's controller. In a network game id (allocated
// by the launching machine) becomes the object's id; otherwise the database
// gives one. Null when the database or the type has no object.
WorldObject* CreateWeapon(uint16_t type, const WOPosition& position, const Mat3x3& orientation, WorldObject* launcher,
                          WorldObject* target, const Vectort<Fint>& velocity, const WOID& id, int32_t value);

// An effect without a controller at a position; this machine's alone.
WorldObject* CreateEffect(uint16_t type, const WOPosition& position, const Mat3x3& orientation);
// The same, and with send set the other machines of a network game are
// told to make it too (message 7, variant 0). Their receipt calls it with
// send clear.
WorldObject* CreateNetworkEffect(uint16_t type, const WOPosition& position, const Mat3x3& orientation, bool send);

// The crew leaves object: an ejection object (controller slot 0, with a
// renderer) at position with the aircraft's orientation and velocity. The
// object manager's ejection object refers to it.
WorldObject* CreateEjection(WorldObject* object, const Mat3x3& orientation, const WOPosition& position,
                            const Vectort<float>& velocity);
