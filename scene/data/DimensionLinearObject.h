#pragma once

#include "scene/data/DimensionObject.h"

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
    // Formatting of the measurement is not part of the model yet; empty.
    QString measurementText() const override;
    TextObject *labelObject() const override;
    // The children are not generated yet; both leave the dimension as it is.
    void regenerateChildren() override;
    void buildChildren(Document *document) override;

    // The measuring direction in radians.
    virtual double measureDirectionLocal() const;

    const glm::dvec3 &point1() const { return m_point1.value(); }
    void setPoint1(const glm::dvec3 &point) { m_point1.setValue(point); }
    const glm::dvec3 &point2() const { return m_point2.value(); }
    void setPoint2(const glm::dvec3 &point) { m_point2.setValue(point); }
    double dimLineAngle() const { return m_dimLineAngle.value(); }
    void setDimLineAngle(double angle) { m_dimLineAngle.setValue(angle); }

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
