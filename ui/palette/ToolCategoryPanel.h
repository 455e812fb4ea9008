#pragma once

#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"

#include "tools/ToolSet.h"

#include <QList>

namespace VRO {

class ToolSetWidget;

// A dock of tool-set chips alone: the toolbox's chip strip without the
// tools, the options, the chip styling and the remembered choice.
class ToolCategoryPanel : public PanelBase
{
    Q_OBJECT

public:
    explicit ToolCategoryPanel(QWidget *parent = nullptr);

    // Replaces the chips, one per set, and chooses the first.
    void setToolSets(const QList<ToolSet *> &sets);
    // Chooses the set's chip as a click does; nothing for a set without one.
    void selectToolSet(ToolSet *set);

    QList<ToolSetWidget *> setButtons() const { return chips; }

signals:
    void toolSetSelected(VRO::ToolSet *set);

public slots:
    void onToolSetClicked(VRO::ToolSetWidget *chip);

private:
    QList<ToolSetWidget *> chips;
    QWidget *chipStrip = nullptr;
};

} // namespace VRO
