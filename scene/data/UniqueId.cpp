/*
 * Wraps QUuid with fresh-id creation, brace-free text, a 32-bit hash and meta-type registration.
 */
#include "scene/data/UniqueId.h"

#include <QHashFunctions>

namespace VRO {

UniqueId::UniqueId()
    : m_uuid(QUuid::createUuid())
{
}

UniqueId UniqueId::fromString(const QString &text)
{
    // Text that QUuid cannot parse gives the null id.
    return UniqueId(QUuid::fromString(text));
}

QString UniqueId::toString() const
{
    return m_uuid.toString(QUuid::WithoutBraces);
}

uint32_t UniqueId::hash32() const
{
    return uint32_t(::qHash(m_uuid, 0));
}

void registerUniqueIdMetaTypes()
{
    // The static's initialiser runs once, however often this is called.
    static const bool done = [] {
        qRegisterMetaType<VRO::UniqueId>("VRO::UniqueId");
        qRegisterMetaType<QList<VRO::UniqueId>>("QList<VRO::UniqueId>");
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace VRO
