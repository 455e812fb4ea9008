/*
 * Declares a closed plan shape defined by two semi-axis lengths, which its bounds, footprint and
 * edit handles are computed from.
 */
#pragma once

#include "scene/data/drawing/SceneObject2D.h"

namespace VRO {

// An ellipse centred on its local origin, axes along local x and y.
class EllipseObject : public SceneObject2D
{
    Q_OBJECT

public:
    EllipseObject();

    QString typeName() const override;
    QRectF worldBounds() const override;
    QList<QPointF> keyVertices() const override;
    QList<QPointF> extrusionFootprintLocal(int segments) const override;
    QList<EditHandle> editHandles() const override;
    bool moveEditVertex(int index, const QPointF &local) override;

    double semiMajor() const { return m_semiMajor.value(); }
    void setSemiMajor(double length) { m_semiMajor.setValue(length); }
    double semiMinor() const { return m_semiMinor.value(); }
    void setSemiMinor(double length) { m_semiMinor.setValue(length); }

protected:
    // Length along local x. Nothing makes it the longer of the two, so a narrow upright ellipse
    // has a smaller semi-major than semi-minor.
    AttributeFloat m_semiMajor;
    AttributeFloat m_semiMinor;
};

} // namespace VRO
