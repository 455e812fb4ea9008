#pragma once

#include "scene/data/SceneObject2D.h"

namespace VRO {

// A circle centred on its local origin.
class CircleObject : public SceneObject2D
{
    Q_OBJECT

public:
    CircleObject();

    QString typeName() const override;

protected:
    AttributeVector m_center;
    AttributeFloat m_radius;
};

} // namespace VRO
