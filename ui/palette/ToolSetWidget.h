#pragma once

#include "tools/ToolSet.h"
#include "widgets/help/ToolButton.h"

#include <QPointer>

namespace VRO {

class ToolSet;

// The text button that stands for a tool set in the toolbox.
class ToolSetWidget : public ToolButton
{
    Q_OBJECT

public:
    ToolSetWidget(ToolSet *set, QWidget *parent = nullptr);

    ToolSet *toolSet() const { return set; }
    void setActive(bool active);

private:
    QPointer<ToolSet> set;
};

} // namespace VRO
