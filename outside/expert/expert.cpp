#include "outside/expert/expert.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr JetParams kExpert = {
    .inducedDrag = 0.12f,
    .maxLoadFactor = 7.5f,
    .minLoadFactor = -3.0f,
    .alphaLimit = 30.0f,
    .alphaMax = 55.0f,
    .maxRollRate = 3.5f,
    .rollQBar = 250.0f,
    .maxPitchRate = 0.6f,
    .alphaLag = 0.3f,
    .rollLag = 0.35f,
    .bankCompensation = false,
    .pathHoldBank = 30.0f,
    .maxSinkRate = 25.0f,
};

constexpr float kDegrees = 57.29578f;
constexpr float kFadeAlpha = 25.0f;       // degrees where lateral control starts to fade
constexpr float kFadeSpan = 15.0f;        // degrees over which it fades
constexpr float kDepartureAlpha = 34.0f;  // degrees
constexpr float kSlice = 0.05f;           // yaw rate (rad/s) per degree past the departure
constexpr float kRudderYaw = 0.6f;        // rad/s of full rudder once departed
constexpr float kSpinYawRate = 0.7f;      // rad/s that carry a departure into a spin
constexpr float kSpinOnset = 1.5f;        // seconds
constexpr float kSpinAlpha = 60.0f / kDegrees;
constexpr float kSpinYaw = 1.2f;   // rad/s
constexpr float kSpinRoll = 0.6f;  // rad/s
constexpr float kRecovery = 3.0f;  // seconds of anti-spin controls

}  // namespace

ExpertMdl::ExpertMdl(FlightModelOwner* owner, float x, float y, float z, float dx, float dy, float dz, float speed,
                     float throttle, float fuel)
    : JetMdl(kExpert, owner, x, y, z, dx, dy, dz, speed, throttle, fuel) {
    Reset();
}

void ExpertMdl::Reset() {
    JetMdl::Reset();
    spinning_ = false;
    spinDirection_ = 0.0f;
    spinOnset_ = recovery_ = 0.0f;
}

void ExpertMdl::HighAlpha(float dt, Commands& commands) {
    float alpha = Alpha() * kDegrees;
    if (alpha > kFadeAlpha) commands.rollRate *= std::max(0.1f, 1.0f - (alpha - kFadeAlpha) / kFadeSpan);
    if (!Airborne()) {
        spinning_ = false;
        spinOnset_ = 0.0f;
        return;
    }
    if (!spinning_) {
        if (alpha <= kDepartureAlpha) {
            spinOnset_ = std::max(spinOnset_ - dt, 0.0f);
            return;
        }
        // Departed: the nose slices away to the side it already moves to.
        float side = RollRate() + YawRate() >= 0.0f ? 1.0f : -1.0f;
        commands.yawRate += side * (alpha - kDepartureAlpha) * kSlice + RudderCommand() * kRudderYaw;
        commands.holdSideslip = false;
        spinOnset_ = std::fabs(YawRate()) > kSpinYawRate ? spinOnset_ + dt : std::max(spinOnset_ - dt, 0.0f);
        if (spinOnset_ < kSpinOnset) return;
        spinning_ = true;
        spinDirection_ = YawRate() > 0.0f ? 1.0f : -1.0f;
        recovery_ = 0.0f;
    }
    // Recovery: stick into the spin and not pulling, held for a while.
    bool antiSpin = AilCommand() * spinDirection_ > 0.5f && StabCommand() >= 0.0f;
    recovery_ = antiSpin ? recovery_ + dt : 0.0f;
    if (recovery_ >= kRecovery) {
        spinning_ = false;
        spinOnset_ = 0.0f;
        return;
    }
    commands.alpha = kSpinAlpha;
    commands.yawRate = spinDirection_ * kSpinYaw;
    commands.rollRate = spinDirection_ * kSpinRoll;
    commands.holdSideslip = false;
}
