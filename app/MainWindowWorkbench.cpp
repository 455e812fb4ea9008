// The window hands workbench switches and tool routing to its workbench
// switch, and does what a switch or a tool asks of the panels and views.
#include "app/MainWindow.h"
#include "app/ToolFollower.h"

#include "app/Canvas2DPanel.h"
#include "app/SelectionEdits.h"
#include "app/StatusOverlay.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "app/WorkbenchSwitch.h"
#include "canvas/Canvas2DView.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "app/panels/WindowPanels.h"
#include "ui/palette/ToolSelectionPanel.h"
#include "ui/palette/ToolboxPanel.h"
#include "view3d/Viewport3D.h"

#include <QAction>

namespace VRO {

namespace {

// Picks the view to copy in: a visible 3D view takes the request and ends it, whether or not it
// finds something to copy. Otherwise the object under the cursor in the active canvas is used, and
// nothing under it means nothing happens.
void duplicateUnderPointer(MainWindow &window)
{
    // While the 3D view shows, the selection is copied at once there.
    ViewportSplitHost *host = window.viewFrames().splitHost();
    UnifiedViewport *frame = host ? host->activeFrame() : nullptr;
    // The active split frame's 3D view comes first; the primary one stands in when there is no
    // split host, no active frame or no 3D view in it.
    Viewport3D *shown3D = frame && frame->viewport3D() ? frame->viewport3D() : window.viewFrames().primary3D();
    if (shown3D && shown3D->isVisible()) {
        shown3D->startQuickDuplicate3D();
        return;
    }
    Canvas2DView *view = window.activeCanvas();
    // A placement duplicate is tried first. It is refused when the window has no follower or the
    // follower declines, and the view then makes its own quick duplicate of the same source.
    if (SceneObject *source = view ? view->quickDuplicateSourceUnderCursor(nullptr) : nullptr)
        if (!window.startPlacementDuplicate(view, source))
            view->startQuickDuplicate(source);
}

} // namespace

void MainWindow::setupWorkbenchSwitch()
{
    // The callbacks are matched by position. Several near the end take no arguments, so two of
    // them swapped would still compile and, for example, raise the 3D dock where the status
    // message should be updated.
    workbenches = new WorkbenchSwitch(
        this,
        {[this](Workbench *next) {
             // The align panel belongs to the canvas of the mode being left.
             edits->discardAlignPanel();
             // An Auto Sheets preview lives in paperwork only.
             if (next != paperworkWorkbench)
                 cancelAutoSheets();
         },
         [this](ToolSet *general, ToolSet *drawing) {
             // The two palettes are filled independently: a window without one of them still gets
             // the other.
             if (panels.basicTools())
                 panels.basicTools()->setToolSet(general);
             if (panels.drawingTools())
                 panels.drawingTools()->setToolSet(drawing);
         },
         [this](const QList<ToolSet *> &sets) {
             if (panels.toolbox()) {
                 lifecycle::Span toolsets(QStringLiteral("mode-switch:toolsets"), QString());
                 panels.toolbox()->setToolSets(sets);
             }
         },
         [this](ToolSet *set) {
             if (panels.toolbox())
                 panels.toolbox()->selectToolSet(set);
         },
         [this](bool switching) {
             // The mode is not passed in but read through isPaperworkMode(), which asks the switch
             // for its current workbench. The switch therefore has to hold the new workbench
             // before it calls this, or the controls would show the mode being left.
             if (chrome.modeSwitch())
                 chrome.modeSwitch()->setMode(isPaperworkMode() ? ModeSwitchWidget::Paperwork
                                                             : ModeSwitchWidget::Design);
             if (panels.documentControls())
                 panels.documentControls()->setPaperworkMode(isPaperworkMode());
             // The flag tells a real change of mode from a mere refresh; the mode panels are
             // rearranged only for the former, while the mode switch and document controls are
             // brought up to date in both.
             if (switching)
                 updateModePanels();
             if (!isPaperworkMode())
                 frameSet.designShown();
             if (isPaperworkMode() && chrome.overlay())
                 chrome.overlay()->showInformation(tr("Paperwork mode is a work in progress \u2014 suggestions welcome."),
                                          7000, -1, QStringLiteral("paperwork-mode-wip"));
         },
         [this](Tool *design, Tool *in3D) {
             // The 2D and 3D tools are handed over in one call, so both kinds of view are updated
             // together.
             applyActiveDesignTool(design);
             applyActive3DTool(in3D);
         },
         [this](Tool *tool) { onActiveToolChanged(tool); }, [this] { updateToolStatusMessage(); },
         [this] { raise3DDock(); }, [this] { frameSet.focusShownCanvas(isPaperworkMode()); }, [this] { onStartDuplicate(); },
         [this] {
             if (parts.follower)
                 parts.follower->forgetWaitingDuplicate();
         }, [this] { duplicateUnderPointer(*this); }});
}

bool MainWindow::isPaperworkMode() const
{
    Workbench *active = currentWorkbench();
    // The null test matters: without it, no current workbench and a paperwork workbench not yet
    // made would compare equal and count as paperwork mode.
    return active && active == static_cast<Workbench *>(paperworkWorkbench);
}

// Tolerates a missing switch and then returns null, which isPaperworkMode() reads as not
// paperwork. The forwards below that use the switch have no such check and need
// setupWorkbenchSwitch() to have run.
Workbench *MainWindow::currentWorkbench() const { return workbenches ? workbenches->current() : nullptr; }
WorkbenchSwitch *MainWindow::workbenchSwitch() const { return workbenches; }
void MainWindow::setWorkbench(Workbench *workbench) { workbenches->setWorkbench(workbench); }
void MainWindow::onToolSetSelected(ToolSet *set) { workbenches->selectToolboxSet(set); }
void MainWindow::onToolActivated(ToolSet *set, Tool *tool) { workbenches->toolActivated(set, tool); }
void MainWindow::onToolActivationRequested(ToolSet *set, Tool *tool) { workbenches->activationRequested(set, tool); }
void MainWindow::onSelectToolRequested() { workbenches->selectTool(); }

} // namespace VRO
