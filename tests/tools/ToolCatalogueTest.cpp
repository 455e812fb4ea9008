/*
 * Pins down the identity, constant answers, snap and typing defaults, set membership and
 * activation protocol of the editor's tools. A static table of factories drives the checks shared
 * by the tool classes, so each pass builds fresh instances and no state leaks between tests.
 * Further tests use smaller row tables or single tools, and reach tools through a workbench where
 * membership in its sets matters. The last tests record signals and virtual calls in a string list
 * and compare the whole list, which makes order and absence of events part of the contract.
 */
#include "tools/Boolean2DTool.h"
#include "tools/DesignerTools.h"
#include "tools/DraftingTools.h"
#include "tools/MirrorTool.h"
#include "tools/MoveNudgeTool.h"
#include "tools/PaperworkTools.h"
#include "tools/PlaceholderTools.h"
#include "tools/PlacementTools.h"
#include "tools/RescaleTool.h"
#include "tools/RotateTool.h"
#include "tools/ScaleTool.h"
#include "tools/SelectTool.h"
#include "tools/ToolSet.h"
#include "tools/VertexEditTool.h"
#include "tools/Workbench.h"

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QSet>
#include <QSignalSpy>

#include <functional>
#include <memory>

using namespace VRO;

namespace {

// One expected row per tool class; the values are compared with what a freshly built instance
// answers, before any selection, document or activation reaches it.
struct Entry
{
    // A factory rather than an instance, because the identity test needs two separate objects per
    // row: one to query and one to hand over to a ToolSet.
    std::function<std::unique_ptr<Tool>()> make;
    const char *text;
    // Only the part between the resource prefix and the extension: "design/Line" is expected as
    // ":/icons/tools/design/Line.svg".
    const char *icon;
    int surface;
    // Expected inDevelopment() answer, which also decides whether ToolSet::addTool must accept or
    // refuse the tool.
    bool placeholder;
    // Defaults to 0, no gizmo, so only the Move, Rotate and Scale rows spell out a value (1, 2 and
    // 3).
    int gizmo = 0;
};

// T must be default constructible and derive from Tool; std::function converts the unique_ptr<T>
// the lambda returns into the unique_ptr<Tool> of its signature.
template <typename T> std::function<std::unique_ptr<Tool>()> make()
{
    return [] { return std::make_unique<T>(); };
}

// The surface is compared for equality, so a tool usable in both views has to answer SurfaceBoth;
// answering just one of the two fails its row.
constexpr int S2 = Tool::Surface2D, S3 = Tool::Surface3D, SB = Tool::SurfaceBoth;

// Same idea as make(), but keeps the static type at TransformTool so that snapIncrement and
// setSelection() can be reached without a cast.
template <typename T> std::function<std::unique_ptr<TransformTool>()> makeTransform()
{
    return [] { return std::make_unique<T>(); };
}

// The table is built on the first call and shared afterwards. It holds factories only, so building
// it constructs no tool.
const std::vector<Entry> &catalogue()
{
    // Neither text nor icon is unique on its own: two rows read "Set Origin" with different icons,
    // and Boolean 2D and Boolean 3D share one icon. Do not turn either column into a lookup key.
    static const std::vector<Entry> entries = {
        {make<DuplicateTool>(), "Duplicate", "drawing/Duplicate", S2, false},
        {make<FreehandTool>(), "Freehand", "design/Freehand", SB, false},
        {make<SetOrigin2DTool>(), "Set Origin", "design/SetOrigin2D", S2, false},
        {make<SetOriginTool>(), "Set Origin", "threed/SetOrigin", S3, false},
        {make<TitleBlockTool>(), "Title Block", "paperwork/TitleBlock", S2, false},
        {make<WorkingPlanesTool>(), "Working Planes", "threed/WorkingPlanes", S3, false},
        {make<AlignDistributeTool>(), "Align & Distribute", "drawing/AlignDistribute", S2, false},
        {make<Boolean2DTool>(), "Boolean 2D", "drawing/Boolean2D", SB, false},
        {make<Boolean3DTool>(), "Boolean 3D", "drawing/Boolean2D", S3, false},
        {make<ConnectionsTool>(), "Connections", "threed/Connections", S3, false},
        {make<AnnotationTool>(), "Annotation", "paperwork/Annotation", S2, false},
        {make<ArcTool>(), "Arc", "design/Arc", SB, false},
        {make<CircleTool>(), "Circle", "design/Circle", SB, false},
        {make<DataTagsTool>(), "Data Tags", "drawing/DataTags", S2, false},
        {make<LineTool>(), "Line", "design/Line", SB, false},
        {make<PlaceActorTool>(), "Place Actor", "design/Actor", S2, false},
        {make<PointTool>(), "Point", "design/Point", SB, false},
        {make<PolylineTool>(), "Polyline", "design/Polyline", SB, false},
        {make<Primitives3DTool>(), "3D Primitives", "threed/Primitives3D", S3, false},
        {make<RadiusDimensionTool>(), "Radius Dimension", "paperwork/RadiusDimension", S2, false},
        {make<RectangleTool>(), "Rectangle", "design/Rectangle", SB, false},
        {make<ScaleBarTool>(), "Scale Bar", "paperwork/ScaleBar", S2, false},
        {make<SoftGoodsTool>(), "Soft Goods", "staging/SoftGoods", SB, false},
        {make<SplineTool>(), "Spline", "design/Spline", SB, false},
        {make<StagePlugTool>(), "Stage Plug", "staging/StagePlug", S2, false},
        {make<TapeMeasureTool>(), "Tape Measure", "paperwork/TapeMeasure", S2, false},
        {make<TextTool>(), "Text", "drawing/Text", SB, false},
        {make<LinearDimensionTool>(), "Linear Dimension", "paperwork/LinearDimension", S2, false},
        {make<AlignedDimensionTool>(), "Aligned Dimension", "paperwork/AlignedDimension", S2, false},
        {make<HoistTool>(), "Hoist", "rigging/Hoist", SB, false},
        {make<LightingDeviceTool>(), "Lighting Device", "lighting/LightingDevice", SB, false},
        {make<StageDeckTool>(), "Stage Deck", "staging/StageDeck", SB, false},
        {make<TrussTool>(), "Truss", "rigging/StraightTruss", SB, false},
        {make<LightingPipeTool>(), "Lighting Pipe", "lighting/LightingPipe", SB, false},
        {make<SelectTool>(), "Select", "design/Select", SB, false},
        {make<MoveNudgeTool>(), "Move", "drawing/MoveNudge", SB, false, 1},
        {make<VertexEditTool>(), "Vertex Edit", "drawing/VertexEdit", S2, false},
        {make<RotateTool>(), "Rotate", "drawing/Rotate", SB, false, 2},
        {make<ScaleTool>(), "Scale", "drawing/Scale", SB, false, 3},
        {make<MirrorTool>(), "Mirror", "drawing/Mirror", SB, false},
        {make<RescaleTool>(), "Rescale", "drawing/Rescale", S2, false},
        {make<PushPullTool>(), "Push/Pull", "threed/PushPull", S3, false},
        {make<AutoNumberPositionsTool>(), "Auto Number Positions", "lighting/AutoNumberPositions", S2, true},
        {make<CableRunTool>(), "Cable Run", "audio/CableRun", S2, true},
        {make<CameraTool>(), "Camera", "video/Camera", S2, true},
        {make<ConvertShapeTool>(), "Convert Shape", "drawing/ConvertShape", S2, true},
        {make<DetailCalloutTool>(), "Detail Callout", "drawing/DetailCallout", S2, true},
        {make<DmxPatchTool>(), "DMX Patch", "lighting/DmxPatch", S2, true},
        {make<GdtfMappingTool>(), "GDTF Mapping", "lighting/GdtfMapping", S2, true},
        {make<GroupTool>(), "Group", "drawing/Group", S2, true},
        {make<HoistOriginTool>(), "Hoist Origin", "rigging/HoistOrigin", S2, true},
        {make<HouseRiggingPointTool>(), "House Rigging Point", "rigging/HouseRiggingPoint", S2, true},
        {make<ImageFillTool>(), "Image Fill", "drawing/ImageFill", S2, true},
        {make<InsertConnectionTool>(), "Insert Connection", "rigging/InsertConnection", S2, true},
        {make<InsertDropTool>(), "Insert Drop", "rigging/InsertDrop", S2, true},
        {make<LedScreenTool>(), "LED Screen", "video/LedScreen", SB, true},
        {make<LightingAccessoryTool>(), "Lighting Accessory", "lighting/LightingAccessory", S2, true},
        {make<LightingLadderTool>(), "Lighting Ladder", "lighting/LightingLadder", S2, true},
        {make<LightwrightExchangeTool>(), "Lightwright Exchange", "lighting/LightwrightExchange", S2, true},
        {make<LineStyleTool>(), "Line Style", "drawing/LineStyle", S2, true},
        {make<LineWeightTool>(), "Line Weight", "drawing/LineWeight", S2, true},
        {make<ProjectorTool>(), "Projector", "video/Projector", S2, true},
        {make<ReplaceLightingDevicesTool>(), "Replace Lighting Devices", "lighting/ReplaceLightingDevices", S2, true},
        {make<SchematicViewsTool>(), "Schematic Views", "lighting/SchematicViews", S2, true},
        {make<SeatingAisleTool>(), "Seating Aisle", "staging/SeatingAisle", S2, true},
        {make<SeatingSectionTool>(), "Seating Section", "staging/SeatingSection", S2, true},
        {make<SmartGuidesTool>(), "Smart Guides", "drawing/SmartGuides", S2, true},
        {make<SnappingTool>(), "Snapping", "drawing/Snapping", S2, true},
        {make<SolidFillTool>(), "Solid Fill", "drawing/SolidFill", S2, true},
        {make<SpeakerArrayTool>(), "Speaker Array", "audio/SpeakerArray", S2, true},
        {make<SpeakerTool>(), "Speaker", "audio/Speaker", SB, true},
        {make<InstrumentNumberingTool>(), "Instrument Numbering", "lighting/InstrumentNumbering", S2, true},
        {make<StageRampTool>(), "Stage Ramp", "staging/StageRamp", S2, true},
        {make<StageStepsTool>(), "Stage Steps", "staging/StageSteps", S2, true},
        {make<TrussCornerTool>(), "Truss Corner", "rigging/TrussCorner", S2, true},
        {make<VideoScreenTool>(), "Video Screen", "video/VideoScreen", S2, true},
    };
    return entries;
}

// Keeps the order of the set, so comparing the result with a literal list checks order as well as
// membership.
QStringList texts(const ToolSet *set)
{
    QStringList out;
    for (const Tool *tool : set->tools())
        out << tool->text();
    return out;
}

// The returned set still belongs to the workbench and must not be used after it is gone. Null
// means that no set has this name.
ToolSet *setNamed(const Workbench &bench, const QString &name)
{
    for (ToolSet *set : bench.toolSets())
        if (set->name() == name)
            return set;
    return nullptr;
}

// Sets are searched in workbench order and the first match wins. In the design workbench "Set
// Origin" therefore yields the tool in Designer Controls, never the one in the later 3D set.
Tool *toolNamed(const Workbench &bench, const QString &text)
{
    for (ToolSet *set : bench.toolSets())
        for (Tool *tool : set->tools())
            if (tool->text() == text)
                return tool;
    return nullptr;
}

} // namespace

TEST(ToolCatalogue, EveryClassCarriesItsIdentityAndConstantAnswers)
{
    // Counted from the table's flags, each of which is checked against the tool itself in the
    // loop.
    int placeholders = 0;
    for (const Entry &entry : catalogue()) {
        // Adds the tool's text to any failure message below, since the same assertion lines run
        // for every row.
        SCOPED_TRACE(entry.text);
        const std::unique_ptr<Tool> tool = entry.make();
        EXPECT_EQ(tool->text(), QString::fromUtf8(entry.text));
        EXPECT_EQ(tool->iconPath(), QStringLiteral(":/icons/tools/%1.svg").arg(QString::fromUtf8(entry.icon)));
        EXPECT_EQ(tool->surface(), entry.surface);
        EXPECT_EQ(tool->inDevelopment(), entry.placeholder);
        EXPECT_EQ(tool->gizmoMode(), entry.gizmo);
        EXPECT_FALSE(tool->toolTip().isEmpty());
        placeholders += entry.placeholder ? 1 : 0;

        // A placeholder never enters a set, although it can be built.
        ToolSet set(QStringLiteral("probe"));
        // The spy must exist before addTool() is called, otherwise the emission it is meant to
        // count would already be over.
        QSignalSpy changed(&set, &ToolSet::toolsChanged);
        // addTool() takes ownership of what it is given, so it gets a second instance and the
        // first stays available for the checks that follow. A null return is the refusal.
        const bool added = set.addTool(entry.make()) != nullptr;
        EXPECT_EQ(added, !entry.placeholder);
        EXPECT_EQ(changed.count(), added ? 1 : 0);

        // Drawing tools take feet-and-inches marks in typed entry.
        if (auto *drawing = qobject_cast<DrawingTool *>(tool.get())) {
            EXPECT_TRUE(drawing->typedValueAllowsChar(QLatin1Char('\'')));
            EXPECT_TRUE(drawing->typedValueAllowsChar(QLatin1Char('"')));
            EXPECT_FALSE(drawing->typedValueAllowsChar(QLatin1Char('x')));
            // Idle, each types the base's length and bearing.
            EXPECT_EQ(drawing->typedValueMaxFields(), 2);
        }
    }
    // Guards against rows changing unnoticed: when a placeholder is added, removed or becomes a
    // working tool, its row and this total have to change together.
    EXPECT_EQ(placeholders, 34);
}

// Walks the Qt meta-object chain of each tool and demands that no class adds properties,
// enumerators, class infos or callable methods, apart from signals and two private slots on Tool
// itself.
TEST(ToolCatalogue, MetaObjectsCarryOnlySignalsAndTheBaseSlots)
{
    for (const Entry &entry : catalogue()) {
        SCOPED_TRACE(entry.text);
        const std::unique_ptr<Tool> tool = entry.make();
        // Starts at the most derived class and stops before QAction, whose own properties and
        // slots are Qt's and would fail the checks.
        for (const QMetaObject *mo = tool->metaObject(); mo && mo != &QAction::staticMetaObject;
             mo = mo->superClass()) {
            SCOPED_TRACE(mo->className());
            // The counts include inherited entries while the offset is the index of the first own
            // entry, so equality means this class declares none itself. The next two checks work
            // the same way.
            EXPECT_EQ(mo->propertyCount(), mo->propertyOffset());
            EXPECT_EQ(mo->enumeratorCount(), mo->enumeratorOffset());
            EXPECT_EQ(mo->classInfoCount(), mo->classInfoOffset());
            QStringList ownSlots;
            // Starting at methodOffset() visits only what this class adds; inherited methods are
            // looked at when the loop reaches the class that declares them.
            for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
                const QMetaMethod method = mo->method(i);
                if (method.methodType() == QMetaMethod::Signal)
                    continue;
                // Signals have been skipped, so this rejects Q_INVOKABLE methods and invokable
                // constructors would not show up here at all, as Qt lists those separately.
                EXPECT_EQ(method.methodType(), QMetaMethod::Slot) << method.methodSignature().constData();
                EXPECT_EQ(method.access(), QMetaMethod::Private) << method.methodSignature().constData();
                ownSlots << QString::fromLatin1(method.name());
            }
            if (mo == &Tool::staticMetaObject) {
                // List equality is ordered, and the meta-object lists slots as they are declared,
                // so swapping the two declarations in Tool would fail here too.
                EXPECT_EQ(ownSlots, QStringList({"handleObjectRemoved", "handleObjectAboutToBeRemoved"}));
            } else {
                EXPECT_TRUE(ownSlots.isEmpty()) << ownSlots.join(QLatin1Char(' ')).toStdString();
            }
        }
    }
}

// Checks typing rules, mouse tracking and the adopted snap step of the transform tools, then
// spot-checks tracking for tools of other kinds.
TEST(ToolCatalogue, TransformToolsTypedEntryAndTracking)
{
    struct Row
    {
        std::function<std::unique_ptr<TransformTool>()> make;
        const char *text;
        int maxFields;
        // One flag covers space, double quote and apostrophe together: a tool takes all three, as
        // an entry like 5' 6" needs, or none of them.
        bool feetAndInches;
        // The value snapIncrement must hold after the first setSelection() call; 0 means the tool
        // has no step to adopt and stays without one.
        double adoptedIncrement;
    };
    const Row rows[] = {
        {makeTransform<SelectTool>(), "Select", 3, true, 1000},
        {makeTransform<MoveNudgeTool>(), "Move", 3, true, 1000},
        {makeTransform<VertexEditTool>(), "Vertex Edit", 3, true, 1000},
        {makeTransform<RotateTool>(), "Rotate", 1, false, 15},
        {makeTransform<ScaleTool>(), "Scale", 1, false, 0.25},
        {makeTransform<MirrorTool>(), "Mirror", 1, false, 0},
        {makeTransform<RescaleTool>(), "Rescale", 1, false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const std::unique_ptr<TransformTool> tool = row.make();
        EXPECT_EQ(tool->text(), QString::fromUtf8(row.text));
        EXPECT_TRUE(tool->needsMouseTracking());
        EXPECT_EQ(tool->typedValueMaxFields(), row.maxFields);
        // On failure the character's code is printed, 32, 34 or 39, because a space or a quote
        // would be hard to make out in the message.
        for (const QChar c : {QChar(u' '), QChar(u'"'), QChar(u'\'')})
            EXPECT_EQ(tool->typedValueAllowsChar(c), row.feetAndInches) << int(c.unicode());
        EXPECT_FALSE(tool->typedValueAllowsChar(QLatin1Char('x')));
        EXPECT_FALSE(tool->altDuplicateInert());
        // Without an increment the tool adopts its default with the first selection.
        EXPECT_EQ(tool->snapIncrement, 0.0);
        // An empty selection is enough to trigger the adoption. Rotate, for example, goes from 0.0
        // to 15 here, while Mirror remains at 0.
        tool->setSelection({});
        EXPECT_EQ(tool->snapIncrement, row.adoptedIncrement);
    }
    PushPullTool pushPull;
    EXPECT_FALSE(pushPull.needsMouseTracking());
    // Values and labels are parallel lists, so a step added to one needs its label in the other.
    EXPECT_EQ(pushPull.snapValueList().size(), pushPull.snapValueLabels().size());

    // The tracking answers the table fixes for the other tools.
    EXPECT_TRUE(SetOrigin2DTool().needsMouseTracking());
    EXPECT_TRUE(SoftGoodsTool().needsMouseTracking());
    EXPECT_TRUE(StagePlugTool().needsMouseTracking());
    EXPECT_TRUE(HoistTool().needsMouseTracking());
    EXPECT_TRUE(TrussTool().needsMouseTracking());
    EXPECT_FALSE(LineTool().needsMouseTracking()) << "a drawing tool tracks only while it waits for a point";
    EXPECT_FALSE(Boolean2DTool().needsMouseTracking());
}

// The number of typed fields follows typedFields() but never drops below one: an empty list gives
// 1, three fields give 3.
TEST(ToolCatalogue, ADrawingToolWithoutTypedFieldsStillTakesOne)
{
    // Overriding typedFields() alone is enough, because the base class derives
    // typedValueMaxFields() from that virtual call.
    struct Fieldless : DrawingTool
    {
        QList<TypedField> typedFields() const override { return {}; }
    };
    struct ThreeFields : DrawingTool
    {
        QList<TypedField> typedFields() const override { return {{}, {}, {}}; }
    };
    EXPECT_EQ(Fieldless().typedValueMaxFields(), 1);
    EXPECT_EQ(ThreeFields().typedValueMaxFields(), 3);
}

TEST(ToolCatalogue, TransformToolsSnapDefaults)
{
    // Owns the tools looked up below, so it has to stay alive for as long as their pointers are
    // used.
    DesignWorkbench bench;
    struct Row
    {
        const char *text;
        const char *label;
        double increment;
        // Whether snapValueList() has entries. Mirror is the row with an increment of 0 and no
        // steps to choose from.
        bool offersSteps;
    };
    const Row rows[] = {
        {"Select", "Snapping", 1000.0, true},   {"Move", "Snapping", 1000.0, true},
        {"Vertex Edit", "Snapping", 1000.0, true}, {"Push/Pull", "Height", 1000.0, true},
        {"Rotate", "Snapping", 15.0, true},     {"Scale", "Snapping", 0.25, true},
        {"Mirror", "Snapping", 0.0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        auto *tool = qobject_cast<TransformTool *>(toolNamed(bench, QString::fromUtf8(row.text)));
        // Catches both a tool that is absent from the workbench and one that is not a
        // TransformTool, since the cast yields null in either case. ASSERT ends the test here
        // because the next lines dereference the pointer.
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->snapLabel(), QString::fromUtf8(row.label));
        EXPECT_DOUBLE_EQ(tool->defaultSnapIncrement(), row.increment);
        EXPECT_EQ(!tool->snapValueList().isEmpty(), row.offersSteps);
    }
    // Built directly because no set of the design workbench contains Rescale, so toolNamed() could
    // not find it.
    RescaleTool rescale;
    EXPECT_DOUBLE_EQ(rescale.defaultSnapIncrement(), 0.0);
    EXPECT_TRUE(rescale.snapValueList().isEmpty());
    EXPECT_TRUE(rescale.snapValueLabels().isEmpty());

    // Gizmos: only move, rotate and scale show one.
    EXPECT_EQ(toolNamed(bench, QStringLiteral("Rotate"))->gizmoMode(), int(Tool::GizmoMode::Rotate));
    EXPECT_EQ(toolNamed(bench, QStringLiteral("Select"))->gizmoMode(), int(Tool::GizmoMode::None));
}

// Covers which placement tools can be rotated while placing, which ask for hover, and the display
// names that differ from the short text() of the catalogue.
TEST(ToolCatalogue, PlacementRotationAndTracking)
{
    TrussTool truss;
    EXPECT_TRUE(truss.supportsPlacementRotation());
    truss.payloadMode = true;
    EXPECT_FALSE(truss.supportsPlacementRotation());
    // Payload mode is switched off again first, so that the insertion mode alone accounts for the
    // second refusal.
    truss.payloadMode = false;
    truss.setInsertionMode(1);
    EXPECT_FALSE(truss.supportsPlacementRotation());
    EXPECT_EQ(truss.displayName(), QStringLiteral("Straight Truss"));

    LightingPipeTool pipe;
    EXPECT_FALSE(pipe.supportsPlacementRotation());
    EXPECT_EQ(pipe.displayName(), QStringLiteral("Lighting Position (Pipe)"));
    // Half of 483: changing the pipe's default diameter changes this number as well.
    EXPECT_DOUBLE_EQ(pipe.previewHalfWidth(), 241.5) << "half the default diameter";
    EXPECT_TRUE(pipe.needsMouseTracking());
    EXPECT_FALSE(pipe.wantsPlacementHover());

    // An initializer_list gives only const access to its elements, so unique_ptrs could not be
    // moved out of it. Raw pointers are listed instead and each is adopted as the first step of
    // its iteration.
    for (auto *tool : std::initializer_list<EquipmentPlacementTool *>{new LightingDeviceTool, new HoistTool, new StageDeckTool}) {
        std::unique_ptr<EquipmentPlacementTool> owned(tool);
        SCOPED_TRACE(owned->text().toStdString());
        EXPECT_TRUE(owned->supportsPlacementRotation());
    }
    EXPECT_FALSE(LightingDeviceTool().wantsPlacementHover());
    EXPECT_TRUE(StageDeckTool().wantsPlacementHover());
}

// Cancelling clears typed text, and cancelling a gesture in progress brings the tool back to Idle
// with exactly one previewChanged.
TEST(ToolCatalogue, DrawingCancelReturnsToIdleOnce)
{
    LineTool line;
    QSignalSpy preview(&line, &Tool::previewChanged);
    line.setTypedValueText(QStringLiteral("12"));
    line.cancel();
    EXPECT_TRUE(line.typedText.isEmpty());
    // Takes a baseline instead of expecting a fixed number, because typing and the idle cancel may
    // have emitted too and this test does not prescribe how often.
    const int idleCancel = int(preview.count());
    // Sets the state directly to stand in for a first click; no document or mouse event is needed,
    // and the assignment itself emits nothing.
    line.state = DrawingTool::Placing;
    EXPECT_TRUE(line.needsMouseTracking());
    line.cancelGesture(nullptr);
    EXPECT_EQ(line.state, int(DrawingTool::Idle));
    EXPECT_FALSE(line.needsMouseTracking());
    // One more than the baseline: the preview is refreshed when the gesture ends, without repeated
    // emissions.
    EXPECT_EQ(preview.count(), idleCancel + 1);
}

// Fixes which sets each workbench offers, which tools they hold and in what order. A tool added to
// or moved within a set needs its row changed here.
TEST(Workbenches, SetsAndTheirOrder)
{
    DesignWorkbench design;
    PaperworkWorkbench paperwork;
    EXPECT_EQ(design.name(), QStringLiteral("Design"));
    EXPECT_EQ(paperwork.name(), QStringLiteral("Paperwork"));

    struct Row
    {
        // Set names repeat between the two workbenches, so each row says which one to search.
        const Workbench *bench;
        const char *set;
        QStringList tools;
    };
    const QStringList general = {"Select", "Move", "Rotate", "Scale", "Vertex Edit"};
    const QStringList drawing = {"Line", "Polyline", "Circle", "Rectangle", "Arc", "Text", "Spline", "Freehand", "Point"};
    // The benches share General and Drawing but differ elsewhere: Boolean 3D is in the design
    // bench only, Title Block in the paperwork bench only. Scripts is expected to exist and be
    // empty, which is not the same as being absent.
    const Row rows[] = {
        {&design, "General", general},
        {&design, "Drawing", drawing},
        {&design, "Designer Controls", {"Mirror", "Duplicate", "Set Origin", "Boolean 2D", "Boolean 3D"}},
        {&design, "Paperwork",
         {"Linear Dimension", "Aligned Dimension", "Radius Dimension", "Tape Measure", "Annotation", "Data Tags", "Scale Bar"}},
        {&design, "3D", {"Push/Pull", "Working Planes", "Connections", "Set Origin"}},
        {&design, "Event Building",
         {"Lighting Device", "Lighting Pipe", "Truss", "Hoist", "Stage Deck", "Soft Goods", "Stage Plug"}},
        {&design, "Scripts", {}},
        {&paperwork, "General", general},
        {&paperwork, "Drawing", drawing},
        {&paperwork, "Designer Controls", {"Mirror", "Duplicate", "Set Origin", "Boolean 2D"}},
        {&paperwork, "Paperwork",
         {"Linear Dimension", "Aligned Dimension", "Radius Dimension", "Tape Measure", "Title Block", "Annotation", "Data Tags",
          "Scale Bar"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.set);
        const ToolSet *set = setNamed(*row.bench, QString::fromUtf8(row.set));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(texts(set), row.tools);
    }
    QStringList designSets, paperSets;
    for (const ToolSet *set : design.toolSets())
        designSets << set->name();
    for (const ToolSet *set : paperwork.toolSets())
        paperSets << set->name();
    // The loop above finds sets by name and would miss an extra set or a changed order; these two
    // comparisons catch both.
    EXPECT_EQ(designSets,
              QStringList({"General", "Drawing", "Designer Controls", "Paperwork", "3D", "Event Building", "Scripts"}));
    EXPECT_EQ(paperSets, QStringList({"General", "Drawing", "Designer Controls", "Paperwork"}));

    // Each workbench owns its own instances, and no set holds a placeholder.
    QSet<Tool *> seen;
    for (const Workbench *bench : {static_cast<const Workbench *>(&design), static_cast<const Workbench *>(&paperwork)})
        for (const ToolSet *set : bench->toolSets())
            for (Tool *tool : set->tools()) {
                EXPECT_FALSE(tool->inDevelopment()) << tool->text().toStdString();
                EXPECT_FALSE(seen.contains(tool));
                seen.insert(tool);
            }
    // The two "Set Origin" tools differ by icon path, which keys them.
    EXPECT_NE(setNamed(design, "Designer Controls")->tools().at(2)->iconPath(),
              setNamed(design, "3D")->tools().at(3)->iconPath());
}

// Follows two tools through switching, triggering and removal, checking the emitted signals and
// the checked state after each step.
TEST(ToolSets, ActivationSignalsInOrder)
{
    ToolSet set(QStringLiteral("General"));
    // The set owns the tool from here on; the returned pointer is only borrowed and serves to
    // address the tool in later calls.
    Tool *a = set.addTool(std::make_unique<LineTool>());
    Tool *b = set.addTool(std::make_unique<CircleTool>());
    QStringList log;
    // Connected after both tools were added, so the toolsChanged emissions from adding them do not
    // appear in the log.
    QObject::connect(&set, &ToolSet::activeToolChanged, [&](Tool *tool) {
        log << QStringLiteral("active:%1").arg(tool ? tool->text() : QStringLiteral("none"));
    });
    QObject::connect(&set, &ToolSet::toolsChanged, [&] { log << QStringLiteral("tools"); });
    QObject::connect(&set, &ToolSet::toolActivationRequested,
                     [&](Tool *tool) { log << QStringLiteral("request:%1").arg(tool->text()); });

    set.setActiveTool(a, nullptr);
    set.setActiveTool(b, nullptr);
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(b->isChecked());
    set.setActiveTool(b, nullptr); // already active: nothing
    // Three calls but two entries: activating the tool that is already active emits nothing.
    EXPECT_EQ(log, QStringList({"active:Line", "active:Circle"}));

    // Triggering only asks; the set does not switch by itself.
    log.clear();
    a->trigger();
    EXPECT_EQ(log, QStringList({"request:Line"}));
    // Whoever receives toolActivationRequested has to call setActiveTool(); until then Circle
    // stays active although Line was triggered.
    EXPECT_EQ(set.activeTool(), b);

    log.clear();
    // Ownership returns to the caller, which keeps b valid for the checks below.
    std::unique_ptr<Tool> taken = set.removeTool(b);
    ASSERT_EQ(taken.get(), b);
    EXPECT_FALSE(b->isChecked());
    // The active tool is cleared before the list change is announced, so a listener to
    // toolsChanged does not find the removed tool still active.
    EXPECT_EQ(log, QStringList({"active:none", "tools"}));
    log.clear();
    // A removed tool is cut off from its former set: triggering it no longer produces a request.
    taken->trigger();
    EXPECT_TRUE(log.isEmpty());
    // Removing a tool the set does not hold returns null and emits nothing.
    EXPECT_EQ(set.removeTool(b), nullptr);
    EXPECT_TRUE(log.isEmpty());

    set.setActiveTool(a, nullptr);
    log.clear();
    // Null is a valid argument and means no active tool: the current one is unchecked and the
    // change is announced once.
    set.setActiveTool(nullptr, nullptr);
    EXPECT_FALSE(a->isChecked());
    EXPECT_EQ(log, QStringList({"active:none"}));
}

namespace {

// Logs its activation calls and the checked state each call finds.
class LoggingTool : public Tool
{
public:
    // The log is borrowed and must outlive the tool. In the initialiser the outer name is the
    // member and the inner one the parameter.
    LoggingTool(const QString &name, QStringList *log)
        : log(log)
    {
        setText(name);
    }
    void activate(Document *document) override
    {
        // The base runs first, so the entry shows the checked state after Tool::activate(); a base
        // that checked the action itself would be noticed.
        Tool::activate(document);
        *log << QStringLiteral("activate:%1 checked=%2").arg(text()).arg(isChecked());
    }
    void deactivate() override
    {
        *log << QStringLiteral("deactivate:%1 checked=%2").arg(text()).arg(isChecked());
        // The base runs last here, so the entry shows the state in which the set made the call,
        // before Tool::deactivate() could alter it.
        Tool::deactivate();
    }
    QStringList *log;
};

} // namespace

// Puts virtual calls and signals into one log, which shows their order relative to each other and
// not just within each kind.
TEST(ToolSets, SwitchingLetsTheOldToolGoBeforeTheNewOneComesAndPlaceholdersNeverEnter)
{
    // Declared before the set so that it is destroyed after it, along with the tools that hold a
    // pointer to it.
    QStringList log;
    ToolSet set(QStringLiteral("General"));
    QObject::connect(&set, &ToolSet::activeToolChanged, [&](Tool *tool) {
        log << QStringLiteral("changed:%1").arg(tool ? tool->text() : QStringLiteral("none"));
    });
    // Connected before the tools are added this time, so each addTool() leaves one "tools" entry.
    QObject::connect(&set, &ToolSet::toolsChanged, [&] { log << QStringLiteral("tools"); });
    Tool *a = set.addTool(std::make_unique<LoggingTool>(QStringLiteral("A"), &log));
    Tool *b = set.addTool(std::make_unique<LoggingTool>(QStringLiteral("B"), &log));
    EXPECT_EQ(log, QStringList({"tools", "tools"}));

    log.clear();
    EXPECT_EQ(set.addTool(std::make_unique<GroupTool>()), nullptr);
    EXPECT_TRUE(log.isEmpty()) << "a placeholder is dropped without a signal";
    // The refused tool leaves no gap or null entry, and the accepted ones stay in the order they
    // were added.
    EXPECT_EQ(set.tools(), QList<Tool *>({a, b}));

    set.setActiveTool(a, nullptr);
    // Drops the entries from activating A, leaving only those of the switch from A to B.
    log.clear();
    set.setActiveTool(b, nullptr);
    // The old tool is still checked while it lets go and unchecked after;
    // the new one is activated before it is checked.
    EXPECT_EQ(log, QStringList({"deactivate:A checked=1", "activate:B checked=0", "changed:B"}));
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(b->isChecked());
}
