/*
 * Holds the shared work on point chains, from segment counts to grips and moves, and samples
 * ellipse outlines. Nothing is stored here: callers pass in their points and closed flag. The move
 * functions change a copy of the list and write it back with one setValue.
 */
#include "scene/data/drawing/PlanShapeHelpers.h"

#include "scene/data/geometry/PlanFrame.h"

#include <algorithm>
#include <cmath>

namespace VRO {

QList<EditableAttribute> closedEditableAttributes(const SceneObject2D &object)
{
    EditableAttribute closed;
    closed.label = QStringLiteral("Closed");
    // The row needs a writable pointer although the object arrives const. It points into the
    // object, so the row must not outlive it.
    closed.attribute = const_cast<AttributeBool *>(&object.appearance().isClosed);
    return {closed};
}

int chainSegmentCount(int pointCount, bool closed)
{
    if (pointCount == 0)
        return 0;
    // Four points give 4 segments closed and 3 open. Two points give one either way, as a closing
    // segment would only retrace it.
    return closed && pointCount > 2 ? pointCount : pointCount - 1;
}

QRectF chainWorldBounds(const SceneObject &object, const std::vector<glm::dvec3> &points)
{
    if (points.empty())
        return QRectF();
    const PlanFrame frame(object);
    PlanBox box;
    for (const glm::dvec3 &p : points)
        box.add(frame.map(p.x, p.y));
    return box.rect();
}

QList<QPointF> chainWorldVertices(const SceneObject &object, const std::vector<glm::dvec3> &points)
{
    const PlanFrame frame(object);
    QList<QPointF> result;
    result.reserve(qsizetype(points.size()));
    for (const glm::dvec3 &p : points)
        result.append(frame.map(p.x, p.y));
    return result;
}

QList<SceneObject2D::EditHandle> chainEditHandles(const std::vector<glm::dvec3> &points, bool closed)
{
    const int n = int(points.size());
    // After a removal a closed chain must still have 3 points and an open one 2, the limits
    // PolylineObject::removeEditVertex() enforces.
    const bool removable = closed ? n > 3 : n > 2;
    QList<SceneObject2D::EditHandle> result;
    result.reserve(n);
    for (int i = 0; i < n; ++i)
        result.append({i, planPoint(points[std::size_t(i)]), removable});
    return result;
}

QList<QLineF> chainEditEdges(const std::vector<glm::dvec3> &points, bool closed)
{
    const int n = int(points.size());
    QList<QLineF> result;
    if (n <= 1)
        return result;
    result.reserve(n);
    for (int i = 1; i < n; ++i)
        result.append(QLineF(planPoint(points[std::size_t(i - 1)]), planPoint(points[std::size_t(i)])));
    // Leaving out the closing edge for two points keeps the edge indices in line with
    // chainSegmentCount(), which moveChainEdge() checks against.
    if (closed && n != 2)
        result.append(QLineF(planPoint(points.back()), planPoint(points.front())));
    return result;
}

bool moveChainVertex(AttributeVectorList &points, int index, const QPointF &local)
{
    const int n = int(points.value().size());
    if (index < 0 || index >= n || !isFinitePoint(local))
        return false;
    std::vector<glm::dvec3> pts = points.value();
    pts[std::size_t(index)] = withPlanPoint(pts[std::size_t(index)], local);
    points.setValue(pts);
    return true;
}

bool moveChainEdge(AttributeVectorList &points, bool closed, int index, const QPointF &start, const QPointF &end)
{
    const int n = int(points.value().size());
    if (index < 0 || index >= chainSegmentCount(n, closed) || !isFinitePoint(start) || !isFinitePoint(end))
        return false;
    std::vector<glm::dvec3> pts = points.value();
    // The modulo serves the closing segment: with 4 points, index 3 joins point 3 to point 0.
    const std::size_t i = std::size_t(index), j = std::size_t((index + 1) % n);
    pts[i] = withPlanPoint(pts[i], start);
    pts[j] = withPlanPoint(pts[j], end);
    points.setValue(pts);
    return true;
}

QList<QPointF> ellipseFootprintLocal(double a, double b, int segments)
{
    // The negated comparisons reject NaN as well as zero and negative axes.
    if (!(a > 0.0) || !(b > 0.0) || !std::isfinite(a) || !std::isfinite(b))
        return {};
    const int n = footprintPieces(std::max(8, segments));
    QList<QPointF> result;
    result.reserve(n);
    for (int i = 0; i < n; ++i) {
        // The angle stops one step short of a full turn, so the first point (a, 0) is not repeated
        // at the end.
        const double t = i * 2.0 * M_PI / n;
        result.append(QPointF(a * std::cos(t), b * std::sin(t)));
    }
    return result;
}

} // namespace VRO
