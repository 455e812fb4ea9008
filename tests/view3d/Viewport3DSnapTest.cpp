// 3D snapping over a canvas's records: the snap geometry of one record,
// the query's 12-pixel rule, scores, order and switches, the axis lines of
// the anchor and acquired points, and the one-dimensional drag snapping
// with its guide.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tools/SnapEngine.h"
#include "view3d/Gestures3D.h"
#include "view3d/GizmoGesture3D.h"
#include "view3d/Viewport3D.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <cmath>

using namespace VRO;

namespace {

// Stands in for the canvas: its records and its snap engine.
struct Source : QObject
{
    Scene2DRenderer renderer;
    SnapEngine snapEngine;

    // The default id is evaluated at each call, so two squares added without an id get different
    // ones. The drag test depends on that to tell the fixed square from the moving one. An id
    // passed in ties the record to a document object instead, which is how a record gets its
    // extrude height.
    UniqueId add(const QPainterPath &path, const UniqueId &id = UniqueId())
    {
        // The result is used unchecked, so with true the call has to yield a record even for an id
        // the renderer has not seen yet.
        Renderable2D *r = renderer.renderable(id, true);
        r->setWorldPath(path);
        renderer.touch(id);
        return id;
    }
    UniqueId square(double x, double y, double side, const UniqueId &id = UniqueId())
    {
        QPainterPath p;
        p.addRect(QRectF(x, y, side, side));
        return add(p, id);
    }
};

// A ray straight down onto the plan point, from high above.
struct Down
{
    glm::dvec3 origin;
    // Because the ray is vertical, its distance from a point is the plan distance whatever the
    // heights: Down(-12, 0) passes 12 units from a corner at (0, 0).
    glm::dvec3 dir{0, 0, -1};
    // The default height puts the ground in front of the ray; a negative fromZ starts below it, so
    // geometry at z 0 lies behind the origin.
    explicit Down(double x, double y, double fromZ = 10000)
        : origin(x, y, fromZ)
    {
    }
};

class Viewport3DSnapTest : public ::testing::Test
{
protected:
    // The fixture is built anew for each test, so the switches, strengths and acquired points that
    // one test changes do not reach the next.
    void SetUp() override
    {
        source.snapEngine.enabled = true;
        view.setDocument(&doc);
        view.setSceneSource(&source);
    }
    // With the default pixel size of 1 a document unit is a pixel, so distances in the tests read
    // directly as pixels. The cursor handed over is the point where the vertical ray meets z 0.
    Snap3DResult query(const Down &ray, double pixelSize = 1.0, const glm::dvec3 *anchor = nullptr)
    {
        const glm::dvec3 cursor(ray.origin.x, ray.origin.y, 0);
        return view.snap3DQuery(ray.origin, ray.dir, pixelSize, &cursor, nullptr, anchor);
    }

    // Members are destroyed in reverse order, so the view goes before the document and the source
    // it was given pointers to. Keep it declared last.
    Document doc;
    Source source;
    Viewport3D view;
};

} // namespace

TEST_F(Viewport3DSnapTest, SnapGeometryOfOneRecord)
{
    // The path of the raised case is as flat as the others; the height is found through the
    // document by the record's id. The ids of the other cases belong to no object, so those
    // records stay flat.
    auto *raised = doc.addObject<RectangleObject>();
    raised->setExtrudeHeight(300);
    QPainterPath open;
    open.moveTo(0, 0);
    open.lineTo(100, 0);
    open.lineTo(100, 100);
    QPainterPath flatLine;
    flatLine.moveTo(0, 0);
    flatLine.lineTo(100, 0);
    flatLine.lineTo(0, 0);
    QPainterPath square;
    square.addRect(0, 0, 100, 100);
    // The raised square has 4 edges at the bottom, 4 at the top and 4 verticals, which makes 12,
    // and a centre for each of its 4 walls, its bottom and its top, which makes 6.
    const struct
    {
        const char *name;
        QPainterPath path;
        UniqueId id;
        int edges;
        int centres;
    } cases[] = {
        {"an extruded closed square", square, raised->id(), 12, 6},
        {"a flat closed outline", square, UniqueId(), 4, 1},
        {"an open polyline", open, UniqueId(), 2, 0},
        {"a closed outline of no area", flatLine, UniqueId(), 2, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Renderable2D *record = source.renderer.renderable(c.id, true);
        record->setWorldPath(c.path);
        std::vector<Viewport3D::Seg3D> segs;
        std::vector<glm::dvec3> centres;
        view.collectSnapGeometry3D(c.id, *record, segs, centres);
        EXPECT_EQ(int(segs.size()), c.edges);
        EXPECT_EQ(int(centres.size()), c.centres);
        // The size is tested first because a failed EXPECT does not stop the test and the indices
        // below would run past the end. Walls come first in path order, then bottom and top: wall
        // 0 runs from (0, 0) to (100, 0), so its centre is at x 50 and half the height, 150.
        if (c.id == raised->id() && centres.size() == 6) {
            EXPECT_EQ(centres[4], glm::dvec3(50, 50, 0)) << "the bottom centroid";
            EXPECT_EQ(centres[5], glm::dvec3(50, 50, 300)) << "the top one";
            EXPECT_EQ(centres[0], glm::dvec3(50, 0, 150)) << "the first side wall";
        }
        record->visible = false;
        // Both lists still hold the visible record's geometry and must be emptied, or the check
        // below would see those leftovers.
        segs.clear();
        centres.clear();
        view.collectSnapGeometry3D(c.id, *record, segs, centres);
        EXPECT_TRUE(segs.empty() && centres.empty()) << "a hidden record adds nothing";
    }
}

TEST_F(Viewport3DSnapTest, TwelvePixelsStillSnapAndWhatIsBehindNever)
{
    // With sides of 1000 the other corners and the centroid are hundreds of pixels from the rays,
    // so a hit can come from the corner at (0, 0) alone.
    source.square(0, 0, 1000);
    const struct
    {
        const char *name;
        Down ray;
        bool snapped;
    } cases[] = {
        {"on the corner", Down(0, 0), true},
        {"12 pixels off", Down(-12, 0), true},
        {"12.01 pixels off", Down(-12.01, 0), false},
        {"the corner behind the ray's origin", Down(0, 0, -10), false},
    };
    // The on-line and midpoint candidates lie along the edges: off the
    // square's corner only its end counts.
    source.snapEngine.onLine = false;
    source.snapEngine.midpoints = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Snap3DResult r = query(c.ray);
        EXPECT_EQ(r.snapped, c.snapped);
        // Kind and point are compared for hits only, as a miss makes no promise about them here.
        if (c.snapped) {
            EXPECT_EQ(r.kind, Snap3DKind::Endpoint);
            EXPECT_EQ(r.point, glm::dvec3(0, 0, 0));
        }
    }
    source.snapEngine.enabled = false;
    EXPECT_FALSE(query(Down(0, 0)).snapped) << "the master switch";
}

TEST_F(Viewport3DSnapTest, StrictlyHigherScoresWinAndTiesGoToTheFirstTried)
{
    // A 0.1-unit edge: both ends and its middle lie within 0.75 pixels of
    // the ray, so with equal strengths all three score alike.
    QPainterPath tiny;
    tiny.moveTo(0, 0);
    tiny.lineTo(0.1, 0);
    const UniqueId id = source.add(tiny);
    SnapEngine &e = source.snapEngine;
    e.onLine = false;
    // The ray passes the middle at distance 0 and both ends at 0.05. Equal scores need the
    // distance to stop counting below 0.75 pixels; otherwise the middle would win on closeness and
    // the order of trying would not show.
    e.endpointStrength = e.midpointStrength = 50;
    Snap3DResult r = query(Down(0.05, 0));
    ASSERT_TRUE(r.snapped);
    EXPECT_EQ(r.kind, Snap3DKind::Endpoint) << "edge ends before the middle";
    EXPECT_EQ(r.point, glm::dvec3(0, 0, 0)) << "end a first";
    EXPECT_EQ(r.source, id);
    // The smallest lead is enough: 50.0001 against 50 at the same counted distance turns the tie
    // into a win for the middle, although it is tried later.
    e.midpointStrength = 50.0001;
    EXPECT_EQ(query(Down(0.05, 0)).kind, Snap3DKind::Midpoint);
    e.midpoints = false;
    e.endpoints = false;
    EXPECT_FALSE(query(Down(0.05, 0)).snapped) << "per-kind switches";
    // With ends and middles off, the nearest point of the edge itself is what remains, at the
    // ray's own x of 0.05.
    e.onLine = true;
    r = query(Down(0.05, 0));
    EXPECT_EQ(r.kind, Snap3DKind::OnLine);
    EXPECT_NEAR(r.point.x, 0.05, 1e-12);
}

TEST_F(Viewport3DSnapTest, AxisLinesThroughTheAnchorAndAcquiredPoints)
{
    SnapEngine &e = source.snapEngine;
    const glm::dvec3 anchor(0, 0, 0);
    // A ray down onto (0, 0) seen from the side: straight along -x at z 500.
    const glm::dvec3 origin(5000, 3, 500);
    // The ray passes the z axis 3 units to the side at height 500. The x and y lines through the
    // origin lie 500 units below it, so the z line is the one within 12 pixels.
    const glm::dvec3 dir(-1, 0, 0);
    // On the ground plane no z line runs through the anchor.
    Snap3DResult r = view.snap3DQuery(origin, dir, 1.0, nullptr, nullptr, &anchor);
    EXPECT_FALSE(r.snapped) << "the z line through the anchor is not offered on the ground";
    // The same point, now acquired instead of passed as the anchor, does offer its z line, which
    // is what separates the two roles.
    view.gestures().acquire.points() = {{{0, 0, 0}, 100, UniqueId()}};
    r = view.snap3DQuery(origin, dir, 1.0, nullptr, nullptr, nullptr);
    ASSERT_TRUE(r.snapped);
    EXPECT_EQ(r.kind, Snap3DKind::AxisExtension);
    EXPECT_EQ(r.axis, 2);
    EXPECT_NEAR(r.point.z, 500, 1e-9);
    EXPECT_NEAR(r.score, 2 * e.onLineStrength / 3.0, 1e-9) << "twice the on-line strength at 3 pixels";

    e.axisExtensions = false;
    EXPECT_FALSE(view.snap3DQuery(origin, dir, 1.0, nullptr, nullptr, nullptr).snapped);
    e.axisExtensions = true;

    // Two acquired points at one height: A's x line meets B's y line.
    view.gestures().acquire.points() = {{{0, 0, 0}, 1, UniqueId()}, {{400, 700, 0.5}, 1, UniqueId()}};
    // B lies 0.5 higher than A, so the two lines pass each other by half a unit and still count as
    // crossing. The result takes A's height, 0, and A's axis, x. The ray also meets A's x line
    // itself, so the crossing has to outrank a plain extension.
    r = view.snap3DQuery({400, 0, 1000}, {0, 0, -1}, 1.0, nullptr, nullptr, nullptr);
    ASSERT_TRUE(r.snapped);
    EXPECT_EQ(r.kind, Snap3DKind::AxisIntersection);
    EXPECT_EQ(r.point, glm::dvec3(400, 0, 0));
    EXPECT_EQ(r.axis, 0);
    // A's x line still runs under the ray, so some snap may remain; what must be gone is the
    // crossing, which needs a second point.
    view.gestures().acquire.points().removeLast();
    r = view.snap3DQuery({400, 0, 1000}, {0, 0, -1}, 1.0, nullptr, nullptr, nullptr);
    EXPECT_NE(r.kind, Snap3DKind::AxisIntersection) << "one acquired point has no crossing";
}

TEST_F(Viewport3DSnapTest, DragSnappingPullsToNearbyPointsAndNeverToTheMovingOnes)
{
    const UniqueId fixed = source.square(1000, 0, 100);
    const UniqueId mover = source.square(0, 0, 100);
    const std::unordered_set<UniqueId> moving{mover};
    // The first two arguments are a point on the drag axis and its direction. Along x from the
    // origin a candidate's drag value is simply its x. The null id excludes no further object.
    view.buildDragSnapCandidates({0, 0, 0}, {1, 0, 0}, &moving, UniqueId::createNull());
    // The fixed square's corners at x 1000 and 1100, middles at 1000, 1050, 1100.
    int fromMover = 0;
    for (const DragSnapCandidate &c : view.dragSnapCandidates())
        fromMover += c.point.x < 500;
    EXPECT_EQ(fromMover, 0) << "the moving objects offer nothing";
    // Edges are handled one by one, so a corner shared by two edges is listed twice: 4 × (2 ends +
    // 1 middle) + 1 centroid = 13.
    EXPECT_EQ(view.dragSnapCandidates().size(), size_t(4 * 3 + 1)) << "4 edges: ends and middles, one centroid";

    // The limit is strict here, unlike the query's: exactly 12 pixels no longer snaps and the
    // value comes back unchanged. From 1040 the middle at 1050 is 10 away and the corner at 1000
    // is 40 away.
    const struct
    {
        const char *name;
        double value;
        double expected;
        bool snapped;
    } steps[] = {
        {"11.9 pixels short", 1000 - 11.9, 1000, true},
        {"exactly 12 pixels short", 1000 - 12, 1000 - 12, false},
        {"between two candidates, the nearer", 1040, 1050, true},
    };
    for (const auto &c : steps) {
        SCOPED_TRACE(c.name);
        // Starting from the opposite of the expected value shows that the call writes the flag on
        // a miss as well as on a hit.
        bool snapped = !c.snapped;
        EXPECT_DOUBLE_EQ(view.snapDragDelta(c.value, 1.0, &snapped), c.expected);
        EXPECT_EQ(snapped, c.snapped);
        EXPECT_EQ(view.gestures().session.snapHit, c.snapped);
    }

    // An object can also be left out by its single id, without a set. The former mover is now the
    // one offering targets.
    view.buildDragSnapCandidates({0, 0, 0}, {1, 0, 0}, nullptr, fixed);
    for (const DragSnapCandidate &c : view.dragSnapCandidates())
        EXPECT_LT(c.point.x, 500) << "the dragged object is no target";

    // The centroid goes along with the middles: 4 edges × 2 ends leaves 8. Switches take effect
    // when the candidates are built, so each change is followed by a rebuild.
    source.snapEngine.midpoints = false;
    view.buildDragSnapCandidates({0, 0, 0}, {1, 0, 0}, &moving, UniqueId::createNull());
    EXPECT_EQ(view.dragSnapCandidates().size(), size_t(8)) << "edge ends only";
    source.snapEngine.endpoints = false;
    view.buildDragSnapCandidates({0, 0, 0}, {1, 0, 0}, &moving, UniqueId::createNull());
    EXPECT_TRUE(view.dragSnapCandidates().empty());
}

// At the closest zoom a guide across a venue would be hundreds of
// thousands of dashes, rebuilt on every drag step.
TEST_F(Viewport3DSnapTest, TheSnapGuideHasAtMostTwelveHundredDashes)
{
    // The corner at (15000, 0) and the axis at y 10000 fix the guide's length. At 10 units a
    // pixel, a 60-unit dash and an equal gap take 120 units, and 10000 / 120 = 83.3 gives 84
    // dashes.
    source.square(15000, 0, 100);
    // The guide runs 10000 units from the snapped corner to the axis; three
    // more segments are the cross.
    const struct
    {
        const char *name;
        double pixelSize;
        int atMost;
        int atLeast;
    } cases[] = {
        {"60-unit dashes", 10.0, 84 + 3, 84 + 3},
        {"1e-9 a pixel", 1e-9, 601 + 3, 600 + 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The guide's drawing takes no pixel size as an argument, so the session has to hold the
        // same one that the snap is given.
        view.gestures().session.pixelSize = c.pixelSize;
        view.buildDragSnapCandidates({0, 10000, 0}, {1, 0, 0}, nullptr, UniqueId::createNull());
        bool snapped = false;
        view.snapDragDelta(15000, c.pixelSize, &snapped);
        ASSERT_TRUE(snapped);
        view.renderGestureSnapChrome(true);
        EXPECT_LE(view.gestures().guides.segments(), c.atMost);
        EXPECT_GE(view.gestures().guides.segments(), c.atLeast);
    }
    // Passing false must also remove the guide drawn by the last pass of the loop.
    view.renderGestureSnapChrome(false);
    EXPECT_EQ(view.gestures().guides.segments(), 0);
}

TEST_F(Viewport3DSnapTest, AFreeMoveSnapsToTheNearestWorldAxisWithinTwelvePixels)
{
    // The axis lines run through this point and the returned delta is measured from it, so at the
    // origin delta and position are the same numbers.
    view.gestures().gizmo->moveStartPoint = {0, 0, 0};
    const struct
    {
        const char *name;
        glm::dvec3 origin;
        glm::dvec3 dir;
        int axis;
        glm::dvec3 delta;
    } cases[] = {
        {"5 pixels beside the x axis", {300, 5, 1000}, {0, 0, -1}, 0, {300, 0, 0}},
        {"closer to y than to x", {3, 400, 1000}, {0, 0, -1}, 1, {0, 400, 0}},
        {"12 pixels away", {300, 12, 1000}, {0, 0, -1}, -1, {7, 7, 7}},
        {"a ray along x never snaps to it", {-1000, 0, 20}, {1, 0, 0}, 2, {0, 0, 20}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The incoming delta of (7, 7, 7) matches no snapped result, so getting it back proves
        // that a miss leaves it alone. The ray along x at height 20 is too far from x and y but
        // crosses the z line at 20, hence (0, 0, 20).
        const glm::dvec3 delta = view.snapMoveDeltaToAxis({7, 7, 7}, c.origin, c.dir, 1.0);
        EXPECT_EQ(view.gestures().session.moveAxisSnap, c.axis);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(delta[i], c.delta[i], 1e-9);
    }
    // The guide spans 8000 pixels either way: at 1e-9 a pixel its dashes
    // would be counted in billions without a cap.
    view.snapMoveDeltaToAxis({}, {300, 5, 1000}, {0, 0, -1}, 1.0);
    ASSERT_EQ(view.gestures().session.moveAxisSnap, 0);
    view.gestures().session.pixelSize = 1e-9;
    view.renderMoveAxisSnapChrome();
    EXPECT_LE(view.gestures().guides.segments(), 601);
    // This guide has no cross, so the bounds are those of the dashes alone.
    EXPECT_GE(view.gestures().guides.segments(), 600);
    // This ray is 500 units from x and 300 from y. Drawing again without an axis must clear the
    // previous guide, not just skip drawing a new one.
    view.snapMoveDeltaToAxis({}, {300, 500, 1000}, {0, 0, -1}, 1.0);
    view.renderMoveAxisSnapChrome();
    EXPECT_EQ(view.gestures().guides.segments(), 0) << "no axis, no guide";
}

TEST_F(Viewport3DSnapTest, DrawingOnAFaceSnapsToTheEdgesInItsPlane)
{
    auto *box = doc.addObject<RectangleObject>();
    box->setExtrudeHeight(300);
    source.square(0, 0, 100, box->id());
    // This square does not touch the plane x = 0, so it must add nothing to the cache.
    source.square(5000, 0, 100);
    // The box's side wall x = 0, seen with plane coordinates (y, z).
    view.drawPlane = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, false};
    view.buildFacePlaneSnapCache();
    EXPECT_EQ(view.gestures().snap->facePlaneCache().size(), size_t(4)) << "base, top and two verticals of the wall";

    const struct
    {
        const char *name;
        QPointF p;
        bool withAnchor;
        bool snapped;
        QPointF at;
        int kind;
    } cases[] = {
        {"the middle of a vertical edge", {3, 150}, false, true, {0, 150}, -1},
        {"a corner", {98, 302}, false, true, {100, 300}, -1},
        {"12 pixels from everything", {50, 150}, false, false, {50, 150}, -1},
        {"a diagonal through the anchor", {150, 151}, true, true, {150.5, 150.5}, 2},
    };
    // For (150, 151) the offset from the anchor is (100, 101). Its foot on the diagonal is (100 +
    // 101) / 2 = 100.5 each way, giving (150.5, 150.5), 0.7 pixels off.
    const QPointF anchor(50, 50);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool snapped = false;
        // No result uses 99, so the check below also proves that a miss sets the kind to -1.
        // Geometry snaps report -1 too, and the flag tells the two apart.
        int kind = 99;
        double score = -1;
        const QPointF got = view.snapOnFacePlane(c.p, 1.0, snapped, kind, &score, c.withAnchor ? &anchor : nullptr);
        EXPECT_EQ(snapped, c.snapped);
        EXPECT_NEAR(got.x(), c.at.x(), 1e-9);
        EXPECT_NEAR(got.y(), c.at.y(), 1e-9);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(score > 0, c.snapped);
    }

    // A plane whose u axis lies along no world axis offers the line along u.
    const double r = std::sqrt(0.5);
    view.drawPlane = {{0, 0, 0}, {-r, r, 0}, {0, 0, 1}, {r, r, 0}, false};
    view.buildFacePlaneSnapCache();
    bool snapped = false;
    int kind = -1;
    const QPointF anchorOnU(1000, 2000);
    // The point is 4 pixels above the anchor's u line and 2000 along it, so it drops to v 2000 and
    // keeps its u. The score pointer may be null.
    const QPointF got = view.snapOnFacePlane({3000, 2004}, 1.0, snapped, kind, nullptr, &anchorOnU);
    EXPECT_TRUE(snapped);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(got, QPointF(3000, 2000));

    // A default plane is the ground; the rebuild has to empty what the previous face left in the
    // cache.
    view.drawPlane = DrawPlane3D();
    view.buildFacePlaneSnapCache();
    EXPECT_TRUE(view.gestures().snap->facePlaneCache().empty()) << "the ground plane snaps with the plan's engine";
}
