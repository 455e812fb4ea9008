/*
 * Exercises the push/pull tool by calling its begin, update and end or cancel methods directly and
 * checking the shape, the readout and the undo step after each drag. A begin opens one step,
 * updates rewrite the shape from its state at the start, and then the end commits the step or a
 * cancel takes it back. Face drags change the extrusion height and may move the shape; side drags
 * move one edge, or a whole run of facets that turn gently into each other. Ten thousand units
 * make one metre.
 */
#include "tools/PushPullTool.h"

#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/PolylineObject.h"

#include "tests/tools/ToolTestSupport.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kPi = std::numbers::pi;

// Each test gets a fresh document and tool; the tool is already active on the document when the
// test body starts.
class PushPullToolTest : public ToolTestBase
{
protected:
    void SetUp() override
    {
        // The readouts are formatted in the shared scene unit, so it is fixed here and does not
        // depend on earlier tests.
        SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
        tool.activate(&doc);
    }

    // A 2 m × 1 m rectangle from (x, y) with the given height and rotation.
    RectangleObject *shape(double height, const glm::dvec3 &rotation = {0, 0, 0}, const glm::dvec3 &at = {0, 0, 0})
    {
        RectangleObject *r = nullptr;
        // Built in a step of its own, so that undoing a drag later does not take the shape away
        // too.
        setUpStep([&] {
            r = doc.addObject<RectangleObject>();
            r->setLocation(at);
            r->setCorner2({20000, 10000, 0});
            r->setRotation(rotation);
            r->setExtrudeHeight(height);
        });
        tool.setSelection({r});
        return r;
    }

    // The default increment of 1000 is 10 cm. Tests that check exact distances switch snapping
    // off.
    void setSnap(bool on, double increment = 1000)
    {
        tool.setSnapEnabled(on);
        tool.setSnapIncrement(increment);
    }

    // Counts the wrappers that turn a flat shape into a solid, one for each wrapped shape.
    int pairs() const
    {
        int n = 0;
        for (const auto &object : doc.objects())
            n += qobject_cast<ComputedGeometryObject *>(object.get()) ? 1 : 0;
        return n;
    }

    PushPullTool tool;
};

} // namespace

// 23700 snaps to 24000 while dragging, and the end wraps the shape without moving it. Height and
// wrapper belong to one step, so a single undo must remove both and clear the shape's group link.
TEST_F(PushPullToolTest, PullingAFlatShapeUpWrapsItIntoASolidThatOneUndoFlattens)
{
    RectangleObject *r = shape(0.0, {0, 0, 0}, {5000, 7000, 0});
    const UniqueId id = r->id();
    setSnap(true);
    expectStep("Push/Pull", [&] {
        // A failed ASSERT inside the lambda leaves only the lambda; the checks after expectStep
        // still run.
        ASSERT_TRUE(tool.beginFaceDrag(r, PushPullTool::Face::Top, &doc, {0, 0, 1}));
        tool.updateFaceDrag(23700);
        EXPECT_DOUBLE_EQ(r->extrudeHeight(), 24000) << "the height snaps to 10 cm";
        EXPECT_EQ(tool.gizmoReadout, QStringLiteral("h ") + SceneUnits::instance()->format(24000));
        tool.endFaceDrag(&doc);
        ASSERT_NE(tool.lastWrapped, nullptr);
        EXPECT_EQ(tool.lastWrapped->twoD(), r);
        EXPECT_EQ(pairs(), 1);
        expectVec(worldOf(r), {5000, 7000, 0});
    });
    doc.undo();
    EXPECT_EQ(pairs(), 0);
    EXPECT_DOUBLE_EQ(byId<RectangleObject>(id)->extrudeHeight(), 0.0);
    EXPECT_TRUE(byId<RectangleObject>(id)->parentGroupLink().linkedId().isNull());
    EXPECT_FALSE(tool.dragging());
}

// During a drag the height may go negative; the end makes it positive and moves the shape along
// the axis instead. From 10000, a pull of -15000 gives -5000, which becomes 5000 with the shape
// shifted by -5000. Raising the base by 3000 shortens the height to 7000 and moves the shape up by
// 3000, so the top stays where it was.
TEST_F(PushPullToolTest, TopAndBaseDragsAndTurningASolidRightWayUp)
{
    struct Case
    {
        const char *name;
        PushPullTool::Face face;
        glm::dvec3 rotation;
        // The shape's own up direction in world space. Tilted 90° about X it is (0, -1, 0), so a
        // shift of -5000 along it is +5000 in y.
        glm::dvec3 axis;
        double distance;
        // Signed height before the end of the drag has turned the solid over.
        double duringHeight;
        double height;
        glm::dvec3 shift; // of the world position
    };
    const Case cases[] = {
        {"top dragged 1.5 m down through the base", PushPullTool::Face::Top, {0, 0, 0}, {0, 0, 1}, -15000, -5000,
         5000, {0, 0, -5000}},
        {"the same on a shape tilted 90° about X", PushPullTool::Face::Top, {kPi / 2, 0, 0}, {0, -1, 0}, -15000,
         -5000, 5000, {0, 5000, 0}},
        {"base raised 30 cm under a fixed top", PushPullTool::Face::Base, {0, 0, 0}, {0, 0, 1}, 3000, 7000, 7000,
         {0, 0, 3000}},
        {"top raised exactly without snapping", PushPullTool::Face::Top, {0, 0, 0}, {0, 0, 1}, 1234.5, 11234.5,
         11234.5, {0, 0, 0}},
    };
    setSnap(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RectangleObject *r = shape(10000, c.rotation);
        // Only the difference is checked, as shapes of earlier cases remain in the document.
        const glm::dvec3 before = worldOf(r);
        expectStep("Push/Pull", [&] {
            ASSERT_TRUE(tool.beginFaceDrag(r, c.face, &doc, c.axis));
            tool.updateFaceDrag(c.distance);
            EXPECT_DOUBLE_EQ(r->extrudeHeight(), c.duringHeight);
            tool.endFaceDrag(&doc);
            EXPECT_DOUBLE_EQ(r->extrudeHeight(), c.height);
            expectVec(worldOf(r) - before, c.shift, 1e-6);
        });
    }
}

// The same rectangle serves all the cases, so each must bring the height back to exactly 10000, or
// the next would not reach 10000 - 2500 = 7500. No wrapper may remain either, since wrapping
// belongs to a completed drag.
TEST_F(PushPullToolTest, AbandonedDragsRestoreTheShapeAndLeaveNoStep)
{
    RectangleObject *r = shape(10000);
    setSnap(false);
    struct Case
    {
        const char *name;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"cancelled", [&] { tool.cancelFaceDrag(&doc); }},
        {"tool switched", [&] {
             tool.deactivate();
             tool.activate(&doc);
         }},
        {"a new drag begins", [&] {
             ASSERT_TRUE(tool.beginFaceDrag(r, PushPullTool::Face::Top, &doc, {0, 0, 1}));
             tool.cancelFaceDrag(&doc);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectStep(nullptr, [&] {
            ASSERT_TRUE(tool.beginFaceDrag(r, PushPullTool::Face::Base, &doc, {0, 0, 1}));
            tool.updateFaceDrag(2500);
            ASSERT_DOUBLE_EQ(r->extrudeHeight(), 7500);
            // A new begin abandons the running drag first.
            ASSERT_TRUE(tool.beginEdgeDrag(r, 1, {20000, 0}, {20000, 10000}, {1, 0}, &doc));
            EXPECT_DOUBLE_EQ(r->extrudeHeight(), 10000);
            // Moves the edge, so that the ending also has a changed outline to take back, not just
            // a height.
            tool.updateFaceDrag(3000);
            c.end();
            EXPECT_FALSE(tool.dragging());
        });
        EXPECT_DOUBLE_EQ(r->extrudeHeight(), 10000);
        EXPECT_EQ(pairs(), 0);
    }
}

// A cancel takes back the whole step, not only the values it changed: an
// object made inside it, as a script's edit would be, goes with it.
TEST_F(PushPullToolTest, ACancelledDragTakesBackWhatItsStepMade)
{
    RectangleObject *r = shape(10000);
    setSnap(false);
    const std::function<void()> cancels[] = {
        [&] { tool.cancelFaceDrag(&doc); },
        [&] {
            // Beginning again is the second way to drop a drag: the running step, with the added
            // rectangle, has to be undone before the new one opens.
            ASSERT_TRUE(tool.beginFaceDrag(r, PushPullTool::Face::Base, &doc, {0, 0, 1}));
            tool.cancelFaceDrag(&doc);
        },
    };
    for (const auto &cancel : cancels) {
        // Counted before the drag, to show that the rectangle added during it is gone.
        const size_t objects = doc.objects().size();
        expectStep(nullptr, [&] {
            ASSERT_TRUE(tool.beginFaceDrag(r, PushPullTool::Face::Top, &doc, {0, 0, 1}));
            tool.updateFaceDrag(2500);
            doc.addObject<RectangleObject>();
            cancel();
        });
        EXPECT_FALSE(doc.hasActiveTransaction());
        EXPECT_EQ(doc.objects().size(), objects);
        EXPECT_DOUBLE_EQ(r->extrudeHeight(), 10000);
    }
}

// A begin without a shape, face or document must return false and open no step. Update, end and
// cancel are then called with no drag running and must do nothing.
TEST_F(PushPullToolTest, RefusedBeginsAndIdleCallsDoNothing)
{
    RectangleObject *r = shape(10000);
    expectStep(nullptr, [&] {
        EXPECT_FALSE(tool.beginFaceDrag(nullptr, PushPullTool::Face::Top, &doc, {0, 0, 1}));
        EXPECT_FALSE(tool.beginFaceDrag(r, PushPullTool::Face::None, &doc, {0, 0, 1}));
        EXPECT_FALSE(tool.beginFaceDrag(r, PushPullTool::Face::Top, nullptr, {0, 0, 1}));
        EXPECT_FALSE(tool.beginEdgeDrag(r, 0, {}, {}, {1, 0}, nullptr));
        tool.updateFaceDrag(5000);
        tool.endFaceDrag(&doc);
        tool.cancelFaceDrag(&doc);
    });
    // Duplicate mode never turns a push/pull into a copy.
    tool.setDuplicateMode(true);
    expectStep("Push/Pull", [&] {
        ASSERT_TRUE(tool.beginFaceDrag(r, PushPullTool::Face::Top, &doc, {0, 0, 1}));
        tool.updateFaceDrag(1000);
        tool.endFaceDrag(&doc);
        EXPECT_EQ(doc.objects().size(), 3u) << "the rectangle, its pair and the mesh";
    });
}

// With an increment of 500 the drag of 2600 snaps to 2500, so the width grows from 20000 to 22500
// while the depth stays at 10000.
TEST_F(PushPullToolTest, SideDragMovesOneRectangleEdge)
{
    RectangleObject *r = shape(10000);
    setSnap(true, 500);
    const QList<QLineF> edges = r->editEdgesLocal();
    ASSERT_EQ(edges.size(), 4);
    // The edge at x = 20000, moved outwards along +x.
    int right = -1;
    // The corner was set to exactly 20000, so comparing doubles with == works. The index is
    // searched for, which keeps the test free of the order in which the edges are listed.
    for (int i = 0; i < edges.size(); ++i)
        right = edges.at(i).p1().x() == 20000 && edges.at(i).p2().x() == 20000 ? i : right;
    ASSERT_NE(right, -1) << "no edge at x = 20000";
    expectStep("Push/Pull", [&] {
        ASSERT_TRUE(tool.beginEdgeDrag(r, right, edges.at(right).p1(), edges.at(right).p2(), {1, 0}, &doc));
        // An empty run means the single-edge path is in use, which is also why the readout says
        // edge and not wall.
        EXPECT_TRUE(tool.runEdges.isEmpty());
        tool.updateFaceDrag(2600);
        EXPECT_EQ(tool.gizmoReadout, QStringLiteral("edge ") + SceneUnits::instance()->format(2500));
        tool.endFaceDrag(&doc);
    });
    EXPECT_NEAR(r->worldBounds().width(), 22500, 1e-6);
    EXPECT_NEAR(r->worldBounds().height(), 10000, 1e-6);
}

// --- edge runs

namespace {

// Closed regular n-gon of radius R around the origin.
std::vector<glm::dvec3> ngon(int n, double R)
{
    // The first point is not repeated at the end; the closing edge is implied by setClosed. The
    // angle grows with i, which gives the counter-clockwise winding that outward() relies on.
    std::vector<glm::dvec3> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(R * std::cos(2 * kPi * i / n), R * std::sin(2 * kPi * i / n), 0.0);
    return points;
}

// The outward unit normal of edge i of a polygon wound counter-clockwise.
QPointF outward(const std::vector<glm::dvec3> &p, int i)
{
    const glm::dvec3 &a = p[std::size_t(i)];
    // The modulo lets the last edge run back to the first point.
    const glm::dvec3 &b = p[std::size_t(i + 1) % p.size()];
    const QPointF d(b.x - a.x, b.y - a.y);
    const double l = std::hypot(d.x(), d.y());
    // Turns the direction clockwise by 90°: an edge along +x gives (0, -1). The edge must have a
    // length, as it is divided by it.
    return QPointF(d.y() / l, -d.x() / l);
}

} // namespace

// A run grows from the start edge both ways while the turns stay small and the edges are straight.
// It needs at least three edges, otherwise only the start comes back.
TEST_F(PushPullToolTest, SmoothRunsAreChosenByTurnsBulgesAndEnds)
{
    const auto line = [](double x1, double y1, double x2, double y2) { return QLineF(x1, y1, x2, y2); };
    // An open chain: straight, three facets turning 10°, then a right angle.
    QList<QLineF> chain;
    QPointF p(0, 0);
    // Directions of successive edges, so the turns between them are 10°, 10°, 10° and 90°.
    for (double deg : {0.0, 10.0, 20.0, 30.0, 120.0}) {
        const QPointF q = p + 1000 * QPointF(std::cos(deg * kPi / 180), std::sin(deg * kPi / 180));
        chain.append(QLineF(p, q));
        p = q;
    }
    struct Case
    {
        const char *name;
        QList<QLineF> edges;
        int start;
        bool closed;
        // One flag for each edge, false for a bulged one; an empty list treats them all as
        // straight.
        QList<bool> straight;
        QList<int> run;
    };
    // With edge 1 bulged, a start at 2 reaches only 2 and 3, too few for a run, so the result is
    // {2}. The last outline has directions of about 0°, 5.7°, 11.3°, 90° and 223°: the first three
    // join, and the sharp turns at 3 and at the closing corner stop the run on both sides.
    const Case cases[] = {
        {"a smooth open chain up to the sharp corner", chain, 2, false, {}, {0, 1, 2, 3}},
        {"the sharp edge alone", chain, 4, false, {}, {4}},
        {"a bulged edge ends the run", chain, 2, false, {true, false, true, true, true}, {2}},
        {"a bulged start is alone", chain, 1, false, {true, false, true, true, true}, {1}},
        {"a run of two is only the start", chain, 0, false, {true, true, false, true, true}, {0}},
        {"start out of range", chain, 5, false, {}, {}},
        {"a single edge", {line(0, 0, 1, 0)}, 0, false, {}, {0}},
        {"a rectangle's sides turn 90°", {line(0, 0, 10, 0), line(10, 0, 10, 5), line(10, 5, 0, 5), line(0, 5, 0, 0)},
         1, true, {}, {1}},
        {"a closed smooth outline wraps around", {line(0, 0, 10, 0), line(10, 0, 20, 1), line(20, 1, 30, 3),
                                                 line(30, 3, 30, 30), line(30, 30, -1, 1)},
         0, true, {}, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PushPullTool::smoothSideRun(c.edges, c.start, c.closed, c.straight), c.run);
    }
    RectangleObject *r = shape(0);
    EXPECT_EQ(PushPullTool::sideFaceRun(r, 2), QList<int>{2}) << "shapes other than polylines have no runs";
}

// Neighbouring facets turn by 360 / 64 = 5.625°, so the run covers the whole outline and has no
// ends to fit to walls.
TEST_F(PushPullToolTest, A64FacetCircleOffsetsAsAWholeLoopAndStaysCircular)
{
    const int n = 64;
    const double R = 10000;
    setSnap(false);
    const struct
    {
        const char *name;
        double offset;
    } cases[] = {{"outwards", 1000}, {"inwards", -2500}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PolylineObject *poly = nullptr;
        setUpStep([&] {
            poly = doc.addObject<PolylineObject>();
            poly->setPoints(ngon(n, R));
            poly->setClosed(true);
            poly->setExtrudeHeight(3000);
        });
        tool.setSelection({poly});
        // A copy, because points() follows the outline as the drag changes it.
        const std::vector<glm::dvec3> start = poly->points();
        expectStep("Push/Pull", [&] {
            // The end points are left empty here: the run is worked out from the polyline itself.
            ASSERT_TRUE(tool.beginEdgeDrag(poly, 5, {}, {}, outward(start, 5), &doc));
            EXPECT_TRUE(tool.wholeLoop);
            EXPECT_EQ(tool.runEdges.size(), n);
            tool.updateFaceDrag(c.offset);
            EXPECT_DOUBLE_EQ(tool.appliedOffset, c.offset);
            tool.endFaceDrag(&doc);
        });
        const std::vector<glm::dvec3> &after = poly->points();
        ASSERT_EQ(int(after.size()), n);
        // The offset moves the facets, not the vertices, and a vertex lies farther out by 1 /
        // cos(π / n). For 1000 that is about 1001.2, so the vertices end at 11001.2.
        const double expected = R + c.offset / std::cos(kPi / n);
        for (const glm::dvec3 &q : after)
            EXPECT_NEAR(std::hypot(q.x, q.y), expected, 1e-6);
    }
}

// A push of 30000 into a circle of radius 10000 would turn the outline inside out. The tool
// applies as much of it as keeps the outline valid and reports that in appliedOffset.
TEST_F(PushPullToolTest, AnOverDeepInwardOffsetStopsAtTheLargestValidFraction)
{
    const int n = 64;
    const double R = 10000;
    PolylineObject *poly = nullptr;
    setUpStep([&] {
        poly = doc.addObject<PolylineObject>();
        poly->setPoints(ngon(n, R));
        poly->setClosed(true);
    });
    tool.setSelection({poly});
    setSnap(false);
    const std::vector<glm::dvec3> start = poly->points();
    ASSERT_TRUE(tool.beginEdgeDrag(poly, 0, {}, {}, outward(start, 0), &doc));
    tool.updateFaceDrag(-30000);
    // The area may not fall below 0.1 % of the start: the inradius keeps
    // at least sqrt(0.001) of its length.
    const double inradius = R * std::cos(kPi / n);
    // Area goes with the square of the length, and sqrt(0.001) is about 0.0316. Of the inradius
    // 9988 about 316 must remain, so the limit is near -9672.
    const double limit = -(inradius - std::sqrt(0.001) * inradius);
    EXPECT_NEAR(tool.appliedOffset, limit, 1.0);
    EXPECT_GT(tool.appliedOffset, limit - 1e-6) << "never past the limit";
    for (const glm::dvec3 &q : poly->points())
        EXPECT_GT(std::hypot(q.x, q.y), 0.0);
    EXPECT_TRUE(tool.gizmoReadout.startsWith(QStringLiteral("wall ")));
    // Returning to 0 must give the first outline back, even after the clamped update; offsets
    // added one on another would not.
    tool.updateFaceDrag(0);
    for (std::size_t i = 0; i < start.size(); ++i)
        EXPECT_NEAR(glm::length(poly->points()[i] - start[i]), 0.0, 1e-9) << "offsets start from the stored outline";
    tool.cancelFaceDrag(&doc);
}

// Edge 0 is the wall along the x axis, edges 1 to 12 are the arc and edge 13 closes along the y
// axis. A facet moved along its own normal no longer ends on the wall: pushed out it stops short
// of it, pulled in it runs past, so the end point is moved to where the two lines meet.
TEST_F(PushPullToolTest, ArcRunEndsAreExtendedOrTrimmedOntoTheNeighbouringWalls)
{
    // A quarter sector: the centre, then 12 facets of 7.5° from (R, 0) to
    // (0, R); the two radii are the straight walls.
    const double R = 10000;
    std::vector<glm::dvec3> points{{0, 0, 0}};
    for (int i = 0; i <= 12; ++i)
        points.emplace_back(R * std::cos(i * kPi / 24), R * std::sin(i * kPi / 24), 0.0);
    setSnap(false);
    const struct
    {
        const char *name;
        double offset;
    } cases[] = {{"pushed out: the ends are extended", 1000}, {"pulled in: the ends are trimmed", -1000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PolylineObject *poly = nullptr;
        setUpStep([&] {
            poly = doc.addObject<PolylineObject>();
            poly->setPoints(points);
            poly->setClosed(true);
        });
        tool.setSelection({poly});
        // The sector winds counter-clockwise: outward is the right-hand normal.
        ASSERT_TRUE(tool.beginEdgeDrag(poly, 6, {}, {}, outward(points, 6), &doc));
        QList<int> facets;
        for (int i = 1; i <= 12; ++i)
            facets.append(i);
        EXPECT_EQ(tool.runEdges, facets);
        tool.updateFaceDrag(c.offset);
        EXPECT_DOUBLE_EQ(tool.appliedOffset, c.offset);
        const std::vector<glm::dvec3> &after = poly->points();
        // Trimming may drop arc points, so only a minimum is asked for.
        ASSERT_GE(after.size(), 4u);
        EXPECT_EQ(after.front(), glm::dvec3(0, 0, 0)) << "the corner between the walls stays";
        // The first arc point lies on the x axis wall, the last on the y axis wall.
        const glm::dvec3 first = after[1];
        const glm::dvec3 last = after.back();
        EXPECT_NEAR(first.y, 0.0, 1e-6);
        EXPECT_NEAR(last.x, 0.0, 1e-6);
        // Facet 1 leans 3.75° from the wall's normal, so its moved line meets the x axis at R +
        // offset / cos(3.75°), about 11002 for 1000. The tolerance covers this small difference.
        EXPECT_NEAR(first.x, R + c.offset, 40);
        EXPECT_NEAR(last.y, R + c.offset, 40);
        // Every arc point lies about the offset radius from the centre.
        for (std::size_t i = 1; i < after.size(); ++i)
            EXPECT_NEAR(std::hypot(after[i].x, after[i].y), R + c.offset, 60) << i;
        tool.endFaceDrag(&doc);
    }
}

// The outline is open, so no wall comes before facet 0 and there is no line to meet. The first
// vertex therefore moves straight along that facet's normal, from y = 0 to -500. The other end of
// the run has the right-angle wall, whose far vertex must not move.
TEST_F(PushPullToolTest, AnOpenRunThatReachesTheFirstVertexMovesItByThePlainOffset)
{
    // Four facets turning 5° each, then a right-angle wall.
    std::vector<glm::dvec3> points{{0, 0, 7}};
    glm::dvec3 p(0, 0, 7);
    for (double deg : {0.0, 5.0, 10.0, 15.0, 105.0}) {
        p += 5000.0 * glm::dvec3(std::cos(deg * kPi / 180), std::sin(deg * kPi / 180), 0.0);
        points.push_back(p);
    }
    PolylineObject *poly = nullptr;
    setUpStep([&] {
        poly = doc.addObject<PolylineObject>();
        poly->setPoints(points);
    });
    tool.setSelection({poly});
    setSnap(false);
    const QPointF normal(0, -1); // right-hand normal of the first facet
    ASSERT_TRUE(tool.beginEdgeDrag(poly, 1, {}, {}, normal, &doc));
    EXPECT_EQ(tool.runEdges, (QList<int>{0, 1, 2, 3}));
    EXPECT_FALSE(tool.closedOutline);
    tool.updateFaceDrag(500);
    const std::vector<glm::dvec3> &after = poly->points();
    EXPECT_NEAR(after.front().x, 0.0, 1e-9);
    EXPECT_NEAR(after.front().y, -500.0, 1e-9);
    EXPECT_DOUBLE_EQ(after.front().z, 7.0) << "chain points keep the run's z";
    EXPECT_NEAR(std::hypot(after.back().x - points.back().x, after.back().y - points.back().y), 0.0, 1e-9)
        << "the vertex beyond the wall stays";
    tool.cancelFaceDrag(&doc);
}

// Calls the validity check directly with hand-made outlines. The areas are doubled and signed: the
// square gives 200, and a negative start value stands for the opposite winding.
TEST_F(PushPullToolTest, ValidityRejectsCollapsedReversedCrossingAndFlippedOutlines)
{
    using P = QList<QPointF>;
    const P square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const P crossed{{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    const P noRefs(4, QPointF());
    const P squareRefs{{10, 0}, {0, 10}, {-10, 0}, {0, -10}};
    struct Case
    {
        const char *name;
        P points;
        // One flag for each point; a segment counts as moved when one of its ends did.
        QList<bool> moved;
        // Former direction of each segment. A zero vector cannot point against anything, so it
        // leaves the reversal test out.
        P directions;
        bool closed;
        double area2;
        bool valid;
    };
    // The bow tie's two halves cancel to area 0, so the rows with a start area of 0 let the
    // crossing alone decide. The small square has a doubled area of 0.02, far below 0.1 % of
    // 200000. The outline with the collapsed segment still has 100 of 200, so its rejection comes
    // from the segment and not the area.
    const Case cases[] = {
        {"a moved square", square, {true, true, true, true}, squareRefs, true, 200, true},
        {"a bow tie crosses itself", crossed, {true, true, true, true}, noRefs, true, 200, false},
        {"a crossing of segments that did not move is not looked at", crossed, {false, false, false, false}, noRefs,
         true, 0, true},
        {"a crossing with one moved end", crossed, {true, false, false, false}, noRefs, true, 0, false},
        {"turned the other way round", square, {true, true, true, true}, squareRefs, true, -200, false},
        {"shrunk below 0.1 % of the area", {{0, 0}, {0.1, 0}, {0.1, 0.1}, {0, 0.1}}, {true, true, true, true},
         noRefs, true, 200000, false},
        {"a segment turned back against its former direction", square, {true, true, true, true},
         {{-10, 0}, {0, 10}, {-10, 0}, {0, -10}}, true, 200, false},
        {"a collapsed segment", {{0, 0}, {0, 0}, {10, 10}, {0, 10}}, {true, true, true, true}, noRefs, true, 200,
         false},
        {"an open chain of two points", {{0, 0}, {5, 0}}, {true, true}, {QPointF(), QPointF()}, false, 0, true},
        {"a closed outline of two points", {{0, 0}, {5, 0}}, {true, true}, {QPointF(), QPointF()}, true, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No drag is running, so the state that a begin would fill in is set by hand.
        tool.closedOutline = c.closed;
        tool.initialArea2 = c.area2;
        EXPECT_EQ(tool.runPolygonValid(c.points, c.moved, c.directions), c.valid);
    }
    // Removes the hand-set values, so the tool is not left with a run that never began.
    tool.clearRunState();
}

// A polyline can have runs, but corners of 90° break them, so this drag falls back to moving one
// edge. Edge 1 lies at x = 20000 and moves out by 1500, which makes the width 21500 and leaves the
// depth alone.
TEST_F(PushPullToolTest, APolylineRectangleMovesOneSideAlone)
{
    PolylineObject *poly = nullptr;
    setUpStep([&] {
        poly = doc.addObject<PolylineObject>();
        poly->setPoints({{0, 0, 0}, {20000, 0, 0}, {20000, 10000, 0}, {0, 10000, 0}});
        poly->setClosed(true);
        poly->setExtrudeHeight(2000);
    });
    tool.setSelection({poly});
    setSnap(false);
    const QList<QLineF> edges = poly->editEdgesLocal();
    ASSERT_EQ(edges.size(), 4);
    expectStep("Push/Pull", [&] {
        ASSERT_TRUE(tool.beginEdgeDrag(poly, 1, edges.at(1).p1(), edges.at(1).p2(), {1, 0}, &doc));
        EXPECT_TRUE(tool.runEdges.isEmpty()) << "every corner turns 90°: no run";
        tool.updateFaceDrag(1500);
        EXPECT_TRUE(tool.gizmoReadout.startsWith(QStringLiteral("edge ")));
        tool.endFaceDrag(&doc);
    });
    EXPECT_NEAR(poly->worldBounds().width(), 21500, 1e-6);
    EXPECT_NEAR(poly->worldBounds().height(), 10000, 1e-6);
}
