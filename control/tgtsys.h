// The geometry between an aircraft and what it steers at or attacks: a world
// object (a target or the flight leader), a moving point or a fixed point.
// Each update gives the range, the closure rate and the aim point's angles
// in the aircraft's own frame; for an object it can aim at a lead point
// ahead of the target, and in formation at the aircraft's slot beside the
// leader.
#pragma once

#include <cstdint>

#include "shell/vectort.h"
#include "shell/wopos.h"
#include "shell/woref.h"

class WOOrient;
class WorldObject;

class TargetSystem {
public:
    enum Mode : int { kObject = 0, kMovingPoint = 1, kFixedPoint = 2, kNone = 3 };
    // Pure pursuit aims at the target's position, lead pursuit at the point
    // the target will have reached.
    static constexpr int kLeadPursuit = 0;
    static constexpr int kPurePursuit = 1;
    static constexpr double kOnTailHeading = 0.174;
    static constexpr float kOnTailAspect = 0.98f;

    TargetSystem();
    TargetSystem(const TargetSystem&) = delete;
    TargetSystem& operator=(const TargetSystem&) = delete;

    void Bind(WorldObject* owner, WOOrient* orient) {
        owner_ = owner;
        orient_ = orient;
    }
    void Follow(WorldObject* object, bool formation);
    // The system keeps the pointer and follows what it points at.
    void FollowPosition(const WOPosition* position);
    void SetPosition(const WOPosition& position);
    void Clear();
    void Update();
    // In object mode, the aim point's height kept within [lower, upper]
    // whole units.
    void ClampAltitude(float lower, float upper);

    WorldObject* Target() const;
    bool HasAirTarget() const;
    // Unit vector from the owner to the point (zero when they coincide).
    Vectort<float>& DirectionToPoint(Vectort<float>& out) const;
    bool IsOnTail() const;

    void SetPursuitKind(int kind) { pursuitKind_ = kind; }
    void SetSlotIndex(int slot) { slotIndex_ = static_cast<uint16_t>(slot); }
    int SlotIndex() const { return slotIndex_; }
    int Mode() const { return mode_; }
    const WOPosition& Point() const { return point_; }
    float TargetSpeed() const { return targetSpeed_; }
    float Range() const { return range_; }
    float HorizontalDistance() const { return horizontal_; }
    float ClosureRate() const { return closure_; }
    double PitchError() const { return pitchError_; }
    double HeadingError() const { return headingError_; }
    double BankAngle() const { return bankAngle_; }
    float Aspect() const { return aspect_; }
    float LeadSide() const { return leadSide_; }

    // The environment's formationAlignmentStyle, read once: 0 aims at the
    // leader itself, 1 turns the slot with the leader's heading only, 2 with
    // its whole attitude.
    static int AlignmentStyle();
    static void ForgetAlignmentStyle();

private:
    // Where the slot of this aircraft lies beside the target's leader.
    bool FormationSlotPoint(WOPosition& out) const;
    void AimPoint();
    // Range, lead, angles, aspect and closure to the point; direction is the
    // way the point moves (the target's nose for an object).
    void Track(const Vectort<float>& direction, float leadSpeed, double dt, bool lead);
    double Elapsed();

    int pursuitKind_ = kPurePursuit;
    WOOrient* orient_ = nullptr;
    WORef target_;
    WorldObject* owner_ = nullptr;
    const WOPosition* movingPoint_ = nullptr;
    WOPosition point_;
    float targetSpeed_ = 0.0f;
    int mode_ = kNone;
    float lastUpdate_ = 0.0f;
    float range_ = 0.0f;
    float horizontal_ = 0.0f;
    float previousRange_ = 0.0f;
    float closure_ = 0.0f;
    double pitchError_ = 0.0;
    double headingError_ = 0.0;
    double bankAngle_ = 0.0;
    float aspect_ = 0.0f;
    float leadSide_ = 0.0f;
    uint8_t formation_ = 0;
    uint16_t slotIndex_ = 0;
    Vectort<float> pointDirection_{};
};
