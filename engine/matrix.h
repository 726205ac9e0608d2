// The engine's one transform form: 16 floats, row-major, element (r, c) at
// 4r + c. Points are row vectors multiplied on the left (p' = p x M): rows
// 0-2 are the transformed axes, row 3 the translation, and A x B applies A
// first. Affine matrices have column 3 = (0, 0, 0, 1); a projection uses
// column 3 for w. Every element written is a float; out may be an input.
#pragma once

#include "engine/status.h"

struct Matrix44 {
    float m[16];

    float& operator()(int row, int column) { return m[4 * row + column]; }
    float operator()(int row, int column) const { return m[4 * row + column]; }
};

struct EngineVector {
    float x, y, z;
};

EngineStatus Matrix44Identity(Matrix44* m);
EngineStatus Matrix44Copy(Matrix44* dst, const Matrix44* src);
// out = a x b, every element a sum of four products.
EngineStatus Matrix44Multiply(Matrix44* out, const Matrix44* a, const Matrix44* b);
// m = a x m.
EngineStatus Matrix44PreMultiply(Matrix44* m, const Matrix44* a);
// Both affine: 3 x 3 product, a's translation through b plus b's.
EngineStatus Matrix44MultiplyAffine(Matrix44* out, const Matrix44* a, const Matrix44* b);
EngineStatus Matrix44PreMultiplyAffine(Matrix44* m, const Matrix44* a);
// a affine, b any (a projection): all 16 elements.
EngineStatus Matrix44MultiplyAffineFull(Matrix44* out, const Matrix44* a, const Matrix44* b);
EngineStatus Matrix44PreMultiplyAffineFull(Matrix44* m, const Matrix44* a);
// b affine; a's column 3 is kept.
EngineStatus Matrix44MultiplyKeepColumn(Matrix44* out, const Matrix44* a, const Matrix44* b);
// Laplace expansion along column 0 over float-rounded 2 x 2 minors of
// columns 2 and 3.
float Matrix44Determinant(const Matrix44* m);
// The transposed cofactor matrix.
EngineStatus Matrix44Adjugate(Matrix44* out, const Matrix44* m);
// 1025 when the determinant is exactly 0, out untouched; no tolerance.
EngineStatus Matrix44Invert(Matrix44* out, const Matrix44* m);
// Inverse of a rotation plus translation; the rows are taken as orthonormal.
EngineStatus Matrix44RigidInverse(Matrix44* out, const Matrix44* m);
// Camera projection: vertical view angle in degrees, aspect width / height.
// Points in front of the eye have negative z and w = -z.
EngineStatus Matrix44Perspective(Matrix44* m, float viewAngle, float aspect, float nearZ, float farZ);
// out = p x m with w = 1, no division.
EngineStatus Matrix44TransformPoint(EngineVector* out, const Matrix44* m, const EngineVector* p);
// Divides by w; 1025 when w is exactly 0, out untouched. A point behind the
// eye is projected like any other.
EngineStatus Matrix44ProjectPoint(EngineVector* out, const Matrix44* m, const EngineVector* p);
// The three orientation angles (radians) of m's rotation rows.
EngineStatus Matrix44ToAngles(float angles[3], const Matrix44* m);
// The same angles for the frame built from a direction and an up vector.
EngineStatus AnglesFromDirection(float angles[3], const EngineVector* direction, const EngineVector* up);
