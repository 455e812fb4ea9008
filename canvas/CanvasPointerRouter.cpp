/*
 * Decides who gets each mouse, wheel and key event on the canvas. A handler tries its takers in a
 * fixed order and stops at the first that claims the event; many unclaimed events go on through
 * port.passOn. Drags begin in press, advance in move and end in release, while their state lives
 * in the owners the port hands out, so a change to one of the three usually concerns the others.
 * Tools receive world points, snapped and axis-locked where that applies, and get the view's scale
 * first.
 */
#include "canvas/CanvasPointerRouter.h"

#include "canvas/BandSelection.h"
#include "canvas/CanvasCursor.h"
#include "canvas/CanvasGuides.h"
#include "canvas/CanvasInputActions.h"
#include "canvas/CanvasNavigator.h"
#include "canvas/CanvasPan.h"
#include "canvas/GradientHandles.h"
#include "canvas/SnapMarker.h"
#include "canvas/ViewportViewEdit.h"
#include "render2d/CanvasCamera.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/paperwork/Viewport.h"
#include "tools/DrawingTool.h"
#include "tools/KeybindingsManager.h"
#include "tools/MirrorTool.h"
#include "tools/MoveNudgeTool.h"
#include "tools/RescaleTool.h"
#include "tools/RotateTool.h"
#include "tools/SelectTool.h"
#include "tools/TransformTool.h"
#include "tools/VertexEditTool.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace VRO {

namespace {

using Action = CanvasInputActions::Action;

// Goes through CanvasCursor so that pans and snap acquisition round to pixels as the cursor does.
QPoint roundedPixel(const QPointF &p)
{
    return CanvasCursor::pixelOf(p);
}

bool isSelectTool(const Tool *tool)
{
    return qobject_cast<const SelectTool *>(tool) != nullptr;
}

// Null when the viewport has no attribute of this name or one of another type; the callers then
// leave the viewport as it is.
AttributeFloat *sourceScaleOf(Viewport *viewport)
{
    return dynamic_cast<AttributeFloat *>(viewport->attributeByName(QStringLiteral("SourceScale")));
}

AttributeVector *sourceCenterOf(Viewport *viewport)
{
    return dynamic_cast<AttributeVector *>(viewport->attributeByName(QStringLiteral("SourceCenter")));
}

// Moves the source centre against the drag, so that the content follows the pointer. The scale is
// source units per local unit: a drag of 10 local units at scale 50 moves the centre by -500. A
// scale of zero or less counts as 1.
void panViewportSource(Viewport *viewport, const QPointF &from, const QPointF &to)
{
    AttributeFloat *scale = sourceScaleOf(viewport);
    AttributeVector *centre = sourceCenterOf(viewport);
    if (!scale || !centre)
        return;
    const QPointF delta = viewport->worldToLocal(to) - viewport->worldToLocal(from);
    const double s = scale->value() > 0.0 ? scale->value() : 1.0;
    const glm::dvec3 c = centre->value();
    centre->setValue(glm::dvec3(c.x - delta.x() * s, c.y - delta.y() * s, c.z));
}

} // namespace

// Having no tool counts as selecting.
bool CanvasPointerRouter::selectMode(const Tool *tool)
{
    return !tool || isSelectTool(tool);
}

// A zoom of zero or less is not passed on; the tool then keeps the scale it had.
void CanvasPointerRouter::setViewScale(Tool *tool) const
{
    if (port.camera().zoom > 0.0)
        tool->viewScale = port.camera().zoom;
}

// The order of the steps is their priority: a running duplicate, an armed repair, the right
// button, a pan, text editing, the transform tools, the other tools and last selection. A step
// that takes the press must return, or a later one would act on the same click.
void CanvasPointerRouter::press(QMouseEvent *event)
{
    const QPointF world = port.camera().screenToWorld(event->position());
    port.prepareToolContext(world);
    port.takeFocus();
    Document *document = port.document();
    // Other buttons than left and right reach the steps below: a middle
    // drag pans the view while the copy waits.
    if (port.duplicating() && event->button() == Qt::LeftButton) {
        // Brought to the press point before it is dropped, as the last move may have ended
        // elsewhere.
        port.duplicateFollow(world);
        port.duplicateDrop();
        port.repaint();
        event->accept();
        return;
    }
    if (port.duplicating() && event->button() == Qt::RightButton) {
        port.duplicateCancel();
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && port.repairArmed() && document) {
        // Consumed whether or not a candidate was found; a miss stays armed.
        port.repairAt(world);
        event->accept();
        return;
    }

    if (event->button() == Qt::RightButton) {
        // The tool has first claim on a right press. When it declines, a selection box being drawn
        // is dropped.
        if (Tool *tool = port.tool(); tool && document) {
            setViewScale(tool);
            if (tool->mousePressEvent(event, world, document)) {
                port.repaint();
                return;
            }
        }
        if (selectMode(port.tool()) && port.band().active()) {
            port.band().end();
            port.repaint();
        }
        return;
    }
    if (port.inputs().matches(Action::ActPan, event)) {
        // A viewport is returned only when there is a document, so beginSource can use the
        // document unchecked.
        Viewport *viewport = viewportForSourceGesture(event->modifiers(), world);
        if (viewport)
            port.pan().beginSource(document, viewport->id(), world);
        else
            port.pan().beginView(roundedPixel(event->position()));
        event->accept();
        return;
    }
    // Ahead of the tools, so that a press taken by text editing does not also start something in
    // one of them.
    if (port.pressTextEditing(event, world))
        return;
    if (pressTransformTool(event, world))
        return;

    if (Tool *tool = port.tool(); event->button() == Qt::LeftButton && document && tool && !isSelectTool(tool)) {
        setViewScale(tool);
        // The tool keeps the unsnapped point in these fields and gets the snapped one as an
        // argument, so it can use either.
        tool->rawPoint = world;
        tool->cursorPoint = world;
        // Locked after snapping: the other way round, a snap could pull the point off the locked
        // axis.
        const QPointF locked = port.axisLocked(port.snap(world, true), true);
        if (tool->mousePressEvent(event, locked, document)) {
            port.repaint();
            return;
        }
    }

    // A missing document ends here, which is why pressSelect uses it unchecked.
    if (!(port.inputs().matches(Action::ActSelect, event) && selectMode(port.tool()) && document)) {
        port.passOn(event, Port::Handler::Press);
        return;
    }
    pressSelect(event, world);
}

// A transform tool other than select, rescale and mirror: a modifier click
// toggles the object under it, a plain click on another object selects it
// first (the move tool goes on into its drag).
bool CanvasPointerRouter::pressTransformTool(QMouseEvent *event, const QPointF &world)
{
    Document *document = port.document();
    auto *transform = qobject_cast<TransformTool *>(port.tool());
    if (event->button() != Qt::LeftButton || !transform || isSelectTool(transform)
        || qobject_cast<RescaleTool *>(transform) || qobject_cast<MirrorTool *>(transform) || !document)
        return false;
    // Toggles combine (Shift+Control removes), so each modifier counts on
    // its own rather than through the exact chords of the hint map.
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    UniqueId blocked;
    const UniqueId id = port.hitTest(world, &blocked);
    // When nothing was picked, this names the greyed-out object that stopped the pick; over empty
    // space `blocked` is null.
    if (id.isNull())
        port.reportBlocked(blocked);
    DocumentObject *target = id.isNull() ? nullptr : port.selectionTargetFor(document->objectById(id));
    if (shift || control) {
        if (target && !port.outsideEditScope(target->id())) {
            QList<DocumentObject *> list = port.selectedObjects();
            const bool selected = port.isSelected(target->id());
            // Taking the target out first serves each case: Shift on an unselected object appends
            // it again, while Shift on a selected one, or Control with or without Shift, leaves it
            // out.
            list.removeAll(target);
            if (!control && !selected)
                list.append(target);
            port.select(list);
        }
        // A modifier click is consumed even over empty space, so the tool does not start a drag
        // from it.
        port.repaint();
        event->accept();
        return true;
    }
    const bool inScope = target && !port.outsideEditScope(target->id());
    const bool selected = target && port.isSelected(target->id());
    auto *mover = qobject_cast<MoveNudgeTool *>(transform);
    auto *vertex = qobject_cast<VertexEditTool *>(transform);
    bool selectAlone = false;
    if (mover) {
        if (target && inScope && !selected) {
            // The selection changes before the press reaches the mover, so that the drag starts
            // with the new object selected.
            port.select({target});
            setViewScale(mover);
            mover->beginSelectionSwapPress(event, port.snap(world, true));
            port.repaint();
            event->accept();
            return true;
        }
    } else if (vertex) {
        setViewScale(vertex);
        // A press on the edited shape, or while its last drag is open
        // for typing, belongs to the tool.
        const bool editOpen = vertex->awaitingTypedConfirm || vertex->typedWindowOpen();
        selectAlone = target && !editOpen && !vertex->hitsCurrentTarget(world) && !selected && inScope;
    } else {
        // Other transform tools give a click up to selection only while they have no targets; once
        // they have some, the press is theirs.
        selectAlone = target && inScope && transform->targets.isEmpty();
    }
    if (selectAlone) {
        port.select({target});
        port.repaint();
        event->accept();
        return true;
    }
    // False lets press go on and hand the tool the snapped and axis-locked point.
    return false;
}

// Tries an open typed adjustment, a gradient handle, a guide and the select tool's own target
// before it picks. The pick then decides: empty space or a locked object starts a box, another
// object changes the selection and may start a move.
void CanvasPointerRouter::pressSelect(QMouseEvent *event, const QPointF &world)
{
    Document *document = port.document();
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    if (!port.tool())
        port.selectToolRequested();
    // Read after the request above, which may have put a tool in place. It can still be null, and
    // the uses below allow for that.
    auto *select = qobject_cast<SelectTool *>(port.tool());
    if (select && select->typedAdjustOpen && select->mousePressEvent(event, world, document)) {
        port.repaint();
        event->accept();
        return;
    }
    const int handle = port.gradientHandleAt(world);
    if (handle >= 0) {
        port.gradientHandles().grab(handle);
        // Stays open during the whole drag and is committed in release, so the drag becomes one
        // step of the document.
        document->openTransaction(QStringLiteral("Edit Gradient Fill"));
        event->accept();
        return;
    }
    // Guides are grabbed in select mode only: a drawing tool pressed near one
    // draws. A guide is grabbed within 5 pixels.
    const double zoom = port.camera().zoom;
    // At zoom 2 the reach is 2.5 units. The 5e9 is 5 pixels at the lowest zoom counted, 1e-9.
    if (port.paperwork() && !port.guides().all().isEmpty() && port.guides().grab(world, zoom > 1e-9 ? 5.0 / zoom : 5e9)) {
        event->accept();
        return;
    }
    // Called before the selection is read, so that the tool is given the selection as this leaves
    // it.
    port.ensureViewportEditSelection();
    // With Shift or Control held the tool's handles are skipped, because the click then means
    // adding or removing.
    if (select && !shift && !control) {
        setViewScale(select);
        select->setSelection(port.selectedObjects());
        if (select->hitsCurrentTarget(world) && select->mousePressEvent(event, world, document)) {
            port.repaint();
            event->accept();
            return;
        }
    }
    // During a crop edit a press that missed the tool's target is swallowed, so it cannot change
    // the selection or start a box.
    if (!port.viewEdit().cropViewport().isNull()) {
        port.repaint();
        event->accept();
        return;
    }
    UniqueId blocked;
    const UniqueId id = port.hitTest(world, &blocked);
    if (id.isNull()) {
        port.reportBlocked(blocked);
        if (!shift && !control)
            port.select({});
        // Control is tested first, so Shift and Control together remove.
        port.band().begin(world, control ? BandSelection::Remove : shift ? BandSelection::Add : BandSelection::Replace);
    } else {
        DocumentObject *target = port.selectionTargetFor(document->objectById(id));
        if (target && !shift && !control && lockedOnPlan(target)) {
            // A locked venue under the rig is where boxes start; a click
            // without a drag still selects it.
            port.select({});
            port.band().begin(world, BandSelection::Replace, target->id());
        } else if (target) {
            QList<DocumentObject *> list = port.selectedObjects();
            const bool selected = port.isSelected(target->id());
            if (control) {
                list.removeAll(target);
                port.select(list);
            } else if (shift) {
                if (selected)
                    list.removeAll(target);
                else
                    list.append(target);
                port.select(list);
            } else {
                // A press on an object already selected keeps the whole selection, so that several
                // objects can be dragged together.
                if (!selected)
                    port.select({target});
                if (select) {
                    setViewScale(select);
                    // The tool must have the new selection before the move begins, or it would
                    // start with the objects it was given last. The press then receives both the
                    // raw point and the snapped one.
                    select->setSelection(port.selectedObjects());
                    select->beginMovePress(event, world, port.snap(world, false));
                }
            }
        }
    }
    port.repaint();
    event->accept();
}

// Offers the double click to the tool first, then to a camera edit of the viewport under it, then
// to the container of the object hit and last to its text.
void CanvasPointerRouter::doubleClick(QMouseEvent *event)
{
    const QPointF world = port.camera().screenToWorld(event->position());
    port.prepareToolContext(world);
    Document *document = port.document();
    Tool *tool = port.tool();
    if (tool && document) {
        setViewScale(tool);
        tool->rawPoint = world;
        QPointF point = world;
        // The select tool works with the raw point, other tools with the snapped and axis-locked
        // one.
        if (isSelectTool(tool)) {
            port.ensureViewportEditSelection();
            tool->setSelection(port.selectedObjects());
        } else
            point = port.axisLocked(port.snap(world, false), false);
        if (tool->mouseDoubleClickEvent(event, point, document)) {
            port.repaint();
            return;
        }
    }
    // A lambda, so that the current tool is asked for again at each step instead of being
    // remembered from before the calls in between.
    const auto selecting = [&] { return document && selectMode(port.tool()); };
    // During a crop edit the double click is consumed, so that it neither starts a camera edit nor
    // enters a container.
    if (selecting() && !port.viewEdit().cropViewport().isNull()) {
        event->accept();
        return;
    }
    if (selecting() && port.paperwork() && event->button() == Qt::LeftButton) {
        if (Viewport *viewport = port.viewportAt(world); viewport && port.beginCameraEdit(viewport)) {
            event->accept();
            return;
        }
    }
    if (selecting() && event->button() == Qt::LeftButton) {
        const UniqueId hit = port.hitTest(world);
        if (!hit.isNull() && port.enterContainerOf(hit)) {
            event->accept();
            return;
        }
        // Also reached without a hit, so `hit` may be null here.
        if (port.editTextOf(hit, world)) {
            event->accept();
            return;
        }
    }
    port.passOn(event, Port::Handler::DoubleClick);
}

// Running drags come before the tool, and each consumes the move, so the tool does not follow the
// pointer during a pan, a duplicate or a box.
void CanvasPointerRouter::move(QMouseEvent *event)
{
    const QPointF world = port.camera().screenToWorld(event->position());
    // Snaps at the cursor itself reuse this lookup; shifted ones look again.
    const QPointer<Viewport> cursorViewport = port.prepareToolContext(world);
    // Recorded ahead of the early returns, because toolWheel later replays a move at this
    // position.
    port.cursor().place(event->position());
    port.refreshToolWarning();
    Document *document = port.document();

    QPoint panDelta;
    // moveView answers false when the press began a source pan, and the test below then gets its
    // turn.
    if ((event->buttons() & Qt::MiddleButton) && port.pan().moveView(roundedPixel(event->position()), &panDelta)) {
        port.navigator().panByPixels(panDelta);
        port.viewMoved();
        port.repaint();
        event->accept();
        return;
    }
    QPointF panFrom;
    if ((event->buttons() & Qt::MiddleButton) && port.pan().moveSource(world, &panFrom)) {
        // Looked up by id on every move, since the viewport may have gone in the meantime; the pan
        // then goes on without changing anything.
        auto *viewport =
            document ? qobject_cast<Viewport *>(document->objectById(port.pan().sourceViewport())) : nullptr;
        if (viewport)
            panViewportSource(viewport, panFrom, world);
        port.repaint();
        event->accept();
        return;
    }
    if (port.duplicating()) {
        port.duplicateFollow(world);
        event->accept();
        return;
    }
    const int held = port.gradientHandles().holding();
    if (held >= 0 && (event->buttons() & Qt::LeftButton)) {
        port.dragGradientHandle(held, world);
        port.repaint();
        event->accept();
        return;
    }
    if (port.guides().dragTo(world)) {
        port.repaint();
        event->accept();
        return;
    }
    if (port.band().active() && (event->buttons() & Qt::LeftButton)) {
        port.band().extendTo(world);
        port.repaint();
        event->accept();
        return;
    }
    if (port.tool() && document) {
        moveTool(event, world, cursorViewport.data());
        return;
    }
    const SnapEngine &engine = port.snapEngine();
    if (!port.tool() && document && (engine.enabled || (port.paperwork() && port.hasPaper()))) {
        // Without a tool the snap runs for its marker alone and the point is dropped. The repaint
        // is needed when the marker was visible before as well as when it is now, or a vanished
        // one would stay on screen.
        const bool wasShown = port.snapMarker().visible();
        port.snap(world, true);
        if (wasShown || port.snapMarker().visible())
            port.repaint();
    }
    port.passOn(event, Port::Handler::Move);
}

// Prepares the snap engine from the tool's state, works out the point for that state, and only
// then lets the tool move. The engine's anchor has to be set before the snaps below, which may use
// it.
void CanvasPointerRouter::moveTool(QMouseEvent *event, const QPointF &world, Viewport *cursorViewport)
{
    Document *document = port.document();
    Tool *tool = port.tool();
    SnapEngine &engine = port.snapEngine();
    setViewScale(tool);
    tool->rawPoint = world;
    tool->cursorPoint = world;
    const bool axesOn = engine.enabled && engine.axisExtensions;
    auto *drawing = qobject_cast<DrawingTool *>(tool);
    auto *select = qobject_cast<SelectTool *>(tool);
    QPointF anchor;
    // The distance from the pointer to the point being dragged: added before the axis snap and
    // taken off again after it. Zero unless the select tool sets it.
    QPointF grab;
    bool hasAnchor = false;
    if (axesOn) {
        if (drawing && drawing->state == DrawingTool::Placing) {
            anchor = drawing->anchor;
            hasAnchor = true;
        } else if (auto *rotate = qobject_cast<RotateTool *>(tool)) {
            hasAnchor = rotate->axisGuidePivot(&anchor);
        } else if (select) {
            hasAnchor = select->reshapeAxisAnchor(&anchor, &grab);
        }
    }
    // Written on every move, false included, so that the anchor of an earlier drag does not
    // linger.
    engine.axisFromActive = hasAnchor;
    if (hasAnchor) {
        engine.axisFrom = anchor;
        // The anchor attracts with the strength set for endpoints.
        engine.axisFromWeight = engine.endpointStrength;
    }
    if (select && (event->buttons() & Qt::LeftButton)) {
        // Read once per run, so a change to the variable later has no effect.
        static const bool traceAxis = qEnvironmentVariableIntValue("VRO_TRACE_AXIS") > 0;
        if (traceAxis)
            qDebug("[axis] select drag: moving=%d pair=%d snapOn=%d axisOn=%d anchor=(%.1f,%.1f)",
                   int(select->moving), int(hasAnchor), int(engine.enabled), int(engine.axisExtensions),
                   hasAnchor ? anchor.x() : 0.0, hasAnchor ? anchor.y() : 0.0);
    }
    QPointF point = world;
    if (select) {
        QPointF offset;
        // An armed move counts too: the move that passes the threshold
        // is the first the tool applies.
        if (select->moveState != SelectTool::MoveNone) {
            // moveGrab is taken off and not added back: the tool gets the snapped result as it is,
            // unlike in the vertex drag below.
            point = port.snap(world - select->moveGrab, true);
        } else if ((event->buttons() & Qt::LeftButton) && select->dragObject()
                   && select->vertexDragGrabOffset(&offset)) {
            // Left out of the snap, or the dragged vertex would catch on its own object.
            const QSet<UniqueId> excluded{select->dragObject()->id()};
            // The vertex is snapped, not the pointer. With the pointer at x 10 and an offset of 2,
            // a snap from 12 to 13 gives the tool 11, so the vertex lands on 13 without jumping to
            // the pointer.
            point = port.snap(world + offset, true, &excluded) - offset;
        } else if (hasAnchor) {
            point = port.axisSnap(world + grab, true) - grab;
        } else if (event->buttons() & Qt::LeftButton) {
            // A drag with nothing to snap leaves the raw point, and a marker still on show would
            // mislead.
            port.hideSnap();
        } else {
            // Run for the marker only: the select tool still gets the raw point while it hovers.
            port.snap(world, true, nullptr, cursorViewport);
        }
    } else {
        point = port.axisLocked(port.snap(world, true, nullptr, cursorViewport), true);
    }
    // Each move either arms the acquisition anew or cancels it, so a wait does not outlast the
    // snap it was meant for.
    if (axesOn && port.snapMarker().acquirable())
        port.armAcquire(roundedPixel(event->position()), port.snapMarker().last());
    else
        port.cancelAcquire();
    if (auto *hover = dynamic_cast<HoverHighlightProvider *>(tool)) {
        // Picks at the raw point, so that the highlight follows the pointer and not the snap.
        const UniqueId id = port.hitTest(world);
        hover->setHoverObject(id.isNull() ? nullptr : document->objectById(id));
    }
    tool->rawPoint = world;
    tool->cursorPoint = world;
    tool->mouseMoveEvent(event, point, document);
    port.repaint();
}

// Closes the drag that press began: a gradient handle, a guide, a pan or a box is tried before the
// tool hears of the release.
void CanvasPointerRouter::release(QMouseEvent *event)
{
    Document *document = port.document();
    const int held = port.gradientHandles().holding();
    if (held >= 0 && event->button() == Qt::LeftButton) {
        // The final point is applied before the commit, so that it belongs to the same step as the
        // rest of the drag.
        port.dragGradientHandle(held, port.camera().screenToWorld(event->position()));
        if (document)
            document->commitTransaction();
        port.gradientHandles().release();
        port.repaint();
        event->accept();
        return;
    }
    // A guide let go outside the canvas is removed.
    if (event->button() == Qt::LeftButton && port.guides().release(port.onCanvas(event->position().toPoint()))) {
        port.repaint();
        port.overlayChanged();
        event->accept();
        return;
    }
    const QPointF world = port.camera().screenToWorld(event->position());
    port.prepareToolContext(world);
    // Both calls report whether their pan was running, and endView is asked only when no source
    // pan was. A middle release that ends neither goes on to the tool.
    if (event->button() == Qt::MiddleButton && (port.pan().endSource(document) || port.pan().endView())) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && port.band().active()) {
        // The button may be let go beyond the last move, so the box is stretched to the release
        // point before it is resolved.
        port.band().extendTo(world);
        port.resolveBand();
        port.repaint();
        event->accept();
        return;
    }
    if (Tool *tool = port.tool(); tool && document) {
        setViewScale(tool);
        tool->rawPoint = world;
        const QPointF point = port.axisLocked(port.snap(world, false), false);
        if (tool->mouseReleaseEvent(event, point, document)) {
            port.repaint();
            return;
        }
    }
    port.passOn(event, Port::Handler::Release);
}

// Offers the wheel to the tool; false leaves the event to wheel, which then zooms.
bool CanvasPointerRouter::toolWheel(QWheelEvent *event)
{
    Tool *tool = port.tool();
    Document *document = port.document();
    if (!tool || !event || !document)
        return false;
    const QPoint delta = event->angleDelta();
    // One notch is 120 units, so 240 gives 2. The horizontal delta stands in when the vertical one
    // is zero.
    const double notches = (delta.y() != 0 ? delta.y() : delta.x()) / 120.0;
    if (notches == 0.0)
        return false;
    if (!tool->toolWheelEvent(notches, event->modifiers(), document))
        return false;
    // The wheel changed the tool while the pointer stood still, so a move is made up at the last
    // known position to bring the tool up to date. It carries no buttons, so it cannot pass for a
    // drag. Before the first move no position is known and this is skipped.
    if (port.cursor().known()) {
        const QPointF at(port.cursor().pos());
        const QPointF world = port.camera().screenToWorld(at);
        tool->rawPoint = world;
        tool->cursorPoint = world;
        const QPointF point = port.axisLocked(port.snap(world, true), true);
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, event->modifiers(),
                         QPointingDevice::primaryPointingDevice());
        setViewScale(tool);
        tool->mouseMoveEvent(&move, point, document);
    }
    port.repaint();
    return true;
}

void CanvasPointerRouter::wheel(QWheelEvent *event)
{
    if (toolWheel(event))
        return;
    // Only the vertical delta zooms. Without one the event is ignored, which lets Qt offer it to
    // the parent widget.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0) {
        event->ignore();
        return;
    }
    const double factor = CanvasNavigator::wheelFactor(notches);
    const QPointF world = port.camera().screenToWorld(event->position());
    if (Viewport *viewport = viewportForSourceGesture(event->modifiers(), world)) {
        zoomViewportSource(viewport, world, factor);
        port.repaint();
        event->accept();
        return;
    }
    port.navigator().zoomAt(event->position(), factor);
    port.viewMoved();
    port.repaint();
    event->accept();
}

void CanvasPointerRouter::leave(QEvent *event)
{
    if (port.snapMarker().hide())
        port.repaint();
    port.withdrawHints();
    port.passOn(event, Port::Handler::Leave);
}

// Tells whether a pan or wheel goes to the source of the selected viewport under the point; null
// means it goes to the view. With Alt that viewport always takes it. Without Alt it does so only
// while its crop or camera is being edited and its source is not 3D.
Viewport *CanvasPointerRouter::viewportForSourceGesture(Qt::KeyboardModifiers modifiers, const QPointF &world)
{
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    if (!port.document() || (!alt && !port.viewEdit().active()))
        return nullptr;
    // Has to come before the lookup, which finds selected viewports only.
    port.ensureViewportEditSelection();
    Viewport *viewport = port.selectedViewportAt(world);
    if (!viewport)
        return nullptr;
    const bool is3D = viewport->sourceKind().compare(QLatin1String("3d"), Qt::CaseInsensitive) == 0;
    if (viewport->id() == port.viewEdit().cameraViewport())
        return !is3D || alt ? viewport : nullptr;
    if ((!is3D && viewport->id() == port.viewEdit().cropViewport()) || alt)
        return viewport;
    return nullptr;
}

// Keeps the source point under the pointer in place. That point is centre + scale * local, so the
// centre moves by (old scale - new scale) * local. At scale 100, factor 2 and local x 3 the new
// scale is 50 and the centre moves by 150: the point was at centre + 300 and is now at centre +
// 150 + 150.
void CanvasPointerRouter::zoomViewportSource(Viewport *viewport, const QPointF &world, double factor)
{
    AttributeFloat *scale = sourceScaleOf(viewport);
    AttributeVector *centre = sourceCenterOf(viewport);
    // Written as a negation so that a NaN factor is turned away too.
    if (!scale || !centre || !(factor > 0.0))
        return;
    Document *document = port.document();
    const QPointF local = viewport->worldToLocal(world);
    const double s = scale->value() > 0.0 ? scale->value() : 1.0;
    // The floor keeps the scale above zero; a stored zero would be read as 1 by the next gesture.
    const double next = std::max(s / factor, 1e-6);
    // An open transaction belongs to an edit in progress (a camera edit):
    // the zoom joins it, so Esc still restores and nothing goes unrecorded.
    const bool own = !document->hasActiveTransaction();
    if (own)
        document->openTransaction(QStringLiteral("Zoom Viewport Source"));
    const glm::dvec3 c = centre->value();
    centre->setValue(glm::dvec3(c.x + (s - next) * local.x(), c.y + (s - next) * local.y(), c.z));
    scale->setValue(next);
    if (own)
        document->commitTransaction();
}

// The order is the priority: Escape in a camera edit, a running duplicate, the axis lock, the
// tool, the viewport edits, open containers, commands, and last delete and deselect.
void CanvasPointerRouter::keyPress(QKeyEvent *event)
{
    Document *document = port.document();
    Tool *tool = port.tool();
    const bool viewEdit = port.viewEdit().active();
    if (viewEdit)
        port.updateViewEditHint();
    if (!port.viewEdit().cameraViewport().isNull() && event->key() == Qt::Key_Escape) {
        port.finishCameraEdit(false);
        event->accept();
        return;
    }
    // Escape ends a running quick duplicate only, not a drawing's axis lock.
    if (port.duplicating()) {
        // Other keys carry on below while the copy still follows the pointer.
        const int key = event->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            port.duplicateCancel();
            event->accept();
            return;
        }
    }
    // A reference, so the assignments below change the port's own lock. -1 means free, Right sets
    // 0 and Left sets 1. Pressing the same key again frees it, as does Down: Right, Right goes
    // from -1 to 0 and back to -1.
    int &axisLock = port.axisLock();
    auto *drawing = qobject_cast<DrawingTool *>(tool);
    if (drawing && drawing->state == DrawingTool::Placing && document) {
        const int key = event->key();
        if (key == Qt::Key_Right || key == Qt::Key_Left || key == Qt::Key_Down) {
            if (key == Qt::Key_Right)
                axisLock = axisLock == 0 ? -1 : 0;
            else if (key == Qt::Key_Left)
                axisLock = axisLock == 1 ? -1 : 1;
            else
                axisLock = -1;
            // The pointer has not moved, so the preview must be worked out again for the new lock.
            port.refreshSnapPreview();
            port.repaint();
            event->accept();
            return;
        }
    }
    // Escape is not consumed here: the same press frees the axis and then goes on to the tool.
    if (event->key() == Qt::Key_Escape && axisLock != -1) {
        axisLock = -1;
        port.repaint();
    }
    if (Tool *current = port.tool(); current && document && current->keyPressEvent(event, document))
        return;
    // Comes after the tool, unlike the camera edit's Escape above, so a tool that uses the key
    // itself gets it first.
    if (event->key() == Qt::Key_Escape && !port.viewEdit().cropViewport().isNull()) {
        port.cancelViewEdit();
        event->accept();
        return;
    }
    // Stands before the containers' turn, so one Return ends the viewport edit and leaves open
    // container edits for the next.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && viewEdit) {
        if (!port.viewEdit().cameraViewport().isNull())
            port.finishCameraEdit(true);
        else
            port.finishCropEdit(true);
        port.editDone();
        event->accept();
        return;
    }
    if (finishEditsByKey(event) || runKeyboardCommand(event))
        return;
    // When deleteSelection answers false the key is not consumed and goes on.
    if (port.inputs().matches(Action::ActDelete, event) && document && port.deleteSelection()) {
        event->accept();
        return;
    }
    // Each press takes back one thing: a box being drawn, else one level of container edit in
    // select mode, else a tool other than select, else the selection. Acquired points are cleared
    // every time.
    if (port.inputs().matches(Action::ActDeselect, event)) {
        port.clearAcquired();
        if (port.band().active()) {
            port.band().end();
            port.repaint();
        } else if (port.containerEditOpen() && selectMode(port.tool())) {
            port.popEditContext();
        } else if (port.tool() && !isSelectTool(port.tool())) {
            port.selectToolRequested();
        } else {
            port.select({});
        }
        event->accept();
        return;
    }
    port.passOn(event, Port::Handler::KeyPress);
}

void CanvasPointerRouter::keyRelease(QKeyEvent *event)
{
    // Done before the tool may take the key, so that the hint is refreshed in either case.
    if (port.viewEdit().active())
        port.updateViewEditHint();
    Tool *tool = port.tool();
    if (tool && port.document() && tool->keyReleaseEvent(event, port.document()))
        return;
    port.passOn(event, Port::Handler::KeyRelease);
}

// Passes on Alt alone, pressed or released, and only to a transform tool while the port says it is
// engaged. True means the key was handed over, whatever the tool's own handler answered.
bool CanvasPointerRouter::foreignKey(QKeyEvent *event)
{
    Tool *tool = port.tool();
    Document *document = port.document();
    if (event->key() != Qt::Key_Alt || !document || !qobject_cast<TransformTool *>(tool) || !port.engaged())
        return false;
    if (event->type() == QEvent::KeyPress)
        tool->keyPressEvent(event, document);
    else
        tool->keyReleaseEvent(event, document);
    return true;
}

// Return or Enter ends every open container edit.
bool CanvasPointerRouter::finishEditsByKey(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (!port.containerEditOpen())
        return false;
    // Relies on each pop closing a level; one that left the edit open would keep this loop
    // running.
    while (port.containerEditOpen())
        port.popEditContext();
    port.editDone();
    event->accept();
    return true;
}

// Shortcuts are looked up by command name at each key press and not kept here, so the names must
// match those KeybindingsManager uses. If two commands share a shortcut, the earlier one in the
// table runs.
bool CanvasPointerRouter::runKeyboardCommand(QKeyEvent *event)
{
    static const std::pair<const char *, KeyCommand> commands[] = {
        {"Group", KeyCommand::Group},
        {"Ungroup", KeyCommand::Ungroup},
        {"Bring to Front", KeyCommand::BringToFront},
        {"Bring Forward", KeyCommand::BringForward},
        {"Send Backward", KeyCommand::SendBackward},
        {"Send to Back", KeyCommand::SendToBack},
    };
    // Includes the modifiers held, so a shortcut matches only with exactly those.
    const QKeySequence pressed(event->keyCombination());
    for (const auto &[name, command] : commands) {
        if (KeybindingsManager::instance().shortcutsFor(QLatin1String(name)).contains(pressed)) {
            port.runCommand(command);
            event->accept();
            return true;
        }
    }
    return false;
}

} // namespace VRO
