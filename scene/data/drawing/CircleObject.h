#pragma once

#include "scene/data/drawing/SceneObject2D.h"

namespace VRO {

// A circle centred on its local origin.
class CircleObject : public SceneObject2D
{
    Q_OBJECT

public:
    CircleObject();

    QString typeName() const override;
    QRectF worldBounds() const override;
    QList<QPointF> keyVertices() const override;
    QList<QPointF> extrusionFootprintLocal(int segments) const override;
    QList<EditHandle> editHandles() const override;
    bool moveEditVertex(int index, const QPointF &local) override;

    // Stored only; the circle is always centred on its origin.
    const glm::dvec3 &center() const { return m_center.value(); }
    void setCenter(const glm::dvec3 &center) { m_center.setValue(center); }
    double radius() const { return m_radius.value(); }
    void setRadius(double radius) { m_radius.setValue(radius); }

protected:
    AttributeVector m_center;
    AttributeFloat m_radius;
};

} // namespace VRO
