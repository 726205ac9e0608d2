// The dynamics both of the player's flight models share: a carrier-based
// strike fighter with a fly-by-wire flight-control system, in six degrees
// of freedom. Lift, drag, side force, thrust and weight move the aircraft;
// the flight-control system turns the stick into a commanded load factor
// and roll rate and points the airframe at the angle of attack that gives
// them. Gear, flaps, air brake, wheel brakes, nosewheel steering, the
// catapult, the arresting wire, fuel burn and the autopilot's control laws
// are all here. A model differs from another only in its JetParams and in
// what it adds through HighAlpha.
#pragma once

#include "flight/flightmodel.h"

// How a model handles; the aircraft itself is in the DAT table.
struct JetParams {
    float inducedDrag;      // K of K x CL^2
    float maxLoadFactor;    // g
    float minLoadFactor;    // g
    float alphaLimit;       // degrees, angle-of-attack limiter on
    float alphaMax;         // degrees, limiter off
    float maxRollRate;      // radians per second
    float rollQBar;         // dynamic pressure (lb/ft^2) for the full roll rate, below it the root of the
                            // share; 0: always full
    float maxPitchRate;     // radians per second
    float alphaLag;         // seconds for the airframe to follow the commanded angle of attack
    float rollLag;          // seconds for the roll rate to follow the stick
    bool bankCompensation;  // the neutral stick also holds the flight path in a banked turn
    float pathHoldBank;     // degrees of bank up to which the neutral stick holds the flight path
    float maxSinkRate;      // feet per second the gear takes at touchdown; 0: any
};

class JetMdl : public KvFlightModel {
public:
    // The arguments of KvFlightModel; the throttle sets the engines of an
    // air start. The final model runs Reset in its own constructor.
    JetMdl(const JetParams& params, FlightModelOwner* owner, float x, float y, float z, float dx, float dy, float dz,
           float speed, float throttle, float fuel);

    void Reset() override;
    int GearState() const override;
    int FlapState() const override;
    bool FlapCommandValid() const override;
    bool GearCommandValid() const override;
    float ThrottleSettingCommandL() const override { return engines_[Left].target; }
    float ThrottleSettingCommandR() const override { return engines_[Right].target; }
    float ThrottleCommandL() const override { return engines_[Left].power; }
    float ThrottleCommandR() const override { return engines_[Right].power; }
    float QBar() const override { return qbar_; }
    float Alpha() const override { return alpha_; }
    float Beta() const override { return beta_; }
    float Phi() const override;
    float Theta() const override;
    float Psi() const override;
    float GForce() const override { return gForce_; }
    float VerticalSpeed() const override { return -speed_ * flightPath_.z; }
    float PosRightRudder() const override;
    float PosLeftRudder() const override { return PosRightRudder(); }
    float PosRightAileron() const override;
    float PosLeftAileron() const override { return -PosRightAileron(); }
    float PosRightFlap() const override;
    float PosLeftFlap() const override { return PosRightFlap(); }
    float PosRightLeadingFlap() const override;
    float PosLeftLeadingFlap() const override { return PosRightLeadingFlap(); }
    float PosRightElevator() const override;
    float PosLeftElevator() const override { return PosRightElevator(); }
    float PosRightNozzle() const override { return Nozzle(engines_[Right].power); }
    float PosLeftNozzle() const override { return Nozzle(engines_[Left].power); }
    float PosGear() const override { return gearPos_; }
    // On the ground and slower than the aircraft can be held down: above it
    // the nose comes up by itself.
    bool CheckRunwaySpeed() override;
    // Puts the wheels on the ground under the aircraft.
    void StickToRunway() override;
    void SetPosGear(float position) override;
    void SetGearState(int state) override;
    void ComputeFlapScheduling(float dt, float command) override;
    void ComputeGearControlScheduling(float dt, float command) override;
    void ComputeEngineState(float dt) override;
    void ComputeFuelState(float dt) override;
    // The airframe takes the new orientation; the air keeps flowing over it
    // as before.
    void SetDirection(const Mat3x3& orientation) override;
    void StoresUpdate(const WEAPON& store) override;
    void Move(float dt) override;

    const JetParams& Params() const { return params_; }
    // The owner may put the aircraft down (TouchDown) or into the air
    // (LiftOff) before the model sees it, knowing the deck's edges first:
    // the model takes that as its own touchdown (the roll at the speed over
    // the deck) or lift-off (with the deck's velocity). Each step does this
    // first; the owner may call it to read the result at once.
    void FollowOwnersContact();

protected:
    // What the flight-control system asks of the airframe in one step.
    struct Commands {
        float loadFactor;  // g
        float alpha;       // radians, the angle of attack to fly
        float rollRate;    // radians per second about the flight path
        float yawRate;     // radians per second added about the body's third axis
        float sideslip;    // radians to hold
        bool holdSideslip;
    };

    // Advances in steps no longer than maxStep.
    void Advance(float dt, float maxStep);
    // The fuller model's high angle-of-attack behaviour; nothing here.
    virtual void HighAlpha(float dt, Commands& commands);

    float RollRate() const { return rollRate_; }
    float StabCommand() const { return stab_; }
    float AilCommand() const { return ail_; }
    float RudderCommand() const { return rudder_; }

private:
    enum { Left, Right };
    struct Engine {
        float power = 0.0f;   // percent; above 100 the afterburner
        float target = 0.0f;  // percent
        float thrust = 0.0f;  // pounds
        float flow = 0.0f;    // pounds per hour
    };

    void Step(float dt);
    void GroundStep(float dt);
    void AirStep(float dt);
    void ReadControls();
    Commands FlightControl(float dt);
    void Autopilot(float dt, Commands& commands);
    float LoadFactorForPath(float pathCommand, float tau) const;
    float AlphaFor(float loadFactor) const;
    float LiftCoefficient(float alphaDegrees) const;
    float DragCoefficient(float alphaDegrees, float lift) const;
    float Weight() const;
    float ContactAltitude() const;
    float PathAngle() const;
    // judge: the model judges the sink (the owner judges a touchdown it
    // made itself).
    void Touchdown(bool judge);
    void LeaveGround(const Vectort<float>& heading, const Vectort<float>& deck);
    Vectort<float> DeckVelocity() const;
    void PlaceOnGround(const Vectort<float>& heading);
    void Orthonormalize();
    bool EngineOn(int engine) const;
    float RollAuthority() const;
    static float Nozzle(float power);

    JetParams params_;
    float startThrottle_;
    Engine engines_[2];
    // The step's pilot input, shaped (neutral without one).
    float ail_ = 0.0f, stab_ = 0.0f, rudder_ = 0.0f, throttle_ = 0.0f, flapCommand_ = 0.0f;
    bool afterburner_ = false, gearCommand_ = false, wheelBrake_ = false;
    float gearPos_ = 0.0f;
    float flapPos_ = 0.0f;
    float flapTarget_ = 0.0f;
    float liftFactor_ = 1.0f;  // compressibility factor on the lift at this Mach number
    float alpha_ = 0.0f;
    float beta_ = 0.0f;
    float qbar_ = 0.0f;
    float gForce_ = 1.0f;
    float rollRate_ = 0.0f;
    float groundPitch_ = 0.0f;  // radians, nose up on the wheels
    float storesDrag_ = 0.0f;
    float catapultTravel_ = 0.0f;
    float wireTravel_ = 0.0f;
    bool catapultLaunched_ = false;
    // On the ground on a ship's deck: the speed is over the deck.
    bool deckRide_ = false;
    bool airborneBefore_ = false;  // airborne as the last step left it
    bool crashReported_ = false;
    // The flight path the neutral stick holds, radians.
    float pathHold_ = 0.0f;
    // The autopilot's mode word of the previous step and the throttle when
    // a power mode came on.
    int32_t previousModes_ = 0;
    float powerBase_ = 0.0f;
    float clearance_ = 0.0f;  // feet from the wheels to the reference point
};
