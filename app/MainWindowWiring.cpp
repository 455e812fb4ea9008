// Signals of the canvases and frames that the window answers itself:
// messages of the tools, title block drops and the sheet picked.
#include "app/MainWindow.h"
#include "app/PaperRoom.h"
#include "app/MainWindowToolFollow.h"

#include "app/StatusMessages.h"
#include "app/StatusOverlay.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "ops/SheetOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "storage/DocumentStore.h"

#include <QAction>
#include <QFileInfo>

namespace VRO {

// A named method rather than a lambda, since the connections to it use Qt::UniqueConnection, which
// Qt can honour for member functions but not for lambdas. Without a message owner the text is
// dropped.
void MainWindow::showViewModeBlockMessage(const QString &text)
{
    if (parts.toolMessages)
        parts.toolMessages->showViewModeBlock(text);
}

void MainWindow::showToolErrorMessage(const QString &text)
{
    if (parts.toolMessages)
        parts.toolMessages->showToolError(text);
}

namespace {

// A title block layout dropped on paper goes onto the active sheet, one step.
void applyDroppedTitleBlock(Document *doc, const DockPanels &panels, StatusOverlay *overlay, DocumentStore *store,
                            const QString &sourceId, const QString &itemId)
{
    // Each lookup depends on the one before it, so a missing panel, sheet control or document ends
    // in a null sheet or layout. The single check below then answers all these cases with the same
    // message, before any transaction is open.
    SheetControlsWidget *sheetControls
        = panels.documentControls() ? panels.documentControls()->sheetControls() : nullptr;
    PaperProperties *sheet = sheetControls ? sheetControls->activeSheet() : nullptr;
    TitleBlockLayout *layout
        = doc && panels.library() ? panels.library()->titleBlockLayoutFor(sourceId, itemId) : nullptr;
    if (!doc || !sheet || !layout) {
        if (overlay)
            overlay->showInformation(MainWindow::tr("Couldn't apply that title block to the sheet."), 4000, -1, QString());
        return;
    }
    // A document without a store hands an empty file name on; with one, a path ending in
    // "show/plan.abc" gives "plan.abc".
    const QString fileName = store ? QFileInfo(store->path()).fileName() : QString();
    doc->openTransaction(QStringLiteral("Sheet Title Block"));
    if (Ops::applySheetTitleBlock(doc, sheet, layout, fileName)) {
        // Both ways out close the transaction: success commits it, a refusal rolls it back before
        // the message is shown. A new early return in between would leave it open.
        doc->commitTransaction();
        return;
    }
    // Nothing was made: the sheet stays as it was.
    doc->rollbackTransaction();
    if (overlay)
        overlay->showInformation(MainWindow::tr("Couldn't apply that title block to the sheet."), 4000, -1, QString());
}

} // namespace

// Meant to run once, after the frames and panels exist. The connections made with lambdas, and
// those without Qt::UniqueConnection, would be doubled by a second run, so one warning would be
// handled twice. Canvases or panels missing at this time are skipped and not picked up later.
void MainWindow::connectPanelWiring()
{
    // Holds the canvases that exist, so the loops below need no null checks; with a design canvas
    // and no paper canvas it has one entry.
    QList<Canvas2DView *> canvases;
    for (Canvas2DView *canvas : {frameSet.designCanvas(), frameSet.paperCanvas()})
        if (canvas)
            canvases << canvas;
    for (Canvas2DView *canvas : std::as_const(canvases)) {
        connect(canvas, &Canvas2DView::toolWarningChanged, this, [this](const QString &text) {
            if (parts.toolMessages)
                parts.toolMessages->showToolWarning(text);
        });
        connect(canvas, &Canvas2DView::newObjectFilteredByObjectType, this, [this](const QString &text) {
            if (parts.toolMessages)
                parts.toolMessages->showFilteredObjectWarning(text);
        });
        connect(canvas, &Canvas2DView::selectionBlockedByViewMode, this, &MainWindow::showViewModeBlockMessage,
                Qt::UniqueConnection);
        connect(canvas, &Canvas2DView::toolErrorRaised, this, &MainWindow::showToolErrorMessage,
                Qt::UniqueConnection);
        connect(canvas, &Canvas2DView::dropFailed, this, &MainWindow::showPlacementFailure, Qt::UniqueConnection);
        connect(canvas, &Canvas2DView::libraryItemPlaceRequested, this, &MainWindow::placeLibraryItem,
                Qt::UniqueConnection);
    }
    for (Canvas2DView *canvas : std::as_const(canvases))
        connectCanvasRequests(canvas);
    if (frameSet.primary3D())
        connectViewport3DDrops(frameSet.primary3D());
    for (Canvas2DView *canvas : std::as_const(canvases))
        connect(canvas, &Canvas2DView::createViewportRequested, this, &MainWindow::onCreateViewportRequested);
    // Only the paper canvas is connected, as a title block goes on a sheet. Document, overlay and
    // store are asked for at the moment of the drop, so it lands in the document that is active
    // then.
    if (frameSet.paperCanvas())
        connect(frameSet.paperCanvas(), &Canvas2DView::titleBlockLayoutDropRequested, this,
                [this](const QString &sourceId, const QString &itemId) {
                    applyDroppedTitleBlock(document(), panels, chrome.overlay(), documents.activeStore(), sourceId, itemId);
                });
    if (panels.library())
        connect(panels.library(), &LibraryPanel::placementFailed, this, &MainWindow::showPlacementFailure);

    // The sheet controls are reached through the document controls, so both have to exist before
    // either signal can be connected.
    if (panels.documentControls() && panels.documentControls()->sheetControls())
        connect(panels.documentControls()->sheetControls(), &SheetControlsWidget::activeSheetChanged, this,
                [this](PaperProperties *sheet) { parts.paperRoom->followActiveSheet(sheet); });
    connectDocumentControls();
    if (panels.documentControls() && panels.documentControls()->sheetControls())
        connect(panels.documentControls()->sheetControls(), &SheetControlsWidget::autoSheetsRequested, this,
                &MainWindow::onAutoSheetsRequested, Qt::UniqueConnection);
}

} // namespace VRO
