// Windows that belong to a tool: shown while it is active, hidden (not
// destroyed) when another tool takes over.
#include "app/MainWindow.h"
#include "app/MainWindowToolFollow.h"

#include "app/Canvas2DPanel.h"
#include "library/DataTagsWindow.h"
#include "tools/PaperworkTools.h"

namespace VRO {

DataTagsWindow *MainWindow::dataTagsWindow() const
{
    return toolFollow ? toolFollow->dataTagsWindow.data() : nullptr;
}

QPoint MainWindow::toolWindowPosition() const
{
    if (Canvas2DPanel *panel = activeCanvasPanel())
        return panel->mapToGlobal(QPoint(24, 24));
    return mapToGlobal(QPoint(80, 80));
}

void MainWindow::updateDataTagsWindow(Tool *tool)
{
    if (!toolFollow)
        return;
    ToolFollowState &state = *toolFollow;
    auto *tagsTool = qobject_cast<DataTagsTool *>(tool);
    if (!tagsTool) {
        if (state.dataTagsWindow)
            state.dataTagsWindow->hide();
        state.dataTagsTool = nullptr;
        return;
    }
    state.dataTagsTool = tagsTool;
    if (!state.dataTagsWindow) {
        auto *window = new DataTagsWindow(this);
        state.dataTagsWindow = window;
        connect(window, &QDialog::finished, this, [this] {
            // Closed while its tool works: back to Select; otherwise nothing.
            if (qobject_cast<DataTagsTool *>(followedTool()))
                onSelectToolRequested();
        });
        connect(window, &DataTagsWindow::placementModeChanged, this, [this](int mode) {
            if (toolFollow && toolFollow->dataTagsTool)
                toolFollow->dataTagsTool->setInsertionMode(mode);
        });
        window->move(toolWindowPosition());
    }
    state.dataTagsWindow->setContext(document());
    state.dataTagsWindow->show();
    state.dataTagsWindow->raise();
}

} // namespace VRO
