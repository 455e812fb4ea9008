// Dragging the selection in 3D and the pivot an orbit turns about. The move
// is a gizmo plane move started from a pick, so it commits, cancels, takes
// typed values and undoes exactly like one; the pivot is kept near the
// content so that an orbit never swings about empty space far away.
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tools/SnapEngine.h"
#include "tools/TransformTool.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DPick.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// An orbit pivot may lie at most this far from the nearest object (20 m).
constexpr double kPivotReach = 200000.0;
// The first square the clamp asks the spatial index about, and how often
// it doubles it before it gives up.
constexpr double kPivotSearchHalf = 200000.0;
constexpr int kPivotSearchSteps = 40;
// The scene is rebuilt at most this often while a move runs.
constexpr qint64 kMoveRebuildMs = 30;

bool unitOf(const glm::dvec3 &d, glm::dvec3 &out)
{
    const double length = glm::length(d);
    if (!(length >= 1e-12) || !std::isfinite(length))
        return false;
    out = d / length;
    return true;
}

glm::dvec3 clampIntoBox(const glm::dvec3 &p, const glm::dvec3 &lo, const glm::dvec3 &hi)
{
    glm::dvec3 out;
    for (int a = 0; a < 3; ++a)
        out[a] = std::clamp(p[a], std::min(lo[a], hi[a]), std::max(lo[a], hi[a]));
    return out;
}

// The procedural mesh of a picked box, whose own triangles give the exact
// distance; null for anything drawn from a model file.
const SceneObject3D *ownMesh(DocumentObject *object)
{
    const auto *mesh = qobject_cast<const SceneObject3D *>(object);
    if (!mesh)
        if (const auto *pair = qobject_cast<const ComputedGeometryObject *>(object))
            mesh = pair->threeD();
    return mesh && mesh->meshAssetId().isEmpty() && !mesh->meshVertices().empty() ? mesh : nullptr;
}

} // namespace

bool Viewport3D::transformToolActive() const
{
    return qobject_cast<TransformTool *>(m_activeTool) != nullptr;
}

bool Viewport3D::movePress(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin, const QVector3D &rayDir,
                           double wpp, const QVector3D &viewDirBaked, int modifiers, const QString &meshObjectId,
                           double screenX, double screenY)
{
    auto *tool = qobject_cast<TransformTool *>(m_activeTool);
    if (!tool || !m_sourceObject || !m_document)
        return false;
    glm::dvec3 origin, dir;
    if (!rayFromBaked(rayOrigin.x(), rayOrigin.y(), rayOrigin.z(), rayDir.x(), rayDir.y(), rayDir.z(), origin, dir))
        return false;
    const RayEntry entry = rayEntry(origin, dir, wpp, {hit, scenePos, {}, meshObjectId});
    DocumentObject *leaf = entry.leaf;
    if (!leaf)
        return false;
    DocumentObject *target = m_sourcePick.selectionTarget ? m_sourcePick.selectionTarget(leaf) : leaf;
    if (!target)
        return false;
    bool selected = false;
    for (const QPointer<DocumentObject> &entry : std::as_const(m_selection))
        selected = selected || entry.data() == target;
    if (!selected && m_selectOnSource)
        m_selectOnSource({target});
    updateGizmo();
    glm::dvec3 viewNormal;
    if (!unitOf(docFromBakedDir(viewDirBaked), viewNormal))
        return false;
    // A tool without a gizmo (Select) leaves no pivot placed: the plane
    // then runs through what was grabbed, so the selection keeps pace with
    // the cursor in perspective too.
    glm::dvec3 pivot = m_gizmoCenterDoc;
    if (!m_gizmoVisible) {
        const auto *object = qobject_cast<const SceneObject *>(target);
        pivot = entry.entered ? entry.point : object ? object->worldTransform().location : origin;
    }
    if (!m_gizmo.press(tool, QStringLiteral("move:plane"), Gizmo3DController::MovePlane, viewNormal, pivot, origin,
                       dir, tr("Move"), m_document, -1, Qt::KeyboardModifiers(modifiers)))
        return false;
    m_gizmoActiveHandle.clear();
    m_gesture.snapCandidates.clear();
    moveAxisSnapEnabled = m_snapEngine && m_snapEngine->enabled && m_snapEngine->axisExtensions;
    // Without a surface point the grabbed point is where the press ray
    // meets the move plane: the offsets are measured from there, so an axis
    // lock through it never makes the selection jump.
    glm::dvec3 grabbed = pivot;
    if (!entry.entered)
        m_gizmo.planeHit(origin, dir, grabbed);
    moveStartPoint = entry.entered ? entry.point : grabbed;
    m_gesture.moveAxisSnap = -1;
    m_moveRebuildClock.invalidate();
    Q_EMIT gizmoChanged();
    m_gesture.lastScreenPos = QPointF(screenX, screenY);
    showReadout(QString(), m_gesture.lastScreenPos);
    installGizmoDragFilter();
    publishInputHints();
    return true;
}

void Viewport3D::moveDrag(double ox, double oy, double oz, double dx, double dy, double dz, double wpp,
                          double screenX, double screenY)
{
    if (!m_gizmo.live() || m_gizmo.kind() != Gizmo3DController::MovePlane || !m_sourceObject)
        return;
    glm::dvec3 origin, dir;
    if (!gestureStepRay(ox, oy, oz, dx, dy, dz, wpp, screenX, screenY, origin, dir))
        return;
    Gizmo3DController::VectorSnap toAxis;
    if (moveAxisSnapEnabled)
        toAxis = [this, origin, dir](const glm::dvec3 &delta) {
            return snapMoveDeltaToAxis(delta, origin, dir, m_gesture.pixelSize);
        };
    m_gizmo.drag(origin, dir, {}, toAxis);
    renderMoveAxisSnapChrome();
    if (const TransformTool *tool = m_gizmo.tool())
        showReadout(tool->gizmoReadout, m_gesture.lastScreenPos);
    updateGizmo();
    if (!m_moveRebuildClock.isValid() || m_moveRebuildClock.elapsed() >= kMoveRebuildMs) {
        rebuildNow();
        m_moveRebuildClock.restart();
    }
}

QVariant Viewport3D::orbitPivotFallback(const QVector3D &rayOrigin, const QVector3D &rayDir) const
{
    if (m_meshPickBoxes.empty() || !m_document)
        return {};
    const glm::dvec3 origin = docFromBakedPoint(rayOrigin);
    glm::dvec3 dir;
    if (!unitOf(docFromBakedDir(rayDir), dir))
        return {};
    double best = -1.0;
    for (const MeshPickBox &box : m_meshPickBoxes) {
        double t = 0.0;
        if (!v3d_detail::rayHitBox(origin, dir, box.min, box.max, t))
            continue;
        // A box is loose about a tilted mesh: its own triangles say where
        // the ray really meets it.
        if (const SceneObject3D *mesh = ownMesh(m_document->objectById(box.id))) {
            t = v3d_detail::rayHitMeshTriangles(origin, dir, mesh->meshVertices(), mesh->worldMatrix(),
                                                mesh->pivotOffset());
            if (!(t > 0.0))
                continue;
        }
        if (best < 0.0 || t < best)
            best = t;
    }
    if (best < 0.0)
        return {};
    return QVariant::fromValue(bakedFromDoc(origin + best * dir));
}

QVariant Viewport3D::orbitPivotUnderCursor(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                           const QVector3D &rayDir, double wpp) const
{
    const glm::dvec3 origin = docFromBakedPoint(rayOrigin);
    glm::dvec3 dir;
    if (!unitOf(docFromBakedDir(rayDir), dir))
        return {};
    double best = -1.0;
    if (hit)
        best = std::max(0.0, glm::dot(docFromBakedPoint(scenePos) - origin, dir));
    double drawn = -1.0;
    resolvePickedLeaf(false, QVector3D(), origin, dir, wpp, {}, &drawn);
    if (drawn >= 0.0 && (best < 0.0 || drawn < best))
        best = drawn;
    if (best < 0.0)
        return orbitPivotFallback(rayOrigin, rayDir);
    return QVariant::fromValue(bakedFromDoc(origin + best * dir));
}

QVector3D Viewport3D::clampOrbitPivot(const QVector3D &bakedPivot) const
{
    return bakedFromDoc(clampOrbitPivotToNearestObject(docFromBakedPoint(bakedPivot)));
}

glm::dvec3 Viewport3D::clampOrbitPivotToNearestObject(const glm::dvec3 &pivot) const
{
    if (!m_sourceObject || !m_document)
        return pivot;
    const Scene2DRenderer *renderer = m_sourceRenderer;
    const bool haveRecords = renderer && !renderer->records.isEmpty();
    if (!haveRecords && m_meshPickBoxes.empty())
        return pivot;
    bool found = false;
    double bestSquared = 0.0;
    glm::dvec3 nearest(0.0);
    const auto offer = [&](const glm::dvec3 &lo, const glm::dvec3 &hi) {
        const glm::dvec3 p = clampIntoBox(pivot, lo, hi);
        const glm::dvec3 d = p - pivot;
        const double squared = glm::dot(d, d);
        if (!found || squared < bestSquared) {
            found = true;
            bestSquared = squared;
            nearest = p;
        }
    };
    if (haveRecords) {
        const auto square = [&pivot](double half) {
            return QRectF(pivot.x - half, pivot.y - half, 2.0 * half, 2.0 * half);
        };
        QList<UniqueId> candidates;
        double half = kPivotSearchHalf;
        for (int step = 0; step < kPivotSearchSteps; ++step, half *= 2.0) {
            if (!renderer->spatialIndex.query(square(half)).isEmpty()) {
                // Something in the square; the nearest box may still lie
                // just outside it, so ask once more with twice the reach.
                candidates = renderer->spatialIndex.query(square(2.0 * half));
                break;
            }
        }
        for (const UniqueId &id : std::as_const(candidates)) {
            const Renderable2D *record = renderer->records.value(id);
            if (!record || !record->visible || !(record->opacityScale * record->opacity > 0.0))
                continue;
            // The plan distance alone bounds the 3D one: a box no nearer in
            // plan needs no look-up of its heights.
            const QRectF &plan = record->worldBounds;
            const double dx = pivot.x - std::clamp(pivot.x, plan.left(), plan.right());
            const double dy = pivot.y - std::clamp(pivot.y, plan.top(), plan.bottom());
            if (found && dx * dx + dy * dy >= bestSquared)
                continue;
            double zb = 0.0, zt = 0.0;
            v3d_detail::recordHeights(sceneObjectForRecord(id, *record), zb, zt);
            offer({plan.left(), plan.top(), zb}, {plan.right(), plan.bottom(), zt});
        }
    }
    for (const MeshPickBox &box : m_meshPickBoxes)
        offer(box.min, box.max);
    if (!found)
        return pivot;
    const double d = std::sqrt(bestSquared);
    if (d <= kPivotReach)
        return pivot;
    return nearest + (pivot - nearest) * (kPivotReach / d);
}

} // namespace VRO
