#pragma once

#include "scene/data/SceneObject2D.h"

namespace VRO {

// An axis-aligned rectangle in its local frame, given by two opposite corners.
class RectangleObject : public SceneObject2D
{
    Q_OBJECT

public:
    RectangleObject();

    QString typeName() const override;

protected:
    AttributeVector m_corner1;
    AttributeVector m_corner2;
};

} // namespace VRO
