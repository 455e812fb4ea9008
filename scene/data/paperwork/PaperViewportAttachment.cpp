#include "scene/data/paperwork/PaperViewportAttachment.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/document/Transform3D.h"
#include "scene/data/paperwork/Viewport.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// Footprints are matched with this margin, in sheet units.
constexpr double kFootprintMargin = 8.0;

} // namespace

PaperViewportAttachment capturePaperViewportAttachment(Viewport *viewport, const QPointF &point,
                                                       Document *document)
{
    PaperViewportAttachment attachment;
    attachment.viewport = viewport;
    if (!viewport || !document)
        return attachment;
    // The kind describes the viewport, hit or not.
    attachment.is3D = viewport->sourceKind().compare(QLatin1String("3d"), Qt::CaseInsensitive) == 0;
    if (!viewport->visibleIndexReady || viewport->visibleIndexStale)
        return attachment;
    QPointF local;
    if (attachment.is3D) {
        const Viewport::CameraRay ray = viewport->paperToCameraRay(point);
        if (!ray.valid)
            return attachment;
        for (int i = 0; i < 3; ++i) {
            attachment.ray.origin[i] = ray.origin[i];
            attachment.ray.direction[i] = ray.direction[i];
            attachment.sourcePoint3D[i] = ray.origin[i];
        }
        attachment.ray.valid = true;
        attachment.sourceCoordinate = QPointF(ray.origin[0], ray.origin[1]);
        local = viewport->worldToLocal(point);
    } else {
        attachment.sourceCoordinate = viewport->paperToSourceWorld(point);
    }
    const double scale = viewport->sourceScale();
    const double tolerance = scale > 1.0 ? 2.0 * scale : 2.0;

    const Viewport::ScopeSnapshot snapshot = viewport->scopeSnapshot();
    // Only records near the point can hold it: a 3D viewport's by their
    // footprints in the scope index, 2D ones by their objects' live bounds,
    // whose grid is kept until the document changes. Both in record order,
    // as ties are decided.
    QList<qsizetype> near;
    if (attachment.is3D) {
        near = viewport->scopeSpatialCandidates(QRectF(local.x() - kFootprintMargin, local.y() - kFootprintMargin,
                                                       2 * kFootprintMargin, 2 * kFootprintMargin));
        std::sort(near.begin(), near.end());
    } else {
        near = viewport->scopeLiveBoundsCandidates(attachment.sourceCoordinate, tolerance, document);
    }
    const Viewport::ScopeRecord *best = nullptr;
    double bestArea = 0.0;
    for (const qsizetype index : std::as_const(near)) {
        if (index < 0 || index >= snapshot.records.size())
            continue;
        const Viewport::ScopeRecord &record = snapshot.records.at(index);
        const auto *object = qobject_cast<const SceneObject *>(document->objectById(record.objectId));
        if (!object)
            continue;
        QRectF bounds;
        if (attachment.is3D) {
            if (record.footprint.isEmpty())
                continue;
            bounds = QPolygonF(record.footprint).boundingRect();
            const QRectF grown =
                bounds.adjusted(-kFootprintMargin, -kFootprintMargin, kFootprintMargin, kFootprintMargin);
            if (!(local.x() >= grown.left() && local.x() <= grown.right() && local.y() >= grown.top()
                  && local.y() <= grown.bottom()))
                continue;
        } else {
            bounds = object->worldBounds().normalized();
            if (!bounds.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(attachment.sourceCoordinate))
                continue;
        }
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

QTransform toQTransform(const Transform3D &placement)
{
    const double c = std::cos(placement.rotation.z);
    const double s = std::sin(placement.rotation.z);
    const double sx = placement.scale.x;
    const double sy = placement.scale.y;
    return QTransform(c * sx, s * sx, -s * sy, c * sy, placement.location.x, placement.location.y);
}

} // namespace VRO
