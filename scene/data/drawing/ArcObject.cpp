/*
 * Keeps a circular arc as a radius, two angles and a middle parameter, with the centre at the
 * local origin. Grips, key vertices and the extrusion footprint are all computed from those
 * numbers through onCircle. Dragging a grip goes the other way: moveEditVertex turns three points
 * back into a circle, then into angles, and moves the origin to the new centre.
 */
#include "scene/data/drawing/ArcObject.h"

#include "scene/data/drawing/PlanShapeHelpers.h"
#include "scene/data/geometry/PlanFrame.h"

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

constexpr double kTwoPi = 2.0 * M_PI;

// Brings an angle into the range from 0 up to but not including 2π. fmod keeps the sign of its
// input, so -π/2 stays negative and gains one turn to become 3π/2. NaN passes through unchanged.
double reduceAngle(double angle)
{
    double r = std::fmod(angle, kTwoPi);
    if (r < 0.0)
        r += kTwoPi;
    if (r >= kTwoPi) // a tiny negative angle rounds up to exactly 2π
        r -= kTwoPi;
    return r;
}

// The angle of p about z, with y pointing the way the arc angles count.
double angleAbout(const QPointF &p, const QPointF &z)
{
    // Negating y makes this the inverse of onCircle: (0, -1) about the origin gives π/2, and
    // onCircle(1, π/2) leads back to (0, -1).
    return reduceAngle(std::atan2(-(p.y() - z.y()), p.x() - z.x()));
}

QPointF onCircle(double radius, double angle)
{
    return QPointF(radius * std::cos(angle), -radius * std::sin(angle));
}

double dot(const QPointF &a, const QPointF &b)
{
    return a.x() * b.x() + a.y() * b.y();
}

double length(const QPointF &v)
{
    return std::hypot(v.x(), v.y());
}

} // namespace

ArcObject::ArcObject()
{
    addAttribute(&m_center, QStringLiteral("Center"));
    addAttribute(&m_radius, QStringLiteral("Radius"));
    addAttribute(&m_startAngle, QStringLiteral("StartAngle"));
    addAttribute(&m_endAngle, QStringLiteral("EndAngle"));
    addAttribute(&m_midParam, QStringLiteral("MidParam"));
    addAttribute(&m_fillMode, QStringLiteral("FillMode"));
    m_label.setValue(QStringLiteral("Arc"));
    m_midParam.setValue(0.5);
    m_fillMode.setValue(1);
    m_appearance.isClosed.setValue(true);
}

QString ArcObject::typeName() const
{
    return QStringLiteral("ArcObject");
}

QList<EditableAttribute> ArcObject::editableAttributes() const
{
    return closedEditableAttributes(*this);
}

// Works for both directions of sweep: from 0 to -π with a parameter of 0.25 it gives -π/4.
double ArcObject::midAngle() const
{
    const double s = startAngle(), e = endAngle();
    return s + (e - s) * std::clamp(midParam(), 0.0, 1.0);
}

QPointF ArcObject::startPointLocal() const
{
    return onCircle(radius(), startAngle());
}

QPointF ArcObject::endPointLocal() const
{
    return onCircle(radius(), endAngle());
}

QPointF ArcObject::midPointLocal() const
{
    return onCircle(radius(), midAngle());
}

QRectF ArcObject::worldBounds() const
{
    // The full circle, whatever the sweep; turned with an uneven scale it is
    // drawn as an ellipse, whose box this is.
    const double r = radius();
    return ellipseWorldBounds(PlanFrame(*this), r, r);
}

QList<QPointF> ArcObject::keyVertices() const
{
    const PlanFrame frame(*this);
    return {frame.map(0.0, 0.0), frame.map(startPointLocal()), frame.map(endPointLocal())};
}

QList<QPointF> ArcObject::extrusionFootprintLocal(int segments) const
{
    const double r = radius(), s = startAngle(), e = endAngle();
    const double sweep = e - s;
    // Writing the radius test as a negated comparison also rejects NaN.
    if (!(r > 0.0) || !std::isfinite(r) || !std::isfinite(sweep) || std::fabs(sweep) < 1e-9)
        return {};
    // The segment count is meant for a full circle and is scaled by the share swept: 32 segments
    // over a quarter turn pass 8 to footprintPieces. At least two pieces keep a point between the
    // ends, so the outline never shrinks to the bare chord.
    const int n = std::max(2, footprintPieces(std::max(8, segments) * std::fabs(sweep) / kTwoPi));
    QList<QPointF> result;
    result.reserve(n + 2);
    for (int i = 0; i <= n; ++i)
        result.append(onCircle(r, s + (double(i) / n) * sweep));
    // Only a closed sector needs the centre as an extra corner. A chord-closed arc is closed by
    // joining its last point to its first, and a full turn has no wedge to cut out.
    if (m_appearance.isClosed.value() && fillMode() == 0 && std::fabs(sweep) < kTwoPi - 1e-6)
        result.append(QPointF(0.0, 0.0));
    return result;
}

// The indices are the ones moveEditVertex switches on, so both have to change together.
QList<SceneObject2D::EditHandle> ArcObject::editHandles() const
{
    return {{0, startPointLocal(), false},
            {1, endPointLocal(), false},
            {2, midPointLocal(), false},
            {3, QPointF(0.0, 0.0), false}};
}

// Works on copies of the three points and writes attributes only after the last check, so a false
// return leaves the arc untouched.
bool ArcObject::moveEditVertex(int index, const QPointF &local)
{
    if (!(radius() >= 1e-9) || !isFinitePoint(local))
        return false;
    QPointF p0 = startPointLocal(), p1 = endPointLocal(), pm = midPointLocal();
    switch (index) {
    case 0:
        p0 = local;
        break;
    case 1:
        p1 = local;
        break;
    case 2:
        pm = local;
        break;
    case 3: {
        // The centre slides along the chord's bisector; the ends stay.
        const double chord = length(p1 - p0);
        if (!(chord >= 1e-9))
            return false;
        const QPointF d = (p1 - p0) / chord;
        const QPointF normal(-d.y(), d.x());
        const QPointF mc = (p0 + p1) / 2.0;
        // Projects the cursor onto the bisector. With ends (-1, 0) and (1, 0), a middle point at
        // (0, 1) and the cursor at (0.3, -1), q is (0, -1), w is √2 and the new middle point is
        // (0, 0.414), a flatter arc.
        const QPointF q = mc + dot(local - mc, normal) * normal;
        double w = length(p0 - q);
        if (!(w >= 1e-9))
            return false;
        if (dot(pm - mc, normal) < 0.0) // keep bulging to the same side
            w = -w;
        pm = q + w * normal;
        break;
    }
    default:
        return false;
    }

    // Circumcentre of the three points. The determinant is four times the signed area of their
    // triangle, so it nears zero as they line up and no finite circle fits.
    const double det = 2.0 * (p0.x() * (pm.y() - p1.y()) + pm.x() * (p1.y() - p0.y()) + p1.x() * (p0.y() - pm.y()));
    if (!(std::fabs(det) >= 1e-10))
        return false; // collinear
    const double s0 = dot(p0, p0), sm = dot(pm, pm), s1 = dot(p1, p1);
    const QPointF z((s0 * (pm.y() - p1.y()) + sm * (p1.y() - p0.y()) + s1 * (p0.y() - pm.y())) / det,
                    (s0 * (p1.x() - pm.x()) + sm * (p0.x() - p1.x()) + s1 * (pm.x() - p0.x())) / det);
    const double r = length(p0 - z);
    if (!isFinitePoint(z) || !(r >= 1e-9) || !std::isfinite(r))
        return false;

    // h and q are the upward turns from the start to the end and to the middle point. If the
    // middle comes first, the arc counts up; otherwise it has to run the other way round. With s =
    // 0, h = π/2 and q = π, the sweep is π/2 - 2π = -3π/2 and the middle parameter is (π - 2π) /
    // (-3π/2) = 2/3.
    const double s = angleAbout(p0, z);
    const double h = reduceAngle(angleAbout(p1, z) - s);
    if (h < 1e-9)
        return false;
    const double q = reduceAngle(angleAbout(pm, z) - s);
    double e = 0.0, mid = 0.0;
    if (q > 1e-12 && h > q) {
        e = s + h;
        mid = std::min(1.0, q / h);
    } else {
        const double j = h - kTwoPi;
        if (std::fabs(j) < 1e-9)
            return false;
        e = s + j;
        mid = std::clamp((q - kTwoPi) / j, 0.0, 1.0);
    }

    // z is given in the old local coordinates, while the radius and angles are already relative to
    // z. Storing the parameter as well keeps the middle grip in the direction of the point it was
    // dragged to.
    shiftOriginLocal(z);
    m_radius.setValue(r);
    m_startAngle.setValue(s);
    m_endAngle.setValue(e);
    m_midParam.setValue(mid);
    return true;
}

} // namespace VRO
