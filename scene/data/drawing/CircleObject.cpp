/*
 * Describes a circle by its radius alone, centred on the local origin. Bounds and footprint go
 * through the shared ellipse helpers with two equal radii, and four grips on the axes let the user
 * change the radius.
 */
#include "scene/data/drawing/CircleObject.h"

#include "scene/data/drawing/PlanShapeHelpers.h"
#include "scene/data/geometry/PlanFrame.h"

#include <algorithm>
#include <cmath>

namespace VRO {

CircleObject::CircleObject()
{
    addAttribute(&m_center, QStringLiteral("Center"));
    addAttribute(&m_radius, QStringLiteral("Radius"));
    m_label.setValue(QStringLiteral("Circle"));
    m_appearance.isClosed.setValue(true);
}

QString CircleObject::typeName() const
{
    return QStringLiteral("CircleObject");
}

QRectF CircleObject::worldBounds() const
{
    // An unevenly scaled circle is drawn as an ellipse; when it is also turned,
    // the box of the scaled radii alone would cut it off.
    const double r = radius();
    return ellipseWorldBounds(PlanFrame(*this), r, r);
}

QList<QPointF> CircleObject::keyVertices() const
{
    return {localToWorld(QPointF(0.0, 0.0))};
}

QList<QPointF> CircleObject::extrusionFootprintLocal(int segments) const
{
    const double r = radius();
    return ellipseFootprintLocal(r, r, segments);
}

QList<SceneObject2D::EditHandle> CircleObject::editHandles() const
{
    const double r = radius();
    return {{0, QPointF(r, 0.0), false}, {1, QPointF(0.0, -r), false}, {2, QPointF(-r, 0.0), false},
            {3, QPointF(0.0, r), false}};
}

// The four grips act alike: the new radius is the cursor's distance from the centre, and its
// direction is dropped. Dragging grip 0 to (3, 4) gives radius 5 and the grip then sits at (5, 0).
// The negated comparison also turns away NaN.
bool CircleObject::moveEditVertex(int index, const QPointF &local)
{
    if (index < 0 || index > 3)
        return false;
    const double r = std::hypot(local.x(), local.y());
    if (!(r >= 1e-6) || !std::isfinite(r))
        return false;
    m_radius.setValue(r);
    return true;
}

} // namespace VRO
