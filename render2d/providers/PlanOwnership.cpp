/*
 * Answers whether something above the object already draws its plan, by climbing one parent link
 * at a time until a level decides or the parents run out.
 */
#include "render2d/providers/PlanOwnership.h"

#include "scene/data/document/CompositeObject.h"
#include "scene/data/drawing/SceneObject2D.h"

namespace VRO {

bool compositeOwns2DRep(const SceneObject *object)
{
    if (!object)
        return false;
    const DocumentObject *current = object;
    // The cap also ends the walk on a cycle of parent links, with the answer false.
    for (int level = 0; level < 16; ++level) {
        const auto *scene = qobject_cast<const SceneObject *>(current);
        if (!scene)
            return false;
        const DocumentObject *parent = scene->parentGroupLink().linkedObject();
        if (!parent)
            return false;
        if (qobject_cast<const CompositeObject *>(parent))
            return true;
        const auto *group = qobject_cast<const SceneGroup *>(parent);
        if (!group)
            return true;
        // No member is exempt, so a 2D object is itself enough when its own group lists it.
        for (const DocumentObject *member : group->childrenLink().linkedObjects()) {
            if (qobject_cast<const SceneObject2D *>(member))
                return true;
        }
        current = parent;
    }
    return false;
}

} // namespace VRO
