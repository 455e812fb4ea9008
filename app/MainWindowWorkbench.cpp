// Switching workbenches and routing the tool a tool set activates.
#include "app/MainWindow.h"

#include "app/Canvas2DPanel.h"
#include "app/StatusOverlay.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "canvas/Canvas2DView.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "tools/Tool.h"
#include "tools/ToolLayoutConfig.h"
#include "tools/ToolSet.h"
#include "tools/SelectTool.h"
#include "tools/DesignerTools.h"
#include "tools/PlacementTools.h"
#include "tools/Workbench.h"
#include "app/panels/WindowPanels.h"
#include "ui/palette/ToolSelectionPanel.h"
#include "ui/palette/ToolboxPanel.h"
#include "view3d/Viewport3D.h"

#include <QAction>

namespace VRO {

bool MainWindow::isPaperworkMode() const
{
    return activeWorkbench && activeWorkbench == static_cast<Workbench *>(paperworkWorkbench);
}

void MainWindow::setWorkbench(Workbench *workbench)
{
    if (workbench == activeWorkbench)
        return;
    lifecycle::Span span(QStringLiteral("mode-switch"), QString());
    // The first workbench finds the docks as the default layout made them.
    const bool switching = activeWorkbench != nullptr;
    // The align panel belongs to the canvas of the mode being left.
    discardAlignPanel();
    // An Auto Sheets preview lives in paperwork only.
    if (workbench != paperworkWorkbench)
        cancelAutoSheets();

    for (QAction *action : std::as_const(workbenchToolActions))
        removeAction(action);
    workbenchToolActions.clear();
    for (const QMetaObject::Connection &connection : std::as_const(workbenchConnections))
        disconnect(connection);
    workbenchConnections.clear();

    for (ToolSet *set : {generalToolSet, drawingToolSet, toolboxToolSet})
        if (set && set->activeTool())
            set->setActiveTool(nullptr, nullptr);
    disconnect(toolboxToolSetConnection);
    toolboxToolSet = nullptr;
    applyActiveDesignTool(nullptr);
    applyActive3DTool(nullptr);

    if (activeWorkbench)
        activeWorkbench->deactivate(this);
    activeWorkbench = workbench;
    if (activeWorkbench)
        activeWorkbench->activate(this);

    generalToolSet = nullptr;
    drawingToolSet = nullptr;
    const QList<ToolSet *> sets = workbench ? workbench->toolSets() : QList<ToolSet *>();
    // The user's palette layout describes the sets of the active workbench.
    ToolLayoutConfig::instance().setRegistry(sets);
    for (ToolSet *set : sets) {
        if (set->name() == QLatin1String("General"))
            generalToolSet = set;
        else if (set->name() == QLatin1String("Drawing"))
            drawingToolSet = set;
    }
    for (ToolSet **member : {&generalToolSet, &drawingToolSet}) {
        if (!*member)
            continue;
        // The member is read when the signal arrives, as the set may change.
        workbenchConnections << connect(*member, &ToolSet::activeToolChanged, this,
                                        [this, member](Tool *tool) { onToolActivated(*member, tool); });
    }
    if (basicTools)
        basicTools->setToolSet(generalToolSet);
    if (drawingTools)
        drawingTools->setToolSet(drawingToolSet);
    for (ToolSet *set : sets) {
        for (Tool *tool : set->tools()) {
            if (qobject_cast<SelectTool *>(tool))
                continue;
            // Added to the window, a tool's shortcut works wherever the focus is.
            addAction(tool);
            workbenchToolActions << tool;
        }
        workbenchConnections << connect(set, &ToolSet::toolActivationRequested, this,
                                        [this, set](Tool *tool) { onToolActivationRequested(set, tool); });
    }

    if (toolbox) {
        lifecycle::Span toolsets(QStringLiteral("mode-switch:toolsets"), QString());
        QList<ToolSet *> toolboxSets;
        for (ToolSet *set : sets)
            if (set != generalToolSet && set != drawingToolSet)
                toolboxSets << set;
        toolbox->setToolSets(toolboxSets);
    }
    if (modeSwitchWidget)
        modeSwitchWidget->setMode(isPaperworkMode() ? ModeSwitchWidget::Paperwork : ModeSwitchWidget::Design);
    if (documentControls)
        documentControls->setPaperworkMode(isPaperworkMode());
    if (switching)
        updateModePanels();

    if (!isPaperworkMode() && designViewRestorePending) {
        designViewRestorePending = false;
        restoreDesignViewState();
    }

    if (isPaperworkMode() && overlay)
        overlay->showInformation(tr("Paperwork mode is a work in progress \u2014 suggestions welcome."), 7000, -1,
                                 QStringLiteral("paperwork-mode-wip"));
    onSelectToolRequested();
}

void MainWindow::onToolSetSelected(ToolSet *set)
{
    disconnect(toolboxToolSetConnection);
    toolboxToolSet = set;
    if (set) {
        toolboxToolSetConnection = connect(set, &ToolSet::activeToolChanged, this,
                                           [this](Tool *tool) { onToolActivated(toolboxToolSet, tool); });
        onToolActivated(set, set->activeTool());
        return;
    }
    applyActiveDesignTool(nullptr);
    applyActive3DTool(nullptr);
    onActiveToolChanged(nullptr);
}

void MainWindow::onToolActivated(ToolSet *set, Tool *tool)
{
    if (!tool) {
        for (const QMetaObject::Connection &connection : std::as_const(toolStatusConnections))
            disconnect(connection);
        toolStatusConnections.clear();
        applyActiveDesignTool(nullptr);
        applyActive3DTool(nullptr);
        updateToolStatusMessage();
        onActiveToolChanged(nullptr);
        return;
    }

    // At most one tool of the three panels is active at a time.
    for (ToolSet *other : {generalToolSet, drawingToolSet, toolboxToolSet})
        if (other && other != set && other->activeTool())
            other->setActiveTool(nullptr, nullptr);
    // Connected after the other sets let go: their reports clear the list.
    for (const QMetaObject::Connection &connection : std::as_const(toolStatusConnections))
        disconnect(connection);
    toolStatusConnections.clear();
    toolStatusConnections << connect(tool, &Tool::insertionModeChanged, this, &MainWindow::updateToolStatusMessage);
    // The prefix names the shortcut, which a binding or a script may change.
    toolStatusConnections << connect(tool, &QAction::changed, this, &MainWindow::updateToolStatusMessage);
    if (auto *fixtureTool = qobject_cast<LightingDeviceTool *>(tool))
        toolStatusConnections << connect(fixtureTool, &LightingDeviceTool::fixtureChanged, this,
                                         &MainWindow::updateToolStatusMessage);
    if (auto *truss = qobject_cast<TrussTool *>(tool))
        toolStatusConnections << connect(truss, &TrussTool::trussProfileChanged, this,
                                         &MainWindow::updateToolStatusMessage);
    tool->setChecked(true);
    const int surface = tool->surface();
    applyActiveDesignTool(surface == Tool::Surface3D ? nullptr : tool);
    applyActive3DTool(surface == Tool::Surface2D ? nullptr : tool);
    if (surface == Tool::Surface3D)
        raise3DDock();
    else
        focusShownCanvas();
    updateToolStatusMessage();
    onActiveToolChanged(tool);
}

void MainWindow::focusShownCanvas()
{
    // Typed lengths and tool keys belong to the canvas the tool works on,
    // unless the frame shows its 3D view.
    UnifiedViewport *frame = splitHost && splitHost->activeFrame() ? splitHost->activeFrame() : primaryFrame;
    if (frame && frame->mode() == UnifiedViewport::View3D)
        return;
    Canvas2DPanel *panel = activeCanvasPanel();
    Canvas2DView *view = panel ? panel->canvasView() : nullptr;
    if (view && view->isVisible())
        view->setFocus(Qt::OtherFocusReason);
}

void MainWindow::onToolActivationRequested(ToolSet *set, Tool *tool)
{
    if (!set)
        return;
    // The Duplicate tool is a command on the selection, never the active tool.
    if (qobject_cast<DuplicateTool *>(tool)) {
        // Its click checked it; a command leaves no button pressed.
        tool->setChecked(false);
        onStartDuplicate();
        return;
    }
    // Choosing any other tool means the user no longer wants the copy.
    forgetWaitingDuplicate();
    // Choosing the active select tool again duplicates what is under the
    // pointer, never a fresh activation.
    if (qobject_cast<SelectTool *>(tool) && set->activeTool() == tool) {
        tool->setChecked(true);
        // While the 3D view shows, the selection is copied at once there.
        UnifiedViewport *frame = splitHost ? splitHost->activeFrame() : nullptr;
        Viewport3D *shown3D = frame && frame->viewport3D() ? frame->viewport3D() : primary3D;
        if (shown3D && shown3D->isVisible()) {
            shown3D->startQuickDuplicate3D();
            return;
        }
        Canvas2DView *view = activeCanvas();
        if (SceneObject *source = view ? view->quickDuplicateSourceUnderCursor(nullptr) : nullptr)
            if (!startPlacementDuplicate(view, source))
                view->startQuickDuplicate(source);
        return;
    }
    if (set != toolboxToolSet && set != generalToolSet && set != drawingToolSet && toolbox)
        toolbox->selectToolSet(set);
    set->setActiveTool(tool, nullptr);
}

void MainWindow::onSelectToolRequested()
{
    if (!generalToolSet)
        return;
    for (Tool *tool : generalToolSet->tools()) {
        if (!qobject_cast<SelectTool *>(tool))
            continue;
        if (generalToolSet->activeTool() == tool)
            onToolActivated(generalToolSet, tool);
        else
            generalToolSet->setActiveTool(tool, nullptr);
        return;
    }
}

} // namespace VRO
