// The window follows the tool the routing handed to the views through its
// tool follower; tool search and the library browser stay with the window.
#include "app/StarterLibraryOffer.h"
#include "app/MainWindow.h"

#include "app/DockArrangement.h"
#include "app/LibraryActions.h"
#include "app/WorkbenchSwitch.h"
#include "app/ToolFollower.h"
#include "app/ContextBarFollower.h"

#include "app/Canvas2DPanel.h"
#include "app/ViewportSplitHost.h"
#include "app/panels/WindowPanels.h"
#include "library/PartOriginWindow.h"
#include "tools/DesignerTools.h"
#include "canvas/Canvas2DView.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "ui/palette/ToolboxPanel.h"

#include <QStatusBar>

namespace VRO {

void MainWindow::setupToolFollower()
{
    follower = std::make_unique<ToolFollower>(
        this,
        ToolFollower::Port{
            [this] { return document(); }, [this] { return panels.library(); }, [this] { return chrome.overlay(); },
            [this] { return activeCanvas(); },
            [this]() -> Canvas2DView * {
                if (frameSet.splitHost())
                    if (Canvas2DPanel *panel = frameSet.splitHost()->activeDesignCanvasPanel();
                        panel && panel->canvasView())
                        return panel->canvasView();
                return frameSet.designCanvas();
            },
            [this] { return isPaperworkMode(); }, [this] { return currentWorkbench(); },
            [this] {
                const auto sets = workbenches->panelSets();
                return QList<ToolSet *>(sets.cbegin(), sets.cend());
            },
            [this] { return designTool; },
            [this](ToolSet *set, Tool *tool) { onSearchedToolChosen(set, tool); },
            [this] { onSelectToolRequested(); },
            [this](Tool *tool) {
                updateTitleBlockWindow(tool);
                updateDataTagsWindow(tool);
                // The origin window belongs to the set-origin tool alone.
                if (PartOriginWindow *origin = libraryActions->partOriginWindow(); origin && !qobject_cast<SetOrigin2DTool *>(tool))
                    origin->close();
                // While a tool other than Select works, the context bar stays out of its way.
                if (contextFollower)
                    contextFollower->refresh();
            },
            [this] { updateToolStatusMessage(); },
            [this](const QString &itemId, const QPointF &at) { placeDocumentFixture(itemId, at); },
            [this](const QString &text) { showPlacementFailure(text); },
            [this] { offerExampleFixtures(*this); }, [this] { offerGenericTrusses(*this); },
            [this] { openLibraryBrowser(); },
            [this](const QString &text) { statusBar()->showMessage(text, 4000); }});
}

Tool *MainWindow::followedTool() const { return follower ? follower->followed() : nullptr; }
// The tools outlive the follower: their last reports, as the window goes, find nothing.
void MainWindow::onActiveToolChanged(Tool *tool)
{
    if (follower)
        follower->follow(tool);
}
QList<UniqueId> MainWindow::fixtureGhostObjects() const { return follower ? follower->ghostObjects() : QList<UniqueId>(); }
QPointF MainWindow::fixtureGhostWorldPos(LightingDeviceTool *tool) const { return follower->ghostWorldPos(tool); }
void MainWindow::armFixtureGhost(LightingDeviceTool *tool)
{
    if (follower)
        follower->armGhost(tool);
}
void MainWindow::commitFixtureGhost(LightingDeviceTool *tool, const QPointF &point)
{
    if (follower)
        follower->commitGhost(tool, point);
}
void MainWindow::discardFixtureGhost()
{
    if (follower)
        follower->discardGhost();
}
Tool *MainWindow::placementDuplicateCarrier() const { return follower ? follower->duplicateCarrier() : nullptr; }
void MainWindow::onStartDuplicate()
{
    if (follower)
        follower->startDuplicate();
}
void MainWindow::forgetWaitingDuplicate()
{
    if (follower)
        follower->forgetWaitingDuplicate();
}
bool MainWindow::startPlacementDuplicate(Canvas2DView *view, SceneObject *object)
{
    return follower && follower->startPlacementDuplicate(view, object);
}
void MainWindow::finishPlacementDuplicate()
{
    if (follower)
        follower->finishPlacementDuplicate();
}

void MainWindow::openLibraryBrowser()
{
    if (!arrangement->dock(QStringLiteral("dock-library")))
        return;
    arrangement->showDockCommand(QStringLiteral("dock-library"));
    if (panels.library())
        panels.library()->focusSearch();
}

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
