#pragma once

#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"

#include "tools/ToolSet.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QScrollArea;
class QStackedWidget;

namespace VRO {

class ToolSetWidget;

// The toolbox's content widget; a type of its own so style sheets and
// tests can tell it from the panel's other children.
class ToolboxConnector : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
};

// The settings file that keeps the set chosen last ("Toolbox/LastToolSet").
QString toolboxConfigFilePath();

// The toolbox: a chip per non-empty tool set, the chosen set's tools as
// icons or as a list, and the active tool's options. It shows the set's own
// order; the user's layout is edited in the two tool panels only, so here
// nothing drags and there is no layout menu. A set chosen by a click is
// stored and chosen again when sets are next installed.
class ToolboxPanel : public PanelBase
{
    Q_OBJECT

public:
    explicit ToolboxPanel(QWidget *parent = nullptr);

    // Replaces the chips and chooses the stored set, else the first shown.
    void setToolSets(const QList<ToolSet *> &sets);
    // Chooses the set's chip as a click does, without storing it.
    void selectToolSet(ToolSet *set);

    QString helpDescription() const override;
    // Chapter 0 of the panel's demonstration is about the chips, chapter 1
    // about the tools they reveal.
    QRect helpHighlightRectGlobal(int chapter) const override;

    // Read by tests and the window.
    ToolSet *selectedToolSet() const { return activeSet; }
    QList<ToolSetWidget *> setButtons() const { return chips; }
    QWidget *chipArea() const { return chipStrip; }
    QComboBox *modeBox() const { return modeCombo; }
    QWidget *iconArea() const { return iconGrid; }
    QListWidget *list() const { return toolList; }
    QWidget *options() const { return optionsWidget; }
    QWidget *optionsArea() const { return optionsHost; }

signals:
    void toolSetSelected(VRO::ToolSet *set);

private slots:
    void onModeChanged(int index);
    void onListItemClicked(QListWidgetItem *item);
    void onActiveToolChanged();
    void onThemeChanged();
    void onChipClicked(VRO::ToolSetWidget *chip);

private:
    void onSetToolsChanged(ToolSetWidget *chip);
    void setActiveToolSet(ToolSet *set);
    void rebuildIcons();
    void rebuildList();
    void updateOptionsWidget();
    void styleChips();

    QList<ToolSetWidget *> chips;
    QWidget *chipStrip = nullptr;
    ToolboxConnector *body = nullptr;
    QWidget *toolsArea = nullptr;
    QComboBox *modeCombo = nullptr;
    QStackedWidget *viewStack = nullptr;
    QScrollArea *iconScroll = nullptr;
    QWidget *iconGrid = nullptr;
    QListWidget *toolList = nullptr;
    QWidget *optionsHost = nullptr;
    QWidget *optionsWidget = nullptr;
    QPointer<ToolSet> activeSet;
};

} // namespace VRO
