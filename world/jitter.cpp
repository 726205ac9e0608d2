/*
 * Drifts a formation offset at constant speed on each axis, independently reversing at the bounds.
 */
#include "world/jitter.h"

#include "shell/randtab.h"

FormationJitter FormationJitter::Random() {
    FormationJitter jitter;
    const Vectort<float> direction = RandomDirection(false);
    jitter.velocity = (direction * 0.05f).ToFint();
    return jitter;
}

void FormationJitter::Step() {
    Fint* offsets[3] = {&offset.x, &offset.y, &offset.z};
    Fint* velocities[3] = {&velocity.x, &velocity.y, &velocity.z};
    for (int axis = 0; axis < 3; ++axis) {
        Fint& o = *offsets[axis];
        Fint& v = *velocities[axis];
        o += v;
        const int32_t bound = kMaxRaw[axis];
        // For example, x at 2605 with velocity 12 reaches 2617, is held at 2611, and next steps
        // back to 2599.
        if (o.Raw() > bound || o.Raw() < -bound) {
            o.SetRaw(o.Raw() > 0 ? bound : -bound);
            v = -v;
        }
    }
}
