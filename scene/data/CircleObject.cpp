/*
 * Registers the centre and radius by name and starts a new circle with its own label and a closed
 * appearance.
 */
#include "scene/data/CircleObject.h"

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

} // namespace VRO
