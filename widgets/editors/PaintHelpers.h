#pragma once

// Drawing pieces shared by the self-drawn colour widgets.

#include "widgets/theme/ThemeManager.h"

#include <QColor>
#include <QPainter>
#include <QRectF>

#include <cmath>

namespace VRO {

inline int roundHalfAway(double v)
{
    return int(std::lround(v));
}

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

// A 1-px pen in the theme's border colour.
inline QPen outlinePen()
{
    QPen pen(ThemeManager::instance().palette().border, 1);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    return pen;
}

inline void drawOutline(QPainter &painter, const QRectF &rect)
{
    painter.setPen(outlinePen());
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

inline void drawBarMarker(QPainter &painter, const QRectF &rect)
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(rect, 2, 2);
}

// Black and white rings: visible on any colour.
inline void drawMarker(QPainter &painter, const QPointF &centre)
{
    painter.setBrush(Qt::NoBrush);
    QPen outer(Qt::black, 3);
    outer.setCapStyle(Qt::SquareCap);
    outer.setJoinStyle(Qt::BevelJoin);
    painter.setPen(outer);
    painter.drawEllipse(QRectF(centre.x() - 5.5, centre.y() - 5.5, 11, 11));
    QPen inner(Qt::white, 1.5);
    inner.setCapStyle(Qt::SquareCap);
    inner.setJoinStyle(Qt::BevelJoin);
    painter.setPen(inner);
    painter.drawEllipse(QRectF(centre.x() - 5, centre.y() - 5, 10, 10));
}

} // namespace VRO
