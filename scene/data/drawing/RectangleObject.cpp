/*
 * Stores a rectangle as two opposite corners and derives the outline, grips, edges and world
 * points from them through corners(). Its order is the shared index: grip i is corner i, and edge
 * i runs from corner i to the next, wrapping after 3. Edits write straight into the stored corners
 * and may leave them crossed; normalizeAfterEdit then restores the low and high order around a
 * centred origin.
 */
#include "scene/data/drawing/RectangleObject.h"

#include "scene/data/geometry/PlanFrame.h"

#include <algorithm>

namespace VRO {

RectangleObject::RectangleObject()
{
    addAttribute(&m_corner1, QStringLiteral("Corner1"));
    addAttribute(&m_corner2, QStringLiteral("Corner2"));
    m_label.setValue(QStringLiteral("Rectangle"));
    m_appearance.isClosed.setValue(true);
}

QString RectangleObject::typeName() const
{
    return QStringLiteral("RectangleObject");
}

std::array<QPointF, 4> RectangleObject::corners() const
{
    const glm::dvec3 &a = corner1();
    const glm::dvec3 &b = corner2();
    return {QPointF(a.x, a.y), QPointF(b.x, a.y), QPointF(b.x, b.y), QPointF(a.x, b.y)};
}

QRectF RectangleObject::worldBounds() const
{
    const PlanFrame frame(*this);
    PlanBox box;
    // Under a rotated placement the two stored corners need not reach the extremes, so the box
    // takes in the four mapped ones.
    for (const QPointF &c : corners())
        box.add(frame.map(c));
    return box.rect();
}

QList<QPointF> RectangleObject::keyVertices() const
{
    const PlanFrame frame(*this);
    QList<QPointF> result;
    result.reserve(4);
    for (const QPointF &c : corners())
        result.append(frame.map(c));
    return result;
}

QList<QPointF> RectangleObject::extrusionFootprintLocal(int) const
{
    const std::array<QPointF, 4> c = corners();
    // Corners 1 and 3 reuse the coordinates of 0 and 2, so testing these two covers the outline.
    if (!isFinitePoint(c[0]) || !isFinitePoint(c[2]))
        return {};
    return {c[0], c[1], c[2], c[3]};
}

QList<SceneObject2D::EditHandle> RectangleObject::editHandles() const
{
    const std::array<QPointF, 4> c = corners();
    return {{0, c[0], false}, {1, c[1], false}, {2, c[2], false}, {3, c[3], false}};
}

QList<QLineF> RectangleObject::editEdgesLocal() const
{
    const std::array<QPointF, 4> c = corners();
    return {QLineF(c[0], c[1]), QLineF(c[1], c[2]), QLineF(c[2], c[3]), QLineF(c[3], c[0])};
}

bool RectangleObject::moveEditVertex(int index, const QPointF &local)
{
    if (index < 0 || index > 3 || !isFinitePoint(local))
        return false;
    glm::dvec3 a = corner1();
    glm::dvec3 b = corner2();
    switch (index) {
    case 0:
        a.x = local.x();
        a.y = local.y();
        break;
    case 1:
        // Corner 1 is (b.x, a.y), so a drag writes one coordinate of each stored corner, and the
        // opposite corner 3, (a.x, b.y), stays put.
        b.x = local.x();
        a.y = local.y();
        break;
    case 2:
        b.x = local.x();
        b.y = local.y();
        break;
    default:
        a.x = local.x();
        b.y = local.y();
        break;
    }
    m_corner1.setValue(a);
    m_corner2.setValue(b);
    return true;
}

bool RectangleObject::moveEditEdge(int index, const QPointF &start, const QPointF &)
{
    // An edge only moves across itself, so its first end says everything.
    if (index < 0 || index > 3 || !isFinitePoint(start))
        return false;
    glm::dvec3 a = corner1();
    glm::dvec3 b = corner2();
    switch (index) {
    case 0:
        a.y = start.y();
        break;
    case 1:
        b.x = start.x();
        break;
    case 2:
        b.y = start.y();
        break;
    default:
        a.x = start.x();
        break;
    }
    m_corner1.setValue(a);
    m_corner2.setValue(b);
    return true;
}

// Corners (10, 0) and (2, 4) give lo (2, 0), hi (10, 4) and centre (6, 2). The origin moves by (6,
// 2) and the corners become (-4, -2) and (4, 2), so the drawing stays in place.
void RectangleObject::normalizeAfterEdit()
{
    const glm::dvec3 &a = corner1();
    const glm::dvec3 &b = corner2();
    const QPointF lo(std::min(a.x, b.x), std::min(a.y, b.y));
    const QPointF hi(std::max(a.x, b.x), std::max(a.y, b.y));
    const QPointF centre = (lo + hi) / 2.0;
    if (!isFinitePoint(centre))
        return;
    shiftOriginLocal(centre);
    m_corner1.setValue(withPlanPoint(corner1(), lo - centre));
    m_corner2.setValue(withPlanPoint(corner2(), hi - centre));
}

} // namespace VRO
