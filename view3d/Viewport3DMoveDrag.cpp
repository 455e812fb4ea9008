// Dragging the selection in 3D, and the orbit pivot the scene asks for in
// baked space. The move is a gizmo plane move started from a pick, so it
// commits, cancels, takes typed values and undoes exactly like one.
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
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

// The scene is rebuilt at most this often while a move runs.
constexpr qint64 kMoveRebuildMs = 30;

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
    for (const QPointer<DocumentObject> &entry : m_selected.objects())
        selected = selected || entry.data() == target;
    if (!selected && m_selectOnSource)
        m_selectOnSource({target});
    updateGizmo();
    glm::dvec3 viewNormal;
    if (!v3d_detail::unitDirection(docFromBakedDir(viewDirBaked), viewNormal))
        return false;
    // A tool without a gizmo (Select) leaves no pivot placed: the plane
    // then runs through what was grabbed, so the selection keeps pace with
    // the cursor in perspective too.
    glm::dvec3 pivot = m_gizmoPose.centerDoc;
    if (!m_gizmoPose.visible) {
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
    const std::optional<glm::dvec3> pivot = m_pivot->nearestBoxHit(docFromBakedPoint(rayOrigin), docFromBakedDir(rayDir));
    return pivot ? QVariant::fromValue(bakedFromDoc(*pivot)) : QVariant();
}

QVariant Viewport3D::orbitPivotUnderCursor(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                           const QVector3D &rayDir, double wpp) const
{
    const std::optional<glm::dvec3> pivot =
        m_pivot->underCursor(hit ? std::optional(docFromBakedPoint(scenePos)) : std::nullopt,
                             docFromBakedPoint(rayOrigin), docFromBakedDir(rayDir), wpp);
    return pivot ? QVariant::fromValue(bakedFromDoc(*pivot)) : QVariant();
}

QVector3D Viewport3D::clampOrbitPivot(const QVector3D &bakedPivot) const
{
    return bakedFromDoc(m_pivot->clampToNearestObject(docFromBakedPoint(bakedPivot)));
}

} // namespace VRO
