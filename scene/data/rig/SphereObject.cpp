/*
 * Gives a circle object the sphere's type name and default label.
 */
#include "scene/data/rig/SphereObject.h"

namespace VRO {

SphereObject::SphereObject()
{
    m_label.setValue(QStringLiteral("Sphere"));
}

QString SphereObject::typeName() const
{
    return QStringLiteral("SphereObject");
}

} // namespace VRO
