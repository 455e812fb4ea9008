/*
 * Registers the pan and tilt angles, their limits and the links to the two joints as attributes of
 * the fixture. Its rig interface returns an empty list, so no index is valid for a move and the
 * call changes nothing.
 */
#include "scene/data/LightingDevice.h"

namespace VRO {

LightingDevice::LightingDevice()
{
    addAttribute(&m_pan, QStringLiteral("Pan"));
    addAttribute(&m_tilt, QStringLiteral("Tilt"));
    addAttribute(&m_panMin, QStringLiteral("PanMin"));
    addAttribute(&m_panMax, QStringLiteral("PanMax"));
    addAttribute(&m_tiltMin, QStringLiteral("TiltMin"));
    addAttribute(&m_tiltMax, QStringLiteral("TiltMax"));
    addAttribute(&m_panJoint, QStringLiteral("PanJoint"));
    addAttribute(&m_tiltJoint, QStringLiteral("TiltJoint"));
}

QString LightingDevice::typeName() const
{
    return QStringLiteral("LightingDevice");
}

std::vector<RigConnectionPoint> LightingDevice::rigConnectionPoints() const
{
    return {};
}

void LightingDevice::moveRigConnectionPoint(int index, const RigDropTarget &target, bool commit)
{
    Q_UNUSED(index);
    Q_UNUSED(target);
    Q_UNUSED(commit);
}

} // namespace VRO
