#include "control/static.h"

#include <new>

extern "C" ControlObject* Create_Static(uint16_t type, int* sizeOut, void* memory, WorldObject* owner, WOInit* init) {
    (void)type;
    return controldetail::Make<Static>(sizeOut, memory, owner, init);
}
