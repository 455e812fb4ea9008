#include "tools/PaperworkTools.h"

#include <QLineF>

#include <cmath>

namespace VRO {

LinearDimensionTool::LinearDimensionTool(QObject *parent)
    : TwoPointOffsetDimensionTool(parent)
{
    setText(QStringLiteral("Linear Dimension"));
    setIconPath(QStringLiteral(":/icons/tools/paperwork/LinearDimension.svg"));
    buildTooltip();
}

AlignedDimensionTool::AlignedDimensionTool(QObject *parent)
    : TwoPointOffsetDimensionTool(parent)
{
    setText(QStringLiteral("Aligned Dimension"));
    setIconPath(QStringLiteral(":/icons/tools/paperwork/AlignedDimension.svg"));
    buildTooltip();
}

RadiusDimensionTool::RadiusDimensionTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Radius Dimension"));
    setIconPath(QStringLiteral(":/icons/tools/paperwork/RadiusDimension.svg"));
    buildTooltip();
}

TapeMeasureTool::TapeMeasureTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Tape Measure"));
    setIconPath(QStringLiteral(":/icons/tools/paperwork/TapeMeasure.svg"));
    buildTooltip();
}

AnnotationTool::AnnotationTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Annotation"));
    setIconPath(QStringLiteral(":/icons/tools/paperwork/Annotation.svg"));
    buildTooltip();
}

DataTagsTool::DataTagsTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Data Tags"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/DataTags.svg"));
    buildTooltip();
}

namespace {

UniqueId &activeTagStyle()
{
    static UniqueId style = UniqueId::createNull();
    return style;
}

} // namespace

UniqueId DataTagsTool::activeStyle()
{
    return activeTagStyle();
}

void DataTagsTool::setActiveStyle(const UniqueId &style)
{
    activeTagStyle() = style;
}

ScaleBarTool::ScaleBarTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Scale Bar"));
    setIconPath(QStringLiteral(":/icons/tools/paperwork/ScaleBar.svg"));
    buildTooltip();
}

TitleBlockTool::TitleBlockTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Title Block"));
    setIconPath(QStringLiteral(":/icons/tools/paperwork/TitleBlock.svg"));
    buildTooltip();
}

// A linear dimension measures along the axis its offset points away from.
double LinearDimensionTool::measureAngle(const QPointF &a, const QPointF &b, const QPointF &offset) const
{
    const QPointF mid = (a + b) / 2.0;
    const QPointF away = offset - mid;
    return std::abs(away.x()) > std::abs(away.y()) ? 90.0 : 0.0;
}

// An aligned dimension follows its two points.
double AlignedDimensionTool::measureAngle(const QPointF &a, const QPointF &b, const QPointF &) const
{
    return QLineF(a, b).angle();
}

} // namespace VRO
