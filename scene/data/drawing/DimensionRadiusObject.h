#pragma once

#include "scene/data/drawing/DimensionObject.h"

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
    QString measurementText() const override;
    TextObject *labelObject() const override;
    // Rewrites radial line, leader, arrowhead and label; needs the
    // "RadialLine" child and finite geometry, else changes nothing.
    void regenerateChildren() override;
    // Creates the four children once (nothing when "RadialLine" resolves).
    void buildChildren(Document *document) override;
    // The group copy with its child links pointed at the copied children.
    SceneObject *duplicate(Document *document) const override;

    const glm::dvec3 &arcPoint() const { return m_arcPoint.value(); }
    void setArcPoint(const glm::dvec3 &point) { m_arcPoint.setValue(point); }
    double leaderLength() const { return m_leaderLength.value(); }
    void setLeaderLength(double length) { m_leaderLength.setValue(length); }

protected:
    AttributeVector m_arcPoint;
    AttributeFloat m_leaderLength;
    AttributeLink m_radialLine;
    AttributeLink m_leaderLine;
    AttributeLink m_arrow;
    AttributeLink m_labelLink;
};

} // namespace VRO
