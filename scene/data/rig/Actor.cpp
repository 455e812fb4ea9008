/*
 * Registers the placement's four attributes with their starting values and reduces its geometry to
 * its origin in world coordinates.
 */
#include "scene/data/rig/Actor.h"

namespace VRO {

Actor::Actor()
{
    addAttribute(&m_assetDef, QStringLiteral("AssetDef"));
    addAttribute(&m_attributeOverrides, QStringLiteral("AttributeOverrides"));
    addAttribute(&m_blockColor, QStringLiteral("BlockColor"));
    addAttribute(&m_blockColorInherited, QStringLiteral("BlockColorInherited"));
    m_attributeOverrides.setValue(QStringLiteral("{}"));
    m_blockColor.setValue(int(0xff000000u));
}

QString Actor::typeName() const
{
    return QStringLiteral("Actor");
}

QList<EditableAttribute> Actor::editableAttributes() const
{
    return {};
}

QRectF Actor::worldBounds() const
{
    // The tiny size is above zero, so AssetInstance::worldBounds, which skips child bounds without
    // width or height, still counts this point.
    return QRectF(localToWorld(QPointF(0.0, 0.0)), QSizeF(1e-9, 1e-9));
}

QList<QPointF> Actor::keyVertices() const
{
    return {localToWorld(QPointF(0.0, 0.0))};
}

} // namespace VRO
