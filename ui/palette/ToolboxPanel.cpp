#include "ui/palette/ToolboxPanel.h"

#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "ui/palette/FlowLayout.h"
#include "ui/palette/ToolFlowContainer.h"
#include "ui/palette/ToolOptionWidgets.h"
#include "ui/palette/ToolSetWidget.h"
#include "ui/palette/ToolWidget.h"

#include <QVBoxLayout>

namespace VRO {

ToolboxPanel::ToolboxPanel(QWidget *parent)
    : PanelBase(tr("Toolbox"), parent)
{
    setRow = new QWidget;
    new FlowLayout(setRow, 4, 4, 4);
    bodyLayout->addWidget(setRow, 0);
    toolFlow = new ToolFlowContainer;
    new FlowLayout(toolFlow, 4, 4, 4);
    bodyLayout->addWidget(toolFlow, 1);
    optionsHost = makeToolOptionsHost();
    bodyLayout->addWidget(optionsHost, 0);
}

void ToolboxPanel::setToolSets(const QList<ToolSet *> &newSets)
{
    qDeleteAll(buttons);
    buttons.clear();
    sets.clear();
    for (ToolSet *set : newSets) {
        if (!set)
            continue;
        sets << set;
        auto *button = new ToolSetWidget(set, setRow);
        setRow->layout()->addWidget(button);
        buttons << button;
        connect(button, &QToolButton::clicked, this, [this, set] { selectToolSet(set); });
    }
    ToolSet *choice = nullptr;
    for (ToolSet *set : std::as_const(sets))
        if (set && set->name() == rememberedSetName)
            choice = set;
    if (!choice && !sets.isEmpty())
        choice = sets.first();
    // A fresh list always reports its choice, even the same set again.
    selected = nullptr;
    selectToolSet(choice);
}

void ToolboxPanel::selectToolSet(ToolSet *set)
{
    if (set && !sets.contains(set))
        return;
    const bool changed = selected != set || !set;
    selected = set;
    if (set)
        rememberedSetName = set->name();
    for (ToolSetWidget *button : std::as_const(buttons))
        button->setActive(button->toolSet() == set);
    disconnect(activeToolConnection);
    if (set)
        activeToolConnection = connect(set, &ToolSet::activeToolChanged, this, [this] { updateOptionsWidget(); });
    rebuildTools();
    updateOptionsWidget();
    if (changed)
        emit toolSetSelected(set);
}

void ToolboxPanel::rebuildTools()
{
    QLayout *layout = toolFlow->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    toolFlow->setName.clear();
    if (!selected)
        return;
    for (Tool *tool : selected->tools())
        layout->addWidget(new ToolWidget(tool, selected, toolFlow));
}

void ToolboxPanel::updateOptionsWidget()
{
    optionsWidget = replaceToolOptionsWidget(optionsHost, optionsWidget, selected ? selected->activeTool() : nullptr);
}

} // namespace VRO
