#pragma once

#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"

#include "tools/ToolSet.h"

#include <QList>
#include <QPointer>


namespace VRO {

class Tool;
class ToolFlowContainer;

class ToolSetWidget;

// The toolbox: one button per tool set of the workbench that has no panel of
// its own, the chosen set's tools below them and the active tool's options.
// Its buttons follow the set's own order; the user's layout is edited in the
// two tool panels only, so here nothing drags and there is no layout menu.
class ToolboxPanel : public PanelBase
{
    Q_OBJECT

public:
    explicit ToolboxPanel(QWidget *parent = nullptr);

    // Installs the sets and selects the one chosen last, else the first.
    void setToolSets(const QList<ToolSet *> &sets);
    // Selects the set as a click on its button does (null: none).
    void selectToolSet(ToolSet *set);

    ToolSet *selectedToolSet() const { return selected; }
    QList<ToolSetWidget *> setButtons() const { return buttons; }
    ToolFlowContainer *flow() const { return toolFlow; }
    QWidget *options() const { return optionsWidget; }

signals:
    void toolSetSelected(VRO::ToolSet *set);

private:
    void rebuildTools();
    void updateOptionsWidget();

    QWidget *setRow = nullptr;
    ToolFlowContainer *toolFlow = nullptr;
    QWidget *optionsHost = nullptr;
    QWidget *optionsWidget = nullptr;
    QList<QPointer<ToolSet>> sets;
    QList<ToolSetWidget *> buttons;
    QPointer<ToolSet> selected;
    // The name of the set chosen last: a workbench switch brings it back.
    QString rememberedSetName;
    QMetaObject::Connection activeToolConnection;
};

} // namespace VRO
