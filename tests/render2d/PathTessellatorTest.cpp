#include "render2d/PathTessellator.h"

#include <gtest/gtest.h>

#include <QPainterPath>
#include <QPolygonF>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

using VRO::FillMesh;
using VRO::PathTessellator;
using VRO::SolidFillMesh;
using VRO::StrokeMesh;
using VRO::StrokeVertex;

namespace {

QPointF vertexAt(const QList<float> &xy, quint32 i)
{
    return QPointF(xy[2 * i], xy[2 * i + 1]);
}

double signedArea(const QPointF &a, const QPointF &b, const QPointF &c)
{
    return 0.5 * ((b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y()));
}

bool triangleContains(const QPointF &a, const QPointF &b, const QPointF &c, const QPointF &p)
{
    const double d1 = signedArea(a, b, p), d2 = signedArea(b, c, p), d3 = signedArea(c, a, p);
    const bool hasNeg = d1 < 0 || d2 < 0 || d3 < 0;
    const bool hasPos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(hasNeg && hasPos);
}

// Number of triangles of an indexed list that contain p.
int coverCount(const QList<float> &xy, const QList<quint32> &indices, const QPointF &p)
{
    int n = 0;
    for (qsizetype t = 0; t + 2 < indices.size(); t += 3) {
        if (triangleContains(vertexAt(xy, indices[t]), vertexAt(xy, indices[t + 1]),
                             vertexAt(xy, indices[t + 2]), p))
            ++n;
    }
    return n;
}

double totalArea(const SolidFillMesh &mesh)
{
    double area = 0;
    for (qsizetype t = 0; t + 2 < mesh.indices.size(); t += 3)
        area += std::abs(signedArea(vertexAt(mesh.vertices, mesh.indices[t]),
                                    vertexAt(mesh.vertices, mesh.indices[t + 1]),
                                    vertexAt(mesh.vertices, mesh.indices[t + 2])));
    return area;
}

void expectIndicesInRange(const QList<quint32> &indices, qsizetype vertexCount)
{
    EXPECT_EQ(indices.size() % 3, 0);
    for (quint32 i : indices)
        ASSERT_LT(qsizetype(i), vertexCount);
}

QPainterPath rectPath(const QRectF &r, bool clockwise = true)
{
    QPainterPath p;
    if (clockwise) {
        p.moveTo(r.topLeft());
        p.lineTo(r.topRight());
        p.lineTo(r.bottomRight());
        p.lineTo(r.bottomLeft());
    } else {
        p.moveTo(r.topLeft());
        p.lineTo(r.bottomLeft());
        p.lineTo(r.bottomRight());
        p.lineTo(r.topRight());
    }
    p.closeSubpath();
    return p;
}

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath p;
    bool first = true;
    for (const QPointF &pt : points) {
        if (first)
            p.moveTo(pt);
        else
            p.lineTo(pt);
        first = false;
    }
    return p;
}

// Where the stroke shader puts a vertex at zoom 1 (world == pixels).
QPointF placed(const StrokeVertex &v, double halfWidth)
{
    const QPointF a(v.segA[0], v.segA[1]), b(v.segB[0], v.segB[1]);
    QPointF dir(1, 0);
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    if (len > 1e-6)
        dir = d / len;
    const QPointF perp(-dir.y(), dir.x());
    return a + d * v.endSel + perp * (v.side * halfWidth);
}

QRectF placedExtent(const StrokeMesh &mesh, double halfWidth)
{
    double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const StrokeVertex &v : mesh.vertices) {
        const QPointF p = placed(v, halfWidth);
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

int segmentQuads(const StrokeMesh &mesh)
{
    int n = 0;
    for (qsizetype i = 0; i < mesh.vertices.size(); ++i) {
        if (mesh.vertices[i].side != 0.0f)
            continue;
        ++n; // join centre
    }
    // Each join is 8 vertices with one centre; the rest are quads.
    return int((mesh.vertices.size() - 8 * n) / 4);
}

int joinCount(const StrokeMesh &mesh)
{
    int n = 0;
    for (const StrokeVertex &v : mesh.vertices)
        n += v.side == 0.0f ? 1 : 0;
    return n;
}

} // namespace

TEST(PathTessellator, DegeneratePathsGiveEmptyMeshes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    QPainterPath onePoint;
    onePoint.moveTo(5, 5);

    // The path API refuses non-finite points, so poison finished paths.
    QPainterPath withNan = rectPath(QRectF(0, 0, 10, 10));
    withNan.setElementPositionAt(2, nan, 3);
    QPainterPath withInf = rectPath(QRectF(0, 0, 10, 10));
    withInf.setElementPositionAt(1, 4, -inf);
    QPainterPath allInf;
    allInf.moveTo(0, 0);
    allInf.lineTo(1, 0);
    allInf.lineTo(1, 1);
    for (int i = 0; i < allInf.elementCount(); ++i)
        allInf.setElementPositionAt(i, inf, inf);
    // Finite but so far apart that the extent overflows.
    QPainterPath overflow = polyline({{-1.7e308, 0}, {1.7e308, 0}, {0, 1.7e308}});
    overflow.closeSubpath();

    const struct
    {
        const char *name;
        QPainterPath path;
        bool checkFill; // the overflowing path may still make a (useless) fan
    } cases[] = {
        {"empty", QPainterPath(), true},
        {"one point", onePoint, true},
        {"nan", withNan, true},
        {"inf", withInf, true},
        {"all inf", allInf, true},
        {"overflowing extent", overflow, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SolidFillMesh solid = PathTessellator::tessellateFillSolid(c.path);
        EXPECT_TRUE(solid.vertices.isEmpty());
        EXPECT_TRUE(solid.indices.isEmpty());
        const StrokeMesh stroke = PathTessellator::tessellateStroke(c.path);
        expectIndicesInRange(stroke.indices, stroke.vertices.size());
        if (!c.checkFill)
            continue;
        const FillMesh fan = PathTessellator::tessellateFill(c.path);
        EXPECT_TRUE(fan.vertices.isEmpty());
        EXPECT_TRUE(fan.indices.isEmpty());
        EXPECT_TRUE(stroke.vertices.isEmpty());
        EXPECT_TRUE(stroke.indices.isEmpty());
    }
    EXPECT_EQ(PathTessellator::tessellateFill(QPainterPath()).bounds, QRectF());
}

TEST(PathTessellator, SolidFillCoversExactlyTheFilledArea)
{
    QPainterPath ringOddEven = rectPath(QRectF(0, 0, 100, 100));
    ringOddEven.addPath(rectPath(QRectF(30, 30, 40, 40)));

    QPainterPath ringWinding = rectPath(QRectF(0, 0, 100, 100));
    ringWinding.addPath(rectPath(QRectF(30, 30, 40, 40), false));
    ringWinding.setFillRule(Qt::WindingFill);

    // Same orientation inside: the winding rule fills the hole.
    QPainterPath nestedWinding = rectPath(QRectF(0, 0, 100, 100));
    nestedWinding.addPath(rectPath(QRectF(30, 30, 40, 40)));
    nestedWinding.setFillRule(Qt::WindingFill);

    QPainterPath twoHoles = rectPath(QRectF(-50, -50, 200, 100));
    twoHoles.addPath(rectPath(QRectF(-40, -40, 50, 50)));
    twoHoles.addPath(rectPath(QRectF(60, -20, 60, 30)));

    QPainterPath bowtie = polyline({{0, 0}, {100, 100}, {100, 0}, {0, 100}});
    bowtie.closeSubpath();

    QPainterPath disc;
    disc.addEllipse(QPointF(0, 0), 400, 400);

    // Turns one way at every corner but winds twice: not convex.
    QPainterPath pentagram;
    for (int k = 0; k < 5; ++k) {
        const double a = -std::numbers::pi / 2 + k * 4 * std::numbers::pi / 5;
        const QPointF p(500 + 400 * std::cos(a), 500 + 400 * std::sin(a));
        if (k == 0)
            pentagram.moveTo(p);
        else
            pentagram.lineTo(p);
    }
    pentagram.closeSubpath();
    QPainterPath windingPentagram = pentagram;
    windingPentagram.setFillRule(Qt::WindingFill);

    // Convex outlines drawn point by point, with a collinear and a repeated
    // point, and a round-cornered slot made of curves.
    QPainterPath hexagon = polyline({{0, 0}, {50, 0}, {100, 0}, {100, 0}, {150, 80}, {100, 160}, {0, 160}, {-50, 80}});
    hexagon.closeSubpath();
    QPainterPath slot;
    slot.addRoundedRect(QRectF(0, 0, 600, 200), 100, 100);
    QPainterPath notch = polyline({{0, 0}, {300, 0}, {300, 300}, {150, 100}, {0, 300}});
    notch.closeSubpath();

    const struct
    {
        const char *name;
        QPainterPath path;
        double area;
        double tolerance;
    } cases[] = {
        {"square", rectPath(QRectF(10, 20, 100, 50)), 5000, 1e-6},
        {"ring odd-even", ringOddEven, 10000 - 1600, 1e-6},
        {"ring winding", ringWinding, 10000 - 1600, 1e-6},
        {"nested winding", nestedWinding, 10000, 1e-6},
        {"two holes", twoHoles, 20000 - 2500 - 1800, 1e-6},
        {"figure eight", bowtie, 5000, 1e-6},
        {"disc", disc, std::numbers::pi * 400 * 400, 0.01 * std::numbers::pi * 400 * 400},
        {"pentagram odd-even", pentagram, 0, -1},
        {"pentagram winding", windingPentagram, 0, -1},
        {"convex hexagon", hexagon, 100.0 * 160 + 50.0 * 160, 1e-6},
        {"rounded slot", slot, 400.0 * 200 + std::numbers::pi * 100 * 100, 200},
        {"notched square", notch, 300.0 * 300 - 300.0 * 200 / 2, 1e-6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SolidFillMesh mesh = PathTessellator::tessellateFillSolid(c.path);
        ASSERT_FALSE(mesh.indices.isEmpty());
        expectIndicesInRange(mesh.indices, mesh.vertices.size() / 2);
        if (c.tolerance >= 0) {
            EXPECT_NEAR(totalArea(mesh), c.area, c.tolerance);
        }
        const bool curved = std::string(c.name) == "disc" || std::string(c.name) == "rounded slot";

        // Triangles must not overlap and must cover the path's own fill.
        const QRectF box = c.path.boundingRect();
        for (int iy = 0; iy < 23; ++iy) {
            for (int ix = 0; ix < 23; ++ix) {
                const QPointF p(box.left() + box.width() * (ix + 0.5137) / 23,
                                box.top() + box.height() * (iy + 0.4719) / 23);
                const int cover = coverCount(mesh.vertices, mesh.indices, p);
                ASSERT_LE(cover, 1) << p.x() << "," << p.y();
                if (!curved) {
                    ASSERT_EQ(cover == 1, c.path.contains(p)) << p.x() << "," << p.y();
                }
            }
        }
    }
}

TEST(PathTessellator, LargeFillsKeepTheirOwnCoordinates)
{
    // 30000 × 12000 far from the origin: normalised before triangulation.
    const QRectF r(1.0e5, -4.0e4, 30000, 12000);
    QPainterPath path = rectPath(r);
    path.addPath(rectPath(QRectF(1.1e5, -3.5e4, 5000, 2000)));

    const SolidFillMesh mesh = PathTessellator::tessellateFillSolid(path);
    ASSERT_FALSE(mesh.indices.isEmpty());
    for (qsizetype i = 0; i < mesh.vertices.size(); i += 2) {
        EXPECT_GE(mesh.vertices[i], r.left() - 1);
        EXPECT_LE(mesh.vertices[i], r.right() + 1);
        EXPECT_GE(mesh.vertices[i + 1], r.top() - 1);
        EXPECT_LE(mesh.vertices[i + 1], r.bottom() + 1);
    }
    // The scaled grid rounds coordinates to about 1/32 of 30000/8192 units.
    EXPECT_NEAR(totalArea(mesh), 30000.0 * 12000 - 5000.0 * 2000, 30000.0 * 12000 * 1e-3);
}

TEST(PathTessellator, StencilFanFillsByOddEvenParity)
{
    // Closed square of side 10 with the last point repeating the first.
    QPainterPath square = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    const FillMesh squareFan = PathTessellator::tessellateFill(square);
    EXPECT_EQ(squareFan.vertices.size(), 8);
    EXPECT_EQ(squareFan.indices, (QList<quint32>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(squareFan.bounds, QRectF(0, 0, 10, 10));

    // A two-point subpath contributes nothing but still widens the bounds.
    QPainterPath withLine = square;
    withLine.moveTo(50, 50);
    withLine.lineTo(60, 50);
    const FillMesh lineFan = PathTessellator::tessellateFill(withLine);
    EXPECT_EQ(lineFan.vertices.size(), 8);
    EXPECT_EQ(lineFan.indices.size(), 6);
    EXPECT_EQ(lineFan.bounds, QRectF(0, 0, 60, 50));

    // Winding-rule ring: the fan ignores the rule and fills odd-even, as
    // does a winding figure eight whose lobes share a direction.
    QPainterPath ring = rectPath(QRectF(0, 0, 100, 100));
    ring.addPath(rectPath(QRectF(30, 30, 40, 40)));
    ring.setFillRule(Qt::WindingFill);
    QPainterPath bowtie = polyline({{0, 0}, {100, 100}, {100, 0}, {0, 100}});
    bowtie.closeSubpath();
    QPainterPath disc;
    disc.addEllipse(QPointF(50, 50), 50, 30);

    const QPainterPath paths[] = {ring, bowtie, disc};
    for (const QPainterPath &path : paths) {
        const bool isDisc = &path == &paths[2];
        const FillMesh fan = PathTessellator::tessellateFill(path);
        expectIndicesInRange(fan.indices, fan.vertices.size() / 2);
        QPainterPath oddEven = path;
        oddEven.setFillRule(Qt::OddEvenFill);
        const QRectF box = path.boundingRect();
        for (int iy = 0; iy < 19; ++iy) {
            for (int ix = 0; ix < 19; ++ix) {
                const QPointF p(box.left() + box.width() * (ix + 0.5137) / 19,
                                box.top() + box.height() * (iy + 0.4719) / 19);
                // Points near the flattened curve may differ from the exact one.
                if (isDisc && std::abs(std::hypot((p.x() - 50) / 50, (p.y() - 50) / 30) - 1) < 0.02)
                    continue;
                const bool odd = coverCount(fan.vertices, fan.indices, p) % 2 == 1;
                EXPECT_EQ(odd, oddEven.contains(p)) << p.x() << "," << p.y();
            }
        }
    }
}

TEST(PathTessellator, StrokeSegmentQuadCarriesBothEndsAndArc)
{
    const StrokeMesh mesh = PathTessellator::tessellateStroke(polyline({{1, 2}, {4, 6}}));
    ASSERT_EQ(mesh.vertices.size(), 4);
    EXPECT_EQ(mesh.indices, (QList<quint32>{0, 1, 2, 1, 3, 2}));
    const float expected[4][3] = {{0, -1, 0}, {0, 1, 0}, {1, -1, 5}, {1, 1, 5}};
    for (int i = 0; i < 4; ++i) {
        const StrokeVertex &v = mesh.vertices[i];
        EXPECT_EQ(v.segA[0], 1.0f);
        EXPECT_EQ(v.segA[1], 2.0f);
        EXPECT_EQ(v.segB[0], 4.0f);
        EXPECT_EQ(v.segB[1], 6.0f);
        EXPECT_EQ(v.endSel, expected[i][0]);
        EXPECT_EQ(v.side, expected[i][1]);
        EXPECT_FLOAT_EQ(v.arc, expected[i][2]);
    }
    // Flush ends, no caps: the ribbon of width 10 spans exactly the segment.
    const StrokeMesh flat = PathTessellator::tessellateStroke(polyline({{0, 0}, {100, 0}}));
    const QRectF extent = placedExtent(flat, 5.0);
    EXPECT_NEAR(extent.left(), 0, 1e-9);
    EXPECT_NEAR(extent.right(), 100, 1e-9);
    EXPECT_NEAR(extent.top(), -5, 1e-9);
    EXPECT_NEAR(extent.bottom(), 5, 1e-9);
}

TEST(PathTessellator, ClosedSquareStrokeJoinsEveryCorner)
{
    const QPainterPath square = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    const StrokeMesh mesh = PathTessellator::tessellateStroke(square);
    ASSERT_EQ(mesh.vertices.size(), 4 * 4 + 4 * 8);
    ASSERT_EQ(mesh.indices.size(), 4 * 6 + 4 * 18);
    expectIndicesInRange(mesh.indices, mesh.vertices.size());

    // Order per segment: quad, then the join at its end; the last join sits
    // at the closing corner.
    const QPointF corners[4] = {{100, 0}, {100, 100}, {0, 100}, {0, 0}};
    for (int s = 0; s < 4; ++s) {
        const qsizetype joinBase = s * 12 + 4;
        const StrokeVertex &centre = mesh.vertices[joinBase];
        EXPECT_EQ(centre.side, 0.0f);
        EXPECT_EQ(QPointF(centre.segA[0], centre.segA[1]), corners[s]);
        EXPECT_EQ(QPointF(centre.segB[0], centre.segB[1]), corners[s]);
        EXPECT_FLOAT_EQ(centre.arc, 100.0f * (s + 1));
        for (int k = 0; k < 7; ++k) {
            const StrokeVertex &rim = mesh.vertices[joinBase + 1 + k];
            EXPECT_EQ(rim.side, 1.0f);
            EXPECT_EQ(rim.endSel, 0.0f);
            EXPECT_FLOAT_EQ(rim.arc, centre.arc);
            const double theta = k / 6.0 * 2 * std::numbers::pi;
            EXPECT_NEAR(rim.segB[0] - rim.segA[0], std::sin(theta), 1e-5);
            EXPECT_NEAR(rim.segB[1] - rim.segA[1], -std::cos(theta), 1e-5);
        }
        // A six-triangle fan around the centre.
        const qsizetype indexBase = s * 24 + 6;
        for (int k = 1; k <= 6; ++k) {
            EXPECT_EQ(mesh.indices[indexBase + 3 * (k - 1)], quint32(joinBase));
            EXPECT_EQ(mesh.indices[indexBase + 3 * (k - 1) + 1], quint32(joinBase + k));
            EXPECT_EQ(mesh.indices[indexBase + 3 * (k - 1) + 2], quint32(joinBase + k + 1));
        }
    }
    // Width 10 at zoom 1: the quads reach 5 beyond every edge; the rounded
    // joins stay within that.
    const QRectF extent = placedExtent(mesh, 5.0);
    EXPECT_NEAR(extent.left(), -5, 1e-4);
    EXPECT_NEAR(extent.top(), -5, 1e-4);
    EXPECT_NEAR(extent.right(), 105, 1e-4);
    EXPECT_NEAR(extent.bottom(), 105, 1e-4);
    for (const StrokeVertex &v : mesh.vertices) {
        if (v.side == 0.0f || v.segB[0] - v.segA[0] == 0.0f || std::abs(v.segB[0] - v.segA[0]) > 1.5f)
            continue;
        // Rim vertices land on the half-width circle around their corner.
        const QPointF p = placed(v, 5.0);
        EXPECT_NEAR(std::hypot(p.x() - v.segA[0], p.y() - v.segA[1]), 5.0, 1e-4);
    }
}

TEST(PathTessellator, StrokeJoinsOnlyRealTurns)
{
    auto turned = [](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return polyline({{0, 0}, {100, 0}, {100 + 100 * std::cos(a), 100 * std::sin(a)}});
    };
    const struct
    {
        const char *name;
        QPainterPath path;
        int quads;
        int joins;
    } cases[] = {
        {"straight", polyline({{0, 0}, {100, 0}, {200, 0}}), 1, 0}, // thinned to one quad
        {"5 degrees", turned(5), 2, 0},
        {"10 degrees", turned(10), 2, 1},
        {"hairpin", polyline({{0, 0}, {100, 0}, {0, 10}}), 2, 1},
        {"open polyline", polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}), 3, 2},
        {"coincident pair", polyline({{3, 3}, {3, 3}}), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const StrokeMesh mesh = PathTessellator::tessellateStroke(c.path);
        EXPECT_EQ(joinCount(mesh), c.joins);
        EXPECT_EQ(segmentQuads(mesh), c.quads);
        EXPECT_EQ(mesh.vertices.size(), 4 * c.quads + 8 * c.joins);
        EXPECT_EQ(mesh.indices.size(), 6 * c.quads + 18 * c.joins);
        expectIndicesInRange(mesh.indices, mesh.vertices.size());
    }
}

TEST(PathTessellator, StrokeThinsPointsNearTheChord)
{
    const struct
    {
        const char *name;
        double offset;
        int quads;
    } cases[] = {
        {"within tolerance", 1.5, 1},
        {"exactly at tolerance", 2.0, 1},
        {"just beyond", 2.0001, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const StrokeMesh mesh =
            PathTessellator::tessellateStroke(polyline({{0, 0}, {25, 1}, {50, c.offset}, {75, -1}, {100, 0}}));
        EXPECT_EQ(segmentQuads(mesh), c.quads);
        EXPECT_EQ(joinCount(mesh), 0); // the bend at the survivor is under 8 degrees
    }

    // A repeated interior point lies on its chord and is dropped: two quads
    // and one join, no zero-length segment.
    const StrokeMesh repeated =
        PathTessellator::tessellateStroke(polyline({{0, 0}, {50, 40}, {50, 40}, {100, 0}}));
    EXPECT_EQ(segmentQuads(repeated), 2);
    EXPECT_EQ(joinCount(repeated), 1);

    // A densely flattened circle strokes with far fewer segments than points.
    QPainterPath circle;
    circle.addEllipse(QPointF(0, 0), 5000, 5000);
    const qsizetype flattened = circle.toSubpathPolygons().first().size();
    const StrokeMesh ring = PathTessellator::tessellateStroke(circle);
    EXPECT_GT(segmentQuads(ring), 8);
    EXPECT_LT(segmentQuads(ring), flattened - 1);
    expectIndicesInRange(ring.indices, ring.vertices.size());
}

TEST(PathTessellator, ArcLengthRestartsOnEverySubpath)
{
    QPainterPath path = polyline({{0, 0}, {30, 0}, {30, 40}});
    path.moveTo(500, 500);
    path.lineTo(500, 520);
    const StrokeMesh mesh = PathTessellator::tessellateStroke(path);
    // Subpath 1: quad (0..30), join at 30, quad (30..70); subpath 2: quad (0..20).
    ASSERT_EQ(mesh.vertices.size(), 4 + 8 + 4 + 4);
    const QList<float> arcs = [&] {
        QList<float> a;
        for (const StrokeVertex &v : mesh.vertices)
            a.append(v.arc);
        return a;
    }();
    EXPECT_EQ(arcs.mid(0, 4), (QList<float>{0, 0, 30, 30}));
    for (int i = 4; i < 12; ++i)
        EXPECT_EQ(arcs[i], 30.0f);
    EXPECT_EQ(arcs.mid(12, 4), (QList<float>{30, 30, 70, 70}));
    EXPECT_EQ(arcs.mid(16, 4), (QList<float>{0, 0, 20, 20}));
}

// Random straight-edged paths at scales from tiny to far beyond the
// triangulator's grid: every mesh stays well formed, and the solid fill
// agrees with the path's own fill rule except within rounding distance of
// an edge.
TEST(PathTessellator, RandomPathsTessellateConsistently)
{
    QRandomGenerator rng(4711);
    int sampled = 0;
    auto distanceToEdges = [](const QList<QPolygonF> &rings, const QPointF &p) {
        double best = std::numeric_limits<double>::max();
        for (const QPolygonF &ring : rings) {
            for (qsizetype i = 0; i + 1 < ring.size(); ++i) {
                const QPointF a = ring[i], d = ring[i + 1] - ring[i];
                const double len2 = d.x() * d.x() + d.y() * d.y();
                const double t = len2 > 0 ? std::clamp(((p - a).x() * d.x() + (p - a).y() * d.y()) / len2, 0.0, 1.0) : 0;
                const QPointF q = a + d * t;
                best = std::min(best, std::hypot(p.x() - q.x(), p.y() - q.y()));
            }
        }
        return best;
    };

    for (int round = 0; round < 150; ++round) {
        const double scale = std::pow(10.0, -1 + 7 * rng.generateDouble()); // 0.1 .. 1e6
        const double reach = rng.bounded(2) ? 1e7 : 10 * scale;
        const QPointF origin((rng.generateDouble() - 0.5) * reach, (rng.generateDouble() - 0.5) * reach);
        QPainterPath path;
        path.setFillRule(rng.bounded(2) ? Qt::WindingFill : Qt::OddEvenFill);
        const int subpaths = 1 + rng.bounded(3);
        for (int s = 0; s < subpaths; ++s) {
            const int n = 3 + rng.bounded(12);
            for (int i = 0; i < n; ++i) {
                const QPointF p = origin + QPointF(rng.generateDouble(), rng.generateDouble()) * scale;
                if (i == 0)
                    path.moveTo(p);
                else
                    path.lineTo(p);
            }
            if (rng.bounded(4) != 0)
                path.closeSubpath();
        }
        SCOPED_TRACE(round);

        const SolidFillMesh solid = PathTessellator::tessellateFillSolid(path);
        expectIndicesInRange(solid.indices, solid.vertices.size() / 2);
        const QRectF box = path.boundingRect();
        const double slack = std::max(box.width(), box.height()) / 8192.0 + 1.0 / 16;
        for (qsizetype i = 0; i < solid.vertices.size(); i += 2) {
            ASSERT_GE(solid.vertices[i], box.left() - slack - std::abs(box.left()) * 1e-6);
            ASSERT_LE(solid.vertices[i], box.right() + slack + std::abs(box.right()) * 1e-6);
        }
        // Float vertices far from the origin lose precision; sample coverage
        // only where that loss stays well under the grid rounding.
        if (std::abs(origin.x()) + std::abs(origin.y()) < 1e3 * scale) {
            const QList<QPolygonF> rings = path.toFillPolygons();
            for (int k = 0; k < 60; ++k) {
                const QPointF p(box.left() + box.width() * rng.generateDouble(),
                                box.top() + box.height() * rng.generateDouble());
                const int cover = coverCount(solid.vertices, solid.indices, p);
                ++sampled;
                if (cover == (path.contains(p) ? 1 : 0))
                    continue;
                EXPECT_LT(distanceToEdges(rings, p), 4 * slack) << p.x() << "," << p.y() << " cover " << cover;
            }
        }

        const FillMesh fan = PathTessellator::tessellateFill(path);
        expectIndicesInRange(fan.indices, fan.vertices.size() / 2);
        const StrokeMesh stroke = PathTessellator::tessellateStroke(path);
        expectIndicesInRange(stroke.indices, stroke.vertices.size());
        for (const StrokeVertex &v : stroke.vertices)
            ASSERT_TRUE(std::isfinite(v.segA[0]) && std::isfinite(v.segB[1]) && std::isfinite(v.arc));
    }
    EXPECT_GT(sampled, 60 * 50);
}

// Convex outlines (which Qt marks convex when built by addEllipse or addRect)
// must be filled without gaps: the triangles add up to the hull of their own
// vertices, all of which lie on the outline.
TEST(PathTessellator, ConvexOutlinesFillWithoutSlivers)
{
    auto hullArea = [](const QList<float> &xy) {
        std::vector<QPointF> p;
        for (qsizetype i = 0; i < xy.size(); i += 2)
            p.emplace_back(xy[i], xy[i + 1]);
        std::sort(p.begin(), p.end(), [](const QPointF &a, const QPointF &b) {
            return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
        });
        auto cross = [](const QPointF &o, const QPointF &a, const QPointF &b) {
            return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
        };
        std::vector<QPointF> h(2 * p.size());
        size_t k = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
                --k;
            h[k++] = p[i];
        }
        for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
            while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0)
                --k;
            h[k++] = p[i - 1];
        }
        double area = 0;
        for (size_t i = 0; i + 1 < k; ++i)
            area += h[i].x() * h[i + 1].y() - h[i + 1].x() * h[i].y();
        return std::abs(area) / 2;
    };

    QRandomGenerator rng(3);
    for (int round = 0; round < 1200; ++round) {
        double rx = 1 + rng.generateDouble() * 3000, ry = 1 + rng.generateDouble() * 3000;
        const QPointF centre((rng.generateDouble() - 0.5) * 4000, (rng.generateDouble() - 0.5) * 4000);
        QPainterPath path;
        if (round % 2 == 0) {
            // Slender ellipses are where a convex shortcut loses slivers.
            if (round % 4 == 0)
                ry = 1 + rng.generateDouble() * 10;
            path.addEllipse(centre, rx, ry);
        } else {
            // A convex polygon of random corners around an ellipse.
            std::vector<double> angles(3 + rng.bounded(20));
            for (double &a : angles)
                a = rng.generateDouble() * 2 * std::numbers::pi;
            std::sort(angles.begin(), angles.end());
            for (size_t i = 0; i < angles.size(); ++i) {
                const QPointF p = centre + QPointF(rx * std::cos(angles[i]), ry * std::sin(angles[i]));
                if (i == 0)
                    path.moveTo(p);
                else
                    path.lineTo(p);
            }
            path.closeSubpath();
        }
        SCOPED_TRACE(round);
        const SolidFillMesh mesh = PathTessellator::tessellateFillSolid(path);
        const double hull = hullArea(mesh.vertices);
        // Points snap to a 1/32 grid, which may dent the outline by that much.
        const double snap = (path.boundingRect().width() + path.boundingRect().height()) * 2 / 32;
        ASSERT_NEAR(totalArea(mesh), hull, 1e-4 * hull + snap);
    }
}

// Strokes keep their thinning scratch per thread: threads tessellating long
// and short paths in different orders give each path the mesh one thread
// alone gives it.
TEST(PathTessellator, StrokesOnManyThreadsMatchOneThread)
{
    std::vector<QPainterPath> paths;
    QRandomGenerator rng(97);
    for (int i = 0; i < 48; ++i) {
        QPainterPath p;
        const double r = 10.0 + rng.bounded(20000.0);
        p.addEllipse(QPointF(rng.bounded(1000.0), rng.bounded(1000.0)), r, r * (0.2 + rng.bounded(1.0)));
        if (i % 3 == 0)
            p.lineTo(rng.bounded(500.0), rng.bounded(500.0));
        paths.push_back(p);
    }
    auto same = [](const StrokeMesh &a, const StrokeMesh &b) {
        return a.vertices.size() == b.vertices.size() && a.indices == b.indices
            && std::memcmp(a.vertices.constData(), b.vertices.constData(),
                           size_t(a.vertices.size()) * sizeof(StrokeVertex))
            == 0;
    };
    std::vector<StrokeMesh> alone;
    for (const QPainterPath &p : paths)
        alone.push_back(PathTessellator::tessellateStroke(p));
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (size_t k = 0; k < paths.size(); ++k) {
                    const size_t i = (k * size_t(2 * t + 1) + size_t(round)) % paths.size();
                    if (!same(PathTessellator::tessellateStroke(paths[i]), alone[i]))
                        ++mismatches;
                }
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

namespace {

namespace CurveLevel = VRO::CurveLevel;

// How far the outline through the mesh's vertices, taken round the centre,
// lies inside the circle at worst (mid-chord), and how far any vertex lies
// outside it.
struct RadialStray
{
    double inside = 0.0;
    double outside = 0.0;
};

RadialStray strayFromCircle(const SolidFillMesh &mesh, const QPointF &centre, double radius)
{
    RadialStray s;
    std::vector<std::pair<double, QPointF>> rim;
    for (qsizetype i = 0; i + 1 < mesh.vertices.size(); i += 2) {
        const QPointF d = QPointF(mesh.vertices[i], mesh.vertices[i + 1]) - centre;
        s.outside = std::max(s.outside, std::hypot(d.x(), d.y()) - radius);
        rim.push_back({std::atan2(d.y(), d.x()), d});
    }
    std::sort(rim.begin(), rim.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 0; i < rim.size(); ++i) {
        const QPointF m = (rim[i].second + rim[(i + 1) % rim.size()].second) / 2.0;
        s.inside = std::max(s.inside, radius - std::hypot(m.x(), m.y()));
    }
    return s;
}

} // namespace

TEST(CurveLevel, LevelFollowsThePixelSizeAndDegenerateScalesStayFine)
{
    struct Case
    {
        const char *name;
        double pxPerUnit;
        double tolerancePx;
        int level;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"a whole plan of 100 000 records", 800.0 / 475500.0, CurveLevel::kBakePx, 7}, // 148 units a quarter pixel
        {"a working view", 320.0 / 22000.0, CurveLevel::kBakePx, 4},                   // 17 units
        {"exactly four units", 0.0625, CurveLevel::kBakePx, 2},
        {"just under two units", 0.126, CurveLevel::kBakePx, -1},
        {"a paper circle close up", 10.0, CurveLevel::kBakePx, -6}, // 0.025 units
        {"zoomed far in", 50.0, CurveLevel::kBakePx, CurveLevel::kMin},
        {"kept twice as far", 320.0 / 22000.0, CurveLevel::kKeepPx, 5},
        {"tiny scale", 1e-12, CurveLevel::kBakePx, CurveLevel::kMax},
        {"smallest denormal", std::numeric_limits<double>::denorm_min(), CurveLevel::kBakePx, CurveLevel::kMax},
        {"huge scale", 1e300, CurveLevel::kBakePx, CurveLevel::kMin},
        {"zero zoom", 0.0, CurveLevel::kBakePx, 0},
        {"negative zoom", -0.01, CurveLevel::kBakePx, 0},
        {"NaN zoom", nan, CurveLevel::kBakePx, 0},
        {"infinite zoom", inf, CurveLevel::kBakePx, 0},
        {"zero tolerance", 0.01, 0.0, 0},
        {"NaN tolerance", 0.01, nan, 0},
        {"infinite tolerance", 0.01, inf, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int level = CurveLevel::forScale(c.pxPerUnit, c.tolerancePx);
        EXPECT_EQ(level, c.level);
        // What the level strays is within the pixels asked for.
        if (level != 0 && level > CurveLevel::kMin) {
            EXPECT_LE(CurveLevel::tolerance(level) * c.pxPerUnit, c.tolerancePx);
        }
        if (level != 0 && level != -1 && level < CurveLevel::kMax) {
            EXPECT_GT(CurveLevel::tolerance(level + 1) * c.pxPerUnit, c.tolerancePx);
        }
    }
    EXPECT_EQ(CurveLevel::tolerance(0), 0.0);
    EXPECT_EQ(CurveLevel::tolerance(-3), 0.125);
    EXPECT_EQ(CurveLevel::tolerance(-1000), CurveLevel::tolerance(CurveLevel::kMin));
    EXPECT_EQ(CurveLevel::tolerance(1), 2.0);
    EXPECT_EQ(CurveLevel::tolerance(1000), CurveLevel::tolerance(CurveLevel::kMax));
}

TEST(CurveLevel, CoarseCurvesStayWithinTheirToleranceWithFewerTriangles)
{
    struct Case
    {
        const char *name;
        double radius;
        double tolerance;
        bool fewer; // than the fine form: where the level is coarser than it
    };
    const Case cases[] = {
        {"a small circle far out", 450.0, 128.0, true},
        {"a small circle at a working zoom", 450.0, 16.0, true},
        {"a circle at the finest coarse level", 450.0, 2.0, true},
        {"a large circle", 2e5, 64.0, true},
        {"tolerance wider than the circle", 10.0, 1e6, true},
        {"a huge circle at a fine tolerance", 1e7, 2.0, false}, // the segment cap binds
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPainterPath p;
        const QPointF centre(1000.0, -500.0);
        p.addEllipse(centre, c.radius, c.radius);
        const SolidFillMesh fine = PathTessellator::tessellateFillSolid(p);
        const SolidFillMesh coarse = PathTessellator::tessellateFillSolid(p, c.tolerance);
        ASSERT_FALSE(coarse.indices.isEmpty());
        if (c.fewer) {
            EXPECT_LE(coarse.indices.size(), fine.indices.size());
        }
        // Qt's ellipse strays 0.03 % from the circle; the chords add at
        // most the tolerance, and the vertices lie on the curve. The
        // triangulator's grid rounds to 1/32 of its units.
        const double grid = std::max(1.0, 2.0 * c.radius / 8192.0) / 16.0;
        const RadialStray stray = strayFromCircle(coarse, centre, c.radius);
        EXPECT_LE(stray.inside, std::min(c.tolerance, c.radius) + 3e-4 * c.radius + grid);
        EXPECT_LE(stray.outside, 3e-4 * c.radius + grid);
        const double area = totalArea(coarse);
        EXPECT_LE(area, std::numbers::pi * c.radius * c.radius * 1.001);
        EXPECT_GT(area, 0.0);

        const StrokeMesh fineStroke = PathTessellator::tessellateStroke(p);
        const StrokeMesh coarseStroke = PathTessellator::tessellateStroke(p, c.tolerance);
        // Thinned by more than its size a ring is gone, as a fine one below
        // the fine thinning is.
        if (c.tolerance < c.radius) {
            ASSERT_FALSE(coarseStroke.indices.isEmpty());
        }
        if (c.fewer) {
            EXPECT_LE(coarseStroke.indices.size(), fineStroke.indices.size());
        }
        for (const StrokeVertex &v : coarseStroke.vertices) {
            const double r = std::hypot(v.segA[0] - centre.x(), v.segA[1] - centre.y());
            EXPECT_NEAR(r, c.radius, std::min(c.tolerance, c.radius) + 3e-4 * c.radius + 1.0);
        }
    }

    // A zero, NaN or negative tolerance is the fine form; degenerate circles
    // give empty or finite meshes.
    QPainterPath circle;
    circle.addEllipse(QPointF(0, 0), 450, 450);
    const SolidFillMesh fine = PathTessellator::tessellateFillSolid(circle);
    for (double t : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(PathTessellator::tessellateFillSolid(circle, t).vertices, fine.vertices) << t;
        const StrokeMesh s = PathTessellator::tessellateStroke(circle, t);
        const StrokeMesh f = PathTessellator::tessellateStroke(circle);
        ASSERT_EQ(s.vertices.size(), f.vertices.size()) << t;
        EXPECT_EQ(std::memcmp(s.vertices.constData(), f.vertices.constData(), size_t(s.vertices.size()) * sizeof(StrokeVertex)), 0);
    }
    for (double radius : {0.0, 1e-9}) {
        QPainterPath dot;
        dot.addEllipse(QPointF(3, 4), radius, radius);
        for (double t : {2.0, 1e9}) {
            const SolidFillMesh m = PathTessellator::tessellateFillSolid(dot, t);
            for (float f : m.vertices)
                EXPECT_TRUE(std::isfinite(f));
            const StrokeMesh s = PathTessellator::tessellateStroke(dot, t);
            for (const StrokeVertex &v : s.vertices)
                EXPECT_TRUE(std::isfinite(v.segB[0]) && std::isfinite(v.segB[1]));
        }
    }
}

// Drawn at the level of the zoom it is shown at, a circle's outline follows
// the circle within a pixel and ends where its fill does: zoomed in on a
// small circle, the fine form's fixed thinning drew a polygon of about
// twenty sides around a smooth fill.
TEST(CurveLevel, AnOutlineFollowsItsCircleAtEveryZoom)
{
    struct Case
    {
        const char *name;
        double radius;
        double pxPerUnit;
    };
    const Case cases[] = {
        {"a paper circle of 10 mm close up", 100.0, 10.0},
        {"a paper circle at a working zoom", 100.0, 0.5},
        {"a fixture lens on the plan close up", 600.0, 2.0},
        {"a large circle on the plan", 9000.0, 0.05},
        {"a circle at the finest zoom level", 40.0, 200.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPainterPath p;
        const QPointF centre(2500.0, -700.0);
        p.addEllipse(centre, c.radius, c.radius);
        const double tolerance = CurveLevel::tolerance(CurveLevel::forScale(c.pxPerUnit));
        const StrokeMesh stroke = PathTessellator::tessellateStroke(p, tolerance);
        ASSERT_FALSE(stroke.vertices.isEmpty());
        // Every chord of the outline, at its ends and its middle, lies
        // within a pixel of the circle (Qt's ellipse strays 0.03 % itself).
        double worstPx = 0.0;
        for (const StrokeVertex &v : stroke.vertices) {
            const QPointF a(v.segA[0], v.segA[1]);
            const QPointF b(v.segB[0], v.segB[1]);
            if (std::hypot(b.x() - a.x(), b.y() - a.y()) > 1.5)
                for (const QPointF &q : {a, b, (a + b) / 2.0}) {
                    const double off = std::abs(std::hypot(q.x() - centre.x(), q.y() - centre.y()) - c.radius);
                    worstPx = std::max(worstPx, (off - 3e-4 * c.radius) * c.pxPerUnit);
                }
        }
        EXPECT_LE(worstPx, 1.0);
        // The fill the outline goes round lies within a pixel of it too.
        const SolidFillMesh fill = PathTessellator::tessellateFillSolid(p, tolerance);
        const RadialStray stray = strayFromCircle(fill.indices.isEmpty() ? PathTessellator::tessellateFillSolid(p) : fill,
                                                  centre, c.radius);
        EXPECT_LE((stray.inside - 3e-4 * c.radius) * c.pxPerUnit, 1.0);
        EXPECT_LE((stray.outside - 3e-4 * c.radius) * c.pxPerUnit, 1.0);
    }
}

TEST(CurveLevel, CoarseJoinsDrawOnlyTheOuterRim)
{
    // A right-angle corner: the fine join is a whole hexagon around it; a
    // coarse one a fan over the outside of the turn, whose rim directions
    // are handed over as the directions whose left normal they are.
    QPainterPath corner;
    corner.moveTo(0, 0);
    corner.lineTo(1000, 0);
    corner.lineTo(1000, 1000);
    const StrokeMesh fine = PathTessellator::tessellateStroke(corner);
    EXPECT_EQ(fine.indices.size(), 2 * 6 + 18);
    // Turns of up to a sixth of a turn take one step, as the fine hexagon
    // steps; a right angle two, a hairpin three.
    struct Case
    {
        const char *name;
        QPointF next;
        int steps;
    };
    const Case cases[] = {{"right angle", QPointF(1000, 1000), 2},
                          {"slight turn", QPointF(2000, 500), 1},
                          {"hairpin", QPointF(0, 1), 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPainterPath turn;
        turn.moveTo(0, 0);
        turn.lineTo(1000, 0);
        turn.lineTo(c.next);
        const StrokeMesh coarse = PathTessellator::tessellateStroke(turn, 4.0);
        ASSERT_EQ(coarse.indices.size(), 2 * 6 + 3 * c.steps);
        ASSERT_EQ(coarse.vertices.size(), 2 * 4 + 2 + c.steps);
        // The first quad, the join, the second quad.
        const StrokeVertex &centre = coarse.vertices[4];
        EXPECT_EQ(centre.side, 0.0f);
        EXPECT_EQ(QPointF(centre.segA[0], centre.segA[1]), QPointF(1000, 0));
        for (int k = 0; k <= c.steps; ++k) {
            const StrokeVertex &v = coarse.vertices[5 + k];
            EXPECT_EQ(v.side, 2.0f);
            const QPointF u(v.segB[0] - v.segA[0], v.segB[1] - v.segA[1]);
            const double len = std::hypot(u.x(), u.y());
            // The rim direction: the left normal of u.
            const QPointF w(-u.y() / len, u.x() / len);
            // Outside a turn from +x towards +y (y down the page): from
            // (0, -1) round to the next segment's outer normal.
            const QPointF d = c.next - QPointF(1000, 0);
            const double turnAngle = std::atan2(d.y(), d.x());
            const double angle = -std::numbers::pi / 2.0 + turnAngle * k / c.steps;
            EXPECT_NEAR(w.x(), std::cos(angle), 1e-5);
            EXPECT_NEAR(w.y(), std::sin(angle), 1e-5);
        }
    }
}
