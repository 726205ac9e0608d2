// Orientation matrices (3x3, radians) and 4x4 transforms with translation
// (degrees). Both are row-major and act on row vectors from the left (v M).
#pragma once

#include <cmath>
#include <cstdio>
#include <utility>

#include "shell/vectort.h"

namespace matrixdetail {

// Sine and cosine rounded to float, as every rotation uses them.
inline void SinCos(double angle, float& s, float& c) {
    s = static_cast<float>(std::sin(angle));
    c = static_cast<float>(std::cos(angle));
}

// R x this for the rotation in the (i, j) plane: row i' = c row i + s row j,
// row j' = c row j - s row i.
template <int N>
inline void RotateRows(float (&m)[N][N], int i, int j, float s, float c) {
    for (int k = 0; k < N; ++k) {
        float a = m[i][k], b = m[j][k];
        m[i][k] = c * a + s * b;
        m[j][k] = c * b - s * a;
    }
}

// this x R for the same rotation: col i' = c col i - s col j,
// col j' = c col j + s col i.
template <int N>
inline void RotateCols(float (&m)[N][N], int i, int j, float s, float c) {
    for (int k = 0; k < N; ++k) {
        float a = m[k][i], b = m[k][j];
        m[k][i] = c * a - s * b;
        m[k][j] = c * b + s * a;
    }
}

template <int N>
inline void Multiply(float (&out)[N][N], const float (&a)[N][N], const float (&b)[N][N]) {
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < N; ++k) sum += a[r][k] * b[k][c];
            out[r][c] = sum;
        }
}

template <int N>
inline void Transpose(float (&m)[N][N]) {
    for (int r = 0; r < N; ++r)
        for (int c = r + 1; c < N; ++c) std::swap(m[r][c], m[c][r]);
}

// "%f " per element, a newline per row; the label on a line of its own.
void Print(FILE* file, const char* label, const float* values, int n);
// Reads count values; -1 (with a message on standard error) unless every
// one was read. The file is closed either way.
int Read(FILE* file, float* values, int count);

}  // namespace matrixdetail

class Mat3x3 {
public:
    float m[3][3];

    constexpr Mat3x3() : m{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}} {}
    constexpr Mat3x3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
        : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}} {}

    void SetIdentity() { *this = Mat3x3(); }
    void SetRows(const Vectort<float>& r0, const Vectort<float>& r1, const Vectort<float>& r2) {
        *this = Mat3x3(r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z);
    }
    Vectort<float> Row(int r) const { return {m[r][0], m[r][1], m[r][2]}; }
    Vectort<float> Column(int c) const { return {m[0][c], m[1][c], m[2][c]}; }

    Mat3x3& operator+=(const Mat3x3& o) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m[r][c] += o.m[r][c];
        return *this;
    }
    // this = this x other
    Mat3x3& operator*=(const Mat3x3& o) { return *this = Product(o); }
    // this x other
    Mat3x3 Product(const Mat3x3& o) const {
        Mat3x3 out;
        matrixdetail::Multiply(out.m, m, o.m);
        return out;
    }
    friend Mat3x3 operator*(const Mat3x3& a, const Mat3x3& b) { return a.Product(b); }
    friend bool operator==(const Mat3x3& a, const Mat3x3& b) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (a.m[r][c] != b.m[r][c]) return false;
        return true;
    }

    // this = this x R
    void PostRotateX(double angle) { Rotate(angle, 1, 2, false); }
    void PostRotateY(double angle) { Rotate(angle, 2, 0, false); }
    void PostRotateZ(double angle) { Rotate(angle, 0, 1, false); }
    // this = R x this
    void PreRotateX(double angle) { Rotate(angle, 1, 2, true); }
    void PreRotateY(double angle) { Rotate(angle, 2, 0, true); }
    void PreRotateZ(double angle) { Rotate(angle, 0, 1, true); }

    // Columns (post) or rows (pre) scaled.
    void PostScale(float a, float b, float c) {
        for (int r = 0; r < 3; ++r) {
            m[r][0] *= a;
            m[r][1] *= b;
            m[r][2] *= c;
        }
    }
    void PreScale(float a, float b, float c) {
        const float s[3] = {a, b, c};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) m[r][k] *= s[r];
    }
    void Transpose() { matrixdetail::Transpose(m); }

    // v M: out_i = x m[0][i] + y m[1][i] + z m[2][i]
    Vectort<float> TransformRow(const Vectort<float>& v) const {
        return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
    }
    // The same on the raw fixed-point values, truncated back to raw.
    Vectort<Fint> TransformRaw(const Vectort<Fint>& v) const {
        Vectort<float> r =
            TransformRow({static_cast<float>(v.x.Raw()), static_cast<float>(v.y.Raw()), static_cast<float>(v.z.Raw())});
        return {Fint::FromRaw(static_cast<int32_t>(r.x)), Fint::FromRaw(static_cast<int32_t>(r.y)),
                Fint::FromRaw(static_cast<int32_t>(r.z))};
    }
    // In double on units, rounded back to fixed point.
    Vectort<Fint> TransformFint(const Vectort<Fint>& v) const {
        Vectort<double> r = TransformDouble(v.ToDouble());
        return {Fint(r.x), Fint(r.y), Fint(r.z)};
    }
    Vectort<double> TransformDouble(const Vectort<double>& v) const {
        return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
    }

    void Print(FILE* file) const { matrixdetail::Print(file, nullptr, &m[0][0], 3); }
    void Print(FILE* file, const char* label) const { matrixdetail::Print(file, label, &m[0][0], 3); }
    void Show() const { Print(stdout); }
    void Show(const char* label) const { Print(stdout, label); }
    // Nine values row by row; 0, or -1 when any is missing or not a number.
    // Closes the file.
    int read(FILE* file) { return matrixdetail::Read(file, &m[0][0], 9); }

private:
    void Rotate(double angle, int i, int j, bool pre) {
        float s, c;
        matrixdetail::SinCos(angle, s, c);
        if (pre)
            matrixdetail::RotateRows(m, i, j, s, c);
        else
            matrixdetail::RotateCols(m, i, j, s, c);
    }
};

static_assert(sizeof(Mat3x3) == 36);

// Rows 0-2 the axes (fourth column 0), row 3 the translation (fourth
// column 1). Rotations take degrees.
class Matrix {
public:
    float m[4][4];

    constexpr Matrix() : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}

    void Copy(const Matrix& o) { *this = o; }
    void Set(const float (&values)[16]) {
        for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = values[i];
    }
    void FromAxes(const Vectort<float>& xAxis, const Vectort<float>& yAxis, const Vectort<float>& zAxis,
                  const Vectort<float>& translation) {
        const Vectort<float>* rows[4] = {&xAxis, &yAxis, &zAxis, &translation};
        for (int r = 0; r < 4; ++r) {
            m[r][0] = rows[r]->x;
            m[r][1] = rows[r]->y;
            m[r][2] = rows[r]->z;
            m[r][3] = r == 3 ? 1.0f : 0.0f;
        }
    }

    // this = this x other
    Matrix& operator*=(const Matrix& o) {
        Matrix out;
        matrixdetail::Multiply(out.m, m, o.m);
        return *this = out;
    }

    void PostRotateX(float degrees) { Rotate(degrees, 1, 2, false); }
    void PostRotateY(float degrees) { Rotate(degrees, 2, 0, false); }
    void PostRotateZ(float degrees) { Rotate(degrees, 0, 1, false); }
    void PreRotateX(float degrees) { Rotate(degrees, 1, 2, true); }
    void PreRotateY(float degrees) { Rotate(degrees, 2, 0, true); }
    void PreRotateZ(float degrees) { Rotate(degrees, 0, 1, true); }

    void PostScale(float a, float b, float c) {
        for (int r = 0; r < 4; ++r) {
            m[r][0] *= a;
            m[r][1] *= b;
            m[r][2] *= c;
        }
    }
    void PreScale(float a, float b, float c) {
        const float s[3] = {a, b, c};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) m[r][k] *= s[r];
    }
    // col0 += a col3, col1 += b col3, col2 += c col3
    void PostTranslate(float a, float b, float c) {
        for (int r = 0; r < 4; ++r) {
            m[r][0] += a * m[r][3];
            m[r][1] += b * m[r][3];
            m[r][2] += c * m[r][3];
        }
    }
    // row3 += a row0 + b row1 + c row2
    void PreTranslate(float a, float b, float c) {
        for (int k = 0; k < 4; ++k) m[3][k] += a * m[0][k] + b * m[1][k] + c * m[2][k];
    }
    void Transpose() { matrixdetail::Transpose(m); }

    // v M + translation
    Vectort<float> TransformPoint(const Vectort<float>& v) const {
        return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0],
                v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1],
                v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2]};
    }
    // On the raw values, the translation added as it stands, truncated.
    Vectort<Fint> TransformRaw(const Vectort<Fint>& v) const {
        Vectort<float> r = TransformPoint(
            {static_cast<float>(v.x.Raw()), static_cast<float>(v.y.Raw()), static_cast<float>(v.z.Raw())});
        return {Fint::FromRaw(static_cast<int32_t>(r.x)), Fint::FromRaw(static_cast<int32_t>(r.y)),
                Fint::FromRaw(static_cast<int32_t>(r.z))};
    }
    // In double on units (translation in units), rounded back to fixed point.
    Vectort<Fint> TransformFint(const Vectort<Fint>& v) const {
        Vectort<double> r = TransformDouble(v.ToDouble());
        return {Fint(r.x), Fint(r.y), Fint(r.z)};
    }
    Vectort<double> TransformDouble(const Vectort<double>& v) const {
        return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0],
                v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1],
                v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2]};
    }

    // The inverse, or the identity for a singular matrix.
    void Inverse(Matrix& out) const;

    void Print(FILE* file) const { matrixdetail::Print(file, nullptr, &m[0][0], 4); }
    void Print(FILE* file, const char* label) const { matrixdetail::Print(file, label, &m[0][0], 4); }
    void Show() const { Print(stdout); }
    void Show(const char* label) const { Print(stdout, label); }
    // Sixteen values row by row; 0, or -1 when any is missing or not a
    // number. Closes the file.
    int read(FILE* file) { return matrixdetail::Read(file, &m[0][0], 16); }

private:
    void Rotate(float degrees, int i, int j, bool pre) {
        float s, c;
        matrixdetail::SinCos(degrees / 180.0f * 3.14159265358979f, s, c);
        if (pre)
            matrixdetail::RotateRows(m, i, j, s, c);
        else
            matrixdetail::RotateCols(m, i, j, s, c);
    }
};

static_assert(sizeof(Matrix) == 64);

// Inverse and determinant of the n x n row-major matrix a by Gauss-Jordan
// elimination with full pivoting. A singular matrix gives determinant 0 and
// leaves inverse unwritten. Returns 0. Main thread only (the work storage is
// kept between calls).
int mat_inv_det(const float* a, float* inverse, int n, float* determinant);
