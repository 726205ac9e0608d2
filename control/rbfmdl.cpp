/*
 * Turns and moves an ActivePO within limits taken from its type's performance record. Attach finds
 * that record, and UpdateLimits then turns its rates into the largest changes allowed for one time
 * step. It has to run before the stepping methods, because they all use the stored time step or
 * the amounts derived from it. RespondAxes brings three angle errors toward zero through SolveAxis
 * and applies each change as a rotation, with the axis rates carried over between calls. Advance
 * moves the position by the current speed.
 */
#include "control/rbfmdl.h"

#include <algorithm>
#include <cmath>

#include "shell/propmgr.h"

namespace {

constexpr int kPerformanceOffset = 960;
constexpr int kBands = 4;
// SolveAxis settles within a handful of passes; the cap only guards
// against data that would keep it going.
constexpr int kMaxSolvePasses = 16;

double Sign(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// e + w t + a t^2 / 2 and w + a t, the rate limited to the axis.
void Integrate(double& e, double& w, double a, double t, double limit) {
    if (t <= 0) return;
    // The error moves by the old rate before the rate changes. With e = -10, w = 2, a = 1 and t =
    // 2, e becomes -4 and w becomes 4. The limit holds the rate alone, not the distance covered in
    // this step.
    e += w * t + 0.5 * a * t * t;
    w = std::clamp(w + a * t, -limit, limit);
}

}  // namespace

void RbfMdl::Attach(ActivePO* orient, uint16_t type, float performanceFactor) {
    positionOrient_ = orient;
    objectType_ = type;
    performanceFactor_ = performanceFactor;
    performance_ = nullptr;
    minimumSpeed_ = maximumSpeed_ = 0.0f;
    PropertyManager* properties = PropertyManager::Instance();
    const ObjectProperty* record = properties ? properties->Get(type) : nullptr;
    // The size is checked before the cast so that the whole block lies inside the record. The
    // pointer refers into the record and copies nothing, so the record must outlive its use here.
    // If it is missing or too short, the rates and speed limits are zero.
    if (record && record->RecordSize() >= kPerformanceOffset + int(sizeof(AircraftPerformance))) {
        performance_ = reinterpret_cast<const AircraftPerformance*>(record->Record() + kPerformanceOffset);
        minimumSpeed_ = static_cast<float>(performance_->minimumSpeed);
        maximumSpeed_ = static_cast<float>(std::max(performance_->topSpeedA, performance_->topSpeedB));
    }
    UpdateLimits(0.0, false);
}

float RbfMdl::Speed() const { return positionOrient_ ? positionOrient_->GetAuxA() : 0.0f; }

// Reads performance_ without a test, so the caller must have checked it. Between two bands the
// rate is interpolated: with 10 at speed 200 and 20 at 300, a speed of 250 gives 15.
float RbfMdl::BandPitchRate(float v) const {
    const auto& band = performance_->rates;
    if (v < band[0].speed) return band[0].rate;
    if (v >= band[kBands - 1].speed) return band[kBands - 1].rate;
    // Only a band of positive width holds v, so equal band speeds never
    // divide by zero; with bands out of order the last one at or below v
    // gives its rate.
    for (int k = 0; k + 1 < kBands; ++k) {
        const float low = band[k].speed, high = band[k + 1].speed;
        if (v >= low && v < high) return band[k].rate + (band[k + 1].rate - band[k].rate) * (v - low) / (high - low);
    }
    for (int k = kBands - 1; k >= 0; --k)
        if (v >= band[k].speed) return band[k].rate;
    return band[0].rate;
}

void RbfMdl::UpdateLimits(double dt, bool noFloor) {
    timeStep_ = static_cast<float>(dt);
    const float rate = performance_ ? BandPitchRate(Speed()) : 0.0f;
    pitchStep_ = rate * timeStep_;
    scaledPitchStep_ = pitchStep_ * performanceFactor_;
    rateStep_ = (performance_ ? performance_->ratePerSecond : 0.0f) * timeStep_;
    scaledRateStep_ = rateStep_ * performanceFactor_;
    // The heading step depends on time alone and takes no performance factor, unlike the scaled
    // pitch and rate steps.
    headingTurnStep_ = kHeadingTurnRate * timeStep_;
    UpdateSpeedLimits(dt, noFloor);
}

void RbfMdl::UpdateSpeedLimits(double dt, bool noFloor) {
    const float v = Speed();
    Mat3x3 m;
    if (positionOrient_) positionOrient_->GetMatrix(m);
    // Positive with the nose below the horizon.
    const float e = -m.m[0][2];
    const float t = static_cast<float>(dt);
    const float acceleration = performance_ ? static_cast<float>(performance_->acceleration) : 0.0f;
    const float deceleration = performance_ ? static_cast<float>(performance_->deceleration) : 0.0f;
    const float high = maximumSpeed_ * (1.0f + e);
    // In a climb the lower limit falls twice as fast as the upper: at e = -0.25 they are 0.5 and
    // 0.75 of the level values.
    const float low = e >= 0 ? minimumSpeed_ * (1.0f + e) : minimumSpeed_ * (1.0f + 2.0f * e);
    const float g = kGravity * e * t;

    minimumNext_ = v - deceleration * t - g;
    if (!noFloor && minimumNext_ < low) minimumNext_ = low;
    if (e > 0) {
        maximumNext_ = std::min(v + acceleration * t + g, high);
        speedCap_ = maximumNext_;
    } else {
        // After a dive the cap decays while climbing and holds in level flight.
        maximumNext_ = v + acceleration * t;
        // Here g is zero or negative, so the cap sinks step by step but not below the limit for
        // this attitude. A cap of 900 with g = -5 and a limit of 800 becomes 895.
        speedCap_ = std::max(high, speedCap_ + g);
        maximumNext_ = std::min(maximumNext_, speedCap_);
    }
}

void RbfMdl::Advance() {
    if (!positionOrient_) return;
    const float d = Speed() * timeStep_;
    Vectort<float> step;
    // With no coupling the motion follows the first row of the orientation matrix, otherwise the
    // velocity vector.
    if (Coupling() == 0) {
        Mat3x3 m;
        step = positionOrient_->GetMatrix(m).Row(0);
    } else {
        step = positionOrient_->GetVelocity();
    }
    WOPosition& p = positionOrient_->Position();
    p.x = Fint::FromRaw(p.x.Raw() + Fint(double(step.x) * d).Raw());
    p.y = Fint::FromRaw(p.y.Raw() + Fint(double(step.y) * d).Raw());
    p.z = Fint::FromRaw(p.z.Raw() + Fint(double(step.z) * d).Raw());
}

// Drives the error e to zero within the time t, where w is its rate. Opposite signs mean the error
// is shrinking. Each pass uses up part of t or finishes, so a stop followed by a new start fits
// into one call.
void RbfMdl::SolveAxis(double& e, double& w, const Axis& axis, double t) {
    const double limit = axis.rateLimit;
    for (int pass = 0; pass < kMaxSolvePasses && t > 0; ++pass) {
        if (w == 0 && e == 0) return;
        // Along accelerations push the way the axis turns (toward the target
        // from rest); braking ones push against it, softer while the error
        // already shrinks.
        double c1, c2, d2;
        const bool grows = w != 0 && Sign(w) * Sign(e) >= 0;
        if (w != 0) {
            const double s = Sign(w), brake = grows ? 1.0 : axis.brakingFactor;
            c1 = s * axis.accelerationC;
            c2 = -s * axis.accelerationC * brake;
            d2 = -s * axis.accelerationD * brake;
        } else {
            const double s = -Sign(e);
            c1 = s * axis.accelerationC;
            c2 = -s * axis.accelerationC * axis.brakingFactor;
            d2 = -s * axis.accelerationD * axis.brakingFactor;
        }

        if (grows) {
            // Moving away from the target, the rate must first reach zero: w = 4 with c2 = -2
            // takes 2. Any time left goes to the next pass, which starts from rest.
            const double stop = -w / c2;
            if (stop >= t) {
                Integrate(e, w, c2, t, limit);
                return;
            }
            Integrate(e, w, c2, stop, limit);
            w = 0;
            t -= stop;
            continue;
        }
        if (w != 0) {
            // Shrinking: e and w have opposite signs, so e is not 0 here.
            const double b = w * w / (2.0 * e);
            // The braking available is too weak to stop on the target, so it brakes fully past it,
            // and a later pass comes back from rest.
            if (std::fabs(c2) < std::fabs(b)) {
                const double stop = -w / c2;
                if (stop <= t) {
                    Integrate(e, w, c2, stop, limit);
                    w = 0;
                    t -= stop;
                    continue;
                }
                Integrate(e, w, c2, t, limit);
                return;
            }
            const double arrival = -w / b;
            if (arrival <= t) {
                e = w = 0;
                return;
            }
            // Once the braking needed reaches the gentler value d2, braking begins. Below that
            // there is still room to speed up.
            if (std::fabs(d2) <= std::fabs(b)) {
                Integrate(e, w, b, t, limit);
                return;
            }
        }

        // At rest, or closing with braking in hand.
        const double e0 = e, w0 = w;
        // A trial: accelerate for the whole time and keep the result only if braking can still
        // stop on the target. Otherwise the saved state is restored and a slower course is tried.
        Integrate(e, w, c1, t, limit);
        if (e * e0 <= 0) {
            e = w = 0;
            return;
        }
        if (std::fabs(c2) >= std::fabs(w * w / (2.0 * e))) return;
        e = e0;
        w = w0;
        if (w == 0) {
            // From rest it speeds up gently for half the time, and the coasting below uses the
            // other half.
            Integrate(e, w, -d2, t / 2, limit);
            t /= 2;
        }
        const double ec = e;
        e += w * t;
        if (e * ec > 0 && std::fabs(c2) >= std::fabs(w * w / (2.0 * e))) return;
        e = ec;
        if (e * w >= 0) {
            // Not closing: nothing left to brake toward.
            e = w = 0;
            return;
        }
        // Brake with exactly what stops on the target.
        const double b = w * w / (2.0 * e);
        if (-w / b <= t)
            e = w = 0;
        else
            Integrate(e, w, b, t, limit);
        return;
    }
}

void RbfMdl::RespondAxes(double& rollError, double& pitchError, double& yawError) {
    const double t = timeStep_;
    double before = yawError;
    SolveAxis(yawError, yawRate_, kYaw, t);
    // The drop in the error is the angle to turn: from 10 to 7 turns by 3. The order yaw, pitch,
    // roll matters, since each rotation acts on the matrix left by the one before.
    YawBy(before - yawError);
    before = pitchError;
    SolveAxis(pitchError, pitchRate_, kPitch, t);
    PitchBy(before - pitchError);
    before = rollError;
    SolveAxis(rollError, rollRate_, kRoll, t);
    RollBy(before - rollError);
}

void RbfMdl::PitchAndRollStep(float& amount, float ratio) {
    // Only the upper side is limited, so the amount is expected not to be negative. With a step of
    // 2, an amount of 5 and a ratio of 0.5 it pitches 2, rolls 1 and leaves 3.
    const float step = std::min(scaledPitchStep_, amount);
    PitchBy(step);
    amount -= step;
    RollBy(double(step) * ratio);
}

void RbfMdl::TurnStep(float& amount, float scale) {
    const float limit = headingTurnStep_ * scale;
    // Limits both directions and keeps the sign: -5 with a limit of 3 turns -3 and leaves -2.
    const float step = std::fabs(amount) <= limit ? amount : std::copysign(limit, amount);
    Rotate(&Mat3x3::PostRotateZ, -double(step));
    amount -= step;
}

void RbfMdl::Rotate(void (Mat3x3::*rotation)(double), double angle) {
    // A zero angle returns early and leaves the matrix unwritten.
    if (!positionOrient_ || angle == 0) return;
    Mat3x3 m;
    positionOrient_->GetMatrix(m);
    (m.*rotation)(angle);
    positionOrient_->SetMatrix(m);
}

void RbfMdl::RollBy(double angle) { Rotate(&Mat3x3::PreRotateX, angle); }
void RbfMdl::PitchBy(double angle) { Rotate(&Mat3x3::PreRotateY, angle); }
void RbfMdl::YawBy(double angle) { Rotate(&Mat3x3::PreRotateZ, angle); }
