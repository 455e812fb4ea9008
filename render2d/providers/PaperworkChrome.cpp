/*
 * Writes a host's look and the warning-frame settings straight into renderer records found by id,
 * then touches each record it changed; it keeps no state of its own.
 */
#include "render2d/providers/PaperworkChrome.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/CategoryVisibility.h"
#include "render2d/providers/SceneObject2DViewProvider.h"
#include "scene/data/document/SceneObject.h"

namespace VRO::PaperworkChrome {

void applyHostLook(Scene2DRenderer *renderer, const QList<UniqueId> &ids, const SceneObject *host, double zBias,
                   double visibilityOverride)
{
    if (!renderer || !host)
        return;
    const double z = SceneObject2DViewProvider::baseZForSceneObject(host) + zBias;
    // The group is taken from the biased z, so a bias can also move the record into another group
    // than its host's.
    const qint64 group = SceneObject2DViewProvider::stackingGroupForZ(z);
    // A negative override means none is given: -1 takes the composed opacity, 0 hides the records,
    // and 0.5 fades them but still does not show those of a hidden host.
    const double opacity = visibilityOverride >= 0.0 ? visibilityOverride : composedCategoryOpacity(host);
    const bool visible = opacity > 0.0 && host->isEffectivelyVisible();
    for (const UniqueId &id : ids) {
        // Ids without a record are skipped, not created.
        Renderable2D *r = renderer->renderable(id, false);
        if (!r)
            continue;
        r->z = z;
        r->stackingGroup = group;
        r->visible = visible;
        r->opacity = opacity;
        renderer->touch(id);
    }
}

bool showWarningFrame(Scene2DRenderer *renderer, const UniqueId &id, const QRectF &frame)
{
    Renderable2D *r = renderer ? renderer->renderable(id, true) : nullptr;
    if (!r)
        return false;
    QPainterPath path;
    path.addRect(frame);
    // The frame has to be in world coordinates already; no transform is applied here.
    r->setWorldPath(path);
    r->fillKind = Renderable2D::FillNone;
    r->hasStroke = true;
    r->strokeColor = QColor(220, 45, 45);
    r->strokeWidthPx = 2.0;
    r->strokeDash = Renderable2D::Dashed;
    r->selectionHighlightSuppressed = true;
    r->snapExcluded = true;
    r->isChrome = true;
    r->buffersDirty = true;
    renderer->touch(id);
    return true;
}

} // namespace VRO::PaperworkChrome
