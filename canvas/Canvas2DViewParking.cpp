// What tab parking asks of the canvas.
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "tools/Tool.h"

namespace VRO {

TabParking::Shown CanvasParkPort::shown()
{
    return {view.renderer, view.viewProviders, view.document,  view.contentContainer,
            view.assetStore, view.paperworkMode, view.selection, &view};
}

void CanvasParkPort::endGestures()
{
    view.cancelQuickDuplicate();
    view.parts->textEditing.cancel();
    view.parts->viewportEditFlow.endAll();
    view.exitContainerEdit();
    if (view.activeTool)
        view.activeTool->cancelGesture(view.document);
}

void CanvasParkPort::unbind()
{
    view.setDocument(nullptr);
}

void CanvasParkPort::forwardChange(DocumentObject *object, const Document *shown)
{
    view.dispatchObjectChange(object, shown);
}

void CanvasParkPort::taken()
{
    view.parts->sheetViewports.markStale();
    view.scheduleContentChanged();
}

std::shared_ptr<ParkedCanvasView> Canvas2DView::parkDocument()
{
    return parts->parking.park();
}

void Canvas2DView::resumeDocument(std::shared_ptr<ParkedCanvasView> parked)
{
    parts->parking.resume(std::move(parked));
}

QList<UniqueId> Canvas2DView::parkedSelection(const ParkedCanvasView &parked)
{
    return TabParking::selectionOf(parked);
}

} // namespace VRO
