/*
 * Registers the fit points and the two end tangent vectors as separate attributes, and labels new
 * objects "Spline".
 */
#include "scene/data/SplineObject.h"

namespace VRO {

SplineObject::SplineObject()
{
    addAttribute(&m_fitPts, QStringLiteral("FitPts"));
    addAttribute(&m_begTanVec, QStringLiteral("BegTanVec"));
    addAttribute(&m_endTanVec, QStringLiteral("EndTanVec"));
    m_label.setValue(QStringLiteral("Spline"));
}

QString SplineObject::typeName() const
{
    return QStringLiteral("SplineObject");
}

} // namespace VRO
