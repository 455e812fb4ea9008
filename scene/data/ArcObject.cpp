/*
 * Registers an arc's geometry under the names the attribute container looks up, then sets starting
 * values on the new object.
 */
#include "scene/data/ArcObject.h"

namespace VRO {

ArcObject::ArcObject()
{
    addAttribute(&m_center, QStringLiteral("Center"));
    addAttribute(&m_radius, QStringLiteral("Radius"));
    addAttribute(&m_startAngle, QStringLiteral("StartAngle"));
    addAttribute(&m_endAngle, QStringLiteral("EndAngle"));
    addAttribute(&m_midParam, QStringLiteral("MidParam"));
    addAttribute(&m_fillMode, QStringLiteral("FillMode"));
    // Both m_label and m_appearance are inherited, so they already exist here.
    m_label.setValue(QStringLiteral("Arc"));
    m_midParam.setValue(0.5);
    m_fillMode.setValue(1);
    m_appearance.isClosed.setValue(true);
}

QString ArcObject::typeName() const
{
    return QStringLiteral("ArcObject");
}

} // namespace VRO
