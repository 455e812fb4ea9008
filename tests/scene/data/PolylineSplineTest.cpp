/*
 * Exercises polylines and splines as editable chains of points: defaults, bounds, handles, vertex
 * and edge edits, undo and the sampled footprint. Both classes share the rules for handles, edges
 * and refused edits, while the polyline also has to keep its bulge list in step with its points.
 * Entry i of that list belongs to the segment that starts at point i, and a missing entry counts
 * as straight. The final tests call the spline fitting functions directly, first for the Bezier
 * spans and then for the points sampled from them. Expected numbers are computed by hand, so a
 * change in sign convention, sample limits or knot spacing shows up here.
 */
#include "SceneObjectFixtures.h"

#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/geometry/PlanFrame.h"
#include "scene/data/geometry/SplineFit.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Infinity is tested beside NaN because a check with std::isnan alone would let it through.
constexpr double kInf = std::numeric_limits<double>::infinity();

using PolylineSplineTest = SceneFixture;

// Lifts plan points to 3D at one common height. A z other than zero lets a test see whether an
// edit given in plan coordinates keeps the height of the chain.
std::vector<glm::dvec3> pts(std::initializer_list<QPointF> list, double z = 0.0)
{
    std::vector<glm::dvec3> result;
    for (const QPointF &p : list)
        result.emplace_back(p.x(), p.y(), z);
    return result;
}

// Starts at (radius, 0) and steps by equal angles, so the points are distinct for the small counts
// used here. With n = 2 they lie at opposite ends of a diameter, and n = 1 gives a single point.
std::vector<glm::dvec3> regularPolygon(int n, double radius = 100.0)
{
    std::vector<glm::dvec3> result;
    for (int i = 0; i < n; ++i)
        result.emplace_back(radius * std::cos(2 * M_PI * i / n), radius * std::sin(2 * M_PI * i / n), 0.0);
    return result;
}

} // namespace

TEST_F(PolylineSplineTest, NewObjectsCarryTheirDefaults)
{
    std::unique_ptr<DocumentObject> polyline(DocumentObjectFactory::create(QStringLiteral("PolylineObject")));
    std::unique_ptr<DocumentObject> spline(DocumentObjectFactory::create(QStringLiteral("SplineObject")));
    ASSERT_NE(qobject_cast<PolylineObject *>(polyline.get()), nullptr);
    ASSERT_NE(qobject_cast<SplineObject *>(spline.get()), nullptr);
    EXPECT_EQ(polyline->typeName(), QStringLiteral("PolylineObject"));
    EXPECT_EQ(spline->typeName(), QStringLiteral("SplineObject"));
    EXPECT_EQ(polyline->label(), QStringLiteral("Polyline"));
    EXPECT_EQ(spline->label(), QStringLiteral("Spline"));

    struct Case
    {
        DocumentObject *object;
        QStringList own;
    } cases[] = {{polyline.get(), {"Points", "Bulges"}}, {spline.get(), {"FitPts", "BegTanVec", "EndTanVec"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.object->typeName().toStdString());
        // The static_cast is valid because the two assertions above have already established the
        // concrete classes.
        auto *shape = static_cast<SceneObject2D *>(c.object);
        EXPECT_FALSE(shape->appearance().isClosed.value());
        const auto &attributes = shape->attributes();
        // Own attributes are last in the list, so with two of them ExtrudeHeight must be third
        // from the end.
        const size_t first = attributes.size() - size_t(c.own.size());
        EXPECT_EQ(attributes[first - 1]->name(), QStringLiteral("ExtrudeHeight"));
        for (int i = 0; i < c.own.size(); ++i)
            EXPECT_EQ(attributes[first + size_t(i)]->name(), c.own[i]);
        EXPECT_EQ(shape->worldBounds(), QRectF(0, 0, 0, 0));
        EXPECT_TRUE(shape->keyVertices().isEmpty());
        EXPECT_TRUE(shape->editHandles().isEmpty());
        EXPECT_TRUE(shape->editEdgesLocal().isEmpty());
        EXPECT_TRUE(shape->extrusionFootprintLocal(48).isEmpty());

        const QList<EditableAttribute> rows = shape->editableAttributes();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].label, QStringLiteral("Closed"));
        // The single row points at the closed flag inside the appearance; neither class lists a
        // closed attribute of its own.
        EXPECT_EQ(rows[0].attribute, &shape->appearance().isClosed);
        EXPECT_EQ(rows[0].hint, int(EditorHint::Auto));
    }
    const QVariantMap splineValues = spline->attributesToVariantMap();
    EXPECT_EQ(splineValues.value("BegTanVec"), (QVariantList{0.0, 0.0, 0.0}));
    EXPECT_EQ(splineValues.value("EndTanVec"), (QVariantList{0.0, 0.0, 0.0}));
}

TEST_F(PolylineSplineTest, BoundsKeyPointsHandlesAndEdges)
{
    auto *polyline = add<PolylineObject>();
    polyline->setLocation({100, 50, 0});
    polyline->setRotation({0, 0, M_PI / 2});
    polyline->setPoints(pts({{0, 0}, {20, 0}, {20, 10}}));
    // With a bulge of 1 the first segment is a half circle through local (10, -10), which is (110,
    // 60) in the world. The bounds below still end at x = 100, because they are taken from the
    // points alone.
    polyline->setBulges({1.0, 1.0}); // arcs are not part of the bounds
    const QList<QPointF> keys = polyline->keyVertices();
    ASSERT_EQ(keys.size(), 3);
    expectPointNear(keys[0], QPointF(100, 50));
    // The quarter turn maps (20, 0) to (0, 20), and the location (100, 50) makes that (100, 70).
    // In the same way (20, 10) becomes (-10, 20) and then (90, 70).
    expectPointNear(keys[1], QPointF(100, 70));
    expectPointNear(keys[2], QPointF(90, 70));
    const QRectF bounds = polyline->worldBounds();
    EXPECT_NEAR(bounds.left(), 90, 1e-9);
    EXPECT_NEAR(bounds.top(), 50, 1e-9);
    EXPECT_NEAR(bounds.width(), 10, 1e-9);
    EXPECT_NEAR(bounds.height(), 20, 1e-9);

    struct Case
    {
        bool closed;
        int points;
        // A removal must leave at least two points in an open chain and three in a closed one.
        // Three points are therefore removable when open but not when closed.
        bool removable;
        // An open chain has one edge fewer than points. Closing adds the edge from last to first
        // from three points on; a closed pair still has one edge, since the way back would cover
        // the same line.
        int edges;
    } cases[] = {{false, 1, false, 0}, {false, 2, false, 1}, {false, 3, true, 2}, {true, 2, false, 1},
                 {true, 3, false, 3},  {true, 4, true, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.closed ? "closed " : "open ") << c.points);
        PolylineObject line;
        SplineObject spline;
        line.setPoints(regularPolygon(c.points));
        spline.setFitPoints(regularPolygon(c.points));
        line.setClosed(c.closed);
        spline.setClosed(c.closed);
        for (SceneObject2D *shape : {static_cast<SceneObject2D *>(&line), static_cast<SceneObject2D *>(&spline)}) {
            const auto handles = shape->editHandles();
            ASSERT_EQ(handles.size(), c.points);
            for (int i = 0; i < c.points; ++i) {
                EXPECT_EQ(handles[i].index, i);
                // The flag is the same for all handles of a shape, as it depends on the number of
                // points and the closed state, not on the position in the chain.
                EXPECT_EQ(handles[i].removable, c.removable);
            }
            const QList<QLineF> edges = shape->editEdgesLocal();
            ASSERT_EQ(edges.size(), c.edges);
            if (c.closed && c.points > 2) {
                // The closing edge comes last and runs from the last handle to the first, so edge
                // index i starts at vertex i here as well.
                EXPECT_EQ(edges.last(), QLineF(handles.last().position, handles.first().position));
            }
        }
    }
}

TEST_F(PolylineSplineTest, MovingVerticesAndEdges)
{
    PolylineObject polyline;
    polyline.setPoints(pts({{0, 0}, {10, 0}, {10, 10}}, 7.0));
    // One entry for three segments. Moving points must neither pad this list nor change its value,
    // which is checked after the moves.
    polyline.setBulges({0.25});
    polyline.setClosed(true);
    EXPECT_TRUE(polyline.moveEditVertex(1, QPointF(11, 1)));
    // The gesture supplies x and y, and z stays at 7.
    EXPECT_EQ(polyline.points()[1], glm::dvec3(11, 1, 7));
    // Edge 2 of a closed triangle joins points 2 and 0, so the first position goes to point 2 and
    // the second wraps round to point 0.
    EXPECT_TRUE(polyline.moveEditEdge(2, QPointF(9, 9), QPointF(-1, -1))); // the closing edge
    EXPECT_EQ(polyline.points()[2], glm::dvec3(9, 9, 7));
    EXPECT_EQ(polyline.points()[0], glm::dvec3(-1, -1, 7));
    EXPECT_EQ(polyline.bulges(), std::vector<double>{0.25});

    expectRefused(polyline, [&] { return polyline.moveEditVertex(3, QPointF()); }, "vertex 3");
    expectRefused(polyline, [&] { return polyline.moveEditVertex(-1, QPointF()); }, "vertex -1");
    expectRefused(polyline, [&] { return polyline.moveEditVertex(0, QPointF(kNaN, 0)); }, "NaN vertex");
    expectRefused(polyline, [&] { return polyline.moveEditEdge(3, QPointF(), QPointF()); }, "edge 3");
    // The first position is finite and the second is not. The edge move has to be refused as a
    // whole, so both ends must be checked before either is written.
    expectRefused(polyline, [&] { return polyline.moveEditEdge(0, QPointF(), QPointF(0, kInf)); }, "inf edge");
    // Once open, three points have just the edges 0 and 1, so the index that worked above is now
    // out of range.
    polyline.setClosed(false);
    expectRefused(polyline, [&] { return polyline.moveEditEdge(2, QPointF(), QPointF()); }, "open closing edge");

    SplineObject spline;
    spline.setFitPoints(pts({{0, 0}, {10, 0}, {10, 10}}, 3.0));
    EXPECT_TRUE(spline.moveEditVertex(2, QPointF(5, 5)));
    EXPECT_EQ(spline.fitPoints()[2], glm::dvec3(5, 5, 3));
    EXPECT_TRUE(spline.moveEditEdge(0, QPointF(1, 1), QPointF(2, 2)));
    EXPECT_EQ(spline.fitPoints()[0], glm::dvec3(1, 1, 3));
    EXPECT_EQ(spline.fitPoints()[1], glm::dvec3(2, 2, 3));
    expectRefused(spline, [&] { return spline.moveEditEdge(2, QPointF(), QPointF()); }, "open closing edge");
    expectRefused(spline, [&] { return spline.moveEditVertex(3, QPointF()); }, "vertex 3");
    expectRefused(spline, [&] { return spline.moveEditVertex(1, QPointF(kInf, 0)); }, "inf vertex");

    // Neither moves its origin after a gesture.
    spline.setLocation({5, 5, 0});
    polyline.setLocation({5, 5, 0});
    // The lambda returns a fixed false because the refusal helper expects a result, while this
    // call is made for its effect on the object.
    expectRefused(spline, [&] { spline.normalizeAfterEdit(); return false; }, "spline normalisation");
    expectRefused(polyline, [&] { polyline.normalizeAfterEdit(); return false; }, "polyline normalisation");
}

TEST_F(PolylineSplineTest, RemovingAVertexStraightensTheMergedSegment)
{
    struct Case
    {
        const char *what;
        bool closed;
        int points;
        // Bulges before the removal. Removing vertex i joins segments i - 1 and i into one
        // straight segment and moves later entries down by one. Example: {0.1, 0.2, 0.3, 0.4} on a
        // closed chain without vertex 0 loses 0.1 and 0.4, keeps 0.2 and 0.3, and ends with 0.0
        // for the merged segment.
        std::vector<double> bulges;
        int remove;
        // A short list stays short: entries past its end are already straight, so no zeros are
        // added for them. At the first vertex of an open chain nothing is merged and the first
        // entry just goes. At the last vertex the entry of the lost segment is kept as 0.0.
        std::vector<double> expected;
    } cases[] = {
        // The first vertex of a closed chain: the old closing segment becomes the
        // merged one; an arc the removal did not touch keeps its bulge.
        {"closed 5-gon, short list", true, 5, {0.5, 0.3}, 0, {0.3}},
        {"closed, no bulges", true, 4, {}, 0, {}},
        {"closed, one entry", true, 4, {0.5}, 0, {}},
        {"closed, full list", true, 4, {0.1, 0.2, 0.3, 0.4}, 0, {0.2, 0.3, 0.0}},
        {"closed, last vertex", true, 4, {0.1, 0.2, 0.3, 0.4}, 3, {0.1, 0.2, 0.0}},
        {"closed, entry beyond the list", true, 4, {0.1}, 2, {0.1}},
        {"open, middle vertex", false, 4, {0.1, 0.2, 0.3}, 2, {0.1, 0.0}},
        {"open, first vertex", false, 4, {0.1, 0.2, 0.3}, 0, {0.2, 0.3}},
        {"open, last vertex", false, 3, {0.1, 0.2}, 2, {0.1, 0.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PolylineObject polyline;
        const std::vector<glm::dvec3> points = regularPolygon(c.points);
        polyline.setPoints(points);
        polyline.setBulges(c.bulges);
        polyline.setClosed(c.closed);
        EXPECT_TRUE(polyline.removeEditVertex(c.remove));
        EXPECT_EQ(polyline.bulges(), c.expected);
        std::vector<glm::dvec3> left = points;
        // The remaining points must keep their positions and order; the removal may not renumber
        // the chain from another start.
        left.erase(left.begin() + c.remove);
        EXPECT_EQ(polyline.points(), left);
    }

    PolylineObject triangle;
    triangle.setPoints(regularPolygon(3));
    triangle.setBulges({0.5, 0.5, 0.5});
    triangle.setClosed(true);
    // Index 0 is in range but would leave two points in a closed chain, while -1 and 3 do not
    // exist. All three must be refused.
    for (int i : {-1, 0, 3})
        expectRefused(triangle, [&] { return triangle.removeEditVertex(i); }, "closed triangle");
    // The same triangle may lose a vertex once it is open, since two points are enough then. Index
    // 3 is still refused, this time for its range.
    triangle.setClosed(false);
    expectRefused(triangle, [&] { return triangle.removeEditVertex(3); }, "index past the end");
    EXPECT_TRUE(triangle.removeEditVertex(1));
    expectRefused(triangle, [&] { return triangle.removeEditVertex(0); }, "open pair");

    SplineObject spline;
    spline.setFitPoints(regularPolygon(4));
    spline.setClosed(true);
    // Four closed points may shrink to three and no further, the same limit as for the polyline.
    EXPECT_TRUE(spline.removeEditVertex(0));
    EXPECT_EQ(spline.fitPoints().size(), 3u);
    expectRefused(spline, [&] { return spline.removeEditVertex(0); }, "closed spline of three");
}

TEST_F(PolylineSplineTest, InsertingOnAStraightSegmentPadsTheBulges)
{
    PolylineObject polyline;
    polyline.setPoints(pts({{0, 0}, {10, 0}, {10, 10}}, 4.0));
    // Inserting on segment i puts the new vertex at index i + 1. On a straight segment the given
    // position is used as it is: (12, 5) is not pulled onto the line x = 10. The height 4 comes
    // from the chain.
    EXPECT_TRUE(polyline.insertEditVertex(1, QPointF(12, 5)));
    EXPECT_EQ(polyline.points(), pts({{0, 0}, {10, 0}, {12, 5}, {10, 10}}, 4.0));
    // The list was empty before; after the insert it has one entry for each of the three segments
    // of the four open points.
    EXPECT_EQ(polyline.bulges(), (std::vector<double>{0.0, 0.0, 0.0}));

    // The closing segment of a closed chain: the new vertex goes last.
    polyline.setClosed(true);
    polyline.setBulges({0.0, 0.0, 0.0, 0.0});
    // Segment 3 runs from the last point back to the first, so index 3 + 1 appends the vertex and
    // the first point stays first.
    EXPECT_TRUE(polyline.insertEditVertex(3, QPointF(3, 6)));
    EXPECT_EQ(polyline.points().back(), glm::dvec3(3, 6, 4));
    EXPECT_EQ(polyline.bulges().size(), 5u);

    // Valid segments run from 0 to the count minus one, so the count itself is the first index
    // past the end.
    const int segments = polyline.segmentCount();
    for (int bad : {-1, segments})
        expectRefused(polyline, [&] { return polyline.insertEditVertex(bad, QPointF(1, 1)); }, "bad segment");
    expectRefused(polyline, [&] { return polyline.insertEditVertex(0, QPointF(kNaN, 1)); }, "NaN point");
    PolylineObject empty;
    expectRefused(empty, [&] { return empty.insertEditVertex(0, QPointF(1, 1)); }, "no points");

    SplineObject spline;
    spline.setFitPoints(pts({{0, 0}, {10, 0}}, 2.0));
    EXPECT_TRUE(spline.insertEditVertex(0, QPointF(5, 3)));
    EXPECT_EQ(spline.fitPoints(), pts({{0, 0}, {5, 3}, {10, 0}}, 2.0));
    // The spline has three open points now, hence segments 0 and 1. Segment 2 would be the closing
    // one and exists only when the spline is closed.
    expectRefused(spline, [&] { return spline.insertEditVertex(2, QPointF(1, 1)); }, "open spline end");
    expectRefused(spline, [&] { return spline.insertEditVertex(0, QPointF(kInf, 1)); }, "inf point");
}

TEST_F(PolylineSplineTest, InsertingOnAnArcSplitsItOnTheSameCircle)
{
    // Segment (0, 0) → (2, 0): bulge 0.5 gives the circle about (1, 0.75) of
    // radius 1.25 with its arc below the chord; bulge −0.5 the mirror image.
    const double theta = 4 * std::atan(0.5);
    struct Case
    {
        double bulge;
        QPointF at;
        // Where the vertex should end up. The given position is projected from the centre onto the
        // circle: (1, -3) lies straight below (1, 0.75), so it lands 1.25 under the centre at (1,
        // -0.5).
        QPointF inserted;
        double first, second;
    } cases[] = {
        {0.5, {1, -0.5}, {1, -0.5}, std::tan(theta / 8), std::tan(theta / 8)},
        {0.5, {1, -3}, {1, -0.5}, std::tan(theta / 8), std::tan(theta / 8)}, // projected onto the circle
        {-0.5, {1, 0.5}, {1, 0.5}, -std::tan(theta / 8), -std::tan(theta / 8)},
        {0.5, {1, 5}, {1, 2}, 0.5, 0.0}, // beyond the arc's end: the arc stays whole
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bulge << " at " << c.at.x() << "," << c.at.y());
        PolylineObject polyline;
        polyline.setPoints(pts({{0, 0}, {2, 0}}));
        polyline.setBulges({c.bulge});
        EXPECT_TRUE(polyline.insertEditVertex(0, c.at));
        ASSERT_EQ(polyline.points().size(), 3u);
        expectPointNear(planPoint(polyline.points()[1]), c.inserted, 1e-12);
        ASSERT_EQ(polyline.bulges().size(), 2u);
        EXPECT_NEAR(polyline.bulges()[0], c.first, 1e-12);
        EXPECT_NEAR(polyline.bulges()[1], c.second, 1e-12);
        // In the last case the point (1, 2) is on the circle but off the arc. The first segment
        // keeps the bulge 0.5 over a new chord from (0, 0) to (1, 2), so the outline leaves the
        // old circle and this check does not apply.
        if (c.second != 0.0) {
            const QPointF centre(1, c.bulge > 0 ? 0.75 : -0.75);
            // Holds for the sampled points of both parts as well as the joint, which shows that
            // the split did not change the drawn shape.
            for (const QPointF &p : polyline.extrusionFootprintLocal(64))
                EXPECT_NEAR(std::hypot(p.x() - centre.x(), p.y() - centre.y()), 1.25, 1e-9);
        }
    }
}

TEST_F(PolylineSplineTest, InsertIsOneUndoStep)
{
    auto *polyline = add<PolylineObject>();
    polyline->setPoints(pts({{0, 0}, {2, 0}}));
    polyline->setBulges({0.5});
    // The insert changes points and bulges together. One undo must bring back both, or the list
    // would no longer match the segments. The setup calls above lie outside this transaction, so
    // the two original points remain after the undo.
    inTransaction([&] { EXPECT_TRUE(polyline->insertEditVertex(0, QPointF(1, -0.5))); });
    doc->undo();
    EXPECT_EQ(polyline->points(), pts({{0, 0}, {2, 0}}));
    EXPECT_EQ(polyline->bulges(), std::vector<double>{0.5});
    doc->redo();
    EXPECT_EQ(polyline->points().size(), 3u);
    EXPECT_EQ(polyline->bulges().size(), 2u);
}

TEST_F(PolylineSplineTest, PolylineFootprintFollowsTheBulges)
{
    PolylineObject polyline;
    polyline.setPoints(pts({{0, 0}, {2, 0}}));
    // Without bulges the outline is the points themselves, however many segments are asked for.
    EXPECT_EQ(polyline.extrusionFootprintLocal(48), (QList<QPointF>{QPointF(0, 0), QPointF(2, 0)}));

    // Half circles and their neighbours: positive bulges run below the chord.
    struct Case
    {
        double bulge;
        double side; // sign of y of the interior points
        bool passesExtreme;
    } cases[] = {{1.0, -1, true}, {-1.0, 1, true}, {0.99, -1, false}, {1.01, -1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bulge);
        polyline.setBulges({c.bulge});
        const QList<QPointF> outline = polyline.extrusionFootprintLocal(64);
        ASSERT_GT(outline.size(), 2);
        // Ends are compared exactly: they must be the vertices themselves, not points computed
        // from angle and radius.
        EXPECT_EQ(outline.first(), QPointF(0, 0));
        EXPECT_EQ(outline.last(), QPointF(2, 0));
        for (qsizetype i = 1; i + 1 < outline.size(); ++i)
            EXPECT_GT(outline[i].y() * c.side, 0.0) << i;
        if (c.passesExtreme) {
            // The segment count is meant for a full circle, so a half circle gets 32 pieces and 33
            // points. Index 16 is its middle, one radius away from the chord.
            EXPECT_EQ(outline.size(), 33); // 32 pieces for half of 64
            expectPointNear(outline[16], QPointF(1, c.side), 1e-12);
        }
    }

    // A closed triangle is its three points; the bulge list may be short.
    PolylineObject triangle;
    triangle.setPoints(pts({{0, 0}, {10, 0}, {0, 10}}));
    triangle.setClosed(true);
    EXPECT_EQ(triangle.extrusionFootprintLocal(0), (QList<QPointF>{QPointF(0, 0), QPointF(10, 0), QPointF(0, 10)}));
    triangle.setBulges({0.0, 0.0, 0.4}); // only the closing segment bulges
    // Even a count of 0 must give the arc some interior points, hence more than three in total.
    const QList<QPointF> closedOutline = triangle.extrusionFootprintLocal(0);
    ASSERT_GT(closedOutline.size(), 3);
    EXPECT_EQ(closedOutline.mid(0, 3), (QList<QPointF>{QPointF(0, 0), QPointF(10, 0), QPointF(0, 10)}));
    EXPECT_NE(closedOutline.last(), QPointF(0, 0)); // ends with the closing arc's interior

    // A closed pair is a full loop back to the first point.
    PolylineObject pair;
    pair.setPoints(pts({{0, 0}, {2, 0}}));
    pair.setBulges({1.0, 1.0});
    pair.setClosed(true);
    const QList<QPointF> circle = pair.extrusionFootprintLocal(16);
    // Two half circles of 8 pieces each give 16 points, because the start is not repeated at the
    // end. Both segments count here, although a closed pair offers a single edge for editing.
    EXPECT_EQ(circle.size(), 16);
    for (const QPointF &p : circle)
        EXPECT_NEAR(std::hypot(p.x() - 1, p.y()), 1.0, 1e-12);
}

TEST_F(PolylineSplineTest, DegeneratePolylinesGiveNoBadGeometry)
{
    PolylineObject polyline;
    polyline.setPoints(pts({{5, 5}, {5, 5}, {9, 5}}));
    polyline.setBulges({0.7, kInf}); // a zero chord and an endless bulge: both straight
    EXPECT_EQ(polyline.extrusionFootprintLocal(48), (QList<QPointF>{QPointF(5, 5), QPointF(5, 5), QPointF(9, 5)}));
    // Splitting the segment of zero length must not divide by its chord. Entries 0 and 1 are the
    // two new parts and have to be straight.
    EXPECT_TRUE(polyline.insertEditVertex(0, QPointF(5, 7)));
    EXPECT_EQ(polyline.bulges()[0], 0.0);
    EXPECT_EQ(polyline.bulges()[1], 0.0);
    for (double b : polyline.bulges())
        EXPECT_FALSE(std::isnan(b));

    polyline.setBulges({kNaN, 0.5});
    // A bulge that is not a number costs its arc, not the outline.
    EXPECT_FALSE(polyline.extrusionFootprintLocal(48).isEmpty());
    polyline.setPoints(pts({{0, 0}, {kNaN, 1}, {2, 2}}));
    // A bad coordinate is treated differently: it empties the whole footprint, while the bounds
    // drop that point and use (0, 0) and (2, 2).
    EXPECT_TRUE(polyline.extrusionFootprintLocal(48).isEmpty());
    // The bounds skip what is not finite.
    const QRectF bounds = polyline.worldBounds();
    EXPECT_EQ(bounds, QRectF(0, 0, 2, 2));
}

TEST_F(PolylineSplineTest, SplineFootprintSamplesTheFitCurve)
{
    SplineObject spline;
    struct Case
    {
        int fitPoints;
        bool closed;
        int segments;
        // An open curve has spans times samples plus one points: 1 * 32 + 1 = 33, 1 * 8 + 1 = 9
        // and 9 * 3 + 1 = 28. A closed one omits the repeated start: 4 * 3 = 12 and 4 * 32 = 128.
        qsizetype expected;
    } cases[] = {
        {2, false, 48, 33},  // one span, 48 clamped to 32 samples
        {2, false, 0, 9},    // at least 8 per curve
        {10, false, 0, 28},  // nine spans of at least 3 samples
        {4, true, 0, 12},    // four spans of 3, the first point not repeated
        {4, true, 400, 128}, // at most 32 per span
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fitPoints << (c.closed ? " closed " : " open ") << c.segments);
        std::vector<glm::dvec3> points;
        for (int i = 0; i < c.fitPoints; ++i)
            points.emplace_back(i * 10.0, (i % 2) * 7.0, 0.0);
        spline.setFitPoints(points);
        spline.setClosed(c.closed);
        const QList<QPointF> outline = spline.extrusionFootprintLocal(c.segments);
        ASSERT_EQ(outline.size(), c.expected);
        EXPECT_EQ(outline.first(), QPointF(0, 0));
        if (c.closed) {
            EXPECT_NE(outline.last(), outline.first());
        } else {
            expectPointNear(outline.last(), planPoint(points.back()), 1e-9);
        }
        if (c.fitPoints == 2) { // a straight line from (0, 0) to (10, 7)
            // Two fit points give a straight line, so the cross product of each sample with the
            // direction (10, 7) must vanish.
            for (const QPointF &p : outline)
                EXPECT_NEAR(p.y() * 10.0 - p.x() * 7.0, 0.0, 1e-9);
        }
    }

    // Coincident, too few or non-finite fit points give nothing.
    for (const auto &points : {pts({{3, 3}, {3, 3}}), pts({{3, 3}, {3 + 1e-7, 3}}), pts({{3, 3}}),
                               pts({{0, 0}, {kNaN, 1}, {2, 0}}), pts({{0, 0}, {kInf, 1}})}) {
        // A gap of 1e-7 counts as coincident just like an exact repeat, which leaves a single
        // point and no curve.
        spline.setFitPoints(points);
        // The last case above left the spline closed, so the flag is reset before these lists are
        // tried.
        spline.setClosed(false);
        EXPECT_TRUE(spline.extrusionFootprintLocal(48).isEmpty());
    }
}

TEST_F(PolylineSplineTest, FitSplineMatchesWorkedValues)
{
    struct Case
    {
        const char *what;
        std::vector<QPointF> points;
        bool closed;
        QPointF start, end;
        // Expected spans. Parameters follow chord length, so handles on both sides of a joint
        // scale with their chords. A free end has no curvature: c1 lies halfway between p0 and c2,
        // as in 3.53553 and 7.07107. A clamped end puts its handle a third of the chord along the
        // tangent: 10 / 3 = 3.33333 at the start, and 10 - 14.1421 / 3 = 5.28595 in y at the end.
        std::vector<SplineSpan> spans;
    } cases[] = {
        {"open, free ends",
         {{0, 0}, {10, 0}, {20, 10}},
         false,
         {},
         {},
         {{{0, 0}, {3.53553, -0.488155}, {7.07107, -0.976311}, {10, 0}},
          {{10, 0}, {14.1421, 1.38071}, {17.0711, 5.69036}, {20, 10}}}},
        {"open, clamped ends",
         {{0, 0}, {10, 0}, {20, 10}},
         false,
         {1, 0},
         {0, 5},
         {{{0, 0}, {3.33333, 0}, {6.58291, -0.77411}, {10, 0}},
          {{10, 0}, {14.8325, 1.09476}, {20, 5.28595}, {20, 10}}}},
        {"closed square",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         true,
         {},
         {},
         {{{0, 0}, {2.5, -2.5}, {7.5, -2.5}, {10, 0}},
          {{10, 0}, {12.5, 2.5}, {12.5, 7.5}, {10, 10}},
          {{10, 10}, {7.5, 12.5}, {2.5, 12.5}, {0, 10}},
          {{0, 10}, {-2.5, 7.5}, {-2.5, 2.5}, {0, 0}}}},
        {"two points", {{0, 0}, {9, 3}}, true, {1, 1}, {2, 2}, {{{0, 0}, {3, 1}, {6, 2}, {9, 3}}}},
        {"closed with a repeated end", {{0, 0}, {9, 3}, {0, 1e-7}}, true, {}, {}, {{{0, 0}, {3, 1}, {6, 2}, {9, 3}}}},
        {"consecutive duplicates", {{0, 0}, {0, 0}, {9, 3}}, false, {}, {}, {{{0, 0}, {3, 1}, {6, 2}, {9, 3}}}},
        {"one point", {{1, 1}}, false, {}, {}, {}},
        {"nothing", {}, true, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Repeated neighbours, and a last point that repeats the first of a closed curve, are
        // dropped before fitting. If two points remain, the result is a straight span with handles
        // at the thirds, and both the closed flag and the tangents are ignored.
        const std::vector<SplineSpan> spans = buildFitSplineBeziers(c.points, c.closed, c.start, c.end);
        ASSERT_EQ(spans.size(), c.spans.size());
        for (size_t i = 0; i < spans.size(); ++i) {
            // The tolerance allows for the table, whose values are rounded to about six digits.
            expectPointNear(spans[i].p0, c.spans[i].p0, 1e-4);
            expectPointNear(spans[i].c1, c.spans[i].c1, 1e-4);
            expectPointNear(spans[i].c2, c.spans[i].c2, 1e-4);
            expectPointNear(spans[i].p1, c.spans[i].p1, 1e-4);
        }
    }

    // Only the direction of a tangent counts; at most 1e-12 counts as none.
    const std::vector<QPointF> points{{0, 0}, {10, 0}, {20, 10}};
    const auto unit = buildFitSplineBeziers(points, false, QPointF(1, 0), QPointF());
    // The start tangent is five times as long but points the same way, and the end tangent is
    // below the limit, so it counts as a free end like the zero one above.
    const auto longer = buildFitSplineBeziers(points, false, QPointF(5, 0), QPointF(1e-13, 0));
    ASSERT_EQ(unit.size(), longer.size());
    for (size_t i = 0; i < unit.size(); ++i) {
        expectPointNear(unit[i].c1, longer[i].c1, 1e-12);
        expectPointNear(unit[i].c2, longer[i].c2, 1e-12);
    }

    // The smallest system has one row, 4 * x = 2, and no neighbours to eliminate; it must still
    // give 0.5.
    EXPECT_EQ(detail::splineSolveTridiag({0}, {4}, {0}, {2}), std::vector<double>{0.5});
}

TEST_F(PolylineSplineTest, SampledSplinePassesThroughItsFitPoints)
{
    const std::vector<QPointF> points{{0, 0}, {10, 0}, {20, 10}, {5, 15}};
    const QList<QPointF> open = splineFitPolyline(points, false, QPointF(), QPointF(), 4);
    // Three spans of four samples plus the end point make 13 points, and fit point i is found at
    // index 4 * i, up to 12.
    ASSERT_EQ(open.size(), 3 * 4 + 1);
    for (int i = 0; i < 4; ++i)
        expectPointNear(open[i * 4], points[size_t(i)], 1e-9);
    const QList<QPointF> closed = splineFitPolyline(points, true, QPointF(), QPointF(), 0); // one sample per span
    // A sample count of 0 is raised to one, which gives the start of each span. On a closed curve
    // these are the four fit points, with the first not repeated.
    EXPECT_EQ(closed, (QList<QPointF>{points[0], points[1], points[2], points[3]}));
    EXPECT_TRUE(splineFitPolyline({QPointF(1, 1)}, false, QPointF(), QPointF(), 8).isEmpty());
}
