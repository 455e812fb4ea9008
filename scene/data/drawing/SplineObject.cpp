/*
 * Keeps a curve as fit points plus a begin and an end tangent, and samples it into a polyline when
 * a footprint is wanted. Grips, edges and edits work on the fit points through the chain helpers,
 * while inserting and removing points is done here. Edits go through a copy of the list that is
 * written back whole, so the attribute receives each change as one new value.
 */
#include "scene/data/drawing/SplineObject.h"

#include "scene/data/drawing/PlanShapeHelpers.h"
#include "scene/data/geometry/PlanFrame.h"
#include "scene/data/geometry/SplineFit.h"

#include <algorithm>
#include <cmath>

namespace VRO {

QList<QPointF> splineFitPolyline(const std::vector<QPointF> &points, bool closed, const QPointF &startTangent,
                                 const QPointF &endTangent, int samplesPerSpan)
{
    const std::vector<SplineSpan> spans = buildFitSplineBeziers(points, closed, startTangent, endTangent);
    QList<QPointF> result;
    if (spans.empty())
        return result;
    const int k = std::max(1, samplesPerSpan);
    result.reserve(qsizetype(k) * qsizetype(spans.size()) + 1);
    result.append(spans.front().p0);
    for (const SplineSpan &span : spans) {
        // Starts at 1 because t = 0 is the end of the span before, or the point appended ahead of
        // the loop. Three spans with k = 4 give 13 points.
        for (int i = 1; i <= k; ++i) {
            const double t = double(i) / k, u = 1.0 - t;
            // Cubic Bézier in Bernstein form: p0 and p1 are the ends of the span, c1 and c2 its
            // control points.
            result.append(u * u * u * span.p0 + 3.0 * u * u * t * span.c1 + 3.0 * u * t * t * span.c2
                          + t * t * t * span.p1);
        }
    }
    // The last sample of a closed curve falls on the first point again, so 13 points become 12.
    if (closed)
        result.removeLast();
    return result;
}

SplineObject::SplineObject()
{
    addAttribute(&m_fitPts, QStringLiteral("FitPts"));
    addAttribute(&m_begTanVec, QStringLiteral("BegTanVec"));
    addAttribute(&m_endTanVec, QStringLiteral("EndTanVec"));
    m_label.setValue(QStringLiteral("Spline"));
}

QString SplineObject::typeName() const
{
    return QStringLiteral("SplineObject");
}

QList<EditableAttribute> SplineObject::editableAttributes() const
{
    return closedEditableAttributes(*this);
}

int SplineObject::segmentCount() const
{
    return chainSegmentCount(int(fitPoints().size()), isClosed());
}

QRectF SplineObject::worldBounds() const
{
    return chainWorldBounds(*this, fitPoints());
}

QList<QPointF> SplineObject::keyVertices() const
{
    return chainWorldVertices(*this, fitPoints());
}

QList<QPointF> SplineObject::extrusionFootprintLocal(int segments) const
{
    const std::vector<glm::dvec3> &pts = fitPoints();
    const int n = int(pts.size());
    if (n < 2)
        return {};
    std::vector<QPointF> plan;
    plan.reserve(pts.size());
    for (const glm::dvec3 &p : pts) {
        // A single non-finite coordinate voids the whole footprint, so bad values never reach the
        // spline fit.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return {};
        plan.push_back(planPoint(p));
    }
    const bool closed = isClosed();
    const int spans = std::max(1, closed ? n : n - 1);
    // The requested count, at least 8, is shared out over the spans: 24 segments over 4 spans pass
    // 6 to footprintPieces. The clamp keeps a span at 3 pieces or more with many points, and at 32
    // or fewer with few.
    const int perSpan = std::clamp(footprintPieces(double(std::max(8, segments)) / spans), 3, 32);
    return splineFitPolyline(plan, closed, planPoint(beginTangent()), planPoint(endTangent()), perSpan);
}

QList<SceneObject2D::EditHandle> SplineObject::editHandles() const
{
    return chainEditHandles(fitPoints(), isClosed());
}

QList<QLineF> SplineObject::editEdgesLocal() const
{
    return chainEditEdges(fitPoints(), isClosed());
}

bool SplineObject::moveEditVertex(int index, const QPointF &local)
{
    return moveChainVertex(m_fitPts, index, local);
}

bool SplineObject::moveEditEdge(int index, const QPointF &start, const QPointF &end)
{
    return moveChainEdge(m_fitPts, isClosed(), index, start, end);
}

bool SplineObject::insertEditVertex(int index, const QPointF &local)
{
    if (index < 0 || index >= segmentCount() || !isFinitePoint(local))
        return false;
    std::vector<glm::dvec3> pts = fitPoints();
    // The plan point carries no height, so the new vertex takes z from the start of its segment.
    // The range check above guarantees that this element exists.
    const double z = pts[std::size_t(index)].z;
    // On the closing segment of a closed curve, index + 1 equals the size, so the point is
    // appended: with 4 points, segment 3 inserts at position 4.
    pts.insert(pts.begin() + index + 1, glm::dvec3(local.x(), local.y(), z));
    m_fitPts.setValue(pts);
    return true;
}

bool SplineObject::removeEditVertex(int index)
{
    const int n = int(fitPoints().size());
    // Refuses to go below 3 points for a closed curve or 2 for an open one.
    if (index < 0 || index >= n || n <= (isClosed() ? 3 : 2))
        return false;
    std::vector<glm::dvec3> pts = fitPoints();
    pts.erase(pts.begin() + index);
    m_fitPts.setValue(pts);
    return true;
}

} // namespace VRO
