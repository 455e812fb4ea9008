/*
 * Registers links to the plan symbol and to four separate meshes, and resolves the plan link on
 * request.
 */
#include "scene/data/StageObject.h"

#include "scene/data/EquipmentObject.h"

namespace VRO {

StageObject::StageObject()
{
    addAttribute(&m_planObject, QStringLiteral("PlanObject"));
    addAttribute(&m_deckMesh, QStringLiteral("DeckMesh"));
    addAttribute(&m_legsMesh, QStringLiteral("LegsMesh"));
    addAttribute(&m_railingMesh, QStringLiteral("RailingMesh"));
    addAttribute(&m_facadeMesh, QStringLiteral("FacadeMesh"));
}

QString StageObject::typeName() const
{
    return QStringLiteral("StageObject");
}

void StageObject::regenerateGeometry()
{
}

EquipmentObject *StageObject::plan() const
{
    // The cast gives null when the link resolves to nothing or to an object of another type, so
    // callers must check.
    return qobject_cast<EquipmentObject *>(m_planObject.linkedObject());
}

} // namespace VRO
