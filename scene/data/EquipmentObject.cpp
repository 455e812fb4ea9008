/*
 * Gives equipment its own type name and reports that a generated 2D form exists.
 */
#include "scene/data/EquipmentObject.h"

namespace VRO {

EquipmentObject::EquipmentObject() = default;

QString EquipmentObject::typeName() const
{
    return QStringLiteral("EquipmentObject");
}

bool EquipmentObject::hasGenerated2D() const
{
    return true;
}

} // namespace VRO
