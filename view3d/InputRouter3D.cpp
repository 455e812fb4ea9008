/*
 * Decides, event by event, who takes the input of a 3D view: the escape out of camera editing, the
 * text gesture, a held gizmo or reshape gesture, the fly keys, and last the plain keys of the
 * scene window. filter() is the entry point, and its order of tests is the priority; a true result
 * keeps the event from its target, a false one lets it travel on. holdEvents() and releaseEvents()
 * widen and narrow what filter() gets to see, from the view's own objects to the whole
 * application. The axis lock lives in the gesture session, so the key handling and the cancel
 * paths here change the same value. publishHints() mirrors the same state into the hint strip and
 * has to follow when a key or its conditions change.
 */
#include "view3d/InputRouter3D.h"

#include "scene/data/drawing/PolylineObject.h"
#include "tools/Boolean2DTool.h"
#include "tools/DesignerTools.h"
#include "tools/DraftingTools.h"
#include "tools/DrawingTool.h"
#include "tools/InputHintHub.h"
#include "tools/MirrorTool.h"
#include "tools/PushPullTool.h"
#include "tools/TransformTool.h"
#include "view3d/AcquiredPoints3D.h"
#include "view3d/Gesture3D.h"
#include "view3d/OrbitHandoff.h"
#include "view3d/Readout3D.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace VRO {

using namespace view3d_input;

namespace {

// Indexed by the session's axis lock, 0 to 2; a lock of -1 means free and must not reach this
// table.
const char *const kAxisNames[3] = {"X", "Y", "Z"};

} // namespace

InputRouter3D::InputRouter3D(InputRouterHost &host, QObject &view, GestureSession &session, Readout3D &readout,
                             AcquiredPoints3D &acquire)
    : m_host(host), m_view(view), m_readout(readout), m_acquire(acquire), m_session(session)
{
}

InputRouter3D::~InputRouter3D()
{
    // The connection's context is the view, not this router, so it would outlive the router and
    // call its lambda on a dead `this`.
    QObject::disconnect(m_toolHints);
    delete m_orbitHandoff.data();
}

bool InputRouter3D::isFaceTool(const Tool *tool)
{
    // qobject_cast gives null for a null tool, so having no active tool counts as no face tool.
    return qobject_cast<const PushPullTool *>(tool) || qobject_cast<const WorkingPlanesTool *>(tool)
           || qobject_cast<const ConnectionsTool *>(tool) || qobject_cast<const MirrorTool *>(tool);
}

bool InputRouter3D::shown(Gesture3D *gesture) const
{
    // Gestures may be unset; a null one counts as not shown, and live() treats it alike, so
    // callers can pass the pointers unchecked.
    return gesture && gesture->shown();
}

bool InputRouter3D::live(Gesture3D *gesture) const
{
    return gesture && gesture->live();
}

void InputRouter3D::followTool(Tool *tool)
{
    // One tool is followed at a time: without this the previous tool would go on republishing the
    // hints. A null tool just ends the following.
    QObject::disconnect(m_toolHints);
    if (tool)
        m_toolHints = QObject::connect(tool, &Tool::inputHintsChanged, &m_view, [this] { publishHints(); });
}

void InputRouter3D::holdEvents()
{
    if (m_holding || !qApp)
        return;
    // A filter on the application object sees events for other windows and panels too, which is
    // why filter() must test what was watched.
    qApp->installEventFilter(&m_view);
    m_holding = true;
    publishHints();
}

void InputRouter3D::releaseEvents()
{
    if (!m_holding)
        return;
    // Fly mode keeps its own claim on the application's events.
    if (qApp && !m_host.flyActive())
        qApp->removeEventFilter(&m_view);
    // Cleared even when fly mode keeps the filter installed: the flag stands for the gesture's
    // hold alone, and filter() checks it before it gives events to a held gesture.
    m_holding = false;
}

void InputRouter3D::handOrbitTo(QQuickView *window, const QPointF &viewPos)
{
    // One handoff at a time: the earlier one, if it still exists, goes before its successor
    // starts.
    delete m_orbitHandoff.data();
    m_orbitHandoff = startOrbitHandoff(window, viewPos, &m_view);
}

void InputRouter3D::publishHints()
{
    // Cleared before the early return below; otherwise a hidden view would leave the flag set and
    // filter() would never queue another publish.
    m_hintsQueued = false;
    // A view that is not shown (the other frame, a capture) must not take the
    // hint strip from the one the user works in.
    if (!m_host.shown())
        return;
    Tool *tool = m_host.activeTool();
    // Only these four modifiers count, so the keypad flag of a key does not reach the tool's
    // hints.
    const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers()
                                       & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool shift = held.testFlag(Qt::ShiftModifier);
    const bool control = held.testFlag(Qt::ControlModifier);
    QList<InputHint> hints = tool ? tool->inputHints(held) : QList<InputHint>();
    const InputMap &inputs = m_input.map();
    const auto add = [&](int id, bool active = false) { inputs.append(hints, id, active); };
    // Joins the chords of the three locks and of the release into one hint, and adds none when no
    // chord is bound.
    const auto addAxisLock = [&] {
        InputHint lock;
        lock.label = tr("Axis lock");
        for (int id : {LockXAction, LockYAction, LockZAction, FreeAction})
            if (const InputAction *action = inputs.action(id))
                lock.chords.append(action->chords);
        if (!lock.chords.isEmpty())
            hints.append(lock);
    };
    const bool hasSelection = m_host.hasSelection();
    const auto addNavigation = [&] {
        add(OrbitAction);
        add(PanAction, shift);
        add(ZoomAction);
        add(FlyAction);
        if (hasSelection)
            add(ContextMenuAction);
    };
    // A push/pull drag or a working plane lifted from a face.
    const bool faceDrag = live(m_gestures.face);
    if (m_host.flyActive()) {
        // Flying, only its own keys count, whatever the tool says.
        hints.clear();
        add(MoveAction);
        add(UpDownAction);
        add(FasterAction, shift);
        add(LookAction);
        add(SpeedAction);
        add(StopFlyAction);
    } else if (live(m_gestures.gizmo)) {
        // The general hints fill in only when the tool has none of its own; the axis lock and
        // navigation follow either way.
        if (hints.isEmpty()) {
            add(CancelAction);
            if (tool)
                tool->appendTypedEntryHints(hints);
        }
        addAxisLock();
        addNavigation();
    } else if (faceDrag || live(m_gestures.reshape)) {
        add(CancelAction);
        if (faceDrag)
            addAxisLock();
        addNavigation();
    } else {
        const bool drawing = shown(m_gestures.drawing);
        const bool face = isFaceTool(tool);
        if (drawing) {
            addAxisLock();
        } else if (face) {
            add(PushPullAction);
        } else {
            if (shown(m_gestures.reshape))
                add(MoveVertexAction);
            if (shown(m_gestures.gizmo))
                add(TransformAction);
            add(SelectAction);
            add(BoxSelectAction);
            add(AddSelectAction, shift);
            add(RemoveSelectAction, control);
        }
        if (qobject_cast<Boolean2DTool *>(tool) || qobject_cast<Boolean3DTool *>(tool))
            add(ApplyAction);
        if (hasSelection && !drawing && !face)
            add(DeleteAction);
        if (m_host.editContextOpen())
            add(ExitGroupAction);
        addNavigation();
    }
    InputHintHub::instance().publish(&m_view, hints);
}

void InputRouter3D::cancelLive()
{
    // Unlike cancelFromInput(), this resets the lock directly and also ends a live reshape or face
    // gesture.
    if (m_session.axisLock >= 0) {
        m_session.axisLock = -1;
        m_readout.hide();
    }
    m_acquire.clear();
    if (m_gestures.gizmo)
        m_gestures.gizmo->cancel();
    if (live(m_gestures.reshape))
        m_gestures.reshape->cancel();
    if (live(m_gestures.face))
        m_gestures.face->cancel();
}

void InputRouter3D::cancelFromInput()
{
    if (m_session.axisLock >= 0) {
        m_session.releaseAxis();
        m_readout.hide();
    }
    m_acquire.clear();
    if (m_gestures.gizmo)
        m_gestures.gizmo->cancel();
}

// A live gizmo gesture sees every event of the application: digits typed
// with the focus in another panel belong to it, and no shortcut may fire.
bool InputRouter3D::holdingFilter(QEvent *event)
{
    // Runs only while the gizmo is live, which filter() checks first; the pointer is used here
    // without a test.
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepting the override makes Qt deliver the key as a normal press instead of firing a
        // shortcut. The cancel itself waits for that press, so one keystroke cancels once.
        if (m_input.cancels(event)) {
            event->accept();
            return true;
        }
        return m_gestures.gizmo->heldEvent(event);
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        if (m_input.cancels(event)) {
            cancelFromInput();
            return true;
        }
        return m_gestures.gizmo->heldEvent(event);
    default:
        return false;
    }
}

bool InputRouter3D::viewKey(QKeyEvent *event)
{
    const InputMap &inputs = m_input.map();
    Tool *activeTool = m_host.activeTool();
    Document *document = m_host.document();
    auto *tool = qobject_cast<TransformTool *>(activeTool);
    if (inputs.matches(CopyAction, event) && tool) {
        if (tool->handleDuplicateToggleKey(event, document)) {
            if (m_gestures.gizmo)
                m_gestures.gizmo->refresh();
            // The toggle made or removed the copies: the chrome follows
            // what now moves.
            if (live(m_gestures.gizmo)) {
                m_host.rebuildNow();
                m_host.rebuildSelection();
            }
        }
        // Taken even when the tool did not handle it: with a transform tool active the copy key
        // goes no further.
        return true;
    }
    const auto *drawing = qobject_cast<DrawingTool *>(activeTool);
    // The view keys need the keypad flag, so digits of the top row pass by. While a drawing tool
    // is in the middle of a shape they are skipped, and keypad digits go on to the tool.
    if (event->modifiers().testFlag(Qt::KeypadModifier) && (!drawing || drawing->state == DrawingTool::Idle)) {
        const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
        switch (event->key()) {
        case Qt::Key_1:
            m_host.setView(0, ctrl ? 180 : 0);
            return true;
        case Qt::Key_3:
            m_host.setView(0, ctrl ? -90 : 90);
            return true;
        case Qt::Key_7:
            m_host.setView(ctrl ? 89.99 : -89.99, 0);
            return true;
        case Qt::Key_5:
            m_host.toggleOrtho();
            return true;
        default:
            break;
        }
    }
    if (shown(m_gestures.gizmo) || drawing || isFaceTool(activeTool)) {
        // -2 means that no lock key matched, since -1 already stands for free.
        int lock = -2;
        if (inputs.matches(LockXAction, event))
            lock = 0;
        else if (inputs.matches(LockYAction, event))
            lock = 1;
        else if (inputs.matches(LockZAction, event))
            lock = 2;
        else if (inputs.matches(FreeAction, event))
            lock = -1;
        if (lock != -2) {
            // Pressing the key of the current lock releases it. With Y locked (1), the Y key gives
            // -1 and hides the readout; with X locked (0), it gives 1 and shows "Axis lock: Y".
            if (lock == -1 || lock == m_session.axisLock) {
                m_session.axisLock = -1;
                m_readout.hide();
            } else {
                m_session.axisLock = lock;
                m_readout.show(tr("Axis lock: %1").arg(QLatin1String(kAxisNames[lock])), m_session.lastScreenPos);
            }
            // A drawing hover shows the new lock at once, where the pointer rests.
            if (m_gestures.drawing)
                m_gestures.drawing->refresh();
            return true;
        }
    }
    const bool cancels = m_input.cancels(event);
    const bool editContextOpen = m_host.hasSource() && m_host.editContextOpen();
    // A drawing tool hears its keys first: Escape stops a shape half drawn
    // before it leaves an entered group, as on the plan.
    bool drawingOffered = false;
    // Called from two places below, but the flag lets the tool hear one key only once: a cancel
    // key it refused is not offered again further down.
    const auto offerToDrawing = [&] {
        if (drawingOffered || !shown(m_gestures.drawing) || !document)
            return false;
        drawingOffered = true;
        return m_gestures.drawing->key(event, cancels);
    };
    // Dropping the lock and the acquired points does not use up the key. One press can thus
    // release the lock and also cancel the live gizmo, after which the first taker in the order
    // below ends the search.
    if (cancels) {
        if (m_session.axisLock >= 0) {
            m_session.releaseAxis();
            m_readout.hide();
        }
        m_acquire.clear();
        if (live(m_gestures.gizmo)) {
            m_gestures.gizmo->cancel();
            return true;
        }
        // A face tool takes the cancel key even with no gesture under way, so the edit context
        // stays open while such a tool is active.
        if (isFaceTool(activeTool)) {
            if (m_gestures.face)
                m_gestures.face->cancel();
            return true;
        }
        if (offerToDrawing())
            return true;
        if (editContextOpen) {
            m_host.popEditContext();
            return true;
        }
    }
    // Stands before the second offer to the drawing gesture, so a boolean tool gets the apply key
    // first. The key is used up even when the commit yields no result; the selection and readout
    // then stay as they are.
    if (inputs.matches(ApplyAction, event) && document && m_host.hasSource() && activeTool) {
        if (qobject_cast<Boolean3DTool *>(activeTool)) {
            m_host.applyBoolean3D();
            return true;
        }
        if (auto *boolean2D = qobject_cast<Boolean2DTool *>(activeTool)) {
            if (const auto selection = m_host.sourceSelection())
                boolean2D->setSelection(*selection);
            if (DocumentObject *result = boolean2D->commit(document)) {
                m_host.selectOnSource({result});
                m_readout.hide();
            }
            return true;
        }
    }
    if (offerToDrawing())
        return true;
    auto *pushPull = qobject_cast<PushPullTool *>(activeTool);
    // Leaving a container or deleting objects in the middle of a drag would pull the edited
    // objects from under the gesture, so both wait until nothing is live.
    const bool nothingLive = !live(m_gestures.gizmo) && !live(m_gestures.reshape) && !live(m_gestures.text)
                             && !(pushPull && pushPull->dragging());
    if (inputs.matches(ApplyAction, event) && editContextOpen && nothingLive) {
        m_host.exitContainerEdit();
        return true;
    }
    // A hovered vertex goes before the selection does. When neither removal reports success, the
    // key is passed on.
    if (inputs.matches(DeleteAction, event) && document && m_host.hasSource() && nothingLive) {
        if (shown(m_gestures.reshape) && m_gestures.reshape->removeHovered())
            return true;
        if (m_host.deleteSelection())
            return true;
    }
    return false;
}

bool InputRouter3D::filter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const QObject *window = m_host.sceneWindow();
    const QObject *container = m_host.sceneContainer();
    // The container counts for the hints and for leaving camera editing; plain keys are handled
    // for the scene window alone.
    const bool onView = window && watched == window;
    const bool onScene = onView || (container && watched == container);
    const bool keyEvent = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    // The status bar describes the view under the pointer only.
    if (onScene && type == QEvent::Leave)
        InputHintHub::instance().withdraw(&m_view);
    else if (onScene && type == QEvent::Enter)
        publishHints();
    // Queued so that the modifier glyphs follow the key once it is delivered.
    if (keyEvent && !m_hintsQueued) {
        // One publish serves a burst of key events: an override and its press handled before the
        // event loop turns queue a single call.
        m_hintsQueued = true;
        QMetaObject::invokeMethod(&m_view, [this] { publishHints(); }, Qt::QueuedConnection);
    }
    // Both the override and the press are accepted, but only the press acts, so Escape leaves
    // camera editing once.
    if (m_host.cameraEditMode() && onScene && (type == QEvent::ShortcutOverride || type == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        if (type == QEvent::KeyPress)
            m_host.cameraEditEscape();
        return true;
    }
    // An empty answer means the event does not concern the text gesture. A given answer is final,
    // so even false ends the routing here.
    if (m_gestures.text)
        if (const std::optional<bool> taken = m_gestures.text->ownEvent(watched, event))
            return *taken;
    if (m_holding && live(m_gestures.gizmo) && holdingFilter(event))
        return true;
    // A held reshape claims only the cancelling input from the whole application; its other events
    // continue through the tests below.
    if (m_holding && live(m_gestures.reshape)
        && (type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::MouseButtonPress)
        && m_input.cancels(event)) {
        event->accept();
        if (type != QEvent::ShortcutOverride)
            m_gestures.reshape->cancel();
        return true;
    }
    if (m_host.flyActive() && keyEvent) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (m_input.flyKey(key)) {
            if (type == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            // A fly key typed into another window keeps its shortcut away
            // but does not move the camera; counting only the scene window
            // also counts a key once, however many windows it passes.
            if (!onView)
                return false;
            // Repeated presses only repeat "down". Auto-repeat also sends releases while the key
            // is still held, and passing those on would report the key as let go.
            if (type == QEvent::KeyPress)
                m_host.flyKey(key->key(), true);
            else if (!key->isAutoRepeat())
                m_host.flyKey(key->key(), false);
            return true;
        }
    }
    // With the application-wide filter installed, events of other objects get this far; they must
    // reach their targets untouched.
    if (!onView)
        return false;
    if (type == QEvent::KeyPress)
        return viewKey(static_cast<QKeyEvent *>(event));
    if (type == QEvent::KeyRelease) {
        auto *tool = qobject_cast<TransformTool *>(m_host.activeTool());
        auto *key = static_cast<QKeyEvent *>(event);
        if (tool && m_input.map().matches(CopyAction, key)) {
            if (tool->handleDuplicateModeKeyRelease(key) && m_gestures.gizmo)
                m_gestures.gizmo->refresh();
            // The release is taken whenever a transform tool is active, matching viewKey(), which
            // takes the press of the same key.
            return true;
        }
    }
    // What is left, such as mouse input no gesture claimed and overrides for the scene window,
    // goes on to the scene.
    return false;
}

} // namespace VRO
