#include "tools/ToolSet.h"

#include "tools/Tool.h"

#include <QAction>

namespace VRO {

namespace {

// Tools that are actions are checked while active and triggered by their
// buttons and shortcuts.
QAction *actionOf(Tool *tool)
{
    return qobject_cast<QAction *>(static_cast<QObject *>(tool));
}

} // namespace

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
    if (!tool)
        return nullptr;
    Tool *added = tool.get();
    ownedTools.push_back(std::move(tool));
    if (QAction *action = actionOf(added)) {
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, added] { emit toolActivationRequested(added); });
    }
    return added;
}

std::unique_ptr<Tool> ToolSet::removeTool(Tool *tool)
{
    for (auto it = ownedTools.begin(); it != ownedTools.end(); ++it) {
        if (it->get() != tool)
            continue;
        if (active == tool)
            setActiveTool(nullptr, nullptr);
        std::unique_ptr<Tool> taken = std::move(*it);
        ownedTools.erase(it);
        if (QAction *action = actionOf(taken.get()))
            disconnect(action, nullptr, this, nullptr);
        return taken;
    }
    return {};
}

void ToolSet::setActiveTool(Tool *tool, Document *)
{
    if (tool && std::none_of(ownedTools.begin(), ownedTools.end(), [tool](const auto &t) { return t.get() == tool; }))
        return;
    if (active && active != tool) {
        if (QAction *action = actionOf(active))
            action->setChecked(false);
    }
    active = tool;
    if (QAction *action = actionOf(tool))
        action->setChecked(true);
    emit activeToolChanged(tool);
}

} // namespace VRO
