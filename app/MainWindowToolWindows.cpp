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

QPoint MainWindow::toolWindowPosition() const
{
    if (Canvas2DPanel *panel = activeCanvasPanel())
        return panel->mapToGlobal(QPoint(24, 24));
    return mapToGlobal(QPoint(80, 80));
}

DataTagsWindow *MainWindow::dataTagsWindow() const { return parts.toolWindows ? parts.toolWindows->dataTagsWindow() : nullptr; }
void MainWindow::updateDataTagsWindow(Tool *tool)
{
    if (parts.toolWindows)
        parts.toolWindows->updateDataTagsWindow(tool);
}
void MainWindow::editDataTagStyle(const UniqueId &styleId) { parts.toolWindows->editDataTagStyle(styleId); }
void MainWindow::newDataTagStyle() { parts.toolWindows->newDataTagStyle(); }
void MainWindow::duplicateDataTagStyle(const UniqueId &styleId) { parts.toolWindows->duplicateDataTagStyle(styleId); }
void MainWindow::showDataTagStylesInLibrary() { parts.toolWindows->showDataTagStylesInLibrary(); }
void MainWindow::updateDetachedTagCount()
{
    if (parts.toolWindows)
        parts.toolWindows->updateDetachedTagCount();
}
int MainWindow::detachedDataTagCount() const { return parts.toolWindows ? parts.toolWindows->detachedDataTagCount() : 0; }

TitleBlockWindow *MainWindow::titleBlockWindow() const
{
    return parts.toolWindows ? parts.toolWindows->titleBlockWindow() : nullptr;
}
void MainWindow::updateTitleBlockWindow(Tool *tool)
{
    if (parts.toolWindows)
        parts.toolWindows->updateTitleBlockWindow(tool);
}
void MainWindow::applyTitleBlockToCurrentSheet() { parts.toolWindows->applyTitleBlockToCurrentSheet(); }
LayoutEditorDialog *MainWindow::layoutEditorDialog() const { return parts.toolWindows ? parts.toolWindows->layoutEditor() : nullptr; }
void MainWindow::openLayoutEditor(TitleBlockLayout *layout) { parts.toolWindows->openLayoutEditor(layout); }

} // namespace VRO
