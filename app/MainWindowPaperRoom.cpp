// The window's paperwork commands hand over to its paper room.
#include "app/MainWindow.h"

#include "app/FramelessTitleBar.h"
#include "app/PaperRoom.h"
#include "app/panels/WindowPanels.h"
#include "storage/DocumentStore.h"
#include "tools/Workbench.h"

#include <QPainterPath>
#include <QStatusBar>

namespace VRO {

void MainWindow::setupPaperRoom()
{
    paperRoom = new PaperRoom(
        this, {[this] { return document(); }, [this] { return documents.activeStore(); },
               [this] { return frameSet.paperCanvas(); },
               [this] { return panels.documentControls() ? panels.documentControls()->sheetControls() : nullptr; },
               [this] { return binder->designContainer(); }, [this] { return scene(); },
               [this] { return isPaperworkMode(); }, [this] { setWorkbench(paperworkWorkbench); },
               [this] { return chrome.titleBar(); }, [this] { updateUndoRedoActions(); },
               [this](const QString &text, int ms) { statusBar()->showMessage(text, ms); }});
}

GeneralSceneDescription *MainWindow::sheetContainerFor(PaperProperties *sheet)
{
    return paperRoom->sheetContainerFor(sheet);
}
PaperProperties *MainWindow::activeSheet() const { return paperRoom->activeSheet(); }
void MainWindow::showPaperSheet(PaperProperties *sheet, bool createSpace) { paperRoom->showSheet(sheet, createSpace); }
void MainWindow::followActiveSheet(PaperProperties *sheet) { paperRoom->followActiveSheet(sheet); }
void MainWindow::forgetRemovedPaperSheet(DocumentObject *object) { paperRoom->forgetRemovedSheet(object); }
void MainWindow::onCreateViewportRequested(const QPainterPath &cropPath, const QList<DocumentObject *> &cropObjects)
{
    paperRoom->createViewport(cropPath, cropObjects);
}
void MainWindow::onAutoSheetsRequested() { paperRoom->startAutoSheets(); }
void MainWindow::cancelAutoSheets() { paperRoom->cancelAutoSheets(); }
AutoSheetsSession *MainWindow::autoSheetsPreview() const { return paperRoom->autoSheetsPreview(); }

} // namespace VRO
