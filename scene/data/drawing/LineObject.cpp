/*
 * Implements a line stored as two local end points. The world queries map both points through a
 * PlanFrame, while the edit methods work in local coordinates with index 0 for the start and 1 for
 * the end. normalizeAfterEdit() then recentres the stored points on the origin.
 */
#include "scene/data/drawing/LineObject.h"

#include "scene/data/geometry/PlanFrame.h"

#include <cmath>

namespace VRO {

LineObject::LineObject()
{
    addAttribute(&m_startPoint, QStringLiteral("StartPoint"));
    addAttribute(&m_endPoint, QStringLiteral("EndPoint"));
    m_label.setValue(QStringLiteral("Line"));
}

QString LineObject::typeName() const
{
    return QStringLiteral("LineObject");
}

QRectF LineObject::worldBounds() const
{
    const PlanFrame frame(*this);
    PlanBox box;
    box.add(frame.map(planPoint(startPoint())));
    box.add(frame.map(planPoint(endPoint())));
    return box.rect();
}

QList<QPointF> LineObject::keyVertices() const
{
    const PlanFrame frame(*this);
    return {frame.map(planPoint(startPoint())), frame.map(planPoint(endPoint()))};
}

QList<SceneObject2D::EditHandle> LineObject::editHandles() const
{
    // Neither grip is removable, since a line needs both ends.
    return {{0, planPoint(startPoint()), false}, {1, planPoint(endPoint()), false}};
}

QList<QLineF> LineObject::editEdgesLocal() const
{
    return {QLineF(planPoint(startPoint()), planPoint(endPoint()))};
}

bool LineObject::moveEditVertex(int index, const QPointF &local)
{
    if (!isFinitePoint(local))
        return false;
    if (index == 0)
        m_startPoint.setValue(withPlanPoint(startPoint(), local));
    else if (index == 1)
        m_endPoint.setValue(withPlanPoint(endPoint(), local));
    else
        return false;
    return true;
}

bool LineObject::moveEditEdge(int index, const QPointF &start, const QPointF &end)
{
    // The checks come before the first write, so a refused move changes neither end.
    if (index != 0 || !isFinitePoint(start) || !isFinitePoint(end))
        return false;
    m_startPoint.setValue(withPlanPoint(startPoint(), start));
    m_endPoint.setValue(withPlanPoint(endPoint(), end));
    return true;
}

void LineObject::normalizeAfterEdit()
{
    const QPointF mid = (planPoint(startPoint()) + planPoint(endPoint())) / 2.0;
    // A non-finite midpoint would carry the bad value into the placement.
    if (!isFinitePoint(mid) || (std::fabs(mid.x()) <= 1e-12 && std::fabs(mid.y()) <= 1e-12))
        return;
    // The origin moves by mid and both points go back by mid, so the shifts cancel out. Ends (2,
    // 0) and (6, 0) become (-2, 0) and (2, 0). mid has to be computed beforehand, because the
    // first setValue already changes startPoint().
    shiftOriginLocal(mid);
    m_startPoint.setValue(withPlanPoint(startPoint(), planPoint(startPoint()) - mid));
    m_endPoint.setValue(withPlanPoint(endPoint(), planPoint(endPoint()) - mid));
}

} // namespace VRO
