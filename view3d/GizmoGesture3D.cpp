/*
 * Runs the gizmo drag and the free move of objects in the 3D view, from press to commit or cancel.
 * Rays arrive in baked space, are turned into document space, and go to the controller, which
 * drives the active transform tool; the readout, guides, gizmo pose and scene rebuild follow each
 * step. A successful press holds the view's events so that typed keys reach the gesture, and
 * commitNow or cancel lets them go. Snap results, pixel size and pointer position pass through the
 * shared session, so a step must store them before the controller runs.
 */
#include "view3d/GizmoGesture3D.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "tools/SnapEngine.h"
#include "tools/TransformTool.h"
#include "view3d/GestureSession.h"
#include "view3d/PickService.h"
#include "view3d/Readout3D.h"
#include "view3d/Snap3DService.h"
#include "view3d/Viewport3DPick.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>

#include <glm/geometric.hpp>

#include <cmath>

namespace VRO {

namespace {

// Null for a null tool as well as for one of another type, so callers need one check only.
TransformTool *transformTool(Tool *tool)
{
    return qobject_cast<TransformTool *>(tool);
}

bool typing(const TransformTool *tool)
{
    return tool && tool->typedEntryActive();
}

// The tool must not be null, although typing allows it; both callers check first.
QString gizmoReadoutText(const TransformTool *tool, int kind)
{
    if (!typing(tool))
        return tool->gizmoReadout;
    if (kind == Gizmo3DController::MovePlane)
        return tool->typedAxisEchoText();
    if (tool->typedFieldCount() > 0)
        return QStringLiteral("→ ") + tool->gizmoReadout;
    return tool->gizmoReadout;
}

// A zero, infinite or NaN length gives the zero vector, which start takes as no usable ray.
glm::dvec3 normalisedOrZero(const glm::dvec3 &d)
{
    const double length = glm::length(d);
    return length < 1e-12 || !std::isfinite(length) ? glm::dvec3(0.0) : d / length;
}

// The scene is rebuilt at most this often while a move runs.
constexpr qint64 kMoveRebuildMs = 30;

// Swaps y and z: the baked up direction (0, 1, 0) is the document's (0, 0, 1).
glm::dvec3 docDir(const QVector3D &d)
{
    return {d.x(), d.z(), d.y()};
}

} // namespace

GizmoGesture3D::GizmoGesture3D(GizmoHost &host, const PickSource &source, const PickService &pick,
                               Snap3DService &snap, Readout3D &readout, GestureSession &gesture)
    : m_host(host), m_source(source), m_pick(pick), m_snap(snap), m_readout(readout), m_gesture(gesture)
{
}

// What a handle id stands for, in the terms the controller's press takes. The axis is in document
// space, and axisIndex stays -1 except for a scale along one axis.
struct GizmoGesture3D::Handle
{
    Gizmo3DController::Kind kind = Gizmo3DController::None;
    glm::dvec3 axis{0.0};
    int axisIndex = -1;
    QString label;
};

int GizmoGesture3D::mode() const
{
    return m_host.activeTool() ? m_host.activeTool()->gizmoMode() : 0;
}

bool GizmoGesture3D::duplicate() const
{
    const TransformTool *tool = transformTool(m_host.activeTool());
    return tool && tool->wantsDuplicateBadge();
}

// Ids have three parts, as in "gizmo:scale:v", which gives ScaleAxis with index 1 and the pose's
// axisV. An unknown operation fails, but an unknown axis falls through to the last choice.
// Rotation and scale axes come from the current pose, so that must be placed first.
bool GizmoGesture3D::parseHandle(const QString &handleId, Handle &out) const
{
    const QStringList parts = handleId.split(QLatin1Char(':'));
    if (parts.size() != 3 || parts[0] != QLatin1String("gizmo"))
        return false;
    const QString &op = parts[1];
    const QString &axis = parts[2];
    out.axisIndex = -1;
    if (op == QLatin1String("move")) {
        out.kind = Gizmo3DController::MoveAxis;
        // The elevation arrow is the scene's y, the document's z.
        out.axis = axis == QLatin1String("x")   ? glm::dvec3(1, 0, 0)
                   : axis == QLatin1String("y") ? glm::dvec3(0, 0, 1)
                                                : glm::dvec3(0, 1, 0);
        out.label = tr("Move");
    } else if (op == QLatin1String("rotate")) {
        out.kind = Gizmo3DController::Rotate;
        out.axis = axis == QLatin1String("u") ? m_pose.axisU : axis == QLatin1String("v") ? m_pose.axisV : m_pose.axisN;
        out.label = tr("Rotate");
    } else if (op == QLatin1String("scale")) {
        out.label = tr("Scale");
        if (axis == QLatin1String("uniform")) {
            out.kind = Gizmo3DController::ScaleUniform;
            // Uniform scaling measures from the pivot alone; the controller does not use this
            // axis.
            out.axis = glm::dvec3(0, 0, 1);
        } else {
            out.kind = Gizmo3DController::ScaleAxis;
            out.axisIndex = axis == QLatin1String("u") ? 0 : axis == QLatin1String("v") ? 1 : 2;
            out.axis = out.axisIndex == 0 ? m_pose.axisU : out.axisIndex == 1 ? m_pose.axisV : m_pose.axisN;
        }
    } else {
        return false;
    }
    return true;
}

// Shared by the pointer press and the test entry. The active handle changes only once the
// controller has accepted the press, so a refused one leaves the highlight as it was.
bool GizmoGesture3D::start(const QString &handleId, const glm::dvec3 &origin, const glm::dvec3 &direction,
                            Qt::KeyboardModifiers modifiers)
{
    TransformTool *tool = transformTool(m_host.activeTool());
    if (!tool || !m_source.document() || !m_pose.visible)
        return false;
    Handle handle;
    if (!parseHandle(handleId, handle))
        return false;
    const glm::dvec3 dir = normalisedOrZero(direction);
    if (dir == glm::dvec3(0.0))
        return false;
    if (!m_controller.press(tool, handleId, handle.kind, handle.axis, m_pose.centerDoc, origin, dir, handle.label,
                       m_source.document(), handle.axisIndex, modifiers))
        return false;
    m_activeHandle = handleId;
    return true;
}

void GizmoGesture3D::press(const QString &handleId, double ox, double oy, double oz, double dx, double dy, double dz,
                            int modifiers, double screenX, double screenY)
{
    // Doubles end to end: floats lose whole pixels far from the origin.
    glm::dvec3 origin, dir;
    if (!v3d_detail::rayFromBaked(m_host.bakeOrigin(), ox, oy, oz, dx, dy, dz, origin, dir)
        || !start(handleId, origin, dir, Qt::KeyboardModifiers(modifiers)))
        return;
    // Only a move along one axis has a line to look for snaps on. For the other kinds the list is
    // emptied, so no candidates of an earlier drag remain.
    if (m_controller.kind() == Gizmo3DController::MoveAxis && m_source.renderer()) {
        // The objects that move with the drag are no targets of their own.
        const std::unordered_set<UniqueId> moving(m_host.selectedIds().cbegin(), m_host.selectedIds().cend());
        m_snap.buildDragCandidates(m_pose.centerDoc, m_controller.axis(), &moving, UniqueId::createNull());
    } else {
        m_gesture.snapCandidates.clear();
    }
    Q_EMIT changed();
    m_gesture.lastScreenPos = QPointF(screenX, screenY);
    m_readout.show(QString(), m_gesture.lastScreenPos);
    m_host.holdEvents();
}

bool GizmoGesture3D::beginDragForTest(const QString &handleId, const glm::dvec3 &origin, const glm::dvec3 &direction,
                                       Qt::KeyboardModifiers modifiers)
{
    if (!start(handleId, origin, direction, modifiers))
        return false;
    m_host.holdEvents();
    return true;
}

// The clock restarts after the rebuild, so 30 ms pass between the end of one and the start of the
// next, however long it took. An invalid clock rebuilds at once.
void GizmoGesture3D::liveRebuild()
{
    if (m_gesture.liveRebuildClock.isValid() && m_gesture.liveRebuildClock.elapsed() < 30)
        return;
    // With a scene this slow to build, the drag goes on without rebuilds; reset still asks for one
    // at the end.
    if (m_host.lastRebuildMs() > 100)
        return;
    m_host.rebuildNow();
    m_gesture.liveRebuildClock.restart();
}


// Stores the pixel size and pointer position even if the ray then proves unusable, and returns
// false in that case.
bool GizmoGesture3D::stepRay(double ox, double oy, double oz, double dx, double dy, double dz, double wpp,
                                double screenX, double screenY, glm::dvec3 &origin, glm::dvec3 &dir)
{
    m_gesture.pixelSize = wpp;
    m_gesture.lastScreenPos = QPointF(screenX, screenY);
    return v3d_detail::rayFromBaked(m_host.bakeOrigin(), ox, oy, oz, dx, dy, dz, origin, dir);
}

void GizmoGesture3D::drag(double ox, double oy, double oz, double dx, double dy, double dz, double wpp,
                           double screenX, double screenY)
{
    glm::dvec3 origin, dir;
    if (!m_controller.live() || !stepRay(ox, oy, oz, dx, dy, dz, wpp, screenX, screenY, origin, dir))
        return;
    // The controller keeps this function and may run it again when a step is replayed, so it reads
    // the pixel size from the session instead of capturing this step's value. It is called for
    // axis moves only; the other kinds ignore it.
    m_controller.drag(origin, dir, [this](double d) {
        bool snapped = false;
        const double along = m_snap.snapDragDelta(d, m_gesture.pixelSize, &snapped);
        m_host.showSnapGuide(snapped);
        return along;
    });
    if (const TransformTool *tool = m_controller.tool()) {
        m_readout.setEmphasis(typing(tool));
        m_readout.show(gizmoReadoutText(tool, m_controller.kind()), m_gesture.lastScreenPos);
    }
    // Places the gizmo anew on the moved objects. The controller still measures from the pivot it
    // stored at the press, so this does not disturb the drag.
    update();
    liveRebuild();
}

// Common end of commit and cancel, run after the controller has gone idle. A commit also frees the
// locked axis, while a cancel keeps it.
void GizmoGesture3D::reset(bool keepAxisLock)
{
    m_activeHandle.clear();
    m_gesture.snapCandidates.clear();
    m_host.showSnapGuide(false);
    moveAxisSnapEnabled = false;
    m_gesture.moveAxisSnap = -1;
    if (!keepAxisLock)
        m_gesture.axisLock = -1;
    m_readout.hide();
    update();
    m_host.rebuildNow();
    m_host.publishHints();
}

void GizmoGesture3D::release()
{
    // With a typed entry open, letting go of the button does not end the gesture: it stays live,
    // still holding events, until commitNow or cancel.
    if (m_controller.live() && typing(m_controller.tool())) {
        // Typed keys must still reach the gesture: Enter or a left press commits.
        m_releaseDeferred = true;
        return;
    }
    commitNow();
}

void GizmoGesture3D::commitNow()
{
    m_releaseDeferred = false;
    // Comes before the live check, so the hold on events ends even if the controller has already
    // stopped.
    m_host.releaseEvents();
    if (!m_controller.live())
        return;
    m_controller.release(m_source.document());
    reset(false);
}

void GizmoGesture3D::cancel()
{
    m_releaseDeferred = false;
    m_host.releaseEvents();
    if (!m_controller.live())
        return;
    // The controller must finish before reset, whose rebuild is meant to show the objects as the
    // tool left them.
    m_controller.cancel(m_source.document());
    reset(true);
}

// Ignored during a drag, so the grabbed handle stays highlighted wherever the pointer goes. Ids of
// anything but the gizmo count as no handle, and changed is sent only when the highlight differs.
void GizmoGesture3D::hover(const QString &handleId)
{
    if (m_controller.live())
        return;
    const QString id = handleId.startsWith(QLatin1String("gizmo:")) ? handleId : QString();
    if (id == m_activeHandle)
        return;
    m_activeHandle = id;
    Q_EMIT changed();
}


// Accepts the keys that edit or end an entry and the single characters of a number, with space and
// quote marks for units. Letters are left out, so their shortcuts go on working during a drag.
bool GizmoGesture3D::isTypedKey(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    const QString text = event->text();
    if (text.size() != 1)
        return false;
    const QChar c = text.at(0);
    return c.isDigit() || c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char('\'')
           || c == QLatin1Char(',') || c == QLatin1Char('-') || c == QLatin1Char('.');
}

bool GizmoGesture3D::heldEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // No shortcut fires on a key that types a value.
        if (isTypedKey(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress:
        return typedKey(static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
        // Only a press after a deferred release commits; any other is left to the view.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_releaseDeferred) {
            commitNow();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool GizmoGesture3D::typedKey(QKeyEvent *event)
{
    TransformTool *tool = m_controller.tool();
    if (!m_controller.live() || !tool)
        return false;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Applies the entry once more before the commit, so what is committed matches what was
        // last typed, or the last pointer position if nothing is.
        m_controller.reapplyTypedOrLast();
        commitNow();
        return true;
    }
    // A key the tool does not take is passed on, with nothing redrawn.
    if (!tool->handleTypedValueKey(event, m_source.document()))
        return false;
    // When the key removed the last typed character, no typed value applies and the objects go
    // back to where the pointer had them.
    m_controller.reapplyTypedOrLast();
    m_readout.setEmphasis(typing(tool));
    m_readout.show(gizmoReadoutText(tool, m_controller.kind()), m_gesture.lastScreenPos);
    update();
    liveRebuild();
    return true;
}


void GizmoGesture3D::update()
{
    // Sends changed on every way out, the early returns included, so that hiding the gizmo is
    // noticed too.
    const auto finish = qScopeGuard([this] { Q_EMIT changed(); });
    if (mode() == 0 || !m_source.renderer()) {
        m_pose.visible = false;
        return;
    }
    const GizmoPose placed = placeGizmo(m_host.selectedObjects(), m_source.meshPickBoxes());
    // Only the visible flag drops; the rest of the pose keeps its old values, so readers must
    // check the flag first.
    if (!placed.visible) {
        m_pose.visible = false;
        return;
    }
    m_pose = placed;
    // center is the baked position and centerDoc the document one; both must come from the same
    // placement.
    m_pose.center = m_host.bakedFromDoc(placed.centerDoc);
}

bool GizmoGesture3D::moveToolActive() const
{
    return transformTool(m_host.activeTool()) != nullptr;
}

// Starts a free move of the object under the pointer, in the plane facing the viewer. False means
// no move began, though the object may have been selected by then.
bool GizmoGesture3D::movePress(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin, const QVector3D &rayDir,
                           double wpp, const QVector3D &viewDirBaked, int modifiers, const QString &meshObjectId,
                           double screenX, double screenY)
{
    auto *tool = qobject_cast<TransformTool *>(m_host.activeTool());
    if (!tool || !m_source.renderer() || !m_source.document())
        return false;
    glm::dvec3 origin, dir;
    if (!v3d_detail::rayFromBaked(m_host.bakeOrigin(), rayOrigin.x(), rayOrigin.y(), rayOrigin.z(), rayDir.x(), rayDir.y(), rayDir.z(), origin, dir))
        return false;
    const PickService::RayEntry entry = m_pick.rayEntry(origin, dir, wpp, {hit, scenePos, {}, meshObjectId});
    DocumentObject *leaf = entry.leaf;
    if (!leaf)
        return false;
    DocumentObject *target = m_source.selectionTarget(leaf);
    if (!target)
        return false;
    bool selected = false;
    // An object that is already selected keeps the whole selection, so several can be moved
    // together; another one replaces it.
    for (const QPointer<DocumentObject> &entry : m_host.selectedObjects())
        selected = selected || entry.data() == target;
    if (!selected && m_host.canSelect())
        m_host.select({target});
    // Must follow the selection change, because the pivot below is read from the pose placed here.
    update();
    glm::dvec3 viewNormal;
    if (!v3d_detail::unitDirection(docDir(viewDirBaked), viewNormal))
        return false;
    // A tool without a gizmo (Select) leaves no pivot placed: the plane
    // then runs through what was grabbed, so the selection keeps pace with
    // the cursor in perspective too.
    glm::dvec3 pivot = m_pose.centerDoc;
    if (!m_pose.visible) {
        const auto *object = qobject_cast<const SceneObject *>(target);
        // In order of preference: the surface point that was hit, the object's own location, and
        // last the start of the ray.
        pivot = entry.entered ? entry.point : object ? object->worldTransform().location : origin;
    }
    if (!m_controller.press(tool, QStringLiteral("move:plane"), Gizmo3DController::MovePlane, viewNormal, pivot, origin,
                       dir, tr("Move"), m_source.document(), -1, Qt::KeyboardModifiers(modifiers)))
        return false;
    m_activeHandle.clear();
    m_gesture.snapCandidates.clear();
    const SnapEngine *engine = m_host.snapEngine();
    // Without a snap engine the move is free of axes.
    moveAxisSnapEnabled = engine && engine->enabled && engine->axisExtensions;
    // Without a surface point the grabbed point is where the press ray
    // meets the move plane: the offsets are measured from there, so an axis
    // lock through it never makes the selection jump.
    glm::dvec3 grabbed = pivot;
    // Works only after the press, which gave the controller the plane's normal and pivot.
    if (!entry.entered)
        m_controller.planeHit(origin, dir, grabbed);
    moveStartPoint = entry.entered ? entry.point : grabbed;
    m_gesture.moveAxisSnap = -1;
    // An invalid clock makes the first step of the move rebuild without waiting.
    m_moveRebuildClock.invalidate();
    Q_EMIT changed();
    m_gesture.lastScreenPos = QPointF(screenX, screenY);
    m_readout.show(QString(), m_gesture.lastScreenPos);
    m_host.holdEvents();
    m_host.publishHints();
    return true;
}

void GizmoGesture3D::moveDrag(double ox, double oy, double oz, double dx, double dy, double dz, double wpp,
                          double screenX, double screenY)
{
    if (!m_controller.live() || m_controller.kind() != Gizmo3DController::MovePlane || !m_source.renderer())
        return;
    glm::dvec3 origin, dir;
    // A bad ray skips the whole step, and the objects stay where the last one put them.
    if (!stepRay(ox, oy, oz, dx, dy, dz, wpp, screenX, screenY, origin, dir))
        return;
    Gizmo3DController::VectorSnap toAxis;
    if (moveAxisSnapEnabled)
        toAxis = [this, origin, dir](const glm::dvec3 &delta) {
            return m_snap.snapMoveToAxis(moveStartPoint, delta, origin, dir, m_gesture.pixelSize);
        };
    m_controller.drag(origin, dir, {}, toAxis);
    // Comes after the drag, since the snap that picks the axis runs inside it.
    m_host.showMoveAxisGuide();
    if (const TransformTool *tool = m_controller.tool())
        m_readout.show(tool->gizmoReadout, m_gesture.lastScreenPos);
    update();
    // Paced by its own clock and, unlike liveRebuild, not stopped by a slow scene. A step that
    // falls between two rebuilds still moves the objects and the gizmo.
    if (!m_moveRebuildClock.isValid() || m_moveRebuildClock.elapsed() >= kMoveRebuildMs) {
        m_host.rebuildNow();
        m_moveRebuildClock.restart();
    }
}

} // namespace VRO
