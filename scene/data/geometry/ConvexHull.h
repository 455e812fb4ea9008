#pragma once

#include <QList>
#include <QPointF>

#include <vector>

namespace VRO {

// The convex hull of the points, counter-clockwise from the lowest-x point
// (lowest y among equal x), without repeated or collinear points: one point
// for a single place, the two ends for points on one line. Points with a
// coordinate that is not finite are left out.
QList<QPointF> convexHull(std::vector<QPointF> points);

} // namespace VRO
