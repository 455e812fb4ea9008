/*
 * Describes an ellipse by two semi-axes and gives its bounds, footprint and four drag handles.
 * Bounds and footprint come from the shared plan shape helpers. The handle indices returned by
 * editHandles are the ones moveEditVertex accepts, so the two must change together.
 */
#include "scene/data/drawing/EllipseObject.h"

#include "scene/data/drawing/PlanShapeHelpers.h"
#include "scene/data/geometry/PlanFrame.h"

#include <algorithm>
#include <cmath>

namespace VRO {

EllipseObject::EllipseObject()
{
    addAttribute(&m_semiMajor, QStringLiteral("Semi-Major"));
    addAttribute(&m_semiMinor, QStringLiteral("Semi-Minor"));
    m_label.setValue(QStringLiteral("Ellipse"));
    m_appearance.isClosed.setValue(true);
}

QString EllipseObject::typeName() const
{
    return QStringLiteral("EllipseObject");
}

QRectF EllipseObject::worldBounds() const
{
    return ellipseWorldBounds(PlanFrame(*this), semiMajor(), semiMinor());
}

QList<QPointF> EllipseObject::keyVertices() const
{
    return {localToWorld(QPointF(0.0, 0.0))};
}

QList<QPointF> EllipseObject::extrusionFootprintLocal(int segments) const
{
    return ellipseFootprintLocal(semiMajor(), semiMinor(), segments);
}

QList<SceneObject2D::EditHandle> EllipseObject::editHandles() const
{
    const double a = semiMajor(), b = semiMinor();
    // Indices 0 and 1 lie on local x, 2 and 3 on local y.
    return {{0, QPointF(a, 0.0), false}, {1, QPointF(-a, 0.0), false}, {2, QPointF(0.0, b), false},
            {3, QPointF(0.0, -b), false}};
}

bool EllipseObject::moveEditVertex(int index, const QPointF &local)
{
    if (index < 0 || index > 3)
        return false;
    // The absolute value lets either handle of a pair set the same axis: dragging handle 1 to
    // (-300, 40) gives a semi-major of 300.
    const double length = index < 2 ? std::fabs(local.x()) : std::fabs(local.y());
    // Written as a negated comparison so that NaN is rejected too.
    if (!(length >= 1e-6) || !std::isfinite(length))
        return false;
    if (index < 2)
        m_semiMajor.setValue(length);
    else
        m_semiMinor.setValue(length);
    return true;
}

} // namespace VRO
