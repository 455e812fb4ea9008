// The window follows the tool the routing handed to the views through its
// tool follower; tool search and the library browser stay with the window.
#include "app/MainWindow.h"

#include "app/DockArrangement.h"
#include "app/LibraryActions.h"
#include "app/WorkbenchSwitch.h"
#include "app/ToolFollower.h"

#include "app/panels/WindowPanels.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "ui/palette/ToolboxPanel.h"


namespace VRO {

// The tools outlive the follower: their last reports, as the window goes, find nothing.
void MainWindow::onActiveToolChanged(Tool *tool)
{
    if (parts.follower)
        parts.follower->follow(tool);
}
QPointF MainWindow::fixtureGhostWorldPos(LightingDeviceTool *tool) const { return parts.follower->ghostWorldPos(tool); }
void MainWindow::armFixtureGhost(LightingDeviceTool *tool)
{
    if (parts.follower)
        parts.follower->armGhost(tool);
}
void MainWindow::commitFixtureGhost(LightingDeviceTool *tool, const QPointF &point)
{
    if (parts.follower)
        parts.follower->commitGhost(tool, point);
}
void MainWindow::discardFixtureGhost()
{
    if (parts.follower)
        parts.follower->discardGhost();
}
void MainWindow::onStartDuplicate()
{
    if (parts.follower)
        parts.follower->startDuplicate();
}
bool MainWindow::startPlacementDuplicate(Canvas2DView *view, SceneObject *object)
{
    return parts.follower && parts.follower->startPlacementDuplicate(view, object);
}
void MainWindow::finishPlacementDuplicate()
{
    if (parts.follower)
        parts.follower->finishPlacementDuplicate();
}

// Activates a tool of a set as if it was picked in tool search.
void MainWindow::onSearchedToolChosen(ToolSet *set, Tool *tool)
{
    if (!set || !tool)
        return;
    const auto sets = workbenches->panelSets();
    const bool shown = std::find(sets.cbegin(), sets.cend(), set) != sets.cend();
    if (!shown && panels.toolbox())
        panels.toolbox()->selectToolSet(set);
    if (!shown && !panels.toolbox()) {
        // Without a toolbox the set still routes its tool to the views.
        onToolSetSelected(set);
    }
    set->setActiveTool(tool, nullptr);
}

} // namespace VRO
