#pragma once

#include "scene/data/ComputedGeometryObject.h"
#include "scene/data/RigConnectable.h"

namespace VRO {

// A run of soft goods (drape) whose two ends hang from rig targets.
class SoftGoodsObject : public ComputedGeometryObject, public RigConnectable
{
    Q_OBJECT

public:
    SoftGoodsObject();

    QString typeName() const override;
    // No rig points are offered yet, so there is nothing to move.
    std::vector<RigConnectionPoint> rigConnectionPoints() const override;
    void moveRigConnectionPoint(int index, const RigDropTarget &target, bool commit) override;
    // Hangs from its host without being re-parented onto it.
    bool followsHostRigidly() const override;

protected:
    AttributeFloat m_goodsWidth;
    AttributeFloat m_drop;
    AttributeFloat m_fullness;
};

} // namespace VRO
