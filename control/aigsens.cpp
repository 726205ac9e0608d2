/*
 * Stamps both times of a ground sensor with the current game time before the start, and lets the
 * factory build the controller through Make.
 */
#include "control/aigsens.h"

#include "shell/gameclock.h"
#include "world/factory.h"

void AIGroundSensor::PreStartInitialize() { start_ = spare_ = GameClock::GameSeconds(); }

extern "C" ControlObject* Create_AIGroundSensor(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                                WOInit* init) {
    (void)type;
    return controldetail::Make<AIGroundSensor>(sizeOut, memory, owner, init);
}

VEX_FACTORY_MARK(kController, Create_AIGroundSensor);
