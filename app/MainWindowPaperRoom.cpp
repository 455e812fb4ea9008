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

// Sends sheet, viewport and automatic sheet requests to the paper room and returns its answers as
// they are. The mode switch asks for the active sheet and then for that sheet's container to
// choose the document's active container, so the paper room must exist before the first switch to
// paperwork.
GeneralSceneDescription *MainWindow::sheetContainerFor(PaperProperties *sheet)
{
    return parts.paperRoom->sheetContainerFor(sheet);
}
PaperProperties *MainWindow::activeSheet() const { return parts.paperRoom->activeSheet(); }
void MainWindow::showPaperSheet(PaperProperties *sheet, bool createSpace) { parts.paperRoom->showSheet(sheet, createSpace); }
void MainWindow::onCreateViewportRequested(const QPainterPath &cropPath, const QList<DocumentObject *> &cropObjects)
{
    parts.paperRoom->createViewport(cropPath, cropObjects);
}
void MainWindow::onAutoSheetsRequested() { parts.paperRoom->startAutoSheets(); }
void MainWindow::cancelAutoSheets() { parts.paperRoom->cancelAutoSheets(); }

} // namespace VRO
