/*
 * Creates three document objects of one type, a plan symbol, a body and the hoist that pairs them,
 * and hands back the hoist.
 */
#include "ops/defaults/HoistBuilder.h"

#include "ops/defaults/ToolDefaults.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/SceneObject3D.h"

namespace VRO {

HoistObject *buildHoist(Document *document, ObjectType *type, const glm::dvec3 &position, double chainDrop)
{
    if (!document || !type)
        return nullptr;
    auto *plan = document->addObject<EquipmentObject>(nullptr, type);
    plan->setLabel(QStringLiteral("Hoist"));
    plan->applySchemaFromType(type);
    // The same drop fills both fields, so drop and chain length start out equal.
    plan->setSchemaFloat(QStringLiteral("chainDrop"), chainDrop);
    plan->setSchemaFloat(QStringLiteral("chainLength"), chainDrop);
    plan->setSchemaFloat(QStringLiteral("insertHeight"), position.z);
    // With false the symbol keeps its own closed flag.
    applyToolDefaults(plan, false);

    auto *body = document->addObject<SceneObject3D>(nullptr, type);
    auto *hoist = document->addObject<HoistObject>(nullptr, type);
    hoist->setLabel(QStringLiteral("Hoist"));
    hoist->setLocation(position);
    // The pair is set before the mesh is regenerated.
    hoist->setPair(plan, body);
    hoist->regenerateMesh();
    return hoist;
}

} // namespace VRO
