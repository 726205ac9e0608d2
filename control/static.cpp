/*
 * Provides and marks the factory function that creates the do-nothing controller; the type is
 * ignored.
 */
#include "control/static.h"

#include <new>
#include "world/factory.h"

extern "C" ControlObject* Create_Static(uint16_t type, int* sizeOut, void* memory, WorldObject* owner, WOInit* init) {
    (void)type;
    return controldetail::Make<Static>(sizeOut, memory, owner, init);
}

VEX_FACTORY_MARK(kController, Create_Static);
