// The window's Debug menu commands hand over to its debug menu.
#include "app/MainWindow.h"

#include "app/CommandMenus.h"

namespace VRO {

QMenu *MainWindow::debugMenu() const { return menus && menus->debug() ? menus->debug()->menu() : nullptr; }
GpuDrawCallPanel *MainWindow::gpuDrawCallPanel() const { return menus->debug()->gpuDrawCallPanel(); }
TileDebugPanel *MainWindow::tileDebugPanel() const { return menus->debug()->tileDebugPanel(); }
ProjectObjectsPanel *MainWindow::projectObjectsPanel() const { return menus->debug()->projectObjectsPanel(); }
ProjectionDebugDialog *MainWindow::projectionDebugDialog() const { return menus->debug()->projectionDebugDialog(); }
void MainWindow::onShowGpuDrawCallInspector() { menus->debug()->showGpuDrawCallInspector(); }
void MainWindow::onShowTileInspector() { menus->debug()->showTileInspector(); }
void MainWindow::onShowSceneObjectsPanel() { menus->debug()->showSceneObjectsPanel(); }
void MainWindow::onShowProjectionDebugDialog() { menus->debug()->showProjectionDebugDialog(); }
bool MainWindow::seedGenericTrussLibraryCommand() { return menus->debug()->seedGenericTrussLibrary(); }
void MainWindow::setTextGreekingDisabled(bool disabled) { menus->debug()->setTextGreekingDisabled(disabled); }
void MainWindow::setDraftingProjection(bool on) { menus->debug()->setDraftingProjection(on); }

} // namespace VRO
