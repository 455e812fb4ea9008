#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/paperwork/Viewport.h"
#include "settings/GridSettings.h"
#include "tools/DrawingTool.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointingDevice>

#include <cmath>

namespace VRO {

namespace {

constexpr int kSnapRadiusPx = 12;
constexpr double kSnapBudgetMs = 6.0;

} // namespace

QPointF Canvas2DView::commitSnap(const SnapEngine::SnapResult &result, const QPointF &world, bool commit)
{
    if (result.kind != SnapEngine::None) {
        if (commit) {
            parts->snapMarker.show(result);
            update();
        }
        return result.point;
    }
    if (commit)
        hideSnapIndicator();
    return world;
}

void Canvas2DView::hideSnapIndicator()
{
    if (parts->snapMarker.hide())
        update();
}

QPointF Canvas2DView::resolveSnap(const QPointF &world, bool commit, SnapEngine::SnapStats *stats,
                                  const QSet<UniqueId> *excluded, std::optional<Viewport *> viewportAtWorld)
{
    Viewport *viewport = viewportAtWorld ? *viewportAtWorld : viewportAtPaperPoint(world);
    if (activeTool) {
        activeTool->viewportUnderCursor = viewport;
        activeTool->taggableObjectAt = [this](const QPointF &p) { return pickTaggableObjectAt(p); };
        activeTool->snappingEnabled = snapEngine.enabled;
        activeTool->placementFrame = Tool::PlacementFrame();
    }
    QPointF throughViewport;
    if (viewport
        && (snapViewportFootprints(viewport, world, commit, &throughViewport)
            || snapViewportSource(viewport, world, commit, stats, &throughViewport)))
        return throughViewport;
    const QRectF sheet = paperSceneRect();
    const bool hasPaper = paperworkMode && paperProperties && sheet.width() > 0.0 && sheet.height() > 0.0;
    if (document && (hasPaper || snapEngine.enabled)) {
        QElapsedTimer timer;
        if (parts->trace.enabled)
            timer.start();
        const SnapEngine::SnapResult result =
            snapEngine.snap(&renderer, world, camera.zoom, kSnapRadiusPx, hasPaper ? &sheet : nullptr, stats,
                            kSnapBudgetMs, nullptr, GridSettings::instance().isVisible(), excluded);
        if (parts->trace.enabled)
            parts->trace.sample(InteractionTrace::Snap, timer.nsecsElapsed() / 1e6, int(renderer.records.size()));
        return commitSnap(result, world, commit);
    }
    return commitSnap(SnapEngine::SnapResult(), world, commit);
}

QPointF Canvas2DView::resolveAxisSnap(const QPointF &world, bool commit)
{
    if (document && snapEngine.enabled)
        return commitSnap(snapEngine.snapAxisOnly(world, camera.zoom, kSnapRadiusPx), world, commit);
    return commitSnap(SnapEngine::SnapResult(), world, commit);
}

QPointF Canvas2DView::applyAxisLock2D(const QPointF &world, bool commit)
{
    if (axisLock == -1)
        return world;
    auto *drawing = qobject_cast<DrawingTool *>(activeTool);
    if (!drawing || drawing->state != DrawingTool::Placing) {
        axisLock = -1;
        return world;
    }
    const QPointF anchor = drawing->anchor;
    const QPointF locked = axisLock == 0 ? QPointF(world.x(), anchor.y()) : QPointF(anchor.x(), world.y());
    if (commit) {
        // The locked axis goes in the first axis slot, which the overlay
        // draws; the second stays empty.
        SnapEngine::SnapResult r;
        r.point = locked;
        r.kind = SnapEngine::AxisExtension;
        r.axisIndexA = axisLock;
        r.axisIndexB = -1;
        r.axisOriginA = anchor;
        parts->snapMarker.show(r);
        update();
    }
    return locked;
}

PointAcquisition &Canvas2DView::pointAcquisition()
{
    return parts->acquisition;
}

SnapMarker &Canvas2DView::snapMarker()
{
    return parts->snapMarker;
}

InteractionTrace &Canvas2DView::interactionTrace()
{
    return parts->trace;
}

void Canvas2DView::armAcquireDwell(const QPoint &widgetPos, const SnapEngine::SnapResult &result)
{
    parts->acquisition.arm(widgetPos, result);
}

void Canvas2DView::cancelAcquireDwell()
{
    parts->acquisition.cancel();
}

void Canvas2DView::onAcquireDwellTimeout()
{
    if (parts->acquisition.acquirePending(document))
        update();
}

void Canvas2DView::syncAcquireSourceConnections()
{
    parts->acquisition.watchSources(document);
}

void Canvas2DView::acquiredSourceDropped()
{
    if (parts->snapMarker.onAxis())
        hideSnapIndicator();
    update();
}

void Canvas2DView::clearAcquiredPoints()
{
    parts->acquisition.clear();
    acquiredSourceDropped();
}

void Canvas2DView::refreshSnapPreviewAfterSettingChange()
{
    auto *drawing = qobject_cast<DrawingTool *>(activeTool);
    if (!parts->cursor.known() || !drawing || !document || drawing->state != DrawingTool::Placing)
        return;
    const QPointF world = camera.screenToWorld(QPointF(parts->cursor.pos()));
    if (snapEngine.enabled && snapEngine.axisExtensions) {
        snapEngine.axisFrom = drawing->anchor;
        snapEngine.axisFromWeight = snapEngine.endpointStrength;
        snapEngine.axisFromActive = true;
    } else {
        snapEngine.axisFromActive = false;
    }
    const QPointF point = applyAxisLock2D(resolveSnap(world, true), true);
    QMouseEvent move(QEvent::MouseMove, QPointF(parts->cursor.pos()), QPointF(parts->cursor.pos()), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    if (camera.zoom > 0.0)
        drawing->viewScale = camera.zoom;
    drawing->rawPoint = world;
    drawing->cursorPoint = world;
    drawing->mouseMoveEvent(&move, point, document);
    update();
}

} // namespace VRO
