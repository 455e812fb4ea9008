// Tools that scripts add to the window.
#include "app/MainWindow.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"

namespace VRO {

// The tool's action, or null when it was not registered.
QAction *MainWindow::registerScriptedTool(std::unique_ptr<Tool> tool, const QString &toolSetName)
{
    if (!tool || !designWorkbench)
        return nullptr;
    ToolSet *target = nullptr;
    ToolSet *fallback = nullptr;
    for (ToolSet *set : designWorkbench->toolSets()) {
        if (!toolSetName.isEmpty() && set->name() == toolSetName)
            target = set;
        if (set->name() == QLatin1String("Scripts"))
            fallback = set;
    }
    if (!target)
        target = fallback;
    // A set drops a tool still in development inside addTool; refuse it here
    // so nothing of it is left in the window.
    if (!target || tool->inDevelopment())
        return nullptr;
    if (!tool->shortcut().isEmpty()) {
        addAction(tool.get());
        scriptedToolShortcutActions.append(tool.get());
    }
    return target->addTool(std::move(tool));
}

void MainWindow::unregisterScriptedTool(Tool *tool)
{
    if (!tool || !designWorkbench)
        return;
    scriptedToolShortcutActions.removeAll(tool);
    removeAction(tool);
    if (designTool == tool)
        applyActiveDesignTool(nullptr);
    for (ToolSet *set : designWorkbench->toolSets()) {
        if (std::unique_ptr<Tool> taken = set->removeTool(tool))
            return;
    }
}

} // namespace VRO
