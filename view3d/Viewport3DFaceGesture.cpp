// What a press, a drag, a release, a cancel and a double-click on a surface
// do while a face tool is active: push/pull drags along the face normal in
// one undo step, the working plane lifted from the picked height, the
// Connections tool's picks and a mirror across the picked face.
#include "render2d/Renderable2D.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "tools/DesignerTools.h"
#include "tools/MirrorTool.h"
#include "tools/PushPullTool.h"
#include "render2d/Scene2DRenderer.h"
#include "view3d/Environment3D.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DInternal.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <QPolygonF>

#include <cmath>

namespace VRO {

namespace {

// A push/pull drag redraws the whole scene at most this often; the plan
// record and a pair's mesh follow every move.
constexpr qint64 kGestureRebuildMs = 30;
constexpr float kGhostRgb[3] = {200.0f / 255.0f, 200.0f / 255.0f, 205.0f / 255.0f};
constexpr float kGhostAlpha = 0.6f;

// A free function has no tr() of its own; going through Viewport3D keeps the text in that class's
// translation context.
QString planeReadout(double height)
{
    return Viewport3D::tr("plane %1").arg(SceneUnits::instance()->format(height, 1));
}

} // namespace

// Finds how far along the axis the pointer ray is, in t, or returns false when the angle between
// them is too small. Both directions must have unit length, as the dot product is taken for a
// cosine.
bool Viewport3D::faceAxisParam(const glm::dvec3 &axisOrigin, const glm::dvec3 &axisDir, const glm::dvec3 &rayOrigin,
                               const glm::dvec3 &rayDir, double &t)
{
    // Near the axis a pixel of pointer travel is thousands of units along
    // it: no drag is measured there.
    const double c = glm::dot(axisDir, rayDir);
    // One minus the squared cosine is the squared sine, so no root is needed: at 30 degrees it is
    // 0.25. The negated form also refuses NaN.
    if (!(1.0 - c * c >= kFaceAxisMinSine * kFaceAxisMinSine))
        return false;
    return Gizmo3DController::paramAlongAxis(axisOrigin, axisDir, rayOrigin, rayDir, t);
}

// Starts from the caller's own hit and replaces it only when the ray enters a prism. A ray that
// cannot be converted therefore returns the input unchanged.
QVariantMap Viewport3D::facePick(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal,
                                 const QVector3D &rayOrigin, const QVector3D &rayDir, double wpp) const
{
    QVariantMap out{{QStringLiteral("hit"), hit}, {QStringLiteral("pos"), scenePos},
                    {QStringLiteral("normal"), sceneNormal}};
    glm::dvec3 o, d;
    if (!rayFromBaked(rayOrigin.x(), rayOrigin.y(), rayOrigin.z(), rayDir.x(), rayDir.y(), rayDir.z(), o, d))
        return out;
    // Faces are those of 2D shapes' prisms; anything else is the scene's.
    const RayEntry entry = rayEntry(o, d, wpp, {hit, scenePos, sceneNormal, {}});
    if (!entry.prism)
        return out;
    // Set outright, as a prism can be found where the incoming pick had missed.
    out[QStringLiteral("hit")] = true;
    out[QStringLiteral("pos")] = bakedFromDoc(entry.point);
    // Scene y is the document's z, so the two components swap: a document normal of (0, 0, 1)
    // becomes (0, 1, 0).
    out[QStringLiteral("normal")] = QVector3D(float(entry.normal.x), float(entry.normal.z), float(entry.normal.y));
    return out;
}

// Dispatches on the active tool. Only the working plane and push/pull can leave a gesture running
// for faceDrag; a connection pick and a mirror are finished within the press.
void Viewport3D::facePress(const QVector3D &scenePos, const QVector3D &sceneNormal, const QVector3D &rayOrigin,
                           const QVector3D &rayDir, double wpp, int, double screenX, double screenY)
{
    if (!m_document || !m_sourceObject)
        return;
    glm::dvec3 o, d;
    if (!rayFromBaked(rayOrigin.x(), rayOrigin.y(), rayOrigin.z(), rayDir.x(), rayDir.y(), rayDir.z(), o, d))
        return;
    // A gesture whose release never arrived is cancelled before a new one can overwrite its state.
    if (faceGestureActive)
        faceCancel();
    if (!m_activeTool)
        return;
    const QPointF at(screenX, screenY);
    m_gesture.lastScreenPos = at;
    const glm::dvec3 P = docFromBakedPoint(scenePos);

    if (qobject_cast<WorkingPlanesTool *>(m_activeTool)) {
        Environment3D *environment = Environment3D::instance();
        // The height is an offset along the plane's normal, and a front or
        // side view leaves an upright plane behind: level it first.
        environment->setWorkingPlaneAxis(Environment3D::XY);
        environment->setWorkingPlaneEnabled(true);
        environment->setWorkingPlaneHeight(P.z);
        faceAxisDir = {0.0, 0.0, 1.0};
        faceAxisOrigin = P;
        planeStartHeight = P.z;
        double t0 = 0.0;
        // The plane is already placed at this point. If the view runs too close to the vertical
        // axis, only the drag is withheld.
        if (faceAxisParam(faceAxisOrigin, faceAxisDir, o, d, t0)) {
            faceStartParam = t0;
            faceGestureActive = true;
            publishInputHints();
        }
        showReadout(planeReadout(P.z), at);
        return;
    }

    if (auto *connections = qobject_cast<ConnectionsTool *>(m_activeTool)) {
        if (!m_sourceHitTest)
            return;
        // The hit test works in plan, so the height of the picked point plays no part.
        const UniqueId id = m_sourceHitTest(QPointF(P.x, P.y));
        DocumentObject *hitObject = id.isNull() ? nullptr : m_document->objectById(id);
        if (!hitObject)
            return;
        DocumentObject *target = m_sourcePick.selectionTarget ? m_sourcePick.selectionTarget(hitObject) : hitObject;
        if (auto *scene = qobject_cast<SceneObject *>(target))
            showReadout(connections->pickObject(scene, m_document), at);
        return;
    }

    if (auto *mirror = qobject_cast<MirrorTool *>(m_activeTool)) {
        // The selection is handed over before targets is tested below, so that the test sees the
        // current one.
        if (m_sourceEdit.selectedObjects)
            mirror->setSelection(m_sourceEdit.selectedObjects());
        glm::dvec3 normal = docFromBakedDir(sceneNormal);
        if (glm::length(normal) < 1e-6) {
            // No surface normal: the upright plane through the point that
            // faces the viewer; a view straight down gives none.
            normal = glm::dvec3(-d.x, -d.y, 0.0);
            // The horizontal part of a unit ray is as long as the sine of its angle to the
            // vertical. A ray of (0.6, 0, -0.8) gives the normal (-0.6, 0, 0), length 0.6.
            if (!(glm::length(normal) >= kFaceAxisMinSine))
                return;
        }
        // Nothing to reflect is not reported as mirrored.
        if (mirror->targets.isEmpty())
            return;
        mirror->performMirror(P, normal, m_document);
        clearFaceChrome();
        rebuildNow();
        rebuildSelection();
        showReadout(tr("Mirrored"), at);
        return;
    }

    auto *pushPull = qobject_cast<PushPullTool *>(m_activeTool);
    if (!pushPull)
        return;
    FaceHit f;
    if (!resolveFaceHit(scenePos, sceneNormal, o, d, true, wpp, f) || !f.object)
        return;
    double t0 = 0.0;
    // Checked before the selection or the tool is touched, so a face seen almost along its normal
    // leaves both as they were.
    if (!faceAxisParam(f.point, f.normal, o, d, t0))
        return;
    if (m_sourcePick.selectionTarget && m_selectOnSource)
        if (DocumentObject *selected = m_sourcePick.selectionTarget(f.object))
            m_selectOnSource({selected});
    // A cap drag names the top or base face. A side drag passes the edge with localStep, which
    // converts travel along the normal into local coordinates.
    const bool started =
        f.edgeIndex < 0
            ? pushPull->beginFaceDrag(f.object, f.kind == 1 ? PushPullTool::Face::Top : PushPullTool::Face::Base,
                                      m_document, f.normal)
            : pushPull->beginEdgeDrag(f.object, f.edgeIndex, f.edgeLocalA, f.edgeLocalB, f.localStep, m_document);
    if (!started)
        return;
    // Set only once the tool has accepted the drag. The axis and start parameter stay fixed until
    // release, so every move is measured from the press.
    faceGestureActive = true;
    faceDragId = f.object->id();
    faceAxisDir = f.normal;
    faceAxisOrigin = f.point;
    faceStartParam = t0;
    buildDragSnapCandidates(f.point, f.normal, nullptr, f.object->id());
    // The ghost goes into the same outline geometry as the hover chrome, so the chrome has to be
    // cleared before the ghost is baked.
    clearFaceChrome();
    bakeFaceGhost(f.object);
    // Starting the clock here holds the first full rebuild back until the interval has passed.
    m_gesture.liveRebuildClock.restart();
    showReadout(QString(), at);
    publishInputHints();
}

// Each move is worked out afresh from the press, not added to the move before, so skipped moves
// leave no error behind.
void Viewport3D::faceDrag(const QVector3D &rayOrigin, const QVector3D &rayDir, double wpp, double screenX,
                          double screenY)
{
    if (!faceGestureActive)
        return;
    const QPointF at(screenX, screenY);
    m_gesture.lastScreenPos = at;
    glm::dvec3 o, d;
    if (!rayFromBaked(rayOrigin.x(), rayOrigin.y(), rayOrigin.z(), rayDir.x(), rayDir.y(), rayDir.z(), o, d))
        return;
    double t = 0.0;
    // A move that cannot be measured is dropped, and the last good height or distance stays in
    // place.
    if (!m_activeTool || !faceAxisParam(faceAxisOrigin, faceAxisDir, o, d, t))
        return;

    if (qobject_cast<WorkingPlanesTool *>(m_activeTool)) {
        Environment3D *environment = Environment3D::instance();
        // Subtracting the start parameter keeps the plane from jumping when the drag begins. With
        // a start at 40, a current value of 65 and a start height of 100, the plane goes to 125.
        environment->setWorkingPlaneHeight(t - faceStartParam + planeStartHeight);
        showReadout(planeReadout(environment->workingPlaneHeight()), at);
        return;
    }

    auto *pushPull = qobject_cast<PushPullTool *>(m_activeTool);
    if (!pushPull || !pushPull->dragging() || !m_document)
        return;
    // The dragged object went away under the drag: nothing of it may stay.
    if (!m_document->objectById(faceDragId)) {
        faceCancel();
        return;
    }
    m_gesture.pixelSize = wpp;
    bool snapped = false;
    // Takes the whole travel since the press and returns the distance to apply, which may be a
    // snapped one.
    const double distance = snapDragDelta(t - faceStartParam, wpp, &snapped);
    renderGestureSnapChrome(snapped);
    pushPull->updateFaceDrag(distance);
    if (SceneObject2D *target = pushPull->target) {
        // A shape linked to a computed object has that object's mesh regenerated on each move,
        // ahead of the throttled rebuild below.
        if (auto *pair = qobject_cast<ComputedGeometryObject *>(target->parentGroupLink().linkedObject()))
            pair->regenerateMesh();
        touchInSource(target->id());
    }
    showReadout(pushPull->gizmoReadout, at);
    // With moves every 10 ms, roughly every third one rebuilds. The clock restarts after the
    // rebuild, so a slow one does not use up its own pause; a clock that never ran rebuilds at
    // once.
    if (!m_gesture.liveRebuildClock.isValid() || m_gesture.liveRebuildClock.elapsed() >= kGestureRebuildMs) {
        rebuildNow();
        m_gesture.liveRebuildClock.restart();
    }
}

// Commits a live push/pull drag, then resets the gesture state whichever tool is active, so a
// release without a drag is harmless to call.
void Viewport3D::faceRelease()
{
    if (auto *pushPull = qobject_cast<PushPullTool *>(m_activeTool)) {
        if (faceGestureActive && pushPull->dragging()) {
            // The drag is ended before the rebuild, so that the scene and the selection are built
            // from its final result.
            pushPull->endFaceDrag(m_document);
            if (ComputedGeometryObject *pair = pushPull->lastWrapped; pair && m_sourceObject && m_faceAdoptGroups)
                m_faceAdoptGroups({pair});
            clearFaceChrome();
            rebuildNow();
            rebuildSelection();
        }
        // Reached for push/pull only; the working plane's readout stays up after its release.
        hideReadout();
    }
    faceGestureActive = false;
    faceDragId = UniqueId::createNull();
    m_gesture.snapCandidates.clear();
    renderGestureSnapChrome(false);
    m_gesture.axisLock = -1;
    publishInputHints();
}

// Takes back what the active tool has in progress: the drag, the connection picks or the working
// plane. It is also called from facePress and faceDrag, so it must cope with a gesture that is
// only partly alive.
void Viewport3D::faceCancel()
{
    if (auto *pushPull = qobject_cast<PushPullTool *>(m_activeTool)) {
        // The chrome and scene are rebuilt only if there was a drag to take back.
        if (pushPull->dragging()) {
            pushPull->cancelFaceDrag(m_document);
            clearFaceChrome();
            rebuildNow();
            rebuildSelection();
        }
    } else if (auto *connections = qobject_cast<ConnectionsTool *>(m_activeTool)) {
        connections->resetPicks();
    } else if (qobject_cast<WorkingPlanesTool *>(m_activeTool)) {
        Environment3D::instance()->setWorkingPlaneEnabled(false);
    }
    faceGestureActive = false;
    faceDragId = UniqueId::createNull();
    m_gesture.snapCandidates.clear();
    renderGestureSnapChrome(false);
    hideReadout();
    publishInputHints();
}

void Viewport3D::faceDoubleClick()
{
    if (!qobject_cast<WorkingPlanesTool *>(m_activeTool))
        return;
    Environment3D::instance()->setWorkingPlaneEnabled(false);
    // Its height no longer describes anything shown.
    hideReadout();
}

// Outlines the shape as its record stands at the press. It is baked once per drag, so it marks the
// starting position while the shape itself moves.
void Viewport3D::bakeFaceGhost(SceneObject2D *object)
{
    if (!faceOutline || !m_sourceObject || !m_sourceRenderer || !object)
        return;
    if (faceHighlight)
        faceHighlight->clearMeshData();
    const v3d_detail::TiltedXf xf = v3d_detail::TiltedXf::from(object);
    const Renderable2D *record = m_sourceRenderer->records.value(object->id(), nullptr);
    // The negated comparison also rejects a NaN determinant. Clearing the outline here keeps older
    // lines from passing for the ghost.
    if (!xf.valid || !(std::abs(glm::determinant(xf.M)) >= 1e-300) || !record) {
        faceOutline->clearMeshData();
        return;
    }
    const double h = object->extrudeHeight();
    v3d_detail::Accum lines;
    const auto [r, g, b] = kGhostRgb;
    for (const QPolygonF &polygon : record->worldPath.toSubpathPolygons()) {
        v3d_detail::addRingTilted(lines, polygon, bakeOrigin, xf, 0.0, r, g, b, kGhostAlpha);
        // Without a height the upper ring would fall on the lower one and the verticals would have
        // no length.
        if (h != 0.0) {
            v3d_detail::addRingTilted(lines, polygon, bakeOrigin, xf, h, r, g, b, kGhostAlpha);
            v3d_detail::addSharpVerticalsTilted(lines, polygon, bakeOrigin, xf, h, r, g, b, kGhostAlpha);
        }
    }
    v3d_detail::loadAccum(faceOutline, lines, true);
}

} // namespace VRO
