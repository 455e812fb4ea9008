/*
 * Connects Qt's drag and drop events on the canvas with the drop target held in parts->drop. The
 * enter, move and drop handlers give the target the mime data and the position in the widget, and
 * its answer either settles the event or leaves it to QRhiWidget. CanvasDropHost leads the other
 * way: through it the view's state is read, the drag ghost is shown or cleared, and requests go
 * out as signals of the view.
 */
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "scene/data/document/SceneObject.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

namespace VRO {

namespace {

// Takes the target's answer on the event; false when the widget's own
// handling is to have it.
bool answer(QDropEvent *event, CanvasDropTarget::Answer answer)
{
    // Accept and Ignore both count as handled, since an ignored event has been decided too. PassOn
    // leaves the event untouched, so the base class sees it as it arrived.
    switch (answer) {
    case CanvasDropTarget::Answer::Accept:
        event->acceptProposedAction();
        return true;
    case CanvasDropTarget::Answer::Ignore:
        event->ignore();
        return true;
    case CanvasDropTarget::Answer::PassOn:
        break;
    }
    return false;
}

} // namespace

// The conversion to QObject needs the full definition of Canvas2DView, which is included here.
QObject *viewObject(Canvas2DView &view)
{
    return &view;
}

Document *CanvasDropHost::document() const
{
    return view.document;
}

DocumentAssetStore *CanvasDropHost::assetStore() const
{
    return view.assetStore;
}

bool CanvasDropHost::paperwork() const
{
    return view.paperworkMode;
}

// Uses the camera as it is at the time of the call, so the same widget position gives another
// world point after a pan or zoom.
QPointF CanvasDropHost::toWorld(const QPointF &widgetPos) const
{
    return view.camera.screenToWorld(widgetPos);
}

SceneObject2D *CanvasDropHost::fillTargetAt(const QPointF &world)
{
    return view.fillTargetAt(world);
}

// Without a document or a symbol id the old ghost is cleared, so it does not linger from an
// earlier move.
void CanvasDropHost::showSymbolGhost(const QString &symbolId, const QPointF &widgetPos)
{
    if (!view.document || symbolId.isEmpty())
        return clearGhost();
    view.owners().dragGhost.showSymbol(view.document, symbolId, toWorld(widgetPos));
    view.update();
}

// Empty data clears the ghost as above, but no document is needed here because the ghost is made
// from the bytes alone.
void CanvasDropHost::showSerializedGhost(const QByteArray &bytes, const QPointF &widgetPos)
{
    if (bytes.isEmpty())
        return clearGhost();
    view.owners().dragGhost.showSerialized(bytes, toWorld(widgetPos));
    view.update();
}

void CanvasDropHost::clearGhost()
{
    // Repaints if clear reports a change, so repeated calls without a ghost cost no redraw.
    if (view.owners().dragGhost.clear())
        view.update();
}

void CanvasDropHost::dropFailed(const QString &message)
{
    Q_EMIT view.dropFailed(message);
}

void CanvasDropHost::placeLibraryItem(const QString &sourceId, const QString &itemId, const QPointF &world)
{
    Q_EMIT view.libraryItemPlaceRequested(sourceId, itemId, world);
}

void CanvasDropHost::dropTitleBlockLayout(const QString &sourceId, const QString &itemId)
{
    Q_EMIT view.titleBlockLayoutDropRequested(sourceId, itemId);
}

void CanvasDropHost::placed(SceneObject *object)
{
    view.warnIfFilteredByObjectType(object);
}

// The drag enter and move events derive from QDropEvent, so one answer helper serves all three
// handlers. The base handler runs just when the target passes the event on.
void Canvas2DView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!answer(event, parts->drop.enter(*event->mimeData(), event->position())))
        QRhiWidget::dragEnterEvent(event);
}

void Canvas2DView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!answer(event, parts->drop.move(*event->mimeData(), event->position())))
        QRhiWidget::dragMoveEvent(event);
}

// Leaving carries no data or position and takes no answer, so the base handler runs each time,
// after the target has been told.
void Canvas2DView::dragLeaveEvent(QDragLeaveEvent *event)
{
    parts->drop.leave();
    QRhiWidget::dragLeaveEvent(event);
}

void Canvas2DView::dropEvent(QDropEvent *event)
{
    if (!answer(event, parts->drop.drop(*event->mimeData(), event->position())))
        QRhiWidget::dropEvent(event);
}

} // namespace VRO
