// The controller of every aircraft no human flies. It holds what an AI pilot
// needs: the light flight model, the autopilot that flies it, a target
// system to steer by and one to attack with, a sensor and a chaff and flare
// dispenser. Its behaviour is a machine over 25 maneuver states: the flight
// commands them, radio calls, incoming weapons and its own decisions in
// Think switch them, and Move gives the autopilot each state's task.
#pragma once

#include <cstdint>
#include <memory>

#include "control/aibase.h"
#include "control/autoplt.h"
#include "control/dispense.h"
#include "control/rbfmdl.h"
#include "control/sensor.h"
#include "control/tgtsys.h"
#include "shell/woref.h"

class AirObject;
class Flight;
class Ghost;
class WOFlags;
class WOOrient;

class AIAircraft : public AIBase {
public:
    enum State : int {
        STATE_DOGFIGHT = 0,
        STATE_FORMATION_DOGFIGHT = 1,
        STATE_EVADE = 2,
        STATE_FOLLOW_WAYPOINTS = 3,
        STATE_RETURN = 4,
        STATE_RETURN_IN_PROCESS = 5,
        STATE_ON_LEAD = 6,
        STATE_ON_RUNWAY = 7,
        STATE_DOCKING = 8,
        STATE_RUN_AIRSHOW = 9,
        STATE_BOMB = 10,
        STATE_FORMATION_BOMB = 11,
        STATE_CAP = 12,
        STATE_RESCUE = 13,
        STATE_TAKING_OFF = 14,
        STATE_LANDING_APPROACH = 15,
        STATE_LANDING = 16,
        STATE_WAITING_ON_GROUP = 17,
        STATE_ON_GROUND = 18,
        STATE_SAR = 19,
        STATE_TAXI_TO_RUNWAY = 20,
        STATE_TAXI_TO_SPACE = 21,
        STATE_DONE = 22,
        STATE_NO_WINGMEN = 23,
        STATE_BUG_OUT = 24,
        kStates = 25,
    };

    // What AssignTarget answers.
    enum Assignment : int { kNoWeapon = 0, kSelf = 1, kNoTarget = 2, kAssigned = 4 };

    // Radio messages.
    enum Message : int {
        kSayLock = 1,
        kSayFox = 2,
        kSayRifle = 3,
        kSayBombs = 4,
        kSayPickle = 5,
        kRogerSilence = 24595,
        kAttackSelected = 24603,
        kAttackMyTarget = 24604,
        kAttackMyTargetFormation = 24605,
        kAttackNext = 24606,
        kAttackNextFormation = 24607,
        kRadioSilence = 24608,
        kRadioOn = 24609,
        kGoHome = 24610,
        kRejoin = 24611,
        kStatus = 24612,
        kUnable = 24704,
        kSplashGround = 24705,
        kSplashShip = 24706,
        kSplashAir = 24707,
        kHit = 24708,
        kGoingDown = 24709,
        kMissileInbound = 24710,
        kEngaging = 24711,
        kNoWeapons = 24712,
        kNoTargets = 24713,
        kLockLost = 24714,
        kTakingDamage = 24715,
        kOnLead = 24717,
        kReturning = 24718,
        kEngagingSelected = 24719,
        kLanding = 24724,
        kAllGood = 24726,
    };

    struct Skill {
        float performanceFactor;
        float fireDelay;  // seconds
        float countermeasures;
        float aimCone;
        float aggression;
        float aspectThreshold;
        float envelope;
        int shotLimit;
        float bombingTolerance;
    };
    // Levels outside 0-5 take the nearest row.
    static const Skill& SkillRow(int level);
    static constexpr int kSkillLevels = 6;

    AIAircraft(WorldObject* owner, WOInit* init);
    ~AIAircraft() override;

    void ActivityChanged() override { RebaseTimers(); }
    void Think() override;
    void Move() override;
    void AdoptManeuverState(WorldObject* object) override;
    void DetectedBy(WorldObject* detector, int level) override;
    void WeaponLockedOn(WorldObject* weapon, WorldObject* target) override;
    void WeaponLockLost(WorldObject* weapon, WorldObject* target) override;
    void WeaponApproaching(WorldObject* weapon, int flag) override;
    WorldObject* CurrentTarget() override;
    int EvaluateDamage(WorldObject* striker, int points, int hitPoints, int percent, int state) override;
    bool Destroyed(WorldObject* killer, WorldObject* weapon) override;
    void SetParameter(int value) override { steering_.SetSlotIndex(value); }
    // Rides a moving deck, and so does the fixed point it steers for.
    void TransferFrame(const WOMatrixOrient* oldFrame, const WOMatrixOrient* newFrame, float heading, float pitch,
                       float roll) override;
    void FollowWaypoints() override;
    void ReceiveRadioCall(WorldObject* sender, int messageId, float channel) override;
    void PreStartInitialize() override { RebaseTimers(); }
    int ResetMotion(int arg) override;
    void Detach() override;
    // What the other machines believe of the aircraft; null outside a
    // network game.
    const Ghost* NetGhost() const { return ghost_.get(); }

    void SetManeuverState(int state);
    int ManeuverState() const { return state_; }
    int ResumeState() const { return resume_; }
    void RejoinLeader();
    void Say(int messageId, float channel = -1.0f);
    int AssignTarget(WorldObject* target, bool formation);
    // AssignTarget of the flight's next opposition member that can be engaged.
    void AssignOpposition(Flight& flight, bool formation);
    void SetOnGround(bool onGround);

    void StartAirAttack(int fallback);
    void StartBombing();
    void StartFormationBombing();
    void ResumeTask();
    void EndEvade();
    void EndAttack();
    void EndAirAttack();
    void EndGroundAttack();

    bool ChooseAirWeapon(WorldObject* target, float fraction, uint16_t* typeOut, bool* capableOut);
    int ChooseGroundWeapon(uint16_t* typeOut, bool* capableOut);
    void BombingRun();

    // ---- what tests and the flight read
    AirObject* OwnerObject() const { return owner_; }
    AutoPilot& Pilot() { return autopilot_; }
    RbfMdl& Model() { return model_; }
    TargetSystem& Steering() { return steering_; }
    TargetSystem& Attack() { return attack_; }
    ChaffFlareDispenser& Dispenser() { return dispenser_; }
    class Sensor& Sensor() { return sensor_; }
    const Skill& SkillValues() const { return skill_; }
    bool ReadyToFire() const { return readyToFire_; }
    void SetReadyToFire(bool ready) { readyToFire_ = ready; }
    bool Aggressive() const { return aggressive_ != 0; }
    void SetAggressive(bool on) { aggressive_ = on ? 1 : 0; }
    bool RadioSilent() const { return radioSilent_ != 0; }
    int ShotsFired() const { return shots_; }
    int WeaponsInFlight() const { return inFlight_; }
    WorldObject* GroundTarget() const { return groundTarget_.Get(); }
    void SetGroundTarget(WorldObject* target) { groundTarget_.Set(target); }
    float TakeoffTime() const { return takeoffTime_; }
    // How many weapons the last bomb release let go.
    int LastRelease() const { return lastRelease_; }
    // The last message the pilot meant to say (said or not).
    int LastSaid() const { return lastSaid_; }
    static const char* StateName(int state);

private:
    void RebaseTimers();
    Flight* OwnerFlight() const;
    WorldObject* Leader() const;
    bool LeaderIsLocalAI() const;
    bool PlayerLed(const WorldObject* object) const;
    bool OwnerOnGround() const;
    void DogfightFire();
    void TrackingAnnouncement();
    void ReleaseCall(uint16_t weaponType);
    void DrawAggression();
    void CounterFire(WorldObject* launcher);
    // Launches a round of the store at the target; a weapon made takes its
    // round out of the load.
    void Launch(int store, WorldObject* target);
    void LoadEntries(bool set);
    float Now() const;

    AirObject* owner_;
    std::unique_ptr<Ghost> ghost_;
    WOOrient* orient_;
    RbfMdl model_;
    AutoPilot autopilot_;
    TargetSystem steering_;
    TargetSystem attack_;
    int state_ = STATE_WAITING_ON_GROUP;
    int resume_ = STATE_WAITING_ON_GROUP;
    float lastCounterFire_ = 0.0f;
    float nextDamageCall_ = 0.0f;
    float lastMove_ = 0.0f;
    float solutionStart_ = 0.0f;
    // No gun burst before this time (the attack's start clears it).
    float nextBurst_ = 0.0f;
    float nextAnnouncement_ = 0.0f;
    float spareTimer_ = 0.0f;
    float takeoffTime_ = 0.0f;
    Skill skill_;
    bool solutionHeld_ = false;
    bool readyToFire_ = false;
    bool lockLostSaid_ = false;
    bool missSaid_ = false;
    bool killSaid_ = false;
    int shots_ = 0;
    int inFlight_ = 0;
    float chosenMinimum_ = 0.0f;
    float chosenMaximum_ = 0.0f;
    WORef groundTarget_;
    WORef sender_;
    class Sensor sensor_;
    uint8_t aggressive_ = 0;
    uint8_t radioSilent_ = 0;
    uint8_t newFormation_ = 1;
    ChaffFlareDispenser dispenser_;
    int lastSaid_ = 0;
    int lastRelease_ = 0;
};

// Where a bomb released at release with velocity (whole units per second)
// meets the height of ground: false when it never comes down there.
bool BombImpactPoint(WOPosition* impact, float* time, float* groundRange, const WOPosition& release,
                     const WOPosition& ground, const Vectort<float>& velocity);
