#include "tools/ScaleTool.h"

#include "tools/MirrorTool.h"
#include "tools/MoveNudgeTool.h"
#include "tools/RescaleTool.h"

namespace VRO {

namespace {

const QList<double> kScaleSteps = {0.05, 0.1, 0.25, 0.5, 1.0};

} // namespace

ScaleTool::ScaleTool(QObject *parent)
    : TransformTool(parent)
{
    setText(QStringLiteral("Scale"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/Scale.svg"));
    buildTooltip();
}

QList<double> ScaleTool::snapValueList() const
{
    return kScaleSteps;
}

QStringList ScaleTool::snapValueLabels() const
{
    QStringList labels;
    for (double step : kScaleSteps)
        labels << QStringLiteral("%1×").arg(step);
    return labels;
}

PushPullTool::PushPullTool(QObject *parent)
    : TransformTool(parent)
{
    setText(QStringLiteral("Push/Pull"));
    setIconPath(QStringLiteral(":/icons/tools/threed/PushPull.svg"));
    buildTooltip();
}

// Heights snap to the same lengths as moves.
QList<double> PushPullTool::snapValueList() const
{
    return MoveNudgeTool().snapValueList();
}

QStringList PushPullTool::snapValueLabels() const
{
    return MoveNudgeTool().snapValueLabels();
}

MirrorTool::MirrorTool(QObject *parent)
    : TransformTool(parent)
{
    setText(QStringLiteral("Mirror"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/Mirror.svg"));
    buildTooltip();
}

RescaleTool::RescaleTool(QObject *parent)
    : TransformTool(parent)
{
    setText(QStringLiteral("Rescale"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/Rescale.svg"));
    buildTooltip();
}

} // namespace VRO
