#pragma once

#include "scene/data/drawing/SceneObject2D.h"

#include <array>

namespace VRO {

// An axis-aligned rectangle in its local frame, given by two opposite corners.
// Normal form: origin at the centre, Corner1 the low and Corner2 the high corner.
class RectangleObject : public SceneObject2D
{
    Q_OBJECT

public:
    RectangleObject();

    QString typeName() const override;
    QRectF worldBounds() const override;
    QList<QPointF> keyVertices() const override;
    QList<QPointF> extrusionFootprintLocal(int segments) const override;
    QList<EditHandle> editHandles() const override;
    QList<QLineF> editEdgesLocal() const override;
    bool moveEditVertex(int index, const QPointF &local) override;
    bool moveEditEdge(int index, const QPointF &start, const QPointF &end) override;
    void normalizeAfterEdit() override;

    // (x1, y1), (x2, y1), (x2, y2), (x1, y2), local.
    std::array<QPointF, 4> corners() const;

    const glm::dvec3 &corner1() const { return m_corner1.value(); }
    void setCorner1(const glm::dvec3 &corner) { m_corner1.setValue(corner); }
    const glm::dvec3 &corner2() const { return m_corner2.value(); }
    void setCorner2(const glm::dvec3 &corner) { m_corner2.setValue(corner); }

protected:
    AttributeVector m_corner1;
    AttributeVector m_corner2;
};

} // namespace VRO
