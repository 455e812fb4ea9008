#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "canvas/CanvasHitTests.h"
#include "render2d/providers/TextViewProvider.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "render2d/providers/ViewProvider.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/Actor.h"
#include "tools/DrawingTool.h"
#include "tools/InputHintHub.h"
#include "tools/MirrorTool.h"
#include "tools/MoveNudgeTool.h"
#include "tools/RescaleTool.h"
#include "tools/RotateTool.h"
#include "tools/SelectTool.h"
#include "tools/TransformTool.h"
#include "tools/VertexEditTool.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace VRO {

namespace {

constexpr int kCursorSize = 32;

QPoint roundedPixel(const QPointF &p)
{
    return CanvasCursor::pixelOf(p);
}

bool isSelectTool(const Tool *tool)
{
    return qobject_cast<const SelectTool *>(tool) != nullptr;
}

} // namespace

bool Canvas2DView::inSelectMode() const
{
    return !activeTool || isSelectTool(activeTool);
}

Viewport *Canvas2DView::prepareToolContext(const QPointF &world)
{
    if (!activeTool)
        return nullptr;
    activeTool->viewportUnderCursor = viewportAtPaperPoint(world);
    activeTool->taggableObjectAt = [this](const QPointF &p) { return pickTaggableObjectAt(p); };
    return activeTool->viewportUnderCursor.data();
}

void Canvas2DView::setActiveTool(Tool *tool)
{
    if (tool && tool->surface() == Tool::Surface3D)
        tool = nullptr;
    cancelQuickDuplicate();
    clearAcquiredPoints();
    snapEngine.axisFromActive = false;
    axisLock = -1;
    parts->toolLink.bind(tool);
    if (tool) {
        parts->toolLink.keep({connect(tool, &Tool::previewChanged, this, &Canvas2DView::onPreviewChanged),
                              connect(tool, &Tool::objectInserted, this, &Canvas2DView::onToolObjectInserted),
                              connect(tool, &Tool::cursorChanged, this, &Canvas2DView::applyToolCursor),
                              connect(tool, &Tool::errorRaised, this, &Canvas2DView::toolErrorRaised),
                              connect(tool, &Tool::inputHintsChanged, this, &Canvas2DView::publishInputHints)});
        tool->setSelection(selectedObjects());
        if (auto *transform = qobject_cast<TransformTool *>(tool))
            parts->toolLink.keep(
                {connect(transform, &TransformTool::bulkRenderSuppress, this, &Canvas2DView::onBulkRenderSuppress),
                 connect(transform, &TransformTool::bulkRenderTransform, this, &Canvas2DView::onBulkRenderTransform),
                 connect(transform, &TransformTool::previewLiftBegan, this, &Canvas2DView::onPreviewLiftBegan),
                 connect(transform, &TransformTool::previewLiftEnded, this, &Canvas2DView::onPreviewLiftEnded)});
    }
    applyToolCursor();
    attachSnapOverlayTool();
    updateMoveReadout();
    pushSelectionPreviewTransform();
    refreshToolWarning();
    publishInputHints();
}

void Canvas2DView::onToolSelectionReplaced(const QList<DocumentObject *> &objects)
{
    setSelectedObjects(objects);
}

void Canvas2DView::insertBenchmarkObjects(int, const QString &)
{
}

void Canvas2DView::clearBenchmarkObjects()
{
}

void Canvas2DView::cancelActiveToolGesture()
{
    if (activeTool && document)
        activeTool->cancelGesture(document);
}

void Canvas2DView::onToolObjectInserted(DocumentObject *object)
{
    if (!object)
        return;
    if (parts->viewportEditFlow.proposeCropOutline(object))
        return;
    if (axisLock != -1) {
        axisLock = -1;
        update();
    }
    // Drawing into an edited group or asset is one step with the drawing.
    adoptIntoEditContainer({object}, true);
    warnIfFilteredByObjectType(object);
    if (viewProviders.value(object->id())) {
        setSelectedObjects({object});
        parts->textEditing.startOn(object);
    }
    update();
}

void Canvas2DView::mousePressEvent(QMouseEvent *event)
{
    const QPointF world = camera.screenToWorld(event->position());
    prepareToolContext(world);
    setFocus(Qt::MouseFocusReason);
    // Other buttons than left and right reach the steps below: a middle
    // drag pans the view while the copy waits.
    if (quickDuplicate().active() && event->button() == Qt::LeftButton) {
        updateQuickDuplicate(world);
        quickDuplicate().drop();
        update();
        event->accept();
        return;
    }
    if (quickDuplicate().active() && event->button() == Qt::RightButton) {
        cancelQuickDuplicate();
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && attachmentRepair().armed() && document) {
        // Consumed whether or not a candidate was found; a miss stays armed.
        repairAttachmentAt(world);
        event->accept();
        return;
    }

    if (event->button() == Qt::RightButton) {
        if (activeTool && document) {
            if (camera.zoom > 0.0)
                activeTool->viewScale = camera.zoom;
            if (activeTool->mousePressEvent(event, world, document)) {
                update();
                return;
            }
        }
        if (inSelectMode() && parts->band.active()) {
            parts->band.end();
            update();
        }
        return;
    }
    if (parts->inputs.matches(ActPan, event)) {
        Viewport *viewport = viewportForSourceGesture(event->modifiers(), world);
        if (viewport)
            parts->pan.beginSource(document, viewport->id(), world);
        else
            parts->pan.beginView(roundedPixel(event->position()));
        event->accept();
        return;
    }
    if (parts->textEditing.press(event->button(), world, activeTool)) {
        event->accept();
        return;
    }
    // Toggles combine (Shift+Control removes), so each modifier counts on
    // its own rather than through the exact chords of the hint map.
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);

    auto *transform = qobject_cast<TransformTool *>(activeTool);
    if (event->button() == Qt::LeftButton && transform && !isSelectTool(transform)
        && !qobject_cast<RescaleTool *>(transform) && !qobject_cast<MirrorTool *>(transform) && document) {
        UniqueId blocked;
        const UniqueId id = hitTest(world, &blocked);
        if (id.isNull())
            reportViewModeBlockedClick(blocked);
        DocumentObject *target = id.isNull() ? nullptr : selectionTargetFor(document->objectById(id));
        if (shift || control) {
            if (target && !outsideEditScope(target->id())) {
                QList<DocumentObject *> list = selectedObjects();
                const bool selected = selection.contains(target->id());
                list.removeAll(target);
                if (!control && !selected)
                    list.append(target);
                setSelectedObjects(list);
            }
            update();
            event->accept();
            return;
        }
        const bool inScope = target && !outsideEditScope(target->id());
        const bool selected = target && selection.contains(target->id());
        auto *mover = qobject_cast<MoveNudgeTool *>(transform);
        auto *vertex = qobject_cast<VertexEditTool *>(transform);
        bool selectAlone = false;
        if (mover) {
            if (target && inScope && !selected) {
                setSelectedObjects({target});
                if (camera.zoom > 0.0)
                    mover->viewScale = camera.zoom;
                mover->beginSelectionSwapPress(event, resolveSnap(world, true));
                update();
                event->accept();
                return;
            }
        } else if (vertex) {
            if (camera.zoom > 0.0)
                vertex->viewScale = camera.zoom;
            // A press on the edited shape, or while its last drag is open
            // for typing, belongs to the tool.
            const bool editOpen = vertex->awaitingTypedConfirm || vertex->typedWindowOpen();
            selectAlone = target && !editOpen && !vertex->hitsCurrentTarget(world) && !selected && inScope;
        } else {
            selectAlone = target && inScope && transform->targets.isEmpty();
        }
        if (selectAlone) {
            setSelectedObjects({target});
            update();
            event->accept();
            return;
        }
    }

    if (event->button() == Qt::LeftButton && document && activeTool && !isSelectTool(activeTool)) {
        if (camera.zoom > 0.0)
            activeTool->viewScale = camera.zoom;
        activeTool->rawPoint = world;
        activeTool->cursorPoint = world;
        const QPointF locked = applyAxisLock2D(resolveSnap(world, true), true);
        if (activeTool->mousePressEvent(event, locked, document)) {
            update();
            return;
        }
    }

    if (!(parts->inputs.matches(ActSelect, event) && inSelectMode() && document)) {
        QRhiWidget::mousePressEvent(event);
        return;
    }
    if (!activeTool)
        Q_EMIT selectToolRequested();
    auto *select = qobject_cast<SelectTool *>(activeTool);
    if (select && select->typedAdjustOpen && select->mousePressEvent(event, world, document)) {
        update();
        event->accept();
        return;
    }
    const int handle = gradientHandleHitTest(world);
    if (handle >= 0) {
        parts->gradientHandles.grab(handle);
        document->openTransaction(QStringLiteral("Edit Gradient Fill"));
        event->accept();
        return;
    }
    // Guides are grabbed in select mode only: a drawing tool pressed near one
    // draws. A guide is grabbed within 5 pixels.
    if (paperworkMode && !parts->guides.all().isEmpty()
        && parts->guides.grab(world, camera.zoom > 1e-9 ? 5.0 / camera.zoom : 5e9)) {
        event->accept();
        return;
    }
    ensureViewportEditSelection();
    if (select && !shift && !control) {
        if (camera.zoom > 0.0)
            select->viewScale = camera.zoom;
        select->setSelection(selectedObjects());
        if (select->hitsCurrentTarget(world) && select->mousePressEvent(event, world, document)) {
            update();
            event->accept();
            return;
        }
    }
    if (!parts->viewportViewEdit.cropViewport().isNull()) {
        update();
        event->accept();
        return;
    }
    UniqueId blocked;
    const UniqueId id = hitTest(world, &blocked);
    if (id.isNull()) {
        reportViewModeBlockedClick(blocked);
        if (!shift && !control)
            setSelectedObjects({});
        parts->band.begin(world, control ? BandSelection::Remove : shift ? BandSelection::Add : BandSelection::Replace);
    } else {
        DocumentObject *target = selectionTargetFor(document->objectById(id));
        if (target) {
            QList<DocumentObject *> list = selectedObjects();
            const bool selected = selection.contains(target->id());
            if (control) {
                list.removeAll(target);
                setSelectedObjects(list);
            } else if (shift) {
                if (selected)
                    list.removeAll(target);
                else
                    list.append(target);
                setSelectedObjects(list);
            } else {
                if (!selected)
                    setSelectedObjects({target});
                if (select) {
                    if (camera.zoom > 0.0)
                        select->viewScale = camera.zoom;
                    select->setSelection(selectedObjects());
                    select->beginMovePress(event, world, resolveSnap(world, false));
                }
            }
        }
    }
    update();
    event->accept();
}

void Canvas2DView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPointF world = camera.screenToWorld(event->position());
    prepareToolContext(world);
    if (activeTool && document) {
        if (camera.zoom > 0.0)
            activeTool->viewScale = camera.zoom;
        activeTool->rawPoint = world;
        QPointF point = world;
        if (isSelectTool(activeTool)) {
            ensureViewportEditSelection();
            activeTool->setSelection(selectedObjects());
        } else
            point = applyAxisLock2D(resolveSnap(world, false), false);
        if (activeTool->mouseDoubleClickEvent(event, point, document)) {
            update();
            return;
        }
    }
    if (document && inSelectMode() && !parts->viewportViewEdit.cropViewport().isNull()) {
        event->accept();
        return;
    }
    if (document && inSelectMode() && paperworkMode && event->button() == Qt::LeftButton) {
        if (Viewport *viewport = viewportAtPaperPoint(world); viewport && beginViewportCameraEdit(viewport)) {
            event->accept();
            return;
        }
    }
    if (document && inSelectMode() && event->button() == Qt::LeftButton) {
        const UniqueId hit = hitTest(world);
        if (!hit.isNull() && handleContainerDoubleClick(document->objectById(hit))) {
            event->accept();
            return;
        }
        if (auto *text = qobject_cast<TextViewProvider *>(viewProviders.value(hit))) {
            parts->textEditing.start(text, &world);
            event->accept();
            return;
        }
    }
    QRhiWidget::mouseDoubleClickEvent(event);
}

void Canvas2DView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF world = camera.screenToWorld(event->position());
    // Snaps at the cursor itself reuse this lookup; shifted ones look again.
    const QPointer<Viewport> cursorViewport = prepareToolContext(world);
    parts->cursor.place(event->position());
    refreshToolWarning();

    QPoint panDelta;
    if ((event->buttons() & Qt::MiddleButton) && parts->pan.moveView(roundedPixel(event->position()), &panDelta)) {
        parts->navigator.panByPixels(panDelta);
        Q_EMIT viewTransformChanged();
        update();
        event->accept();
        return;
    }
    QPointF panFrom;
    if ((event->buttons() & Qt::MiddleButton) && parts->pan.moveSource(world, &panFrom)) {
        auto *viewport =
            document ? qobject_cast<Viewport *>(document->objectById(parts->pan.sourceViewport())) : nullptr;
        if (viewport)
            panViewportSource(viewport, panFrom, world);
        update();
        event->accept();
        return;
    }
    if (quickDuplicate().active()) {
        updateQuickDuplicate(world);
        event->accept();
        return;
    }
    if (parts->gradientHandles.holding() >= 0 && (event->buttons() & Qt::LeftButton)) {
        gradientHandleDrag(parts->gradientHandles.holding(), world);
        update();
        event->accept();
        return;
    }
    if (parts->guides.dragTo(world)) {
        update();
        event->accept();
        return;
    }
    if (parts->band.active() && (event->buttons() & Qt::LeftButton)) {
        parts->band.extendTo(world);
        update();
        event->accept();
        return;
    }
    if (activeTool && document) {
        if (camera.zoom > 0.0)
            activeTool->viewScale = camera.zoom;
        activeTool->rawPoint = world;
        activeTool->cursorPoint = world;
        const bool axesOn = snapEngine.enabled && snapEngine.axisExtensions;
        auto *drawing = qobject_cast<DrawingTool *>(activeTool);
        auto *select = qobject_cast<SelectTool *>(activeTool);
        QPointF anchor;
        QPointF grab;
        bool hasAnchor = false;
        if (axesOn) {
            if (drawing && drawing->state == DrawingTool::Placing) {
                anchor = drawing->anchor;
                hasAnchor = true;
            } else if (auto *rotate = qobject_cast<RotateTool *>(activeTool)) {
                hasAnchor = rotate->axisGuidePivot(&anchor);
            } else if (select) {
                hasAnchor = select->reshapeAxisAnchor(&anchor, &grab);
            }
        }
        snapEngine.axisFromActive = hasAnchor;
        if (hasAnchor) {
            snapEngine.axisFrom = anchor;
            snapEngine.axisFromWeight = snapEngine.endpointStrength;
        }
        if (select && (event->buttons() & Qt::LeftButton)) {
            static const bool traceAxis = qEnvironmentVariableIntValue("VRO_TRACE_AXIS") > 0;
            if (traceAxis)
                qDebug("[axis] select drag: moving=%d pair=%d snapOn=%d axisOn=%d anchor=(%.1f,%.1f)",
                       int(select->moving), int(hasAnchor), int(snapEngine.enabled), int(snapEngine.axisExtensions),
                       hasAnchor ? anchor.x() : 0.0, hasAnchor ? anchor.y() : 0.0);
        }
        QPointF point = world;
        if (select) {
            QPointF offset;
            // An armed move counts too: the move that passes the threshold
            // is the first the tool applies.
            if (select->moveState != SelectTool::MoveNone) {
                point = resolveSnap(world - select->moveGrab, true);
            } else if ((event->buttons() & Qt::LeftButton) && select->dragObject()
                       && select->vertexDragGrabOffset(&offset)) {
                const QSet<UniqueId> excluded{select->dragObject()->id()};
                point = resolveSnap(world + offset, true, nullptr, &excluded) - offset;
            } else if (hasAnchor) {
                point = resolveAxisSnap(world + grab, true) - grab;
            } else if (event->buttons() & Qt::LeftButton) {
                hideSnapIndicator();
            } else {
                resolveSnap(world, true, nullptr, nullptr, cursorViewport.data());
            }
        } else {
            point = applyAxisLock2D(resolveSnap(world, true, nullptr, nullptr, cursorViewport.data()), true);
        }
        if (axesOn && parts->snapMarker.acquirable())
            armAcquireDwell(roundedPixel(event->position()), parts->snapMarker.last());
        else
            cancelAcquireDwell();
        if (auto *hover = dynamic_cast<HoverHighlightProvider *>(activeTool)) {
            const UniqueId id = hitTest(world);
            hover->setHoverObject(id.isNull() ? nullptr : document->objectById(id));
        }
        activeTool->rawPoint = world;
        activeTool->cursorPoint = world;
        activeTool->mouseMoveEvent(event, point, document);
        update();
        return;
    }
    if (!activeTool && document && (snapEngine.enabled || (paperworkMode && paperProperties))) {
        const bool wasShown = parts->snapMarker.visible();
        resolveSnap(world, true);
        if (wasShown || parts->snapMarker.visible())
            update();
    }
    QRhiWidget::mouseMoveEvent(event);
}

void Canvas2DView::mouseReleaseEvent(QMouseEvent *event)
{
    if (parts->gradientHandles.holding() >= 0 && event->button() == Qt::LeftButton) {
        gradientHandleDrag(parts->gradientHandles.holding(), camera.screenToWorld(event->position()));
        if (document)
            document->commitTransaction();
        parts->gradientHandles.release();
        update();
        event->accept();
        return;
    }
    // A guide let go outside the canvas is removed.
    if (event->button() == Qt::LeftButton && parts->guides.release(rect().contains(event->position().toPoint()))) {
        update();
        Q_EMIT overlayChanged();
        event->accept();
        return;
    }
    const QPointF world = camera.screenToWorld(event->position());
    prepareToolContext(world);
    if (event->button() == Qt::MiddleButton && (parts->pan.endSource(document) || parts->pan.endView())) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && parts->band.active()) {
        parts->band.extendTo(world);
        resolveBandSelection();
        update();
        event->accept();
        return;
    }
    if (activeTool && document) {
        if (camera.zoom > 0.0)
            activeTool->viewScale = camera.zoom;
        activeTool->rawPoint = world;
        const QPointF point = applyAxisLock2D(resolveSnap(world, false), false);
        if (activeTool->mouseReleaseEvent(event, point, document)) {
            update();
            return;
        }
    }
    QRhiWidget::mouseReleaseEvent(event);
}

BandSelection &Canvas2DView::band()
{
    return parts->band;
}

CanvasPan &Canvas2DView::pan()
{
    return parts->pan;
}

void Canvas2DView::resolveBandSelection()
{
    // The mode is read before the band ends, so a Control band removes.
    const bool subtractive = parts->band.mode() == BandSelection::Remove;
    const bool additive = parts->band.mode() == BandSelection::Add;
    parts->band.end();
    const QRectF rect = parts->band.rect();
    const bool crossing = parts->band.crossing(camera);
    if (!document || !(rect.width() > 0.0) || !(rect.height() > 0.0))
        return;
    QList<UniqueId> qualifying;
    for (const UniqueId &id : renderer.spatialIndex.query(rect)) {
        if (id == parts->paper.recordId())
            continue;
        const Renderable2D *r = renderer.renderable(id, false);
        if (!r || !r->isShown() || r->isChrome)
            continue;
        const bool inside = crossing ? hit::bandHitsVisibleInk(*r, rect, camera.zoom)
                                     : hit::rectContainsRect(rect, r->worldBounds);
        if (inside && !isBandUnselectable(id) && !outsideEditScope(id))
            qualifying.append(id);
    }
    if (subtractive) {
        QList<DocumentObject *> kept;
        for (DocumentObject *o : selectedObjects())
            if (!qualifying.contains(o->id()))
                kept.append(o);
        setSelectedObjects(kept);
        return;
    }
    QList<DocumentObject *> list = additive ? selectedObjects() : QList<DocumentObject *>();
    for (const UniqueId &id : std::as_const(qualifying)) {
        DocumentObject *target = selectionTargetFor(document->objectById(id));
        if (target && !list.contains(target))
            list.append(target);
    }
    setSelectedObjects(list);
}

void Canvas2DView::keyPressEvent(QKeyEvent *event)
{
    const bool viewEdit = parts->viewportViewEdit.active();
    if (viewEdit)
        updateViewportEditHint();
    if (!parts->viewportViewEdit.cameraViewport().isNull() && event->key() == Qt::Key_Escape) {
        finishViewportCameraEdit(false);
        event->accept();
        return;
    }
    // Escape ends a running quick duplicate only, not a drawing's axis lock.
    if (quickDuplicate().active()) {
        const int key = event->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            cancelQuickDuplicate();
            event->accept();
            return;
        }
    }
    auto *drawing = qobject_cast<DrawingTool *>(activeTool);
    if (drawing && drawing->state == DrawingTool::Placing && document) {
        const int key = event->key();
        if (key == Qt::Key_Right || key == Qt::Key_Left || key == Qt::Key_Down) {
            if (key == Qt::Key_Right)
                axisLock = axisLock == 0 ? -1 : 0;
            else if (key == Qt::Key_Left)
                axisLock = axisLock == 1 ? -1 : 1;
            else
                axisLock = -1;
            refreshSnapPreviewAfterSettingChange();
            update();
            event->accept();
            return;
        }
    }
    if (event->key() == Qt::Key_Escape && axisLock != -1) {
        axisLock = -1;
        update();
    }
    if (activeTool && document && activeTool->keyPressEvent(event, document))
        return;
    if (event->key() == Qt::Key_Escape && !parts->viewportViewEdit.cropViewport().isNull()) {
        cancelViewportViewEdit();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && viewEdit) {
        if (!parts->viewportViewEdit.cameraViewport().isNull())
            finishViewportCameraEdit(true);
        else
            finishViewportCropEdit(true);
        Q_EMIT editDone();
        event->accept();
        return;
    }
    if (finishEditsByKey(event) || runKeyboardCommand(event))
        return;
    if (parts->inputs.matches(ActDelete, event) && document && deleteSelection()) {
        event->accept();
        return;
    }
    if (parts->inputs.matches(ActDeselect, event)) {
        clearAcquiredPoints();
        if (parts->band.active()) {
            parts->band.end();
            update();
        } else if (!editStack.isEmpty() && inSelectMode()) {
            popEditContext();
        } else if (activeTool && !isSelectTool(activeTool)) {
            Q_EMIT selectToolRequested();
        } else {
            setSelectedObjects({});
        }
        event->accept();
        return;
    }
    QRhiWidget::keyPressEvent(event);
}

void Canvas2DView::keyReleaseEvent(QKeyEvent *event)
{
    if (parts->viewportViewEdit.active())
        updateViewportEditHint();
    if (activeTool && document && activeTool->keyReleaseEvent(event, document))
        return;
    QRhiWidget::keyReleaseEvent(event);
}

bool Canvas2DView::dispatchToolWheel(QWheelEvent *event)
{
    if (!activeTool || !event || !document)
        return false;
    const QPoint delta = event->angleDelta();
    const double notches = (delta.y() != 0 ? delta.y() : delta.x()) / 120.0;
    if (notches == 0.0)
        return false;
    if (!activeTool->toolWheelEvent(notches, event->modifiers(), document))
        return false;
    if (parts->cursor.known()) {
        const QPointF world = camera.screenToWorld(QPointF(parts->cursor.pos()));
        activeTool->rawPoint = world;
        activeTool->cursorPoint = world;
        const QPointF point = applyAxisLock2D(resolveSnap(world, true), true);
        QMouseEvent move(QEvent::MouseMove, QPointF(parts->cursor.pos()), QPointF(parts->cursor.pos()), Qt::NoButton,
                         Qt::NoButton, event->modifiers(), QPointingDevice::primaryPointingDevice());
        if (camera.zoom > 0.0)
            activeTool->viewScale = camera.zoom;
        activeTool->mouseMoveEvent(&move, point, document);
    }
    update();
    return true;
}

void Canvas2DView::wheelEvent(QWheelEvent *event)
{
    if (dispatchToolWheel(event))
        return;
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0) {
        event->ignore();
        return;
    }
    const double factor = CanvasNavigator::wheelFactor(notches);
    {
        const QPointF world = camera.screenToWorld(event->position());
        if (Viewport *viewport = viewportForSourceGesture(event->modifiers(), world)) {
            zoomViewportSource(viewport, world, factor);
            update();
            event->accept();
            return;
        }
    }
    parts->navigator.zoomAt(event->position(), factor);
    Q_EMIT viewTransformChanged();
    update();
    event->accept();
}

namespace {

AttributeFloat *sourceScaleOf(Viewport *viewport)
{
    return dynamic_cast<AttributeFloat *>(viewport->attributeByName(QStringLiteral("SourceScale")));
}

AttributeVector *sourceCenterOf(Viewport *viewport)
{
    return dynamic_cast<AttributeVector *>(viewport->attributeByName(QStringLiteral("SourceCenter")));
}

} // namespace

Viewport *Canvas2DView::viewportForSourceGesture(Qt::KeyboardModifiers modifiers, const QPointF &world)
{
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    if (!document || (!alt && !parts->viewportViewEdit.active()))
        return nullptr;
    ensureViewportEditSelection();
    Viewport *viewport = selectedViewportAt(world);
    if (!viewport)
        return nullptr;
    const bool is3D = viewport->sourceKind().compare(QLatin1String("3d"), Qt::CaseInsensitive) == 0;
    if (viewport->id() == parts->viewportViewEdit.cameraViewport())
        return !is3D || alt ? viewport : nullptr;
    if ((!is3D && viewport->id() == parts->viewportViewEdit.cropViewport()) || alt)
        return viewport;
    return nullptr;
}

void Canvas2DView::zoomViewportSource(Viewport *viewport, const QPointF &world, double factor)
{
    AttributeFloat *scale = sourceScaleOf(viewport);
    AttributeVector *centre = sourceCenterOf(viewport);
    if (!scale || !centre || !(factor > 0.0))
        return;
    const QPointF local = viewport->worldToLocal(world);
    const double s = scale->value() > 0.0 ? scale->value() : 1.0;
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

void Canvas2DView::panViewportSource(Viewport *viewport, const QPointF &from, const QPointF &to)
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

void Canvas2DView::frameWorldRect(const QRectF &world, double margin)
{
    if (!(world.width() > 0.0) || !(world.height() > 0.0))
        return;
    frameContentRect(world, margin);
}

void Canvas2DView::frameContentRect(const QRectF &content, double margin)
{
    if (!parts->navigator.frameContent(size(), content, margin))
        return;
    Q_EMIT viewTransformChanged();
    update();
}

void Canvas2DView::applyViewState(QPointF centre, double zoom, double rotation)
{
    viewInitialized = true;
    parts->navigator.applyViewState(centre, zoom, rotation);
    Q_EMIT viewTransformChanged();
    update();
}

QRectF Canvas2DView::visibleContentWorldRect() const
{
    return parts->framing.measureNow();
}

bool Canvas2DView::frameVisibleContent()
{
    const QRectF rect = visibleContentWorldRect();
    if (rect.width() == 0.0 && rect.height() == 0.0)
        return false;
    frameContentRect(rect, kFrameMargin);
    return true;
}

void Canvas2DView::frameVisibleContentOverTurns(std::function<void(bool framed)> done)
{
    parts->framing.start(std::move(done));
}

bool Canvas2DView::contentFramingWaiting() const
{
    return parts->framing.waiting();
}

void Canvas2DView::setDebugFramingSlices(bool on)
{
    parts->framing.setOneObjectSlices(on);
}

bool Canvas2DView::frameSheet()
{
    if (!paperProperties)
        return false;
    const QRectF sheet = paperSceneRect();
    if (!(sheet.width() > 0.0) || !(sheet.height() > 0.0))
        return false;
    frameWorldRect(sheet, kFrameMargin);
    return true;
}

bool Canvas2DView::frameSelection()
{
    const std::optional<QRectF> rect = selectionFrameRect();
    if (!rect)
        return false;
    frameContentRect(*rect, kFrameMargin);
    return true;
}

CanvasCursor &Canvas2DView::cursorTrack()
{
    return parts->cursor;
}

bool Canvas2DView::cursorWorldPos(QPointF *world) const
{
    const QPoint local = mapFromGlobal(QCursor::pos());
    if (!rect().contains(local))
        return false;
    if (world)
        *world = camera.screenToWorld(QPointF(local));
    return true;
}

void Canvas2DView::applyToolCursor()
{
    if (activeTool) {
        if (const std::optional<QCursor> cursor = activeTool->toolCursor()) {
            setCursor(*cursor);
            return;
        }
    }
    updateToolCursor();
}

void Canvas2DView::updateToolCursor()
{
    auto *transform = qobject_cast<TransformTool *>(activeTool);
    if (!transform || isSelectTool(transform) || transform->iconPath().isEmpty()) {
        unsetCursor();
        return;
    }
    const QIcon icon = themedIcon(transform->iconPath(), ThemeManager::instance().palette().icon, kCursorSize);
    QPixmap pixmap = icon.pixmap(QSize(kCursorSize, kCursorSize), 1.0, QIcon::Normal, QIcon::Off);
    if (pixmap.isNull()) {
        unsetCursor();
        return;
    }
    if (transform->wantsDuplicateBadge()) {
        const int w = pixmap.width();
        const int h = pixmap.height();
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawLine(QPointF(w - 7, h - 12), QPointF(w - 7, h - 2));
        p.drawLine(QPointF(w - 12, h - 7), QPointF(w - 2, h - 7));
        p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawLine(QPointF(w - 7, h - 11), QPointF(w - 7, h - 3));
        p.drawLine(QPointF(w - 11, h - 7), QPointF(w - 3, h - 7));
    }
    setCursor(QCursor(pixmap, kCursorSize / 2, kCursorSize / 2));
}

void Canvas2DView::publishInputHints()
{
    if (offscreenRenderHost)
        return;
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    QList<InputHint> hints = activeTool ? activeTool->inputHints(modifiers) : QList<InputHint>();
    appendCanvasHints(hints, modifiers);
    InputHintHub::instance().publish(this, hints);
}

void Canvas2DView::appendCanvasHints(QList<InputHint> &hints, Qt::KeyboardModifiers modifiers) const
{
    const auto *select = qobject_cast<const SelectTool *>(activeTool);
    const bool idleSelect =
        !activeTool || (select && select->gesture == SelectTool::Idle && !select->moving && !select->typedAdjustOpen);
    parts->inputs.appendHints(hints, idleSelect && !parts->band.active() && !parts->pan.viewActive(),
                              !selection.isEmpty(), modifiers);
}

void Canvas2DView::refreshToolWarning()
{
    QString warning = activeTool ? activeTool->warningForView(camera.zoom, size()) : QString();
    if (paperworkMode && document && parts->cursor.known()) {
        const UniqueId hit = hitTest(camera.screenToWorld(QPointF(parts->cursor.pos())));
        auto *provider = qobject_cast<Viewport *>(document->objectById(hit))
                             ? qobject_cast<ViewportViewProvider *>(viewProviders.value(hit))
                             : nullptr;
        if (provider && provider->isStale())
            warning = tr("Viewport is out of date \u2014 move away and back, or wait for its source render to "
                         "finish.");
    }
    if (parts->toolLink.tellWarning(warning))
        Q_EMIT toolWarningChanged(warning);
}

const QString &Canvas2DView::toolWarning() const
{
    return parts->toolLink.warning();
}

QList<QPointF> Canvas2DView::benchDenseProbePoints(int count) const
{
    return renderer.spatialIndex.densestCellCenters(count);
}

Canvas2DView::InteractionProbe Canvas2DView::benchProbeInteraction(const QPointF &world)
{
    InteractionProbe probe;
    QElapsedTimer timer;
    timer.start();
    resolveSnap(world, false, &probe.stats);
    probe.snapNs = timer.nsecsElapsed();
    timer.restart();
    buildOverlay();
    probe.overlayNs = timer.nsecsElapsed();
    return probe;
}

} // namespace VRO
