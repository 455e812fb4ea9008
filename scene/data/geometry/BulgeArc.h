#pragma once

#include <QPainterPath>
#include <QPointF>

#include <vector>

// The bulge rule of polyline segments, shared by the polyline object and
// everything that draws one. A bulge b is the tangent of a quarter of the
// included angle; a positive bulge turns clockwise in the y-down sense of
// QPainterPath angles (counter-clockwise on the plan), so for the chord
// (0, 0)–(2, 0) a bulge of 1 passes through (1, −1).
namespace VRO {

// The circle of a bulged segment from a to b.
struct BulgeArc
{
    QPointF centre;
    double radius = 0.0;
    double included = 0.0; // θ = 4·atan(|b|)

    // A zero chord or an overflowing radius leaves no usable circle; such
    // segments are drawn and split as straight ones.
    bool usable() const;
};

BulgeArc bulgeArc(const QPointF &a, const QPointF &b, double bulge);

// Angle of p about the centre in [0, 2π), measured with y pointing down as
// QPainterPath's arc functions do.
double angleAboutCentre(const QPointF &p, const QPointF &centre);
double reduceAngle(double angle);

// Signed sweep from angle a0 that actually reaches a1 on the arc's circle:
// −sign(b)·θ, the half circle included.
double bulgeSweep(const BulgeArc &arc, double a0, double a1, double bulge);

double bulgeAt(const std::vector<double> &bulges, int index);
bool isBulged(double bulge);

// Appends the segment from a (the path's current point) to b: an arc when
// the bulge is set and its circle usable, else a straight line.
void appendBulgeSegment(QPainterPath &path, const QPointF &a, const QPointF &b, double bulge);

} // namespace VRO
