#pragma once

#include <QList>
#include <QPointF>
#include <QPolygonF>

namespace VRO::DeckEdgeSnap {

struct Result
{
    bool found = false;
    QPointF offset{0.0, 0.0};
};

// How far from an edge a point may lie and still be in that edge's band:
// the larger of `minimum` and 35 % of the outline's smallest width.
double bandDepth(const QPolygonF &outline, double minimum);

// The translation that puts the moving deck flush against the nearest
// neighbouring edge it faces (within about 1.15°), then either into an
// inside corner formed with another deck or with a corner onto an end of
// that edge. An edge counts when the cursor lies in its band or the moving
// deck's facing edge runs alongside it within `tolerance`. All in world
// units; not found when nothing faces.
Result snap(const QPolygonF &moving, const QPointF &point, const QList<QPolygonF> &neighbours, double tolerance);

} // namespace VRO::DeckEdgeSnap
