// The flight-model base classes: FlightModel (what every model keeps),
// FlightModelOwner (what a model asks of the world) and KvFlightModel (the
// base of the player's full flight models, with the shared fuel, air-brake,
// atmosphere and engine computations).
//
// Inside KvFlightModel lengths are feet, speeds feet per second and angles
// radians; the axes are the world's with y and z negated (x north, y east,
// z down). The world outside uses metres with z up.
#pragma once

#include <cstdint>

#include "flight/controls.h"
#include "shell/matrix.h"
#include "shell/orient.h"
#include "shell/wopos.h"

// What a flight model asks of the world; the player's controller answers.
class FlightModelOwner {
public:
    // The aircraft's ground clearance, metres.
    virtual float GroundHeight() = 0;
    // Ground (or deck) height under a world position, metres.
    virtual float GroundHeightAt(const WOPosition& position) = 0;
    virtual bool RunwayQuery(const WOPosition& position) = 0;
    virtual bool DeckQuery(const WOPosition& position) = 0;
    // The carrier the aircraft belongs to: position, heading (degrees),
    // speed, deck point and deck angle (degrees); false without one.
    virtual bool CarrierState(WOPosition& position, float& heading, float& speed, WOPosition& deckPoint,
                              float& deckAngle) = 0;
    // The course errors of the carrier landing and VOR modes.
    virtual void CheckGroundContact(const WOPosition& position, float& lateralError, float& verticalError) = 0;
    virtual void RaiseGear() = 0;
    virtual void SetFlaps(int direction) = 0;
    virtual void Crash() = 0;
    // Asks for a refit of the aircraft.
    virtual void MarkEvent() = 0;

protected:
    ~FlightModelOwner() = default;
};

class FlightModel {
public:
    explicit FlightModel(FlightModelOwner* owner) : owner_(owner) {}
    FlightModel(const FlightModel&) = delete;
    FlightModel& operator=(const FlightModel&) = delete;
    virtual ~FlightModel() = default;
    virtual void Init(ActivePO* positionOrient) { positionOrient_ = positionOrient; }

    ActivePO* PosOrient() const { return positionOrient_; }
    // Keeps the pilot input and shapes the stick in place: aileron and
    // stabilator become their cube (0 below 0.1), rudder and air-brake
    // position 0 below 0.05.
    void SetControls(ControlInput* controls);
    ControlInput* Controls() const { return controls_; }
    void SetAPControls(AutoPilotInput* autopilot) { autopilot_ = autopilot; }
    AutoPilotInput* APControls() const { return autopilot_; }
    FlightModelOwner* Owner() const { return owner_; }

    void Couple() { coupling_ = 0; }
    void Decouple() { coupling_ = 1; }
    int32_t Coupling() const { return coupling_; }

    void SetUnlimitedFuel(bool on) { unlimitedFuel_ = on; }
    bool UnlimitedFuel() const { return unlimitedFuel_; }
    void SetDumpingFuel(bool on) { dumpingFuel_ = on; }
    bool DumpingFuel() const { return dumpingFuel_; }
    void SetInvulnerable(bool on) { invulnerable_ = on; }
    bool Invulnerable() const { return invulnerable_; }
    void SetCatapultHold(bool on) { catapultHold_ = on; }
    bool CatapultHold() const { return catapultHold_; }

protected:
    ActivePO* positionOrient_ = nullptr;
    ControlInput* controls_ = nullptr;
    AutoPilotInput* autopilot_ = nullptr;
    FlightModelOwner* owner_ = nullptr;
    int32_t coupling_ = 0;
    bool unlimitedFuel_ = false;
    bool dumpingFuel_ = false;
    bool invulnerable_ = false;
    bool catapultHold_ = false;
};

// One engine's instrument and sound values.
struct EngineState {
    enum Value {
        N1,
        N2,
        Thrust,  // the engine's throttle command, percent
        FuelFlow,
        Nozzle,
        InletTemperature,
        ExhaustGasTemperature,
        OilPressure,
        Vibration,
        FuelTemperature,
        PressureRatio,
        CompressorDischarge,
        TurbineDischarge,
        Count
    };
    float value[Count] = {};
};

// A store's change handed to the model when it is loaded or leaves.
struct WEAPON {
    float dragChange;    // drag coefficient, negative when the store leaves
    float weightChange;  // pounds, negative when the store leaves
    float referenceLength;
    float stationX;  // feet
    float spare;
};

class KvFlightModel : public FlightModel {
public:
    static constexpr float _BRAKE_RATE = 1.25f;  // air-brake travel per second
    static constexpr float _MAX_RUNWAY_SPEED = 250.0f;
    static constexpr float _NOSEWHEEL_TAXIRATE = 17.5f;
    static constexpr float _RUDDER_TAXIRATE = 4.0f;

    static constexpr float FeetPerMeter = 3.28084f;
    static constexpr float MetersPerFoot = 0.3048f;
    static constexpr float SeaLevelDensity = 0.002377f;        // slug per cubic foot
    static constexpr float SeaLevelSpeedOfSound = 1116.2888f;  // feet per second

    // Position in metres, direction (only its heading counts: the model
    // starts level), speed in m/s, a value the base ignores and the fuel.
    // The base's own Reset runs here; a derived model runs its Reset in its
    // own constructor.
    KvFlightModel(FlightModelOwner* owner, float x, float y, float z, float dx, float dy, float dz, float speed,
                  float throttle, float fuel);
    ~KvFlightModel() override = default;

    virtual void Reset();
    virtual Vectort<float> FlightPathDirection() const { return flightPath_; }
    virtual int GearState() const;
    virtual int FlapState() const;
    virtual bool FlapCommandValid() const { return true; }
    virtual bool GearCommandValid() const { return true; }
    // Percent.
    virtual float ThrottleSettingCommandL() const { return ThrottlePercent(); }
    virtual float ThrottleSettingCommandR() const { return ThrottlePercent(); }
    virtual float ThrottleCommandL() const { return ThrottlePercent(); }
    virtual float ThrottleCommandR() const { return ThrottlePercent(); }
    virtual bool SpinWarning() const { return false; }
    virtual float SpinDirection() const { return 0.0f; }
    virtual float QBar() const { return 0.0f; }
    virtual float Alpha() const { return 0.0f; }  // radians
    virtual float Beta() const { return 0.0f; }   // radians
    virtual float Phi() const { return 0.0f; }    // degrees
    virtual float Theta() const { return 0.0f; }  // degrees
    virtual float Psi() const { return 0.0f; }    // degrees
    virtual float GForce() const { return 0.0f; }
    virtual float VerticalSpeed() const { return 0.0f; }  // feet per second
    virtual float PitchRate() const { return pitchRate_; }
    virtual float YawRate() const { return yawRate_; }
    virtual float PosRightRudder() const { return 0.0f; }
    virtual float PosLeftRudder() const { return 0.0f; }
    virtual float PosRightAileron() const { return 0.0f; }
    virtual float PosLeftAileron() const { return 0.0f; }
    virtual float PosFlapsAverage() const { return 0.5f * (PosRightFlap() + PosLeftFlap()); }
    virtual float PosRightFlap() const { return 0.0f; }
    virtual float PosLeftFlap() const { return 0.0f; }
    virtual float PosRightLeadingFlap() const { return 0.0f; }
    virtual float PosLeftLeadingFlap() const { return 0.0f; }
    virtual float PosRightElevator() const { return 0.0f; }
    virtual float PosLeftElevator() const { return 0.0f; }
    virtual float PosRightNozzle() const { return 0.0f; }
    virtual float PosLeftNozzle() const { return 0.0f; }
    virtual float PosGear() const { return 0.0f; }
    virtual float PosAirbrake() const;
    virtual bool CheckRunwaySpeed() = 0;
    virtual void StickToRunway() = 0;
    // Metres, world axes.
    virtual void SetPosition(float x, float y, float z);
    virtual void SetPosGear(float) {}
    virtual void SetGearState(int) {}
    virtual void ComputeFlapScheduling(float, float) {}
    virtual void ComputeGearControlScheduling(float, float) {}
    virtual void ComputeEngineState(float) {}
    virtual void ComputeFuelState(float) {}
    virtual void SetDirection(const Mat3x3&) {}
    // Metres per second.
    virtual void SetSpeed(float speed) { speed_ = speed * FeetPerMeter; }
    // Fraction 0..1.
    virtual void SetThrottle(float throttle);
    virtual void StoresUpdate(const WEAPON& store) { storesTotal_ += store.weightChange; }
    virtual void Move(float dt) = 0;

    // One frame: shapes the stick, advances the model, moves the air brake,
    // reports position (metres, world axes) and orientation, burns, dumps
    // or leaks fuel.
    void Execute(float dt, ControlInput* controls, AutoPilotInput* autopilot, Vectort<float>& position,
                 Mat3x3& orientation);

    // Feet per second.
    float CalibratedAirSpeed() const;
    float SpeedMach() const;
    void GetEngineStats(EngineState& left, EngineState& right) const;

    void ResetFuel(float amount);
    // Fuel used since the previous call.
    float FuelDecrement();
    void DumpFuel(float dt);

    Vectort<float> Pos() const;  // feet
    Mat3x3 WorldOrient() const { return worldOrient_; }
    Vectort<float> WorldDir() const;  // forward axis, world axes
    Vectort<float> WorldUp() const;   // up axis, world axes
    float SpeedMeters() const { return speed_ * MetersPerFoot; }
    float SpeedKnots() const { return speed_ * 0.5925f; }
    float AccelMeters() const { return accel_ * MetersPerFoot; }
    float AirDensity() const { return density_; }
    float AirTemperature() const { return temperature_; }  // degrees Rankine
    float PressureRatio() const { return pressureRatio_; }
    float Altitude() const { return altitude_; }  // feet
    float FuelStatus() const { return fuel_; }
    float RightEngineFuelFlow() const { return rightFuelFlow_; }
    float LeftEngineFuelFlow() const { return leftFuelFlow_; }
    bool AirBrakes() const;
    bool WheelBrakes() const;
    bool BayDoors() const;

    // The states the model and the player's controller both keep.
    bool OverRunway() const { return overRunway_; }
    void OverRunway(bool on) { overRunway_ = on; }
    bool OnRunway() const { return onRunway_; }
    void OnRunway(bool on) { onRunway_ = on; }
    bool OnWire() const { return onWire_; }
    void OnWire(bool on) { onWire_ = on; }
    bool OnCatapult() const { return onCatapult_; }
    void OnCatapult(bool on) { onCatapult_ = on; }
    bool Airborne() const { return airborne_; }
    void TouchDown() { airborne_ = false; }
    void LiftOff() { airborne_ = true; }
    bool AlphaLimiter() const { return alphaLimiter_; }
    void AlphaLimiterToggle() { alphaLimiter_ = !alphaLimiter_; }
    // 0 on the ground, 2 airborne.
    int32_t FlightMode() const { return flightMode_; }
    void SetState(int32_t mode) { flightMode_ = mode; }

    // Hooks kept for other models; they do nothing here.
    void Translate(float, double&) {}
    void Accelerate() {}
    void Roll(float, float, float&) {}
    void Pitch(float, float, float&) {}
    void Yaw(float, float, float&) {}

protected:
    static Vectort<float> Cross(const Vectort<float>& a, const Vectort<float>& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Rotates v about the unit axis by the angle.
    static void Rotate(Vectort<float>& v, const Vectort<float>& axis, float angle);
    // Nose up, right wing down, nose right; the right axis and the world
    // orientation follow when recompute is set.
    void Pitch(float angle, bool recompute);
    void Roll(float angle, bool recompute);
    void Yaw(float angle, bool recompute);
    // Right axis from the other two, and the world orientation matrix.
    void SetWorldOrient();
    void ComputeAtmoState();
    void ComputeAirbrakeControlScheduling(float dt);
    // Moves the model to a position in feet (model axes) and refreshes the
    // altitude, the height above ground, the air and the Mach number.
    void SetPositionFeet(const Vectort<double>& feet);
    // The model's position in world coordinates (1/256 m).
    WOPosition WorldPosition() const;
    void SetAccel(float accel) { accel_ = accel; }
    void SetRightEngineFuelFlow(float flow) { rightFuelFlow_ = flow; }
    void SetLeftEngineFuelFlow(float flow) { leftFuelFlow_ = flow; }

    Vectort<double> position_;  // feet, model axes
    Vectort<float> forward_;
    Vectort<float> third_{0.0f, 0.0f, 1.0f};
    Vectort<float> right_;
    Vectort<float> flightPath_;
    Mat3x3 worldOrient_;
    float speed_ = 0.0f;  // feet per second
    float accel_ = 0.0f;
    float storesTotal_ = 0.0f;  // pounds
    float altitude_ = 0.0f;     // feet, up
    float pitchRate_ = 0.0f;
    float yawRate_ = 0.0f;
    float heightAboveGround_ = 0.0f;  // feet
    float fuel_ = 0.0f;
    float fuelAtDecrement_ = 0.0f;
    float usableFuel_ = 0.0f;
    float rightFuelFlow_ = 0.0f;
    float leftFuelFlow_ = 0.0f;
    uint32_t worstFuelCellDamage_ = 0;
    bool overRunway_ = false;
    bool onRunway_ = false;
    bool airborne_ = true;
    bool onWire_ = false;
    bool onCatapult_ = false;
    bool startedOnGround_ = false;
    bool alphaLimiter_ = true;
    float mach_ = 0.0f;
    float density_ = 0.0f;      // slug per cubic foot
    float temperature_ = 0.0f;  // degrees Rankine
    float pressureRatio_ = 0.0f;
    int32_t flightMode_ = 0;

private:
    float ThrottlePercent() const { return controls_ ? controls_->PercentThrust() * 100.0f : 0.0f; }
};
