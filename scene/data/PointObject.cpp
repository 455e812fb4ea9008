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

} // namespace VRO
