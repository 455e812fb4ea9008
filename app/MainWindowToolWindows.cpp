// The window's tool windows (data tags, title block, layout editor) have an
// owner of their own among the window's parts; the window forwards to it.
#include "app/MainWindow.h"

#include "app/DockArrangement.h"
#include "app/ToolWindows.h"

#include "app/Canvas2DPanel.h"
#include "app/panels/WindowPanels.h"
#include "scene/data/document/Document.h"
#include "storage/DocumentStore.h"

namespace VRO {

void MainWindow::updateDataTagsWindow(Tool *tool)
{
    if (parts.toolWindows)
        parts.toolWindows->updateDataTagsWindow(tool);
}
void MainWindow::updateDetachedTagCount()
{
    if (parts.toolWindows)
        parts.toolWindows->updateDetachedTagCount();
}
int MainWindow::detachedDataTagCount() const { return parts.toolWindows ? parts.toolWindows->detachedDataTagCount() : 0; }

void MainWindow::updateTitleBlockWindow(Tool *tool)
{
    if (parts.toolWindows)
        parts.toolWindows->updateTitleBlockWindow(tool);
}
void MainWindow::openLayoutEditor(TitleBlockLayout *layout) { parts.toolWindows->openLayoutEditor(layout); }

} // namespace VRO
