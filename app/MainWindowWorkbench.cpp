// Switching workbenches and routing the tool a tool set activates.
#include "app/MainWindow.h"

#include "app/StatusOverlay.h"
#include "canvas/Canvas2DView.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "tools/Tool.h"
#include "tools/ToolLayoutConfig.h"
#include "tools/ToolSet.h"
#include "tools/SelectTool.h"
#include "tools/Workbench.h"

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
    // The align panel belongs to the canvas of the mode being left.
    discardAlignPanel();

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
}

void MainWindow::onToolActivated(ToolSet *set, Tool *tool)
{
    if (!tool) {
        applyActiveDesignTool(nullptr);
        return;
    }
    // At most one tool of the three panels is active at a time.
    for (ToolSet *other : {generalToolSet, drawingToolSet, toolboxToolSet})
        if (other && other != set && other->activeTool())
            other->setActiveTool(nullptr, nullptr);
    tool->setChecked(true);
    const int surface = tool->surface();
    applyActiveDesignTool(surface == Tool::Surface3D ? nullptr : tool);
}

void MainWindow::onToolActivationRequested(ToolSet *set, Tool *tool)
{
    if (!set)
        return;
    // Choosing the active select tool again asks for a duplicate, never a
    // fresh activation.
    if (qobject_cast<SelectTool *>(tool) && set->activeTool() == tool)
        return;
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

void MainWindow::applyActiveDesignTool(Tool *tool)
{
    designTool = tool;
    if (Canvas2DView *canvas = activeCanvas())
        canvas->setActiveTool(tool);
    // The canvas not in use holds no tool.
    Canvas2DView *other = isPaperworkMode() ? designCanvas : paperCanvas;
    if (other && other != activeCanvas())
        other->setActiveTool(nullptr);
}

Canvas2DView *MainWindow::activeCanvas() const
{
    return isPaperworkMode() && paperCanvas ? paperCanvas : designCanvas;
}

} // namespace VRO
