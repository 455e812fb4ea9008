#pragma once

#include <algorithm>
#include <cmath>

namespace VRO {

// Relative equality of settings values: |a - b| * 1e12 <= min(|a|, |b|),
// so nothing but zero equals zero. Setters use it to skip non-changes.
inline bool fuzzyEqual(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

} // namespace VRO
