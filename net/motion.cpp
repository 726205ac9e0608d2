/*
 * Turns timed samples into a motion curve and evaluates it. Push keeps up to three samples, newest
 * first, Recompute fits position and both orientation rows to them, and Extrapolate and the three
 * At methods evaluate those fits from the base time. A new sample leaves velocities, accelerations
 * and base untouched until Recompute runs, so callers add first and recompute after.
 */
#include "net/motion.h"

#include <cmath>
#include <cstdint>

namespace motion {

namespace {

float Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool Finite(const Vec& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// v divided by its largest component: rows of any finite size survive the
// squares of a dot product.
Vec Tamed(const Vec& v) {
    // Keeps squares in range: a component of 1e30 would square to infinity, but becomes 1 here.
    // Callers have already ruled out NaN and infinity.
    const float m = std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
    return m > 0.0f ? Vec{v.x / m, v.y / m, v.z / m} : v;
}

Fint Step(Fint base, float offset) {
    // offset is 24.8 raw, already whole; the sum stays within a coordinate.
    if (!std::isfinite(offset)) return base;
    // The sum is made and clamped in double, because converting a value outside the int32 range is
    // undefined.
    constexpr double kLow = -2147483648.0, kHigh = 2147483647.0;
    double sum = static_cast<double>(base.Raw()) + static_cast<double>(offset);
    sum = sum < kLow ? kLow : (sum > kHigh ? kHigh : sum);
    return Fint::FromRaw(static_cast<int32_t>(sum));
}

}  // namespace

Vec Unit(const Vec& v) {
    if (!Finite(v)) return {};
    Vec t = v;
    float length2 = Dot(t, t);
    // Also taken when the components are so small that their squares underflow to 0; such a vector
    // comes back unscaled.
    if (!(length2 > 0.0f)) return v;
    if (!std::isfinite(length2)) {
        t = Tamed(v);
        length2 = Dot(t, t);
    }
    const float length = std::sqrt(length2);
    return {t.x / length, t.y / length, t.z / length};
}

Rows UnitRows(const Mat3x3& matrix) { return {Unit(matrix.Row(0)), Unit(matrix.Row(1))}; }

Vec Metres(const WOPosition& p, const WOPosition& from) {
    // Subtracts in 64 bits before going to float, so the difference can't overflow and close
    // points far from the origin stay distinct: raw 2000000100 and 2000000000 give 100, or
    // 0.390625 m.
    const auto d = [](Fint a, Fint b) {
        return static_cast<float>(static_cast<int64_t>(a.Raw()) - b.Raw()) * (1.0f / 256.0f);
    };
    return {d(p.x, from.x), d(p.y, from.y), d(p.z, from.z)};
}

float DeadBand(float v) { return v > -MotionPredictor::kDeadBand && v < MotionPredictor::kDeadBand ? 0.0f : v; }

bool Frame(Vec a, Vec b, Mat3x3& out) {
    if (!Finite(a) || !Finite(b)) return false;
    // Scaling changes only the lengths, which Unit resets below, so the directions survive.
    if (!std::isfinite(Dot(a, a)) || !std::isfinite(Dot(b, b))) {
        a = Tamed(a);
        b = Tamed(b);
    }
    const float aa = Dot(a, a);
    // Removes from b its projection on a. For a = (2, 0, 0) and b = (1, 1, 0), aa is 4 and ab is
    // 2, which leaves b = (0, 1, 0). A zero a has no direction to remove, and the test also avoids
    // dividing by 0.
    if (aa > 0.0f) {
        const float ab = Dot(a, b);
        b = Vec{b.x - a.x * ab / aa, b.y - a.y * ab / aa, b.z - a.z * ab / aa};
    }
    a = Unit(a);
    b = Unit(b);
    const Vec c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    if (!Finite(a) || !Finite(b) || !Finite(c)) return false;
    out.SetRows(a, b, c);
    return true;
}

// For 0.3 m the raw step is 76.8: this gives 76 and StepRounded gives 77; for -0.3 m they give -76
// and -77.
Fint StepTruncated(Fint base, float metres) { return Step(base, std::trunc(metres * 256.0f)); }

Fint StepRounded(Fint base, float metres) { return Step(base, std::round(metres * 256.0f)); }

}  // namespace motion

using motion::Vec;

namespace {

Vec Difference(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Vec Curve(const Vec& base, const Vec& v, const Vec& a, float dt) {
    const float half = dt * dt / 2.0f;
    return {base.x + v.x * dt + a.x * half, base.y + v.y * dt + a.y * half, base.z + v.z * dt + a.z * half};
}

}  // namespace

void MotionPredictor::Push(const WOPosition& position, const motion::Rows& rows, float time) {
    // Negated so that a NaN time also lands here and never enters an interval.
    if (count_ > 0 && !(time > newestTime_)) {
        // Not later than the newest: it stands in for the newest.
        positions_[0] = position;
        rows_[0] = rows;
        return;
    }
    // Shifts from the oldest slot up, so nothing is overwritten before it is copied. The intervals
    // move with the samples: times 100, 150 and 250 leave newestInterval_ at 100 and
    // olderInterval_ at 50.
    if (count_ > 0) {
        positions_[2] = positions_[1];
        rows_[2] = rows_[1];
        positions_[1] = positions_[0];
        rows_[1] = rows_[0];
        olderInterval_ = newestInterval_;
        newestInterval_ = time - newestTime_;
    }
    positions_[0] = position;
    rows_[0] = rows;
    if (count_ < 3) ++count_;
    newestTime_ = time;
}

// With samples already present, only the newest is replaced; the older ones, the intervals and the
// fits stay. Restart clears them first.
void MotionPredictor::Start(const WOPosition& position, const Mat3x3& matrix, float time) {
    const motion::Rows rows = motion::UnitRows(matrix);
    if (count_ == 0) {
        Push(position, rows, time);
    } else {
        positions_[0] = position;
        rows_[0] = rows;
    }
    predictedPosition_ = position;
    basePosition_ = position;
    predictedMatrix_ = matrix;
    baseRows_ = rows;
    baseTime_ = time;
    newestTime_ = time;
}

// With the fits cleared, the prediction stands still at this state until a second, later sample is
// added and Recompute runs.
void MotionPredictor::Restart(const WOPosition& position, const Mat3x3& matrix, float time) {
    *this = MotionPredictor();
    Start(position, matrix, time);
}

void MotionPredictor::AddSample(const WOPosition& position, const Mat3x3& matrix, float time) {
    Push(position, motion::UnitRows(matrix), time);
}

// Fits one quantity, with velocity taken at the newest sample. The caller must ensure
// newestInterval_ is above 0, since both branches divide by it.
void MotionPredictor::FitOf(const Vec& newest, const Vec& previous, const Vec* older, bool deadBand,
                            Fit& fit) const {
    const float t0 = newestInterval_;
    const float t1 = olderInterval_;
    if (older) {
        const Vec u = motion::Unit(Difference(newest, previous));
        const Vec w = motion::Unit(Difference(*older, previous));
        // Both steps are seen from the previous sample, so steady motion gives -1 and a full
        // reversal gives 1. Along one axis, 0, 10, 20 gives -1 and a parabola; 0, 10, 5 gives 1
        // and a straight line. Without movement a step is zero, turn is 0 and the parabola is
        // used.
        fit.turn = u.x * w.x + u.y * w.y + u.z * w.z;
        if (!(fit.turn > kTurnThreshold) && t1 > 0.0f) {
            const Vec a = Difference(previous, *older);
            const Vec b = Difference(newest, *older);
            // Weights of the parabola through the three samples, measured from the oldest. With
            // both intervals 100 ms, a = 1 and b = 3, velocity is 3 * 0.015 - 1 * 0.02 = 0.025 and
            // acceleration is 3 * 0.0001 - 1 * 0.0002 = 0.0001.
            const float kb = (2.0f * t0 + t1) / (t0 * (t0 + t1));
            const float ka = (t0 + t1) / (t0 * t1);
            const float jb = 2.0f / (t0 * (t0 + t1));
            const float ja = 2.0f / (t0 * t1);
            for (int i = 0; i < 3; ++i) {
                float v = b[i] * kb - a[i] * ka;
                float acc = b[i] * jb - a[i] * ja;
                // The band equals 1 metre per second. Orientation rows are fitted without it, as
                // turns slower than about 1 radian per second would be lost.
                if (deadBand) {
                    v = motion::DeadBand(v);
                    acc = motion::DeadBand(acc);
                }
                fit.velocity[i] = v;
                fit.acceleration[i] = acc;
            }
            fit.flag = 1;
            return;
        }
    }
    // The straight line uses the last step alone, so motion before a sharp turn has no influence.
    const Vec d = Difference(newest, previous);
    fit.velocity = Vec{d.x / t0, d.y / t0, d.z / t0};
    fit.acceleration = Vec{};
    fit.flag = 0;
}

void MotionPredictor::Recompute() {
    // Keeps the existing model when there is no interval to divide by.
    if (count_ < 2 || !(newestInterval_ > 0.0f)) return;
    baseTime_ = newestTime_;
    basePosition_ = positions_[0];
    baseRows_ = rows_[0];
    const bool three = count_ == 3;
    // Positions are fitted in metres about the previous sample, so that
    // large coordinates keep their precision.
    const WOPosition& origin = positions_[1];
    const Vec newest = motion::Metres(positions_[0], origin);
    const Vec older = three ? motion::Metres(positions_[2], origin) : Vec{};
    // The previous position is the origin of these coordinates, hence the zero vector.
    FitOf(newest, Vec{}, three ? &older : nullptr, true, fit_[0]);
    FitOf(rows_[0].a, rows_[1].a, three ? &rows_[2].a : nullptr, false, fit_[1]);
    FitOf(rows_[0].b, rows_[1].b, three ? &rows_[2].b : nullptr, false, fit_[2]);
}

void MotionPredictor::Extrapolate(float time) {
    const float dt = Since(time);
    if (!(dt > 0.0f)) return;
    const Vec offset = Curve(Vec{}, fit_[0].velocity, fit_[0].acceleration, dt);
    predictedPosition_ = WOPosition(Vectort<Fint>{motion::StepTruncated(basePosition_.x, offset.x),
                                                  motion::StepTruncated(basePosition_.y, offset.y),
                                                  motion::StepTruncated(basePosition_.z, offset.z)});
    const Vec a = Curve(baseRows_.a, fit_[1].velocity, fit_[1].acceleration, dt);
    const Vec b = Curve(baseRows_.b, fit_[2].velocity, fit_[2].acceleration, dt);
    // Zero rows (no model yet) give the zero matrix, the unusable
    // orientation the ghost counts as divergence.
    Mat3x3 m;
    // When the rows give no finite frame, the last predicted matrix stays.
    if (motion::Frame(a, b, m)) predictedMatrix_ = m;
}

void MotionPredictor::PositionAt(float time, WOPosition& result) const {
    const float dt = Since(time);
    if (!(dt > 0.0f)) return;
    const Vec offset = Curve(Vec{}, fit_[0].velocity, fit_[0].acceleration, dt);
    result = WOPosition(Vectort<Fint>{motion::StepTruncated(basePosition_.x, offset.x),
                                      motion::StepTruncated(basePosition_.y, offset.y),
                                      motion::StepTruncated(basePosition_.z, offset.z)});
}

// Gives the raw curve value, neither scaled to unit length nor made orthogonal as in Extrapolate.
void MotionPredictor::RowAAt(float time, Vec& result) const {
    const float dt = Since(time);
    if (dt > 0.0f) result = Curve(baseRows_.a, fit_[1].velocity, fit_[1].acceleration, dt);
}

void MotionPredictor::RowBAt(float time, Vec& result) const {
    const float dt = Since(time);
    if (dt > 0.0f) result = Curve(baseRows_.b, fit_[2].velocity, fit_[2].acceleration, dt);
}
