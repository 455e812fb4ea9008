/*
 * Drives the drawing tools, the text zoom warning and the actor placing tool, mostly through
 * simulated clicks, hovers and typed keys on a canvas view. A test makes a tool current with
 * use(), sends it input, then checks the objects made, the undo steps recorded and the state the
 * tool is left in. In this view one pixel is one plan unit, and ten units are one millimetre in
 * typed sizes and readouts. A gesture goes from Idle to Placing at the first click and back to
 * Idle once the object is made.
 */
#include "tools/DraftingTools.h"
#include "tools/PaperworkTools.h"

#include "scene/data/drawing/LineObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TextScale.h"

#include "tests/tools/DrawingCanvasSupport.h"

#include <QSignalSpy>

using namespace VRO;
using namespace VRO::drawtest;

namespace {

using DraftingTest = DrawingCanvasTest;

} // namespace

// A line is stored around its midpoint: (10, 20) and (110, 70) give the location (60, 45), and the
// ends are kept relative to it as (-50, -25) and (50, 25).
TEST_F(DraftingTest, LineIsOneStepFromTwoPoints)
{
    LineTool &tool = use(*new LineTool(t.view.get()));
    QSignalSpy inserted(&tool, &Tool::objectInserted);
    // Both clicks lie inside one check, so the first must record no step of its own.
    expectSteps({QStringLiteral("Draw Line")}, [&] {
        click(*t.view, {10, 20});
        EXPECT_TRUE(tool.hasStart);
        click(*t.view, {110, 70});
    });
    LineObject *line = only<LineObject>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(planOf(line->location()), QPointF(60, 45));
    EXPECT_EQ(planOf(line->startPoint()), QPointF(-50, -25));
    EXPECT_EQ(planOf(line->endPoint()), QPointF(50, 25));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(tool.state, int(DrawingTool::Idle));
    EXPECT_FALSE(tool.hasStart);
}

// What a tool would draw on a locked active layer could be neither edited nor
// deleted: the first click of every drawing tool is refused with a word and
// changes nothing, while the tape measure, which draws nothing, still
// measures. Once the layer is unlocked the same click begins the drawing.
TEST_F(DraftingTest, OnALockedActiveLayerNoDrawingBeginsAndTheRefusalIsSaid)
{
    struct Case
    {
        const char *what;
        // A factory and not a finished tool, so each tool is built in its own turn of the loop.
        std::function<Tool *()> make;
        bool refused;
    };
    const Case cases[] = {
        {"line", [&] { return new LineTool(t.view.get()); }, true},
        {"polyline", [&] { return new PolylineTool(t.view.get()); }, true},
        {"circle", [&] { return new CircleTool(t.view.get()); }, true},
        {"rectangle", [&] { return new RectangleTool(t.view.get()); }, true},
        {"arc", [&] { return new ArcTool(t.view.get()); }, true},
        {"spline", [&] { return new SplineTool(t.view.get()); }, true},
        {"point", [&] { return new PointTool(t.view.get()); }, true},
        {"freehand", [&] { return new FreehandTool(t.view.get()); }, true},
        {"text", [&] { return new TextTool(t.view.get()); }, true},
        {"linear dimension", [&] { return new LinearDimensionTool(t.view.get()); }, true},
        {"tape measure", [&] { return new TapeMeasureTool(t.view.get()); }, false},
    };
    t.doc.openTransaction(QStringLiteral("Setup"));
    // The tools draw on the active layer. That the refusal names this layer shows that it is the
    // active one.
    auto *venue = qobject_cast<DesignLayer *>(t.doc.addDesignLayer(QStringLiteral("Venue")));
    ASSERT_NE(venue, nullptr);
    venue->setLocked(true);
    t.doc.commitTransaction();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(venue->isLocked());
        Tool &tool = use(*c.make());
        // Either cast gives null when the tool is of another kind, which is why the state checks
        // further down are conditional.
        auto *drawing = qobject_cast<DrawingTool *>(&tool);
        auto *freehand = qobject_cast<FreehandTool *>(&tool);
        QSignalSpy said(&tool, &Tool::errorRaised);
        // Both the snapshot and the undo names are compared, because a change made outside a
        // transaction could alter the document without adding a step.
        const VRO::testing::DocumentSnapshot before = VRO::testing::snapshotOf(t.doc);
        const QStringList steps = t.doc.undoStackNames();
        press(*t.view, {10, 20});
        release(*t.view, {10, 20});
        EXPECT_TRUE(VRO::testing::snapshotOf(t.doc) == before) << "the click changed the document";
        EXPECT_EQ(t.doc.undoStackNames(), steps);
        if (c.refused) {
            ASSERT_EQ(said.count(), 1) << "nothing said why";
            const QString why = said.first().first().toString();
            // Checks for the layer's name in curly quotes and the word locked, so the rest of the
            // sentence can be reworded without breaking the test.
            EXPECT_TRUE(why.contains(QStringLiteral("\u201cVenue\u201d")) && why.contains(QStringLiteral("locked")))
                << why.toStdString();
            if (drawing)
                EXPECT_EQ(drawing->state, int(DrawingTool::Idle));
            if (freehand)
                EXPECT_FALSE(freehand->drawing) << "a stroke began";
        } else {
            EXPECT_EQ(said.count(), 0);
            ASSERT_NE(drawing, nullptr);
            EXPECT_NE(drawing->state, int(DrawingTool::Idle)) << "the tape measure did not begin";
        }
        // The tape measure has begun a gesture by now, and it must be dropped before the next tool
        // takes over.
        tool.cancelGesture(&t.doc);
    }
    // Unlocked, the line's first click begins it.
    venue->setLocked(false);
    LineTool &line = use(*new LineTool(t.view.get()));
    click(*t.view, {10, 20});
    EXPECT_TRUE(line.hasStart);
}

// A second point that gives no usable shape is ignored without ending the gesture. The user can
// click again, and the shape is still measured from the first corner.
TEST_F(DraftingTest, DegenerateSecondPointsCreateNothingAndKeepTheGesture)
{
    struct Case
    {
        const char *name;
        std::function<DrawingTool *()> make;
        QPoint first;
        QPoint degenerate;
        QPoint good;
        std::function<int()> count;
    };
    // A rectangle is refused when just one of its sides is zero, as from (10, 10) to (10, 90),
    // whereas the line and the text box are tried with both points equal.
    const Case cases[] = {
        {"line onto its own first point", [&] { return new LineTool(t.view.get()); }, {10, 10}, {10, 10}, {50, 60},
         [&] { return int(objectsOf<LineObject>().size()); }},
        {"rectangle with equal X", [&] { return new RectangleTool(t.view.get()); }, {10, 10}, {10, 90}, {50, 60},
         [&] { return int(objectsOf<RectangleObject>().size()); }},
        {"rectangle with equal Y", [&] { return new RectangleTool(t.view.get()); }, {10, 10}, {90, 10}, {50, 60},
         [&] { return int(objectsOf<RectangleObject>().size()); }},
        {"second text corner on the first", [&] { return new TextTool(t.view.get()); }, {10, 10}, {10, 10},
         {50, 60}, [&] { return int(objectsOf<TextObject>().size()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DrawingTool &tool = use(*c.make());
        // The cases share one document, so counts are compared with the number before the case and
        // not with zero.
        const int before = c.count();
        const QStringList stack = t.doc.undoStackNames();
        click(*t.view, c.first);
        click(*t.view, c.degenerate);
        EXPECT_EQ(c.count(), before);
        EXPECT_EQ(t.doc.undoStackNames(), stack);
        EXPECT_EQ(tool.state, int(DrawingTool::Placing)) << "the gesture goes on";
        click(*t.view, c.good);
        EXPECT_EQ(c.count(), before + 1);
        EXPECT_EQ(tool.state, int(DrawingTool::Idle));
    }
    // The rectangle measured from its first corner, not the refused one.
    const QList<RectangleObject *> rects = objectsOf<RectangleObject>();
    // Two of the four cases draw a rectangle, and both end with the same good click at (50, 60).
    ASSERT_EQ(rects.size(), 2);
    for (RectangleObject *r : rects)
        EXPECT_EQ(r->worldBounds().normalized(), QRectF(QPointF(10, 10), QPointF(50, 60)));
}

// A typed size gives the length and the cursor gives the direction. A minus sign turns that
// direction round.
TEST_F(DraftingTest, RectangleTypedSizesKeepTheCursorQuadrant)
{
    RectangleTool &tool = use(*new RectangleTool(t.view.get()));
    struct Case
    {
        const char *name;
        QString typed;
        QPointF end;
    };
    // The cursor at (-100, 50) lies on the negative side in X and the positive side in Y. So 3000
    // mm becomes X = -30000, and -3000 becomes X = 30000. With no height typed, Y stays at the
    // cursor's 50.
    const Case cases[] = {
        {"W and H", QStringLiteral("3000,2000"), {-30000, 20000}},
        {"W only keeps H from the cursor", QStringLiteral("3000"), {-30000, 50}},
        {"negative W flips the side", QStringLiteral("-3000,2000"), {30000, 20000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        click(*t.view, {0, 0});
        hover(*t.view, {-100, 50});
        typeKeys(*t.view, c.typed);
        // The typed size must already move the current point before Return is pressed, so the
        // preview shows what will be drawn.
        EXPECT_EQ(tool.current, c.end);
        // The fields are in the order in which the comma-separated values are read.
        QStringList expectedFields{QStringLiteral("W"), QStringLiteral("H")};
        QStringList fields;
        for (const DrawingTool::TypedField &f : tool.typedFields())
            fields << f.label;
        EXPECT_EQ(fields, expectedFields);
        expectSteps({QStringLiteral("Draw Rectangle")}, [&] { QTest::keyClick(t.view.get(), Qt::Key_Return); });
        // Rectangles from earlier cases are still in the document, so the newest one is taken.
        RectangleObject *r = objectsOf<RectangleObject>().last();
        // The second corner may lie to the left of the first, which gives a negative width, so
        // both sides are normalized before they are compared.
        EXPECT_EQ(r->worldBounds().normalized(), QRectF(QPointF(0, 0), c.end).normalized());
        EXPECT_EQ(tool.state, int(DrawingTool::Idle));
    }
}

TEST_F(DraftingTest, RectanglePreviewAndReadout)
{
    RectangleTool &tool = use(*new RectangleTool(t.view.get()));
    click(*t.view, {100, 100});
    struct Case
    {
        QPoint cursor;
        const char *readout;
        QRectF outline;
    };
    // On the first corner itself there is neither text nor outline. At (100, 300) the width is
    // zero but both still appear, though a click there would be refused. At (50, 80) the sizes are
    // read without sign: 50 and 20 units are 5 and 2 mm.
    const Case cases[] = {
        {{100, 100}, "", QRectF()},
        {{100, 300}, "0 mm × 20 mm", QRectF(100, 100, 0, 200)},
        {{50, 80}, "5 mm × 2 mm", QRectF(50, 80, 50, 20)},
    };
    for (const Case &c : cases) {
        hover(*t.view, c.cursor);
        EXPECT_EQ(tool.previewText(), QString::fromUtf8(c.readout));
        EXPECT_TRUE(tool.previewLine().isNull()) << "no rubber band once the corner is placed";
        EXPECT_EQ(tool.previewPath().boundingRect(), c.outline);
    }
    // Escape and a new click start a fresh rectangle from the new click.
    QTest::keyClick(t.view.get(), Qt::Key_Escape);
    // Escape has to forget the corner at (100, 100); otherwise the next click would finish a
    // rectangle from there instead of starting one.
    EXPECT_FALSE(tool.hasCorner);
    click(*t.view, {20, 20});
    click(*t.view, {40, 30});
    EXPECT_EQ(only<RectangleObject>()->worldBounds().normalized(), QRectF(20, 20, 20, 10));
}

// A point needs a single position, so the tool finishes as soon as the drag begins and uses the
// place of the press, not of the release.
TEST_F(DraftingTest, PointIsPlacedAtThePressEvenWhenDragged)
{
    PointTool &tool = use(*new PointTool(t.view.get()));
    expectSteps({QStringLiteral("Draw Point")}, [&] {
        press(*t.view, {40, 40});
        dragTo(*t.view, {60, 40});
        EXPECT_EQ(tool.state, int(DrawingTool::Idle)) << "the point is made as the drag starts";
        // Whatever the delay, the late release must not add a second point; the surrounding check
        // allows for one step.
        QTest::qWait(210);
        release(*t.view, {60, 40});
    });
    PointObject *point = only<PointObject>();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(planOf(point->location()), QPointF(40, 40));
    EXPECT_EQ(point->markerSize(), 250.0) << "tool defaults leave the marker size alone";
    // A plain click without a drag goes the ordinary way and must place a point too.
    expectSteps({QStringLiteral("Draw Point")}, [&] { click(*t.view, {5, 6}); });
    EXPECT_EQ(objectsOf<PointObject>().size(), 2);
}

TEST_F(DraftingTest, TextBoxFromTwoCorners)
{
    TextTool &tool = use(*new TextTool(t.view.get()));
    // The corners are given from the far one back to (0, 0). The box still gets its location at
    // the smaller corner and a positive width and height.
    expectSteps({QStringLiteral("Draw Text")}, [&] {
        click(*t.view, {1000, 2000});
        hover(*t.view, {0, 0});
        EXPECT_TRUE(tool.previewLine().isNull());
        EXPECT_TRUE(tool.previewText().isEmpty()) << "no readout, only the outline";
        EXPECT_EQ(tool.previewPath().boundingRect(), QRectF(0, 0, 1000, 2000));
        click(*t.view, {0, 0});
    });
    TextObject *text = only<TextObject>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(planOf(text->location()), QPointF(0, 0));
    EXPECT_EQ(text->width(), 1000.0);
    EXPECT_EQ(text->height(), 2000.0);
    EXPECT_EQ(text->richText(), QStringLiteral("<p>Text</p>"));

    // A zero-width box straight below the corner is accepted (away from the
    // first text: an idle text tool pressed on a text edits that text).
    click(*t.view, {3000, 300});
    // Both corners have X = 3000, so the width is 0 and the height 100. A rectangle of that shape
    // is refused, but a text box is not.
    click(*t.view, {3000, 400});
    ASSERT_EQ(objectsOf<TextObject>().size(), 2);
    EXPECT_EQ(objectsOf<TextObject>().last()->width(), 0.0);

    // Typed sizes keep the cursor's quadrant.
    click(*t.view, {50000, 50000});
    hover(*t.view, {49000, 49000});
    typeKeys(*t.view, QStringLiteral("500,200"));
    // The cursor is up and to the left of the corner, so both sizes are subtracted: 50000 - 5000 =
    // 45000 and 50000 - 2000 = 48000.
    EXPECT_EQ(tool.current, QPointF(45000, 48000));
}

TEST_F(DraftingTest, TextZoomWarningAtTheLimits)
{
    TextTool &tool = use(*new TextTool(t.view.get()));
    const QString in = QStringLiteral("Zoomed in too far to view text at current font size");
    const QString out = QStringLiteral("Zoomed out too far to view text at current font size");
    // ratio = k · 12 · 0.5 · scale / width. In the design (k = 254) a view
    // 1524000 px wide makes the ratio scale / 1000, so the limits are exact.
    const QSize view(1524000, 700);
    struct Case
    {
        const char *name;
        double scale;
        QString warning;
    };
    // Exactly 0.3 does not warn yet, 0.31 does. The small ratios give no warning either, because
    // zooming out is judged by the height of the text: at scale 0.9 it is 254 · 12 · 0.9, about
    // 2743 px high.
    const Case cases[] = {
        {"0.31", 310, in},           {"exactly 0.3", 300, QString()},     {"0.1", 100, QString()},
        {"0.01", 10, QString()},     {"exactly 0.001", 1, QString()},     {"0.0009", 0.9, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tool.warningForView(c.scale, view), c.warning) << c.name;

    // Zoomed out, the warning follows how many pixels the default text gets,
    // whatever the view's width: 12 pt drawn 6 px high or more reads, below
    // that it does not (3 px text went unwarned; 30 px text in a wide view
    // was warned about).
    struct Height
    {
        double px;
        bool warned;
    };
    // The same heights are tried in wide and narrow windows and must give the same answer each
    // time.
    for (const QSize window : {QSize(1456, 900), QSize(3840, 2100), QSize(640, 480)}) {
        for (const Height h : {Height{30, false}, Height{16, false}, Height{6, false}, Height{5.9, true},
                               Height{3, true}, Height{1, true}}) {
            // Turns the wanted pixel height back into a scale: 12 pt is 254 · 12 = 3048 units
            // high, so 6 px needs a scale of 6 / 3048.
            EXPECT_EQ(tool.warningForView(h.px / (254.0 * 12.0), window), h.warned ? out : QString())
                << h.px << " px in a view " << window.width() << " px wide";
        }
    }

    // On a sheet a point is 254/72 su: the same scale reads 72 times smaller.
    auto *paper = t.doc.addObject(std::make_unique<PaperProperties>());
    auto *sheet = static_cast<GeneralSceneDescription *>(
        t.doc.addObject(std::make_unique<GeneralSceneDescription>()));
    // The link to a paper setup is what makes this container count as a sheet. The tool then picks
    // it up as the active container, so that has to be set before the checks below.
    sheet->paperSetupLink().setLink(paper);
    t.doc.setActiveContainer(sheet);
    EXPECT_EQ(tool.warningForView(5.9 / (254.0 / 72.0 * 12.0), view), out);
    EXPECT_TRUE(tool.warningForView(6.0 / (254.0 / 72.0 * 12.0), view).isEmpty());
    // The scale is 72 times larger and the point 72 times smaller, so the ratio is again 0.31 and
    // the zoomed-in warning returns.
    EXPECT_EQ(tool.warningForView(310 * 72, view), in);
    EXPECT_DOUBLE_EQ(TextScale::suPerPtForContainer(sheet), 254.0 / 72.0);
    EXPECT_DOUBLE_EQ(TextScale::suPerPtForContainer(t.space), 254.0);
    // A scale of zero would otherwise count as text zero pixels high, and a view of zero width
    // cannot be divided by, so both give no warning.
    EXPECT_TRUE(tool.warningForView(0.0, view).isEmpty());
    EXPECT_TRUE(tool.warningForView(100.0, QSize(0, 100)).isEmpty());
    // Without a container the design value of 254 applies.
    EXPECT_DOUBLE_EQ(TextScale::suPerPtForContainer(nullptr), 254.0);
    EXPECT_DOUBLE_EQ(TextScale::suPerPtForContainer(paper), 254.0) << "only a space can be a sheet";
}

TEST_F(DraftingTest, PlaceActorPlacesOnlyAssetsOfItsDocumentUnderACross)
{
    PlaceActorTool &tool = use(*new PlaceActorTool(t.view.get()));
    t.doc.openTransaction(QStringLiteral("Asset"));
    auto *chair = t.doc.addObject<Asset>();
    t.doc.commitTransaction();
    // A second document, so that its asset is a real one that merely belongs elsewhere. The tool
    // is given another asset before this document goes out of scope.
    Document other;
    other.openTransaction(QStringLiteral("Asset"));
    auto *foreign = other.addObject<Asset>();
    other.commitTransaction();

    // Nothing set, an asset of another document: a click places nothing.
    for (Asset *asset : {static_cast<Asset *>(nullptr), foreign}) {
        tool.setAsset(asset);
        // An empty list means that the click must leave no undo step at all.
        expectSteps({}, [&] { click(*t.view, {10, 10}); });
    }
    EXPECT_TRUE(objectsOf<Actor>().isEmpty());
    tool.setAsset(chair);
    expectSteps({QStringLiteral("Place Actor")}, [&] { click(*t.view, {40, 30}); });
    ASSERT_EQ(objectsOf<Actor>().size(), 1);
    EXPECT_EQ(objectsOf<Actor>().front()->assetDef().linkedObject(), chair);
    EXPECT_EQ(planOf(objectsOf<Actor>().front()->location()), QPointF(40, 30));

    // Moves well away from the placed actor, so a cross that stayed at the last click would be
    // noticed.
    hover(*t.view, {100, 300});
    const QPainterPath cross = tool.previewPath();
    // Two strokes of two elements each, a move and a line. More or fewer would make the indices
    // below meaningless.
    ASSERT_EQ(cross.elementCount(), 4);
    // The centre is worked out from the first stroke, so the loop checks the shape of the cross
    // and not its exact place: each arm reaches 500 units from the middle.
    const QPointF centre = (QPointF(cross.elementAt(0)) + QPointF(cross.elementAt(1))) / 2;
    const QPointF expected[] = {centre + QPointF(-500, 0), centre + QPointF(500, 0), centre + QPointF(0, -500),
                                centre + QPointF(0, 500)};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QPointF(cross.elementAt(i)), expected[i]) << i;
    EXPECT_TRUE(cross.elementAt(2).isMoveTo()) << "two strokes, not one line";
    EXPECT_NE(centre, QPointF(40, 30)) << "the cross follows the cursor";
}
