/*
 * Drives the polyline and spline tools with synthetic mouse and key input on a canvas view, then
 * compares the object in the document, the names on the undo stack and the tool's own state. Both
 * tools hold the first point back, create their object at the second click and keep its live id
 * while later clicks extend it. Finishing, closing, deleting or undoing that object has to clear
 * the id and return the tool to idle, or the next click would continue something that is over. In
 * the readouts ten canvas units make one millimetre.
 */
#include "tools/DraftingTools.h"

#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/SplineObject.h"

#include "tests/tools/DrawingCanvasSupport.h"
#include "tests/tools/ToolTestSupport.h"

#include <QSignalSpy>

#include <cmath>

using namespace VRO;
using namespace VRO::drawtest;

namespace {

using PolylineSplineTest = DrawingCanvasTest;

// Vertices are stored relative to the object's location, so the sum gives back the point that was
// clicked. Comparing in world space keeps the tests independent of where the tool puts that
// location; z is dropped.
QList<QPointF> worldVertices(const PolylineObject *p)
{
    QList<QPointF> out;
    for (const glm::dvec3 &v : p->points())
        out << QPointF(v.x + p->location().x, v.y + p->location().y);
    return out;
}

// Same sum for fit points: with the location at (250, 0), a first point clicked at (0, 0) is
// stored with x = -250 and comes back as 0.
QList<QPointF> worldFitPoints(const SplineObject *s)
{
    QList<QPointF> out;
    for (const glm::dvec3 &v : s->fitPoints())
        out << QPointF(v.x + s->location().x, v.y + s->location().y);
    return out;
}

} // namespace

// Five points give four steps, because the first click writes nothing and the second creates the
// object. Bulges belong to segments, so there is one fewer than there are vertices, and the A key
// pressed after the fourth point bends only the segment still to come: 0, 0, 0, 0.5.
TEST_F(PolylineSplineTest, PolylineWritesOneStepPerPointAndTheAKeyBendsTheNext)
{
    PolylineTool &tool = use(*new PolylineTool(t.view.get()));
    QSignalSpy arcSwitch(&tool, &PolylineTool::arcModeChanged);
    const QStringList steps{QStringLiteral("Draw Polyline"), QStringLiteral("Extend Polyline"),
                            QStringLiteral("Extend Polyline"), QStringLiteral("Extend Polyline")};
    expectSteps(steps, [&] {
        click(*t.view, {0, 0});
        EXPECT_TRUE(objectsOf<PolylineObject>().isEmpty()) << "nothing is written for the first point";
        click(*t.view, {1000, 0});
        click(*t.view, {1000, 1000});
        click(*t.view, {0, 1000});
        QTest::keyClick(t.view.get(), Qt::Key_A);
        EXPECT_TRUE(tool.arcMode);
        EXPECT_EQ(tool.insertionMode(), 1);
        // A double-click places its point and ends the drawing in one gesture. The point must
        // appear once and add one extend step, although the gesture holds two presses.
        doubleClick(*t.view, {-500, 500});
        EXPECT_EQ(tool.state, int(DrawingTool::Idle));
        EXPECT_TRUE(tool.livePolylineId.isNull());
    });
    PolylineObject *p = only<PolylineObject>();
    ASSERT_NE(p, nullptr);
    const QList<QPointF> expected{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {-500, 500}};
    EXPECT_EQ(worldVertices(p), expected);
    EXPECT_EQ(p->bulges(), (std::vector<double>{0, 0, 0, 0.5}));
    EXPECT_FALSE(p->isClosed());
    // Has to stop the test on a wrong count, since first() below needs a non-empty list.
    ASSERT_EQ(arcSwitch.count(), 1);
    EXPECT_TRUE(arcSwitch.first().first().toBool());
}

// Draws the same three points for each way of ending. Polylines from earlier cases stay in the
// document, so the one under test is found by its id and not as the only one.
TEST_F(PolylineSplineTest, PolylineEnds)
{
    struct Case
    {
        const char *name;
        std::function<void()> end;
        // Steps added by the ending gesture itself. Empty means the clicks had already written
        // everything, so ending adds nothing to undo.
        QStringList lastSteps;
        // Still 3 when closed: the closing click reuses the first vertex and adds no fourth.
        int vertices;
        bool closed;
        bool exists;
    };
    const Case cases[] = {
        {"Escape keeps it", [&] { QTest::keyClick(t.view.get(), Qt::Key_Escape); }, {}, 3, false, true},
        {"right click keeps it", [&] { rightClick(*t.view, {77, 77}); }, {}, 3, false, true},
        {"click on the first vertex closes", [&] { click(*t.view, {0, 0}); }, {QStringLiteral("Close Polyline")}, 3,
         true, true},
        {"Delete removes it", [&] { QTest::keyClick(t.view.get(), Qt::Key_Delete); },
         {QStringLiteral("Cancel Polyline")}, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PolylineTool &tool = use(*new PolylineTool(t.view.get()));
        click(*t.view, {0, 0});
        click(*t.view, {1000, 0});
        click(*t.view, {1000, 1000});
        ASSERT_EQ(tool.bulges, (std::vector<double>{0, 0}));
        // Copied before the gesture, because ending clears the tool's own id.
        const UniqueId id = tool.livePolylineId;
        ASSERT_FALSE(id.isNull());
        expectSteps(c.lastSteps, [&] {
            c.end();
            EXPECT_EQ(tool.state, int(DrawingTool::Idle));
            EXPECT_TRUE(tool.livePolylineId.isNull());
            EXPECT_FALSE(tool.hasStart);
        });
        // qobject_cast passes a null pointer through, so a removed object simply gives null here.
        auto *p = qobject_cast<PolylineObject *>(t.doc.objectById(id));
        ASSERT_EQ(p != nullptr, c.exists);
        if (p) {
            EXPECT_EQ(p->points().size(), size_t(c.vertices));
            EXPECT_EQ(p->bulges().size(), size_t(2)) << "no bulge for the closing edge";
            EXPECT_EQ(p->isClosed(), c.closed);
        }
        if (!c.exists) {
            // Undoing the cancel brings the polyline back as it was drawn.
            t.doc.undo();
            p = qobject_cast<PolylineObject *>(t.doc.objectById(id));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->points().size(), size_t(3));
        }
    }
}

// Pins the closing tolerance from both sides: 9e-6 away still closes, 1e-4 away adds a fourth
// vertex instead.
TEST_F(PolylineSplineTest, PolylineClosesOnlyExactlyOnTheFirstVertex)
{
    PolylineTool &tool = use(*new PolylineTool(t.view.get()));
    struct Case
    {
        const char *name;
        QPointF last;
        bool closes;
    };
    const Case cases[] = {
        {"on the first vertex", {100, 100}, true},
        {"1e-4 su away", {100.0001, 100}, false},
        {"9e-6 su away", {100.000009, 100}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Exact world points, as snapping would deliver them.
        for (const QPointF &p : {QPointF(100, 100), QPointF(300, 100), QPointF(300, 300), c.last}) {
            // Such offsets are too fine for a click in whole view pixels, so the events go
            // straight to the tool.
            VRO::testing::mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, {}, p, &t.doc);
            VRO::testing::mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, {}, p, &t.doc);
        }
        auto *p = objectsOf<PolylineObject>().last();
        EXPECT_EQ(p->isClosed(), c.closes);
        EXPECT_EQ(p->points().size(), size_t(c.closes ? 3 : 4));
        EXPECT_EQ(t.doc.undoStackNames().last(),
                  c.closes ? QStringLiteral("Close Polyline") : QStringLiteral("Extend Polyline"));
        // The case that does not close leaves its drawing running; without this the next case's
        // first press would extend it.
        tool.cancel();
    }
}

// After the undo the tool must not hold on to the removed object: the next two clicks have to
// start a polyline of their own with exactly two vertices.
TEST_F(PolylineSplineTest, PolylineResetsWhenItsObjectGoes)
{
    PolylineTool &tool = use(*new PolylineTool(t.view.get()));
    click(*t.view, {0, 0});
    click(*t.view, {100, 0});
    ASSERT_FALSE(tool.livePolylineId.isNull());
    // Removing it by another way (undo without cancelling first) ends it.
    t.doc.undo();
    EXPECT_TRUE(objectsOf<PolylineObject>().isEmpty());
    EXPECT_TRUE(tool.livePolylineId.isNull());
    EXPECT_EQ(tool.state, int(DrawingTool::Idle));
    click(*t.view, {500, 500});
    click(*t.view, {600, 500});
    PolylineObject *p = only<PolylineObject>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(worldVertices(p), (QList<QPointF>{{500, 500}, {600, 500}})) << "a new polyline";
}

TEST_F(PolylineSplineTest, ModeKeyIgnoresModifiersAndRepeats)
{
    PolylineTool &tool = use(*new PolylineTool(t.view.get()));
    struct Case
    {
        const char *name;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        bool toggles;
    };
    const Case cases[] = {
        {"plain A", Qt::NoModifier, false, true},
        {"Ctrl+A", Qt::ControlModifier, false, false},
        {"auto-repeated A", Qt::NoModifier, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The mode carries over from case to case, so each one is compared with the mode just
        // before its key and not with a fixed value. If repeats counted, holding the key would
        // flip the mode back and forth.
        const bool before = tool.arcMode;
        sendKey(tool, Qt::Key_A, c.modifiers, QStringLiteral("a"), c.repeat);
        EXPECT_EQ(tool.arcMode != before, c.toggles);
    }
}

// The bulge times half the chord gives the arc's height: 0.5 * 500 = 250. The radius follows as
// (500² + 250²) / (2 * 250) = 625, which puts the centre at y = -250 + 625 = 375. Since y grows
// downwards, the negative middle means the arc bends up on screen.
TEST_F(PolylineSplineTest, ArcPreviewBendsAsThePolylineDrawsBulgeHalf)
{
    PolylineTool &tool = use(*new PolylineTool(t.view.get()));
    tool.setInsertionMode(1);
    click(*t.view, {0, 0});
    hover(*t.view, {1000, 0});
    // In arc mode the path alone carries the preview; a line as well would show the straight chord
    // beside the arc.
    EXPECT_TRUE(tool.previewLine().isNull());
    EXPECT_EQ(tool.previewText(), QStringLiteral("100 mm")) << "the chord length";
    const QPainterPath arc = tool.previewPath();
    ASSERT_FALSE(arc.isEmpty());
    // Centre (500, 375), radius 625: the arc's middle is at (500, -250).
    const QPointF start = arc.pointAtPercent(0.0), middle = arc.pointAtPercent(0.5), end = arc.pointAtPercent(1.0);
    // Qt draws arcs as Bezier approximations: a few hundredths of a unit.
    const double tolerance = 0.05;
    EXPECT_NEAR(start.x(), 0, tolerance);
    EXPECT_NEAR(start.y(), 0, tolerance);
    EXPECT_NEAR(end.x(), 1000, tolerance);
    EXPECT_NEAR(end.y(), 0, tolerance);
    EXPECT_NEAR(middle.x(), 500, tolerance);
    EXPECT_NEAR(middle.y(), -250, tolerance);
    // Ends and middle would also fit other curves; equal distance from the centre at uneven
    // fractions shows that it is a circle.
    for (double f : {0.2, 0.7})
        EXPECT_NEAR(QLineF(arc.pointAtPercent(f), QPointF(500, 375)).length(), 625, 0.5);

    // The committed segment with bulge 0.5 passes the same middle.
    click(*t.view, {1000, 0});
    PolylineObject *p = only<PolylineObject>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->bulges(), std::vector<double>{0.5});
    // Starts larger than the outline's y values, so the minimum ends at its highest point on
    // screen.
    double topmost = 1e9;
    for (const QPointF &q : p->extrusionFootprintLocal(64))
        topmost = std::min(topmost, q.y() + p->location().y);
    EXPECT_NEAR(topmost, -250, 1.0) << "the outline bends the same way (screen up)";
}

// The first segment shows a straight readout; from the second click on, the preview is the curve
// through the written points and the cursor. Return adds no step of its own, so two steps cover
// three points.
TEST_F(PolylineSplineTest, SplineStepsAndEnds)
{
    SplineTool &tool = use(*new SplineTool(t.view.get()));
    expectSteps({QStringLiteral("Draw Spline"), QStringLiteral("Extend Spline")}, [&] {
        click(*t.view, {0, 0});
        hover(*t.view, {500, 0});
        EXPECT_EQ(tool.previewText(), QStringLiteral("50 mm  ∠ 90.0°")) << "the first segment reads out";
        click(*t.view, {500, 0});
        hover(*t.view, {500, 500});
        EXPECT_TRUE(tool.previewLine().isNull());
        EXPECT_TRUE(tool.previewText().isEmpty()) << "no readout once the spline exists";
        const QPainterPath path = tool.previewPath();
        EXPECT_NEAR(path.pointAtPercent(1.0).x(), 500, 1e-6) << "the curve runs to the cursor";
        EXPECT_NEAR(path.pointAtPercent(1.0).y(), 500, 1e-6);
        click(*t.view, {500, 500});
        QTest::keyClick(t.view.get(), Qt::Key_Return);
        EXPECT_EQ(tool.state, int(DrawingTool::Idle));
    });
    SplineObject *s = only<SplineObject>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(worldFitPoints(s), (QList<QPointF>{{0, 0}, {500, 0}, {500, 500}}));
    EXPECT_EQ(planOf(s->location()), QPointF(250, 0)) << "placed at the first segment's middle";
    EXPECT_FALSE(s->isClosed());
}

// Typed input is a length in millimetres and an angle that counts from screen up, with 90° along
// +x. So 50,180 from (1000, 0) goes 500 units along +y to (1000, 500), whatever the cursor at
// (1000, 1000) says.
TEST_F(PolylineSplineTest, SplineReturnWhileTypingPlacesTheTypedPoint)
{
    SplineTool &tool = use(*new SplineTool(t.view.get()));
    click(*t.view, {0, 0});
    click(*t.view, {1000, 0});
    hover(*t.view, {1000, 1000});
    typeKeys(*t.view, QStringLiteral("50,180"));
    QTest::keyClick(t.view.get(), Qt::Key_Return);
    // The first Return is used up by the typed point and the tool goes on placing; only the
    // second, with nothing typed, ends the spline.
    EXPECT_EQ(tool.state, int(DrawingTool::Placing));
    SplineObject *s = only<SplineObject>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(worldFitPoints(s).last(), QPointF(1000, 500));
    QTest::keyClick(t.view.get(), Qt::Key_Return);
    EXPECT_EQ(tool.state, int(DrawingTool::Idle));
    EXPECT_EQ(s->fitPoints().size(), size_t(3));
}

TEST_F(PolylineSplineTest, SplineClosesAndDoubleClicks)
{
    struct Case
    {
        const char *name;
        std::function<void()> gesture;
        int splines;
        int fitPoints;
        bool closed;
    };
    const Case cases[] = {
        {"click on the first fit point closes",
         [&] {
             // The fourth click lands on the first fit point and closes the spline, leaving three
             // fit points.
             for (QPoint p : {QPoint(0, 0), QPoint(400, 0), QPoint(400, 400), QPoint(0, 0)})
                 click(*t.view, p);
             EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Close Spline"));
         },
         1, 3, true},
        {"double-click as the very first action", [&] { doubleClick(*t.view, {10, 10}); }, 0, 0, false},
        {"double-click after one point", [&] {
             // The double-click adds one point, not two on the same spot, and ends the tool.
             click(*t.view, {10, 10});
             doubleClick(*t.view, {90, 10});
         },
         1, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SplineTool &tool = use(*new SplineTool(t.view.get()));
        // Removes the splines of earlier cases, so the count below belongs to this gesture alone.
        t.doc.openTransaction(QStringLiteral("Clear"));
        for (SplineObject *s : objectsOf<SplineObject>())
            t.doc.removeObject(s->id());
        t.doc.commitTransaction();
        c.gesture();
        EXPECT_EQ(tool.state, int(DrawingTool::Idle));
        const QList<SplineObject *> splines = objectsOf<SplineObject>();
        ASSERT_EQ(splines.size(), c.splines);
        if (!splines.isEmpty()) {
            EXPECT_EQ(splines.first()->fitPoints().size(), size_t(c.fitPoints));
            EXPECT_EQ(splines.first()->isClosed(), c.closed);
        }
    }
}

// The undo must also drop the remembered start point. Otherwise the click at (300, 300) would
// count as a second point and the new spline would begin at the old place.
TEST_F(PolylineSplineTest, UndoingDrawSplineMidDrawingResetsTheTool)
{
    SplineTool &tool = use(*new SplineTool(t.view.get()));
    click(*t.view, {0, 0});
    click(*t.view, {100, 0});
    ASSERT_FALSE(tool.liveSplineId.isNull());
    ASSERT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Draw Spline"));
    t.doc.undo();
    EXPECT_TRUE(objectsOf<SplineObject>().isEmpty());
    EXPECT_TRUE(tool.liveSplineId.isNull());
    EXPECT_FALSE(tool.hasStart);
    EXPECT_EQ(tool.state, int(DrawingTool::Idle));
    EXPECT_TRUE(tool.previewPath().isEmpty());
    click(*t.view, {300, 300});
    click(*t.view, {400, 300});
    SplineObject *s = only<SplineObject>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(worldFitPoints(s), (QList<QPointF>{{300, 300}, {400, 300}}));
}
