#include "render2d/providers/RiggedLoadFollow.h"

#include "scene/data/document/Document.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/rig/RiggedLoad.h"

namespace VRO {

QList<QMetaObject::Connection> followRiggedLoad(DocumentObject *target, QObject *context,
                                                const std::function<void()> &refresh)
{
    QList<QMetaObject::Connection> connections;
    Document *document = target ? target->document() : nullptr;
    if (!document || !context || !refresh
        || !loadFieldMember(DataTagFields::fieldHost(target), QStringLiteral("totalWeight")))
        return connections;
    connections << QObject::connect(document, &Document::transactionCommitted, context, refresh)
                << QObject::connect(document, &Document::undone, context, refresh)
                << QObject::connect(document, &Document::redone, context, refresh);
    return connections;
}

} // namespace VRO
