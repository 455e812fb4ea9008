#pragma once

#include <QMouseEvent>
#include <QPoint>

#include <climits>
#include <cmath>

namespace VRO {

// A mouse event's position in whole view pixels: halves away from zero,
// clamped to the int range (a NaN gives 0).
inline QPoint eventPixel(const QMouseEvent *event)
{
    if (!event)
        return {};
    const auto round = [](double v) {
        const double r = std::round(v);
        if (r != r)
            return 0;
        if (!(r > double(INT_MIN)))
            return INT_MIN;
        if (!(r < double(INT_MAX)))
            return INT_MAX;
        return int(r);
    };
    return {round(event->position().x()), round(event->position().y())};
}

} // namespace VRO
