// The window's tool windows (data tags, title block, layout editor) have an
// owner of their own; the window gives it what it reads and forwards.
#include "app/MainWindow.h"

#include "app/DockArrangement.h"
#include "app/ToolWindows.h"

#include "app/Canvas2DPanel.h"
#include "app/panels/WindowPanels.h"
#include "scene/data/document/Document.h"
#include "storage/DocumentStore.h"

namespace VRO {

void MainWindow::setupToolWindows()
{
    toolWindows = std::make_unique<ToolWindows>(
        this, ToolWindows::Port{
                  .document = [this] { return document(); },
                  .store = [this] { return documents.activeStore(); },
                  .library = [this] { return panels.library(); },
                  .overlay = [this] { return chrome.overlay(); },
                  .userLibrary = [this] { return userLibraryStore(); },
                  .activeCanvas = [this] { return activeCanvas(); },
                  .activeSheet =
                      [this]() -> PaperProperties * {
                          return panels.documentControls() && panels.documentControls()->sheetControls()
                                     ? panels.documentControls()->sheetControls()->activeSheet()
                                     : nullptr;
                      },
                  .paperCanvas = [this] { return frameSet.paperCanvas(); },
                  .firstPosition = [this] { return toolWindowPosition(); },
                  .followedTool = [this] { return followedTool(); },
                  .selectTool = [this] { onSelectToolRequested(); },
                  .openAssetEditor = [this](Asset *asset) { openAssetEditorWindow(asset); },
                  .selectDetachedTags = [this] { selectDetachedDataTags(); },
                  .showDock = [this](const QString &objectName) { arrangement->showDockCommand(objectName); },
                  .undoStateChanged = [this] { updateUndoRedoActions(); },
                  .watchDocument =
                      [this](QObject *context, std::function<void()> changed) {
                          connect(this, &MainWindow::documentChanged, context, std::move(changed));
                      },
              });
}

QPoint MainWindow::toolWindowPosition() const
{
    if (Canvas2DPanel *panel = frameSet.activeCanvasPanel(isPaperworkMode()))
        return panel->mapToGlobal(QPoint(24, 24));
    return mapToGlobal(QPoint(80, 80));
}

DataTagsWindow *MainWindow::dataTagsWindow() const { return toolWindows ? toolWindows->dataTagsWindow() : nullptr; }
void MainWindow::updateDataTagsWindow(Tool *tool)
{
    if (toolWindows)
        toolWindows->updateDataTagsWindow(tool);
}
void MainWindow::editDataTagStyle(const UniqueId &styleId) { toolWindows->editDataTagStyle(styleId); }
void MainWindow::newDataTagStyle() { toolWindows->newDataTagStyle(); }
void MainWindow::duplicateDataTagStyle(const UniqueId &styleId) { toolWindows->duplicateDataTagStyle(styleId); }
void MainWindow::showDataTagStylesInLibrary() { toolWindows->showDataTagStylesInLibrary(); }
void MainWindow::updateDetachedTagCount()
{
    if (toolWindows)
        toolWindows->updateDetachedTagCount();
}
int MainWindow::detachedDataTagCount() const { return toolWindows ? toolWindows->detachedDataTagCount() : 0; }

TitleBlockWindow *MainWindow::titleBlockWindow() const
{
    return toolWindows ? toolWindows->titleBlockWindow() : nullptr;
}
void MainWindow::updateTitleBlockWindow(Tool *tool)
{
    if (toolWindows)
        toolWindows->updateTitleBlockWindow(tool);
}
void MainWindow::applyTitleBlockToCurrentSheet() { toolWindows->applyTitleBlockToCurrentSheet(); }
LayoutEditorDialog *MainWindow::layoutEditorDialog() const { return toolWindows ? toolWindows->layoutEditor() : nullptr; }
void MainWindow::openLayoutEditor(TitleBlockLayout *layout) { toolWindows->openLayoutEditor(layout); }

} // namespace VRO
