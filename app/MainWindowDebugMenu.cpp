// The window's Debug menu commands hand over to its debug menu.
#include "app/MainWindow.h"

#include "app/CommandMenus.h"

namespace VRO {

void MainWindow::onShowGpuDrawCallInspector() { menus->debug()->showGpuDrawCallInspector(); }
void MainWindow::onShowTileInspector() { menus->debug()->showTileInspector(); }
void MainWindow::onShowSceneObjectsPanel() { menus->debug()->showSceneObjectsPanel(); }
void MainWindow::onShowProjectionDebugDialog() { menus->debug()->showProjectionDebugDialog(); }

} // namespace VRO
