#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

#include <cmath>

namespace VRO {

// The grey checkerboard of 5-px cells behind translucent colour previews,
// laid from the rectangle's top-left corner and clipped to it.
inline void drawCheckerboard(QPainter &painter, const QRectF &rect)
{
    if (!(rect.height() > 0) || !(rect.width() > 0))
        return;
    painter.save();
    painter.setClipRect(rect);
    const int columns = int(std::ceil(rect.width() / 5.0));
    const int rows = int(std::ceil(rect.height() / 5.0));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            painter.fillRect(QRectF(rect.x() + c * 5, rect.y() + r * 5, 5, 5),
                             (r + c) % 2 == 0 ? QColor(160, 160, 160) : QColor(120, 120, 120));
    painter.restore();
}

} // namespace VRO
