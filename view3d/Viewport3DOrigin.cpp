/*
 * Serves the Set Origin tool in the 3D view: it reports and switches the tool's mode and sets an
 * origin to a preset point of the object's world box. A preset runs from the single selected
 * object through its mesh bounds to the tool, which gets the point and the document, and then a
 * rebuild is scheduled. With another tool active the mode reads 0, and mode changes and presets do
 * nothing.
 */
#include "view3d/Viewport3D.h"

#include "scene/data/document/SceneGroup.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tools/DesignerTools.h"

#include <QSet>

#include <vector>

namespace VRO {

bool Viewport3D::originToolActive() const
{
    return qobject_cast<SetOriginTool *>(m_activeTool) != nullptr;
}

int Viewport3D::originModeInt() const
{
    auto *tool = qobject_cast<SetOriginTool *>(m_activeTool);
    return tool && tool->originMode == 1 ? 1 : 0;
}

void Viewport3D::setOriginMode(int mode)
{
    auto *tool = qobject_cast<SetOriginTool *>(m_activeTool);
    if (!tool)
        return;
    // Any value other than 1 is stored as 0, and the signal goes out even when the mode stays the
    // same.
    tool->originMode = mode == 1 ? 1 : 0;
    emit originStateChanged();
}

SceneObject *Viewport3D::currentOriginTarget() const
{
    if (!m_sourceEdit.selectedObjects)
        return nullptr;
    const QList<DocumentObject *> selected = m_sourceEdit.selectedObjects();
    // Two or more selected objects give no target, and neither does a single one that is no
    // SceneObject.
    return selected.size() == 1 ? qobject_cast<SceneObject *>(selected.first()) : nullptr;
}

// Walks the object and, through groups, its members with an explicit stack, joining the world
// points of what it finds. When nothing adds a point it returns false and leaves min and max as
// they were.
bool Viewport3D::worldMeshBounds(SceneObject *object, glm::dvec3 &min, glm::dvec3 &max) const
{
    bool any = false;
    glm::dvec3 lo(0.0), hi(0.0);
    const auto include = [&](const glm::dvec3 &p) {
        // The first point replaces the zero start; otherwise the box would always stretch to the
        // document's origin.
        lo = any ? glm::min(lo, p) : p;
        hi = any ? glm::max(hi, p) : p;
        any = true;
    };
    std::vector<SceneObject *> stack;
    if (object)
        stack.push_back(object);
    // A group that lists itself or an ancestor is walked once.
    QSet<const SceneObject *> seen;
    while (!stack.empty()) {
        SceneObject *at = stack.back();
        stack.pop_back();
        if (seen.contains(at))
            continue;
        seen.insert(at);
        if (auto *group = qobject_cast<SceneGroup *>(at)) {
            for (DocumentObject *member : group->childrenLink().linkedObjects())
                if (auto *scene = qobject_cast<SceneObject *>(member))
                    stack.push_back(scene);
            // A group adds no points of its own, only those of its members.
            continue;
        }
        auto *mesh = qobject_cast<SceneObject3D *>(at);
        if (!mesh)
            continue;
        if (!mesh->meshVertices().empty()) {
            const glm::dmat4 world = mesh->worldMatrix();
            // The pivot comes off before the world matrix applies: a vertex equal to the pivot
            // offset lands exactly on the matrix's translation.
            for (const glm::dvec3 &v : mesh->meshVertices())
                include(glm::dvec3(world * glm::dvec4(v - mesh->pivotOffset(), 1.0)));
            continue;
        }
        // An imported model: the boxes the scene reported for it.
        for (const MeshPickBox &box : m_meshPickBoxes)
            if (box.id == mesh->id()) {
                // The loop goes on after a match, so a model with several boxes gets the box
                // around all of them.
                include(box.min);
                include(box.max);
            }
    }
    if (!any)
        return false;
    min = lo;
    max = hi;
    return true;
}

void Viewport3D::applyOriginPreset(int preset)
{
    auto *tool = qobject_cast<SetOriginTool *>(m_activeTool);
    SceneObject *target = tool && m_document ? currentOriginTarget() : nullptr;
    glm::dvec3 min(0.0), max(0.0);
    if (!target || !worldMeshBounds(target, min, max))
        return;
    const glm::dvec3 c = (min + max) / 2.0;
    glm::dvec3 point = c;
    // For a box from (0, 0, 0) to (200, 100, 50), preset 1 gives the bottom centre (100, 50, 0), 2
    // the top centre (100, 50, 50), 3 and 4 the lowest and highest corners, and any other value
    // the centre (100, 50, 25).
    switch (preset) {
    case 1:
        point = {c.x, c.y, min.z};
        break;
    case 2:
        point = {c.x, c.y, max.z};
        break;
    case 3:
        point = min;
        break;
    case 4:
        point = max;
        break;
    default:
        break;
    }
    tool->applyOriginAtWorldPoint(target, point, m_document);
    scheduleRebuild();
}

} // namespace VRO
