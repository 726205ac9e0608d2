/*
 * Steers a ship from move to move and keeps its battle group and the aircraft on its deck in step
 * with it. Move asks the group for a station point, picks a turn and a speed, changes the ship's
 * frame and hands the ship both the old and the new frame, so that what rides aboard can follow.
 * MaxSpeed also chooses the turn rate that CurrentRate reads later, which ties one move to the
 * next. Weapon warnings go to the group and the dispenser, and a carrier's loss is passed on to
 * its aircraft once. The free functions near the end carry a point or an aircraft from one frame
 * into another.
 */
#include "control/aiship.h"

#include <cmath>

#include "campaign/campaign.h"
#include "net/ghost.h"
#include "net/motionlink.h"
#include "net/predict.h"
#include "outside/corekit/corekit.h"
#include "shell/gameclock.h"
#include "shell/propmgr.h"
#include "shell/weapprop.h"
#include "world/battlegrp.h"
#include "world/factory.h"
#include "world/ship.h"
#include "world/weapload.h"
#include "world/weapon.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kCrossAngle = 0.3490658504444f;
constexpr float kOffsetTolerance = 0.1f;
// A weapon that homes on radar (any of its kind bytes 3) takes the radar out.
constexpr int kRadarHoming = 3;

// SignedAngle answers from 0 to 2 pi; this folds the upper half below zero so that the sign tells
// the side: 350 degrees becomes -10.
float Reduced(float angle) { return angle > kPi ? angle - 2.0f * kPi : angle; }
float Sign(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

// A vector without horizontal length gives the zero vector rather than a division by zero, and
// SignedAngle then answers 0 for it.
Vectort<float> Horizontal(const Vectort<float>& v) {
    const float length = std::hypot(v.x, v.y);
    return length > 0.0f ? Vectort<float>{v.x / length, v.y / length, 0.0f} : Vectort<float>{};
}

bool IsCarrier(const WorldObject& ship) { return ship.Flags().Within(WOFlags::kNaval, 1); }

bool HomesOnRadar(const WorldObject* weapon) {
    if (!weapon || !weapon->IsA(WOFlags::kWeapon)) return false;
    const ObjectProperty* p = weapon->Property();
    if (!p) return false;
    const WeaponProperty fields(*p);
    return p->function == kRadarHoming || fields.SeekerKind() == kRadarHoming || fields.Guidance() == kRadarHoming;
}

// Rows of m turned about the world's axis (0 x, 1 y, 2 z) by angle; about
// the vertical a positive angle turns clockwise seen from above.
void TurnRows(Mat3x3& m, int axis, float angle) {
    // About x and y the turn takes y toward z and z toward x. About the vertical the signs are
    // swapped: a quarter turn takes the row (1, 0, 0) to (0, -1, 0).
    const double c = std::cos(angle), s = std::sin(angle);
    const int i = axis == 0 ? 1 : axis == 1 ? 2 : 0;
    const int j = axis == 0 ? 2 : axis == 1 ? 0 : 1;
    for (int r = 0; r < 3; ++r) {
        const double a = m.m[r][i], b = m.m[r][j];
        if (axis == 2) {
            m.m[r][i] = static_cast<float>(a * c + b * s);
            m.m[r][j] = static_cast<float>(-a * s + b * c);
        } else {
            m.m[r][i] = static_cast<float>(a * c - b * s);
            m.m[r][j] = static_cast<float>(a * s + b * c);
        }
    }
}

int s_transfers = 0;

}  // namespace

AIShip::AIShip(WorldObject* owner, WOInit* init) : ship_(dynamic_cast<Ship*>(owner)), dispenser_(owner, 1.0f) {
    (void)init;
    if (!owner) return;
    const ObjectProperty* property = owner->Property();
    const ShipHandling handling = ShipHandling::Of(property);
    // One positive rate is enough for all three to be taken from the type, in degrees per second;
    // the defaults stay only when none is given.
    if (handling.cruiseRate > 0.0f || handling.alertRate > 0.0f || handling.chaseRate > 0.0f) {
        cruiseRate_ = handling.cruiseRate * kDegree;
        alertRate_ = handling.alertRate * kDegree;
        chaseRate_ = handling.chaseRate * kDegree;
    } else {
        debug("Speed properties not found for %d, using default\n", owner->Type());
    }
    if (handling.chaseSpeed > 0.0f) chaseSpeed_ = handling.chaseSpeed;
    currentRate_ = cruiseRate_;
    hasRadar_ = property && property->radar ? 1 : 0;
    owner->Flags().SetState(WOFlags::kHasRadar, false);
    if (ship_) {
        ship_->Orient()->SetAuxA(0.0f);
        // The heading of the unit x vector is 0: the ship keeps the heading
        // its group placed it at.
        const float turn = VectorHeading({1.0f, 0.0f, 0.0f});
        Turn(turn);
        ship_->SetStoredHeading(ship_->StoredHeading() - turn);
    }
    const Campaign* campaign = Campaign::Instance();
    const int generation = campaign ? campaign->GenerationType() : 0;
    // The flag is shared by all ships and written again by each one made. Without a campaign the
    // generation counts as 0, so ships move.
    shipsMove_ = generation < 4 || generation > 6;
    if (Motion().Connected()) ghost_ = std::make_unique<Ghost>(owner);
}

AIShip::~AIShip() = default;

int AIShip::ResetMotion(int arg) {
    (void)arg;
    if (ghost_) ghost_->Reset(GameClock::GameTime());
    return 0;
}

BattleGroup* AIShip::Group() const { return ship_ ? dynamic_cast<BattleGroup*>(ship_->Group()) : nullptr; }

// Move measures its step from lastMove_, so this must run before the first move; otherwise that
// step would span all the game time since 0.
void AIShip::Synchronize() { lastThink_ = lastMove_ = GameClock::GameSeconds(); }

void AIShip::PreStartInitialize() { Synchronize(); }

void AIShip::Think() {
    lastThink_ = GameClock::GameSeconds();
    // Ships carry no decoy stores of their own: the program runs on its
    // timing without anything to release.
    if (dispenser_.ThreatClose()) {
        int kind = ChaffFlareDispenser::kNothing, count = 0;
        dispenser_.NextAction(static_cast<int>(GameClock::GameTime()), &kind, &count);
    } else {
        dispenser_.Restart();
    }
}

// Both this and WeaponLockLost end in the same call on the group, so here the outcome of the
// weapon makes no difference.
void AIShip::WeaponLockedOn(WorldObject* weapon, WorldObject* target) {
    if (BattleGroup* group = Group()) group->DecayMemberCounter(weapon, target);
}

void AIShip::WeaponLockLost(WorldObject* weapon, WorldObject* target) {
    if (BattleGroup* group = Group()) group->DecayMemberCounter(weapon, target);
}

void AIShip::WeaponApproaching(WorldObject* weapon, int flag) {
    (void)flag;
    if (!weapon) return;
    if (BattleGroup* group = Group()) group->ReportIncoming(weapon);
    // The group hears of any incoming object, but the dispenser takes only those that really are
    // weapons.
    if (auto* guided = dynamic_cast<Weapon*>(weapon)) dispenser_.Offer(guided);
}

int AIShip::EvaluateDamage(WorldObject* striker, int points, int hitPoints, int percent, int state) {
    const int result = ControlObject::EvaluateDamage(striker, points, hitPoints, percent, state);
    if (HomesOnRadar(striker)) hasRadar_ = 0;
    // aboardKilled_ is shared with Destroyed, so whichever of the two comes first kills the
    // aircraft and the other leaves them alone. The credit goes to the weapon's launcher, and to
    // no one when the striker is not a weapon.
    if (result == 4 && ship_ && IsCarrier(*ship_) && !aboardKilled_) {
        const bool weapon = striker && striker->IsA(WOFlags::kWeapon);
        aboardKilled_ = true;
        ship_->KillAboard(weapon ? striker->Launcher() : nullptr, weapon ? striker : nullptr);
    }
    return result;
}

bool AIShip::Destroyed(WorldObject* killer, WorldObject* weapon) {
    if (!ship_) return true;
    // However it died, the ship's state says so: its carrier's traffic
    // control goes out of service by it.
    ship_->SetDamageState(kDamageDestroyed);
    // A carrier sunk by any other way (its damage full at once, a kill)
    // takes its aircraft with it too, once.
    if (IsCarrier(*ship_) && !aboardKilled_) {
        aboardKilled_ = true;
        ship_->KillAboard(killer, weapon);
    }
    return true;
}

void AIShip::Detach() { dispenser_.ClearThreats(); }

float AIShip::MaxSpeed(float distance, bool headingToward) {
    const BattleGroup* group = Group();
    float speed;
    // The chase is tested before the alert, so a ship far from its station and facing it runs even
    // in an alerted group. A ship without a group gets speed 0 unless it is chasing.
    if (distance > kChaseDistance && headingToward) {
        speed = chaseSpeed_;
        currentRate_ = chaseRate_;
    } else if (group && group->IsAlerted()) {
        speed = group->AlertSpeed();
        currentRate_ = alertRate_;
    } else {
        speed = group ? group->CruiseSpeed() : 0.0f;
        currentRate_ = cruiseRate_;
    }
    const float damage = group ? group->DamageFraction() : 0.0f;
    // A group damaged by half leaves three quarters of the speed: 18 becomes 18 * (1 - 0.25) =
    // 13.5. Even full damage leaves half.
    return speed * (1.0f - 0.5f * damage);
}

float AIShip::CurrentRate() const {
    const BattleGroup* group = Group();
    return currentRate_ * (1.0f - 0.5f * (group ? group->DamageFraction() : 0.0f));
}

bool AIShip::HasStore(uint16_t type) const {
    WeaponLoad* load = ship_ ? ship_->GetWeaponLoad() : nullptr;
    const int store = load ? load->StoreIndexOf(type) : -1;
    return store >= 0 && load->Count(store) > 0;
}

void AIShip::AddStores(StoreGathering& gathering) const {
    WeaponLoad* load = ship_ ? ship_->GetWeaponLoad() : nullptr;
    if (!load) return;
    // A type beyond the gathering's ten is not gathered.
    for (int i = 0; i < load->StoreCount(); ++i)
        if (const uint16_t type = load->StoreTypeAt(i); type != 0 && load->Count(i) > 0)
            gathering.Add(type, load->Count(i));
}

float AIShip::SignedAngle(const Vectort<float>& a, const Vectort<float>& b) {
    // Both products carry the lengths of a and b, so hypot gives their product and neither vector
    // has to be a unit vector. The arcsine yields an angle up to a quarter turn, and the signs of
    // s and c place it in its quadrant. From (1, 0) to (0, -1), c is 0 and s is -1, which gives 2
    // pi - pi / 2, or 270 degrees.
    const double c = double{a.x} * b.x + double{a.y} * b.y;
    const double s = double{a.x} * b.y - double{a.y} * b.x;
    const double length = std::hypot(c, s);
    if (length == 0.0) return 0.0f;
    const double angle = std::asin(std::fabs(s) / length);
    double out;
    if (s >= 0.0)
        out = c >= 0.0 ? angle : kPi - angle;
    else
        out = c >= 0.0 ? 2.0 * kPi - angle : kPi + angle;
    return static_cast<float>(out);
}

void AIShip::Turn(float angle) {
    if (!ship_ || angle == 0.0f) return;
    Mat3x3 m;
    ship_->GetOrientation(m);
    TurnRows(m, 2, angle);
    ship_->SetOrientation(m);
}

void AIShip::Move() {
    if (!moveEnabled_ || !ship_) return;
    const float now = GameClock::GameSeconds();
    float dt = now - lastMove_;
    // Two moves at the same game time, or a clock that went back, still give a small forward step.
    if (dt <= 0.0f) dt = 0.01f;
    lastMove_ = now;
    BattleGroup* group = Group();
    if (!group) return;

    const WOPosition station = group->StationPoint(stationDistance_, stationBearing_);
    const float d = WOPositionDistance(ship_->Position(), station);
    const Vectort<double> toward = (station - ship_->Position()).ToDouble();
    const Vectort<float> w = Horizontal({static_cast<float>(toward.x), static_cast<float>(toward.y), 0.0f});
    Mat3x3 m;
    ship_->GetOrientation(m);
    const Vectort<float> h = Horizontal(m.Row(0));
    // Positive when the station lies to the left of the bow. Exactly at the station w is zero and
    // so is e, and no turn follows.
    const float e = Reduced(SignedAngle(h, w));

    float t = 0.0f;
    if (!alert_ || d <= kCrossDistance || !IsCarrier(*ship_)) {
        // Turn counts clockwise as positive while e counts counter-clockwise, hence the minus.
        // With the station to the left, a rate of 0.052 and a step of 0.1 s, t is about -0.0052
        // and the bow swings left. Errors up to 20 degrees are left alone.
        if (d >= kHoldDistance && std::fabs(e) > kHoldAngle) t = -(CurrentRate() * dt) * Sign(e);
    } else {
        // An alerted carrier steers across the group's course, turning the
        // other way once the station lies behind that side.
        const Vectort<float>& course = group->Heading();
        // u is the ship's heading measured from the group's course. The ship turns to the side
        // given by the sign of turnOffset_ until u is within the tolerance of it, at first 45
        // degrees.
        const float u = Reduced(SignedAngle(course, h));
        if (std::fabs(u - turnOffset_) >= kOffsetTolerance) t = -(CurrentRate() * dt) * Sign(turnOffset_);
        // The clamp keeps rounding from pushing the dot product out of the range acos accepts,
        // which would give no number.
        const float between = std::acos(std::fmax(-1.0f, std::fmin(1.0f, course.x * w.x + course.y * w.y)));
        // With the course at 0, the bow at 45 degrees left and the station at 30 degrees right,
        // between exceeds 20 degrees and the station lies on the right, so the offset changes
        // sign. The turn for this move is already chosen, so the new side counts from the next
        // one.
        if (between >= kCrossAngle && Sign(Reduced(SignedAngle(w, h))) == Sign(turnOffset_)) turnOffset_ = -turnOffset_;
    }

    // The old frame has to be saved before Turn and the step below change the ship; CarrierMoved
    // needs it to tell how the deck moved. motionFrame_ refers to motionPosition_, so setting the
    // position here places the frame.
    motionPosition_ = ship_->Position();
    motionFrame_.SetMatrix(m);
    deltas_[0] = deltas_[1] = deltas_[2] = 0.0f;
    if (shipsMove_) {
        // The turn above was worked out with the rate left by the previous move; the rate MaxSpeed
        // picks here takes effect in the next one.
        const float speed = MaxSpeed(d, std::fabs(e) <= kPi / 2.0f);
        currentSpeed_ = speed;
        motionFrame_.SetAuxA(speed);
        ship_->Orient()->SetAuxA(speed);
        Turn(t);
        deltas_[2] = t;
        ship_->SetStoredHeading(ship_->StoredHeading() + t);
        // Read again after the turn, so the step follows the new heading. Flattening the bow
        // direction keeps the height unchanged and the full step in the plane.
        ship_->GetOrientation(m);
        const Vectort<float> ahead = Horizontal(m.Row(0));
        const float step = speed * dt;
        const WOPosition& p = ship_->Position();
        ship_->Position() = WOPosition(Vectort<Fint>{p.x + Fint(ahead.x * step), p.y + Fint(ahead.y * step), p.z});
        // Called once turn and step are both done, because the ship's own orientation serves as
        // the new frame.
        ship_->CarrierMoved(&motionFrame_, static_cast<const WOMatrixOrient*>(ship_->Orient()), deltas_[0], deltas_[1],
                            deltas_[2]);
        // The other machines carry what rides on their copy of the deck.
        if (Motion().Connected()) {
            const int32_t values[3] = {ShipPredictor::EncodeControl(deltas_[0]),
                                       ShipPredictor::EncodeControl(deltas_[1]),
                                       ShipPredictor::EncodeControl(deltas_[2])};
            Motion().SendShipControls(ship_->Id(), values);
        }
    } else {
        currentSpeed_ = 0.0f;
        ship_->Orient()->SetAuxA(0.0f);
    }
    if (ghost_) ghost_->Update(GameClock::GameTime());
}

// ---- riding a moving deck

WOPosition CarriedPoint(const WOPosition& point, const WOMatrixOrient& oldFrame, const WOMatrixOrient& newFrame) {
    Mat3x3 before, after;
    oldFrame.GetMatrix(before);
    newFrame.GetMatrix(after);
    const Vectort<double> d = (point - oldFrame.Position()).ToDouble();
    // In the old frame's axes, then out along the new frame's.
    double local[3];
    // The rows are the frame's axes, so row products give the local point and column products lead
    // back out. A point 10 ahead of an unturned frame at the origin, carried into a frame at (5,
    // 0, 0) turned a quarter clockwise, ends at (5, -10, 0).
    for (int r = 0; r < 3; ++r) local[r] = before.m[r][0] * d.x + before.m[r][1] * d.y + before.m[r][2] * d.z;
    double world[3];
    for (int c = 0; c < 3; ++c)
        world[c] = after.m[0][c] * local[0] + after.m[1][c] * local[1] + after.m[2][c] * local[2];
    const WOPosition& origin = newFrame.Position();
    return WOPosition(Vectort<Fint>{origin.x + Fint(world[0]), origin.y + Fint(world[1]), origin.z + Fint(world[2])});
}

void TransferFrame(WorldObject& aircraft, const WOMatrixOrient& oldFrame, const WOMatrixOrient& newFrame,
                   float deltaX, float deltaY, float deltaZ, const Vectort<Fint>* deckPoint) {
    if (deckPoint) {
        // A given deck point replaces the carried position altogether, so the old frame plays no
        // part here.
        newFrame.LocalToWorld(aircraft.Position(), *deckPoint);
    } else {
        aircraft.Position() = CarriedPoint(aircraft.Position(), oldFrame, newFrame);
    }
    Mat3x3 m;
    aircraft.GetOrientation(m);
    // The orientation follows the deltas and not the two frames, so the caller must pass deltas
    // that match the change between them. The turns are about the world's axes and are applied in
    // this order.
    TurnRows(m, 0, deltaX);
    TurnRows(m, 1, deltaY);
    TurnRows(m, 2, deltaZ);
    aircraft.SetOrientation(m);
    ++s_transfers;
}

int FrameTransferCount() { return s_transfers; }

extern "C" ControlObject* Create_AIShip(uint16_t type, int* sizeOut, void* memory, WorldObject* owner, WOInit* init) {
    (void)type;
    return controldetail::Make<AIShip>(sizeOut, memory, owner, init);
}

VEX_FACTORY_MARK(kController, Create_AIShip);
