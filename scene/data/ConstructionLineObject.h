#pragma once

#include "scene/data/SceneObject2D.h"

namespace VRO {

// A line or ray through the local origin, used as a drawing aid.
class ConstructionLineObject : public SceneObject2D
{
    Q_OBJECT

public:
    ConstructionLineObject();

    QString typeName() const override;

protected:
    AttributeVector m_direction;
    AttributeBool m_infinite;
};

} // namespace VRO
