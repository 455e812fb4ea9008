#pragma once

#include "scene/data/document/CompositeObject.h"

namespace VRO {

// A stand-alone leader: a composite whose only own trait is its type name.
class LeaderObject : public CompositeObject
{
    Q_OBJECT

public:
    LeaderObject();

    QString typeName() const override;
};

} // namespace VRO
