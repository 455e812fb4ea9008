/*
 * Implements the radius kind of dimension: it registers the arc point, the leader length and the
 * links to its child objects, and derives the radius from the arc point alone. No radius is
 * stored, so moving the arc point is enough to change it.
 */
#include "scene/data/DimensionRadiusObject.h"

#include "scene/data/TextObject.h"

#include <cmath>

namespace VRO {

DimensionRadiusObject::DimensionRadiusObject()
{
    addAttribute(&m_arcPoint, QStringLiteral("ArcPoint"));
    addAttribute(&m_leaderLength, QStringLiteral("LeaderLength"));
    addAttribute(&m_radialLine, QStringLiteral("RadialLine"));
    addAttribute(&m_leaderLine, QStringLiteral("LeaderLine"));
    addAttribute(&m_arrow, QStringLiteral("Arrow"));
    m_label.setValue(QStringLiteral("Radius Dimension"));
    addAttribute(&m_labelLink, QStringLiteral("Label"));
    m_textPrefix.setValue(QStringLiteral("R"));
}

QString DimensionRadiusObject::typeName() const
{
    return QStringLiteral("DimensionRadiusObject");
}

double DimensionRadiusObject::measuredValue() const
{
    // The centre is the local origin, so the radius is the length of the point in the xy plane. z
    // is ignored: (3, 4, 12) gives 5.
    const glm::dvec3 &p = m_arcPoint.value();
    return std::sqrt(p.x * p.x + p.y * p.y);
}

QString DimensionRadiusObject::measurementText() const
{
    return QString();
}

TextObject *DimensionRadiusObject::labelObject() const
{
    // Null when the link leads to no object or to one that is not a TextObject, so callers must
    // test the result.
    return qobject_cast<TextObject *>(m_labelLink.linkedObject());
}

void DimensionRadiusObject::regenerateChildren()
{
}

void DimensionRadiusObject::buildChildren(Document *document)
{
    Q_UNUSED(document);
}

} // namespace VRO
