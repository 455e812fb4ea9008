/*
 * Keeps a line as two registered end points, with "Line" as its starting label.
 */
#include "scene/data/LineObject.h"

namespace VRO {

LineObject::LineObject()
{
    addAttribute(&m_startPoint, QStringLiteral("StartPoint"));
    addAttribute(&m_endPoint, QStringLiteral("EndPoint"));
    m_label.setValue(QStringLiteral("Line"));
}

QString LineObject::typeName() const
{
    return QStringLiteral("LineObject");
}

} // namespace VRO
