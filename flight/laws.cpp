// The autopilot's control laws. Their memory (previous values, integrators,
// filter states) is one set for the whole process: only one autopilot flies
// at a time, and the first-pass flags of the record tell a law to start its
// share afresh.
#include <algorithm>
#include <cmath>

#include "flight/controls.h"

namespace {

// Values that one step leaves for the next. lateralRate, lateralRateLag2 and verticalLag3 are
// stored with their output scale already applied, so the code reading them back has to divide it
// out first.
struct LawState {
    float previousHeading = 0.0f;
    float previousAltitude = 0.0f;
    // cruise and approach power
    float speedIntegrator = 0.0f;
    float previousAirspeed = 0.0f;
    float aoaIntegrator = 0.0f;
    float previousDamping = 0.0f;
    // lateral landing and VOR law
    float lateralError = 0.0f;
    float lateralRate = 0.0f;
    float lateralRateLag = 0.0f;
    float lateralRateLag2 = 0.0f;
    float lateralProportional = 0.0f;
    float lateralOutput = 0.0f;
    // vertical landing law
    float verticalError = 0.0f;
    float verticalLag1 = 0.0f;
    float verticalLag2 = 0.0f;
    float verticalLag3 = 0.0f;
    float verticalIntegrator = 0.0f;
    float verticalOutput = 0.0f;
};

LawState law;

// The limit must not be negative, because std::clamp is undefined when its low bound exceeds its
// high one. This binds the scale passed to ACLS_phi too.
float Clamp(float v, float limit) { return std::clamp(v, -limit, limit); }

// A rate from two samples; without time passing there is no rate.
float Rate(float now, float before, float dt) { return dt > 0.0f ? (now - before) / dt : 0.0f; }

// Heading difference folded into -180..180.
float WrapDegrees(float d) {
    // Only one turn is added or removed, so the argument must lie within -540..540. The difference
    // of two headings in 0..360 does.
    if (d < -180.0f) return d + 360.0f;
    if (d > 180.0f) return d - 360.0f;
    return d;
}

}  // namespace

// The step toward the input never passes it: a long frame settles the
// filter instead of making it overshoot and diverge, and no time passing
// changes nothing.
float AutoPilotInput::euler_lag(float x, float gain, float dt, float previous) {
    // With a gain of 23.753 and a dt of 0.05 the product is about 1.19, held to 1, so the output
    // lands exactly on the input.
    float step = std::clamp(gain * dt, 0.0f, 1.0f);
    return previous + (x - previous) * step;
}

bool AutoPilotInput::Disengage(int mode, float limit, float maxLimit, float override) {
    // Truncation ignores an override smaller than 1 in magnitude: 0.9 keeps the mode, 1.0 or -1.0
    // drops it. A limit equal to maxLimit still holds.
    if (std::fabs(std::trunc(override)) > 0.5f || limit > maxLimit) {
        SetFlag(mode, false);
        return true;
    }
    return false;
}

float AutoPilotInput::PitchHold(float pilotCommand, float limit, float override) {
    // The engagement test comes first, so the short circuit keeps Disengage from touching the flag
    // of a mode that is off. RollHold guards the same AttitudeHold flag.
    if (!AttitudeHoldEngaged() || Disengage(AttitudeHold, limit, 12.0f, override)) return pilotCommand;
    return commandedPitch_;
}

float AutoPilotInput::RollHold(float roll, float limit, float override) {
    if (!AttitudeHoldEngaged() || Disengage(AttitudeHold, limit, 12.0f, override)) return 0.0f;
    return Clamp(commandedRoll_ - roll, 20.0f);
}

float AutoPilotInput::HeadHold(float heading, float bank, float dt, float limit, float override) {
    if (!HeadingHoldEngaged()) {
        law.previousHeading = heading;
        return 0.0f;
    }
    if (firstPass_[HeadingPass]) {
        firstPass_[HeadingPass] = false;
        law.previousHeading = heading;
    }
    if (Disengage(HeadingHold, limit, 12.0f, override)) return 0.0f;
    float error = Clamp(WrapDegrees(trueHeading_ - heading), 50.0f);
    // Crossing north must not look like a turn of 360 degrees in one frame.
    float turnRate = dt > 0.0f ? WrapDegrees(heading - law.previousHeading) / dt : 0.0f;
    // Steering from 350 to 10 gives an error of 20, so 80 is asked and 50 remains, or 25 once
    // limit exceeds 6. The turn rate is subtracted to ease the bank as the heading swings round.
    float bankCommand = Clamp(4.0f * error - turnRate, limit <= 6.0f ? 50.0f : 25.0f);
    law.previousHeading = heading;
    return Clamp(bankCommand - bank, 50.0f);
}

float AutoPilotInput::AltHold(float dt, float altitude, float limit, float override) {
    if (!AltitudeHoldEngaged() || Disengage(AltitudeHold, limit, 12.0f, override)) {
        law.previousAltitude = altitude;
        return 0.0f;
    }
    if (firstPass_[AltitudePass]) {
        firstPass_[AltitudePass] = false;
        law.previousAltitude = altitude;
    }
    float error = commandedAltitude_ - altitude;
    // Truncation leaves a dead band: an error below one foot counts as zero. The cap of 1000 holds
    // the position term to 18, inside the overall 20.
    float magnitude = std::min(std::trunc(std::fabs(error)), 1000.0f);
    float sign = error >= 0.0f ? 1.0f : -1.0f;
    float u = Clamp(sign * magnitude * 0.018f - Rate(altitude, law.previousAltitude, dt) * 0.027f, 20.0f);
    law.previousAltitude = altitude;
    // The sign is reversed: 500 feet low in level flight gives u = 9 and returns -9.
    return -u;
}

float AutoPilotInput::AS_Hold(float airspeed, float dt) {
    if (!APCCruiseEngaged()) return 0.0f;
    if (firstPass_[PowerPass]) {
        firstPass_[PowerPass] = false;
        law.speedIntegrator = 0.0f;
        law.previousAirspeed = airspeed;
    }
    float rate = Rate(airspeed, law.previousAirspeed, dt);
    law.previousAirspeed = airspeed;
    // The output is the integrator itself. A steady shortfall of 10 adds 2 per second, while the
    // rate term, once integrated, takes off twice the speed gained.
    law.speedIntegrator =
        Clamp(law.speedIntegrator + dt * (0.2f * (commandedAirspeed_ - airspeed) - 2.0f * rate), 100.0f);
    return law.speedIntegrator;
}

float AutoPilotInput::APC_Mode(float x, float dt, float y) {
    float output = 0.0f;
    if (mode_ & (APCApproach | ACLS)) {
        if (firstPass_[PowerPass]) {
            firstPass_[PowerPass] = false;
            law.aoaIntegrator = 0.0f;
            law.previousDamping = y;
        }
        float error = x - 8.1f;
        law.aoaIntegrator = Clamp(law.aoaIntegrator + 2.0f * error * dt, 50.0f);
        float gain = y >= -0.1f ? 2.0f : 0.5f;
        // previousDamping is the last y, so an unchanging y contributes nothing to the output.
        float washout = law.previousDamping + gain * dt * (y - law.previousDamping);
        output = law.aoaIntegrator + 15.0f * error + 0.25f * (y - washout);
    }
    law.previousDamping = y;
    return Clamp(output, 50.0f);
}

float AutoPilotInput::ACLS_phi(float dt, float bank, float limit, float override, float scale) {
    if (!(mode_ & (ACLS | VOR))) return 0.0f;
    if (firstPass_[LateralPass]) {
        firstPass_[LateralPass] = false;
        law.lateralRate = law.lateralRateLag = law.lateralRateLag2 = 0.0f;
        law.lateralProportional = law.lateralOutput = 0.0f;
        // Seeding with the present error makes the first rate zero, so engaging far off the line
        // causes no kick.
        law.lateralError = lateralError_;
    }
    if (Disengage(ACLS | VOR, limit, 12.0f, override)) return 0.0f;
    float y1 = euler_lag(lateralError_, 4.7259f, dt, law.lateralError);
    float rate = Rate(y1, law.lateralError, dt);
    float c = Clamp(y1, 5.0f * scale);
    // Dividing the stored value by 24 recovers the filter's own state. Without it the gain would
    // compound at every step.
    float k = 24.0f * euler_lag(rate, 5.7307f, dt, law.lateralRate / 24.0f);
    float l3 = euler_lag(rate, 11.7371f, dt, law.lateralRateLag);
    float n = 9.0f * euler_lag(l3, 11.7371f, dt, law.lateralRateLag2 / 9.0f);
    float s = ACLSEngaged() && dme_ < 2500.0f ? 2.0f * c : c + k + n;
    float j = Clamp(law.lateralProportional + 12.0f * dt * c, 1200.0f);
    float p = Clamp(0.017f * s, 20.0f);
    float f = euler_lag(p + 0.01f * j, 23.753f, dt, law.lateralOutput);
    // The state is stored only after everything is computed, since the lags and the rate above
    // need the previous step's values.
    law.lateralOutput = f;
    law.lateralRateLag2 = n;
    law.lateralRateLag = l3;
    law.lateralRate = k;
    law.lateralProportional = c;
    law.lateralError = y1;
    return Clamp(f - bank, 20.0f);
}

float AutoPilotInput::ACLS_hdot(float dt, float limit, float override) {
    if (!ACLSEngaged()) return 0.0f;
    if (firstPass_[VerticalPass]) {
        firstPass_[VerticalPass] = false;
        law.verticalError = law.verticalLag1 = law.verticalLag2 = law.verticalLag3 = 0.0f;
        law.verticalIntegrator = law.verticalOutput = 0.0f;
    }
    if (Disengage(ACLS, limit, 16.0f, override)) return 0.0f;
    // The error is negated here, so a positive verticalError_ drives the output negative.
    float v1 = euler_lag(-verticalError_, 4.7259f, dt, law.verticalError);
    float rate = Rate(v1, law.verticalError, dt);
    float d = 0.00357f * v1;
    float u = 0.6f * rate;
    float l1 = euler_lag(rate, 9.461f, dt, law.verticalLag1);
    float l2 = euler_lag(l1, 9.461f, dt, law.verticalLag2);
    float l3 = 0.5549f * euler_lag(l2, 6.4809f, dt, law.verticalLag3 / 0.5549f);
    // Inside 2500 the error counts double and the direct rate half. With v1 = 10, u = 4 and l3 =
    // 2, s goes from 16 to 24.
    float s = dme_ < 2500.0f ? l3 + 2.0f * v1 + 0.5f * u : l3 + u + v1;
    law.verticalIntegrator = Clamp(law.verticalIntegrator + d * dt, 15.0f);
    float p = Clamp(0.2122f * s, 20.0f);
    float f = euler_lag(p + law.verticalIntegrator, 12.7877f, dt, law.verticalOutput);
    law.verticalOutput = f;
    law.verticalLag1 = l1;
    law.verticalLag2 = l2;
    law.verticalLag3 = l3;
    law.verticalError = v1;
    // The inputs to the last lag stay within 20 + 15 = 35, so the result stays within about 16.2
    // either way.
    return 0.4633f * Clamp(f, 40.0f);
}
