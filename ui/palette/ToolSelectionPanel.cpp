/*
 * Shows the tools of one set as buttons or as a list, with the active tool's options underneath.
 * Both views are filled from displayToolsFor(), so they agree on content and order. The set
 * decides which tool is active: a click in the list only asks it to switch, and its signal then
 * updates the selection and the options. Changes of layout or tools are gathered into one delayed
 * rebuild.
 */
#include "ui/palette/ToolSelectionPanel.h"

#include "tools/Tool.h"
#include "tools/ToolLayoutConfig.h"
#include "tools/ToolSet.h"
#include "ui/palette/FlowLayout.h"
#include "ui/palette/ToolFlowContainer.h"
#include "ui/palette/ToolOptionWidgets.h"
#include "ui/palette/ToolWidget.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <QComboBox>
#include <QListWidget>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace VRO {

QList<Tool *> displayToolsFor(const ToolSet *set, bool useLayoutConfig)
{
    if (!set)
        return {};
    return useLayoutConfig ? ToolLayoutConfig::instance().displayTools(set) : set->tools();
}

ToolSelectionPanel::ToolSelectionPanel(const QString &title, QWidget *parent)
    : PanelBase(title, parent)
{
    modeCombo = new QComboBox(this);
    // The order of these entries must match the order in which the pages are added below, as
    // onModeChanged() uses the combo index directly as the page index.
    modeCombo->addItems({tr("Icons"), tr("List")});
    modeCombo->setFixedHeight(style()->pixelMetric(QStyle::PM_SmallIconSize) + 4);
    addHeaderWidget(modeCombo);

    flowContainer = new ToolFlowContainer;
    // Installs itself as the container's layout; rebuildIcons() fetches it from there without a
    // null check.
    new FlowLayout(flowContainer, 4, 4, 4);
    iconScroll = new QScrollArea;
    iconScroll->setWidgetResizable(true);
    iconScroll->setFrameShape(QFrame::NoFrame);
    iconScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    iconScroll->setWidget(flowContainer);

    toolList = new QListWidget;
    toolList->setFrameShape(QFrame::NoFrame);
    toolList->setIconSize(QSize(20, 20));

    pages = new QStackedWidget;
    pages->addWidget(iconScroll);
    pages->addWidget(toolList);
    bodyLayout->addWidget(pages, 1);

    optionsHost = makeToolOptionsHost();
    bodyLayout->addWidget(optionsHost, 0);

    connect(modeCombo, &QComboBox::currentIndexChanged, this, &ToolSelectionPanel::onModeChanged);
    connect(toolList, &QListWidget::itemClicked, this, &ToolSelectionPanel::onListItemClicked);
    connect(&ToolLayoutConfig::instance(), &ToolLayoutConfig::changed, this, &ToolSelectionPanel::onLayoutChanged);
}

ToolSelectionPanel::~ToolSelectionPanel() = default;

// Drops every connection from the old set first, so a set shown earlier no longer drives this
// panel. A null set empties both views and hides the options.
void ToolSelectionPanel::setToolSet(ToolSet *set)
{
    if (toolSet)
        disconnect(toolSet, nullptr, this, nullptr);
    toolSet = set;
    if (set) {
        connect(set, &ToolSet::activeToolChanged, this, &ToolSelectionPanel::onActiveToolChanged);
        // A set losing a tool may destroy it: no entry may keep it.
        connect(set, &ToolSet::toolsChanged, this, &ToolSelectionPanel::onLayoutChanged);
    }
    rebuildIcons();
    rebuildList();
    updateOptionsWidget();
}

void ToolSelectionPanel::setUseLayoutConfig(bool on)
{
    if (useLayoutConfig == on)
        return;
    useLayoutConfig = on;
    rebuildIcons();
    rebuildList();
}

// takeAt() hands over the layout item but not its widget, so both are deleted. The buttons go at
// once, so this must not run from inside one of their handlers.
void ToolSelectionPanel::rebuildIcons()
{
    ++rebuilds;
    QLayout *flow = flowContainer->layout();
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!toolSet)
        return;
    flowContainer->setName = toolSet->name();
    for (Tool *tool : displayToolsFor(toolSet, useLayoutConfig)) {
        auto *button = new ToolWidget(tool, toolSet, flowContainer);
        if (useLayoutConfig)
            button->layoutSetName = toolSet->name();
        flow->addWidget(button);
    }
}

void ToolSelectionPanel::rebuildList()
{
    toolList->clear();
    if (!toolSet)
        return;
    const QColor colour = ThemeManager::instance().palette().icon;
    for (Tool *tool : displayToolsFor(toolSet, useLayoutConfig)) {
        auto *item = new QListWidgetItem(themedIcon(tool->iconPath(), colour, 20), tool->text());
        // Stored as a plain QObject pointer, the type that the lookups in onActiveToolChanged()
        // and onListItemClicked() read back.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject *>(tool)));
        toolList->addItem(item);
    }
    // Clearing the list lost the selection, so it is restored from the set.
    onActiveToolChanged();
}

// With no active tool, or one the layout does not display, the list ends up without a selection,
// yet the options still follow the set. setCurrentRow() does not emit itemClicked, so this does
// not loop back into the set.
void ToolSelectionPanel::onActiveToolChanged()
{
    if (!toolSet)
        return;
    QObject *active = toolSet->activeTool();
    bool found = false;
    for (int i = 0; i < toolList->count() && active; ++i) {
        if (toolList->item(i)->data(Qt::UserRole).value<QObject *>() == active) {
            toolList->setCurrentRow(i);
            found = true;
            break;
        }
    }
    if (!found)
        toolList->clearSelection();
    updateOptionsWidget();
}

void ToolSelectionPanel::onListItemClicked(QListWidgetItem *item)
{
    if (!toolSet || !item)
        return;
    auto *tool = qobject_cast<Tool *>(item->data(Qt::UserRole).value<QObject *>());
    // Only a tool that the set still holds may become active.
    if (tool && toolSet->tools().contains(tool))
        toolSet->setActiveTool(tool, nullptr);
}

void ToolSelectionPanel::updateOptionsWidget()
{
    // The old widget is deleted by this call, so the member has to take the result, even when it
    // is null.
    optionsWidget = replaceToolOptionsWidget(optionsHost, optionsWidget, toolSet ? toolSet->activeTool() : nullptr);
}

void ToolSelectionPanel::onModeChanged(int index)
{
    pages->setCurrentIndex(index);
}

// Several changes before control returns to the event loop lead to a single rebuild.
void ToolSelectionPanel::onLayoutChanged()
{
    if (rebuildPending)
        return;
    rebuildPending = true;
    // Never inside the call that changed the layout: a drop or a button's
    // menu may still be running on a button this rebuild deletes.
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebuilding, so a change made during the rebuild schedules another one.
        // The set is checked again because it may have been taken away while the timer was
        // pending.
        rebuildPending = false;
        if (!toolSet)
            return;
        rebuildIcons();
        rebuildList();
    });
}

} // namespace VRO
