/*
 * Registers three attributes under their document names and reports the type name; the code here
 * computes nothing from their values.
 */
#include "scene/data/organisation/ProceduralActor.h"

namespace VRO {

ProceduralActor::ProceduralActor()
{
    addAttribute(&m_defName, QStringLiteral("DefName"));
    addAttribute(&m_geometryType, QStringLiteral("GeometryType"));
    addAttribute(&m_geometryParams, QStringLiteral("GeometryParams"));
}

QString ProceduralActor::typeName() const
{
    return QStringLiteral("ProceduralActor");
}

} // namespace VRO
