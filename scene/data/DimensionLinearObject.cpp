/*
 * Holds the two measured points, the measuring angle and links to the parts of a linear dimension.
 * The measured value is worked out from the points on each call and is not cached, so it follows
 * changes to them at once.
 */
#include "scene/data/DimensionLinearObject.h"

#include "scene/data/TextObject.h"

#include <cmath>

namespace VRO {

DimensionLinearObject::DimensionLinearObject()
{
    addAttribute(&m_point1, QStringLiteral("Point1"));
    addAttribute(&m_point2, QStringLiteral("Point2"));
    addAttribute(&m_linePoint, QStringLiteral("LinePoint"));
    addAttribute(&m_dimLineAngle, QStringLiteral("DimLineAngle"));
    addAttribute(&m_extLine1, QStringLiteral("ExtLine1"));
    addAttribute(&m_extLine2, QStringLiteral("ExtLine2"));
    addAttribute(&m_dimLine, QStringLiteral("DimLine"));
    addAttribute(&m_arrow1, QStringLiteral("Arrow1"));
    addAttribute(&m_arrow2, QStringLiteral("Arrow2"));
    m_label.setValue(QStringLiteral("Linear Dimension"));
    // The name hash now leads to this link, while m_label stays reachable as a member and in the
    // attribute list.
    addAttribute(&m_labelLink, QStringLiteral("Label"));
}

QString DimensionLinearObject::typeName() const
{
    return QStringLiteral("DimensionLinearObject");
}

// Projects the vector between the points onto the measuring direction. From (0, 0) to (3, 4), an
// angle of 0 gives 3 and a quarter turn gives 4. The absolute value makes the order of the points
// irrelevant, and z is ignored. The direction comes from a virtual call, so a subclass can replace
// it.
double DimensionLinearObject::measuredValue() const
{
    const double t = measureDirectionLocal();
    const glm::dvec3 d = m_point2.value() - m_point1.value();
    return std::abs(std::cos(t) * d.x + std::sin(t) * d.y);
}

QString DimensionLinearObject::measurementText() const
{
    return QString();
}

// Null unless the link leads to a TextObject.
TextObject *DimensionLinearObject::labelObject() const
{
    return qobject_cast<TextObject *>(m_labelLink.linkedObject());
}

void DimensionLinearObject::regenerateChildren()
{
}

void DimensionLinearObject::buildChildren(Document *document)
{
    Q_UNUSED(document);
}

double DimensionLinearObject::measureDirectionLocal() const
{
    return m_dimLineAngle.value();
}

} // namespace VRO
