// The autopilot of an AI aircraft: it turns the frame's task (fly to the
// waypoint, pursue, keep formation, evade, take off, land, taxi, bug out)
// into commands for the light flight model and the aircraft's speed. Its
// centre is a maneuver programme: a short queue of steps, each driving one
// axis or value until its remaining amount is used up. While a programme
// runs the controller only steps it; when it ends the controller decides
// again.
#pragma once

#include <cstdint>

#include "shell/wopos.h"

class AirObject;
class ATC;
class Flight;
class RbfMdl;
class TargetSystem;
class WorldObject;
class WOOrient;

class AutoPilot {
public:
    static constexpr int kMaxSteps = 10;
    static constexpr double kStepDone = 0.008;
    static constexpr double kTurnThreshold = 0.03;
    static constexpr double kBombingTurnThreshold = 3e-06;
    static constexpr float kAltitudeMargin = 91.0f;  // whole units above the terrain, below the ceiling

    // Situations of Classify.
    enum Situation : int { kClimb = 0, kLevelOff = 1, kSpeed = 2, kLevelTurn = 3, kOnCourse = 4, kTurn = 5 };
    // What Land reports.
    enum LandResult : int {
        kLandSearching = 0,
        kLandOnFinal = 1,
        kLandPattern = 2,
        kLandConfigure = 4,
        kLandTouchdown = 5,
        kLandRollOut = 6,
        kLandStopped = 7,
        kLandContinuing = 8,
    };

    struct ManeuverStep {
        int channel = 0;
        double amount = 0.0;
        double second = 0.0;
        float rate = 1.5f;
    };

    AutoPilot();
    virtual ~AutoPilot() = default;
    AutoPilot(const AutoPilot&) = delete;
    AutoPilot& operator=(const AutoPilot&) = delete;

    void Bind(AirObject* owner, TargetSystem* steering, RbfMdl* model, float performanceFactor);
    void Reset();
    bool IsManeuvering() const { return maneuvering_ != 0; }
    int Maneuver() const { return code_; }
    void StartManeuver(int code, double a = 0.0, float b = 0.0f);
    void StepManeuver();
    // Moves the aircraft along by the flight model.
    void Step();

    void FlyToWaypoint(float speed, bool hold);
    void Pursue(int mode, float minimumRange, float maximumRange);
    // True when the threat is gone.
    bool Evade(WorldObject* threat);
    void Airshow();
    bool BugOut(float now);
    bool SearchAndRescue(float now, const WOPosition& rescue);
    bool TakeOff(bool& onGround);
    int Land(bool& onGround, int mode);
    bool TaxiToRunway(bool isCarrier, float groundClearance);

    double PitchAngle() const;
    double BankAngle() const;
    bool SetSpeed(float target, float fraction);
    bool Accelerate(float target, float fraction);
    void UpdateAltitudeLimits();
    int Classify(float speed);
    void FormationSteer();

    void SetTurnThreshold(double threshold) { turnThreshold_ = threshold; }
    double TurnThreshold() const { return turnThreshold_; }
    void SetTransportRole(int role) { transportRole_ = role; }
    int TransportRole() const { return transportRole_; }
    int SequenceCounter() const { return sequence_; }
    int StepCount() const { return stepCount_; }
    int StepIndex() const { return stepIndex_; }
    const ManeuverStep& StepAt(int i) const { return steps_[i]; }
    float UpperLimit() const { return upper_; }
    float LowerLimit() const { return lower_; }
    float TerrainFloor() const { return floor_; }
    float CeilingLimit() const { return ceilingLimit_; }
    double ClimbLimit() const { return climbLimit_; }
    ATC* ControlInUse() const { return atc_; }
    void SetControlInUse(ATC* atc) { atc_ = atc; }
    bool IsPlainFighter() const;
    bool IsHelicopter() const;

    // The module's settings: the environment's formationChaseStyle, read
    // once (default 1), and the waypoint flags every autopilot shares.
    static int ChaseStyle();
    static void ForgetChaseStyle();
    static bool WaypointMode();
    static bool HoldSpeed();

private:
    void Add(int channel, double amount, double second, float rate = 1.5f);
    void RunStep(ManeuverStep& step);
    void AltitudeStep(ManeuverStep& step);
    void LevelTurnStep(ManeuverStep& step);
    void StraightStep(ManeuverStep& step);
    void RollToward(double target, double current, double limit);
    static double LimitRoll(double bank);
    void PursuitSpeed(float d1, float d2);
    void SteerTo(const WOPosition& point);
    void PointVelocityAtSteering();
    // A helicopter's straight leg: velocity along it, a wait for its time.
    void HoverLeg(const WOPosition& from, const WOPosition& to);
    // The type's values (0 without a record).
    float Ceiling() const;
    float CruiseSpeed() const;
    float DashSpeed() const;
    float LandingSpeed() const;
    float GearHeight() const;
    float TakeoffValue() const;
    float Deceleration() const;
    float Speed() const;
    // Looked up each time: the database joins the owner to its flight after
    // the controller is made.
    Flight* OwnerFlight() const;
    float FrameTime() const;
    WOPosition Raised(const WOPosition& p, float clearance) const;

    AirObject* owner_ = nullptr;
    WOOrient* orient_ = nullptr;
    RbfMdl* model_ = nullptr;
    TargetSystem* steering_ = nullptr;
    uint16_t type_ = 0;
    uint8_t maneuvering_ = 0;
    int code_ = 0;
    ManeuverStep steps_[kMaxSteps];
    int stepCount_ = 0;
    int stepIndex_ = 0;
    bool stepFirstPass_ = true;
    int sequence_ = 0;
    bool firstPass_ = true;
    int transportRole_ = 0;
    ATC* atc_ = nullptr;
    float sequenceDistance_ = 0.0f;
    float sequenceTime_ = 0.0f;
    double climbLimit_ = 0.174;
    float upper_ = 0.0f;
    float lower_ = 0.0f;
    float floor_ = 0.0f;
    float ceilingLimit_ = 0.0f;
    double previousHeading_ = 0.0;
    double previousPitch_ = 0.0;
    double turnThreshold_ = kTurnThreshold;
    float performanceFactor_ = 1.0f;
    int32_t savedCoupling_ = 0;
};
