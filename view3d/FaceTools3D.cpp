/*
 * Turns pointer rays in the 3D view into push/pull drags, mirrorings, connection picks and
 * working-plane moves, depending on the host's active tool. A press finds what was hit and notes
 * an axis and the ray's parameter along it; each drag measures that parameter again and passes on
 * the difference; release ends the gesture and cancel backs out of it. Between gestures, hover
 * previews the face or the mirror image. Previews and the drag's ghost share the same two
 * geometries, so hover stays idle while gestureActive is set, and clearing one clears the other.
 */
#include "view3d/FaceTools3D.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "tools/DesignerTools.h"
#include "tools/MirrorTool.h"
#include "tools/PushPullTool.h"
#include "view3d/Environment3D.h"
#include "view3d/GestureSession.h"
#include "view3d/Gizmo3DController.h"
#include "view3d/PickService.h"
#include "view3d/Readout3D.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Snap3DService.h"
#include "view3d/Viewport3DInternal.h"
#include "view3d/Viewport3DPick.h"

#include <QPolygonF>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

using v3d_detail::Accum;
using v3d_detail::TiltedXf;


// A push/pull drag redraws the whole scene at most this often; the plan
// record and a pair's mesh follow every move.
constexpr qint64 kGestureRebuildMs = 30;
constexpr float kGhostRgb[3] = {200.0f / 255.0f, 200.0f / 255.0f, 205.0f / 255.0f};
constexpr float kGhostAlpha = 0.6f;

QString planeReadout(double height)
{
    return FaceTools3D::tr("plane %1").arg(SceneUnits::instance()->format(height, 1));
}


constexpr float kAccent[3] = {0.0f, 174.0f / 255.0f, 1.0f};
constexpr float kTintAlpha = 0.28f;
constexpr float kOutlineAlpha = 0.95f;
constexpr float kMirrorAlpha = 0.9f;

// Maps local points to plan with the rotation about z, the scale and the location; any tilt is
// left to TiltedXf, which takes plan points. With a quarter turn, scale (2, 1) and location (10,
// 0), the local point (1, 0) lands on (10, 2).
QTransform planTransformOf(const SceneObject *object)
{
    const Transform3D t = object->worldTransform();
    const double c = std::cos(t.rotation.z), s = std::sin(t.rotation.z);
    return QTransform(c * t.scale.x, s * t.scale.x, -s * t.scale.y, c * t.scale.y, t.location.x, t.location.y);
}

// The matrix's third column is where the local z axis ends up. It carries the scale, hence the
// division; a collapsed axis gives straight up instead of a division by zero.
glm::dvec3 capNormalOf(const SceneObject *object)
{
    const glm::dvec3 up(glm::dmat4(object->worldTransform().toMatrix())[2]);
    const double length = glm::length(up);
    return length < 1e-12 ? glm::dvec3(0.0, 0.0, 1.0) : up / length;
}

uint32_t vertex(Accum &acc, const glm::dvec3 &p, const QPointF &origin, const glm::dvec3 &n, float alpha)
{
    return v3d_detail::addDocV(acc, p, origin, n, kAccent[0], kAccent[1], kAccent[2], alpha);
}

// The scene has y up and the document z up, so the two components trade places: (0, 1, 0) becomes
// (0, 0, 1). This is for directions only; points also need the bake origin, which docFromBaked
// handles.
glm::dvec3 docDir(const QVector3D &d)
{
    return {d.x(), d.z(), d.y()};
}

} // namespace

FaceTools3D::FaceTools3D(FaceToolsHost &host, const PickSource &source, const PickService &pick, Snap3DService &snap,
                         Readout3D &readout, GestureSession &gesture)
    : m_host(host), m_source(source), m_pick(pick), m_snap(snap), m_readout(readout), m_gesture(gesture)
{
}

// Either pointer may be null: each use below tests it before drawing or clearing.
void FaceTools3D::setGeometries(SceneGeometry3D *highlightGeometry, SceneGeometry3D *outlineGeometry)
{
    highlight = highlightGeometry;
    outline = outlineGeometry;
}

bool FaceTools3D::axisParam(const glm::dvec3 &axisOrigin, const glm::dvec3 &axisDir, const glm::dvec3 &rayOrigin,
                               const glm::dvec3 &rayDir, double &t)
{
    // Near the axis a pixel of pointer travel is thousands of units along
    // it: no drag is measured there.
    const double c = glm::dot(axisDir, rayDir);
    // For unit vectors 1 - c * c is the squared sine of the angle between axis and ray, so both
    // directions must come in normalised. The negated comparison also turns away NaN.
    if (!(1.0 - c * c >= kAxisMinSine * kAxisMinSine))
        return false;
    return Gizmo3DController::paramAlongAxis(axisOrigin, axisDir, rayOrigin, rayDir, t);
}

// Starts from the scene's own hit and replaces it only when the ray enters a shape's prism, so a
// failed ray conversion or a miss hands the input back unchanged.
QVariantMap FaceTools3D::pick(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal,
                                 const QVector3D &rayOrigin, const QVector3D &rayDir, double wpp) const
{
    QVariantMap out{{QStringLiteral("hit"), hit}, {QStringLiteral("pos"), scenePos},
                    {QStringLiteral("normal"), sceneNormal}};
    glm::dvec3 o, d;
    if (!v3d_detail::rayFromBaked(m_host.bakeOrigin(), rayOrigin.x(), rayOrigin.y(), rayOrigin.z(), rayDir.x(), rayDir.y(), rayDir.z(), o, d))
        return out;
    // Faces are those of 2D shapes' prisms; anything else is the scene's.
    const PickService::RayEntry entry = m_pick.rayEntry(o, d, wpp, {hit, scenePos, sceneNormal, {}});
    if (!entry.prism)
        return out;
    out[QStringLiteral("hit")] = true;
    out[QStringLiteral("pos")] = m_host.bakedFromDoc(entry.point);
    // The same swap of y and z as in docDir, which is its own inverse, takes the document normal
    // back to the scene.
    out[QStringLiteral("normal")] = QVector3D(float(entry.normal.x), float(entry.normal.z), float(entry.normal.y));
    return out;
}

void FaceTools3D::press(const QVector3D &scenePos, const QVector3D &sceneNormal, const QVector3D &rayOrigin,
                        const QVector3D &rayDir, double wpp, double screenX, double screenY)
{
    if (!m_source.document() || !m_source.renderer())
        return;
    glm::dvec3 o, d;
    if (!v3d_detail::rayFromBaked(m_host.bakeOrigin(), rayOrigin.x(), rayOrigin.y(), rayOrigin.z(), rayDir.x(), rayDir.y(), rayDir.z(), o, d))
        return;
    // A gesture still open here never got its release. It is closed first, so that its object and
    // axis don't mix with those of the new press.
    if (gestureActive)
        cancel();
    if (!m_host.activeTool())
        return;
    const QPointF at(screenX, screenY);
    m_gesture.lastScreenPos = at;
    const glm::dvec3 P = m_source.docFromBaked(scenePos);

    if (qobject_cast<WorkingPlanesTool *>(m_host.activeTool())) {
        Environment3D *environment = Environment3D::instance();
        // The height is an offset along the plane's normal, and a front or
        // side view leaves an upright plane behind: level it first.
        environment->setWorkingPlaneAxis(Environment3D::XY);
        environment->setWorkingPlaneEnabled(true);
        // Must follow the axis call above, which sets the height to 0 whenever the axis really
        // changes.
        environment->setWorkingPlaneHeight(P.z);
        m_axisDir = {0.0, 0.0, 1.0};
        m_axisOrigin = P;
        m_planeStartHeight = P.z;
        double t0 = 0.0;
        // Looking straight down the axis gives no parameter to measure from. The plane is still
        // placed at the point, but no drag begins.
        if (axisParam(m_axisOrigin, m_axisDir, o, d, t0)) {
            m_startParam = t0;
            gestureActive = true;
            m_host.publishHints();
        }
        m_readout.show(planeReadout(P.z), at);
        return;
    }

    if (auto *connections = qobject_cast<ConnectionsTool *>(m_host.activeTool())) {
        UniqueId id;
        // The lookup is made in plan, from x and y alone; the height of the point plays no part.
        if (!m_source.planHit(QPointF(P.x, P.y), id))
            return;
        DocumentObject *hitObject = id.isNull() ? nullptr : m_source.document()->objectById(id);
        if (!hitObject)
            return;
        DocumentObject *target = m_source.selectionTarget(hitObject);
        if (auto *scene = qobject_cast<SceneObject *>(target))
            m_readout.show(connections->pickObject(scene, m_source.document()), at);
        return;
    }

    if (auto *mirror = qobject_cast<MirrorTool *>(m_host.activeTool())) {
        // When the host's source doesn't show the selection, the tool keeps the targets it already
        // has.
        if (m_host.sourceShowsSelection())
            mirror->setSelection(m_host.selection());
        glm::dvec3 normal = docDir(sceneNormal);
        if (glm::length(normal) < 1e-6) {
            // No surface normal: the upright plane through the point that
            // faces the viewer; a view straight down gives none.
            normal = glm::dvec3(-d.x, -d.y, 0.0);
            if (!(glm::length(normal) >= kAxisMinSine))
                return;
        }
        // Nothing to reflect is not reported as mirrored.
        if (mirror->targets.isEmpty())
            return;
        mirror->performMirror(P, normal, m_source.document());
        clearChrome();
        m_host.reshaped();
        m_readout.show(tr("Mirrored"), at);
        return;
    }

    auto *pushPull = qobject_cast<PushPullTool *>(m_host.activeTool());
    if (!pushPull)
        return;
    FaceHit f;
    // A press carries no hit flag of its own, so the point is passed on as a hit.
    if (!resolveHit(scenePos, sceneNormal, o, d, true, wpp, f) || !f.object)
        return;
    double t0 = 0.0;
    // Tested before the selection or the tool is touched, so a press on a face whose axis points
    // at the viewer changes nothing.
    if (!axisParam(f.point, f.normal, o, d, t0))
        return;
    if (m_host.selectsTargets())
        if (DocumentObject *selected = m_source.selectionTarget(f.object))
            m_host.select({selected});
    // A negative edge index means a cap, where kind 1 is the top and anything else the base.
    // Otherwise a side is dragged, along the step resolveHit worked out in the shape's local
    // units.
    const bool started =
        f.edgeIndex < 0
            ? pushPull->beginFaceDrag(f.object, f.kind == 1 ? PushPullTool::Face::Top : PushPullTool::Face::Base,
                                      m_source.document(), f.normal)
            : pushPull->beginEdgeDrag(f.object, f.edgeIndex, f.edgeLocalA, f.edgeLocalB, f.localStep, m_source.document());
    if (!started)
        return;
    // Gesture state is set only once the tool has accepted the drag. The object is remembered by
    // id, not by pointer, so that drag() can find out whether it still exists.
    gestureActive = true;
    m_dragId = f.object->id();
    m_axisDir = f.normal;
    m_axisOrigin = f.point;
    m_startParam = t0;
    m_snap.buildDragCandidates(f.point, f.normal, nullptr, f.object->id());
    // Has to come before bakeGhost: the ghost goes into the outline geometry, which this empties.
    clearChrome();
    bakeGhost(f.object);
    // Starting the clock here puts the first full rebuild at least 30 ms after the press.
    m_gesture.liveRebuildClock.restart();
    m_readout.show(QString(), at);
    m_host.publishHints();
}

// Each move is measured from the press, not from the previous move, so rounding doesn't add up and
// returning to the start gives a distance of zero again.
void FaceTools3D::drag(const QVector3D &rayOrigin, const QVector3D &rayDir, double wpp, double screenX,
                          double screenY)
{
    if (!gestureActive)
        return;
    const QPointF at(screenX, screenY);
    m_gesture.lastScreenPos = at;
    glm::dvec3 o, d;
    if (!v3d_detail::rayFromBaked(m_host.bakeOrigin(), rayOrigin.x(), rayOrigin.y(), rayOrigin.z(), rayDir.x(), rayDir.y(), rayDir.z(), o, d))
        return;
    double t = 0.0;
    if (!m_host.activeTool() || !axisParam(m_axisOrigin, m_axisDir, o, d, t))
        return;

    if (qobject_cast<WorkingPlanesTool *>(m_host.activeTool())) {
        Environment3D *environment = Environment3D::instance();
        // With a start parameter of 40 and a start height of 1000, a parameter of 55 puts the
        // plane at 1015.
        environment->setWorkingPlaneHeight(t - m_startParam + m_planeStartHeight);
        m_readout.show(planeReadout(environment->workingPlaneHeight()), at);
        return;
    }

    auto *pushPull = qobject_cast<PushPullTool *>(m_host.activeTool());
    if (!pushPull || !pushPull->dragging() || !m_source.document())
        return;
    // The dragged object went away under the drag: nothing of it may stay.
    if (!m_source.document()->objectById(m_dragId)) {
        cancel();
        return;
    }
    m_gesture.pixelSize = wpp;
    bool snapped = false;
    const double distance = m_snap.snapDragDelta(t - m_startParam, wpp, &snapped);
    m_host.showSnapGuide(snapped);
    pushPull->updateFaceDrag(distance);
    // The pair's mesh is regenerated on each move, before the host is told of the touched shape
    // and before any rebuild, so a rebuild finds the mesh up to date.
    if (SceneObject2D *target = pushPull->target) {
        if (auto *pair = qobject_cast<ComputedGeometryObject *>(target->parentGroupLink().linkedObject()))
            pair->regenerateMesh();
        m_host.touched(target->id());
    }
    m_readout.show(pushPull->gizmoReadout, at);
    if (!m_gesture.liveRebuildClock.isValid() || m_gesture.liveRebuildClock.elapsed() >= kGestureRebuildMs) {
        m_host.rebuildNow();
        // Restarted after the rebuild, so the time the rebuild itself took doesn't count towards
        // the next 30 ms. With moves 10 ms apart, about every third one rebuilds.
        m_gesture.liveRebuildClock.restart();
    }
}

// The reset at the end runs for any tool and even without a gesture, so a stray release does no
// more than clear the drag state.
void FaceTools3D::release()
{
    if (auto *pushPull = qobject_cast<PushPullTool *>(m_host.activeTool())) {
        if (gestureActive && pushPull->dragging()) {
            pushPull->endFaceDrag(m_source.document());
            // Read after endFaceDrag, and handed over before reshaped(), so the pair is already
            // adopted when the host hears of the change.
            if (ComputedGeometryObject *pair = pushPull->lastWrapped; pair && m_source.renderer() && m_adoptGroups)
                m_adoptGroups({pair});
            clearChrome();
            m_host.reshaped();
        }
        // Hidden for push/pull only: the plane's height and the connection text stay on show after
        // the button is let go.
        m_readout.hide();
    }
    gestureActive = false;
    m_dragId = UniqueId::createNull();
    m_gesture.snapCandidates.clear();
    m_host.showSnapGuide(false);
    m_gesture.axisLock = -1;
    m_host.publishHints();
}

// What is undone depends on the tool active now: push/pull takes its drag back, connections
// forgets its picks, and the working plane is switched off even when no drag was running.
void FaceTools3D::cancel()
{
    if (auto *pushPull = qobject_cast<PushPullTool *>(m_host.activeTool())) {
        if (pushPull->dragging()) {
            pushPull->cancelFaceDrag(m_source.document());
            clearChrome();
            m_host.reshaped();
        }
    } else if (auto *connections = qobject_cast<ConnectionsTool *>(m_host.activeTool())) {
        connections->resetPicks();
    } else if (qobject_cast<WorkingPlanesTool *>(m_host.activeTool())) {
        Environment3D::instance()->setWorkingPlaneEnabled(false);
    }
    // Reset whichever branch ran, so no drag state survives when the active tool is none of these
    // or has changed since the press.
    gestureActive = false;
    m_dragId = UniqueId::createNull();
    m_gesture.snapCandidates.clear();
    m_host.showSnapGuide(false);
    m_readout.hide();
    m_host.publishHints();
}

void FaceTools3D::doubleClick()
{
    if (!qobject_cast<WorkingPlanesTool *>(m_host.activeTool()))
        return;
    Environment3D::instance()->setWorkingPlaneEnabled(false);
    // Its height no longer describes anything shown.
    m_readout.hide();
}

// Draws the shape's outline as it stands at the press. It is not redrawn during the drag, so it
// keeps showing where the shape started.
void FaceTools3D::bakeGhost(SceneObject2D *object)
{
    if (!outline || !m_source.renderer() || !object)
        return;
    if (highlight)
        highlight->clearMeshData();
    const v3d_detail::TiltedXf xf = v3d_detail::TiltedXf::from(object);
    const Renderable2D *record = m_source.renderer()->records.value(object->id(), nullptr);
    // A transform that flattens the shape, or holds NaN, can't place the ghost. Any old lines are
    // cleared, so they don't pass for this object's.
    if (!xf.valid || !(std::abs(glm::determinant(xf.M)) >= 1e-300) || !record) {
        outline->clearMeshData();
        return;
    }
    const double h = object->extrudeHeight();
    v3d_detail::Accum lines;
    const auto [r, g, b] = kGhostRgb;
    for (const QPolygonF &polygon : record->worldPath.toSubpathPolygons()) {
        v3d_detail::addRingTilted(lines, polygon, m_host.bakeOrigin(), xf, 0.0, r, g, b, kGhostAlpha);
        // A flat shape gets one ring; an extruded one gets a base ring, a top ring and the
        // uprights between them.
        if (h != 0.0) {
            v3d_detail::addRingTilted(lines, polygon, m_host.bakeOrigin(), xf, h, r, g, b, kGhostAlpha);
            v3d_detail::addSharpVerticalsTilted(lines, polygon, m_host.bakeOrigin(), xf, h, r, g, b, kGhostAlpha);
        }
    }
    v3d_detail::loadAccum(outline, lines, true);
}

// Keeps previews off the surface they mark, where equal depths would flicker. The gap grows with
// the camera distance: 8 units at 10000, and the minimum of 2 at anything up to 2500.
double FaceTools3D::chromeLift() const
{
    return std::max(0.0008 * m_host.cameraDistance(), 2.0);
}

// Finds the shape under the point and which of its faces was hit. The cap answer is filled in
// first and the side's fields are written only after the last check, so each early `return true`
// leaves a complete cap hit. False means that there was no shape to work on.
bool FaceTools3D::resolveHit(const QVector3D &scenePos, const QVector3D &sceneNormal, const glm::dvec3 &rayOrigin,
                                const glm::dvec3 &rayDir, bool hit, double wpp, FaceHit &out) const
{
    if (!m_source.document() || !m_source.renderer())
        return false;
    const glm::dvec3 P = m_source.docFromBaked(scenePos);
    DocumentObject *leaf = m_pick.leaf(hit, scenePos, rayOrigin, rayDir, wpp);
    auto *shape = qobject_cast<SceneObject2D *>(leaf);
    if (!shape)
        if (auto *computed = qobject_cast<ComputedGeometryObject *>(leaf))
            shape = computed->twoD();
    if (!shape)
        return false;
    const glm::dvec3 n = capNormalOf(shape);
    const double h = shape->extrudeHeight();
    const glm::dvec3 position = shape->worldTransform().location;
    out.object = shape;
    out.point = P;
    // The base gets this same upward normal, so a positive drag distance points from base to top
    // on both caps.
    out.normal = n;
    out.edgeIndex = -1;
    // Split at half height: with a height of 300, a point 200 above the origin counts as top and
    // one at 100 as base. A flat shape has only kind 1.
    out.kind = h == 0.0 || glm::dot(P - position, n) >= h / 2.0 ? 1 : 2;

    glm::dvec3 m = docDir(sceneNormal);
    if (!(glm::length(m) > 0.5) || h == 0.0)
        return true;
    m = glm::normalize(m);
    // A cosine below 0.5 means more than 60 degrees away from the cap's axis. An upright wall
    // gives 0 and goes on as a side; a 45 degree slope gives 0.71 and stays a cap.
    if (!(std::abs(glm::dot(m, n)) < 0.5))
        return true;
    const TiltedXf xf = TiltedXf::from(shape);
    if (!xf.valid || std::abs(glm::determinant(xf.M)) < 1e-300)
        return true;
    const QList<QLineF> edges = shape->editEdgesLocal();
    if (edges.isEmpty())
        return true;
    // In local coordinates the side stands straight over its edge, so x and y alone find the edge,
    // however high up the wall the point is.
    const glm::dvec4 local = glm::inverse(xf.M) * glm::dvec4(P, 1.0);
    int chosen = -1;
    double nearest = 0.0;
    for (qsizetype i = 0; i < edges.size(); ++i) {
        const QPointF a = edges[i].p1(), b = edges[i].p2();
        const double ex = b.x() - a.x(), ey = b.y() - a.y();
        const double len2 = ex * ex + ey * ey;
        // An edge without length has no direction and would divide by zero below.
        if (len2 < 1e-18)
            continue;
        // The clamp keeps the nearest point on the segment. For an edge from (0, 0) to (10, 0) and
        // the point (12, 3), u goes from 1.2 to 1 and the squared distance is 4 + 9 = 13.
        const double u = std::clamp(((local.x - a.x()) * ex + (local.y - a.y()) * ey) / len2, 0.0, 1.0);
        const double dx = a.x() + u * ex - local.x, dy = a.y() + u * ey - local.y;
        const double d2 = dx * dx + dy * dy;
        if (chosen < 0 || d2 < nearest) {
            chosen = int(i);
            nearest = d2;
        }
    }
    if (chosen < 0)
        return true;
    const QPointF A = edges[chosen].p1(), B = edges[chosen].p2();
    glm::dvec3 D = glm::dvec3(xf.M * glm::dvec4(B.x(), B.y(), 0.0, 1.0)) - glm::dvec3(xf.M * glm::dvec4(A.x(), A.y(), 0.0, 1.0));
    if (!(glm::length(D) > 1e-12))
        return true;
    D = glm::normalize(D);
    const QPointF d = B - A;
    const double dl = std::hypot(d.x(), d.y());
    if (!(dl > 1e-12))
        return true;
    // The unit perpendicular of the edge in local space; for d = (10, 0) it is (0, -1).
    const QPointF a(d.y() / dl, -d.x() / dl);
    // The final 0 leaves the translation out. The length of w is the number of document units that
    // one local unit across the edge covers.
    const glm::dvec3 w(xf.M * glm::dvec4(a.x(), a.y(), 0.0, 0.0));
    glm::dvec3 s = glm::cross(D, n);
    if (!(glm::length(s) > 1e-12) || !(glm::length(w) > 1e-12))
        return true;
    s = glm::normalize(s);
    // The cross product's side depends on the direction the edge runs in. The normal that was hit
    // decides, so the drag axis points out of the face under the pointer.
    if (glm::dot(s, m) < 0.0)
        s = -s;
    const QTransform plan = planTransformOf(shape);
    const double sign = glm::dot(glm::normalize(w), s) >= 0.0 ? 1.0 : -1.0;
    out.edgeIndex = chosen;
    out.edgeLocalA = A;
    out.edgeLocalB = B;
    out.normal = s;
    // The local movement for one document unit along the axis, turned to match it. At scale 2, w
    // has length 2 and the step 0.5, so a drag of 10 comes to 5 local units.
    out.localStep = a * (sign / glm::length(w));
    out.edgePlanA = plan.map(A);
    out.edgePlanB = plan.map(B);
    out.run = PushPullTool::sideFaceRun(shape, chosen);
    // The smallest index stands for the whole run, so hovering over any edge of {7, 0, 1} yields
    // the key 0.
    out.runFirst = out.run.isEmpty() ? chosen : *std::min_element(out.run.cbegin(), out.run.cend());
    return true;
}

void FaceTools3D::hover(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal,
                           const QVector3D &rayOrigin, const QVector3D &rayDir, double wpp)
{
    // During a push/pull drag the outline geometry holds the ghost, which a hover preview would
    // overwrite.
    if (gestureActive || !m_host.activeTool())
        return;
    if (qobject_cast<MirrorTool *>(m_host.activeTool())) {
        if (!hit || !m_source.renderer() || !outline) {
            clearChrome();
            return;
        }
        glm::dvec3 m = docDir(sceneNormal);
        if (glm::length(m) < 1e-6) {
            clearChrome();
            return;
        }
        m = glm::normalize(m);
        const glm::dvec3 P = m_source.docFromBaked(scenePos);
        // Normal and offset together name the plane: any point on the wall x = 500 gives 500. The
        // preview therefore isn't rebuilt while the pointer slides over one flat face.
        const double c = glm::dot(m, P);
        const QSet<UniqueId> &highlighted = m_source.renderer()->highlightIds;
        const QList<DocumentObject *> selected = m_host.selection();
        // Counts the same set that is drawn below, where highlighted ids take precedence over the
        // selection.
        const int k = highlighted.isEmpty() ? int(selected.size()) : int(highlighted.size());
        if (mirrorKeyValid && k == mirrorKeyCount && glm::length(m - mirrorKeyNormal) < 1e-6
            && std::abs(c - mirrorKeyOffset) < 1.0)
            return;
        const glm::dmat4 R = MirrorTool::reflectionMatrix(P, m);
        Accum lines;
        const QPointF origin = m_host.bakeOrigin();
        // Reflects both ends itself, so callers pass the coordinates of the original object.
        const auto seg = [&](const glm::dvec3 &a, const glm::dvec3 &b) {
            const glm::dvec3 up(0.0, 0.0, 1.0);
            lines.idx.push_back(vertex(lines, glm::dvec3(R * glm::dvec4(a, 1.0)), origin, up, kMirrorAlpha));
            lines.idx.push_back(vertex(lines, glm::dvec3(R * glm::dvec4(b, 1.0)), origin, up, kMirrorAlpha));
        };
        const auto box = [&](const SceneObject *object) {
            const QRectF b = object->worldBounds();
            if (b.width() == 0.0 && b.height() == 0.0)
                return;
            const double z0 = object->worldTransform().location.z;
            const auto *shape = qobject_cast<const SceneObject2D *>(object);
            const double e = shape ? shape->extrudeHeight() : 0.0;
            const QPointF q[4] = {b.topLeft(), b.topRight(), b.bottomRight(), b.bottomLeft()};
            for (int i = 0; i < 4; ++i) {
                const QPointF p0 = q[i], p1 = q[(i + 1) % 4];
                seg({p0.x(), p0.y(), z0}, {p1.x(), p1.y(), z0});
                if (e != 0.0) {
                    seg({p0.x(), p0.y(), z0 + e}, {p1.x(), p1.y(), z0 + e});
                    seg({p0.x(), p0.y(), z0}, {p0.x(), p0.y(), z0 + e});
                }
            }
        };
        if (!highlighted.isEmpty()) {
            for (const UniqueId &id : highlighted) {
                auto *shape = qobject_cast<SceneObject2D *>(m_source.document() ? m_source.document()->objectById(id) : nullptr);
                if (!shape)
                    continue;
                const Renderable2D *rec = m_source.renderer()->records.value(id, nullptr);
                const double z0 = shape->worldTransform().location.z, z1 = z0 + shape->extrudeHeight();
                // Stays false when the record is absent or has no polygon of two points or more;
                // the bounds are drawn then.
                bool drawn = false;
                if (rec) {
                    for (const QPolygonF &poly : rec->worldPath.toSubpathPolygons()) {
                        if (poly.size() < 2)
                            continue;
                        drawn = true;
                        // A polygon of n points gives n - 1 edges at each level and n uprights.
                        // The last point gets an upright but starts no edge.
                        for (qsizetype i = 0; i < poly.size(); ++i) {
                            const glm::dvec3 p0(poly[i].x(), poly[i].y(), z0);
                            if (i + 1 < poly.size()) {
                                const glm::dvec3 p1(poly[i + 1].x(), poly[i + 1].y(), z0);
                                seg(p0, p1);
                                if (z1 != z0)
                                    seg(p0 + glm::dvec3(0, 0, z1 - z0), p1 + glm::dvec3(0, 0, z1 - z0));
                            }
                            if (z1 != z0)
                                seg(p0, {p0.x, p0.y, z1});
                        }
                    }
                }
                if (!drawn)
                    box(shape);
            }
        } else {
            for (DocumentObject *object : selected)
                if (auto *scene = qobject_cast<SceneObject *>(object))
                    box(scene);
        }
        // The outline no longer shows a push/pull face. Forgetting the id makes the next face
        // hover draw again instead of taking the face as already shown.
        hoverId = UniqueId::createNull();
        highlight ? highlight->clearMeshData() : void();
        v3d_detail::loadAccum(outline, lines, true);
        mirrorKeyValid = true;
        mirrorKeyNormal = m;
        mirrorKeyOffset = c;
        mirrorKeyCount = k;
        return;
    }
    if (!qobject_cast<PushPullTool *>(m_host.activeTool()))
        return;
    glm::dvec3 origin = m_source.docFromBaked(rayOrigin);
    glm::dvec3 dir = docDir(rayDir);
    const double length = glm::length(dir);
    FaceHit face;
    if (hit && length > 1e-12) {
        dir /= length;
        if (resolveHit(scenePos, sceneNormal, origin, dir, true, wpp, face)) {
            // Caps use -1, which no edge index can equal, so moving from a cap to a side of the
            // same shape is seen as a change.
            const int runKey = face.edgeIndex < 0 ? -1 : face.runFirst;
            if (face.object->id() == hoverId && face.kind == hoverKind && runKey == hoverRunKey)
                return;
            showHover(&face);
            return;
        }
    }
    // Clears only if a face is on record, so moving over empty space doesn't empty the geometries
    // again on each event.
    if (!hoverId.isNull())
        clearChrome();
}

void FaceTools3D::showHover(const FaceHit *f)
{
    if (!f || !f->object) {
        clearChrome();
        return;
    }
    // The key is recorded first; hover compares against it to skip redrawing the same face. The
    // clearChrome call below for an invalid transform resets it again.
    hoverId = f->object->id();
    hoverKind = f->kind;
    hoverRunKey = f->edgeIndex < 0 ? -1 : f->runFirst;
    if (!highlight || !outline || !m_source.renderer())
        return;
    const TiltedXf xf = TiltedXf::from(f->object);
    if (!xf.valid) {
        clearChrome();
        return;
    }
    ++chromeBakes;
    const QPointF origin = m_host.bakeOrigin();
    const glm::dvec3 U = xf.n;
    const double h = f->object->extrudeHeight();
    const double L = chromeLift();
    const QTransform plan = planTransformOf(f->object);
    Accum tint, lines;
    if (f->edgeIndex < 0) {
        // Lifted outwards on either cap: with a height of 300 and a lift of 2, the top is drawn at
        // 302 and the base at -2.
        const double z = f->kind == 1 ? h + L : -L;
        const QList<QPointF> footprint = f->object->extrusionFootprintLocal(48);
        // Fewer than three points enclose no area, so the record's outline is drawn without a
        // tint.
        if (footprint.size() < 3) {
            if (const Renderable2D *rec = m_source.renderer()->records.value(f->object->id(), nullptr))
                for (const QPolygonF &poly : rec->worldPath.toSubpathPolygons())
                    v3d_detail::addRingTilted(lines, poly, origin, xf, z, kAccent[0], kAccent[1], kAccent[2],
                                              kOutlineAlpha);
        } else {
            QPolygonF ring;
            for (const QPointF &p : footprint)
                ring << plan.map(p);
            ring << ring.first();
            v3d_detail::addRingTilted(lines, ring, origin, xf, z, kAccent[0], kAccent[1], kAccent[2], kOutlineAlpha);
            const glm::dvec3 normal = f->kind == 1 ? U : -U;
            const uint32_t first = vertex(tint, xf.docPoint(ring[0], z), origin, normal, kTintAlpha);
            // A fan of triangles from the first point. Four corners make a closed ring of five
            // points and three triangles, the last of which has no area because it ends where the
            // fan began.
            for (qsizetype i = 0; i + 2 < ring.size(); ++i) {
                const uint32_t b = vertex(tint, xf.docPoint(ring[i + 1], z), origin, normal, kTintAlpha);
                const uint32_t c = vertex(tint, xf.docPoint(ring[i + 2], z), origin, normal, kTintAlpha);
                tint.idx.insert(tint.idx.end(), {first, b, c});
            }
        }
    } else {
        const QList<QLineF> edges = f->object->editEdgesLocal();
        const QList<int> run = f->run.isEmpty() ? QList<int>{f->edgeIndex} : f->run;
        const auto base = [&](const QPointF &p) { return xf.docPoint(plan.map(p), 0.0); };
        const auto valid = [&](int i) { return i >= 0 && i < int(edges.size()); };
        // Whether cross(D, U) points out of the shape depends on the winding. The edge that was
        // hit settles it against the known face normal, and the sign then serves the whole run.
        double sigma = 1.0;
        if (valid(f->edgeIndex)) {
            const glm::dvec3 D = base(edges[f->edgeIndex].p2()) - base(edges[f->edgeIndex].p1());
            if (glm::dot(glm::cross(D, U), f->normal) < 0.0)
                sigma = -1.0;
        }
        bool emitted = false;
        glm::dvec3 start(0.0), end(0.0);
        for (int i : run) {
            if (!valid(i))
                continue;
            const glm::dvec3 a = base(edges[i].p1()), b = base(edges[i].p2());
            glm::dvec3 N = sigma * glm::cross(b - a, U);
            // An edge too short to give a direction borrows the normal of the face.
            N = glm::length(N) > 1e-12 ? glm::normalize(N) : f->normal;
            const glm::dvec3 o = N * L;
            const glm::dvec3 b0 = a + o, b1 = b + o, t1 = b1 + h * U, t0 = b0 + h * U;
            const uint32_t q0 = vertex(tint, b0, origin, N, kTintAlpha), q1 = vertex(tint, b1, origin, N, kTintAlpha),
                           q2 = vertex(tint, t1, origin, N, kTintAlpha), q3 = vertex(tint, t0, origin, N, kTintAlpha);
            // Two triangles per edge. Vertices aren't shared with the neighbouring edge, since
            // each edge has its own normal.
            tint.idx.insert(tint.idx.end(), {q0, q1, q2, q0, q2, q3});
            const uint32_t l0 = vertex(lines, b0, origin, N, kOutlineAlpha), l1 = vertex(lines, b1, origin, N, kOutlineAlpha),
                           l2 = vertex(lines, t1, origin, N, kOutlineAlpha), l3 = vertex(lines, t0, origin, N, kOutlineAlpha);
            // Only the bottom and top lines, as the pairs l0-l1 and l3-l2. Without uprights
            // between its edges, a curved side made of many short ones reads as a single band.
            lines.idx.insert(lines.idx.end(), {l0, l1, l3, l2});
            if (!emitted)
                start = b0;
            end = b1;
            emitted = true;
        }
        // A run whose last edge ends where its first begins goes all the way round, as on a full
        // circle. It has no ends, so it gets no uprights.
        const bool closedBand = run.size() > 1 && valid(run.first()) && valid(run.last())
            && QLineF(edges[run.first()].p1(), edges[run.last()].p2()).length() <= 1e-6;
        if (emitted && !closedBand) {
            for (const glm::dvec3 &p : {start, end}) {
                lines.idx.push_back(vertex(lines, p, origin, f->normal, kOutlineAlpha));
                lines.idx.push_back(vertex(lines, p + h * U, origin, f->normal, kOutlineAlpha));
            }
        }
    }
    // The last argument tells the two kinds of index apart: false for the tint's triangles, true
    // for the outline's line pairs.
    v3d_detail::loadAccum(highlight, tint, false);
    v3d_detail::loadAccum(outline, lines, true);
}

// Empties the geometries and drops the keys together. If a key outlived its mesh, hover would take
// the face or mirror plane as still drawn and leave the view blank.
void FaceTools3D::clearChrome()
{
    hoverId = UniqueId::createNull();
    hoverKind = 0;
    hoverRunKey = -1;
    mirrorKeyValid = false;
    if (highlight)
        highlight->clearMeshData();
    if (outline)
        outline->clearMeshData();
}

} // namespace VRO
