// The ejection seat: after a short wait a rocket boost of 12 g, a 2 g
// sustainer, braking against the seat's path while it turns into it, then
// the parachute, under which the seat swings upright and sinks to the
// ground. The chase view comes after 7 seconds and the seat's sound after
// 4; touching the ground ends the flight. With VANTLE set the trajectory
// goes to "log.txt".
#pragma once

#include <cstdint>
#include <cstdio>

#include "control/controlo.h"
#include "shell/vectort.h"
#include "shell/woref.h"

class EjectionObject;
class Mat3x3;

class Ejector : public ControlObject {
public:
    enum State : int32_t { kWaiting, kBoost, kSustainer, kBraking, kParachute, kLanded };

    static constexpr float kWait = 0.4f;            // seconds before the boost
    static constexpr float kBoostTime = 0.4f;
    static constexpr float kSustainerTime = 0.47f;  // from the end of the boost
    static constexpr float kTurnTime = 0.77f;
    static constexpr float kBrakingEnd = 2.9f;
    static constexpr float kChaseViewTime = 7.0f;   // of the ejection's elapsed time
    static constexpr float kSoundTime = 4.0f;
    static constexpr int kSeatSound = 249;
    // Simulator states at ground contact: under the parachute, otherwise.
    static constexpr int kMissionOverAfterEjection = 8;
    static constexpr int kEjectionEndedOtherwise = 10;

    Ejector(WorldObject* owner, WOInit* init);

    void Think() override;
    void Move() override;
    int Kind() const override { return kControlPlayer; }

    int32_t SeatState() const { return state_; }
    float TimeInState() const { return timeInState_; }
    // Seconds of the ejection, summed over its phases.
    float ElapsedTime() const { return elapsed_; }
    // Metres, z up.
    const Vectort<float>& SeatPosition() const { return position_; }
    const Vectort<float>& PhaseVelocity() const { return velocity_; }
    const Vectort<float>& ThrustDirection() const { return thrust_; }

    // The aircraft's velocity (m/s) from its flight model's angles and
    // speed, for forward axis r0; along r0 at the aircraft's own speed
    // without a model.
    Vectort<float> AircraftVelocity(const Vectort<float>& r0) const;
    // The speed the sustainer phase would have reached t seconds in.
    float SustainerSpeed(float t) const;
    // v rotated about the unit axis by angle (radians).
    static Vectort<float> RotateAboutAxis(const Vectort<float>& v, const Vectort<float>& axis, float angle);
    // The trajectory file while it is open; null otherwise.
    static std::FILE* TrajectoryLog();

private:
    void Start();
    void Boost();
    void SustainAndBrake();
    void Parachute(float dt);
    void GroundContact();
    // Straight up (third axis down) with the current heading.
    static void Upright(Mat3x3& m);
    void BeginPhase();
    // A STATUS line of the ejection's progress.
    void Report(const char* event, const char* tail = "") const;

    WorldObject* owner_;
    EjectionObject* seat_;
    // The aircraft left behind, while it exists.
    WORef aircraft_;
    float timeInState_ = 0.0f;
    float previousTime_ = -1.0f;
    uint8_t chaseViewSwitched_ = 0;
    uint8_t started_ = 0;
    uint8_t soundRequested_ = 0;
    Vectort<float> position_{};
    Vectort<float> velocity_{};
    Vectort<float> start_{};
    Vectort<float> thrust_{};
    Vectort<float> drag_{};
    int32_t state_ = kWaiting;
    float elapsed_ = 0.0f;
};

extern "C" ControlObject* Create_Ejector(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                         WOInit* init);
