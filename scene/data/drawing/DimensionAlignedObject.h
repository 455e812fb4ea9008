#pragma once

#include "scene/data/drawing/DimensionLinearObject.h"

namespace VRO {

// A linear dimension measured along the direction of its two points.
class DimensionAlignedObject : public DimensionLinearObject
{
    Q_OBJECT

public:
    DimensionAlignedObject();

    QString typeName() const override;
    double measureDirectionLocal() const override;
};

} // namespace VRO
