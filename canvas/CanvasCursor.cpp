/*
 * Rounds a pointer position to whole pixels, halves going away from zero: 2.5 becomes 3 and -2.5
 * becomes -3.
 */
#include "canvas/CanvasCursor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VRO {

QPoint CanvasCursor::pixelOf(const QPointF &at)
{
    auto clampRound = [](double v) {
        // Clamped while still a double, since converting an out-of-range double to int is
        // undefined.
        const double r = std::round(v);
        return int(std::clamp(r, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
    };
    return QPoint(clampRound(at.x()), clampRound(at.y()));
}

} // namespace VRO
