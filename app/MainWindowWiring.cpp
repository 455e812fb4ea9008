// Signals of the canvases and frames that the window answers itself:
// messages of the tools, title block drops and the sheet picked.
#include "app/MainWindow.h"
#include "app/MainWindowToolFollow.h"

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

namespace {

// Clears the message `id` names and remembers the one posted instead.
template <typename Post>
void replaceMessage(StatusOverlay *overlay, unsigned long long &id, Post &&post)
{
    if (!overlay)
        return;
    if (id)
        overlay->clear(id);
    id = post();
}

} // namespace

void MainWindow::showToolWarning(const QString &text)
{
    if (!toolFollow || !overlay)
        return;
    unsigned long long &id = toolFollow->toolWarningId;
    if (id)
        overlay->clear(id);
    // An empty warning only takes the current one away.
    id = text.isEmpty() ? 0 : overlay->showWarning(text, 0, -1, QString());
}

void MainWindow::showFilteredObjectWarning(const QString &text)
{
    if (!toolFollow)
        return;
    replaceMessage(overlay, toolFollow->filteredWarningId, [&] {
        return overlay->showWarning(text, 8000, -1, QStringLiteral("new-object-class-filtered"));
    });
}

void MainWindow::showViewModeBlockMessage(const QString &text)
{
    if (!toolFollow)
        return;
    replaceMessage(overlay, toolFollow->viewModeBlockId, [&] {
        return overlay->showInformation(text, 6000, -1, QStringLiteral("object-greyed-not-selectable"));
    });
}

void MainWindow::showToolErrorMessage(const QString &text)
{
    if (!toolFollow)
        return;
    // An empty error only takes the current one away.
    replaceMessage(overlay, toolFollow->toolErrorId,
                   [&] { return text.isEmpty() ? 0ull : overlay->showError(text, 6000, -1, QString()); });
}

void MainWindow::applyDroppedTitleBlock(const QString &sourceId, const QString &itemId)
{
    Document *doc = document();
    SheetControlsWidget *sheetControls = documentControls ? documentControls->sheetControls() : nullptr;
    PaperProperties *sheet = sheetControls ? sheetControls->activeSheet() : nullptr;
    TitleBlockLayout *layout = doc && library ? library->titleBlockLayoutFor(sourceId, itemId) : nullptr;
    if (!doc || !sheet || !layout) {
        if (overlay)
            overlay->showInformation(tr("Couldn't apply that title block to the sheet."), 4000, -1, QString());
        return;
    }
    const QString fileName = documentStore ? QFileInfo(documentStore->path()).fileName() : QString();
    doc->openTransaction(QStringLiteral("Sheet Title Block"));
    if (Ops::applySheetTitleBlock(doc, sheet, layout, fileName)) {
        doc->commitTransaction();
        return;
    }
    // Nothing was made: the sheet stays as it was.
    doc->rollbackTransaction();
    if (overlay)
        overlay->showInformation(tr("Couldn't apply that title block to the sheet."), 4000, -1, QString());
}

void MainWindow::connectPanelWiring()
{
    QList<Canvas2DView *> canvases;
    for (Canvas2DView *canvas : {designCanvas, paperCanvas})
        if (canvas)
            canvases << canvas;
    for (Canvas2DView *canvas : std::as_const(canvases)) {
        connect(canvas, &Canvas2DView::toolWarningChanged, this, &MainWindow::showToolWarning);
        connect(canvas, &Canvas2DView::newObjectFilteredByObjectType, this, &MainWindow::showFilteredObjectWarning);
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
    if (primary3D)
        connectViewport3DDrops(primary3D);
    for (Canvas2DView *canvas : std::as_const(canvases))
        connect(canvas, &Canvas2DView::createViewportRequested, this, &MainWindow::onCreateViewportRequested);
    if (paperCanvas)
        connect(paperCanvas, &Canvas2DView::titleBlockLayoutDropRequested, this,
                &MainWindow::applyDroppedTitleBlock);
    if (library)
        connect(library, &LibraryPanel::placementFailed, this, &MainWindow::showPlacementFailure);

    if (documentControls && documentControls->sheetControls())
        connect(documentControls->sheetControls(), &SheetControlsWidget::activeSheetChanged, this,
                &MainWindow::followActiveSheet);
    connectDocumentControls();
    if (documentControls && documentControls->sheetControls())
        connect(documentControls->sheetControls(), &SheetControlsWidget::autoSheetsRequested, this,
                &MainWindow::onAutoSheetsRequested, Qt::UniqueConnection);
}

} // namespace VRO
