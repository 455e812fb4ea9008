#pragma once

#include "scene/data/ComputedGeometryObject.h"
#include "scene/data/RigConnectable.h"

namespace VRO {

// A chain hoist: a plan/mesh pair whose chain end hangs from a rig target.
class HoistObject : public ComputedGeometryObject, public RigConnectable
{
    Q_OBJECT

public:
    HoistObject();

    QString typeName() const override;
    // No rig points are offered yet, so there is nothing to move.
    std::vector<RigConnectionPoint> rigConnectionPoints() const override;
    void moveRigConnectionPoint(int index, const RigDropTarget &target, bool commit) override;
    // Hangs from its host without being re-parented onto it.
    bool followsHostRigidly() const override;

protected:
    AttributeVector m_chainEnd;
};

} // namespace VRO
