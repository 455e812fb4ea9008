#pragma once

#include "scene/data/SceneObject2D.h"

namespace VRO {

// A circular arc about its local origin; angles in radians.
class ArcObject : public SceneObject2D
{
    Q_OBJECT

public:
    ArcObject();

    QString typeName() const override;

protected:
    AttributeVector m_center;
    AttributeFloat m_radius;
    AttributeFloat m_startAngle;
    AttributeFloat m_endAngle;
    AttributeFloat m_midParam;
    AttributeInt m_fillMode;
};

} // namespace VRO
