/*
 * Turns a bulged polyline segment into a circle, a signed sweep and finally a painter path arc.
 * appendBulgeSegment runs the whole chain: it filters out flat bulges, builds the circle, checks
 * that it is usable, measures both end angles about the centre and picks the sweep.
 */
#include "scene/data/geometry/BulgeArc.h"

#include "scene/data/geometry/PlanFrame.h"

#include <cmath>

namespace VRO {

namespace {

constexpr double kTwoPi = 2.0 * M_PI;
constexpr double kMinBulge = 1e-9;
constexpr double kDegreesPerRadian = 57.29577951308232;

} // namespace

bool BulgeArc::usable() const
{
    return std::isfinite(radius) && radius > 1e-9 && isFinitePoint(centre);
}

double reduceAngle(double angle)
{
    double r = std::fmod(angle, kTwoPi);
    if (r < 0.0)
        r += kTwoPi;
    // Adding 2π to a tiny negative remainder can round to exactly 2π, which must become 0 to stay
    // in the half-open range.
    if (r >= kTwoPi)
        r -= kTwoPi;
    return r;
}

double angleAboutCentre(const QPointF &p, const QPointF &centre)
{
    return reduceAngle(std::atan2(-(p.y() - centre.y()), p.x() - centre.x()));
}

BulgeArc bulgeArc(const QPointF &a, const QPointF &b, double bulge)
{
    BulgeArc arc;
    const QPointF d = b - a;
    const double chord = std::hypot(d.x(), d.y());
    arc.included = 4.0 * std::atan(std::fabs(bulge));
    // Divides by the bulge, so callers need to rule out zero with isBulged first.
    arc.radius = (1.0 + bulge * bulge) * chord / (4.0 * std::fabs(bulge));
    if (chord > 0.0) {
        // The signed distance of the centre from the chord's midpoint. From (0, 0) to (2, 0) a
        // bulge of 0.5 gives 0.75, so the centre is (1, 0.75) and the radius 1.25; a bulge of 1
        // gives 0, and beyond that the centre changes sides.
        const double offset = (1.0 - bulge * bulge) * chord / (4.0 * bulge);
        arc.centre = (a + b) / 2.0 + offset * QPointF(-d.y(), d.x()) / chord;
    } else {
        arc.centre = QPointF(std::nan(""), std::nan(""));
    }
    return arc;
}

double bulgeSweep(const BulgeArc &arc, double a0, double a1, double bulge)
{
    double w = a1 - a0; // both in [0, 2π)
    if (w < 0.0)
        w += kTwoPi;
    const double theta = arc.included;
    if (std::fabs(theta - M_PI) < 1e-9) // half circle: either way reaches b
        return bulge > 0.0 ? -theta : theta;
    // The positive turn w is close to either θ or 2π - θ, and the nearer one tells the direction.
    // In the 0.5 example w is about 253.7° and θ about 106.3°, so the sweep is -θ.
    return std::fabs(w - (kTwoPi - theta)) >= std::fabs(w - theta) ? theta : -theta;
}

double bulgeAt(const std::vector<double> &bulges, int index)
{
    return index >= 0 && index < int(bulges.size()) ? bulges[std::size_t(index)] : 0.0;
}

bool isBulged(double bulge)
{
    return std::fabs(bulge) > kMinBulge;
}

void appendBulgeSegment(QPainterPath &path, const QPointF &a, const QPointF &b, double bulge)
{
    if (!isBulged(bulge)) {
        path.lineTo(b);
        return;
    }
    const BulgeArc arc = bulgeArc(a, b, bulge);
    if (!arc.usable()) {
        path.lineTo(b);
        return;
    }
    const double a0 = angleAboutCentre(a, arc.centre);
    const double sweep = bulgeSweep(arc, a0, angleAboutCentre(b, arc.centre), bulge);
    const QRectF square(arc.centre.x() - arc.radius, arc.centre.y() - arc.radius, 2.0 * arc.radius,
                        2.0 * arc.radius);
    path.arcTo(square, a0 * kDegreesPerRadian, sweep * kDegreesPerRadian);
}

} // namespace VRO
