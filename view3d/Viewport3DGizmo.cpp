// The viewport's side of the transform gizmo: where it shows, how its
// handles map to gestures, and the drag, typed-entry and readout steps.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "tools/TransformTool.h"
#include "view3d/MeshModelList.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DPick.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMatrix3x3>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace VRO {

// What a handle id means to the controller, filled by parseGizmoHandle(). axisIndex stays -1
// except for a scale along one axis, where it is 0, 1 or 2 for the pose's U, V and N.
struct Viewport3D::GizmoHandle
{
    Gizmo3DController::Kind kind = Gizmo3DController::None;
    glm::dvec3 axis{0.0};
    int axisIndex = -1;
    QString label;
};

namespace {

TransformTool *transformTool(Tool *tool)
{
    return qobject_cast<TransformTool *>(tool);
}

// Accepts a null tool and calls that not typing, so callers can pass the controller's tool
// unchecked.
bool typing(const TransformTool *tool)
{
    return tool && tool->typedEntryActive();
}

// The tool must not be null: typing() lets a null through, but the first return then reads from
// it. Both callers test the tool beforehand.
QString gizmoReadoutText(const TransformTool *tool, int kind)
{
    if (!typing(tool))
        return tool->gizmoReadout;
    if (kind == Gizmo3DController::MovePlane)
        return tool->typedAxisEchoText();
    // With a field typed, the arrow marks the readout as the result of the entry. A readout of 250
    // then shows as "→ 250".
    if (tool->typedFieldCount() > 0)
        return QStringLiteral("→ ") + tool->gizmoReadout;
    return tool->gizmoReadout;
}

// Gives exactly zero for a vector too short to have a direction and for one whose length is NaN or
// infinite, so startGizmo() can test with a plain comparison. (0, 0, 5) gives (0, 0, 1).
glm::dvec3 normalisedOrZero(const glm::dvec3 &d)
{
    const double length = glm::length(d);
    return length < 1e-12 || !std::isfinite(length) ? glm::dvec3(0.0) : d / length;
}

} // namespace

int Viewport3D::gizmoModeInt() const
{
    return m_activeTool ? m_activeTool->gizmoMode() : 0;
}

bool Viewport3D::gizmoDuplicate() const
{
    const TransformTool *tool = transformTool(m_activeTool);
    return tool && tool->wantsDuplicateBadge();
}

// Expects three parts, as in "gizmo:rotate:u". An unknown operation fails, but an unknown axis
// does not: it falls to the last choice, so "gizmo:move:z" gives the document's y. Rotate and axis
// scale take their axes from the current pose, so the pose must be placed before parsing.
bool Viewport3D::parseGizmoHandle(const QString &handleId, GizmoHandle &out) const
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
        out.axis = axis == QLatin1String("u") ? m_gizmoPose.axisU : axis == QLatin1String("v") ? m_gizmoPose.axisV : m_gizmoPose.axisN;
        out.label = tr("Rotate");
    } else if (op == QLatin1String("scale")) {
        out.label = tr("Scale");
        if (axis == QLatin1String("uniform")) {
            out.kind = Gizmo3DController::ScaleUniform;
            out.axis = glm::dvec3(0, 0, 1);
        } else {
            out.kind = Gizmo3DController::ScaleAxis;
            out.axisIndex = axis == QLatin1String("u") ? 0 : axis == QLatin1String("v") ? 1 : 2;
            out.axis = out.axisIndex == 0 ? m_gizmoPose.axisU : out.axisIndex == 1 ? m_gizmoPose.axisV : m_gizmoPose.axisN;
        }
    } else {
        return false;
    }
    return true;
}

// Shared by the real press and the test entry. The active handle is recorded only after the
// controller accepts the press, so a refused start leaves the highlight as it was.
bool Viewport3D::startGizmo(const QString &handleId, const glm::dvec3 &origin, const glm::dvec3 &direction,
                            Qt::KeyboardModifiers modifiers)
{
    TransformTool *tool = transformTool(m_activeTool);
    if (!tool || !m_document || !m_gizmoPose.visible)
        return false;
    GizmoHandle handle;
    if (!parseGizmoHandle(handleId, handle))
        return false;
    const glm::dvec3 dir = normalisedOrZero(direction);
    if (dir == glm::dvec3(0.0))
        return false;
    if (!m_gizmo.press(tool, handleId, handle.kind, handle.axis, m_gizmoPose.centerDoc, origin, dir, handle.label,
                       m_document, handle.axisIndex, modifiers))
        return false;
    m_gizmoActiveHandle = handleId;
    return true;
}

void Viewport3D::gizmoPress(const QString &handleId, double ox, double oy, double oz, double dx, double dy, double dz,
                            int modifiers, double screenX, double screenY)
{
    // Doubles end to end: floats lose whole pixels far from the origin.
    glm::dvec3 origin, dir;
    // The order matters: the ray conversion fills origin and dir, and startGizmo() runs only if it
    // succeeded.
    if (!rayFromBaked(ox, oy, oz, dx, dy, dz, origin, dir)
        || !startGizmo(handleId, origin, dir, Qt::KeyboardModifiers(modifiers)))
        return;
    if (m_gizmo.kind() == Gizmo3DController::MoveAxis && m_sourceObject) {
        // The objects that move with the drag are no targets of their own.
        const std::unordered_set<UniqueId> moving(m_selected.ids().cbegin(), m_selected.ids().cend());
        buildDragSnapCandidates(m_gizmoPose.centerDoc, m_gizmo.axis(), &moving, UniqueId::createNull());
    } else {
        // Other kinds of drag get no targets, and clearing the list keeps those of an earlier drag
        // from being used.
        m_gesture.snapCandidates.clear();
    }
    Q_EMIT gizmoChanged();
    m_gesture.lastScreenPos = QPointF(screenX, screenY);
    showReadout(QString(), m_gesture.lastScreenPos);
    installGizmoDragFilter();
}

bool Viewport3D::beginGizmoDragForTest(const QString &handleId, const glm::dvec3 &origin, const glm::dvec3 &direction,
                                       Qt::KeyboardModifiers modifiers)
{
    if (!startGizmo(handleId, origin, direction, modifiers))
        return false;
    installGizmoDragFilter();
    return true;
}

// Limits rebuilds during a drag. The clock restarts after a rebuild ends, so steps 10 and 20 ms
// later are skipped and one at 30 ms may run. When the last rebuild took over 100 ms, live ones
// stop, and resetAfterGizmo() shows the result with its own unconditional rebuild.
void Viewport3D::liveRebuild()
{
    if (m_gesture.liveRebuildClock.isValid() && m_gesture.liveRebuildClock.elapsed() < 30)
        return;
    if (m_lastRebuildMs > 100)
        return;
    rebuildNow();
    m_gesture.liveRebuildClock.restart();
}

bool Viewport3D::rayFromBaked(double ox, double oy, double oz, double dx, double dy, double dz, glm::dvec3 &origin,
                              glm::dvec3 &dir) const
{
    return v3d_detail::rayFromBaked(bakeOrigin, ox, oy, oz, dx, dy, dz, origin, dir);
}

void Viewport3D::touchInSource(const UniqueId &id)
{
    if (m_sourceRenderer && !id.isNull())
        m_sourceRenderer->touch(id);
}

// Stores the pixel size and cursor position before converting the ray, so both are up to date even
// when the conversion fails. Snapping reads the first, and the readout, also after a typed key,
// reads the second.
bool Viewport3D::gestureStepRay(double ox, double oy, double oz, double dx, double dy, double dz, double wpp,
                                double screenX, double screenY, glm::dvec3 &origin, glm::dvec3 &dir)
{
    m_gesture.pixelSize = wpp;
    m_gesture.lastScreenPos = QPointF(screenX, screenY);
    return rayFromBaked(ox, oy, oz, dx, dy, dz, origin, dir);
}

void Viewport3D::gizmoDrag(double ox, double oy, double oz, double dx, double dy, double dz, double wpp,
                           double screenX, double screenY)
{
    glm::dvec3 origin, dir;
    if (!m_gizmo.live() || !gestureStepRay(ox, oy, oz, dx, dy, dz, wpp, screenX, screenY, origin, dir))
        return;
    // The controller hands this callback the raw distance and gets back the one to use, snapped or
    // not. The chrome is redrawn either way, so a mark from the previous step goes once nothing
    // snaps.
    m_gizmo.drag(origin, dir, [this](double d) {
        bool snapped = false;
        const double along = snapDragDelta(d, m_gesture.pixelSize, &snapped);
        renderGestureSnapChrome(snapped);
        return along;
    });
    if (const TransformTool *tool = m_gizmo.tool()) {
        setReadoutEmphasis(typing(tool));
        showReadout(gizmoReadoutText(tool, m_gizmo.kind()), m_gesture.lastScreenPos);
    }
    updateGizmo();
    liveRebuild();
}

// Runs after the controller has released or cancelled. A commit drops the axis lock and a cancel
// keeps it. The rebuild goes directly to rebuildNow(), since the throttled one could skip the
// final state.
void Viewport3D::resetAfterGizmo(bool keepAxisLock)
{
    m_gizmoActiveHandle.clear();
    m_gesture.snapCandidates.clear();
    renderGestureSnapChrome(false);
    moveAxisSnapEnabled = false;
    m_gesture.moveAxisSnap = -1;
    if (!keepAxisLock)
        m_gesture.axisLock = -1;
    hideReadout();
    updateGizmo();
    rebuildNow();
    publishInputHints();
}

// Letting go of the button in the middle of a typed entry leaves the gesture live and the event
// filter in place; otherwise it commits at once.
void Viewport3D::gizmoRelease()
{
    if (m_gizmo.live() && typing(m_gizmo.tool())) {
        // Typed keys must still reach the gesture: Enter or a left press commits.
        m_releaseDeferred = true;
        return;
    }
    gizmoCommitNow();
}

// The deferred flag and the filter are cleared before the live check, so they go even when no
// gesture is left to commit. A second call then stops at that check.
void Viewport3D::gizmoCommitNow()
{
    m_releaseDeferred = false;
    removeGizmoDragFilter();
    if (!m_gizmo.live())
        return;
    m_gizmo.release(m_document);
    resetAfterGizmo(false);
}

void Viewport3D::gizmoCancel()
{
    m_releaseDeferred = false;
    removeGizmoDragFilter();
    if (!m_gizmo.live())
        return;
    m_gizmo.cancel(m_document);
    resetAfterGizmo(true);
}

// Hover and drag share m_gizmoActiveHandle, so hovering is ignored while a drag is live, or
// passing over another handle would take the highlight. Ids from anything but the gizmo count as
// no handle, and an unchanged id sends no signal.
void Viewport3D::gizmoHover(const QString &handleId)
{
    if (m_gizmo.live())
        return;
    const QString id = handleId.startsWith(QLatin1String("gizmo:")) ? handleId : QString();
    if (id == m_gizmoActiveHandle)
        return;
    m_gizmoActiveHandle = id;
    Q_EMIT gizmoChanged();
}

void Viewport3D::installGizmoDragFilter()
{
    if (m_dragFilterInstalled || !qApp)
        return;
    qApp->installEventFilter(this);
    m_dragFilterInstalled = true;
    publishInputHints();
}

void Viewport3D::removeGizmoDragFilter()
{
    if (!m_dragFilterInstalled)
        return;
    // Fly mode keeps its own claim on the application's events.
    if (qApp && !flyActive())
        qApp->removeEventFilter(this);
    // Cleared even when fly mode keeps the filter installed: the flag records the gizmo's claim
    // only. The next drag installs it again, which Qt treats as moving the existing filter to the
    // front.
    m_dragFilterInstalled = false;
}

bool Viewport3D::isGizmoTypedKey(const QKeyEvent *event)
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
    // Modifier keys give no text, so they fail here before at(0) could read past the end.
    if (text.size() != 1)
        return false;
    const QChar c = text.at(0);
    return c.isDigit() || c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char('\'')
           || c == QLatin1Char(',') || c == QLatin1Char('-') || c == QLatin1Char('.');
}

// Returns true when the key was used up. Enter applies the typed value, or the last drag step if
// there is none, before committing. Any other key goes to the tool first, and one it refuses is
// left for others.
bool Viewport3D::handleGizmoTypedKey(QKeyEvent *event)
{
    TransformTool *tool = m_gizmo.tool();
    if (!m_gizmo.live() || !tool)
        return false;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_gizmo.reapplyTypedOrLast();
        gizmoCommitNow();
        return true;
    }
    if (!tool->handleTypedValueKey(event, m_document))
        return false;
    m_gizmo.reapplyTypedOrLast();
    setReadoutEmphasis(typing(tool));
    showReadout(gizmoReadoutText(tool, m_gizmo.kind()), m_gesture.lastScreenPos);
    updateGizmo();
    liveRebuild();
    return true;
}

void Viewport3D::rebuildSelection()
{
    if (m_meshModels) {
        QSet<QString> ids;
        // The selection holds QPointers, which turn null when their object is deleted, so such
        // entries are skipped.
        for (const QPointer<DocumentObject> &object : m_selected.objects())
            if (object)
                ids.insert(object->id().toString());
        m_meshModels->setSelectedIds(ids);
    }
    updateReshapeHandles();
    rebuildSelectionMask();
}

void Viewport3D::updateGizmo()
{
    // The guard sends the signal on every way out, including the early returns that hide the
    // gizmo.
    const auto finish = qScopeGuard([this] { Q_EMIT gizmoChanged(); });
    if (gizmoModeInt() == 0 || !m_sourceObject) {
        m_gizmoPose.visible = false;
        return;
    }
    const GizmoPose placed = placeGizmo(m_selected.objects(), m_meshPickBoxes);
    if (!placed.visible) {
        m_gizmoPose.visible = false;
        return;
    }
    // The whole pose is replaced first and the baked centre written after it, or the copy would
    // overwrite it. centerDoc keeps the double value for the drag; center is its float form for
    // the scene.
    m_gizmoPose = placed;
    m_gizmoPose.center = bakedFromDoc(placed.centerDoc);
}

} // namespace VRO
