#pragma once

#include <cmath>
#include <cstdint>

namespace orvenna {

// b > a ? a : b: for equal values (and when b is NaN) the result is b.
inline double minimum(double a, double b) { return b > a ? a : b; }
// a > b ? a : b: for equal values (and when a is NaN) the result is b.
inline double maximum(double a, double b) { return a > b ? a : b; }
inline std::int32_t minimum(std::int32_t a, std::int32_t b) { return b > a ? a : b; }
inline std::int32_t maximum(std::int32_t a, std::int32_t b) { return a > b ? a : b; }

inline double absolute(double a) { return a >= 0 ? a : -a; }

// Truncation toward zero into a 32-bit signed integer. Values that do not fit
// (and NaN) give INT32_MIN, the answer of the x86 conversion instruction, so the
// result is defined and the same on every platform.
inline std::int32_t truncToInt32(double a) {
    if (!(a > -2147483649.0 && a < 2147483648.0)) return INT32_MIN;
    return static_cast<std::int32_t>(a);
}

// Rounds half away from zero: a < 0 gives -trunc(0.5 - a), otherwise trunc(a + 0.5).
inline std::int32_t roundToInt(double a) {
    if (a < 0) {
        const std::int32_t t = truncToInt32(0.5 - a);
        return t == INT32_MIN ? INT32_MIN : -t;
    }
    return truncToInt32(a + 0.5);
}

} // namespace orvenna
