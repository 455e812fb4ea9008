#pragma once

#include "scene/data/SceneObject2D.h"

namespace VRO {

// A straight segment between two local points.
class LineObject : public SceneObject2D
{
    Q_OBJECT

public:
    LineObject();

    QString typeName() const override;

protected:
    AttributeVector m_startPoint;
    AttributeVector m_endPoint;
};

} // namespace VRO
