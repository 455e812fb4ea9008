/*
 * Registers the two corners as attributes and marks the shared appearance as closed, so a new
 * rectangle starts as a closed outline.
 */
#include "scene/data/RectangleObject.h"

namespace VRO {

RectangleObject::RectangleObject()
{
    addAttribute(&m_corner1, QStringLiteral("Corner1"));
    addAttribute(&m_corner2, QStringLiteral("Corner2"));
    m_label.setValue(QStringLiteral("Rectangle"));
    m_appearance.isClosed.setValue(true);
}

QString RectangleObject::typeName() const
{
    return QStringLiteral("RectangleObject");
}

} // namespace VRO
