/*
 * Registers the width, drop and fullness of the goods with starting values. The rig interface is
 * answered with an empty list, a move request changes nothing, and the object reports that it does
 * not follow its host rigidly.
 */
#include "scene/data/SoftGoodsObject.h"

namespace VRO {

SoftGoodsObject::SoftGoodsObject()
{
    addAttribute(&m_goodsWidth, QStringLiteral("GoodsWidth"));
    addAttribute(&m_drop, QStringLiteral("Drop"));
    addAttribute(&m_fullness, QStringLiteral("Fullness"));
    m_goodsWidth.setValue(30000.0);
    m_drop.setValue(40000.0);
    m_fullness.setValue(50.0);
}

QString SoftGoodsObject::typeName() const
{
    return QStringLiteral("SoftGoodsObject");
}

std::vector<RigConnectionPoint> SoftGoodsObject::rigConnectionPoints() const
{
    return {};
}

void SoftGoodsObject::moveRigConnectionPoint(int index, const RigDropTarget &target, bool commit)
{
    Q_UNUSED(index);
    Q_UNUSED(target);
    Q_UNUSED(commit);
}

bool SoftGoodsObject::followsHostRigidly() const
{
    return false;
}

} // namespace VRO
