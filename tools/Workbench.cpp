/*
 * Fills the Design and Paperwork workbenches with their tool sets. Each constructor calls the
 * shared builders and then adds what only it needs, and the order of these calls is the order
 * toolSets() returns. Every workbench creates its own tool instances, so state kept in a tool
 * object is not shared between the two.
 */
#include "tools/Workbench.h"

#include "tools/Boolean2DTool.h"
#include "tools/DesignerTools.h"
#include "tools/DraftingTools.h"
#include "tools/MirrorTool.h"
#include "tools/MoveNudgeTool.h"
#include "tools/PaperworkTools.h"
#include "tools/PlaceholderTools.h"
#include "tools/PlacementTools.h"
#include "tools/RotateTool.h"
#include "tools/ScaleTool.h"
#include "tools/SelectTool.h"
#include "tools/ToolSet.h"
#include "tools/VertexEditTool.h"

namespace VRO {

namespace {

// T must be constructible without arguments. The tool gets no QObject parent here; its ownership
// passes to the set through the unique_ptr.
template <typename T> void add(ToolSet *set)
{
    set->addTool(std::make_unique<T>());
}

} // namespace

Workbench::Workbench(QObject *parent)
    : QObject(parent)
{
}

Workbench::~Workbench() = default;

// The list is a copy, but the sets it points to still belong to the workbench, so callers must not
// delete them.
QList<ToolSet *> Workbench::toolSets() const
{
    return sets;
}

// The base hooks do nothing, so a workbench overrides them only if it has work to do when
// switched.
void Workbench::activate(QMainWindow *) {}

void Workbench::deactivate(QMainWindow *) {}

ToolSet *Workbench::addSet(const QString &name)
{
    // As a QObject child, the set is deleted together with the workbench, so the list needs no
    // cleanup of its own.
    auto *set = new ToolSet(name, this);
    sets << set;
    return set;
}

// Must run once per workbench, since a second call would append both sets again with new tools.
void Workbench::buildSharedSets()
{
    ToolSet *general = addSet(QStringLiteral("General"));
    add<SelectTool>(general);
    add<MoveNudgeTool>(general);
    add<RotateTool>(general);
    add<ScaleTool>(general);
    add<VertexEditTool>(general);

    ToolSet *drawing = addSet(QStringLiteral("Drawing"));
    add<LineTool>(drawing);
    add<PolylineTool>(drawing);
    add<CircleTool>(drawing);
    add<RectangleTool>(drawing);
    add<ArcTool>(drawing);
    add<TextTool>(drawing);
    add<SplineTool>(drawing);
    add<FreehandTool>(drawing);
    add<PointTool>(drawing);
    add<DetailCalloutTool>(drawing);
    add<SolidFillTool>(drawing);
    add<ImageFillTool>(drawing);
    add<LineWeightTool>(drawing);
    add<LineStyleTool>(drawing);
    add<ConvertShapeTool>(drawing);
}

// The designer controls; only the Design workbench has the 3D boolean.
void Workbench::addControlsSet(bool withBoolean3D)
{
    ToolSet *controls = addSet(QStringLiteral("Designer Controls"));
    add<MirrorTool>(controls);
    add<DuplicateTool>(controls);
    add<GroupTool>(controls);
    add<SetOrigin2DTool>(controls);
    add<Boolean2DTool>(controls);
    if (withBoolean3D)
        add<Boolean3DTool>(controls);
    add<SmartGuidesTool>(controls);
    add<SnappingTool>(controls);
}

// Dimensions and annotation; the title block belongs to sheets only.
void Workbench::addPaperworkSet(bool withTitleBlock)
{
    ToolSet *paperwork = addSet(QStringLiteral("Paperwork"));
    add<LinearDimensionTool>(paperwork);
    add<AlignedDimensionTool>(paperwork);
    add<RadiusDimensionTool>(paperwork);
    add<TapeMeasureTool>(paperwork);
    if (withTitleBlock)
        add<TitleBlockTool>(paperwork);
    add<AnnotationTool>(paperwork);
    add<DataTagsTool>(paperwork);
    add<ScaleBarTool>(paperwork);
}

// Yields seven sets: General, Drawing, Designer Controls, Paperwork, 3D, Event Building and
// Scripts. Moving a call changes the position of its set.
DesignWorkbench::DesignWorkbench(QObject *parent)
    : Workbench(parent)
{
    buildSharedSets();

    addControlsSet(true);
    addPaperworkSet(false);

    ToolSet *threeD = addSet(QStringLiteral("3D"));
    add<PushPullTool>(threeD);
    add<WorkingPlanesTool>(threeD);
    add<ConnectionsTool>(threeD);
    add<SetOriginTool>(threeD);

    ToolSet *building = addSet(QStringLiteral("Event Building"));
    add<LightingDeviceTool>(building);
    add<LightingAccessoryTool>(building);
    add<LightingPipeTool>(building);
    add<LightingLadderTool>(building);
    add<AutoNumberPositionsTool>(building);
    add<InstrumentNumberingTool>(building);
    add<DmxPatchTool>(building);
    add<GdtfMappingTool>(building);
    add<ReplaceLightingDevicesTool>(building);
    add<LightwrightExchangeTool>(building);
    add<SchematicViewsTool>(building);
    add<TrussTool>(building);
    add<TrussCornerTool>(building);
    add<InsertConnectionTool>(building);
    add<HoistTool>(building);
    add<HoistOriginTool>(building);
    add<HouseRiggingPointTool>(building);
    add<InsertDropTool>(building);
    add<SpeakerTool>(building);
    add<SpeakerArrayTool>(building);
    add<CableRunTool>(building);
    add<LedScreenTool>(building);
    add<VideoScreenTool>(building);
    add<ProjectorTool>(building);
    add<CameraTool>(building);
    add<StageDeckTool>(building);
    add<StageStepsTool>(building);
    add<StageRampTool>(building);
    add<SoftGoodsTool>(building);
    add<StagePlugTool>(building);
    add<SeatingSectionTool>(building);
    add<SeatingAisleTool>(building);

    // This set starts out with no tools, so code that walks the sets must cope with an empty one.
    addSet(QStringLiteral("Scripts"));
}

// Yields four sets, without the 3D boolean but with the title block.
PaperworkWorkbench::PaperworkWorkbench(QObject *parent)
    : Workbench(parent)
{
    buildSharedSets();

    addControlsSet(false);
    addPaperworkSet(true);
}

} // namespace VRO
