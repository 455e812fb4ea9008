#pragma once

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace VRO {

// A JSON number cut towards zero to a 64-bit integer. Catalogue and state files
// come from outside, so a value beyond the 64-bit range keeps to the nearest end
// instead of overflowing the conversion; anything that is not a number reads as 0.
inline qint64 truncatedInt64(const QJsonValue &value)
{
    const double d = value.toDouble(0.0);
    if (std::isnan(d))
        return 0;
    // 2^63 is exact as a double; every double below it converts without overflow.
    constexpr double kTop = 9223372036854775808.0;
    if (d >= kTop)
        return std::numeric_limits<qint64>::max();
    if (d <= -kTop)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(d));
}

} // namespace VRO
