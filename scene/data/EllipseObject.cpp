/*
 * Stores an ellipse as two semi-axis lengths and marks its appearance as closed, since the outline
 * has no ends.
 */
#include "scene/data/EllipseObject.h"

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

} // namespace VRO
