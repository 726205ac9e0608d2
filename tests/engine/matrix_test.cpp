/*
 * Exercises the 4x4 matrix functions against values worked out by hand, against identities such as
 * inverse times matrix, and against a slower product in double precision. Matrices are stored row
 * by row and act on row vectors, so a translation sits in row 3 and the left matrix of a product
 * applies first. Small helpers build the inputs, and the random tests seed their generators with
 * constants, so a failing round comes back on a rerun. Results are compared with a tolerance where
 * rounding is expected, and bit for bit where two routes must do the same arithmetic.
 */
#include "engine/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

Matrix44 Identity() {
    Matrix44 m;
    Matrix44Identity(&m);
    return m;
}

// A rotation by angle about z followed by a translation.
Matrix44 RotationZ(float angle, float tx, float ty, float tz) {
    // Starting from the identity keeps the z axis and column 3 untouched, so the result is rigid.
    // At a quarter turn row 0 becomes (0, 1, 0): a positive angle turns x towards y.
    Matrix44 m = Identity();
    m(0, 0) = std::cos(angle);
    m(0, 1) = std::sin(angle);
    m(1, 0) = -std::sin(angle);
    m(1, 1) = std::cos(angle);
    m(3, 0) = tx;
    m(3, 1) = ty;
    m(3, 2) = tz;
    return m;
}

void ExpectNear(const Matrix44& a, const Matrix44& b, float tolerance) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// A product in double precision, the reference the float forms are checked
// against.
Matrix44 Reference(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The product of two floats is exact in a double, so rounding enters only through the
            // sum and the final narrowing to float.
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += double{a(i, k)} * b(k, j);
            out(i, j) = static_cast<float>(sum);
        }
    return out;
}

// Builds pitch x yaw, a turn about x with a stretched x axis, followed by a turn about z and a
// move. The translation comes from yaw alone, because row 3 of pitch stays (0, 0, 0, 1).
Matrix44 RandomAffine(std::mt19937& random) {
    std::uniform_real_distribution<float> angle(-3.14f, 3.14f), offset(-100, 100), scale(0.5f, 2);
    Matrix44 yaw = RotationZ(angle(random), offset(random), offset(random), offset(random));
    Matrix44 pitch = Identity();
    float a = angle(random);
    pitch(1, 1) = std::cos(a);
    pitch(1, 2) = std::sin(a);
    pitch(2, 1) = -std::sin(a);
    pitch(2, 2) = std::cos(a);
    // The stretch makes the matrix affine but not rigid, so its transpose would not serve as its
    // inverse. It is also the determinant, from 0.5 to 2, so the result is never singular.
    pitch(0, 0) = scale(random);
    Matrix44 out;
    Matrix44Multiply(&out, &pitch, &yaw);
    return out;
}

TEST(Matrix44, PerspectiveOf90DegreesAtFourThirds) {
    Matrix44 p;
    ASSERT_EQ(Matrix44Perspective(&p, 90.0f, 4.0f / 3.0f, 0.05f, 1000.0f), kStatusOk);
    // Half of 90 degrees has cotangent 1, which is element (1, 1); dividing it by the aspect 4/3
    // gives 0.75.
    EXPECT_FLOAT_EQ(p(0, 0), 0.75f);
    EXPECT_FLOAT_EQ(p(1, 1), 1.0f);
    // With near 0.05 and far 1000 this is -far / (far - near), and element (3, 2) is -near * far /
    // (far - near), where near * far = 50.
    EXPECT_FLOAT_EQ(p(2, 2), static_cast<float>(-1000.0 / 999.95));
    EXPECT_FLOAT_EQ(p(3, 2), static_cast<float>(-50.0 / 999.95));
    EXPECT_EQ(p(2, 3), -1.0f);
    EXPECT_EQ(p(3, 3), 0.0f);
    // These ten indices and the six elements checked above cover all sixteen.
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13}) EXPECT_EQ(p.m[i], 0.0f) << i;

    EngineVector out{7, 7, 7};
    const EngineVector ahead{0, 0, -1};
    ASSERT_EQ(Matrix44ProjectPoint(&out, &p, &ahead), kStatusOk);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    // For z = -1 the -1 in element (2, 3) makes w = 1, so the division changes nothing and z comes
    // out as 950 / 999.95.
    EXPECT_FLOAT_EQ(out.z, static_cast<float>(1000.0 / 999.95 - 50.0 / 999.95));

    // w = 0 in the eye's plane: nothing written.
    const EngineVector beside{3, 4, 0};
    out = {7, 7, 7};
    EXPECT_EQ(Matrix44ProjectPoint(&out, &p, &beside), kStatusNoFiniteResult);
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.z, 7.0f);

    // Behind the eye projects like any other point.
    const EngineVector behind{1, 0, 2};
    EXPECT_EQ(Matrix44ProjectPoint(&out, &p, &behind), kStatusOk);
    // Here w = -2, so x is 0.75 / -2; the negative w flips the sign and is not rejected.
    EXPECT_FLOAT_EQ(out.x, -0.375f);
}

TEST(Matrix44, InvertOfASingularMatrixGives1025AndLeavesOut) {
    Matrix44 m = RotationZ(0.3f, 1, 2, 3);
    for (int c = 0; c < 4; ++c) m(1, c) = 0;  // a zero row
    Matrix44 out;
    // A known byte pattern lets the memcmp below notice a write to any element, even if the call
    // reports failure.
    std::memset(&out, 0x5A, sizeof out);
    Matrix44 before = out;
    EXPECT_EQ(Matrix44Determinant(&m), 0.0f);
    EXPECT_EQ(Matrix44Invert(&out, &m), kStatusNoFiniteResult);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
}

TEST(Matrix44, ANearlySingularMatrixIsStillInverted) {
    Matrix44 m = Identity();
    m(0, 0) = m(1, 1) = 1e-10f;
    m(2, 2) = 1e-10f;  // determinant 1e-30, no tolerance
    Matrix44 out;
    ASSERT_EQ(Matrix44Invert(&out, &m), kStatusOk);
    // The determinant 1e-30 is tiny but still a normal float, so a test against exact zero lets it
    // through where a tolerance would refuse it.
    EXPECT_FLOAT_EQ(out(0, 0), 1e10f);
    EXPECT_FLOAT_EQ(out(3, 3), 1.0f);
}

TEST(Matrix44, InvertTimesTheMatrixIsTheIdentity) {
    std::mt19937 random(7);
    for (int n = 0; n < 1000; ++n) {
        Matrix44 m = RandomAffine(random);
        Matrix44 inverse, product;
        ASSERT_EQ(Matrix44Invert(&inverse, &m), kStatusOk);
        Matrix44Multiply(&product, &inverse, &m);
        ExpectNear(product, Identity(), 2e-4f);
        // ExpectNear only records failures, so without this break one bad matrix could be followed
        // by hundreds of further reports.
        if (HasFailure()) break;
    }
}

TEST(Matrix44, DeterminantAndAdjugateOfAKnownMatrix) {
    // Rows chosen so that every cofactor matters.
    Matrix44 m{{2, 0, 1, 3, 1, 1, 0, 2, 0, 3, 1, 1, 4, 0, 2, 1}};
    // Expanding along column 1 gives 1 * -10 + 3 * -5 = -25. The entries are small integers, so
    // the float arithmetic is exact and EXPECT_EQ is fair here and below.
    EXPECT_EQ(Matrix44Determinant(&m), -25.0f);
    Matrix44 adjugate, product;
    Matrix44Adjugate(&adjugate, &m);
    // A matrix times its adjugate is the determinant times the identity, hence -25 on the diagonal
    // and 0 elsewhere.
    Matrix44Multiply(&product, &m, &adjugate);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(product(i, j), i == j ? -25.0f : 0.0f) << i << "," << j;
}

TEST(Matrix44, RigidInverseUndoesRotationAndTranslation) {
    const Matrix44 m = RotationZ(static_cast<float>(M_PI / 2), 1, 2, 3);
    Matrix44 inverse, product;
    ASSERT_EQ(Matrix44RigidInverse(&inverse, &m), kStatusOk);
    Matrix44Multiply(&product, &m, &inverse);
    ExpectNear(product, Identity(), 1e-6f);
    Matrix44Multiply(&product, &inverse, &m);
    ExpectNear(product, Identity(), 1e-6f);
    // The translation of the inverse is the negated one seen from the rows.
    EXPECT_NEAR(inverse(3, 0), -2.0f, 1e-6f);
    // Row 0 is (0, 1, 0) and row 1 is (-1, 0, 0), so the translation (1, 2, 3) dotted with the
    // rows gives 2, -1 and 3, and negating that gives -2, 1 and -3.
    EXPECT_NEAR(inverse(3, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(inverse(3, 2), -3.0f, 1e-6f);
}

TEST(Matrix44, ProductsAgreeWithTheFullProduct) {
    std::mt19937 random(11);
    Matrix44 projection;
    Matrix44Perspective(&projection, 60, 1.5f, 1, 5000);
    for (int n = 0; n < 100; ++n) {
        const Matrix44 a = RandomAffine(random), b = RandomAffine(random);
        Matrix44 full, out;
        Matrix44Multiply(&full, &a, &b);
        ExpectNear(full, Reference(a, b), 1e-3f);

        // Both factors have (0, 0, 0, 1) as column 3, so the shortened forms must match the full
        // product. The projection does not, so it appears only as the second factor of the form
        // that allows it.
        Matrix44MultiplyAffine(&out, &a, &b);
        ExpectNear(out, full, 1e-3f);
        Matrix44MultiplyKeepColumn(&out, &a, &b);
        ExpectNear(out, full, 1e-3f);
        Matrix44MultiplyAffineFull(&out, &a, &projection);
        ExpectNear(out, Reference(a, projection), 1e-3f);

        // The in-place forms put the argument first: m = a x m.
        Matrix44 m = b;
        Matrix44PreMultiply(&m, &a);
        // The in-place result must equal the three-operand one to the last bit, so a change in the
        // order of arithmetic in just one of them fails here.
        EXPECT_EQ(std::memcmp(&m, &full, sizeof m), 0);
        m = b;
        Matrix44PreMultiplyAffine(&m, &a);
        Matrix44MultiplyAffine(&out, &a, &b);
        EXPECT_EQ(std::memcmp(&m, &out, sizeof m), 0);
        m = projection;
        Matrix44PreMultiplyAffineFull(&m, &a);
        Matrix44MultiplyAffineFull(&out, &a, &projection);
        EXPECT_EQ(std::memcmp(&m, &out, sizeof m), 0);
        if (HasFailure()) break;
    }
}

TEST(Matrix44, KeepColumnKeepsTheFirstMatrixsColumn3) {
    Matrix44 a = RotationZ(0.5f, 1, 2, 3);
    a(0, 3) = 0.25f;
    a(1, 3) = -1;
    a(2, 3) = 2;
    a(3, 3) = 4;
    const Matrix44 b = RotationZ(-0.2f, 5, 6, 7);
    Matrix44 out;
    Matrix44MultiplyKeepColumn(&out, &a, &b);
    EXPECT_EQ(out(0, 3), 0.25f);
    EXPECT_EQ(out(1, 3), -1.0f);
    EXPECT_EQ(out(2, 3), 2.0f);
    EXPECT_EQ(out(3, 3), 4.0f);
    // Element (3, 2) is 3 * 1 + 4 * 7 = 31. A form that took a's w to be 1 would give 10.
    EXPECT_NEAR(out(3, 2), 3.0f + 4 * 7.0f, 1e-5f);  // a's w scales b's translation
}

TEST(Matrix44, TransformPointAddsTheTranslationWithoutDividing) {
    Matrix44 m = RotationZ(static_cast<float>(M_PI / 2), 10, 20, 30);
    m(0, 3) = 5;  // column 3 is not read
    const EngineVector p{1, 0, 2};
    EngineVector out;
    Matrix44TransformPoint(&out, &m, &p);
    EXPECT_NEAR(out.x, 10.0f, 1e-6f);
    // The quarter turn takes (1, 0, 2) to (0, 1, 2), and the translation makes it (10, 21, 32).
    // Had column 3 been used, w would be 5 * 1 + 1 = 6.
    EXPECT_NEAR(out.y, 21.0f, 1e-6f);
    EXPECT_NEAR(out.z, 32.0f, 1e-6f);
}

TEST(Matrix44, AnglesOfTheIdentityAndOfAVerticalAxis) {
    float angles[3] = {9, 9, 9};
    const Matrix44 identity = Identity();
    Matrix44ToAngles(angles, &identity);
    EXPECT_EQ(angles[0], 0.0f);
    EXPECT_EQ(angles[1], 0.0f);
    EXPECT_EQ(angles[2], 0.0f);

    // Row 0 straight down the z axis: the vertical branch.
    Matrix44 m{{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}};
    Matrix44ToAngles(angles, &m);
    EXPECT_FLOAT_EQ(angles[0], static_cast<float>(M_PI / 2));
    EXPECT_EQ(angles[2], 0.0f);
    // With row 0 vertical, angle 1 is read from rows 1 and 2 while angle 2 is fixed at 0.
    EXPECT_FLOAT_EQ(angles[1], std::atan2(-m(2, 1), m(1, 1)));
}

TEST(Matrix44, AnglesFromADirectionMatchThoseOfItsFrame) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> component(-1, 1);
    for (int n = 0; n < 200; ++n) {
        EngineVector d{component(random), component(random), component(random)};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Very short vectors are dropped before the division by their length.
        if (length < 0.1f) continue;
        d = {d.x / length, d.y / length, d.z / length};
        const EngineVector up{0, 0, 1};
        // The length of up x f is sqrt(1 - z * z), which shrinks to 0 as d nears the vertical;
        // this limit keeps it above 0.31, so s can be normalised without magnifying rounding.
        if (std::fabs(d.z) > 0.95f) continue;
        // The frame: s = up x f, v = f x s, f = -d, as rows.
        const EngineVector f{-d.x, -d.y, -d.z};
        EngineVector s{up.y * f.z - up.z * f.y, up.z * f.x - up.x * f.z, up.x * f.y - up.y * f.x};
        const float sl = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
        s = {s.x / sl, s.y / sl, s.z / sl};
        const EngineVector v{f.y * s.z - f.z * s.y, f.z * s.x - f.x * s.z, f.x * s.y - f.y * s.x};
        Matrix44 frame{{s.x, s.y, s.z, 0, v.x, v.y, v.z, 0, f.x, f.y, f.z, 0, 0, 0, 0, 1}};
        float fromFrame[3], fromDirection[3];
        Matrix44ToAngles(fromFrame, &frame);
        AnglesFromDirection(fromDirection, &d, &up);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(fromDirection[i], fromFrame[i], 1e-4f) << n << " angle " << i;
        if (HasFailure()) break;
    }
}

}  // namespace
