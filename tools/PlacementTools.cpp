#include "tools/PlacementTools.h"

namespace VRO {

LightingDeviceTool::LightingDeviceTool(QObject *parent)
    : EquipmentPlacementTool(QStringLiteral("Lighting Device"), parent)
{
    setIconPath(QStringLiteral(":/icons/tools/lighting/LightingDevice.svg"));
    buildTooltip();
}

HoistTool::HoistTool(QObject *parent)
    : EquipmentPlacementTool(QStringLiteral("Hoist"), parent)
{
    setIconPath(QStringLiteral(":/icons/tools/rigging/Hoist.svg"));
    buildTooltip();
}

StageDeckTool::StageDeckTool(QObject *parent)
    : EquipmentPlacementTool(QStringLiteral("Stage Deck"), parent)
{
    setIconPath(QStringLiteral(":/icons/tools/staging/StageDeck.svg"));
    buildTooltip();
}

TrussTool::TrussTool(QObject *parent)
    : LinearMemberPlacementTool(QStringLiteral("Straight Truss"), parent)
{
    setText(QStringLiteral("Truss"));
    setIconPath(QStringLiteral(":/icons/tools/rigging/StraightTruss.svg"));
    buildTooltip();
}

LightingPipeTool::LightingPipeTool(QObject *parent)
    : LinearMemberPlacementTool(QStringLiteral("Lighting Position (Pipe)"), parent)
{
    setText(QStringLiteral("Lighting Pipe"));
    setIconPath(QStringLiteral(":/icons/tools/lighting/LightingPipe.svg"));
    buildTooltip();
}

SoftGoodsTool::SoftGoodsTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Soft Goods"));
    setIconPath(QStringLiteral(":/icons/tools/staging/SoftGoods.svg"));
    buildTooltip();
}

StagePlugTool::StagePlugTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Stage Plug"));
    setIconPath(QStringLiteral(":/icons/tools/staging/StagePlug.svg"));
    buildTooltip();
}

} // namespace VRO
