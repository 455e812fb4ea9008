#include "app/WorkbenchSwitch.h"

#include "diagnostics/lifecycle/Lifecycle.h"
#include "tools/DesignerTools.h"
#include "tools/PlacementTools.h"
#include "tools/SelectTool.h"
#include "tools/Tool.h"
#include "tools/ToolLayoutConfig.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"

#include <QAction>
#include <QMainWindow>

namespace VRO {

WorkbenchSwitch::WorkbenchSwitch(QMainWindow *window, Port port)
    : QObject(window)
    , window(window)
    , port(std::move(port))
{
}

WorkbenchSwitch::~WorkbenchSwitch() = default;

void WorkbenchSwitch::setWorkbench(Workbench *workbench)
{
    if (workbench == active)
        return;
    lifecycle::Span span(QStringLiteral("mode-switch"), QString());
    // The first workbench finds the docks as the default layout made them.
    const bool switching = active != nullptr;
    port.leaving(workbench);

    for (QAction *action : std::as_const(workbenchToolActions))
        window->removeAction(action);
    workbenchToolActions.clear();
    for (const QMetaObject::Connection &connection : std::as_const(workbenchConnections))
        disconnect(connection);
    workbenchConnections.clear();

    for (ToolSet *set : {generalToolSet, drawingToolSet, toolboxToolSet})
        if (set && set->activeTool())
            set->setActiveTool(nullptr, nullptr);
    disconnect(toolboxConnection);
    toolboxToolSet = nullptr;
    port.applyTools(nullptr, nullptr);

    if (active)
        active->deactivate(window);
    active = workbench;
    if (active)
        active->activate(window);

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
                                        [this, member](Tool *tool) { toolActivated(*member, tool); });
    }
    port.showPanelSets(generalToolSet, drawingToolSet);
    for (ToolSet *set : sets) {
        for (Tool *tool : set->tools()) {
            if (qobject_cast<SelectTool *>(tool))
                continue;
            // Added to the window, a tool's shortcut works wherever the focus is.
            window->addAction(tool);
            workbenchToolActions << tool;
        }
        workbenchConnections << connect(set, &ToolSet::toolActivationRequested, this,
                                        [this, set](Tool *tool) { activationRequested(set, tool); });
    }
    QList<ToolSet *> toolboxSets;
    for (ToolSet *set : sets)
        if (set != generalToolSet && set != drawingToolSet)
            toolboxSets << set;
    port.showToolboxSets(toolboxSets);
    port.arrived(switching);
    selectTool();
}

void WorkbenchSwitch::selectToolboxSet(ToolSet *set)
{
    disconnect(toolboxConnection);
    toolboxToolSet = set;
    if (set) {
        toolboxConnection = connect(set, &ToolSet::activeToolChanged, this,
                                    [this](Tool *tool) { toolActivated(toolboxToolSet, tool); });
        toolActivated(set, set->activeTool());
        return;
    }
    port.applyTools(nullptr, nullptr);
    port.activeToolChanged(nullptr);
}

void WorkbenchSwitch::dropStatusConnections()
{
    for (const QMetaObject::Connection &connection : std::as_const(statusConnections))
        disconnect(connection);
    statusConnections.clear();
}

void WorkbenchSwitch::toolActivated(ToolSet *set, Tool *tool)
{
    if (!tool) {
        dropStatusConnections();
        port.applyTools(nullptr, nullptr);
        port.updateToolStatus();
        port.activeToolChanged(nullptr);
        return;
    }

    // At most one tool of the three panels is active at a time.
    for (ToolSet *other : {generalToolSet, drawingToolSet, toolboxToolSet})
        if (other && other != set && other->activeTool())
            other->setActiveTool(nullptr, nullptr);
    // Connected after the other sets let go: their reports clear the list.
    dropStatusConnections();
    const auto update = [this] { port.updateToolStatus(); };
    statusConnections << connect(tool, &Tool::insertionModeChanged, this, update);
    // The prefix names the shortcut, which a binding or a script may change.
    statusConnections << connect(tool, &QAction::changed, this, update);
    if (auto *fixtureTool = qobject_cast<LightingDeviceTool *>(tool))
        statusConnections << connect(fixtureTool, &LightingDeviceTool::fixtureChanged, this, update);
    if (auto *truss = qobject_cast<TrussTool *>(tool))
        statusConnections << connect(truss, &TrussTool::trussProfileChanged, this, update);
    tool->setChecked(true);
    const int surface = tool->surface();
    port.applyTools(surface == Tool::Surface3D ? nullptr : tool, surface == Tool::Surface2D ? nullptr : tool);
    if (surface == Tool::Surface3D)
        port.raise3D();
    else
        port.focusCanvas();
    port.updateToolStatus();
    port.activeToolChanged(tool);
}

void WorkbenchSwitch::activationRequested(ToolSet *set, Tool *tool)
{
    if (!set)
        return;
    // The Duplicate tool is a command on the selection, never the active tool.
    if (qobject_cast<DuplicateTool *>(tool)) {
        // Its click checked it; a command leaves no button pressed.
        tool->setChecked(false);
        port.startDuplicate();
        return;
    }
    // Choosing any other tool means the user no longer wants the copy.
    port.forgetWaitingDuplicate();
    // Choosing the active select tool again duplicates what is under the
    // pointer, never a fresh activation.
    if (qobject_cast<SelectTool *>(tool) && set->activeTool() == tool) {
        tool->setChecked(true);
        port.duplicateUnderPointer();
        return;
    }
    if (set != toolboxToolSet && set != generalToolSet && set != drawingToolSet)
        port.selectToolboxSet(set);
    set->setActiveTool(tool, nullptr);
}

void WorkbenchSwitch::selectTool()
{
    if (!generalToolSet)
        return;
    for (Tool *tool : generalToolSet->tools()) {
        if (!qobject_cast<SelectTool *>(tool))
            continue;
        if (generalToolSet->activeTool() == tool)
            toolActivated(generalToolSet, tool);
        else
            generalToolSet->setActiveTool(tool, nullptr);
        return;
    }
}

} // namespace VRO
