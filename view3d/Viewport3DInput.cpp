// Every keyboard decision of the 3D view, and the mouse chords that end a
// live gizmo gesture, in one event filter.
#include "scene/data/drawing/PolylineObject.h"
#include "tools/Boolean2DTool.h"
#include "tools/DesignerTools.h"
#include "tools/DraftingTools.h"
#include "tools/DrawingTool.h"
#include "tools/InputHintHub.h"
#include "tools/InputMap.h"
#include "tools/MirrorTool.h"
#include "tools/PushPullTool.h"
#include "tools/TransformTool.h"
#include "view3d/FrameInFlightGate.h"
#include "view3d/ViewInputMap3D.h"
#include "view3d/Viewport3D.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QTextEdit>
#include <QTimer>

namespace VRO {

using namespace view3d_input;

namespace {

const char *const kAxisNames[3] = {"X", "Y", "Z"};

} // namespace

bool Viewport3D::faceToolActive() const
{
    return qobject_cast<PushPullTool *>(m_activeTool) || qobject_cast<WorkingPlanesTool *>(m_activeTool)
           || qobject_cast<ConnectionsTool *>(m_activeTool) || qobject_cast<MirrorTool *>(m_activeTool);
}

void Viewport3D::exitContainerEdit()
{
    // The canvas's whole edit session ends, as its own "Done" ends it.
    SceneSourcePort *source = sourcePort();
    if (source && source->offers().picks)
        source->finishEditSession();
    else if (source && source->offers().edits)
        source->exitContainerEdit();
}

void Viewport3D::publishInputHints()
{
    m_hintsQueued = false;
    // A view that is not shown (the other frame, a capture) must not take the
    // hint strip from the one the user works in.
    if (!isVisible())
        return;
    const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers()
                                       & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool shift = held.testFlag(Qt::ShiftModifier);
    const bool control = held.testFlag(Qt::ControlModifier);
    QList<InputHint> hints = m_activeTool ? m_activeTool->inputHints(held) : QList<InputHint>();
    const InputMap &inputs = m_input.map();
    const auto add = [&](int id, bool active = false) { inputs.append(hints, id, active); };
    const auto addAxisLock = [&] {
        InputHint lock;
        lock.label = tr("Axis lock");
        for (int id : {LockXAction, LockYAction, LockZAction, FreeAction})
            if (const InputAction *action = inputs.action(id))
                lock.chords.append(action->chords);
        if (!lock.chords.isEmpty())
            hints.append(lock);
    };
    const bool hasSelection = !m_selected.objects().isEmpty();
    const auto addNavigation = [&] {
        add(OrbitAction);
        add(PanAction, shift);
        add(ZoomAction);
        add(FlyAction);
        if (hasSelection)
            add(ContextMenuAction);
    };
    // A push/pull drag or a working plane lifted from a face.
    const bool faceDrag = m_face->gestureActive;
    if (flyActive()) {
        // Flying, only its own keys count, whatever the tool says.
        hints.clear();
        add(MoveAction);
        add(UpDownAction);
        add(FasterAction, shift);
        add(LookAction);
        add(SpeedAction);
        add(StopFlyAction);
    } else if (m_gizmo->live()) {
        if (hints.isEmpty()) {
            add(CancelAction);
            if (m_activeTool)
                m_activeTool->appendTypedEntryHints(hints);
        }
        addAxisLock();
        addNavigation();
    } else if (faceDrag || m_reshape->held()) {
        add(CancelAction);
        if (faceDrag)
            addAxisLock();
        addNavigation();
    } else {
        const bool drawing = drawToolActive();
        const bool face = faceToolActive();
        if (drawing) {
            addAxisLock();
        } else if (face) {
            add(PushPullAction);
        } else {
            if (m_reshape->active())
                add(MoveVertexAction);
            if (m_gizmo->pose().visible)
                add(TransformAction);
            add(SelectAction);
            add(BoxSelectAction);
            add(AddSelectAction, shift);
            add(RemoveSelectAction, control);
        }
        if (qobject_cast<Boolean2DTool *>(m_activeTool) || qobject_cast<Boolean3DTool *>(m_activeTool))
            add(ApplyAction);
        if (hasSelection && !drawing && !face)
            add(DeleteAction);
        if (sourcePort() && sourcePort()->editContextOpen())
            add(ExitGroupAction);
        addNavigation();
    }
    InputHintHub::instance().publish(this, hints);
}

bool Viewport3D::mouseMatches(int action, int button, int modifiers) const
{
    return m_input.mouseMatches(action, button, modifiers);
}

bool Viewport3D::navMatchesOrbit(int button, int modifiers) const
{
    return mouseMatches(OrbitAction, button, modifiers);
}

bool Viewport3D::navMatchesPan(int button, int modifiers) const
{
    return mouseMatches(PanAction, button, modifiers);
}

bool Viewport3D::navMatchesFly(int button, int modifiers) const
{
    return mouseMatches(FlyAction, button, modifiers);
}

bool Viewport3D::selectHasModifier(int modifiers) const
{
    return selectAdds(modifiers) || selectRemoves(modifiers);
}

bool Viewport3D::selectAdds(int modifiers) const
{
    return m_input.selectAdds(modifiers);
}

bool Viewport3D::selectRemoves(int modifiers) const
{
    return m_input.selectRemoves(modifiers);
}

void Viewport3D::showContextMenu()
{
    const SceneSourcePort *source = sourcePort();
    const auto menu = source ? source->contextMenu() : nullptr;
    if (!menu)
        return;
    const QPoint at = QCursor::pos();
    // The canvas guards itself: a canvas gone before the call opens nothing.
    QTimer::singleShot(0, this, [menu, at] { menu(at); });
}

void Viewport3D::cancelFromInput()
{
    if (m_gesture.axisLock >= 0) {
        m_gesture.releaseAxis();
        hideReadout();
    }
    clearAcquired3D();
    gizmoCancel();
}

// A live gizmo gesture sees every event of the application: digits typed
// with the focus in another panel belong to it, and no shortcut may fire.
bool Viewport3D::filterLiveGizmo(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (matchesCancelEvent(event) || isGizmoTypedKey(key)) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (matchesCancelEvent(event)) {
            cancelFromInput();
            return true;
        }
        return handleGizmoTypedKey(key);
    }
    case QEvent::MouseButtonPress: {
        if (matchesCancelEvent(event)) {
            cancelFromInput();
            return true;
        }
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && m_gizmo->releaseDeferred()) {
            gizmoCommitNow();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool Viewport3D::filterViewKey(QKeyEvent *event)
{
    const InputMap &inputs = m_input.map();
    auto *tool = qobject_cast<TransformTool *>(m_activeTool);
    if (inputs.matches(CopyAction, event) && tool) {
        if (tool->handleDuplicateToggleKey(event, m_document)) {
            updateGizmo();
            // The toggle made or removed the copies: the chrome follows
            // what now moves.
            if (m_gizmo->live()) {
                rebuildNow();
                rebuildSelection();
            }
        }
        return true;
    }
    const auto *drawing = qobject_cast<DrawingTool *>(m_activeTool);
    if (event->modifiers().testFlag(Qt::KeypadModifier) && (!drawing || drawing->state == DrawingTool::Idle)) {
        const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
        QQuickItem *root = m_quickView ? m_quickView->rootObject() : nullptr;
        const auto setView = [root](double pitch, double yaw) {
            if (root)
                QMetaObject::invokeMethod(root, "setView", Q_ARG(QVariant, pitch), Q_ARG(QVariant, yaw));
        };
        switch (event->key()) {
        case Qt::Key_1:
            setView(0, ctrl ? 180 : 0);
            return true;
        case Qt::Key_3:
            setView(0, ctrl ? -90 : 90);
            return true;
        case Qt::Key_7:
            setView(ctrl ? 89.99 : -89.99, 0);
            return true;
        case Qt::Key_5:
            m_camera->toggleOrtho();
            return true;
        default:
            break;
        }
    }
    if (m_gizmo->pose().visible || drawing || faceToolActive()) {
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
            if (lock == -1 || lock == m_gesture.axisLock) {
                m_gesture.axisLock = -1;
                hideReadout();
            } else {
                m_gesture.axisLock = lock;
                showReadout(tr("Axis lock: %1").arg(QLatin1String(kAxisNames[lock])), m_gesture.lastScreenPos);
            }
            // A drawing hover shows the new lock at once, where the pointer rests.
            if (drawToolActive() && m_draw->hoverStash.valid) {
                refreshSnapPreviewAfterSettingChange();
                return true;
            }
            updateDrawPreview();
            return true;
        }
    }
    const bool editContextOpen = sourcePort() && sourcePort()->editContextOpen();
    // A drawing tool hears its keys first: Escape stops a shape half drawn
    // before it leaves an entered group, as on the plan.
    bool drawingOffered = false;
    const auto offerToDrawing = [&] {
        if (drawingOffered || !drawToolActive() || !m_document)
            return false;
        drawingOffered = true;
        if (!m_activeTool->keyPressEvent(event, m_document))
            return false;
        // A cancelled drawing lets go of its plane: the next press latches afresh.
        if (matchesCancel(event)) {
            m_draw->letGoOfPlane();
        }
        updateDrawPreview();
        return true;
    };
    if (matchesCancel(event)) {
        if (m_gesture.axisLock >= 0) {
            m_gesture.releaseAxis();
            hideReadout();
        }
        clearAcquired3D();
        if (m_gizmo->live()) {
            gizmoCancel();
            return true;
        }
        if (faceToolActive()) {
            faceCancel();
            return true;
        }
        if (offerToDrawing())
            return true;
        if (editContextOpen) {
            if (SceneSourcePort *source = sourcePort())
                source->popEditContext();
            return true;
        }
    }
    if (inputs.matches(ApplyAction, event) && m_document && m_sourceObject && m_activeTool) {
        if (qobject_cast<Boolean3DTool *>(m_activeTool)) {
            applyBoolean3D();
            return true;
        }
        if (auto *boolean2D = qobject_cast<Boolean2DTool *>(m_activeTool)) {
            if (sourcePort()->offers().edits)
                boolean2D->setSelection(sourcePort()->selectedObjects());
            if (DocumentObject *result = boolean2D->commit(m_document)) {
                if (SceneSourcePort *source = sourcePort(); source && source->offers().select)
                    source->setSelectedObjects({result});
                hideReadout();
            }
            return true;
        }
    }
    if (offerToDrawing())
        return true;
    auto *pushPull = qobject_cast<PushPullTool *>(m_activeTool);
    const bool nothingLive = !m_gizmo->live() && !m_reshape->held() && !textEditActive()
                             && !(pushPull && pushPull->dragging());
    if (inputs.matches(ApplyAction, event) && editContextOpen && nothingLive) {
        exitContainerEdit();
        return true;
    }
    if (inputs.matches(DeleteAction, event) && m_document && m_sourceObject && nothingLive) {
        if (m_reshape->active() && reshapeRemoveHovered())
            return true;
        if (sourcePort()->deleteSelection())
            return true;
    }
    return false;
}

bool Viewport3D::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool onView = m_quickView && watched == m_quickView;
    const bool onScene = onView || (m_container && watched == m_container);
    const bool keyEvent = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    if (onView && m_reexposeGate.absorb(*m_quickView, *event)) {
        m_quickView->update();
        return true;
    }
    if (onView && m_frameGate && m_frameGate->hold(*event))
        return true;
    // The status bar describes the view under the pointer only.
    if (onScene && type == QEvent::Leave)
        InputHintHub::instance().withdraw(this);
    else if (onScene && type == QEvent::Enter)
        publishInputHints();
    // Queued so that the modifier glyphs follow the key once it is delivered.
    if (keyEvent && !m_hintsQueued) {
        m_hintsQueued = true;
        QMetaObject::invokeMethod(this, &Viewport3D::publishInputHints, Qt::QueuedConnection);
    }
    if (cameraEditMode() && onScene && (type == QEvent::ShortcutOverride || type == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        if (type == QEvent::KeyPress)
            Q_EMIT cameraEditEscapeRequested();
        return true;
    }
    if (m_textEdit->isEditor(watched))
        return m_textEdit->editorEvent(event) || QWidget::eventFilter(watched, event);
    if (m_dragFilterInstalled && m_gizmo->live() && filterLiveGizmo(event))
        return true;
    if (m_dragFilterInstalled && m_reshape->held()
        && (type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::MouseButtonPress)
        && matchesCancelEvent(event)) {
        event->accept();
        if (type != QEvent::ShortcutOverride)
            reshapeCancel();
        return true;
    }
    if (flyActive() && (type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (flyNavMatches(key)) {
            if (type == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            // A fly key typed into another window keeps its shortcut away
            // but does not move the camera; counting only the scene window
            // also counts a key once, however many windows it passes.
            if (!onView)
                return false;
            if (type == QEvent::KeyPress)
                m_camera->flyKeyPressed(key->key());
            else if (!key->isAutoRepeat())
                m_camera->flyKeyReleased(key->key());
            return true;
        }
    }
    if (!onView)
        return QWidget::eventFilter(watched, event);
    if (type == QEvent::KeyPress)
        return filterViewKey(static_cast<QKeyEvent *>(event));
    if (type == QEvent::KeyRelease) {
        auto *tool = qobject_cast<TransformTool *>(m_activeTool);
        auto *key = static_cast<QKeyEvent *>(event);
        if (tool && m_input.map().matches(CopyAction, key)) {
            if (tool->handleDuplicateModeKeyRelease(key))
                updateGizmo();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace VRO
