/*
 * Builds, multiplies, inverts and applies the engine's 4 x 4 row-vector transforms, and turns
 * rotations or view directions into three angles. The public multiplies pick one product routine
 * and hand it to Apply, which copies the inputs first when the output is one of them. The inverse
 * runs determinant, then adjugate, then division, with Minor3 beneath the first two. The routines
 * keep no state between calls, and the two that divide by a computed determinant or w test it for
 * exactly 0 before they write their output.
 */
#include "engine/matrix.h"

#include <cmath>

namespace {

// Half a degree in radians: the view angle is the full vertical angle.
constexpr double kHalfDegree = 0.008726646;
// Below this the rotation's x axis counts as vertical.
constexpr float kVerticalCosine = 0.00001f;
// Squared lengths in this band count as unit.
constexpr float kUnitLow = 0.9999f;
constexpr float kUnitHigh = 1.0001f;

// The 3 x 3 determinant of rows r0 < r1 < r2 and columns c0 < c1 < c2,
// expanded along c0 over float-rounded 2 x 2 minors of c1 and c2.
float Minor3(const Matrix44& m, int r0, int r1, int r2, int c0, int c1, int c2) {
    // Each minor is named by the two row arguments it keeps, so m02 uses r0 and r2. The middle
    // term of the sum is subtracted because the signs alternate down a column.
    const float m12 = m(r1, c1) * m(r2, c2) - m(r2, c1) * m(r1, c2);
    const float m02 = m(r0, c1) * m(r2, c2) - m(r2, c1) * m(r0, c2);
    const float m01 = m(r0, c1) * m(r1, c2) - m(r1, c1) * m(r0, c2);
    return m(r0, c0) * m12 - m(r1, c0) * m02 + m(r2, c0) * m01;
}

// The three indices 0-3 other than skip, ascending.
struct Others {
    int a, b, c;
};
constexpr Others OthersThan(int skip) {
    return skip == 0 ? Others{1, 2, 3} : skip == 1 ? Others{0, 2, 3} : skip == 2 ? Others{0, 1, 3} : Others{0, 1, 2};
}

// Deletes one row and one column and signs the remaining determinant by the parity of row +
// column. Element (1, 2) uses rows 0, 2, 3 and columns 0, 1, 3, and is negated because 1 + 2 is
// odd.
float Cofactor(const Matrix44& m, int row, int column) {
    const Others r = OthersThan(row);
    const Others c = OthersThan(column);
    const float minor = Minor3(m, r.a, r.b, r.c, c.a, c.b, c.c);
    return (row + column) % 2 ? -minor : minor;
}

// The products write straight into out: a whole temporary copied back
// costs a stalled reload of every row whose column 3 was patched. out never
// overlaps a or b here (Apply sees to it).
void AffineFullProduct(Matrix44& __restrict out, const Matrix44& a, const Matrix44& b) {
    // Column 3 of a is never read: it is taken as 0 in rows 0-2 and 1 in row 3. That drops a term
    // from rows 0-2 and leaves b(3, j) unscaled in the last row. All four columns of b are used,
    // so a projection's w survives.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) out(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
    for (int j = 0; j < 4; ++j) out(3, j) = a(3, 0) * b(0, j) + a(3, 1) * b(1, j) + a(3, 2) * b(2, j) + b(3, j);
}

// Column 3 is worked out with the rest, four lanes at a time, and then set
// to what an affine matrix holds.
void AffineProduct(Matrix44& __restrict out, const Matrix44& a, const Matrix44& b) {
    AffineFullProduct(out, a, b);
    out(0, 3) = 0.0f;
    out(1, 3) = 0.0f;
    out(2, 3) = 0.0f;
    out(3, 3) = 1.0f;
}

void FullProduct(Matrix44& __restrict out, const Matrix44& a, const Matrix44& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
}

void KeepColumnProduct(Matrix44& __restrict out, const Matrix44& a, const Matrix44& b) {
    // Rows 0-2 combine only the 3 x 3 parts. Row 3 also adds b's translation scaled by a(3, 3), so
    // whatever a holds in that element affects the result as well as being carried over.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
        out(i, 3) = a(i, 3);
    }
    for (int j = 0; j < 3; ++j)
        out(3, j) = a(3, 0) * b(0, j) + a(3, 1) * b(1, j) + a(3, 2) * b(2, j) + a(3, 3) * b(3, j);
    out(3, 3) = a(3, 3);
}

// out = a x b by product, through copies of the inputs when out is one.
template <class Product>
EngineStatus Apply(Matrix44* out, const Matrix44* a, const Matrix44* b, Product product) {
    // The products read their inputs while they write out, and their __restrict promises no
    // overlap. Without the copies a row already written would be read back as input. Both inputs
    // are copied even when only one is the output.
    if (out == a || out == b) {
        const Matrix44 x = *a, y = *b;
        product(*out, x, y);
    } else {
        product(*out, *a, *b);
    }
    return kStatusOk;
}

// Given the square of a sine, returns the cosine's magnitude. Rounding can push the square
// slightly past 1, which would make sqrt return NaN, so that case gives 0.
float Root(float square) { return square >= 1.0f ? 0.0f : std::sqrt(1.0f - square); }

EngineVector Cross(const EngineVector& a, const EngineVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float LengthSquared(const EngineVector& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// A squared length of 0 answers false, which also keeps callers from dividing by a zero length.
bool NeedsNormalising(float lengthSquared) {
    return lengthSquared > 0.0f && (lengthSquared < kUnitLow || lengthSquared > kUnitHigh);
}

}  // namespace

EngineStatus Matrix44Identity(Matrix44* m) {
    *m = Matrix44{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    return kStatusOk;
}

EngineStatus Matrix44Copy(Matrix44* dst, const Matrix44* src) {
    *dst = *src;
    return kStatusOk;
}

EngineStatus Matrix44Multiply(Matrix44* out, const Matrix44* a, const Matrix44* b) {
    return Apply(out, a, b, FullProduct);
}

// m is both output and right operand, so this form always goes through Apply's copies.
EngineStatus Matrix44PreMultiply(Matrix44* m, const Matrix44* a) { return Apply(m, a, m, FullProduct); }

EngineStatus Matrix44MultiplyAffine(Matrix44* out, const Matrix44* a, const Matrix44* b) {
    return Apply(out, a, b, AffineProduct);
}

EngineStatus Matrix44PreMultiplyAffine(Matrix44* m, const Matrix44* a) { return Apply(m, a, m, AffineProduct); }

EngineStatus Matrix44MultiplyAffineFull(Matrix44* out, const Matrix44* a, const Matrix44* b) {
    return Apply(out, a, b, AffineFullProduct);
}

EngineStatus Matrix44PreMultiplyAffineFull(Matrix44* m, const Matrix44* a) {
    return Apply(m, a, m, AffineFullProduct);
}

EngineStatus Matrix44MultiplyKeepColumn(Matrix44* out, const Matrix44* a, const Matrix44* b) {
    return Apply(out, a, b, KeepColumnProduct);
}

float Matrix44Determinant(const Matrix44* m) {
    const Matrix44& a = *m;
    return a(0, 0) * Minor3(a, 1, 2, 3, 1, 2, 3) - a(1, 0) * Minor3(a, 0, 2, 3, 1, 2, 3) +
           a(2, 0) * Minor3(a, 0, 1, 3, 1, 2, 3) - a(3, 0) * Minor3(a, 0, 1, 2, 1, 2, 3);
}

EngineStatus Matrix44Adjugate(Matrix44* out, const Matrix44* m) {
    // Collected in a local because every cofactor reads most of m, which may be the same matrix as
    // out. Cofactor is asked for (j, i) to get the transpose.
    Matrix44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r(i, j) = Cofactor(*m, j, i);
    *out = r;
    return kStatusOk;
}

EngineStatus Matrix44Invert(Matrix44* out, const Matrix44* m) {
    const float d = Matrix44Determinant(m);
    if (d == 0.0f) return kStatusNoFiniteResult;
    Matrix44 r;
    Matrix44Adjugate(&r, m);
    // The adjugate times the matrix is the determinant times the identity, so dividing by d leaves
    // the inverse.
    for (float& e : r.m) e /= d;
    *out = r;
    return kStatusOk;
}

EngineStatus Matrix44RigidInverse(Matrix44* out, const Matrix44* m) {
    const Matrix44& a = *m;
    Matrix44 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r(i, j) = a(j, i);
        r(i, 3) = 0.0f;
    }
    // The new translation is the old one, negated and taken through the transposed rotation. With
    // no rotation, a translation of (5, 0, 0) becomes (-5, 0, 0). Scaled rows would need a further
    // division, so they give a wrong inverse here.
    for (int j = 0; j < 3; ++j) r(3, j) = -(a(j, 0) * a(3, 0) + a(j, 1) * a(3, 1) + a(j, 2) * a(3, 2));
    r(3, 3) = 1.0f;
    *out = r;
    return kStatusOk;
}

EngineStatus Matrix44Perspective(Matrix44* m, float viewAngle, float aspect, float nearZ, float farZ) {
    // An angle of 90 gives tan 45 degrees = 1 and so c = 1. With near 1 and far 100, a point at z
    // = -1 gets depth 0, and one at z = -100 gets 100 / 100 = 1. farZ must differ from nearZ, and
    // aspect must not be 0.
    const float t = static_cast<float>(std::tan(viewAngle * kHalfDegree));
    const double c = 1.0 / t;
    Matrix44Identity(m);
    (*m)(0, 0) = static_cast<float>(c / aspect);
    (*m)(1, 1) = static_cast<float>(c);
    (*m)(2, 2) = -farZ / (farZ - nearZ);
    (*m)(2, 3) = -1.0f;
    (*m)(3, 2) = -(farZ * nearZ) / (farZ - nearZ);
    (*m)(3, 3) = 0.0f;
    return kStatusOk;
}

EngineStatus Matrix44TransformPoint(EngineVector* out, const Matrix44* m, const EngineVector* p) {
    const Matrix44& a = *m;
    const EngineVector q = *p;
    *out = {a(3, 0) + q.x * a(0, 0) + q.y * a(1, 0) + q.z * a(2, 0),
            a(3, 1) + q.x * a(0, 1) + q.y * a(1, 1) + q.z * a(2, 1),
            a(3, 2) + q.x * a(0, 2) + q.y * a(1, 2) + q.z * a(2, 2)};
    return kStatusOk;
}

EngineStatus Matrix44ProjectPoint(EngineVector* out, const Matrix44* m, const EngineVector* p) {
    const Matrix44& a = *m;
    const EngineVector q = *p;
    const float w = a(0, 3) * q.x + a(1, 3) * q.y + a(2, 3) * q.z + a(3, 3);
    if (w == 0.0f) return kStatusNoFiniteResult;
    const float r = 1.0f / w;
    *out = {(a(3, 0) + q.x * a(0, 0) + q.y * a(1, 0) + q.z * a(2, 0)) * r,
            (a(3, 1) + q.x * a(0, 1) + q.y * a(1, 1) + q.z * a(2, 1)) * r,
            (a(3, 2) + q.x * a(0, 2) + q.y * a(1, 2) + q.z * a(2, 2)) * r};
    return kStatusOk;
}

EngineStatus Matrix44ToAngles(float angles[3], const Matrix44* m) {
    const Matrix44& a = *m;
    // The first row's z element is minus the sine of angles[0]. The cosine is taken as its
    // non-negative root, so angles[0] stays within a quarter turn of 0.
    const float s = -a(0, 2);
    const float c = Root(s * s);
    float angle1, angle2;
    if (std::fabs(c) > kVerticalCosine) {
        angle2 = std::atan2(a(0, 1) / c, a(0, 0) / c);
        angle1 = std::atan2(a(1, 2) / c, a(2, 2) / c);
    } else {
        // With the x axis vertical the other two angles turn about the same line and cannot be
        // told apart. This one is fixed at 0 and the whole turn goes to angles[1].
        angle2 = std::atan2(0.0f, 1.0f);
        angle1 = std::atan2(-a(2, 1), a(1, 1));
    }
    angles[0] = std::atan2(s, c);
    angles[1] = angle1;
    angles[2] = angle2;
    return kStatusOk;
}

EngineStatus AnglesFromDirection(float angles[3], const EngineVector* direction, const EngineVector* up) {
    // s, v and f stand for rows 0, 1 and 2 of the rotation, and the angles are read from the
    // elements Matrix44ToAngles uses. f keeps the length it was given while v is made unit, so
    // direction should be a unit vector for angles[1] to be right.
    const EngineVector f = {-direction->x, -direction->y, -direction->z};
    EngineVector s = Cross(*up, f);
    const float ss = LengthSquared(s);
    if (NeedsNormalising(ss)) {
        const float length = std::sqrt(ss);
        s = {s.x / length, s.y / length, s.z / length};
    }
    EngineVector v = Cross(f, s);
    const float vv = LengthSquared(v);
    // Only v's z component is read below.
    if (NeedsNormalising(vv)) v.z /= std::sqrt(vv);
    angles[2] = std::atan2(s.y, s.x);
    angles[1] = std::atan2(v.z, f.z);
    angles[0] = std::atan2(-s.z, Root(s.z * s.z));
    return kStatusOk;
}
