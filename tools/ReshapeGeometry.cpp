/*
 * Supplies the plane geometry for reshaping: distance to a segment, the offset of a dragged edge,
 * handle and guide shapes, and the state of a running drag. An edge drag stores the edge at the
 * press, and each move places it at that stored edge plus the whole offset, so moves do not add
 * up. The move functions use reshapeObject without a test, so it has to be set first.
 */
#include "tools/ReshapeGeometry.h"

#include "scene/data/drawing/SceneObject2D.h"

#include <algorithm>
#include <cmath>

namespace VRO::Reshape {

double segmentDistance(const QPointF &p, const QLineF &s)
{
    const QPointF d = s.p2() - s.p1();
    const double len2 = d.x() * d.x() + d.y() * d.y();
    // Too short to divide by its squared length, so the first end stands for the segment.
    if (len2 < 1e-12)
        return std::hypot(p.x() - s.x1(), p.y() - s.y1());
    // The clamp keeps the nearest point on the segment. For (0, 0) to (10, 0), the point (5, 3)
    // gives t = 0.5 and distance 3, while (13, 4) gives t = 1 and distance 5.
    const double t = std::clamp(((p.x() - s.x1()) * d.x() + (p.y() - s.y1()) * d.y()) / len2, 0.0, 1.0);
    const QPointF q = s.p1() + t * d;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

QPointF edgeOffset(const QPointF &d, const QLineF &edgeWorld, double slide, const std::function<double(double)> &snap,
                   bool *perpendicular)
{
    const QPointF e = edgeWorld.p2() - edgeWorld.p1();
    const double length = std::hypot(e.x(), e.y());
    // For an edge along x and slide 2, d = (1, 5) moves the edge by (0, snap(5)), while d = (3, 5)
    // gives (snap(3), snap(5)). An edge without length has no normal and takes the second way.
    if (length > 1e-9 && std::abs((d.x() * e.x() + d.y() * e.y()) / length) <= slide) {
        const QPointF n(-e.y() / length, e.x() / length);
        if (perpendicular)
            *perpendicular = true;
        return snap(d.x() * n.x() + d.y() * n.y()) * n;
    }
    if (perpendicular)
        *perpendicular = false;
    return QPointF(snap(d.x()), snap(d.y()));
}

void addSquare(QPainterPath &path, const QPointF &c, double h)
{
    path.addRect(QRectF(c.x() - h, c.y() - h, 2 * h, 2 * h));
}

void addDiamond(QPainterPath &path, const QPointF &c, double h)
{
    path.moveTo(c.x(), c.y() - h);
    path.lineTo(c.x() + h, c.y());
    path.lineTo(c.x(), c.y() + h);
    path.lineTo(c.x() - h, c.y());
    path.closeSubpath();
}

void addEdgeGuide(QPainterPath &path, const QLineF &edgeWorld, const QPointF &offset, double reach)
{
    const QPointF e = edgeWorld.p2() - edgeWorld.p1();
    const double length = std::hypot(e.x(), e.y());
    if (length <= 1e-9)
        return;
    const QPointF n(-e.y() / length, e.x() / length);
    // An offset of 5 along the normal with reach 2 gives 7 on both sides of the midpoint.
    const double r = std::abs(offset.x() * n.x() + offset.y() * n.y()) + reach;
    const QPointF mid = edgeWorld.center();
    path.moveTo(mid - r * n);
    path.lineTo(mid + r * n);
}

void DragState::pressReshapeEdge(SceneObject2D *object, int index, const QLineF &local, const QLineF &world)
{
    reshapeObject = object;
    reshapeIndex = index;
    edgeLocal = local;
    edgeWorld = world;
    edgeOffsetPerpendicular = false;
    edgeOffset = QPointF();
}

void DragState::moveReshapeVertex(const QPointF &world)
{
    reshapeObject->moveEditVertex(reshapeIndex, reshapeObject->worldToLocal(world));
}

void DragState::moveReshapeEdge(const QPointF &offset)
{
    edgeOffset = offset;
    reshapeObject->moveEditEdge(reshapeIndex, reshapeObject->worldToLocal(edgeWorld.p1() + edgeOffset),
                                reshapeObject->worldToLocal(edgeWorld.p2() + edgeOffset));
}

void DragState::slideReshapeEdge(const QPointF &d, bool free, double slide, const std::function<double(double)> &snap)
{
    // Cleared first because a free drag never calls edgeOffset, which would otherwise set the
    // flag.
    edgeOffsetPerpendicular = false;
    moveReshapeEdge(free ? d : Reshape::edgeOffset(d, edgeWorld, slide, snap, &edgeOffsetPerpendicular));
}

void DragState::releaseReshape()
{
    // The stored edges and vertexStart stay; the next edge press overwrites the edges.
    reshapeObject = nullptr;
    reshapeIndex = -1;
    edgeOffsetPerpendicular = false;
    edgeOffset = QPointF();
}

} // namespace VRO::Reshape
