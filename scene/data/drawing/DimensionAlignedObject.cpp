/*
 * Replaces the stored angle of the linear dimension with the direction from point 1 to point 2, so
 * the inherited measurement becomes their full plan distance.
 */
#include "scene/data/drawing/DimensionAlignedObject.h"

#include <cmath>

namespace VRO {

DimensionAlignedObject::DimensionAlignedObject()
{
    m_label.setValue(QStringLiteral("Aligned Dimension"));
}

QString DimensionAlignedObject::typeName() const
{
    return QStringLiteral("DimensionAlignedObject");
}

double DimensionAlignedObject::measureDirectionLocal() const
{
    const glm::dvec3 d = m_point2.value() - m_point1.value();
    // Coincident points give 0.
    return std::atan2(d.y, d.x);
}

} // namespace VRO
