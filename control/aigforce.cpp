/*
 * Gives the ground-force controllers their shared random draw and side lookup, and registers the
 * factory of the plain one.
 */
#include "control/aigforce.h"

#include "platform/random.h"
#include "world/factory.h"

int AIGroundForce::R(int n) { return n > 0 ? (platform::Random() & 0xFFFF) % n : 0; }

int AIGroundForce::OpposingSide(int side) {
    int other = side == 1 ? 2 : side == 2 ? 1 : side == 4 ? 4 : 7;
    // Side 4 maps to itself above, so this test turns it into 7.
    return other == side ? 7 : other;
}

extern "C" ControlObject* Create_AIGroundForce(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                               WOInit* init) {
    (void)type;
    return controldetail::Make<AIGroundForce>(sizeOut, memory, owner, init);
}

VEX_FACTORY_MARK(kController, Create_AIGroundForce);
