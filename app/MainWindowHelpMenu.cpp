// The window's Help menu hands over to its help menu.
#include "app/MainWindow.h"

#include "app/HelpMenu.h"
#include "platform/docking/DockWidget.h"

namespace VRO {

void MainWindow::setupHelpMenu(QMenuBar *bar)
{
    helpTools = new HelpMenu(this, {[this] {
                                        if (ads::CDockWidget *faq = dock(QStringLiteral("dock-faq")))
                                            showPanelFloating(faq);
                                    },
                                    [this] { return benchMode; }});
    helpTools->build(bar);
}

QMenu *MainWindow::helpMenu() const { return helpTools ? helpTools->menu() : nullptr; }

} // namespace VRO
