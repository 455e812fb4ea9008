/*
 * Implements a marker whose position is the local origin. Only that position goes through
 * localToWorld(); the marker size enters the bounds unchanged.
 */
#include "scene/data/drawing/PointObject.h"

#include "scene/data/document/EditableRows.h"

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
    QList<EditableAttribute> rows;
    const EditableRowAppender row(rows);
    row("Marker Size", m_markerSize, EditorHint::Length);
    return rows;
}

QRectF PointObject::worldBounds() const
{
    const QPointF centre = localToWorld(QPointF(0.0, 0.0));
    const double side = markerSize();
    // normalized() turns a negative size into a regular rectangle: side -10 around (0, 0) still
    // spans -5 to 5.
    return QRectF(centre.x() - side / 2.0, centre.y() - side / 2.0, side, side).normalized();
}

QList<QPointF> PointObject::keyVertices() const
{
    return {localToWorld(QPointF(0.0, 0.0))};
}

} // namespace VRO
