#pragma once

#include "scene/data/document/CompositeObject.h"
#include "scene/data/rig/RigConnectable.h"

namespace VRO {

class ObjectType;

// A lighting fixture made of generated children, two of which are the joints
// that pan and tilt turn. Its DMX values are schema attributes of its object
// type; it hangs from rig targets by one point.
class LightingDevice : public CompositeObject, public RigConnectable
{
    Q_OBJECT

public:
    LightingDevice();

    QString typeName() const override;
    // The base steps, then applyPanTilt and applyModeFootprint.
    void recompute() override;
    // "Pan" and "Tilt" as angle rows, ranged only where their limits hold.
    QList<EditableAttribute> editableAttributes() const override;
    // A deep copy whose joints are the copy's own children.
    SceneObject *duplicate(Document *document) const override;
    // Also drops "PanJoint" and "TiltJoint" when their target leaves.
    void onReferencedObjectRemoved(DocumentObject *removed) override;

    // The single hanging point, index 0.
    std::vector<RigConnectionPoint> rigConnectionPoints() const override;
    // With commit false the device only moves so that its hanging point lands
    // on the target; with commit true it is also re-hung from the target.
    void moveRigConnectionPoint(int index, const RigDropTarget &target, bool commit) override;

    // Clamps "Pan" and "Tilt" into their limits (a pair holds only while its
    // maximum exceeds its minimum) and turns the joints to match.
    void applyPanTilt();
    // Keeps the schema's "footprint" equal to the channel count of "mode".
    void applyModeFootprint();
    void applySchemaFromType(const ObjectType *type);

    double pan() const { return m_pan.value(); }
    void setPan(double radians) { m_pan.setValue(radians); }
    double tilt() const { return m_tilt.value(); }
    void setTilt(double radians) { m_tilt.setValue(radians); }
    double panMin() const { return m_panMin.value(); }
    double panMax() const { return m_panMax.value(); }
    double tiltMin() const { return m_tiltMin.value(); }
    double tiltMax() const { return m_tiltMax.value(); }
    void setPanLimits(double minimum, double maximum);
    void setTiltLimits(double minimum, double maximum);
    AttributeLink &panJoint() { return m_panJoint; }
    const AttributeLink &panJoint() const { return m_panJoint; }
    AttributeLink &tiltJoint() { return m_tiltJoint; }
    const AttributeLink &tiltJoint() const { return m_tiltJoint; }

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
