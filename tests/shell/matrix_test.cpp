/*
 * Checks the 3x3 and 4x4 matrix classes and the free function mat_inv_det against hand-worked
 * numbers or plain products. Vectors are rows multiplied from the left, so a Pre operation
 * combines rows, a Post operation combines columns, and a translation sits in the fourth row. The
 * 3x3 rotations take radians, while the 4x4 ones take degrees. Reading from files goes through a
 * fixture that writes the text, hands the open stream to read and then asks the system whether
 * read closed it.
 */
#include "shell/matrix.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void ExpectNear(const Mat3x3& m, const Mat3x3& expected, float tolerance) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], expected.m[r][c], tolerance) << r << "," << c;
}

// The rotation in the (i, j) plane as a matrix, for checking the in-place
// operations against plain products.
Mat3x3 Rotation(int i, int j, double angle) {
    // A default-built Mat3x3 is the identity, so only the four entries of the plane need setting.
    // The order of i and j fixes the sign: (0, 1) puts +sin in row 0, column 1, whereas the Y axis
    // has to be passed as (2, 0) to put it in row 2, column 0.
    Mat3x3 r;
    const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
    r.m[i][i] = c;
    r.m[i][j] = s;
    r.m[j][i] = -s;
    r.m[j][j] = c;
    return r;
}

TEST(Mat3x3, PreRotateZQuarterTurn) {
    Mat3x3 m;
    m.PreRotateZ(kPi / 2);
    ExpectNear(m, Mat3x3(0, 1, 0, -1, 0, 0, 0, 0, 1), 1e-7f);
}

TEST(Mat3x3, RotationsArePlainProducts) {
    const Mat3x3 start(1, 2, 3, 4, 5, 6, 7, 8, 10);
    const double angle = 0.7;
    struct Axis {
        void (Mat3x3::*pre)(double);
        void (Mat3x3::*post)(double);
        int i, j;
    } axes[] = {{&Mat3x3::PreRotateX, &Mat3x3::PostRotateX, 1, 2},
                {&Mat3x3::PreRotateY, &Mat3x3::PostRotateY, 2, 0},
                {&Mat3x3::PreRotateZ, &Mat3x3::PostRotateZ, 0, 1}};
    for (const Axis& a : axes) {
        Mat3x3 pre = start, post = start;
        (pre.*a.pre)(angle);
        (post.*a.post)(angle);
        const Mat3x3 r = Rotation(a.i, a.j, angle);
        ExpectNear(pre, r * start, 1e-5f);
        ExpectNear(post, start * r, 1e-5f);
    }
    // On the identity both give the same matrix.
    Mat3x3 pre, post;
    pre.PreRotateZ(angle);
    post.PostRotateZ(angle);
    // A tolerance of 0 demands equal entries: applied to the identity, neither side may leave a
    // rounding difference.
    ExpectNear(pre, post, 0.0f);
}

TEST(Mat3x3, ScaleTransposeAndTransforms) {
    Mat3x3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    Mat3x3 t = m;
    t.Transpose();
    EXPECT_EQ(t, Mat3x3(1, 4, 7, 2, 5, 8, 3, 6, 9));
    Mat3x3 rows = m, cols = m;
    // PreScale multiplies row i by factor i and PostScale column i: the middle row 4 5 6 becomes 8
    // 10 12 in one and 4 10 18 in the other.
    rows.PreScale(1, 2, 3);
    cols.PostScale(1, 2, 3);
    EXPECT_EQ(rows, Mat3x3(1, 2, 3, 8, 10, 12, 21, 24, 27));
    EXPECT_EQ(cols, Mat3x3(1, 4, 9, 4, 10, 18, 7, 16, 27));
    m += Mat3x3(0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(m.Product(Mat3x3()), m);

    EXPECT_EQ(m.TransformRow({1, 0, 1}), Vectort<float>(8, 10, 12));
    const Vectort<Fint> half(Fint(0.5), Fint(), Fint());
    EXPECT_EQ(m.TransformFint(half).z, Fint(1.5));
    // Fint counts in steps of 1/256, so 0.5 is 128 raw; 128 * 3 gives 384, the same 1.5 as above.
    EXPECT_EQ(m.TransformRaw(half).z.Raw(), 384);
    EXPECT_EQ(m.TransformDouble({0, 1, 0}).y, 5.0);
}

TEST(Mat3x3, PrintsRowsWithTheLabel) {
    vextest::TempDir dir;
    const std::string path = dir.file("m.txt");
    FILE* f = std::fopen(path.c_str(), "w");
    Mat3x3(1, 0, 0, 0, 2.5f, 0, 0, 0, -1).Print(f, "frame");
    std::fclose(f);
    EXPECT_EQ(vextest::ReadFile(path),
              "frame\n1.000000 0.000000 0.000000 \n0.000000 2.500000 0.000000 \n0.000000 0.000000 -1.000000 \n");
}

TEST(MatInvDet, DiagonalAndSingular) {
    const float diag[4] = {2, 0, 0, 4};
    float inverse[4] = {};
    float det = 0;
    EXPECT_EQ(mat_inv_det(diag, inverse, 2, &det), 0);
    EXPECT_FLOAT_EQ(det, 8.0f);
    EXPECT_FLOAT_EQ(inverse[0], 0.5f);
    EXPECT_FLOAT_EQ(inverse[3], 0.25f);
    EXPECT_FLOAT_EQ(inverse[1], 0.0f);

    const float equalRows[9] = {1, 2, 3, 1, 2, 3, 4, 5, 7};
    float untouched[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    // Two equal rows make the determinant 0. The output must then keep the 9s it was filled with,
    // so a caller has to look at det before using the result.
    mat_inv_det(equalRows, untouched, 3, &det);
    EXPECT_EQ(det, 0.0f);
    for (float v : untouched) EXPECT_EQ(v, 9.0f);
}

// Random non-symmetric matrices need row and column swaps; the work storage
// grows from 3x3 to 6x6 on the way.
TEST(MatInvDet, InverseTimesMatrixIsTheIdentity) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    for (int n = 3; n <= 6; ++n)
        for (int trial = 0; trial < 50; ++trial) {
            std::vector<float> a(n * n), inv(n * n);
            for (float& v : a) v = value(rng);
            float det = 0;
            mat_inv_det(a.data(), inv.data(), n, &det);
            // A zero determinant would leave inv at its initial zeros, and the product check below
            // would say nothing about the inverse.
            ASSERT_NE(det, 0.0f);
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c) {
                    double sum = 0;
                    for (int k = 0; k < n; ++k) sum += double{a[r * n + k]} * inv[k * n + c];
                    ASSERT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-4) << n << "x" << n << " trial " << trial;
                }
        }
}

TEST(MatInvDet, DeterminantSign) {
    // A permutation needs swaps, and its determinant is -1.
    const float swap[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
    float inv[9];
    float det = 0;
    mat_inv_det(swap, inv, 3, &det);
    EXPECT_FLOAT_EQ(det, -1.0f);
    // Expanding along the first row: 2 * (3*4 - 1*1) - 1 * (1*4 - 1*0) = 22 - 4.
    const float m[9] = {2, 1, 0, 1, 3, 1, 0, 1, 4};  // det 18
    mat_inv_det(m, inv, 3, &det);
    EXPECT_NEAR(det, 18.0f, 1e-4);
}

TEST(Matrix, InverseOfATransformAndOfASingularMatrix) {
    Matrix m;
    m.PreRotateX(30.0f);
    m.PostRotateY(45.0f);
    m.PreTranslate(10.0f, -5.0f, 2.0f);
    Matrix inv;
    m.Inverse(inv);
    const Vectort<float> p(3, 4, 5);
    const Vectort<float> back = inv.TransformPoint(m.TransformPoint(p));
    EXPECT_NEAR(back.x, 3.0f, 1e-4);
    EXPECT_NEAR(back.y, 4.0f, 1e-4);
    EXPECT_NEAR(back.z, 5.0f, 1e-4);

    Matrix singular;
    singular.PostScale(1.0f, 0.0f, 1.0f);
    // inv still holds the inverse from the first half, so finding the identity shows that Inverse
    // overwrites its output for a singular matrix, unlike mat_inv_det.
    singular.Inverse(inv);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(inv.m[r][c], r == c ? 1.0f : 0.0f);
}

TEST(Matrix, DegreeRotationsAndTranslation) {
    Matrix m;
    m.PreRotateZ(90.0f);
    Mat3x3 r;
    r.PreRotateZ(kPi / 2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], r.m[i][j], 1e-6);
    m.PostTranslate(1.0f, 2.0f, 3.0f);  // no effect on rows with fourth column 0
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(m.m[3][2], 3.0f);
    Matrix t;
    t.FromAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {256, 0, 0});
    const Vectort<Fint> one(Fint(1.0), Fint(), Fint());
    // The translation of 256 counts as whole units here, 1.0 + 256 = 257, while the raw form adds
    // it to the raw value: 256 * 1 + 256 = 512, which is 2.0.
    EXPECT_EQ(t.TransformFint(one).x, Fint(257.0));
    EXPECT_EQ(t.TransformRaw(one).x.Raw(), 512);  // the translation is taken as raw
}

class MatrixRead : public ::testing::Test {
protected:
    // Writes the text and opens it; the descriptor tells whether read closed it.
    FILE* Open(const std::string& text) {
        const std::string path = dir_.file("m.txt");
        vextest::WriteFile(path, text);
        FILE* f = std::fopen(path.c_str(), "r");
        // The number has to be noted now, because the stream may not be used any more once read
        // has closed it.
        fd_ = fileno(f);
        return f;
    }
    // F_GETFD fails on a descriptor that is not open. The system may give the same number to the
    // next file opened, so ask before calling Open again.
    bool Closed() const { return fcntl(fd_, F_GETFD) == -1; }

    vextest::TempDir dir_;
    int fd_ = -1;
};

TEST_F(MatrixRead, FullMatrix) {
    Matrix m;
    EXPECT_EQ(m.read(Open("1 2 3 4\n5 6 7 8\n9 10 11 12\n13 14 15 16\n")), 0);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(m.m[3][1], 14.0f);
    Mat3x3 small;
    EXPECT_EQ(small.read(Open("1 2 3 4 5 6 7 8 9")), 0);
    EXPECT_EQ(small.m[2][2], 9.0f);
}

TEST_F(MatrixRead, ShortOrMalformedFilesFail) {
    // The first text runs out after eight of the sixteen numbers; the second has sixteen words,
    // but the sixth is not a number. Both must end in the same message, with the file closed.
    for (const char* text : {"1 2 3 4 5 6 7 8", "1 2 3 4 5 six 7 8 9 10 11 12 13 14 15 16"}) {
        Matrix m;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(m.read(Open(text)), -1) << text;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Matrix::read: Can't complete reading matrix.\n");
        EXPECT_TRUE(Closed());
    }
}

}  // namespace
