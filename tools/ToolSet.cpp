/*
 * Owns a group of tools and keeps at most one of them active. A triggered tool is only passed on
 * as a request; setActiveTool does the switch and deactivates the old tool before it activates the
 * new one. Adding and removing tools emits toolsChanged, on which ToolLayoutConfig rebuilds its
 * lookups.
 */
#include "tools/ToolSet.h"

#include "tools/Tool.h"

#include <algorithm>

namespace VRO {

ToolSet::ToolSet(const QString &name, QObject *parent)
    : QObject(parent)
    , setName(name)
{
}

ToolSet::~ToolSet() = default;

QList<Tool *> ToolSet::tools() const
{
    QList<Tool *> list;
    list.reserve(qsizetype(ownedTools.size()));
    for (const auto &tool : ownedTools)
        list << tool.get();
    return list;
}

Tool *ToolSet::addTool(std::unique_ptr<Tool> tool)
{
    if (!tool || tool->inDevelopment())
        return nullptr;
    Tool *added = tool.get();
    ownedTools.push_back(std::move(tool));
    added->setCheckable(true);
    // A tool's button or shortcut asks its set; the window decides.
    connect(added, &QAction::triggered, this, [this, added] { emit toolActivationRequested(added); });
    emit toolsChanged();
    return added;
}

std::unique_ptr<Tool> ToolSet::removeTool(Tool *tool)
{
    for (auto it = ownedTools.begin(); it != ownedTools.end(); ++it) {
        if (it->get() != tool)
            continue;
        // Deactivation runs while the set still owns the tool, so its handlers work on a live
        // object.
        if (active == tool)
            setActiveTool(nullptr, nullptr);
        std::unique_ptr<Tool> taken = std::move(*it);
        ownedTools.erase(it);
        disconnect(taken.get(), nullptr, this, nullptr);
        // Emitted while `taken` keeps the tool alive, so listeners can drop their pointers before
        // the caller may destroy it.
        emit toolsChanged();
        return taken;
    }
    return {};
}

void ToolSet::setActiveTool(Tool *tool, Document *document)
{
    if (tool && std::none_of(ownedTools.begin(), ownedTools.end(), [tool](const auto &t) { return t.get() == tool; }))
        return;
    // Choosing the active tool again neither restarts it nor emits a signal.
    if (tool == active)
        return;
    if (active) {
        active->deactivate();
        active->setChecked(false);
    }
    active = tool;
    if (tool) {
        tool->activate(document);
        tool->setChecked(true);
    }
    emit activeToolChanged(tool);
}

} // namespace VRO
