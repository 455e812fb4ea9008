#pragma once

#include "scene/data/drawing/SceneObject2D.h"

namespace VRO {

// A circular arc about its local origin; angles in radians. The point at
// angle t is (R·cos t, −R·sin t); the arc runs from "StartAngle" to
// "EndAngle", counting up or down.
class ArcObject : public SceneObject2D
{
    Q_OBJECT

public:
    ArcObject();

    QString typeName() const override;
    QList<EditableAttribute> editableAttributes() const override;
    QRectF worldBounds() const override;
    QList<QPointF> keyVertices() const override;
    QList<QPointF> extrusionFootprintLocal(int segments) const override;
    QList<EditHandle> editHandles() const override;
    // Rebuilds the arc through its three characteristic points with one of
    // them (or the centre, along the chord's bisector) moved.
    bool moveEditVertex(int index, const QPointF &local) override;

    // Angle of the middle grip: s + (e − s)·clamp(MidParam, 0, 1).
    double midAngle() const;
    QPointF startPointLocal() const;
    QPointF endPointLocal() const;
    QPointF midPointLocal() const;

    // Stored only; the arc is always centred on its origin.
    const glm::dvec3 &center() const { return m_center.value(); }
    void setCenter(const glm::dvec3 &center) { m_center.setValue(center); }
    double radius() const { return m_radius.value(); }
    void setRadius(double radius) { m_radius.setValue(radius); }
    double startAngle() const { return m_startAngle.value(); }
    void setStartAngle(double angle) { m_startAngle.setValue(angle); }
    double endAngle() const { return m_endAngle.value(); }
    void setEndAngle(double angle) { m_endAngle.setValue(angle); }
    double midParam() const { return m_midParam.value(); }
    void setMidParam(double param) { m_midParam.setValue(param); }
    // 0: a closed arc is a sector through the centre; 1: closed by its chord.
    int fillMode() const { return m_fillMode.value(); }
    void setFillMode(int mode) { m_fillMode.setValue(mode); }

protected:
    AttributeVector m_center;
    AttributeFloat m_radius;
    AttributeFloat m_startAngle;
    AttributeFloat m_endAngle;
    AttributeFloat m_midParam;
    AttributeInt m_fillMode;
};

} // namespace VRO
