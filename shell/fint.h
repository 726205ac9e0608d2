// Fixed-point world coordinates: 24 integer and 8 fraction bits, so a
// position keeps the same 1/256-unit precision anywhere in the theatre.
#pragma once

#include <compare>
#include <cstdint>

class Fint {
public:
    static constexpr int32_t kOne = 256;  // raw value of one world unit

    constexpr Fint() = default;
    // value x 256, rounded half away from zero (a float argument is scaled
    // in single precision).
    constexpr Fint(float value) : raw_(RoundToRaw(value * 256.0f)) {}
    constexpr Fint(double value) : raw_(RoundToRaw(value * 256.0)) {}
    // Whole numbers are ambiguous (units or raw?): say which.
    Fint(int) = delete;

    static constexpr Fint FromRaw(int32_t raw) {
        Fint f;
        f.raw_ = raw;
        return f;
    }
    static constexpr Fint FromUnits(int32_t units) { return FromRaw(units * kOne); }

    constexpr int32_t Raw() const { return raw_; }
    constexpr void SetRaw(int32_t raw) { raw_ = raw; }
    // Whole units, rounded toward minus infinity (raw >> 8).
    constexpr int32_t Units() const { return raw_ >> 8; }
    constexpr float Float() const { return static_cast<float>(raw_) * (1.0f / 256.0f); }
    constexpr double Double() const { return static_cast<double>(raw_) / 256.0; }
    constexpr explicit operator float() const { return Float(); }
    constexpr explicit operator double() const { return Double(); }

    // Sums wrap like the 32-bit registers they came from instead of being
    // undefined.
    constexpr Fint& operator+=(Fint o) {
        raw_ = Wrap(static_cast<uint32_t>(raw_) + static_cast<uint32_t>(o.raw_));
        return *this;
    }
    constexpr Fint& operator-=(Fint o) {
        raw_ = Wrap(static_cast<uint32_t>(raw_) - static_cast<uint32_t>(o.raw_));
        return *this;
    }
    // Product of the raw values in 64 bits, scaled back and truncated toward
    // zero.
    constexpr Fint& operator*=(Fint o) {
        raw_ = static_cast<int32_t>(int64_t{raw_} * o.raw_ / kOne);
        return *this;
    }
    // raw x 256 / divisor, rounded to nearest; -1 for a zero divisor or a
    // quotient outside 32 bits.
    constexpr Fint& operator/=(Fint o) {
        raw_ = MulDiv(raw_, kOne, o.raw_);
        return *this;
    }

    friend constexpr Fint operator+(Fint a, Fint b) { return a += b; }
    friend constexpr Fint operator-(Fint a, Fint b) { return a -= b; }
    friend constexpr Fint operator*(Fint a, Fint b) { return a *= b; }
    friend constexpr Fint operator/(Fint a, Fint b) { return a /= b; }
    constexpr Fint operator-() const { return FromRaw(Wrap(0u - static_cast<uint32_t>(raw_))); }

    friend constexpr bool operator==(Fint a, Fint b) = default;
    friend constexpr auto operator<=>(Fint a, Fint b) = default;

    // number x multiplier / divisor with a 64-bit intermediate, rounded half
    // away from zero; -1 when the divisor is 0 or the result leaves 32 bits.
    static constexpr int32_t MulDiv(int32_t number, int32_t multiplier, int32_t divisor) {
        if (divisor == 0) return -1;
        int64_t product = int64_t{number} * multiplier;
        uint64_t p = product < 0 ? 0 - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
        uint64_t d = divisor < 0 ? 0 - static_cast<uint64_t>(int64_t{divisor}) : static_cast<uint64_t>(divisor);
        uint64_t q = (p + d / 2) / d;
        bool negative = (product < 0) != (divisor < 0);
        if (q > (negative ? uint64_t{1} << 31 : uint64_t{INT32_MAX})) return -1;
        return negative ? static_cast<int32_t>(0 - q) : static_cast<int32_t>(q);
    }

private:
    // Values beyond the raw range saturate and NaN gives 0: floats read
    // from data files may hold anything.
    template <class F>
    static constexpr int32_t RoundToRaw(F scaled) {
        const F rounded = scaled > 0 ? scaled + F(0.5) : scaled - F(0.5);
        if (rounded != rounded) return 0;
        if (rounded >= F(2147483648.0)) return INT32_MAX;
        if (rounded <= F(-2147483648.0)) return INT32_MIN;
        return static_cast<int32_t>(rounded);
    }
    static constexpr int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

    int32_t raw_ = 0;
};

static_assert(sizeof(Fint) == 4);
