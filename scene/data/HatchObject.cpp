/*
 * Registers the point list and the loop sizes of a hatch and marks its appearance as closed.
 */
#include "scene/data/HatchObject.h"

namespace VRO {

HatchObject::HatchObject()
{
    addAttribute(&m_points, QStringLiteral("Points"));
    addAttribute(&m_loopSizes, QStringLiteral("LoopSizes"));
    m_label.setValue(QStringLiteral("Hatch"));
    m_appearance.isClosed.setValue(true);
}

QString HatchObject::typeName() const
{
    return QStringLiteral("HatchObject");
}

} // namespace VRO
