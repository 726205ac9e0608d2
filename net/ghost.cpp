/*
 * Decides when the state of a locally simulated object has to be sent, and sends it. Update moves
 * the prediction to now, compares it with the real object and, when they differ too much, sends
 * the state and feeds that same state back as a sample. The model therefore holds what was sent,
 * plus the state given at a start or reset. Update, Reset and SendState accept a null object, but
 * Diverged needs a real one.
 */
#include "net/ghost.h"

#include <cmath>

#include "net/motionlink.h"
#include "net/wire.h"
#include "shell/orient.h"
#include "world/aircraft.h"
#include "world/wobject.h"

namespace {

constexpr float kDegree = 0.017453293f;

Mat3x3 MatrixOf(const WorldObject& object) {
    Mat3x3 m;
    return object.GetOrientation(m);
}

// The object's row against the predicted one; a zero or non-finite
// prediction (no model yet) is apart.
bool RowApart(const motion::Vec& actual, const motion::Vec& predicted, float threshold) {
    const float length2 = predicted.x * predicted.x + predicted.y * predicted.y + predicted.z * predicted.z;
    if (!(length2 > 0.0f) || !std::isfinite(length2)) return true;
    // Dividing by the predicted row's squared length gives the cosine for unit rows, and 1 for two
    // equal rows of any other length.
    const float cosine = (actual.x * predicted.x + actual.y * predicted.y + actual.z * predicted.z) / length2;
    // Negated so that a NaN counts as apart.
    return !(cosine >= threshold);
}

}  // namespace

void Ghost::Start(uint32_t time) {
    Reset(time);
    lastSent_ = time;
}

void Ghost::Reset(uint32_t time) {
    if (object_) predictor_.Restart(object_->Position(), MatrixOf(*object_), static_cast<float>(time));
}

// Kept as a cosine so that comparing rows needs no arc cosine; a wider angle gives a smaller
// threshold.
void Ghost::SetAngleThreshold(float degrees) { angleThreshold_ = std::cos(degrees * kDegree); }

bool Ghost::Diverged(uint32_t now) const {
    const motion::Vec d = motion::Metres(object_->Position(), predictor_.PredictedPosition());
    const float distance2 = d.x * d.x + d.y * d.y + d.z * d.z;
    // Both sides are squared metres: at the default 9, an error of 3 m passes and one of 3.1 m
    // (9.61) does not.
    if (!(distance2 <= positionThreshold_)) return true;
    const Mat3x3 actual = MatrixOf(*object_);
    const Mat3x3& predicted = predictor_.PredictedMatrix();
    // Two rows are enough, because the predicted third row is built as their cross product.
    if (RowApart(actual.Row(0), predicted.Row(0), angleThreshold_)) return true;
    if (RowApart(actual.Row(1), predicted.Row(1), angleThreshold_)) return true;
    // Unsigned, so a now before lastSent_ would wrap to a huge interval; Update returns before
    // that can happen.
    return now - lastSent_ > kLongestInterval;
}

void Ghost::Update(uint32_t now) {
    // A second move in the millisecond of a send finds the model where the
    // send left it.
    if (!object_ || now < lastSent_ || (sent_ && now == lastSent_) || !Motion().Connected()) return;
    // Must precede Diverged, which reads the predicted state this call writes.
    predictor_.Extrapolate(static_cast<float>(now));
    if (!Diverged(now)) {
        sent_ = 0;
        return;
    }
    sent_ = 1;
    SendState(now, false);
    // Recompute moves the model's base to now but leaves the predicted state alone until a later
    // Extrapolate.
    predictor_.AddSample(object_->Position(), MatrixOf(*object_), static_cast<float>(now));
    predictor_.Recompute();
}

void Ghost::SendState(uint32_t time, bool reset) {
    lastSent_ = time;
    if (!object_) return;
    netwire::ObjectState state;
    const WOPosition& p = object_->Position();
    state.position[0] = p.x.Raw();
    state.position[1] = p.y.Raw();
    state.position[2] = p.z.Raw();
    const Mat3x3 m = MatrixOf(*object_);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) state.matrix[3 * r + c] = m.m[r][c];
    if (const WOOrient* orient = object_->Orient()) {
        state.auxA = orient->GetAuxA();
        state.auxB = orient->GetAuxB();
        const Vectort<float>& v = orient->GetVelocity();
        state.velocity[0] = v.x;
        state.velocity[1] = v.y;
        state.velocity[2] = v.z;
    }
    state.flags = reset ? statebits::kReset : 0;
    if (const auto* aircraft = dynamic_cast<const AirObject*>(object_); aircraft && aircraft->GearDown())
        state.flags |= statebits::kGearDown;
    if (object_->Flags().HasState(WOFlags::kOnGround)) state.flags |= statebits::kMirrored;
    uint8_t record[netwire::kStateLength];
    netwire::WriteState(state, record);
    Motion().SendState(object_->Id(), time, record, sizeof record);
}
