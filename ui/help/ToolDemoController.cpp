#include "ui/help/ToolDemoController.h"

#include "ui/help/ToolButton.h"

namespace VRO {

ToolDemoController *ToolDemoController::instance()
{
    static ToolDemoController controller;
    return &controller;
}

void ToolDemoController::hoverEntered(ToolButton *button)
{
    if (!button)
        return;
    // Only a button with something to explain becomes the intent.
    m_intentButton = (button->demoKey().isEmpty() && button->demoName().isEmpty()) ? nullptr : button;
}

void ToolDemoController::hoverLeft(ToolButton *button)
{
    if (button && m_intentButton == button)
        m_intentButton = nullptr;
}

} // namespace VRO
