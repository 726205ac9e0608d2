// The light flight model of AI aircraft. Once per frame the controller
// refreshes its speed envelope and rate limits from the type's performance
// record, the autopilot asks for heading, pitch and roll changes through the
// step operations, and the model turns the aircraft's frame and moves it.
// The frame's auxiliary value A is the aircraft's speed in metres per second.
#pragma once

#include <cstdint>

#include "flight/flightmodel.h"

struct AircraftPerformance;

class RbfMdl : public FlightModel {
public:
    // One rotation axis of the frame and how quickly it may be turned.
    struct Axis {
        double accelerationC;  // the firm acceleration, radians per second squared
        double accelerationD;  // the gentle one
        double brakingFactor;  // braking while the error already shrinks
        double rateLimit;      // radians per second
    };
    static constexpr Axis kRoll{5.0, 3.75, 0.4, 12.5655};
    static constexpr Axis kPitch{3.0, 2.25, 0.4, 0.43};
    static constexpr Axis kYaw{2.0, 1.5, 0.4, 0.001};
    static constexpr float kHeadingTurnRate = 0.052f;  // radians per second
    static constexpr float kGravity = 9.8f;

    RbfMdl() : FlightModel(nullptr) {}

    // Binds the model to the aircraft's frame and its type's record; the
    // limits are refreshed once with a time step of 0.
    void Attach(ActivePO* orient, uint16_t type, float performanceFactor);
    void SetPerformanceFactor(float factor) { performanceFactor_ = factor; }

    // Every frame before the autopilot runs. With noFloor the slowest speed
    // allowed next is not raised to the envelope's low edge.
    void UpdateLimits(double dt, bool noFloor);
    // Moves the position by one frame at the current speed.
    void Advance();
    // Turns the three axes toward zero error over the time step; each error
    // is reduced in place by what was turned this frame.
    void RespondAxes(double& rollError, double& pitchError, double& yawError);
    // Pitch by at most the scaled pitch step (taken from amount), roll by
    // that step times ratio.
    void PitchAndRollStep(float& amount, float ratio);
    // Heading about the world vertical by at most the heading-turn step
    // times scale (taken from amount).
    void TurnStep(float& amount, float scale);
    void RollBy(double angle);
    void PitchBy(double angle);
    void YawBy(double angle);

    // Drives error toward 0 with rate under the axis's accelerations over
    // time seconds, stopping early when it arrives.
    static void SolveAxis(double& error, double& rate, const Axis& axis, double time);

    float MinimumNextSpeed() const { return minimumNext_; }
    float MaximumNextSpeed() const { return maximumNext_; }
    float SpeedCap() const { return speedCap_; }
    float MinimumSpeed() const { return minimumSpeed_; }
    float MaximumSpeed() const { return maximumSpeed_; }
    float PitchStep() const { return pitchStep_; }
    float ScaledPitchStep() const { return scaledPitchStep_; }
    float RateStep() const { return rateStep_; }
    float ScaledRateStep() const { return scaledRateStep_; }
    float HeadingTurnStep() const { return headingTurnStep_; }
    float TimeStep() const { return timeStep_; }
    double RollRate() const { return rollRate_; }
    double PitchRate() const { return pitchRate_; }
    double YawRate() const { return yawRate_; }
    uint16_t ObjectType() const { return objectType_; }

private:
    void UpdateSpeedLimits(double dt, bool noFloor);
    float Speed() const;
    // The pitch rate of the speed bands at speed v.
    float BandPitchRate(float v) const;
    void Rotate(void (Mat3x3::*rotation)(double), double angle);

    float minimumNext_ = 0.0f;
    float maximumNext_ = 0.0f;
    float speedCap_ = 0.0f;
    double rollRate_ = 0.0;
    double pitchRate_ = 0.0;
    double yawRate_ = 0.0;
    float minimumSpeed_ = 0.0f;
    float maximumSpeed_ = 0.0f;
    uint16_t objectType_ = 0;
    float pitchStep_ = 0.0f;
    float scaledPitchStep_ = 0.0f;
    float rateStep_ = 0.0f;
    float scaledRateStep_ = 0.0f;
    float headingTurnStep_ = 0.0f;
    float performanceFactor_ = 1.0f;
    float timeStep_ = 0.0f;
    // The type's performance, inside the property database; null for a type
    // without one, which flies with every limit 0.
    const AircraftPerformance* performance_ = nullptr;
};
