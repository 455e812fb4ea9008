/*
 * Attaches a tag or one end of a dimension anew to the object under a point on the paper. An
 * object and the end concerned are armed first; repairAt then turns the point into source
 * coordinates, picks the smallest object around it from the viewport's scope snapshot, and writes
 * the link, ids and position in one transaction. A call that finds nothing leaves the repair armed
 * for another try, while one that finds an object disarms it.
 */
#include "canvas/AttachmentRepair.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/DimensionObject.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/Viewport.h"

#include <algorithm>

namespace VRO {

namespace {

// Null both when the object has no attribute of that name and when it has one of another kind.
template <typename T>
T *attribute(DocumentObject *object, const QString &name)
{
    return dynamic_cast<T *>(object->attributeByName(name));
}

// Writes the attachment fields one end or one tag shares; false when the
// object lacks one of them.
bool writeAttachment(DocumentObject *object, const QString &prefix, Viewport *viewport,
                     const Viewport::ScopeRecord &record)
{
    // All four are looked up before any is written, so an object lacking one is left untouched by
    // this function. The prefix picks the set: "Endpoint2" leads to "Endpoint2Viewport", an empty
    // one to plain "Viewport".
    auto *link = attribute<AttributeLink>(object, prefix + QStringLiteral("Viewport"));
    auto *sourceId = attribute<AttributeString>(object, prefix + QStringLiteral("SourceObjectId"));
    auto *instanceId = attribute<AttributeString>(object, prefix + QStringLiteral("SourceInstanceId"));
    auto *featureId = attribute<AttributeString>(object, prefix + QStringLiteral("FeatureId"));
    if (!link || !sourceId || !instanceId || !featureId)
        return false;
    link->setLink(viewport);
    sourceId->setValue(record.objectId.toString());
    instanceId->setValue(record.instanceId.toString());
    featureId->setValue(record.featureId);
    return true;
}

} // namespace

void AttachmentRepair::arm(const UniqueId &object, int kind)
{
    armedObject = object;
    armedKind = kind;
}

void AttachmentRepair::disarm()
{
    armedObject = UniqueId::createNull();
    armedKind = Tag;
}

bool AttachmentRepair::repairAt(Document *document, Viewport *viewport, const QPointF &paper)
{
    if (!document || !viewport || !viewport->visibleIndexReady || viewport->visibleIndexStale)
        return false;
    const QPointF source = viewport->paperToSourceWorld(paper);
    // Kept in a local to the end of the function, because best points into its records.
    const Viewport::ScopeSnapshot snapshot = viewport->scopeSnapshot();
    const Viewport::ScopeRecord *best = nullptr;
    SceneObject *winner = nullptr;
    double bestScore = 0.0;
    for (const Viewport::ScopeRecord &record : snapshot.records) {
        auto *object = qobject_cast<SceneObject *>(document->objectById(record.objectId));
        if (!object)
            continue;
        const QRectF bounds = object->worldBounds();
        // Written as a negated test so that a NaN size is rejected along with an empty one.
        if (!(bounds.width() > 0.0) || !(bounds.height() > 0.0) || !bounds.contains(source))
            continue;
        // The smallest area wins, so a 50 x 40 object (2 000) is chosen over the 200 x 100 one (20
        // 000) around it. Areas below 1 count as 1, and on a tie the earlier record stays.
        const double score = std::max(1.0, bounds.width() * bounds.height());
        if (!best || score < bestScore) {
            best = &record;
            winner = object;
            bestScore = score;
        }
    }
    if (!best)
        return false;

    DocumentObject *armed = document->objectById(armedObject);
    const glm::dvec3 sourcePoint(source.x(), source.y(), 0.0);
    if (qobject_cast<DataTag *>(armed) || qobject_cast<DataTagInstance *>(armed)) {
        // The two kinds of tag keep the point differently: a DataTag in source world coordinates,
        // a DataTagInstance in the local coordinates of the object found.
        const bool legacy = qobject_cast<DataTag *>(armed);
        document->openTransaction(QStringLiteral("Repair Data Tag Attachment"));
        if (auto *target = attribute<AttributeLink>(armed, QStringLiteral("TargetObject")))
            target->setLink(winner);
        writeAttachment(armed, QString(), viewport, *best);
        if (legacy) {
            if (auto *at = attribute<AttributeVector>(armed, QStringLiteral("SourceCoordinate")))
                at->setValue(sourcePoint);
        } else if (auto *at = attribute<AttributeVector>(armed, QStringLiteral("AttachLocal"))) {
            const QPointF local = winner->worldToLocal(source);
            at->setValue(glm::dvec3(local.x(), local.y(), 0.0));
        }
        if (auto *valid = attribute<AttributeBool>(armed, QStringLiteral("AttachmentValid")))
            valid->setValue(true);
        document->commitTransaction();
    } else if (qobject_cast<DimensionObject *>(armed)) {
        // Any kind other than SecondEnd means the first end.
        const QString prefix = armedKind == SecondEnd ? QStringLiteral("Endpoint2") : QStringLiteral("Endpoint1");
        document->openTransaction(QStringLiteral("Repair Dimension Attachment"));
        writeAttachment(armed, prefix, viewport, *best);
        if (auto *at = attribute<AttributeVector>(armed, prefix + QStringLiteral("SourceCoordinate")))
            at->setValue(sourcePoint);
        if (auto *valid = attribute<AttributeBool>(armed, prefix + QStringLiteral("Valid")))
            valid->setValue(true);
        document->commitTransaction();
    }
    disarm();
    return true;
}

} // namespace VRO
