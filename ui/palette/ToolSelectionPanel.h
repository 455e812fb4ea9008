#pragma once

#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"

#include <QList>
#include <QPointer>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QScrollArea;
class QStackedWidget;

namespace VRO {

class Tool;
class ToolFlowContainer;
class ToolSet;

// The tools to show for a set: the user's layout, or the set's own order.
QList<Tool *> displayToolsFor(const ToolSet *set, bool useLayoutConfig);

// A dock panel with the tools of one set as icons or as a list, and the
// active tool's options below.
class ToolSelectionPanel : public PanelBase
{
    Q_OBJECT

public:
    ToolSelectionPanel(const QString &title, QWidget *parent = nullptr);
    ~ToolSelectionPanel() override;

    void setToolSet(ToolSet *set);
    void setUseLayoutConfig(bool on);
    void rebuildIcons();
    void rebuildList();
    void updateOptionsWidget();

    // Read by tests and the window.
    QComboBox *modeBox() const { return modeCombo; }
    ToolFlowContainer *flow() const { return flowContainer; }
    QListWidget *list() const { return toolList; }
    QWidget *options() const { return optionsWidget; }
    QWidget *optionsArea() const { return optionsHost; }
    int rebuildCount() const { return rebuilds; }

private slots:
    void onModeChanged(int index);
    void onListItemClicked(QListWidgetItem *item);
    void onActiveToolChanged();
    void onLayoutChanged();

private:
    QComboBox *modeCombo = nullptr;
    QStackedWidget *pages = nullptr;
    QScrollArea *iconScroll = nullptr;
    ToolFlowContainer *flowContainer = nullptr;
    QListWidget *toolList = nullptr;
    QPointer<ToolSet> toolSet;
    bool rebuildPending = false;
    bool useLayoutConfig = true;
    QWidget *optionsHost = nullptr;
    QWidget *optionsWidget = nullptr;
    int rebuilds = 0;
};

} // namespace VRO
