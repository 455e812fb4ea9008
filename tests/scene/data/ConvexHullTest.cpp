/*
 * Checks convexHull against exact expected outlines for small and awkward inputs, then against a
 * full circle of points with a second circle inside it. The table fixes the order of the result as
 * well as its members: it starts at the smallest x, then the smallest y, and runs
 * counter-clockwise.
 */
#include "scene/data/geometry/ConvexHull.h"

#include <gtest/gtest.h>

#include <QPolygonF>

#include <limits>

using namespace VRO;

TEST(ConvexHull, OutlinesThePointsAndDropsWhatIsInsideOrUnreadable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *name;
        std::vector<QPointF> points;
        QList<QPointF> hull;
    };
    // Repeated points and points along an edge are dropped, so a straight row leaves just its two
    // ends. In the last row the differences reach 2e300, and their products exceed the largest
    // double, yet the triangle must keep its three corners.
    const Case cases[] = {
        {"none", {}, {}},
        {"one point", {{3, 4}}, {{3, 4}}},
        {"one point repeated", {{3, 4}, {3, 4}, {3, 4}}, {{3, 4}}},
        {"two points", {{5, 0}, {1, 2}}, {{1, 2}, {5, 0}}},
        {"points on one line", {{0, 0}, {4, 4}, {1, 1}, {2, 2}, {3, 3}}, {{0, 0}, {4, 4}}},
        {"a vertical line", {{2, 5}, {2, -1}, {2, 3}}, {{2, -1}, {2, 5}}},
        {"a square with its centre and an edge's middle",
         {{0, 0}, {10, 10}, {5, 5}, {10, 0}, {0, 10}, {5, 0}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"an L keeps its corners", {{0, 0}, {0, 9}, {0, 4}, {5, 0}, {2, 0}}, {{0, 0}, {5, 0}, {0, 9}}},
        {"non-finite points are left out",
         {{0, 0}, {nan, 1}, {4, 0}, {inf, inf}, {0, 4}, {1, -inf}},
         {{0, 0}, {4, 0}, {0, 4}}},
        {"only non-finite points", {{nan, nan}, {inf, 0}}, {}},
        {"huge coordinates", {{-1e300, -1e300}, {1e300, -1e300}, {0, 1e300}}, {{-1e300, -1e300}, {1e300, -1e300}, {0, 1e300}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QPointF> hull = convexHull(c.points);
        EXPECT_EQ(hull, c.hull);
        // Whatever it drops, the box of the finite points is kept.
        QPolygonF finite;
        // A point counts only if both coordinates are finite, so {1, -inf} must not stretch the
        // box.
        for (const QPointF &p : c.points)
            if (std::isfinite(p.x()) && std::isfinite(p.y()))
                finite << p;
        EXPECT_EQ(QPolygonF(hull).boundingRect(), finite.boundingRect());
    }
}

TEST(ConvexHull, ManyPointsOnACircleAndInsideIt)
{
    std::vector<QPointF> points;
    for (int i = 0; i < 360; ++i) {
        const double a = i * 3.14159265358979323846 / 180.0;
        points.emplace_back(100 * std::cos(a), 100 * std::sin(a));
        points.emplace_back(50 * std::cos(a), 50 * std::sin(a));
    }
    const QList<QPointF> hull = convexHull(points);
    // Neighbours turn by just one degree, yet no outer point may be dropped as lying on a line,
    // and no inner one may be kept.
    EXPECT_EQ(hull.size(), 360);
    for (const QPointF &p : hull)
        EXPECT_NEAR(std::hypot(p.x(), p.y()), 100.0, 1e-9);
    // Counter-clockwise: a positive area.
    double twiceArea = 0.0;
    for (qsizetype i = 0; i < hull.size(); ++i) {
        const QPointF &a = hull[i];
        // The modulo joins the last point to the first; without it the outline would stay open.
        // For this circle the sum is about 62,829, and a clockwise hull would give the same number
        // negative.
        const QPointF &b = hull[(i + 1) % hull.size()];
        twiceArea += a.x() * b.y() - b.x() * a.y();
    }
    EXPECT_GT(twiceArea, 0.0);
}
