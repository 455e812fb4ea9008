/*
 * Checks the arc and circle drawing tools at two levels: the arc's geometry is called directly
 * with points, and both tools are driven by clicks, hovers and keys on a canvas view. The canvas
 * tests compare step, state, preview and readout during a placement, and the object and undo step
 * left at its end. Lengths are in su, 10 to the millimetre, with y growing downwards; angles are
 * in radians and grow counter-clockwise on the screen. Points that give no shape must leave the
 * tool waiting at the same step.
 */
#include "tools/DraftingTools.h"

#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"

#include "tests/tools/DrawingCanvasSupport.h"

#include <cmath>
#include <numbers>

using namespace VRO;
using namespace VRO::drawtest;

namespace {

constexpr double kPi = std::numbers::pi;

using ArcCircleTest = DrawingCanvasTest;

// Centre, radius, start angle and end angle. An end above the start runs counter-clockwise on the
// screen, one below it clockwise. When ok is false the test does not compare the numbers.
struct ArcResult
{
    bool ok = false;
    double cx = 0, cy = 0, r = 0, s = 0, e = 0;
};

// Runs the geometry without a canvas: a and b are written into the tool as if already clicked, and
// p stands for the third point. Their meaning depends on the mode; the centre is b in
// StartCenterEnd but a in CenterStartEnd.
ArcResult arcOf(ArcTool &tool, int mode, QPointF a, QPointF b, QPointF p)
{
    tool.setInsertionMode(mode);
    tool.firstPoint = a;
    tool.secondPoint = b;
    ArcResult out;
    // The numbers in the function names do not simply follow the modes: StartEndTangent goes to
    // computeMode4. A mode without a case of its own gets the three-point calculation.
    switch (mode) {
    case ArcTool::StartCenterEnd: out.ok = tool.computeMode1(p, out.cx, out.cy, out.r, out.s, out.e); break;
    case ArcTool::CenterStartEnd: out.ok = tool.computeMode2(p, out.cx, out.cy, out.r, out.s, out.e); break;
    case ArcTool::StartEndTangent: out.ok = tool.computeMode4(p, out.cx, out.cy, out.r, out.s, out.e); break;
    default: out.ok = tool.computeMode0(p, out.cx, out.cy, out.r, out.s, out.e); break;
    }
    return out;
}

// The on-screen point of a circle at angle t.
QPointF onCircle(double cx, double cy, double r, double t)
{
    // The sine is subtracted because y grows downwards: at t = π/2 the point is (cx, cy - r),
    // straight above the centre.
    return {cx + r * std::cos(t), cy - r * std::sin(t)};
}

} // namespace

TEST_F(ArcCircleTest, ArcModesGiveCentreRadiusAndSweep)
{
    ArcTool tool;
    struct Case
    {
        const char *name;
        int mode;
        // With a centre given, p sets only the direction of the end: (0, -500) is 500 from the
        // centre, yet the radius stays 1000, the distance of the start.
        QPointF a, b, p;
        bool ok;
        double cx, cy, r, s, e;
    };
    // In the first row the circle has centre (1000, 0) and radius 1000. The arc starts at its
    // left, π, and passing the top means falling to 0; with the apex below it rises to 2π. In the
    // tangent row, leaving (0, 0) upward puts the centre on y = 0, and equal distance from both
    // ends puts it at x = 1000. A tangent along the chord fits no finite circle.
    const Case cases[] = {
        {"3 points, apex above: upper half clockwise", 0, {0, 0}, {2000, 0}, {1000, -1000}, true, 1000, 0, 1000, kPi,
         0},
        {"3 points, apex below: lower half counter-clockwise", 0, {0, 0}, {2000, 0}, {1000, 1000}, true, 1000, 0,
         1000, kPi, 2 * kPi},
        {"3 collinear points", 0, {0, 0}, {2000, 0}, {5000, 0}, false, 0, 0, 0, 0, 0},
        {"start-centre-end, end straight up", 1, {1000, 0}, {0, 0}, {0, -500}, true, 0, 0, 1000, 0, kPi / 2},
        {"start-centre-end, end straight down runs clockwise", 1, {1000, 0}, {0, 0}, {0, 500}, true, 0, 0, 1000, 0,
         -kPi / 2},
        {"start-centre-end toward the start is a full turn", 1, {1000, 0}, {0, 0}, {3000, 0}, true, 0, 0, 1000, 0,
         2 * kPi},
        {"centre-start-end mirrors start-centre-end, up", 2, {0, 0}, {1000, 0}, {0, -500}, true, 0, 0, 1000, 0,
         kPi / 2},
        {"centre-start-end mirrors start-centre-end, down", 2, {0, 0}, {1000, 0}, {0, 500}, true, 0, 0, 1000, 0,
         -kPi / 2},
        {"start on the centre", 1, {0, 0}, {0, 0}, {10, 10}, false, 0, 0, 0, 0, 0},
        {"centre-start-end", 2, {0, 0}, {0, -1000}, {-700, 0}, true, 0, 0, 1000, kPi / 2, kPi},
        {"start-end-tangent, leaving upward", 3, {0, 0}, {2000, 0}, {0, -50}, true, 1000, 0, 1000, kPi, 0},
        {"start-end-tangent, end on the tangent line", 3, {0, 0}, {2000, 0}, {500, 0}, false, 0, 0, 0, 0, 0},
        {"start-end-tangent, no tangent length", 3, {0, 0}, {2000, 0}, {0, 0}, false, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ArcResult arc = arcOf(tool, c.mode, c.a, c.b, c.p);
        ASSERT_EQ(arc.ok, c.ok);
        if (!c.ok)
            continue;
        EXPECT_NEAR(arc.cx, c.cx, 1e-9);
        EXPECT_NEAR(arc.cy, c.cy, 1e-9);
        EXPECT_NEAR(arc.r, c.r, 1e-9);
        EXPECT_NEAR(arc.s, c.s, 1e-9);
        EXPECT_NEAR(arc.e, c.e, 1e-9);
        // The arc starts where the first construction point says.
        const QPointF start = c.mode == ArcTool::CenterStartEnd ? c.b : c.a;
        // Ties the angle back to the input: π on the circle around (1000, 0) with radius 1000 must
        // land on (0, 0).
        const QPointF at = onCircle(arc.cx, arc.cy, arc.r, arc.s);
        EXPECT_NEAR(at.x(), start.x(), 1e-6);
        EXPECT_NEAR(at.y(), start.y(), 1e-6);
    }
}

TEST_F(ArcCircleTest, ArcDrawnOnTheCanvasIsOneStep)
{
    ArcTool &tool = use(*new ArcTool(t.view.get()));
    // Four clicks, one of them refused, must leave a single undo step.
    expectSteps({QStringLiteral("Draw Arc")}, [&] {
        click(*t.view, {0, 0});
        click(*t.view, {2000, 0});
        // Collinear third points are refused; the tool waits at step 2.
        click(*t.view, {3000, 0});
        EXPECT_EQ(tool.arcStep, 2);
        EXPECT_EQ(tool.state, int(DrawingTool::Placing));
        hover(*t.view, {1000, -1000});
        EXPECT_EQ(tool.previewText(), QStringLiteral("R 100 mm"));
        EXPECT_TRUE(tool.previewLine().isNull());
        // The upper half of the circle, 2000 wide and 1000 high. toRect() rounds off small errors
        // in the bounds of the curve.
        EXPECT_EQ(tool.previewPath().boundingRect().toRect(), QRect(0, -1000, 2000, 1000));
        click(*t.view, {1000, -1000});
    });
    ArcObject *arc = only<ArcObject>();
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(planOf(arc->location()), QPointF(1000, 0));
    EXPECT_NEAR(arc->radius(), 1000, 1e-9);
    EXPECT_NEAR(arc->startAngle(), kPi, 1e-9);
    EXPECT_NEAR(arc->endAngle(), 0, 1e-9);
    // The location already holds the arc's centre, (1000, 0); center() is zero here because it is
    // relative to that.
    EXPECT_EQ(planOf(arc->center()), QPointF(0, 0));
    EXPECT_EQ(tool.arcStep, 0);
    EXPECT_EQ(tool.state, int(DrawingTool::Idle));
}

TEST_F(ArcCircleTest, ArcTypedRadiusFindsTheApex)
{
    ArcTool &tool = use(*new ArcTool(t.view.get()));
    // Chord 2000 mm along X; half chord h = 10000 su; typed R 1500 mm.
    const double h = 10000, r = 15000;
    // A circle through both chord ends has its centre sqrt(r² - h²) = 11180.34 from the chord. The
    // near apex rises 15000 - 11180.34 = 3819.66, the far one 15000 + 11180.34 = 26180.34.
    const double low = r - std::sqrt(r * r - h * h);
    const double high = r + std::sqrt(r * r - h * h);
    struct Case
    {
        const char *name;
        QPoint cursor;
        QString typed;
        QPointF apex;
    };
    // 500 mm is 5000 su, less than half the chord, and no such circle reaches both ends. The half
    // circle takes its place, with radius and rise both 10000.
    const Case cases[] = {
        {"minor arc on the cursor's side", {10000, -2000}, QStringLiteral("1500"), {10000, -low}},
        {"major arc with the cursor beyond the centre", {10000, -30000}, QStringLiteral("1500"), {10000, -high}},
        {"below the chord", {10000, 2000}, QStringLiteral("1500"), {10000, low}},
        {"a radius under half the chord gives the half circle", {10000, -2000}, QStringLiteral("500"),
         {10000, -10000}},
        {"no radius typed: through the cursor's rise", {10000, -2000}, QStringLiteral(""), {10000, -2000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        click(*t.view, {0, 0});
        click(*t.view, {20000, 0});
        hover(*t.view, c.cursor);
        QTest::keyClick(t.view.get(), Qt::Key_Tab);
        typeKeys(*t.view, c.typed);
        ASSERT_EQ(tool.typedFields().size(), 1);
        EXPECT_EQ(tool.typedFields().first().label, QStringLiteral("R"));
        // The point leaves the cursor for the chord's perpendicular bisector, x = 10000. The
        // cursor still decides the side and whether the near or far apex is meant.
        EXPECT_NEAR(tool.current.x(), c.apex.x(), 1e-6);
        EXPECT_NEAR(tool.current.y(), c.apex.y(), 1e-6);
        // One tool serves all rows, so the unfinished arc is dropped before the next chord is
        // clicked.
        tool.cancel();
    }
    EXPECT_NEAR(low, 3819.66, 0.01);
    EXPECT_NEAR(high, 26180.34, 0.01);
}

TEST_F(ArcCircleTest, CenterStartEndShowsTheCircleWhileTheStartIsChosen)
{
    ArcTool &tool = use(*new ArcTool(t.view.get()));
    tool.setInsertionMode(ArcTool::CenterStartEnd);
    click(*t.view, {100, 100});
    // With the cursor on the centre the radius is 0, which gives neither readout nor circle.
    hover(*t.view, {100, 100});
    EXPECT_TRUE(tool.previewText().isEmpty());
    EXPECT_TRUE(tool.previewPath().isEmpty());
    hover(*t.view, {400, 500});
    // Offsets of 300 and 400 give a radius of 500 su, so the circle reaches from -400 to 600 in
    // both directions.
    EXPECT_EQ(tool.previewText(), QStringLiteral("R 50 mm"));
    EXPECT_EQ(tool.previewPath().boundingRect(), QRectF(-400, -400, 1000, 1000));
}

TEST_F(ArcCircleTest, CircleModesCreateTheirShapes)
{
    // Clears both kinds of shape after a row, so the next lookup has one candidate. It runs
    // outside expectSteps, so its own step is not counted.
    const auto removeAll = [&] {
        t.doc.openTransaction(QStringLiteral("Clear"));
        for (CircleObject *c : objectsOf<CircleObject>())
            t.doc.removeObject(c->id());
        for (EllipseObject *e : objectsOf<EllipseObject>())
            t.doc.removeObject(e->id());
        t.doc.commitTransaction();
    };
    struct Case
    {
        const char *name;
        int mode;
        bool shift;
        QList<QPoint> clicks;
        bool circle;
        QPointF centre;
        double a, b, rotation; // circle: a is the radius
        const char *step;
    };
    // The tall box is 200 by 400: its longer half, 200, becomes the major axis, turned by π/2.
    // With Shift the longer side is the diameter, measured from the first corner toward the
    // cursor, so (-400, 200) gives radius 200 around (-200, 200). With axis ends the first two
    // clicks set semiMajor even if it is the shorter: 100 / 2 = 50 against 800.
    const Case cases[] = {
        {"centre and radius", CircleTool::Centre, false, {{100, 100}, {400, 500}}, true, {100, 100}, 500, 0, 0,
         "Draw Circle"},
        {"corner box, wide", CircleTool::Corner, false, {{0, 0}, {-400, 200}}, false, {-200, 100}, 200, 100, 0,
         "Draw Ellipse"},
        {"corner box, tall", CircleTool::Corner, false, {{0, 0}, {200, -400}}, false, {100, -200}, 200, 100, kPi / 2,
         "Draw Ellipse"},
        {"corner box, square", CircleTool::Corner, false, {{0, 0}, {300, 300}}, false, {150, 150}, 150, 150, 0,
         "Draw Ellipse"},
        {"corner with Shift, wide", CircleTool::Corner, true, {{0, 0}, {-400, 200}}, true, {-200, 200}, 200, 0, 0,
         "Draw Circle"},
        {"corner with Shift, tall", CircleTool::Corner, true, {{0, 0}, {200, -400}}, true, {200, -200}, 200, 0, 0,
         "Draw Circle"},
        {"axis ends", CircleTool::AxisEnds, false, {{0, 0}, {1000, 0}, {300, 250}}, false, {500, 0}, 500, 250, 0,
         "Draw Ellipse"},
        {"axis ends, minor longer than major", CircleTool::AxisEnds, false, {{0, 0}, {0, 100}, {800, 50}}, false,
         {0, 50}, 50, 800, kPi / 2, "Draw Ellipse"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CircleTool &tool = use(*new CircleTool(t.view.get()));
        tool.setInsertionMode(c.mode);
        const Qt::KeyboardModifiers mods = c.shift ? Qt::ShiftModifier : Qt::NoModifier;
        expectSteps({QString::fromUtf8(c.step)}, [&] {
            for (const QPoint &p : c.clicks)
                click(*t.view, p, mods);
        });
        EXPECT_EQ(tool.circleStep, 0);
        if (c.circle) {
            CircleObject *circle = only<CircleObject>();
            ASSERT_NE(circle, nullptr);
            EXPECT_EQ(planOf(circle->location()), c.centre);
            EXPECT_NEAR(circle->radius(), c.a, 1e-9);
            removeAll();
        } else {
            EllipseObject *ellipse = only<EllipseObject>();
            ASSERT_NE(ellipse, nullptr);
            EXPECT_EQ(planOf(ellipse->location()), c.centre);
            EXPECT_NEAR(ellipse->semiMajor(), c.a, 1e-9);
            EXPECT_NEAR(ellipse->semiMinor(), c.b, 1e-9);
            EXPECT_NEAR(ellipse->rotation().z, c.rotation, 1e-9);
            removeAll();
        }
    }
}

TEST_F(ArcCircleTest, CircleRefusesDegeneratePointsAndWaits)
{
    struct Case
    {
        const char *name;
        int mode;
        QList<QPoint> clicks;
        int step;
    };
    // The last click of each row would give a zero size: radius, height, axis length, or the
    // offset of (300, 300) from the line through (0, 0) and (100, 100). The step stays at the
    // number of points accepted before it.
    const Case cases[] = {
        {"centre clicked twice", CircleTool::Centre, {{50, 50}, {50, 50}}, 1},
        {"flat corner box", CircleTool::Corner, {{50, 50}, {150, 50}}, 1},
        {"coincident axis ends", CircleTool::AxisEnds, {{50, 50}, {50, 50}}, 1},
        {"third point on the axis", CircleTool::AxisEnds, {{0, 0}, {100, 100}, {300, 300}}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new tool for each row, because the previous one is left in the middle of a placement.
        CircleTool &tool = use(*new CircleTool(t.view.get()));
        tool.setInsertionMode(c.mode);
        expectSteps({}, [&] {
            for (const QPoint &p : c.clicks)
                click(*t.view, p);
            EXPECT_EQ(tool.circleStep, c.step);
            EXPECT_EQ(tool.state, int(DrawingTool::Placing));
        });
    }
}

TEST_F(ArcCircleTest, CirclePreviewsReadoutsAndShift)
{
    CircleTool &tool = use(*new CircleTool(t.view.get()));
    tool.setInsertionMode(CircleTool::Corner);
    click(*t.view, {0, 0});
    hover(*t.view, {-400, 200});
    EXPECT_EQ(tool.previewText(), QStringLiteral("40 mm × 20 mm"));
    EXPECT_EQ(tool.previewPath().boundingRect(), QRectF(-400, 0, 400, 200));
    EXPECT_TRUE(tool.previewLine().isNull());
    // Shift pressed switches to the circle at once; released, at the next move.
    // A Shift press arrives with the state before it; the event adds Shift.
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    // Sent directly, with no mouse move, so the readout checked next can only come from the key
    // press.
    QCoreApplication::sendEvent(t.view.get(), &shift);
    EXPECT_TRUE(tool.shiftHeld);
    // The longer side, 400 su, becomes the diameter, hence 200 su or 20 mm, and the box grows to
    // 400 by 400.
    EXPECT_EQ(tool.previewText(), QStringLiteral("R 20 mm"));
    EXPECT_EQ(tool.previewPath().boundingRect(), QRectF(-400, 0, 400, 400));
    hover(*t.view, {-400, 200});
    EXPECT_FALSE(tool.shiftHeld);
    EXPECT_EQ(tool.previewText(), QStringLiteral("40 mm × 20 mm"));
    tool.cancel();

    tool.setInsertionMode(CircleTool::AxisEnds);
    click(*t.view, {0, 0});
    hover(*t.view, {1000, 0});
    EXPECT_EQ(tool.previewText(), QStringLiteral("100 mm"));
    click(*t.view, {1000, 0});
    hover(*t.view, {300, 250});
    // The cursor is 250 su from the axis, so the full minor axis is 500 su. Both numbers are full
    // lengths, not halves.
    EXPECT_EQ(tool.previewText(), QStringLiteral("100 mm × 50 mm"));
    EXPECT_EQ(tool.previewPath().boundingRect().toRect(), QRect(0, -250, 1000, 500));
    // Typed full minor axis 80 mm: the end 400 su from the axis, cursor's side.
    QTest::keyClick(t.view.get(), Qt::Key_Tab);
    typeKeys(*t.view, QStringLiteral("80"));
    // The end moves to the perpendicular through the axis's middle, x = 500, and leaves the
    // cursor's 300. y is +400 because the cursor was at +250.
    EXPECT_NEAR(tool.current.x(), 500, 1e-9);
    EXPECT_NEAR(tool.current.y(), 400, 1e-9);
    tool.cancel();

    tool.setInsertionMode(CircleTool::Centre);
    click(*t.view, {100, 100});
    hover(*t.view, {100, 100});
    EXPECT_TRUE(tool.previewText().isEmpty());
    QTest::keyClick(t.view.get(), Qt::Key_Tab);
    // 30 mm is 300 su, so from the centre at x 100 the point lands at 400.
    typeKeys(*t.view, QStringLiteral("-30"));
    EXPECT_EQ(tool.current, QPointF(400, 100)) << "a negative radius counts as positive, along +X on the centre";
}
