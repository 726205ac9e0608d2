// Three-component vectors: fixed-point for positions and offsets
// (Vectort<Fint>), float and double for velocities and directions.
#pragma once

#include <cmath>
#include <concepts>

#include "shell/fint.h"

template <class T>
struct Vectort {
    T x{}, y{}, z{};

    constexpr Vectort() = default;
    constexpr Vectort(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    // Component i: 0 x, 1 y, 2 z.
    constexpr T& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr const T& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr Vectort& operator+=(const Vectort& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vectort& operator-=(const Vectort& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vectort& operator*=(T s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr Vectort& operator/=(T s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    friend constexpr Vectort operator+(Vectort a, const Vectort& b) { return a += b; }
    friend constexpr Vectort operator-(Vectort a, const Vectort& b) { return a -= b; }
    friend constexpr Vectort operator*(Vectort a, T s) { return a *= s; }
    constexpr Vectort operator-() const { return {-x, -y, -z}; }
    friend constexpr bool operator==(const Vectort&, const Vectort&) = default;

    // x x' + (y y' + z z')
    constexpr T Dot(const Vectort& o) const requires std::floating_point<T> { return x * o.x + (y * o.y + z * o.z); }
    T Length() const requires std::floating_point<T> {
        T sum = x * x + y * y + z * z;
        return sum != T(0) ? std::sqrt(sum) : T(0);
    }
    // Divided by its length; a zero vector stays zero.
    Vectort Normalized() const requires std::floating_point<T> {
        T length = Length();
        return length != T(0) ? Vectort(x / length, y / length, z / length) : *this;
    }

    // Units to fixed point (x 256, rounded half away from zero).
    constexpr Vectort<Fint> ToFint() const requires std::floating_point<T> { return {Fint(x), Fint(y), Fint(z)}; }
    // Fixed point to units: each raw value / 256.
    constexpr Vectort<float> ToFloat() const requires std::same_as<T, Fint> {
        return {x.Float(), y.Float(), z.Float()};
    }
    constexpr Vectort<double> ToDouble() const requires std::same_as<T, Fint> {
        return {x.Double(), y.Double(), z.Double()};
    }
};

static_assert(sizeof(Vectort<Fint>) == 12 && sizeof(Vectort<float>) == 12 && sizeof(Vectort<double>) == 24);
