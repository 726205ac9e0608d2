// What the player's controller hands the flight model every frame: the
// pilot's stick, throttle, switches and damage (ControlInput) and the
// autopilot's mode word, commands and navigation inputs with its control
// laws (AutoPilotInput).
#pragma once

#include <cstdint>

#include "shell/wopos.h"

class ControlInput {
public:
    // The ten control surfaces whose damage reaches the model (aircraft
    // damage systems 1 to 10 in this order). A value above 50 percent
    // arrives as -1 (surface stuck) or -2 (surface gone).
    enum ControlSurface {
        RightAileron,
        LeftAileron,
        RightStabilator,
        LeftStabilator,
        RightRudderSurface,
        LeftRudderSurface,
        RightFlap,
        LeftFlap,
        RightLeadingFlap,
        LeftLeadingFlap,
        SurfaceCount
    };

    ControlInput() = default;
    // Every field zero (false).
    void Reset() { *this = ControlInput(); }

    float Ail() const { return ail_; }
    void SetAil(float v) { ail_ = v; }
    float Stab() const { return stab_; }
    void SetStab(float v) { stab_ = v; }
    float Flap() const { return flap_; }
    void SetFlap(float v) { flap_ = v; }
    // Throttle as a fraction 0..1.
    float PercentThrust() const { return throttle_; }
    void SetPercentThrust(float v) { throttle_ = v; }
    float Rudder() const { return rudder_; }
    void SetRudder(float v) { rudder_ = v; }

    bool RightRudder() const { return rightRudder_; }
    void SetRightRudder(bool v) { rightRudder_ = v; }
    bool LeftRudder() const { return leftRudder_; }
    void SetLeftRudder(bool v) { leftRudder_ = v; }
    bool AfterburnerEngaged() const { return afterburner_; }
    void SetAfterburnerEngaged(bool v) { afterburner_ = v; }
    bool GearDown() const { return gearDown_; }
    void SetGearDown(bool v) { gearDown_ = v; }
    bool LaunchBarDown() const { return launchBar_; }
    void SetLaunchBarDown(bool v) { launchBar_ = v; }
    bool TailHookDown() const { return tailHook_; }
    void SetTailHookDown(bool v) { tailHook_ = v; }
    bool AirBrakeEngaged() const { return airBrake_; }
    void SetAirBrakeEngaged(bool v) { airBrake_ = v; }
    // 0 retracted .. 1 extended; moved by the flight model.
    float AirBrakePos() const { return airBrakePos_; }
    void SetAirBrakePos(float v) { airBrakePos_ = v; }
    bool WheelBrakeEngaged() const { return wheelBrake_; }
    void SetWheelBrakeEngaged(bool v) { wheelBrake_ = v; }
    bool BayDoorsOpen() const { return bayDoors_; }
    void SetBayDoorsOpen(bool v) { bayDoors_ = v; }
    bool RightEngineEngaged() const { return rightEngine_; }
    void SetRightEngineEngaged(bool v) { rightEngine_ = v; }
    bool LeftEngineEngaged() const { return leftEngine_; }
    void SetLeftEngineEngaged(bool v) { leftEngine_ = v; }

    // Damage in percent.
    uint32_t DamageFuelCells() const { return damageFuelCells_; }
    void SetDamageFuelCells(uint32_t v) { damageFuelCells_ = v; }
    uint32_t DamageAirframe() const { return damageAirframe_; }
    void SetDamageAirframe(uint32_t v) { damageAirframe_ = v; }
    uint32_t DamageRightEngine() const { return damageRightEngine_; }
    void SetDamageRightEngine(uint32_t v) { damageRightEngine_ = v; }
    uint32_t DamageLeftEngine() const { return damageLeftEngine_; }
    void SetDamageLeftEngine(uint32_t v) { damageLeftEngine_ = v; }
    // An index outside the ten surfaces reads 0 and writes nothing.
    int32_t SurfaceDamage(int surface) const {
        return surface >= 0 && surface < SurfaceCount ? surfaceDamage_[surface] : 0;
    }
    void SetSurfaceDamage(int surface, int32_t v) {
        if (surface >= 0 && surface < SurfaceCount) surfaceDamage_[surface] = v;
    }

private:
    float ail_ = 0.0f;
    float stab_ = 0.0f;
    float flap_ = 0.0f;
    float throttle_ = 0.0f;
    float rudder_ = 0.0f;
    bool rightRudder_ = false;
    bool leftRudder_ = false;
    bool afterburner_ = false;
    bool gearDown_ = false;
    bool launchBar_ = false;
    bool tailHook_ = false;
    bool airBrake_ = false;
    float airBrakePos_ = 0.0f;
    bool wheelBrake_ = false;
    bool bayDoors_ = false;
    bool rightEngine_ = false;
    bool leftEngine_ = false;
    uint32_t damageFuelCells_ = 0;
    uint32_t damageAirframe_ = 0;
    uint32_t damageRightEngine_ = 0;
    uint32_t damageLeftEngine_ = 0;
    int32_t surfaceDamage_[SurfaceCount] = {};
};

class AutoPilotInput {
public:
    enum AutoPilotMode {
        HeadingHold = 1,
        AltitudeHold = 2,
        AttitudeHold = 4,
        APCCruise = 8,
        APCApproach = 16,
        ACLS = 32,
        VOR = 256,
    };

    AutoPilotInput() = default;
    // Clears the mode word and the navigation inputs and raises every
    // first-pass flag; the commanded attitude and the ship position stay.
    void Reset();

    void SetFlag(int mode, bool on) { mode_ = on ? (mode_ | mode) : (mode_ & ~mode); }

    int32_t AutoPilotEngaged() const { return mode_; }
    bool HeadingHoldEngaged() const { return mode_ & HeadingHold; }
    bool AltitudeHoldEngaged() const { return mode_ & AltitudeHold; }
    bool AttitudeHoldEngaged() const { return mode_ & AttitudeHold; }
    bool APCCruiseEngaged() const { return mode_ & APCCruise; }
    bool APCApproachEngaged() const { return mode_ & APCApproach; }
    bool ACLSEngaged() const { return mode_ & ACLS; }
    bool VOREngaged() const { return mode_ & VOR; }

    // Engaging a mode makes its laws start afresh on their next call.
    void SetHeadingHoldEngaged(bool on);
    void SetAltitudeHoldEngaged(bool on);
    void SetAttitudeHoldEngaged(bool on);
    void SetAPCCruiseEngaged(bool on);
    void SetAPCApproachEngaged(bool on);
    void SetACLSEngaged(bool on);
    void SetVOREngaged(bool on);

    // The commanded heading, degrees.
    float TrueHeading() const { return trueHeading_; }
    void SetTrueHeading(float v) { trueHeading_ = v; }
    float LateralCourseError() const { return lateralError_; }
    void SetLateralCourseError(float v) { lateralError_ = v; }
    float VerticalCourseError() const { return verticalError_; }
    void SetVerticalCourseError(float v) { verticalError_ = v; }
    // Knots.
    float CommandedAirspeed() const { return commandedAirspeed_; }
    void SetCommandedAirspeed(float v) { commandedAirspeed_ = v; }
    // Feet.
    float CommandedAltitude() const { return commandedAltitude_; }
    void SetCommandedAltitude(float v) { commandedAltitude_ = v; }
    // Degrees.
    float CommandedRollAngle() const { return commandedRoll_; }
    void SetCommandedRollAngle(float v) { commandedRoll_ = v; }
    float CommandedPitchAngle() const { return commandedPitch_; }
    void SetCommandedPitchAngle(float v) { commandedPitch_ = v; }
    float DME() const { return dme_; }
    void SetDME(float v) { dme_ = v; }
    float ShipHeading() const { return shipHeading_; }
    void SetShipHeading(float v) { shipHeading_ = v; }
    const WOPosition& ShipPosition() const { return shipPosition_; }
    void SetShipPosition(const WOPosition& p) { shipPosition_ = p; }

    // Control laws. Each works only while its mode is engaged and drops the
    // mode when the override input reaches a whole unit (a full stick) or
    // the limit input leaves the envelope. Angles are degrees.
    //
    // The commanded pitch angle, or the pilot's command when off.
    float PitchHold(float pilotCommand, float limit, float override);
    // Roll error to the commanded roll angle, within +-20.
    float RollHold(float roll, float limit, float override);
    // Bank error toward the commanded heading, within +-50.
    float HeadHold(float heading, float bank, float dt, float limit, float override);
    // Pitch command toward the commanded altitude (feet), within +-20;
    // negative to climb, like the stick.
    float AltHold(float dt, float altitude, float limit, float override);
    // Lateral landing and VOR steering: bank error within +-20.
    float ACLS_phi(float dt, float bank, float limit, float override, float scale);
    // Vertical landing law, within +-18.532.
    float ACLS_hdot(float dt, float limit, float override);
    // Approach power: throttle command from the angle of attack x (degrees,
    // on speed at 8.1) damped by y, within +-50.
    float APC_Mode(float x, float dt, float y);
    // Cruise power: throttle command holding the commanded airspeed, within
    // +-100.
    float AS_Hold(float airspeed, float dt);

private:
    enum FirstPass { LateralPass, VerticalPass, HeadingPass, AltitudePass, SparePass, PowerPass, PassCount };

    static float euler_lag(float x, float gain, float dt, float previous);
    // Drops the mode and says so when the pilot overrides or the limit is
    // exceeded.
    bool Disengage(int mode, float limit, float maxLimit, float override);

    int32_t mode_ = 0;
    float trueHeading_ = 0.0f;
    float lateralError_ = 0.0f;
    float verticalError_ = 0.0f;
    float commandedAirspeed_ = 0.0f;
    float commandedAltitude_ = 0.0f;
    float commandedRoll_ = 0.0f;
    float commandedPitch_ = 0.0f;
    float dme_ = 0.0f;
    float shipHeading_ = 0.0f;
    bool firstPass_[PassCount] = {true, true, true, true, true, true};
    WOPosition shipPosition_;
};
