/*
 * Flies an aircraft by programme. A manoeuvre code is turned into a short queue of steps, and each
 * pass works on the current step until almost nothing of its amount is left. Longer procedures
 * such as landing, taxiing or a rescue are state machines that keep their place in one shared
 * counter, so two of them cannot be interleaved without a reset between them. Waypoint flight and
 * pursuit classify the situation first and then start the manoeuvre that suits it, while plain
 * fighters in pursuit are steered continuously. The owner, steering and flight model have to be
 * bound before anything is flown.
 */
#include "control/autoplt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "campaign/theatdesc.h"
#include "control/rbfmdl.h"
#include "control/tgtsys.h"
#include "render/terrpage.h"
#include "shell/belowterr.h"
#include "shell/gameclock.h"
#include "shell/orient.h"
#include "shell/propmgr.h"
#include "world/aircraft.h"
#include "world/atc.h"
#include "world/flight.h"

namespace {

constexpr double kPi = 3.14159265358979;
// In bytes from the start of the property record.
constexpr int kPerformanceOffset = 960;
constexpr float kHoldSpeed = 70.0f;
// Radians per second, about 10 degrees; channel 14 uses the same figure to limit its pitching.
constexpr float kRollPerSecond = 0.175f;
constexpr float kWaitAfterTurnAway = 8.0f;
constexpr float kLandingSlow = 79.67f;
// The formation law stops chasing a leader it will reach within a second,
// once closer than this (whole units).
constexpr float kCloseFormationRange = 5000.0f;

// Negative means the environment has not been read yet.
int g_chaseStyle = -1;
// Shared by every autopilot: the last FlyToWaypoint sets them for all.
bool g_waypointMode = false;
// While set, a level turn also brings the speed towards kHoldSpeed, for every autopilot.
bool g_holdSpeed = false;

// The half turn on the same side as v, so that rolling inverted from a bank goes the short way
// round; zero counts as positive.
double SignedPi(double v) { return v < 0 ? -kPi : kPi; }

// Brings an angle back to about plus or minus pi one full turn at a time: 4.0 becomes -2.28318.
double Wrap(double a) {
    while (a > 3.14159) a -= 6.28318;
    while (a < -3.14159) a += 6.28318;
    return a;
}

// Null when there is no property manager, no such type, or a record too short to hold the whole
// performance block. The pointer reaches into the record itself, so it is good only as long as the
// record is.
const AircraftPerformance* PerformanceOf(uint16_t type) {
    PropertyManager* properties = PropertyManager::Instance();
    const ObjectProperty* record = properties ? properties->Get(type) : nullptr;
    if (!record || record->RecordSize() < kPerformanceOffset + int(sizeof(AircraftPerformance))) return nullptr;
    return reinterpret_cast<const AircraftPerformance*>(record->Record() + kPerformanceOffset);
}

const ObjectProperty* PropertyOf(uint16_t type) {
    PropertyManager* properties = PropertyManager::Instance();
    return properties ? properties->Get(type) : nullptr;
}

// Row 0 of the matrix is the nose direction; its z is the sine of the pitch angle.
Vectort<float> Forward(const WOOrient* orient) {
    Mat3x3 m;
    return orient->GetMatrix(m).Row(0);
}

}  // namespace

// The environment is read on the first call and the answer kept. A missing or non-numeric value
// leaves style 1.
int AutoPilot::ChaseStyle() {
    if (g_chaseStyle < 0) {
        g_chaseStyle = 1;
        if (const char* text = std::getenv("formationChaseStyle")) {
            int v = 0;
            if (std::sscanf(text, "%d", &v) == 1) g_chaseStyle = v;
        }
    }
    return g_chaseStyle;
}

// Makes the next ChaseStyle call read the environment again.
void AutoPilot::ForgetChaseStyle() { g_chaseStyle = -1; }
bool AutoPilot::WaypointMode() { return g_waypointMode; }
bool AutoPilot::HoldSpeed() { return g_holdSpeed; }

AutoPilot::AutoPilot() { ChaseStyle(); }

// The order matters: OwnerFlight needs owner_, and IsPlainFighter and Ceiling look the type up
// through type_, so both must be set before the limits are worked out. A factor of zero or less
// becomes 1 because the altitude margins are divided by it.
void AutoPilot::Bind(AirObject* owner, TargetSystem* steering, RbfMdl* model, float performanceFactor) {
    owner_ = owner;
    steering_ = steering;
    model_ = model;
    performanceFactor_ = performanceFactor > 0 ? performanceFactor : 1.0f;
    orient_ = owner ? owner->Orient() : nullptr;
    type_ = owner ? owner->Type() : 0;
    atc_ = OwnerFlight() ? OwnerFlight()->HomeATC() : nullptr;
    // Radians of pitch, roughly 20 degrees for a plain fighter and 10 for the rest.
    climbLimit_ = IsPlainFighter() ? 0.342 : 0.174;
    ceilingLimit_ = Ceiling() - kAltitudeMargin;
    upper_ = Ceiling() - 2000.0f / performanceFactor_;
}

// Drops the running manoeuvre and any procedure in progress. The model is coupled again because a
// landing or straight leg cut short leaves it decoupled.
void AutoPilot::Reset() {
    maneuvering_ = 0;
    firstPass_ = true;
    stepCount_ = 0;
    stepIndex_ = 0;
    sequence_ = 0;
    if (model_) model_->Couple();
}

bool AutoPilot::IsPlainFighter() const {
    const ObjectProperty* p = PropertyOf(type_);
    return p && p->category <= 1 && p->subcategory <= 1 && p->function <= 1;
}

// Subcategory 0 passes both this test and the one in IsPlainFighter, so the two are not exclusive.
// TakeOff and Land ask this one first.
bool AutoPilot::IsHelicopter() const {
    const ObjectProperty* p = PropertyOf(type_);
    return p && p->category <= 1 && (p->subcategory == 0 || p->subcategory == 2);
}

// Like the accessors that follow, looks the record up on each call and gives 0 when the type has
// no performance data, so callers that divide by a result must check it.
float AutoPilot::Ceiling() const {
    const AircraftPerformance* p = PerformanceOf(type_);
    return p ? float(p->ceiling) : 0.0f;
}
float AutoPilot::CruiseSpeed() const {
    const AircraftPerformance* p = PerformanceOf(type_);
    return p ? float(p->cruiseSpeed) : 0.0f;
}
float AutoPilot::DashSpeed() const {
    const AircraftPerformance* p = PerformanceOf(type_);
    return p ? float(p->dashSpeed) : 0.0f;
}
float AutoPilot::LandingSpeed() const {
    const AircraftPerformance* p = PerformanceOf(type_);
    return p ? float(p->landingSpeed) : 0.0f;
}
float AutoPilot::GearHeight() const {
    const AircraftPerformance* p = PerformanceOf(type_);
    return p ? p->gearHeight : 0.0f;
}
float AutoPilot::TakeoffValue() const {
    const AircraftPerformance* p = PerformanceOf(type_);
    return p ? p->takeoffValue : 0.0f;
}
float AutoPilot::Deceleration() const {
    const AircraftPerformance* p = PerformanceOf(type_);
    return p ? float(p->deceleration) : 0.0f;
}
// Null when there is no owner or its group is not a Flight.
Flight* AutoPilot::OwnerFlight() const { return owner_ ? dynamic_cast<Flight*>(owner_->Group()) : nullptr; }

// The speed is kept in the orientation's auxiliary value A; writing that value changes the speed
// at once.
float AutoPilot::Speed() const { return orient_ ? orient_->GetAuxA() : 0.0f; }
float AutoPilot::FrameTime() const { return model_ ? model_->TimeStep() : 0.0f; }

double AutoPilot::PitchAngle() const {
    if (!orient_) return 0.0;
    // Rounding can push the component just past 1, where asin has no answer; hence the clamp.
    return std::asin(std::clamp(double(Forward(orient_).z), -1.0, 1.0));
}

// Expresses the world's up vector in the aircraft's axes and takes its bank. The sign is such that
// rolling by the negative of the result levels the wings.
double AutoPilot::BankAngle() const {
    if (!orient_) return 0.0;
    Mat3x3 m;
    orient_->GetMatrix(m);
    const Vectort<float> up{0.0f, 0.0f, 1.0f};
    const Vectort<float> local{m.Row(0).Dot(up), m.Row(1).Dot(up), m.Row(2).Dot(up)};
    return -double(VectorBank(local));
}

// Steps beyond kMaxSteps are dropped without notice, so a longer programme needs a larger array.
void AutoPilot::Add(int channel, double amount, double second, float rate) {
    if (stepCount_ >= kMaxSteps) return;
    steps_[stepCount_++] = ManeuverStep{channel, amount, second, rate};
}

// Replaces whatever programme was running. Bank and pitch are sampled here, once, so the later
// steps of a programme rely on the earlier ones having flown their full amounts. For most channels
// the amount is what remains to be done, and the second value is a rate, a split or a speed,
// depending on the channel.
void AutoPilot::StartManeuver(int code, double a, float b) {
    maneuvering_ = 1;
    code_ = code;
    stepCount_ = 0;
    stepIndex_ = 0;
    stepFirstPass_ = true;
    const double x = BankAngle(), p = PitchAngle();
    switch (code) {
        case 1: Add(1, a, a / 2); break;
        case 2: Add(2, a, b); break;
        case 6: Add(0, -x, -x / 2); break;
        case 7: Add(0, SignedPi(x) - x, (SignedPi(x) - x) / 2); break;
        // A negative amount marks a duration that has not started; RunStep turns it into an end
        // time.
        case 8: Add(8, -a, 0); break;
        case 10: Add(10, a, b); break;
        case 12: Add(12, a, 0); break;
        case 13: Add(13, 1.0, 0); break;
        case 14: Add(14, a, b); break;
        // Accelerate to 90, raise the nose by r, accelerate to 150, hold for ten seconds, then
        // lower the nose by the same r, so the pitch ends where it began.
        case 16: {
            const double r = TakeoffValue() > 0.088f ? 0.52 : 0.26;
            Add(10, 90, 1.0);
            Add(1, r, r / 2);
            Add(10, 150, 1.0);
            Add(8, -10, 0);
            Add(1, -r, -r / 2);
            break;
        }
        case 18:
            // The heading error is taken now and flown as a fixed turn. Then the speed is set at
            // once, the leg is flown to within 2 units of the point, and the aircraft stops.
            Add(2, steering_ ? steering_->HeadingError() : 0.0, 3.0);
            Add(11, a, 0);
            Add(19, 2.0, 0);
            Add(11, 0, 0);
            break;
        case 19: Add(19, a, 0); break;
        case 20:
            // With the nose more than 5 degrees up and a at least 1, the aircraft rolls inverted,
            // pulls through the pitch angle and rolls upright, so the nose comes down on a
            // positive pull. From a bank of 0.2 the first roll is 2.94 radians. Otherwise it
            // levels the wings and takes the pitch out directly.
            if (p > 0.0872664 && a >= 1) {
                Add(0, SignedPi(x) - x, (SignedPi(x) - x) / 2);
                Add(1, p, p / 2);
                Add(0, kPi, kPi / 2);
            } else {
                Add(0, -x, -x / 2);
                Add(1, -p, -p / 2);
            }
            break;
        case 21: {
            // The bank is at most half a radian however large the turn, and the last step takes
            // out exactly what the first put in.
            const double c = std::clamp(a, -0.5, 0.5);
            Add(0, c, c / 2);
            Add(2, a, 1.0);
            Add(0, -c, -c / 2);
            break;
        }
        // The argument counts whole rolls: 2 gives 12.57 radians.
        case 22: Add(0, 2 * kPi * a, kPi * a, 10); break;
        case 23: {
            // Rolls a quarter turn to the side given by the sign of a, pulls through its size, and
            // rolls back. The pull is positive for either side because the roll has already chosen
            // the direction.
            const double q = a < 0 ? -kPi / 2 : kPi / 2;
            Add(0, q, q / 2, 10);
            Add(1, std::fabs(a), std::fabs(a) / 2, 10);
            Add(0, -q, -q / 2, 10);
            break;
        }
        // Counts whole loops, as code 22 counts rolls.
        case 24: Add(1, 2 * kPi * a, kPi * a, 10); break;
        case 25:
            Add(1, kPi, kPi / 2, 10);
            Add(0, kPi, kPi / 2, 10);
            break;
        case 26:
            Add(0, kPi, kPi / 2, 10);
            Add(1, kPi, kPi / 2, 10);
            break;
        case 27: Add(5, 4.7 * std::fabs(a), a < 0 ? -0.9 : 0.9); break;
        case 28:
        case 29: Add(0, SignedPi(x) - x, (SignedPi(x) - x) / 2, 10); break;
        case 30:
            Add(0, kPi / 2, kPi / 4, 10);
            Add(1, a, a / 2, 10);
            break;
        case 31:
            Add(0, kPi, kPi / 2);
            Add(5, a / 2, -1.0);
            Add(5, a / 2, 1.0);
            Add(0, kPi, kPi / 2);
            break;
        case 32:
            Add(5, 0.6, 2.0);
            Add(5, 2.2, 0);
            Add(5, 0.6, -2.0);
            break;
        case 33:
            Add(1, 1.0, 0.5);
            Add(5, 0.6, 3.0);
            Add(5, 2.0, 0.2);
            Add(5, 0.5, -5.8);
            Add(5, 0.95, -0.08);
            break;
        case 34:
            Add(0, 0.5, 0.25);
            Add(2, 2.5, 1.0);
            Add(0, -0.5, -0.25);
            Add(8, -15, 0);
            break;
        default: break;
    }
    // An unknown code queues nothing, and must not leave the autopilot marked as busy.
    if (stepCount_ == 0) maneuvering_ = 0;
}

// Runs one step per call; when a step ends, the next one begins on the following call.
// stepFirstPass_ is true during a step's first run, which StraightStep needs to save the coupling
// once.
void AutoPilot::StepManeuver() {
    if (!maneuvering_ || stepIndex_ >= stepCount_) {
        maneuvering_ = 0;
        return;
    }
    ManeuverStep& step = steps_[stepIndex_];
    RunStep(step);
    stepFirstPass_ = false;
    if (std::fabs(step.amount) < kStepDone) {
        ++stepIndex_;
        stepFirstPass_ = true;
        if (stepIndex_ >= stepCount_) maneuvering_ = 0;
    }
}

// Each channel must shrink step.amount or zero it when finished, for that is the sole sign of
// completion StepManeuver looks at.
void AutoPilot::RunStep(ManeuverStep& step) {
    switch (step.channel) {
        case 0:
        case 1: {
            double roll = step.channel == 0 ? step.amount : 0.0;
            double pitch = step.channel == 1 ? step.amount : 0.0;
            double yaw = 0.0;
            // The model changes the demands it is handed, and what comes back is stored as the
            // amount still to fly.
            model_->RespondAxes(roll, pitch, yaw);
            step.amount = step.channel == 0 ? roll : pitch;
            break;
        }
        case 2: {
            float amount = float(step.amount);
            model_->TurnStep(amount, float(step.second));
            step.amount = amount;
            // A turn the model cannot make (no turn rate) ends rather than
            // holding the programme forever.
            if (model_->HeadingTurnStep() <= 0 && FrameTime() > 0) step.amount = 0;
            break;
        }
        case 5: {
            float amount = float(step.amount);
            model_->PitchAndRollStep(amount, float(step.second));
            step.amount = amount;
            // A model without a pitch step would hold the programme up for good. The time test
            // keeps a frame of zero length from ending the step by mistake.
            if (model_->ScaledPitchStep() <= 0 && FrameTime() > 0) step.amount = 0;
            break;
        }
        case 8:
            // The first run converts the duration into a clock time: at 100 seconds, -10 becomes
            // 110, and the step ends once the clock has passed 110.
            if (step.amount < 0) step.amount = GameClock::GameSeconds() - step.amount;
            if (GameClock::GameSeconds() > step.amount) step.amount = 0;
            break;
        // Here the amount is the target speed and not a remainder, so it has to be zeroed
        // explicitly.
        case 10: {
            // A speed outside the envelope ends the step at its edge.
            const float before = Speed();
            if (SetSpeed(float(step.amount), float(step.second)) || (FrameTime() > 0 && Speed() == before))
                step.amount = 0;
            break;
        }
        case 11:
            orient_->SetAuxA(float(step.amount));
            step.amount = 0;
            break;
        case 12: AltitudeStep(step); break;
        case 13: LevelTurnStep(step); break;
        case 14: {
            // The second value is a speed to drift towards, but the step ends on pitch alone. An
            // amount of 0.157 takes about 0.9 seconds at the permitted rate.
            SetSpeed(float(step.second), 0.25f);
            const double limit = kRollPerSecond * FrameTime();
            const double turn = std::clamp(step.amount, -limit, limit);
            model_->PitchBy(turn);
            step.amount -= turn;
            break;
        }
        case 19: StraightStep(step); break;
        // An unknown channel ends itself so that the steps behind it still run.
        default: step.amount = 0; break;
    }
}

// Climbs or descends to the steering point's height, kept inside the altitude band, and ends
// within 20 units of it. The amount holds the speed to fly until then.
void AutoPilot::AltitudeStep(ManeuverStep& step) {
    UpdateAltitudeLimits();
    SetSpeed(float(step.amount), 0.5f);
    if (steering_) steering_->Update();
    const float own = owner_->Position().z.Float();
    // The upper bound is raised to lower_ if the band has collapsed, because std::clamp requires
    // ordered bounds; high ground then wins over the ceiling.
    const float target = std::clamp(steering_ ? steering_->Point().z.Float() : own, lower_, std::max(lower_, upper_));
    const float error = target - own;
    if (std::fabs(error) <= 20.0f) {
        step.amount = 0;
        return;
    }
    const double p = PitchAngle();
    const double horizontal = std::max(1.0f, steering_ ? steering_->HorizontalDistance() : 1.0f);
    const double needed = std::atan2(double(error), horizontal) - p;
    const double rate = 0.2 * model_->PitchStep();
    // The gentlest of three changes is taken: the room left to the climb limit, the angle still
    // needed, and a fifth of the model's pitch step. With 100 units to climb over 1000, a level
    // aircraft needs 0.0997 radians. If the nose is already above the limit, the first term is
    // negative and lowers it.
    double change = error > 0 ? std::min({climbLimit_ - p, needed, rate}) : std::max({-climbLimit_ - p, needed, -rate});
    model_->PitchBy(change);
}

// Holds the bank to half a radian, and treats less than 0.04 as wings level so that small heading
// errors do not set the aircraft rocking.
double AutoPilot::LimitRoll(double bank) {
    const double c = std::clamp(bank, -0.5, 0.5);
    return std::fabs(c) < 0.04 ? 0.0 : c;
}

void AutoPilot::RollToward(double target, double current, double limit) {
    const double e = target - current;
    // Close enough while banked is left alone, but near wings level even a tiny error is still
    // rolled out.
    if (std::fabs(e) < kStepDone && std::fabs(current) > 0.016) return;
    model_->RollBy(std::clamp(e, -limit, limit));
}

// The amount is merely a flag that stays at 1 until the heading error falls below the threshold.
void AutoPilot::LevelTurnStep(ManeuverStep& step) {
    if (g_holdSpeed) SetSpeed(kHoldSpeed, 1.0f);
    if (steering_) steering_->Update();
    const double h = steering_ ? steering_->HeadingError() : 0.0;
    const double b = BankAngle();
    const double limit = kRollPerSecond * FrameTime();
    if (std::fabs(h) < turnThreshold_) {
        model_->RollBy(std::clamp(-b, -limit, limit));
        step.amount = 0;
        return;
    }
    // The heading is turned only when the bank is on the side of the turn or the wings are level.
    // With the opposite bank the aircraft first rolls through, without turning meanwhile.
    if ((h > 0) == (b > 0) || std::fabs(b) < kStepDone) {
        // TurnStep takes its argument by reference; the copy leaves h whole for the bank demand
        // below.
        float copy = float(h);
        model_->TurnStep(copy, 1.0f);
    }
    RollToward(LimitRoll(h), b, limit);
    // A model that cannot turn would hold the step forever.
    if (model_->HeadingTurnStep() <= 0 && FrameTime() > 0) step.amount = 0;
}

void AutoPilot::PointVelocityAtSteering() {
    if (!steering_) return;
    Vectort<float> d;
    orient_->SetVelocity(steering_->DirectionToPoint(d));
}

// Flies straight at the steering point until it is nearer than the amount. The model is decoupled
// for the leg and coupled again only if the saved state was 0, so a leg flown inside an already
// decoupled phase does not disturb it.
void AutoPilot::StraightStep(ManeuverStep& step) {
    if (stepFirstPass_) {
        savedCoupling_ = model_->Coupling();
        model_->Decouple();
    }
    if (steering_) steering_->Update();
    PointVelocityAtSteering();
    const float range = steering_ ? steering_->Range() : 0.0f;
    if (range < step.amount || Speed() <= 0.0f) {
        // A standing aircraft would never get there: the leg is over.
        if (range >= step.amount) owner_->Position() = steering_->Point();
        step.amount = 0;
        if (savedCoupling_ == 0) model_->Couple();
    }
}

void AutoPilot::Step() {
    if (model_) model_->Advance();
}

// Moves the speed towards the target by at most the given fraction of what the model can gain or
// lose in its next step, and returns true when the whole difference was covered. At 100 with a
// maximum next speed of 110, a target of 130 and a fraction of 0.5 give 105 and false. A speed
// already outside the envelope is not pushed the wrong way, since the room is floored at zero.
bool AutoPilot::SetSpeed(float target, float fraction) {
    const float speed = Speed();
    const float low = model_->MinimumNextSpeed(), high = model_->MaximumNextSpeed();
    const float d = target - speed;
    float step = 0.0f;
    if (d > 0)
        step = std::min(d, std::max(0.0f, fraction * (high - speed)));
    else if (d < 0)
        step = -std::min(-d, std::max(0.0f, fraction * (speed - low)));
    orient_->SetAuxA(speed + step);
    return step == d;
}

bool AutoPilot::Accelerate(float target, float fraction) {
    const float speed = Speed();
    const float low = model_->MinimumNextSpeed(), high = model_->MaximumNextSpeed();
    const float d = target - speed;
    const float cap = fraction * 20.0f * FrameTime();
    float step = 0.0f;
    if (d > 0)
        step = std::min({d, std::max(0.0f, fraction * (high - speed)), cap});
    else if (d < 0)
        step = -std::min({-d, std::max(0.0f, fraction * (speed - low)), cap});
    orient_->SetAuxA(speed + step);
    return step == d;
}

// Narrows the altitude band on the side the nose points to, leaving height to level out in. With a
// factor of 1, a nose direction z of -0.5 raises the lower limit 2000 units above the floor, and
// 0.25 brings the upper limit down by 1000.
void AutoPilot::UpdateAltitudeLimits() {
    const float coarse = g_TerrainPageManager ? g_TerrainPageManager->CoarseHeight(owner_->Position()).Float()
                                              : TerrainHeight(owner_->Position()).Float();
    floor_ = Fint(coarse + kAltitudeMargin).Float();
    const float c = Forward(orient_).z;
    if (c > 0) {
        lower_ = floor_;
        upper_ = ceilingLimit_ - 4000.0f / performanceFactor_ * c;
    } else {
        upper_ = ceilingLimit_;
        lower_ = floor_ - 4000.0f / performanceFactor_ * c;
    }
}

// The order of the tests is the order of correction: pitch, then heading, height and speed.
// Because the clamp uses floor_, UpdateAltitudeLimits must have run first.
int AutoPilot::Classify(float speed) {
    const float own = owner_->Position().z.Float();
    const float target = std::clamp(steering_->Point().z.Float(), floor_, std::max(floor_, ceilingLimit_));
    const float error = target - own;
    const double h = steering_->HeadingError();
    if (std::fabs(PitchAngle()) > kStepDone) return kLevelOff;
    if (std::fabs(h) > turnThreshold_) {
        double folded = std::fabs(h);
        if (folded > kPi / 2) folded = kPi / 2;
        // The distance the turn needs, compared with the range to the point. At speed 200 and an
        // error of 1 radian it is about 7714: a point farther off gets a level turn, a nearer one
        // needs room made first. Errors past a quarter turn count as a quarter, the widest case.
        const double fit = Speed() * 19.1 * 2 * std::sin(folded) * 1.2;
        return fit <= steering_->Range() ? kLevelTurn : kTurn;
    }
    if (std::fabs(error) > 20.0f) return kClimb;
    if (Speed() != speed) return kSpeed;
    return kOnCourse;
}

// Adjusts the speed on every call and then starts at most one manoeuvre, which replaces any still
// running. On course it starts none.
void AutoPilot::FlyToWaypoint(float speed, bool hold) {
    UpdateAltitudeLimits();
    SetSpeed(speed, 1.0f);
    g_waypointMode = true;
    g_holdSpeed = hold;
    const double h = steering_->HeadingError();
    switch (Classify(speed)) {
        case kClimb: StartManeuver(12, speed); break;
        case kLevelOff: StartManeuver(20); break;
        case kSpeed: StartManeuver(10, speed, 0.5f); break;
        case kLevelTurn: StartManeuver(13); break;
        case kTurn:
            // The point is too close to turn onto, so the aircraft turns about 10 degrees away
            // from it to open the distance. With the point behind the wings it flies straight on
            // for a while instead.
            if (h > 0 && h <= 1.57)
                StartManeuver(21, -0.175);
            else if (h < 0 && h >= -1.57)
                StartManeuver(21, 0.175);
            else
                StartManeuver(8, kWaitAfterTurnAway);
            break;
        default: break;
    }
}

// Sets the speed for keeping between d1 and the larger d2 behind the target.
void AutoPilot::PursuitSpeed(float d1, float d2) {
    const float r = steering_->Range(), v = steering_->ClosureRate();
    const float c = CruiseSpeed(), m = model_->MinimumSpeed(), M = model_->MaximumSpeed();
    const float own = owner_->Position().z.Float();
    const double p = PitchAngle();
    // Outside the altitude band and still pointing further out, the chase gives way to cruise
    // speed.
    if ((own < lower_ && p < 0) || (own > upper_ && p > 0)) {
        SetSpeed(c, 1.0f);
        return;
    }
    if (steering_->IsOnTail() || 2 * d2 > r) {
        // No deceleration in the data: the aircraft can stop at once.
        const float decel = Deceleration();
        const float braking = decel > 0 ? v * v / decel : 0.0f;
        // Braking distance is closure squared over deceleration. With a closure of 100 and a
        // deceleration of 20 it is 500: at range 1400, d2 1000 and d1 300, the 400 left to d2 is
        // too little but the 1100 left to d1 is enough, so the closure is cancelled rather than
        // the speed cut to the minimum.
        if (v <= 0 || r - d2 > braking) {
            if (r < d1)
                SetSpeed(m, 0.25f);
            else if (d2 >= r)
                SetSpeed(Speed() - v, 0.5f);
            else
                SetSpeed(M, 1.0f);
        } else if (r - d1 > braking) {
            // Own speed less the closure rate is the speed at which the range stops shrinking.
            SetSpeed(Speed() - v, 1.0f);
        } else {
            SetSpeed(m, 1.0f);
        }
        return;
    }
    if (r >= 8000.0f) {
        // Far away, full speed is used only with the nose within 0.34 radians of the target on
        // both axes.
        const bool off = std::fabs(steering_->HeadingError()) >= 0.34 || std::fabs(steering_->PitchError()) >= 0.34;
        SetSpeed(off ? c : M, 1.0f);
    } else {
        SetSpeed(c, 0.25f);
    }
}

void AutoPilot::FormationSteer() {
    double bank = Wrap(steering_->BankAngle());
    double pitch = Wrap(steering_->PitchError());
    double heading = Wrap(steering_->HeadingError());
    (void)bank;
    const float closure = steering_->ClosureRate(), range = steering_->Range();
    // Zero demands hold the present attitude. This return comes before the previous errors are
    // updated, so the next full pass measures its change from the last pass that steered.
    if (closure > 0 && range < closure && range < kCloseFormationRange) {
        double roll = 0.0, level = 0.0, yaw = 0.0;
        model_->RespondAxes(roll, level, yaw);
        return;
    }
    // Replaces an error by a gain times the sum of the error and its change since the last pass,
    // which damps the approach; both signs reduce to that same sum. In the default style, 0.08
    // after 0.07 gives 0.2 * 0.09 = 0.018, while errors of 1 or more pass unchanged. q receives
    // the raw error for the next pass.
    auto chase = [](double& e, double& q) {
        const double d = e - q;
        q = e;
        const double a = std::fabs(e);
        switch (ChaseStyle()) {
            case 0: break;
            case 2:
                if (a < 0.3) e = 3 * a * (e > 0 ? d + a : d - a);
                break;
            default: {
                const double g = a < 0.005 ? 0.0 : a < 0.05 ? 0.1 : a < 0.1 ? 0.2 : 0.4;
                if (a < 1) e = g * (e > 0 ? d + a : d - a);
                break;
            }
        }
    };
    // The raw errors are kept because the thresholds below judge the true error, not the damped
    // one.
    const double rawHeading = heading, rawPitch = pitch;
    chase(heading, previousHeading_);
    chase(pitch, previousPitch_);
    double roll = 0.0;
    if (std::fabs(rawHeading) >= 0.08 || std::fabs(rawPitch) >= 0.08) {
        if (std::fabs(rawPitch) <= 0.34 && std::fabs(rawHeading) <= 0.78)
            heading *= (0.78 - std::fabs(rawHeading)) / 0.78;
        else
            heading = 0.0;
        roll = Wrap(steering_->BankAngle());
    } else {
        double base = -BankAngle();
        WorldObject* leader = steering_->Target();
        if (range <= 200.0f && leader && leader->Orient()) {
            WOPosition below;
            // A point 10 units below the leader in his own axes, less his position, gives his down
            // direction as seen from this aircraft. Its bank is the roll that matches his wings,
            // used only within 200 units; farther out the base is simply wings level.
            leader->Orient()->LocalToWorld(below, Vectort<Fint>{Fint(0.0f), Fint(0.0f), Fint(-10.0f)});
            Vectort<Fint> a, b;
            orient_->WorldToLocal(a, below);
            orient_->WorldToLocal(b, leader->Position());
            const Vectort<float> down{(a.x - b.x).Float(), (a.y - b.y).Float(), (a.z - b.z).Float()};
            base = VectorBank(down);
        }
        // A small bank corrects small heading errors: a steady 0.04 is damped to 0.004 and adds
        // 0.4 radians of roll.
        roll = base + 100.0 * heading;
    }
    model_->RespondAxes(roll, pitch, heading);
}

// Plain fighters are steered on every call. Other types go through the same classification as
// waypoint flight, except that the distance law replaces the plain speed correction.
void AutoPilot::Pursue(int mode, float d1, float d2) {
    (void)mode;
    UpdateAltitudeLimits();
    if (IsPlainFighter()) {
        const float own = owner_->Position().z.Float();
        // When the aircraft has left the altitude band, the steering target is pulled into it so
        // that the chase leads back inside.
        if (own > upper_ || own < lower_) steering_->ClampAltitude(lower_, upper_);
        FormationSteer();
        PursuitSpeed(d1, d2);
        return;
    }
    g_waypointMode = false;
    const double h = steering_->HeadingError();
    const float cruise = CruiseSpeed();
    switch (Classify(cruise)) {
        case kClimb: StartManeuver(12, cruise); break;
        case kLevelOff: StartManeuver(20); break;
        case kSpeed:
        case kOnCourse: PursuitSpeed(d1, d2); break;
        case kLevelTurn: StartManeuver(13); break;
        case kTurn:
            if (h > 0 && h <= 1.57)
                StartManeuver(21, -0.175);
            else if (h < 0 && h >= -1.57)
                StartManeuver(21, 0.175);
            else
                StartManeuver(8, 5.0);
            break;
        default: break;
    }
}

// Returns true only when there is no threat. False covers both a threat too distant to react to
// and a manoeuvre just started, so the caller cannot tell these two apart by the result.
bool AutoPilot::Evade(WorldObject* threat) {
    if (!threat) return true;
    if (WOPositionDistance(owner_->Position(), threat->Position()) >= 16000.0f) return false;
    Vectort<Fint> local;
    orient_->WorldToLocal(local, threat->Position());
    const double h = VectorHeading({local.x.Float(), local.y.Float(), local.z.Float()});
    const double e = h >= 0 ? 1.57 - h : -1.57 - h;
    StartManeuver(IsPlainFighter() ? 23 : 21, e);
    return false;
}

// Alternates a ten second wait with a half turn flown on a quarter roll, one per call, so each
// must finish before the next call.
void AutoPilot::Airshow() {
    if (sequence_ == 0) {
        StartManeuver(8, 10.0);
        sequence_ = 1;
    } else {
        StartManeuver(23, 3.14159);
        sequence_ = 0;
    }
}

// Levels off, dashes towards the current waypoint for ten seconds, levels again and returns to
// cruise speed. True comes on the call after the last manoeuvre was started, with the counter
// ready for another run.
bool AutoPilot::BugOut(float now) {
    switch (sequence_) {
        case 0:
            StartManeuver(20);
            ++sequence_;
            return false;
        case 1:
            if (OwnerFlight() && OwnerFlight()->CurrentWaypoint()) steering_->SetPosition(OwnerFlight()->CurrentWaypoint()->position);
            sequenceTime_ = now + 10.0f;
            ++sequence_;
            return false;
        case 2:
            if (now < sequenceTime_) {
                // Called repeatedly until the time is up; each call may begin a new correction.
                FlyToWaypoint(DashSpeed(), false);
            } else {
                StartManeuver(20);
                ++sequence_;
            }
            return false;
        case 3:
            StartManeuver(10, CruiseSpeed(), 0.5f);
            ++sequence_;
            return false;
        default: sequence_ = 0; return true;
    }
}

// Flies down to the rescue point, stands for 30 seconds, and rises again. Each call assumes the
// previous leg has finished: calling early would stop the descent in mid-air, because the second
// phase sets the speed to zero at once.
bool AutoPilot::SearchAndRescue(float now, const WOPosition& rescue) {
    switch (sequence_) {
        case 0: {
            WOPosition at = rescue;
            at.z = TerrainHeight(rescue);
            steering_->SetPosition(at);
            orient_->SetAuxA(30.0f);
            StartManeuver(19, 5.0);
            ++sequence_;
            return false;
        }
        case 1:
            sequenceTime_ = now + 30.0f;
            orient_->SetAuxA(0.0f);
            ++sequence_;
            return false;
        case 2: {
            if (now < sequenceTime_) return false;
            WOPosition up = owner_->Position();
            // Heights are fixed point with 256 raw units to the whole unit, so this is 100 units
            // up.
            up.z = Fint::FromRaw(up.z.Raw() + 100 * 256);
            steering_->SetPosition(up);
            orient_->SetAuxA(30.0f);
            StartManeuver(19, 5.0);
            ++sequence_;
            return false;
        }
        default: sequence_ = 0; return true;
    }
}

void AutoPilot::HoverLeg(const WOPosition& from, const WOPosition& to) {
    const Vectort<float> d = to.ToFloat() - from.ToFloat();
    const float length = d.Length();
    // A helicopter at rest flies the leg at its cruise speed; a leg of no
    // length needs no wait (and has no direction).
    const float speed = Speed() > 0 ? Speed() : CruiseSpeed();
    if (length <= 0) return;
    orient_->SetVelocity(d * (1.0f / length));
    // The leg is flown by waiting out its duration on the set direction: 6000 units at speed 60
    // take 100 seconds.
    if (speed > 0) StartManeuver(8, length / speed);
}

// Returns true when the aircraft is flying. A fixed-wing type stays marked as on the ground until
// the call after the take-off programme was started, so that programme must have run out by then.
bool AutoPilot::TakeOff(bool& onGround) {
    if (IsHelicopter()) {
        onGround = false;
        if (sequence_ == 0) {
            ++sequence_;
            model_->Decouple();
            Waypoint* from = OwnerFlight() ? OwnerFlight()->PreviousWaypoint() : nullptr;
            Waypoint* to = OwnerFlight() ? OwnerFlight()->CurrentWaypoint() : nullptr;
            if (from && to) HoverLeg(from->position, to->position);
            return false;
        }
        sequence_ = 0;
        return true;
    }
    if (!onGround) return true;
    if (sequence_ == 0) {
        ++sequence_;
        StartManeuver(16);
        return false;
    }
    sequence_ = 0;
    onGround = false;
    return true;
}

// Converts the clearance to raw height units, rounding to the nearest: 2.5 becomes 640.
WOPosition AutoPilot::Raised(const WOPosition& p, float clearance) const {
    WOPosition out = p;
    out.z = Fint::FromRaw(out.z.Raw() + int32_t(std::lround(double(clearance) * 256.0)));
    return out;
}

void AutoPilot::SteerTo(const WOPosition& point) { steering_->SetPosition(point); }

// Each call handles one state of the approach and returns the phase it is in. States that start a
// manoeuvre rely on it having run out before the next call; the others repeat until a range, a
// permission or a speed lets them move on.
int AutoPilot::Land(bool& onGround, int mode) {
    AirObject* owner = owner_;
    const ParkID park = owner->Park();
    if (IsHelicopter()) {
        if (sequence_ == 0) {
            ++sequence_;
            Waypoint* to = OwnerFlight() ? OwnerFlight()->CurrentWaypoint() : nullptr;
            if (to) HoverLeg(owner->Position(), to->position);
            return kLandContinuing;
        }
        sequence_ = 0;
        onGround = true;
        return kLandStopped;
    }
    switch (sequence_) {
        case 0:
        case 1: {
            ATC* found = FindATCFor(OwnerFlight(), owner->Position(), transportRole_);
            // Levels off on the first search only; repeated searches leave the flight as it is.
            if (sequence_ == 0) StartManeuver(20);
            if (found) {
                atc_ = found;
                sequence_ = 2;
            } else {
                sequence_ = 1;
            }
            return kLandSearching;
        }
        case 2:
        case 3:
            // Asked again on each call until a place is granted; the runway points below depend on
            // it.
            if (atc_ && atc_->RequestParking(owner, park))
                sequence_ = 4;
            else
                sequence_ = 3;
            return kLandContinuing;
        case 4:
            if (mode == 1) {
                // Mode 1 first heads for the base at the present height and takes up the approach
                // when within 15361 units.
                WOPosition base = atc_->Position();
                base.z = owner->Position().z;
                SteerTo(base);
                sequence_ = 5;
            } else {
                SteerTo(atc_->RunwayInitialPoint(park));
                sequence_ = 6;
            }
            return kLandContinuing;
        case 5:
            if (steering_->Range() >= 15361.0f) {
                FlyToWaypoint(231, true);
            } else {
                SteerTo(atc_->RunwayInitialPoint(park));
                sequence_ = 6;
            }
            return kLandContinuing;
        case 6:
            if (steering_->Range() >= 2222.0f) {
                FlyToWaypoint(180, true);
                return kLandContinuing;
            }
            SteerTo(atc_->RunwayOuterGlidePoint(park));
            sequence_ = 7;
            return kLandOnFinal;
        case 7:
            if (steering_->Range() >= 4444.0f) {
                FlyToWaypoint(180, true);
            } else {
                SteerTo(atc_->RunwayInnerGlidePoint(park));
                sequence_ = 8;
            }
            return kLandContinuing;
        case 8: {
            if (steering_->Range() >= 2222.0f) {
                FlyToWaypoint(LandingSpeed() + 1, true);
                return kLandContinuing;
            }
            // Speed, bank and pitch are put right at once here, before decoupling, because from
            // this point on the velocity is aimed straight at the steering point.
            if (Speed() > LandingSpeed()) orient_->SetAuxA(LandingSpeed());
            SteerTo(atc_->RunwaySecondApproachPoint(park));
            // The starting range is recorded so that the next state can notice when the distance
            // begins to grow.
            sequenceDistance_ = steering_->Range();
            model_->RollBy(-BankAngle());
            model_->PitchBy(-PitchAngle());
            model_->Decouple();
            sequence_ = 9;
            return kLandConfigure;
        }
        case 9: {
            const float range = steering_->Range();
            // The point counts as passed when the range has grown since the last call or was
            // already below 500 then. This catches an aircraft that flies by it between two calls.
            if (range > sequenceDistance_ || sequenceDistance_ < 500.0f) {
                SteerTo(atc_->RunwayPatternPoint(park));
                PointVelocityAtSteering();
                sequence_ = 10;
                sequenceDistance_ = steering_->Range();
                return kLandPattern;
            }
            SetSpeed(kLandingSlow, 1.0f);
            // What TurnStep leaves in h is dropped, since the error is measured afresh on the next
            // call.
            float h = float(steering_->HeadingError());
            model_->TurnStep(h, 3.0f);
            PointVelocityAtSteering();
            sequenceDistance_ = range;
            return kLandContinuing;
        }
        case 10: {
            PointVelocityAtSteering();
            if (std::fabs(steering_->HeadingError()) <= kStepDone) {
                // Lined up: raise the nose about 9 degrees while slowing, then wait to come below
                // the threshold.
                StartManeuver(14, 0.157, kLandingSlow);
                sequence_ = 11;
            } else {
                SetSpeed(kLandingSlow, 1.0f);
                float h = float(steering_->HeadingError());
                model_->TurnStep(h, 3.0f);
            }
            return kLandContinuing;
        }
        case 11:
            if (atc_->IsBelowThreshold(owner->Position(), GearHeight(), park)) {
                onGround = true;
                // Sets the wheels on the terrain by placing the aircraft at gear height above it,
                // and the next lines align its velocity with the runway.
                owner->Position().z = Fint(TerrainHeight(owner->Position()).Float() + GearHeight());
                orient_->SetVelocity(atc_->RunwayDirection(park));
                // Lowers the nose back to level; the negative target speed makes it brake during
                // the same step.
                StartManeuver(14, -PitchAngle(), -1.0f);
                sequence_ = 12;
                return kLandTouchdown;
            }
            return kLandContinuing;
        case 12:
            onGround = true;
            // Rolls out until the last of the speed has been taken off, at the limited rate of
            // Accelerate.
            if (Accelerate(0.0f, 1.0f)) sequence_ = 13;
            return kLandRollOut;
        case 13:
            onGround = true;
            // Undoes the decoupling from the final approach.
            model_->Couple();
            sequence_ = 0;
            return kLandStopped;
        default: return kLandContinuing;
    }
}

// Returns true when the aircraft is lined up for take-off, and false while taxiing or while no ATC
// can be found, in which case the search is repeated on the next call. Points are raised by the
// ground clearance so that the aircraft does not sink to the taxiway.
bool AutoPilot::TaxiToRunway(bool isCarrier, float groundClearance) {
    if (!atc_) atc_ = CATCForParkID(owner_->Park(), 4);
    if (!atc_) return false;
    const ParkID park = owner_->Park();
    switch (sequence_) {
        case 0:
            SteerTo(Raised(atc_->StartTaxiOut(park), groundClearance));
            orient_->SetAuxA(0.0f);
            StartManeuver(18, isCarrier ? 3.0 : 50.0);
            sequence_ = 1;
            return false;
        case 1:
            // This test ends the chain of taxi points; until it holds, each call fetches the next
            // point and taxis there, at 3 on a carrier and 50 elsewhere.
            if (atc_->IsAirborne(park)) {
                sequence_ = 2;
            } else {
                SteerTo(Raised(atc_->NextTaxiOutPoint(park), groundClearance));
                StartManeuver(18, isCarrier ? 3.0 : 50.0);
            }
            return false;
        case 2: {
            Vectort<Fint> local;
            // The heading of the runway's far end in the aircraft's own axes is the turn that
            // lines it up.
            orient_->WorldToLocal(local, Raised(atc_->RunwayFarEnd(park), groundClearance));
            StartManeuver(2, VectorHeading({local.x.Float(), local.y.Float(), local.z.Float()}), 3.0f);
            sequence_ = 3;
            return false;
        }
        default: sequence_ = 0; return true;
    }
}
