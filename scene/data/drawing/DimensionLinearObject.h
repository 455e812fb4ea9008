#pragma once

#include "scene/data/drawing/DimensionObject.h"

namespace VRO {

// Measures the distance between two points along a fixed direction.
// The child link "Label" is registered after the object's own label and
// takes over the name.
class DimensionLinearObject : public DimensionObject
{
    Q_OBJECT

public:
    DimensionLinearObject();

    QString typeName() const override;
    double measuredValue() const override;
    QString measurementText() const override;
    TextObject *labelObject() const override;
    // Rewrites extension lines, dimension line, arrowheads and label; needs
    // the "DimLine" child and finite geometry, else changes nothing.
    void regenerateChildren() override;
    // Creates the six children once (nothing when "ExtLine1" resolves).
    void buildChildren(Document *document) override;
    // The group copy with its child links pointed at the copied children.
    SceneObject *duplicate(Document *document) const override;

    // The measuring direction in radians.
    virtual double measureDirectionLocal() const;

    const glm::dvec3 &point1() const { return m_point1.value(); }
    void setPoint1(const glm::dvec3 &point) { m_point1.setValue(point); }
    const glm::dvec3 &point2() const { return m_point2.value(); }
    void setPoint2(const glm::dvec3 &point) { m_point2.setValue(point); }
    double dimLineAngle() const { return m_dimLineAngle.value(); }
    void setDimLineAngle(double angle) { m_dimLineAngle.setValue(angle); }
    const glm::dvec3 &linePoint() const { return m_linePoint.value(); }
    void setLinePoint(const glm::dvec3 &point) { m_linePoint.setValue(point); }

protected:
    AttributeVector m_point1;
    AttributeVector m_point2;
    AttributeVector m_linePoint;
    AttributeFloat m_dimLineAngle;
    AttributeLink m_extLine1;
    AttributeLink m_extLine2;
    AttributeLink m_dimLine;
    AttributeLink m_arrow1;
    AttributeLink m_arrow2;
    AttributeLink m_labelLink;
};

} // namespace VRO
