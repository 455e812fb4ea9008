/*
 * Implements a scene object that occupies a single local point, mapped to world space for its
 * bounds and sole key vertex, with the marker size as an editable length.
 */
#include "scene/data/PointObject.h"

namespace VRO {

PointObject::PointObject()
{
    addAttribute(&m_markerSize, QStringLiteral("MarkerSize"));
    m_label.setValue(QStringLiteral("Point"));
    m_markerSize.setValue(250.0);
}

QString PointObject::typeName() const
{
    return QStringLiteral("PointObject");
}

QList<EditableAttribute> PointObject::editableAttributes() const
{
    EditableAttribute size;
    size.label = QStringLiteral("Marker Size");
    size.attribute = const_cast<AttributeFloat *>(&m_markerSize);
    size.hint = EditorHint::Length;
    return {size};
}

QRectF PointObject::worldBounds() const
{
    const QPointF centre = localToWorld(QPointF(0.0, 0.0));
    const double side = markerSize();
    // The square is centred on the point: size 250 at (1000, 500) gives x 875, y 375. normalized()
    // turns a negative size into a positive extent.
    return QRectF(centre.x() - side / 2.0, centre.y() - side / 2.0, side, side).normalized();
}

QList<QPointF> PointObject::keyVertices() const
{
    return {localToWorld(QPointF(0.0, 0.0))};
}

} // namespace VRO
