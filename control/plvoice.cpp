// The cockpit's voice warnings.
#include <cmath>

#include "control/playerctl.h"
#include "control/playerseam.h"
#include "world/lso.h"

namespace {

constexpr int kWarningIds[PlayerControl::kWarnings] = {24822, 24821, 24817, 24818, 24819,
                                                       24814, 24812, 24816, 24813};
constexpr int kVoiceChannel = -4;
constexpr int kWarningGap = 3000;   // ms between any two warnings
constexpr int kWarningHold = 6000;  // ms before the same warning again
constexpr int kFireHold = 6300;
constexpr int32_t kSlowLowHeight = 419948;  // 500 x 3.28084 x 256
constexpr int32_t kLowHeight = 25600;       // 100 m

}  // namespace

float PlayerControl::TimeToGround(Fint heightAboveGround, float verticalSpeed) {
    // Level or climbing flight never reaches the ground.
    const double metresPerSecond = double(verticalSpeed) * 0.3048;
    if (!(metresPerSecond < 0.0)) return 0.0f;
    const double raw = -double(heightAboveGround.Raw()) / metresPerSecond;
    if (!(raw < 2147483647.0)) return 0.0f;
    return static_cast<float>(static_cast<int32_t>(raw)) / 256.0f;
}

void PlayerControl::VoiceWarnings(int now) {
    WarningInputs in;
    in.heightAboveGround = heightAboveGround_;
    if (model_) {
        in.verticalSpeed = model_->VerticalSpeed();
        in.knots = model_->SpeedKnots();
    }
    in.lsoEngaged = LSO::Engaged();
    in.engineFire[0] = switches_[kLeftEngineFire];
    in.engineFire[1] = switches_[kRightEngineFire];
    in.fuel = fuel_;
    in.bingo = bingoFuel_;
    in.onDeck = onDeck_;
    in.gearDown = input_.GearDown();
    VoiceWarnings(now, in);
}

void PlayerControl::VoiceWarnings(int now, const WarningInputs& in) {
    bool given = false;
    // Gives warning w when its condition holds; a cleared reset condition
    // lets it come twice more.
    auto check = [&](int w, bool condition, bool reset) {
        given = false;
        if (reset) warningCounts_[w] = 0;
        if (!condition || warningCounts_[w] >= 2 || now <= warningClock_ || now <= warningHold_[w]) return;
        playerseam::Player().Say(kVoiceChannel, owner_, kWarningIds[w]);
        warningClock_ = now + kWarningGap;
        warningHold_[w] = now + (w == kWarnFire1 ? kFireHold : kWarningHold);
        ++warningCounts_[w];
        given = true;
    };
    const float t = TimeToGround(in.heightAboveGround, in.verticalSpeed);
    const bool nearGround = t > 0.0f && t < 3.0f;
    check(kWarnGround, nearGround, !nearGround);
    const bool sinking = !nearGround && in.lsoEngaged && in.verticalSpeed * 60.0f < -1500.0f;
    check(kWarnSink, sinking, !sinking);
    check(kWarnFire1, in.engineFire[0], !in.engineFire[0]);
    check(kWarnFire2, in.engineFire[1], !in.engineFire[1]);
    check(kWarnFuelLow, in.fuel < 1500, false);
    const bool fuelLowGiven = given;
    check(kWarnBingo, in.fuel <= in.bingo && !fuelLowGiven, false);
    const bool flying = !in.onDeck && !in.gearDown;
    check(kWarnSlow, in.knots < 130.0f && flying, in.knots >= 130.0f);
    const bool slowLow = in.knots < 150.0f && in.heightAboveGround.Raw() < kSlowLowHeight;
    check(kWarnSlowLow, slowLow && flying, !slowLow);
    const bool low = (in.heightAboveGround.Raw() & ~0xFF) < kLowHeight;
    check(kWarnLow, low && flying, !low);
}
