/*
 * Plays mouse strokes on a test canvas and checks what the freehand tool makes of them: a polyline
 * from the raw points, a spline from a fit, or nothing. Strokes go through press, drag and release
 * helpers, with expectSteps checking the steps a gesture records. Created objects hold points
 * relative to their location, so tests add the location back to compare in plan coordinates. The
 * tolerance test skips the mouse and feeds samples straight into the tool's fitting state.
 */
#include "tools/DraftingTools.h"

#include "ops/defaults/ToolDefaults.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/SplineObject.h"

#include "tests/tools/DrawingCanvasSupport.h"

using namespace VRO;
using namespace VRO::drawtest;

namespace {

using FreehandTest = DrawingCanvasTest;

// Drops z and leaves the points in the object's own frame, with no location added.
QList<QPointF> relative(const std::vector<glm::dvec3> &points)
{
    QList<QPointF> out;
    for (const glm::dvec3 &p : points)
        out << QPointF(p.x, p.y);
    return out;
}

// Press at the first point, drag through the rest, release at the last.
void stroke(Canvas2DView &view, const QList<QPoint> &points)
{
    // The list must not be empty. The loop stops one short because the last point belongs to the
    // release: four points give one press, two drags and one release.
    press(view, points.first());
    for (qsizetype i = 1; i + 1 < points.size(); ++i)
        dragTo(view, points.at(i));
    release(view, points.last());
}

} // namespace

TEST_F(FreehandTest, PointsModeMakesAPolylineAroundItsBoundsCentre)
{
    FreehandTool &tool = use(*new FreehandTool(t.view.get()));
    // The defaults instance is shared, so the width is set before the stroke that should pick it
    // up and put back to 0 at the end, or later tests would draw with 7.
    ToolDefaults::instance()->setStrokeWidth(7.0);
    expectSteps({QStringLiteral("Draw Freehand")}, [&] {
        press(*t.view, {0, 0});
        EXPECT_TRUE(tool.snapBias());
        dragTo(*t.view, {100, 0});
        // One element for the press and one for the single drag sample.
        EXPECT_EQ(tool.previewPath().elementCount(), 2);
        release(*t.view, {100, 100});
    });
    EXPECT_FALSE(tool.drawing);
    EXPECT_FALSE(tool.snapBias());
    PolylineObject *p = only<PolylineObject>();
    ASSERT_NE(p, nullptr);
    // The release adds the third point, so the bounds run from 0 to 100 on both axes and their
    // centre is (50, 50). The press at (0, 0) is therefore stored as (-50, -50).
    EXPECT_EQ(planOf(p->location()), QPointF(50, 50));
    EXPECT_EQ(relative(p->points()), (QList<QPointF>{{-50, -50}, {50, -50}, {50, 50}}));
    EXPECT_TRUE(p->bulges().empty());
    EXPECT_FALSE(p->isClosed());
    EXPECT_EQ(p->appearance().strokeWidth.value(), 7.0);
    ToolDefaults::instance()->setStrokeWidth(0.0);
}

TEST_F(FreehandTest, FitToCurveKeepsTheCorners)
{
    FreehandTool &tool = use(*new FreehandTool(t.view.get()));
    tool.setInsertionMode(FreehandTool::FitToCurve);
    struct Case
    {
        const char *name;
        QList<QPoint> samples;
        QList<QPointF> fit;
    };
    // Eleven samples along X and three more down, 10 apart. The fit has to reduce these fourteen
    // to the two ends and the corner at (100, 0).
    QList<QPoint> corner;
    for (int x = 0; x <= 100; x += 10)
        corner << QPoint(x, 0);
    corner << QPoint(100, 10) << QPoint(100, 20) << QPoint(100, 30);
    QList<QPoint> straight;
    for (int x = 0; x <= 200; x += 10)
        straight << QPoint(x, 0);
    const Case cases[] = {
        {"along X then down", corner, {{0, 0}, {100, 0}, {100, 30}}},
        {"a straight stroke keeps its ends", straight, {{0, 0}, {200, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Written out instead of calling stroke(), so that only the release runs inside
        // expectSteps and the step is tied to it.
        press(*t.view, c.samples.first());
        for (qsizetype i = 1; i + 1 < c.samples.size(); ++i)
            dragTo(*t.view, c.samples.at(i));
        const QPointF last = c.samples.last();
        expectSteps({QStringLiteral("Draw Freehand Spline")}, [&] { release(*t.view, c.samples.last()); });
        // Splines from earlier cases are still in the scene, so the newest one is taken from the
        // end of the list.
        SplineObject *s = objectsOf<SplineObject>().last();
        QList<QPointF> world;
        for (const QPointF &p : relative(s->fitPoints()))
            world << p + planOf(s->location());
        EXPECT_EQ(world, c.fit);
        EXPECT_EQ(world.last(), last);
    }
}

TEST_F(FreehandTest, FitToleranceIsSixViewPixels)
{
    // Built without a view; the test sets viewScale itself and calls the fitting step directly.
    FreehandTool tool;
    tool.setInsertionMode(FreehandTool::FitToCurve);
    struct Case
    {
        double viewScale;
        double bendAllowed; // su a sample may stray without a new fit point
    };
    // The tolerance is 6 px: 3 su at 2 px/su, 12 su at 0.5 px/su.
    const Case cases[] = {{2.0, 3.0}, {0.5, 12.0}, {1.0, 6.0}, {0.0, 6.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.viewScale);
        // One percent below and above the limit. At 2 px/su that is 2.97 su, which must not split,
        // and 3.03 su, which must.
        for (const double stray : {c.bendAllowed * 0.99, c.bendAllowed * 1.01}) {
            tool.viewScale = c.viewScale;
            // The state of a stroke that has only its first point. It is set again for each stray
            // value, since the previous pass changed both lists.
            tool.fitPoints = {QPointF(0, 0)};
            tool.segmentPoints = {QPointF(0, 0)};
            tool.extendSplineStream(QPointF(500, stray));
            // The chord now runs from (0, 0) to (1000, 0), so the middle sample lies exactly stray
            // away from it.
            tool.extendSplineStream(QPointF(1000, 0));
            const bool split = tool.fitPoints.size() == 2;
            EXPECT_EQ(split, stray > c.bendAllowed) << "stray " << stray;
            if (split) {
                EXPECT_EQ(tool.fitPoints.last(), QPointF(500, stray));
                // After a split the new segment starts at the new fit point and keeps the sample
                // that caused the split, so no part of the stroke is lost.
                EXPECT_EQ(tool.segmentPoints, (QList<QPointF>{{500, stray}, {1000, 0}}));
            }
        }
    }
}

TEST_F(FreehandTest, StrokesThatCreateNothing)
{
    FreehandTool &tool = use(*new FreehandTool(t.view.get()));
    struct Case
    {
        const char *name;
        int mode;
        std::function<void()> gesture;
    };
    // In the short drag the pointer gets only 9 su from the start, under the 10 su of the case
    // name. The two cancelled strokes go on to a release at (200, 0), which must not bring the
    // abandoned stroke back.
    const Case cases[] = {
        {"a click", FreehandTool::Points, [&] { click(*t.view, {40, 40}); }},
        {"a drag shorter than 10 su", FreehandTool::Points, [&] { stroke(*t.view, {{0, 0}, {5, 0}, {9, 0}}); }},
        {"a click in fit mode", FreehandTool::FitToCurve, [&] { click(*t.view, {40, 40}); }},
        {"Escape mid-stroke",
         FreehandTool::Points,
         [&] {
             press(*t.view, {0, 0});
             dragTo(*t.view, {100, 0});
             QTest::keyClick(t.view.get(), Qt::Key_Escape);
             EXPECT_FALSE(tool.drawing);
             release(*t.view, {200, 0});
         }},
        {"right button mid-stroke",
         FreehandTool::FitToCurve,
         [&] {
             press(*t.view, {0, 0});
             dragTo(*t.view, {100, 0});
             rightClick(*t.view, {100, 0});
             release(*t.view, {200, 0});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One tool serves all the cases, so each gesture has to leave it idle with no points for
        // the next.
        tool.setInsertionMode(c.mode);
        expectSteps({}, c.gesture);
        EXPECT_FALSE(tool.drawing);
        EXPECT_TRUE(tool.strokePoints.isEmpty());
    }
    // Escape while not drawing is left to the canvas.
    EXPECT_FALSE(sendKey(tool, Qt::Key_Escape));
}

TEST_F(FreehandTest, ShortReleaseAndClosedStrokes)
{
    FreehandTool &tool = use(*new FreehandTool(t.view.get()));
    // A release 5 su from the last sample is no sample, but it still ends
    // the fit (the fitted curve ends where the mouse was let go).
    tool.setInsertionMode(FreehandTool::FitToCurve);
    stroke(*t.view, {{0, 0}, {100, 0}, {105, 0}});
    SplineObject *s = only<SplineObject>();
    ASSERT_NE(s, nullptr);
    QList<QPointF> world;
    for (const QPointF &p : relative(s->fitPoints()))
        world << p + planOf(s->location());
    // The sample at (100, 0) lies on the line between the ends and gives no fit point.
    EXPECT_EQ(world, (QList<QPointF>{{0, 0}, {105, 0}}));

    // Ending on the start with three shape points closes the object.
    tool.setInsertionMode(FreehandTool::Points);
    stroke(*t.view, {{0, 0}, {200, 0}, {200, 200}, {0, 0}});
    PolylineObject *p = only<PolylineObject>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isClosed());
    // The repeated start still counts: four stroke positions give four points, besides the closed
    // flag.
    EXPECT_EQ(p->points().size(), size_t(4));
}
