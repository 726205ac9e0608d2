// An air-defence site: finds aircraft with its sensor once per reload
// interval, picks the nearest group in reach and a member of it, then
// launches a missile inside its firing band (missile sites) or puts flak
// bursts ahead of the aircraft (gun sites). Skill sets its accuracy; a
// site of accuracy 0 (skill 0, or suppressed) does nothing.
#pragma once

#include "control/aigforce.h"
#include "control/sensor.h"
#include "shell/woref.h"
#include "shell/wopos.h"

class WOGroup;

class AIGroundToAir : public AIGroundForce {
public:
    enum Mode : int { kGunAiming = 0, kGunReady = 1, kMissile = 2 };

    AIGroundToAir(WorldObject* owner, WOInit* init);
    ~AIGroundToAir() override;

    void ActivityChanged() override;
    void Think() override;
    void WeaponLockedOn(WorldObject* weapon, WorldObject* target) override;
    void WeaponLockLost(WorldObject* weapon, WorldObject* target) override;
    void PreStartInitialize() override;
    void Detach() override;
    void Suppress() override { accuracy_ = 0.0f; }

    int CurrentMode() const { return mode_; }
    float Accuracy() const { return accuracy_; }
    float ReloadInterval() const { return reload_; }
    float DetectionRange() const { return detectionRange_; }
    float NextFireTime() const { return nextFire_; }
    float NextDetectionTime() const { return nextDetection_; }
    float LowerRange() const { return lower_; }
    float UpperRange() const { return upper_; }
    bool Ready() const { return ready_ != 0; }
    WOGroup* CurrentGroup() const { return group_; }
    WorldObject* Target() const { return target_.Get(); }
    const WOPosition& BurstPoint() const { return burst_; }

private:
    void Detect(float now);
    void Launch(float now);
    void Aim(float now);
    // The current group can be engaged now: it has members and either holds
    // a human player or the site's own group is at high activity.
    bool Engageable();
    // The first store with rounds whose range contains the distance to the
    // current group; sets the firing band. False without one.
    bool SelectStore();

    float lastThink_ = 0.0f;
    float nextFire_ = 0.0f;
    int32_t words_[3] = {};
    int mode_ = kMissile;
    float detectionRange_ = 0.0f;
    float lower_ = 0.0f;
    float upper_ = 0.0f;
    WOGroup* group_ = nullptr;  // not owned
    Sensor sensor_;
    float accuracy_ = 0.0f;
    float distance_ = 0.0f;
    float nextDetection_ = 0.0f;
    float reload_ = 45.0f;
    uint8_t ready_ = 1;
    WORef target_;
    int store_ = -1;
    WOPosition burst_;
};

extern "C" ControlObject* Create_AIGroundToAir(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                               WOInit* init);
