/*
 * Sets the label, icon and tooltip of three tools and lets AlignDistributeTool announce through
 * signals when it is switched on and off; the other two add no behaviour here.
 */
#include "tools/DesignerTools.h"

namespace VRO {

DuplicateTool::DuplicateTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Duplicate"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/Duplicate.svg"));
    buildTooltip();
}

WorkingPlanesTool::WorkingPlanesTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Working Planes"));
    setIconPath(QStringLiteral(":/icons/tools/threed/WorkingPlanes.svg"));
    buildTooltip();
}

AlignDistributeTool::AlignDistributeTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Align & Distribute"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/AlignDistribute.svg"));
    buildTooltip();
}

void AlignDistributeTool::activate(Document *document)
{
    // The base class runs first, so slots connected to activated run after its own activation
    // work.
    Tool::activate(document);
    emit activated(document);
}

void AlignDistributeTool::deactivate()
{
    Tool::deactivate();
    emit deactivated();
}

} // namespace VRO
