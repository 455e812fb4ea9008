#pragma once

#include "scene/data/SceneObject2D.h"

namespace VRO {

// A region filled by the even-odd rule from one or more closed loops.
class HatchObject : public SceneObject2D
{
    Q_OBJECT

public:
    HatchObject();

    QString typeName() const override;

protected:
    AttributeVectorList m_points;
    AttributeFloatList m_loopSizes;
};

} // namespace VRO
