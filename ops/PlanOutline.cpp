/*
 * Compares plan coordinates with a rounding tolerance and turns a shape's local footprint into a
 * closed world path.
 */
#include "ops/PlanOutline.h"

#include "scene/data/drawing/SceneObject2D.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace VRO::Ops {

bool fuzzyCoordinateEqual(double a, double b)
{
    // Against zero the relative test below would accept nothing but an exact match.
    if (a == 0.0 || b == 0.0)
        return std::abs(a - b) <= 1e-12;
    // Around 1000 this allows a difference of about 1e-9.
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

bool fuzzyPointEqual(const QPointF &a, const QPointF &b)
{
    return fuzzyCoordinateEqual(a.x(), b.x()) && fuzzyCoordinateEqual(a.y(), b.y());
}

QPainterPath worldFootprintPath(const SceneObject2D *shape, int segments)
{
    QPainterPath path;
    const QList<QPointF> footprint = shape->extrusionFootprintLocal(segments);
    if (footprint.size() < 3)
        return path;
    QPolygonF polygon;
    polygon.reserve(footprint.size());
    for (const QPointF &p : footprint)
        polygon.append(shape->localToWorld(p));
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

} // namespace VRO::Ops
