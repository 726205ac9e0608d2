// A ground sensor: a passive site whose detection the battle manager of its
// side performs.
#pragma once

#include "control/aigforce.h"

class AIGroundSensor : public AIGroundForce {
public:
    using AIGroundForce::AIGroundForce;

    void PreStartInitialize() override;

    float StartTime() const { return start_; }

private:
    float start_ = 0.0f;
    float spare_ = 0.0f;
};

extern "C" ControlObject* Create_AIGroundSensor(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                                WOInit* init);
