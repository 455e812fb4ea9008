#include "scene/data/paperwork/ViewportTagBridge.h"

#include "scene/data/paperwork/PaperViewportAttachment.h"
#include "scene/data/paperwork/Viewport.h"

#include <QSet>

namespace VRO::ViewportTagBridge {

QPolygonF paperOutline(Viewport *viewport, const UniqueId &objectId)
{
    if (!viewport || objectId.isNull())
        return {};
    const QTransform placement = toQTransform(viewport->worldTransform());
    QPolygonF outline;
    for (const Viewport::ScopeRecord &record : viewport->scopeSnapshot().records) {
        if (record.objectId != objectId)
            continue;
        for (const QPointF &p : record.footprint)
            outline.append(placement.map(p));
    }
    return outline;
}

QList<UniqueId> shownObjects(const Viewport *viewport)
{
    QList<UniqueId> ids;
    if (!viewport)
        return ids;
    QSet<UniqueId> seen;
    for (const Viewport::ScopeRecord &record : viewport->scopeSnapshot().records) {
        if (record.objectId.isNull() || seen.contains(record.objectId))
            continue;
        seen.insert(record.objectId);
        ids.append(record.objectId);
    }
    return ids;
}

} // namespace VRO::ViewportTagBridge
