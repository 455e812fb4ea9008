/*
 * Moves the origin of the single selected object, either to a point clicked in the 3D view or to a
 * preset point of its bounds. The mode is stored on the host's active SetOriginTool, which is
 * looked up afresh on each call, so the calls that change something do nothing while another tool
 * is active. pick() either changes the selection or finds a point on the target, snaps it to a
 * vertex and applies it; applyPreset() takes its point from worldMeshBounds(). Both report an
 * applied origin through documentEdited().
 */
#include "view3d/OriginTool.h"

#include "scene/data/document/SceneGroup.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tools/DesignerTools.h"
#include "view3d/PickService.h"
#include "view3d/Viewport3DPick.h"

#include <QSet>

#include <cmath>

#include <vector>

namespace VRO {

OriginTool::OriginTool(OriginHost &host, const PickSource &source, const PickService &pick)
    : m_host(host)
    , m_source(source)
    , m_pick(pick)
{
}

bool OriginTool::active() const
{
    return qobject_cast<SetOriginTool *>(m_host.activeTool()) != nullptr;
}

// Reads as 0 without the tool, and for any stored value other than 1.
int OriginTool::mode() const
{
    auto *tool = qobject_cast<SetOriginTool *>(m_host.activeTool());
    return tool && tool->originMode == 1 ? 1 : 0;
}

void OriginTool::setMode(int mode)
{
    auto *tool = qobject_cast<SetOriginTool *>(m_host.activeTool());
    if (!tool)
        return;
    // Any mode but 1 is stored as 0, so 7 becomes 0. The signal follows even if the value was the
    // same.
    tool->originMode = mode == 1 ? 1 : 0;
    Q_EMIT stateChanged();
}

// Null unless exactly one object is selected and it is a SceneObject; two selected objects give no
// target rather than the first.
SceneObject *OriginTool::target() const
{
    const QList<DocumentObject *> selected = m_host.selection();
    return selected.size() == 1 ? qobject_cast<SceneObject *>(selected.first()) : nullptr;
}

namespace {

// Depth first over the object and, for a group, its members through nested
// groups: every 3D object met.
template<typename Mesh>
void walkMeshes(SceneObject *object, Mesh &&visit)
{
    std::vector<SceneObject *> stack;
    if (object)
        stack.push_back(object);
    // A group that lists itself or an ancestor is walked once.
    QSet<const SceneObject *> seen;
    while (!stack.empty()) {
        SceneObject *at = stack.back();
        stack.pop_back();
        // The check is made on taking an object off the stack, because one reached through two
        // groups can be pushed twice before its first visit.
        if (seen.contains(at))
            continue;
        seen.insert(at);
        if (auto *group = qobject_cast<SceneGroup *>(at)) {
            for (DocumentObject *member : group->childrenLink().linkedObjects())
                if (auto *scene = qobject_cast<SceneObject *>(member))
                    stack.push_back(scene);
            continue;
        }
        if (auto *mesh = qobject_cast<SceneObject3D *>(at))
            visit(mesh);
    }
}

// Each mesh vertex in document space.
template<typename Vertex>
void forEachWorldVertex(const SceneObject3D *mesh, Vertex &&vertex)
{
    // The pivot offset comes off before the matrix is applied, so the pivot itself lands on the
    // matrix's translation. With a pivot at x = 40 and a plain shift of 1000, a vertex at x = 100
    // ends at 1060.
    const glm::dmat4 world = mesh->worldMatrix();
    for (const glm::dvec3 &v : mesh->meshVertices())
        vertex(glm::dvec3(world * glm::dvec4(v - mesh->pivotOffset(), 1.0)));
}

} // namespace

// Returns false and leaves min and max untouched when neither a vertex nor a reported box is
// found.
bool OriginTool::worldMeshBounds(SceneObject *object, glm::dvec3 &min, glm::dvec3 &max) const
{
    bool any = false;
    glm::dvec3 lo(0.0), hi(0.0);
    const auto include = [&](const glm::dvec3 &p) {
        // The first point seeds both corners. Growing from the zero vectors instead would draw the
        // document origin in: points from x = 500 to 700 would give 0 to 700.
        lo = any ? glm::min(lo, p) : p;
        hi = any ? glm::max(hi, p) : p;
        any = true;
    };
    walkMeshes(object, [&](const SceneObject3D *mesh) {
        if (!mesh->meshVertices().empty()) {
            forEachWorldVertex(mesh, include);
            return;
        }
        // An imported model: the boxes the scene reported for it.
        for (const MeshPickBox &box : m_source.meshPickBoxes())
            if (box.id == mesh->id()) {
                include(box.min);
                include(box.max);
            }
    });
    if (!any)
        return false;
    min = lo;
    max = hi;
    return true;
}

// The target must not be null, since the plane fallback reads its transform; pick() checks that
// before calling. The point is written only when the result is true.
bool OriginTool::rayPoint(SceneObject *target, const glm::dvec3 &origin, const glm::dvec3 &dir,
                                glm::dvec3 &point) const
{
    // The baked meshes are not pickable in the scene: its pick finds only
    // converted models, so the ray meets the target's own geometry here.
    double best = -1.0;
    walkMeshes(target, [&](const SceneObject3D *mesh) {
        double t = -1.0;
        if (!mesh->meshVertices().empty()) {
            t = v3d_detail::rayHitMeshTriangles(origin, dir, mesh->meshVertices(), mesh->worldMatrix(),
                                                mesh->pivotOffset());
        } else {
            // A model may have several boxes under one id, so the nearest entry among them is
            // kept.
            for (const MeshPickBox &box : m_source.meshPickBoxes()) {
                double enter = 0.0;
                if (box.id == mesh->id() && v3d_detail::rayHitBox(origin, dir, box.min, box.max, enter)
                    && (t < 0.0 || enter < t))
                    t = enter;
            }
        }
        if (t > 0.0 && (best < 0.0 || t < best))
            best = t;
    });
    // Solves for where the ray reaches the object's height: from z = 1000 down to z = 0 with dir.z
    // = -0.5, t is 2000. A ray almost parallel to the plane is left out to avoid dividing by
    // nearly zero, and a plane behind the origin gives a negative t.
    if (best < 0.0 && std::abs(dir.z) >= 1e-12) {
        // Nothing solid (a 2D object): its plane.
        const double t = (target->worldTransform().location.z - origin.z) / dir.z;
        if (t > 0.0)
            best = t;
    }
    if (best < 0.0)
        return false;
    point = origin + best * dir;
    return true;
}

void OriginTool::pick(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin, const QVector3D &rayDir,
                      double wpp, const QString &meshObjectId)
{
    auto *tool = qobject_cast<SetOriginTool *>(m_host.activeTool());
    Document *document = m_source.document();
    if (!tool || !document || !m_host.canSelect())
        return;
    // Baked y is document z, hence the swapped components. The direction is made unit length so
    // that distances along it are in document units; the negated test below also turns away a NaN
    // length.
    glm::dvec3 direction(rayDir.x(), rayDir.z(), rayDir.y());
    const double length = glm::length(direction);
    if (!(length >= 1e-12))
        return;
    direction /= length;
    const glm::dvec3 origin = m_source.docFromBaked(rayOrigin);
    const PickService::RayEntry entry = m_pick.rayEntry(origin, direction, wpp, {hit, scenePos, {}, meshObjectId});
    DocumentObject *picked = entry.leaf ? m_source.selectionTarget(entry.leaf) : nullptr;
    SceneObject *target = this->target();
    // Starts as the point the pick service found and stays so for a scene or prism hit. Only
    // otherwise does rayPoint() run and replace it, and if that finds nothing the click is treated
    // as off the target.
    glm::dvec3 point = entry.point;
    // A shape's prism is what the ray met; a mesh is met on its own
    // triangles, which the origin then snaps to.
    const bool onTarget = target && picked == target
        && (entry.scene || entry.prism || rayPoint(target, origin, direction, point));
    // Without a target the click only chooses what the next one moves the
    // origin of; with one, a click elsewhere chooses again.
    if (!onTarget) {
        // A click that picked nothing passes an empty list, which asks for an empty selection. The
        // document is not edited on this path.
        m_host.select(picked ? QList<DocumentObject *>{picked} : QList<DocumentObject *>{});
        return;
    }
    // The snap radius is 12 times wpp, so 60 for a wpp of 5, with a floor for values near zero or
    // below. It shrinks to each closer vertex, leaving the nearest one; if none is inside the
    // radius, the clicked point itself is used.
    double best = wpp < 1e-9 ? 1.2e-8 : 12.0 * wpp;
    glm::dvec3 snapped = point;
    walkMeshes(target, [&](const SceneObject3D *mesh) {
        forEachWorldVertex(mesh, [&](const glm::dvec3 &v) {
            const double d = glm::distance(v, point);
            if (d < best) {
                best = d;
                snapped = v;
            }
        });
    });
    tool->applyOriginAtWorldPoint(target, snapped, document);
    m_host.documentEdited();
}

void OriginTool::applyPreset(int preset)
{
    auto *tool = qobject_cast<SetOriginTool *>(m_host.activeTool());
    Document *document = m_source.document();
    // The target is looked up only when both the tool and the document exist, so the null test
    // below covers all three.
    SceneObject *target = tool && document ? this->target() : nullptr;
    glm::dvec3 min(0.0), max(0.0);
    if (!target || !worldMeshBounds(target, min, max))
        return;
    const glm::dvec3 c = (min + max) / 2.0;
    glm::dvec3 point = c;
    // For bounds from (0, 0, 0) to (400, 200, 100), preset 1 gives the middle of the underside
    // (200, 100, 0), 2 the middle of the top (200, 100, 100), and 3 and 4 the two extreme corners.
    // Any other number keeps the centre (200, 100, 50).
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
    tool->applyOriginAtWorldPoint(target, point, document);
    m_host.documentEdited();
}

} // namespace VRO
