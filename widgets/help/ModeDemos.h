#pragma once

#include <QPainterPath>
#include <QPointF>

#include <vector>

// The curve helpers of the insertion-mode demonstrations, open for tests.
namespace VRO::demo {

// The circular arc from a through b to c as 48 chords; the straight path
// from a to c when the three points do not fix a circle.
QPainterPath arcThroughPoints(const QPointF &a, const QPointF &b, const QPointF &c);

// A smooth path through the first count points: each inner tangent runs
// parallel to the chord between its neighbours.
QPainterPath smoothThrough(const std::vector<QPointF> &points, int count);

} // namespace VRO::demo
