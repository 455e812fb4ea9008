/*
 * Connects the canvas to its snapping part in both directions. The Canvas2DView methods forward
 * snap, axis lock, dwell and acquired-point calls to parts->snapping, which holds the logic.
 * CanvasSnapPort answers the other way, reading document, tool, camera, renderer and cursor from
 * the view and its parts at the time of the call, so its answers follow later changes of tool or
 * document.
 */
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "settings/GridSettings.h"

namespace VRO {

QPointF Canvas2DView::resolveSnap(const QPointF &world, bool commit, SnapEngine::SnapStats *stats,
                                  const QSet<UniqueId> *excluded, std::optional<Viewport *> viewportAtWorld)
{
    return parts->snapping.resolve(world, commit, stats, excluded, viewportAtWorld);
}

QPointF Canvas2DView::resolveAxisSnap(const QPointF &world, bool commit)
{
    return parts->snapping.resolveAxis(world, commit);
}

QPointF Canvas2DView::applyAxisLock2D(const QPointF &world, bool commit)
{
    return parts->snapping.applyAxisLock(world, commit);
}

void Canvas2DView::armAcquireDwell(const QPoint &widgetPos, const SnapEngine::SnapResult &result)
{
    parts->snapping.armDwell(widgetPos, result);
}

void Canvas2DView::cancelAcquireDwell()
{
    parts->snapping.cancelDwell();
}

void Canvas2DView::onAcquireDwellTimeout()
{
    parts->snapping.dwellEnded();
}

void Canvas2DView::syncAcquireSourceConnections()
{
    parts->snapping.watchSources();
}

void Canvas2DView::clearAcquiredPoints()
{
    parts->snapping.clearAcquired();
}

void Canvas2DView::refreshSnapPreviewAfterSettingChange()
{
    parts->snapping.refreshPreview();
}

void Canvas2DView::appendChordSnapChrome(QList<OverlayItem> &items, const ChordSnap &snap, double pixelSize,
                                         const QColor &colour) const
{
    CanvasSnapping::appendChordChrome(items, snap, pixelSize, colour);
}

Document *CanvasSnapPort::document() const
{
    return view.document;
}

Tool *CanvasSnapPort::tool() const
{
    return view.activeTool;
}

const CanvasCamera &CanvasSnapPort::camera() const
{
    return view.camera;
}

const Scene2DRenderer *CanvasSnapPort::renderer() const
{
    return &view.renderer;
}

// A sheet is reported in paperwork mode, with paper properties set and a rectangle of real area. A
// paper rectangle 210 wide and 0 high gives nullopt, so callers need not check for an empty sheet.
std::optional<QRectF> CanvasSnapPort::sheet() const
{
    const QRectF sheet = view.paperSceneRect();
    if (view.paperworkMode && view.paperProperties && sheet.width() > 0.0 && sheet.height() > 0.0)
        return sheet;
    return std::nullopt;
}

bool CanvasSnapPort::gridShown() const
{
    return GridSettings::instance().isVisible();
}

Viewport *CanvasSnapPort::viewportAt(const QPointF &paper) const
{
    return view.viewportAtPaperPoint(paper);
}

DocumentObject *CanvasSnapPort::taggableAt(const QPointF &paper)
{
    return view.pickTaggableObjectAt(paper);
}

// Null when no source canvas is set, as with sourceRenderer(); callers have to test for it.
// Otherwise this is the other canvas's own snapping part, so changes made through it show up
// there.
CanvasSnapping *CanvasSnapPort::sourceSnapping() const
{
    Canvas2DView *source = view.viewportSourceCanvas;
    return source ? &source->owners().snapping : nullptr;
}

const Scene2DRenderer *CanvasSnapPort::sourceRenderer() const
{
    Canvas2DView *source = view.viewportSourceCanvas;
    return source ? &source->renderer : nullptr;
}

InteractionTrace &CanvasSnapPort::trace()
{
    return parts.trace;
}

// An unknown cursor gives nullopt rather than a made-up position such as (0, 0), which would be a
// valid pixel.
std::optional<QPoint> CanvasSnapPort::cursorPixel() const
{
    if (!parts.cursor.known())
        return std::nullopt;
    return parts.cursor.pos();
}

void CanvasSnapPort::repaint()
{
    view.update();
}

} // namespace VRO
