/*
 * Exercises the automatic sheet layout from the scene to finished paper: analyse condenses a
 * design into a SceneSummary, views and detailAreas pick what to show, pages groups the views, and
 * build makes sheets with viewports on them. Some tests fill an AutoSheetsDesign with real
 * objects, while others hand-write the summary so that the later stages can be checked against
 * round numbers. build places viewports in the container its callback returns, and viewportsOn
 * reads them back from that same container. Paper positions and sizes are in units of a tenth of a
 * millimetre, so a 297 mm wide sheet is 2970 units wide, whereas paper sizes and margins are set
 * in millimetres.
 */
#include "AutoSheetsFixture.h"

#include "paperwork/autosheets/AutoSheetLayout.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/ConstructionLineObject.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockStarter.h"
#include "scene/data/paperwork/Viewport.h"
#include "tests/scene/data/RigTestFixtures.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using namespace VRO;
using namespace VRO::AutoSheetLayout;
using VRO::test::AutoSheetsDesign;

namespace {

// Makes a summary that holds one object filling the whole bounds. It has no trades, and a single
// object is too few for a detail area, so the number of views depends only on the switches in
// Options. The default heights 0 and 1 put the middle of the design at z 0.5, which the camera
// target in KeysAndReuse relies on.
SceneSummary summaryOf(const QRectF &bounds, double minZ = 0.0, double maxZ = 1.0)
{
    SceneSummary summary;
    summary.empty = false;
    summary.bounds = bounds;
    summary.minZ = minZ;
    summary.maxZ = maxZ;
    summary.objectRects << bounds;
    return summary;
}

// Leaves the overall plan as the one view, so a test can expect exactly one sheet with one
// viewport. The detail area switch keeps its default, which adds nothing for a summary with a
// single object.
Options onlyOverallPlan()
{
    Options options;
    options.isometric = options.frontElevation = options.leftElevation = options.planPerTrade = false;
    return options;
}

QStringList namesOf(const QList<ViewSpec> &list)
{
    QStringList names;
    for (const ViewSpec &view : list)
        names << view.name;
    return names;
}

// Reduces pages to their view counts, so a whole pagination compares as one list: {2, 1, 1} is a
// first page of two views followed by two pages of one.
QList<int> pageSizes(const QList<QList<ViewSpec>> &list)
{
    QList<int> sizes;
    for (const auto &page : list)
        sizes << int(page.size());
    return sizes;
}

// Gives -1 both when the attribute is missing and when it is not a float, so a comparison with a
// real positive value fails cleanly instead of crashing on a null pointer.
double floatAttribute(const DocumentObject *object, const char *name)
{
    auto *attribute = dynamic_cast<AttributeFloat *>(object->attributeByName(QLatin1String(name)));
    return attribute ? attribute->value() : -1.0;
}

// Keeps the order in which the container links its members. Tests index the result as view order,
// so build has to add viewports in the order of the views. Members that are not viewports, such as
// a title block, are skipped.
QList<Viewport *> viewportsOn(AutoSheetsDesign &design, PaperProperties *sheet)
{
    QList<Viewport *> result;
    for (DocumentObject *member : design.containerFor(sheet)->objectsLink().linkedObjects())
        if (auto *viewport = qobject_cast<Viewport *>(member))
            result << viewport;
    return result;
}

// The grid's own figures: a block with no parts takes no room of its own,
// so only the room assumed for a block is kept.
void wearAnEmptyBlock(AutoSheetsDesign &design, PaperProperties &templateSheet)
{
    // The document takes ownership of the layout and the template sheet only links to it. build
    // prefers a template's layout to the standard one, so without this link the standard block
    // would be worn and its real size would change the expected cells.
    templateSheet.titleBlockLayout().setLink(design.doc.addObject(std::make_unique<TitleBlockLayout>()));
}

} // namespace

// Emptiness depends on extent, not on the number of objects. A rectangle of 0 by 0 counts as a
// point, but one of 10 by 0 has a length and is enough to lay out. An object with a parent group
// is not top level and is left out.
TEST(AutoSheetAnalyse, CountsOnlyTopLevelObjectsWithExtent)
{
    struct Case
    {
        const char *name;
        QList<QRectF> rects;
        bool grouped;
        bool empty;
    };
    const QList<Case> cases = {
        {"points only", {QRectF(5, 5, 0, 0), QRectF(9, 1, 0, 0)}, false, true},
        {"a horizontal line of objects", {QRectF(0, 0, 10, 0), QRectF(20, 0, 30, 0)}, false, false},
        {"grouped rectangles", {QRectF(0, 0, 10, 10)}, true, true},
        {"one rectangle", {QRectF(0, 0, 10, 10)}, false, false},
    };
    for (const Case &c : cases) {
        AutoSheetsDesign design;
        SceneGroup *group = nullptr;
        if (c.grouped)
            group = static_cast<SceneGroup *>(design.doc.addObject(std::make_unique<SceneGroup>()));
        for (const QRectF &r : c.rects) {
            RectangleObject *object = design.rect(r);
            // The rectangle stays in the space; the parent link alone takes it out of the count,
            // which is what the grouped case checks.
            if (group)
                object->parentGroupLink().setLink(group);
        }
        const SceneSummary summary = analyse(&design.doc, design.space);
        EXPECT_EQ(summary.empty, c.empty) << c.name;
    }
    // Missing document and space must give an empty summary rather than a crash.
    EXPECT_TRUE(analyse(nullptr, nullptr).empty);
}

// Checks that the bounds are the union of all rectangles and that an object's top is its own z
// plus its extrusion. The second rectangle reaches from x 200 to 210 and starts at y -20, so it
// alone sets the right and top edges.
TEST(AutoSheetAnalyse, BoundsAndHeights)
{
    AutoSheetsDesign design;
    design.rect(QRectF(0, 0, 100, 50));
    RectangleObject *tall = design.rect(QRectF(200, -20, 10, 10));
    tall->setExtrudeHeight(300.0);
    // Repeats the x and y the rectangle already has, so only z changes. Its top is then 40 + 300 =
    // 340, while the flat rectangle at z 0 keeps minZ at 0.
    tall->setLocation({200, -20, 40});
    const SceneSummary summary = analyse(&design.doc, design.space);
    ASSERT_FALSE(summary.empty);
    EXPECT_EQ(summary.objectRects.size(), 2);
    EXPECT_DOUBLE_EQ(summary.bounds.left(), 0.0);
    EXPECT_DOUBLE_EQ(summary.bounds.top(), -20.0);
    EXPECT_DOUBLE_EQ(summary.bounds.right(), 210.0);
    EXPECT_DOUBLE_EQ(summary.minZ, 0.0);
    EXPECT_DOUBLE_EQ(summary.maxZ, 340.0);
}

// Rebuilds the expected summary from each object's own worldBounds and compares it exactly,
// including the order in which objects were added to the space. Without departments, trades come
// from the types of equipment, and plain rectangles and points give none.
TEST(AutoSheetAnalyse, EquipmentStandsUpAndGivesObjectTypeTrades)
{
    // Classes interleaved, so each object's kind is read afresh from the last.
    AutoSheetsDesign design;
    QList<SceneObject *> counted;
    counted << design.rect(QRectF(0, 0, 100, 50));
    RigMemberObject *truss = VRO::testing::makeTruss(&design.doc, QStringLiteral("Square"), 6000, {1000, 0, 2000});
    design.space->addMember(truss);
    counted << truss;
    counted << design.rect(QRectF(-400, 700, 30, 20));
    auto *point = design.doc.addObject<PointObject>();
    design.space->addMember(point);
    counted << point;
    RigMemberObject *pipe = VRO::testing::makePipe(&design.doc, 3000, 50, {0, 3000, 4000});
    design.space->addMember(pipe);
    counted << pipe;
    RigMemberObject *second = VRO::testing::makeTruss(&design.doc, QStringLiteral("Square"), 2000, {0, -900, 100});
    design.space->addMember(second);
    counted << second;
    auto *group = static_cast<SceneGroup *>(design.doc.addObject(std::make_unique<SceneGroup>()));
    // Lies far outside everything else and is not put in counted. If grouped objects were
    // summarised, both the rectangle list and the bounds would differ.
    design.rect(QRectF(9000, 9000, 10, 10))->parentGroupLink().setLink(group);
    RectangleObject *tall = design.rect(QRectF(50, 50, 10, 10));
    tall->setExtrudeHeight(50.0);
    counted << tall;

    const SceneSummary summary = analyse(&design.doc, design.space);
    ASSERT_FALSE(summary.empty);
    QList<QRectF> rects;
    QRectF bounds;
    double highest = 0.0;
    for (SceneObject *object : counted) {
        const QRectF r = object->worldBounds();
        rects << r;
        bounds = bounds.isNull() ? r : bounds.united(r);
        const bool equipment = qobject_cast<RigMemberObject *>(object);
        // The height expected of each kind: the extruded rectangle has its 50, a truss or pipe has
        // no extrusion and takes the shorter side of its plan bounds, at least 1, and anything
        // else is flat. The shorter side stands for the thickness, since the longer one is the
        // length.
        const double extent = object == tall ? 50.0 : equipment ? std::max(1.0, std::min(r.width(), r.height())) : 0.0;
        highest = std::max(highest, object->worldTransform().location.z + extent);
    }
    EXPECT_EQ(summary.objectRects, rects);
    EXPECT_EQ(summary.bounds, bounds);
    EXPECT_DOUBLE_EQ(summary.minZ, 0.0);
    EXPECT_DOUBLE_EQ(summary.maxZ, highest);
    EXPECT_GT(summary.maxZ, 4000.0) << "the pipe's height counts";
    EXPECT_FALSE(summary.tradesAreDepartments);
    QStringList trades;
    for (const Trade &trade : summary.trades)
        trades << QStringLiteral("%1 %2").arg(trade.name).arg(trade.count);
    // Larger trades come first. Both trusses fall into one trade although other objects were added
    // between them.
    EXPECT_EQ(trades, (QStringList{"Box Truss 2", "Scaffold Pipe 1"}));
}

// A split into trades needs at least two departments, since a plan of the only one would repeat
// the overall plan. Trades are sorted by object count, largest first, and cut at eight: with
// departments of 1 to 12 objects, those with 1 to 4 drop out.
TEST(AutoSheetAnalyse, TradesFromDepartments)
{
    struct Case
    {
        const char *name;
        QList<int> objectsPerDepartment;
        QList<int> expectedCounts;
    };
    const QList<Case> cases = {
        {"one department gives no trades", {3}, {}},
        {"two departments, largest first", {1, 4}, {4, 1}},
        {"twelve departments keep the eight largest", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {12, 11, 10, 9, 8, 7, 6, 5}},
    };
    for (const Case &c : cases) {
        AutoSheetsDesign design;
        for (int d = 0; d < c.objectsPerDepartment.size(); ++d) {
            DocumentObject *department = design.department(QStringLiteral("Dept %1").arg(d));
            for (int i = 0; i < c.objectsPerDepartment.at(d); ++i)
                design.rect(QRectF(i * 20, d * 20, 10, 10), department);
        }
        design.rect(QRectF(-50, -50, 5, 5)); // no department: counted, never a trade
        const SceneSummary summary = analyse(&design.doc, design.space);
        QList<int> counts;
        for (const Trade &trade : summary.trades)
            counts << trade.count;
        EXPECT_EQ(counts, c.expectedCounts) << c.name;
        // Holds even for one department, where the trade list is empty: the flag tells that
        // departments are in use, not that any trade was found.
        EXPECT_TRUE(summary.tradesAreDepartments) << c.name;
    }
}

// Covers the limits on detail areas: a minimum number of objects, at most six areas, and no area
// that would just show the whole design again.
TEST(AutoSheetDetails, ClusterRules)
{
    // Three tight groups of objects far apart in a wide design.
    const auto clusteredSummary = [](int perCluster, int clusters) {
        SceneSummary summary;
        summary.empty = false;
        for (int k = 0; k < clusters; ++k)
            for (int i = 0; i < perCluster; ++i) {
                // Lays a cluster out in rows of five with a pitch of 4, so five objects span only
                // 18 units while clusters start 1000 apart. At size 12 over a width of 3000 a cell
                // is 250 wide, which keeps the clusters in separate cells with empty ones between
                // them.
                const QRectF r(k * 1000 + (i % 5) * 4, (i / 5) * 4, 2, 2);
                summary.objectRects << r;
                summary.bounds = summary.bounds.isNull() ? r : summary.bounds.united(r);
            }
        // Widens the bounds beyond the objects, so that one tight cluster does not fill the whole
        // design and get rejected for that reason.
        summary.bounds = summary.bounds.united(QRectF(0, 0, 3000, 1000));
        return summary;
    };
    struct Case
    {
        const char *name;
        int perCluster;
        int clusters;
        int size;
        int expected;
    };
    const QList<Case> cases = {
        {"three clusters of five", 5, 3, 12, 3},
        {"clusters of two are too small", 2, 3, 12, 0},
        {"at most six areas", 4, 8, 40, 6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(detailAreas(clusteredSummary(c.perCluster, c.clusters), c.size).size(), c.expected) << c.name;

    // The minimum cluster size grows with the design: 2 % of 200 objects is 4.
    SceneSummary many = clusteredSummary(3, 1);
    for (int i = 0; i < 197; ++i) {
        // The last column ends at 2841 and the last row at 901, inside the 3000 by 1000 bounds
        // already set, so bounds need no update. The three objects near the origin remain a
        // separate group, one short of the minimum of 4.
        const QRectF r(500 + (i % 40) * 60, 500 + (i / 40) * 100, 1, 1);
        many.objectRects << r;
    }
    ASSERT_EQ(many.objectRects.size(), 200);
    for (const DetailArea &area : detailAreas(many, 12))
        EXPECT_GE(area.count, 4);

    // One cluster covering the whole design is never proposed.
    SceneSummary dense = summaryOf(QRectF(0, 0, 10, 10));
    // The union of the three rectangles is exactly the 10 by 10 bounds, so an area around them
    // would equal the overall plan.
    dense.objectRects = {QRectF(0, 0, 4, 4), QRectF(5, 5, 5, 5), QRectF(2, 2, 3, 3)};
    EXPECT_TRUE(detailAreas(dense, 2).isEmpty());
    EXPECT_TRUE(detailAreas(SceneSummary(), 12).isEmpty());
}

// Checks that an area's rectangle is the exact outline of its objects, without padding and without
// snapping to cells, and that areas are sorted by object count.
TEST(AutoSheetDetails, AreasOutlineTheirClustersLargestFirst)
{
    SceneSummary summary = summaryOf(QRectF(0, 0, 3000, 1000));
    summary.objectRects.clear();
    // Adds a 4 by 4 object centred on each crossing of xs and ys, and returns their union as the
    // expected area. It appends to the shared summary, so the order of the calls is also the order
    // of the objects.
    const auto grid = [&](const QList<double> &xs, const QList<double> &ys) {
        QRectF outline;
        for (double y : ys)
            for (double x : xs) {
                const QRectF r(x - 2, y - 2, 4, 4);
                summary.objectRects << r;
                outline = outline.isNull() ? r : outline.united(r);
            }
        return outline;
    };
    // At size 12 the cells are 250 wide: the second cluster spans four cells
    // that join through their corners; lone objects are too few for an area.
    const QRectF first = grid({100, 110, 120}, {100, 110});
    summary.objectRects << QRectF(1498, 898, 4, 4);
    // The cell borders at x 1000 and y 250 run through this cluster and split its nine objects
    // into groups of 4, 2, 2 and 1. Unless neighbouring cells are joined, the count of 9 and the
    // outline from 978, 228 to 1012, 262 cannot come out.
    const QRectF crossing = grid({980, 995, 1010}, {230, 245, 260});
    const QRectF last = grid({2100, 2110, 2120}, {600, 610});
    summary.objectRects << QRectF(2898, 98, 4, 4) << QRectF(498, 798, 4, 4);

    QList<std::pair<QRectF, int>> areas;
    for (const DetailArea &area : detailAreas(summary, 12))
        areas.append({area.rect, area.count});
    // Equal counts keep the order their first cells come in.
    EXPECT_EQ(areas, (QList<std::pair<QRectF, int>>{{crossing, 9}, {first, 6}, {last, 6}}));
}

// A size outside 2 to 64 must act like the nearest limit, so each odd size is compared with the
// limit itself instead of with fixed rectangles. Without the lower limit, zero or negative sizes
// would give no usable cell width.
TEST(AutoSheetDetails, SizeIsClamped)
{
    SceneSummary summary = summaryOf(QRectF(0, 0, 6400, 100));
    summary.objectRects.clear();
    // Puts three objects at the start of each 100 unit stretch of a 6400 wide design. At size 64 a
    // cell is exactly 100 wide, so a finer grid than the limit would divide the design
    // differently.
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 3; ++j)
            summary.objectRects << QRectF(i * 100 + j * 3, 0, 2, 2);
    const struct
    {
        int size;
        int same;
    } cases[] = {{100, 64}, {1, 2}, {-5, 2}};
    for (const auto &c : cases) {
        const QList<DetailArea> a = detailAreas(summary, c.size);
        const QList<DetailArea> b = detailAreas(summary, c.same);
        ASSERT_EQ(a.size(), b.size()) << c.size;
        for (int i = 0; i < a.size(); ++i)
            EXPECT_EQ(a.at(i).rect, b.at(i).rect) << c.size;
    }
}

// Fixes the order of views, which later stages rely on: the plan, the isometric, the two
// elevations, then one plan per trade in the order of the summary.
TEST(AutoSheetViews, ChoicesGiveViewsInOrder)
{
    SceneSummary summary = summaryOf(QRectF(0, 0, 10000, 4000));
    summary.tradesAreDepartments = true;
    summary.trades = {Trade{UniqueId(), QStringLiteral("Sound"), 5},
                      Trade{UniqueId(), QStringLiteral("Video"), 2}};
    const QList<ViewSpec> all = views(summary, Options());
    EXPECT_EQ(namesOf(all), (QStringList{"Overall Plan", "Isometric", "Front Elevation", "Left Elevation",
                                         "Sound Plan", "Video Plan"}));
    // The default page mode gives each view its own page, hence six pages for six views.
    EXPECT_EQ(pages(all, Options()).size(), 6);
    // Padding: 5 % of the longer side plus 1 on every side.
    EXPECT_EQ(all.first().region, QRectF(-501, -501, 11002, 5002));
    EXPECT_TRUE(all.first().usesPlanScale);
    EXPECT_EQ(all.at(1).kind, 1);
    // The pitch of a true isometric view, at which the three axes are foreshortened equally.
    EXPECT_DOUBLE_EQ(all.at(1).pitch, -35.264);
    EXPECT_DOUBLE_EQ(all.at(3).yaw, -90.0);

    // A trade plan hides exactly the other trades, by department.
    const ViewSpec &sound = all.at(4);
    EXPECT_TRUE(sound.objectTypeVisibility.isEmpty());
    // The string lists only what to hide: the Sound plan names the Video department with 0 and
    // leaves its own out, so objects without a department stay visible.
    EXPECT_EQ(sound.departmentVisibility,
              QStringLiteral("{\"%1\":0}").arg(summary.trades.at(1).id.toString()));

    Options excluded;
    // Trades are excluded by id, not by name. This relies on two default-made UniqueIds being
    // different; with equal ids both trade plans would go and the count would be 4 instead of 5.
    excluded.excludedTrades.insert(summary.trades.at(0).id);
    EXPECT_EQ(namesOf(views(summary, excluded)).last(), QStringLiteral("Video Plan"));
    EXPECT_EQ(viewCount(summary, excluded), 5);
    EXPECT_EQ(viewCount(SceneSummary(), Options()), 0);

    summary.tradesAreDepartments = false;
    const ViewSpec byType = views(summary, Options()).at(5);
    EXPECT_TRUE(byType.departmentVisibility.isEmpty());
    EXPECT_FALSE(byType.objectTypeVisibility.isEmpty());
}

// Mode 0 gives each view a page, mode 1 fills pages up to viewsPerSheet, and mode 2 puts the
// overall plan and the isometric together on the first page and every other view on its own. An
// unknown mode gives no pages at all.
TEST(AutoSheetViews, Pagination)
{
    const SceneSummary summary = summaryOf(QRectF(0, 0, 100, 100));
    struct Case
    {
        const char *name;
        int pageMode;
        int perSheet;
        bool overall;
        bool iso;
        int otherViews; // front and left, then more via packed counts
        QList<int> expected;
    };
    const QList<Case> cases = {
        {"one per view", 0, 4, true, true, 2, {1, 1, 1, 1}},
        {"packed in fours", 1, 4, true, true, 2, {4}},
        {"packed, zero counts as one", 1, 0, true, true, 0, {1, 1}},
        {"overview with both", 2, 4, true, true, 2, {2, 1, 1}},
        {"overview with isometric alone", 2, 4, false, true, 2, {1, 1, 1}},
        {"no overview views", 2, 4, false, false, 2, {1, 1}},
        {"unknown mode", 7, 4, true, true, 2, {}},
    };
    for (const Case &c : cases) {
        Options options;
        options.pageMode = c.pageMode;
        options.viewsPerSheet = c.perSheet;
        options.overallPlan = c.overall;
        options.isometric = c.iso;
        options.frontElevation = options.leftElevation = c.otherViews > 0;
        EXPECT_EQ(pageSizes(pages(views(summary, options), options)), c.expected) << c.name;
    }
    // Nine views packed four to a sheet.
    QList<ViewSpec> nine(9);
    Options packed;
    packed.pageMode = 1;
    // viewsPerSheet is not set here, so the result also fixes its default at four.
    EXPECT_EQ(pageSizes(pages(nine, packed)), (QList<int>{4, 4, 1}));
    // An empty design in overview mode still gives one page without views.
    Options overview;
    overview.pageMode = 2;
    EXPECT_EQ(pageSizes(pages(views(SceneSummary(), overview), overview)), (QList<int>{0}));
    EXPECT_EQ(sheetCount(SceneSummary(), Options()), 0);
}

// A fitted scale is rounded up to the next step of the series, never to the nearest, because a
// smaller denominator would make the view larger than its cell: 11.0 gives 15. Exact steps stay as
// they are, and nothing goes below 1, so a small design is not enlarged.
TEST(AutoSheetBuild, FittedScaleSeries)
{
    const struct
    {
        double f;
        double scale;
    } cases[] = {{0.3, 1}, {1.0, 1}, {1.2, 2}, {3.97, 5}, {11.0, 15}, {12.6, 15}, {15.0, 15},
                 {16.0, 20}, {100.0, 100}, {100.5, 125}, {130.0, 150}, {760.0, 1000}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(fittedScale(c.f * 10.0, 1.0, 10.0, 10.0), c.scale) << c.f;
}

// The 10000 by 4000 design is padded to 11002 by 5002. The cell is 2770 by 1434, so the ratios are
// 3.97 and 3.49; the larger one rounds up to scale 5, giving a viewport of 2200.4 by 1000.4. A
// fixed plan scale skips the fitting, and at 1 the viewport is cut to the cell.
TEST(AutoSheetBuild, PlanViewOnLandscapeA4)
{
    struct Case
    {
        const char *name;
        double planScale;
        double width;
        double height;
        double scale;
    };
    const QList<Case> cases = {
        {"fitted", 0.0, 2200.4, 1000.4, 5.0},
        {"plan scale 20", 20.0, 550.1, 250.1, 20.0},
        {"plan scale 1 is cut to the cell", 1.0, 2770.0, 1434.0, 1.0},
    };
    for (const Case &c : cases) {
        AutoSheetsDesign design;
        PaperProperties templateSheet;
        templateSheet.setPaperSize(PaperProperties::A4);
        templateSheet.setOrientation(PaperProperties::Landscape);
        templateSheet.setMargins(10, 10, 10, 10);
        wearAnEmptyBlock(design, templateSheet);
        Options options = onlyOverallPlan();
        options.planScale = c.planScale;
        const QList<BuiltPage> built =
            build(&design.doc, summaryOf(QRectF(0, 0, 10000, 4000)), options, &templateSheet,
                  [&design](PaperProperties *sheet) { return design.containerFor(sheet); }, {});
        ASSERT_EQ(built.size(), 1) << c.name;
        EXPECT_FALSE(built.first().reused);
        PaperProperties *sheet = built.first().sheet;
        EXPECT_EQ(sheet->label(), QStringLiteral("Overall Plan"));
        EXPECT_EQ(sheet->paperSize(), int(PaperProperties::A4));
        EXPECT_EQ(sheet->orientation(), int(PaperProperties::Landscape));
        const QList<Viewport *> viewports = viewportsOn(design, sheet);
        ASSERT_EQ(viewports.size(), 1) << c.name;
        Viewport *viewport = viewports.first();
        EXPECT_NEAR(viewport->width(), c.width, 1e-6) << c.name;
        EXPECT_NEAR(viewport->height(), c.height, 1e-6) << c.name;
        EXPECT_DOUBLE_EQ(viewport->sourceScale(), c.scale) << c.name;
        // The middle of the cell and not of the paper: 2970 / 2 across, and 100 of margin plus
        // half of 1434 down. The centre stays put even when the viewport is smaller than the cell
        // or cut to it.
        EXPECT_EQ(viewport->location(), glm::dvec3(1485, 817, 0)) << c.name;
        EXPECT_EQ(viewport->sourceKind(), QStringLiteral("2d"));
        EXPECT_EQ(viewport->sourceCenter(), glm::dvec3(5000, 2000, 0));
        EXPECT_EQ(viewport->label(), QStringLiteral("Overall Plan"));
        // At 254 dots per inch a millimetre is exactly 10 units, which ties the viewport's
        // resolution to the paper units used here.
        EXPECT_DOUBLE_EQ(floatAttribute(viewport, "DPI"), 254.0);
    }
}

// Checks how each choice of title block space changes the one cell. On A4 landscape the printable
// area is 2770 by 1900, and 70 units below the view are kept free in every case, leaving 1830. The
// right column narrows the cell to 1730, the bottom band lowers it to 1434, and choice 3 takes
// nothing.
TEST(AutoSheetBuild, TitleBlockSpaceAndGrid)
{
    struct Case
    {
        const char *name;
        double paperW;
        double paperH;
        int space;
        int views;
        QList<QPointF> centres; // viewport locations in view order
    };
    // A custom 140 x 100 mm sheet keeps no title block space: its one cell
    // is the printable area.
    const QList<Case> cases = {
        {"small custom sheet, corner ignored", 140, 100, 0, 1, {QPointF(700, 100 + (800 - 70) / 2.0)}},
        {"A4 landscape, right column", 297, 210, 1, 1, {QPointF(100 + 1730 / 2.0, 100 + 1830 / 2.0)}},
        {"A4 landscape, bottom band", 297, 210, 2, 1, {QPointF(1485, 100 + 1434 / 2.0)}},
        {"A4 landscape, none", 297, 210, 3, 1, {QPointF(1485, 100 + 1830 / 2.0)}},
    };
    for (const Case &c : cases) {
        AutoSheetsDesign design;
        PaperProperties templateSheet;
        templateSheet.setPaperSize(PaperProperties::Custom);
        templateSheet.setCustomSize(c.paperW, c.paperH);
        templateSheet.setMargins(10, 10, 10, 10);
        wearAnEmptyBlock(design, templateSheet);
        Options options = onlyOverallPlan();
        options.titleBlockSpace = c.space;
        const QList<BuiltPage> built =
            build(&design.doc, summaryOf(QRectF(0, 0, 1000, 1000)), options, &templateSheet,
                  [&design](PaperProperties *sheet) { return design.containerFor(sheet); }, {});
        ASSERT_EQ(built.size(), 1) << c.name;
        const QList<Viewport *> viewports = viewportsOn(design, built.first().sheet);
        ASSERT_EQ(viewports.size(), c.centres.size()) << c.name;
        for (int i = 0; i < viewports.size(); ++i) {
            EXPECT_NEAR(viewports.at(i)->location().x, c.centres.at(i).x(), 1e-9) << c.name;
            EXPECT_NEAR(viewports.at(i)->location().y, c.centres.at(i).y(), 1e-9) << c.name;
        }
    }
}

// A sheet made with room kept for its title block wears one: the template
// sheet's layout, else the project's default, else the standard one; one
// made with no room kept wears none.
TEST(AutoSheetBuild, SheetsWithTitleBlockRoomWearATitleBlock)
{
    const struct
    {
        const char *name;
        int space;
        bool templateLayout;
        bool worn;
    } cases[] = {
        {"corner, no layout anywhere", 0, false, true},
        {"corner, the template sheet's layout", 0, true, true},
        {"right column", 1, false, true},
        {"bottom band", 2, false, true},
        {"none", 3, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AutoSheetsDesign design;
        PaperProperties templateSheet;
        templateSheet.setPaperSize(PaperProperties::Custom);
        templateSheet.setCustomSize(594, 420);
        templateSheet.setMargins(10, 10, 10, 10);
        TitleBlockLayout *chosen = nullptr;
        if (c.templateLayout) {
            chosen = static_cast<TitleBlockLayout *>(design.doc.addObject(std::make_unique<TitleBlockLayout>()));
            templateSheet.titleBlockLayout().setLink(chosen);
        }
        Options options = onlyOverallPlan();
        options.titleBlockSpace = c.space;
        const QList<BuiltPage> built =
            build(&design.doc, summaryOf(QRectF(0, 0, 200000, 150000)), options, &templateSheet,
                  [&design](PaperProperties *sheet) { return design.containerFor(sheet); }, {});
        ASSERT_EQ(built.size(), 1);
        PaperProperties *sheet = built.first().sheet;
        TitleBlockInstance *block = sheetTitleBlock(&design.doc, sheet);
        EXPECT_EQ(block != nullptr, c.worn);
        if (!c.worn)
            continue;
        ASSERT_NE(block, nullptr);
        if (chosen) {
            // A layout chosen on the template sheet is taken over as the same object, not as a
            // copy. It has no parts, so the position checks below are skipped for it.
            EXPECT_EQ(sheet->titleBlockLayout().linkedObject(), chosen);
            continue;
        }
        EXPECT_EQ(sheet->titleBlockLayout().linkedObject(), TitleBlockStarter::find(&design.doc));
        // The standard block lies on the paper, along its bottom edge.
        const QRectF bounds = block->worldBounds();
        EXPECT_FALSE(bounds.isEmpty());
        // The paper is 594 by 420 mm, or 5940 by 4200 units. One unit of slack on each side allows
        // for edges that lie exactly on the border.
        EXPECT_TRUE(QRectF(0, 0, 5940, 4200).adjusted(-1, -1, 1, 1).contains(bounds)) << bounds.x() << " "
                                                                                        << bounds.y();
        // y grows downwards on paper, so a centre beyond half the height of 4200 lies in the lower
        // half.
        EXPECT_GT(bounds.center().y(), 2100.0);
    }
}

// The views keep clear of the title block the sheet wears, not only of the
// smaller block the grid assumes: the standard block runs along the whole
// bottom edge with its column of rows at the right.
TEST(AutoSheetBuild, ViewsKeepClearOfTheWornTitleBlock)
{
    const struct
    {
        const char *name;
        int space;
        bool isometric;
        double paperW;
        double paperH;
    } cases[] = {
        {"A2 corner, a plan", 0, false, 594, 420},
        {"A2 corner, a plan and an isometric", 0, true, 594, 420},
        {"A2 right column", 1, true, 594, 420},
        {"A2 bottom band", 2, true, 594, 420},
        {"A3 corner", 0, true, 420, 297},
        {"A4 corner", 0, false, 297, 210},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AutoSheetsDesign design;
        PaperProperties templateSheet;
        templateSheet.setPaperSize(PaperProperties::Custom);
        templateSheet.setCustomSize(c.paperW, c.paperH);
        templateSheet.setMargins(10, 10, 10, 10);
        Options options = onlyOverallPlan();
        options.isometric = c.isometric;
        // Packs the views, so the plan and the isometric share a sheet and both have to avoid the
        // same block.
        options.pageMode = 1;
        options.titleBlockSpace = c.space;
        const QList<BuiltPage> built =
            build(&design.doc, summaryOf(QRectF(0, 0, 20000, 8000), 0, 6000), options, &templateSheet,
                  [&design](PaperProperties *sheet) { return design.containerFor(sheet); }, {});
        ASSERT_FALSE(built.isEmpty());
        for (const BuiltPage &page : built) {
            const TitleBlockInstance *block = sheetTitleBlock(&design.doc, page.sheet);
            ASSERT_NE(block, nullptr);
            const QRectF room = block->worldBounds();
            ASSERT_FALSE(room.isEmpty());
            const QList<Viewport *> viewports = viewportsOn(design, page.sheet);
            ASSERT_FALSE(viewports.isEmpty());
            for (const Viewport *viewport : viewports) {
                // A viewport's location is its centre, so half the size is taken off to get the
                // corner.
                const QRectF frame(viewport->location().x - viewport->width() / 2,
                                   viewport->location().y - viewport->height() / 2, viewport->width(),
                                   viewport->height());
                // QRectF does not count shared edges as an intersection, so a view may touch the
                // block but not overlap it.
                EXPECT_FALSE(frame.intersects(room))
                    << viewport->label().toStdString() << " frame " << frame.x() << "," << frame.y() << " "
                    << frame.width() << "x" << frame.height() << " block " << room.x() << "," << room.y() << " "
                    << room.width() << "x" << room.height();
            }
        }
    }
}

// A last row with fewer views than columns is centred under the full rows. Five views in three
// columns leave two for the second row, each moved right by half a pitch.
TEST(AutoSheetBuild, LastRowIsCentred)
{
    AutoSheetsDesign design;
    PaperProperties templateSheet;
    templateSheet.setPaperSize(PaperProperties::Custom);
    templateSheet.setCustomSize(340, 220); // printable 3200 x 2000 su, no title block space
    templateSheet.setMargins(10, 10, 10, 10);
    Options options;
    options.pageMode = 1;
    options.viewsPerSheet = 5;
    options.titleBlockSpace = 3;
    options.detailAreas = false;
    options.planPerTrade = false;
    // Five views: the plan, three 3D views and one trade-less extra plan.
    SceneSummary summary = summaryOf(QRectF(0, 0, 1000, 1000), 0, 1000);
    summary.trades = {Trade{UniqueId(), QStringLiteral("A"), 2}, Trade{UniqueId(), QStringLiteral("B"), 1}};
    options.planPerTrade = true;
    // Leaves trade A's plan as the fifth view; with B's as well there would be six, which would
    // spill onto a second sheet.
    options.excludedTrades.insert(summary.trades.at(1).id);
    const QList<BuiltPage> built =
        build(&design.doc, summary, options, &templateSheet,
              [&design](PaperProperties *sheet) { return design.containerFor(sheet); }, {});
    ASSERT_EQ(built.size(), 1);
    const QList<Viewport *> viewports = viewportsOn(design, built.first().sheet);
    ASSERT_EQ(viewports.size(), 5);
    // Three columns win for square views on this sheet: cells of
    // (3200 - 120) / 3 wide; the second row holds two, shifted half a pitch.
    const double cw = (3200.0 - 120.0) / 3.0;
    const double pitch = cw + 60.0;
    // The left margin plus half a cell. A cell is 1026.67 wide and the pitch 1086.67, so the first
    // row has centres at 613.33, 1700 and 2786.67, and the second at 1156.67 and 2243.33, evenly
    // about the paper's middle at 1700.
    const double firstRowX = 100 + cw / 2.0;
    EXPECT_NEAR(viewports.at(0)->location().x, firstRowX, 1e-6);
    EXPECT_NEAR(viewports.at(2)->location().x, firstRowX + 2 * pitch, 1e-6);
    EXPECT_NEAR(viewports.at(3)->location().x, firstRowX + pitch / 2.0, 1e-6);
    EXPECT_NEAR(viewports.at(4)->location().x, firstRowX + pitch / 2.0 + pitch, 1e-6);
    EXPECT_GT(viewports.at(3)->location().y, viewports.at(0)->location().y);
    // A packed sheet is named by number, while a sheet with a single view takes that view's name.
    EXPECT_EQ(built.first().sheet->label(), QStringLiteral("Views 1"));
}

// A page's key depends on what goes into it: the same summary and options give the same key, and
// another paper size gives a different one. Equal keys alone reuse nothing; only the last callback
// can hand back an earlier sheet, and without it the second build makes new ones.
TEST(AutoSheetBuild, KeysAndReuse)
{
    AutoSheetsDesign design;
    const SceneSummary summary = summaryOf(QRectF(0, 0, 1000, 500));
    const auto containers = [&design](PaperProperties *sheet) { return design.containerFor(sheet); };
    const QList<BuiltPage> first = build(&design.doc, summary, Options(), nullptr, containers, {});
    const QList<BuiltPage> second = build(&design.doc, summary, Options(), nullptr, containers, {});
    ASSERT_EQ(first.size(), 4);
    ASSERT_EQ(second.size(), 4);
    Options otherPaper;
    otherPaper.paperSize = PaperProperties::A3;
    const QList<BuiltPage> third = build(&design.doc, summary, otherPaper, nullptr, containers, {});
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(first.at(i).key, second.at(i).key);
        EXPECT_NE(first.at(i).key, third.at(i).key);
        EXPECT_NE(first.at(i).sheet, second.at(i).sheet);
        EXPECT_EQ(third.at(i).sheet->paperSize(), int(PaperProperties::A3));
    }

    // A reused sheet is kept untouched and gets no new viewports.
    const size_t before = design.doc.objects().size();
    const QList<BuiltPage> reused = build(&design.doc, summary, Options(), nullptr, containers,
                                          [&first](int index, const QString &key) -> PaperProperties * {
                                              // Returning a sheet tells build to keep it for this
                                              // page, while null asks for a new one. The key
                                              // comparison keeps a sheet with other contents from
                                              // being taken just because its index matches.
                                              return first.at(index).key == key ? first.at(index).sheet : nullptr;
                                          });
    ASSERT_EQ(reused.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(reused.at(i).reused);
        EXPECT_EQ(reused.at(i).sheet, first.at(i).sheet);
    }
    EXPECT_EQ(design.doc.objects().size(), before);

    // A 3D view frames the design's box and looks at its centre.
    const QList<Viewport *> iso = viewportsOn(design, first.at(1).sheet);
    ASSERT_EQ(iso.size(), 1);
    EXPECT_EQ(iso.first()->sourceKind(), QStringLiteral("3d"));
    auto *target = dynamic_cast<AttributeVector *>(iso.first()->attributeByName(QStringLiteral("CameraTarget")));
    ASSERT_NE(target, nullptr);
    // The middle of the box in all three axes: half of 1000, half of 500, and half of the default
    // height of 1.
    EXPECT_EQ(target->value(), glm::dvec3(500, 250, 0.5));

    // Without a container callback nothing is made.
    EXPECT_TRUE(build(&design.doc, summary, Options(), nullptr, {}, {}).isEmpty());
    EXPECT_EQ(design.doc.objects().size(), before);
}

// A venue drawing's construction lines run without end from points that may
// lie kilometres away, and a symbol reaches past its insertion point: the
// summary, and so every view's scale, takes the extent of what has one.
TEST(AutoSheetAnalyse, TakesTheExtentOfWhatHasOne)
{
    struct Case
    {
        const char *name;
        bool room;
        bool constructionLines;
        bool symbol;
        QRectF bounds; // empty: nothing to lay out
    };
    const Case cases[] = {
        {"a room with construction lines 3 km away", true, true, false, QRectF(0, 0, 100000, 60000)},
        {"a symbol drawn past the room's edge", true, false, true, QRectF(0, 0, 115000, 60000)},
        {"construction lines alone", false, true, false, QRectF()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AutoSheetsDesign design;
        if (c.room)
            design.rect(QRectF(0, 0, 100000, 60000));
        // Adds one line of each kind, since neither setting of infinite may affect the bounds. The
        // two base points lie on opposite sides in y, 3 km out.
        if (c.constructionLines)
            for (const bool infinite : {true, false}) {
                auto line = std::make_unique<ConstructionLineObject>();
                line->setLocation({30000000.0, infinite ? -30000000.0 : 30000000.0, 0});
                line->setDirection({0.6, 0.8, 0});
                line->setInfinite(infinite);
                // The space is given the pointer before the document takes the object over,
                // because the unique_ptr is null after the move. The actor below follows the same
                // order.
                design.space->addMember(line.get());
                design.doc.addObject(std::move(line));
            }
        if (c.symbol) {
            // A 3 m wide symbol whose insertion point is its left edge, placed 1.5 m inside the room's right wall.
            auto *asset = static_cast<Asset *>(design.doc.addObject(std::make_unique<Asset>()));
            auto part = std::make_unique<RectangleObject>();
            part->setLocation({0, 0, 0});
            part->setCorner2({30000, 10000, 0});
            part->parentAssetLink().setLink(asset);
            // The part belongs to the asset and is never added to the space, so it can reach the
            // summary only through the actor that shows it.
            asset->childObjects().addLink(design.doc.addObject(std::move(part)));
            auto actor = std::make_unique<Actor>();
            actor->assetDef().setLink(asset);
            // The symbol spans x from 85000 to 85000 + 30000 = 115000, past the room's edge at
            // 100000. Taking only the insertion point would leave the bounds at 100000. In y it
            // runs from 20000 to 30000, inside the room, so the height stays 60000.
            actor->setLocation({85000, 20000, 0});
            design.space->addMember(actor.get());
            design.doc.addObject(std::move(actor));
        }
        const SceneSummary summary = analyse(&design.doc, design.space);
        EXPECT_EQ(summary.empty, c.bounds.isNull());
        if (c.bounds.isNull())
            continue;
        // The bounds every view's scale is fitted to.
        EXPECT_EQ(summary.bounds, c.bounds);
    }
}
