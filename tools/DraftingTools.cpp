#include "tools/DraftingTools.h"

namespace VRO {

LineTool::LineTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Line"));
    setIconPath(QStringLiteral(":/icons/tools/design/Line.svg"));
    buildTooltip();
}

PolylineTool::PolylineTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Polyline"));
    setIconPath(QStringLiteral(":/icons/tools/design/Polyline.svg"));
    buildTooltip();
}

CircleTool::CircleTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Circle"));
    setIconPath(QStringLiteral(":/icons/tools/design/Circle.svg"));
    buildTooltip();
}

RectangleTool::RectangleTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Rectangle"));
    setIconPath(QStringLiteral(":/icons/tools/design/Rectangle.svg"));
    buildTooltip();
}

ArcTool::ArcTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Arc"));
    setIconPath(QStringLiteral(":/icons/tools/design/Arc.svg"));
    buildTooltip();
}

SplineTool::SplineTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Spline"));
    setIconPath(QStringLiteral(":/icons/tools/design/Spline.svg"));
    buildTooltip();
}

PointTool::PointTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Point"));
    setIconPath(QStringLiteral(":/icons/tools/design/Point.svg"));
    buildTooltip();
}

FreehandTool::FreehandTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Freehand"));
    setIconPath(QStringLiteral(":/icons/tools/design/Freehand.svg"));
    buildTooltip();
}

PlaceActorTool::PlaceActorTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Place Actor"));
    setIconPath(QStringLiteral(":/icons/tools/design/Actor.svg"));
    buildTooltip();
}

Primitives3DTool::Primitives3DTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("3D Primitives"));
    setIconPath(QStringLiteral(":/icons/tools/threed/Primitives3D.svg"));
    buildTooltip();
}

} // namespace VRO
