/*
 * Implements a polyline from a list of points and a list of bulges, where bulge i shapes the
 * segment starting at point i and a missing entry means straight. Bounds, grips, edges and moves
 * go to the shared chain helpers, which see only the points. The footprint, insertion and removal
 * also deal with the arcs, and the last two must shift both lists together, or later bulges would
 * land on the wrong segments.
 */
#include "scene/data/drawing/PolylineObject.h"

#include "scene/data/drawing/PlanShapeHelpers.h"
#include "scene/data/geometry/BulgeArc.h"
#include "scene/data/geometry/PlanFrame.h"

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

constexpr double kTwoPi = 2.0 * M_PI;

} // namespace

PolylineObject::PolylineObject()
{
    addAttribute(&m_points, QStringLiteral("Points"));
    addAttribute(&m_bulges, QStringLiteral("Bulges"));
    m_label.setValue(QStringLiteral("Polyline"));
}

QString PolylineObject::typeName() const
{
    return QStringLiteral("PolylineObject");
}

QList<EditableAttribute> PolylineObject::editableAttributes() const
{
    return closedEditableAttributes(*this);
}

int PolylineObject::segmentCount() const
{
    return chainSegmentCount(int(points().size()), isClosed());
}

QRectF PolylineObject::worldBounds() const
{
    return chainWorldBounds(*this, points());
}

QList<QPointF> PolylineObject::keyVertices() const
{
    return chainWorldVertices(*this, points());
}

QList<QPointF> PolylineObject::extrusionFootprintLocal(int segments) const
{
    const std::vector<glm::dvec3> &pts = points();
    const std::vector<double> &bulges = m_bulges.value();
    const int n = int(pts.size());
    if (n < 2)
        return {};
    // One non-finite coordinate drops the whole footprint instead of spreading through the arc
    // calculations.
    for (const glm::dvec3 &p : pts) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return {};
    }
    const int perCircle = std::max(8, segments);
    const bool closed = isClosed();
    // A closed chain also walks the segment from point n - 1 back to point 0, even with two
    // points, so two half-circle arcs can form a full outline.
    const int last = closed ? n - 1 : n - 2;

    QList<QPointF> result;
    result.reserve(n + 1);
    for (int i = 0; i <= last; ++i) {
        const QPointF a = planPoint(pts[std::size_t(i)]);
        const QPointF b = planPoint(pts[std::size_t((i + 1) % n)]);
        // Each segment adds its start and the points inside its arc, but not its end, which the
        // next segment adds. That avoids duplicates, and it is why an open chain appends its last
        // point after the loop.
        result.append(a);
        const double bulge = bulgeAt(bulges, i);
        if (!isBulged(bulge))
            continue;
        const BulgeArc arc = bulgeArc(a, b, bulge);
        if (!arc.usable())
            continue;
        const double a0 = angleAboutCentre(a, arc.centre);
        const double sweep = bulgeSweep(arc, a0, angleAboutCentre(b, arc.centre), bulge);
        // Pieces follow the arc's share of a full circle: a half circle at 32 per circle requests
        // 16. The minimum of 2 gives even a shallow arc one point off its chord.
        const int k = std::max(2, footprintPieces(std::fabs(sweep) / kTwoPi * perCircle));
        for (int j = 1; j < k; ++j) {
            const double t = a0 + (double(j) / k) * sweep;
            // The minus sign makes angles grow toward negative y; it has to match the convention
            // of angleAboutCentre(), which supplies a0.
            result.append(arc.centre + arc.radius * QPointF(std::cos(t), -std::sin(t)));
        }
    }
    if (!closed)
        result.append(planPoint(pts.back()));
    return result;
}

QList<SceneObject2D::EditHandle> PolylineObject::editHandles() const
{
    return chainEditHandles(points(), isClosed());
}

QList<QLineF> PolylineObject::editEdgesLocal() const
{
    return chainEditEdges(points(), isClosed());
}

bool PolylineObject::moveEditVertex(int index, const QPointF &local)
{
    return moveChainVertex(m_points, index, local);
}

bool PolylineObject::moveEditEdge(int index, const QPointF &start, const QPointF &end)
{
    return moveChainEdge(m_points, isClosed(), index, start, end);
}

// Splits segment `index` in two. On a usable arc the point is first pulled onto the circle and the
// bulge is divided, so the curve keeps its shape; on a straight segment both new bulges are 0.
bool PolylineObject::insertEditVertex(int index, const QPointF &local)
{
    const int segmentsNow = segmentCount();
    if (index < 0 || index >= segmentsNow || !isFinitePoint(local))
        return false;
    const std::vector<glm::dvec3> &current = points();
    const int n = int(current.size());
    const QPointF a = planPoint(current[std::size_t(index)]);
    const QPointF b = planPoint(current[std::size_t((index + 1) % n)]);

    QPointF p = local;
    double first = 0.0, second = 0.0;
    const double bulge = bulgeAt(m_bulges.value(), index);
    if (isBulged(bulge)) {
        const BulgeArc arc = bulgeArc(a, b, bulge);
        if (arc.usable()) {
            const QPointF fromCentre = p - arc.centre;
            const double distance = std::hypot(fromCentre.x(), fromCentre.y());
            if (distance > 1e-9)
                p = arc.centre + fromCentre * (arc.radius / distance);
            const double a0 = angleAboutCentre(a, arc.centre);
            const double direction = bulgeSweep(arc, a0, angleAboutCentre(b, arc.centre), bulge) < 0.0 ? -1.0 : 1.0;
            // Measures how far p lies from a in the arc's own direction, so that it compares
            // directly with the included angle.
            const double phi = reduceAngle(direction * (angleAboutCentre(p, arc.centre) - a0));
            const double sign = bulge < 0.0 ? -1.0 : 1.0;
            if (phi > arc.included) {
                first = bulge; // beyond the arc's end: the arc stays whole
            } else {
                // A bulge is the tangent of a quarter of the included angle. A half circle of
                // bulge 1 split in its middle gives tan(22.5°), about 0.414, for each part.
                first = sign * std::tan(phi / 4.0);
                second = sign * std::tan((arc.included - phi) / 4.0);
            }
        }
    }

    std::vector<glm::dvec3> pts = current;
    std::vector<double> bulges = m_bulges.value();
    // The list may be shorter than the segment count; padding with straight entries makes the
    // write at index and the insert behind it valid.
    if (int(bulges.size()) < segmentsNow)
        bulges.resize(std::size_t(segmentsNow), 0.0);
    // The new point takes its z from the segment's start.
    pts.insert(pts.begin() + index + 1, glm::dvec3(p.x(), p.y(), current[std::size_t(index)].z));
    bulges[std::size_t(index)] = first;
    bulges.insert(bulges.begin() + index + 1, second);
    m_points.setValue(pts);
    m_bulges.setValue(bulges);
    return true;
}

bool PolylineObject::removeEditVertex(int index)
{
    const int n = int(points().size());
    const bool closed = isClosed();
    const int minimum = closed ? 3 : 2;
    // A chain already at its minimum refuses removal, so a closed triangle keeps its 3 points.
    if (index < 0 || index >= n || n <= minimum)
        return false;
    std::vector<glm::dvec3> pts = points();
    pts.erase(pts.begin() + index);

    // The two segments at the vertex merge into one straight segment. For the
    // first vertex of a closed chain that is the new closing segment, entry
    // n − 2 after the removal; entries that do not exist are straight already.
    std::vector<double> bulges = m_bulges.value();
    // Erasing the entry moves later bulges down together with their points; a short list may have
    // none to erase.
    if (index < int(bulges.size()))
        bulges.erase(bulges.begin() + index);
    // Removing vertex 2 straightens segment 1, which now runs to the old vertex 3. The first
    // vertex of an open chain has no segment before it, so -1 skips the step.
    const int merged = index > 0 ? index - 1 : (closed ? n - 2 : -1);
    if (merged >= 0 && merged < int(bulges.size()))
        bulges[std::size_t(merged)] = 0.0;

    m_points.setValue(pts);
    m_bulges.setValue(bulges);
    return true;
}

} // namespace VRO
