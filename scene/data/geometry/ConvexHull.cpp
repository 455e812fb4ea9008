/*
 * Builds the hull by sorting the distinct finite points and walking them twice, once in each
 * direction, dropping points that do not make a left turn.
 */
#include "scene/data/geometry/ConvexHull.h"

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

double cross(const QPointF &o, const QPointF &a, const QPointF &b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

} // namespace

QList<QPointF> convexHull(std::vector<QPointF> points)
{
    // A NaN would break the strict ordering that std::sort requires, so this has to come before
    // the sort.
    points.erase(std::remove_if(points.begin(), points.end(),
                                [](const QPointF &p) { return !std::isfinite(p.x()) || !std::isfinite(p.y()); }),
                 points.end());
    const auto less = [](const QPointF &a, const QPointF &b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    };
    std::sort(points.begin(), points.end(), less);
    // std::unique removes only neighbouring duplicates and so depends on the sort above.
    points.erase(std::unique(points.begin(), points.end(),
                             [](const QPointF &a, const QPointF &b) { return a.x() == b.x() && a.y() == b.y(); }),
                 points.end());
    if (points.size() < 3)
        return QList<QPointF>(points.begin(), points.end());

    // Monotone chain: the lower hull left to right, then the upper right to left.
    std::vector<QPointF> hull(2 * points.size());
    std::size_t k = 0;
    for (const QPointF &p : points) {
        // The <= also drops the middle of three collinear points: (1, 0) goes when (2, 0) follows
        // (0, 0).
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0.0)
            --k;
        hull[k++] = p;
    }
    // Keeps the second pass from popping the rightmost point or anything else of the finished
    // lower hull.
    const std::size_t lower = k + 1;
    for (std::size_t i = points.size() - 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0)
            --k;
        hull[k++] = points[i];
    }
    // The last point repeats the first.
    return QList<QPointF>(hull.begin(), hull.begin() + qsizetype(k - 1));
}

} // namespace VRO
