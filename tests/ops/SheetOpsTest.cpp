/*
 * Checks the making of sheets, their drawing spaces and title blocks, and the placing of viewports
 * and other items on them. A sheet's content lives in a container that sheetContainer() finds or
 * makes, and viewports, title block and items are members of it. A viewport request carries a crop
 * outline in design units and a scale; dividing one by the other gives its size on the paper.
 * Placement then works in sheet units, with y growing downwards and an A3 sheet measuring 4200 by
 * 2970. Operations make an undo step of their own, or join the caller's transaction when one is
 * open.
 */
#include "ops/SheetOps.h"
#include "ops/SheetRoom.h"

#include "ops/DrawingOps.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockStarter.h"
#include "scene/data/paperwork/Viewport.h"

#include "tests/ops/OpsTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <limits>
#include <optional>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Has a case of its own because comparisons such as scale <= 0 are false for NaN, so a plain range
// check lets it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class SheetOpsTest : public OpsTest
{
protected:
    // Compares exact type names, so a derived type is not counted under its base.
    int countOf(const QString &type) const
    {
        int n = 0;
        for (const auto &object : doc.objects())
            n += object->typeName() == type ? 1 : 0;
        return n;
    }

    // Adds the bare object without Ops::addSheet(), so the sheet has no space yet. Tests use it to
    // see that space being made on demand.
    PaperProperties *makeSheet()
    {
        PaperProperties *sheet = nullptr;
        setUpStep([&] { sheet = doc.addObject<PaperProperties>(); });
        return sheet;
    }
};

// Distinct corners of the single loop of a crop outline.
QList<QPointF> loopCorners(const QPainterPath &path)
{
    const QList<QPolygonF> loops = path.toSubpathPolygons();
    // Several loops, or none, give an empty list, so a split outline shows up as 0 corners in the
    // caller's comparison.
    if (loops.size() != 1)
        return {};
    QPolygonF loop = loops.front();
    // A closed subpath repeats its first point at the end: a rectangle comes as five points for
    // four corners.
    if (loop.size() > 1 && loop.front() == loop.back())
        loop.removeLast();
    return QList<QPointF>(loop.begin(), loop.end());
}

} // namespace

TEST_F(SheetOpsTest, SheetsAreNumberedOrNamedAndGetTheirSpace)
{
    UniqueId firstId, secondId, namedId;
    // An empty name asks for a numbered label, and the number goes up with the second sheet.
    expectStep("Add Sheet", [&] { firstId = Ops::addSheet(&doc, QString())->id(); });
    expectStep("Add Sheet", [&] { secondId = Ops::addSheet(&doc, QString())->id(); });
    expectStep("Add Sheet", [&] { namedId = Ops::addSheet(&doc, QStringLiteral("Rigging"))->id(); });
    const struct
    {
        UniqueId id;
        const char *label;
    } expected[] = {{firstId, "Sheet 1"}, {secondId, "Sheet 2"}, {namedId, "Rigging"}};
    for (const auto &e : expected) {
        auto *sheet = byId<PaperProperties>(e.id);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->label(), QString::fromUtf8(e.label));
        // Passing false looks the space up without making one, so finding it proves that
        // addSheet() made it.
        auto *space = qobject_cast<GeneralSceneDescription *>(Ops::sheetContainer(&doc, sheet, false));
        ASSERT_NE(space, nullptr);
        EXPECT_EQ(space->label(), sheet->label()) << "the space takes the sheet's name";
        EXPECT_EQ(sheetTitleBlock(&doc, sheet), nullptr) << "no default layout, no title block";
    }
    EXPECT_EQ(countOf("GeneralSceneDescription"), 3);
    EXPECT_EQ(Ops::addSheet(nullptr, QString()), nullptr);
}

TEST_F(SheetOpsTest, ProjectDefaultLayoutGivesNewSheetsATitleBlock)
{
    UniqueId layoutId;
    setUpStep([&] {
        auto *layout = doc.addObject<TitleBlockLayout>();
        // The project's default is the source from which addSheet() should take the layout for the
        // new sheet.
        doc.addObject<ProjectInfo>()->defaultTitleBlockLayout().setLink(layout);
        layoutId = layout->id();
    });
    UniqueId sheetId;
    expectStep("Add Sheet", [&] { sheetId = Ops::addSheet(&doc, QString())->id(); });
    auto *sheet = byId<PaperProperties>(sheetId);
    EXPECT_EQ(sheet->titleBlockLayout().linkedId(), layoutId);
    TitleBlockInstance *instance = sheetTitleBlock(&doc, sheet);
    ASSERT_NE(instance, nullptr);
    // Being linked to the sheet is not enough: the instance must also be a member of the sheet's
    // space, like its other content.
    EXPECT_TRUE(Ops::sheetContainer(&doc, sheet, false)->containsMember(instance));
}

TEST_F(SheetOpsTest, AProjectDefaultThatIsNoLayoutGivesNoTitleBlock)
{
    // A damaged file can leave the project's default pointing at any object.
    setUpStep([&] {
        doc.addObject<ProjectInfo>()->defaultTitleBlockLayout().setLink(doc.addObject<RectangleObject>());
    });
    UniqueId sheetId;
    expectStep("Add Sheet", [&] { sheetId = Ops::addSheet(&doc, QString())->id(); });
    auto *sheet = byId<PaperProperties>(sheetId);
    // The wrong target must not be copied to the sheet either. The sheet itself is still added, as
    // its own step.
    EXPECT_TRUE(sheet->titleBlockLayout().linkedId().isNull());
    EXPECT_EQ(sheetTitleBlock(&doc, sheet), nullptr);
}

TEST_F(SheetOpsTest, SheetContainerIsCreatedOnlyWhenAskedAndOnce)
{
    PaperProperties *sheet = makeSheet();
    // Asking without leave to create must be a pure lookup: null for a bare sheet, and no undo
    // step.
    expectStep(nullptr, [&] { EXPECT_EQ(Ops::sheetContainer(&doc, sheet, false), nullptr); });
    EXPECT_EQ(Ops::sheetContainer(nullptr, sheet, true), nullptr);
    EXPECT_EQ(Ops::sheetContainer(&doc, nullptr, true), nullptr);
    doc.openTransaction("Caller");
    DocumentObject *space = Ops::sheetContainer(&doc, sheet, true);
    // A second call inside the same open transaction must find the space just made, although
    // nothing has been committed yet.
    EXPECT_EQ(Ops::sheetContainer(&doc, sheet, true), space);
    doc.commitTransaction();
    EXPECT_EQ(countOf("GeneralSceneDescription"), 1);
    doc.undo();
    EXPECT_EQ(countOf("GeneralSceneDescription"), 0) << "the creation was part of the caller's step";
}

TEST_F(SheetOpsTest, CropOutlinesComeFromClosedShapesOrBounds)
{
    struct Case
    {
        const char *name;
        std::function<QList<SceneObject *>()> make;
        int corners;  // of the single loop; 0: empty outline
    };
    // Closed shapes keep their own corners, so the triangle gives 3 and the circle, as a polygon,
    // 64. Open ones fall back to their bounding box: the 100 by 40 diagonal gives 4 corners, while
    // the horizontal line has a box of no height and so yields an empty outline.
    const Case cases[] = {
        {"rectangle", [&] { return QList<SceneObject *>{Ops::drawRectangle(&doc, {0, 0}, {100, 50})}; }, 4},
        {"circle", [&] { return QList<SceneObject *>{Ops::drawCircle(&doc, {0, 0}, 100)}; }, 64},
        {"horizontal line", [&] { return QList<SceneObject *>{Ops::drawLine(&doc, {0, 0}, {100, 0})}; }, 0},
        {"diagonal line gives its bounds",
         [&] { return QList<SceneObject *>{Ops::drawLine(&doc, {0, 0}, {100, 40})}; }, 4},
        {"open polyline gives its bounds",
         [&] { return QList<SceneObject *>{Ops::drawPolyline(&doc, {{0, 0}, {50, 80}, {100, 0}}, false)}; }, 4},
        {"closed triangle", [&] {
             return QList<SceneObject *>{Ops::drawPolyline(&doc, {{0, 0}, {50, 80}, {100, 0}}, true)};
         }, 3},
        {"null entries are skipped", [&] {
             return QList<SceneObject *>{nullptr, Ops::drawRectangle(&doc, {0, 0}, {10, 10}), nullptr};
         }, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        doc.openTransaction("Shapes");
        const QList<SceneObject *> objects = c.make();
        doc.commitTransaction();
        const QPainterPath crop = Ops::viewportCropFromObjects(objects);
        if (c.corners == 0) {
            EXPECT_TRUE(crop.isEmpty());
            continue;
        }
        EXPECT_EQ(loopCorners(crop).size(), c.corners);
    }
    QList<QPointF> rectangle = loopCorners(
        Ops::viewportCropFromObjects({byId<RectangleObject>(Ops::drawRectangle(&doc, {10, 20}, {110, 70})->id())}));
    // Neither the starting corner nor the direction of the loop is laid down, so the corners are
    // sorted by x, then y, before comparing.
    std::sort(rectangle.begin(), rectangle.end(),
              [](const QPointF &a, const QPointF &b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    EXPECT_EQ(rectangle, (QList<QPointF>{{10, 20}, {10, 70}, {110, 20}, {110, 70}}));
}

TEST_F(SheetOpsTest, OverlappingCirclesMergeIntoOneOutline)
{
    SceneObject *a = Ops::drawCircle(&doc, {0, 0}, 100);
    SceneObject *b = Ops::drawCircle(&doc, {150, 0}, 100);
    SceneObject *far = Ops::drawCircle(&doc, {1000, 0}, 10);
    // With radius 100 and centres 150 apart the first two overlap, as 150 is less than 200, and
    // must merge to one loop. The third lies far off and stays a loop of its own.
    EXPECT_EQ(Ops::viewportCropFromObjects({a, b}).simplified().toSubpathPolygons().size(), 1);
    EXPECT_EQ(Ops::viewportCropFromObjects({a, b, far}).simplified().toSubpathPolygons().size(), 2);
}

TEST_F(SheetOpsTest, RefusedViewportRequestsChangeNothing)
{
    PaperProperties *sheet = makeSheet();
    QPainterPath crop;
    crop.addRect(0, 0, 12000, 8000);
    // This path has elements and so is not empty to Qt, but it encloses no area. It needs a check
    // of its bounds, beyond the one for an empty path.
    QPainterPath flat;
    flat.moveTo(0, 0);
    flat.lineTo(100, 0);
    QPainterPath infinite;
    infinite.addRect(0, 0, kInf, 10);
    struct Case
    {
        const char *name;
        std::function<void(Ops::ViewportRequest &)> change;
        bool nullDocument = false;
    };
    const Case cases[] = {
        {"scale 0", [](Ops::ViewportRequest &r) { r.scale = 0.0; }},
        {"negative scale", [](Ops::ViewportRequest &r) { r.scale = -5.0; }},
        {"infinite scale", [](Ops::ViewportRequest &r) { r.scale = kInf; }},
        {"NaN scale", [](Ops::ViewportRequest &r) { r.scale = kNaN; }},
        {"empty crop", [](Ops::ViewportRequest &r) { r.cropPath = QPainterPath(); }},
        {"zero-area crop", [&](Ops::ViewportRequest &r) { r.cropPath = flat; }},
        {"infinite crop", [&](Ops::ViewportRequest &r) { r.cropPath = infinite; }},
        {"infinite position", [](Ops::ViewportRequest &r) { r.position = QPointF(kInf, 0); }},
        {"no sheet", [](Ops::ViewportRequest &r) { r.sheet = nullptr; }},
        {"no document", [](Ops::ViewportRequest &) {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Ops::ViewportRequest request;
        request.sheet = sheet;
        request.cropPath = crop;
        request.scale = 100.0;
        // Starts from a request that is valid and spoils one thing, so a refusal can be put down
        // to that one change. The last case leaves the request alone and drops the document
        // instead.
        c.change(request);
        expectStep(nullptr, [&] { EXPECT_EQ(Ops::createViewport(c.nullDocument ? nullptr : &doc, request), nullptr); });
    }
}

TEST_F(SheetOpsTest, ViewportShowsTheCropAtScaleCentredOnThePaper)
{
    PaperProperties *sheet = makeSheet();
    Ops::ViewportRequest request;
    request.sheet = sheet;
    // Placed off the origin, so that the source centre shows the crop's offset: 1000 + 12000 / 2 =
    // 7000 and -2000 + 8000 / 2 = 2000. The size on the sheet is 12000 / 100 by 8000 / 100, or 120
    // by 80.
    request.cropPath.addRect(1000, -2000, 12000, 8000);
    request.scale = 100.0;
    request.designLayerVisibility = QStringLiteral("{\"a\":0}");
    UniqueId viewportId;
    expectStep("Create Viewport", [&] { viewportId = Ops::createViewport(&doc, request)->id(); });
    auto *viewport = byId<Viewport>(viewportId);
    ASSERT_NE(viewport, nullptr);
    EXPECT_DOUBLE_EQ(viewport->width(), 120.0);
    EXPECT_DOUBLE_EQ(viewport->height(), 80.0);
    EXPECT_DOUBLE_EQ(viewport->sourceScale(), 100.0);
    expectVec(viewport->sourceCenter(), {7000.0, 2000.0, 0.0});
    // With no position given and no title block, this is the middle of the paper: 4200 / 2 and
    // 2970 / 2.
    expectVec(viewport->location(), {2100.0, 1485.0, 0.0});  // A3 landscape at 10 su per mm
    EXPECT_EQ(viewport->designLayerVisibility(), request.designLayerVisibility);
    EXPECT_EQ(viewport->appearance().strokeWidth.value(), 0.0);
    EXPECT_EQ(viewport->backgroundColor(), 0xFFFFFF);
    EXPECT_TRUE(Ops::sheetContainer(&doc, sheet, false)->containsMember(viewport));

    // The crop is stored around the viewport's centre and already scaled, so a 120 by 80 rectangle
    // has its corners at 60 and 40 either side of zero. Signs are dropped below because the order
    // of the points is left open, and more than four points are allowed since the loop may repeat
    // its first.
    const QJsonObject crop = QJsonDocument::fromJson(viewport->cropShape().toUtf8()).object();
    ASSERT_EQ(crop.keys(), QStringList{"pts"});
    const QJsonArray points = crop.value("pts").toArray();
    ASSERT_GE(points.size(), 4);
    for (const QJsonValue &point : points) {
        EXPECT_DOUBLE_EQ(std::abs(point.toArray().at(0).toDouble()), 60.0);
        EXPECT_DOUBLE_EQ(std::abs(point.toArray().at(1).toDouble()), 40.0);
    }

    // A given position is the viewport's centre and is taken as it stands, without the centring
    // above.
    request.position = QPointF(500, 600);
    expectStep("Create Viewport", [&] { viewportId = Ops::createViewport(&doc, request)->id(); });
    expectVec(byId<Viewport>(viewportId)->location(), {500.0, 600.0, 0.0});
}

// A new viewport the user has not placed stands in the room the sheet's title
// block leaves above it, so the block covers none of what it shows.
TEST_F(SheetOpsTest, AnUnplacedViewportStandsClearOfTheTitleBlock)
{
    PaperProperties *sheet = nullptr;
    QRectF block;
    // The block has to be laid out before the viewports are made, since its real bounds decide
    // where they go.
    setUpStep([&] {
        sheet = Ops::addSheet(&doc, QStringLiteral("Plot"));
        sheet->titleBlockLayout().setLink(TitleBlockStarter::build(&doc));
        block = syncSheetTitleBlock(&doc, sheet, QString())->worldBounds();
    });
    ASSERT_GT(block.top(), 1485.0) << "the block runs along the bottom of the A3 sheet";
    struct Case
    {
        const char *what;
        double cropHeight; // at 1:50
        double y;          // where the viewport's centre ends
    };
    // At 1:50 the heights on the paper are 800, 1400 and 2400. Centred on 1485, the first ends at
    // 1885, short of the block. The second would end at 2185, so it is centred in the band above
    // the block. The third is higher than that band and starts at y 0, which puts its centre at
    // 1200.
    const Case cases[] = {
        {"clear of the block: the middle of the paper", 40000, 1485.0},
        {"reaching into the block: raised into the room above it", 70000, block.top() / 2.0},
        {"taller than that room: its top on the paper's top edge", 120000, 1200.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Ops::ViewportRequest request;
        request.sheet = sheet;
        request.cropPath.addRect(0, 0, 50000, c.cropHeight);
        request.scale = 50.0;
        Viewport *viewport = Ops::createViewport(&doc, request);
        ASSERT_NE(viewport, nullptr);
        expectVec(viewport->location(), {2100.0, c.y, 0.0});
        // Half the height at 1:50 is cropHeight / 100. A viewport whose expected bottom lies below
        // the block's top cannot be clear of it, so it is not tested for that.
        if (c.y + c.cropHeight / 100.0 <= block.top() + 1e-9) {
            // The block's top is lowered by a hair, because a viewport may rest exactly on that
            // edge and rounding must not count as overlap.
            EXPECT_FALSE(viewport->worldBounds().intersects(block.adjusted(0, 1e-6, 0, 0)));
        }
    }
}

// What a sheet frames stays beside its title block: the room the block
// leaves, the scale at which a crop fits there, and a viewport made at that
// scale placed clear of the block.
TEST_F(SheetOpsTest, ViewportsFitTheRoomBesideTheTitleBlock)
{
    PaperProperties *bare = nullptr;
    PaperProperties *plot = nullptr;
    QRectF block;
    // Two sheets of the same paper, one without a block, so that differing results can be put down
    // to the block.
    setUpStep([&] {
        bare = Ops::addSheet(&doc, QStringLiteral("Bare"));
        plot = Ops::addSheet(&doc, QStringLiteral("Plot"));
        plot->titleBlockLayout().setLink(TitleBlockStarter::build(&doc));
        block = syncSheetTitleBlock(&doc, plot, QString())->worldBounds();
    });
    ASSERT_GT(block.top(), 1485.0);
    ASSERT_LT(block.top(), 2970.0);
    const QRectF paper(0, 0, 4200, 2970);
    EXPECT_EQ(Ops::sheetRooms(&doc, bare), QList<QRectF>{paper}) << "no block: the whole paper";
    const QList<QRectF> rooms = Ops::sheetRooms(&doc, plot);
    ASSERT_FALSE(rooms.isEmpty());
    EXPECT_EQ(rooms.front(), QRectF(0, 0, 4200, block.top())) << "the band above the block comes first";
    // The block is shrunk slightly on all sides, since rooms share edges with it.
    for (const QRectF &room : rooms)
        EXPECT_FALSE(room.intersects(block.adjusted(1e-6, 1e-6, -1e-6, -1e-6)));

    // The smallest common scale from 1:50 up whose viewport fits that band.
    const auto expectedScale = [&](QSizeF crop) {
        // Worked out apart from the code under test, from the block's real top. For the 300000
        // wide crop, 1:50 gives 6000, too wide for 4200, while 1:75 gives 4000 and fits. It
        // returns 0 when no listed scale does.
        for (double n : {50.0, 75.0, 100.0, 125.0, 150.0, 200.0, 250.0, 500.0})
            if (crop.width() / n <= 4200.0 && crop.height() / n <= block.top())
                return n;
        return 0.0;
    };
    struct Case
    {
        const char *what;
        PaperProperties *sheet;
        QSizeF crop; // design units
        double from;
        double scale; // -1: work it out from the band above the block
    };
    // The 50000 by 120000 crop appears on both sheets: at 1:50 it is 2400 high, which fits the
    // bare paper's 2970 but not the band above the block. The case starting from 60 shows that a
    // start value that fits is returned unchanged, not rounded to a common one. A result of 0
    // means that nothing fits or there is no sheet.
    const Case cases[] = {
        {"fits at 1:50 beside the block", plot, {40000, 40000}, 50, 50},
        {"too tall at 1:50 above the block", plot, {50000, 120000}, 50, -1},
        {"too wide at 1:50 for the paper", plot, {300000, 10000}, 50, -1},
        {"the same crop on a sheet without a block", bare, {50000, 120000}, 50, 50},
        {"an uncommon scale that fits is kept", plot, {40000, 40000}, 60, 60},
        {"too large for every common scale", plot, {1e9, 1e9}, 50, 0},
        {"nothing to place on", nullptr, {100, 100}, 50, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const double scale = c.scale < 0 ? expectedScale(c.crop) : c.scale;
        // Guards the test itself: if a case marked -1 found no scale, the comparison below would
        // accept 0 as correct. Cases with a fixed scale pass here whatever it is.
        ASSERT_NE(c.scale < 0 ? scale : 1.0, 0.0);
        EXPECT_EQ(Ops::smallestFittingScale(&doc, c.sheet, c.crop, c.from), scale);
        if (scale == 0.0 || !c.sheet)
            continue;
        Ops::ViewportRequest request;
        request.sheet = c.sheet;
        request.cropPath.addRect(0, 0, c.crop.width(), c.crop.height());
        request.scale = scale;
        Viewport *viewport = Ops::createViewport(&doc, request);
        ASSERT_NE(viewport, nullptr);
        const QRectF framed = viewport->worldBounds();
        // A tolerance is needed because the size comes from a division, such as 120000 / 50, and
        // may touch the paper's edge.
        EXPECT_TRUE(paper.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(framed)) << "on the paper";
        if (c.sheet == plot)
            EXPECT_FALSE(framed.intersects(block.adjusted(0, 1e-6, 0, 0))) << "clear of the block";
    }
    // Holds for all viewports the loop has left on the plot sheet, since they pile up on it from
    // case to case.
    EXPECT_TRUE(Ops::viewportsUnderTitleBlock(&doc, plot).isEmpty());
    EXPECT_TRUE(Ops::viewportsUnderTitleBlock(&doc, bare).isEmpty()) << "no block covers anything";

    // One put where the block is, by hand, is told apart from the rest.
    Ops::ViewportRequest under;
    under.sheet = plot;
    under.cropPath.addRect(0, 0, 10000, 10000);
    under.scale = 50.0;
    // An explicit position wins over the placing clear of the block, which is how a viewport can
    // end up under it.
    under.position = block.center();
    Viewport *covered = Ops::createViewport(&doc, under);
    ASSERT_NE(covered, nullptr);
    EXPECT_EQ(Ops::viewportsUnderTitleBlock(&doc, plot), QList<Viewport *>{covered});
    EXPECT_TRUE(Ops::viewportsUnderTitleBlock(&doc, nullptr).isEmpty());
}

// A block put on a sheet that already frames something takes the free room
// beside the viewports; where there is none it keeps its layout's place.
TEST_F(SheetOpsTest, NewTitleBlockTakesTheRoomBesideTheViewports)
{
    // Where the layout puts the block on an empty sheet of the same paper.
    QRectF home;
    // The probe sheet shows nothing else, so the block keeps its layout's place. That place is the
    // yardstick for the cases below.
    setUpStep([&] {
        PaperProperties *probe = Ops::addSheet(&doc, QStringLiteral("Probe"));
        Ops::applySheetTitleBlock(&doc, probe, TitleBlockStarter::build(&doc), QString());
        home = sheetTitleBlock(&doc, probe)->worldBounds();
    });
    ASSERT_FALSE(home.isEmpty());
    // The paper less a margin of 100 sheet units on each side: 4200 - 200 by 2970 - 200.
    const QRectF printable(100, 100, 4000, 2770);
    ASSERT_TRUE(printable.contains(home));
    struct Case
    {
        const char *what;
        QRectF framed; // the viewport's place on the paper, sheet units
        bool moves;
    };
    // The first two cover part of the block's home and leave a band above for it. The third ends
    // at 1400, above the block, so there is no reason to move. The fourth spans y 200 to 2200 and
    // leaves strips of 100 above and at both sides, with 670 below. Where no room is found the
    // block stays home, even though it overlaps.
    const Case cases[] = {
        {"a plan over the middle of the block, room above it", {1600, home.top() - 200, 1000, 800}, true},
        {"a plan across the bottom, room above it", {200, home.top() + 30, 3800, 600}, true},
        {"a plan in the middle, clear of the block", {1500, 800, 800, 600}, false},
        {"a plan over most of the height: no band holds the block", {200, 200, 3800, 2000}, false},
        {"a plan over the whole paper: nowhere else to go", {0, 0, 4200, 2970}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PaperProperties *sheet = nullptr;
        setUpStep([&] {
            sheet = Ops::addSheet(&doc, QStringLiteral("Plot"));
            Ops::ViewportRequest request;
            request.sheet = sheet;
            // Multiplying by 50 cancels the scale, so that the viewport covers exactly the framed
            // rectangle: 1000 wide on the sheet is 50000 in the design.
            request.cropPath.addRect(0, 0, c.framed.width() * 50.0, c.framed.height() * 50.0);
            request.scale = 50.0;
            request.position = c.framed.center();
            ASSERT_NE(Ops::createViewport(&doc, request), nullptr);
        });
        // The assertions inside the lambda leave just the lambda, so the sheet is checked again
        // before the test goes on with it.
        ASSERT_NE(sheet, nullptr);
        UniqueId blockId;
        // Undo takes the block away with its move, redo brings both back.
        expectStep("Sheet Title Block", [&] {
            // Building the layout and applying it share one transaction, so they come and go as a
            // single step.
            doc.openTransaction(QStringLiteral("Sheet Title Block"));
            TitleBlockLayout *layout = TitleBlockStarter::build(&doc);
            TitleBlockInstance *made = Ops::applySheetTitleBlock(&doc, sheet, layout, QString());
            doc.commitTransaction();
            blockId = made ? made->id() : UniqueId();
        });
        auto *instance = byId<TitleBlockInstance>(blockId);
        ASSERT_NE(instance, nullptr);
        const QRectF placed = instance->worldBounds();
        EXPECT_EQ(placed.size(), home.size()) << "moved whole, never squeezed";
        // A block that stays may well lie under a viewport, so the checks for clear room apply to
        // moved blocks alone.
        if (!c.moves) {
            EXPECT_EQ(placed, home);
            continue;
        }
        EXPECT_TRUE(Ops::viewportsUnderTitleBlock(&doc, sheet).isEmpty()) << "clear of what it frames";
        EXPECT_TRUE(printable.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(placed)) << "within the margins";
        // It stays there when its fields change and the block is laid out again.
        instance->regenerate(&doc, QStringLiteral("Renamed.VRO"));
        // Laying out anew must start from the moved place, not from the layout's own, or the block
        // would jump back under the viewport.
        EXPECT_EQ(instance->worldBounds(), placed);
    }
}

TEST_F(SheetOpsTest, ConsumedCropShapesGoInTheSameStep)
{
    PaperProperties *sheet = makeSheet();
    UniqueId rectangleId, groupId, memberId;
    setUpStep([&] {
        rectangleId = Ops::drawRectangle(&doc, {0, 0}, {1000, 500})->id();
        auto *group = doc.addObject<SceneGroup>();
        auto *member = Ops::drawCircle(&doc, {0, 0}, 20);
        // Membership is kept at both ends: the group lists its child and the child names its
        // group. Here and in the nested case below, both links are set by hand.
        group->childrenLink().addLink(member);
        member->parentGroupLink().setLink(group);
        groupId = group->id();
        memberId = member->id();
    });
    Ops::ViewportRequest request;
    request.sheet = sheet;
    request.cropPath = Ops::viewportCropFromObjects({byId<SceneObject>(rectangleId)});
    request.scale = 50.0;
    // The circle is not listed, yet it must go with its group. The null entry is to be skipped.
    request.objectsToDelete = {byId<DocumentObject>(rectangleId), nullptr, byId<DocumentObject>(groupId)};
    // Drawing the viewport and deleting the shapes must leave a single step, so that one undo
    // brings back the shapes as it removes the viewport.
    expectStep("Create Viewport", [&] { ASSERT_NE(Ops::createViewport(&doc, request), nullptr); });
    for (const UniqueId &id : {rectangleId, groupId, memberId})
        EXPECT_EQ(doc.objectById(id), nullptr);
}

TEST_F(SheetOpsTest, CallersTransactionHoldsSheetAndViewport)
{
    doc.openTransaction("Layout");
    PaperProperties *sheet = Ops::addSheet(&doc, QString());
    Ops::ViewportRequest request;
    request.sheet = sheet;
    request.cropPath.addEllipse(QPointF(0, 0), 500, 300);
    request.scale = 10.0;
    ASSERT_NE(Ops::createViewport(&doc, request), nullptr);
    // Neither operation may close the transaction it found open, or the rest of the caller's work
    // would land in another step.
    EXPECT_TRUE(doc.hasActiveTransaction());
    doc.commitTransaction();
    EXPECT_EQ(doc.undoStackNames(), QStringList{"Layout"});
    doc.undo();
    // The sheet's space was made along the way and must vanish as well, so the whole document is
    // checked and not just the two objects.
    EXPECT_TRUE(doc.objects().empty());
}

TEST_F(SheetOpsTest, ConsumedNestedGroupsGoDepthFirst)
{
    PaperProperties *sheet = makeSheet();
    UniqueId outerId, innerId, memberId, rectangleId;
    setUpStep([&] {
        rectangleId = Ops::drawRectangle(&doc, {0, 0}, {1000, 500})->id();
        auto *outer = doc.addObject<SceneGroup>();
        auto *inner = doc.addObject<SceneGroup>();
        auto *member = Ops::drawCircle(&doc, {0, 0}, 20);
        // The chain is outer, inner, member, so deleting the outer group has to go down two
        // levels.
        outer->childrenLink().addLink(inner);
        inner->parentGroupLink().setLink(outer);
        inner->childrenLink().addLink(member);
        member->parentGroupLink().setLink(inner);
        outerId = outer->id();
        innerId = inner->id();
        memberId = member->id();
    });
    Ops::ViewportRequest request;
    request.sheet = sheet;
    request.cropPath = Ops::viewportCropFromObjects({byId<SceneObject>(rectangleId)});
    request.scale = 50.0;
    // The member is listed before its group, and again through it.
    request.objectsToDelete = {byId<DocumentObject>(memberId), byId<DocumentObject>(outerId),
                               byId<DocumentObject>(rectangleId)};
    expectStep("Create Viewport", [&] { ASSERT_NE(Ops::createViewport(&doc, request), nullptr); });
    // The inner group is in no list and is reached through the outer one alone. The member is
    // reached twice, and the second time it is already gone.
    for (const UniqueId &id : {rectangleId, outerId, innerId, memberId})
        EXPECT_EQ(doc.objectById(id), nullptr);
}

// A sheet's item (here a group with its part, as a schedule table is) goes
// to the nearest spot within the margins that covers nothing else the sheet
// shows: its own place when that is clear, none when nothing is.
TEST_F(SheetOpsTest, AnItemIsPlacedClearOfTheSheetsContentNearestItsPlace)
{
    struct Case
    {
        const char *what;
        QRectF other; // another object on the sheet; none when empty
        std::optional<QPointF> expected;
    };
    // The item takes x 300 to 900 and y 300 to 700. The caption covers x 200 to 1000 and y 200 to
    // 800, so the item has to move: down to 820, a gap of 20 below the caption, is a shift of 520.
    // Above or to the left it would leave the margins, and to the right it would have to go past
    // 1000, further away.
    const Case cases[] = {
        {"nothing else near: its own place, its part no obstacle", {}, QPointF(300, 300)},
        {"a caption over its place: just below the caption", {200, 200, 800, 600}, QPointF(300, 820)},
        {"a plan over the whole printable area: no room", {100, 100, 4000, 2770}, std::nullopt},
    };
    const QRectF printable(100, 100, 4000, 2770);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PaperProperties *sheet = nullptr;
        SceneGroup *item = nullptr;
        setUpStep([&] {
            sheet = Ops::addSheet(&doc, QStringLiteral("Plot"));
            Ops::applySheetTitleBlock(&doc, sheet, TitleBlockStarter::build(&doc), QString());
            auto *space = qobject_cast<GeneralSceneDescription *>(Ops::sheetContainer(&doc, sheet, true));
            ASSERT_NE(space, nullptr);
            item = doc.addObject<SceneGroup>();
            item->setLocation({300, 300, 0});
            auto *part = doc.addObject<RectangleObject>();
            part->setCorner2({600, 400, 0});
            item->childrenLink().addLink(part);
            part->parentGroupLink().setLink(item);
            space->addMember(item);
            // The part is a member of the space in its own right, so a search over the members
            // meets it lying exactly on the item's place. It must be known as belonging to the
            // item, or the item would block itself.
            space->addMember(part);
            if (!c.other.isEmpty()) {
                auto *other = doc.addObject<RectangleObject>();
                other->setCorner1({c.other.left(), c.other.top(), 0});
                other->setCorner2({c.other.right(), c.other.bottom(), 0});
                space->addMember(other);
            }
        });
        ASSERT_NE(item, nullptr);
        const QRectF placed = item->worldBounds().normalized();
        // Confirms the starting bounds: the part's 600 by 400 corner, shifted by the group's
        // location of 300, 300.
        ASSERT_EQ(placed, QRectF(300, 300, 600, 400));
        // Receives both the bounds to fit and the object they belong to, so that the item can be
        // left out of the obstacles.
        const std::optional<QPointF> spot = Ops::placeClearOfSheetContent(&doc, sheet, placed, item);
        // Fatal, so that the dereferences below are reached just when both the result and the
        // expectation hold a point.
        ASSERT_EQ(spot.has_value(), c.expected.has_value());
        if (!spot)
            continue;
        EXPECT_EQ(*spot, *c.expected);
        const QRectF moved(*spot, placed.size());
        EXPECT_TRUE(printable.contains(moved));
        EXPECT_FALSE(moved.intersects(sheetTitleBlock(&doc, sheet)->worldBounds()));
    }
}

// What a damaged drawing can hold around an item to place: bounds that are
// not numbers are no obstacle, an item placed at none or margins that leave
// no paper give no spot, and nothing of it crashes the search.
TEST_F(SheetOpsTest, PlacingClearOfDamagedSheetContentNeverGoesAstray)
{
    struct Case
    {
        const char *what;
        QRectF other;     // another object's corners on the sheet; none when null
        QRectF item;      // the item's bounds
        double margin;    // the paper's margins, mm
        std::optional<QPointF> expected;
    };
    // The object reaching to infinity would cover the item's place if it counted, so getting 300,
    // 300 back shows that it was ignored. Margins of 400 mm at top and bottom take more than the
    // 297 mm the paper has, which leaves nowhere to go.
    const Case cases[] = {
        {"an object at NaN", {kNaN, 0, 10, 10}, {300, 300, 600, 400}, 10, QPointF(300, 300)},
        {"an object reaching to infinity", {200, 200, kInf, 600}, {300, 300, 600, 400}, 10, QPointF(300, 300)},
        {"an object at minus infinity", {-kInf, -kInf, 10, 10}, {300, 300, 600, 400}, 10, QPointF(300, 300)},
        {"an item at NaN", {}, {kNaN, 300, 600, 400}, 10, std::nullopt},
        {"an item of infinite size", {}, {300, 300, kInf, 400}, 10, std::nullopt},
        {"an item of no size", {}, {300, 300, 0, 400}, 10, std::nullopt},
        {"margins wider than the paper", {}, {300, 300, 600, 400}, 400, std::nullopt},
        {"margins of NaN", {}, {300, 300, 600, 400}, kNaN, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PaperProperties *sheet = nullptr;
        setUpStep([&] {
            sheet = Ops::addSheet(&doc, QStringLiteral("Plot"));
            sheet->setMargins(c.margin, c.margin, c.margin, c.margin);
            auto *space = qobject_cast<GeneralSceneDescription *>(Ops::sheetContainer(&doc, sheet, true));
            ASSERT_NE(space, nullptr);
            if (!c.other.isNull()) {
                auto *other = doc.addObject<RectangleObject>();
                other->setCorner1({c.other.left(), c.other.top(), 0});
                // For the case at minus infinity, adding 10 changes nothing, so both corners lie
                // at minus infinity and the object has no usable size.
                other->setCorner2({c.other.left() + c.other.width(), c.other.top() + c.other.height(), 0});
                space->addMember(other);
            }
        });
        ASSERT_NE(sheet, nullptr);
        // The item is given by its bounds alone and is no object of the sheet, hence nullptr for
        // the one to leave out. Comparing the optionals covers both the missing spot and its
        // coordinates.
        EXPECT_EQ(Ops::placeClearOfSheetContent(&doc, sheet, c.item, nullptr), c.expected);
    }
}
