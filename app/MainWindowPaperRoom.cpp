// The paperwork side of the window: sheet containers, the sheet shown on
// paper and room for the Stack and Sheets panels.
#include "app/MainWindow.h"

#include "app/FramelessTitleBar.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "ops/SheetOps.h"
#include "paperwork/autosheets/AutoSheetsSession.h"
#include "tools/Workbench.h"
#include "paperwork/ui/CreateViewportDialog.h"
#include "paperwork/ui/ViewportFitNote.h"
#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockWidget.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "storage/DocumentStore.h"

#include <QFileInfo>
#include <QPainterPath>
#include <QSplitter>
#include <QStatusBar>

namespace VRO {

GeneralSceneDescription *MainWindow::sheetContainerFor(PaperProperties *sheet)
{
    return static_cast<GeneralSceneDescription *>(Ops::sheetContainer(document(), sheet, true));
}

PaperProperties *MainWindow::activeSheet() const
{
    if (documentControls && documentControls->sheetControls())
        if (PaperProperties *sheet = documentControls->sheetControls()->activeSheet())
            return sheet;
    return document() ? PaperProperties::find(document()) : nullptr;
}

void MainWindow::showPaperSheet(PaperProperties *sheet, bool createSpace)
{
    if (!sheet || !paperCanvas)
        return;
    // Exports pass createSpace = false: drawing a sheet must not add a space.
    auto *container = static_cast<GeneralSceneDescription *>(Ops::sheetContainer(document(), sheet, createSpace));
    if (paperCanvas->contentContainer == container)
        paperCanvas->rebuildViewProviders();
    else
        paperCanvas->setContentContainer(container);
    paperCanvas->setPaperProperties(sheet);
    if (documentControls && documentControls->sheetControls())
        documentControls->sheetControls()->setActiveSheetExternally(sheet);
    if (isPaperworkMode() && document())
        document()->setActiveContainer(container);
}

bool MainWindow::balanceSideBySide(int &first, int &second)
{
    const int total = first + second;
    if (total <= 0 || std::min(first, second) >= total / 3)
        return false;
    second = total / 2;
    first = total - total / 2;
    return true;
}

bool MainWindow::growPanelShares(QList<int> &sizes, const QList<QPair<int, double>> &wanted)
{
    qint64 total = 0;
    for (int size : std::as_const(sizes))
        total += size;
    if (total < 1)
        return false;
    QList<int> grown = sizes;
    QList<bool> isWanted(sizes.size(), false);
    qint64 deficit = 0;
    for (const QPair<int, double> &pair : wanted) {
        const int index = pair.first;
        if (index < 0 || index >= grown.size())
            continue;
        isWanted[index] = true;
        const int target = int(double(total) * pair.second);
        if (grown[index] < (2 * target) / 3) {
            deficit += target - grown[index];
            grown[index] = target;
        }
    }
    if (deficit < 1)
        return false;
    qint64 others = 0;
    int firstWanted = -1;
    for (int i = 0; i < grown.size(); ++i) {
        if (!isWanted[i])
            others += grown[i];
        else if (firstWanted < 0)
            firstWanted = i;
    }
    // The wanted panes never take more than the others can give.
    if (deficit >= others)
        return false;
    qint64 taken = 0;
    for (int i = 0; i < grown.size(); ++i) {
        if (isWanted[i] || grown[i] <= 0)
            continue;
        const qint64 share = deficit * grown[i] / others;
        grown[i] -= int(share);
        taken += share;
    }
    // Rounding goes to the first wanted pane, so the total stays.
    grown[firstWanted] += int(taken - deficit);
    sizes = grown;
    return true;
}

void MainWindow::ensurePaperworkPanelRoom()
{
    if (!isPaperworkMode() || !objectStack || objectStack->isFloating() || !objectStack->dockAreaWidget())
        return;
    QWidget *stackArea = objectStack->dockAreaWidget();
    QWidget *sheetsArea = nullptr;
    if (sheets && sheets->isVisible() && !sheets->isFloating())
        sheetsArea = sheets->dockAreaWidget();

    QWidget *unit = stackArea;
    auto *pair = qobject_cast<QSplitter *>(stackArea->parentWidget());
    if (pair && pair->orientation() == Qt::Horizontal && sheetsArea && pair->indexOf(sheetsArea) >= 0) {
        QList<int> sizes = pair->sizes();
        const int a = pair->indexOf(stackArea);
        const int b = pair->indexOf(sheetsArea);
        if (balanceSideBySide(sizes[a], sizes[b]))
            pair->setSizes(sizes);
        unit = pair;
    }
    auto *column = qobject_cast<QSplitter *>(unit->parentWidget());
    if (!column || column->orientation() != Qt::Vertical)
        return;
    QList<QPair<int, double>> wanted;
    if (unit == stackArea) {
        wanted << qMakePair(column->indexOf(stackArea), 0.3);
        if (sheetsArea && column->indexOf(sheetsArea) >= 0)
            wanted << qMakePair(column->indexOf(sheetsArea), 0.16);
    } else {
        wanted << qMakePair(column->indexOf(unit), 0.5);
    }
    QList<int> sizes = column->sizes();
    if (growPanelShares(sizes, wanted))
        column->setSizes(sizes);
}

void MainWindow::onCreateViewportRequested(const QPainterPath &cropPath, const QList<DocumentObject *> &cropObjects)
{
    Document *doc = document();
    const QRectF outline = cropPath.boundingRect();
    if (!doc || cropPath.isEmpty() || !(outline.width() > 0.0) || !(outline.height() > 0.0))
        return;
    const QList<PaperProperties *> sheetList = PaperProperties::all(doc);
    if (sheetList.isEmpty())
        return;
    PaperProperties *initial = documentControls && documentControls->sheetControls()
                                   ? documentControls->sheetControls()->activeSheet()
                                   : nullptr;
    if (!initial)
        initial = sheetList.first();

    CreateViewportDialog dialog(sceneRegistry, sheetList, initial, 50.0, this);
    dialog.setFitNote([doc, size = outline.size()](PaperProperties *sheet, double scale) {
        return viewportFitNote(doc, sheet, size, scale);
    });
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedSheet())
        return;
    Ops::ViewportRequest request;
    request.sheet = dialog.selectedSheet();
    request.cropPath = cropPath;
    request.scale = dialog.scaleDenominator();
    request.designLayerVisibility = dialog.designLayerVisibilityJson();
    request.objectTypeVisibility = dialog.objectTypeVisibilityJson();
    request.departmentVisibility = dialog.departmentVisibilityJson();
    if (dialog.deleteCropShape())
        request.objectsToDelete = cropObjects;
    if (!Ops::createViewport(doc, request))
        return;

    PaperProperties *sheet = request.sheet;
    if (paperCanvas) {
        GeneralSceneDescription *container = sheetContainerFor(sheet);
        paperCanvas->setContentContainer(container);
        paperCanvas->rebuildViewProviders();
    }
    if (documentControls && documentControls->sheetControls())
        documentControls->sheetControls()->setActiveSheetExternally(sheet);
    if (!isPaperworkMode())
        setWorkbench(paperworkWorkbench);
}

void MainWindow::followActiveSheet(PaperProperties *sheet)
{
    if (sheet) {
        // A missing block is made and the file's name refreshed before the
        // canvas takes the space. Outside a step of the user's this records
        // nothing and leaves the drawing unmodified: it is no edit of theirs,
        // and opening the file does the same.
        if (Document *doc = document(); doc && paperCanvas) {
            const bool wasModified = doc->isModified();
            sheetContainerFor(sheet);
            syncSheetTitleBlock(doc, sheet, documentStore ? QFileInfo(documentStore->path()).fileName() : QString());
            if (!doc->hasActiveTransaction())
                doc->setModified(wasModified);
        }
        showPaperSheet(sheet);
        return;
    }
    if (!paperCanvas)
        return;
    paperCanvas->setContentContainer(nullptr);
}

void MainWindow::onAutoSheetsRequested()
{
    Document *doc = document();
    if (autoSheetsSession || !doc || !designContainer() || !paperCanvas)
        return;
    if (!isPaperworkMode())
        setWorkbench(paperworkWorkbench);
    PaperProperties *start = documentControls && documentControls->sheetControls()
                                 ? documentControls->sheetControls()->activeSheet()
                                 : PaperProperties::find(doc);

    AutoSheetsSession::Hooks hooks;
    hooks.sceneForSheet = [this](PaperProperties *sheet) { return sheetContainerFor(sheet); };
    hooks.showSheet = [this](PaperProperties *sheet) {
        if (!paperCanvas)
            return;
        if (!sheet) {
            // The preview on show is going and there is no sheet to go back to.
            paperCanvas->setContentContainer(nullptr);
            if (documentControls && documentControls->sheetControls())
                documentControls->sheetControls()->setActiveSheetExternally(nullptr);
            if (isPaperworkMode() && document())
                document()->setActiveContainer(designContainer());
            return;
        }
        if (!isPaperworkMode())
            setWorkbench(paperworkWorkbench);
        showPaperSheet(sheet);
    };
    auto *session = new AutoSheetsSession(doc, designContainer(), start, paperCanvas, frameTitleBar, std::move(hooks),
                                          this);
    connect(session, &AutoSheetsSession::finished, this, [this, session] {
        session->deleteLater();
        updateUndoRedoActions();
    });
    if (!session->start()) {
        delete session;
        statusBar()->showMessage(tr("Auto Sheets: the design has no 2D content to lay out."), 5000);
        return;
    }
    autoSheetsSession = session;
}

AutoSheetsSession *MainWindow::autoSheetsPreview() const
{
    return autoSheetsSession.data();
}

void MainWindow::cancelAutoSheets()
{
    if (autoSheetsSession)
        autoSheetsSession->cancel();
}

void MainWindow::forgetRemovedPaperSheet(DocumentObject *object)
{
    if (!object)
        return;
    auto *space = qobject_cast<GeneralSceneDescription *>(object);
    auto *sheet = qobject_cast<PaperProperties *>(object);
    if (!space && !sheet)
        return;
    if (paperCanvas && paperCanvas->contentContainer
        && (paperCanvas->contentContainer == space
            || (sheet && paperCanvas->contentContainer->paperSetupLink().linkedObject() == sheet))) {
        paperCanvas->setContentContainer(nullptr);
    }
    if (sheet && documentControls && documentControls->sheetControls()
        && documentControls->sheetControls()->activeSheet() == sheet)
        documentControls->sheetControls()->setActiveSheetExternally(nullptr);
}

} // namespace VRO
