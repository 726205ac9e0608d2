/*
 * Checks signed fixed-point arithmetic, whose raw integer counts 1/256ths, and the three-component
 * vector that holds such numbers or floats. Most cases compare raw integers, so an error of a
 * single unit shows. Conversion and division round to nearest while a product truncates, so the
 * expected values differ by operation even for similar inputs.
 */
#include "shell/fint.h"

#include <gtest/gtest.h>

#include "shell/vectort.h"

namespace {

struct Conversion {
    double value;
    int32_t raw;
};

TEST(Fint, ConvertsRoundingHalfAwayFromZero) {
    // -0.002 * 256 is -0.512 and rounds to -1. The last two pairs land exactly on half a unit,
    // where rounding half to even would give 0.
    const Conversion cases[] = {{1.5, 384}, {-1.5, -384}, {0.001, 0}, {-0.002, -1}, {0.5 / 256, 1}, {-0.5 / 256, -1}};
    for (const Conversion& c : cases) {
        EXPECT_EQ(Fint(c.value).Raw(), c.raw) << c.value;
        EXPECT_EQ(Fint(static_cast<float>(c.value)).Raw(), c.raw) << c.value;
    }
    EXPECT_FLOAT_EQ(static_cast<float>(Fint::FromRaw(-384)), -1.5f);
    EXPECT_DOUBLE_EQ(Fint::FromRaw(85).Double(), 85.0 / 256);
}

TEST(Fint, ProductsUseAWideIntermediate) {
    EXPECT_EQ((Fint(2.0) * Fint(3.0)).Raw(), 1536);
    // 200 x 200 needs more than 32 bits of raw product.
    EXPECT_EQ((Fint(200.0) * Fint(200.0)).Raw(), 40000 * 256);
    EXPECT_EQ((Fint(-300.0) * Fint(100.5)).Raw(), -30150 * 256);
    // Truncation toward zero.
    EXPECT_EQ((Fint::FromRaw(-3) * Fint::FromRaw(1)).Raw(), 0);
    // -300 / 256 is -1.17. An arithmetic right shift by 8 would round down and give -2.
    EXPECT_EQ((Fint::FromRaw(-300) * Fint::FromRaw(1)).Raw(), -1);
}

TEST(Fint, DivisionRoundsToNearest) {
    EXPECT_EQ((Fint(1.0) / Fint(3.0)).Raw(), 85);
    // 512 * 256 / 768 is 170.67, so truncation would give 170.
    EXPECT_EQ((Fint(2.0) / Fint(3.0)).Raw(), 171);
    EXPECT_EQ((Fint(-1.0) / Fint(3.0)).Raw(), -85);
    EXPECT_EQ((Fint(-2.0) / Fint(3.0)).Raw(), -171);
    EXPECT_EQ((Fint(1.0) / Fint()).Raw(), -1);
    // A quotient beyond 32 bits fails like a zero divisor.
    EXPECT_EQ((Fint::FromRaw(INT32_MAX) / Fint::FromRaw(1)).Raw(), -1);
    EXPECT_EQ(Fint::MulDiv(3, 1, 2), 2);
    EXPECT_EQ(Fint::MulDiv(-3, 1, 2), -2);
}

TEST(Fint, SumsWrapInsteadOfOverflowing) {
    EXPECT_EQ((Fint::FromRaw(INT32_MAX) + Fint::FromRaw(1)).Raw(), INT32_MIN);
    EXPECT_EQ((-Fint::FromRaw(5)).Raw(), -5);
    EXPECT_LT(Fint(-1.0), Fint(0.5));
}

TEST(Vectort, FloatOperations) {
    EXPECT_EQ(Vectort<float>().Length(), 0.0f);
    Vectort<float> v(3.0f, 4.0f, 12.0f);
    EXPECT_FLOAT_EQ(v.Length(), 13.0f);
    EXPECT_FLOAT_EQ(v.Dot({1.0f, 2.0f, 3.0f}), 47.0f);
    v /= 2.0f;
    EXPECT_EQ(v, Vectort<float>(1.5f, 2.0f, 6.0f));
    EXPECT_EQ(v.ToFint(), Vectort<Fint>(Fint::FromRaw(384), Fint::FromRaw(512), Fint::FromRaw(1536)));
    EXPECT_EQ(Vectort<float>().Normalized(), Vectort<float>());
}

TEST(Vectort, FixedPointScaleUsesTheFintProduct) {
    Vectort<Fint> v(Fint(200.0), Fint(-1.5), Fint(0.0));
    v *= Fint(200.0);
    EXPECT_EQ(v.x.Raw(), 40000 * 256);
    // -384 * 51200 / 256 is -76800, which is -300 in raw units.
    EXPECT_EQ(v.y.Raw(), -300 * 256);
    EXPECT_EQ((v - v), Vectort<Fint>());
}

}  // namespace
