#pragma once

#include "scene/data/CompositeObject.h"
#include "scene/data/RigConnectable.h"

namespace VRO {

// A lighting fixture made of generated children; it hangs from rig targets.
class LightingDevice : public CompositeObject, public RigConnectable
{
    Q_OBJECT

public:
    LightingDevice();

    QString typeName() const override;
    // No rig points are offered yet, so there is nothing to move.
    std::vector<RigConnectionPoint> rigConnectionPoints() const override;
    void moveRigConnectionPoint(int index, const RigDropTarget &target, bool commit) override;

protected:
    AttributeFloat m_pan;
    AttributeFloat m_tilt;
    AttributeFloat m_panMin;
    AttributeFloat m_panMax;
    AttributeFloat m_tiltMin;
    AttributeFloat m_tiltMax;
    AttributeLink m_panJoint;
    AttributeLink m_tiltJoint;
};

} // namespace VRO
