// The controller of every weapon in flight: bombs, missiles, bullets and
// decoys. It flies the weapon (motor, gravity, turning), guides it at its
// target inside the seeker cone, lets decoys seduce it, hugs the terrain for
// the types that ask for it, and ends the flight: on the ground, when the
// target passes behind the seeker, beyond one and a half times the type's
// range, or at the end of a decoy's life. The launcher's controller hears
// whether the weapon reached its target.
#pragma once

#include <cstdint>

#include "control/aibase.h"
#include "shell/woref.h"
#include "shell/wopos.h"

class Mat3x3;
class Weapon;
class WOOrient;

class AIWeapon : public AIBase {
public:
    static constexpr float kSlowestLaunch = 70.0f;  // launched slower, a weapon starts at kRaisedLaunch
    static constexpr float kRaisedLaunch = 80.0f;
    static constexpr float kDecoyLife = 6.0f;       // seconds
    static constexpr float kFlareTopSpeed = 50.0f;
    static constexpr float kSlowestGuided = 70.0f;  // a guided missile this slow has no energy left
    static constexpr float kSelfDestruct = 1.5f;    // times the range

    enum Guidance : int32_t { kUnguided = 0, kGuidedState = 1, kSeduced = 2 };

    // owner is the new Weapon, init its WeaponInit.
    AIWeapon(WorldObject* owner, WOInit* init);

    void Think() override;
    void Move() override;
    // Lets go of the target and of a real target kept while a decoy is
    // chased.
    void Detach() override;
    void ReceiveUpdate(const NetMessage& message) override { (void)message; }

    // A decoy released against the weapon's target; the weapon may take it
    // for the target (effectiveness in percent).
    void ConsiderDecoy(WorldObject* decoy, int effectiveness);

    float Speed() const;
    bool Guided() const { return guided_ != 0; }
    bool MotorOn() const { return motorOn_ != 0; }
    bool Ballistic() const { return ballistic_ != 0; }
    bool Remote() const { return remote_ != 0; }
    int GuidanceState() const { return guidanceState_; }
    int ProfilePhase() const { return profilePhase_; }
    float Travelled() const { return travelled_; }
    float RangeBudget() const { return rangeBudget_; }
    float Curvature() const { return curvature_; }
    float LifeEnd() const { return lifeEnd_; }
    float DecoyDecisionTime() const { return decoyDecisionTime_; }
    const WOPosition& AimPoint() const { return aimPoint_; }
    WorldObject* SavedTarget() const { return savedTarget_.Get(); }

private:
    enum Function : int { kChaff = 1, kFlare = 2 };

    static float Now();
    WorldObject* Target() const;
    void SetTarget(WorldObject* target);
    int Subcategory() const;
    int Function() const;
    bool IsChaff() const;
    bool IsFlare() const;
    bool Exempt() const;
    void SetSpeed(float speed);

    // Bombs aim at their aim point, and profile weapons when they have no
    // target; every other seeker needs a target object.
    bool AimsWithoutTarget() const;
    bool InSeekerCone(double yaw, double pitch) const;
    bool WithinFuseReach(const WorldObject& target) const;
    void KindSetUp(Mat3x3& m, float now, float ignitionDelay);
    void ReleaseKick(Mat3x3& m);
    void BallisticStep(float dt);
    void GravityStep(float dt);
    void MotorStep(float dt);
    void Advance(float dt);
    void DecoyQuery();
    void Steer(float dt);
    // The target's direction in the weapon's frame; false when the seeker
    // has nothing to look at.
    bool Errors(double& yaw, double& pitch) const;
    bool Track();
    void FlyBy();
    void EndGuidance();
    void LostReport();
    void HitReport();
    void DecoyDecision();
    void GroundCheck();
    void ProfileMove();
    void ProfilePhases(float dt);
    // Pitches the weapon up (down for a negative angle).
    void PitchUp(double angle);
    // Whole units above the highest terrain of the page under the weapon,
    // less the cruise height; never below one unit.
    float LevelOffRoom() const;

    Weapon* owner_;
    WOOrient* orient_;
    float thrustRate_ = 0.0f;
    float nextDecoyCheck_ = 0.0f;
    float lastMoveTime_ = 0.0f;
    float lastThinkTime_ = 0.0f;
    float step_ = 0.0f;  // of the last move, seconds
    float ignitionTime_ = 0.0f;
    float decoyDecisionTime_ = 0.0f;
    float lifeEnd_ = 0.0f;
    float maxTurn_ = 0.0f;
    float curvature_ = 0.0f;
    WORef savedTarget_;
    float travelled_ = 0.0f;
    float rangeBudget_ = 0.0f;
    Vectort<float> velocity_{};
    WOPosition aimPoint_;
    double pitchError_ = 0.0;
    double yawError_ = 0.0;
    uint8_t hadTrack_ = 0;
    uint8_t motorOn_ = 0;
    uint8_t guided_ = 0;
    uint8_t ballistic_ = 0;
    uint8_t remote_ = 0;
    uint8_t profile_ = 0;
    uint8_t minimumTurn_ = 0;
    uint8_t exempt_ = 0;  // the type the energy check and the turning cost spare
    int32_t guidanceState_ = kUnguided;
    int32_t profilePhase_ = 0;
    double lastLevelRate_ = 0.0;
    double settleRate_ = 0.0;
    // Type values kept from the property record.
    float range_ = 0.0f;
    float referenceSpeed_ = 0.0f;
    float halfAngle_ = 0.0f;
};

extern "C" ControlObject* Create_AIWeapon(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                          WOInit* init);
