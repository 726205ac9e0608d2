// The forgiving flight model: the flight-control system keeps the angle of
// attack below the stall, holds the flight path in banked turns, rolls at
// full rate down to lower speeds, bleeds little energy in turns and takes any
// touchdown.
#pragma once

#include "flight/jet.h"

class ArcadeMdl : public JetMdl {
public:
    ArcadeMdl(FlightModelOwner* owner, float x, float y, float z, float dx, float dy, float dz, float speed,
              float throttle, float fuel);

    // The same flight in steps a quarter as long.
    void MoveHiFi(float dt);
};
