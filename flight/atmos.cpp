// The air around the aircraft, its Mach number and calibrated airspeed, and
// the engine instrument values.
#include <algorithm>
#include <cmath>

#include "flight/flightmodel.h"

namespace {

// Columns: values 0, 1 and 4 to 12 of an EngineState. Rows 0-11 by the
// engine's throttle command in tens of percent, row 12 for an engine that
// is switched off.
constexpr int kEngineRows = 13;
constexpr int kEngineOffRow = 12;
constexpr float kEngineTable[kEngineRows][11] = {
    {35, 65, 75, 31, 404, 60, 0.1f, 53, 1.02f, 40, 29.8f},
    {42, 68, 67, 29, 432, 66, 0.186f, 52, 1.05f, 62, 32.6f},
    {48, 71, 59, 27, 460, 72, 0.272f, 52, 1.31f, 84, 35.4f},
    {55, 74, 51, 25, 487, 78, 0.358f, 53, 1.53f, 106, 38.2f},
    {62, 78, 43, 22, 515, 84, 0.444f, 53, 1.72f, 128, 40.9f},
    {68, 81, 35, 20, 543, 90, 0.53f, 52, 1.89f, 150, 43.7f},
    {75, 84, 27, 18, 571, 96, 0.616f, 51, 2.03f, 172, 46.5f},
    {81, 87, 19, 16, 598, 102, 0.702f, 52, 2.16f, 194, 49.3f},
    {88, 90, 11, 16, 617, 102, 0.7f, 51, 2.3f, 196, 49.3f},
    {95, 93, 9, 14, 653, 108, 0.786f, 52, 2.37f, 224, 52.1f},
    {99, 96, 8, 12, 690, 114, 0.872f, 50, 2.53f, 252, 54.9f},
    {101, 97, 82, 21, 811, 124, 1.1f, 51, 2.8f, 357, 87.6f},
    {0, 0, 100, 31, 31, 0, 0, 53, 0, 0, 0},
};

// Above this the temperature ratio of the formulas turns negative; the air
// there is as good as none.
constexpr double kAtmosphereCeiling = 140000.0;

int EngineRow(bool on, int command) {
    if (!on) return kEngineOffRow;
    if (command < 0) return 0;
    return std::min(command / 10, 11);
}

void FillEngine(EngineState& state, int row, int command, float fuelFlow) {
    const float* values = kEngineTable[row];
    state.value[EngineState::N1] = values[0];
    state.value[EngineState::N2] = values[1];
    state.value[EngineState::Thrust] = static_cast<float>(command);
    state.value[EngineState::FuelFlow] = fuelFlow;
    for (int i = EngineState::Nozzle; i < EngineState::Count; ++i) state.value[i] = values[i - 2];
}

// A throttle command as a whole number; nonsense values stay in range.
int WholeCommand(float command) {
    if (!(command == command)) return 0;
    return static_cast<int>(std::clamp(command, -1000.0f, 1000.0f));
}

}  // namespace

void KvFlightModel::ComputeAtmoState() {
    double h = std::min(double{altitude_}, kAtmosphereCeiling);
    double theta = 1.0 - 7.03e-6 * h;
    temperature_ = static_cast<float>(h < 35000.0 ? 519.0 * theta : 390.0);
    pressureRatio_ = static_cast<float>(h < 36000.0 ? std::pow(1.0 - 6.875e-6 * h, 5.2561)
                                                    : 0.2234 * std::exp(-4.806144174712953e-5 * (h - 36089.0)));
    density_ = static_cast<float>(SeaLevelDensity * std::pow(theta, 4.14));
}

float KvFlightModel::SpeedMach() const {
    float soundSpeed = std::sqrt(temperature_ * 2402.4f);
    return soundSpeed != 0.0f ? speed_ / soundSpeed : 0.0f;
}

float KvFlightModel::CalibratedAirSpeed() const {
    double q = 0.5 * density_ * double{speed_} * speed_;
    double c = std::pow(q * 0.00047254512805972975 + 1.0, 0.2857143);
    return static_cast<float>((1.0 + 0.12 * SpeedMach()) * SeaLevelSpeedOfSound * std::sqrt(5.0 * (c - 1.0)));
}

void KvFlightModel::GetEngineStats(EngineState& left, EngineState& right) const {
    int leftCommand = WholeCommand(ThrottleCommandL());
    int rightCommand = WholeCommand(ThrottleCommandR());
    bool leftOn = controls_ && controls_->LeftEngineEngaged();
    bool rightOn = controls_ && controls_->RightEngineEngaged();
    FillEngine(left, EngineRow(leftOn, leftCommand), leftCommand, leftFuelFlow_);
    FillEngine(right, EngineRow(rightOn, rightCommand), rightCommand, rightFuelFlow_);
}
