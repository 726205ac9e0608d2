/*
 * Keeps a point to steer at and the angles, range and closing speed from the owner to it. Follow,
 * FollowPosition and SetPosition choose what the point comes from and run a first Update; later
 * Update calls refresh the point according to the mode and pass it to Track, which measures it in
 * the owner's frame and may aim ahead of it. Elapsed moves the shared time stamp at each call, so
 * one update must call it just once.
 */
#include "control/tgtsys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "shell/gameclock.h"
#include "shell/orient.h"
#include "world/formation.h"
#include "world/wobject.h"
#include "world/wogroup.h"

namespace {

constexpr float kShortStep = 0.005f;      // seconds: below it no rate is measured
constexpr float kAssumedStep = 0.07f;     // the step a moving point's speed uses then
constexpr float kFallbackSpeed = 50.0f;   // units per second
// -1 means the environment variable has not been looked up yet.
int s_alignmentStyle = -1;

float SpeedOf(const WorldObject* object) {
    const WOOrient* orient = object ? object->Orient() : nullptr;
    return orient ? orient->GetAuxA() : 0.0f;
}

Vectort<float> ForwardOf(const WorldObject* object) {
    Mat3x3 m;
    object->GetOrientation(m);
    return m.Row(0);
}

}  // namespace

int TargetSystem::AlignmentStyle() {
    if (s_alignmentStyle < 0) {
        s_alignmentStyle = 2;
        if (const char* text = std::getenv("formationAlignmentStyle")) {
            int style = 0;
            if (std::sscanf(text, "%d", &style) == 1) s_alignmentStyle = style;
        }
    }
    return s_alignmentStyle;
}

void TargetSystem::ForgetAlignmentStyle() { s_alignmentStyle = -1; }

TargetSystem::TargetSystem() : lastUpdate_(GameClock::GameSeconds()) { AlignmentStyle(); }

// The time stamp is reset just before Update, so its time step is about 0 and closure becomes 0
// instead of mixing the new target's range with the old one's.
void TargetSystem::Follow(WorldObject* object, bool formation) {
    mode_ = kObject;
    target_.Set(object);
    movingPoint_ = nullptr;
    formation_ = formation ? 1 : 0;
    if (object) point_ = object->Position();
    targetSpeed_ = SpeedOf(object);
    lastUpdate_ = GameClock::GameSeconds();
    Update();
}

void TargetSystem::FollowPosition(const WOPosition* position) {
    mode_ = kMovingPoint;
    target_.Clear();
    // Only the pointer is kept and read again at each Update, so the position must outlive this
    // mode.
    movingPoint_ = position;
    if (position) point_ = *position;
    targetSpeed_ = 0.0f;
    pointDirection_ = {};
    lastUpdate_ = GameClock::GameSeconds();
    Update();
}

void TargetSystem::SetPosition(const WOPosition& position) {
    mode_ = kFixedPoint;
    target_.Clear();
    movingPoint_ = nullptr;
    point_ = position;
    targetSpeed_ = 0.0f;
    lastUpdate_ = GameClock::GameSeconds();
    Update();
}

void TargetSystem::Clear() {
    mode_ = kNone;
    target_.Clear();
    movingPoint_ = nullptr;
}

WorldObject* TargetSystem::Target() const { return mode_ == kObject ? target_.Get() : nullptr; }

bool TargetSystem::HasAirTarget() const {
    const WorldObject* target = Target();
    return target && target->Flags().CategoryBits() <= WOFlags::kAircraft;
}

Vectort<float>& TargetSystem::DirectionToPoint(Vectort<float>& out) const {
    out = owner_ ? (point_ - owner_->Position()).ToFloat().Normalized() : Vectort<float>{};
    return out;
}

// aspect_ is near 1 when the target moves straight away from the owner and near -1 when it comes
// head-on.
bool TargetSystem::IsOnTail() const { return std::fabs(headingError_) < kOnTailHeading && aspect_ > kOnTailAspect; }

double TargetSystem::Elapsed() {
    const float now = GameClock::GameSeconds();
    const double dt = now - lastUpdate_;
    lastUpdate_ = now;
    return dt;
}

bool TargetSystem::FormationSlotPoint(WOPosition& out) const {
    WorldObject* target = target_.Get();
    WOGroup* group = target ? target->Group() : nullptr;
    WorldObject* leader = group ? group->FirstMember() : nullptr;
    if (!leader) return false;
    Vectort<Fint> offset;
    const Formation* formation = group->Formation();
    if (formation && slotIndex_ < formation->positions.Count())
        offset = formation->positions[slotIndex_];
    else if (formation)
        formation->SlotOffset(offset, slotIndex_);
    const WOOrient* frame = leader->Orient();
    // Below style 2 the offset is turned by the leader's heading alone and stays level: at heading
    // pi/2 an offset of (10, 0) becomes (0, -10). From style 2 on it goes through the leader's
    // whole frame, pitch and roll included.
    if (AlignmentStyle() < 2 || !frame) {
        const double a = -(frame ? frame->Heading() : 0.0f);
        const double x = offset.x.Double(), y = offset.y.Double();
        out = leader->Position();
        out.x = Fint::FromRaw(out.x.Raw() + Fint(x * std::cos(a) - y * std::sin(a)).Raw());
        out.y = Fint::FromRaw(out.y.Raw() + Fint(x * std::sin(a) + y * std::cos(a)).Raw());
        out.z = Fint::FromRaw(out.z.Raw() + offset.z.Raw());
        return true;
    }
    offset.y = Fint::FromRaw(-offset.y.Raw());
    offset.z = Fint::FromRaw(-offset.z.Raw());
    frame->LocalToWorld(out, offset);
    return true;
}

// Needs a non-null target, which both callers check. A slot that cannot be found falls back to the
// target's own position.
void TargetSystem::AimPoint() {
    WorldObject* target = target_.Get();
    if (formation_ && AlignmentStyle() != 0 && FormationSlotPoint(point_)) return;
    point_ = target->Position();
}

void TargetSystem::Update() {
    switch (mode_) {
    case kObject: {
        WorldObject* target = target_.Get();
        if (!target) return;
        AimPoint();
        const double dt = Elapsed();
        targetSpeed_ = SpeedOf(target);
        Track(ForwardOf(target), targetSpeed_, dt, true);
        break;
    }
    case kMovingPoint: {
        const double dt = Elapsed();
        if (movingPoint_) {
            const Vectort<float> moved = (*movingPoint_ - point_).ToFloat();
            // A step under 5 ms would inflate the speed: 7 units in 0.001 s would read 7000, with
            // 0.07 s assumed it reads 100.
            const double step = dt < kShortStep ? kAssumedStep : dt;
            targetSpeed_ = static_cast<float>(moved.Length() / step);
            pointDirection_ = moved.Normalized();
            point_ = *movingPoint_;
        }
        Track(pointDirection_, targetSpeed_, dt, true);
        break;
    }
    case kFixedPoint:
        Track({}, 0.0f, Elapsed(), false);
        break;
    default:
        break;
    }
}

// Aims again with the height limited, because Update's AimPoint would replace a changed point_.
// lower must not exceed upper. Called right after Update, it sees a time step near 0 and sets
// closure_ to 0.
void TargetSystem::ClampAltitude(float lower, float upper) {
    WorldObject* target = Target();
    if (!target) return;
    AimPoint();
    point_.z = Fint(std::clamp(point_.z.Float(), lower, upper));
    const double dt = Elapsed();
    targetSpeed_ = SpeedOf(target);
    Track(ForwardOf(target), targetSpeed_, dt, true);
}

void TargetSystem::Track(const Vectort<float>& direction, float leadSpeed, double dt, bool lead) {
    if (!owner_ || !orient_) return;
    const WOPosition& own = owner_->Position();
    range_ = WOPositionDistance(own, point_);
    horizontal_ = WOPositionDistance2D(own, point_);

    Vectort<Fint> local;
    const Vectort<float> toPoint = orient_->WorldToLocal(local, point_).ToFloat();
    double pitch = VectorPitch(toPoint), heading = VectorHeading(toPoint), bank = VectorBank(toPoint);
    if (lead) {
        float u = SpeedOf(owner_);
        if (u <= 0) u = kFallbackSpeed;
        // Time for the owner to reach the point: range 2000 at speed 200 gives 10 s, so a target
        // doing 150 is led by 1500 units.
        const float t = range_ / u;
        // A target that stands still still gets a lead of 50 per second.
        const float distance = leadSpeed > 0 ? leadSpeed * t : t * kFallbackSpeed;
        const WOPosition predicted = point_ + (direction * distance).ToFint();
        const Vectort<float> toPredicted = orient_->WorldToLocal(local, predicted).ToFloat();
        const double predictedHeading = VectorHeading(toPredicted);
        leadSide_ = predictedHeading >= heading ? 1.0f : -1.0f;
        // Other pursuit kinds keep steering at the point itself but still get leadSide_ and
        // aspect_.
        if (pursuitKind_ == kLeadPursuit) {
            pitch = VectorPitch(toPredicted);
            heading = predictedHeading;
            bank = VectorBank(toPredicted);
        }
        Vectort<float> line;
        aspect_ = direction.Dot(DirectionToPoint(line));
    }
    pitchError_ = pitch;
    headingError_ = heading;
    bankAngle_ = bank;
    // Positive while closing: 1000 down to 990 in 0.05 s gives 200 units per second.
    closure_ = dt >= kShortStep ? static_cast<float>((previousRange_ - range_) / dt) : 0.0f;
    previousRange_ = range_;
}
