#pragma once

#include "scene/data/SceneObject2D.h"

namespace VRO {

// A chain of local vertices whose segments may bulge into arcs.
class PolylineObject : public SceneObject2D
{
    Q_OBJECT

public:
    PolylineObject();

    QString typeName() const override;

protected:
    AttributeVectorList m_points;
    AttributeFloatList m_bulges;
};

} // namespace VRO
