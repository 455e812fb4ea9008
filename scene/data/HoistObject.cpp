/*
 * Adds a chain end to the computed geometry pair and implements the rig interface with an empty
 * point list, a move that does nothing and no rigid following.
 */
#include "scene/data/HoistObject.h"

namespace VRO {

HoistObject::HoistObject()
{
    addAttribute(&m_chainEnd, QStringLiteral("ChainEnd"));
}

QString HoistObject::typeName() const
{
    return QStringLiteral("HoistObject");
}

std::vector<RigConnectionPoint> HoistObject::rigConnectionPoints() const
{
    return {};
}

void HoistObject::moveRigConnectionPoint(int index, const RigDropTarget &target, bool commit)
{
    Q_UNUSED(index);
    Q_UNUSED(target);
    Q_UNUSED(commit);
}

bool HoistObject::followsHostRigidly() const
{
    return false;
}

} // namespace VRO
