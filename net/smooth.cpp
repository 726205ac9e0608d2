/*
 * Leads an object gently from where it is drawn to where a new motion model expects it. Start has
 * Build fit three curves, quadratic in time: one for the position and one for each of two
 * orientation rows. Evaluate runs them from the start time and makes a full matrix of the two
 * rows. The window stays 0 unless all three fits succeed, so it tells whether the curves may be
 * used.
 */
#include "net/smooth.h"

using motion::Vec;

namespace {

Vec Along(const Vec& start, const Vec& v, const Vec& a, float tau) {
    const float half = tau * tau / 2.0f;
    return {start.x + v.x * tau + a.x * half, start.y + v.y * tau + a.y * half, start.z + v.z * tau + a.z * half};
}

}  // namespace

bool MotionSmoother::Build(float t0, int flag, float turn, float staleness, const Vec& s, const Vec& e, bool deadBand,
                           float& window, Curve& curve) {
    const float d = flag == 0 ? (t0 < kMaximumWindow ? t0 : kMaximumWindow) : t0;
    // Written so that NaN is refused as well as zero and negative intervals.
    if (!(d > 0.0f)) return false;
    window = d;
    if (turn < kStraightPath) {
        for (int i = 0; i < 3; ++i) curve.velocity[i] = (e[i] - s[i]) / d;
        curve.acceleration = Vec{};
        return true;
    }
    // Time from the sample before the newest to the start of the curve.
    const float a = t0 + staleness;
    if (!(a > 0.0f)) return false;
    for (int i = 0; i < 3; ++i) {
        // The parabola passes through zero (the earlier sample) at -a, s at 0 and e at d. With a =
        // d = 1, s = 2 and e = 6, v is 3 and acc is 2: 2 + 3 + 1 = 6 at time 1, and 2 - 3 + 1 = 0
        // at time -1.
        float v = s[i] * (d - a) / (d * a) + e[i] * a / (d * (a + d));
        float acc = 2.0f * e[i] / (d * (a + d)) - 2.0f * s[i] / (a * d);
        if (deadBand) {
            v = motion::DeadBand(v);
            acc = motion::DeadBand(acc);
        }
        curve.velocity[i] = v;
        curve.acceleration[i] = acc;
    }
    return true;
}

void MotionSmoother::Start(float now, float staleness, const WOPosition& drawnPosition, const Mat3x3& drawnMatrix,
                           const MotionPredictor& predictor) {
    window_ = 0.0f;
    if (predictor.Samples() < 3) return;
    startPosition_ = drawnPosition;
    startRows_ = motion::UnitRows(drawnMatrix);
    startTime_ = now;
    const float t0 = predictor.NewestInterval();

    float d = 0.0f;
    // Must match the window Build chooses, or the curve would reach the target at the wrong time.
    const float positionWindow = predictor.FitFlag(0) == 0 ? (t0 < kMaximumWindow ? t0 : kMaximumWindow) : t0;
    // A target at or before the model's base stays the model's base.
    WOPosition target = predictor.BasePosition();
    predictor.PositionAt(now + positionWindow, target);
    // Both ends are given to Build as offsets from this sample, its zero point.
    const WOPosition& previous = predictor.PositionSample(1);
    if (!Build(t0, predictor.FitFlag(0), predictor.TurnValue(0), staleness, motion::Metres(startPosition_, previous),
               motion::Metres(target, previous), true, d, curves_[0]))
        return;

    const motion::Rows& prior = predictor.OrientationSample(1);
    const motion::Rows& base = predictor.BaseRows();
    for (int r = 0; r < 2; ++r) {
        const int which = r + 1;
        const float rowWindow = predictor.FitFlag(which) == 0 ? (t0 < kMaximumWindow ? t0 : kMaximumWindow) : t0;
        Vec rowTarget = r == 0 ? base.a : base.b;
        if (r == 0)
            predictor.RowAAt(now + rowWindow, rowTarget);
        else
            predictor.RowBAt(now + rowWindow, rowTarget);
        const Vec& p = r == 0 ? prior.a : prior.b;
        const Vec& start = r == 0 ? startRows_.a : startRows_.b;
        const Vec s{start.x - p.x, start.y - p.y, start.z - p.z};
        const Vec e{rowTarget.x - p.x, rowTarget.y - p.y, rowTarget.z - p.z};
        // Each curve sets the window by its own fit: the one kept is row
        // B's, the last.
        if (!Build(t0, predictor.FitFlag(which), predictor.TurnValue(which), staleness, s, e, false, d,
                   curves_[which]))
            return;
    }
    // Set last, so an early return above leaves it 0.
    window_ = d;
    smoothedPosition_ = startPosition_;
    smoothedMatrix_ = drawnMatrix;
}

void MotionSmoother::Evaluate(float time) {
    // Not limited to the window: past it the curve runs on beyond the target, so the caller has to
    // stop in time.
    const float tau = time - startTime_;
    const Vec offset = Along(Vec{}, curves_[0].velocity, curves_[0].acceleration, tau);
    smoothedPosition_ = WOPosition(Vectort<Fint>{motion::StepRounded(startPosition_.x, offset.x),
                                                 motion::StepRounded(startPosition_.y, offset.y),
                                                 motion::StepRounded(startPosition_.z, offset.z)});
    const Vec a = Along(startRows_.a, curves_[1].velocity, curves_[1].acceleration, tau);
    const Vec b = Along(startRows_.b, curves_[2].velocity, curves_[2].acceleration, tau);
    Mat3x3 m;
    // If the two rows give no frame, the last matrix stays, at first the drawn one.
    if (motion::Frame(a, b, m)) smoothedMatrix_ = m;
}
