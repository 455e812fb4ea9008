/*
 * Ties the canvas to its active tool, its input events and its framing. Mouse, key and wheel
 * events go to one shared router, while signals from the tool come back here to update the
 * selection, cursor, hints and warning. Switching tools first drops the carried copy and the axis
 * and snap state, then binds the new tool and refreshes what depends on it. Framing requests
 * become a world rectangle that the navigator fits to the view size; a view-change signal and a
 * repaint follow when it accepts.
 */
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "render2d/providers/TextViewProvider.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "render2d/providers/ViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/Actor.h"
#include "tools/CanvasTextEditor.h"
#include "tools/DrawingTool.h"
#include "tools/InputHintHub.h"
#include "tools/MirrorTool.h"
#include "tools/RescaleTool.h"
#include "tools/SelectTool.h"
#include "tools/TransformTool.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace VRO {

namespace {

constexpr int kCursorSize = 32;

bool isSelectTool(const Tool *tool)
{
    return qobject_cast<const SelectTool *>(tool) != nullptr;
}

// The tool the snap settings pill serves: tools without increments of their
// own get none.
TransformTool *pillTool(Tool *tool)
{
    // qobject_cast passes null through, so a null tool, or one that is not a transform tool, fails
    // all the casts below and comes out as null.
    auto *transform = qobject_cast<TransformTool *>(tool);
    if (qobject_cast<SelectTool *>(transform) || qobject_cast<RescaleTool *>(transform)
        || qobject_cast<MirrorTool *>(transform))
        return nullptr;
    return transform;
}

} // namespace

bool Canvas2DView::inSelectMode() const
{
    return CanvasPointerRouter::selectMode(activeTool);
}

void Canvas2DView::setActiveTool(Tool *tool)
{
    // A tool for the 3D surface counts as no tool here, yet the rest still runs, so the previous
    // tool's state, cursor and hints are cleared.
    if (tool && tool->surface() == Tool::Surface3D)
        tool = nullptr;
    // Cancelling a carried copy empties the selection, so it has to happen before
    // selectedObjects() is handed to the new tool below.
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
        // The general signals are already connected here, so a preview, cursor or hint change
        // raised by this call reaches the canvas.
        tool->setSelection(selectedObjects());
        if (auto *transform = qobject_cast<TransformTool *>(tool))
            parts->toolLink.keep(
                {connect(transform, &TransformTool::bulkRenderSuppress, this, &Canvas2DView::onBulkRenderSuppress),
                 connect(transform, &TransformTool::bulkRenderTransform, this, &Canvas2DView::onBulkRenderTransform),
                 connect(transform, &TransformTool::previewLiftBegan, this, &Canvas2DView::onPreviewLiftBegan),
                 connect(transform, &TransformTool::previewLiftEnded, this, &Canvas2DView::onPreviewLiftEnded)});
    }
    applyToolCursor();
    parts->overlayWidgets.attachTool(pillTool(activeTool), this);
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
    // When the crop flow takes the object as an outline, nothing below applies: it is not adopted
    // into the edited container or selected, and the axis lock stays.
    if (parts->viewportEditFlow.proposeCropOutline(object))
        return;
    // An axis lock lasts for one inserted object; -1 means no lock.
    if (axisLock != -1) {
        axisLock = -1;
        update();
    }
    // Drawing into an edited group or asset is one step with the drawing.
    adoptIntoEditContainer({object}, true);
    warnIfFilteredByObjectType(object);
    // An object without a view provider is neither selected nor opened for text editing.
    if (viewProviders.value(object->id())) {
        setSelectedObjects({object});
        parts->textEditing.startOn(object);
        // A text begun by a typed letter is one edit with it.
        auto *text = qobject_cast<TextTool *>(activeTool);
        // The editor must already be open on this object, so this test has to follow startOn(). It
        // also checks that the tool's typed text is this very object, so a text placed in another
        // way keeps its content on cancel.
        if (text && textEditor && text->typedText() == object && textEditor->editedObject() == object)
            textEditor->discardTextWhenCancelled();
    }
    update();
}

void Canvas2DView::mousePressEvent(QMouseEvent *event)
{
    parts->router.press(event);
}

void Canvas2DView::mouseDoubleClickEvent(QMouseEvent *event)
{
    parts->router.doubleClick(event);
}

void Canvas2DView::mouseMoveEvent(QMouseEvent *event)
{
    parts->router.move(event);
}

void Canvas2DView::mouseReleaseEvent(QMouseEvent *event)
{
    parts->router.release(event);
}

BandSelection &Canvas2DView::band()
{
    return parts->band;
}

void Canvas2DView::keyPressEvent(QKeyEvent *event)
{
    parts->router.keyPress(event);
}

void Canvas2DView::keyReleaseEvent(QKeyEvent *event)
{
    parts->router.keyRelease(event);
}

bool Canvas2DView::dispatchToolWheel(QWheelEvent *event)
{
    return parts->router.toolWheel(event);
}

void Canvas2DView::wheelEvent(QWheelEvent *event)
{
    parts->router.wheel(event);
}

void Canvas2DView::frameWorldRect(const QRectF &world, double margin)
{
    // Written as negated comparisons so that NaN is refused too, since NaN > 0.0 is false. A flat
    // rectangle is also refused here, unlike in frameVisibleContent().
    if (!(world.width() > 0.0) || !(world.height() > 0.0))
        return;
    frameContent(*this, world, margin);
}

void frameContent(Canvas2DView &view, const QRectF &content, double margin, double least)
{
    // When the navigator refuses, the view has not changed, so no signal is sent and nothing is
    // repainted.
    if (!view.owners().navigator.frameContent(view.size(), content, margin, least))
        return;
    Q_EMIT view.viewTransformChanged();
    view.update();
}

void Canvas2DView::applyViewState(QPointF centre, double zoom, double rotation)
{
    // Unlike framing, a stored view state is applied without a test, so the signal and repaint
    // always follow.
    viewInitialized = true;
    parts->navigator.applyViewState(centre, zoom, rotation);
    Q_EMIT viewTransformChanged();
    update();
}

QRectF Canvas2DView::visibleContentWorldRect(bool *lone) const
{
    return parts->framing.measureNow(lone);
}

bool Canvas2DView::frameVisibleContent()
{
    const QRectF rect = visibleContentWorldRect();
    // Only a rectangle with no extent either way is refused. A single horizontal line, 10 wide and
    // 0 high, passes and is framed.
    if (rect.width() == 0.0 && rect.height() == 0.0)
        return false;
    frameContent(*this, rect, CanvasNavigator::kFrameMargin);
    return true;
}

bool Canvas2DView::frameShownContent(const QRectF &content, double margin, bool lone)
{
    // Normalizing swaps the edges of a rectangle with negative width or height, so the framing
    // below gets left before right and top before bottom.
    const QRectF rect = content.normalized();
    // Testing the four edges covers the size as well: QRectF derives right from left plus width,
    // so an infinite or NaN width shows up in right().
    if (!std::isfinite(rect.left()) || !std::isfinite(rect.top()) || !std::isfinite(rect.right())
        || !std::isfinite(rect.bottom()))
        return false;
    // A sheet's units are its paper's millimetres, where a least extent in
    // metres of the drawing means nothing; a drawing of several things is
    // shown at its own size, however small.
    frameContent(*this, rect, margin,
                 lone && !paperworkMode ? CanvasNavigator::kLeastContentExtent : CanvasNavigator::kMinFrameExtent);
    return true;
}

bool Canvas2DView::frameSheet()
{
    if (!paperProperties)
        return false;
    // False means the view was left alone, either because there is no paper or because the sheet
    // has no area.
    const QRectF sheet = paperSceneRect();
    if (!(sheet.width() > 0.0) || !(sheet.height() > 0.0))
        return false;
    frameWorldRect(sheet, CanvasNavigator::kFrameMargin);
    return true;
}

bool Canvas2DView::frameSelection()
{
    const std::optional<QRectF> rect = ContentFraming::selectionRect(renderer, selectedObjects());
    if (!rect)
        return false;
    frameContent(*this, *rect, CanvasNavigator::kFrameMargin);
    return true;
}

bool Canvas2DView::cursorWorldPos(QPointF *world) const
{
    // The pointer is read from the system rather than from the last mouse event, so this also
    // works for actions started by a key. When the pointer is outside the view, the caller's point
    // is left unwritten.
    const QPoint local = mapFromGlobal(QCursor::pos());
    if (!rect().contains(local))
        return false;
    if (world)
        *world = camera.screenToWorld(QPointF(local));
    return true;
}

void Canvas2DView::applyToolCursor()
{
    // A cursor supplied by the tool itself wins; without one, or without a tool, the icon-based
    // fallback decides.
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
    // Select tools, tools that do not transform and tools without an icon fall back to the
    // inherited cursor, as does an icon that yields no pixmap below.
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
    // QIcon may return a pixmap smaller than asked for, so the badge is placed from the real width
    // and height, not from kCursorSize.
    if (transform->wantsDuplicateBadge()) {
        const int w = pixmap.width();
        const int h = pixmap.height();
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // A wide white plus under a narrower black one leaves a white rim, readable on light and
        // dark content. On a 32 by 32 pixmap both are centred on (25, 25); with the square caps
        // the white arms cover 18 to 32 and the black ones 20 to 30.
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
    QList<InputHint> hints;
    // The copy on the pointer takes the clicks before the tool does.
    if (parts->quickDuplicate.active()) {
        parts->inputs.appendDuplicateHints(hints);
    } else {
        // The modifiers are read live because this also runs from signals and tool changes, where
        // there is no event to ask.
        const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
        hints = activeTool ? activeTool->inputHints(modifiers) : QList<InputHint>();
        appendCanvasHints(hints, modifiers);
    }
    InputHintHub::instance().publish(this, hints);
}

void Canvas2DView::appendCanvasHints(QList<InputHint> &hints, Qt::KeyboardModifiers modifiers) const
{
    const auto *select = qobject_cast<const SelectTool *>(activeTool);
    // Having no tool counts as idle. A select tool is idle only when it has no gesture, is not
    // moving anything and has no typed adjustment open; an active band or view pan rules it out as
    // well in the call below.
    const bool idleSelect =
        !activeTool || (select && select->gesture == SelectTool::Idle && !select->moving && !select->typedAdjustOpen);
    parts->inputs.appendHints(hints, idleSelect && !parts->band.active() && !parts->pan.viewActive(),
                              !selection.isEmpty(), modifiers);
}

void Canvas2DView::refreshToolWarning()
{
    // The tool's own warning comes first and a stale viewport under the cursor replaces it. The
    // object must be a Viewport before its provider is looked up, so with any other object under
    // the cursor the tool's warning stands.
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
    // setWarning() decides whether listeners are told; the signal goes out only when it returns
    // true.
    if (parts->toolLink.setWarning(warning))
        Q_EMIT toolWarningChanged(warning);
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
    // The snap result is dropped, as only its cost and statistics matter. The time is read before
    // restart(), so the overlay figure does not include the snapping.
    resolveSnap(world, false, &probe.stats);
    probe.snapNs = timer.nsecsElapsed();
    timer.restart();
    buildOverlay();
    probe.overlayNs = timer.nsecsElapsed();
    return probe;
}

} // namespace VRO
