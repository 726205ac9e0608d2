/*
 * Computes angles, ballistic impacts and collisions for fixed-point positions and float vectors. A
 * raw fixed-point value counts 256 steps to the unit, which is why factors of 256 appear wherever
 * raw values and floats meet. Position angles go through FixedAngle and vector angles through
 * FloatAngle, which treat a small second argument differently; bearings are headings with the sign
 * turned.
 */
#include "shell/wopos.h"

#include "shell/matrix.h"

namespace {

constexpr double kQuarterTurn = 1.570796326794896;

// atan2(num, den) of raw fixed-point values, where first is the raw component
// that decides the nearly-vertical case: 0..255 gives 0 for a small num
// (|num| < 25 raw) and otherwise a quarter turn toward num.
double FixedAngle(int64_t num, int64_t den, int32_t first) {
    // Covers a component from 0 to just under one unit; negative ones go to atan2. With x = 0.5
    // and y = 2 (raw 128 and 512) the heading is a full quarter turn, where atan2 would give about
    // 1.33.
    if (first >= 0 && first <= 255) {
        if (num > -25 && num < 25) return 0.0;
        return num > 0 ? kQuarterTurn : -kQuarterTurn;
    }
    return std::atan2(static_cast<float>(num) / 256.0f, static_cast<float>(den) / 256.0f);
}

// atan2(num, den) of floats; a zero den gives 0 for |num| < 0.1, else a
// quarter turn toward num.
float FloatAngle(float num, float den) {
    if (den == 0.0f) {
        if (num > -0.1f && num < 0.1f) return 0.0f;
        return static_cast<float>(num > 0.0f ? kQuarterTurn : -kQuarterTurn);
    }
    return static_cast<float>(std::atan2(num, den));
}

}  // namespace

double WOPosition::Heading() const { return FixedAngle(y.Raw(), x.Raw(), x.Raw()); }

// Widened before the negation, because the lowest 32-bit value has no positive counterpart.
double WOPosition::Pitch() const { return FixedAngle(-int64_t{z.Raw()}, x.Raw(), x.Raw()); }

double WOPosition::Bank() const { return FixedAngle(y.Raw(), -int64_t{z.Raw()}, z.Raw()); }

double WOPosition::HeadingFrom(const WOPosition& other) const { return WOPosition(*this - other).Heading(); }

float VectorHeading(const Vectort<float>& v) { return FloatAngle(v.y, v.x); }

float VectorBank(const Vectort<float>& v) { return FloatAngle(v.y, -v.z); }

float VectorPitch(const Vectort<float>& v) { return FloatAngle(-v.z, v.x); }

float VectorBearing(const Vectort<float>& v) { return -VectorHeading({v.x, v.y, 0.0f}); }

float VectorNormalizedBearing(const Vectort<float>& v) { return -VectorHeading(v.Normalized()); }

float WOPositionBearing(const WOPosition& from, const WOPosition& to) {
    return VectorNormalizedBearing(to.ToFloat() - from.ToFloat());
}

float ElevationCosine(const Vectort<float>& v) {
    Vectort<float> flat = Vectort<float>(v.x, v.y, 0.0f).Normalized();
    float cosine = v.Normalized().Dot(flat);
    // Rounding can push the product of two unit vectors slightly past 1.
    cosine = cosine < -1.0f ? -1.0f : (cosine > 1.0f ? 1.0f : cosine);
    // The angle to the own projection is at most a quarter turn, so the sign is free to tell up
    // from down: (3, 0, 4) gives 0.6 and (3, 0, -4) gives -0.6. A level vector gives -1.
    return v.z > 0.0f ? cosine : -cosine;
}

Vectort<float> TransformedDifference(const Vectort<float>& a, const Vectort<float>& b, const Matrix& m) {
    return m.TransformPoint(b) - m.TransformPoint(a);
}

Vectort<float> TransformedDirection(const Vectort<float>& v, const Matrix& m) {
    return m.TransformPoint(v) - m.TransformPoint(Vectort<float>());
}

bool BallisticImpact(WOPosition& impact, float& time, double& groundRange, const WOPosition& position,
                     const WOPosition& groundPosition, const Vectort<float>& velocity) {
    const double h = (int64_t{position.z.Raw()} - groundPosition.z.Raw()) / 256.0;
    const double vz = velocity.z;
    // Solves h + vz * t - 4.9 * t * t = 0 for the later root; 0.102 stands for 1 / 9.8. From 490
    // units up with vz = 0, d is 9604, its root 98 and t about 10 seconds.
    const double d = vz * vz + 19.6 * h;
    // Negative when the body starts below the ground height and rises too slowly to reach it. The
    // outputs are left untouched on both false returns.
    if (d < 0.0) return false;
    const double t = (vz + std::sqrt(d)) * 0.102;
    if (t < 0.0) return false;
    const Vectort<double> start = position.ToDouble();
    impact = WOPosition::FromRaw(static_cast<int32_t>((start.x + t * velocity.x) * 256.0),
                                 static_cast<int32_t>((start.y + t * velocity.y) * 256.0), groundPosition.z.Raw());
    time = static_cast<float>(t);
    const double dx = impact.x.Double() - start.x, dy = impact.y.Double() - start.y;
    groundRange = std::sqrt(dx * dx + dy * dy);
    return true;
}

int SweptCollision(const WOPosition& a, float stepA, const Vectort<float>& velocityA, const WOPosition& b, float stepB,
                   const Vectort<float>& velocityB, int32_t radius) {
    constexpr int kHit = 100;
    if (stepA <= 0.0f) {
        const Vectort<float> d = a.ToFloat() - b.ToFloat();
        // p is how far A lies ahead of B along B's direction, and d.d - p * p the squared distance
        // from that line. For d = (3, 4, 0) and direction (1, 0, 0) p is 3 and the rest 16, so a
        // radius of 4 units (raw 1024) hits.
        const float p = d.Dot(velocityB);
        if (p < 0.0f) return 0;
        const float r = static_cast<float>(radius) / 256.0f;
        return r * r - (d.Dot(d) - p * p) >= 0.0f ? kHit : 0;
    }

    // Displacements over each step, x 256 truncated.
    auto move = [](const Vectort<float>& v, float step) {
        return Vectort<Fint>(Fint::FromRaw(static_cast<int32_t>(v.x * step * 256.0f)),
                             Fint::FromRaw(static_cast<int32_t>(v.y * step * 256.0f)),
                             Fint::FromRaw(static_cast<int32_t>(v.z * step * 256.0f)));
    };
    const Vectort<Fint> ma = move(velocityA, stepA);
    const Vectort<Fint> mb = move(velocityB, stepB);
    for (int i = 0; i < 3; ++i) {
        const Fint closing = ma[i] - mb[i];
        // No closing motion on this axis: the others may still meet.
        if (closing.Raw() == 0) continue;
        // The fraction of the step at which both share this coordinate: A at 0 moving 10 and B at
        // 6 moving 2 close by 8, so t is 0.75 and both are at 7.5.
        const Fint t = (b[i] - a[i]) / closing;
        // Only a meeting within this step counts.
        if (t.Raw() < 0 || t.Raw() > Fint::kOne) continue;
        bool within = true;
        for (int k = 1; k < 3 && within; ++k) {
            // Visits the two other axes; on axis i the bodies already coincide at t.
            const int j = (i + k) % 3;
            const Fint atA = a[j] + t * ma[j];
            const Fint atB = b[j] + t * mb[j];
            within = WithinTolerance(atA.Raw(), atB.Raw(), radius);
        }
        if (within) return kHit;
    }
    return 0;
}
