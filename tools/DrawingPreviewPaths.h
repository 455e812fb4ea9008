#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>

namespace VRO {

// The fit spline through the points as a path of cubic spans, free end
// tangents; empty for fewer than two distinct points.
QPainterPath fitSplinePath(const QList<QPointF> &points, bool closed);

// An arc of the circle (centre, radius) from angle s sweeping (e − s),
// radians counter-clockwise on screen.
QPainterPath circularArcPath(const QPointF &centre, double radius, double s, double e);

// The rectangle spanned by two corners, normalised.
QRectF spannedRect(const QPointF &a, const QPointF &b);

// Angle of q seen from o on screen (Y down), brought into [0, 2π).
double screenAngle(const QPointF &o, const QPointF &q);

// −1 for a negative value, else +1.
inline double signOf(double v)
{
    return v < 0.0 ? -1.0 : 1.0;
}

} // namespace VRO
