// The two fixed-point primitives of the edge and gradient arithmetic.
// Positions are in 1/32 (27.5), slopes and stepped values in 16.16.
#pragma once

#include <cstdint>

// (a x b) >> 5 on the 64-bit product, arithmetic shift, low 32 bits: a 1/32
// distance times a 16.16 slope gives a 16.16 value. -1 x 1 gives -1.
inline int32_t FixMul5(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>((int64_t{a} * b) >> 5)));
}

namespace raster_detail {

// The wide forms the walks use: positions, slopes and areas keep 64 bits.
inline int64_t FixMul5Wide(int64_t a, int64_t b) { return (a * b) >> 5; }

// FixCrossDiv with 64-bit terms (each within 2^60) and divisor.
inline int32_t FixCrossDivWide(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e) {
    if (e == 0) return 0;
    // The walks' terms fit 64 bits all through; the 128-bit division is the
    // slow path for anything wider.
    int64_t cd, ab, difference, shifted;
    if (!__builtin_mul_overflow(c, d, &cd) && !__builtin_mul_overflow(a, b, &ab) &&
        !__builtin_sub_overflow(cd, ab, &difference) && !__builtin_mul_overflow(difference, int64_t{2048}, &shifted) &&
        !(shifted == INT64_MIN && e == -1)) {
        int64_t quotient = shifted / e;
        if (quotient > INT32_MAX) return INT32_MAX;
        if (quotient < INT32_MIN) return INT32_MIN;
        return static_cast<int32_t>(quotient);
    }
    __int128 numerator = (static_cast<__int128>(c) * d - static_cast<__int128>(a) * b) * 2048;
    __int128 quotient = numerator / e;
    if (quotient > INT32_MAX) return INT32_MAX;
    if (quotient < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(quotient);
}

}  // namespace raster_detail

// ((c x d - a x b) << 11) / e, truncated toward zero: with differences in
// 1/32 units and e an area term, a 16.16 gradient. A zero divisor gives 0 and
// a quotient beyond 32 bits saturates, so no input traps.
inline int32_t FixCrossDiv(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    return raster_detail::FixCrossDivWide(a, b, c, d, e);
}
