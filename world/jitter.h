// The slow drift of an aircraft about its formation slot, so that a formation
// never looks frozen: the offset wanders at a set velocity and bounces off
// the box of +-10.2 units across and +-4.2 units up and down.
#pragma once

#include <cstdint>

#include "shell/vectort.h"

struct FormationJitter {
    static constexpr int32_t kMaxRaw[3] = {2611, 2611, 1075};

    // A random direction of any octant at 0.05 units per step.
    static FormationJitter Random();
    // The offset moves by the velocity; an axis that leaves the box is held
    // at the bound and turns back.
    void Step();

    Vectort<Fint> offset{};
    Vectort<Fint> velocity{};
};
