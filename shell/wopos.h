// World positions (fixed point, z up) and the distance, range, heading and
// impact operations on positions and float vectors.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "shell/vectort.h"

class Matrix;

class WOPosition : public Vectort<Fint> {
public:
    using Vectort<Fint>::Vectort;
    constexpr WOPosition() = default;
    constexpr WOPosition(const Vectort<Fint>& v) : Vectort<Fint>(v) {}
    static constexpr WOPosition FromRaw(int32_t x, int32_t y, int32_t z) {
        return {Fint::FromRaw(x), Fint::FromRaw(y), Fint::FromRaw(z)};
    }

    static const WOPosition Zero;
    // "No position": 8388607 whole units on every axis.
    static const WOPosition Invalid;

    // Coarse test on 4096-unit cells (bits 20-27 of raw x and y).
    bool WithinCells(const WOPosition& other, int32_t distance) const {
        return WithinCellsRaw(other, (distance >> 12) & 0xff);
    }
    bool WithinCellsRaw(const WOPosition& other, int32_t cells) const {
        return std::abs(Cell(x) - Cell(other.x)) <= cells && std::abs(Cell(y) - Cell(other.y)) <= cells;
    }
    // Whole-unit differences of x and y (other - this, rounded down) within
    // [-tolerance, tolerance].
    bool WithinSquare(const WOPosition& other, int32_t tolerance) const {
        int64_t dx = (int64_t{other.x.Raw()} - x.Raw()) >> 8;
        int64_t dy = (int64_t{other.y.Raw()} - y.Raw()) >> 8;
        return dx >= -tolerance && dx <= tolerance && dy >= -tolerance && dy <= tolerance;
    }
    // The square pre-test rounds differences down, so its tolerance is one
    // unit above the range: it never turns away a point within range.
    bool WithinRange(const WOPosition& other, float range) const {
        return WithinSquare(other, static_cast<int32_t>(range) + 1) && Distance(other) <= range;
    }
    // Distance in units; each coordinate goes to float before the difference.
    float Distance(const WOPosition& other) const {
        Vectort<float> d = other.ToFloat() - ToFloat();
        return std::sqrt(d.Dot(d));
    }
    // Largest axis difference in raw units.
    int32_t MaxAxisDistance(const WOPosition& other) const {
        int64_t dx = std::abs(int64_t{other.x.Raw()} - x.Raw());
        int64_t dy = std::abs(int64_t{other.y.Raw()} - y.Raw());
        int64_t dz = std::abs(int64_t{other.z.Raw()} - z.Raw());
        int64_t m = dx > dy ? dx : dy;
        m = m > dz ? m : dz;
        return m > INT32_MAX ? INT32_MAX : static_cast<int32_t>(m);
    }

    // Angles of this vector in radians: heading atan2(y, x), pitch
    // atan2(-z, x), bank atan2(y, -z). A first raw component (x, or z for the
    // bank) of 0..255 gives 0 or a quarter turn without atan2.
    double Heading() const;
    double Pitch() const;
    double Bank() const;
    // Heading of this - other.
    double HeadingFrom(const WOPosition& other) const;

private:
    static int32_t Cell(Fint f) { return (f.Raw() >> 20) & 0xff; }
};

inline constexpr WOPosition WOPosition::Zero{};
inline constexpr WOPosition WOPosition::Invalid = WOPosition::FromRaw(0x7fffff00, 0x7fffff00, 0x7fffff00);

inline float WOPositionDistance(const WOPosition& a, const WOPosition& b) { return a.Distance(b); }
inline float WOPositionDistance2D(const WOPosition& a, const WOPosition& b) {
    float dx = b.x.Float() - a.x.Float(), dy = b.y.Float() - a.y.Float();
    return std::sqrt(dx * dx + dy * dy);
}
// Squared horizontal distance in units squared.
inline float WOPositionDistanceSquared2D(const WOPosition& a, const WOPosition& b) {
    float dx = b.x.Float() - a.x.Float(), dy = b.y.Float() - a.y.Float();
    return dx * dx + dy * dy;
}
inline bool WOPositionWithinRange2D(const WOPosition& a, const WOPosition& b, float range) {
    return WOPosition(a.x, a.y, Fint()).WithinRange(WOPosition(b.x, b.y, Fint()), range);
}
// b - r < a < b + r
inline bool WithinTolerance(int32_t a, int32_t b, int32_t r) { return int64_t{b} - r < a && a < int64_t{b} + r; }

// Angles of float vectors in radians; a zero partner of atan2 gives 0 for a
// small (|v| < 0.1) first argument, else a quarter turn.
float VectorHeading(const Vectort<float>& v);  // atan2(y, x)
float VectorBank(const Vectort<float>& v);     // atan2(y, -z)
float VectorPitch(const Vectort<float>& v);    // atan2(-z, x)
// Minus the heading of the horizontal part.
float VectorBearing(const Vectort<float>& v);
// Minus the heading of the normalised vector.
float VectorNormalizedBearing(const Vectort<float>& v);
// Bearing of to - from.
float WOPositionBearing(const WOPosition& from, const WOPosition& to);
// Cosine between v and its horizontal projection, negative unless z > 0.
float ElevationCosine(const Vectort<float>& v);
// b' - a' with both points transformed by the matrix.
Vectort<float> TransformedDifference(const Vectort<float>& a, const Vectort<float>& b, const Matrix& m);
// The transformed direction (translation left out).
Vectort<float> TransformedDirection(const Vectort<float>& v, const Matrix& m);

// Where a body at position moving with velocity (units per second) meets
// the ground height of groundPosition under gravity. False when it never
// does; otherwise the impact point (z = ground), the fall time in seconds
// and the horizontal range in units.
bool BallisticImpact(WOPosition& impact, float& time, double& groundRange, const WOPosition& position,
                     const WOPosition& groundPosition, const Vectort<float>& velocity);

// 100 when A and B come within radius (raw units) of each other during the
// step, else 0. With no step for A, a static test along B's velocity taken
// as a unit direction.
int SweptCollision(const WOPosition& a, float stepA, const Vectort<float>& velocityA, const WOPosition& b, float stepB,
                   const Vectort<float>& velocityB, int32_t radius);
