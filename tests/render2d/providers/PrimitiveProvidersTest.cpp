/*
 * Checks the outlines, centres, snap points and fills that drawing primitives leave in their
 * Renderable2D records. Most tests run a table of cases, with a fresh harness for each case so
 * that no object affects the next. Expected values are in world coordinates, after scale, turn and
 * placement. Curves are compared by sampling the path or by counting its elements, which follows
 * from how QPainterPath stores them: one for a move or a line, three for a cubic. Some tests call
 * the path, spline, actor and text helpers directly.
 */
#include "ProviderTestSupport.h"

#include "render2d/providers/ObjectOutlinePaths.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/ConstructionLineObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/HatchObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/geometry/SplineFit.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/SphereObject.h"

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// Any coordinate that is not a number makes this false, because a comparison with NaN fails.
bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-6)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y()) <= tolerance;
}

// Rounds the corners to three decimals instead of position and size, so the case tables can give
// 35.355 for 35.35534.
QRectF roundRect(const QRectF &r)
{
    auto k = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    return QRectF(QPointF(k(r.left()), k(r.top())), QPointF(k(r.right()), k(r.bottom())));
}

// The point of the path closest to p, sampled.
double distanceToPath(const QPainterPath &path, const QPointF &p)
{
    double best = 1e300;
    // Sampling can only overstate the distance. On a half circle of radius 1 the samples lie about
    // 0.0016 apart, so a point on the curve is found within 0.0008; callers need tolerances above
    // such a gap.
    for (int i = 0; i <= 2000; ++i) {
        const QPointF q = path.pointAtPercent(i / 2000.0);
        best = std::min(best, std::hypot(q.x() - p.x(), q.y() - p.y()));
    }
    return best;
}

} // namespace

// A shape too small to draw has an empty path but may still report its centre, so the two are
// checked separately.
TEST(PrimitiveProviders, ShapesBuildTheirOutlineCentreAndFillClosingPoint)
{
    struct Case
    {
        const char *name;
        // Builds the object inside the case's own harness, which is created only when the case
        // runs.
        std::function<SceneObject2D *(ProviderHarness &)> make;
        QRectF bounds; // world, rounded; null: empty path
        bool hasCentre;
        QPointF centre;
    };
    const Case cases[] = {
        {"tiny circle",
         [](ProviderHarness &h) {
             // Half a millionth of a unit counts as no circle at all, yet the centre remains.
             auto *c = h.add<CircleObject>();
             c->setRadius(0.5e-6);
             c->setLocation({10, 20, 0});
             return c;
         },
         QRectF(), true, QPointF(10, 20)},
        {"circle",
         [](ProviderHarness &h) {
             auto *c = h.add<CircleObject>();
             c->setRadius(1.0);
             c->setLocation({10, 20, 0});
             return c;
         },
         QRectF(9, 19, 2, 2), true, QPointF(10, 20)},
        {"sphere",
         [](ProviderHarness &h) {
             auto *c = h.add<SphereObject>();
             c->setRadius(5.0);
             return c;
         },
         QRectF(-5, -5, 10, 10), true, QPointF(0, 0)},
        {"flat ellipse",
         [](ProviderHarness &h) {
             // One semi-axis of zero is enough to drop the outline, however long the other is.
             auto *e = h.add<EllipseObject>();
             e->setSemiMajor(10);
             e->setSemiMinor(0);
             e->setLocation({3, 4, 0});
             return e;
         },
         QRectF(), true, QPointF(3, 4)},
        {"ellipse turned",
         [](ProviderHarness &h) {
             // The quarter turn puts the long semi-axis of 10 along y, so the bounds are 8 wide
             // and 20 high.
             auto *e = h.add<EllipseObject>();
             e->setSemiMajor(10);
             e->setSemiMinor(4);
             e->setRotation({0, 0, M_PI / 2});
             return e;
         },
         QRectF(-4, -10, 8, 20), true, QPointF(0, 0)},
        {"rectangle reversed corners",
         [](ProviderHarness &h) {
             // The corners may come in either order; the bounds still start at (0, 0) with a
             // positive size.
             auto *r = h.add<RectangleObject>();
             r->setCorner1({10, 10, 0});
             r->setCorner2({0, 0, 0});
             return r;
         },
         QRectF(0, 0, 10, 10), false, QPointF()},
        {"scaled rectangle",
         [](ProviderHarness &h) {
             // Scale applies before placement: 10 × 2 and 10 × 3 give 20 by 30, and the start at x
             // = 100 is not scaled.
             auto *r = h.add<RectangleObject>();
             r->setCorner2({10, 10, 0});
             r->setScale({2, 3, 1});
             r->setLocation({100, 0, 0});
             return r;
         },
         QRectF(100, 0, 20, 30), false, QPointF()},
        {"point marker turned 45°",
         [](ProviderHarness &h) {
             // The marker's arms reach half its size, 50, from the centre. Turned by 45° they
             // reach 50 × cos 45° = 35.355 along each axis.
             auto *p = h.add<PointObject>();
             p->setMarkerSize(100);
             p->setRotation({0, 0, M_PI / 4});
             return p;
         },
         QRectF(QPointF(-35.355, -35.355), QPointF(35.355, 35.355)), true, QPointF(0, 0)},
        {"point without size",
         [](ProviderHarness &h) {
             auto *p = h.add<PointObject>();
             p->setMarkerSize(2e-6);
             p->setLocation({7, 7, 0});
             return p;
         },
         QRectF(), true, QPointF(7, 7)},
        {"degenerate arc",
         [](ProviderHarness &h) {
             // Unlike the tiny circle, an arc without a radius reports no centre either.
             auto *a = h.add<ArcObject>();
             a->setRadius(0);
             return a;
         },
         QRectF(), false, QPointF()},
    };
    for (const Case &c : cases) {
        ProviderHarness h;
        SceneObject2D *o = c.make(h);
        const Renderable2D *r = h.record(o);
        // Has to stop the test, because the record is dereferenced right after.
        ASSERT_NE(r, nullptr) << c.name;
        if (c.bounds.isNull()) {
            EXPECT_TRUE(r->worldPath.isEmpty()) << c.name;
        } else {
            EXPECT_EQ(roundRect(r->worldBounds), roundRect(c.bounds)) << c.name;
        }
        EXPECT_EQ(r->hasCenterPoint, c.hasCentre) << c.name;
        if (c.hasCentre) {
            EXPECT_TRUE(near(r->centerPoint, c.centre)) << c.name;
        }
    }
}

TEST(PrimitiveProviders, ArcRunsLikeThePathArcsAndFillsAsPieOrChord)
{
    ProviderHarness h;
    auto *arc = h.add<ArcObject>();
    arc->setRadius(10);
    // Arc angles run towards negative y, as in QPainterPath: the arc starts at (110, 0) and 90°
    // ends at (100, -10). A positive rotation of an object turns the other way, from x towards
    // positive y.
    arc->setStartAngle(0);
    arc->setEndAngle(M_PI / 2);
    arc->setLocation({100, 0, 0});
    arc->setFillMode(0);
    arc->appearance().isClosed.setValue(false);
    const Renderable2D *r = h.record(arc);
    EXPECT_TRUE(near(r->worldPath.pointAtPercent(0), QPointF(110, 0)));
    EXPECT_TRUE(near(r->worldPath.pointAtPercent(1), QPointF(100, -10)));
    EXPECT_EQ(r->fillKind, Renderable2D::FillNone);
    // The closed flag alone switches the fill on. In fill mode 0 the fill closes through the
    // centre, (100, 0), and so forms a pie.
    arc->appearance().isClosed.setValue(true);
    EXPECT_TRUE(r->hasFillClosePoint);
    EXPECT_TRUE(near(r->fillClosePoint, QPointF(100, 0)));
    EXPECT_EQ(r->fillKind, Renderable2D::FillSolid);
    // In mode 1 there is no extra closing point, so the fill is bounded by the chord between the
    // arc's ends.
    arc->setFillMode(1);
    EXPECT_FALSE(r->hasFillClosePoint);
    EXPECT_EQ(r->fillKind, Renderable2D::FillSolid);
}

TEST(PrimitiveProviders, PolylineBulgesTurnTheWayThePolylineObjectDoes)
{
    // For the chord (0, 0)–(2, 0) a bulge of 1 passes through (1, −1), as do
    // its near neighbours; the half circle is no exception.
    struct Case
    {
        double bulge;
        QPointF through;
    };
    // The arc's highest point lies bulge × half the chord away from it. Half the chord is 1 here,
    // so 0.41421356 passes through (1, -0.41421356). Zero and NaN both give the straight chord,
    // whose middle is (1, 0). The values just beside 1 catch a jump around the half circle.
    const Case cases[] = {
        {1.0, QPointF(1, -1)},       {0.999999, QPointF(1, -1)}, {1.000001, QPointF(1, -1)},
        {-1.0, QPointF(1, 1)},       {0.0, QPointF(1, 0)},       {std::nan(""), QPointF(1, 0)},
        {0.41421356237, QPointF(1, -0.41421356237)},
    };
    for (const Case &c : cases) {
        ProviderHarness h;
        auto *p = h.add<PolylineObject>();
        p->setPoints({{0, 0, 0}, {2, 0, 0}});
        p->setBulges({c.bulge});
        const Renderable2D *r = h.record(p);
        EXPECT_LT(distanceToPath(r->worldPath, c.through), 2e-3) << c.bulge;
        // The provider draws what the object's own footprint describes.
        const QList<QPointF> footprint = p->extrusionFootprintLocal(64);
        for (const QPointF &q : footprint)
            EXPECT_LT(distanceToPath(r->worldPath, q), 2e-2) << c.bulge;
        EXPECT_TRUE(r->hasSnapVertices);
        // Only the two ends are snap vertices; the top of the bend is not one.
        EXPECT_EQ(r->snapVertices, (QList<QPointF>{QPointF(0, 0), QPointF(2, 0)}));
    }
}

TEST(PrimitiveProviders, PolylineClosingBulgeSinglePointAndShortBulgeList)
{
    ProviderHarness h;
    auto *p = h.add<PolylineObject>();
    p->setPoints({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    p->setClosed(true);
    // The third bulge belongs to the span from the last point back to the first. Its chord from
    // (10, 10) to (0, 0) has its middle at (5, 5) and half its length is 7.07, which puts the top
    // of the half circle at (0, 10).
    p->setBulges({0, 0, 1}); // the closing half circle bulges away from the triangle
    const Renderable2D *r = h.record(p);
    EXPECT_LT(distanceToPath(r->worldPath, QPointF(0, 10)), 1e-2);
    EXPECT_EQ(r->fillKind, Renderable2D::FillSolid);
    // A closed polyline also snaps to its first and last stored points, and the middle corner is
    // left out.
    EXPECT_EQ(r->snapVertices, (QList<QPointF>{QPointF(0, 0), QPointF(10, 10)}));

    // Only the first span has a bulge now: its top moves 0.5 × 5 = 2.5 away from (5, 0), hence the
    // distance above 1. The closing span is straight again and passes through (5, 5).
    p->setBulges({0.5}); // the rest straight
    EXPECT_LT(distanceToPath(r->worldPath, QPointF(5, 5)), 1e-2);
    EXPECT_GT(distanceToPath(r->worldPath, QPointF(5, 0)), 1.0);

    // A single point leaves just the opening move in the path and clears the snap vertices that
    // were set before.
    p->setPoints({{3, 4, 0}});
    EXPECT_FALSE(r->hasSnapVertices);
    EXPECT_TRUE(r->snapVertices.isEmpty());
    EXPECT_EQ(r->worldPath.elementCount(), 1);
}

TEST(PrimitiveProviders, SplineDropsARepeatedClosingPointButSnapsToTheRawEnds)
{
    ProviderHarness h;
    auto *s = h.add<SplineObject>();
    s->setFitPoints({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 0, 0}});
    s->appearance().isClosed.setValue(true);
    const Renderable2D *r = h.record(s);
    // Three spans of a periodic spline through three points, closed.
    EXPECT_EQ(r->worldPath.elementCount(), 1 + 3 * 3);
    EXPECT_TRUE(near(r->worldPath.currentPosition(), QPointF(0, 0)));
    // Both ends are equal because the raw points are used: the repeated closing point is dropped
    // from the curve but not from snapping.
    EXPECT_EQ(r->snapVertices, (QList<QPointF>{QPointF(0, 0), QPointF(0, 0)}));
    EXPECT_EQ(r->fillKind, Renderable2D::FillSolid);
    // When closed, the point 5e-7 from its neighbour and the last one 1e-7 from the start both go.
    // When open, a last point equal to the first is kept, since it is a real end.
    EXPECT_EQ(splineDedupePoints({{0, 0}, {0, 5e-7}, {1, 0}, {1e-7, 0}}, true),
              (std::vector<QPointF>{{0, 0}, {1, 0}}));
    EXPECT_EQ(splineDedupePoints({{0, 0}, {1, 0}, {0, 0}}, false).size(), 3u);

    // The outline is the fit of the raw points, cleaned once as every other
    // spline caller does: dropping the repeated last point must not lead to
    // a second pass that also drops the point before it.
    const std::vector<QPointF> raw{{0, 0}, {100, 0}, {0, 9e-7}, {0, -9e-7}};
    s->setFitPoints({{0, 0, 0}, {100, 0, 0}, {0, 9e-7, 0}, {0, -9e-7, 0}});
    const QPainterPath outline = buildPathForObject(s);
    const std::vector<SplineSpan> spans = buildFitSplineBeziers(raw, true, QPointF(), QPointF());
    ASSERT_EQ(spans.size(), 3u);
    ASSERT_EQ(outline.elementCount(), 1 + 3 * int(spans.size()));
    for (size_t i = 0; i < spans.size(); ++i) {
        // Element 0 is the opening move, so span i takes the elements 1 + 3i to 3 + 3i: two
        // control points, then its end.
        EXPECT_TRUE(near(outline.elementAt(int(1 + 3 * i)), spans[i].c1)) << i;
        EXPECT_TRUE(near(outline.elementAt(int(3 + 3 * i)), spans[i].p1)) << i;
    }
}

TEST(PrimitiveProviders, ConstructionLinesAreClippedToTheWorldSquare)
{
    struct Case
    {
        glm::dvec3 location;
        glm::dvec3 direction;
        bool infinite;
        QPointF from;
        QPointF to; // equal to from: empty path
    };
    // Half the side of the world square, which is centred on the origin.
    const double e = 50000000.0;
    // A line that is not infinite runs from its location in one direction only. The length of the
    // direction does not matter, but a zero direction gives no path. Nor does a line that passes
    // outside the square, or a ray that starts outside and points away.
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, false, QPointF(0, 0), QPointF(e, 0)},
        {{0, 0, 0}, {1, 0, 0}, true, QPointF(-e, 0), QPointF(e, 0)},
        {{0, 5, 0}, {0, -2, 0}, false, QPointF(0, 5), QPointF(0, -e)},
        {{0, 0, 0}, {0, 0, 0}, true, QPointF(), QPointF()},
        {{0, 2 * e, 0}, {1, 0, 0}, true, QPointF(), QPointF()},
        {{2 * e, 0, 0}, {1, 0, 0}, false, QPointF(), QPointF()},
    };
    for (const Case &c : cases) {
        ProviderHarness h;
        auto *line = h.add<ConstructionLineObject>();
        line->setLocation(c.location);
        line->setDirection(c.direction);
        line->setInfinite(c.infinite);
        const Renderable2D *r = h.record(line);
        // The centre is checked before the empty cases leave the loop, because it is reported even
        // when nothing is drawn.
        EXPECT_TRUE(near(r->centerPoint, QPointF(c.location.x, c.location.y)));
        if (c.from == c.to) {
            EXPECT_TRUE(r->worldPath.isEmpty());
            continue;
        }
        ASSERT_EQ(r->worldPath.elementCount(), 2);
        EXPECT_TRUE(near(r->worldPath.elementAt(0), c.from, 1e-3));
        EXPECT_TRUE(near(r->worldPath.elementAt(1), c.to, 1e-3));
    }
}

// An exported picture of a drawing frames what it draws: a construction line
// drawn to the edge of the world square, diagonal so its bounds have area,
// adds nothing, however far its point lies; alone it leaves nothing to frame.
TEST(PrimitiveProviders, ConstructionLinesAddNothingToTheFramedContent)
{
    for (const bool withRoom : {true, false}) {
        SCOPED_TRACE(withRoom ? "with a room" : "construction lines alone");
        ProviderHarness h;
        if (withRoom) {
            auto *room = h.add<RectangleObject>();
            room->setLocation({0, 0, 0});
            room->setCorner2({100000, 60000, 0});
        }
        for (const bool infinite : {true, false}) {
            auto *line = h.add<ConstructionLineObject>();
            line->setLocation({30000000.0, infinite ? -30000000.0 : 30000000.0, 0});
            line->setDirection({0.6, 0.8, 0});
            line->setInfinite(infinite);
            // Makes sure the lines do have bounds with an area, so they are not left out of the
            // frame merely for being empty.
            ASSERT_GT(h.record(line)->worldBounds.width() * h.record(line)->worldBounds.height(), 0.0);
        }
        const QRectF framed = h.renderer.framedContentBounds();
        if (withRoom) {
            EXPECT_NEAR(framed.left(), 0.0, 1.0);
            EXPECT_NEAR(framed.top(), 0.0, 1.0);
            EXPECT_NEAR(framed.width(), 100000.0, 2.0);
            EXPECT_NEAR(framed.height(), 60000.0, 2.0);
        } else {
            // With nothing else in the drawing the frame is an empty rectangle, not the world
            // square.
            EXPECT_EQ(framed, QRectF(0, 0, 0, 0));
        }
    }
}

TEST(PrimitiveProviders, HatchLoopsUseUpTheirCornersAndHaveNoOutline)
{
    struct Case
    {
        std::vector<double> loops;
        int points;
        QList<int> subpathStarts; // element index of every moveTo
        int elements;
    };
    // A loop of n corners takes a move, n - 1 lines and a closing line, so 4 and 3 corners give 5
    // + 4 elements and the second starts at 5. A loop of 2 draws nothing but still uses up its
    // corners. One that asks for 9 when 3 are left is dropped. The last list draws nothing, not
    // even for its valid 3.
    const Case cases[] = {
        {{4, 0, 3}, 7, {0, 5}, 5 + 4},
        {{2, 3}, 5, {0}, 4},
        {{3, 9}, 6, {0}, 4},
        {{-1, std::nan(""), 1e300, 3}, 6, {}, 0},
    };
    for (const Case &c : cases) {
        ProviderHarness h;
        auto *hatch = h.add<HatchObject>();
        std::vector<glm::dvec3> pts;
        // The corners lie on a parabola, so no three are in line, and every closing line has a
        // length and counts as an element.
        for (int i = 0; i < c.points; ++i)
            pts.push_back({double(i), double(i * i), 0});
        hatch->setPoints(pts);
        hatch->setLoopSizes(c.loops);
        const Renderable2D *r = h.record(hatch);
        EXPECT_EQ(r->worldPath.fillRule(), Qt::OddEvenFill);
        if (c.elements == 0) {
            EXPECT_TRUE(r->worldPath.isEmpty());
            continue;
        }
        EXPECT_EQ(r->worldPath.elementCount(), c.elements);
        QList<int> starts;
        for (int i = 0; i < r->worldPath.elementCount(); ++i)
            if (r->worldPath.elementAt(i).isMoveTo())
                starts.append(i);
        EXPECT_EQ(starts, c.subpathStarts);
        // The boundary is never stroked; a hatch shows through its fill alone.
        EXPECT_FALSE(r->hasStroke);
        EXPECT_EQ(r->fillKind, Renderable2D::FillSolid);
    }
}

TEST(PrimitiveProviders, OutlinesByTypeNameAndFillableShapes)
{
    ProviderHarness h;
    auto *line = h.add<LineObject>();
    line->setEndPoint({5, 0, 0});
    // A sphere does get a round outline in its own record, as the shapes test shows; only this
    // lookup by type name finds nothing for it.
    auto *sphere = h.add<SphereObject>();
    sphere->setRadius(3);
    auto *poly = h.add<PolylineObject>();
    poly->setPoints({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    EXPECT_EQ(buildPathForObject(line).elementCount(), 2);
    EXPECT_TRUE(buildPathForObject(sphere).isEmpty()); // a sphere is no "CircleObject"
    EXPECT_TRUE(buildPathForObject(nullptr).isEmpty());
    // For a polyline the answer depends on its closed flag, not on how many corners it has.
    EXPECT_FALSE(isFillableShape(poly));
    poly->setClosed(true);
    EXPECT_TRUE(isFillableShape(poly));
    EXPECT_FALSE(isFillableShape(line));
    // An arc is not counted as fillable here, although its record can be filled as a pie or along
    // the chord.
    EXPECT_FALSE(isFillableShape(h.add<ArcObject>()));
    EXPECT_TRUE(isFillableShape(h.add<RectangleObject>()));
}

// An actor's placement maps its asset's points: turned 90° with scale
// (2, 1) at (10, 20). Inside a group it is its own local placement: the
// group's walk has placed it already.
TEST(PrimitiveProviders, ActorTransformIsItsLocalPlacement)
{
    ProviderHarness h;
    auto *actor = h.add<Actor>();
    actor->setLocation({10, 20, 0});
    actor->setRotation({0, 0, M_PI / 2});
    actor->setScale({2, 1, 1});
    const QTransform t = buildActorLocalTransform(actor);
    // Scale comes first, then the turn, then the placement: (1, 0) becomes (2, 0), then (0, 2),
    // then (10, 22). Likewise (0, 1) stays, turns to (-1, 0) and lands at (9, 20). Turning before
    // scaling would give 21 instead of 22.
    const QPointF a = t.map(QPointF(1, 0));
    const QPointF b = t.map(QPointF(0, 1));
    EXPECT_NEAR(a.x(), 10, 1e-9);
    EXPECT_NEAR(a.y(), 22, 1e-9);
    EXPECT_NEAR(b.x(), 9, 1e-9);
    EXPECT_NEAR(b.y(), 20, 1e-9);
    auto *group = h.add<SceneGroup>();
    group->setLocation({1000, 0, 0});
    group->childrenLink().addLink(actor);
    actor->parentGroupLink().setLink(group);
    // A world placement would give 1010 here; applying that inside the group's walk would count
    // the group's 1000 twice.
    EXPECT_NEAR(buildActorLocalTransform(actor).map(QPointF(1, 0)).x(), 10, 1e-9);
    EXPECT_TRUE(buildActorLocalTransform(nullptr).isIdentity());
}

TEST(PrimitiveProviders, TextGlyphOutlinesRunDownTheRows)
{
    ProviderHarness h;
    // Makes a new object for each call, so the compared paths share nothing but their font size of
    // 1.
    const auto text = [&](const QString &html, double width, int alignment) {
        auto *t = h.add<TextObject>();
        t->setRichText(html);
        t->setFontSize(1.0);
        t->setWidth(width);
        t->setAlignment(alignment);
        return t;
    };
    struct Blank
    {
        const char *name;
        QString html;
    };
    const Blank blanks[] = {{"empty", QString()}, {"white space", QStringLiteral("  \n\t ")}, {"markup only", QStringLiteral("<p><br/></p>")}};
    for (const Blank &b : blanks)
        EXPECT_TRUE(textGlyphPathLocal(text(b.html, 0, 0)).isEmpty()) << b.name;
    EXPECT_TRUE(textGlyphPathLocal(nullptr).isEmpty());

    // Rows 0 and 2 of three, the empty middle one keeping its place: row 2
    // lies two line spacings below row 0.
    const QPainterPath one = textGlyphPathLocal(text(QStringLiteral("H"), 0, 0));
    const QPainterPath rows = textGlyphPathLocal(text(QStringLiteral("H<br/><br/>H"), 0, 0));
    ASSERT_FALSE(one.isEmpty());
    EXPECT_GE(one.boundingRect().top(), -1e-6) << "the first ascent line lies at y = 0";
    // Both texts end in the same letter, so the difference of their lower edges is purely the
    // distance between rows 0 and 2, which is two line spacings.
    const double spacing = (rows.boundingRect().bottom() - one.boundingRect().bottom()) / 2.0;
    EXPECT_GT(spacing, one.boundingRect().height() * 0.9);
    QFont font;
    font.setPixelSize(100);
    // Design text: 254 scene units per point, 100 font pixels to the size.
    EXPECT_NEAR(spacing, QFontMetricsF(font).lineSpacing() * 2.54, 1.0);

    // Right-aligned lines end at the box's width; with no width every line
    // starts at 0.
    const double advance = QFontMetricsF(font).horizontalAdvance(QStringLiteral("H")) * 2.54;
    const QPainterPath right = textGlyphPathLocal(text(QStringLiteral("H"), 2000, 2));
    // The same glyph is compared with itself, so the blank space at its left side cancels out and
    // only the shift of width minus advance remains.
    EXPECT_NEAR(right.boundingRect().left() - one.boundingRect().left(), 2000 - advance, 1e-6);
    const QPainterPath free = textGlyphPathLocal(text(QStringLiteral("H"), 0, 2));
    EXPECT_EQ(free.boundingRect(), one.boundingRect());
}
