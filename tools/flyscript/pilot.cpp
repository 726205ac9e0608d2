#include "tools/flyscript/pilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "control/playerctl.h"
#include "platform/inputscript.h"
#include "shell/gameclock.h"
#include "shell/simulator.h"
#include "world/aircraft.h"
#include "world/atc.h"
#include "control/playerseam.h"

namespace flyscript {
namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kDeg = 180.0 / kPi;
constexpr double kMetresPerFoot = 0.3048;

// The circuit, in the carrier's frame: metres along its deck from its
// landing point and across it to port, heights above the sea.
constexpr double kCircuitHeight = 300.0;
constexpr double kUpwindEnd = 3500.0;     // along: the turn to downwind
constexpr double kDownwindOffset = 2500.0;  // across, port side
constexpr double kDownwindEnd = -3500.0;  // along: the turn to final
constexpr double kCircuitKnots = 220.0;
constexpr double kDownwindKnots = 170.0;
constexpr double kFinalKnots = 145.0;
constexpr double kBank = 30.0;  // degrees in the turns
constexpr int kAttempts = 3;
// How far ahead the track aims back at its line: long enough to settle on
// it without weaving.
constexpr double kLookAhead = 900.0;

double Wrap(double degrees) {
    while (degrees > 180.0) degrees -= 360.0;
    while (degrees < -180.0) degrees += 360.0;
    return degrees;
}

double Clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

void Pilot::Note(uint32_t now, const std::string& text) {
    char line[160];
    std::snprintf(line, sizeof line, "%u ms (game %u ms): %s", now, GameClock::GameTime(), text.c_str());
    notes_.push_back(line);
    std::fprintf(stderr, "flyscript: %s\n", line);
}

void Pilot::SetPhase(uint32_t now, Phase phase, const char* name) {
    phase_ = phase;
    phaseAt_ = now;
    Note(now, name);
}

void Pilot::Tap(uint32_t at, int scan, int modifier) {
    auto key = [this](uint32_t t, int code, bool down) {
        platform::input::Key(t, code, down);
        events_.push_back(std::to_string(t) + " key " + std::to_string(code) + (down ? " down" : " up"));
    };
    if (modifier) key(at, modifier, true);
    key(at + 20, scan, true);
    key(at + 80, scan, false);
    if (modifier) key(at + 100, modifier, false);
}

void Pilot::Axis(uint32_t at, const char* name, int axis, double value) {
    // Steps of about a quarter of a percent (finer moves change nothing),
    // the stick's centre kept exact.
    constexpr long kStep = 160, kCentre = platform::input::kRawAxisMax / 2;
    long raw = axis == 2 ? std::lround(Clamp(value, 0.0, 1.0) * platform::input::kRawAxisMax / kStep) * kStep
                         : kCentre + std::lround(Clamp(value, -1.0, 1.0) * kCentre / kStep) * kStep;
    raw = std::clamp<long>(raw, platform::input::kRawAxisMin, platform::input::kRawAxisMax);
    if (raw == raw_[axis]) return;
    raw_[axis] = raw;
    static constexpr platform::input::Axis kAxes[] = {platform::input::Axis::X, platform::input::Axis::Y,
                                                        platform::input::Axis::Slider1};
    platform::input::JoyAxis(at, 0, kAxes[axis], raw);
    events_.push_back(std::to_string(at) + " joy 0 axis " + name + " " + std::to_string(raw));
}

void Pilot::Tick(uint32_t now) {
    // After the trap: how the wire holds the aircraft, for the trace.
    if (phase_ == Phase::Trapped && g_PlayerControl && g_PlayerControl->Model() && now - phaseAt_ <= 5000 &&
        now - lastTrace_ >= 1000) {
        lastTrace_ = now;
        const KvFlightModel* m = g_PlayerControl->Model();
        std::fprintf(stderr, "flyscript: t=%u airborne=%d on wire=%d on deck=%d knots=%.1f height=%.2f\n", now,
                     m->Airborne(), m->OnWire(), g_PlayerControl->OnDeck(), m->SpeedKnots(),
                     g_PlayerControl->Owner()->Position().z.Float());
    }
    if (phase_ == Phase::Trapped || phase_ == Phase::Lost) return;
    if (!g_Simulator || g_Simulator->State() != Simulator::kRunning) return;
    PlayerControl* pc = g_PlayerControl;
    KvFlightModel* model = pc ? pc->Model() : nullptr;
    WorldObject* me = pc ? pc->Owner() : nullptr;
    if (!model || !me) return;
    // Once a frame is enough.
    if (lastTick_ && now - lastTick_ < 30) return;
    const double dt = lastTick_ ? (now - lastTick_) / 1000.0 : 1.0 / 30.0;
    lastTick_ = now;
    if (!me->IsAlive()) {
        SetPhase(now, Phase::Lost, "the aircraft is lost");
        return;
    }

    WOPosition shipAt, deck;
    float shipHeading = 0.0f, shipSpeed = 0.0f, deckAngle = 0.0f;
    if (!pc->CarrierState(shipAt, shipHeading, shipSpeed, deck, deckAngle)) return;
    const auto* air = dynamic_cast<const AirObject*>(me);
    ATC* atc = air ? playerseam::Player().ForParkID(air->Park()) : nullptr;
    const double glide = atc ? atc->RunwayGlideSlope(air->Park()) : 3.0;

    // The aircraft in the deck's frame: along from the stern, across to port.
    const Vectort<float> p = me->Position().ToFloat(), t = deck.ToFloat();
    const double ux = std::cos(deckAngle / kDeg), uy = std::sin(deckAngle / kDeg);
    const double along = (p.x - t.x) * ux + (p.y - t.y) * uy;
    const double across = -(p.x - t.x) * uy + (p.y - t.y) * ux;
    const double height = p.z;
    const double deckHeight = t.z;
    const double theta = model->Theta(), phi = model->Phi();
    const double knots = model->SpeedKnots();
    const double alpha = model->Alpha() * kDeg;
    const double climb = model->VerticalSpeed() * kMetresPerFoot;
    const ControlInput& in = pc->PilotInput();

    double dAlong = 0.0, dAcross = 0.0;
    if (haveLast_) {
        // The velocity over the ship, turned onto the deck's axes: taken in
        // the deck's own turning frame, a turning carrier would sweep the
        // far aircraft sideways.
        const double vx = (p.x - shipAt.x.Float() - lastOffsetX_) / dt;
        const double vy = (p.y - shipAt.y.Float() - lastOffsetY_) / dt;
        dAlong = vx * ux + vy * uy;
        dAcross = -vx * uy + vy * ux;
    }
    haveLast_ = true;
    lastOffsetX_ = p.x - shipAt.x.Float(), lastOffsetY_ = p.y - shipAt.y.Float();
    // The track over the deck: 0 along it, 90 to port.
    const double track = std::hypot(dAlong, dAcross) > 5.0 ? std::atan2(dAcross, dAlong) * kDeg : 0.0;

    // What the phase asks for: a height, a speed, a bank (or a track).
    double wantHeight = kCircuitHeight, wantKnots = kCircuitKnots;
    double wantBank = 0.0;
    bool steer = false;
    double lineAcross = 0.0, lineTrack = 0.0;
    double throttle = -1.0;  // <0: hold the speed
    double climbAhead = 0.0;  // the climb rate the path itself asks for

    switch (phase_) {
    case Phase::Waiting:
        if (!seenAt_) seenAt_ = now;
        if (now - seenAt_ < 2000 || !pc->OnDeck()) return;
        SetPhase(now, Phase::Starting, "engines, brake off, full throttle");
        Axis(now, "x", 0, 0.0);
        Axis(now, "y", 1, 0.0);
        Tap(now, kKey1, kCtrl);
        Tap(now + 200, kKey2, kCtrl);
        if (in.WheelBrakeEngaged()) Tap(now + 400, kW);
        Axis(now + 600, "slider1", 2, 0.0);
        nextKeyAt_ = now + 2600;
        return;
    case Phase::Starting:
        // Shot again only when the catapult still holds the aircraft.
        if (now >= nextKeyAt_ && pc->OnDeck() && model->CatapultHold()) {
            Tap(now, kC, kShift);
            nextKeyAt_ = now + 1500;
            Note(now, "catapult");
        }
        if (!pc->OnDeck() && model->Airborne()) SetPhase(now, Phase::Upwind, "airborne, upwind");
        return;
    case Phase::Upwind:
        steer = true, lineAcross = 0.0, lineTrack = 0.0;
        if (attempts_ > 0) wantKnots = kDownwindKnots;  // going around dirty
        // Climb away at a fixed attitude first, then hold the circuit height.
        if (now - phaseAt_ < 6000) {
            wantHeight = std::max(height + 20.0, deckHeight + 60.0);
            throttle = 1.0;
        }
        if (!gearUp_ && height > deckHeight + 30.0 && now >= nextKeyAt_) {
            Tap(now, kG);
            gearUp_ = true;
            nextKeyAt_ = now + 500;
        }
        if (along > kUpwindEnd) SetPhase(now, Phase::Crosswind, "turn to downwind");
        break;
    case Phase::Crosswind:
        wantBank = -kBank;
        if (attempts_ > 0) wantKnots = kDownwindKnots;
        if (std::fabs(Wrap(track - 180.0)) < 70.0) SetPhase(now, Phase::Downwind, "downwind");
        break;
    case Phase::Downwind:
        steer = true, lineAcross = kDownwindOffset, lineTrack = 180.0;
        wantKnots = kDownwindKnots;
        if (!configured_ && now >= nextKeyAt_ && knots < kDownwindKnots + 15.0) {
            if (!in.GearDown()) {
                Tap(now, kG);
            } else if (in.Flap() < 1.0f && flapTaps_ < 6) {
                Tap(now, kF);
                ++flapTaps_;
            } else if (!in.TailHookDown()) {
                Tap(now, kH);
            } else {
                configured_ = true;
                Note(now, "gear, flaps and hook down");
            }
            nextKeyAt_ = now + 700;
        }
        if (along < kDownwindEnd) SetPhase(now, Phase::Base, "turn to final");
        break;
    case Phase::Base:
        wantBank = -kBank;
        wantKnots = kFinalKnots;
        if (std::fabs(Wrap(track)) < 70.0) SetPhase(now, Phase::Final, "final");
        break;
    case Phase::Final: {
        steer = true, lineAcross = 0.0, lineTrack = 0.0;
        wantKnots = kFinalKnots;
        // The glide path aims at the deck's landing point, among the wires.
        const double aim = 0.0;
        const double toGo = aim - along;
        const double clearance = pc->GroundHeight();
        const double slope = std::tan(glide / kDeg);
        wantHeight = std::min(kCircuitHeight, deckHeight + clearance + std::max(toGo, 0.0) * slope);
        if (toGo > 0.0 && wantHeight < kCircuitHeight) climbAhead = -std::max(dAlong, 0.0) * slope;
        const double shipDistance = std::hypot(p.x - shipAt.x.Float(), p.y - shipAt.y.Float());
        if (!ballCalled_ && shipDistance < 2300.0 && now >= nextKeyAt_) {
            Tap(now, kB, kShift);
            ballCalled_ = true;
            nextKeyAt_ = now + 500;
            Note(now, "call the ball");
        }
        // Past the deck still flying: a bolter or a wave-off. Round again.
        if (along > 300.0 && model->Airborne() && !pc->OnDeck()) {
            if (++attempts_ >= kAttempts) {
                SetPhase(now, Phase::Lost, "no trap after three approaches");
                return;
            }
            ballCalled_ = false;
            SetPhase(now, Phase::Upwind, "bolter: round again");
            break;
        }
        if (pc->OnDeck() || model->OnWire()) {
            SetPhase(now, Phase::Trapped, model->OnWire() ? "trapped" : "on deck");
            Axis(now, "slider1", 2, 1.0);
            Axis(now, "x", 0, 0.0);
            Axis(now, "y", 1, 0.0);
            return;
        }
        break;
    }
    default: return;
    }

    // Lateral: a track toward the line, then the bank that turns onto it.
    if (steer) {
        const double offLeft = lineTrack == 0.0 ? across - lineAcross : lineAcross - across;
        const double wantTrack = lineTrack - std::atan2(offLeft, kLookAhead) * kDeg;
        wantBank = -Clamp(1.5 * Wrap(wantTrack - track), -kBank, kBank);
    }
    rollTrim_ = Clamp(rollTrim_ + 0.01 * (wantBank - phi) * dt, -0.5, 0.5);
    const double aileron = rollTrim_ + 0.04 * (wantBank - phi);

    // Vertical: a climb rate toward the height, the pitch that gives it.
    const double wantClimb = Clamp(climbAhead + 0.12 * (wantHeight - height), -12.0, 15.0);
    const double wantTheta = Clamp(pitchTrim_ + 1.2 * (wantClimb - climb), -10.0, 18.0);
    pitchTrim_ = Clamp(pitchTrim_ + 0.3 * (wantClimb - climb) * dt, -10.0, 18.0);
    const double pull = 0.06 * (wantTheta - theta);

    // Speed with the throttle.
    if (throttle < 0.0) {
        const double error = wantKnots - knots;
        throttleTrim_ = Clamp(throttleTrim_ + 0.004 * error * dt, 0.0, 1.0);
        throttle = Clamp(throttleTrim_ + 0.03 * error, 0.0, 1.0);
    }

    Axis(now, "x", 0, aileron);
    Axis(now, "y", 1, pull);
    Axis(now, "slider1", 2, 1.0 - throttle);

    if (now - lastTrace_ >= 1000) {
        lastTrace_ = now;
        std::fprintf(stderr,
                     "flyscript: t=%u ship=%.1f along=%.0f across=%.0f h=%.1f deck=%.1f kt=%.0f a=%.1f th=%.1f ph=%.1f "
                     "trk=%.0f climb=%.1f want h=%.0f bank=%.0f th=%.1f ail=%.2f pull=%.2f thr=%.2f\n",
                     now, deckAngle, along, across, height, deckHeight, knots, alpha, theta, phi, track, climb, wantHeight,
                     wantBank, wantTheta, aileron, pull, throttle);
    }
}

}  // namespace flyscript
