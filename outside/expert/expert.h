// The full flight model: with the angle-of-attack limiter off the nose goes
// past the stall, the aircraft departs and spins (the spin warning is up
// while it does), lateral control fades at high angles of attack, turns
// bleed energy, the neutral stick holds the flight path only near wings
// level, roll rate needs airspeed, and a hard touchdown breaks the gear.
#pragma once

#include "flight/jet.h"

class ExpertMdl : public JetMdl {
public:
    ExpertMdl(FlightModelOwner* owner, float x, float y, float z, float dx, float dy, float dz, float speed,
              float throttle, float fuel);

    void Reset() override;
    bool SpinWarning() const override { return spinning_; }
    // +1 spinning to the right, -1 to the left.
    float SpinDirection() const override { return spinning_ ? spinDirection_ : 0.0f; }

protected:
    void HighAlpha(float dt, Commands& commands) override;

private:
    bool spinning_ = false;
    float spinDirection_ = 0.0f;
    float spinOnset_ = 0.0f;   // seconds of fast yaw past the departure
    float recovery_ = 0.0f;    // seconds of anti-spin controls
};
