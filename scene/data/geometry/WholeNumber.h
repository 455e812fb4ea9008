#pragma once

#include <cmath>
#include <type_traits>

namespace VRO {

// A value that came from a document as a whole number. Files may hold NaN,
// infinities or values beyond any integer, and converting those is undefined
// behaviour: a non-finite value gives `fallback`, a finite one is rounded as
// asked and held to [lo, hi].
enum class Rounding { Down, Up, Nearest, TowardZero };

template <typename Int>
Int wholeNumber(double value, Rounding rounding, Int lo, Int hi, Int fallback)
{
    static_assert(std::is_integral_v<Int>);
    if (!std::isfinite(value))
        return fallback;
    double r = value;
    switch (rounding) {
    case Rounding::Down:
        r = std::floor(value);
        break;
    case Rounding::Up:
        r = std::ceil(value);
        break;
    case Rounding::Nearest:
        r = std::round(value);
        break;
    case Rounding::TowardZero:
        r = std::trunc(value);
        break;
    }
    // double(hi) may round up past hi (a 64-bit maximum becomes 2^63), so
    // the bound is taken before the conversion, never after.
    if (r <= double(lo))
        return lo;
    if (r >= double(hi))
        return hi;
    return Int(r);
}

} // namespace VRO
