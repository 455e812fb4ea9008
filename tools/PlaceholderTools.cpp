/*
 * Gives each of these tools its label, icon and tooltip; only constructors are defined here. A
 * constructor passes its parent to the base class, sets the icon path, and calls buildTooltip
 * last. LedScreenTool and SpeakerTool build on EquipmentPlacementTool, which takes the label as a
 * constructor argument. The others derive from Tool directly and set the label with setText.
 */
#include "tools/PlaceholderTools.h"

namespace VRO {

// A tool given a parent is deleted with it, by Qt's object tree; with a null parent the creator
// has to delete it.
AutoNumberPositionsTool::AutoNumberPositionsTool(QObject *parent)
    : Tool(parent)
{
    // QStringLiteral fixes the label in the source; it does not go through tr(), so this call sets
    // the same text in every language.
    setText(QStringLiteral("Auto Number Positions"));
    // The :/ prefix points into the Qt resource system, so the path has to match a resource entry
    // rather than a file on disk.
    setIconPath(QStringLiteral(":/icons/tools/lighting/AutoNumberPositions.svg"));
    // Comes after the text and the icon, an order each constructor here keeps, so the tooltip is
    // built once both are set.
    buildTooltip();
}

CableRunTool::CableRunTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Cable Run"));
    setIconPath(QStringLiteral(":/icons/tools/audio/CableRun.svg"));
    buildTooltip();
}

CameraTool::CameraTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Camera"));
    setIconPath(QStringLiteral(":/icons/tools/video/Camera.svg"));
    buildTooltip();
}

ConvertShapeTool::ConvertShapeTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Convert Shape"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/ConvertShape.svg"));
    buildTooltip();
}

DetailCalloutTool::DetailCalloutTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Detail Callout"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/DetailCallout.svg"));
    buildTooltip();
}

DmxPatchTool::DmxPatchTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("DMX Patch"));
    // Resource paths are case-sensitive: the file part is DmxPatch although the label says DMX
    // Patch.
    setIconPath(QStringLiteral(":/icons/tools/lighting/DmxPatch.svg"));
    buildTooltip();
}

GdtfMappingTool::GdtfMappingTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("GDTF Mapping"));
    // Here too the file name is spelled unlike the label, with Gdtf for GDTF.
    setIconPath(QStringLiteral(":/icons/tools/lighting/GdtfMapping.svg"));
    buildTooltip();
}

GroupTool::GroupTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Group"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/Group.svg"));
    buildTooltip();
}

HoistOriginTool::HoistOriginTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Hoist Origin"));
    setIconPath(QStringLiteral(":/icons/tools/rigging/HoistOrigin.svg"));
    buildTooltip();
}

HouseRiggingPointTool::HouseRiggingPointTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("House Rigging Point"));
    setIconPath(QStringLiteral(":/icons/tools/rigging/HouseRiggingPoint.svg"));
    buildTooltip();
}

ImageFillTool::ImageFillTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Image Fill"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/ImageFill.svg"));
    buildTooltip();
}

InsertConnectionTool::InsertConnectionTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Insert Connection"));
    setIconPath(QStringLiteral(":/icons/tools/rigging/InsertConnection.svg"));
    buildTooltip();
}

InsertDropTool::InsertDropTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Insert Drop"));
    setIconPath(QStringLiteral(":/icons/tools/rigging/InsertDrop.svg"));
    buildTooltip();
}

// The label goes to EquipmentPlacementTool as an argument, so there is no setText call. The icon
// path is set after the base constructor has run, so it holds over anything the base may have set.
LedScreenTool::LedScreenTool(QObject *parent)
    : EquipmentPlacementTool(QStringLiteral("LED Screen"), parent)
{
    setIconPath(QStringLiteral(":/icons/tools/video/LedScreen.svg"));
    buildTooltip();
}

LightingAccessoryTool::LightingAccessoryTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Lighting Accessory"));
    setIconPath(QStringLiteral(":/icons/tools/lighting/LightingAccessory.svg"));
    buildTooltip();
}

LightingLadderTool::LightingLadderTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Lighting Ladder"));
    setIconPath(QStringLiteral(":/icons/tools/lighting/LightingLadder.svg"));
    buildTooltip();
}

LightwrightExchangeTool::LightwrightExchangeTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Lightwright Exchange"));
    setIconPath(QStringLiteral(":/icons/tools/lighting/LightwrightExchange.svg"));
    buildTooltip();
}

LineStyleTool::LineStyleTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Line Style"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/LineStyle.svg"));
    buildTooltip();
}

LineWeightTool::LineWeightTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Line Weight"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/LineWeight.svg"));
    buildTooltip();
}

// Derives from Tool, not from EquipmentPlacementTool like LedScreenTool, so it takes over none of
// that class's behaviour.
ProjectorTool::ProjectorTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Projector"));
    setIconPath(QStringLiteral(":/icons/tools/video/Projector.svg"));
    buildTooltip();
}

ReplaceLightingDevicesTool::ReplaceLightingDevicesTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Replace Lighting Devices"));
    setIconPath(QStringLiteral(":/icons/tools/lighting/ReplaceLightingDevices.svg"));
    buildTooltip();
}

SchematicViewsTool::SchematicViewsTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Schematic Views"));
    setIconPath(QStringLiteral(":/icons/tools/lighting/SchematicViews.svg"));
    buildTooltip();
}

SeatingAisleTool::SeatingAisleTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Seating Aisle"));
    setIconPath(QStringLiteral(":/icons/tools/staging/SeatingAisle.svg"));
    buildTooltip();
}

SeatingSectionTool::SeatingSectionTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Seating Section"));
    setIconPath(QStringLiteral(":/icons/tools/staging/SeatingSection.svg"));
    buildTooltip();
}

SmartGuidesTool::SmartGuidesTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Smart Guides"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/SmartGuides.svg"));
    buildTooltip();
}

SnappingTool::SnappingTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Snapping"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/Snapping.svg"));
    buildTooltip();
}

SolidFillTool::SolidFillTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Solid Fill"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/SolidFill.svg"));
    buildTooltip();
}

// The array is a plain Tool, while SpeakerTool below builds on EquipmentPlacementTool; changes to
// that base reach SpeakerTool and not this class.
SpeakerArrayTool::SpeakerArrayTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Speaker Array"));
    setIconPath(QStringLiteral(":/icons/tools/audio/SpeakerArray.svg"));
    buildTooltip();
}

// Follows LedScreenTool: the label is given to the base constructor, and a rename is made there
// instead of in a setText line.
SpeakerTool::SpeakerTool(QObject *parent)
    : EquipmentPlacementTool(QStringLiteral("Speaker"), parent)
{
    setIconPath(QStringLiteral(":/icons/tools/audio/Speaker.svg"));
    buildTooltip();
}

// Shares no base with AutoNumberPositionsTool beyond Tool, and has its own label and icon, so a
// change to one constructor leaves the other as it was.
InstrumentNumberingTool::InstrumentNumberingTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Instrument Numbering"));
    setIconPath(QStringLiteral(":/icons/tools/lighting/InstrumentNumbering.svg"));
    buildTooltip();
}

StageRampTool::StageRampTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Stage Ramp"));
    setIconPath(QStringLiteral(":/icons/tools/staging/StageRamp.svg"));
    buildTooltip();
}

StageStepsTool::StageStepsTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Stage Steps"));
    setIconPath(QStringLiteral(":/icons/tools/staging/StageSteps.svg"));
    buildTooltip();
}

TrussCornerTool::TrussCornerTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Truss Corner"));
    setIconPath(QStringLiteral(":/icons/tools/rigging/TrussCorner.svg"));
    buildTooltip();
}

// Not related to LedScreenTool despite the similar name: this one derives from Tool and sets its
// own label.
VideoScreenTool::VideoScreenTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Video Screen"));
    setIconPath(QStringLiteral(":/icons/tools/video/VideoScreen.svg"));
    buildTooltip();
}

} // namespace VRO
