/*
 * Flies a released weapon from launch to impact. The constructor reads the type's data and
 * KindSetUp decides which flight applies; Move then takes one of three paths: the terrain-hugging
 * profile, a plain ballistic fall, or gravity, guidance, motor and advance in turn. Think handles
 * what ends a flight or changes its target: decoys, life, range and the ground. The speed lives in
 * the owner's orientation, where the steps read and write it one after another, so their order
 * matters. guided_ says whether the weapon still steers, while guidanceState_ tracks whether a
 * decoy holds it.
 */
#include "control/aiweapon.h"

#include <algorithm>
#include <bitset>
#include <cmath>

#include "outside/corekit/corekit.h"
#include "platform/random.h"
#include "shell/belowterr.h"
#include "shell/gameclock.h"
#include "shell/orient.h"
#include "shell/propmgr.h"
#include "shell/weapprop.h"
#include "world/factory.h"
#include "world/weapon.h"
#include "world/woinit.h"
#include "world/woseam.h"

namespace {

constexpr float kGravity = 9.8f;            // units per second squared
constexpr float kKick = 3.0f;               // units per second away from the launcher
constexpr double kMinimumTurnAngle = 0.052;  // radians
constexpr float kBudgetPerRadian = 10.0f;   // range lost per radian of unpowered turning
constexpr float kDecoyCheckInterval = 6.0f;
constexpr int kDecoyGivesUp = 85;            // rand % 100 above it ends guidance
constexpr double kBehind = 3.14159;
constexpr float kCruiseHeight = 20.0f;       // whole units above the highest terrain
constexpr int32_t kCruiseHeightRaw = 20 * 256;
constexpr float kPopUpDistance = 6000.0f;
constexpr double kDiveLimit = 1.047;         // 60 degrees
// Turn rate at the reference speed: load factor x 9.8 / reference speed.
constexpr float kTurnPerLoadFactor = 561.5f * 0.017453293f;
// Below this slope a weapon is not slid along its path to the impact
// height: the slide would carry it far across the ground.
constexpr float kShallowestSlide = 1.0f / 64.0f;

float Rand100() { return static_cast<float>(platform::Random() % 100); }

// The direction in the matrix's own axes.
Vectort<float> InFrame(const Mat3x3& m, const Vectort<float>& v) {
    return {m.Row(0).Dot(v), m.Row(1).Dot(v), m.Row(2).Dot(v)};
}

// Forward turned onto the direction: heading first, then pitch in the turned
// frame.
void TurnToward(Mat3x3& m, const Vectort<float>& direction) {
    m.PreRotateZ(VectorHeading(InFrame(m, direction)));
    m.PreRotateY(VectorPitch(InFrame(m, direction)));
}

// Tells the launcher how the weapon fared; a launcher that is dead or no combatant hears nothing.
void Report(WorldObject* launcher, bool hit, WorldObject* weapon, WorldObject* target) {
    auto* combatant = dynamic_cast<CombatObject*>(launcher);
    if (!combatant || !combatant->IsAlive()) return;
    if (hit)
        combatant->WeaponLockedOn(weapon, target);
    else
        combatant->WeaponLockLost(weapon, target);
}

// Weapon types whose turning the data gives no reference speed for, each
// named once.
void WarnNoReferenceSpeed(uint16_t type) {
    // Shared by all weapons and sized for every 16-bit type, so any type number is a valid index.
    static std::bitset<65536> warned;
    if (warned.test(type)) return;
    warned.set(type);
    debug("WARNING: weapon type %d has no reference speed: it flies without turning\n", type);
}

}  // namespace

AIWeapon::AIWeapon(WorldObject* owner, WOInit* init)
    : owner_(dynamic_cast<Weapon*>(owner)), orient_(owner_ ? owner_->Orient() : nullptr) {
    // Without a weapon as owner nothing is set up. Move, Think, Detach and ConsiderDecoy test for
    // that; the helpers behind them use owner_ unchecked and rely on it.
    if (!owner_) {
        debug("ERROR: AIWeapon: object type %d is not a weapon\n", owner ? owner->Type() : -1);
        return;
    }
    const auto* weaponInit = dynamic_cast<const WeaponInit*>(init);
    const float now = Now();
    float loadFactor = 0.0f;
    float ignitionDelay = 0.0f;
    if (const ObjectProperty* record = owner_->Property()) {
        const WeaponProperty type(*record);
        range_ = static_cast<float>(type.Range());
        referenceSpeed_ = static_cast<float>(type.ReferenceSpeed());
        halfAngle_ = type.SeekerHalfAngle();
        profile_ = type.ProfileFlight();
        minimumTurn_ = type.MinimumTurn();
        loadFactor = type.LoadFactor();
        ignitionDelay = type.IgnitionDelay();
        thrustRate_ = type.ThrustRate();
    }
    if (const PropertyManager* properties = PropertyManager::Instance()) {
        const uint16_t exempt = properties->SpecialType(PropertyManager::kEnergyCheckExempt);
        exempt_ = exempt != 0 && exempt == owner_->Type();
    }

    // Raised before KindSetUp, which builds the release kick, the bullet speed and the first
    // velocity on it.
    if (Speed() < kSlowestLaunch) SetSpeed(kRaisedLaunch);
    Mat3x3 m;
    owner_->GetOrientation(m);
    // A weapon released nose up begins by pushing over; otherwise it starts in the dive.
    if (profile_) profilePhase_ = m.m[0][2] > 0.0f ? 0 : 1;

    WorldObject* target = Target();
    const WorldObject* launcher = owner_->Launcher();
    // The machine that owns the target decides the outcome, or the launcher's machine when there
    // is no target. With neither, the weapon counts as remote.
    const bool local = target ? target->IsLocal() : launcher && launcher->IsLocal();
    remote_ = local ? 0 : 1;

    if (target) {
        aimPoint_ = target->Position();
    } else {
        // Without a target the aim lies a quarter of the range ahead at the weapon's own height:
        // 5000 units for a range of 20000.
        const Vectort<float> ahead = Vectort<float>(m.m[0][0], m.m[0][1], 0.0f).Normalized();
        aimPoint_ = owner_->Position() + (ahead * (range_ / 4)).ToFint();
    }
    // A bomb released without a target has no aim vector: it keeps the
    // point ahead.
    if (Subcategory() == Weapon::kBomb && weaponInit && weaponInit->aim != Vectort<Fint>{})
        aimPoint_ = WOPosition(weaponInit->aim);

    nextDecoyCheck_ = lastMoveTime_ = lastThinkTime_ = now;
    rangeBudget_ = range_;

    // KindSetUp may tilt m through ReleaseKick, so the orientation is written back only after it.
    KindSetUp(m, now, ignitionDelay);
    owner_->SetOrientation(m);
    if (referenceSpeed_ > 0.0f) {
        // This is the turn per unit of distance, which makes the turning circle the same at any
        // speed. With load factor 20 and reference speed 700 it is 20 * 9.8 / 490000 = 0.0004
        // radians per unit: 0.28 radians per second at 700, half of that at 350.
        curvature_ = loadFactor * kTurnPerLoadFactor / referenceSpeed_ / referenceSpeed_;
    } else if (guided_ || profile_) {
        WarnNoReferenceSpeed(owner_->Type());
    }
    // Has to follow KindSetUp, which switches a missile's motor on.
    if (weaponInit && weaponInit->armed == 0) {
        motorOn_ = 0;
        ignitionTime_ = 0.0f;
    }
    settleRate_ = halfAngle_ * 0.25;
}

float AIWeapon::Now() { return GameClock::GameSeconds(); }

float AIWeapon::Speed() const { return orient_ ? orient_->GetAuxA() : 0.0f; }

void AIWeapon::SetSpeed(float speed) { orient_->SetAuxA(speed); }

WorldObject* AIWeapon::Target() const { return owner_->Target(); }

void AIWeapon::SetTarget(WorldObject* target) { owner_->SetTarget(target); }

int AIWeapon::Subcategory() const { return owner_->Flags().SubCategory(); }

int AIWeapon::Function() const { return owner_->Flags().Function(); }

bool AIWeapon::IsChaff() const { return Subcategory() == Weapon::kDecoy && Function() == kChaff; }

bool AIWeapon::IsFlare() const { return Subcategory() == Weapon::kDecoy && Function() == kFlare; }

bool AIWeapon::AimsWithoutTarget() const { return profile_ || Subcategory() == Weapon::kBomb; }

void AIWeapon::KindSetUp(Mat3x3& m, float now, float ignitionDelay) {
    const int function = Function();
    switch (Subcategory()) {
        case Weapon::kBomb:
            if (function == 1 || function == 4) {
                guided_ = 1;
                guidanceState_ = kGuidedState;
            } else if (function == 2) {
                ballistic_ = 1;
            }
            ReleaseKick(m);
            break;
        case Weapon::kMissile:
            motorOn_ = 1;
            ignitionTime_ = now + ignitionDelay;
            // A missile whose motor fires at once is not kicked.
            if (ignitionDelay > 0.0f) ReleaseKick(m);
            if (function == 0 || function == 1) {
                guided_ = 1;
                guidanceState_ = kGuidedState;
            }
            break;
        case Weapon::kBullet:
            // The reference speed is added to the speed the bullet was released with.
            SetSpeed(Speed() + referenceSpeed_);
            break;
        case Weapon::kDecoy:
            // Decoys of other functions go when flares and chaff do.
            lifeEnd_ = now + kDecoyLife;
            if (function == kChaff) {
                SetSpeed(0.0f);
            } else if (function == kFlare) {
                ReleaseKick(m);
                SetSpeed(std::min(Speed(), kFlareTopSpeed));
            }
            break;
        default:
            break;
    }
    if (Subcategory() != Weapon::kMissile) thrustRate_ = 0.0f;
    // Taken last, so that a ballistic bomb starts with the kicked direction and speed.
    velocity_ = m.Row(0) * Speed();
}

void AIWeapon::ReleaseKick(Mat3x3& m) {
    // Changes the caller's matrix and the speed together. At 200 units per second the kick makes
    // the speed 200.02 and tilts the nose by about 0.015 radians.
    const Vectort<float> v = m.Row(0) * Speed() + m.Row(2) * kKick;
    SetSpeed(v.Length());
    m.PreRotateY(std::atan2(-kKick, Speed()));
}

void AIWeapon::Detach() {
    if (owner_) SetTarget(nullptr);
    // The target put aside for a decoy must go too, or DecoyDecision could bring it back.
    savedTarget_.Clear();
}

// ---- Move

void AIWeapon::Move() {
    if (!owner_ || !owner_->IsAlive()) return;
    if (profile_) {
        // Leaves before lastMoveTime_ is touched: ProfileMove measures its own step from it and
        // would otherwise find 0.
        ProfileMove();
        return;
    }
    const float now = Now();
    const float dt = now - lastMoveTime_;
    lastMoveTime_ = now;
    // Kept for WithinFuseReach, which needs the distance flown between two looks.
    step_ = dt;
    if (ballistic_) {
        BallisticStep(dt);
        return;
    }
    // Chaff hangs where it was released; not even gravity moves it.
    if (IsChaff()) return;
    // Gravity bends the path first, so that steering measures its errors from the nose as it now
    // points.
    GravityStep(dt);
    if (guided_) {
        DecoyQuery();
        Steer(dt);
        // A fly-by ends the flight at the target.
        if (!owner_->IsAlive()) return;
    }
    if (motorOn_) MotorStep(dt);
    Advance(dt);
}

void AIWeapon::BallisticStep(float dt) {
    const Vectort<float> gravity{0.0f, 0.0f, -kGravity};
    // The step uses the velocity from before the update plus half the gain, which is exact under
    // constant gravity. From level flight 0.1 s gives a drop of 0.049 and a sink rate of 0.98.
    // velocity_ holds the motion here; the speed and the nose just follow it.
    const Vectort<float> step = velocity_ * dt + gravity * (dt * dt / 2);
    velocity_ += gravity * dt;
    SetSpeed(velocity_.Length());
    Mat3x3 m;
    owner_->GetOrientation(m);
    TurnToward(m, step);
    owner_->SetOrientation(m);
    owner_->Position() = owner_->Position() + step.ToFint();
}

void AIWeapon::GravityStep(float dt) {
    Mat3x3 m;
    owner_->GetOrientation(m);
    // The velocity is rebuilt from nose and speed, and the nose is then turned onto the sum. Level
    // at 98 units per second, one second makes the speed 98.5 and lowers the nose by about 5.7
    // degrees. The position is left to the caller.
    const Vectort<float> v = m.Row(0) * Speed() + Vectort<float>(0.0f, 0.0f, -kGravity * dt);
    SetSpeed(IsFlare() ? std::min(v.Length(), kFlareTopSpeed) : v.Length());
    TurnToward(m, v);
    owner_->SetOrientation(m);
}

void AIWeapon::MotorStep(float dt) {
    if (Now() < ignitionTime_) return;
    // The acceleration itself grows while the motor burns. From 0 with a thrust rate of 50 and
    // steps of 0.1 s it is 5, then 10, adding 0.5 and then 1 to the speed. Reaching the reference
    // speed shuts the motor off.
    const float acceleration = orient_->GetAuxB() + thrustRate_ * dt;
    orient_->SetAuxB(acceleration);
    SetSpeed(Speed() + acceleration * dt);
    if (Speed() >= referenceSpeed_) motorOn_ = 0;
}

void AIWeapon::Advance(float dt) {
    const float distance = Speed() * dt;
    travelled_ += distance;
    Mat3x3 m;
    owner_->GetOrientation(m);
    owner_->Position() = owner_->Position() + (m.Row(0) * distance).ToFint();
}

void AIWeapon::DecoyQuery() {
    WorldObject* target = Target();
    const float now = Now();
    if (!target || !target->IsA(WOFlags::kAircraft) || now < nextDecoyCheck_) return;
    ControlObject* controller = target->Controller();
    if (!controller || !controller->DefaultQuery()) return;
    // The wait starts only once the controller has answered yes; until then it is asked on each
    // guided move.
    nextDecoyCheck_ = now + kDecoyCheckInterval;
    // Draws of 86 to 99 end guidance, 14 in 100. The target stays set and no report is sent.
    if (Rand100() > kDecoyGivesUp) guided_ = 0;
}

// ---- guidance

void AIWeapon::Steer(float dt) {
    WorldObject* target = Target();
    if (target && !exempt_ && Subcategory() == Weapon::kMissile) {
        // The budget starts at the full range and shrinks with unpowered turning, so a missile
        // that has manoeuvred much gives up earlier.
        if (travelled_ > rangeBudget_) {
            EndGuidance();
            return;
        }
        if (Speed() < kSlowestGuided) {
            SetSpeed(kSlowestGuided);
            EndGuidance();
            return;
        }
    }
    if (!target && !AimsWithoutTarget()) {
        EndGuidance();
        return;
    }
    // DecoyQuery may have ended guidance just before, in the same move.
    if (!guided_) return;
    if (!Track() || (yawError_ == 0.0 && pitchError_ == 0.0)) return;
    maxTurn_ = curvature_ * Speed() * dt;
    double* errors[2] = {&yawError_, &pitchError_};
    for (double* error : errors) {
        // Small errors are enlarged first and limited afterwards, so the turn limit has the last
        // word: an error of 0.01 becomes 0.052, but 0.014 if that is all the weapon can turn in
        // this step.
        if (minimumTurn_ && std::fabs(*error) < kMinimumTurnAngle)
            *error = *error > 0.0 ? kMinimumTurnAngle : -kMinimumTurnAngle;
        *error = std::clamp(*error, -double{maxTurn_}, double{maxTurn_});
    }
    const bool burning = motorOn_ && Now() >= ignitionTime_;
    // Charged on the limited errors, that is, on the turn really made: 0.1 of yaw and 0.05 of
    // pitch cost 1.5 units of range.
    if (!burning && !exempt_)
        rangeBudget_ -= kBudgetPerRadian * static_cast<float>(std::fabs(yawError_) + std::fabs(pitchError_));
    Mat3x3 m;
    owner_->GetOrientation(m);
    m.PreRotateZ(yawError_);
    m.PreRotateY(pitchError_);
    owner_->SetOrientation(m);
}

bool AIWeapon::Errors(double& yaw, double& pitch) const {
    WOPosition aim;
    if (profile_) {
        const WorldObject* target = Target();
        aim = target ? target->Position() : aimPoint_;
        // While cruising the weapon heads for the aim in the plane but takes its height from the
        // terrain below it, 20 whole units (5120 raw) above the highest point.
        if (profilePhase_ == 3) aim.z = PageMaxHeight(owner_->Position()) + Fint::FromRaw(kCruiseHeightRaw);
    } else if (Subcategory() == Weapon::kBomb) {
        // A guided bomb keeps to its fixed point even when it has a target.
        aim = aimPoint_;
    } else if (const WorldObject* target = Target()) {
        aim = target->Position();
    } else {
        return false;
    }
    Vectort<Fint> local;
    orient_->WorldToLocal(local, aim);
    const Vectort<float> direction = local.ToFloat();
    yaw = VectorHeading(direction);
    pitch = VectorPitch(direction);
    return true;
}

bool AIWeapon::InSeekerCone(double yaw, double pitch) const {
    // The two angles are tested separately, so the field is square: with a half angle of 0.5, yaw
    // 0.4 and pitch 0.4 together still count as seen.
    return std::fabs(yaw) <= halfAngle_ && std::fabs(pitch) <= halfAngle_;
}

bool AIWeapon::Track() {
    const bool aimed = Errors(yawError_, pitchError_);
    // The profile needs no seeker cone and so does not lose its track here.
    if (profile_) return aimed;
    if (aimed && InSeekerCone(yawError_, pitchError_)) {
        hadTrack_ = 1;
        return true;
    }
    // One look outside the cone ends guidance for good, as nothing after set-up turns guided_ on
    // again. Had the target been seen before, it may have been passed, which FlyBy settles.
    guided_ = 0;
    if (hadTrack_)
        FlyBy();
    else
        LostReport();
    hadTrack_ = 0;
    return false;
}

void AIWeapon::FlyBy() {
    if (remote_ || Subcategory() == Weapon::kBomb) return;
    WorldObject* target = Target();
    // A miss is a target neither nearly astern nor within reach of the fuse. With a half angle of
    // 0.5, a yaw error above about 2.64 radians counts as having passed it.
    if (!target || (std::fabs(yawError_) <= kBehind - halfAngle_ && !WithinFuseReach(*target))) {
        LostReport();
        return;
    }
    // The weapon passed its target: it struck it on the way.
    WorldObject* launcher = owner_->Launcher();
    // The launcher is fetched before this, since the collision may kill the weapon and a dying
    // weapon lets go of it.
    owner_->Position() = target->Position();
    owner_->Collide(target);
    Report(launcher, true, owner_, target);
}

// A seeker that cannot turn fast enough loses a crossing target out of the
// side of its cone as it passes: the fuse still fires when the target is
// within the warhead's blast of the weapon, its own size and the distance
// flown between two looks taken in.
bool AIWeapon::WithinFuseReach(const WorldObject& target) const {
    const ObjectProperty* own = owner_->Property();
    const ObjectProperty* other = target.Property();
    // With a blast radius of 10, a target radius of 8 and 800 units per second over 0.05 s, the
    // fuse reaches 10 + 8 + 40 = 58 units between centres.
    const float reach = (own ? WeaponProperty(*own).BlastRadius() : 0.0f) + (other ? other->radius : 0.0f) +
                        Speed() * step_;
    const Vectort<float> apart = target.Position().ToFloat() - owner_->Position().ToFloat();
    return apart.Length() <= reach;
}

void AIWeapon::EndGuidance() {
    guided_ = 0;
    LostReport();
}

void AIWeapon::LostReport() {
    // Read before it is cleared, so the report can still name the target that was lost.
    WorldObject* target = Target();
    SetTarget(nullptr);
    Report(owner_->Launcher(), false, owner_, target);
}

void AIWeapon::ConsiderDecoy(WorldObject* decoy, int effectiveness) {
    if (!owner_ || guidanceState_ == kUnguided) return;
    // The draw must exceed 100 minus the effectiveness: at 30 the draws 71 to 99 succeed, and at 1
    // or below none does.
    if (100 - effectiveness >= Rand100()) return;
    if (guidanceState_ == kSeduced) {
        // A weapon already following a decoy changes to the new one on draws of 51 to 99.
        if (Rand100() <= 50) return;
    } else {
        // Saved on the first decoy alone; a later one would otherwise overwrite the real target
        // with the earlier decoy.
        savedTarget_.Set(Target());
        guidanceState_ = kSeduced;
    }
    SetTarget(decoy);
    // The weapon looks again after 1, 2 or 3 seconds, and each decoy accepted starts the wait
    // anew.
    decoyDecisionTime_ = Now() + 1.0f + static_cast<float>(platform::Random() % 3);
}

void AIWeapon::DecoyDecision() {
    WorldObject* real = savedTarget_.Get();
    // Restored before Errors is called, which measures toward the current target. A target that
    // died meanwhile becomes null.
    SetTarget(real && real->IsAlive() ? real : nullptr);
    savedTarget_.Clear();
    guidanceState_ = kGuidedState;
    double yaw = 0.0, pitch = 0.0;
    if (!Errors(yaw, pitch) || !InSeekerCone(yaw, pitch)) {
        // The real target is out of sight: guidance ends with the report.
        guided_ = 0;
        LostReport();
        return;
    }
    WorldObject* target = Target();
    if (!target || !target->IsA(WOFlags::kAircraft | WOFlags::kGroundForce | WOFlags::kNaval)) return;
    // The weapon is after the real target again, so the target is warned once more.
    if (auto* combatant = dynamic_cast<CombatObject*>(target)) combatant->WeaponApproaching(owner_, 1);
}

// ---- Think

void AIWeapon::Think() {
    if (!owner_ || !owner_->IsAlive()) return;
    if (const WorldObject* target = Target(); target && !target->IsAlive()) SetTarget(nullptr);
    // ProfileMove does its own range and ground checks, so nothing below applies to the profile.
    if (profile_) return;
    const float now = Now();
    lastThinkTime_ = now;
    if (Subcategory() == Weapon::kDecoy && now > lifeEnd_) {
        woseam::Kill(owner_, nullptr, nullptr, true);
        return;
    }
    if (guidanceState_ == kSeduced) {
        if (now < decoyDecisionTime_) return;
        DecoyDecision();
    }
    if (Subcategory() == Weapon::kMissile && travelled_ > kSelfDestruct * range_) {
        // Reported first: the kill lets go of the launcher and the target.
        if (guided_) EndGuidance();
        woseam::Kill(owner_, nullptr, nullptr, true);
        return;
    }
    GroundCheck();
}

void AIWeapon::GroundCheck() {
    WOPosition& position = owner_->Position();
    Fint impact;
    if (!AtOrBelowTerrain(position, impact)) return;
    WorldObject* target = Target();
    const bool bomb = Subcategory() == Weapon::kBomb;
    // A guided weapon bursts at the height of what it aims at rather than at the terrain's: a bomb
    // at its aim point, others at their target.
    if (guided_ && bomb)
        impact = aimPoint_.z;
    else if (guided_ && target)
        impact = target->Position().z;
    Mat3x3 m;
    owner_->GetOrientation(m);
    const float slope = m.m[0][2];
    // Slides the weapon along its nose to the impact height. At 10 below it with a slope of -0.5
    // the factor is 10 / -0.5 = -20: 20 units back along the path, which raises it by 10. At a
    // slope of 1/64 the same depth would mean 640 units.
    if (std::fabs(slope) >= kShallowestSlide)
        position = position + (m.Row(0) * ((impact - position.z).Float() / slope)).ToFint();
    else
        position.z = impact;
    // Kept before the strike: a weapon that dies lets go of both.
    WorldObject* launcher = owner_->Launcher();
    const bool guidedWithTarget = guided_ && target;
    bool hit = false;
    owner_->HitGround(position, target, &hit);
    // An unguided weapon other than a bomb that hits nothing sends no report.
    if (hit)
        Report(launcher, true, owner_, target);
    else if (bomb || guidedWithTarget)
        Report(launcher, false, owner_, target);
    // Bullets never detonate, nor weapons whose outcome another machine
    // decides: on the ground their flight is over all the same.
    if (owner_->IsAlive() && Subcategory() != Weapon::kDecoy) woseam::Kill(owner_, nullptr, nullptr, false);
}

// ---- the terrain-hugging profile

void AIWeapon::ProfileMove() {
    const float now = Now();
    const float dt = now - lastMoveTime_;
    lastMoveTime_ = now;
    // The motor rests during the pull-out, so the speed used to judge the remaining room does not
    // grow.
    if (motorOn_ && profilePhase_ != 2) MotorStep(dt);
    // Guided phases set the pitch themselves and leave gravity out; once guidance has ended,
    // gravity takes over.
    if (guided_)
        ProfilePhases(dt);
    else
        GravityStep(dt);
    if (!owner_->IsAlive()) return;
    const float distance = Speed() * dt;
    travelled_ += distance;
    // Past its range the weapon flies on unguided and falls.
    if (travelled_ > range_) guided_ = 0;
    Mat3x3 m;
    owner_->GetOrientation(m);
    owner_->Position() = owner_->Position() + (m.Row(0) * distance).ToFint();
    GroundCheck();
}

float AIWeapon::LevelOffRoom() const {
    const float height = (owner_->Position().z - PageMaxHeight(owner_->Position())).Float() - kCruiseHeight;
    // At least 1, because levelOffRate divides by it; at or below cruise height the result would
    // otherwise be infinite or negative.
    return std::max(height, 1.0f);
}

void AIWeapon::PitchUp(double angle) {
    Mat3x3 m;
    owner_->GetOrientation(m);
    m.PreRotateY(angle);
    owner_->SetOrientation(m);
}

void AIWeapon::ProfilePhases(float dt) {
    {
        Mat3x3 m;
        owner_->GetOrientation(m);
        // The roll is taken out first, so that the pitch changes below act in the vertical plane.
        m.PreRotateX(-orient_->Roll());
        owner_->SetOrientation(m);
    }
    const double pitch = orient_->Pitch();
    const float speed = Speed();
    // Phases that steer get their limit from Steer instead.
    if (profilePhase_ <= 2 || profilePhase_ == 4) maxTurn_ = curvature_ * speed * dt;
    // Levelling off from pitch p on a circle of radius R uses R * (1 - cos p) of height; setting
    // that equal to the room left gives the turn needed in this step. At 300 units per second, 60
    // degrees down and 500 of room, R is 1000, the rate 0.3 radians per second and the step 0.015
    // for 0.05 s.
    auto levelOffRate = [&] { return speed * (1.0 - std::cos(pitch)) / LevelOffRoom() * dt; };
    switch (profilePhase_) {
        case 0:
            if (pitch >= 0.0)
                PitchUp(-maxTurn_);
            else
                profilePhase_ = 1;
            break;
        case 1: {
            const double r = levelOffRate();
            // The pull-out begins when it needs more than half of the turn available, which leaves
            // a reserve.
            if (r > maxTurn_ / 2) {
                profilePhase_ = 2;
                PitchUp(r);
                lastLevelRate_ = r;
            } else if (pitch > -kDiveLimit) {
                // Steepens the dive without passing 60 degrees: at a pitch of -1.0 at most 0.047
                // is still added.
                PitchUp(-std::min(double{maxTurn_}, pitch + kDiveLimit));
            }
            break;
        }
        case 2:
            if (pitch > 0.0) {
                profilePhase_ = 3;
            } else {
                // The needed rate is scaled by its latest trend: 0.014 after 0.015 gives about
                // 0.0131.
                const double r = levelOffRate();
                // A rate that fell to 0 leaves nothing to ease off from.
                const double eased = lastLevelRate_ > 0.0 ? r * r / lastLevelRate_ : 0.0;
                // Near level the needed rate fades toward 0. Half the turn limit as a floor still
                // carries the nose above the horizon, which is what ends this phase.
                PitchUp(std::max(eased, double{maxTurn_} / 2));
                lastLevelRate_ = r;
            }
            break;
        case 3:
            Steer(dt);
            // Measured to the stored aim point, not to where the target is now.
            if (owner_->Position().Distance(aimPoint_) <= kPopUpDistance) profilePhase_ = 4;
            break;
        case 4:
            // The pop-up climbs until the nose is 60 degrees up, and then the final attack begins.
            if (pitch >= kDiveLimit)
                profilePhase_ = 6;
            else
                PitchUp(std::min(double{maxTurn_}, kDiveLimit - pitch));
            break;
        case 5:
            Steer(dt);
            if (std::fabs(yawError_) < settleRate_ && std::fabs(pitchError_) < settleRate_) profilePhase_ = 6;
            break;
        default:
            // The final attack: Errors now uses the aim's own height, so the weapon comes down on
            // it.
            Steer(dt);
            break;
    }
}

extern "C" ControlObject* Create_AIWeapon(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                          WOInit* init) {
    (void)type;
    return controldetail::Make<AIWeapon>(sizeOut, memory, owner, init);
}

VEX_FACTORY_MARK(kController, Create_AIWeapon);
