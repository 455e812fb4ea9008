/*
 * Finds which source object lies under a sheet point in a viewport, choosing the smallest one
 * whose bounds hold the point. The result is filled in as the checks pass, so an early return
 * still carries what was known by then, and valid is set only on a hit.
 */
#include "paperwork/model/PaperViewportAttachment.h"

#include "scene/data/Document.h"
#include "scene/data/SceneObject.h"
#include "scene/data/Viewport.h"

#include <QPolygonF>

namespace VRO {

PaperViewportAttachment capturePaperViewportAttachment(Viewport *viewport, const QPointF &point,
                                                       Document *document)
{
    PaperViewportAttachment attachment;
    attachment.viewport = viewport;
    if (!viewport || !document)
        return attachment;
    // The kind describes the viewport, hit or not.
    attachment.is3D = viewport->sourceKind() == QLatin1String("3d");
    // A missing or stale index is not rebuilt here; the result is simply no hit.
    if (!viewport->visibleIndexBuilt || viewport->visibleIndexStale)
        return attachment;
    if (attachment.is3D) {
        // No camera ray can be cast from a sheet point here yet: nothing is hit.
        return attachment;
    }
    attachment.sourceCoordinate = viewport->paperToSourceWorld(point);
    const double scale = viewport->sourceScale();
    // The margin grows with the scale but never drops below 2: scale 50 gives 100, scale 0.5 gives
    // 2.
    const double tolerance = scale > 1.0 ? 2.0 * scale : 2.0;

    // best points into this local copy, so it must outlive the loop.
    const Viewport::ScopeSnapshot snapshot = viewport->scopeSnapshot();
    const Viewport::ScopeRecord *best = nullptr;
    double bestArea = 0.0;
    for (const Viewport::ScopeRecord &record : snapshot.records) {
        const auto *object = qobject_cast<const SceneObject *>(document->objectById(record.objectId));
        if (!object)
            continue;
        const QRectF bounds = object->worldBounds().normalized();
        if (!bounds.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(attachment.sourceCoordinate))
            continue;
        // The floor of 1 lets flat bounds compete: a 500 by 0 line counts as 1 and beats a 100 by
        // 100 box. On equal areas the earlier record stays.
        const double area = std::max(1.0, bounds.width() * bounds.height());
        if (!best || area < bestArea) {
            best = &record;
            bestArea = area;
        }
    }
    if (best) {
        attachment.sourceObjectId = best->objectId;
        attachment.sourceInstanceId = best->instanceId;
        attachment.featureId = best->featureId;
        attachment.valid = true;
    }
    return attachment;
}

} // namespace VRO
