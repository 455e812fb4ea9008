#include "tools/DesignerTools.h"

namespace VRO {

DuplicateTool::DuplicateTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Duplicate"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/Duplicate.svg"));
    buildTooltip();
}

SetOrigin2DTool::SetOrigin2DTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Set Origin"));
    setIconPath(QStringLiteral(":/icons/tools/design/SetOrigin2D.svg"));
    buildTooltip();
}

SetOriginTool::SetOriginTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Set Origin"));
    setIconPath(QStringLiteral(":/icons/tools/threed/SetOrigin.svg"));
    buildTooltip();
}

Boolean3DTool::Boolean3DTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Boolean 3D"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/Boolean2D.svg"));
    buildTooltip();
}

ConnectionsTool::ConnectionsTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Connections"));
    setIconPath(QStringLiteral(":/icons/tools/threed/Connections.svg"));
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
    Tool::activate(document);
    emit activated(document);
}

void AlignDistributeTool::deactivate()
{
    Tool::deactivate();
    emit deactivated();
}

} // namespace VRO
