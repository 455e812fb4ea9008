/*
 * Registers a link attribute for each end of the member. The rig interface is answered with an
 * empty list, and a move request leaves the object and its links unchanged.
 */
#include "scene/data/RigMemberObject.h"

namespace VRO {

RigMemberObject::RigMemberObject()
{
    addAttribute(&m_startConnection, QStringLiteral("StartConnection"));
    addAttribute(&m_endConnection, QStringLiteral("EndConnection"));
}

QString RigMemberObject::typeName() const
{
    return QStringLiteral("RigMemberObject");
}

std::vector<RigConnectionPoint> RigMemberObject::rigConnectionPoints() const
{
    return {};
}

void RigMemberObject::moveRigConnectionPoint(int index, const RigDropTarget &target, bool commit)
{
    Q_UNUSED(index);
    Q_UNUSED(target);
    Q_UNUSED(commit);
}

} // namespace VRO
