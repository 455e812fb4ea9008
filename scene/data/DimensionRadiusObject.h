#pragma once

#include "scene/data/DimensionObject.h"

namespace VRO {

// Measures the radius from its origin (the centre) to a point on an arc.
// The child link "Label" is registered after the object's own label and
// takes over the name.
class DimensionRadiusObject : public DimensionObject
{
    Q_OBJECT

public:
    DimensionRadiusObject();

    QString typeName() const override;
    double measuredValue() const override;
    // Formatting of the measurement is not part of the model yet; empty.
    QString measurementText() const override;
    TextObject *labelObject() const override;
    // The children are not generated yet; both leave the dimension as it is.
    void regenerateChildren() override;
    void buildChildren(Document *document) override;

    const glm::dvec3 &arcPoint() const { return m_arcPoint.value(); }
    void setArcPoint(const glm::dvec3 &point) { m_arcPoint.setValue(point); }

protected:
    AttributeVector m_arcPoint;
    AttributeFloat m_leaderLength;
    AttributeLink m_radialLine;
    AttributeLink m_leaderLine;
    AttributeLink m_arrow;
    AttributeLink m_labelLink;
};

} // namespace VRO
