// The window's Debug menu commands hand over to its debug menu.
#include "app/MainWindow.h"

#include "app/DebugMenu.h"
#include "app/panels/WindowPanels.h"
#include "scene/data/document/Document.h"
#include "storage/UserLibraryStore.h"
#include "ui/organisation/ProjectObjectsPanel.h"

namespace VRO {

void MainWindow::setupDebugMenu(QMenuBar *bar)
{
    debugTools = new DebugMenu(
        this,
        {[this] { return dockManager; }, [this] { return activeCanvas(); }, [this] { return frameSet.designCanvas(); },
         [this] { return frameSet.paperCanvas(); }, [this] { return frameSet.primary3D(); },
         [this] { return document(); }, [this] { return overlay; }, [this] { return panels.library(); },
         [this] { return userLibraryStore(); }, [this] { return crashTestCallback; }, [this] { onBatchConvertDwg(); },
         [this](ProjectObjectsPanel *panel) {
             connect(this, &MainWindow::documentChanged, panel, &ProjectObjectsPanel::setDocument);
         }});
    debugTools->build(bar);
}

QMenu *MainWindow::debugMenu() const { return debugTools ? debugTools->menu() : nullptr; }
GpuDrawCallPanel *MainWindow::gpuDrawCallPanel() const { return debugTools->gpuDrawCallPanel(); }
TileDebugPanel *MainWindow::tileDebugPanel() const { return debugTools->tileDebugPanel(); }
ProjectObjectsPanel *MainWindow::projectObjectsPanel() const { return debugTools->projectObjectsPanel(); }
ProjectionDebugDialog *MainWindow::projectionDebugDialog() const { return debugTools->projectionDebugDialog(); }
void MainWindow::onShowGpuDrawCallInspector() { debugTools->showGpuDrawCallInspector(); }
void MainWindow::onShowTileInspector() { debugTools->showTileInspector(); }
void MainWindow::onShowSceneObjectsPanel() { debugTools->showSceneObjectsPanel(); }
void MainWindow::onShowProjectionDebugDialog() { debugTools->showProjectionDebugDialog(); }
void MainWindow::onOpenSchemaEditor() { debugTools->openSchemaEditor(); }
void MainWindow::onSendTestEvent() { debugTools->sendTestEvent(); }
bool MainWindow::seedGenericTrussLibraryCommand() { return debugTools->seedGenericTrussLibrary(); }
void MainWindow::setTextGreekingDisabled(bool disabled) { debugTools->setTextGreekingDisabled(disabled); }
void MainWindow::setDraftingProjection(bool on) { debugTools->setDraftingProjection(on); }

} // namespace VRO
