/*
 * Supplies the stand-alone leader's default constructor and type name.
 */
#include "scene/data/drawing/LeaderObject.h"

namespace VRO {

LeaderObject::LeaderObject() = default;

QString LeaderObject::typeName() const
{
    return QStringLiteral("LeaderObject");
}

} // namespace VRO
