#pragma once

#include "scene/data/drawing/CircleObject.h"

namespace VRO {

// A sphere, drawn and edited in plan exactly like a circle.
class SphereObject : public CircleObject
{
    Q_OBJECT

public:
    SphereObject();

    QString typeName() const override;
};

} // namespace VRO
