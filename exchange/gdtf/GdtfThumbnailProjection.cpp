#include "exchange/gdtf/GdtfThumbnailCard.h"

#include "render2d/providers/HiddenSegmentRemoval.h"
#include "render2d/providers/MeshPartClassification.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SceneObject3D.h"

namespace VRO {

bool projectDeviceForCard(LightingDevice *device, DocumentAssetStore *store, Renderable2D::ProjectedGeometry &geometry,
                          QPainterPath &fill, QSet<QString> *meshAssetIds, bool *coarser)
{
    if (coarser)
        *coarser = false;
    if (!device)
        return false;
    const QList<SceneObject3D *> parts = collectMeshParts(device);
    if (parts.isEmpty())
        return false;
    // Recorded before any soup is requested, so that the caller evicts them
    // whatever happens during classification.
    if (meshAssetIds)
        for (const SceneObject3D *part : parts)
            if (!part->meshAssetId().isEmpty())
                meshAssetIds->insert(part->meshAssetId());

    const ProjectionAppearance appearance{kCardOutline, kCardFill, 1.0, double(kOutlineInkPx)};
    bool appended = false;
    bool cut = false;
    qsizetype ink = 0;
    for (SceneObject3D *part : parts) {
        const ClassifiedPart classified = classifyMeshPart(part, store, true);
        if (!classified.hasInk())
            continue;
        // Parts share their art, but each one placed is a copy: many
        // placements of one large model stop at the budget, and the parts
        // after it are left off rather than classified.
        const qsizetype partInk =
            qsizetype(classified.art->frontFaces.size() / 3) + qsizetype(classified.art->segments.size());
        if (ink + partInk > kCardMaxInk) {
            cut = true;
            break;
        }
        ink += partInk;
        appendClassifiedPart(geometry, fill, classified, appearance);
        appended = true;
    }
    if (!appended || !geometry.hasContent())
        return false;
    if (!removeHiddenSegments(geometry))
        cut = true;
    if (coarser)
        *coarser = cut;
    return true;
}

} // namespace VRO
