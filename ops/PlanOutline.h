#pragma once

#include <QPainterPath>
#include <QPointF>

namespace VRO {
class SceneObject2D;
}

namespace VRO::Ops {

// Qt's fuzzy equality of coordinates: absolute next to zero, else relative.
bool fuzzyCoordinateEqual(double a, double b);
bool fuzzyPointEqual(const QPointF &a, const QPointF &b);

// The shape's extrusion footprint in world plan coordinates as one closed
// subpath; empty when the footprint has fewer than three points.
QPainterPath worldFootprintPath(const SceneObject2D *shape, int segments);

} // namespace VRO::Ops
