/*
 * Sets up an unbounded guide line, by default infinite along local x, and reports its origin as
 * both its bounds and its only key vertex.
 */
#include "scene/data/drawing/ConstructionLineObject.h"

namespace VRO {

ConstructionLineObject::ConstructionLineObject()
{
    addAttribute(&m_direction, QStringLiteral("Direction"));
    addAttribute(&m_infinite, QStringLiteral("Infinite"));
    m_label.setValue(QStringLiteral("Construction Line"));
    m_direction.setValue(glm::dvec3(1.0, 0.0, 0.0));
    m_infinite.setValue(true);
}

QString ConstructionLineObject::typeName() const
{
    return QStringLiteral("ConstructionLineObject");
}

QRectF ConstructionLineObject::worldBounds() const
{
    // Qt treats a rectangle of zero width and height as null, so QRectF::united ignores it.
    return QRectF(localToWorld(QPointF(0.0, 0.0)), QSizeF(0.0, 0.0));
}

QList<QPointF> ConstructionLineObject::keyVertices() const
{
    return {localToWorld(QPointF(0.0, 0.0))};
}

} // namespace VRO
