#include "flight/jet.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "flight/tables.h"

namespace {

constexpr float kGravity = 32.174f;  // feet per second squared
constexpr float kDegrees = 57.29578f;
constexpr float kRadians = 1.0f / kDegrees;
constexpr float kMaxStep = 0.02f;    // seconds
constexpr float kLongestFrame = 10.0f;
constexpr float kMaxLiftAlpha = 36.0f;   // degrees, the top of the lift curve
constexpr float kMinAlpha = -12.0f;      // degrees
constexpr float kAirBrakeDrag = 0.06f;
constexpr float kAirframeDamageDrag = 0.0003f;  // per percent
constexpr float kSideForce = -0.8f;             // per radian of sideslip
constexpr float kSideslipLag = 0.3f;            // seconds
constexpr float kRudderSideslip = 8.0f * kRadians;
constexpr float kPathHoldTime = 3.0f;       // seconds to win back the held flight path
constexpr float kAutopilotPathTime = 2.5f;  // seconds to reach the autopilot's flight path
constexpr float kAutopilotMaxLoad = 3.0f;   // g
constexpr float kAutopilotBankTime = 1.0f;  // seconds to take out a bank error
constexpr float kGlideSlope = -3.5f;        // degrees
constexpr float kRotateRate = 3.0f * kRadians;
constexpr float kAutoRotate = 0.8f;  // share of the tail-strike pitch the nose comes up to by itself
constexpr float kEdgeDrop = 2.0f;    // feet of ground falling away that leave the aircraft in the air
constexpr float kBellyFriction = 0.5f;
constexpr float kWireMinDecel = 5.0f;  // feet per second squared
// Engine spool rates, percent per second.
constexpr float kSpoolUp = 30.0f;
constexpr float kSpoolDown = 45.0f;
constexpr float kAfterburnerLight = 60.0f;
constexpr float kWindDown = 20.0f;
constexpr float kAfterburner = 111.0f;
// Surface travel, degrees.
constexpr float kAileronTravel = 25.0f;
constexpr float kRudderTravel = 30.0f;
constexpr float kStabilatorTravel = 24.0f;
constexpr float kFlapTravel = 45.0f;
constexpr float kLeadingFlapTravel = 34.0f;

float Approach(float value, float target, float step) {
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

Vectort<float> Horizontal(const Vectort<float>& v) { return Vectort<float>(v.x, v.y, 0.0f).Normalized(); }

}  // namespace

JetMdl::JetMdl(const JetParams& params, FlightModelOwner* owner, float x, float y, float z, float dx, float dy,
               float dz, float speed, float throttle, float fuel)
    : KvFlightModel(owner, x, y, z, dx, dy, dz, speed, throttle, fuel),
      params_(params),
      startThrottle_(std::clamp(throttle, 0.0f, 1.0f)) {}

void JetMdl::Reset() {
    KvFlightModel::Reset();
    bool air = speed_ > 0.0f;
    gearPos_ = air ? 0.0f : 1.0f;
    ReadControls();
    flapPos_ = flapTarget_ = std::clamp(flapCommand_, 0.0f, 1.0f);
    float power = air ? std::clamp(controls_ ? throttle_ : startThrottle_, 0.0f, 1.0f) * 100.0f : 0.0f;
    for (Engine& engine : engines_) engine = {power, power, 0.0f, 0.0f};
    rollRate_ = pitchRate_ = yawRate_ = 0.0f;
    beta_ = 0.0f;
    groundPitch_ = 0.0f;
    catapultTravel_ = wireTravel_ = 0.0f;
    catapultLaunched_ = crashReported_ = false;
    previousModes_ = 0;
    pathHold_ = 0.0f;
    clearance_ = owner_ ? std::max(owner_->GroundHeight(), 0.0f) * FeetPerMeter : 0.0f;
    SetPositionFeet(position_);
    liftFactor_ = TableLookup(KCL_mach, mach_);
    deckRide_ = !air && owner_ && owner_->DeckQuery(WorldPosition());
    airborneBefore_ = airborne_;
    Vectort<float> heading = Horizontal(forward_);
    if (air) {
        // An air start is trimmed: level, nose up by the angle of attack of
        // one g.
        forward_ = heading;
        third_ = {0.0f, 0.0f, 1.0f};
        flightPath_ = heading;
        qbar_ = 0.5f * density_ * speed_ * speed_;
        alpha_ = AlphaFor(1.0f);
        Pitch(alpha_, true);
        gForce_ = 1.0f;
    } else {
        alpha_ = 0.0f;
        qbar_ = 0.0f;
        gForce_ = 1.0f;
        StickToRunway();
        PlaceOnGround(heading);
    }
}

void JetMdl::Move(float dt) { Advance(dt, kMaxStep); }

void JetMdl::Advance(float dt, float maxStep) {
    if (!(dt > 0.0f)) return;
    dt = std::min(dt, kLongestFrame);
    int steps = std::max(1, static_cast<int>(std::ceil(dt / maxStep)));
    float step = dt / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) Step(step);
}

void JetMdl::Step(float dt) {
    FollowOwnersContact();
    ReadControls();
    clearance_ = owner_ ? std::max(owner_->GroundHeight(), 0.0f) * FeetPerMeter : 0.0f;
    liftFactor_ = TableLookup(KCL_mach, mach_);
    ComputeGearControlScheduling(dt, gearCommand_ ? 1.0f : 0.0f);
    ComputeFlapScheduling(dt, flapCommand_);
    ComputeEngineState(dt);
    if (airborne_)
        AirStep(dt);
    else
        GroundStep(dt);
    ComputeFuelState(dt);
    previousModes_ = autopilot_ ? autopilot_->AutoPilotEngaged() : 0;
    airborneBefore_ = airborne_;
}

void JetMdl::FollowOwnersContact() {
    if (airborne_ == airborneBefore_) return;
    if (airborne_)
        LeaveGround(flightPath_, deckRide_ ? DeckVelocity() : Vectort<float>());
    else
        Touchdown(false);
    airborneBefore_ = airborne_;
}

void JetMdl::ReadControls() {
    if (!controls_) {
        ail_ = stab_ = rudder_ = flapCommand_ = 0.0f;
        throttle_ = startThrottle_;
        afterburner_ = wheelBrake_ = false;
        gearCommand_ = gearPos_ >= 0.5f;
        return;
    }
    ail_ = controls_->Ail();
    stab_ = controls_->Stab();
    rudder_ = controls_->Rudder();
    throttle_ = controls_->PercentThrust();
    flapCommand_ = controls_->Flap();
    afterburner_ = controls_->AfterburnerEngaged();
    gearCommand_ = controls_->GearDown();
    wheelBrake_ = controls_->WheelBrakeEngaged();
}

// ---- on the ground ----------------------------------------------------------

void JetMdl::GroundStep(float dt) {
    Vectort<float> heading = Horizontal(forward_);
    if (heading.Length() == 0.0f) heading = Horizontal(flightPath_);
    if (heading.Length() == 0.0f) heading = {1.0f, 0.0f, 0.0f};

    // Nosewheel steering at taxi speeds, the rudder above.
    yawRate_ = 0.0f;
    if (speed_ > 0.5f) {
        yawRate_ = rudder_ * (speed_ < 100.0f ? _NOSEWHEEL_TAXIRATE : _RUDDER_TAXIRATE) * kRadians;
        float c = std::cos(yawRate_ * dt), s = std::sin(yawRate_ * dt);
        heading = {heading.x * c - heading.y * s, heading.x * s + heading.y * c, 0.0f};
    }

    // Rotation: the pilot pulls the nose up once fast enough; after a
    // catapult shot, or too fast to stay down, it comes up by itself.
    float tailStrike = DAT[DatTailStrikePitch] * kRadians;
    float pitchTarget = 0.0f;
    if (speed_ > DAT[DatRotateSpeed]) {
        float want = std::clamp(-stab_ * 2.0f, 0.0f, 1.0f);
        if (catapultLaunched_ || !CheckRunwaySpeed()) want = std::max(want, kAutoRotate);
        pitchTarget = tailStrike * want;
    }
    float pitchBefore = groundPitch_;
    groundPitch_ = Approach(groundPitch_, pitchTarget, kRotateRate * dt);
    pitchRate_ = (groundPitch_ - pitchBefore) / dt;
    rollRate_ = 0.0f;

    float weight = Weight();
    float mass = weight / kGravity;
    float area = DAT[DatWingArea];
    alpha_ = groundPitch_;
    beta_ = 0.0f;
    // Only a ship has catapults. On a deck the roll is over the deck, and the
    // air over the wings is the deck's own motion on top of it.
    if (catapultHold_ || onCatapult_) deckRide_ = true;
    Vectort<float> deck = deckRide_ ? DeckVelocity() : Vectort<float>();
    float airspeed = (heading * speed_ + deck).Length();
    qbar_ = 0.5f * density_ * airspeed * airspeed;
    float cl = LiftCoefficient(alpha_ * kDegrees);
    float lift = qbar_ * area * cl;
    float drag = qbar_ * area * DragCoefficient(alpha_ * kDegrees, cl);
    float thrust = engines_[Left].thrust + engines_[Right].thrust;
    float normal = weight - lift - thrust * std::sin(groundPitch_);

    if (normal <= 0.0f && !catapultHold_ && !onCatapult_ && !onWire_) {
        LiftOff();
        SetState(2);
        OnRunway(false);
        catapultLaunched_ = false;
        pathHold_ = 0.0f;
        LeaveGround(heading, deck);
        return;
    }

    bool onWheels = gearPos_ >= 0.95f;
    float friction = onWheels ? DAT[DatRollingFriction] + (wheelBrake_ ? DAT[DatBrakeFriction] : 0.0f) : kBellyFriction;
    float resist = friction * std::max(normal, 0.0f);
    float drive = thrust * std::cos(groundPitch_) - drag;
    float accel = 0.0f;
    if (catapultHold_) {
        speed_ = 0.0f;
    } else if (onWire_) {
        // The wire pays out over its run-out whatever the engines do, and
        // holds the aircraft at its end.
        float remaining = DAT[DatWireRunout] - wireTravel_;
        if (remaining > 0.0f) {
            accel = -std::max(speed_ * speed_ / (2.0f * remaining), kWireMinDecel);
            speed_ = std::max(speed_ + accel * dt, 0.0f);
        } else {
            speed_ = 0.0f;
        }
    } else {
        if (onCatapult_) drive += DAT[DatCatapultAccel] * mass;
        if (speed_ <= 0.0f && drive <= resist) {
            speed_ = 0.0f;  // held by the brakes
        } else {
            accel = (drive - resist) / mass;
            speed_ = std::max(speed_ + accel * dt, 0.0f);
        }
    }
    float travel = speed_ * dt;
    if (onCatapult_ && !catapultHold_) {
        catapultTravel_ += travel;
        if (catapultTravel_ >= DAT[DatCatapultStroke]) {
            OnCatapult(false);
            catapultLaunched_ = true;
        }
    } else {
        catapultTravel_ = 0.0f;
    }
    wireTravel_ = onWire_ ? wireTravel_ + travel : 0.0f;
    SetAccel(accel);

    position_.x += heading.x * travel;
    position_.y += heading.y * travel;
    float before = altitude_;
    SetPositionFeet(position_);
    float contact = altitude_ - heightAboveGround_ + clearance_;
    flightPath_ = heading;
    if (before - contact > kEdgeDrop) {
        // Off the end of the deck.
        LiftOff();
        SetState(2);
        OnRunway(false);
        OverRunway(false);
        pathHold_ = 0.0f;
        LeaveGround(heading, deck);
        return;
    }
    StickToRunway();
    PlaceOnGround(heading);
    Vectort<float> push = forward_ * thrust + heading * -(drag + resist);
    push.z -= std::max(normal, 0.0f) + lift;
    gForce_ = -push.Dot(third_) / weight;
}

// Into the air with the roll's speed, and with the deck's velocity when the
// roll was over a moving deck.
void JetMdl::LeaveGround(const Vectort<float>& heading, const Vectort<float>& deck) {
    Vectort<float> velocity = heading * speed_ + deck;
    speed_ = velocity.Length();
    flightPath_ = speed_ > 0.0f ? velocity * (1.0f / speed_) : heading;
    deckRide_ = false;
}

// The velocity of the owner's carrier in the model's axes (feet per second);
// zero without one.
Vectort<float> JetMdl::DeckVelocity() const {
    WOPosition ship, deckPoint;
    float heading = 0.0f, speed = 0.0f, deckAngle = 0.0f;
    if (!owner_ || !owner_->CarrierState(ship, heading, speed, deckPoint, deckAngle)) return {};
    float h = heading * kRadians, v = speed * FeetPerMeter;
    return {std::cos(h) * v, -std::sin(h) * v, 0.0f};
}

bool JetMdl::CheckRunwaySpeed() { return !airborne_ && speed_ <= _MAX_RUNWAY_SPEED; }

void JetMdl::StickToRunway() {
    float contact = altitude_ - heightAboveGround_ + clearance_;
    position_.z = -contact;
    altitude_ = contact;
    heightAboveGround_ = clearance_;
    ComputeAtmoState();
    mach_ = SpeedMach();
}

// Wings level on the wheels, nose up by the ground pitch.
void JetMdl::PlaceOnGround(const Vectort<float>& heading) {
    float c = std::cos(groundPitch_), s = std::sin(groundPitch_);
    forward_ = {heading.x * c, heading.y * c, -s};
    third_ = {heading.x * s, heading.y * s, c};
    SetWorldOrient();
}

void JetMdl::Touchdown(bool judge) {
    float sinkRate = speed_ * flightPath_.z;
    if (judge && params_.maxSinkRate > 0.0f && sinkRate > params_.maxSinkRate && !crashReported_ && owner_) {
        crashReported_ = true;
        owner_->Crash();
    }
    TouchDown();
    SetState(0);
    bool surface = true;
    deckRide_ = false;
    if (owner_) {
        WOPosition here = WorldPosition();
        deckRide_ = owner_->DeckQuery(here);
        surface = deckRide_ || owner_->RunwayQuery(here);
    }
    OverRunway(surface);
    OnRunway(surface);
    Vectort<float> heading = Horizontal(forward_);
    if (heading.Length() == 0.0f) heading = Horizontal(flightPath_);
    if (heading.Length() == 0.0f) heading = {1.0f, 0.0f, 0.0f};
    // The gear takes the sink; the roll keeps the speed along the runway,
    // on a deck the speed over the deck: what a wire has to stop.
    Vectort<float> velocity = flightPath_ * speed_;
    if (deckRide_) velocity -= DeckVelocity();
    speed_ = std::max(velocity.Dot(heading), 0.0f);
    groundPitch_ = std::clamp(std::asin(std::clamp(-forward_.z, -1.0f, 1.0f)), 0.0f,
                              DAT[DatTailStrikePitch] * kRadians);
    rollRate_ = 0.0f;
    pathHold_ = 0.0f;
    flightPath_ = heading;
    StickToRunway();
    PlaceOnGround(heading);
}

// ---- in the air ---------------------------------------------------------------

void JetMdl::AirStep(float dt) {
    Vectort<float> velocity = flightPath_ * speed_;
    Vectort<float> along = speed_ > 1.0f ? flightPath_ : forward_;
    if (speed_ > 1.0f) {
        alpha_ = std::atan2(velocity.Dot(third_), velocity.Dot(forward_));
        beta_ = std::asin(std::clamp(velocity.Dot(right_) / speed_, -1.0f, 1.0f));
    } else {
        alpha_ = beta_ = 0.0f;
    }
    qbar_ = 0.5f * density_ * speed_ * speed_;
    Commands commands = FlightControl(dt);

    float weight = Weight();
    float mass = weight / kGravity;
    float alphaDegrees = alpha_ * kDegrees;
    float cl = LiftCoefficient(alphaDegrees);
    float cd = DragCoefficient(alphaDegrees, cl);
    Vectort<float> liftAxis = Cross(right_, along);
    liftAxis = liftAxis.Length() > 1e-3f ? liftAxis.Normalized() : -third_;
    Vectort<float> sideAxis = Cross(along, liftAxis);
    float thrust = engines_[Left].thrust + engines_[Right].thrust;
    Vectort<float> push =
        (liftAxis * cl + sideAxis * (kSideForce * beta_) - along * cd) * (qbar_ * DAT[DatWingArea]) +
        forward_ * thrust;
    Vectort<float> accel = push * (1.0f / mass);
    accel.z += kGravity;
    gForce_ = -push.Dot(third_) / weight;
    SetAccel(accel.Dot(along));

    velocity += accel * dt;
    position_ += Vectort<double>(velocity.x, velocity.y, velocity.z) * double{dt};
    speed_ = velocity.Length();
    flightPath_ = speed_ > 0.0f ? velocity * (1.0f / speed_) : forward_;

    // The airframe turns with its flight path, toward the commanded angle
    // of attack and sideslip, and rolls about the flight path.
    Vectort<float> pathTurn = speed_ > 1.0f ? Cross(along, accel) * (1.0f / speed_) : Vectort<float>();
    float alphaRate = std::clamp((commands.alpha - alpha_) / params_.alphaLag, -params_.maxPitchRate,
                                 params_.maxPitchRate);
    rollRate_ += (commands.rollRate - rollRate_) * std::min(dt / params_.rollLag, 1.0f);
    float yaw = commands.yawRate + (commands.holdSideslip ? (beta_ - commands.sideslip) / kSideslipLag : 0.0f);
    Vectort<float> omega = pathTurn + right_ * alphaRate + third_ * yaw + along * rollRate_;
    pitchRate_ = omega.Dot(right_);
    yawRate_ = omega.Dot(third_);
    float rate = omega.Length();
    if (rate > 0.0f) {
        Vectort<float> axis = omega * (1.0f / rate);
        Rotate(forward_, axis, rate * dt);
        Rotate(third_, axis, rate * dt);
    }
    Orthonormalize();
    SetWorldOrient();

    SetPositionFeet(position_);
    if (heightAboveGround_ <= clearance_) Touchdown(true);
}

JetMdl::Commands JetMdl::FlightControl(float dt) {
    Commands commands{};
    float path = PathAngle();
    float bank = Phi();
    float cosBank = std::cos(bank * kRadians);
    // With the stick at rest the flight-control system flies one g along
    // the flight path, and holds that path while the wings are near level.
    // An autopilot that banks the aircraft also keeps it on its path.
    constexpr int rollModes =
        AutoPilotInput::HeadingHold | AutoPilotInput::AttitudeHold | AutoPilotInput::ACLS | AutoPilotInput::VOR;
    bool autopilotRolls = autopilot_ && (autopilot_->AutoPilotEngaged() & rollModes);
    float trim = std::cos(path);
    if ((params_.bankCompensation || autopilotRolls) && cosBank > 0.3f) trim /= cosBank;
    if (std::fabs(stab_) < 0.01f && (std::fabs(bank) < params_.pathHoldBank || autopilotRolls))
        trim += speed_ * (pathHold_ - path) / (kGravity * kPathHoldTime);
    else
        pathHold_ = path;
    float pull = -stab_;
    commands.loadFactor =
        trim + (pull >= 0.0f ? pull * (params_.maxLoadFactor - trim) : pull * (trim - params_.minLoadFactor));
    commands.rollRate = ail_ * params_.maxRollRate * RollAuthority();
    commands.sideslip = rudder_ * kRudderSideslip;
    commands.holdSideslip = true;
    if (autopilot_) Autopilot(dt, commands);
    commands.loadFactor = std::clamp(commands.loadFactor, params_.minLoadFactor, params_.maxLoadFactor);
    commands.alpha = AlphaFor(commands.loadFactor);
    // Past the top of the lift curve only a hard pull, with the limiter
    // off, takes the nose further.
    float ceiling = alphaLimiter_ ? params_.alphaLimit : params_.alphaMax;
    if (ceiling > kMaxLiftAlpha && pull > 0.5f)
        commands.alpha =
            std::max(commands.alpha, (kMaxLiftAlpha + (ceiling - kMaxLiftAlpha) * (pull - 0.5f) * 2.0f) * kRadians);
    HighAlpha(dt, commands);
    return commands;
}

void JetMdl::HighAlpha(float, Commands&) {}

// The engaged autopilot modes take over their axes; each law drops its mode
// when the pilot moves the stick to its stop.
void JetMdl::Autopilot(float dt, Commands& commands) {
    AutoPilotInput& ap = *autopilot_;
    const int modes = ap.AutoPilotEngaged();
    float limit = std::fabs(gForce_);
    float bank = Phi();

    float bankError = 0.0f;
    bool rolls = false;
    if (modes & (AutoPilotInput::ACLS | AutoPilotInput::VOR)) {
        float scale = modes & AutoPilotInput::ACLS ? 1.0f : 10.0f;
        bankError = ap.ACLS_phi(dt, bank, limit, ail_, scale);
        rolls = ap.AutoPilotEngaged() & (AutoPilotInput::ACLS | AutoPilotInput::VOR);
    } else {
        bankError = ap.HeadHold(Psi(), bank, dt, limit, ail_);
        rolls = ap.HeadingHoldEngaged();
        if (!rolls && ap.AttitudeHoldEngaged()) {
            bankError = ap.RollHold(bank, limit, ail_);
            rolls = ap.AttitudeHoldEngaged();
        }
    }
    if (rolls)
        commands.rollRate = std::clamp(bankError * kRadians / kAutopilotBankTime, -0.5f * params_.maxRollRate,
                                       0.5f * params_.maxRollRate);

    float pathCommand = 0.0f;  // degrees
    bool pitches = false;
    if (modes & AutoPilotInput::ACLS) {
        float out = ap.ACLS_hdot(dt, limit, stab_);
        pitches = ap.ACLSEngaged();
        pathCommand = kGlideSlope - out;
    } else {
        // The laws' outputs carry the stick's sign: negative to climb.
        float out = ap.AltHold(dt, altitude_, limit, stab_);
        pitches = ap.AltitudeHoldEngaged();
        pathCommand = -out;
        if (!pitches && ap.AttitudeHoldEngaged()) {
            float pitch = ap.PitchHold(stab_, limit, stab_);
            pitches = ap.AttitudeHoldEngaged();
            pathCommand = PathAngle() * kDegrees + (pitch - Theta());
        }
    }
    if (pitches) {
        commands.loadFactor = LoadFactorForPath(pathCommand * kRadians, kAutopilotPathTime);
        pathHold_ = PathAngle();
    }

    constexpr int power = AutoPilotInput::APCCruise | AutoPilotInput::APCApproach | AutoPilotInput::ACLS;
    if ((modes & power) && !(previousModes_ & power)) powerBase_ = throttle_;
    float out = 0.0f;
    if (modes & AutoPilotInput::APCCruise)
        out = ap.AS_Hold(SpeedKnots(), dt);
    else if (modes & (AutoPilotInput::APCApproach | AutoPilotInput::ACLS))
        out = ap.APC_Mode(alpha_ * kDegrees, dt, gForce_ - 1.0f);
    if (modes & power) {
        throttle_ = std::clamp(powerBase_ + out / 100.0f, 0.0f, 1.0f);
        SetThrottle(throttle_);
    }
}

// The load factor that brings the flight path to the command in about tau
// seconds, level turns included.
float JetMdl::LoadFactorForPath(float pathCommand, float tau) const {
    float path = PathAngle();
    float n = std::cos(path) / std::max(std::cos(Phi() * kRadians), 0.3f) +
              speed_ * (pathCommand - path) / (kGravity * tau);
    return std::clamp(n, 0.0f, kAutopilotMaxLoad);
}

// The angle of attack (radians) whose lift gives the load factor, within
// the limiter and the lift curve's top.
float JetMdl::AlphaFor(float loadFactor) const {
    float ceiling = alphaLimiter_ ? params_.alphaLimit : params_.alphaMax;
    float high = std::min(ceiling, kMaxLiftAlpha);
    float low = kMinAlpha;
    if (qbar_ < 1.0f) return high * kRadians;
    float needed = loadFactor * Weight() / (qbar_ * DAT[DatWingArea]);
    if (needed <= LiftCoefficient(low)) return low * kRadians;
    if (needed >= LiftCoefficient(high)) return high * kRadians;
    for (int i = 0; i < 16; ++i) {
        float mid = 0.5f * (low + high);
        (LiftCoefficient(mid) < needed ? low : high) = mid;
    }
    return 0.5f * (low + high) * kRadians;
}

float JetMdl::LiftCoefficient(float alphaDegrees) const {
    return TableLookup(CL_Base, alphaDegrees) * liftFactor_ + flapPos_ * TableLookup(CLdTEF, alphaDegrees);
}

float JetMdl::DragCoefficient(float alphaDegrees, float lift) const {
    float airframeDamage = controls_ ? std::min(static_cast<float>(controls_->DamageAirframe()), 100.0f) : 0.0f;
    return TableLookup(CD_Base, alphaDegrees) * TableLookup(KCD_mach, mach_) + params_.inducedDrag * lift * lift +
           gearPos_ * TableLookup(CDdg, alphaDegrees) + flapPos_ * TableLookup(CDdTEF, alphaDegrees) +
           PosAirbrake() * kAirBrakeDrag + std::max(storesDrag_, 0.0f) + airframeDamage * kAirframeDamageDrag;
}

// Full roll rate once the air is thick enough; below, the rate the
// ailerons give grows with the airspeed (the root of the dynamic pressure).
// A damaged aileron or one that is gone gives half of its share.
float JetMdl::RollAuthority() const {
    float authority = params_.rollQBar > 0.0f ? std::sqrt(std::min(qbar_ / params_.rollQBar, 1.0f)) : 1.0f;
    if (controls_)
        for (int surface : {ControlInput::RightAileron, ControlInput::LeftAileron})
            if (controls_->SurfaceDamage(surface) < 0) authority *= 0.75f;
    return authority;
}

float JetMdl::Weight() const { return DAT[DatEmptyWeight] + fuel_ + std::max(storesTotal_, 0.0f); }

float JetMdl::PathAngle() const { return std::asin(std::clamp(-flightPath_.z, -1.0f, 1.0f)); }

void JetMdl::Orthonormalize() {
    forward_ = forward_.Normalized();
    third_ = (third_ - forward_ * third_.Dot(forward_)).Normalized();
}

// ---- gear, flaps, engines, fuel ------------------------------------------------

void JetMdl::ComputeGearControlScheduling(float dt, float command) {
    gearPos_ = Approach(gearPos_, command > 0.5f ? 1.0f : 0.0f, dt / DAT[DatGearTime]);
}

// The flaps blow back up above their limit speed.
void JetMdl::ComputeFlapScheduling(float dt, float command) {
    flapTarget_ = airborne_ && speed_ > DAT[DatFlapLimit] ? 0.0f : std::clamp(command, 0.0f, 1.0f);
    flapPos_ = Approach(flapPos_, flapTarget_, dt * DAT[DatFlapRate]);
}

bool JetMdl::EngineOn(int engine) const {
    if (fuel_ <= 0.0f) return false;
    if (!controls_) return true;
    return engine == Left ? controls_->LeftEngineEngaged() : controls_->RightEngineEngaged();
}

void JetMdl::ComputeEngineState(float dt) {
    float command = std::clamp(throttle_, 0.0f, 1.0f) * 100.0f;
    if (afterburner_ && throttle_ >= 0.95f) command = kAfterburner;
    float military = TableLookup(thrustStatic, altitude_);
    float maximum = TableLookup(thrustAB, altitude_);
    float idle = DAT[DatIdleThrust];
    for (int i : {Left, Right}) {
        Engine& engine = engines_[i];
        bool on = EngineOn(i);
        engine.target = on ? command : 0.0f;
        float rate = engine.target > engine.power ? (engine.power >= 100.0f ? kAfterburnerLight : kSpoolUp)
                                                  : (on ? kSpoolDown : kWindDown);
        engine.power = Approach(engine.power, engine.target, rate * dt);
        if (!on) {
            engine.thrust = engine.flow = 0.0f;
            continue;
        }
        uint32_t damage = controls_ ? (i == Left ? controls_->DamageLeftEngine() : controls_->DamageRightEngine()) : 0;
        float health = 1.0f - static_cast<float>(std::min(damage, 100u)) / 100.0f;
        float p = engine.power;
        float thrust = p <= 100.0f ? military * (idle + (1.0f - idle) * p / 100.0f)
                                   : military + (maximum - military) * (p - 100.0f) / (kAfterburner - 100.0f);
        // The ram gain of the dry engine up to military power, growing to
        // the afterburner's with its fuel.
        constexpr float kPowerRows[2] = {100.0f, kAfterburner};
        constexpr int kRamColumns = static_cast<int>(std::size(machRange));
        static_assert(std::size(thrustSlope) == 2 * kRamColumns, "a military and an afterburner row");
        float ram = TableLookup2D(kPowerRows, 2, machRange, kRamColumns, thrustSlope, p, mach_);
        engine.thrust = thrust * ram * health;
        const float* tsfc = p > 100.0f ? tsfcAb : tsfcFMP;
        engine.flow = engine.thrust * TableLookup2D(machIndexFMP, 2, altIndexFMP, 2, tsfc, mach_, altitude_);
    }
    SetLeftEngineFuelFlow(engines_[Left].flow);
    SetRightEngineFuelFlow(engines_[Right].flow);
}

void JetMdl::ComputeFuelState(float dt) {
    if (unlimitedFuel_) return;
    float burnt = (engines_[Left].flow + engines_[Right].flow) / 3600.0f * dt;
    fuel_ = std::max(fuel_ - burnt, 0.0f);
}

// ---- state the program reads and sets --------------------------------------------

int JetMdl::GearState() const {
    if (gearPos_ >= 1.0f) return 1;
    if (gearPos_ <= 0.0f) return 0;
    return 3;
}

int JetMdl::FlapState() const {
    if (std::fabs(flapPos_ - flapTarget_) > 0.01f) return 3;
    if (flapPos_ < 0.25f) return 0;
    return flapPos_ < 0.75f ? 1 : 2;
}

bool JetMdl::FlapCommandValid() const { return speed_ < DAT[DatFlapLimit]; }

bool JetMdl::GearCommandValid() const { return speed_ < DAT[DatGearLimit]; }

float JetMdl::Phi() const { return std::atan2(right_.z, third_.z) * kDegrees; }

float JetMdl::Theta() const { return std::asin(std::clamp(-forward_.z, -1.0f, 1.0f)) * kDegrees; }

float JetMdl::Psi() const {
    float heading = std::atan2(forward_.y, forward_.x) * kDegrees;
    return heading < 0.0f ? heading + 360.0f : heading;
}

float JetMdl::PosRightRudder() const { return rudder_ * kRudderTravel * kRadians; }
float JetMdl::PosRightAileron() const { return ail_ * kAileronTravel * kRadians; }
float JetMdl::PosRightFlap() const { return flapPos_ * kFlapTravel * kRadians; }
float JetMdl::PosRightLeadingFlap() const {
    return std::clamp(0.8f * alpha_, 0.0f, kLeadingFlapTravel * kRadians);
}
float JetMdl::PosRightElevator() const { return stab_ * kStabilatorTravel * kRadians; }

// Nozzle opening: wide at idle, closing toward military power, wide again
// in afterburner.
float JetMdl::Nozzle(float power) { return power > 100.0f ? 0.82f : 0.75f - 0.67f * power / 100.0f; }

void JetMdl::SetPosGear(float position) { gearPos_ = std::clamp(position, 0.0f, 1.0f); }

void JetMdl::SetGearState(int state) { gearPos_ = state ? 1.0f : 0.0f; }

void JetMdl::SetDirection(const Mat3x3& orientation) {
    Vectort<float> velocity = flightPath_ * speed_;
    float u = velocity.Dot(forward_), v = velocity.Dot(right_), w = velocity.Dot(third_);
    Vectort<float> forward = orientation.Row(0), third = orientation.Row(2);
    forward = Vectort<float>(forward.x, -forward.y, -forward.z).Normalized();
    third = Vectort<float>(third.x, -third.y, -third.z);
    third = (third - forward * third.Dot(forward)).Normalized();
    if (forward.Length() == 0.0f || third.Length() == 0.0f) return;  // not an orientation
    forward_ = forward;
    third_ = third;
    SetWorldOrient();
    if (airborne_) {
        velocity = forward_ * u + right_ * v + third_ * w;
        if (speed_ > 0.0f) flightPath_ = velocity.Normalized();
    } else {
        groundPitch_ = std::clamp(std::asin(std::clamp(-forward_.z, -1.0f, 1.0f)), 0.0f,
                                  DAT[DatTailStrikePitch] * kRadians);
        Vectort<float> heading = Horizontal(forward_);
        if (heading.Length() > 0.0f) flightPath_ = heading;
    }
}

void JetMdl::StoresUpdate(const WEAPON& store) {
    KvFlightModel::StoresUpdate(store);
    storesDrag_ += store.dragChange;
}
