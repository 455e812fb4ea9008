#include "ui/palette/ToolSetWidget.h"

#include "tools/ToolSet.h"
#include "widgets/theme/PlainToolTip.h"

namespace VRO {

ToolSetWidget::ToolSetWidget(ToolSet *toolSet, QWidget *parent)
    : ToolButton(parent)
    , set(toolSet)
{
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The square size of an icon button would cut the name off.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QString name = toolSet ? toolSet->name() : QString();
    setText(name);
    setToolTip(plainToolTip(name));
}

void ToolSetWidget::setActive(bool active)
{
    setChecked(active);
}

} // namespace VRO
