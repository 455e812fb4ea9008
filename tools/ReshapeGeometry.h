#pragma once

#include <QLineF>
#include <QPainterPath>
#include <QPointF>

#include <functional>

namespace VRO::Reshape {

// Point to segment; a segment shorter than 1e-6 counts as its first end.
double segmentDistance(const QPointF &p, const QLineF &segment);

// The displacement of a dragged edge for a pointer displacement d: along
// the edge's normal while d runs at most `slide` along the edge, else d.
// Each coordinate (or the normal distance) goes through `snap`.
QPointF edgeOffset(const QPointF &d, const QLineF &edgeWorld, double slide, const std::function<double(double)> &snap,
                   bool *perpendicular);

void addSquare(QPainterPath &path, const QPointF &centre, double halfSize);
void addDiamond(QPainterPath &path, const QPointF &centre, double halfDiagonal);
// A line through the edge's midpoint along its normal, `reach` past the
// offset on each side; nothing for a degenerate edge.
void addEdgeGuide(QPainterPath &path, const QLineF &edgeWorld, const QPointF &offset, double reach);

} // namespace VRO::Reshape
