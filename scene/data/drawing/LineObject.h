#pragma once

#include "scene/data/drawing/SceneObject2D.h"

namespace VRO {

// A straight segment between two local points.
class LineObject : public SceneObject2D
{
    Q_OBJECT

public:
    LineObject();

    QString typeName() const override;
    QRectF worldBounds() const override;
    QList<QPointF> keyVertices() const override;
    QList<EditHandle> editHandles() const override;
    QList<QLineF> editEdgesLocal() const override;
    bool moveEditVertex(int index, const QPointF &local) override;
    bool moveEditEdge(int index, const QPointF &start, const QPointF &end) override;
    // Moves the origin to the segment's midpoint, keeping it in place in the plan.
    void normalizeAfterEdit() override;

    const glm::dvec3 &startPoint() const { return m_startPoint.value(); }
    void setStartPoint(const glm::dvec3 &point) { m_startPoint.setValue(point); }
    const glm::dvec3 &endPoint() const { return m_endPoint.value(); }
    void setEndPoint(const glm::dvec3 &point) { m_endPoint.setValue(point); }

protected:
    AttributeVector m_startPoint;
    AttributeVector m_endPoint;
};

} // namespace VRO
