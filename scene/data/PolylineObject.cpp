/*
 * Registers the vertex and bulge lists as two separate named attributes and labels new objects
 * "Polyline".
 */
#include "scene/data/PolylineObject.h"

namespace VRO {

PolylineObject::PolylineObject()
{
    addAttribute(&m_points, QStringLiteral("Points"));
    addAttribute(&m_bulges, QStringLiteral("Bulges"));
    m_label.setValue(QStringLiteral("Polyline"));
}

QString PolylineObject::typeName() const
{
    return QStringLiteral("PolylineObject");
}

} // namespace VRO
