/*
 * Flies an ejection seat from the aircraft to the ground as a state machine stepped by Move. The
 * rocket phases compute the position afresh from start_, velocity_, thrust_ and the time since the
 * phase began, so frame errors do not add up; the parachute phase instead adds a step each frame.
 * BeginPhase hands one phase over to the next and sums elapsed_, which times the cues in Think.
 * GroundContact can end the flight in any phase after the wait.
 */
#include "control/eject.h"

#include <cmath>
#include <cstdlib>

#include "control/playerctl.h"
#include "flight/flightmodel.h"
#include "render/renderobj.h"
#include "render/viewman.h"
#include "shell/gameclock.h"
#include "shell/matrix.h"
#include "shell/simulator.h"
#include "world/effect.h"
#include "world/eventlog.h"
#include "world/factory.h"
#include "world/wobject.h"

namespace {

constexpr float kG = 9.81f;
constexpr float kSwingStep = 0.034906585f;    // 2 degrees a frame
constexpr float kSinkRate = 44.02f * 0.3048f;  // m/s under the parachute

Vectort<float> Cross(const Vectort<float>& a, const Vectort<float>& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The trajectory file: made once per run, when VANTLE is set as the first
// seat is made, and kept open from then on.
std::FILE* g_Trajectory = nullptr;
bool g_TrajectoryTried = false;

// The flag is set only once VANTLE is found, so a later seat still looks for it; after that a
// failed fopen is not tried again and g_Trajectory stays null.
void OpenTrajectoryLog() {
    if (g_TrajectoryTried) return;
    if (!std::getenv("VANTLE")) return;
    g_TrajectoryTried = true;
    g_Trajectory = std::fopen("log.txt", "w");
}

}  // namespace

void Ejector::Report(const char* event, const char* tail) const {
    // Told of the aircraft the pilot left, while it exists.
    if (const WorldObject* about = aircraft_.Get() ? aircraft_.Get() : owner_) eventlog::Object(event, *about, tail);
}

// An owner that is no EjectionObject leaves seat_ null: the seat then starts from the owner's own
// pose and never makes ground contact.
Ejector::Ejector(WorldObject* owner, WOInit* init) : owner_(owner), seat_(dynamic_cast<EjectionObject*>(owner)) {
    (void)init;
    if (seat_) aircraft_.Set(seat_->Source());
    if (owner_)
        if (RenderObject* renderer = owner_->Renderer()) renderer->SetActive(0);
    OpenTrajectoryLog();
}

std::FILE* Ejector::TrajectoryLog() { return g_Trajectory; }

// elapsed_ grows only at phase changes and under the parachute. The parachute opens at about 3.7 s
// (0.4 + 0.4 + 2.9), so the sound follows some 0.3 s later and the chase view 3.3 s later; a cue
// not reached before landing never comes.
void Ejector::Think() {
    if (elapsed_ > kChaseViewTime && !chaseViewSwitched_) {
        chaseViewSwitched_ = 1;
        if (ViewManager* views = ViewManager::Instance()) views->EjectionView(1);
    }
    if (elapsed_ > kSoundTime && !soundRequested_) {
        soundRequested_ = 1;
        if (g_PlayerControl) g_PlayerControl->PlayCockpitSound(kSeatSound);
    }
}

Vectort<float> Ejector::AircraftVelocity(const Vectort<float>& r0) const {
    const KvFlightModel* model = g_PlayerFlightModel;
    if (!model) {
        const WorldObject* aircraft = aircraft_.Get();
        return r0 * (aircraft ? aircraft->Speed() : 0.0f);
    }
    // For r0 = (1, 0, 0) and beta 0 the direction is (cos alpha, 0, -sin alpha): a positive alpha
    // puts the path below the nose. Rolled past 90 degrees the aircraft is inverted, so the sign
    // turns over.
    float alpha = model->Alpha();
    if (std::fabs(model->Phi()) > 90.0f) alpha = -alpha;
    const float beta = model->Beta();
    const float u = std::sin(alpha) * r0.z + std::cos(alpha) * r0.x;
    const Vectort<float> direction{std::cos(beta) * u - std::sin(beta) * r0.y,
                                   std::sin(beta) * u + std::cos(beta) * r0.y,
                                   std::cos(alpha) * r0.z - std::sin(alpha) * r0.x};
    return direction * model->SpeedMeters();
}

// Gravity takes one g off the push: with the thrust straight up, 0.47 s adds 9.81 * 0.47 = 4.6 m/s
// of climb.
float Ejector::SustainerSpeed(float t) const {
    const float push = 2.0f * kG * t;
    return (velocity_ + Vectort<float>{thrust_.x * push, thrust_.y * push, (2.0f * kG * thrust_.z - kG) * t})
        .Length();
}

Vectort<float> Ejector::RotateAboutAxis(const Vectort<float>& v, const Vectort<float>& axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return v * c + Cross(axis, v) * s + axis * (axis.Dot(v) * (1.0f - c));
}

// Call it once the phase's last position is computed: that point becomes the next phase's origin.
void Ejector::BeginPhase() {
    start_ = position_;
    elapsed_ += timeInState_;
    timeInState_ = 0.0f;
}

void Ejector::Move() {
    const float now = GameClock::GameSeconds();
    const float dt = previousTime_ < 0.0f ? 0.0f : now - previousTime_;
    previousTime_ = now;
    timeInState_ += dt;
    if (state_ == kLanded) return;
    if (state_ == kWaiting && timeInState_ < kWait) return;
    if (!started_) Start();
    switch (state_) {
        case kBoost:
            Boost();
            break;
        case kSustainer:
        case kBraking:
            SustainAndBrake();
            break;
        case kParachute:
            Parachute(dt);
            break;
        default:
            break;
    }
    GroundContact();
    if (g_Trajectory) {
        std::fprintf(g_Trajectory, "%5.3f, %5.3f, %5.3f, %5.3f\n", position_.x, position_.y, position_.z,
                     timeInState_);
        std::fflush(g_Trajectory);
    }
    if (owner_) owner_->Position() = position_.ToFint();
}

void Ejector::Start() {
    started_ = 1;
    state_ = kBoost;
    Report("Seat fired");
    elapsed_ += timeInState_;
    timeInState_ = 0.0f;
    // From the aircraft the seat leaves, else from the seat as it was made
    // (at the aircraft).
    const WorldObject* aircraft = aircraft_.Get() ? aircraft_.Get() : owner_;
    // The pose is read now, not in the constructor, because the aircraft may have moved on during
    // the wait.
    Mat3x3 rows;
    Vectort<float> place{};
    if (aircraft) {
        aircraft->GetOrientation(rows);
        place = aircraft->Position().ToFloat();
    }
    const Vectort<float> r0 = rows.Row(0);
    const Vectort<float> r2 = rows.Row(2);
    start_ = place + r0 * 3.0f;
    position_ = start_;
    velocity_ = AircraftVelocity(r0);
    // Away from the cockpit floor, a little backwards.
    thrust_ = (-r2 - r0 * 0.2f).Normalized();
}

void Ejector::Boost() {
    const float t = timeInState_;
    // Half of 12 g times t squared: after 0.4 s the thrust has carried the seat 6 * 9.81 * 0.16 =
    // 9.4 m.
    position_ = start_ + velocity_ * t + thrust_ * (6.0f * kG * t * t);
    position_.z -= 0.5f * kG * t * t;
    if (t <= kBoostTime) return;
    state_ = kSustainer;
    // Uses the same t as the position above, even when the frame ran past 0.4 s, so that speed and
    // place agree where the sustainer takes over. The boost adds about 47 m/s along the thrust.
    velocity_ = velocity_ + thrust_ * (12.0f * kG * t);
    velocity_.z -= kG * t;
    BeginPhase();
    if (owner_)
        if (RenderObject* renderer = owner_->Renderer()) renderer->SetActive(1);
}

void Ejector::SustainAndBrake() {
    // Counts from the end of the boost in both phases, as no BeginPhase parts sustainer and
    // braking; start_ and velocity_ stay as the boost left them.
    const float t = timeInState_;
    Vectort<float> offset;
    if (t <= kSustainerTime) {
        offset = thrust_ * (kG * t * t);
        offset.z -= 0.5f * kG * t * t;
    } else {
        drag_ = (-velocity_).Normalized();
        if (SustainerSpeed(t) > 0.0f) {
            offset = drag_ * (kG * t * t);
            offset.z -= 0.5f * kG * t * t;
        } else {
            offset = {0.0f, 0.0f, -kG * drag_.z * t * t};
        }
    }
    position_ = start_ + velocity_ * t + offset;
    if (t > kBrakingEnd) {
        state_ = kParachute;
        Report("Parachute open");
        BeginPhase();
        return;
    }
    if (t > kSustainerTime) state_ = kBraking;
    if (t > kTurnTime && owner_ && velocity_.Length() > 0.0f) {
        Mat3x3 m;
        owner_->GetOrientation(m);
        const Vectort<float> r0 = m.Row(0);
        const Vectort<float> r2 = m.Row(2);
        m.SetRows(velocity_.Normalized(), Cross(r0, r2), r2);
        owner_->SetOrientation(m);
    }
}

// A vertical nose has no heading, so a level direction square to the second axis stands in, and
// failing that the x axis; a zero vector is never normalized.
void Ejector::Upright(Mat3x3& m) {
    Vectort<float> forward{m.Row(0).x, m.Row(0).y, 0.0f};
    if (forward.Length() <= 0.0f) forward = Cross(m.Row(1), {0.0f, 0.0f, 1.0f});
    if (forward.Length() <= 0.0f) forward = {1.0f, 0.0f, 0.0f};
    forward = forward.Normalized();
    const Vectort<float> down{0.0f, 0.0f, -1.0f};
    m.SetRows(forward, Cross(down, forward), down);
}

void Ejector::Parachute(float dt) {
    Mat3x3 m;
    if (owner_) owner_->GetOrientation(m);
    const Vectort<float> r0 = m.Row(0);
    const Vectort<float> r2 = m.Row(2);
    Vectort<float> axis{-r2.y, r2.x, 0.0f};
    if ((r2.z > -1.05f && r2.z < -0.95f) || axis.Length() <= 0.0f) {
        // Hanging upright, or exactly upside down where no swing axis
        // exists: set straight.
        Upright(m);
    } else {
        // Turning about this level axis brings r2 towards straight down. From horizontal, 36
        // frames of 2 degrees make 72 degrees, where r2.z = -0.951 passes the test above and
        // Upright ends the swing.
        axis = axis.Normalized();
        // The seat swings about a point 10 m above it, against r2, so its position follows that
        // arc, about 0.35 m a frame.
        const Vectort<float> p = r2 * 10.0f;
        const Vectort<float> swungP = RotateAboutAxis(p, axis, kSwingStep);
        const Vectort<float> swung2 = RotateAboutAxis(r2, axis, kSwingStep);
        const Vectort<float> swung0 = RotateAboutAxis(r0, axis, kSwingStep);
        m.SetRows(swung0, Cross(swung2, swung0), swung2);
        position_ = position_ + (swungP - p);
    }
    position_.z -= dt * kSinkRate;
    elapsed_ += dt;
    if (owner_) owner_->SetOrientation(m);
}

void Ejector::GroundContact() {
    if (!seat_) return;
    // The ground test is the seat's own, at the position reached.
    seat_->Position() = position_.ToFint();
    if (!seat_->OnGround()) {
        seat_->Flags().SetState(WOFlags::kOnGround, false);
        return;
    }
    // state_ already includes this frame's change, so contact in the frame the parachute opens
    // counts as a landing under it.
    if (state_ == kParachute) {
        seat_->Flags().SetState(WOFlags::kOnGround, true);
        state_ = kLanded;
        Report("Seat landed", ", under its parachute");
        if (g_Simulator) g_Simulator->SetState(kMissionOverAfterEjection);
        return;
    }
    seat_->SetEjectionState(1);
    // The seat struck the ground: it stays where it is.
    state_ = kLanded;
    Report("Seat landed", ", struck the ground before the parachute opened");
    if (g_Simulator) g_Simulator->SetState(kEjectionEndedOtherwise);
}

extern "C" ControlObject* Create_Ejector(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                         WOInit* init) {
    (void)type;
    // A size query returns before the constructor runs, so it neither switches the renderer off
    // nor opens the log.
    return controldetail::Make<Ejector>(sizeOut, memory, owner, init);
}

VEX_FACTORY_MARK(kController, Create_Ejector);
