#include "render2d/providers/RiggedLoadFollow.h"

#include "scene/data/document/Document.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/rig/RiggedLoad.h"

#include <QPointer>

#include <memory>

namespace VRO {

namespace {

// What the member's load fields read: a change of it is what a reader must
// be told of, and nothing else of a step is.
QString loadReading(const DocumentObject *target)
{
    const RigMemberObject *member = loadFieldMember(DataTagFields::fieldHost(target), QStringLiteral("totalWeight"));
    if (!member)
        return QString();
    const RiggedLoad load = riggedLoadOf(member);
    return QString::number(load.totalWeight, 'g', 17) + QChar(0x1f) + hungObjectNames(load).join(QChar(0x1f));
}

} // namespace

QList<QMetaObject::Connection> followRiggedLoad(DocumentObject *target, QObject *context,
                                                const std::function<void()> &refresh)
{
    QList<QMetaObject::Connection> connections;
    Document *document = target ? target->document() : nullptr;
    if (!document || !context || !refresh
        || !loadFieldMember(DataTagFields::fieldHost(target), QStringLiteral("totalWeight")))
        return connections;
    // Every step of a large rig reaches here once per reader; laying a tag
    // out again only where the load's reading moved keeps steps cheap.
    auto last = std::make_shared<QString>(loadReading(target));
    const auto onStep = [held = QPointer<DocumentObject>(target), last, refresh] {
        if (!held)
            return;
        QString now = loadReading(held);
        if (now == *last)
            return;
        *last = std::move(now);
        refresh();
    };
    connections << QObject::connect(document, &Document::transactionCommitted, context, onStep)
                << QObject::connect(document, &Document::undone, context, onStep)
                << QObject::connect(document, &Document::redone, context, onStep);
    return connections;
}

} // namespace VRO
