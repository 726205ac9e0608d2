/*
 * Carries the state shared by the player's flight models through each frame. Execute shapes the
 * pilot's input, lets the derived model's Move advance the state, moves the air brake, reports
 * position and orientation in world axes, and settles the fuel last. Attitude is kept as three
 * axes, of which right_ is derived from the other two by SetWorldOrient. Controls and owner may be
 * null, so the code here checks them before use.
 */
#include "flight/flightmodel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Metres to the raw 1/256 units of a world position, truncated; values
// outside 32 bits are pinned to the edge instead of overflowing.
Fint ToRaw(double metres) {
    // Truncation goes toward zero: 1.5 m gives 384, and -0.001 m gives 0.
    double raw = std::trunc(metres * 256.0);
    // NaN fails comparison with itself; clamp would let it through, and casting it to an integer
    // is undefined.
    if (!(raw == raw)) raw = 0.0;
    raw = std::clamp(raw, double{std::numeric_limits<int32_t>::min()}, double{std::numeric_limits<int32_t>::max()});
    return Fint::FromRaw(static_cast<int32_t>(raw));
}

}  // namespace

void FlightModel::SetControls(ControlInput* controls) {
    controls_ = controls;
    if (!controls) return;
    // Cubing keeps the sign and softens small inputs: 0.5 becomes 0.125. The result overwrites the
    // input, so a second call on the same values would cube them again; the stick must be set
    // afresh before each call.
    auto shape = [](float v) { return std::fabs(v) >= 0.1f ? v * v * v : 0.0f; };
    controls->SetAil(shape(controls->Ail()));
    controls->SetStab(shape(controls->Stab()));
    if (std::fabs(controls->Rudder()) < 0.05f) controls->SetRudder(0.0f);
    // Only a retracted brake snaps home: an extending one starts below the
    // dead band at ordinary frame rates.
    if (!controls->AirBrakeEngaged() && std::fabs(controls->AirBrakePos()) < 0.05f) controls->SetAirBrakePos(0.0f);
}

KvFlightModel::KvFlightModel(FlightModelOwner* owner, float x, float y, float z, float dx, float dy, float, float speed,
                             float, float fuel)
    : FlightModel(owner) {
    position_ = {x * FeetPerMeter, -(y * FeetPerMeter), -(z * FeetPerMeter)};
    altitude_ = z * FeetPerMeter;
    // Level, with the heading of the given direction (north without one).
    forward_ = Vectort<float>(dx, -dy, 0.0f).Normalized();
    if (forward_.Length() == 0.0f) forward_ = {1.0f, 0.0f, 0.0f};
    SetWorldOrient();
    flightPath_ = forward_;
    speed_ = speed * FeetPerMeter;
    // Reset reads speed_, so the speed must be set first. No controls are attached yet, so the
    // gear, engine and brake switches are not touched here.
    KvFlightModel::Reset();
    // Whole units only: 100.7 becomes 100, while zero, negative or NaN fuel becomes 0.
    float whole = fuel > 0.0f ? std::trunc(std::min(fuel, 4.0e9f)) : 0.0f;
    ResetFuel(whole);
}

void KvFlightModel::Reset() {
    // Speed alone decides between an airborne start and one standing on the runway.
    bool moving = speed_ > 0.0f;
    airborne_ = moving;
    flightMode_ = moving ? 2 : 0;
    onRunway_ = !moving;
    startedOnGround_ = !moving;
    onWire_ = false;
    onCatapult_ = false;
    if (controls_) {
        controls_->SetGearDown(!moving);
        controls_->SetRightEngineEngaged(true);
        controls_->SetLeftEngineEngaged(true);
        controls_->SetWheelBrakeEngaged(!moving);
    }
    overRunway_ = false;
    // Damage still present in the controls will count as new in the next DumpFuel.
    worstFuelCellDamage_ = 0;
}

int KvFlightModel::GearState() const { return controls_ && controls_->GearDown() ? 1 : 0; }

int KvFlightModel::FlapState() const { return controls_ ? static_cast<int>(controls_->Flap()) : 0; }

float KvFlightModel::PosAirbrake() const { return controls_ ? controls_->AirBrakePos() : 0.0f; }

void KvFlightModel::SetPosition(float x, float y, float z) {
    SetPositionFeet({x * FeetPerMeter, -(y * FeetPerMeter), -(z * FeetPerMeter)});
}

void KvFlightModel::SetPositionFeet(const Vectort<double>& feet) {
    // The order matters: WorldPosition reads position_, ComputeAtmoState reads altitude_, and
    // SpeedMach reads the temperature that ComputeAtmoState sets.
    position_ = feet;
    altitude_ = static_cast<float>(-feet.z);
    // Without an owner the ground is taken to be at height 0.
    float ground = owner_ ? owner_->GroundHeightAt(WorldPosition()) : 0.0f;
    heightAboveGround_ = altitude_ - ground * FeetPerMeter;
    ComputeAtmoState();
    mach_ = SpeedMach();
}

WOPosition KvFlightModel::WorldPosition() const {
    return {ToRaw(position_.x * MetersPerFoot), ToRaw(-position_.y * MetersPerFoot), ToRaw(-position_.z * MetersPerFoot)};
}

void KvFlightModel::SetThrottle(float throttle) {
    if (controls_) controls_->SetPercentThrust(throttle);
}

void KvFlightModel::Execute(float dt, ControlInput* controls, AutoPilotInput* autopilot, Vectort<float>& position,
                            Mat3x3& orientation) {
    SetControls(controls);
    autopilot_ = autopilot;
    Move(dt);
    ComputeAirbrakeControlScheduling(dt);
    position = {static_cast<float>(position_.x * MetersPerFoot), static_cast<float>(-position_.y * MetersPerFoot),
                static_cast<float>(-position_.z * MetersPerFoot)};
    orientation = worldOrient_;
    // Runs after Move, so engines stopped here for lack of fuel were not yet stopped by it during
    // this frame's Move.
    DumpFuel(dt);
}

// The brake travels at its rate and stops at the target rather than
// passing it and swinging back on the next frame.
void KvFlightModel::ComputeAirbrakeControlScheduling(float dt) {
    if (!controls_) return;
    float target = controls_->AirBrakeEngaged() ? 1.0f : 0.0f;
    float position = controls_->AirBrakePos();
    if (std::fabs(position - target) <= 0.01f) return;
    // At 0.02 s a frame the step is 0.025, and full travel takes 0.8 s. A negative dt counts as
    // zero.
    float step = _BRAKE_RATE * std::max(dt, 0.0f);
    position = position < target ? std::min(position + step, target) : std::max(position - step, target);
    controls_->SetAirBrakePos(position);
}

void KvFlightModel::ResetFuel(float amount) {
    // Equal values mean that nothing leaks and the next FuelDecrement starts from zero.
    fuel_ = usableFuel_ = fuelAtDecrement_ = amount;
    rightFuelFlow_ = leftFuelFlow_ = 0.0f;
}

float KvFlightModel::FuelDecrement() {
    float used = fuelAtDecrement_ - fuel_;
    fuelAtDecrement_ = fuel_;
    return used;
}

// A damaged cell leaks down to what it can still hold; dumping empties the
// tanks; without fuel the engines stop.
void KvFlightModel::DumpFuel(float dt) {
    constexpr float rate = 33.0f;  // units per second
    // Only damage worse than the worst so far lowers the limit, which is taken from the fuel left
    // at that moment: 40 percent damage with 1000 units aboard leaves 600 usable.
    if (controls_ && controls_->DamageFuelCells() > worstFuelCellDamage_) {
        worstFuelCellDamage_ = controls_->DamageFuelCells();
        usableFuel_ = (1.0f - 0.01f * static_cast<float>(worstFuelCellDamage_)) * fuel_;
    }
    // Comes after the damage check, so damage is still recorded, but neither draining nor the
    // engine cutoff below happens.
    if (unlimitedFuel_) return;
    bool leaking = fuel_ > usableFuel_;
    // Leaking and dumping add up: both together drain 66 units per second.
    float factor = (leaking ? 1.0f : 0.0f) + (dumpingFuel_ ? 1.0f : 0.0f);
    if (fuel_ > 0.0f && factor > 0.0f) {
        float after = fuel_ - std::max(dt, 0.0f) * factor * rate;
        // A leak alone stops at the usable amount; dumping may go below it.
        fuel_ = dumpingFuel_ ? after : std::max(after, usableFuel_);
    }
    if (fuel_ <= 0.0f) {
        fuel_ = 0.0f;
        // Repeated on every call with empty tanks, so an engine switched back on is stopped again.
        if (controls_) {
            controls_->SetRightEngineEngaged(false);
            controls_->SetLeftEngineEngaged(false);
            controls_->SetAfterburnerEngaged(false);
        }
    }
}

Vectort<float> KvFlightModel::Pos() const {
    return {static_cast<float>(position_.x), static_cast<float>(position_.y), static_cast<float>(position_.z)};
}

Vectort<float> KvFlightModel::WorldDir() const { return {forward_.x, -forward_.y, -forward_.z}; }

// The third axis points down, so up is its negative; converting to world axes flips y and z back,
// leaving only x negated.
Vectort<float> KvFlightModel::WorldUp() const { return {-third_.x, third_.y, third_.z}; }

bool KvFlightModel::AirBrakes() const { return controls_ && controls_->AirBrakeEngaged(); }
bool KvFlightModel::WheelBrakes() const { return controls_ && controls_->WheelBrakeEngaged(); }
bool KvFlightModel::BayDoors() const { return controls_ && controls_->BayDoorsOpen(); }

// Rodrigues' rotation formula; the axis must have unit length, or v is scaled as well.
void KvFlightModel::Rotate(Vectort<float>& v, const Vectort<float>& axis, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    Vectort<float> k = Cross(axis, v);
    float along = axis.Dot(v) * (1.0f - c);
    v = {v.x * c + k.x * s + axis.x * along, v.y * c + k.y * s + axis.y * along, v.z * c + k.z * s + axis.z * along};
}

void KvFlightModel::Pitch(float angle, bool recompute) {
    float c = std::cos(angle), s = std::sin(angle);
    // Keeps the old forward axis, which third_ still needs after forward_ is overwritten.
    Vectort<float> f = forward_;
    forward_ = f * c - third_ * s;
    third_ = third_ * c + f * s;
    if (recompute) SetWorldOrient();
}

// Without recompute, right_ and worldOrient_ stay as they were, so a series of turns must end with
// SetWorldOrient.
void KvFlightModel::Roll(float angle, bool recompute) {
    third_ = third_ * std::cos(angle) - right_ * std::sin(angle);
    if (recompute) SetWorldOrient();
}

void KvFlightModel::Yaw(float angle, bool recompute) {
    // Reads right_, which must be current, for instance after a roll.
    forward_ = forward_ * std::cos(angle) + right_ * std::sin(angle);
    if (recompute) SetWorldOrient();
}

void KvFlightModel::SetWorldOrient() {
    // The operand order sets the sign: level and facing north, (0,0,1) cross (1,0,0) gives
    // (0,1,0), east.
    right_ = Cross(third_, forward_);
    worldOrient_ = Mat3x3(forward_.x, -forward_.y, -forward_.z, right_.x, -right_.y, -right_.z, third_.x, -third_.y,
                          -third_.z);
}
