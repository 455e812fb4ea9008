#pragma once

#include "scene/data/ComputedGeometryObject.h"
#include "scene/data/RigConnectable.h"

namespace VRO {

// A truss or pipe member: a plan/mesh pair whose ends join other members.
class RigMemberObject : public ComputedGeometryObject, public RigConnectable
{
    Q_OBJECT

public:
    RigMemberObject();

    QString typeName() const override;
    // No rig points are offered yet, so there is nothing to move.
    std::vector<RigConnectionPoint> rigConnectionPoints() const override;
    void moveRigConnectionPoint(int index, const RigDropTarget &target, bool commit) override;

protected:
    AttributeLink m_startConnection;
    AttributeLink m_endConnection;
};

} // namespace VRO
