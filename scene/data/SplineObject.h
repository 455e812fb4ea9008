#pragma once

#include "scene/data/SceneObject2D.h"

namespace VRO {

// A smooth curve through local fit points.
class SplineObject : public SceneObject2D
{
    Q_OBJECT

public:
    SplineObject();

    QString typeName() const override;

protected:
    AttributeVectorList m_fitPts;
    AttributeVector m_begTanVec;
    AttributeVector m_endTanVec;
};

} // namespace VRO
