#include "canvas/ViewportPrintPass.h"

#include "canvas/Canvas2DView.h"
#include "canvas/PrintTextureScope.h"
#include "render2d/providers/ViewportViewProvider.h"

namespace VRO {

namespace {

// Copied: rendering processes events, which may change the canvas's providers.
QList<QPointer<ViewportViewProvider>> shownViewports(const Canvas2DView &view)
{
    QList<QPointer<ViewportViewProvider>> viewports;
    for (ViewProvider *provider : std::as_const(view.viewProviders))
        if (auto *viewport = qobject_cast<ViewportViewProvider *>(provider))
            viewports.append(viewport);
    return viewports;
}

void renderEachWaiting(const QList<QPointer<ViewportViewProvider>> &viewports)
{
    // Their renders are queued on the source canvas, not on the sheet's.
    for (const QPointer<ViewportViewProvider> &viewport : viewports)
        if (viewport && viewport->isSourceDirty())
            viewport->renderNow();
}

} // namespace

ViewportPrintPass::ViewportPrintPass(Canvas2DView &view, double dpi)
{
    const QList<QPointer<ViewportViewProvider>> viewports = shownViewports(view);
    // One whose render has not landed, a sheet printed as soon as it opens,
    // would print its placeholder or an outdated picture.
    renderEachWaiting(viewports);
    for (const QPointer<ViewportViewProvider> &viewport : viewports)
        if (viewport && viewport->beginPrintRender(dpi, kMaxSide))
            drawn.append(viewport);
    host = view.viewportSourceCanvas;
    if (!drawn.isEmpty() && host)
        hostTexts = std::make_unique<PrintTextureScope>(host->renderer, false);
}

ViewportPrintPass::~ViewportPrintPass()
{
    for (const QPointer<ViewportViewProvider> &viewport : drawn)
        if (viewport)
            viewport->endPrintRender();
    if (hostTexts && !host)
        hostTexts->leave();
}

void ViewportPrintPass::prepareRows(const QRectF &rect, const QSize &size, int firstRow, int rowCount)
{
    if (size.height() < 1 || rowCount < 1)
        return;
    const double rowHeight = rect.height() / size.height();
    const QRectF rows(rect.x(), rect.y() + firstRow * rowHeight, rect.width(), rowCount * rowHeight);
    for (const QPointer<ViewportViewProvider> &viewport : drawn)
        if (viewport)
            viewport->printPiece(rows, kMaxPieceBytes, Canvas2DView::kCaptureTileSide);
}

void ViewportPrintPass::renderWaiting(Canvas2DView &view)
{
    renderEachWaiting(shownViewports(view));
}

} // namespace VRO
