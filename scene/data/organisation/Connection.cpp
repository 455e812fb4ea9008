/*
 * Stores two object links with a type and a point for each end, drops an end when its object is
 * removed, and passes the links-restored notice on to both ends.
 */
#include "scene/data/organisation/Connection.h"

namespace VRO {

Connection::Connection()
{
    addAttribute(&m_fromObject, QStringLiteral("FromObject"));
    addAttribute(&m_toObject, QStringLiteral("ToObject"));
    addAttribute(&m_connectionType, QStringLiteral("ConnectionType"));
    addAttribute(&m_fromPoint, QStringLiteral("FromPoint"));
    addAttribute(&m_toPoint, QStringLiteral("ToPoint"));
}

QString Connection::typeName() const
{
    return QStringLiteral("Connection");
}

void Connection::recompute() {}

void Connection::onReferencedObjectRemoved(DocumentObject *removed)
{
    DocumentObject::onReferencedObjectRemoved(removed);
    if (!removed)
        return;
    // Both ends are tested: a connection from an object to itself loses both.
    const UniqueId removedId = removed->id();
    if (m_fromObject.linkedId() == removedId)
        m_fromObject.clearLink();
    if (m_toObject.linkedId() == removedId)
        m_toObject.clearLink();
}

void Connection::onLinksRestored()
{
    for (const AttributeLink *end : {&m_fromObject, &m_toObject}) {
        DocumentObject *object = end->linkedObject();
        // A link back to this connection would make the call recurse without end, so it is
        // skipped. An object on both ends is told twice.
        if (object && object != this)
            object->onLinksRestored();
    }
}

} // namespace VRO
