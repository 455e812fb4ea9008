#pragma once

#include "scene/data/SceneObject2D.h"

namespace VRO {

// A marked point at the local origin.
class PointObject : public SceneObject2D
{
    Q_OBJECT

public:
    PointObject();

    QString typeName() const override;

protected:
    AttributeFloat m_markerSize;
};

} // namespace VRO
