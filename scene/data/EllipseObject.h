#pragma once

#include "scene/data/SceneObject2D.h"

namespace VRO {

// An ellipse centred on its local origin, axes along local x and y.
class EllipseObject : public SceneObject2D
{
    Q_OBJECT

public:
    EllipseObject();

    QString typeName() const override;

protected:
    AttributeFloat m_semiMajor;
    AttributeFloat m_semiMinor;
};

} // namespace VRO
