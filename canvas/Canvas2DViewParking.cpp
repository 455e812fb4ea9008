// What tab parking asks of the canvas.
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "tools/Tool.h"

namespace VRO {

// The values are matched by position, so their order must follow that of TabParking::Shown.
TabParking::Shown CanvasParkPort::shown()
{
    return {view.renderer, view.viewProviders, view.document,  view.contentContainer,
            view.assetStore, view.paperworkMode, view.selection, &view};
}

// The active tool is asked last, after the edits have ended; without a tool only that step drops
// out.
void CanvasParkPort::endGestures()
{
    view.cancelQuickDuplicate();
    view.owners().textEditing.cancel();
    view.owners().viewportEditFlow.endAll();
    view.exitContainerEdit();
    if (view.activeTool)
        view.activeTool->cancelGesture(view.document);
}

void CanvasParkPort::unbind()
{
    view.setDocument(nullptr);
}

void CanvasParkPort::taken()
{
    // Marked stale first, so the scheduled change cannot meet the old list.
    view.owners().sheetViewports.markStale();
    view.scheduleContentChanged();
}

} // namespace VRO
